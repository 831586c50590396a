// Where the preview's save dialog opens: the operator's documents folder at first, then the folder
// the last export went to (kept for the next start), never the workstation's program folder.
#include "support/test_util.h"

#include "app/shared_values.h"
#include "platform/system.h"
#include "reports/print_form.h"

#include <QAbstractButton>
#include <QDir>
#include <QStandardPaths>
#include <QTest>

using namespace rv;
using reports::FrmPrint;

namespace {

class SaveFolderTest : public test::RvTest {
protected:
    void SetUp() override { app::SharedValues::reset(); }
    void TearDown() override
    {
        app::SharedValues::reset();
        test::RvTest::TearDown();
    }
    // Saves the report with the given button as path; returns the folder the dialog opened in.
    QString saveAs(const char *button, const QString &path)
    {
        FrmPrint f;
        f.fvHeader = QStringLiteral("訂位明細表");
        f.ResetPage(2);
        f.vsp().StartDoc();
        f.vsp().Paragraph(QStringLiteral("訂位日期:2026/03/05"));
        f.vsp().EndDoc();
        f.AddFGLine(QStringLiteral("甲|7|;"));
        pickers().saveAs(path);
        QTest::mouseClick(f.button(QLatin1String(button)), Qt::LeftButton);
        const auto calls = pickers().takeCalls();
        if (calls.size() != 1)
            return QStringLiteral("(%1 dialogs)").arg(calls.size());
        return QDir::cleanPath(calls[0].text.section(QLatin1Char('|'), 0, 0));
    }
    QTemporaryDir m_dir;
};

TEST_F(SaveFolderTest, DocumentsFirstThenTheLastFolderUsed)
{
    const QString docs = QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    ASSERT_TRUE(QDir().mkpath(docs));
    const QString program = QDir::cleanPath(platform::ProgramFolder());
    const QString first = QDir::cleanPath(m_dir.filePath(QStringLiteral("first")));
    const QString second = QDir::cleanPath(m_dir.filePath(QStringLiteral("second")));
    ASSERT_TRUE(QDir().mkpath(first) && QDir().mkpath(second));

    struct Step { const char *button; QString savedIn; QString opensIn; };
    const Step steps[] = {
        {"cmdSaveDoc", first, docs},     // never saved: the documents folder
        {"cmdSaveXLS", second, first},   // then where the last file went, whatever its kind
        {"cmdSavePDF", second, second},  // a new preview window still knows it
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.button);
        const QString opened = saveAs(s.button, s.savedIn + QStringLiteral("/report"));
        EXPECT_EQ(opened, s.opensIn);
        EXPECT_NE(opened, program);
        EXPECT_EQ(QDir::cleanPath(QDir::currentPath()), program) << "the program's folder stays the current one";
    }

    // The last folder gone: the documents folder again; without one, home.
    ASSERT_TRUE(QDir(second).removeRecursively());
    EXPECT_EQ(saveAs("cmdSaveDoc", first + QStringLiteral("/report.csv")), docs);
    ASSERT_TRUE(QDir(first).removeRecursively());
    ASSERT_TRUE(QDir(docs).removeRecursively());
    EXPECT_EQ(saveAs("cmdSaveDoc", m_dir.filePath(QStringLiteral("report.csv"))), QDir::cleanPath(QDir::homePath()));
}

} // namespace
