/*
 * Sorts Qt SQL errors into a lost link, a read-only refusal or an ordinary error, and times the
 * attempts to reconnect. IsLinkLost picks its test by driver name, since the evidence differs: an
 * SQLSTATE or message text for PostgreSQL, a numeric result code for SQLite, searched text for
 * ODBC. PgRefusal works from the text of a failed open instead. ReconnectPlan holds a delay and a
 * due time, takes the clock from its caller, and needs start at the loss and failed after each
 * failed attempt.
 */
#include "data/link_state.h"
#include "data/connection_string.h"

#include <QRegularExpression>

#include <algorithm>

namespace rv::data {
namespace {

// libpq's own texts for a connection that is gone or cannot be made.
const char *const kPgLostTexts[] = {
    "server closed the connection",
    "no connection to the server",
    "could not connect to server",
    "connection to server",
    "could not receive data from server",
    "could not send data to server",
    "terminating connection",
    "connection refused",
    "connection not open",
    "lost synchronization with server",
};

bool pgLost(const QSqlError &e)
{
    const QString state = e.nativeErrorCode().trimmed().toUpper();
    // Class 08: connection exception; 57P01..57P03: the server is shutting down, crashed or
    // does not accept connections yet.
    if (state.startsWith(QLatin1String("08")) || state == QLatin1String("57P01") || state == QLatin1String("57P02")
        || state == QLatin1String("57P03"))
        return true;
    // Any other SQLSTATE settles the matter before the texts are searched, so an ordinary error
    // whose message happens to say "connection refused" is not taken for a loss. Without a
    // five-character code only the texts can tell.
    if (!state.isEmpty() && state.size() == 5)
        return false;   // the server answered with the SQLSTATE of an ordinary error
    const QString text = (e.databaseText() + QLatin1Char(' ') + e.driverText()).toLower();
    return std::any_of(std::begin(kPgLostTexts), std::end(kPgLostTexts),
                       [&](const char *t) { return text.contains(QLatin1String(t)); });
}

bool sqliteLost(const QSqlError &e)
{
    bool ok = false;
    const int code = e.nativeErrorCode().toInt(&ok);
    if (!ok)
        return false;
    constexpr int kIoErr = 10, kCantOpen = 14, kNotADb = 26;
    constexpr int kReadOnlyDbMoved = 8 | (4 << 8);   // the file was renamed or deleted under us
    // The low byte is the primary result code, so extended codes count too: 266 & 0xff is 10, an
    // I/O error. The moved-file code is 8 + 1024 = 1032 and is compared whole, as a plain
    // read-only error (8) is no loss.
    switch (code & 0xff) {
    case kIoErr:
    case kCantOpen:
    case kNotADb:
        return true;
    default:
        return code == kReadOnlyDbMoved;
    }
}

bool odbcLost(const QSqlError &e)
{
    const QString text = (e.nativeErrorCode() + QLatin1Char(' ') + e.databaseText() + QLatin1Char(' ') + e.driverText());
    return text.contains(QLatin1String("08S01")) || text.contains(QLatin1String("08001"))
           || text.contains(QLatin1String("08003")) || text.contains(QLatin1String("Communication link failure"), Qt::CaseInsensitive);
}

} // namespace

bool IsLinkLost(const QString &driver, const QSqlError &error)
{
    if (!error.isValid())
        return false;
    if (driver == QLatin1String("QSQLITE"))
        return sqliteLost(error);
    if (driver == QLatin1String("QPSQL"))
        return error.type() == QSqlError::ConnectionError || pgLost(error);
    if (driver == QLatin1String("QODBC"))
        return odbcLost(error);
    // For another driver only Qt's error type is there to go by.
    return error.type() == QSqlError::ConnectionError;
}

bool IsReadOnlyRefusal(const QString &driver, const QSqlError &error)
{
    return driver == QLatin1String("QPSQL") && error.isValid() && error.nativeErrorCode().trimmed() == QLatin1String("25006");
}

QString PgRefusal(const QString &driverText)
{
    const PgFailure f = DescribePgFailure(driverText);
    if (f.kind == PgFailureKind::Refused)
        return f.reason;
    if (f.kind == PgFailureKind::OutOfReach)
        return QString();
    static const QRegularExpression fatal(QStringLiteral("FATAL:\\s*([^\\n]+)"));
    // The server's states that pass by themselves (starting, shutting down, recovering, full).
    static const QRegularExpression passing(QStringLiteral("^(?:the database system is|remaining connection slots|sorry, too many clients)"));
    const auto m = fatal.match(driverText);
    if (!m.hasMatch() || passing.match(m.captured(1)).hasMatch())
        return QString();
    return QStringLiteral("資料庫伺服器拒絕連線: ") + m.captured(1).trimmed();
}

void ReconnectPlan::start(const QDateTime &now)
{
    m_delay = kFirstDelaySeconds;
    m_next = now.addSecs(m_delay);
}

void ReconnectPlan::failed(const QDateTime &now)
{
    // Doubled, then capped: 1 gives 2, then 4, then min(8, 5) = 5, where it stays until start sets
    // it back to 1.
    m_delay = std::min(m_delay * 2, kMaxDelaySeconds);
    m_next = now.addSecs(m_delay);
}

} // namespace rv::data
