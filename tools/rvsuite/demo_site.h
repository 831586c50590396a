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
// their checks are in every demo), and the ticket program wired to the stand-in on the root's
// database. connection opens that database here when it needs more than the root's connection
// string (a password); empty: the root's own.
void MakeSiteDemo(const QString &root, const QString &rvsuiteProgram, const QString &connection = QString());

} // namespace rv::suite
