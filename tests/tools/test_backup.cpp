// rvsuite backup and restore, run as the real command on a demo workstation root, on SQLite and
// (with RV_TEST_PG) PostgreSQL.
#include "data/connection.h"
#include "rvsuite/demo.h"
#include "support/build_programs.h"
#include "support/scratch_db.h"
#include "support/run_program.h"
#include "support/test_util.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

using namespace rv;
using rv::test::Outcome;
using rv::test::RunSuite;
using rv::test::Told;

namespace {

// Builds the number chmod would show by adding up the nine owner, group and other bits. A file
// with rw-r----- gives 0400 + 0200 + 040 = 0640, which the tests compare as an octal literal.
unsigned Mode(const QString &path)
{
    const QFileDevice::Permissions p = QFileInfo(path).permissions();
    unsigned m = 0;
    const std::pair<QFileDevice::Permission, unsigned> bits[] = {
        {QFileDevice::ReadOwner, 0400}, {QFileDevice::WriteOwner, 0200}, {QFileDevice::ExeOwner, 0100},
        {QFileDevice::ReadGroup, 040},  {QFileDevice::WriteGroup, 020},  {QFileDevice::ExeGroup, 010},
        {QFileDevice::ReadOther, 04},   {QFileDevice::WriteOther, 02},   {QFileDevice::ExeOther, 01}};
    for (const auto &[bit, value] : bits)
        if (p.testFlag(bit))
            m |= value;
    return m;
}

// Gives bare file names, sorted, with hidden files included so that a leftover dot file shows up
// too. Subfolders are left out, and a folder that does not exist gives an empty list.
QStringList Entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// A demo workstation root on one database kind, built by the real command.
class BackupTest : public ::testing::TestWithParam<std::string> {
protected:
    // A fatal failure here makes gtest skip the test body, so the tests can rely on a finished
    // root. On PostgreSQL the root is pointed at the scratch database; on SQLite the database is
    // the file the command makes inside the root.
    void SetUp() override
    {
        m_db = std::make_unique<test::ScratchDatabase>(GetParam());
        m_root = m_dir.filePath(QStringLiteral("ws"));
        QStringList args{QStringLiteral("demo"), m_root};
        if (pg())
            args << QStringLiteral("--connection") << libpq(*m_db);
        const Outcome r = RunSuite(args);
        ASSERT_EQ(r.exitCode, 0) << Told(r);
    }
    void TearDown() override
    {
        // Databases a restore kept beside the scratch one.
        if (!pg())
            return;
        // PostgreSQL will not drop the database a session is connected to, so this goes through
        // the server's postgres database.
        data::Connection admin;
        admin.openDriver(QStringLiteral("QPSQL"), QStringLiteral("postgres"), m_db->pgHost(), m_db->pgPort(), m_db->pgUser());
        // QString::arg fills in %1 and leaves the other percent signs to LIKE, where %% matches
        // the same as one %. For a scratch database x the pattern finds
        // x_before_restore_20200101_000000.
        const auto rs = admin.Open(QStringLiteral("SELECT datname FROM pg_database WHERE datname LIKE '%1%%_restore_%'")
                                       .arg(m_db->database()));
        for (const QStringList &row : rs.rows())
            admin.Execute(QStringLiteral("DROP DATABASE \"%1\" WITH (FORCE)").arg(row.at(0)));
    }

    bool pg() const { return GetParam() == "pg"; }
    // A connection string in libpq's key=value form. The command takes it for --connection, and
    // restore and backup also take one where a workstation root could stand. It carries no
    // password.
    static QString libpq(const test::ScratchDatabase &db)
    {
        return QStringLiteral("host=%1 port=%2 dbname=%3 user=%4").arg(db.pgHost()).arg(db.pgPort()).arg(db.database(), db.pgUser());
    }
    QString dbFile() const { return m_root + QStringLiteral("/DAT/demo.db"); }
    QString backupFolder() const { return m_root + QStringLiteral("/BACKUP"); }
    QString suffix() const { return pg() ? QStringLiteral(".dump") : QStringLiteral(".db"); }
    // The tests look at the database through their own connection, apart from the command under
    // test. On SQLite this is the root's file, not the scratch database.
    void open(data::Connection &cn) const
    {
        if (pg())
            m_db->open(cn);
        else
            cn.openDriver(QStringLiteral("QSQLITE"), dbFile());
    }
    // Every booking row, every column, in key order.
    QList<QStringList> bookings() const
    {
        // The fixed order lets two results be compared with ==, so a missing, extra or altered
        // row, or a changed column, shows as a difference. The connection is local to the call,
        // because a restore is refused while one is open.
        data::Connection cn;
        open(cn);
        return cn.Open(QStringLiteral("Select * From TblBook Order By RNo")).rows();
    }
    Outcome backup(const QStringList &more = {}) const
    {
        return RunSuite(QStringList{QStringLiteral("backup"), m_root} + more);
    }
    // Path of the single backup in the root's folder, or an empty string when there is none or
    // more than one. The pattern is anchored at the end, so the checksum
    // rv-20200101-000000.db.sha256 is not counted as a backup.
    QString onlyBackup() const
    {
        const QStringList files = Entries(backupFolder()).filter(QRegularExpression(QStringLiteral("^rv-.*(\\.db|\\.dump)$")));
        return files.size() == 1 ? QDir(backupFolder()).filePath(files.first()) : QString();
    }

    // Holds the whole root and is deleted with its contents. Being declared first, it is destroyed
    // after the other members.
    QTemporaryDir m_dir;
    std::unique_ptr<test::ScratchDatabase> m_db;
    QString m_root;
};

// Bookings keep being written, one transaction each, while the backup runs. The backup holds
// every booking committed before it started, and the ones after it only as a prefix of the
// writer's sequence (one consistent moment), and passes the database's own check.
TEST_P(BackupTest, CopiesWhileBookingsAreWrittenAndHoldsEveryEarlierOne)
{
    data::Connection writer;
    open(writer);
    int written = 0;
    // The counter goes up before the insert, so the first call writes 29991231-1 for customer W1
    // and the n-th one Wn. The number in the name is what later shows which writes the copy holds.
    auto write = [&] {
        ++written;
        writer.Execute(QStringLiteral("Insert Into TblBook (BookNo, CustName, Status) Values ('29991231-%1', 'W%1', '1')").arg(written));
    };
    // Enough history that the copy takes a while.
    {
        // One transaction makes the 3000 inserts quick. These customers are named H, so the later
        // search for names starting with W passes them over.
        data::Transaction tx(writer);
        for (int i = 0; i < 3000; ++i)
            writer.Execute(QStringLiteral("Insert Into TblBook (BookNo, CustName, Status, Remark) Values ('29991230-%1', 'H', '3', '%2')")
                               .arg(i)
                               .arg(QString(200, QLatin1Char('r'))));
        tx.commit();
    }
    for (int i = 0; i < 50; ++i)
        write();
    // These 50 bookings are committed before the backup process exists, so the copy must hold at
    // least them.
    const int before = written;

    // The process is started directly, not through RunSuite, so that the test can go on writing
    // while it runs. Closing the write channel gives the command end of input at once.
    QProcess p;
    p.start(rv::test::BuildProgram("bin/rvsuite"), {QStringLiteral("backup"), m_root});
    p.closeWriteChannel();
    // waitForFinished gives up after one millisecond while the command is still running, so about
    // one booking is committed per pass until it ends.
    while (!p.waitForFinished(1))
        write();
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    // Without a write during the run, the checks below would say nothing about copying a database
    // in use.
    EXPECT_GT(written, before) << "bookings were written while the backup ran";

    const QString file = onlyBackup();
    ASSERT_FALSE(file.isEmpty()) << Entries(backupFolder()).join(QLatin1Char(' ')).toStdString();
    // The backslash that ends the first literal escapes the dot the suffix begins with, so on
    // SQLite the pattern ends in \.db$ and accepts a name such as rv-20200101-000000.db.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^rv-\\d{8}-\\d{6}\\") + suffix() + QLatin1Char('$'))
                    .match(QFileInfo(file).fileName())
                    .hasMatch())
        << file.toStdString();
    // Owner and group can reach the backups; others have no access to the folder or the file.
    EXPECT_EQ(Mode(backupFolder()), 0750u);
    EXPECT_EQ(Mode(file), 0640u);

    // The copy read back by the database itself.
    data::Connection copy;
    std::unique_ptr<test::ScratchDatabase> other;
    if (pg()) {
        // A dump cannot be queried as it stands, so it is restored into a second scratch database
        // and read there. The target is given as a connection string, which needs no workstation
        // root.
        other = std::make_unique<test::ScratchDatabase>("pg");
        const Outcome r = RunSuite({QStringLiteral("restore"), file, libpq(*other)});
        ASSERT_EQ(r.exitCode, 0) << Told(r);
        other->open(copy);
    } else {
        // The SQLite backup is itself a database file and is opened in place.
        copy.openDriver(QStringLiteral("QSQLITE"), file);
        EXPECT_EQ(copy.Open(QStringLiteral("PRAGMA integrity_check")).value(0), QStringLiteral("ok"));
    }
    QList<int> seen;
    // The query has no order, so the numbers are cut from the names (W57 gives 57) and sorted. A
    // demo customer whose name began with W would read as 0 and fail the check.
    const data::Recordset marks = copy.Open(QStringLiteral("Select CustName From TblBook Where CustName Like 'W%'"));
    for (const QStringList &row : marks.rows())
        seen << row.at(0).mid(1).toInt();
    std::sort(seen.begin(), seen.end());
    ASSERT_GE(seen.size(), before);
    // Position i must hold i + 1. If the copy had bookings 1 to 50 and then 52, index 50 would
    // hold 52 where 51 is expected: a later write was copied and an earlier one missed.
    for (int i = 0; i < seen.size(); ++i)
        ASSERT_EQ(seen.at(i), i + 1) << "the copy is one moment of the writer's sequence";
    // The restore into the second database kept the one it replaced. TearDown looks for names
    // beginning with the fixture's own database, so this one is dropped here. The copy is closed
    // first because its database goes with the second scratch database, which is destroyed before
    // the connection object.
    if (other) {
        copy.close();
        data::Connection admin;
        admin.openDriver(QStringLiteral("QPSQL"), QStringLiteral("postgres"), other->pgHost(), other->pgPort(), other->pgUser());
        const data::Recordset kept = admin.Open(
            QStringLiteral("SELECT datname FROM pg_database WHERE datname LIKE '%1_before_restore_%'").arg(other->database()));
        for (const QStringList &row : kept.rows())
            admin.Execute(QStringLiteral("DROP DATABASE \"%1\"").arg(row.at(0)));
    }
}

TEST_P(BackupTest, RestoreGivesBackTheBookingsAndKeepsTheReplacedDatabase)
{
    const QList<QStringList> saved = bookings();
    // Enough rows must exist for the delete and the update below to make a real difference.
    ASSERT_GT(saved.size(), 10);
    ASSERT_EQ(backup().exitCode, 0);
    const QString file = onlyBackup();
    {
        // Rows removed, rows altered and a row added: the restore has to undo all three kinds of
        // change. The block ends the connection before the restore runs.
        data::Connection cn;
        open(cn);
        cn.Execute(QStringLiteral("Delete From TblBook Where RNo % 2 = 0"));
        cn.Execute(QStringLiteral("Update TblBook Set CustName = 'changed', Status = '6'"));
        cn.Execute(QStringLiteral("Insert Into TblBook (BookNo, CustName, Status) Values ('29991231-1', 'after', '1')"));
    }
    // State just before the restore, which the database kept aside must match row for row.
    const QList<QStringList> changed = bookings();
    if (pg()) {
        // Set on the database after the backup: the restored database keeps them.
        data::Connection cn;
        open(cn);
        const QString db = cn.Open(QStringLiteral("SELECT current_database()")).value(0);
        // Both settings differ from PostgreSQL's defaults, so finding them afterwards shows they
        // were carried over. Taking CONNECT from PUBLIC leaves the owner's own right to connect.
        cn.Execute(QStringLiteral("REVOKE CONNECT ON DATABASE \"%1\" FROM PUBLIC").arg(db));
        cn.Execute(QStringLiteral("ALTER DATABASE \"%1\" SET work_mem = '7MB'").arg(db));
    }

    const Outcome r = RunSuite({QStringLiteral("restore"), file, m_root});
    ASSERT_EQ(r.exitCode, 0) << Told(r);
    EXPECT_EQ(bookings(), saved);

    // The replaced database is kept, whole, under the name the command tells.
    const QRegularExpressionMatch kept = QRegularExpression(QStringLiteral("kept as (\\S+)")).match(r.out);
    ASSERT_TRUE(kept.hasMatch()) << Told(r);
    data::Connection old;
    if (pg()) {
        old.openDriver(QStringLiteral("QPSQL"), kept.captured(1), m_db->pgHost(), m_db->pgPort(), m_db->pgUser());
    } else {
        // Puts the expected path together from the database file, the marker and whatever follows
        // the marker in the told name. This pins the folder and the prefix while leaving the time
        // stamp open.
        EXPECT_EQ(kept.captured(1), dbFile() + QStringLiteral(".before-restore-")
                                        + kept.captured(1).section(QStringLiteral(".before-restore-"), 1));
        EXPECT_EQ(Mode(kept.captured(1)), 0640u);
        old.openDriver(QStringLiteral("QSQLITE"), kept.captured(1));
        EXPECT_EQ(old.Open(QStringLiteral("PRAGMA integrity_check")).value(0), QStringLiteral("ok"));
    }
    // The kept database must hold the changed rows, including the booking made after the backup,
    // or the restore would have lost work.
    EXPECT_EQ(old.Open(QStringLiteral("Select * From TblBook Order By RNo")).rows(), changed);
    old.close();

    // A connection opened after the restore: PostgreSQL applies a database's settings when a
    // session starts.
    data::Connection cn;
    open(cn);
    if (pg()) {
        // Who may connect and the database's settings are the database's own, not the backup's.
        EXPECT_EQ(cn.Open(QStringLiteral("SELECT has_database_privilege('public', current_database(), 'CONNECT')")).value(0),
                  QStringLiteral("false"));
        EXPECT_EQ(cn.Open(QStringLiteral("SELECT current_setting('work_mem')")).value(0), QStringLiteral("7MB"));
    } else {
        EXPECT_EQ(Mode(dbFile()), 0640u);
        // SQLite stores WAL mode in the file itself, so a fresh connection reports what the
        // restore left there.
        EXPECT_EQ(cn.Open(QStringLiteral("PRAGMA journal_mode")).value(0), QStringLiteral("wal")) << "boards read while one writes";
        // Neither a rollback journal nor the half-made file of the restore may stay in the folder.
        for (const char *stray : {"-journal", ".restoring"})
            EXPECT_TRUE(QDir(m_root + QStringLiteral("/DAT")).entryList({QStringLiteral("*") + QLatin1String(stray) + QStringLiteral("*")}).isEmpty()) << stray;
    }
}

// A restore refused while something is connected changes nothing: the booking made after the
// backup is still there and nothing is kept aside.
TEST_P(BackupTest, RestoreIsRefusedWhileABoardIsConnected)
{
    ASSERT_EQ(backup().exitCode, 0);
    const QString file = onlyBackup();
    {
        data::Connection cn;
        open(cn);
        // This booking is not in the backup, so it would vanish if a refused restore had replaced
        // the database after all.
        cn.Execute(QStringLiteral("Insert Into TblBook (BookNo, CustName, Status) Values ('29991231-1', 'after', '1')"));
    }
    const QList<QStringList> now = bookings();

    // One way of being connected. The holder is returned as shared_ptr<void>, so a lock file and a
    // database connection can be kept alive and released by the same loop.
    struct Case {
        const char *name;
        std::function<std::shared_ptr<void>()> hold;   // what stays connected while the restore runs
        QStringList named;                              // how the refusal names it
    };
    const std::vector<Case> cases = {
        {"a board of the root holds its lock",
         [&] {
             auto lock = std::make_shared<QLockFile>(m_root + QStringLiteral("/LOG/RV.lck"));
             // With a stale time of 0 the lock does not expire by age, and tryLock(0) takes it at
             // once or fails without waiting.
             lock->setStaleLockTime(0);
             EXPECT_TRUE(lock->tryLock(0));
             return std::shared_ptr<void>(lock);
         },
         {QStringLiteral("LOG/RV.lck"), QStringLiteral(" (workstation %1) is running").arg(suite::RootWorkstation(m_root))}},
        {"another program has the database open",
         [&] {
             // The name is set before the connection opens, so that the session carries it, and is
             // put back to RV afterwards so that later connections do not.
             if (pg())
                 data::SetSessionName(QStringLiteral("RV 02 002"));
             auto cn = std::make_shared<data::Connection>();
             open(*cn);
             data::SetSessionName(QStringLiteral("RV"));
             // SQLite does not touch the file until the first statement, so without this read the
             // connection might hold nothing for the restore to notice.
             cn->Open(QStringLiteral("Select count(*) From TblBook"));
             return std::shared_ptr<void>(cn);
         },
         {pg() ? QStringLiteral("\"RV 02 002\"") : QStringLiteral("another program has ") + dbFile() + QStringLiteral(" open")}},
    };
    for (const Case &c : cases) {
        // Held to the end of the pass, through the restore and the checks, and then released
        // before the next case starts.
        const std::shared_ptr<void> held = c.hold();
        const Outcome r = RunSuite({QStringLiteral("restore"), file, m_root});
        EXPECT_EQ(r.exitCode, 1) << c.name << "\n" << Told(r);
        for (const QString &named : c.named)
            EXPECT_TRUE(r.err.contains(named)) << c.name << ": " << named.toStdString() << "\n" << Told(r);
        EXPECT_TRUE(r.err.contains(QLatin1String("nothing was restored"))) << c.name << "\n" << Told(r);
        EXPECT_EQ(bookings(), now) << c.name;
        if (!pg()) {
            // The pattern would catch a kept demo.db.before-restore-… file. SQLite's own
            // demo.db-wal and demo.db-shm have a hyphen after the name and do not match.
            EXPECT_EQ(QDir(m_root + QStringLiteral("/DAT")).entryList({QStringLiteral("demo.db.*")}), QStringList()) << c.name;
        }
    }
    // The same command succeeds with the lock and the connection gone, so the refusals came from
    // them and not from the backup or the arguments.
    const Outcome r = RunSuite({QStringLiteral("restore"), file, m_root});
    EXPECT_EQ(r.exitCode, 0) << "once they are gone: " << Told(r);
}

// A backup carries the SHA-256 of its bytes, written as it was made (in sha256sum's form). One
// changed byte inside a record (a telephone number: the SQLite copy still passes its own
// integrity check) or a missing checksum is refused by restore, which then changes nothing, and
// named by doctor.
TEST_P(BackupTest, ABackupWhoseBytesChangedIsRefused)
{
    ASSERT_EQ(backup().exitCode, 0);
    const QString file = onlyBackup();
    ASSERT_FALSE(file.isEmpty());
    // Kept so that the loop can put back the original checksum beside altered bytes.
    const QByteArray sum = test::ReadBytes(file + QStringLiteral(".sha256"));
    {
        QProcess check;
        // sha256sum looks for the file named in the checksum relative to its working directory, so
        // the check is run inside the backup folder.
        check.setWorkingDirectory(backupFolder());
        check.start(QStringLiteral("sha256sum"), {QStringLiteral("--check"), QFileInfo(file).fileName() + QStringLiteral(".sha256")});
        ASSERT_TRUE(check.waitForFinished(30000));
        EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardOutput().toStdString() << check.readAllStandardError().toStdString();
    }
    const QByteArray original = test::ReadBytes(file);
    QByteArray changed = original;
    if (pg()) {
        // Flips the lowest bit of the middle byte; the length stays the same.
        changed[changed.size() / 2] = char(changed.at(changed.size() / 2) ^ 0x01);
    } else {
        // A booking's telephone number, stored as text in its record.
        data::Connection cn;
        open(cn);
        const QByteArray tel = cn.Open(QStringLiteral("Select Tel From TblBook Where Tel <> '' Order By RNo")).value(0).toUtf8();
        ASSERT_FALSE(tel.isEmpty());
        const qsizetype at = changed.indexOf(tel);
        ASSERT_GE(at, 0);
        // The last digit is replaced by another digit: 4 becomes 5, and 9 becomes 8 because adding
        // one would leave the digits. The text keeps its length, so the record's layout is still
        // valid and SQLite has no structural error to report.
        const qsizetype digit = at + tel.size() - 1;
        changed[digit] = changed.at(digit) == '9' ? '8' : char(changed.at(digit) + 1);
    }
    {
        data::Connection cn;
        open(cn);
        cn.Execute(QStringLiteral("Insert Into TblBook (BookNo, CustName, Status) Values ('29991231-1', 'after', '1')"));
    }
    const QList<QStringList> now = bookings();

    // The state of the backup and its checksum before a restore, with the words that restore and
    // doctor must both use for it.
    struct Case {
        const char *name;
        QByteArray backupBytes;
        bool withChecksum;
        const char *told;
    };
    const Case cases[] = {
        {"one byte changed inside a record", changed, true, "has changed since it was written"},
        {"no checksum beside it", original, false, "has no checksum"},
    };
    for (const Case &c : cases) {
        // Both files are set anew in each pass, so a case does not depend on what the one before
        // it left.
        test::WriteBytes(file, c.backupBytes);
        if (c.withChecksum)
            test::WriteBytes(file + QStringLiteral(".sha256"), sum);
        else
            QFile::remove(file + QStringLiteral(".sha256"));
        const Outcome r = RunSuite({QStringLiteral("restore"), file, m_root});
        EXPECT_EQ(r.exitCode, 1) << c.name << "\n" << Told(r);
        EXPECT_TRUE(r.err.contains(QLatin1String(c.told))) << c.name << "\n" << Told(r);
        EXPECT_TRUE(r.err.contains(QLatin1String("nothing was restored"))) << c.name << "\n" << Told(r);
        EXPECT_EQ(bookings(), now) << c.name;

        const Outcome d = RunSuite({QStringLiteral("doctor"), m_root});
        // MultilineOption lets ^ match at the start of a line within doctor's report, and the told
        // words are escaped so that they are matched literally.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^WRONG backups: the newest backup cannot be trusted: .*")
                                           + QRegularExpression::escape(QLatin1String(c.told)),
                                       QRegularExpression::MultilineOption)
                        .match(d.out)
                        .hasMatch())
            << c.name << "\n" << Told(d);
    }
    // The same bytes with their checksum restore again; without one only when told to.
    test::WriteBytes(file, original);
    test::WriteBytes(file + QStringLiteral(".sha256"), sum);
    const Outcome r = RunSuite({QStringLiteral("restore"), file, m_root});
    EXPECT_EQ(r.exitCode, 0) << Told(r);
    QFile::remove(file + QStringLiteral(".sha256"));
    const Outcome unchecked = RunSuite({QStringLiteral("restore"), file, m_root, QStringLiteral("--unchecked")});
    EXPECT_EQ(unchecked.exitCode, 0) << Told(unchecked);
}

// A restore run by a role that does not own the database is refused in words, before anything is
// made, naming the owner to run it as.
TEST_P(BackupTest, RestoreByANonOwnerIsExplained)
{
    if (!pg())
        GTEST_SKIP() << "PostgreSQL's ownership";
    ASSERT_EQ(backup().exitCode, 0);
    const QString file = onlyBackup();
    // Roles belong to the whole server, not to one database, so the name borrows the end of the
    // scratch database's name to keep it apart from other runs.
    const QString role = QStringLiteral("clerk_") + m_db->database().right(12);
    {
        data::Connection cn;
        open(cn);
        cn.Execute(QStringLiteral("DROP ROLE IF EXISTS \"%1\"").arg(role));
        // CREATEDB gives the role the right to make databases, which leaves ownership as the
        // reason for the refusal.
        cn.Execute(QStringLiteral("CREATE ROLE \"%1\" LOGIN CREATEDB").arg(role));
    }
    const QList<QStringList> now = bookings();
    // The same connection string with only the user exchanged for the new role.
    const Outcome r = RunSuite({QStringLiteral("restore"), file,
                                libpq(*m_db).replace(QStringLiteral("user=") + m_db->pgUser(), QStringLiteral("user=") + role)});
    {
        // The role is dropped before the first expectation on the result, so a failed check does
        // not leave it on the server.
        data::Connection cn;
        open(cn);
        cn.Execute(QStringLiteral("DROP ROLE \"%1\"").arg(role));
    }
    EXPECT_EQ(r.exitCode, 1) << Told(r);
    EXPECT_TRUE(r.err.contains(QStringLiteral("belongs to %1 and the restore connects as %2, who does not own it").arg(m_db->pgUser(), role)))
        << Told(r);
    EXPECT_TRUE(r.err.contains(QLatin1String("nothing was restored"))) << Told(r);
    // That phrase is PostgreSQL's own error text; seeing it would mean the restore had got as far
    // as a statement the server rejected.
    EXPECT_FALSE(r.err.contains(QLatin1String("must be owner"))) << "not the driver's words: " << Told(r);
    EXPECT_EQ(bookings(), now);
}

// The workstation name the login gives a root reaches the server: the board it starts names its
// session "RV <workstation> <operator>", and a restore refused while it runs says so.
TEST_P(BackupTest, ARefusedRestoreNamesTheWorkstationTheLoginGaveTheBoard)
{
    if (!pg())
        GTEST_SKIP() << "the server's activity view";
    ASSERT_EQ(backup().exitCode, 0);
    const QString file = onlyBackup();
    ASSERT_TRUE(QFileInfo(m_root + QStringLiteral("/bin/RV")).isExecutable());
    QProcess board;
    board.start(rv::test::BuildProgram("bin/rvsuite"), {QStringLiteral("login"), m_root, QStringLiteral("--workstation"),
                                                        QStringLiteral("FRONT-1"), QStringLiteral("--user"), QStringLiteral("001")});
    ASSERT_TRUE(board.waitForStarted(30000));
    // A shared_ptr calls its deleter even for a null pointer, so the process is killed however the
    // test leaves, including an ASSERT that returns early. It is declared after the process and
    // therefore runs before that object is destroyed.
    const std::shared_ptr<void> stop(nullptr, [&](void *) {
        board.kill();
        board.waitForFinished(30000);
    });
    const QString session = QStringLiteral("RV FRONT-1 001");
    bool seen = false;
    // Asks up to 300 times with a pause of 100 ms, about 30 seconds of waiting, and stops early
    // when the session appears or the process ends.
    for (int i = 0; i < 300 && !seen && board.state() == QProcess::Running; ++i) {
        data::Connection cn;
        open(cn);
        seen = cn.Open(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE application_name = '%1'").arg(session)).value(0)
               != QLatin1String("0");
        if (!seen)
            QThread::msleep(100);
    }
    ASSERT_TRUE(seen) << board.readAllStandardError().toStdString();
    // The board is still connected here, so the refusal has to name its session in quotes.
    const Outcome r = RunSuite({QStringLiteral("restore"), file, libpq(*m_db)});
    EXPECT_EQ(r.exitCode, 1) << Told(r);
    EXPECT_TRUE(r.err.contains(QLatin1Char('"') + session + QLatin1Char('"'))) << Told(r);
}

// The replaced database is kept under a name of the second the restore ran in; a name taken
// already (a restore a moment before) gets a number, and the restore goes on.
TEST_P(BackupTest, ARestoreWhoseKeptNameIsTakenKeepsTheReplacedDatabaseUnderAnother)
{
    ASSERT_EQ(backup().exitCode, 0);
    const QString file = onlyBackup();
    const QDateTime now = QDateTime::currentDateTime();
    QStringList planted;
    data::Connection cn;
    open(cn);
    const QString db = pg() ? cn.Open(QStringLiteral("SELECT current_database()")).value(0) : QString();
    // The restore picks its name from the second it runs in, which the test cannot know
    // beforehand. Planting the names for now and the four seconds after it makes the name taken as
    // long as the restore gets there within that time.
    for (int s = 0; s < 5; ++s) {
        const QString stamp = now.addSecs(s).toString(QStringLiteral("yyyyMMdd-HHmmss"));
        if (pg()) {
            // In a database name the stamp is written with an underscore, so 20200101-000000
            // becomes 20200101_000000.
            const QString name = db + QStringLiteral("_before_restore_") + QString(stamp).replace(QLatin1Char('-'), QLatin1Char('_'));
            cn.Execute(QStringLiteral("CREATE DATABASE \"%1\"").arg(name));
            planted << name;
        } else {
            planted << dbFile() + QStringLiteral(".before-restore-") + stamp;
            test::WriteBytes(planted.last(), "an earlier restore's");
        }
    }
    // An open connection would have the restore refused.
    cn.close();
    const Outcome r = RunSuite({QStringLiteral("restore"), file, m_root});
    ASSERT_EQ(r.exitCode, 0) << Told(r);
    const QString kept = QRegularExpression(QStringLiteral("kept as (\\S+)")).match(r.out).captured(1);
    EXPECT_FALSE(planted.contains(kept)) << Told(r);
    // The first number tried is 2, set off by a separator. A stamp whose seconds merely end in 2
    // does not match, since a digit stands before it.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("[-_]2$")).match(kept).hasMatch()) << Told(r);
    if (!pg()) {
        // The earlier files must still have their own content, not be overwritten by the newly
        // kept database.
        for (const QString &p : planted)
            EXPECT_EQ(test::ReadBytes(p), QByteArray("an earlier restore's")) << p.toStdString();
    }
}

TEST_P(BackupTest, KeepRemovesTheOldestOfItsKindOnly)
{
    // Files are planted before the first backup runs, so the folder may not exist yet.
    QDir().mkpath(backupFolder());
    const QString otherSuffix = pg() ? QStringLiteral(".db") : QStringLiteral(".dump");
    // Two older backups of the tested kind, one of the other kind and one unrelated file. Only the
    // first two may be removed.
    const QStringList planted = {QStringLiteral("rv-20200101-000000") + suffix(), QStringLiteral("rv-20200102-000000") + suffix(),
                                 QStringLiteral("rv-20200101-000000") + otherSuffix, QStringLiteral("notes.txt")};
    for (const QString &name : planted)
        test::WriteBytes(QDir(backupFolder()).filePath(name), "x");

    QStringList made;
    // With two kept, the first run removes rv-20200101-000000, the second rv-20200102-000000 and
    // the third the first backup made here, which leaves made[1] and made[2].
    for (int i = 0; i < 3; ++i) {
        // The new backup is found by comparing the folder before and after the run. Had two runs
        // used the same name, nothing new would appear and the count of three below would fail.
        const QStringList before = Entries(backupFolder());
        const Outcome r = backup({QStringLiteral("--keep"), QStringLiteral("2")});
        ASSERT_EQ(r.exitCode, 0) << Told(r);
        for (const QString &f : Entries(backupFolder()))
            if (!before.contains(f) && !f.endsWith(QLatin1String(".sha256")))
                made << f;
    }
    ASSERT_EQ(made.size(), 3);
    // A removed backup takes its checksum with it.
    QStringList expected = {planted.at(2), planted.at(3), made.at(1), made.at(2), made.at(1) + QStringLiteral(".sha256"),
                            made.at(2) + QStringLiteral(".sha256")};
    QStringList left = Entries(backupFolder());
    expected.sort();
    left.sort();
    EXPECT_EQ(left, expected) << "two of its kind, the newest; other files stay";
}

// Runs the BackupTest cases once per database kind and uses the kind as the test's name suffix,
// such as pg.
INSTANTIATE_TEST_SUITE_P(Db, BackupTest, ::testing::ValuesIn(test::DatabaseKinds()),
                         [](const auto &info) { return info.param; });

// A copy that cannot be made whole is not kept, and the command fails. SQLite: the database
// file is damaged; PostgreSQL: pg_dump stops half-way (a stand-in put in its place, which also
// records how the password reached it).
TEST(BackupFailure, LeavesNoFileAndFails)
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("out"));

    // SQLite: a demo database with its tables' pages overwritten past the schema.
    const QString root = dir.filePath(QStringLiteral("ws"));
    ASSERT_EQ(RunSuite({QStringLiteral("demo"), root}).exitCode, 0);
    {
        QFile f(root + QStringLiteral("/DAT/demo.db"));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        const qint64 size = f.size();
        // Writes 512 bytes at every 4096th offset from 8192 on, leaving the start of the file
        // readable so that it still opens as a database. In a file of 20000 bytes this hits 8192,
        // 12288 and 16384. The bound keeps the writes inside the file, so its size does not
        // change.
        for (qint64 at = 8192; at + 512 < size; at += 4096) {
            f.seek(at);
            f.write(QByteArray(512, '\xA5'));
        }
    }
    Outcome r = RunSuite({QStringLiteral("backup"), root, QStringLiteral("--to"), out});
    EXPECT_EQ(r.exitCode, 1) << Told(r);
    EXPECT_TRUE(r.err.contains(QLatin1String("nothing was kept"))) << Told(r);
    // Holds whether the command never made the folder or made it and removed its partial copy.
    EXPECT_EQ(Entries(out), QStringList());

    // PostgreSQL: the stand-in writes part of an archive and fails.
    const QString bin = dir.filePath(QStringLiteral("bin"));
    const QString record = dir.filePath(QStringLiteral("record"));
    QDir().mkpath(bin);
    // The script writes its arguments to record.args, one per line, and PGPASSWORD to record.env.
    // It then puts a few bytes into the file named by --file=, prints an error and exits with 1,
    // so there is a partial file for the command to remove.
    test::WriteBytes(bin + QStringLiteral("/pg_dump"),
                     "#!/bin/sh\n"
                     "printf '%s\\n' \"$@\" > \"" + record.toUtf8() + ".args\"\n"
                     "printf '%s' \"$PGPASSWORD\" > \"" + record.toUtf8() + ".env\"\n"
                     "for a; do case \"$a\" in --file=*) printf 'PGDMP half' > \"${a#--file=}\";; esac; done\n"
                     "echo 'pg_dump: error: connection lost' >&2\n"
                     "exit 1\n");
    // The system needs the execute bit to start the script, and the shell needs the read bit to
    // read it.
    QFile::setPermissions(bin + QStringLiteral("/pg_dump"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Makes the command take pg_dump from this folder instead of the installed one.
    env.insert(QStringLiteral("RV_PG_BIN"), bin);
    // The script connects to nothing, so no server has to listen at this address and the test runs
    // without PostgreSQL.
    r = RunSuite({QStringLiteral("backup"), QStringLiteral("host=127.0.0.1 port=1 dbname=rv user=rv"), QStringLiteral("--to"), out,
                  QStringLiteral("--password-stdin")},
                 "s3cret pw\n", env);
    EXPECT_EQ(r.exitCode, 1) << Told(r);
    // Shows that pg_dump's own message is passed on, and that the failure came from the script
    // rather than from an earlier step.
    EXPECT_TRUE(r.err.contains(QLatin1String("connection lost"))) << Told(r);
    EXPECT_FALSE(r.err.contains(QLatin1String("s3cret"))) << Told(r);
    EXPECT_EQ(Entries(out), QStringList());
    const QByteArray args = test::ReadBytes(record + QStringLiteral(".args"));
    EXPECT_TRUE(args.contains("--format=custom")) << args.toStdString();
    EXPECT_FALSE(args.contains("s3cret")) << "never on a command line: " << args.toStdString();
    // The password arrives through the environment, with its inner space kept and the line end
    // from standard input taken off.
    EXPECT_EQ(test::ReadBytes(record + QStringLiteral(".env")), QByteArray("s3cret pw"));
}

} // namespace
