/*
 * Builds the SQL text for reading, locking, inserting, changing and deleting rows of TblBook, and
 * returns it as strings without running anything. Values flow in as plain strings: text is quoted
 * through SQLStr, while numbers either pass through SqlNum here or are joined exactly as given, so
 * those callers must convert them first. Some functions return only part of a statement: the Set
 * functions give an update with no condition, which UpdateListRow or PlaceBooking completes, and
 * PartyRows, OverdueMarkStale and UnsettledRowsOfCheck give conditions for other functions to
 * take. Several statements belong in a sequence, such as read, delete and recheck for a cancel,
 * and share one condition so that they speak of the same rows.
 */
#include "booking/booking_store.h"

#include "app/text_helpers.h"
#include "booking/booking_row.h"
#include "booking/seat.h"
#include "booking/seat_form.h"
#include "booking/table_lock.h"
#include "data/connection.h"
#include "data/dialect_sql.h"

namespace rv::booking {

// The trip through a number is what lets the result stand unquoted in a statement. Functions below
// that join areaNo, tblNo or rno directly rely on the caller having done this.
QString SqlNum(const QString &v) { return QString::number(LeadingNumber(v)); }

QString DayIs(const QString &column, const QString &date)
{
    // The dialect comes from the global connection, so the statement has to run on a connection of
    // that same dialect. Functions that take a Dialect parameter call DateIs directly instead.
    return data::sql::DateIs(data::gCN().dialect(), column, date);
}

namespace {
using app::QuotDate;
using app::SQLStr;

// One row of a booking on a table in a date and period, as the commands on a single table name it.
QString bookingRowOnTable(const data::Dialect &d, const QString &bookNo, const QString &rno, const TableRef &table,
                          const QString &date, const QString &term)
{
    // RNo alone would find the row, but booking, table, date and period are tested too, so a row
    // that was moved or changed since the caller read it matches nothing. The column names carry
    // no alias, which keeps them on the outer table when ReleaseRow adds its subquery.
    return QStringLiteral(" Where RNo = ") + SqlNum(rno) + QStringLiteral(" And BookNo = ") + SQLStr(bookNo)
           + QStringLiteral(" And AreaNo = ") + SqlNum(table.areaNo) + QStringLiteral(" And TblNo = ")
           + SqlNum(table.tblNo) + QStringLiteral(" And ") + data::sql::DateIs(d, QStringLiteral("OPDate"), date)
           + QStringLiteral(" And BookTerm = ") + SQLStr(term);
}

// The board's occupancy rule (HoldsTableSql) as the board's own statements have always spelled
// it, appended to their conditions.
QString andHoldsTable() { return QStringLiteral("   And Status <> '' and Status <> ") + SQLStr(status::Ignored); }

// The stored "HH:mm" form of a time the dialog returns as four digits; "" for one it refused.
QString storedTime(const QString &typed)
{
    // "1830" becomes "18:30": the first two digits, a colon, the next two. A refused time comes
    // back empty, and UpdateBookingDetails then leaves that column out.
    const QString digits = TypedTime(typed);
    if (digits.isEmpty())
        return {};
    return digits.left(2) + QLatin1Char(':') + digits.mid(2, 2);
}
} // namespace

QString TblBookInsertSql(const TblBookRecord &r, const data::Connection &cn)
{
    const QString sep = QStringLiteral(", ");
    // The column order here and the order of the values below must match position by position.
    // There are 27 columns but only 26 listed values, as FileDate is filled by the database's
    // clock expression.
    QString sql = QStringLiteral("INSERT INTO TblBook ( ") + QStringLiteral(" OPDate, ") + QStringLiteral(" BookNO, ")
                  + QStringLiteral(" AreaNo, ") + QStringLiteral(" AreaName, ") + QStringLiteral(" Contact, ")
                  + QStringLiteral(" PAmtNote, ") + QStringLiteral(" SalesRep, ") + QStringLiteral(" TblNo, ")
                  + QStringLiteral(" TblName, ") + QStringLiteral(" BookTerm, ") + QStringLiteral(" BookTime , ")
                  + QStringLiteral(" SeatTime , ") + QStringLiteral(" LeaveTime , ") + QStringLiteral(" CheckNo, ")
                  + QStringLiteral(" CustNO, ") + QStringLiteral(" CustName, ") + QStringLiteral(" Tel, ")
                  + QStringLiteral(" CustTotal, ") + QStringLiteral(" Status, ") + QStringLiteral(" BookCust , ")
                  + QStringLiteral(" JFlag , ") + QStringLiteral(" CFlag , ") + QStringLiteral(" TFlag , ")
                  + QStringLiteral(" UserID, ") + QStringLiteral(" Remark, ") + QStringLiteral(" CustMark, ")
                  + QStringLiteral(" FileDate ") + QStringLiteral(" ) VALUES ( ");
    // AreaNo, TblNo, CustTotal and BookCust go in as bare numbers, so a blank one is stored as a
    // number and not as empty text.
    const QStringList values{QuotDate(r.OPDate),  SQLStr(r.BookNo),    SqlNum(r.AreaNo),   SQLStr(r.AreaName),
                             SQLStr(r.Contact),   SQLStr(r.PAmtNote),  SQLStr(r.SalesRep), SqlNum(r.TblNo),
                             SQLStr(r.TblName),   SQLStr(r.BookTerm),  SQLStr(r.BookTime), SQLStr(r.SeatTime),
                             SQLStr(r.LeaveTime), SQLStr(r.CheckNo),   SQLStr(r.CustNo),   SQLStr(r.CustName),
                             SQLStr(r.Tel),       SqlNum(r.CustTotal), SQLStr(r.Status),   SqlNum(r.BookCust),
                             SQLStr(r.JFlag),     SQLStr(r.CFlag),     SQLStr(r.TFlag),    SQLStr(r.UserID),
                             SQLStr(r.Remark),    SQLStr(r.CustMark)};
    // A separator follows the last value as well, because the time expression still comes after
    // it. FileDate therefore has to stay the last column.
    for (const QString &v : values)
        sql += v + sep;
    sql += cn.dialect().nowSQL + QStringLiteral(") ");
    return sql;
}

QString LockRowsOf(const data::Dialect &d, const QString &bookNo)
{
    // Dialects ask for row locks in different places, so the text has a slot right after the table
    // name and another at the very end. Ordering by RNo gives competing callers the same sequence
    // of rows, which lowers the risk of deadlock.
    return QStringLiteral("Select RNo From TblBook") + data::sql::LockHint(d) + QStringLiteral(" Where BookNo = ")
           + SQLStr(bookNo) + QStringLiteral(" Order by RNo") + data::sql::ForUpdate(d);
}

QString RowsOf(const QString &bookNo)
{
    // Condition and order are those of LockRowsOf, so the two results can be compared entry by
    // entry; a change to one needs the same change in the other.
    return QStringLiteral("Select RNo From TblBook Where BookNo = ") + SQLStr(bookNo) + QStringLiteral(" Order by RNo");
}

QString TakenCount(const data::Dialect &d, const QString &date, const QString &term, const TableRef &table,
                   const QString &except)
{
    // The table is matched by area number and name; table.tblNo plays no part. `except` must be a
    // bare condition without "Where", and the parentheses keep an Or inside it under the Not. A
    // row for which it evaluates to NULL is not counted either, since Not NULL is still NULL.
    return QStringLiteral("Select Count(*) From TblBook ") + QStringLiteral(" Where ")
           + data::sql::DateIs(d, QStringLiteral("OPDate"), date) + QStringLiteral("   And BookTerm = ") + SQLStr(term)
           + QStringLiteral("   And AreaNo = ") + SqlNum(table.areaNo) + QStringLiteral("   And TblName = ")
           + SQLStr(table.tblName) + QStringLiteral("   And ") + HoldsTableSql()
           + (except.isEmpty() ? QString() : QStringLiteral("   And Not ( ") + except + QStringLiteral(" )"));
}

QString BoardRows(const data::Dialect &d, const QString &date, const QString &term)
{
    // A row whose Status is NULL fails both status comparisons and stays off the board. Sorting by
    // booking number first keeps the tables of one booking next to each other.
    return QStringLiteral("Select * from TblBook ") + QStringLiteral(" Where ")
           + data::sql::DateIs(d, QStringLiteral("OPDate"), date) + QStringLiteral("   And BookTerm = ") + SQLStr(term)
           + andHoldsTable() + QStringLiteral(" Order by bookNo,  CustName ,AreaNo , TblNo    ");
}

QString TableNamesOf(const data::Dialect &d, const QString &bookNo, const QString &date, const QString &term)
{
    // Status is not tested, so names from ignored rows are returned too, as are the empty names of
    // rows without a table.
    return QStringLiteral("Select TblName From tblBook ") + QStringLiteral(" Where BookNo = ") + SQLStr(bookNo)
           + QStringLiteral("   And ") + data::sql::DateIs(d, QStringLiteral("OPDate"), date)
           + QStringLiteral("   And BookTerm = ") + SQLStr(term);
}

QString GuestOfBooking(const data::Dialect &d, const QString &bookNo, const QString &date, const QString &term)
{
    // The limit of one row has a slot at the start and another at the end because dialects write
    // it in different places.
    return QStringLiteral("Select ") + data::sql::Top(d, 1)
           + QStringLiteral("CustNo , CustName , CustTotal , BookCust , Remark , TEL  , CustMark From tblBook ")
           + QStringLiteral(" Where Bookno = ") + SQLStr(bookNo) + QStringLiteral("   And BookTerm = ") + SQLStr(term)
           + QStringLiteral("   And ") + data::sql::DateIs(d, QStringLiteral("OPDate"), date) + data::sql::Limit(d, 1);
}

QString GuestOfBookingInTerm(const data::Dialect &d, const QString &bookNo, const QString &term)
{
    // Without a date condition, a row of this booking and period from another day can supply the
    // guest.
    return QStringLiteral("Select  ") + data::sql::Top(d, 1)
           + QStringLiteral(" CustNo ,CustName , CustTotal , BookCust , Remark , Tel , custmark from tblBook ")
           + QStringLiteral(" Where BookNo = ") + SQLStr(bookNo) + QStringLiteral("   And BookTerm = ") + SQLStr(term)
           + data::sql::Limit(d, 1);
}

QString RowsOfBooking(const QString &bookNo)
{
    return QStringLiteral("Select * From TblBook ") + QStringLiteral(" Where BookNo = ") + SQLStr(bookNo);
}

QString UpdateBookingDetails(const SeatValues &v, const QString &bookNo)
{
    // Every fragment made here ends in a comma, so the Set list must close with one that has none;
    // the Tel assignment at the end does that.
    const auto text = [](const QString &column, const QString &value) {
        return QLatin1Char(' ') + column + QStringLiteral(" = ") + SQLStr(value) + QLatin1Char(',');
    };
    QString sql = QStringLiteral("Update TblBook Set ") + text(QStringLiteral("CustName"), v.pvCustName);
    // An empty result means the time was refused, and leaving the column out keeps the stored time
    // instead of blanking it.
    if (const QString t = storedTime(v.pvBookTime); !t.isEmpty())
        sql += text(QStringLiteral("BookTime"), t);
    if (const QString t = storedTime(v.pvSeatTime); !t.isEmpty())
        sql += text(QStringLiteral("SeatTime"), t);
    sql += text(QStringLiteral("CustNo"), v.pvCustNo);
    // An empty mark or remark leaves the stored one in place, so this statement cannot clear them.
    // CustNo, Contact and the flags are written even when empty.
    if (!v.pvCustMark.isEmpty())
        sql += text(QStringLiteral("CustMark"), v.pvCustMark);
    if (!v.pvRemark.isEmpty())
        sql += text(QStringLiteral("Remark"), v.pvRemark);
    // The condition names the booking only, so its rows on other dates and in other periods take
    // the same values.
    sql += text(QStringLiteral("PAmtNote"), v.pvPAmtNote) + text(QStringLiteral("Contact"), v.pvContact)
           + text(QStringLiteral("SalesRep"), v.pvSalesRep) + text(QStringLiteral("TFlag"), v.pvTFlag)
           + text(QStringLiteral("CFlag"), v.pvCFlag) + text(QStringLiteral("JFlag"), v.pvJFlag)
           + QStringLiteral(" BookCust = ") + QString::number(LeadingNumber(v.pvBookCust)) + QLatin1Char(',')
           + QStringLiteral(" Tel = ") + SQLStr(v.pvTel) + QStringLiteral(" Where BookNo = ") + SQLStr(bookNo);
    return sql;
}

QString HoldersOfTable(const QString &areaNo, const QString &tblNo, const QString &date, const QString &term,
                       bool holdingOnly)
{
    // With holdingOnly false, rows with an empty or ignored status are returned as well, and the
    // caller has to tell them apart by the Status column. Both numbers are joined as given.
    return QStringLiteral("Select BookNO , Status From tblBook") + QStringLiteral(" Where BookTerm = ") + SQLStr(term)
           + QStringLiteral("   And ") + DayIs(QStringLiteral("OPdate "), date) + QStringLiteral("   And AreaNo = ")
           + areaNo + QStringLiteral("   And TblNO = ") + tblNo + (holdingOnly ? andHoldsTable() : QString());
}

QString HeldRowsOfBooking(const QString &bookNo, const QString &date, const QString &term)
{
    // The two status tests are the same rule as andHoldsTable. Row order gives the caller a stable
    // sequence of the booking's tables.
    return QStringLiteral("Select * from TblBook ") + QStringLiteral(" Where BookNO = ") + SQLStr(bookNo)
           + QStringLiteral("   and ( status <> '' and status  <> ") + SQLStr(status::Ignored) + QStringLiteral(")")
           + QStringLiteral("   And ") + DayIs(QStringLiteral("OPDate"), date) + QStringLiteral("   And BookTerm = ")
           + SQLStr(term) + QStringLiteral(" Order by RNo");
}

QString RowsOnTable(const QString &areaNo, const QString &tblNo, const QString &date, const QString &term)
{
    // This is wider than HoldersOfTable with holdingOnly: ignored rows are included, and only
    // those with an empty or NULL status are dropped.
    return QStringLiteral("Select * from tblbook ") + QStringLiteral(" Where AreaNO = ") + areaNo
           + QStringLiteral("   And tblNo = ") + tblNo + QStringLiteral("   And BookTerm = ") + SQLStr(term)
           + QStringLiteral("   And ") + DayIs(QStringLiteral("OPDate"), date) + QStringLiteral("   And Status <> '' ");
}

QString RowByNumber(const QString &rno) { return QStringLiteral("Select * From TblBook Where RNo = ") + rno; }

QString LaterTermsOf(const QString &bookNo, const QString &term)
{
    // The comparison is one of text, so "later" holds only as far as the period codes sort in
    // order of time. No date is tested, and a period is repeated when the booking has several rows
    // in it.
    return QStringLiteral("Select bookTerm from tblbook ") + QStringLiteral(" Where BookNo = ") + SQLStr(bookNo)
           + QStringLiteral("   And BookTerm > ") + SQLStr(term);
}

QString MoveRows(const data::Dialect &d, const QString &areaNo, const QString &tblNo, const QString &tblName,
                 const QString &areaName, const QString &bookNo, const QString &srcArea, const QString &srcTblNo,
                 const QString &rno)
{
    // Number and name of both table and area change together, because some queries here find a
    // table by number and others by name.
    QString sql = QStringLiteral("update tblbook set ") + QStringLiteral(" areano = ") + areaNo + QStringLiteral(" ,")
                  + QStringLiteral(" tblName  = ") + SQLStr(tblName) + QStringLiteral(" ,")
                  + QStringLiteral(" tblno = ") + tblNo + QStringLiteral(" ,") + QStringLiteral(" areaname = ")
                  + SQLStr(areaName) + QStringLiteral(" ,") + QStringLiteral(" upddate = ") + data::sql::Now(d);
    // A given rno wins, and bookNo, srcArea and srcTblNo are then ignored. Without it, the
    // booking's rows on the source table move whatever their date or period, since neither is in
    // the condition.
    if (rno.isEmpty())
        sql += QStringLiteral(" Where BookNo = ") + SQLStr(bookNo) + QStringLiteral("   And AreaNo = ") + srcArea
               + QStringLiteral("   And tblNo = ") + srcTblNo;
    else
        sql += QStringLiteral(" Where Rno = ") + rno;
    return sql;
}

namespace {
// The cancel's read, delete and recheck all use this condition, so the rows reported, removed and
// looked for again are chosen alike. Changing it changes all three.
QString bookingInPeriod(const QString &bookNo, const QString &date, const QString &term)
{
    return QStringLiteral(" Where BookNo = ") + SQLStr(bookNo) + QStringLiteral("   And ")
           + DayIs(QStringLiteral("opdate"), date) + QStringLiteral("   And BookTerm = ") + SQLStr(term);
}
} // namespace

QString CancelledRowsTables(const QString &bookNo, const QString &date, const QString &term)
{
    // This has to run before CancelRows, which removes the very rows it reads; afterwards their
    // tables can no longer be found here.
    return QStringLiteral("Select Status , AreaNo , TblNo , TblName from tblbook ")
           + bookingInPeriod(bookNo, date, term);
}

QString CancelRows(const QString &bookNo, const QString &date, const QString &term)
{
    // Status is not tested, so seated rows are deleted too. A refusal has to be decided beforehand
    // from the statuses CancelledRowsTables returns.
    return QStringLiteral("Delete from TblBook ") + bookingInPeriod(bookNo, date, term);
}

QString RowsLeftAfterCancel(const QString &bookNo, const QString &date, const QString &term)
{
    // No rows returned means the delete took everything; a row returned here still stands in the
    // cancelled date and period.
    return QStringLiteral("Select * from tblbook ") + bookingInPeriod(bookNo, date, term);
}

QString RevertCarriedRows(const QString &bookNo)
{
    // The parentheses are essential: And binds tighter than Or, so without them the
    // carried-and-settled rows of every booking would turn back to seated. Date and period are
    // left out because the rows to revert lie in other periods.
    return QStringLiteral("Update tblbook set status = ") + SQLStr(status::Seated) + QStringLiteral(" Where BookNo = ")
           + SQLStr(bookNo) + QStringLiteral("   And ( Status = ") + SQLStr(status::Carried)
           + QStringLiteral("   or status = ") + SQLStr(status::CarriedSettled) + QStringLiteral(")");
}

QString UnplacedBookings(const QString &date, const QString &term)
{
    // "No table" means an empty table name, not an area or table number of 0. A booking with
    // several such rows is listed once per row.
    return QStringLiteral(
               "select bookno, custname , contact , tel , BookCust , BookTime, cflag ,  custmark , status from tblbook ")
           + QStringLiteral(" where ") + DayIs(QStringLiteral("opdate"), date) + QStringLiteral("   and bookTerm = ")
           + SQLStr(term) + QStringLiteral("   and tblname = '' ") + QStringLiteral(" order by bookno ");
}

QString UnplacedBooking(const QString &bookNo, const QString &date, const QString &term)
{
    // This is the same test as UnplacedBookings, narrowed to one booking. A row returned means it
    // still waits for a table; none means it was placed or removed since the list was read.
    return QStringLiteral("select bookno from tblbook ") + QStringLiteral(" where bookno = ") + SQLStr(bookNo)
           + QStringLiteral("   and ") + DayIs(QStringLiteral("opdate"), date) + QStringLiteral("   and bookTerm = ")
           + SQLStr(term) + QStringLiteral("   and tblname = '' ");
}

QString OtherBookingsOnTable(const QString &bookNo, const QString &tblName, const QString &date, const QString &term)
{
    // Rows are returned whatever their status, ignored ones included, so a result does not by
    // itself mean the table is held.
    return QStringLiteral("select * from tblbook ") + QStringLiteral(" where bookno <> ") + SQLStr(bookNo)
           + QStringLiteral("   and tblname = ") + SQLStr(tblName) + QStringLiteral("   and ")
           + DayIs(QStringLiteral("opdate"), date) + QStringLiteral("   and bookTerm = ") + SQLStr(term);
}

QString PlaceBooking(const QString &bookNo, const QString &areaNo, const QString &tblNo, const QString &tblName,
                     const QString &areaName)
{
    // SetTable supplies the update without a condition, and the booking number completes it. Rows
    // of the booking in other periods or on other dates get this table too.
    return SetTable(tblName, areaNo, areaName, tblNo) + QStringLiteral(" where bookNo = ") + SQLStr(bookNo);
}

QString LockRowsInOrder(const data::Dialect &d, const QString &where)
{
    // `where` comes without the keyword, as OverdueMarkStale and UnsettledRowsOfCheck return it. A
    // condition from PartyRows would not fit, because it brings its own "where".
    return QStringLiteral("Select RNo From tblbook") + data::sql::LockHint(d) + QStringLiteral(" Where ") + where
           + QStringLiteral(" Order by BookNo , RNo") + data::sql::ForUpdate(d);
}

// It takes the same bare condition as LockRowsInOrder, so a caller can count first and lock only
// when there is something to change.
QString CountRows(const QString &where) { return QStringLiteral("Select Count(*) From tblbook Where ") + where; }

QString OverdueMarkStale(const QString &date, const QString &hhmm)
{
    // At "18:30" a booked row for "18:00" is stale because it lacks the mark, and an overdue row
    // for "19:00" is stale because it should not have it. A booking for exactly "18:30" is not yet
    // overdue. Times are compared as text, which works only because "HH:mm" has a fixed width with
    // leading zeros.
    const QString overdue = QStringLiteral("(Status = ") + SQLStr(status::Booked) + QStringLiteral(" And BookTime < ")
                            + SQLStr(hhmm) + QStringLiteral(") Or (Status = ") + SQLStr(status::Overdue)
                            + QStringLiteral(" And BookTime >= ") + SQLStr(hhmm) + QLatin1Char(')');
    // The outer parentheses hold the Or together; otherwise the date would limit only the booked
    // half, and overdue rows of other days would match.
    return DayIs(QStringLiteral("OPDate"), date) + QStringLiteral(" And (") + overdue + QLatin1Char(')');
}

QString MarkOverdue(const data::Dialect &d, const QString &date, const QString &hhmm)
{
    // The condition is the booked half of OverdueMarkStale, so the two must change together.
    // Testing for the booked status leaves seated or settled rows alone, and a second run at the
    // same time neither matches the marked rows nor stamps UPDDate again.
    return QStringLiteral("Update tblbook set Status = ") + SQLStr(status::Overdue) + QStringLiteral(" , UPDDate = ")
           + d.nowSQL + QStringLiteral(" Where ") + DayIs(QStringLiteral("OPDate"), date)
           + QStringLiteral("   And Status = ") + SQLStr(status::Booked) + QStringLiteral("   And BookTime < ")
           + SQLStr(hhmm);
}

QString UnmarkOverdue(const data::Dialect &d, const QString &date, const QString &hhmm)
{
    // With ">=" here and "<" in MarkOverdue, no row can meet both at the same `hhmm`, so the two
    // may run in either order.
    return QStringLiteral("Update tblbook set Status = ") + SQLStr(status::Booked) + QStringLiteral(" , UPDDate = ")
           + d.nowSQL + QStringLiteral(" Where ") + DayIs(QStringLiteral("OPDate"), date)
           + QStringLiteral("   And Status = ") + SQLStr(status::Overdue) + QStringLiteral("   And BookTime >= ")
           + SQLStr(hhmm);
}

QString ChecksOfPeriod(const QString &date, const QString &term)
{
    // Distinct is needed because a booking has one row per table, often under the same check. Rows
    // that have no check yet contribute an empty CheckNo.
    return QStringLiteral("Select Distinct  CheckNo  From tblBook ") + QStringLiteral(" Where ")
           + DayIs(QStringLiteral("OPDate"), date) + QStringLiteral("   And BookTerm = ") + SQLStr(term)
           + QStringLiteral("   And Status <> '' ");
}

QString UnsettledRowsOfCheck(const QString &checkNo, const QString &date)
{
    // Carried rows still count as unsettled, so this names the rows that SettleCarriedRows and
    // SettleRows change between them. It is a bare condition for CountRows or LockRowsInOrder. A
    // NULL status makes Not In unknown, which leaves that row out.
    return QStringLiteral("Checkno = ") + SQLStr(checkNo) + QStringLiteral(" And ")
           + DayIs(QStringLiteral("OPDate"), date) + QStringLiteral(" And Status Not In (")
           + SQLStr(status::CarriedSettled) + QStringLiteral(", '', ") + SQLStr(status::Ignored) + QStringLiteral(", ")
           + SQLStr(status::Settled) + QLatin1Char(')');
}

QString SettleCarriedRows(const data::Dialect &d, const QString &checkNo, const QString &date)
{
    // Must run before SettleRows, whose condition also accepts carried rows and would turn them
    // into plain settled ones. Once this has run, they carry a status that SettleRows skips.
    return QStringLiteral("Update tblbook set ") + QStringLiteral(" Status = ") + SQLStr(status::CarriedSettled)
           + QStringLiteral(" ,  ") + QStringLiteral(" upddate = ") + d.nowSQL + QStringLiteral(" Where Checkno  = ")
           + SQLStr(checkNo) + QStringLiteral("   And ") + DayIs(QStringLiteral("OPDate"), date)
           + QStringLiteral("   And Status = ") + SQLStr(status::Carried);
}

QString SettleRows(const data::Dialect &d, const QString &checkNo, const QString &date)
{
    // Excluding rows already settled keeps a repeated run from stamping upddate again. The tests
    // are the same four exclusions as in UnsettledRowsOfCheck, so after both updates that
    // condition finds nothing for the check.
    return QStringLiteral("Update tblbook set ") + QStringLiteral(" Status = ") + SQLStr(status::Settled)
           + QStringLiteral(" ,  ") + QStringLiteral(" upddate = ") + d.nowSQL + QStringLiteral(" Where Checkno  = ")
           + SQLStr(checkNo) + QStringLiteral("   And ") + DayIs(QStringLiteral("OPDate"), date)
           + QStringLiteral("   And Status <> ") + SQLStr(status::CarriedSettled) + andHoldsTable()
           + QStringLiteral("   And Status <> ") + SQLStr(status::Settled);
}

QString BookingsOfDay(const QString &date)
{
    // Distinct reduces a booking spread over several tables to one entry. Neither status nor
    // period is tested.
    return QStringLiteral("Select distinct BookNo from tblbook  ") + QStringLiteral(" Where ")
           + DayIs(QStringLiteral("OPDate"), date);
}

QString GuestsOfBooking(const QString &bookNo)
{
    // One line comes back per booking row, not a sum, so combining the counts is left to the
    // caller.
    return QStringLiteral("Select BookCust , CheckNO , CustTotal From tblbook") + QStringLiteral(" Where BookNO = ")
           + SQLStr(bookNo);
}

QString GuestsOfBookingInTerm(const QString &bookNo, const QString &term)
{
    // Status is selected here but not tested, so the caller can decide which rows belong in the
    // count.
    return QStringLiteral("Select BookCust , CustTotal ,Status , checkno From tblbook")
           + QStringLiteral(" Where BookNO = ") + SQLStr(bookNo) + QStringLiteral("   And BookTerm = ") + SQLStr(term);
}

QString AllChecksOfPeriod(const QString &date, const QString &term)
{
    // ChecksOfPeriod skips rows with an empty status; this one keeps them.
    return QStringLiteral("Select distinct checkno From TblBook ") + QStringLiteral(" Where ")
           + DayIs(QStringLiteral("OPDate"), date) + QStringLiteral("   And BookTerm = ") + SQLStr(term);
}

QString RowsOnTableName(const QString &tblName, const QString &date, const QString &term)
{
    // The area is not tested, so tables with the same name in two areas are returned together.
    return QStringLiteral("Select * from tblBook ") + QStringLiteral(" Where ") + DayIs(QStringLiteral("opdate"), date)
           + QStringLiteral("   And TblName = ") + SQLStr(tblName) + QStringLiteral("   And BookTerm = ")
           + SQLStr(term);
}

namespace {
// The read and the delete of a table change share this condition. The tables reported are those of
// the rows that go, provided nothing changes between the two statements.
QString changedRows(const QString &bookNo, const QString &date, const QString &term)
{
    return QStringLiteral(" Where BookNo = ") + SQLStr(bookNo) + QStringLiteral(" And ")
           + DayIs(QStringLiteral("OPDate"), date) + QStringLiteral(" And BookTerm = ") + SQLStr(term);
}
} // namespace

QString ChangedRowsTables(const QString &bookNo, const QString &date, const QString &term)
{
    // Run this before DeleteChangedRows, while the old tables are still on record.
    return QStringLiteral("Select AreaNo , TblNo , TblName From TblBook ") + changedRows(bookNo, date, term);
}

QString DeleteChangedRows(const QString &bookNo, const QString &date, const QString &term)
{
    return QStringLiteral("Delete from TblBook ") + changedRows(bookNo, date, term);
}

QString ListRows(const data::Dialect &d, const QString &date, const QString &term)
{
    QString sql = QStringLiteral("Select * from  TblBook ") + QStringLiteral(" where ")
                  + data::sql::DateIs(d, QStringLiteral("opdate"), date);
    // An empty term means all periods here. In PartyRows it means the rows that have no period.
    if (!term.isEmpty())
        sql += QStringLiteral("   and bookterm = ") + SQLStr(term);
    // One day's rows: on SQLite its texts differ by the program that wrote them, and ordering by
    // them would split the periods apart.
    sql += d.engine == data::Engine::SQLite ? QStringLiteral(" order by bookterm , bookno  ")
                                            : QStringLiteral(" order by opdate , bookterm , bookno  ");
    return sql;
}

QString ListRow(long long rno)
{
    return QStringLiteral("Select * from  TblBook ") + QStringLiteral(" where rno = ") + QString::number(rno);
}

QString DeleteListRow(long long rno)
{
    return QStringLiteral("delete from tblbook where rno = ") + QString::number(rno);
}

QString LockListRow(const data::Dialect &d, const QString &rno)
{
    // The columns returned after the table name are those a clash check needs, so ListClashes can
    // be asked about the row's state under the lock and not about what the list last showed. `rno`
    // is joined as given.
    return QStringLiteral("Select TblName , AreaNo , TblNo , OPDate , BookTerm From TblBook") + data::sql::LockHint(d)
           + QStringLiteral(" Where RNo = ") + rno + data::sql::ForUpdate(d);
}

QString ListClashes(const data::Dialect &d, const QString &date, const QString &term, const QString &tblName,
                    const QString &rno)
{
    // ListTakenCount uses the same ListTableTakenSql, so a clash found for one row and the count
    // shown per table follow one rule.
    return QStringLiteral("select * from tblbook ") + QStringLiteral(" where ")
           + ListTableTakenSql(d, date, term, tblName, rno);
}

// This text has no condition, as is the case with SetText, SetNumber and SetTable. Run as it
// stands it would change every row of TblBook, so it has to pass through UpdateListRow first.
QString SetOPDate(const QString &date) { return QStringLiteral("update tblbook set opdate = ") + QuotDate(date); }

QString SetOPDate(const QDate &date) { return QStringLiteral("update tblbook set opdate = ") + QuotDate(date); }

QString SetText(const QString &column, const QString &value)
{
    // Only the value is quoted; the column name enters the statement as it is.
    return QStringLiteral("update tblbook set ") + column + QStringLiteral(" = ") + SQLStr(value);
}

QString SetNumber(const QString &column, long long value)
{
    return QStringLiteral("update tblbook set ") + column + QStringLiteral(" = ") + QString::number(value);
}

QString SetTable(const QString &tblName, const QString &areaNo, const QString &areaName, const QString &tblNo)
{
    // The four columns belong together: TakenCount and RowsOnTableName look a table up by name,
    // HoldersOfTable and RowsOnTable by number. Writing only some of them would make those queries
    // disagree about where the booking sits.
    return QStringLiteral("update tblbook set tblname = ") + SQLStr(tblName) + QStringLiteral(" , AreaNO = ") + areaNo
           + QStringLiteral(" , areaname = ") + SQLStr(areaName) + QStringLiteral(" , tblno = ") + tblNo;
}

QString UpdateListRow(const QString &setSql, const QString &rno)
{
    // `setSql` must not contain a condition yet, and the text added begins with a space so that it
    // can follow directly.
    return setSql + QStringLiteral(" where rno = ") + rno;
}

QString BookingOfRow(const QString &rno) { return QStringLiteral("Select BookNo From TblBook Where RNo = ") + rno; }

QString LockRowWithBooking(const data::Dialect &d, const QString &rno)
{
    // BookNo is read again here so that the caller can compare it with what BookingOfRow gave
    // before the lock; a difference means the row changed booking in between.
    return QStringLiteral("Select BookNo , OPDate , BookTerm From TblBook") + data::sql::LockHint(d)
           + QStringLiteral(" Where RNo = ") + rno + data::sql::ForUpdate(d);
}

QString PartyRows(const data::Dialect &d, const QString &rno, const QString &bookNo, const QString &date,
                  const QString &term)
{
    // A blank booking number, even one of spaces only, would match unrelated rows that also have
    // none, and without a date the booking's other days would match. Either case falls back to the
    // single row.
    if (bookNo.trimmed().isEmpty() || date.isEmpty())
        return QStringLiteral(" where rno = ") + rno;
    // From here `rno` is not used: a booking on three tables has all three rows matched. With an
    // empty term, COALESCE makes a NULL period and an empty one count alike, as a plain comparison
    // with '' would miss the NULL.
    return QStringLiteral(" where BookNo = ") + SQLStr(bookNo) + QStringLiteral(" And ")
           + data::sql::DateIs(d, QStringLiteral("opdate"), date)
           + (term.isEmpty() ? QStringLiteral(" And COALESCE(BookTerm,'') = ''")
                             : QStringLiteral(" And BookTerm = ") + SQLStr(term));
}

QString StatusesOfRows(const QString &where)
{
    // `where` is added directly after the table name, so it must bring its own leading space and
    // keyword, as PartyRows returns it.
    return QStringLiteral("Select Status , AreaNo , TblNo , TblName From tblbook") + where;
}

QString SetStatusOfRows(const QString &status, const QString &where)
{
    // With an empty `where` this would set the status of the whole table. Unlike MarkOverdue, it
    // leaves UPDDate unchanged.
    return QStringLiteral("update tblbook set Status = ") + SQLStr(status) + where;
}

QString PeriodReportRows(const data::Dialect &d, const QString &date, const QString &term)
{
    // Status is not tested, so ignored rows and those with an empty status reach the printed list
    // too.
    return QStringLiteral("select * from tblbook ") + QStringLiteral(" where ")
           + data::sql::DateIs(d, QStringLiteral("opdate "), date) + QStringLiteral("   and BookTerm = ") + SQLStr(term)
           + QStringLiteral(" ORDER BY AREANO , TBLNAME ");
}

QString DayReportRows(const data::Dialect &d, const QString &date)
{
    return QStringLiteral("Select * from tblbook where ") + data::sql::DateIs(d, QStringLiteral("opdate"), date)
           + QStringLiteral(" order by BookTerm , BookNo , tblname , booktime ");
}

QString ListTakenCount(const data::Dialect &d, const QString &date, const QString &term, const QString &tblName,
                       const QString &exceptRNo)
{
    // The outer parentheses turn the count into a single value that can stand as a column.
    // `tblName` should be qualified with the outer table, because a bare TblName would bind to
    // TblBook inside the subquery.
    return QStringLiteral("(Select Count(*) From TblBook Where ") + ListTableTakenSql(d, date, term, tblName, exceptRNo)
           + QStringLiteral(")");
}

QString RowsOfPeriod(const data::Dialect &d, const QString &date, const QString &term)
{
    return QStringLiteral("Select * from tblbook ") + QStringLiteral(" where ")
           + data::sql::DateIs(d, QStringLiteral("opdate"), date) + QStringLiteral(" and BookTerm = ") + SQLStr(term);
}

// The subquery looks at the same table under the alias o, and the "o." prefix keeps its tests on
// the other row. With rows 11 and 12 both on tables, releasing 11 succeeds because 12 remains;
// releasing 12 afterwards deletes nothing, so a booking never loses its last table this way. An
// empty status, '2' or '3' on the row also blocks the delete. The caller recognises a refusal by
// the number of deleted rows being 0.
QString ReleaseRow(const data::Dialect &d, const QString &bookNo, const QString &rno, const TableRef &table,
                   const QString &date, const QString &term)
{
    // The test and the delete are one statement: the caller holds the booking's lock, so what it
    // reads holds.
    return QStringLiteral("Delete From TblBook") + bookingRowOnTable(d, bookNo, rno, table, date, term)
           + QStringLiteral(
               " And Status <> '' And Status <> '2' And Status <> '3' And Exists ( Select 1 From TblBook o "
               "Where o.BookNo = ")
           + SQLStr(bookNo) + QStringLiteral(" And ") + data::sql::DateIs(d, QStringLiteral("o.OPDate"), date)
           + QStringLiteral(" And o.BookTerm = ") + SQLStr(term) + QStringLiteral(" And o.RNo <> ") + SqlNum(rno)
           + QStringLiteral(" And o.TblName <> '' And ") + HoldsTableSql(QStringLiteral("o.")) + QStringLiteral(" )");
}

QString ReleasedRowStatus(const data::Dialect &d, const QString &bookNo, const QString &rno, const TableRef &table,
                          const QString &date, const QString &term)
{
    // The condition is the one ReleaseRow starts from. No row here means the row is gone or no
    // longer on that table; a row means that its status or the lack of another placed row stopped
    // the release.
    return QStringLiteral("Select Status From TblBook") + bookingRowOnTable(d, bookNo, rno, table, date, term);
}

} // namespace rv::booking
