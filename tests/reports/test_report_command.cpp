// The headless report, RV --report ... --pdf FILE: arguments, and whole runs of the program on a
// demo workstation through its start-up (settings, connection, rights).
#include "support/build_programs.h"
#include "support/test_util.h"

#include "app/error_trail.h"
#include "data/rights.h"
#include "platform/codepage.h"
#include "platform/settings_store.h"
#include "startup/report_command.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

using namespace rv;

namespace {

TEST(ReportCommandArguments, AreCheckedBeforeAnythingRuns)
{
    struct Case { QStringList args; bool ok; };
    const Case cases[] = {
        {{"--report", "list", "--date", "2026/03/05", "--term", "2", "--pdf", "a.pdf"}, true},
        {{"--report", "detail", "--date", "2026/03/05", "--pdf", "a.pdf"}, true},
        {{"--report", "detail", "--date", "2026/03/05", "--term", "1", "--pdf", "a.pdf"}, true},
        {{"--report", "list", "--date", "2026/03/05", "--pdf", "a.pdf"}, false},            // list needs a period
        {{"--report", "week", "--date", "2026/03/05", "--pdf", "a.pdf"}, false},
        {{"--report", "detail", "--date", "2026/02/30", "--pdf", "a.pdf"}, false},
        {{"--report", "detail", "--date", "2026-03-05", "--pdf", "a.pdf"}, false},
        {{"--report", "detail", "--date", "2026/03/05"}, false},                            // no file
        {{"--report", "detail", "--date", "2026/03/05", "--pdf"}, false},
        {{"--report", "detail", "--date", "2026/03/05", "--pdf", "a", "--pdf", "b"}, false},
        {{"--report", "detail", "--date", "2026/03/05", "--pdf", "a", "--printer", "x"}, false},
        {{"--report", "list", "--date", "2026/03/05", "--term", "12345678901", "--pdf", "a"}, false},
    };
    for (const Case &c : cases) {
        const startup::ReportCommand cmd = startup::ParseReportCommand(QStringList{QStringLiteral("RV")} + c.args);
        EXPECT_EQ(cmd.error.isEmpty(), c.ok) << c.args.join(QLatin1Char(' ')).toStdString() << ": " << cmd.error.toStdString();
    }
    const auto cmd = startup::ParseReportCommand({"RV", "--report", "list", "--date", "2026/03/05", "--term", "2", "--pdf", "x.pdf"});
    EXPECT_EQ(cmd.kind, QStringLiteral("list"));
    EXPECT_EQ(cmd.term, QStringLiteral("2"));
    EXPECT_EQ(cmd.pdf, QStringLiteral("x.pdf"));
}

// A demo workstation root with RV installed, as rvsuite builds it.
class ReportCommandRun : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        s_root = s_dir->filePath(QStringLiteral("ws"));
        QProcess p;
        p.start(rv::test::BuildProgram("bin/rvsuite"), {QStringLiteral("demo"), s_root, QStringLiteral("--rv"), rv::test::BuildProgram("bin/RV")});
        ASSERT_TRUE(p.waitForFinished(120000));
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }
    // The menu program's hand-over for one user (it serves one start).
    static void login(const char *user, const char *group)
    {
        QProcess p;
        p.start(rv::test::BuildProgram("bin/rvsuite"), {QStringLiteral("login"), s_root, QStringLiteral("--user"), QLatin1String(user),
                                              QStringLiteral("--group"), QLatin1String(group), QStringLiteral("--no-start")});
        ASSERT_TRUE(p.waitForFinished(60000));
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    }
    static int run(const QStringList &args, QString *err = nullptr, const QString &workDir = QString())
    {
        QProcess p;
        if (!workDir.isEmpty())
            p.setWorkingDirectory(workDir);
        p.start(s_root + QStringLiteral("/bin/RV"), args);
        if (!p.waitForFinished(120000))
            return -1;
        if (err)
            *err = QString::fromUtf8(p.readAllStandardError());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    }
    static QStringList args(const char *kind, const QString &pdf, const char *term = nullptr)
    {
        QStringList a{QStringLiteral("--report"), QLatin1String(kind), QStringLiteral("--date"),
                      QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd"))};
        if (term)
            a << QStringLiteral("--term") << QLatin1String(term);
        return a << QStringLiteral("--pdf") << pdf;
    }
    static QString text(const QString &pdf)
    {
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    // The lasting report user of the workstation.
    static void keep(const char *user, const char *group)
    {
        QProcess p;
        p.start(rv::test::BuildProgram("bin/rvsuite"), {QStringLiteral("login"), s_root, QStringLiteral("--user"), QLatin1String(user),
                                              QStringLiteral("--group"), QLatin1String(group), QStringLiteral("--keep")});
        ASSERT_TRUE(p.waitForFinished(60000));
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    }
    QString out(const char *name) const { return m_out.filePath(QLatin1String(name)); }

    static QTemporaryDir *s_dir;
    static QString s_root;
    QTemporaryDir m_out;
};
QTemporaryDir *ReportCommandRun::s_dir = nullptr;
QString ReportCommandRun::s_root;

TEST_F(ReportCommandRun, WritesThePdfOnlyForAUserWithThePrintRight)
{
    const bool pdftotext = !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty();
    struct Case {
        const char *user, *group;   // nullptr: no hand-over (it was used by the run before)
        const char *kind, *term, *file;
        int exit;
        const char *expectText;
    };
    const Case cases[] = {
        {"001", "MANAGER", "list", "2", "list.pdf", startup::kReportWritten, "餐別:晚餐"},
        {"001", "MANAGER", "detail", nullptr, "detail.pdf", startup::kReportWritten, "統計期間: "},
        {nullptr, nullptr, "detail", nullptr, "again.pdf", startup::kReportFailed, nullptr},        // hand-over used up
        {"002", "COUNTER", "detail", nullptr, "clerk.pdf", startup::kReportRefused, nullptr},       // no print right
        {"001", "MANAGER", "list", "99", "noterm.pdf", startup::kReportFailed, nullptr},            // no such period
        {"001", "MANAGER", "list", "2", "missing/folder/x.pdf", startup::kReportFailed, nullptr},
        {nullptr, nullptr, "list", nullptr, "usage.pdf", startup::kReportUsage, nullptr},
        {"001", "MANAGER", "list", "1", "relative.pdf", startup::kReportWritten, "餐別:午餐"},   // run in the output folder
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        if (c.user)
            login(c.user, c.group);
        QString err;
        const QString pdf = out(c.file);
        const bool relative = QLatin1String(c.file) == QLatin1String("relative.pdf");
        EXPECT_EQ(run(args(c.kind, relative ? QLatin1String(c.file) : pdf, c.term), &err, relative ? m_out.path() : QString()),
                  c.exit) << err.toStdString();
        EXPECT_EQ(QFile::exists(pdf), c.exit == startup::kReportWritten);
        if (c.exit == startup::kReportWritten && pdftotext) {
            const QString t = text(pdf);
            EXPECT_TRUE(t.contains(QStringLiteral("訂位明細表"))) << t.toStdString();
            EXPECT_TRUE(t.contains(QString::fromUtf8(c.expectText))) << t.toStdString();
            EXPECT_TRUE(t.contains(QStringLiteral("頁次:1/"))) << t.toStdString();
        }
    }
}

TEST_F(ReportCommandRun, AKeptReportUserServesEveryRunAndLeavesTheBoardsHandOver)
{
    using platform::SettingsStore;
    // A settings store of its own: the other runs of this suite may go on beside this one and
    // must not meet its report user.
    QTemporaryDir config;
    const QByteArray shared = qgetenv("XDG_CONFIG_HOME");
    QDir().mkpath(config.filePath(QStringLiteral("rvsuite")));
    const QDir sharedDir(QString::fromLocal8Bit(shared) + QStringLiteral("/rvsuite"));
    for (const QString &f : sharedDir.entryList(QDir::Files))
        QFile::copy(sharedDir.filePath(f), config.filePath(QStringLiteral("rvsuite/") + f));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    const app::Finally restore([&] { qputenv("XDG_CONFIG_HOME", shared); });
    // A board about to start has its hand-over waiting; the nightly script has its own user.
    login("002", "COUNTER");
    keep("001", "MANAGER");
    for (const char *file : {"night1.pdf", "night2.pdf", "night3.pdf"}) {
        SCOPED_TRACE(file);
        QString err;
        EXPECT_EQ(run(args("detail", out(file)), &err), startup::kReportWritten) << err.toStdString();
        EXPECT_TRUE(QFile::exists(out(file)));
    }
    EXPECT_EQ(SettingsStore::get(QStringLiteral("SYS"), QStringLiteral("ID"), QStringLiteral("UserID")), QStringLiteral("002"));
    EXPECT_EQ(SettingsStore::get(QStringLiteral("SYS"), QStringLiteral("ID"), QStringLiteral("GrpID")), QStringLiteral("COUNTER"));

    // A kept user whose group may not print is refused in the operator's language, every time.
    keep("002", "COUNTER");
    for (int i = 0; i < 2; ++i) {
        QString err;
        EXPECT_EQ(run(args("detail", out("clerk.pdf")), &err), startup::kReportRefused) << err.toStdString();
        EXPECT_TRUE(err.contains(QStringLiteral("您沒有列印報表的權限!"))) << err.toStdString();
        EXPECT_FALSE(err.contains(QStringLiteral("may not print"))) << err.toStdString();
    }
    EXPECT_FALSE(QFile::exists(out("clerk.pdf")));
    // A kept user the menu database does not know (removed there after the login, which refuses
    // an unknown user itself) is told as the board would tell it.
    keep("002", "MANAGER");
    SettingsStore::save(QStringLiteral("RV"), QStringLiteral("Report"), QStringLiteral("UserID"), QStringLiteral("999"));
    QString err;
    EXPECT_EQ(run(args("detail", out("ghost.pdf")), &err), startup::kReportFailed) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("查無此使用者資料"))) << err.toStdString();
    // A clerk who writes the manager's group beside their own user is refused, and it is logged.
    keep("002", "MANAGER");
    err.clear();
    EXPECT_EQ(run(args("detail", out("claimed.pdf")), &err), startup::kReportFailed) << err.toStdString();
    EXPECT_TRUE(err.contains(QString::fromUtf8(data::kGroupMismatchMessage))) << err.toStdString();
    EXPECT_FALSE(QFile::exists(out("claimed.pdf")));
    const QString log = platform::CodePage::toUnicode(test::ReadBytes(s_root + QStringLiteral("/LOG/RV.ERR")));
    EXPECT_TRUE(log.contains(QStringLiteral("names group MANAGER for user 002, whose group is COUNTER"))) << log.toStdString();
}

#ifndef Q_OS_WIN
// What rvsuite and RV write holds guests' names and telephone numbers and the stored password:
// nothing is open to other users of the machine, whatever file-creation mask they were started with.
TEST_F(ReportCommandRun, TheWorkstationsFilesAreNotOpenToOtherUsers)
{
    const mode_t before = ::umask(022);
    const app::Finally restoreMask([&] { ::umask(before); });
    // A settings store of its own, made by the login below: other runs of this suite may go on
    // beside this one and take a shared hand-over.
    QTemporaryDir config;
    const QByteArray shared = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    const app::Finally restoreConfig([&] { qputenv("XDG_CONFIG_HOME", shared); });
    login("001", "MANAGER");
    QString err;
    ASSERT_EQ(run(args("detail", out("modes.pdf")), &err), startup::kReportWritten) << err.toStdString();
    const auto mode = [](const QString &path) { return QFileInfo(path).permissions(); };
    const QFileDevice::Permissions others = QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    for (const char *rel : {"", "/bin", "/DAT", "/LOG", "/DAT/demo.db", "/DAT/connection.txt", "/LOG/RV.LOG"}) {
        const QString path = s_root + QLatin1String(rel);
        if (!QFileInfo::exists(path))
            continue;
        EXPECT_EQ(mode(path) & (others | QFileDevice::WriteGroup), QFileDevice::Permissions()) << rel;
    }
    EXPECT_EQ(mode(out("modes.pdf")) & others, QFileDevice::Permissions()) << "the report";
    const QString store = QFileInfo(platform::SettingsStore::location(QStringLiteral("DI_DIZ"))).absolutePath();
    const QFileDevice::Permissions group = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup;
    EXPECT_EQ(mode(store) & (group | others), QFileDevice::Permissions()) << "the settings folder";
    for (const char *app : {"DI_DIZ", "SYS"})
        EXPECT_EQ(mode(platform::SettingsStore::location(QLatin1String(app))) & (group | others), QFileDevice::Permissions())
            << app;
}
#endif

} // namespace
