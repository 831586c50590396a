#pragma once
#include "booking/table_lock.h"

#include <QList>
#include <QString>

namespace rv::data { class Connection; }

namespace rv::board {

// The POS table screen's marks (TblInfo.SeqCount -1 and Remark) that the hand-over leaves on a
// booking's tables. They follow the booking as it changes tables or gives them up, so the POS
// never shows a free table as booked or a booked one as free. A table the POS has in use
// (SeqCount above 0) is never written. The marks describe the business day only: on any other
// board date nothing here reads or writes.
struct TableMark {
    booking::TableRef table;
    long long seqCount = 0;
    QString remark;
};

// True when the board date is the business date, the day the marks stand for.
bool MarksFollow(const QString &boardDate);

// Locks the tables' TblInfo rows in the order every command takes them (as LockTables does) and
// reads their marks, in one statement. Tables the suite does not know are missing from the result.
QList<TableMark> LockTablesReadingMarks(data::Connection &cn, const QList<booking::TableRef> &tables);

// The marks of those of `tables` that `marks` holds.
QList<TableMark> MarksOf(const QList<TableMark> &marks, const QList<booking::TableRef> &tables);

// After a booking went from the tables `before` to the tables `after` (both as read under the
// lock): when one of its old tables carried the mark, the tables it left lose it and the tables
// it took get that mark. One statement, none when nothing changes.
void FollowMarks(data::Connection &cn, const QList<TableMark> &before, const QList<TableMark> &after);

} // namespace rv::board
