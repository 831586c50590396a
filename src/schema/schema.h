#pragma once
#include <QString>
#include <QStringList>

namespace rv::data { class Connection; }

// Every object RV adds to the suite's database: TblBook's optional columns, the boards' change
// signal (PostgreSQL), the booking search's index objects and the booking history. The suite's
// own tables belong to the suite (rvsuite init-db makes them for a fresh machine).
namespace rv::schema {

// Start-up's one call: makes whatever of RV's objects is missing, one line per object in the
// program log, and never stops the start. A database that has everything only reads (no lock on
// a suite table). The version row of each step in rv_schema says the step ran at this version:
// the work that only an earlier version's objects need (columns they lacked) runs once per
// version, while the checks for missing objects run at every start, so a program that rebuilt
// TblBook (and so dropped RV's triggers) gets them back.
void Ensure(data::Connection &cn);

// What of RV's objects is missing, one entry each ("trigger rv_bookhist_ins on TblBook",
// "function rv_board_notify()"); empty when everything is in place. Throws the connection's
// errors. The search's optional indexes are not listed: a database may lack them by design.
QStringList Check(data::Connection &cn);

// RV's table of step versions: one row per step of Ensure (Name, Version).
inline const QString kVersionTable = QStringLiteral("rv_schema");

// The steps of Ensure, each callable alone. True when every object is in place afterwards.
// The five optional TblBook columns (CustMark, AreaName, Contact, SalesRep, PAmtNote).
bool AddTblBookColumns(data::Connection &cn);

// The suite parameters' loader's upgrade of two suite tables (MATLIST.MatType to 20 characters,
// VIPPointI.OldVIPNo), each only where missing; failures are left for the next start, unlogged.
// Runs where start-up loads the parameters, before the rights check, not in Ensure.
void UpgradeSuiteTables(data::Connection &cn);
// The reads UpgradeSuiteTables begins with on this dialect, for reading them ahead.
QStringList SuiteUpgradeReads(const data::Connection &cn);

} // namespace rv::schema
