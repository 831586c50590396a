#pragma once
#include "finder/combinations.h"
#include "finder/floor.h"
#include "finder/turn_times.h"

#include <QList>
#include <QString>

#include <optional>

namespace rv::data {
class Connection;
} // namespace rv::data

namespace rv::finder {

// Which free table, or group of joined tables, a party should get.
//
// The rule, in order:
//  1. Fits: the tables seat at least the party.
//  2. Free for the whole sitting: no row holds any of the tables in the asked period (the board's
//     rule, which booking checks again under its lock), and none of another period of the day
//     overlaps the expected sitting, from the asked time for the party's turn time; a row of
//     another period stays from its seat time (booked: its booked time) for its own turn time.
//  3. Fewest spare seats.
//  4. A single table before a combination.
//  5. Fewest tables.
//  6. The host's area preference: the areas named first, in their order; the others after.
//  7. Then the board's order: area, then table number.
// Candidates are the shown tables one by one, the groups of the combinations table whose tables
// are all shown, and the joins the host made by hand; no other group of tables is ever joined.
struct Request {
    int party = 0;
    QString date; // business date, storage form "YYYY/MM/DD"
    QString term; // period code
    QString time; // "HH:mm"; "" for the period as a whole (other periods are not looked at)
    QStringList areaPreference; // area numbers, most wanted first
    QList<Combo> handJoins; // joins the host made for this party
};

struct Proposal {
    QList<FloorTable> tables;
    int seats = 0;
    bool combination() const { return tables.size() > 1; }
    int spare(int party) const { return seats - party; }
    // The tables' names joined by "+", as the board and rvsuite show a proposal.
    QString text() const;
};

struct Outcome {
    std::optional<Proposal> best;
    QList<Proposal> ranked; // every candidate that fits, best first
    QString reason; // why nothing fits ("" when best is set)
    int minutes = 0; // the party's expected sitting
};

// The rule over what was read; no database.
Outcome Rank(const Request &r, const Floor &floor, const QList<Combo> &combos, const TurnTimes &turns);

// Reads the date's floor and the combinations (three statements) and ranks.
Outcome Suggest(data::Connection &cn, const Request &r, const TurnTimes &turns, bool holiday);

// A booking of the period without a table, as the list tab holds it.
struct Unplaced {
    QString bookNo;
    QString name;
    int party = 0;
    QString time; // "HH:mm"
};
struct Placement {
    Unplaced booking;
    std::optional<Proposal> proposal;
    QString reason;
};

// The bookings of the date and period still without a table (the booking list's rows that are
// neither cancelled, "取消", nor ignored, "6", nor left), in booking-number order. One statement.
QList<Unplaced> ReadUnplaced(data::Connection &cn, const QString &date, const QString &term);
// A booking with no table yet: the suite's other programs leave TblName NULL as often as empty, so
// whatever reads the unplaced bookings and whatever re-checks one before placing it use this.
QString NoTableYet();

// A proposal for every booking without a table: the largest parties first (then the earlier
// time, then the booking number), each one's tables then counted as taken for the next ones.
QList<Placement> AssignAll(const Request &base, const QList<Unplaced> &bookings, const Floor &floor,
                           const QList<Combo> &combos, const TurnTimes &turns);

} // namespace rv::finder
