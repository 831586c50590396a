#pragma once
#include <QString>

namespace rv::data {

// Suite parameters (xxPARAM) and serial numbers (xxNO), all on gCN.

// True when the parameter's row exists with a non-empty value, which is then in value. No row:
// value keeps the caller's default. A row with an empty value: value becomes "" and false.
bool getParamValue(const QString &id, QString &value);
// The statement getParamValue reads a parameter with on gCN (for reading several ahead).
QString ParamSQL(const QString &id);
// Updates the parameter, inserting it when no row was updated; true when a row was written.
bool SetParamValue(const QString &id, const QString &value);

// Takes the next number of (code, group) and its text (group + "-001" ... "-999", then
// group + "1000"). False when no number could be taken; gvMsg then holds the reason, which is
// also written to xxAPLOG.
bool getXXNo(const QString &code, const QString &group, long long &number, QString &text);
// Whether the last getXXNo failed only because other workstations held the counter past every
// retry (a busy database, not a fault of the numbering).
bool NumberingWasBusy();

// The dialect paths of getXXNo: the database procedure (SQL Server), the database function
// (PostgreSQL) and the counter kept by the program (Access, and SQLite inside BEGIN IMMEDIATE).
bool getNoNext(const QString &code, const QString &group, QString &text, long long *number = nullptr);
bool getNoPG(const QString &code, const QString &group, long long &number, QString &text);
bool getNoMDB(const QString &code, const QString &group, long long &number, QString *text = nullptr);

// The number text of a number in its group.
QString NumberText(const QString &group, long long number);

} // namespace rv::data
