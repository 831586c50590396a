#pragma once
#include "data/connection.h"

#include <QString>
#include <QStringList>

namespace rv::suite {

// The three database kinds the suite schema is kept for, one DDL file each.
enum class SqlDialect { SQLite, PostgreSQL, SqlServer };

// The dialect a connection speaks, from its Qt driver (QODBC is taken as SQL Server).
SqlDialect DialectOf(const data::Connection &cn);

// The DDL script of a dialect, as shipped in tools/rvsuite/sql.
QString SchemaText(SqlDialect dialect);

// Splits a script into statements. SQLite and PostgreSQL end statements with ';' outside quotes,
// comments and dollar-quoted bodies; SQL Server scripts end batches with a line "GO".
// Comments outside statements are dropped, and so are empty statements.
QStringList SplitStatements(const QString &script, SqlDialect dialect);

// Creates every suite table (and the numbering function or procedure) on an open connection,
// in one transaction where the dialect allows it. Throws app::RvError when a statement fails.
void ApplySchema(data::Connection &cn, SqlDialect dialect);
void ApplySchema(data::Connection &cn);

// PostgreSQL: takes the right to connect to the current database from PUBLIC and gives it to
// each of the roles (the owner keeps it). "" when done, else why not, in words for the operator.
QString RestrictConnect(data::Connection &cn, const QStringList &roles);

// PostgreSQL: every role that can log in and may connect to the current database, as the server
// decides it (grants made earlier, to PUBLIC or to a role it is a member of, the owner, every
// superuser), each with "(owner)" or "(superuser)" where that is why. pg_hba.conf may still keep
// some of them out.
QStringList RolesThatMayConnect(data::Connection &cn);

// True when the database holds the suite's tables already (TblBook and xxParam).
bool HasSuiteTables(data::Connection &cn);

// The suite's tables as the DDL of a dialect creates them, in lower case.
QStringList SuiteTables(SqlDialect dialect);

// PostgreSQL: gives each role what an RV workstation needs: reading and writing every suite
// table and drawing from its sequences, reading the booking history and adding to it. Runs again
// on a database that has them already (adding a role later). "" when done, else why not, with
// the statements the owner must run.
QString GrantWorkstation(data::Connection &cn, const QStringList &roles);

} // namespace rv::suite
