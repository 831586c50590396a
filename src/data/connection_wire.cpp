// How statements travel: one at a time on libpq's socket where a wait is told, and several that
// do not wait on each other's answers in one round trip.
#include "data/connection.h"

#include "data/link_state.h"
#include "data/pg_wire.h"

#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlRecord>

#include <libpq-fe.h>
#include <utility>

namespace rv::data {

namespace {
bool failed(ExecStatusType st)
{
    return st == PGRES_FATAL_ERROR || st == PGRES_BAD_RESPONSE || st == PGRES_NONFATAL_ERROR;
}

bool isCommit(const QString &sql) { return sql.trimmed().compare(QLatin1String("COMMIT"), Qt::CaseInsensitive) == 0; }

// A COMMIT of a transaction the server had already aborted answers ROLLBACK.
bool commitRefused(const PGresult *r, const QString &sql)
{
    return qstrcmp(PQcmdStatus(const_cast<PGresult *>(r)), "ROLLBACK") == 0 && isCommit(sql);
}

QSqlError rolledBack()
{
    return QSqlError(QStringLiteral("QPSQL: Could not commit transaction"),
                     QStringLiteral("The transaction was rolled back by the server"), QSqlError::TransactionError,
                     QStringLiteral("40000"));
}
} // namespace

// The board has one thread, and Qt's driver waits for an answer inside libpq where nothing else
// can run. Any statement may wait on the server (every commit waits for a synchronous standby,
// a read that commits by itself too), so where a wait notice is installed the statements are
// sent here instead, on the driver's own libpq connection, and the answer awaited on its socket,
// so that a long wait can be told on the screen while it lasts. No event is processed meanwhile:
// a click or a timer cannot start anything in the middle of the statement. NotUsed when the
// driver's connection is not free for it (Qt's driver still reading a result): the caller then
// runs the statement through the driver as usual. A statement inside a transaction that reads
// rows goes through the driver: it commits nothing, so it waits on no standby.
Connection::Watched Connection::watchedExec(const QString &sql, long long *affected, QSqlError *error, Recordset *rows)
{
    if (!m_serverWaitNotice || !m_dialect.isPostgres())
        return Watched::NotUsed;
    PGconn *c = pg::handle(m_db);
    if (!pg::idle(c))
        return Watched::NotUsed;
    if (!PQsendQuery(c, sql.toUtf8().constData())) {
        *error = pg::error(c, nullptr);
        return Watched::Failed;
    }
    bool told = false;
    pg::await(c, m_serverWaitNotice, kServerWaitNoticeMs, told); // a failed socket: PQgetResult says how
    Watched out = Watched::Done;
    while (PGresult *r = PQgetResult(c)) {
        const ExecStatusType st = PQresultStatus(r);
        if (failed(st)) {
            if (out == Watched::Done)
                *error = pg::error(c, r);
            out = Watched::Failed;
        } else if (out == Watched::Done) {
            if (st != PGRES_SINGLE_TUPLE)
                *affected = QByteArray(PQcmdTuples(r)).toLongLong(); // the last statement's, as the driver counts
            if (rows && (st == PGRES_TUPLES_OK || st == PGRES_SINGLE_TUPLE))
                *rows = pg::append(*rows, r);
            if (commitRefused(r, sql)) {
                *error = rolledBack();
                out = Watched::Failed;
            }
        }
        PQclear(r);
        if (PQstatus(c) == CONNECTION_BAD)
            break;
    }
    if (out == Watched::Failed && !error->isValid())
        *error = pg::error(c, nullptr);
    if (told)
        m_serverWaitNotice(false);
    pg::handOnNotifications(m_db.driver());
    return out;
}

QList<BatchAnswer> Connection::Batch(const QStringList &statements)
{
    m_ahead.clear();
    if (statements.isEmpty())
        return {};
    record(statements.first(), m_riders.isEmpty());
    for (qsizetype i = 1; i < statements.size(); ++i)
        record(statements.at(i), false);
    if (m_lost)
        raiseLost();
    ensureOpen();
    QList<BatchAnswer> answers;
    if (m_dialect.isPostgres() && !m_riders.isEmpty()) {
        // Taken off before anything is sent: once sent, a failure leaves a transaction to roll back.
        const QStringList riders = std::exchange(m_riders, {});
        QList<BatchAnswer> all;
        if (batchPipelined(riders + statements, all))
            return all.mid(riders.size());
        sendRiders(riders);
    }
    if (m_dialect.isPostgres() && batchPipelined(statements, answers))
        return answers;
    if (m_dialect.isSqlServer() && m_db.driver() && m_db.driver()->hasFeature(QSqlDriver::MultipleResultSets))
        return batchTsql(statements);
    return batchInTurn(statements);
}

// In-process (SQLite), or a driver that cannot send them together: each in turn, counted as
// the one round trip the batch is on a server.
QList<BatchAnswer> Connection::batchInTurn(const QStringList &statements)
{
    // A batch is all or nothing as on a server: what ran before a failure is undone with it.
    const bool keep = m_dialect.isSQLite() && rawExec(QStringLiteral("SAVEPOINT rv_batch"));
    try {
        QList<BatchAnswer> answers = inTurn(statements);
        if (keep)
            rawExec(QStringLiteral("RELEASE rv_batch"));
        return answers;
    } catch (...) {
        if (keep && isOpen()) {
            rawExec(QStringLiteral("ROLLBACK TO rv_batch"));
            rawExec(QStringLiteral("RELEASE rv_batch"));
        }
        throw;
    }
}

QList<BatchAnswer> Connection::inTurn(const QStringList &statements)
{
    QList<BatchAnswer> answers;
    answers.reserve(statements.size());
    for (const QString &sql : statements) {
        QSqlQuery q(m_db);
        q.setForwardOnly(true);
        if (!q.exec(sql))
            raise(q.lastError(), sql);
        BatchAnswer a;
        a.affected = q.isSelect() ? 0 : q.numRowsAffected();
        const QSqlRecord rec = q.record();
        QStringList fields;
        for (int i = 0; i < rec.count(); ++i)
            fields << rec.fieldName(i);
        QList<QStringList> rows;
        while (q.isSelect() && q.next()) {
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
        a.rows = Recordset(fields, rows);
        answers << a;
    }
    return answers;
}

// libpq's pipeline on the driver's connection: every statement keeps its own text and its own
// answer, and they cost one round trip together. With one sync at the end they are one implicit
// transaction: the first failure ends them all. With a sync after each (apart), each stands
// alone. False (nothing sent) when the connection is not free for it.
bool Connection::pipeline(const QStringList &statements, bool apart, QList<PipedAnswer> &out)
{
    PGconn *c = pg::handle(m_db);
    if (!pg::idle(c) || !PQenterPipelineMode(c))
        return false;
    out.clear();
    QSqlError sendError;
    qsizetype sent = 0, syncs = 0;
    for (const QString &sql : statements) {
        if (!PQsendQueryParams(c, sql.toUtf8().constData(), 0, nullptr, nullptr, nullptr, nullptr, 0)) {
            sendError = pg::error(c, nullptr);
            break;
        }
        ++sent;
        if (apart && PQpipelineSync(c))
            ++syncs;
    }
    if (!apart && PQpipelineSync(c))
        ++syncs;
    bool told = false;
    const auto next = [&] {
        return PQstatus(c) != CONNECTION_BAD && pg::await(c, m_serverWaitNotice, kServerWaitNoticeMs, told);
    };
    // Answers come in order: each statement's results, then a null; a sync's own result.
    for (qsizetype i = 0; i < sent && next(); ++i) {
        PipedAnswer a;
        while (PGresult *r = PQgetResult(c)) {
            const ExecStatusType st = PQresultStatus(r);
            if (failed(st)) {
                if (!a.error.isValid())
                    a.error = pg::error(c, r);
            } else if (st == PGRES_PIPELINE_ABORTED) {
                a.aborted = true;
            } else {
                if (st != PGRES_SINGLE_TUPLE)
                    a.answer.affected = QByteArray(PQcmdTuples(r)).toLongLong();
                if (st == PGRES_TUPLES_OK || st == PGRES_SINGLE_TUPLE)
                    a.answer.rows = pg::append(a.answer.rows, r);
                if (commitRefused(r, statements.at(i)))
                    a.error = rolledBack();
            }
            PQclear(r);
            if (!next())
                break;
        }
        out << a;
        if (!apart)
            continue;
        // This statement's sync.
        for (int gaps = 0; gaps < 2 && next();) {
            PGresult *r = PQgetResult(c);
            if (!r) {
                ++gaps;
                continue;
            }
            const bool sync = PQresultStatus(r) == PGRES_PIPELINE_SYNC;
            PQclear(r);
            if (sync) {
                --syncs;
                break;
            }
        }
    }
    for (; syncs > 0 && next(); --syncs) {
        for (int gaps = 0; gaps < 2 && next();) {
            PGresult *r = PQgetResult(c);
            if (!r) {
                ++gaps;
                continue;
            }
            const bool sync = PQresultStatus(r) == PGRES_PIPELINE_SYNC;
            PQclear(r);
            if (sync)
                break;
        }
    }
    const bool gone = PQstatus(c) == CONNECTION_BAD;
    PQexitPipelineMode(c);
    if (told)
        m_serverWaitNotice(false);
    pg::handOnNotifications(m_db.driver());
    // What was not answered failed with the connection (or with the send).
    const QSqlError lost = sendError.isValid() ? sendError : pg::error(c, nullptr);
    while (out.size() < statements.size()) {
        PipedAnswer a;
        if (gone || sendError.isValid())
            a.error = lost;
        else
            a.aborted = true;
        out << a;
    }
    if (gone)
        for (PipedAnswer &a : out)
            if (!a.error.isValid() && a.aborted)
                a.error = lost;
    return true;
}

bool Connection::batchPipelined(const QStringList &statements, QList<BatchAnswer> &answers)
{
    QList<PipedAnswer> piped;
    if (!pipeline(statements, false, piped))
        return false;
    for (qsizetype i = 0; i < piped.size(); ++i) {
        if (piped.at(i).error.isValid())
            raise(piped.at(i).error, statements.at(i));
        answers << piped.at(i).answer;
    }
    return true;
}

// The transaction's BEGIN goes out in front of its first statement, in one pipeline.
bool Connection::ride(const QString &sql, BatchAnswer *answer)
{
    if (m_riders.isEmpty())
        return false;
    // Taken off before anything is sent: once sent, a failure leaves a transaction to roll back.
    const QStringList riders = std::exchange(m_riders, {});
    QList<BatchAnswer> answers;
    if (!batchPipelined(QStringList(riders) << sql, answers)) {
        sendRiders(riders);
        return false;
    }
    if (answer)
        *answer = answers.last();
    return true;
}

// The driver's connection was not free for a pipeline: the BEGIN goes alone, as one text.
void Connection::sendRiders(const QStringList &riders)
{
    const QString sql = riders.join(QStringLiteral("; "));
    QSqlError error;
    if (!rawExec(sql, &error))
        raise(error, sql);
}

// The COMMIT and the reads that follow it in one round trip; the reads wait for their Opens.
void Connection::commitWithReads()
{
    const QStringList reads = std::exchange(m_afterCommit, {});
    const QString commitSql = QStringLiteral("COMMIT");
    QList<PipedAnswer> piped;
    if (reads.isEmpty() || !pipeline(QStringList(commitSql) << reads, true, piped)) {
        long long affected = 0;
        QSqlError error;
        const Watched w = watchedExec(commitSql, &affected, &error);
        if (w == Watched::Failed)
            raise(error, commitSql);
        if (w == Watched::NotUsed && !m_db.commit())
            raise(m_db.lastError(), commitSql);
        return;
    }
    for (const QString &r : reads)
        record(r, false);
    if (piped.first().error.isValid())
        raise(piped.first().error, commitSql);
    m_ahead.clear();
    m_aheadAge.start();
    for (qsizetype i = 1; i < piped.size(); ++i)
        if (!piped.at(i).error.isValid() && !piped.at(i).aborted)
            m_ahead.insert(reads.at(i - 1),
                           piped.at(i).answer.rows.isOpen() ? piped.at(i).answer.rows : Recordset(QStringList(), {}));
}

void Connection::prefetch(const QStringList &wanted)
{
    // Answers already here for the same texts (brought by a COMMIT) are kept, not asked again.
    QHash<QString, Recordset> kept;
    QStringList reads;
    if (!aheadFresh())
        m_ahead.clear();
    for (const QString &sql : wanted) {
        if (auto it = m_ahead.constFind(sql); it != m_ahead.constEnd())
            kept.insert(sql, it.value());
        else
            reads << sql;
    }
    m_ahead = kept;
    if (reads.isEmpty() || !m_dialect.isPostgres() || m_lost || m_txDepth > 0 || !isOpen())
        return;
    QList<PipedAnswer> piped;
    if (!pipeline(reads, true, piped))
        return;
    // Answers kept from before keep their age; the new ones are taken as old as those.
    if (kept.isEmpty())
        m_aheadAge.start();
    record(reads.first());
    for (qsizetype i = 1; i < reads.size(); ++i)
        record(reads.at(i), false);
    for (qsizetype i = 0; i < piped.size(); ++i) {
        if (IsLinkLost(m_dialect.driver, piped.at(i).error)) {
            m_ahead.clear();
            markLost(piped.at(i).error.text().trimmed());
            return;
        }
        // A read that failed here runs again when asked for, and fails there as it would have.
        if (!piped.at(i).error.isValid() && !piped.at(i).aborted)
            m_ahead.insert(reads.at(i),
                           piped.at(i).answer.rows.isOpen() ? piped.at(i).answer.rows : Recordset(QStringList(), {}));
    }
}

// SQL Server: one T-SQL batch, its results read one by one (a statement that changes rows
// answers with its count, a read with its rows). NOCOUNT is off for it: a session that has it on
// would answer a write with nothing, and every answer after it would belong to the wrong
// statement.
QList<BatchAnswer> Connection::batchTsql(const QStringList &statements)
{
    const QString sql = QStringLiteral("SET NOCOUNT OFF;\n") + statements.join(QStringLiteral(";\n"));
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    if (!q.exec(sql))
        raise(q.lastError(), sql);
    QList<BatchAnswer> answers;
    do {
        BatchAnswer a;
        if (q.isSelect()) {
            const QSqlRecord rec = q.record();
            QStringList fields;
            for (int i = 0; i < rec.count(); ++i)
                fields << rec.fieldName(i);
            QList<QStringList> rows;
            while (q.next()) {
                QStringList row;
                for (int i = 0; i < rec.count(); ++i)
                    row << (q.value(i).isNull() ? QString() : q.value(i).toString());
                rows << row;
            }
            a.rows = Recordset(fields, rows);
        } else {
            a.affected = q.numRowsAffected();
        }
        answers << a;
    } while (answers.size() < statements.size() && q.nextResult());
    if (q.lastError().isValid())
        raise(q.lastError(), sql);
    while (answers.size() < statements.size())
        answers << BatchAnswer{};
    return answers;
}

} // namespace rv::data
