// Backup and restore of a workstation whose connection names two PostgreSQL servers, run as the
// real command across a real failover: two throwaway clusters, a primary and its streaming
// standby, the standby promoted and the old primary rebuilt as the new primary's standby. Runs
// with RV_TEST_PG set (the PostgreSQL programs are there then); the clusters are its own.
#include "data/connection.h"
#include "support/build_programs.h"
#include "support/run_program.h"
#include "support/test_util.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace rv;
using rv::test::Outcome;
using rv::test::RunProgram;
using rv::test::RunSuite;
using rv::test::Told;

namespace {

QString PgBin()
{
    QStringList found = QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    std::sort(found.begin(), found.end(), [](const QString &a, const QString &b) { return a.toInt() < b.toInt(); });
    return found.isEmpty() ? QString() : QStringLiteral("/usr/lib/postgresql/%1/bin").arg(found.last());
}

int FreePort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

// One throwaway cluster on 127.0.0.1, its socket in the shared folder. The server refuses to run
// as root: as root its programs run as postgres.
class Cluster {
public:
    Cluster(QString folder, QString name, int port) : m_folder(std::move(folder)), m_data(m_folder + QLatin1Char('/') + name), m_port(port) {}
    ~Cluster() { stop(); }

    Outcome pg(const QString &program, const QStringList &args) const
    {
        const QString path = PgBin() + QLatin1Char('/') + program;
        if (::getuid() == 0)
            return RunProgram(QStringLiteral("runuser"), QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"), path} + args);
        return RunProgram(path, args);
    }
    Outcome initdb() const
    {
        return pg(QStringLiteral("initdb"), {QStringLiteral("-D"), m_data, QStringLiteral("-E"), QStringLiteral("UTF8"),
                                             QStringLiteral("--locale=C.UTF-8"), QStringLiteral("-A"), QStringLiteral("trust"),
                                             QStringLiteral("-U"), QStringLiteral("rv")});
    }
    // A streaming standby of the cluster on fromPort.
    Outcome cloneOf(int fromPort) const
    {
        QDir(m_data).removeRecursively();
        return pg(QStringLiteral("pg_basebackup"), {QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
                                                    QString::number(fromPort), QStringLiteral("-U"), QStringLiteral("rv"),
                                                    QStringLiteral("-D"), m_data, QStringLiteral("-R"), QStringLiteral("-X"),
                                                    QStringLiteral("stream"), QStringLiteral("--checkpoint=fast")});
    }
    // The first start, on a port picked free a moment before: another test may have taken it
    // since, so a start that cannot bind is tried again on another (never on avoid).
    Outcome startOnAFreePort(int avoid = 0)
    {
        Outcome r;
        for (int attempt = 0; attempt < 5; ++attempt) {
            do
                m_port = FreePort();
            while (m_port == avoid);
            QFile::remove(m_data + QStringLiteral(".log"));
            r = start();
            if (r.exitCode == 0)
                return r;
            m_started = false;
            QFile log(m_data + QStringLiteral(".log"));
            const QString told = log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
            if (!told.contains(QLatin1String("could not bind")) && !told.contains(QLatin1String("Address already in use")))
                return r;
        }
        return r;
    }
    Outcome start()
    {
        m_started = true;
        return pg(QStringLiteral("pg_ctl"),
                  {QStringLiteral("-D"), m_data, QStringLiteral("-l"), m_data + QStringLiteral(".log"), QStringLiteral("-w"),
                   QStringLiteral("-o"),
                   QStringLiteral("-c listen_addresses=127.0.0.1 -p %1 -k %2 -c fsync=off -c full_page_writes=off")
                       .arg(m_port)
                       .arg(m_folder),
                   QStringLiteral("start")});
    }
    void stop()
    {
        if (m_started)
            pg(QStringLiteral("pg_ctl"), {QStringLiteral("-D"), m_data, QStringLiteral("-m"), QStringLiteral("fast"), QStringLiteral("-w"),
                                          QStringLiteral("stop")});
        m_started = false;
    }
    Outcome promote() const
    {
        return pg(QStringLiteral("pg_ctl"), {QStringLiteral("-D"), m_data, QStringLiteral("-w"), QStringLiteral("promote")});
    }
    void open(data::Connection &cn, const QString &db = QStringLiteral("rv")) const
    {
        cn.openDriver(QStringLiteral("QPSQL"), db, QStringLiteral("127.0.0.1"), m_port, QStringLiteral("rv"));
    }
    int port() const { return m_port; }

private:
    QString m_folder, m_data;
    int m_port;
    bool m_started = false;
};

QList<QStringList> Bookings(const Cluster &c)
{
    data::Connection cn;
    c.open(cn);
    return cn.Open(QStringLiteral("Select * From TblBook Order By RNo")).rows();
}

// The README's two-host string. After the failover the host it names first is a standby whose
// replay lags (held here, so the moment is not left to chance): restore makes the new database on
// the primary it found, and pg_restore and every later connection must reach that same server,
// not the first host, which does not have the new database yet.
TEST(Failover, RestoreOnTheTwoHostStringReachesThePrimaryItFoundAndBackupNamesIt)
{
    if (qEnvironmentVariableIsEmpty("RV_TEST_PG") || PgBin().isEmpty())
        GTEST_SKIP() << "RV_TEST_PG not set";
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/rv-failover-XXXXXX"));
    ASSERT_TRUE(dir.isValid());
    if (::getuid() == 0) {
        ASSERT_EQ(RunProgram(QStringLiteral("chown"), {QStringLiteral("postgres:"), dir.path()}).exitCode, 0);
    }
    Cluster a(dir.path(), QStringLiteral("a"), 0), b(dir.path(), QStringLiteral("b"), 0);
    Outcome r = a.initdb();
    ASSERT_EQ(r.exitCode, 0) << Told(r);
    r = a.startOnAFreePort();
    ASSERT_EQ(r.exitCode, 0) << Told(r);
    const int portA = a.port();
    r = b.cloneOf(portA);
    ASSERT_EQ(r.exitCode, 0) << Told(r);
    r = b.startOnAFreePort(portA);
    ASSERT_EQ(r.exitCode, 0) << Told(r);
    const int portB = b.port();
    {
        data::Connection cn;
        a.open(cn, QStringLiteral("postgres"));
        cn.Execute(QStringLiteral("CREATE DATABASE rv"));
    }
    const QString twoHosts = QStringLiteral("host=127.0.0.1,127.0.0.1 port=%1,%2 dbname=rv user=rv target_session_attrs=read-write")
                                 .arg(portA)
                                 .arg(portB);
    const QString root = dir.filePath(QStringLiteral("ws"));
    r = RunSuite({QStringLiteral("demo"), root, QStringLiteral("--connection"), twoHosts});
    ASSERT_EQ(r.exitCode, 0) << Told(r);
    r = RunSuite({QStringLiteral("backup"), root});
    ASSERT_EQ(r.exitCode, 0) << Told(r);
    EXPECT_TRUE(r.out.contains(QStringLiteral("read from database rv on 127.0.0.1:%1\n").arg(portA))) << Told(r);
    const QString file = QRegularExpression(QStringLiteral("backup written: (\\S+)")).match(r.out).captured(1);
    ASSERT_FALSE(file.isEmpty()) << Told(r);
    const QList<QStringList> saved = Bookings(a);
    ASSERT_GT(saved.size(), 10);

    // The failover: the primary goes, its standby takes over, and the old primary comes back
    // as the new primary's standby, still first in the string.
    a.stop();
    r = b.promote();
    ASSERT_EQ(r.exitCode, 0) << Told(r);
    r = a.cloneOf(portB);
    ASSERT_EQ(r.exitCode, 0) << Told(r);
    r = a.start();
    ASSERT_EQ(r.exitCode, 0) << Told(r);
    {
        data::Connection cn;
        b.open(cn);
        cn.Execute(QStringLiteral("Delete From TblBook Where RNo % 2 = 0"));
    }
    {
        data::Connection cn;
        a.open(cn, QStringLiteral("postgres"));
        // The deletion reached the standby; what comes next does not, until replay resumes.
        for (int i = 0; i < 100 && Bookings(a) == saved; ++i)
            QThread::msleep(100);
        cn.Open(QStringLiteral("SELECT pg_wal_replay_pause()"));
    }

    r = RunSuite({QStringLiteral("backup"), root, QStringLiteral("--to"), dir.filePath(QStringLiteral("after"))});
    ASSERT_EQ(r.exitCode, 0) << Told(r);
    EXPECT_TRUE(r.out.contains(QStringLiteral("read from database rv on 127.0.0.1:%1\n").arg(portB))) << "the new primary: " << Told(r);

    r = RunSuite({QStringLiteral("restore"), file, root});
    ASSERT_EQ(r.exitCode, 0) << Told(r);
    EXPECT_TRUE(r.out.contains(QStringLiteral(" into database rv on 127.0.0.1:%1\n").arg(portB))) << Told(r);
    EXPECT_EQ(Bookings(b), saved);
    {
        data::Connection cn;
        b.open(cn, QStringLiteral("postgres"));
        EXPECT_EQ(cn.Open(QStringLiteral("SELECT count(*) FROM pg_database WHERE datname LIKE 'rv_before_restore_%'")).value(0),
                  QStringLiteral("1"));
    }
    const Outcome d = RunSuite({QStringLiteral("doctor"), root});
    EXPECT_TRUE(d.out.contains(QStringLiteral("ok    database reachable: database rv on 127.0.0.1:%1\n").arg(portB))) << Told(d);
    a.stop();
    b.stop();
}

} // namespace
