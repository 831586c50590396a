#pragma once
#include <QString>

namespace rv::suite {

// What the suite's menu program leaves behind when an operator starts RV from it.
struct LoginRequest {
    QString root;             // workstation root; RV is <root>/bin/RV
    QString user;             // hand-over "UserID"
    QString group;            // hand-over "GrpID"
    QString apid;             // application ID the connection data is kept under
    QString connection;       // suite connection string; empty: the root's own (RootConnectionString)
    QString menuConnection;   // menu database; empty: the same as connection
    QString password;         // database password, stored enciphered only
    bool keep = false;        // store user and group as the lasting report user, not the hand-over
};

// Writes the connection data under the application ID and the one-start hand-over, as the menu
// program does: "DI_DIZ"/"ADOCntStr"/<APID>, "DI_DIZ"/"DBPWD"/<APID> (enciphered with the
// suite's key), "SYS"/"ID"/"APID", and "SYS"/"ID"/"IDMENUCNTSTR", "GrpID", "UserID" — or, with
// keep, the same three under "RV"/"Report", which RV's headless report reads without using up.
void WriteLogin(const LoginRequest &request);

// <root>/bin/RV (RV.exe on Windows).
QString RvProgramPath(const QString &root);

// Replaces this process by RV where the platform allows it (so a caller waiting on us waits
// on RV), else starts RV detached. Returns only when RV could not be started, with the reason.
QString StartRv(const QString &root);

} // namespace rv::suite
