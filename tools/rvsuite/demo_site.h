#pragma once
#include <QString>

namespace rv::suite {

// The reason tags some of a site demo's bookings carry, by booking name.
struct SiteBooking {
    const char *name;
    const char *tags;   // CFlag: B birthday, Y anniversary, C child seat
};

// <root>/CTK/CTK: the ticket program RV starts in the site edition, a script that runs the
// stand-in "<rvsuite> ticket <root>/CTK <database>".
QString SiteTicketProgram(const QString &root);

// Turns a freshly built demo workstation into the site edition: the suite parameter CustApp
// "ZAVQ", reason tags in the bookings' CFlag as the site dialog keeps them (the members and
// their checks are in every demo), and the ticket program wired to the stand-in. database is
// what the root's bookings live in (any form ParseTarget reads); empty: the root's demo database.
void MakeSiteDemo(const QString &root, const QString &rvsuiteProgram, const QString &database = QString());

} // namespace rv::suite
