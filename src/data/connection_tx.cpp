// Transactions, and the names of the command they carry for the booking history.
#include "data/connection.h"

#include "app/shared_values.h"
#include "app/text_helpers.h"

#include <QSqlError>
#include <QSqlQuery>

#include <memory>
#include <unordered_map>

namespace rv::data {

namespace {

// SQLite: the two statements around every command of RV that names itself (see tellCommand),
// prepared once per open connection: a statement prepared anew each time costs about as much as
// the history row it serves. Kept here, by connection, and dropped before the connection closes.
struct CommandQueries {
    std::unique_ptr<QSqlQuery> tell, untell;
};

std::unordered_map<const Connection *, CommandQueries> &commandQueries()
{
    static std::unordered_map<const Connection *, CommandQueries> all;
    return all;
}

CommandQueries &queries(const Connection *cn) { return commandQueries()[cn]; }

} // namespace

namespace detail {
void dropCommandQueries(const Connection *cn) { commandQueries().erase(cn); }
} // namespace detail

QStringList Connection::commandSettings(const QString &kind)
{
    const auto &g = app::G();
    return {QStringLiteral("set_config('rv.station', %1, true)").arg(app::SQLStr(g.gsPOSID)),
            QStringLiteral("set_config('rv.user', %1, true)").arg(app::SQLStr(g.gsUserID)),
            QStringLiteral("set_config('rv.kind', %1, true)").arg(app::SQLStr(kind))};
}

// Outside the trace: these statements are the history's bookkeeping, not the command's own.
void Connection::tellCommand(const QString &kind)
{
    const auto &g = app::G();
    QSqlError error;
    QString sql;
    if (m_dialect.isPostgres()) {
        // Transaction-local settings: they end with the transaction, whichever way it ends.
        sql = QStringLiteral("Select ") + commandSettings(kind).join(QStringLiteral(", "));
    } else if (m_dialect.isSQLite()) {
        // Writers are serialised, so the one row the triggers read is this transaction's command;
        // it is emptied again before the commit, and a rollback takes it away.
        if (!m_hasCommandTable) {
            QSqlQuery q(m_db);
            m_hasCommandTable = q.exec(QStringLiteral("Select name From sqlite_master Where name = 'rv_histctx'"))
                                && q.next();
        }
        if (!m_hasCommandTable)
            return;
        sql = QStringLiteral("Insert Into rv_histctx (Station, UserID, Kind) Values (?, ?, ?)");
        std::unique_ptr<QSqlQuery> &q = queries(this).tell;
        if (!q) {
            q = std::make_unique<QSqlQuery>(m_db);
            if (!q->prepare(sql)) {
                error = q->lastError();
                q.reset();
                raise(error, sql);
            }
        }
        q->bindValue(0, g.gsPOSID);
        q->bindValue(1, g.gsUserID);
        q->bindValue(2, kind);
        const bool done = q->exec();
        error = q->lastError();
        q->finish();
        if (!done)
            raise(error, sql);
        m_commandTold = true;
        return;
    } else {
        return;
    }
    if (!m_riders.isEmpty()) {
        m_riders << sql; // goes out with the BEGIN still waiting for its first statement
        m_commandTold = true;
        return;
    }
    if (!rawExec(sql, &error))
        raise(error, sql);
    m_commandTold = true;
}

void Connection::begin(const QString &commandKind)
{
    m_ahead.clear();
    if (m_txDepth > 0) {
        ++m_txDepth;
        // Nested: the outer transaction decides, but a command inside one that named none still
        // names itself.
        if (!commandKind.isEmpty() && !m_commandTold)
            tellCommand(commandKind);
        return;
    }
    // The depth counts only a transaction that really began: a BEGIN that failed (a busy lock
    // past its time-out, a lost link) must not make the next one look nested.
    if (m_dialect.isSQLite()) {
        Execute(QStringLiteral("BEGIN IMMEDIATE"));
    } else if (m_dialect.isPostgres()) {
        if (m_lost)
            raiseLost();
        ensureOpen();
        record(QStringLiteral("BEGIN"));
        // One round trip: the BEGIN, the lock wait of its statements and the command's names,
        // all transaction-local, so they end with it whichever way it ends.
        QStringList settings;
        if (m_lockWaitSliceMs > 0)
            settings << QStringLiteral("set_config('lock_timeout', '%1ms', true)").arg(m_lockWaitSliceMs);
        if (!commandKind.isEmpty())
            settings << commandSettings(commandKind);
        // They go out with the transaction's first statement (a failed setting then fails that
        // statement, and the transaction is rolled back as after any failure).
        m_riders = QStringList{QStringLiteral("BEGIN")};
        if (!settings.isEmpty())
            m_riders << QStringLiteral("Select ") + settings.join(QStringLiteral(", "));
        m_txDepth = 1;
        m_commandTold = !commandKind.isEmpty();
        return;
    } else {
        if (m_lost)
            raiseLost();
        ensureOpen();
        record(QStringLiteral("BEGIN"));
        if (!m_db.transaction())
            raise(m_db.lastError(), QStringLiteral("BEGIN"));
    }
    m_txDepth = 1;
    m_commandTold = false;
    if (!commandKind.isEmpty()) {
        try {
            tellCommand(commandKind);
        } catch (...) {
            rollback();
            throw;
        }
    }
}

void Connection::commit()
{
    if (m_txDepth == 0 || --m_txDepth > 0)
        return;
    try {
        if (m_dialect.isSQLite()) {
            if (m_commandTold) {
                m_commandTold = false;
                const QString sql = QStringLiteral("Delete From rv_histctx");
                std::unique_ptr<QSqlQuery> &q = queries(this).untell;
                if (!q) {
                    q = std::make_unique<QSqlQuery>(m_db);
                    if (!q->prepare(sql)) {
                        const QSqlError error = q->lastError();
                        q.reset();
                        raise(error, sql);
                    }
                }
                const bool done = q->exec();
                const QSqlError error = q->lastError();
                q->finish();
                if (!done)
                    raise(error, sql);
            }
            Execute(QStringLiteral("COMMIT"));
        } else {
            if (m_lost)
                raiseLost();
            ensureOpen();
            if (!m_riders.isEmpty()) {
                // Nothing was sent: there is nothing to commit, and the round trip the BEGIN was
                // counted for never happened.
                m_riders.clear();
                m_afterCommit.clear();
                --m_roundTrips;
                m_commandTold = false;
                return;
            }
            record(QStringLiteral("COMMIT"));
            if (m_dialect.isPostgres()) {
                commitWithReads();
                return;
            }
            long long affected = 0;
            QSqlError error;
            const Watched w = watchedExec(QStringLiteral("COMMIT"), &affected, &error);
            if (w == Watched::Failed)
                raise(error, QStringLiteral("COMMIT"));
            if (w == Watched::NotUsed && !m_db.commit())
                raise(m_db.lastError(), QStringLiteral("COMMIT"));
        }
    } catch (...) {
        // A commit that failed (SQLite still busy past its time-out) leaves the transaction open:
        // it is rolled back, so nothing of it is written later by accident.
        if (!m_lost) {
            m_txDepth = 1;
            rollback();
        }
        throw;
    }
}

void Connection::rollback()
{
    if (m_txDepth == 0)
        return;
    m_txDepth = 0;
    m_commandTold = false;
    m_afterCommit.clear();
    if (!m_riders.isEmpty()) {
        m_riders.clear(); // never sent: nothing to undo
        return;
    }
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

} // namespace rv::data
