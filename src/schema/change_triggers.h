#pragma once
#include <QString>

#include <vector>

namespace rv::data { class Connection; }

namespace rv::schema {

// The booking board's change signal on PostgreSQL: every change of a booking row announces its
// date and period on the channel rv_board ("TblBook|YYYY/MM/DD|period"); a change of the tables,
// or a truncated booking table, announces the table ("TblInfo", "TblBook"). Boards that listen
// refresh when their own date and period changed; notices of one transaction with the same text
// arrive once. rvsuite creates it with the suite's tables; start-up adds what is missing.
struct ChangeSignalTrigger {
    QString name;
    QString create;
};

// CREATE OR REPLACE of the trigger function.
QString ChangeSignalFunction();
// The triggers that call it, each with its CREATE TRIGGER statement.
const std::vector<ChangeSignalTrigger> &ChangeSignalTriggers();

// Adds the function and whichever of its triggers are missing (PostgreSQL only), one log line
// per trigger; with `upgrade` the function is replaced too. False when one could not be added
// or the catalogue could not be read. A change of the waitlist (RV's own table, whose trigger
// its step makes) announces "rv_waitlist|YYYY/MM/DD|period".
bool AddChangeSignal(data::Connection &cn, bool upgrade = false);

} // namespace rv::schema
