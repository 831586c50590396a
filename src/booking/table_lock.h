#pragma once
#include <QList>
#include <QString>

namespace rv::data { class Connection; struct Dialect; }

namespace rv::booking {

// One dining table as the board's grids hold it: area and table number (the key of TblInfo),
// the name the board paints by, and the area's name (the grid's tag).
struct TableRef {
    QString areaNo;
    QString tblNo;
    QString tblName;
    QString areaName;
};

// Locks for the commands that write bookings, taken inside a transaction on cn and held until
// it ends. Every command takes them in one order, so no two workstations wait on each other in a
// circle: first the booking it acts on (LockBooking), then the tables it needs (LockTables),
// sorted by area and table number. On SQLite the transaction already holds the database's write
// lock (BEGIN IMMEDIATE) and the statements only read.

// Locks every TblBook row of the booking (all dates and periods) and returns how many there are.
// A row that another workstation's command replaced while this one waited is followed to its
// replacement, so on return every row of the booking that exists is locked. No other command
// adds, changes or removes rows of the booking until the transaction ends; what the caller reads
// of the booking afterwards is what it will act on. 0 means the booking is gone.
int LockBooking(data::Connection &cn, const QString &bookNo);

// Locks the tables' TblInfo rows in the canonical order. A free-table test read after it stays
// true until the transaction ends.
void LockTables(data::Connection &cn, const QList<TableRef> &tables);
// LockTables, then whether none of the tables is held in the date and period (TableTaken for
// each), all in one round trip.
bool LockTablesFree(data::Connection &cn, const QList<TableRef> &tables, const QString &date, const QString &term);

// Two rules say whether a table is taken in a date and period, each in one place.
//
// The board's: a row on the table's area and name whose status is neither "" nor "6" (a party
// that left or was moved off no longer holds it). `except` is a condition over TblBook naming
// rows that do not count ("" for none), e.g. the rows a command is about to change itself.
bool TableTaken(data::Connection &cn, const QString &date, const QString &term, const TableRef &table,
                const QString &except = {});
// The condition over TblBook of the board's rule: the row holds its table. `alias` prefixes the
// columns ("o." for a correlated row), empty for the statement's own table.
QString HoldsTableSql(const QString &alias = {});
// True when a status, once written, makes its row hold its table by the board's rule.
bool StatusHoldsTable(const QString &status);

// The booking list's: any other row of the date and period on the table's name, of whatever
// status. The condition over TblBook, with `tblName` an SQL expression for the table's name
// (a quoted name, or a column of an outer query) and `exceptRNo` the row being written.
QString ListTableTakenSql(const data::Dialect &d, const QString &date, const QString &term, const QString &tblName,
                          const QString &exceptRNo);

// The refusal of a command whose booking was cancelled or changed by another workstation after
// the board showed it.
QString BookingGoneMessage();

} // namespace rv::booking
