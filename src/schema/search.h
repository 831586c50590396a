#pragma once
#include <QString>

namespace rv::data {
class Connection;
} // namespace rv::data

namespace rv::schema {

// The booking search's objects. Substring search over the bookings is made fast where the
// database allows it: on SQLite a trigram full-text side table (rv_booksearch) that RV keeps up
// to date from the rows plain triggers note in rv_searchq, on PostgreSQL pg_trgm GIN indexes; on
// both a partial index in the search's order. A login that may not create them leaves the
// search on plain scans.

// Adds what is missing, logging one line per object it adds or cannot add; objects already
// present are left alone. False when something could not be added.
bool AddSearchIndex(data::Connection &cn);

// The same for the cancelled bookings the history keeps (made after the history table): on
// PostgreSQL partial trigram indexes on its removed rows, on SQLite a full-text table of them.
bool AddRemovedSearch(data::Connection &cn);

// SQLite: fills the side table of the bookings in short transactions where a start-up had to
// empty it (and one cut short left it part filled); true once it is whole.
bool FinishSearchBuild(data::Connection &cn);
// SQLite: reads the history's newly removed rows into their full-text table. False when that
// table is missing or (unless `whole`) far behind: the search then reads the history itself.
bool CatchUpRemovedSearch(data::Connection &cn, bool whole = false);
// Inside a catch block: rethrows a statement stopped by data::Connection::cancelRunning, so that
// a search a newer one replaced ends there instead of going on by a slower way.
void RethrowIfCancelled();

// PostgreSQL: the expression the removed rows' telephone index is built on.
QString PgRemovedTelDigits();

// True when the SQLite side table for the search and every trigger that feeds it are present on
// this connection's database.
bool HasSearchTable(data::Connection &cn);

// Whether this process's SQLite has FTS5 with the trigram tokenizer (3.34 and later).
bool CanUseFts5(data::Connection &cn);

// The telephone column with its separators dropped, in SQL every engine has. The same text fills
// the SQLite side table and matches a typed number, so the two always agree.
QString TelDigitsSql(const QString &column);
// The expression PostgreSQL's telephone index is built on; a query must spell it the same way.
QString PgTelDigits();
// The side table's values (name, telephone digits, booking number) of a TblBook row; `row` is
// the prefix of its columns ("" for the table itself, "new." in a trigger).
QString SearchIndexedValues(const QString &row);

} // namespace rv::schema
