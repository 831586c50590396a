// The live board on a SQLite file: another program's commit wakes the board through the file's
// own events, with no statement run while nothing happens; where a change comes that no event
// announced (a writer the events do not reach, as on another machine over a share), the board
// finds it at its tick and polls from then on. The other program is the sqlite3 shell, a
// process of its own; the board runs its own timers.
#include "board_fixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <unistd.h>

using namespace rv;
using rv::board::FmRV;

namespace rv::test {
namespace {

// The board's tick, set far out: a change that reaches the board here was not found by a tick.
constexpr int kNoTickMs = 3600 * 1000;

class LiveFile : public BoardTest {
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty())
            GTEST_SKIP() << "the sqlite3 shell is not installed";
        BoardTest::SetUp();
    }
    QString dbFile() const { return m_db->scratch().database(); }

    FmRV &running()
    {
        auto &f = open();
        f.Timer1().start(kNoTickMs);
        QTest::qWait(50);
        return f;
    }
    // Another program books table n of the first area, through the file at path.
    void otherProgramBooks(const QString &path, int n, const QString &name)
    {
        QProcess p;
        p.start(QStringLiteral("sqlite3"),
                {path, QStringLiteral("Insert Into TblBook (OPDate, BookNo, AreaNo, TblNo, TblName, BookTerm, BookTime, Status, "
                                      "CustName, BookCust, CustTotal) Values ('2026/03/05', 'F-%1', 1, %1, 'A%1', '2', "
                                      "'19:00', '1', '%2', '2', '0')")
                           .arg(n)
                           .arg(name)});
        ASSERT_TRUE(p.waitForFinished(20000));
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    }
    bool shows(int n, const QString &name, int ms = 5000)
    {
        return QTest::qWaitFor([&] { return cell(0, QStringLiteral("A%1").arg(n), FmRV::ColName) == name; }, ms);
    }
    // The statements the board runs while nothing happens, over a while of the event loop.
    QStringList quietStatements(int ms = 700)
    {
        data::gCN().clearTrace();
        QTest::qWait(ms);
        return data::gCN().trace();
    }
};

TEST_P(LiveFile, AnotherProgramsCommitWakesTheBoardAndAQuietBoardRunsNothing)
{
    // Both journals a suite's file may use: the write-ahead log, and the rollback journal.
    for (const char *journal : {"wal", "delete"}) {
        SCOPED_TRACE(journal);
        ASSERT_EQ(scalar(QStringLiteral("PRAGMA journal_mode = %1").arg(QLatin1String(journal))), QLatin1String(journal));
        auto &f = running();
        EXPECT_EQ(quietStatements(), QStringList()) << "a quiet board does not poll";
        const int ticks = f.tickCount();
        const int n = journal[0] == 'w' ? 1 : 2;
        const QString name = QStringLiteral("檔案%1").arg(n);
        otherProgramBooks(dbFile(), n, name);
        EXPECT_TRUE(shows(n, name));
        EXPECT_EQ(f.tickCount(), ticks) << "found without a tick";
        QTest::qWait(400);   // the reads that follow the writer's last event
        EXPECT_EQ(quietStatements(), QStringList()) << "quiet again";
        m_form.reset();
    }
}

TEST_P(LiveFile, ChangeNoEventAnnouncesIsFoundAtTheTickAndThePollTakesOver)
{
    // The same file under another folder's name: its writes make events in that folder only, as
    // a writer on another machine makes none here. (Rollback journal: the -wal would follow the
    // name.)
    ASSERT_EQ(scalar(QStringLiteral("PRAGMA journal_mode = delete")), QStringLiteral("delete"));
    const QDir folder = QFileInfo(dbFile()).absoluteDir();
    ASSERT_TRUE(folder.mkpath(QStringLiteral("elsewhere")));
    const QString other = folder.filePath(QStringLiteral("elsewhere/shared.db"));
    if (::link(QFile::encodeName(dbFile()).constData(), QFile::encodeName(other).constData()) != 0)
        GTEST_SKIP() << "no hard link on this file system";

    auto &f = running();
    EXPECT_EQ(quietStatements(), QStringList());
    otherProgramBooks(other, 1, QStringLiteral("遠方1"));
    QTest::qWait(300);
    // The board's tick; by now no event of the folder has come for over a second.
    f.Timer1_Timer();
    f.Timer1().start(kNoTickMs);
    EXPECT_TRUE(shows(1, QStringLiteral("遠方1")));

    const QStringList polled = quietStatements();
    EXPECT_FALSE(polled.isEmpty()) << "the board polls for changes it cannot hear of";
    EXPECT_EQ(polled.count(QStringLiteral("PRAGMA data_version")), polled.size());
    const int ticks = f.tickCount();
    otherProgramBooks(other, 2, QStringLiteral("遠方2"));
    EXPECT_TRUE(shows(2, QStringLiteral("遠方2")));
    EXPECT_EQ(f.tickCount(), ticks);
}

INSTANTIATE_TEST_SUITE_P(Db, LiveFile, ::testing::Values(std::string("sqlite")));

} // namespace
} // namespace rv::test
