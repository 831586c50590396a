#pragma once
#include <QString>

namespace rv::suite {

// What the suite's menu program leaves behind when an operator starts RV from it.
struct LoginRequest {
    QString root;             // workstation root; RV is <root>/bin/RV
    QString user;             // hand-over "UserID"
    QString group;            // hand-over "GrpID"
    QString apid;             // application ID the connection data is kept under
    QString connection;       // suite string, libpq keywords or URI; empty: the root's own (RootConnectionString)
    QString menuConnection;   // menu database; empty: the same as connection
    QString password;         // database password, stored enciphered only
    QString workstation;      // the root's workstation name; empty: the root's own (RootWorkstation)
    bool keep = false;        // store user and group as the lasting report user, not the hand-over
};

// Writes the connection data under the application ID and the one-start hand-over, as the menu
// program does: "DI_DIZ"/"ADOCntStr"/<APID>, "DI_DIZ"/"DBPWD"/<APID> (enciphered with the
// suite's key), "SYS"/"ID"/"APID", and "SYS"/"ID"/"IDMENUCNTSTR", "GrpID", "UserID" — or, with
// keep, the same three under "RV"/"Report", which RV's headless report reads without using up.
// The root keeps what its tools read: a connection given is written to its connection file, a
// workstation name to its workstation file (a root without one gets DefaultWorkstationName);
// the name is handed to RV as its POS ID ("QN3"/"SYS"/"POSID").
void WriteLogin(const LoginRequest &request);

// What opening a PostgreSQL connection the login is about to store tells, in the operator's
// words: a refusal when the server or libpq turned it down for a reason RV would meet at every
// start (no encryption where sslmode asks for it, a wrong password, no server fit for
// target_session_attrs ...); a warning when the server is out of reach now (the menu program
// stores the connection all the same). Both empty when it opened, or for other databases.
struct ConnectionCheck {
    QString refusal;
    QString warning;
};
ConnectionCheck CheckConnection(const QString &connection, const QString &password);

// Why the board would refuse the login's user at its start, read from the menu database the
// login hands over: no such user in ID_User, or (for a board's hand-over) a group without the
// right to run RV. "" when the user may start RV, or when the database cannot be read now.
QString LoginUserProblem(const LoginRequest &request);

// Whether RV version a ("0.1+271.g5ffff03", as "RV --version" prints it after "RV ") is later than
// b: the project's version first, then the number of commits (a build without one counts none).
// The commit's name does not sort. A text that is no version is older than any version.
bool RvVersionLater(const QString &a, const QString &b);

// Brings the root's copy of RV up to the installed program (installed: the RV beside rvsuite)
// when that one's version is later and the files differ, so a root started after an upgrade runs the upgrade. The
// copy is replaced whole (written beside it, then renamed over it). Returns what was done for the
// operator ("" when nothing was); throws app::RvError when the copy cannot be replaced.
QString RefreshRootProgram(const QString &root, const QString &installed);

// <root>/bin/RV (RV.exe on Windows).
QString RvProgramPath(const QString &root);

// Replaces this process by RV where the platform allows it (so a caller waiting on us waits
// on RV), else starts RV detached. Returns only when RV could not be started, with the reason.
QString StartRv(const QString &root);

} // namespace rv::suite
