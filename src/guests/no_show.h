#pragma once
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>

namespace rv::data {
class Connection;
} // namespace rv::data
namespace rv::booking {
struct TableRef;
} // namespace rv::booking

namespace rv::guests {

// The history's kind of a booking closed because its party never came.
inline const QString kNoShowKind = QStringLiteral("未到");

// Closes an overdue booking as a no-show: its rows of the date and period go as a cancel takes
// them (the carry-over revert included), in one transaction under the booking's lock, and the
// history records them as 未到. Refused for a party that is seated (it came), and for a booking
// not yet overdue (marked 4 by the board, or its booked time past at `now` on the business date).
// The hooks run inside the transaction: `freeing` with the tables the rows held, after the lock
// and before the delete (the board locks their POS marks there), and `freed` after it.
enum class NoShowOutcome { Closed, Gone, Seated, NotDue };
struct NoShowHooks {
    std::function<void(const QList<booking::TableRef> &)> freeing;
    std::function<void()> freed;
};
NoShowOutcome CloseAsNoShow(data::Connection &cn, const QString &bookNo, const QString &date, const QString &term,
                            const QDateTime &now, const NoShowHooks &hooks = {});

// The refusals in the host's words.
QString NoShowMessage(NoShowOutcome outcome);

// The no-shows of a date and period (bookings closed as 未到).
int NoShowCount(data::Connection &cn, const QString &date, const QString &term);

} // namespace rv::guests
