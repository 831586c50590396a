#pragma once
#include <QString>

namespace rv::data { struct Dialect; }

// The booking store: the text of every statement RV runs over TblBook, each written once, so a
// reader finds what the board, the list and the reports ask of the bookings in one file. Callers
// keep their transactions, locks and retries; the store only says what they send.

namespace rv::booking {

// A number read from the board or a row, as the program writes it into SQL (its leading digits,
// 0 for none), so a stray text never reaches a statement.
QString SqlNum(const QString &v);

// The condition on a row's business date: the day in whatever form the row holds it (the POS
// writes TblBook and its order tables too).
QString DayIs(const QString &column, const QString &date);

struct TableRef;

// "拆桌": deletes the row `rno` of booking `bookNo` on `table` in the date and period, but only
// when its party is not seated and another row of the booking keeps a table there.
QString ReleaseRow(const data::Dialect &d, const QString &bookNo, const QString &rno, const TableRef &table,
                   const QString &date, const QString &term);
// The status of that same row, read when the release was refused to say why.
QString ReleasedRowStatus(const data::Dialect &d, const QString &bookNo, const QString &rno, const TableRef &table,
                          const QString &date, const QString &term);

} // namespace rv::booking
