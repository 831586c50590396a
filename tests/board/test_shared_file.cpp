// A board on a SQLite file in write-ahead-log mode shares every booking with the other programs
// on the file, whatever the operator opens in between. The second and third programs here are
// the sqlite3 shell, run as separate processes: one that reads the file and closes it (the last
// one out checkpoints and deletes the -wal when it believes no one else is on the file), one
// that looks for the booking.
#include "board_fixture.h"
#include "dialogs/file_dialog_form.h"
#include "dialogs/picker_form.h"
#include "support/fake_seat.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <memory>

using namespace rv;
using rv::test::BoardTest;
using rv::test::FakeSeat;

namespace {

booking::SeatValues typed(const QString &name)
{
    booking::SeatValues v;
    v.pvCustName = name;
    v.pvBookTime = QStringLiteral("1930");
    v.pvBookCust = QStringLiteral("4");
    return v;
}

class SharedFile : public BoardTest {
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty())
            GTEST_SKIP() << "the sqlite3 shell is not installed";
        BoardTest::SetUp();
        ASSERT_EQ(scalar(QStringLiteral("PRAGMA journal_mode = WAL")), QStringLiteral("wal"));
        open();
    }

    QString dbFile() const { return m_db->scratch().database(); }

    // Another program on the same file: runs one statement and closes the file.
    QString otherProgram(const QString &sql)
    {
        QProcess p;
        p.start(QStringLiteral("sqlite3"), {dbFile(), sql});
        EXPECT_TRUE(p.waitForFinished(20000));
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }

    // What this process holds open of the database's files that is no longer on disk.
    QStringList deletedUnderUs() const
    {
        QStringList out;
        const QDir fds(QStringLiteral("/proc/self/fd"));
        for (const QString &fd : fds.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
            const QString target = QFile::symLinkTarget(fds.filePath(fd));
            if (target.contains(QFileInfo(dbFile()).fileName()) && !QFileInfo::exists(target))
                out << target;
        }
        return out;
    }

    void book(const QString &tblName, const QString &name)
    {
        grid(0).setSelectedRow(rowOf(0, tblName), true);
        FakeSeat::instance().confirm(typed(name));
        form().fgListTbl_DblClick(0);
        FakeSeat::instance().takeOpenings();
    }
    QString seenElsewhere(const QString &name)
    {
        return otherProgram(QStringLiteral("select count(*) from TblBook where CustName = '") + name + QLatin1Char('\''));
    }
};

TEST_P(SharedFile, SaveDialogOnTheDatabaseFolderLeavesTheFileShared)
{
    book(QStringLiteral("A1"), QStringLiteral("先來"));
    const QString dbFolder = QFileInfo(dbFile()).absolutePath();

    // The operator opens the save dialog where the board would propose the database's folder,
    // walks into that folder by hand, lets it list the files, and cancels.
    QString startedIn;
    bool listed = false;
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        startedIn = dialog->directory().absolutePath();
        auto *model = dialog->findChild<QFileSystemModel *>();
        ASSERT_NE(model, nullptr);
        QObject::connect(model, &QFileSystemModel::directoryLoaded, dialog, [&](const QString &) { listed = true; });
        dialog->setDirectory(dbFolder);
        // Cancelled a moment after the folder is listed (its files typed and iconed), or after ten
        // seconds at the most.
        auto *poll = new QTimer(dialog);
        auto since = std::make_shared<QElapsedTimer>();
        since->start();
        QObject::connect(poll, &QTimer::timeout, dialog, [&listed, dialog, poll, since, listedAt = qint64(-1)]() mutable {
            if (listed && listedAt < 0)
                listedAt = since->elapsed();
            if ((listedAt >= 0 && since->elapsed() - listedAt >= 700) || since->elapsed() > 10000) {
                poll->stop();
                dialog->reject();
            }
        });
        poll->start(50);
    });
    dialogs::QtFileDialog files;
    QString path;
    EXPECT_FALSE(files.SaveFileName(path, dbFolder, QStringLiteral("csv檔案(*.csv)|*.csv|"), QStringLiteral("x.csv"), QString()));
    EXPECT_TRUE(listed);
    EXPECT_NE(QDir(startedIn).canonicalPath(), QDir(dbFolder).canonicalPath())
        << "a file dialog never opens in the database's folder by itself";

    EXPECT_EQ(otherProgram(QStringLiteral("select count(*) from TblBook")), QStringLiteral("1"));
    EXPECT_TRUE(deletedUnderUs().isEmpty()) << deletedUnderUs().join(QLatin1Char(' ')).toStdString();
    book(QStringLiteral("A2"), QStringLiteral("後到"));
    EXPECT_EQ(seenElsewhere(QStringLiteral("後到")), QStringLiteral("1"));
}

TEST_P(SharedFile, FilesReplacedUnderTheBoardAreALostLinkAndTheNextBookingIsShared)
{
    book(QStringLiteral("A1"), QStringLiteral("先來"));
    // Anything in this process that opens and closes the database file drops SQLite's locks on it.
    {
        QFile f(dbFile());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    }
    EXPECT_EQ(otherProgram(QStringLiteral("select count(*) from TblBook")), QStringLiteral("1"));
    ASSERT_FALSE(deletedUnderUs().isEmpty()) << "the other program did not take the -wal away";

    // The next tick sees it: the board stops writing into the deleted files and says so.
    platform::Clock::advance(1);
    form().Timer1_Timer();
    form().Timer1().stop();
    EXPECT_TRUE(data::gCN().isLost() || deletedUnderUs().isEmpty());
    EXPECT_TRUE(test::ReadBytes(m_db->errFile()).contains("basADODB_LinkLost"));

    book(QStringLiteral("A2"), QStringLiteral("後到"));
    EXPECT_TRUE(deletedUnderUs().isEmpty());
    EXPECT_EQ(seenElsewhere(QStringLiteral("後到")), QStringLiteral("1"));
    EXPECT_EQ(seenElsewhere(QStringLiteral("先來")), QStringLiteral("1"));
}

INSTANTIATE_TEST_SUITE_P(Db, SharedFile, ::testing::Values(std::string("sqlite")));

} // namespace
