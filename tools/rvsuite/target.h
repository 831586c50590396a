#pragma once
#include "data/connection.h"
#include "rvsuite/schema.h"

#include <QString>

namespace rv::suite {

// A database named on the command line, resolved to a Qt driver and its settings.
struct DbTarget {
    QString driver;     // QSQLITE or QPSQL
    QString database;   // SQLite file, or PostgreSQL database name
    QString host;       // PostgreSQL: one host or libpq's list
    int port = -1;
    QString user;
    QString password;
    QString options;    // PostgreSQL: every other libpq keyword, as the driver takes them
    QString connection; // PostgreSQL given as libpq keywords or a URI: as given, less its password
    SqlDialect dialect() const
    {
        return driver == QLatin1String("QPSQL") ? SqlDialect::PostgreSQL : SqlDialect::SQLite;
    }
};

// The connection forms the commands take, as the usage and refusals name them.
inline constexpr const char *kConnectionForms =
    "libpq keywords (\"host=... port=... dbname=... user=...\", host and port lists and any other libpq "
    "keyword such as target_session_attrs or sslmode), a postgresql:// URI (also with several hosts: "
    "postgresql://user@h1:p1,h2:p2/db?keyword=value), postgresql:<libpq keywords>, an SQLite file or "
    "sqlite:<file>, or a suite connection string (\"Provider=SQLite3;Data Source=<file>;\", or one naming "
    "PostgreSQL). A PostgreSQL connection in libpq's forms is kept and used whole; a keyword that cannot be "
    "passed on is refused by name";

// Reads a connection given as
//  - a Qt-style string: "sqlite:<file>", "postgresql:<libpq keywords>" (also "QSQLITE:", "QPSQL:");
//  - a URI "postgresql://[user[:password]@][host][:port][,host[:port]...]/dbname[?keyword=value...]"
//    (also "postgres://");
//  - libpq keywords: "host=... port=... dbname=... user=... [password=...]" and any other keyword
//    of libpq's (see data::MapPgConnInfo for those that are refused, by name);
//  - an ADO-style string as the suite stores it ("Provider=SQLite3;Data Source=<file>;", or one
//    naming PostgreSQL), read by the same mapping RV uses;
//  - a plain file path (SQLite).
// Throws app::RvError for a string it cannot read (SQL Server is not run from this tool).
DbTarget ParseTarget(const QString &text);

// The target written back as a string ParseTarget reads to the same target, password included
// (PostgreSQL given in libpq's forms: as given; otherwise libpq keywords with quoted values for
// PostgreSQL, "sqlite:<file>" for SQLite).
QString TargetSpec(const DbTarget &target);

// Opens the connection on the target. A PostgreSQL server that refuses it or cannot be reached is
// reported in the operator's words, not the driver's.
void OpenTarget(const DbTarget &target, data::Connection &cn);

// One server of a PostgreSQL target: the target pinned to the host and port that answered (its
// host and port lists cut to that entry, hostaddr too), so that every later connection and client
// program reaches the same server; a single-host target is returned as it is. where names it
// ("db2:5433"), and standby tells whether that server is in recovery (asked only of a server
// chosen from a list).
struct PinnedServer {
    DbTarget target;
    QString where;
    bool standby = false;
};

// Tries the hosts of the target in libpq's order, each alone with the target's other keywords
// (target_session_attrs among them, so a standby is passed over when the string asks for a
// writable server), and pins the first that opens. A single server and SQLite targets come back
// as they are, without a connection.
// Throws app::RvError, with what each host answered (in the operator's words, or with driverWords
// as libpq put it), when none opens.
PinnedServer PinServer(const DbTarget &target, bool driverWords = false);

// Whether the server behind an open PostgreSQL connection is a standby (in recovery).
bool InRecovery(data::Connection &cn);

// The connection string RV opens the target with, without the password (the password is kept
// enciphered beside it, never inside the stored string): PostgreSQL given in libpq's forms as it
// was given, otherwise a suite string. SQLite files are made absolute.
QString SuiteConnectionString(const DbTarget &target);

// A connection for RV as the login stores it: the suite string and the password that was given
// inside the connection (taken out of the string so it is only stored enciphered).
struct StoredConnection {
    QString connection;
    QString password;
    bool hasPassword = false;
};

// Reads a connection given to the login in any form ParseTarget takes; a suite string RV can
// open (SQL Server included), libpq keywords and URIs are kept as written, less their password. Throws app::RvError naming
// the accepted forms for one RV cannot use.
StoredConnection ResolveStoredConnection(const QString &text);

} // namespace rv::suite
