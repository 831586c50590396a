#pragma once
#include <QDateTime>
#include <QSqlError>
#include <QString>

namespace rv::data {

// Whether a failed statement or open means that the database itself is out of reach (the server
// stopped, restarted or cannot be reached, the socket closed, the SQLite file gone, unreadable or
// no longer a database), as opposed to an error of the statement. Reopening the connection is
// the only cure for the first kind; a busy or locked SQLite database is neither: the driver
// waits its busy time-out and a statement that still fails is an ordinary error.
// driver: QPSQL, QSQLITE, QODBC.
bool IsLinkLost(const QString &driver, const QSqlError &error);
// Whether a failed statement was refused because the server takes no writes (PostgreSQL's
// read_only_sql_transaction, 25006: a standby, or a session held read-only).
bool IsReadOnlyRefusal(const QString &driver, const QSqlError &error);

// Why a PostgreSQL server that was reached turned a connection down, in the operator's words:
// the reasons DescribePgFailure knows, or, for one it does not know, the server's own message (a
// "FATAL:" the server sent: it answered, so this is no outage that waiting cures). "" when no
// server answered (out of reach, starting up, full) or nothing says why. driverText: the
// driver's text of the failed open.
QString PgRefusal(const QString &driverText);

// When to try the next reconnect: 1, 2 and 4 seconds after the loss and after each failed
// attempt, then every 5 seconds for as long as the outage lasts.
class ReconnectPlan final {
public:
    static constexpr int kFirstDelaySeconds = 1;
    static constexpr int kMaxDelaySeconds = 5;

    // The link was found lost at now.
    void start(const QDateTime &now);
    bool due(const QDateTime &now) const { return !m_next.isValid() || now >= m_next; }
    // An attempt at now failed: the next one waits twice as long, up to the bound.
    void failed(const QDateTime &now);
    int delaySeconds() const { return m_delay; }

private:
    int m_delay = kFirstDelaySeconds;
    QDateTime m_next;
};

} // namespace rv::data
