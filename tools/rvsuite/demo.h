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

// Writes the root's connection file (the suite string, never a password). The login and the
// demo write it; backup, restore and doctor read it, so they reach what the boards reach.
void WriteRootConnection(const QString &root, const QString &connection);

// The workstation name of a root (RV's POS ID, shown in the server's activity view, the booking
// history and restore's refusals): <root>/DAT/workstation.txt, one line. "" when the root has none.
QString RootWorkstationFile(const QString &root);
QString RootWorkstation(const QString &root);
void WriteRootWorkstation(const QString &root, const QString &name);
// A name unique per root on this machine: the host name (up to 15 characters) and four hex
// digits of the root's absolute path, "pos1-3fa2".
QString DefaultWorkstationName(const QString &root);
// "" when name can be a workstation name (1 to 20 characters, as the history keeps it, none a
// control character, no blank at either end), else why not.
QString WorkstationNameProblem(const QString &name);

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
// The root's workstation name is workstation, or DefaultWorkstationName when empty.
DemoDatabase CreateDemoRoot(const QString &root, const QString &rvProgram = QString(),
                            const QString &connection = QString(), const QString &workstation = QString());

// The message catalogue (table Msg) with the five messages RV asks for, as an SQLite file.
void CreateMessageCatalogue(const QString &file);

// The meal period a board opened now starts on: the first period until 15:59, then the second.
QString DemoCurrentPeriod();

} // namespace rv::suite
