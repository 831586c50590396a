// Characters above U+FFFF in a report PDF: drawn by whatever face has them and read back by
// poppler's pdftotext; the characters no installed face has are named in the error log.
#include "support/test_util.h"

#include "app/shared_values.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "reports/document.h"
#include "reports/pdf_text_layer.h"
#include "reports/print_form.h"
#include "faces.h"
#include "readers.h"

#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <iostream>

using namespace rv;
using reports::Document;

namespace {

// A marker and not text to draw. It has to be an entry of its own in the list, because Build and
// the check of the text read back both compare whole entries with it.
const QString kPageBreak = QStringLiteral("\f");

// A document of paragraphs (kPageBreak starts a new page) with a two-column table of `cells`.
void Build(Document &d, const QStringList &paragraphs, const QList<QStringList> &cells = {})
{
    d.StartDoc();
    // Moving the position to the full page height leaves no room, so the next paragraph starts a
    // new page.
    for (const QString &p : paragraphs)
        if (p == kPageBreak)
            d.setCurrentY(int(d.pageSize().height()));
        else
            d.Paragraph(p);
    // The table brings a heading row of its own, whose texts are drawn in addition to `cells`.
    if (!cells.isEmpty())
        d.AddTableRows(QStringLiteral("<3000#<3000;"), {{QStringLiteral("名稱"), QStringLiteral("備註")}}, cells, false);
    d.EndDoc();
}

// Prints the document only, without completing the text layer, so that a test can keep the bytes
// as they were before CompleteTextLayer.
bool WritePdf(const Document &d, const QString &path)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    return d.print(printer);
}

// Standard error is kept apart from the text, because pdftotext reports damage in the file there.
struct Read { QString text; QString errors; };
Read Pdftotext(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    p.waitForFinished(60000);
    return {QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

// Wrapping and table layout put line breaks and spaces between characters, so texts are compared
// with all white space removed on both sides.
QString NoSpace(QString s) { return s.remove(QRegularExpression(QStringLiteral("\\s"))); }

class PdfTextLayerTest : public test::RvTest {
protected:
    void SetUp() override
    {
        // A skip in SetUp also keeps the test body from running.
        if (!test::HavePdftotext())
            GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    }
    QTemporaryDir dir;
};

TEST_F(PdfTextLayerTest, EveryDrawnCharacterReadsBack)
{
    // Long enough to wrap over several lines, with the emoji drawn 40 times and the rare character
    // once.
    const QString longText = QStringLiteral("生日快樂😀").repeated(40) + QStringLiteral("𠀀結束");
    struct Case {
        const char *name;
        QStringList paragraphs;
        QList<QStringList> cells;
        int added;   // characters above U+FFFF given their text
    };
    // `added` counts different characters, not how often they are drawn: the table cells hold 😀
    // three times and 𠀀 and 🎉 once each, which gives 3, and the long text gives 2.
    const Case cases[] = {
        {"plain text", {QStringLiteral("訂位 王小明 A|B 100;200 (02)2345-6789")}, {}, 0},
        {"emoji", {QStringLiteral("王小明😀 生日🎉 靠窗")}, {}, 2},
        {"rare Han characters", {QStringLiteral("陳𠀀先生 𠀁")}, {}, 2},
        {"first drawn on a later page", {QStringLiteral("第一頁😀"), kPageBreak, QStringLiteral("🎉第二頁😀𠀀")}, {}, 3},
        {"wrapped over lines", {longText}, {}, 2},
        {"table cells", {}, {{QStringLiteral("林😀"), QStringLiteral("𠀀生日🎉")}, {QStringLiteral("王"), QStringLiteral("😀😀")}}, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList all = c.paragraphs;
        for (const QStringList &row : c.cells)
            all += row;
        // Passes over this one case only. GTEST_SKIP would leave the test and drop the cases after
        // it.
        if (!test::Drawable(all.join(QString()))) {
            std::cout << "[  SKIPPED ] " << c.name << ": no installed face draws all of "
                      << all.join(QLatin1Char(' ')).toStdString() << " (install fonts-hanazono and fonts-symbola)\n";
            continue;
        }
        Document d;
        Build(d, c.paragraphs, c.cells);
        const QString pdf = dir.filePath(QString::fromLatin1(c.name) + QStringLiteral(".pdf"));
        ASSERT_TRUE(WritePdf(d, pdf));
        const QByteArray before = test::ReadBytes(pdf);
        // Works on the file in place. The texts have to come from the same document that was
        // printed, since they are what the drawn characters are matched with.
        const reports::TextLayerResult r = reports::CompleteTextLayer(pdf, d.drawnTexts());
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(r.added, c.added);
        EXPECT_TRUE(r.skipped.isEmpty()) << r.skipped.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(r.undrawable.isEmpty());
        if (c.added == 0) {
            EXPECT_EQ(test::ReadBytes(pdf), before);   // nothing to add: the file is left as written
        }
        const Read read = Pdftotext(pdf);
        EXPECT_EQ(read.errors, QString());   // a sound cross-reference table: nothing reconstructed
        for (const QString &t : all) {
            if (t == kPageBreak)
                continue;
            EXPECT_TRUE(NoSpace(read.text).contains(NoSpace(t))) << t.toStdString() << "\n" << read.text.toStdString();
        }
    }
}

TEST_F(PdfTextLayerTest, FontThatDoesNotFollowTheTextsIsLeftAsItWas)
{
    if (!test::Drawable(QStringLiteral("😀")))
        GTEST_SKIP() << "no installed face draws 😀 (install fonts-symbola)";
    // The face drew the emoji twice; the texts say once.
    Document drawn, other;
    // Two documents that differ only in how often the emoji occurs: one is printed, the other
    // supplies the texts.
    Build(drawn, {QStringLiteral("😀😀")});
    Build(other, {QStringLiteral("😀")});
    const QString pdf = dir.filePath(QStringLiteral("other.pdf"));
    ASSERT_TRUE(WritePdf(drawn, pdf));
    const QByteArray before = test::ReadBytes(pdf);
    const reports::TextLayerResult r = reports::CompleteTextLayer(pdf, other.drawnTexts());
    // When the texts do not fit, the reason goes into `skipped` and the file stays the same byte
    // for byte, rather than getting text that may be wrong.
    EXPECT_EQ(r.added, 0);
    EXPECT_FALSE(r.skipped.isEmpty());
    EXPECT_EQ(test::ReadBytes(pdf), before);
}

TEST_F(PdfTextLayerTest, SavedReportNamesTheCharactersNoFaceHasInTheLog)
{
    app::SharedValues::reset();
    platform::Clock::set(QDateTime(QDate(2026, 3, 5), QTime(18, 0)));
    // The log goes into the test's own folder, so it holds only what this export writes.
    app::G().gsErrFile = dir.filePath(QStringLiteral("RV.ERR"));
    // A private-use code point, to which Unicode assigns no character, so fonts are not expected
    // to have it.
    const char32_t none[] = {0x10FFFD};
    // The length is given because the array has no closing zero.
    const QString nowhere = QString::fromUcs4(none, 1);
    {
        reports::FrmPrint f;
        f.fvHeader = QStringLiteral("訂位明細表");
        Build(f.vsp(), {QStringLiteral("王小明") + nowhere + QStringLiteral("😀 陳𠀀")});
        const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
        ASSERT_TRUE(f.SavePDF(pdf));
        // The log is written in the code page and has to be converted before it is searched.
        const QString log = platform::CodePage::toUnicode(test::ReadBytes(app::G().gsErrFile));
        // Named once, not once for every step that meets it.
        EXPECT_EQ(log.count(QStringLiteral("U+10FFFD")), 1) << log.toStdString();
        EXPECT_FALSE(log.contains(QStringLiteral("U+1F600"))) << log.toStdString();
        const QString text = NoSpace(Pdftotext(pdf).text);
        // The missing character must not cost the text around it.
        EXPECT_TRUE(text.contains(QStringLiteral("王小明"))) << text.toStdString();
        // Depends on the fonts installed, so it is checked only where a face can draw the emoji.
        if (test::Drawable(QStringLiteral("😀"))) {
            EXPECT_TRUE(text.contains(QStringLiteral("😀"))) << text.toStdString();
        }
        if (test::Drawable(QStringLiteral("𠀀"))) {
            EXPECT_TRUE(text.contains(QStringLiteral("陳𠀀"))) << text.toStdString();
        }
    }
    // The clock and the shared values belong to the whole program; a fixed time left here would
    // carry over into later tests.
    platform::Clock::reset();
    app::SharedValues::reset();
}

TEST(CodePointNames, NamesEachCharacterByItsNumber)
{
    // The names keep the order given and have at least four hex digits, so 0x41 becomes U+0041
    // while longer numbers stay whole.
    EXPECT_EQ(reports::CodePointNames({0x1F600, 0x10FFFD, 0x41}), QStringLiteral("U+1F600 U+10FFFD U+0041"));
}

} // namespace
