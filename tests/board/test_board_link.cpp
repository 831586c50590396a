// The board when the database goes away and comes back. On PostgreSQL the test runs a server of
// its own (the shared test server is left alone) and stops and starts it by its pid; on SQLite the
// database file is replaced under the open connection and put back. The board runs offscreen with
// its real timer logic, driven tick by tick through the pinned clock.
#include "board_fixture.h"
#include "booking/booking_row.h"
#include "data/link_state.h"
#include "widgets/status_panel.h"
#include "data/suite_connection.h"
#include "platform/codepage.h"
#include "support/build_programs.h"
#include "support/fake_seat.h"

#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QTest>
#include <QTcpServer>
#include <QThread>

#include <atomic>
#include <csignal>
#include <functional>
#include <memory>
#include <thread>
#include <unistd.h>

using namespace rv;
using rv::board::FmRV;
using rv::test::BoardTest;
using rv::test::FakeSeat;
using rv::test::MsgNotice;
using rv::test::Prompt;

namespace {

const QString kDownText = QStringLiteral("資料庫連線中斷，重新連線中…");
const QString kBackText = QStringLiteral("資料庫連線已恢復");
const QString kRefusedText = QStringLiteral("資料庫連線中斷，暫時無法作業，請待連線恢復後再試");
const QString kCutText = QStringLiteral("資料庫連線中斷，本次作業未完成，資料沒有寫入");
const QString kDraftKeptText = QStringLiteral("訂位資料已保留，連線恢復後於同一桌按F2即可帶回");
const QString kReadOnlyText = QStringLiteral("資料庫為唯讀(備援伺服器)，暫時無法作業，正在尋找可寫入的伺服器…");
const QString kReadOnlyRefusedText = QStringLiteral("資料庫為唯讀(備援伺服器)，暫時無法作業，請待可寫入的伺服器恢復後再試");
const QString kPassword = QStringLiteral("Secr3t-42");

// A throwaway PostgreSQL cluster in a temporary folder, listening on 127.0.0.1 only. As root the
// server runs as the postgres user, since it refuses to run as root.
class OwnServer final {
public:
    static QString binDir()
    {
        QStringList versions = QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        std::sort(versions.begin(), versions.end(), [](const QString &a, const QString &b) { return a.toInt() < b.toInt(); });
        for (auto it = versions.crbegin(); it != versions.crend(); ++it) {
            const QString bin = QStringLiteral("/usr/lib/postgresql/") + *it + QStringLiteral("/bin");
            if (QFile::exists(bin + QStringLiteral("/postgres")))
                return bin;
        }
        return QString();
    }

    // initdb and the first start; "" when the server runs, else why not.
    QString init()
    {
        m_bin = binDir();
        if (m_bin.isEmpty())
            return QStringLiteral("no PostgreSQL server binaries");
        if (!m_dir.isValid())
            return QStringLiteral("no temporary folder");
        if (::geteuid() == 0) {
            m_runAs = {QStringLiteral("runuser"), QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--")};
            QProcess::execute(QStringLiteral("chown"), {QStringLiteral("postgres:"), m_dir.path()});
        }
        if (run(m_bin + QStringLiteral("/initdb"),
                {QStringLiteral("-D"), data(), QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--locale=C.UTF-8"),
                 QStringLiteral("-A"), QStringLiteral("trust"), QStringLiteral("-U"), QStringLiteral("rv")}, 120000) != 0)
            return QStringLiteral("initdb failed");
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, 0))
            return QStringLiteral("no free port");
        m_port = probe.serverPort();
        probe.close();
        return start() ? QString() : QStringLiteral("the server did not start: ") + QString::fromLocal8Bit(log());
    }

    bool start()
    {
        QStringList args = m_runAs;
        args << m_bin + QStringLiteral("/postgres") << QStringLiteral("-D") << data() << QStringLiteral("-p")
             << QString::number(m_port) << QStringLiteral("-k") << m_dir.path() << QStringLiteral("-c")
             << QStringLiteral("listen_addresses=127.0.0.1") << QStringLiteral("-c") << QStringLiteral("fsync=off")
             << QStringLiteral("-c") << QStringLiteral("full_page_writes=off");
        m_proc = std::make_unique<QProcess>();
        m_proc->setStandardOutputFile(m_dir.filePath(QStringLiteral("server.log")), QIODevice::Append);
        m_proc->setStandardErrorFile(m_dir.filePath(QStringLiteral("server.log")), QIODevice::Append);
        const QString program = args.takeFirst();
        m_proc->start(program, args);
        if (!m_proc->waitForStarted(10000))
            return false;
        for (int i = 0; i < 300; ++i) {
            if (run(m_bin + QStringLiteral("/pg_isready"),
                    {QStringLiteral("-q"), QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
                     QString::number(m_port)}, 10000, false) == 0) {
                m_pid = QString::fromLatin1(ReadBytesOf(data() + QStringLiteral("/postmaster.pid"))).section(QLatin1Char('\n'), 0, 0).toLongLong();
                return m_pid > 0;
            }
            QThread::msleep(100);
        }
        return false;
    }

    // A synchronous standby of primary, copied with pg_basebackup -R into a folder of its own and
    // started on a free port; the primary waits for it on every commit from then on. "" when it
    // runs, else why not.
    QString initStandbyOf(OwnServer &primary)
    {
        m_bin = binDir();
        if (m_bin.isEmpty() || !QFile::exists(m_bin + QStringLiteral("/pg_basebackup")))
            return QStringLiteral("no pg_basebackup");
        if (!m_dir.isValid())
            return QStringLiteral("no temporary folder");
        if (::geteuid() == 0) {
            m_runAs = {QStringLiteral("runuser"), QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--")};
            QProcess::execute(QStringLiteral("chown"), {QStringLiteral("postgres:"), m_dir.path()});
        }
        if (run(m_bin + QStringLiteral("/pg_basebackup"),
                {QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"), QString::number(primary.port()),
                 QStringLiteral("-U"), QStringLiteral("rv"), QStringLiteral("-D"), data(), QStringLiteral("-R"),
                 QStringLiteral("-X"), QStringLiteral("stream"), QStringLiteral("-c"), QStringLiteral("fast")}, 180000) != 0)
            return QStringLiteral("pg_basebackup failed");
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, 0))
            return QStringLiteral("no free port");
        m_port = probe.serverPort();
        probe.close();
        if (!start())
            return QStringLiteral("the standby did not start: ") + QString::fromLocal8Bit(log());
        // Synchronous from now on: set on the primary after the copy, so a promoted standby does
        // not wait for a standby of its own.
        if (!primary.sql(QStringLiteral("ALTER SYSTEM SET synchronous_standby_names = '*'"))
            || !primary.sql(QStringLiteral("SELECT pg_reload_conf()")))
            return QStringLiteral("the primary took no synchronous standby");
        for (int i = 0; i < 600; ++i) {
            if (primary.sql(QStringLiteral("SELECT 1 FROM pg_stat_replication WHERE sync_state = 'sync'"), true))
                return QString();
            QThread::msleep(100);
        }
        return QStringLiteral("the standby never became synchronous");
    }

    // One statement on this server's postgres database; with rowWanted, true only when it
    // returned a row.
    bool sql(const QString &statement, bool rowWanted = false) const
    {
        const QString name = QStringLiteral("own_server_%1").arg(m_port);
        bool ok = false;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
            db.setHostName(QStringLiteral("127.0.0.1"));
            db.setPort(m_port);
            db.setUserName(QStringLiteral("rv"));
            db.setDatabaseName(QStringLiteral("postgres"));
            if (db.open()) {
                QSqlQuery q(db);
                ok = q.exec(statement) && (!rowWanted || q.next());
                db.close();
            }
        }
        QSqlDatabase::removeDatabase(name);
        return ok;
    }

    // A standby made the primary (pg_promote waits until it takes writes).
    bool promote() const { return sql(QStringLiteral("SELECT pg_promote(true, 60)"), true); }

    // Immediate shutdown, as a crash or a pulled cable leaves it: no session is told.
    void stopNow() { stop(SIGQUIT); }

    // Fast shutdown of this server only, by its own pid: its sessions end with "terminating
    // connection due to administrator command".
    void stop(int signal = SIGINT)
    {
        if (m_pid <= 0)
            return;
        ::kill(static_cast<pid_t>(m_pid), signal);
        for (int i = 0; i < 200 && ::kill(static_cast<pid_t>(m_pid), 0) == 0; ++i)
            QThread::msleep(50);
        if (::kill(static_cast<pid_t>(m_pid), 0) == 0)
            ::kill(static_cast<pid_t>(m_pid), SIGKILL);
        if (m_proc)
            m_proc->waitForFinished(10000);
        m_proc.reset();
        m_pid = 0;
    }

    ~OwnServer() { stop(); }

    // libpq keywords, as the test programs take a server.
    QString server() const { return QStringLiteral("host=127.0.0.1 port=%1 dbname=postgres user=rv").arg(m_port); }
    int port() const { return m_port; }
    QString hbaFile() const { return data() + QStringLiteral("/pg_hba.conf"); }
    QByteArray log() const { return ReadBytesOf(m_dir.filePath(QStringLiteral("server.log"))); }

private:
    static QByteArray ReadBytesOf(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QString data() const { return m_dir.filePath(QStringLiteral("data")); }
    int run(const QString &program, const QStringList &args, int ms, bool asServer = true) const
    {
        QStringList all = asServer ? m_runAs : QStringList();
        all << program << args;
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.setWorkingDirectory(m_dir.path());
        const QString first = all.takeFirst();
        p.start(first, all);
        if (!p.waitForFinished(ms))
            return -1;
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    QTemporaryDir m_dir;
    QString m_bin;
    QStringList m_runAs;
    int m_port = 0;
    qint64 m_pid = 0;
    std::unique_ptr<QProcess> m_proc;
};

booking::SeatValues typed(const QString &name)
{
    booking::SeatValues v;
    v.pvCustName = name;
    v.pvBookTime = QStringLiteral("1930");
    v.pvBookCust = QStringLiteral("4");
    return v;
}

class BoardLink : public BoardTest {
protected:
    void SetUp() override
    {
        if (GetParam() == "pg") {
            m_server = std::make_unique<OwnServer>();
            const QString why = m_server->init();
            if (!why.isEmpty())
                GTEST_SKIP() << why.toStdString();
            m_oldServer = qgetenv("RV_TEST_PG");
            m_swapped = true;
            qputenv("RV_TEST_PG", m_server->server().toLocal8Bit());
        }
        BoardTest::SetUp();
        // The workstation's connection carries a password: it must never reach the logs.
        QString cs = m_db->connString();
        cs.replace(QStringLiteral("Password=;"), QStringLiteral("Password=") + kPassword + QLatin1Char(';'));
        ASSERT_TRUE(data::ConnectADO(cs, data::gCN()));
        data::SetDBType(&data::gCN(), cs);
    }
    void TearDown() override
    {
        if (m_server && m_broken)
            m_server->start();   // the scratch database is dropped on the server
        BoardTest::TearDown();
        if (m_swapped)
            qputenv("RV_TEST_PG", m_oldServer);
        m_server.reset();
    }

    bool postgres() const { return GetParam() == "pg"; }
    QString dbFile() const { return m_db->scratch().database(); }

    // The outage: the server stopped, or the database file replaced by one that is no database.
    void breakLink()
    {
        m_broken = true;
        if (postgres()) {
            m_server->stop();
            return;
        }
        ASSERT_TRUE(QFile::rename(dbFile(), dbFile() + QStringLiteral(".away")));
        test::WriteBytes(dbFile(), QByteArray("this is not a database file, whatever it once was\n").repeated(200));
    }
    void restoreLink()
    {
        m_broken = false;
        if (postgres()) {
            ASSERT_TRUE(m_server->start()) << m_server->log().toStdString();
            return;
        }
        ASSERT_TRUE(QFile::remove(dbFile()));
        ASSERT_TRUE(QFile::rename(dbFile() + QStringLiteral(".away"), dbFile()));
    }

    // Seconds of the board's life: the clock moves on and the timer ticks once a second.
    void runFor(int seconds)
    {
        for (int i = 0; i < seconds; ++i) {
            platform::Clock::advance(1);
            form().Timer1_Timer();
        }
        form().Timer1().stop();
    }

    // Entries in the error log (each begins with its time-stamp line) and the log's text.
    QString errLog() const { return platform::CodePage::toUnicode(test::ReadBytes(m_db->errFile())); }
    int errEntries() const { return static_cast<int>(errLog().count(QStringLiteral("**記錄時間 - "))); }

    // A row another workstation writes, on a connection of its own.
    // port: a server of the test's own other than the scratch database's.
    void otherWorkstationBooks(const QString &bookNo, int area, int tblNo, const QString &tblName, const QString &name,
                               int port = 0)
    {
        data::Connection cn;
        if (port > 0)
            cn.openDriver(QStringLiteral("QPSQL"), m_db->scratch().database(), QStringLiteral("127.0.0.1"), port, QStringLiteral("rv"));
        else
            m_db->scratch().open(cn);
        data::SetDBType(&cn, m_db->connString());
        booking::TblBookRecord r;
        r.OPDate = QStringLiteral("2026/03/05");
        r.BookNo = bookNo;
        r.AreaNo = QString::number(area);
        r.TblNo = QString::number(tblNo);
        r.TblName = tblName;
        r.BookTerm = QStringLiteral("2");
        r.BookTime = QStringLiteral("19:00");
        r.Status = booking::status::Booked;
        r.CustName = name;
        r.BookCust = QStringLiteral("2");
        r.CustTotal = QStringLiteral("0");
        ASSERT_TRUE(booking::ADD_TblBook(r, cn));
    }
    void select(int g, const QString &tblName) { grid(g).setSelectedRow(rowOf(g, tblName), true); }
    int rowsOfTable(const QString &tblName)
    {
        return scalar(QStringLiteral("Select Count(*) From TblBook Where TblName = '") + tblName + QLatin1Char('\'')).toInt();
    }

    std::unique_ptr<OwnServer> m_server;
    QByteArray m_oldServer;
    bool m_swapped = false;
    bool m_broken = false;
};

TEST_P(BoardLink, AnOutageIsOneStateCommandsWaitAndTheBoardComesBackByItself)
{
    addRow(QStringLiteral("20260305-090"), 1, 1, QStringLiteral("A1"), QStringLiteral("1"), QStringLiteral("王大同"), 4, 0);
    auto &f = open();
    ASSERT_EQ(cell(0, QStringLiteral("A1"), FmRV::ColName), QStringLiteral("王大同"));
    ASSERT_EQ(errEntries(), 0);

    breakLink();
    runFor(30);   // up to the first 30-second check
    EXPECT_TRUE(f.linkDown());
    EXPECT_EQ(f.elaMsg().Caption(), kDownText);
    EXPECT_EQ(cell(0, QStringLiteral("A1"), FmRV::ColName), QStringLiteral("王大同")) << "the last board stays";
    EXPECT_EQ(dialogs().takePrompts(), QList<Prompt>()) << "no box for a lost connection";

    // The outage goes on over several retries and another check: still one state, one entry.
    runFor(45);
    EXPECT_TRUE(f.linkDown());
    EXPECT_EQ(f.elaMsg().Caption(), kDownText);
    EXPECT_EQ(cell(0, QStringLiteral("A1"), FmRV::ColName), QStringLiteral("王大同"));
    EXPECT_EQ(dialogs().takePrompts(), QList<Prompt>());
    EXPECT_EQ(errEntries(), 1) << errLog().toStdString();
    EXPECT_FALSE(errLog().contains(kPassword)) << "the password is masked";
    EXPECT_TRUE(errLog().contains(QStringLiteral("basADODB_LinkLost")));

    // A command is refused before it starts: no dialog opens (none is queued), nothing is written.
    select(0, QStringLiteral("A2"));
    f.cmdBook_Click();
    EXPECT_EQ(dialogs().takePrompts(), QList<Prompt>{MsgNotice(kRefusedText)});
    EXPECT_TRUE(f.isEnabled());
    EXPECT_EQ(f.elaMsg().Caption(), kDownText);
    f.Timer1().stop();

    // The server (or the file) comes back; meanwhile another workstation books B1.
    restoreLink();
    otherWorkstationBooks(QStringLiteral("20260305-091"), 2, 1, QStringLiteral("B1"), QStringLiteral("李小華"));
    runFor(data::ReconnectPlan::kMaxDelaySeconds + 1);   // the back-off is bounded
    EXPECT_FALSE(f.linkDown());
    EXPECT_EQ(f.elaMsg().Caption(), kBackText);
    EXPECT_EQ(cell(1, QStringLiteral("B1"), FmRV::ColName), QStringLiteral("李小華")) << "refreshed once back";
    EXPECT_EQ(dialogs().takePrompts(), QList<Prompt>());

    // And works again without a restart: the refused booking, made now, lands exactly once.
    select(0, QStringLiteral("A2"));
    FakeSeat::instance().confirm(typed(QStringLiteral("陳先生")));
    f.cmdBook_Click();
    f.Timer1().stop();
    EXPECT_EQ(FakeSeat::instance().takeOpenings().size(), 1);
    EXPECT_EQ(dialogs().takePrompts(), QList<Prompt>());
    EXPECT_EQ(rowsOfTable(QStringLiteral("A2")), 1);
    EXPECT_EQ(cell(0, QStringLiteral("A2"), FmRV::ColName), QStringLiteral("陳先生"));
    runFor(31);
    EXPECT_FALSE(f.linkDown());
    EXPECT_EQ(rowsOfTable(QStringLiteral("A2")), 1);
    EXPECT_EQ(errEntries(), 1) << "one entry for the one outage";
}

// The server still answers but turns the board away: the retries go on, and the status line says
// why in the operator's words, so that someone can act; once the server lets it in again, the
// board is back by itself.
TEST_P(BoardLink, AServerThatTurnsTheBoardAwayIsNamedOnTheStatusLineWhileItRetries)
{
    if (!postgres())
        GTEST_SKIP() << "a server's refusal";
    struct Case {
        const char *hba;       // the server's access rules from now on
        const char *reason;    // what the status line adds
    } const cases[] = {
        {"host all all 127.0.0.1/32 scram-sha-256\n", "資料庫的使用者或密碼錯誤"},
        {"hostssl all all 127.0.0.1/32 trust\n", "資料庫伺服器不允許此工作站以此使用者連線 (pg_hba.conf)"},
        // Words the board does not know: the server's own, since it answered.
        {"host all all 127.0.0.1/32 reject\n", "資料庫伺服器拒絕連線: pg_hba.conf rejects connection for host"},
    };
    const auto named = [](const QString &caption, const char *reason) {
        return caption.startsWith(kDownText + QStringLiteral("（原因：") + QString::fromUtf8(reason)) && caption.endsWith(QStringLiteral("）"));
    };
    auto &f = open();
    QFile hba(m_server->hbaFile());
    ASSERT_TRUE(hba.open(QIODevice::ReadOnly));
    const QByteArray original = hba.readAll();
    hba.close();
    // A password of the role's own that the board's connection does not carry.
    ASSERT_TRUE(m_server->sql(QStringLiteral("ALTER ROLE rv PASSWORD 'not-the-boards'")));
    // Whether a new connection to the board's database gets in, without the board's password.
    const auto admitted = [&] {
        data::Connection cn;
        try {
            m_db->scratch().open(cn);
            return true;
        } catch (...) {
            return false;
        }
    };
    // The postmaster takes a reload a moment later: a new connection shows when it has.
    const auto rewrite = [&](const QByteArray &text, bool admits) {
        QFile out(m_server->hbaFile());
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(text);
        out.close();
        ASSERT_TRUE(m_server->sql(QStringLiteral("SELECT pg_reload_conf()")));
        QElapsedTimer waited;
        waited.start();
        while (admitted() != admits && waited.elapsed() < 30000)
            QThread::msleep(20);
        ASSERT_EQ(admitted(), admits) << "the server did not take its new access rules";
    };
    const auto restore = qScopeGuard([&] {
        QFile out(m_server->hbaFile());
        if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            out.write(original);
        out.close();
        m_server->sql(QStringLiteral("SELECT pg_reload_conf()"));
    });
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reason);
        // The test's own statements go to the postgres database, which stays open to it.
        rewrite(QByteArray("host postgres all 127.0.0.1/32 trust\n") + c.hba, false);
        ASSERT_TRUE(m_server->sql(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                                 "WHERE datname = '%1' AND pid <> pg_backend_pid()")
                                      .arg(m_db->scratch().database())));
        runFor(31 + data::ReconnectPlan::kMaxDelaySeconds + 1);   // the 30-second check finds the session gone
        EXPECT_TRUE(f.linkDown());
        EXPECT_TRUE(named(f.elaMsg().Caption(), c.reason)) << f.elaMsg().Caption().toStdString();
        runFor(data::ReconnectPlan::kMaxDelaySeconds + 1);
        EXPECT_TRUE(named(f.elaMsg().Caption(), c.reason)) << "still retrying, still named: " << f.elaMsg().Caption().toStdString();
        EXPECT_EQ(dialogs().takePrompts(), QList<Prompt>());

        rewrite(original, true);
        runFor(data::ReconnectPlan::kMaxDelaySeconds + 1);
        EXPECT_FALSE(f.linkDown());
        EXPECT_EQ(f.elaMsg().Caption(), kBackText);
    }
    EXPECT_FALSE(errLog().contains(kPassword));
}

// The connection dies inside a booking's transaction, after its first table was written: the
// server rolls the transaction back, the operator gets a plain message, and the board reconnects.
TEST_P(BoardLink, ACommandCutInItsTransactionWritesNothing)
{
    if (!postgres())
        GTEST_SKIP() << "the cut is made by the server ending the session";
    exec(QStringLiteral("CREATE FUNCTION rv_cut_session() RETURNS trigger AS $$ BEGIN "
                        "IF (SELECT count(*) FROM TblBook WHERE BookNo = NEW.BookNo) >= 2 THEN "
                        "PERFORM pg_terminate_backend(pg_backend_pid()); END IF; RETURN NEW; END $$ LANGUAGE plpgsql"));
    exec(QStringLiteral("CREATE TRIGGER rv_cut_session AFTER INSERT ON TblBook FOR EACH ROW EXECUTE FUNCTION rv_cut_session()"));
    auto &f = open();

    select(0, QStringLiteral("A1"));
    select(0, QStringLiteral("A2"));
    FakeSeat::instance().confirm(typed(QStringLiteral("張先生")));
    f.cmdBook_Click();
    f.Timer1().stop();
    EXPECT_EQ(FakeSeat::instance().takeOpenings().size(), 1);
    EXPECT_EQ(dialogs().takePrompts(), QList<Prompt>{MsgNotice(kCutText)});
    EXPECT_TRUE(f.linkDown());
    EXPECT_EQ(f.elaMsg().Caption(), kDownText + QStringLiteral("；") + kDraftKeptText) << "the typing waits, and the host is told where";

    {
        data::Connection cn;
        m_db->scratch().open(cn);
        EXPECT_EQ(cn.Open(QStringLiteral("Select Count(*) From TblBook")).value(0), QStringLiteral("0"))
            << "neither table of the cut booking was written";
        cn.Execute(QStringLiteral("DROP TRIGGER rv_cut_session ON TblBook"));
    }
    runFor(2);
    EXPECT_FALSE(f.linkDown());
    EXPECT_EQ(dialogs().takePrompts(), QList<Prompt>());

    select(0, QStringLiteral("A1"));
    select(0, QStringLiteral("A2"));
    FakeSeat::instance().confirm(typed(QStringLiteral("張先生")));
    f.cmdBook_Click();
    f.Timer1().stop();
    EXPECT_EQ(FakeSeat::instance().takeOpenings().size(), 1);
    EXPECT_EQ(dialogs().takePrompts(), QList<Prompt>());
    EXPECT_EQ(rowsOfTable(QStringLiteral("A1")), 1);
    EXPECT_EQ(rowsOfTable(QStringLiteral("A2")), 1);
    EXPECT_EQ(errEntries(), 1) << errLog().toStdString();
    EXPECT_FALSE(errLog().contains(kPassword));
}

// The board as it runs on PostgreSQL: listening for the other workstations' changes, its timer
// ticking, the event loop turning. The driver watches the connection's socket for notices, so
// the first to see a lost server is the driver itself, between two statements. A killed backend
// and a restarted server both end in the same state, and the board comes back by itself.
TEST_P(BoardLink, AListeningBoardComesBackFromAKilledBackendAndARestartedServer)
{
    if (!postgres())
        GTEST_SKIP() << "the live listener is PostgreSQL's";
    auto &f = open();
    const auto live = [&](int seconds) {
        for (int i = 0; i < seconds; ++i) {
            platform::Clock::advance(1);
            QTest::qWait(60);   // the driver's socket notices and the board's refresh requests
            f.Timer1_Timer();
            f.Timer1().stop();
        }
        QTest::qWait(60);
    };
    const auto listening = [] {
        QSqlDriver *d = data::gCN().db().driver();
        return d && d->subscribedToNotifications().contains(QStringLiteral("rv_board"));
    };
    const auto seen = [&](int g, const QString &tbl, const QString &name) {
        return QTest::qWaitFor([&] { return cell(g, tbl, FmRV::ColName) == name; }, 3000);
    };
    live(2);
    ASSERT_TRUE(listening());
    otherWorkstationBooks(QStringLiteral("20260305-080"), 2, 1, QStringLiteral("B1"), QStringLiteral("通知一"));
    ASSERT_TRUE(seen(1, QStringLiteral("B1"), QStringLiteral("通知一"))) << "the notice, not the 30-second check";

    // The backend is killed by the administrator.
    const QString pid = scalar(QStringLiteral("select pg_backend_pid()"));
    {
        data::Connection admin;
        m_db->scratch().open(admin);
        admin.Open(QStringLiteral("select pg_terminate_backend(") + pid + QStringLiteral(")"));
    }
    live(1);
    EXPECT_TRUE(errLog().contains(QStringLiteral("basADODB_LinkLost"))) << errLog().toStdString();
    live(3);
    EXPECT_FALSE(f.linkDown());
    EXPECT_EQ(f.elaMsg().Caption(), kBackText);
    EXPECT_TRUE(listening()) << "listening again on the new connection";
    EXPECT_EQ(dialogs().takePrompts(), QList<Prompt>()) << "no box for a lost connection";
    otherWorkstationBooks(QStringLiteral("20260305-081"), 3, 1, QStringLiteral("C1"), QStringLiteral("通知二"));
    EXPECT_TRUE(seen(2, QStringLiteral("C1"), QStringLiteral("通知二")));

    // The server stops for longer than a 30-second check, and starts again.
    m_broken = true;
    m_server->stop();
    live(2);
    EXPECT_TRUE(f.linkDown());
    EXPECT_EQ(f.elaMsg().Caption(), kDownText);
    live(35);
    EXPECT_TRUE(f.linkDown());
    EXPECT_EQ(f.elaMsg().Caption(), kDownText);
    EXPECT_EQ(dialogs().takePrompts(), QList<Prompt>()) << errLog().toStdString();
    ASSERT_TRUE(m_server->start()) << m_server->log().toStdString();
    m_broken = false;
    otherWorkstationBooks(QStringLiteral("20260305-082"), 4, 1, QStringLiteral("D1"), QStringLiteral("停機時"));
    live(data::ReconnectPlan::kMaxDelaySeconds + 1);
    EXPECT_FALSE(f.linkDown());
    EXPECT_EQ(f.elaMsg().Caption(), kBackText);
    EXPECT_EQ(cell(3, QStringLiteral("D1"), FmRV::ColName), QStringLiteral("停機時")) << "one refresh once back";
    EXPECT_TRUE(listening());
    EXPECT_FALSE(errLog().contains(QStringLiteral("3704"))) << errLog().toStdString();

    // A booking after the recovery is written, and the notices flow again.
    select(0, QStringLiteral("A2"));
    FakeSeat::instance().confirm(typed(QStringLiteral("恢復後")));
    f.cmdBook_Click();
    f.Timer1().stop();
    EXPECT_EQ(FakeSeat::instance().takeOpenings().size(), 1);
    EXPECT_EQ(dialogs().takePrompts(), QList<Prompt>());
    EXPECT_EQ(rowsOfTable(QStringLiteral("A2")), 1);
    otherWorkstationBooks(QStringLiteral("20260305-083"), 1, 1, QStringLiteral("A1"), QStringLiteral("通知三"));
    EXPECT_TRUE(seen(0, QStringLiteral("A1"), QStringLiteral("通知三")));
}

// A board statement that waits on the server reads the socket itself: a change another
// workstation makes meanwhile must still reach the board when the statement is over, not only
// with the 30-second check.
TEST_P(BoardLink, AChangeMadeWhileTheBoardWaitsOnTheServerStillReachesTheBoard)
{
    if (!postgres())
        GTEST_SKIP() << "the live listener is PostgreSQL's";
    auto &f = open();
    f.Timer1().stop();
    QTest::qWait(60);
    QSqlDriver *driver = data::gCN().db().driver();
    ASSERT_TRUE(driver && driver->subscribedToNotifications().contains(QStringLiteral("rv_board")));
    const auto seen = [&](const QString &name) {
        return QTest::qWaitFor([&] { return cell(1, QStringLiteral("B1"), FmRV::ColName) == name; }, 3000);
    };
    otherWorkstationBooks(QStringLiteral("20260305-084"), 2, 1, QStringLiteral("B1"), QStringLiteral("等待前"));
    ASSERT_TRUE(seen(QStringLiteral("等待前")));

    std::atomic<int> step{0};   // 1: the other workstation is connected, 2: the board waits, 3: changed
    QString failed;
    std::thread other([&] {
        try {
            data::Connection cn;
            m_db->scratch().open(cn);
            step = 1;
            while (step.load() < 2)
                std::this_thread::yield();
            cn.Execute(QStringLiteral("SELECT pg_sleep(0.2)"));
            cn.Execute(QStringLiteral("Update TblBook Set CustName = '等待中' Where BookNo = '20260305-084'"));
        } catch (...) {
            failed = QStringLiteral("the other workstation's change failed");
        }
        step = 3;
    });
    while (step.load() < 1)
        std::this_thread::yield();
    step = 2;
    data::gCN().Execute(QStringLiteral("SELECT pg_sleep(1)"));   // a statement of the board's that waits
    const bool changedMeanwhile = step.load() == 3;
    other.join();
    ASSERT_EQ(failed, QString());
    ASSERT_TRUE(changedMeanwhile) << "the change came after the board's statement: the case is not tried";
    EXPECT_TRUE(seen(QStringLiteral("等待中"))) << "the notice read during the wait, not the 30-second check";
}

// The whole program as a host runs it: RV started by the menu program's login on a workstation
// whose database is a PostgreSQL server, listening for notices, its timer ticking. The faults are
// made real: the administrator kills RV's backend, later the server stops and starts again. RV
// must say so on its status line (its log), never raise a box (every box leaves an entry in its
// error log), and work again by itself: listening, refreshing on another workstation's booking.
TEST(WorkstationLink, RvStartedByLoginComesBackFromAKilledBackendAndARestartedServer)
{
    OwnServer server;
    if (const QString why = server.init(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("ws"));
    {
        QProcess demo;
        demo.start(rv::test::BuildProgram("bin/rvsuite"), {QStringLiteral("demo"), root, QStringLiteral("--connection"), server.server(),
                                                 QStringLiteral("--rv"), rv::test::BuildProgram("bin/RV")});
        ASSERT_TRUE(demo.waitForFinished(120000));
        ASSERT_EQ(demo.exitCode(), 0) << demo.readAllStandardError().toStdString();
    }
    // A real screen, so that the host's keys reach RV: the period asked for at the start is
    // confirmed with Enter, as a host does.
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "Xvfb and xdotool are needed";
    QProcess xvfb;
    xvfb.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                        QStringLiteral("0"), QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                                        QStringLiteral("tcp")});
    ASSERT_TRUE(xvfb.waitForReadyRead(20000));
    const QString display = QLatin1Char(':') + QString::fromLatin1(xvfb.readAllStandardOutput()).trimmed();
    const auto stopX = qScopeGuard([&] {
        xvfb.terminate();
        xvfb.waitForFinished(5000);
    });
    QProcess rv;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));   // as from cron, su or a console login
    rv.setProcessEnvironment(env);
    rv.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    rv.start(rv::test::BuildProgram("bin/rvsuite"), {QStringLiteral("login"), root});
    ASSERT_TRUE(rv.waitForStarted(10000));
    const auto stopRv = qScopeGuard([&] {
        rv.terminate();
        if (!rv.waitForFinished(10000))
            rv.kill();
    });

    data::Connection admin;
    const auto adminOpen = [&] {
        if (admin.isOpen() && !admin.isLost() && admin.probe())
            return true;
        try {
            return admin.openDriver(QStringLiteral("QPSQL"), QStringLiteral("postgres"), QStringLiteral("127.0.0.1"),
                                    server.port(), QStringLiteral("rv"));
        } catch (const std::exception &) {
            return false;
        }
    };
    const QString others = QStringLiteral(" From pg_stat_activity Where datname = current_database() And pid <> pg_backend_pid()"
                                          " And backend_type = 'client backend'");
    const auto waitFor = [](int ms, const std::function<bool()> &ok) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            if (ok())
                return true;
            QThread::msleep(200);
        }
        return ok();
    };
    const auto text = [&](const char *file) {
        return platform::CodePage::toUnicode(test::ReadBytes(root + QStringLiteral("/LOG/") + QLatin1String(file)));
    };
    // Another workstation changes the tables; RV's backend runs a statement after it: the notice
    // reached RV and RV read the board again.
    const auto refreshesOnANotice = [&] {
        if (!adminOpen())
            return false;
        const QString before = admin.Open(QStringLiteral("Select clock_timestamp()")).value(0);
        // A change to the tables is announced to every board, whatever date and period it shows.
        admin.Execute(QStringLiteral("Update TblInfo Set SeqCount = SeqCount Where TblNo < 0"));
        return waitFor(5000, [&] {
            return admin.Open(QStringLiteral("Select Count(*)") + others + QStringLiteral(" And query_start > '") + before
                              + QStringLiteral("'::timestamptz")).value(0).toInt() > 0;
        });
    };

    const auto key = [&](const char *name) {
        QProcess xdo;
        QProcessEnvironment xenv = QProcessEnvironment::systemEnvironment();
        xenv.insert(QStringLiteral("DISPLAY"), display);
        xdo.setProcessEnvironment(xenv);
        xdo.start(QStringLiteral("xdotool"), {QStringLiteral("key"), QLatin1String(name)});
        xdo.waitForFinished(10000);
    };
    ASSERT_TRUE(waitFor(60000, [&] {
        if (!adminOpen())
            return false;
        // The period picker is up once it has read the periods; Enter takes the one it proposes.
        if (admin.Open(QStringLiteral("Select Count(*)") + others + QStringLiteral(" And query Like '%RVTerm%'")).value(0).toInt() > 0)
            key("Return");
        return adminOpen()
               && admin.Open(QStringLiteral("Select Count(*)") + others + QStringLiteral(" And query Like 'LISTEN%'")).value(0).toInt() > 0;
    })) << "RV did not start listening: " << text("RV.LOG").toStdString() << text("RV.ERR").toStdString()
       << admin.Open(QStringLiteral("Select string_agg(query, ' ;; ')") + others).value(0).toStdString();
    ASSERT_TRUE(refreshesOnANotice());

    // The backend killed: lost, back within a few seconds, listening again.
    admin.Open(QStringLiteral("Select pg_terminate_backend(pid)") + others);
    EXPECT_TRUE(waitFor(15000, [&] { return text("RV.LOG").count(QStringLiteral("資料庫連線已恢復")) >= 1; }))
        << text("RV.LOG").toStdString();
    EXPECT_TRUE(waitFor(10000, refreshesOnANotice)) << "listening again after the reconnect";
    // Past the board's 30-second check, where a closed connection used to raise its box.
    QThread::sleep(30);
    EXPECT_TRUE(refreshesOnANotice());

    // The server stops and starts again.
    admin.close();
    server.stop();
    QThread::sleep(4);
    ASSERT_TRUE(server.start()) << server.log().toStdString();
    EXPECT_TRUE(waitFor(20000, [&] { return text("RV.LOG").count(QStringLiteral("資料庫連線已恢復")) >= 2; }))
        << text("RV.LOG").toStdString();
    EXPECT_TRUE(waitFor(10000, refreshesOnANotice)) << "listening again after the restart";

    EXPECT_EQ(rv.state(), QProcess::Running);
    const QString err = text("RV.ERR");
    EXPECT_EQ(err.count(QStringLiteral("**記錄時間 - ")), err.count(QStringLiteral("basADODB_LinkLost"))) << err.toStdString();
    EXPECT_GE(err.count(QStringLiteral("basADODB_LinkLost")), 2) << err.toStdString();
    EXPECT_FALSE(err.contains(QStringLiteral("3704"))) << err.toStdString();

    rv.terminate();
    rv.waitForFinished(10000);
    const QString said = QString::fromLocal8Bit(rv.readAllStandardError());
    EXPECT_FALSE(said.contains(QLatin1String("XDG_RUNTIME_DIR"))) << "the login gives RV a runtime folder: " << said.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Db, BoardLink, ::testing::ValuesIn(rv::test::DatabaseKinds()));

// A primary and its synchronous standby, each a server of the test's own on 127.0.0.1. The board
// runs offscreen with its real timer and listener, the event loop turning; the faults are real:
// the primary killed at once, the standby promoted by the administrator.
class BoardFailover : public BoardLink {
protected:
    void SetUp() override
    {
        BoardLink::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_standby = std::make_unique<OwnServer>();
        if (const QString why = m_standby->initStandbyOf(*m_server); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
    }
    void TearDown() override
    {
        BoardLink::TearDown();
        m_standby.reset();
    }

    // The workstation's connection: both servers, the writable one wanted.
    QString bothServers() const
    {
        return QStringLiteral("host=127.0.0.1,127.0.0.1 port=%1,%2 dbname=%3 user=rv target_session_attrs=read-write")
            .arg(m_server->port()).arg(m_standby->port()).arg(m_db->scratch().database());
    }
    void connectTo(const QString &cs)
    {
        ASSERT_TRUE(data::ConnectADO(cs, data::gCN()));
        data::SetDBType(&data::gCN(), cs);
    }
    // Rows of a table on the standby's own database, read on a connection of its own.
    int standbyRows(const QString &tblName)
    {
        data::Connection cn;
        cn.openDriver(QStringLiteral("QPSQL"), m_db->scratch().database(), QStringLiteral("127.0.0.1"), m_standby->port(),
                      QStringLiteral("rv"));
        return cn.Open(QStringLiteral("Select Count(*) From TblBook Where TblName = '") + tblName + QLatin1Char('\''))
            .value(0).toInt();
    }
    // Seconds of the board's life with the event loop turning: the driver's notices, the
    // board's refresh requests.
    void live(int seconds)
    {
        for (int i = 0; i < seconds; ++i) {
            platform::Clock::advance(1);
            QTest::qWait(60);
            form().Timer1_Timer();
            form().Timer1().stop();
        }
        QTest::qWait(60);
    }
    // Up to seconds of the board's life, until ok; how many it took, or -1.
    int liveUntil(int seconds, const std::function<bool()> &ok)
    {
        for (int i = 0; i <= seconds; ++i) {
            if (ok())
                return i;
            live(1);
        }
        return -1;
    }
    static bool listening()
    {
        QSqlDriver *d = data::gCN().db().driver();
        return d && d->subscribedToNotifications().contains(QStringLiteral("rv_board"));
    }
    bool seen(int g, const QString &tbl, const QString &name)
    {
        return QTest::qWaitFor([&] { return cell(g, tbl, FmRV::ColName) == name; }, 5000);
    }

    std::unique_ptr<OwnServer> m_standby;
};

TEST_P(BoardFailover, ABoardFollowsTheFailoverToThePromotedStandbyAndKeepsWhatWasTyped)
{
    connectTo(bothServers());
    auto &f = open();
    live(2);
    ASSERT_TRUE(listening());

    select(0, QStringLiteral("A1"));
    FakeSeat::instance().confirm(typed(QStringLiteral("失效前")));
    f.cmdBook_Click();
    f.Timer1().stop();
    ASSERT_EQ(rowsOfTable(QStringLiteral("A1")), 1);
    FakeSeat::instance().takeOpenings();

    // The host types a booking for A2; meanwhile the primary dies. The status line behind the
    // dialog says so before 確定 is pressed.
    select(0, QStringLiteral("A2"));
    QString behindTheDialog;
    FakeSeat::instance().confirmAfter(
        [&] {
            m_server->stopNow();
            (void)QTest::qWaitFor([&] { return f.linkDown(); }, 15000);
            behindTheDialog = f.elaMsg().Caption();
        },
        typed(QStringLiteral("輸入中")));
    f.cmdBook_Click();
    f.Timer1().stop();
    EXPECT_EQ(FakeSeat::instance().takeOpenings().size(), 1);
    EXPECT_EQ(behindTheDialog, kDownText);
    EXPECT_EQ(dialogs().takePrompts(), QList<Prompt>{MsgNotice(kCutText)});
    EXPECT_EQ(f.elaMsg().Caption(), kDownText + QStringLiteral("；") + kDraftKeptText);

    // The administrator promotes the standby: the board finds it by itself.
    ASSERT_TRUE(m_standby->promote()) << m_standby->log().toStdString();
    const int took = liveUntil(10, [&] { return !f.linkDown(); });
    EXPECT_GE(took, 0) << "still not back on the promoted standby";
    EXPECT_EQ(f.elaMsg().Caption(), kBackText + QStringLiteral("；") + kDraftKeptText);
    EXPECT_GE(liveUntil(2, listening), 0) << "listening again on the new primary";
    EXPECT_EQ(cell(0, QStringLiteral("A1"), FmRV::ColName), QStringLiteral("失效前")) << "the committed booking survived";
    otherWorkstationBooks(QStringLiteral("20260305-095"), 2, 1, QStringLiteral("B1"), QStringLiteral("新主機"), m_standby->port());
    EXPECT_TRUE(seen(1, QStringLiteral("B1"), QStringLiteral("新主機"))) << "the notice from the new primary";

    // F2 on the same table brings the typing back, and it lands on the new primary.
    select(0, QStringLiteral("A2"));
    FakeSeat::instance().confirm(typed(QStringLiteral("輸入中")));
    f.cmdBook_Click();
    f.Timer1().stop();
    const auto openings = FakeSeat::instance().takeOpenings();
    ASSERT_EQ(openings.size(), 1);
    EXPECT_EQ(openings.at(0).in.pvCustName, QStringLiteral("輸入中"));
    EXPECT_EQ(dialogs().takePrompts(), QList<Prompt>());
    EXPECT_EQ(standbyRows(QStringLiteral("A2")), 1);
    EXPECT_EQ(standbyRows(QStringLiteral("A1")), 1);
}

TEST_P(BoardFailover, ABoardOnAStandbyKnowsItIsReadOnlyAndComesBackWhenItIsPromoted)
{
    addRow(QStringLiteral("20260305-090"), 1, 1, QStringLiteral("A1"), QStringLiteral("1"), QStringLiteral("王大同"), 4, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return standbyRows(QStringLiteral("A1")) == 1; }, 20000));
    connectTo(QStringLiteral("host=127.0.0.1 port=%1 dbname=%2 user=rv").arg(m_standby->port()).arg(m_db->scratch().database()));
    auto &f = open();
    EXPECT_EQ(cell(0, QStringLiteral("A1"), FmRV::ColName), QStringLiteral("王大同")) << "a standby still reads";
    live(2);
    EXPECT_TRUE(f.linkDown());
    EXPECT_EQ(f.elaMsg().Caption(), kReadOnlyText);
    EXPECT_EQ(dialogs().takePrompts(), QList<Prompt>());

    select(0, QStringLiteral("A2"));
    f.cmdBook_Click();   // no dialog is queued: none may open
    f.Timer1().stop();
    EXPECT_EQ(dialogs().takePrompts(), QList<Prompt>{MsgNotice(kReadOnlyRefusedText)});
    live(35);   // past the 30-second check and its writes
    EXPECT_EQ(f.elaMsg().Caption(), kReadOnlyText);
    EXPECT_EQ(dialogs().takePrompts(), QList<Prompt>()) << errLog().toStdString();

    m_server->stop();
    ASSERT_TRUE(m_standby->promote()) << m_standby->log().toStdString();
    EXPECT_GE(liveUntil(10, [&] { return !f.linkDown(); }), 0);
    EXPECT_EQ(f.elaMsg().Caption(), kBackText);
    EXPECT_GE(liveUntil(2, listening), 0);
    select(0, QStringLiteral("A2"));
    FakeSeat::instance().confirm(typed(QStringLiteral("升級後")));
    f.cmdBook_Click();
    f.Timer1().stop();
    EXPECT_EQ(FakeSeat::instance().takeOpenings().size(), 1);
    EXPECT_EQ(dialogs().takePrompts(), QList<Prompt>());
    EXPECT_EQ(standbyRows(QStringLiteral("A2")), 1);
    EXPECT_FALSE(errLog().contains(QStringLiteral("read-only transaction"))) << errLog().toStdString();
}

// The synchronous standby is down: the primary holds every commit until one is back. The board,
// which has one thread, says on its status line that it waits on the database instead of
// looking frozen; here the administrator ends the wait by dropping the synchronous standby.
TEST_P(BoardFailover, ABookingWaitingOnADownStandbyIsToldOnTheStatusLine)
{
    const QString kWaitText = QStringLiteral("等待資料庫回應…");
    connectTo(bothServers());
    auto &f = open();
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    // What the status line shows on the screen: recorded at each of its paints.
    struct PaintWatch final : QObject {
        data::ElasticPanel *panel = nullptr;
        QStringList painted;
        std::atomic<bool> waitShown{false};
        QString waitText;
        bool eventFilter(QObject *o, QEvent *e) override
        {
            if (o == panel && e->type() == QEvent::Paint) {
                painted << panel->Caption();
                if (panel->Caption() == waitText)
                    waitShown = true;
            }
            return false;
        }
    } watch;
    watch.panel = &f.elaMsg();
    watch.waitText = kWaitText;
    f.elaMsg().installEventFilter(&watch);
    m_standby->stop();

    std::atomic<bool> released{false};
    std::thread admin([&] {
        for (int i = 0; i < 600 && !watch.waitShown; ++i)
            QThread::msleep(50);
        m_server->sql(QStringLiteral("ALTER SYSTEM SET synchronous_standby_names = ''"));
        m_server->sql(QStringLiteral("SELECT pg_reload_conf()"));
        released = true;
    });
    const auto joined = qScopeGuard([&] { admin.join(); });

    select(0, QStringLiteral("A1"));
    FakeSeat::instance().confirm(typed(QStringLiteral("等候中")));
    f.cmdBook_Click();
    f.Timer1().stop();
    EXPECT_TRUE(released);
    EXPECT_TRUE(watch.painted.contains(kWaitText)) << watch.painted.join(QLatin1Char('|')).toStdString();
    EXPECT_NE(f.elaMsg().Caption(), kWaitText) << "the line is given back once the server answered";
    EXPECT_EQ(FakeSeat::instance().takeOpenings().size(), 1);
    EXPECT_EQ(dialogs().takePrompts(), QList<Prompt>());
    EXPECT_EQ(rowsOfTable(QStringLiteral("A1")), 1);
    EXPECT_EQ(cell(0, QStringLiteral("A1"), FmRV::ColName), QStringLiteral("等候中"));
    f.elaMsg().removeEventFilter(&watch);
}

INSTANTIATE_TEST_SUITE_P(Db, BoardFailover, ::testing::Values(std::string("pg")));


} // namespace
