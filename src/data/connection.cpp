#include "data/connection.h"
#include "app/error_trail.h"

#include <QAtomicInt>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace rv::data {
namespace {
QAtomicInt g_counter;

[[noreturn]] void raise(const QSqlError &e, const QString &sql)
{
    bool ok = false;
    long code = e.nativeErrorCode().toLong(&ok);
    if (!ok)
        code = -2147217900;   // the provider's generic "command failed" number
    QString text = e.text().trimmed();
    if (!sql.isEmpty())
        text += QStringLiteral(" [") + sql.simplified().left(500) + QLatin1Char(']');
    throw DbError(code, text, e.nativeErrorCode());
}
} // namespace

// The trace serves tests and diagnosis; a program that runs for days keeps only the recent part.
void Connection::record(const QString &sql)
{
    constexpr qsizetype kKeep = 5000;
    if (m_trace.size() >= kKeep)
        m_trace.remove(0, kKeep / 5);
    m_trace << sql;
}

Connection::Connection()
    : m_name(QStringLiteral("rv_cn_%1").arg(g_counter.fetchAndAddRelaxed(1)))
{
}

Connection::~Connection() { close(); }

bool Connection::openDriver(const QString &driver, const QString &database, const QString &host, int port,
                            const QString &user, const QString &password, const QString &options)
{
    close();
    m_db = QSqlDatabase::addDatabase(driver, m_name);
    m_db.setDatabaseName(database);
    if (!host.isEmpty())
        m_db.setHostName(host);
    if (port > 0)
        m_db.setPort(port);
    if (!user.isEmpty())
        m_db.setUserName(user);
    if (!password.isEmpty())
        m_db.setPassword(password);
    QString opts = options;
    if (driver == QLatin1String("QSQLITE") && !opts.contains(QLatin1String("QSQLITE_BUSY_TIMEOUT")))
        opts += (opts.isEmpty() ? QString() : QStringLiteral(";")) + QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000");
    if (driver == QLatin1String("QPSQL") && !opts.contains(QLatin1String("connect_timeout")))
        opts += (opts.isEmpty() ? QString() : QStringLiteral(";")) + QStringLiteral("connect_timeout=9");
    m_db.setConnectOptions(opts);
    m_dialect.driver = driver;
    if (driver == QLatin1String("QSQLITE"))
        m_dialect.engine = Engine::SQLite;
    else if (driver == QLatin1String("QPSQL"))
        m_dialect.engine = Engine::Postgres;
    if (!m_db.open())
        raise(m_db.lastError(), QString());
    if (driver == QLatin1String("QPSQL")) {
        // A backslash must not be able to end a quoted literal.
        Execute(QStringLiteral("SET standard_conforming_strings = on"));
    }
    if (driver == QLatin1String("QSQLITE"))
        Execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
    m_trace.clear();
    return true;
}

void Connection::close()
{
    if (m_db.isValid()) {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
    m_txDepth = 0;
}

bool Connection::isOpen() const { return m_db.isValid() && m_db.isOpen(); }

long long Connection::Execute(const QString &sql)
{
    record(sql);
    if (!isOpen())
        throw app::RvError(3704, QStringLiteral("Operation is not allowed when the object is closed."));
    QSqlQuery q(m_db);
    if (!q.exec(sql))
        raise(q.lastError(), sql);
    return q.numRowsAffected();
}

Recordset Connection::Open(const QString &sql)
{
    record(sql);
    if (!isOpen())
        throw app::RvError(3704, QStringLiteral("Operation is not allowed when the object is closed."));
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    if (!q.exec(sql))
        raise(q.lastError(), sql);
    const QSqlRecord rec = q.record();
    QStringList fields;
    fields.reserve(rec.count());
    for (int i = 0; i < rec.count(); ++i)
        fields << rec.fieldName(i);
    QList<QStringList> rows;
    while (q.next()) {
        QStringList row;
        row.reserve(rec.count());
        for (int i = 0; i < rec.count(); ++i) {
            const QVariant v = q.value(i);
            row << (v.isNull() ? QString() : v.toString());
        }
        rows << row;
    }
    if (q.lastError().isValid())
        raise(q.lastError(), sql);
    return Recordset(fields, rows);
}

void Connection::begin()
{
    if (m_txDepth++ > 0)
        return;   // nested: the outer transaction decides
    if (m_dialect.isSQLite())
        Execute(QStringLiteral("BEGIN IMMEDIATE"));
    else if (!m_db.transaction())
        raise(m_db.lastError(), QStringLiteral("BEGIN"));
    else
        record(QStringLiteral("BEGIN"));
}

void Connection::commit()
{
    if (m_txDepth == 0 || --m_txDepth > 0)
        return;
    if (m_dialect.isSQLite()) {
        Execute(QStringLiteral("COMMIT"));
    } else {
        record(QStringLiteral("COMMIT"));
        if (!m_db.commit())
            raise(m_db.lastError(), QStringLiteral("COMMIT"));
    }
}

void Connection::rollback()
{
    if (m_txDepth == 0)
        return;
    m_txDepth = 0;
    try {
        if (m_dialect.isSQLite()) {
            Execute(QStringLiteral("ROLLBACK"));
        } else {
            record(QStringLiteral("ROLLBACK"));
            m_db.rollback();
        }
    } catch (...) {
        // A failed rollback leaves nothing more to undo.
    }
}

Transaction::~Transaction()
{
    if (!m_done)
        m_cn.rollback();
}

void Transaction::commit()
{
    m_cn.commit();
    m_done = true;
}

Connection &gCN()
{
    static Connection cn;
    return cn;
}

} // namespace rv::data
