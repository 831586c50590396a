#pragma once
#include "data/connection.h"

#include <exception>
#include <functional>

namespace rv::data {

// A transaction the server gave up on because another workstation held what it needed: a
// deadlock (PostgreSQL 40P01, SQL Server 1205), a serialization failure (40001), or SQLite's
// busy or locked database. Running the same transaction again from the start is safe.
bool IsConflict(const QString &state);
bool IsConflict(std::exception_ptr e);
// A conflict that only says a lock was not free within the connection's wait slice (PostgreSQL
// 55P03, SQLite busy or locked): the other workstation is still at work, and waiting longer is
// the cure, not giving up.
bool IsLockWait(std::exception_ptr e);

// What the operator reads when a transaction kept being aborted by others' work.
QString BusyMessage();
// What the status line says while a transaction waits for another workstation.
QString WaitingMessage();

// Thrown by RunRetried when every attempt was aborted; its description is BusyMessage().
class BusyError final : public app::RvError {
public:
    BusyError();
};

// How many times RunRetried runs a transaction before it gives up: after deadlocks, and after
// lock waits of one slice each (kLockWaitSliceMs).
inline constexpr int kTransactionAttempts = 5;
inline constexpr int kLockWaitAttempts = 24;
inline constexpr int kLockWaitSliceMs = 500;

// A short randomised pause before attempt `attempt` (2, 3, ...), so two workstations that
// collided do not collide again at once.
void ConflictPause(int attempt);

// Who shows the operator that a command waits for another workstation (a busy cursor and a
// status text); called with true when the first lock wait of a transaction ran out, and with
// false when the transaction ends either way. The board installs it; without one, nothing shows.
void SetWaitNotice(std::function<void(bool waiting)> notice);

namespace detail {
// While RunRetried runs: the connection waits for a lock at most one slice at a time, so that
// a long wait is seen and shown instead of freezing the window; the notice is ended on exit.
class WaitSlice final {
public:
    WaitSlice(Connection &cn, bool on);
    ~WaitSlice();
    WaitSlice(const WaitSlice &) = delete;
    WaitSlice &operator=(const WaitSlice &) = delete;
    void waiting();

private:
    Connection &m_cn;
    bool m_on;
    bool m_shown = false;
};
} // namespace detail

// Runs body, which opens, fills and commits its own transaction on cn (data::Transaction), and
// returns what body returns. When the server aborts it for a conflict, the transaction is rolled
// back and body runs again from the start, quietly; a lock that is not free within a slice is
// waited for again, with the wait shown, up to kLockWaitAttempts slices. After
// kTransactionAttempts aborted attempts BusyError is thrown. Any other error is passed on
// unchanged. Inside an outer transaction there is nothing to restart from, so a conflict is
// passed on too.
template <class F>
auto RunRetried(Connection &cn, F &&body) -> decltype(body())
{
    const bool outer = cn.inTransaction();
    detail::WaitSlice slice(cn, !outer);
    int aborted = 0, waited = 0;
    for (;;) {
        try {
            return body();
        } catch (...) {
            const std::exception_ptr e = std::current_exception();
            if (outer || !IsConflict(e))
                throw;
            cn.rollback();
            if (IsLockWait(e)) {
                slice.waiting();
                if (++waited >= kLockWaitAttempts)
                    throw BusyError();
                ConflictPause(1);
                continue;
            }
            if (++aborted >= kTransactionAttempts)
                throw BusyError();
        }
        ConflictPause(aborted + 1);
    }
}

} // namespace rv::data
