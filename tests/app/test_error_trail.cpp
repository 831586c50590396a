/*
 * Drives the error log, the program log and the plain text writer, then compares the exact bytes
 * left on disk and the message boxes raised. Each test works in a temporary folder with both log
 * paths pointed into it and the clock frozen, so a whole entry can be predicted. Expected text
 * goes through CodePage before it is compared with file bytes. Boxes are recorded rather than
 * shown, and takePrompts empties the record as it returns it.
 */
#include "app/error_trail.h"
#include "app/logs.h"
#include "app/shared_values.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "support/test_util.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace rv;
using namespace rv::app;
using rv::test::Prompt;

namespace {

// The folder is a member, so it outlives TearDown and is then deleted with whatever the test wrote
// into it.
class ErrorTrailTest : public rv::test::RvTest {
protected:
    void SetUp() override
    {
        // The reset comes first, since it would otherwise undo the two paths set below it.
        SharedValues::reset();
        G().gsErrFile = dir.filePath(QStringLiteral("RV.ERR"));
        G().gsLogFile = dir.filePath(QStringLiteral("RV.LOG"));
        // This moment appears as 26/03/05 in error log entries and as 2026-03-05 in program log
        // lines.
        platform::Clock::set(QDateTime(QDate(2026, 3, 5), QTime(18, 30, 7)));
    }
    void TearDown() override
    {
        // The frozen time is process-wide and would carry over into later tests.
        platform::Clock::reset();
        RvTest::TearDown();
    }
    QTemporaryDir dir;
};

// The number follows the colon after one fixed space and a sign column: 13 gives two spaces and
// 13, while a negative number puts its minus sign in the second place.
TEST_F(ErrorTrailTest, EntryLayoutByteForByteWithSignRule)
{
    struct Case { long number; const char *numberText; };
    const Case cases[] = {{13, "  13"}, {0, "  0"}, {-2147217900, " -2147217900"}};
    for (const auto &c : cases) {
        // WriteErr appends, so without this the second case would be compared with two entries.
        QFile::remove(G().gsErrFile);
        WriteErr(QStringLiteral("fmRV_QryData"), {c.number, QStringLiteral("型態不符")});
        const QByteArray expected = platform::CodePage::fromUnicode(
            QStringLiteral("**記錄時間 - 26/03/05, 18:30:07 \r\n"
                           "處理程序: (fmRV_QryData)\r\n"
                           "執行錯誤, 代碼:") + QString::fromLatin1(c.numberText) + QStringLiteral("\r\n"
                           "訊息: \r\n"
                           "     型態不符\r\n\r\n"));
        EXPECT_EQ(rv::test::ReadBytes(G().gsErrFile), expected) << c.number;
    }
    EXPECT_TRUE(dialogs().takePrompts().isEmpty()) << "WriteErr shows no box";
}

#ifndef Q_OS_WIN
// A link planted where a log belongs would have RV append to whatever file it points at: the log
// is not written through it, and the error log says so (standard error, when the error log is
// the link).
TEST_F(ErrorTrailTest, LogsAreNeverWrittenThroughASymbolicLink)
{
    QTemporaryDir other;
    const QString victim = other.filePath(QStringLiteral("victim.txt"));
    rv::test::WriteBytes(victim, "keep me\n");
    // QFile::link fails when the name is already taken, so the path is cleared before the link is
    // made.
    QFile::remove(G().gsLogFile);
    ASSERT_TRUE(QFile::link(victim, G().gsLogFile));
    WriteLog(QStringLiteral("a line"));
    EXPECT_EQ(rv::test::ReadBytes(victim), QByteArray("keep me\n"));
    // The link must still be there: refusing to write does not mean replacing it with a plain
    // file.
    EXPECT_TRUE(QFileInfo(G().gsLogFile).isSymLink());
    const QString err = platform::CodePage::toUnicode(rv::test::ReadBytes(G().gsErrFile));
    EXPECT_TRUE(err.contains(G().gsLogFile + QStringLiteral(" is a symbolic link"))) << err.toStdString();
    QFile::remove(G().gsLogFile);

    // The refusal above created a plain error log, which has to go before its name can become a
    // link.
    QFile::remove(G().gsErrFile);
    ASSERT_TRUE(QFile::link(victim, G().gsErrFile));
    WriteErr(QStringLiteral("x"), {1, QStringLiteral("y")});
    EXPECT_EQ(rv::test::ReadBytes(victim), QByteArray("keep me\n"));
    // This removes the link and not its target, so the next WriteErr starts a new plain file.
    QFile::remove(G().gsErrFile);
    WriteErr(QStringLiteral("x"), {1, QStringLiteral("y")});
    EXPECT_TRUE(platform::CodePage::toUnicode(rv::test::ReadBytes(G().gsErrFile)).contains(QStringLiteral("處理程序: (x)")))
        << "a plain file is written as before";
}
#endif

// The earlier WriteErr entry is there so that two entry headings prove ShowErr adds to the log
// instead of starting it again.
TEST_F(ErrorTrailTest, ShowErrAppendsThenShowsWarningWithProcedureLineBreaksKept)
{
    const QString proc = QStringLiteral("FGLoad\r\npvSQL:Select * From TblBook");
    WriteErr(QStringLiteral("first"), {1, QStringLiteral("a")});
    ShowErr(proc, {3021, QStringLiteral("BOF or EOF")});
    const QString log = platform::CodePage::toUnicode(rv::test::ReadBytes(G().gsErrFile));
    EXPECT_TRUE(log.startsWith(QStringLiteral("**記錄時間")));
    EXPECT_TRUE(log.contains(QStringLiteral("處理程序: (FGLoad\r\npvSQL:Select * From TblBook)\r\n")));
    EXPECT_EQ(log.count(QStringLiteral("**記錄時間")), 2);
    const auto prompts = dialogs().takePrompts();
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(prompts[0], (Prompt{QStringLiteral("SysMsgBox"), ErrorMessage(proc, {3021, QStringLiteral("BOF or EOF")}),
                                  QStringLiteral("訂位登入作業"), QStringLiteral("OK:Warning")}));
}

// The parent folder does not exist, so the log cannot be created. The failed write must neither
// escape from RunTrail nor suppress the box, and a caught error makes RunTrail return false.
TEST_F(ErrorTrailTest, UnwritableErrorLogStillShowsTheBox)
{
    G().gsErrFile = dir.filePath(QStringLiteral("missing-folder/RV.ERR"));
    const bool ran = RunTrail(QStringLiteral("Proc"), [] { throw RvError(5, QStringLiteral("x")); });
    EXPECT_FALSE(ran);
    EXPECT_EQ(dialogs().takePrompts().size(), 1);
    EXPECT_FALSE(QFile::exists(G().gsErrFile));
}

// RunTrail also catches exceptions that are not RvError. A result assigned before the throw
// survives in the caller's variable, and the Finally step runs during unwinding, before RunTrail
// returns. Trail::Silent drops the box but keeps the log entry.
TEST_F(ErrorTrailTest, RunTrailKeepsResultAndRunsClosingSteps)
{
    int result = 0;
    bool closed = false;
    RunTrail(QStringLiteral("Proc"), [&] {
        Finally close([&] { closed = true; });
        result = 7;
        throw std::runtime_error("boom");
    }, Trail::Silent);
    EXPECT_EQ(result, 7);
    EXPECT_TRUE(closed);
    EXPECT_TRUE(dialogs().takePrompts().isEmpty());
    EXPECT_TRUE(platform::CodePage::toUnicode(rv::test::ReadBytes(G().gsErrFile)).contains(QStringLiteral("boom")));
}

TEST_F(ErrorTrailTest, ProgramLogLineLayout)
{
    WriteLog(QStringLiteral("CD連接埠:COM3無法開啟"));
    EXPECT_EQ(rv::test::ReadBytes(G().gsLogFile),
              platform::CodePage::fromUnicode(QStringLiteral("2026-03-05 18:30:07 => CD連接埠:COM3無法開啟\r\n")));
}

// An empty string still writes its line end, so the file finishes with two CR LF pairs. A failed
// write is reported in a box whose text begins with the procedure name.
TEST_F(ErrorTrailTest, WriteTEXTAppendsTheLineOrReportsWithABox)
{
    const QString file = dir.filePath(QStringLiteral("OUT.txt"));
    WriteTEXT(QStringLiteral("A1,王小明"), file);
    WriteTEXT(QString(), file);
    EXPECT_EQ(rv::test::ReadBytes(file), platform::CodePage::fromUnicode(QStringLiteral("A1,王小明\r\n\r\n")));

    WriteTEXT(QStringLiteral("x"), dir.filePath(QStringLiteral("missing/OUT.txt")));
    const auto prompts = dialogs().takePrompts();
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_TRUE(prompts[0].text.startsWith(QStringLiteral("處理程序: (WriteTEXT)\r\n"))) << prompts[0].text.toStdString();
}

// The limit is given in units of 1024 bytes: with a limit of 1, a log of 1024 bytes stays and one
// of 1025 is moved to the .Bak name.
TEST_F(ErrorTrailTest, LogSizeBoundary)
{
    rv::test::WriteBytes(G().gsLogFile, QByteArray(1024, 'x'));
    CheckLogSize(1);
    EXPECT_TRUE(QFile::exists(G().gsLogFile)) << "exactly the limit is kept";
    rv::test::WriteBytes(G().gsLogFile, QByteArray(1025, 'y'));
    // An older backup must be replaced, not block the move.
    rv::test::WriteBytes(G().gsLogFile + QStringLiteral(".Bak"), "old");
    CheckLogSize(1);
    EXPECT_FALSE(QFile::exists(G().gsLogFile));
    EXPECT_EQ(rv::test::ReadBytes(G().gsLogFile + QStringLiteral(".Bak")), QByteArray(1025, 'y'));

    // A log whose copy cannot be made is kept for the next start rather than lost.
    rv::test::WriteBytes(G().gsLogFile, QByteArray(1025, 'z'));
    QFile::remove(G().gsLogFile + QStringLiteral(".Bak"));
    // A folder holding the backup's name makes the copy impossible.
    QDir(dir.path()).mkdir(QStringLiteral("RV.LOG.Bak"));
    CheckLogSize(1);
    EXPECT_EQ(rv::test::ReadBytes(G().gsLogFile), QByteArray(1025, 'z'));

    // An oversized error log is deleted outright, unlike the program log, which leaves a .Bak
    // file.
    rv::test::WriteBytes(G().gsErrFile, QByteArray(1025, 'e'));
    CheckErrSize(1);
    EXPECT_FALSE(QFile::exists(G().gsErrFile));
    EXPECT_FALSE(QFile::exists(G().gsErrFile + QStringLiteral(".Bak")));
}

} // namespace
