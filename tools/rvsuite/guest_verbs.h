#pragma once
#include <QHash>
#include <QStringList>

namespace rv::suite {

// The host stand's headless faces: what the board's 候位 panel, a guest's notes and the no-show
// command show, printed for scripts, IT and tests. Each takes the root's database as the board
// does, the positional arguments after the root, and the options by name; returns the exit code.
int RunWaitlist(const QString &root, const QStringList &args, const QHash<QString, QString> &options);
int RunGuest(const QString &root, const QHash<QString, QString> &options);
int RunNoShow(const QString &root, const QString &bookNo, const QHash<QString, QString> &options);

inline constexpr const char *kWaitlistUsage =
    "  rvsuite waitlist <root> list [--all] [--date D] [--term T]\n"
    "  rvsuite waitlist <root> add --party N [--name X] [--tel T] [--note X] [--quote MIN]\n"
    "  rvsuite waitlist <root> quote <entry> <minutes>\n"
    "  rvsuite waitlist <root> remove <entry> [--left]\n"
    "  rvsuite waitlist <root> book <entry> [--table NAME]\n"
    "      the 候位 list of the date (default today) and period (default the day's first before\n"
    "      16:00, the second after) as the board shows it: one line per party, \"#<entry> <line>\",\n"
    "      with the quote counting down (\"還有7分\") and past it up (\"超過5分 !\"), \"→ <table>\" on\n"
    "      a party a free table seats now (in queue order, the smallest that fits), then the\n"
    "      period's quoted against actual. add proposes the quote by replaying the queue on the floor unless\n"
    "      --quote gives one; remove takes the party off (--left: it left on its own); book\n"
    "      gives it a table (by default the first free one it fits) as a booking for now, under\n"
    "      the booking lock. --user and --workstation name who does it (default rvsuite).\n";

inline constexpr const char *kGuestUsage =
    "  rvsuite guest <root> --tel T [--set] [--vip] [--allergy X] [--high-chair] [--wheelchair]\n"
    "                [--occasion X] [--seating X] [--note X] [--clear]\n"
    "      a guest's standing notes and counts (visits, late arrivals, no-shows, cancels) as the\n"
    "      booking dialog and the board show them. --set replaces the notes with the tags given;\n"
    "      --clear removes them.\n";

inline constexpr const char *kNoShowUsage =
    "  rvsuite no-show <root> <booking number> [--date D] [--term T]\n"
    "      closes an overdue booking as 未到: its rows go as a cancel takes them and the history\n"
    "      records a no-show; prints the period's no-show count.\n";

} // namespace rv::suite
