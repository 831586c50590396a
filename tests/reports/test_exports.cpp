// The exports of the preview window: CSV in the workstation's code page, Excel workbooks new and
// from a template, PDF; a cancelled dialog writes nothing, a file that cannot be written says so.
#include "support/test_util.h"
#include "readers.h"
#include "xlsx_reader.h"

#include "app/error_trail.h"
#include "app/shared_values.h"
#include "platform/codepage.h"
#include "platform/system.h"
#include "reports/export_xlsx.h"
#include "reports/print_form.h"

#include <QAbstractButton>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <xlsxwriter.h>

using namespace rv;
using reports::FrmPrint;

namespace {

// Fixture in which a test fills a FrmPrint, tells pickers() how to answer the file dialog, clicks
// an export button and then reads back the file, the recorded dialog calls and the prompts. The
// answer has to be set before the click, because the click is what opens the dialog. Calls and
// prompts pile up until they are taken, so each test takes them between two exports. m_dir gives
// every test a folder of its own.
class ExportTest : public test::RvTest {
protected:
    // The shared values outlive a single test, so they are reset on both sides: nothing left by an
    // earlier test gets in, and nothing from this one gets out.
    void SetUp() override { app::SharedValues::reset(); }
    void TearDown() override
    {
        app::SharedValues::reset();
        test::RvTest::TearDown();
    }
    // Three export columns with the lines of a small report.
    void fill(FrmPrint &f)
    {
        // The title becomes the file name the dialog proposes, here 訂位明細表 plus the extension of
        // the export.
        f.fvHeader = QStringLiteral("訂位明細表");
        // The column count also pads short lines: the one-cell date line comes out in the CSV with
        // two empty cells, as "訂位日期:2026/03/05,,".
        f.ResetPage(3);
        f.vsp().setTableSeparators(QStringLiteral("|;"));
        // The form holds two separate contents. What goes through vsp() is the document that the
        // PDF prints; what goes through AddFGLine is what the CSV and the workbook write. A change
        // to one does not show up in the other.
        f.vsp().StartDoc();
        f.vsp().Paragraph(QStringLiteral("訂位日期:2026/03/05"));
        f.vsp().EndDoc();
        f.AddFGLine(QStringLiteral("訂位日期:2026/03/05"));
        // One line with all that needs quoting in a CSV: a comma, double quotes and a line feed
        // inside a cell. The | divides the cells and the closing ; does not reach the output.
        f.AddFGLine(QStringLiteral("王先生, 陳小姐|說 \"好\"|一樓\n靠窗;"));
        // An empty line still counts as a line: the CSV gets a row of empty cells, a new workbook
        // a gap in its row numbers.
        f.AddFGLine(QString());
        // The spaces around 甲 tell the exports apart: the CSV keeps them, the workbook trims them.
        f.AddFGLine(QStringLiteral("  甲  |7|;"));
    }
    void click(FrmPrint &f, const char *name) { QTest::mouseClick(f.button(QLatin1String(name)), Qt::LeftButton); }
    // The file dialog's one call: the filter and the proposed name.
    void expectDialog(const QString &filter, const QString &name)
    {
        // Taking the calls empties the record, so the next check counts only what happened since.
        const auto calls = pickers().takeCalls();
        // Guards calls[0] below. A fatal assertion in a helper leaves only the helper, so the
        // calling test still runs on after it fails.
        ASSERT_EQ(calls.size(), 1);
        EXPECT_EQ(calls[0].method, QStringLiteral("SaveFileName"));
        // The filter itself contains |, so the text cannot be split into its parts; the end is
        // compared as a whole, and whatever comes before the filter is left unchecked.
        EXPECT_TRUE(calls[0].text.endsWith(QLatin1Char('|') + filter + QLatin1Char('|') + name)) << calls[0].text.toStdString();
    }
    QTemporaryDir m_dir;
};

TEST_F(ExportTest, CsvIsBig5WithCrLfAndQuotedCells)
{
    FrmPrint f;
    fill(f);
    const QString path = m_dir.filePath(QStringLiteral("out.csv"));
    pickers().saveAs(path);
    click(f, "cmdSaveDoc");
    expectDialog(QStringLiteral("csv檔案(*.csv)|*.csv|csv檔案 UTF-8(*.csv)|*.csv|所有檔案|*.*|"), QStringLiteral("訂位明細表.csv"));
    // Rows end in CR LF while the line feed inside the quoted cell stays a bare LF. A quote in a
    // cell is doubled, and a cell with neither comma, quote nor line break is written without
    // quotes, spaces included.
    const QString expected = QStringLiteral("訂位日期:2026/03/05,,\r\n"
                                            "\"王先生, 陳小姐\",\"說 \"\"好\"\"\",\"一樓\n靠窗\"\r\n"
                                            ",,\r\n"
                                            "  甲  ,7,\r\n");
    // Raw bytes, so that neither the encoding nor the line ends can be changed by reading.
    const QByteArray bytes = test::ReadBytes(path);
    EXPECT_EQ(bytes, platform::CodePage::fromUnicode(expected));
    // The comparison above goes through the program's own converter on the expected side. These
    // four fixed bytes do not, so a converter that is wrong in both places would still be noticed.
    EXPECT_TRUE(bytes.startsWith(QByteArray("\xad\x71\xa6\xec", 4))) << "訂位 in Big5";
}

TEST_F(ExportTest, CancelledDialogWritesNothingAndAnUnwritableFileIsReported)
{
    FrmPrint f;
    fill(f);
    // The texts are plain UTF-8 literals and become QStrings only where they are compared.
    struct Case { const char *button; const char *filter; const char *ext; };
    const Case cases[] = {{"cmdSaveDoc", "csv檔案(*.csv)|*.csv|csv檔案 UTF-8(*.csv)|*.csv|所有檔案|*.*|", ".csv"},
                          {"cmdSaveXLS", "xlsx檔案(*.xlsx)|*.xlsx|所有檔案|*.*|", ".xlsx"},
                          {"cmdSavePDF", "pdf檔案(*.pdf)|*.pdf|所有檔案|*.*|", ".pdf"}};
    // Each button goes through both outcomes, first the cancelled dialog and then a path that
    // cannot be opened.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.button);
        pickers().cancelSave();
        click(f, c.button);
        expectDialog(QString::fromUtf8(c.filter), QStringLiteral("訂位明細表") + QLatin1String(c.ext));
        // Holds in every round, since the second half of a round aims at a folder that does not
        // exist and leaves no file here either.
        EXPECT_TRUE(QDir(m_dir.path()).entryList(QDir::Files).isEmpty());
        // Cancelling is the user's choice and not an error, so no message may appear.
        EXPECT_TRUE(dialogs().takePrompts().isEmpty());

        // The parent folders are missing, which makes opening the file fail whatever rights the
        // test runs with.
        const QString bad = m_dir.filePath(QStringLiteral("no/such/folder/out") + QLatin1String(c.ext));
        pickers().saveAs(bad);
        click(f, c.button);
        // Drops the call of the failed save. Left in place, it would make expectDialog in the next
        // round count two calls instead of one.
        pickers().takeCalls();
        // The whole list is compared: exactly one notice, ending in the path that failed.
        EXPECT_EQ(dialogs().takePrompts(), QList<test::Prompt>{test::SureNotice(QStringLiteral("無法開啟輸出檔:") + bad)});
    }
    // Without a title the name comes from the program.
    f.fvHeader.clear();
    pickers().cancelSave();
    click(f, "cmdSaveDoc");
    expectDialog(QStringLiteral("csv檔案(*.csv)|*.csv|csv檔案 UTF-8(*.csv)|*.csv|所有檔案|*.*|"),
                 QStringLiteral("報表輸出") + platform::ExeBaseName() + QStringLiteral(".csv"));
}

// A template as a shop would keep it: a heading in its own style, a wide first column, and a
// second sheet before "REPORT".
QString MakeTemplate(const QString &path)
{
    lxw_workbook *wb = workbook_new(QFile::encodeName(path).constData());
    // The cover comes first so that REPORT is the second sheet, stored as sheet2.xml. An export
    // that took the first sheet instead of looking for the name would write into the wrong one.
    workbook_add_worksheet(wb, "封面");
    lxw_worksheet *ws = workbook_add_worksheet(wb, "REPORT");
    // A format of its own gives the heading a style other than the default, which the test can
    // look for after the template is filled.
    lxw_format *bold = workbook_add_format(wb);
    format_set_bold(bold);
    format_set_font_size(bold, 16);
    // An explicit width makes the library write a <cols> element, the mark by which the width is
    // later found again.
    worksheet_set_column(ws, 0, 0, 30, nullptr);
    // Rows count from 0 here, so the two texts land in A1 and A2 and exported lines have to start
    // in row 3.
    worksheet_write_string(ws, 0, 0, "好吃餐廳 訂位報表", bold);
    worksheet_write_string(ws, 1, 0, "製表:", nullptr);
    // Closing writes the file and frees the workbook with its sheets and formats; none of the
    // pointers may be used afterwards.
    workbook_close(wb);
    return path;
}

TEST_F(ExportTest, ExcelWorkbookNewAndFromTheTemplate)
{
    FrmPrint f;
    fill(f);
    // With a template in place the export would fill that one, and the first half would no longer
    // test a new workbook.
    ASSERT_FALSE(QFile::exists(FrmPrint::TemplatePath()));

    // New workbook: sheet REPORT, the column names, then every line as text.
    const QString plain = m_dir.filePath(QStringLiteral("plain.xlsx"));
    // The target exists already and is no workbook, so the entries below can be read only if the
    // export replaced it.
    test::WriteBytes(plain, "an older file");
    pickers().saveAs(plain);
    click(f, "cmdSaveXLS");
    expectDialog(QStringLiteral("xlsx檔案(*.xlsx)|*.xlsx|所有檔案|*.*|"), QStringLiteral("訂位明細表.xlsx"));
    EXPECT_TRUE(dialogs().takePrompts().isEmpty());
    EXPECT_TRUE(test::ZipEntry(plain, QStringLiteral("xl/workbook.xml")).contains("name=\"REPORT\""));
    auto rows = test::XlsxRows(plain, QStringLiteral("xl/worksheets/sheet1.xml"));
    // Row 1 holds the column names and rows 2 to 5 the four lines of fill(). The third line is
    // empty, so row 4 is missing.
    ASSERT_EQ(rows.keys(), (QList<int>{1, 2, 3, 5})) << "an empty line leaves an empty row";
    // The column names count from zero: A is F0 and C is F2.
    EXPECT_EQ(rows[1][QStringLiteral("A")].text, QStringLiteral("F0"));
    EXPECT_EQ(rows[1][QStringLiteral("C")].text, QStringLiteral("F2"));
    EXPECT_EQ(rows[2][QStringLiteral("A")].text, QStringLiteral("訂位日期:2026/03/05"));
    EXPECT_EQ(rows[3][QStringLiteral("A")].text, QStringLiteral("王先生, 陳小姐"));
    EXPECT_EQ(rows[3][QStringLiteral("B")].text, QStringLiteral("說 \"好\""));
    EXPECT_EQ(rows[3][QStringLiteral("C")].text, QStringLiteral("一樓\n靠窗"));
    EXPECT_EQ(rows[5][QStringLiteral("A")].text, QStringLiteral("甲")) << "cells are trimmed";
    EXPECT_EQ(rows[5][QStringLiteral("B")].text, QStringLiteral("7"));
    // Type "s" marks a shared string, so the 7 is no numeric cell.
    EXPECT_EQ(rows[5][QStringLiteral("B")].type, QStringLiteral("s")) << "a number is written as text";

    // From the template in the program folder: its rows and formatting stay, ours follow.
    // The program folder is shared by every test program running beside this one: only the test
    // that puts the template there takes it away again.
    const QString tpl = MakeTemplate(FrmPrint::TemplatePath());
    // Runs when the scope is left, also when an ASSERT below returns early. A template left behind
    // would break the tests that require the program folder to have none.
    app::Finally removeTemplate([&] { QFile::remove(tpl); });
    // Taken before the export so that the styles can be compared byte for byte.
    const QByteArray styles = test::ZipEntry(tpl, QStringLiteral("xl/styles.xml"));
    const auto before = test::XlsxRows(tpl, QStringLiteral("xl/worksheets/sheet2.xml"));
    // Without a style here the later comparison would hold between two empty strings and prove
    // nothing.
    ASSERT_FALSE(before[1][QStringLiteral("A")].style.isEmpty());
    const QString filled = m_dir.filePath(QStringLiteral("filled.xlsx"));
    pickers().saveAs(filled);
    // The same click as before; only the template in the program folder makes the form fill it
    // instead of starting a new workbook.
    click(f, "cmdSaveXLS");
    pickers().takeCalls();
    EXPECT_TRUE(dialogs().takePrompts().isEmpty());
    EXPECT_EQ(test::ZipEntry(filled, QStringLiteral("xl/styles.xml")), styles);
    const QByteArray sheet = test::ZipEntry(filled, QStringLiteral("xl/worksheets/sheet2.xml"));
    EXPECT_TRUE(sheet.contains("<cols>")) << "the column width survives";
    rows = test::XlsxRows(filled, QStringLiteral("xl/worksheets/sheet2.xml"));
    // Two template rows plus four lines. No column names are added, so the date line follows at
    // once in row 3, and unlike in the new workbook the empty line has a row of its own, row 5.
    ASSERT_EQ(rows.size(), 6);
    EXPECT_EQ(rows[1][QStringLiteral("A")].text, QStringLiteral("好吃餐廳 訂位報表"));
    EXPECT_EQ(rows[1][QStringLiteral("A")].style, before[1][QStringLiteral("A")].style);
    EXPECT_EQ(rows[2][QStringLiteral("A")].text, QStringLiteral("製表:"));
    EXPECT_EQ(rows[3][QStringLiteral("A")].text, QStringLiteral("訂位日期:2026/03/05"));
    EXPECT_EQ(rows[4][QStringLiteral("C")].text, QStringLiteral("一樓\n靠窗"));
    EXPECT_EQ(rows[6][QStringLiteral("A")].text, QStringLiteral("甲"));
    // The text sits in the cell itself instead of in the shared string table, and the 7 is again
    // text and not a number.
    EXPECT_EQ(rows[6][QStringLiteral("B")].type, QStringLiteral("inlineStr"));
    EXPECT_TRUE(test::XlsxRows(filled, QStringLiteral("xl/worksheets/sheet1.xml")).isEmpty()) << "the other sheet is untouched";
    // The template itself is unchanged.
    EXPECT_EQ(test::XlsxRows(tpl, QStringLiteral("xl/worksheets/sheet2.xml")).size(), 2);
}

TEST_F(ExportTest, TemplateWithoutReportSheetIsRefused)
{
    const QString tpl = m_dir.filePath(QStringLiteral("tpl.xlsx"));
    lxw_workbook *wb = workbook_new(QFile::encodeName(tpl).constData());
    // A valid workbook, but without the sheet REPORT that the export fills.
    workbook_add_worksheet(wb, "Sheet1");
    workbook_close(wb);
    const QString out = m_dir.filePath(QStringLiteral("out.xlsx"));
    QString error;
    // Calls the writer directly, with one row of one column, so the template can lie in the test's
    // own folder.
    EXPECT_FALSE(reports::WriteXlsx({{QStringLiteral("a")}}, 1, out, tpl, &error));
    EXPECT_FALSE(error.isEmpty());
    // The refusal must not leave an empty or half-written workbook behind.
    EXPECT_FALSE(QFile::exists(out));
    // Column indexes count from 0. Z is 25, the last single letter, and 26 carries over to AA.
    EXPECT_EQ(reports::XlsxColumnName(0), QStringLiteral("A"));
    EXPECT_EQ(reports::XlsxColumnName(25), QStringLiteral("Z"));
    EXPECT_EQ(reports::XlsxColumnName(26), QStringLiteral("AA"));
}

TEST_F(ExportTest, PdfHoldsTheDocumentText)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    FrmPrint f;
    fill(f);
    const QString path = m_dir.filePath(QStringLiteral("out.pdf"));
    pickers().saveAs(path);
    click(f, "cmdSavePDF");
    expectDialog(QStringLiteral("pdf檔案(*.pdf)|*.pdf|所有檔案|*.*|"), QStringLiteral("訂位明細表.pdf"));
    QProcess p;
    // "-layout" keeps the arrangement on the page, and the final "-" sends the text to standard
    // output instead of a file.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(text.contains(QStringLiteral("訂位日期:2026/03/05"))) << text.toStdString();
    // fill() adds no page number, so this text shows that the export prints one itself.
    EXPECT_TRUE(text.contains(QStringLiteral("頁次:1/1"))) << text.toStdString();
}

TEST_F(ExportTest, CsvSaysWhichRowsBig5CannotHoldAndUtf8KeepsThemAll)
{
    if (!test::HavePython("csv"))
        GTEST_SKIP() << "python3 is not installed";
    FrmPrint f;
    f.fvHeader = QStringLiteral("訂位明細表");
    f.ResetPage(3);
    // Rows 2 and 4 hold characters Big5 lacks, rows 1 and 3 do not. They go in through AddFGRow as
    // finished cells, so | and ; are ordinary characters here. Each row has three cells, which
    // lets the rows read back be compared directly.
    const QList<QStringList> rows = {
        {QStringLiteral("訂位日期:2026/03/05"), QString(), QString()},
        {QStringLiteral("王小明𠀀"), QStringLiteral("A|B"), QStringLiteral("100;200")},
        {QStringLiteral("陳小姐"), QStringLiteral("說 \"好\", 一樓"), QString()},
        {QStringLiteral("😀"), QStringLiteral("한국"), QStringLiteral("7")},
    };
    for (const QStringList &r : rows)
        f.AddFGRow(r);

    // The code page stays the default type: every row is there, and the host is told which
    // rows lost characters.
    const QString big5 = m_dir.filePath(QStringLiteral("big5.csv"));
    // The second argument picks the file type by its place in the filter. Both CSV types end in
    // .csv, so the name alone could not tell them apart.
    pickers().saveAs(big5, 0);
    click(f, "cmdSaveDoc");
    pickers().takeCalls();
    const QList<test::Prompt> prompts = dialogs().takePrompts();
    // One prompt for all the rows concerned, not one for each.
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_TRUE(prompts[0].text.startsWith(QStringLiteral("下列資料含有無法轉成Big5的字元:"))) << prompts[0].text.toStdString();
    // Rows are counted from 1 and shown with their cells joined by commas, so the second and
    // fourth entries of the list appear as 第2列 and 第4列.
    for (const char *named : {"第2列: 王小明𠀀, A|B, 100;200", "第4列: 😀, 한국, 7"})
        EXPECT_TRUE(prompts[0].text.contains(QString::fromUtf8(named))) << named << "\n" << prompts[0].text.toStdString();
    EXPECT_FALSE(prompts[0].text.contains(QStringLiteral("陳小姐")));
    EXPECT_TRUE(prompts[0].text.contains(QStringLiteral("UTF-8")));
    EXPECT_FALSE(f.statusText().isEmpty());
    QString err;
    // Python's csv module reads the file, so quoting and encoding are judged by a reader other
    // than the program's own.
    const QList<QStringList> fromBig5 = test::CsvRows(big5, "big5", &err);
    ASSERT_EQ(fromBig5.size(), rows.size()) << err.toStdString();
    // Only the cells that Big5 can hold are compared in this row; its first cell lost a character.
    EXPECT_EQ(fromBig5[1][1], QStringLiteral("A|B"));
    EXPECT_EQ(fromBig5[1][2], QStringLiteral("100;200"));
    EXPECT_EQ(fromBig5[2], rows[2]);

    // UTF-8 behind a byte-order mark: every character as typed, no word needed.
    const QString utf8 = m_dir.filePath(QStringLiteral("utf8.csv"));
    pickers().saveAs(utf8, 1);
    click(f, "cmdSaveDoc");
    pickers().takeCalls();
    EXPECT_TRUE(dialogs().takePrompts().isEmpty());
    // The status text of the Big5 export before it must be gone, or the warning would seem to
    // apply to this file too.
    EXPECT_TRUE(f.statusText().isEmpty());
    EXPECT_TRUE(test::ReadBytes(utf8).startsWith("\xEF\xBB\xBF"));
    // "utf-8-sig" drops the byte-order mark; with plain UTF-8 it would stick to the first cell and
    // the comparison would fail.
    EXPECT_EQ(test::CsvRows(utf8, "utf-8-sig", &err), rows) << err.toStdString();
}

// A name typed as a formula is text when the CSV is opened in a spreadsheet; numbers and telephone
// numbers stay as typed, and the workbook keeps every value exact.
TEST_F(ExportTest, CellsASpreadsheetWouldRunAsFormulasAreWrittenAsText)
{
    if (!test::HavePython("openpyxl"))
        GTEST_SKIP() << "python3-openpyxl is not installed";
    // An apostrophe in front turns a formula into text. The first character alone does not decide:
    // "-2+3" gets the apostrophe, while "-12" and the telephone number beginning with + stay as
    // typed, and so does a name with = in the middle.
    const struct {
        const char *typed;
        const char *inCsv;
    } cases[] = {
        {"=HYPERLINK(\"http://x\",\"點我\")", "'=HYPERLINK(\"http://x\",\"點我\")"},
        {"+1+cmd|' /C calc'!A0", "'+1+cmd|' /C calc'!A0"},
        {"-2+3", "'-2+3"},
        {"@SUM(A1:A2)", "'@SUM(A1:A2)"},
        {"\t=1+1", "'\t=1+1"},
        {"-12", "-12"},
        {"+886 2 2345-6789", "+886 2 2345-6789"},
        {"0912-345-678", "0912-345-678"},
        {"王=先生", "王=先生"},
    };
    FrmPrint f;
    f.fvHeader = QStringLiteral("訂位明細表");
    f.ResetPage(2);
    QList<QStringList> typed;
    for (const auto &c : cases) {
        typed.append({QString::fromUtf8(c.typed), QStringLiteral("x")});
        f.AddFGRow(typed.last());
    }
    // The rule has to hold for both CSV types, so the same rows are saved once in each.
    for (const bool utf8 : {false, true}) {
        const QString csv = m_dir.filePath(utf8 ? QStringLiteral("u.csv") : QStringLiteral("b.csv"));
        pickers().saveAs(csv, utf8 ? 1 : 0);
        click(f, "cmdSaveDoc");
        pickers().takeCalls();
        dialogs().takePrompts();
        QString err;
        const QList<QStringList> rows = test::CsvRows(csv, utf8 ? "utf-8-sig" : "big5", &err);
        // Stops before the loop would index cases[] past its end.
        ASSERT_EQ(rows.size(), int(std::size(cases))) << err.toStdString();
        for (int i = 0; i < rows.size(); ++i)
            EXPECT_EQ(rows[i][0], QString::fromUtf8(cases[i].inCsv)) << cases[i].typed;
    }
    const QString xlsx = m_dir.filePath(QStringLiteral("w.xlsx"));
    pickers().saveAs(xlsx);
    click(f, "cmdSaveXLS");
    pickers().takeCalls();
    QString err;
    const QList<QStringList> sheet = test::OpenpyxlRows(xlsx, QStringLiteral("REPORT"), true, &err);
    // One row more than the cases, for the column names; case i is therefore found in sheet row i
    // + 1.
    ASSERT_EQ(sheet.size(), int(std::size(cases)) + 1) << err.toStdString();
    // No apostrophe is added in the workbook, where cells are stored as text. Cells are trimmed
    // there, so "\t=1+1" comes back as "=1+1".
    for (int i = 0; i < int(std::size(cases)); ++i)
        EXPECT_EQ(sheet[i + 1][0], QString::fromUtf8(cases[i].typed).trimmed()) << "the workbook keeps " << cases[i].typed;
}

TEST_F(ExportTest, FilledTemplateTellsStreamingReadersEveryRow)
{
    if (!test::HavePython("openpyxl"))
        GTEST_SKIP() << "python3-openpyxl is not installed";
    // This template lies in the test's own folder and is handed to WriteXlsx directly, so the
    // shared program folder is not touched.
    const QString tpl = MakeTemplate(m_dir.filePath(QStringLiteral("Report.xlsx")));
    // The sheet starts with a range of two rows. A reader that streams relies on this range, so if
    // the export left it as it is, the added rows would be lost to such a reader.
    ASSERT_TRUE(test::ZipEntry(tpl, QStringLiteral("xl/worksheets/sheet2.xml")).contains("<dimension ref=\"A1:A2\"/>"));
    QList<QStringList> rows;
    // 258 rows after the two of the template make 260. The empty third cell before a filled fourth
    // checks that a gap does not shift the cells behind it.
    for (int i = 1; i <= 258; ++i)
        rows.append({QStringLiteral("第%1筆").arg(i), QStringLiteral("A|B;%1").arg(i), QString(), QStringLiteral("末欄")});
    const QString out = m_dir.filePath(QStringLiteral("out.xlsx"));
    QString error;
    ASSERT_TRUE(reports::WriteXlsx(rows, 4, out, tpl, &error)) << error.toStdString();
    // The read-only mode streams the sheet and goes by its stated range; the normal mode loads all
    // cells. Both must give the same rows.
    for (bool readOnly : {true, false}) {
        SCOPED_TRACE(readOnly);
        const QList<QStringList> read = test::OpenpyxlRows(out, QStringLiteral("REPORT"), readOnly, &error);
        ASSERT_EQ(read.size(), 260) << error.toStdString();
        EXPECT_EQ(read[0][0], QStringLiteral("好吃餐廳 訂位報表"));
        // The list counts from 0 and begins with the two template rows, so rows[0] is at 2 and
        // rows[257] at 259.
        EXPECT_EQ(read[259], rows[257]);
        EXPECT_EQ(read[2], rows[0]);
    }
}

TEST_F(ExportTest, ReportXlsInTheProgramFolderIsNamedNotPassedOver)
{
    FrmPrint f;
    fill(f);
    ASSERT_FALSE(QFile::exists(FrmPrint::TemplatePath()));
    const QString xls = platform::ProgramFolder() + QStringLiteral("/Report.xls");
    // The file is written and later deleted under this name, so a real one must not be there.
    ASSERT_FALSE(QFile::exists(xls));
    test::WriteBytes(xls, QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
    // The program folder is shared with other test programs, so the file goes away even if a check
    // below ends the test early.
    app::Finally removeXls([&] { QFile::remove(xls); });
    const QString out = m_dir.filePath(QStringLiteral("out.xlsx"));
    pickers().saveAs(out);
    click(f, "cmdSaveXLS");
    pickers().takeCalls();
    // An old template does not stop the export: the workbook is written without a prompt, and the
    // hint appears only in the status text.
    EXPECT_TRUE(dialogs().takePrompts().isEmpty());
    EXPECT_TRUE(QFile::exists(out));
    EXPECT_TRUE(f.statusText().contains(QStringLiteral("Report.xls"))) << f.statusText().toStdString();
    EXPECT_TRUE(f.statusText().contains(QStringLiteral("只使用Report.xlsx範本"))) << f.statusText().toStdString();
    EXPECT_TRUE(f.findChild<QWidget *>(QStringLiteral("lblStatus")) != nullptr);
}

} // namespace
