/*
 * Creates and removes one empty database per test. On PostgreSQL, adminExec opens a short-lived
 * connection to the server named by RV_TEST_PG for the create and drop commands; otherwise the
 * database is a file in a temporary folder.
 */
#include "support/scratch_db.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <stdexcept>

namespace rv::test {
namespace {
// Numbers both admin connections and databases, so names do not repeat within a process; the
// process id in the database name separates parallel processes.
QAtomicInt g_seq;

struct PgServer {
    QString host = QStringLiteral("127.0.0.1"), user = QStringLiteral("postgres"), db = QStringLiteral("postgres");
    int port = 5432;
};

PgServer pgServer()
{
    PgServer s;
    const QString server = qEnvironmentVariable("RV_TEST_PG");
    for (const QString &part : server.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString k = part.section(QLatin1Char('='), 0, 0), v = part.section(QLatin1Char('='), 1);
        if (k == QLatin1String("host")) s.host = v;
        else if (k == QLatin1String("port")) s.port = v.toInt();
        else if (k == QLatin1String("user")) s.user = v;
        else if (k == QLatin1String("dbname")) s.db = v;
    }
    return s;
}

void adminExec(const QString &sql)
{
    const PgServer s = pgServer();
    // The inner block ends the query and the handle before removeDatabase(), which Qt requires: a
    // connection still referenced there is reported as in use.
    const QString name = QStringLiteral("rv_admin_%1").arg(g_seq.fetchAndAddRelaxed(1));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(s.host);
        db.setPort(s.port);
        db.setUserName(s.user);
        db.setDatabaseName(s.db);
        if (!db.open())
            throw std::runtime_error("cannot reach RV_TEST_PG: " + db.lastError().text().toStdString());
        QSqlQuery q(db);
        if (!q.exec(sql))
            throw std::runtime_error(sql.toStdString() + ": " + q.lastError().text().toStdString());
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}
} // namespace

std::vector<std::string> DatabaseKinds()
{
    std::vector<std::string> k{"sqlite"};
    if (!qEnvironmentVariableIsEmpty("RV_TEST_PG"))
        k.push_back("pg");
    return k;
}

ScratchDatabase::ScratchDatabase(const std::string &kind) : m_kind(kind)
{
    if (kind == "pg") {
        const PgServer s = pgServer();
        m_host = s.host;
        m_port = s.port;
        m_user = s.user;
        m_database = QStringLiteral("rvt_%1_%2").arg(QCoreApplication::applicationPid()).arg(g_seq.fetchAndAddRelaxed(1));
        // template0 allows an encoding that differs from that of the server's default template.
        adminExec(QStringLiteral("CREATE DATABASE ") + m_database + QStringLiteral(" ENCODING 'UTF8' TEMPLATE template0"));
    } else {
        m_database = m_dir.filePath(QStringLiteral("rv.db"));
    }
}

ScratchDatabase::~ScratchDatabase()
{
    if (m_kind == "pg") {
        // An exception leaving a destructor would end the process, so a failed drop just leaves
        // the database behind.
        try {
            // FORCE ends sessions still connected, which would otherwise block the drop.
            adminExec(QStringLiteral("DROP DATABASE IF EXISTS ") + m_database + QStringLiteral(" WITH (FORCE)"));
        } catch (...) {
        }
    }
}

void ScratchDatabase::open(data::Connection &cn) const
{
    if (m_kind == "pg")
        cn.openDriver(QStringLiteral("QPSQL"), m_database, m_host, m_port, m_user);
    else
        cn.openDriver(QStringLiteral("QSQLITE"), m_database);
}

} // namespace rv::test
