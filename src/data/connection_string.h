#pragma once
#include <QList>
#include <QPair>
#include <QString>

namespace rv::data {

// The database engine a suite connection string reaches through Qt SQL.
enum class Engine { SqlServer, Postgres, SQLite, Access, Odbc };

// A suite (ADO-style) connection string "Provider=...;Data Source=...;..." translated into the
// Qt driver and its arguments. error is set when the string cannot be opened here (for example a
// Jet database on a machine without an Access ODBC driver).
struct DriverSpec {
    QString provider;   // the ADO provider named by the string ("MSDASQL" when none is named)
    Engine engine = Engine::Odbc;
    QString driver;     // QSQLITE, QPSQL, QODBC
    QString database;   // SQLite file, PostgreSQL database, or the ODBC connection string
    QString host;
    int port = -1;
    QString user;
    QString password;
    QString options;
    QString error;
};

// Key/value pairs in the order written; quoted ("...", '...') and braced ({...}) values unwrapped.
QList<QPair<QString, QString>> ParseConnString(const QString &cs);
// The last value of a key (case-insensitive), "" when absent.
QString ConnValue(const QList<QPair<QString, QString>> &pairs, const QString &key);

// Provider mapping: SQL Server providers (SQLOLEDB, SQLNCLI, MSOLEDBSQL) -> QODBC with the
// configured SQL Server ODBC driver; MSDASQL -> QODBC with the rest of the string; a string
// naming PostgreSQL -> QPSQL; a string naming SQLite3 -> QSQLITE; Jet -> QODBC with an Access
// driver when one is installed.
DriverSpec MapConnectionString(const QString &cs);

// The string with every password value replaced by "***": the only form shown or logged.
QString MaskPassword(const QString &cs);

// Adds the database password to a stored connection string unless it already carries one
// (Jet strings take it as the database password).
QString AppendPassword(const QString &cs, const QString &password);

// True when two connection strings reach the same database as the same user: driver, server,
// port, database and user equal (server names without regard to case). Passwords are not compared.
bool SameDatabaseAndUser(const QString &a, const QString &b);

// The symmetric scrambler of the stored database password: each character's code in the ANSI
// code page combined by exclusive-or with the key's characters in turn. Applying it twice with
// the same key gives the text back. An empty key is an error (trail "Encrypt") and gives "".
QString Encrypt(const QString &text, const QString &key);

// The six-character key shared with the menu program (setting "RV"/"Data"/"PwdKey").
QString PasswordKey();
inline const QString kDefaultPasswordKey = QStringLiteral("DIZ168");

// ODBC driver names used for SQL Server and Access (settings "RV"/"Data"/"SqlServerOdbcDriver"
// and "AccessOdbcDriver"). The Access driver is "" when none is configured or installed.
QString SqlServerOdbcDriver();
QString AccessOdbcDriver();

} // namespace rv::data
