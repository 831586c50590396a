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

// The forms a connection string is written in: the suite's own (ADO-style "Key=value;..."),
// libpq keywords ("host=... port=... dbname=..."), or a PostgreSQL URI ("postgresql://...").
// A string reads as libpq keywords when it begins with a libpq keyword and '=', or when libpq's
// syntax takes it, every key is written in lower case and one of them is a libpq keyword (an
// unknown key among them is then refused by name, not read as another form).
enum class ConnForm { Suite, PgKeywords, PgUri };
ConnForm ConnStringForm(const QString &cs);

// A PostgreSQL connection written as libpq keywords or as a URI, read by the linked libpq
// (PQconninfoParse) and by RV for the order and the operator's words. The URI's parts become their
// keywords (user, password, host and port lists, dbname); values are libpq's. error, in the
// operator's words, names the keyword or the place that cannot be read or passed on (never
// libpq's text, which repeats the string); "" when the whole string can go to libpq.
struct PgConnInfo {
    QList<QPair<QString, QString>> keywords;   // each once, where first written, with libpq's value
    QString withoutPassword;                    // the string as written less every password in it
                                                // (written anew as keywords where a cut would change it)
    QString error;
};
PgConnInfo ParsePgConnInfo(const QString &cs);

// A suite string's key/value pairs in the order written; quoted ("...", '...') and braced ({...})
// values unwrapped, blanks of every script (U+00A0, U+3000 ...) taken as blanks.
QList<QPair<QString, QString>> ParseConnString(const QString &cs);
// The last value of a key (case-insensitive), "" when absent.
QString ConnValue(const QList<QPair<QString, QString>> &pairs, const QString &key);

// A PostgreSQL connection in libpq keywords or URI form for QPSQL: host (a list stays a list),
// dbname, user and password as the driver's own fields, every other keyword whole in options
// (a port list among them), with provider "PostgreSQL". error is ParsePgConnInfo's, or names a
// keyword RV does not pass on: one outside libpq's, replication, sslpassword (a secret that could
// not be stored enciphered), client_encoding (RV always talks UTF-8), a value that is not one
// libpq takes, or a value holding ';' outside the driver's own fields.
DriverSpec MapPgConnInfo(const QString &cs);

// Whether RV's own reading of a PostgreSQL string (the order written, where each value stands)
// gives exactly libpq's values; where it does not, RV goes by libpq's alone. For the fuzz target
// and its regression cases.
bool PgReadingMatchesLibpq(const QString &cs);

// Whether QPSQL's options (libpq keywords; the driver reads every ';' as a blank) set a keyword.
bool PgOptionsName(const QString &options, const QString &keyword);

// Provider mapping: SQL Server providers (SQLOLEDB, SQLNCLI, MSOLEDBSQL) -> QODBC with the
// configured SQL Server ODBC driver; MSDASQL -> QODBC with the rest of the string; a string
// naming PostgreSQL -> QPSQL; a string naming SQLite3 -> QSQLITE; Jet -> QODBC with an Access
// driver when one is installed. libpq keywords and URIs go to MapPgConnInfo.
DriverSpec MapConnectionString(const QString &cs);

// The string with every password value replaced by "***": the only form shown or logged. Suite
// strings (Password, PWD, Jet OLEDB:Database Password; an unclosed value to its end), libpq
// keywords (password, sslpassword) and URIs (user:password@, ?password=) alike, each by its parsed
// form; a PostgreSQL string that cannot be read is masked from its first password on.
QString MaskPassword(const QString &cs);

// Adds the database password to a stored connection string unless it already carries one
// (Jet strings take it as the database password, quoted when it holds ';' or outer blanks; a
// suite string ending in an unclosed value takes none). libpq keywords are written anew from
// libpq's reading with the password as one more keyword; a URI takes it percent-encoded as a
// query item; neither takes an empty one.
QString AppendPassword(const QString &cs, const QString &password);

// A failed PostgreSQL connection, told from the driver's text. Refused: the server or libpq
// turned this connection down for a reason the connection string or the server's setup must fix
// (encryption, certificates, authentication, target_session_attrs, a keyword this libpq lacks);
// OutOfReach: the server did not answer now. reason is in the operator's words, "" for Unknown.
enum class PgFailureKind { Unknown, OutOfReach, Refused };
struct PgFailure {
    PgFailureKind kind = PgFailureKind::Unknown;
    QString reason;
};
PgFailure DescribePgFailure(const QString &driverText);

// True when two connection strings reach the same database as the same user: driver, server,
// port, database and user equal (server names without regard to case). Passwords are not compared.
bool SameDatabaseAndUser(const QString &a, const QString &b);

// The symmetric scrambler of the stored database password: each character's code in the ANSI
// code page combined by exclusive-or with the key's characters in turn. Applying it twice with
// the same key gives the text back. An empty key is an error (trail "Encrypt") and gives "".
QString Encrypt(const QString &text, const QString &key);

// Whether the cipher gives the text back as it was: it works on the ANSI code page's codes, so a
// character outside the code page, or one whose enciphered code is no character there, is lost.
bool CipherKeeps(const QString &text, const QString &key);

// The six-character key shared with the menu program (setting "RV"/"Data"/"PwdKey").
QString PasswordKey();
inline const QString kDefaultPasswordKey = QStringLiteral("DIZ168");

// ODBC driver names used for SQL Server and Access (settings "RV"/"Data"/"SqlServerOdbcDriver"
// and "AccessOdbcDriver"). The Access driver is "" when none is configured or installed.
QString SqlServerOdbcDriver();
QString AccessOdbcDriver();

} // namespace rv::data
