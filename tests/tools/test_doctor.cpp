// rvsuite doctor, run as the real command on a demo workstation root (SQLite, and PostgreSQL with
// RV_TEST_PG), each fault made real and undone again; and both programs' --version.
#include "data/connection.h"
#include "support/build_programs.h"
#include "support/run_program.h"
#include "support/scratch_db.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace rv;
using rv::test::Outcome;
using rv::test::RunProgram;
using rv::test::RunSuite;
using rv::test::Told;

namespace {

// The mode cases add group and other bits to this base: with ReadGroup it is 0640, and with
// ReadOther as well it is 0644.
constexpr QFileDevice::Permissions kOwnerRw = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// The lines of the check that are not "ok" (nor "not checked").
QStringList WrongLines(const Outcome &r)
{
    QStringList out;
    // The output ends in a newline, so without SkipEmptyParts the empty piece after it would count
    // as a wrong line. Any text without one of the two prefixes is kept, so an unexpected message
    // also shows up as wrong.
    for (const QString &line : r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (!line.startsWith(QLatin1String("ok ")) && !line.startsWith(QLatin1String("-- ")))
            out << line;
    return out;
}

// Runs once per database kind, and each test gets a fresh root. SetUp makes the demo, then RV's
// objects, then a backup, and tests call doctor() on the result. Direct SQL goes through open()
// and exec(), which reach the same database the command uses.
class DoctorTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override
    {
        // Must come first: for PostgreSQL, connection() reads the host, port and names from m_db.
        m_db = std::make_unique<test::ScratchDatabase>(GetParam());
        m_root = m_dir.filePath(QStringLiteral("ws"));
        QStringList demo{QStringLiteral("demo"), m_root};
        if (pg())
            demo << QStringLiteral("--connection") << connection();
        Outcome r = RunSuite(demo);
        // A fatal failure in SetUp keeps the test body from running on a half-made root.
        ASSERT_EQ(r.exitCode, 0) << Told(r);
        // The demo copies the RV program found beside rvsuite with that file's own mode (0755 in
        // the build folder); a root is closed to other users, as the check says.
        QFile::setPermissions(m_root + QStringLiteral("/bin/RV"), kOwnerRw | QFileDevice::ExeOwner | QFileDevice::ReadGroup | QFileDevice::ExeGroup);
        // RV's own objects, as a board's first start or init-db makes them.
        r = RunSuite({QStringLiteral("init-db"), connection()});
        ASSERT_EQ(r.exitCode, 0) << Told(r);
        // The backup age case needs a file in BACKUP to change the time of.
        r = RunSuite({QStringLiteral("backup"), m_root});
        ASSERT_EQ(r.exitCode, 0) << Told(r);
    }
    bool pg() const { return GetParam() == "pg"; }
    QString connection() const
    {
        // Each single arg() fills the lowest marker left, %1 and then %2. The last call fills %3
        // and %4 together, so a percent sign in the database name is not taken for a marker.
        return pg() ? QStringLiteral("host=%1 port=%2 dbname=%3 user=%4")
                          .arg(m_db->pgHost())
                          .arg(m_db->pgPort())
                          .arg(m_db->database(), m_db->pgUser())
                    : QStringLiteral("sqlite:") + dbFile();
    }
    QString dbFile() const { return m_root + QStringLiteral("/DAT/demo.db"); }
    // The options reach only the SQLite driver; for PostgreSQL they are ignored.
    void open(data::Connection &cn, const QString &options = QString()) const
    {
        if (pg())
            m_db->open(cn);
        else
            cn.openDriver(QStringLiteral("QSQLITE"), dbFile(), {}, -1, {}, {}, options);
    }
    void exec(const QString &sql) const
    {
        data::Connection cn;
        open(cn);
        cn.Execute(sql);
    }
    Outcome doctor(const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment()) const
    {
        return RunSuite({QStringLiteral("doctor"), m_root}, {}, env);
    }

    // Declared before m_db, so it is destroyed after it: the folder outlives the scratch database
    // object.
    QTemporaryDir m_dir;
    std::unique_ptr<test::ScratchDatabase> m_db;
    QString m_root;
};

TEST_P(DoctorTest, AHealthyRootIsAllOkAndEachFaultIsNamedAlone)
{
    Outcome r = doctor();
    EXPECT_EQ(r.exitCode, 0) << Told(r);
    EXPECT_EQ(WrongLines(r), QStringList()) << Told(r);
    // WrongLines cannot notice a check that is no longer printed, so each name is looked for as
    // well. This proves only that the name appears, not its status.
    for (const char *check : {"file modes of the root", "database reachable", "database writable", "RV's objects", "clock",
                              "free disk space", "faces", "Qt's zh_TW catalogue", "backups"})
        EXPECT_TRUE(r.out.contains(QLatin1String(check))) << check << "\n" << Told(r);

    // With an empty folder, value(0) gives a default QFileInfo instead of reading out of range.
    const QString backup = QDir(m_root + QStringLiteral("/BACKUP")).entryInfoList(QDir::Files).value(0).absoluteFilePath();
    const QString loose = pg() ? QStringLiteral("DAT/connection.txt") : QStringLiteral("DAT/demo.db");
    // The face case changes this copy through its by-reference capture, so the loop must pass it
    // to each doctor() run.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    struct Case {
        const char *name;
        bool sqlite, postgres;
        std::function<void()> fault, undo;
        QString check, named;   // the one wrong line: its check, and what it names
    };
    // The cases share one root and run in this order. Each undo must leave the root healthy, or
    // the next case would find more than one wrong line.
    const std::vector<Case> cases = {
        {"a report face that is not installed", true, true,
         [&] { env.insert(QStringLiteral("RV_DOCTOR_FACE"), QStringLiteral("RV Missing Kai")); },
         [&] { env.remove(QStringLiteral("RV_DOCTOR_FACE")); }, QStringLiteral("faces"), QStringLiteral("\"RV Missing Kai\"")},
        {"a database read-only for new sessions, as a standby is", false, true,
         [&] { exec(QStringLiteral("ALTER DATABASE %1 SET default_transaction_read_only = on").arg(m_db->database())); },
         [&] {
             data::Connection cn;
             open(cn);
             // This session also starts read-only, and PostgreSQL refuses ALTER DATABASE in a
             // read-only transaction. The default is therefore lifted for this session before it
             // is reset for the database.
             cn.Execute(QStringLiteral("SET default_transaction_read_only = off"));
             cn.Execute(QStringLiteral("ALTER DATABASE %1 RESET default_transaction_read_only").arg(m_db->database()));
         },
         QStringLiteral("database writable"), QStringLiteral("read-only")},
        {"a history trigger dropped", true, true,
         [&] { exec(pg() ? QStringLiteral("DROP TRIGGER rv_bookhist_log ON tblbook") : QStringLiteral("DROP TRIGGER rv_bookhist_upd")); },
         [&] { ASSERT_EQ(RunSuite({QStringLiteral("init-db"), connection()}).exitCode, 0); }, QStringLiteral("RV's objects"),
         pg() ? QStringLiteral("trigger rv_bookhist_log") : QStringLiteral("trigger rv_bookhist_upd on TblBook")},
        {"a file of the root readable by everyone", true, true,
         [&] { QFile::setPermissions(m_root + QLatin1Char('/') + loose, kOwnerRw | QFileDevice::ReadGroup | QFileDevice::ReadOther); },
         [&] { QFile::setPermissions(m_root + QLatin1Char('/') + loose, kOwnerRw | QFileDevice::ReadGroup); },
         QStringLiteral("file modes of the root"), QStringLiteral("0644 ") + loose},
        {"the newest backup 30 hours old", true, true,
         [&] {
             QFile f(backup);
             // setFileTime needs an open file, and ReadWrite opens it without truncating. A failed
             // ASSERT here leaves only the lambda, so the loop still goes on to run doctor.
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-30 * 3600), QFileDevice::FileModificationTime));
         },
         [&] {
             QFile f(backup);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime(), QFileDevice::FileModificationTime));
         },
         QStringLiteral("backups"), QStringLiteral("30 hours old")},
        // The last connection to close was read-only, so none could write the -wal back.
        {"a -wal left beside a closed database", true, false,
         [&] {
             data::Connection writer, reader;
             open(writer);
             writer.Execute(QStringLiteral("Update TblBook Set Remark = 'wal' Where RNo = 1"));
             open(reader, QStringLiteral("QSQLITE_OPEN_READONLY"));
             // SQLite touches the file only at the first read. Without this query the reader would
             // hold no lock, and the writer, closing as the last user, would write the -wal back
             // and delete it.
             reader.Open(QStringLiteral("Select count(*) From TblBook"));
             writer.close();
             reader.close();
             // size() is 0 for a missing file too, so this covers both an absent and an empty
             // -wal.
             ASSERT_GT(QFileInfo(dbFile() + QStringLiteral("-wal")).size(), 0);
         },
         [&] {
             data::Connection cn;
             open(cn);
             // The read makes this writable connection join the -wal, so that closing it last can
             // write the content back and remove the file.
             cn.Open(QStringLiteral("Select count(*) From TblBook"));
         },
         QStringLiteral("SQLite journal"), QStringLiteral("demo.db-wal holds writes")},
    };
    for (const Case &c : cases) {
        if (!(pg() ? c.postgres : c.sqlite))
            continue;
        c.fault();
        r = doctor(env);
        EXPECT_EQ(r.exitCode, 1) << c.name << "\n" << Told(r);
        const QStringList wrong = WrongLines(r);
        // Fatal, because first() below needs an element. It leaves the test before undo, so the
        // remaining cases do not run on a faulty root.
        ASSERT_EQ(wrong.size(), 1) << c.name << "\n" << Told(r);
        EXPECT_TRUE(wrong.first().startsWith(QStringLiteral("WRONG ") + c.check + QLatin1Char(':'))) << c.name << "\n" << Told(r);
        EXPECT_TRUE(wrong.first().contains(c.named)) << c.name << "\n" << Told(r);
        c.undo();
        // Shows that the undo worked, and gives the next case a healthy start.
        r = doctor(env);
        EXPECT_EQ(r.exitCode, 0) << "undone: " << c.name << "\n" << Told(r);
    }
}

INSTANTIATE_TEST_SUITE_P(Db, DoctorTest, ::testing::ValuesIn(test::DatabaseKinds()),
                         [](const auto &info) { return info.param; });

TEST(Version, BothProgramsPrintTheProjectVersionAndStartNothing)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With no platform plugin chosen and no X display, a program that set up its GUI before
    // answering --version would be likely to fail here.
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("DISPLAY"));
    const struct {
        const char *program, *name;
    } programs[] = {{"bin/RV", "RV"}, {"bin/rvsuite", "rvsuite"}};
    for (const auto &p : programs) {
        const Outcome r = RunProgram(rv::test::BuildProgram(p.program), {QStringLiteral("--version")}, {}, env);
        EXPECT_EQ(r.exitCode, 0) << p.name << "\n" << Told(r);
        // The whole output is compared, so one extra line fails.
        EXPECT_EQ(r.out, QLatin1String(p.name) + QStringLiteral(" " RV_PROJECT_VERSION "\n")) << Told(r);
        EXPECT_EQ(r.err, QString()) << p.name;
    }
    // Built from a git checkout, the version names the commit, after a commit count that keeps a
    // later package newer than an earlier one.
    QProcess git;
    git.start(QStringLiteral("git"), {QStringLiteral("-C"), qEnvironmentVariable("RV_TEST_SOURCE_DIR"), QStringLiteral("rev-parse"),
                                      QStringLiteral("--short=7"), QStringLiteral("HEAD")});
    // Where git is missing, takes over ten seconds or finds no checkout, the form of the version
    // is not tested.
    if (git.waitForFinished(10000) && git.exitStatus() == QProcess::NormalExit && git.exitCode() == 0) {
        // Checks the form only: 1.2+345.g0a1b2c3 matches, while 1.2 alone does not. The hash git
        // printed is not compared.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+\\.\\d+(\\.\\d+)*\\+\\d+\\.g[0-9a-f]{7}$"))
                        .match(QStringLiteral(RV_PROJECT_VERSION))
                        .hasMatch())
            << RV_PROJECT_VERSION;
    }
}

} // namespace
