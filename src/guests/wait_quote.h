#pragma once
#include <QList>
#include <QString>

#include <functional>

namespace rv::guests {

// The minutes a party of a size is expected to keep its table. The table finder learns them
// from the suite's past rows; until it answers, DefaultTurnMinutes.
using TurnTime = std::function<int(int party)>;
// A plain figure per party-size band: 1-2 guests 60 minutes, 3-4 75, 5-6 90, more 105.
int DefaultTurnMinutes(int party);

// A table of the floor as the quote sees it: its seats, and in how many minutes from now it is
// expected to be free (0: free now).
struct FloorTable {
    QString areaNo;
    QString tblNo;
    QString name;
    QString areaName;
    int seats = 0;
    int freeIn = 0;
    bool held = false; // a booking or a party holds it now
};

// The quotes of a queue, in queue order: the parties take, one after the other, the table that
// fits them (enough seats) and frees first (of two freeing together the smaller), which is then
// held for the party's turn. A party no table can hold gets -1: the host quotes it by hand.
QList<int> ReplayQueue(QList<FloorTable> floor, const QList<int> &parties, const TurnTime &turn);

// The minutes to quote a party of `party` joining behind `queue`.
int QuoteFor(const QList<FloorTable> &floor, QList<int> queue, int party, const TurnTime &turn);

// Which waiting party a table that just freed should go to: the first in queue order that it
// seats; -1 for none.
int FirstFitting(const QList<int> &parties, int seats);

// The tables free now given out in queue order: for each party the index in `floor` of the
// smallest free table that seats it and no party before it took, -1 for none. What the board
// marks as "a table fits".
QList<int> SeatNow(const QList<FloorTable> &floor, const QList<int> &parties);

// "HH:mm" as minutes of the day; -1 for anything else.
int MinutesOfDay(const QString &hhmm);

} // namespace rv::guests
