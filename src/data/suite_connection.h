#pragma once
#include "data/connection.h"

#include <QString>

#include <optional>

namespace rv::data {

// The connection values of the run and the hand-over read by the rights check.
struct DataValues {
    QString gsAPID;         // application ID ("QN" in development mode)
    QString gsGCNT;         // the connection string as used, password included: never shown
    QString gsDBPwd;        // the deciphered database password
    QString gsMenuCntStr;   // menu database connection string from the hand-over
    QString gsGrpID;        // user group from the hand-over
    // Rights of the user's group on this program ("Y" allows).
    QString gsAFlag, gsDFlag, gsUFlag, gsQFlag, gsPFlag;

    static void reset();
};

DataValues &DV();

// Obtains the connection string from the settings store, adds the password, opens gCN and sets
// the dialect. On failure tells the operator and returns false; the caller then ends the program.
bool InitGCNT(const std::optional<QString> &apid = std::nullopt, const QString &timeout = QString());

// Opens cn on a suite connection string (or libpq keywords, or a PostgreSQL URI). Failures are
// logged silently with the string's password masked and give false; reason, when given, then
// holds in the operator's words why a PostgreSQL connection was refused (a keyword RV does not
// pass on, encryption the server lacks, a password it does not take ...), "" when the server was
// only out of reach or the cause is not known.
bool ConnectADO(const QString &cs, Connection &cn, int commandTimeout = 0, QString *reason = nullptr);

// Sets the dialect values of a connection (gCN when none is given) from its provider and its
// connection string (or the string given); also sets the shared date quote.
void SetDBType(Connection *cn = nullptr, const QString &cs = QString());

// One xxAPLOG row on gCN; Remark is named only when a remark is given. Failures go silently
// to the error log under "WriteAPLog".
void WriteAPLog(const QString &progID, const QString &actionID, const QString &logMsg,
                const std::optional<QString> &remark = std::nullopt);

} // namespace rv::data
