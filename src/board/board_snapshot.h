#pragma once
#include "booking/shown_tables.h"

#include <QColor>
#include <QHash>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <vector>

namespace rv::board {

// Columns of a row of an area: what an area grid shows, and the hidden columns the commands read.
enum BoardCol {
    ColTFlag = 0,
    ColName = 1,
    ColTblName = 2,
    ColSeats = 3,
    ColGuests = 4,
    ColBookTime = 5,
    ColSeatTime = 6,
    ColCustTotal = 7,
    ColTblNo = 8,
    ColAreaNo = 9,
    ColTel = 10,
    ColStatus = 11,
    ColCustNo = 12,
    ColCheckNo = 13,
    ColRNo = 14,
    ColBookNo = 15,
    ColRemark = 16,
    ColCount = 17
};

// One table's row on the board: its texts by column, and the colour of its booking's status
// (invalid: the board's own colour).
struct BoardRow {
    QStringList texts;
    QColor back;
};

// What the board shows of one date and period, read without a widget: each shown area's tables
// (TblInfo, in table-number order, the holiday's seats), then the period's booking rows laid on
// their tables. The board reads it area by area (it may stop after an area whose tables moved
// behind a dialog) and paints each area's rows into its grid once: an unchanged board changes no
// cell. The statements and their order are the board's: the statement trace pins them.
class BoardSnapshot final {
public:
    static constexpr int kAreas = booking::kShownAreas;
    // The area's number and name, as the hidden area list holds them.
    struct Area {
        QString areaNo, name;
    };
    // The colour of a status code ("1" booked ...); invalid for none.
    using StatusColour = std::function<QColor(const QString &status)>;

    // Reads the tables of area `areaNo` into area slot `i`, each row with its table's texts only;
    // the seats of the area as shown on that day (a holiday may seat fewer).
    int readTables(int i, const QString &areaNo, bool holiday);
    // The statement readTables reads an area's tables with.
    static QString tablesSQL(const QString &areaNo, bool holiday);
    // Area slot `i` shows nothing.
    void clearArea(int i);
    // Lays the booking rows of date and period on the tables read: `areas` in slot order (the
    // last slot of an area number wins).
    void readBookings(const QString &date, const QString &term, const QList<Area> &areas, const StatusColour &colour);

    const std::vector<BoardRow> &rows(int i) const { return m_rows.at(static_cast<size_t>(i)); }

private:
    std::array<std::vector<BoardRow>, kAreas> m_rows;
};

} // namespace rv::board
