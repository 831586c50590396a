/*
 * Runs the waiting list, guest notes and no-show commands against a root's database and prints the
 * result. Each command works on the main connection, which openRoot opens and prepares and a
 * CloseMain object closes again on return. Where a date and period matter they are settled once by
 * periodOf, except that booking a waiting party uses the date and period stored with its entry.
 * The exit code is 0 for done, 1 for a request that could not be carried out and 2 for arguments
 * that make no sense.
 */
#include "rvsuite/guest_verbs.h"

#include "app/error_trail.h"
#include "app/shared_values.h"
#include "booking/table_lock.h"
#include "data/connection.h"
#include "data/recordset.h"
#include "data/suite_connection.h"
#include "finder/turn_times.h"
#include "guests/guest_notes.h"
#include "guests/no_show.h"
#include "guests/waitlist.h"
#include "platform/clock.h"
#include "rvsuite/backup.h"
#include "rvsuite/target.h"
#include "schema/guest_tables.h"

#include <algorithm>
#include <iostream>

namespace rv::suite {

namespace {

void print(const QString &line) { std::cout << line.toStdString() << "\n"; }

// For a request that was understood but could not be done; usage() below is for one that could not
// be understood, so scripts can tell the two apart by 1 and 2.
int fail(const QString &text)
{
    std::cerr << "rvsuite: " << text.toStdString() << "\n";
    return 1;
}

int usage(const QString &text)
{
    std::cerr << "rvsuite: " << text.toStdString() << "\n(rvsuite --help shows the usage)\n";
    return 2;
}

// The root's database on the main connection, as a board of the root opens it, with the host
// stand's tables made where they are missing. The operator and workstation a write records.
data::Connection &openRoot(const QString &root, const QHash<QString, QString> &options)
{
    const Workstation ws = ResolveWorkstation(root);
    data::Connection &cn = data::gCN();
    OpenTarget(ws.target, cn);
    // The connection is told its dialect after it is opened and before the first statement on it
    // here; whatever is not PostgreSQL is taken as SQLite.
    data::SetDBType(&cn, ws.target.dialect() == SqlDialect::PostgreSQL ? QStringLiteral("Provider=PostgreSQL;")
                                                                       : QStringLiteral("Provider=SQLite3;"));
    schema::AddGuestTables(cn);
    auto &g = app::G();
    // Set before any verb writes. The booking step also reads gsUserID back from here, so a verb
    // must call openRoot first.
    g.gsUserID = options.value(QStringLiteral("user"), QStringLiteral("rvsuite"));
    g.gsPOSID = options.value(QStringLiteral("workstation"), QStringLiteral("rvsuite"));
    return cn;
}

// The board's date and period unless given: today, and the first period before 16:00, the
// second after.
struct Period {
    QString date;
    QString term;
};
// The date option is taken as typed, without parsing. An empty term option counts as not given,
// and then the hour of the clock decides, also with a date option: with codes 1 and 2, 15:59 gives
// 1 and 16:00 gives 2. Without any codes the term stays empty.
Period periodOf(data::Connection &cn, const QHash<QString, QString> &options)
{
    const QDateTime now = platform::Clock::now();
    Period p{options.value(QStringLiteral("date"), now.date().toString(QStringLiteral("yyyy/MM/dd"))),
             options.value(QStringLiteral("term"))};
    if (p.term.isEmpty()) {
        QStringList codes;
        for (auto rs = cn.Open(QStringLiteral("Select Code From xxCODE Where CodeType = 'RVTerm' Order by Code"));
             !rs.eof(); rs.moveNext())
            codes << rs.value(0);
        if (!codes.isEmpty())
            p.term = now.time().hour() >= 16 && codes.size() > 1 ? codes.at(1) : codes.at(0);
    }
    return p;
}

// The main connection closed before the program's statics go (the SQL driver's with them).
struct CloseMain {
    ~CloseMain() { data::gCN().close(); }
};

// The turn times the board quotes with: the table finder's, learned from the suite's past rows.
guests::TurnTime turnsOf(data::Connection &cn, const Period &p)
{
    // The table is loaded by today's date, while the period's own term and date are handed on for
    // the lookup in it.
    return guests::LearnedTurns(finder::TurnTimes::Load(cn, platform::Clock::now().date()), p.term, p.date);
}

booking::TableRef refOf(const guests::FloorTable &t) { return {t.areaNo, t.tblNo, t.name, t.areaName}; }

void printList(data::Connection &cn, const Period &p, bool all)
{
    const QDateTime now = platform::Clock::now();
    const QList<guests::WaitEntry> entries = guests::WaitEntries(cn, p.date, p.term, all);
    QList<int> waiting;
    // Entries that no longer wait go in as a party of 0 instead of being skipped, so that index i
    // means the same entry in both lists. Waiting 2, left 4, waiting 3 becomes 2, 0, 3.
    for (const guests::WaitEntry &e : entries)
        waiting << (e.state == guests::wait_state::Waiting ? e.party : 0);
    const QList<guests::FloorTable> floor = guests::ReadFloor(cn, p.date, p.term, now, {});
    // One result per entry: an index into floor, or a negative number when no table is proposed.
    // The floor list must therefore stay as read until the lines are printed.
    const QList<int> seat = guests::SeatNow(floor, waiting);
    print(QStringLiteral("候位 %1 %2: %3 組").arg(p.date, p.term).arg(entries.size()));
    for (int i = 0; i < entries.size(); ++i) {
        const guests::WaitEntry &e = entries.at(i);
        bool late = false;
        QString line = QStringLiteral("#%1 ").arg(e.id) + guests::WaitLine(e, now, &late);
        if (late)
            line += QStringLiteral(" !");
        if (seat.at(i) >= 0)
            line += QStringLiteral(" → ") + floor.at(seat.at(i)).name;
        print(line);
    }
    const QString figure = guests::QuoteFigureLine(guests::PeriodQuoteFigure(cn, p.date, p.term));
    if (!figure.isEmpty())
        print(figure);
}

// Accepts the number with or without the mark the list prints, so "#12" and "12" both give 12.
// Text that is no number gives 0, which the caller refuses together with negative numbers.
long long entryNumber(const QString &text)
{
    bool ok = false;
    const long long id = QString(text).remove(QLatin1Char('#')).toLongLong(&ok);
    return ok ? id : 0;
}

} // namespace

int RunWaitlist(const QString &root, const QStringList &args, const QHash<QString, QString> &options)
{
    // Declared before everything else so that it is destroyed last, after the locals that work
    // with the connection. It also runs on the early returns.
    const CloseMain closeMain;
    if (args.isEmpty())
        return usage(QStringLiteral("waitlist: say list, add, quote, remove or book"));
    const QString action = args.at(0);
    data::Connection &cn = openRoot(root, options);
    const Period p = periodOf(cn, options);
    // One reading of the clock serves the proposed quote, the floor and the booking below, so they
    // agree on what is now.
    const QDateTime now = platform::Clock::now();
    if (action == QLatin1String("list")) {
        printList(cn, p, options.contains(QStringLiteral("all")));
        return 0;
    }
    if (action == QLatin1String("add")) {
        bool ok = false;
        guests::WaitEntry e;
        // A missing option reads as an empty string, which toInt rejects, so leaving out the party
        // size ends in the same usage message as a bad one.
        e.party = options.value(QStringLiteral("party")).toInt(&ok);
        if (!ok || e.party < 1)
            return usage(QStringLiteral("waitlist add needs --party N, 1 or more"));
        e.date = p.date;
        e.term = p.term;
        e.name = options.value(QStringLiteral("name")).trimmed();
        e.tel = options.value(QStringLiteral("tel")).trimmed();
        e.note = options.value(QStringLiteral("note")).trimmed();
        if (options.contains(QStringLiteral("quote"))) {
            e.quoted = options.value(QStringLiteral("quote")).toInt(&ok);
            if (!ok || e.quoted < 0)
                return usage(QStringLiteral("--quote takes minutes, 0 or more"));
        } else {
            // The proposal can be negative when no table seats the party. The entry is added all
            // the same, and the message below says "none" instead of minutes.
            e.quoted = guests::ProposeQuote(cn, p.date, p.term, e.party, now, turnsOf(cn, p));
        }
        const long long id = guests::AddWaitEntry(cn, e);
        print(QStringLiteral("added #%1, quoted %2")
                  .arg(id)
                  .arg(e.quoted < 0 ? QStringLiteral("none (no table seats the party)")
                                    : QStringLiteral("%1 min").arg(e.quoted)));
        const QString notes = guests::GuestLine(guests::LoadGuestNote(cn, e.tel), guests::CountsForTel(cn, e.tel));
        if (!e.tel.isEmpty() && !notes.isEmpty())
            print(QStringLiteral("guest: ") + notes);
        return 0;
    }
    // The remaining actions all work on an existing entry, so its number is checked once here for
    // all of them.
    if (args.size() < 2)
        return usage(QStringLiteral("waitlist %1 needs an entry number").arg(action));
    const long long id = entryNumber(args.at(1));
    if (id <= 0)
        return usage(QStringLiteral("not an entry number: ") + args.at(1));
    if (action == QLatin1String("quote")) {
        bool ok = false;
        // value(2) gives an empty string when the minutes are left out, so that case fails the
        // conversion instead of reading past the list.
        const int minutes = args.value(2).toInt(&ok);
        if (!ok || minutes < 0)
            return usage(QStringLiteral("waitlist quote <entry> <minutes>"));
        if (!guests::SetQuote(cn, id, minutes))
            return fail(QStringLiteral("#%1 is not waiting").arg(id));
        print(QStringLiteral("#%1 quoted %2 min").arg(id).arg(minutes));
        return 0;
    }
    if (action == QLatin1String("remove")) {
        const bool left = options.contains(QStringLiteral("left"));
        if (!guests::CloseWaitEntry(cn, id, left))
            return fail(QStringLiteral("#%1 is not waiting").arg(id));
        print(QStringLiteral("#%1 %2").arg(id).arg(
            guests::StateWords(left ? guests::wait_state::Left : guests::wait_state::Removed)));
        return 0;
    }
    if (action == QLatin1String("book")) {
        // An id of 0 marks an entry that was not found; it gets the same answer as one already
        // closed.
        const guests::WaitEntry e = guests::WaitEntryById(cn, id);
        if (e.id == 0 || e.state != guests::wait_state::Waiting)
            return fail(QStringLiteral("#%1 is not waiting").arg(id));
        // Read for the entry's own date and term, so the date and term options have no effect on
        // this action.
        const QList<guests::FloorTable> floor = guests::ReadFloor(cn, e.date, e.term, now, {});
        const QString wanted = options.value(QStringLiteral("table")).trimmed();
        const guests::FloorTable *pick = nullptr;
        for (const guests::FloorTable &t : floor) {
            // A table asked for by name is picked without looking at held or seats; whether it can
            // be had is left to BookWaitEntry.
            if (!wanted.isEmpty()) {
                if (t.name == wanted)
                    pick = &t;
                continue;
            }
            // The strict comparison keeps the first of equal tables: for a party of 3 and free
            // tables of 6, 4, 4 and 2 seats, the pick goes from 6 to the first 4 and stays there.
            // The pointer refers into floor, which is const and outlives it.
            if (!t.held && t.seats >= e.party && (!pick || t.seats < pick->seats))
                pick = &t; // the smallest that seats the party, as the list marks it
        }
        if (!pick)
            return fail(wanted.isEmpty() ? QStringLiteral("no free table seats #%1 now").arg(id)
                                         : QStringLiteral("no table named ") + wanted);
        // Taken only once a table is picked, so a request that finds none uses up no booking
        // number.
        const QString bookNo = guests::TakeBookNo(e.date);
        if (bookNo.isEmpty())
            return fail(QStringLiteral("no booking number: ") + app::G().gvMsg);
        switch (guests::BookWaitEntry(cn, id, refOf(*pick), bookNo, app::G().gsUserID, now)) {
        case guests::BookOutcome::Booked:
            print(QStringLiteral("#%1 booked on %2 as %3").arg(id).arg(pick->name, bookNo));
            return 0;
        case guests::BookOutcome::NotWaiting:
            return fail(QStringLiteral("#%1 is not waiting").arg(id));
        // The floor was read before this call, so another station may have got the table in the
        // meantime.
        case guests::BookOutcome::Taken:
            return fail(QStringLiteral("%1 is taken").arg(pick->name));
        case guests::BookOutcome::Failed:
            break;
        }
        return fail(QStringLiteral("#%1 could not be booked").arg(id));
    }
    return usage(QStringLiteral("unknown waitlist action ") + action);
}

int RunGuest(const QString &root, const QHash<QString, QString> &options)
{
    const CloseMain closeMain;
    const QString tel = options.value(QStringLiteral("tel"));
    if (guests::TelKey(tel).isEmpty())
        return usage(QStringLiteral("guest needs --tel with digits"));
    data::Connection &cn = openRoot(root, options);
    // The note is built anew and saved whole, so a tag not given is dropped rather than kept:
    // setting only the allergy also clears an earlier VIP mark. Clearing saves a note with nothing
    // but the number, and wins when both options are given.
    if (options.contains(QStringLiteral("set")) || options.contains(QStringLiteral("clear"))) {
        guests::GuestNote n;
        n.tel = tel;
        if (!options.contains(QStringLiteral("clear"))) {
            n.vip = options.contains(QStringLiteral("vip"));
            n.allergy = options.value(QStringLiteral("allergy")).trimmed();
            n.highChair = options.contains(QStringLiteral("high-chair"));
            n.wheelchair = options.contains(QStringLiteral("wheelchair"));
            n.occasion = options.value(QStringLiteral("occasion")).trimmed();
            n.seating = options.value(QStringLiteral("seating")).trimmed();
            n.note = options.value(QStringLiteral("note")).trimmed();
        }
        guests::SaveGuestNote(cn, n);
    }
    // Read back from the database after a save, so the lines below show what is stored and not
    // what was typed.
    const guests::GuestNote n = guests::LoadGuestNote(cn, tel);
    const guests::GuestCounts c = guests::CountsForTel(cn, tel);
    print(QStringLiteral("guest ") + n.tel);
    print(QStringLiteral("notes: ") + (n.isEmpty() ? QStringLiteral("(none)") : n.words()));
    print(QStringLiteral("visits %1, late %2, no-shows %3, cancels %4")
              .arg(c.visits)
              .arg(c.late)
              .arg(c.noShows)
              .arg(c.cancels));
    return 0;
}

int RunNoShow(const QString &root, const QString &bookNo, const QHash<QString, QString> &options)
{
    const CloseMain closeMain;
    data::Connection &cn = openRoot(root, options);
    const Period p = periodOf(cn, options);
    const guests::NoShowOutcome r = guests::CloseAsNoShow(cn, bookNo.trimmed(), p.date, p.term, platform::Clock::now());
    // The message and the period's count are printed whatever the outcome; only the exit code
    // tells a closed booking from the other results. The count is read after the attempt to close.
    print(guests::NoShowMessage(r));
    print(QStringLiteral("未到 %1 筆").arg(guests::NoShowCount(cn, p.date, p.term)));
    return r == guests::NoShowOutcome::Closed ? 0 : 1;
}

} // namespace rv::suite
