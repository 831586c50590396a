/*
 * Chooses tables for a party by collecting the shown tables and joinable groups, dropping those
 * that are busy or too small, and sorting the rest by one key. Suggest reads the data and hands it
 * to Rank, which touches no database. AssignAll calls Rank once per booking against a private copy
 * of the floor, adding a holder row for each table it gives out so that the next call sees it as
 * taken.
 */
#include "finder/suggest.h"

#include "app/text_helpers.h"
#include "data/connection.h"
#include "data/dialect_sql.h"
#include "data/recordset.h"

#include <QSet>

#include <algorithm>
#include <tuple>

namespace rv::finder {

namespace {

// Gives 1 for Monday to 7 for Sunday, and 0 when the date cannot be parsed.
int weekdayOf(const QString &date)
{
    const auto d = app::ParseDate(date);
    return d ? d->date().dayOfWeek() : 0;
}

// Whether a row holds its table for any part of the asked sitting.
bool blocks(const Holder &h, const Request &r, int start, int minutes, int weekday, const TurnTimes &turns)
{
    // Within the asked period times do not matter: one row takes the table for the whole period.
    // Only rows of other periods reach the overlap test below.
    if (h.term == r.term.trimmed())
        return true;
    if (start < 0)
        return false;
    int from = h.seated() ? MinuteOfDay(h.seatTime) : -1;
    if (from < 0)
        from = MinuteOfDay(h.bookTime);
    // A row of another period with no readable time cannot be placed on the clock, so it blocks
    // nothing.
    if (from < 0)
        return false;
    const int stay = turns.expectedMinutes(std::max(1, h.guests()), h.term, weekday);
    // Both ends are open, so back-to-back sittings fit. Asked at 18:00 for 90 minutes (1080 to
    // 1170), a row starting at 1170 or one ending at 1080 does not block, but one ending at 1081
    // does.
    return from < start + minutes && start < from + stay;
}

QString tableId(const QString &areaNo, const QString &tblName) { return areaNo + QLatin1Char('|') + tblName; }

} // namespace

QString Proposal::text() const
{
    QStringList names;
    for (const FloorTable &t : tables)
        names << t.tblName;
    return names.join(QLatin1Char('+'));
}

Outcome Rank(const Request &r, const Floor &floor, const QList<Combo> &combos, const TurnTimes &turns)
{
    Outcome out;
    if (r.party <= 0) {
        out.reason = QStringLiteral("請輸入人數");
        return out;
    }
    const int weekday = weekdayOf(r.date);
    out.minutes = turns.expectedMinutes(r.party, r.term.trimmed(), weekday);
    const int start = MinuteOfDay(r.time);

    // Keyed by area and name, the only table identity a Holder has; consider() must build its
    // lookup the same way.
    QSet<QString> busy;
    for (const Holder &h : floor.holders)
        if (blocks(h, r, start, out.minutes, weekday, turns))
            busy.insert(tableId(h.areaNo, h.tblName));

    QList<Proposal> candidates;
    int mostSeats = 0; // what the room could seat at best, free or not, for the reason
    QSet<QString> seenGroups;
    auto consider = [&](const QList<const FloorTable *> &tables) {
        Proposal p;
        bool free = true;
        QStringList ids;
        for (const FloorTable *t : tables) {
            p.tables << *t;
            p.seats += t->seats;
            free = free && !busy.contains(tableId(t->areaNo, t->tblName));
            ids << t->areaNo + QLatin1Char('.') + t->tblNo;
        }
        // Sorting makes 5+6 and 6+5 the same group, so it is offered once. The first one seen
        // wins, which puts stored groups ahead of the host's own joins.
        ids.sort();
        if (seenGroups.contains(ids.join(QLatin1Char(','))))
            return;
        seenGroups.insert(ids.join(QLatin1Char(',')));
        // Counted before the busy check, because the reason given at the end depends on what the
        // room could seat if it were empty.
        mostSeats = std::max(mostSeats, p.seats);
        if (free && p.seats >= r.party)
            candidates << p;
    };
    for (const FloorTable &t : floor.tables)
        if (t.seats > 0)
            consider({&t});
    for (const QList<Combo> *groups : {&combos, &r.handJoins})
        for (const Combo &c : *groups) {
            // The pointers refer to floor.tables, which stays unchanged during the call. A
            // repeated number is added once, so the size check below also drops a group that names
            // a table twice.
            QList<const FloorTable *> tables;
            for (const QString &no : c.tblNos)
                if (const FloorTable *t = floor.table(c.areaNo, no); t && !tables.contains(t))
                    tables << t;
            // A group with a table the board does not show today cannot be laid.
            if (tables.size() >= 2 && tables.size() == c.tblNos.size())
                consider(tables);
        }

    // Areas not named share the rank just after the last named one: with preference 3, 1 they get
    // 0 and 1, and all others 2.
    auto areaRank = [&](const QString &areaNo) {
        const qsizetype i = r.areaPreference.indexOf(areaNo);
        return i < 0 ? r.areaPreference.size() : i;
    };
    // Tuples compare from left to right, and false sorts before true. For a party of 4, a table of
    // 4 comes first, then a 2+2 join with equal spare, then a table of 6. Numbers are compared as
    // integers so that table 9 precedes table 10.
    auto sortKey = [&](const Proposal &p) {
        return std::make_tuple(p.spare(r.party), p.combination(), p.tables.size(), areaRank(p.tables.first().areaNo),
                               app::LeadingInteger(p.tables.first().areaNo),
                               app::LeadingInteger(p.tables.first().tblNo));
    };
    std::stable_sort(candidates.begin(), candidates.end(),
                     [&](const Proposal &a, const Proposal &b) { return sortKey(a) < sortKey(b); });
    out.ranked = candidates;
    // Separates a room too small from a room too full: with at most 10 seats in any candidate, a
    // party of 12 gets the first reason, and a party of 8 with everything suitable taken gets the
    // second.
    if (!candidates.isEmpty())
        out.best = candidates.first();
    else if (mostSeats < r.party)
        out.reason = QStringLiteral("沒有可容納 %1 位的桌位或併桌組合（最多 %2 位）").arg(r.party).arg(mostSeats);
    else
        out.reason = QStringLiteral("沒有可容納 %1 位的空桌").arg(r.party);
    return out;
}

Outcome Suggest(data::Connection &cn, const Request &r, const TurnTimes &turns, bool holiday)
{
    const Floor floor = ReadFloor(cn, r.date, holiday);
    return Rank(r, floor, LoadCombos(cn), turns);
}

QString NoTableYet() { return QStringLiteral("COALESCE(TblName,'') = ''"); }

QList<Unplaced> ReadUnplaced(data::Connection &cn, const QString &date, const QString &term)
{
    const QString sql = QStringLiteral("Select BookNo , CustName , BookCust , BookTime From TblBook Where ")
                        + data::sql::DateIs(cn.dialect(), QStringLiteral("OPDate"), date)
                        + QStringLiteral(" And BookTerm = ") + app::SQLStr(term) + QStringLiteral(" And ")
                        + NoTableYet()
                        + QStringLiteral(" And COALESCE(Status,'') Not In ('', '6', '取消') Order by BookNo");
    QList<Unplaced> out;
    for (auto rs = cn.Open(sql); !rs.eof(); rs.moveNext())
        out << Unplaced{rs.value(0).trimmed(), rs.value(1).trimmed(),
                        static_cast<int>(app::LeadingInteger(rs.value(2))), rs.value(3).trimmed()};
    return out;
}

// Greedy: a table once given is not reconsidered for a later booking. The result follows the
// working order, not the order of the input, and a booking that fits nowhere stays in it with its
// reason.
QList<Placement> AssignAll(const Request &base, const QList<Unplaced> &bookings, const Floor &floor,
                           const QList<Combo> &combos, const TurnTimes &turns)
{
    QList<Unplaced> order = bookings;
    std::stable_sort(order.begin(), order.end(), [](const Unplaced &a, const Unplaced &b) {
        const int ta = MinuteOfDay(a.time), tb = MinuteOfDay(b.time);
        // The party is negated to put the largest first. A missing time counts as 1440, later than
        // any real minute of the day (at most 1439).
        return std::make_tuple(-a.party, ta < 0 ? 24 * 60 : ta, a.bookNo)
               < std::make_tuple(-b.party, tb < 0 ? 24 * 60 : tb, b.bookNo);
    });
    Floor planned = floor;
    QList<Placement> out;
    for (const Unplaced &b : order) {
        // Date, period, area preference and hand joins carry over from base to each booking;
        // base's time serves only bookings without their own.
        Request r = base;
        r.party = b.party;
        if (!b.time.isEmpty())
            r.time = b.time;
        const Outcome o = Rank(r, planned, combos, turns);
        Placement p{b, o.best, o.reason};
        // The added rows carry the asked period, so blocks() treats these tables as taken for all
        // of it, even for a booking hours later.
        if (o.best)
            for (const FloorTable &t : o.best->tables)
                planned.holders << Holder{
                    t.areaNo,  t.tblName, b.bookNo, base.term.trimmed(), QStringLiteral("1"), r.time,
                    QString(), b.party,   0};
        out << p;
    }
    return out;
}

} // namespace rv::finder
