#pragma once
#include <QString>

namespace rv::data {
class Connection;
} // namespace rv::data

namespace rv::schema {

// RV's own tables of the host stand, plain tables with no trigger on a suite table, so no other
// program's write can fail or wait on them:
//  rv_waitlist  the walk-ins waiting for a table, one row per party, kept after it is closed
//               (seated, left, removed) for the quoted-against-actual figures;
//  rv_guest     the standing notes of a guest, keyed by the telephone number's digits.
inline const QString kWaitlistTable = QStringLiteral("rv_waitlist");
inline const QString kGuestTable = QStringLiteral("rv_guest");

// Makes whichever of the two is missing, one log line each. False when one could not be made
// (a login without the right to create tables: the board then runs without the host stand).
bool AddGuestTables(data::Connection &cn);
bool HasGuestTables(data::Connection &cn);

} // namespace rv::schema
