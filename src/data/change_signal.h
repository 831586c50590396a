#pragma once
#include <QString>

#include <vector>

namespace rv::data {

// The booking board's change signal on PostgreSQL: every change of a booking row announces its
// date and period on the channel rv_board ("TblBook|YYYY/MM/DD|period"); a change of the tables,
// or a truncated booking table, announces the table ("TblInfo", "TblBook"). Boards that listen
// refresh when their own date and period changed; notices of one transaction with the same text
// arrive once. rvsuite creates it with the schema, RV's start-up upgrade adds what is missing.
struct ChangeSignalTrigger {
    QString name;
    QString create;
};

// CREATE OR REPLACE of the trigger function.
QString ChangeSignalFunction();
// The triggers that call it, each with its CREATE TRIGGER statement.
const std::vector<ChangeSignalTrigger> &ChangeSignalTriggers();

} // namespace rv::data
