/*
 * Decides which database errors are worth running again, and supplies the pauses, waiting notice
 * and busy error that RunRetried uses. RunRetried asks IsConflict first and IsLockWait second, and
 * counts the two kinds apart, so a lock-wait state must also be in the conflict list to be
 * retried. WaitSlice shortens the connection's lock wait for the length of one run and announces
 * the waiting at most once.
 */
#include "data/retry.h"
#include "platform/system.h"

#include <QRandomGenerator>

namespace rv::data {

bool IsConflict(const QString &state)
{
    static const QStringList conflicts{
        QStringLiteral("40P01"),   // PostgreSQL: deadlock detected
        QStringLiteral("40001"),   // serialization failure (PostgreSQL, SQL Server over ODBC)
        QStringLiteral("1205"),    // SQL Server: chosen as deadlock victim
        QStringLiteral("5"),       // SQLite: database is busy
        QStringLiteral("6"),       // SQLite: a table is locked
        QStringLiteral("55P03"),   // PostgreSQL: a lock not free within lock_timeout
    };
    return conflicts.contains(state.trimmed());
}

bool IsConflict(std::exception_ptr e)
{
    // Rethrowing is the way to look at the type inside an exception_ptr; anything but a DbError is
    // no conflict.
    try {
        std::rethrow_exception(e);
    } catch (const DbError &err) {
        return IsConflict(err.state());
    } catch (...) {
        return false;
    }
}

bool IsLockWait(std::exception_ptr e)
{
    try {
        std::rethrow_exception(e);
    } catch (const DbError &err) {
        const QString state = err.state().trimmed();
        return state == QLatin1String("55P03") || state == QLatin1String("5") || state == QLatin1String("6");
    } catch (...) {
        return false;
    }
}

QString WaitingMessage() { return QStringLiteral("其他工作站正在異動相同的資料，等待中…"); }

namespace {
std::function<void(bool)> &waitNotice()
{
    static std::function<void(bool)> notice;
    return notice;
}
} // namespace

void SetWaitNotice(std::function<void(bool)> notice) { waitNotice() = std::move(notice); }

namespace detail {
WaitSlice::WaitSlice(Connection &cn, bool on) : m_cn(cn), m_on(on)
{
    if (m_on)
        m_cn.setLockWaitSlice(kLockWaitSliceMs);
}

WaitSlice::~WaitSlice()
{
    if (m_on)
        m_cn.setLockWaitSlice(0);
    // m_shown pairs this false with the true sent by waiting().
    if (m_shown && waitNotice())
        waitNotice()(false);
}

void WaitSlice::waiting()
{
    if (m_shown)
        return;
    m_shown = true;
    if (waitNotice())
        waitNotice()(true);
}
} // namespace detail

QString BusyMessage() { return QStringLiteral("其他工作站正在異動相同的資料，請稍後再試"); }

BusyError::BusyError() : app::RvError(-2147217871, BusyMessage()) {}

void ConflictPause(int attempt)
{
    // Gives 5 to 24 ms; a lock wait has already spent its slice, so little more is needed. Attempt
    // 2 below gives 5 to 84 ms.
    if (attempt <= 1) {
        platform::SleepMs(5 + static_cast<int>(QRandomGenerator::global()->bounded(20)));
        return;
    }
    const int ceiling = 20 * attempt * attempt;   // 80, 180, 320 ... ms
    platform::SleepMs(5 + static_cast<int>(QRandomGenerator::global()->bounded(ceiling)));
}

} // namespace rv::data
