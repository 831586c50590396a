#pragma once
#include <QString>

#include <span>

namespace rv::data { class Connection; }

namespace rv::schema {

// The booking history kept by the database itself: a side table rv_bookhist and triggers on
// TblBook, so every write is recorded in the transaction that makes it, by RV or by any other
// program of the suite, and a rolled-back write leaves nothing. On SQLite plain triggers keep
// the values before and after (rv_histctx carries RV's command to them); on PostgreSQL one
// SECURITY DEFINER function writes the words, so it works whoever writes.

// A column a host cares about, with the word the history shows for it.
struct HistoryField { const char *column; const char *word; };
std::span<const HistoryField> HistoryFields();
// What the SQLite triggers keep of a new row (of a removed row the first, its status, too).
std::span<const char *const> HistoryInsertFields();
// The SQLite history's column that keeps a field before ("O_") or after ("N_") a change.
QString HistoryRawColumn(const char *side, const HistoryField &f);

// Makes what is missing, and with `upgrade` also brings an earlier version's table to this one
// (its rows stay). Logs one line per object; a login that may not create them leaves the board
// without history. False when something could not be made.
bool AddHistoryLog(data::Connection &cn, bool upgrade = true);
bool HasHistoryLog(data::Connection &cn);
// The read HasHistoryLog asks with ("" where no dialect keeps one), for reading it ahead.
QString HistoryLogProbe(const data::Connection &cn);
// Whether the history table has a column (an earlier version's table may lack it).
bool HistoryHasColumn(data::Connection &cn, const QString &column);

} // namespace rv::schema
