#pragma once
#include <QDateTime>
#include <QString>

namespace rv::data { class Connection; }

namespace rv::guests {

// The history's kind of a booking closed because its party never came.
inline const QString kNoShowKind = QStringLiteral("未到");

// Closes an overdue booking as a no-show: its rows of the date and period go as a cancel takes
// them (the carry-over revert included), in one transaction under the booking's lock, and the
// history records them as 未到. Refused for a party that is seated (it came), and for a booking
// not yet overdue (marked 4 by the board, or its booked time past at `now` on the business date).
enum class NoShowOutcome { Closed, Gone, Seated, NotDue };
NoShowOutcome CloseAsNoShow(data::Connection &cn, const QString &bookNo, const QString &date, const QString &term,
                            const QDateTime &now);

// The refusals in the host's words.
QString NoShowMessage(NoShowOutcome outcome);

// The no-shows of a date and period (bookings closed as 未到).
int NoShowCount(data::Connection &cn, const QString &date, const QString &term);

} // namespace rv::guests
