#pragma once
#include "data/connection.h"
#include "rvsuite/schema.h"

#include <QString>

namespace rv::suite {

// A database named on the command line, resolved to a Qt driver and its settings.
struct DbTarget {
    QString driver;     // QSQLITE or QPSQL
    QString database;   // SQLite file, or PostgreSQL database name
    QString host;
    int port = -1;
    QString user;
    QString password;
    SqlDialect dialect() const
    {
        return driver == QLatin1String("QPSQL") ? SqlDialect::PostgreSQL : SqlDialect::SQLite;
    }
};

// The connection forms the commands take, as the usage and refusals name them.
inline constexpr const char *kConnectionForms =
    "libpq keywords (\"host=... port=... dbname=... user=...\"), a postgresql:// URI, "
    "postgresql:<libpq keywords>, an SQLite file or sqlite:<file>, or a suite connection string "
    "(\"Provider=SQLite3;Data Source=<file>;\", or one naming PostgreSQL)";

// Reads a connection given as
//  - a Qt-style spec: "sqlite:<file>", "postgresql:<libpq keywords>" (also "QSQLITE:", "QPSQL:");
//  - a URI "postgresql://[user[:password]@][host][:port]/dbname" (also "postgres://");
//  - libpq keywords: "host=... port=... dbname=... user=... [password=...]";
//  - an ADO-style string as the suite stores it ("Provider=SQLite3;Data Source=<file>;", or one
//    naming PostgreSQL), read by the same mapping RV uses;
//  - a plain file path (SQLite).
// Throws app::RvError for a string it cannot read (SQL Server is not run from this tool).
DbTarget ParseTarget(const QString &spec);

// The target written back as a spec ParseTarget reads to the same target, password included
// (libpq keywords with quoted values for PostgreSQL, "sqlite:<file>" for SQLite).
QString TargetSpec(const DbTarget &target);

// Opens the connection on the target.
void OpenTarget(const DbTarget &target, data::Connection &cn);

// The suite connection string RV opens the target with, without the password (the password is
// kept enciphered beside it, never inside the stored string). SQLite files are made absolute.
QString SuiteConnectionString(const DbTarget &target);

// A connection for RV as the login stores it: the suite string and the password that was given
// inside the connection (taken out of the string so it is only stored enciphered).
struct StoredConnection {
    QString connection;
    QString password;
    bool hasPassword = false;
};

// Reads a connection given to the login in any form ParseTarget takes; a suite string RV can
// open (SQL Server included) is kept as written, less its password. Throws app::RvError naming
// the accepted forms for one RV cannot use.
StoredConnection ResolveStoredConnection(const QString &spec);

} // namespace rv::suite
