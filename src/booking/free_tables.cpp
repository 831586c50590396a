/*
 * Filters the board's table list down to those not taken in a period, and words a seat count.
 */
#include "booking/free_tables.h"

#include "booking/shown_tables.h"

namespace rv::booking {

QList<FreeTable> FreeTables(data::Connection &cn, const QString &date, const QString &term, const QStringList &leaveOut)
{
    QList<FreeTable> out;
    // Only the table's name is normalised: " a1 " matches the entry "A1", not "a1".
    for (const ShownTable &t : ShownTables(cn, IsHolidayDate(date), Occupancy{date, term, 0}))
        if (!t.taken && !leaveOut.contains(t.table.tblName.trimmed().toUpper()))
            out.append({t.table.tblName, t.seats});
    return out;
}

QString SeatsText(long long seats) { return QStringLiteral("%1 人").arg(seats); }

} // namespace rv::booking
