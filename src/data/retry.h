#pragma once
#include "data/connection.h"

#include <exception>

namespace rv::data {

// A transaction the server gave up on because another workstation held what it needed: a
// deadlock (PostgreSQL 40P01, SQL Server 1205), a serialization failure (40001), or SQLite's
// busy or locked database. Running the same transaction again from the start is safe.
bool IsConflict(const QString &state);
bool IsConflict(std::exception_ptr e);

// What the operator reads when a transaction kept being aborted by others' work.
QString BusyMessage();

// Thrown by RunRetried when every attempt was aborted; its description is BusyMessage().
class BusyError final : public app::RvError {
public:
    BusyError();
};

// How many times RunRetried runs a transaction before it gives up.
inline constexpr int kTransactionAttempts = 5;

// A short randomised pause before attempt `attempt` (2, 3, ...), so two workstations that
// collided do not collide again at once.
void ConflictPause(int attempt);

// Runs body, which opens, fills and commits its own transaction on cn (data::Transaction), and
// returns what body returns. When the server aborts it for a conflict, the transaction is rolled
// back and body runs again from the start, quietly; after kTransactionAttempts aborted attempts
// BusyError is thrown. Any other error is passed on unchanged. Inside an outer transaction there
// is nothing to restart from, so a conflict is passed on too.
template <class F>
auto RunRetried(Connection &cn, F &&body) -> decltype(body())
{
    const bool outer = cn.inTransaction();
    for (int attempt = 1;; ++attempt) {
        try {
            return body();
        } catch (...) {
            const std::exception_ptr e = std::current_exception();
            if (outer || !IsConflict(e))
                throw;
            cn.rollback();
            if (attempt >= kTransactionAttempts)
                throw BusyError();
        }
        ConflictPause(attempt + 1);
    }
}

} // namespace rv::data
