/*
 * Works on the libpq connection that Qt's PostgreSQL driver holds, turning raw results and errors
 * into the forms RV gets through Qt. The connection comes from handle and is tested with idle;
 * once a query is sent, await blocks until libpq has the answer, which rows, append or error then
 * converts. Input read here bypasses the driver, so notifications that came with it are passed on
 * by handOnNotifications. No PGresult is cleared here and no connection closed.
 */
#include "data/pg_wire.h"

#include "app/logs.h"

#include <QAtomicInt>
#include <QDateTime>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QTime>
#include <QVariant>

#include <libpq-fe.h>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <poll.h>
#endif

namespace rv::data::pg {

PGconn *handle(const QSqlDatabase &db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    // The cast below reads the variant's raw storage, so the type name must match first; both
    // spellings name the same pointer type.
    if (!handle.isValid()
        || (qstrcmp(handle.typeName(), "PGconn*") != 0 && qstrcmp(handle.typeName(), "pg_conn*") != 0))
        return nullptr;
    return *static_cast<PGconn *const *>(handle.data());
}

// A value as the rest of RV reads it through Qt's driver: the driver's QVariant, as text.
namespace {
QString pgValueText(Oid type, const char *value, int length)
{
    const QString text = QString::fromUtf8(value, length);
    switch (type) {
    case 16: // bool
        return QVariant(text == QLatin1String("t")).toString();
    case 700: // float4
    case 701: // float8
    case 1700: { // numeric: the driver's default precision policy reads it as a double
        bool ok = false;
        // Numeric "1.50" comes out as "1.5", and digits beyond a double's precision are lost; text
        // that does not parse is kept as it came.
        const double d = text.toDouble(&ok);
        return ok ? QVariant(d).toString() : text;
    }
    case 1083: // time
        return QVariant(QTime::fromString(text, Qt::ISODate)).toString();
    case 1114: // timestamp
        return QVariant(QDateTime::fromString(text, Qt::ISODate)).toString();
    case 1184: { // timestamptz, shown in this machine's time as the driver does
        QString t = text;
        const qsizetype n = t.size();
        // The server shortens whole-hour offsets: "12:00:00+08" becomes "12:00:00+08:00", while
        // "+05:30" has a colon at this place and stays as it is.
        if (n > 3 && (t.at(n - 3) == QLatin1Char('+') || t.at(n - 3) == QLatin1Char('-')))
            t += QLatin1String(":00");
        return QVariant(QDateTime::fromString(t, Qt::ISODate).toLocalTime()).toString();
    }
    case 17: { // bytea
        size_t n = 0;
        unsigned char *raw = PQunescapeBytea(reinterpret_cast<const unsigned char *>(value), &n);
        // The byte array copies the data, so libpq's buffer can be freed straight after.
        const QByteArray bytes(reinterpret_cast<const char *>(raw), static_cast<qsizetype>(n));
        PQfreemem(raw);
        return QVariant(bytes).toString();
    }
    default:
        return text;
    }
}

} // namespace

Recordset rows(const PGresult *r)
{
    const int columns = PQnfields(r), count = PQntuples(r);
    QStringList fields;
    fields.reserve(columns);
    for (int c = 0; c < columns; ++c)
        fields << QString::fromUtf8(PQfname(r, c));
    QList<QStringList> rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i) {
        QStringList row;
        row.reserve(columns);
        for (int c = 0; c < columns; ++c)
            row << (PQgetisnull(r, i, c) ? QString()
                                         : pgValueText(PQftype(r, c), PQgetvalue(r, i, c), PQgetlength(r, i, c)));
        rows << row;
    }
    return Recordset(fields, rows);
}

Recordset append(const Recordset &before, const PGresult *r)
{
    if (!before.isOpen())
        return rows(r);
    // A copy, so before stays unchanged; its field names are kept and those of r are ignored.
    QList<QStringList> all = before.rows();
    all += rows(r).rows();
    return Recordset(before.fields(), all);
}

QSqlError error(PGconn *c, const PGresult *r)
{
    const bool gone = PQstatus(c) == CONNECTION_BAD;
    QString text = QString::fromUtf8(r ? PQresultErrorMessage(r) : PQerrorMessage(c)).trimmed();
    if (text.isEmpty())
        text = QString::fromUtf8(PQerrorMessage(c)).trimmed();
    const QString state = r ? QString::fromLatin1(PQresultErrorField(r, PG_DIAG_SQLSTATE)) : QString();
    return QSqlError(QStringLiteral("QPSQL: Unable to create query"), text,
                     gone ? QSqlError::ConnectionError : QSqlError::StatementError, state);
}

QString reported(const QSqlDatabase &db, const char *name)
{
    PGconn *c = handle(db);
    const char *v = c ? PQparameterStatus(c, name) : nullptr;
    return v ? QString::fromUtf8(v) : QString();
}

bool idle(PGconn *c)
{
    // An open transaction between statements still counts as idle.
    return c && PQstatus(c) == CONNECTION_OK && !PQisBusy(c) && PQtransactionStatus(c) != PQTRANS_ACTIVE
           && PQpipelineStatus(c) == PQ_PIPELINE_OFF;
}

bool await(PGconn *c, const std::function<void(bool)> &notice, int noticeMs, bool &told)
{
#ifdef Q_OS_UNIX
    QElapsedTimer waited;
    waited.start();
    while (PQisBusy(c)) {
        // With noticeMs 3000 and 1200 ms gone, poll waits 1800 ms, then 1000 ms a round once told.
        // The floor of 0 matters because a negative timeout makes poll wait without limit.
        const int timeout = !notice ? -1 : static_cast<int>(qMax<qint64>(0, told ? 1000 : noticeMs - waited.elapsed()));
        pollfd p{PQsocket(c), POLLIN, 0};
        const int n = p.fd < 0 ? -1 : ::poll(&p, 1, timeout);
        if (n < 0 && errno == EINTR)
            continue;
        // Readable input must be consumed here, or PQisBusy would stay true and the loop would
        // spin.
        if (n < 0 || (n > 0 && !PQconsumeInput(c)))
            return false;
        if (n == 0 && notice) {
            told = true;
            notice(true);
        }
    }
    return true;
#else
    Q_UNUSED(notice);
    Q_UNUSED(noticeMs);
    Q_UNUSED(told);
    // Reads what has arrived without waiting; any blocking falls to the later PQgetResult, and
    // notice is not called.
    return PQconsumeInput(c) != 0;
#endif
}

void handOnNotifications(QSqlDriver *d)
{
    // The slot is the driver's private one, found by name: a Qt without it must not leave the
    // board deaf to other workstations without a word.
    if (d && !d->subscribedToNotifications().isEmpty()
        && !QMetaObject::invokeMethod(d, "_q_handleNotification", Qt::QueuedConnection)) {
        // Only the first failure swaps 0 for 1, so the message is logged once per process.
        static QAtomicInt logged;
        if (logged.testAndSetRelaxed(0, 1))
            app::WriteLog(
                QStringLiteral("資料庫通知無法轉交(_q_handleNotification)：其他工作站的異動改由定時檢查更新"));
    }
}

} // namespace rv::data::pg
