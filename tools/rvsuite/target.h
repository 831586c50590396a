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

// Reads a connection given as
//  - a Qt-style spec: "sqlite:<file>", "postgresql:<libpq keywords>" (also "QSQLITE:", "QPSQL:");
//  - libpq keywords: "host=... port=... dbname=... user=... [password=...]";
//  - an ADO-style string as the suite stores it ("Provider=SQLite3;Data Source=<file>;", or one
//    naming PostgreSQL), read by the same mapping RV uses;
//  - a plain file path (SQLite).
// Throws app::RvError for a string it cannot read (SQL Server is not run from this tool).
DbTarget ParseTarget(const QString &spec);

// Opens the connection on the target.
void OpenTarget(const DbTarget &target, data::Connection &cn);

} // namespace rv::suite
