#pragma once
#include "booking/table_lock.h"

#include <QList>
#include <QString>

#include <optional>

namespace rv::data { class Connection; struct Dialect; }

namespace rv::booking {

// Which dining tables the board shows for a day: the tables of the first four areas below 90,
// without the holiday-only ones (a Remark starting with "H") unless the day is a holiday, when
// a Remark that is a number is the table's seats. The board paints by this rule and the booking
// list gives tables by it, so a booking is never put on a table no board shows.

constexpr int kShownAreas = 4;

// The areas the board may show, in the order it shows them (the first kShownAreas).
QString ShownAreasSql();

// The condition that drops the holiday-only tables on an ordinary day ("" on a holiday), to be
// appended to a Where clause over TblInfo.
QString HolidayTablesFilter(const data::Dialect &d, bool holiday);

// A table's seats as the board shows them on that day.
long long ShownSeats(const QString &tblSeat, const QString &remark, bool holiday);

// The holiday flag the board takes for a date (storage form) when it opens on it: a Saturday
// or Sunday, or a date the host has marked as a holiday.
bool IsHolidayDate(const QString &date);

// One table the board shows, with what the list offers about it.
struct ShownTable {
    TableRef table;
    long long seats = 0;
    bool taken = false;   // the list would refuse it as taken (see ListTableTakenSql)
};

// Where the tables' free state is read: a date (storage form), a period, and the one row that
// does not count (the row being given a table; 0 for none).
struct Occupancy {
    QString date;
    QString term;
    long long exceptRNo = 0;
};

// The tables the board shows on a day of this holiday flag, in area and table order, in one
// statement; only the given table when `only` is set; each one's free state when `occupancy`
// is given.
QList<ShownTable> ShownTables(data::Connection &cn, bool holiday, const std::optional<Occupancy> &occupancy = {},
                              const TableRef *only = nullptr);

// Why the board does not show the table on a day of this holiday flag, in the host's words
// ("A13 是假日桌，平日的桌況沒有此桌"); "" when it shows it.
QString HiddenTableReason(data::Connection &cn, const TableRef &table, bool holiday);

} // namespace rv::booking
