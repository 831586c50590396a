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
    };
    return conflicts.contains(state.trimmed());
}

bool IsConflict(std::exception_ptr e)
{
    try {
        std::rethrow_exception(e);
    } catch (const DbError &err) {
        return IsConflict(err.state());
    } catch (...) {
        return false;
    }
}

QString BusyMessage() { return QStringLiteral("其他工作站正在異動相同的資料，請稍後再試"); }

BusyError::BusyError() : app::RvError(-2147217871, BusyMessage()) {}

void ConflictPause(int attempt)
{
    const int ceiling = 20 * attempt * attempt;   // 80, 180, 320 ... ms
    platform::SleepMs(5 + static_cast<int>(QRandomGenerator::global()->bounded(ceiling)));
}

} // namespace rv::data
