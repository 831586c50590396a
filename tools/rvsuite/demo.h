#pragma once
#include <QString>

namespace rv::suite {

// The demo's fixed names: the application ID the rights rows and the login use, and the two
// users (a manager with every right, a counter clerk without the print and delete rights).
inline constexpr const char *kDemoApid = "QN";
inline constexpr const char *kDemoManager = "001";
inline constexpr const char *kDemoManagerGroup = "MANAGER";
inline constexpr const char *kDemoClerk = "002";
inline constexpr const char *kDemoClerkGroup = "COUNTER";

// <root>/DAT/demo.db and the ADO-style connection string the suite stores for it.
QString DemoDatabasePath(const QString &root);
QString DemoConnectionString(const QString &root);

// The file of a workstation root that names its database: one line, the suite connection string
// without a password. The login stores it unless told another connection.
QString RootConnectionFile(const QString &root);
// The root's connection string: the file's line, or the demo database of an older root without it.
QString RootConnectionString(const QString &root);

enum class DemoDatabase { Filled, Reused };

// Builds a complete workstation root: bin/ (message catalogue IDMSG.MDB, and the RV program
// when rvProgram names one), DAT/IDPARAM.INI, LOG/, the connection file, and a database filled
// with areas, tables, meal periods, phrases, parameters, users and rights, members, orders and
// checks, and bookings of today in every state; stores a board colour of its own for every
// booking state in the user's settings (colours already set are kept).
// Without a connection the database is DAT/demo.db (SQLite). With one (any form ParseTarget
// reads) the suite tables are created there when missing and filled when they hold no table;
// a database that holds tables already is left as it stands (Reused), so several roots can share
// one server. Refuses (app::RvError) when the root is a workstation already.
DemoDatabase CreateDemoRoot(const QString &root, const QString &rvProgram = QString(),
                            const QString &connection = QString());

// The message catalogue (table Msg) with the five messages RV asks for, as an SQLite file.
void CreateMessageCatalogue(const QString &file);

// The meal period a board opened now starts on: the first period until 15:59, then the second.
QString DemoCurrentPeriod();

} // namespace rv::suite
