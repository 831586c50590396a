#pragma once
#include <QString>

class QDate;

namespace rv::data {
class Connection;
struct Dialect;
} // namespace rv::data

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
struct SeatValues;
struct TblBookRecord;

// The insert of one booking row (RNo is the database's); FileDate is the time of the write.
QString TblBookInsertSql(const TblBookRecord &r, const data::Connection &cn);

// The row numbers of booking `bookNo` (all dates and periods), in order, locking them.
QString LockRowsOf(const data::Dialect &d, const QString &bookNo);
// The same row numbers, read again without a lock to see whether the booking moved meanwhile.
QString RowsOf(const QString &bookNo);
// How many rows hold `table` (by area and name) in the date and period by the board's rule,
// leaving out the rows `except` names ("" for none).
QString TakenCount(const data::Dialect &d, const QString &date, const QString &term, const TableRef &table,
                   const QString &except);

// The board's rows of a date and period: every row holding its table, in the board's order.
QString BoardRows(const data::Dialect &d, const QString &date, const QString &term);
// The table names of booking `bookNo` in the date and period.
QString TableNamesOf(const data::Dialect &d, const QString &bookNo, const QString &date, const QString &term);
// The guest of booking `bookNo` in the date and period, from its first row, for the board's
// status line.
QString GuestOfBooking(const data::Dialect &d, const QString &bookNo, const QString &date, const QString &term);
// The guest of booking `bookNo` in the period on any date, for the board's tip.
QString GuestOfBookingInTerm(const data::Dialect &d, const QString &bookNo, const QString &term);

// Every row of booking `bookNo`.
QString RowsOfBooking(const QString &bookNo);
// Writes the dialog's values into every row of booking `bookNo`. A time the dialog reported as
// wrong is not written: its column keeps the value it had.
QString UpdateBookingDetails(const SeatValues &v, const QString &bookNo);

// The bookings and statuses of the rows on table `tblNo` of area `areaNo` (numbers as SqlNum
// writes them) in the date and period; with `holdingOnly`, only the rows that hold the table
// ("Status <> '' and Status <> '6'").
QString HoldersOfTable(const QString &areaNo, const QString &tblNo, const QString &date, const QString &term,
                       bool holdingOnly);
// The rows of booking `bookNo` in the date and period that hold their tables, in row order.
QString HeldRowsOfBooking(const QString &bookNo, const QString &date, const QString &term);
// Every row with a status on the table in the date and period.
QString RowsOnTable(const QString &areaNo, const QString &tblNo, const QString &date, const QString &term);
// The row numbered `rno` (a number as SqlNum writes it).
QString RowByNumber(const QString &rno);
// The periods after `term` in which booking `bookNo` has rows.
QString LaterTermsOf(const QString &bookNo, const QString &term);
// Moves rows onto table `tblNo` of area `areaNo`: when `rno` is empty, every row of booking
// `bookNo` on the source table, else only row `rno`.
QString MoveRows(const data::Dialect &d, const QString &areaNo, const QString &tblNo, const QString &tblName,
                 const QString &areaName, const QString &bookNo, const QString &srcArea, const QString &srcTblNo,
                 const QString &rno);

// The cancel of booking `bookNo` in the date and period: the statuses and tables of its rows
// (read under the booking's lock), their delete, the test whether any row is left, and the
// carry-over revert of its rows of other periods.
QString CancelledRowsTables(const QString &bookNo, const QString &date, const QString &term);
QString CancelRows(const QString &bookNo, const QString &date, const QString &term);
QString RowsLeftAfterCancel(const QString &bookNo, const QString &date, const QString &term);
QString RevertCarriedRows(const QString &bookNo);

// The bookings of the date and period that have no table yet, for the host to pick one.
QString UnplacedBookings(const QString &date, const QString &term);
// Whether booking `bookNo` still has no table in the date and period.
QString UnplacedBooking(const QString &bookNo, const QString &date, const QString &term);
// The rows of other bookings on table name `tblName` in the date and period.
QString OtherBookingsOnTable(const QString &bookNo, const QString &tblName, const QString &date, const QString &term);
// Gives every row of booking `bookNo` the table (numbers as SqlNum writes them).
QString PlaceBooking(const QString &bookNo, const QString &areaNo, const QString &tblNo, const QString &tblName,
                     const QString &areaName);

// The board's clock and check watch. `where` is a condition over TblBook these functions made.
// Locks the rows `where` names in the commands' order (a booking's rows together, in row order).
QString LockRowsInOrder(const data::Dialect &d, const QString &where);
// Counts the rows `where` names.
QString CountRows(const QString &where);
// The rows of the date whose overdue mark is wrong at `hhmm`: booked and past their time, or
// marked overdue and not yet past it.
QString OverdueMarkStale(const QString &date, const QString &hhmm);
// Marks the date's booked rows past `hhmm` overdue, and takes the mark off the rows not past it.
QString MarkOverdue(const data::Dialect &d, const QString &date, const QString &hhmm);
QString UnmarkOverdue(const data::Dialect &d, const QString &date, const QString &hhmm);
// The checks of the date and period's rows with a status.
QString ChecksOfPeriod(const QString &date, const QString &term);
// The rows of check `checkNo` on the date not yet settled, gone or ignored.
QString UnsettledRowsOfCheck(const QString &checkNo, const QString &date);
// A settled check: its carried rows become carried-and-settled, the others settled.
QString SettleCarriedRows(const data::Dialect &d, const QString &checkNo, const QString &date);
QString SettleRows(const data::Dialect &d, const QString &checkNo, const QString &date);
// The guest counts: the bookings of the date, a booking's counts on any period and in the
// period, and every check of the date and period.
QString BookingsOfDay(const QString &date);
QString GuestsOfBooking(const QString &bookNo);
QString GuestsOfBookingInTerm(const QString &bookNo, const QString &term);
QString AllChecksOfPeriod(const QString &date, const QString &term);

// Every row on table name `tblName` in the date and period, of whatever status.
QString RowsOnTableName(const QString &tblName, const QString &date, const QString &term);
// The change of a booking's tables: the tables of its rows in the date and period (read with
// the rows that go), and their delete.
QString ChangedRowsTables(const QString &bookNo, const QString &date, const QString &term);
QString DeleteChangedRows(const QString &bookNo, const QString &date, const QString &term);

// The booking list. Its rows of a date, and of one period unless `term` is "".
QString ListRows(const data::Dialect &d, const QString &date, const QString &term);
// One row by its number (rno as the list holds it, a number).
QString ListRow(long long rno);
QString DeleteListRow(long long rno);
// The row's table, date and period, locking the row.
QString LockListRow(const data::Dialect &d, const QString &rno);
// The rows that would make table name `tblName` (an SQL expression) taken for row `rno` by the
// list's rule.
QString ListClashes(const data::Dialect &d, const QString &date, const QString &term, const QString &tblName,
                    const QString &rno);
// The edits of the list, each an "update tblbook set ..." that UpdateListRow completes.
// `column` is one of the list's own column names, never a typed text.
QString SetOPDate(const QString &date);
QString SetOPDate(const QDate &date); // the picked day at 00:00:00
QString SetText(const QString &column, const QString &value);
QString SetNumber(const QString &column, long long value);
// The table, by name and numbers (as SqlNum writes them); also the start of PlaceBooking.
QString SetTable(const QString &tblName, const QString &areaNo, const QString &areaName, const QString &tblNo);
// Writes an edit of the list into row `rno`.
QString UpdateListRow(const QString &setSql, const QString &rno);
// The booking of row `rno`, unlocked; then the row again with its date and period, locked.
QString BookingOfRow(const QString &rno);
QString LockRowWithBooking(const data::Dialect &d, const QString &rno);
// The rows a status word of the list writes: the row `rno` alone, or with `bookNo` and `date`
// the booking's rows of the date and period (a joined booking has one row per table). A
// condition over TblBook beginning " where ".
QString PartyRows(const data::Dialect &d, const QString &rno, const QString &bookNo, const QString &date,
                  const QString &term);
QString StatusesOfRows(const QString &where);
QString SetStatusOfRows(const QString &status, const QString &where);

// The printed booking lists: a period's rows by area and table, and a day's rows by period and
// booking. `date` is the storage form.
QString PeriodReportRows(const data::Dialect &d, const QString &date, const QString &term);
QString DayReportRows(const data::Dialect &d, const QString &date);

// The list's count of the rows that make a table taken, as a column of a statement over
// TblInfo (`tblName` the outer query's column of the table's name).
QString ListTakenCount(const data::Dialect &d, const QString &date, const QString &term, const QString &tblName,
                       const QString &exceptRNo);

// Every row of a date and period, for the POS's table marks.
QString RowsOfPeriod(const data::Dialect &d, const QString &date, const QString &term);

// "拆桌": deletes the row `rno` of booking `bookNo` on `table` in the date and period, but only
// when its party is not seated and another row of the booking keeps a table there.
QString ReleaseRow(const data::Dialect &d, const QString &bookNo, const QString &rno, const TableRef &table,
                   const QString &date, const QString &term);
// The status of that same row, read when the release was refused to say why.
QString ReleasedRowStatus(const data::Dialect &d, const QString &bookNo, const QString &rno, const TableRef &table,
                          const QString &date, const QString &term);

} // namespace rv::booking
