#pragma once
#include <QString>

namespace rv::data {
class Connection;
} // namespace rv::data

namespace rv::schema {

// The host stand's own tables, plain tables beside the suite's (no trigger, no change to a suite
// table, so no other program's write can fail or wait on them):
//  - rv_turn_times: the turn times learned from the bookings' past rows, one row per party-size
//    band, meal period and weekday (0: any weekday), with the day they were computed on, so a
//    board recomputes them at most once a day;
//  - rv_table_combos: the tables that may be joined, one row per table of a group (ComboNo),
//    all tables of a group in one area.
inline const QString kTurnTimesTable = QStringLiteral("rv_turn_times");
inline const QString kTableCombosTable = QStringLiteral("rv_table_combos");

// Makes whichever of the two tables is missing, one log line for each it adds or cannot add.
// True when both are in place afterwards.
bool AddFinderTables(data::Connection &cn);

} // namespace rv::schema
