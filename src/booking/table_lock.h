#pragma once
#include <QList>
#include <QString>

namespace rv::data { class Connection; }

namespace rv::booking {

// One dining table as the board's grids hold it: area and table number (the key of TblInfo),
// the name the board paints by, and the area's name (the grid's tag).
struct TableRef {
    QString areaNo;
    QString tblNo;
    QString tblName;
    QString areaName;
};

// Inside a transaction on cn: takes the write lock on the tables' TblInfo rows, in key order so
// that workstations locking overlapping tables cannot deadlock. A free-table test read after it
// stays true until the transaction ends. (On SQLite the transaction already holds the database's
// write lock.)
void LockTables(data::Connection &cn, const QList<TableRef> &tables);

// True when a row of the date and period occupies the table: a row on its area and name whose
// status is neither "" nor "6".
bool TableTaken(data::Connection &cn, const QString &date, const QString &term, const TableRef &table);

} // namespace rv::booking
