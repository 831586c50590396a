/*
 * Answers table-finder questions for the command line: which table a party would get, which table
 * each unplaced booking of a period would get, and how long parties are expected to sit. The verbs
 * fill a VerbResult instead of printing, so output lines, error text and exit code stay in the
 * caller's hands. A suggestion first turns the typed arguments into one finder::Request, then
 * either asks for a single proposal or places the whole period on the floor.
 */
#include "rvsuite/finder_verbs.h"

#include "app/text_helpers.h"
#include "data/connection.h"
#include "data/recordset.h"
#include "finder/suggest.h"
#include "platform/clock.h"

namespace rv::suite {

// Date and hour come from one reading of the clock. With codes 1, 2 and 3, today at 16:00 gives 2
// and at 15:59 gives 1; tomorrow gives 1 at any hour. Without codes the result is an empty string.
QString FinderPeriod(data::Connection &cn, const QDate &date)
{
    QStringList codes;
    for (auto rs = cn.Open(QStringLiteral("Select Code From xxCode Where CodeType = 'RVTerm' Order by Code"));
         !rs.eof(); rs.moveNext())
        codes << rs.value(0).trimmed();
    if (codes.isEmpty())
        return {};
    const QDateTime now = platform::Clock::now();
    return date == now.date() && now.time().hour() >= 16 && codes.size() > 1 ? codes.at(1) : codes.at(0);
}

// Code 2 means an argument could not be read, code 1 that a table could not be found; both come
// with an error text.
VerbResult SuggestVerb(data::Connection &cn, const SuggestArgs &a)
{
    VerbResult v;
    QDate day = platform::Clock::today();
    if (!a.date.trimmed().isEmpty()) {
        const auto parsed = app::ParseDate(a.date);
        if (!parsed) {
            v.code = 2;
            v.error = QStringLiteral("--date: not a date: ") + a.date;
            return v;
        }
        day = parsed->date();
    }
    finder::Request r;
    r.party = a.party;
    r.date = day.toString(QStringLiteral("yyyy/MM/dd"));
    r.term = a.period.trimmed().isEmpty() ? FinderPeriod(cn, day) : a.period.trimmed();
    // A given time is used as read, a missing one means now if the day is today, and on another
    // day r.time is left untouched.
    if (!a.time.trimmed().isEmpty()) {
        const auto t = app::ReadTime(a.time);
        if (!t) {
            v.code = 2;
            v.error = QStringLiteral("--time: not a time of day (HH:MM): ") + a.time;
            return v;
        }
        r.time = *t;
    } else if (day == platform::Clock::today()) {
        r.time = platform::Clock::now().toString(QStringLiteral("HH:mm"));
    }
    for (const QString &area : a.areas)
        r.areaPreference << QString::number(app::LeadingInteger(area));
    const bool holiday = a.holiday || day.dayOfWeek() >= Qt::Saturday;
    // Loaded by today's date even when the request is for another day.
    const finder::TurnTimes turns = finder::TurnTimes::Load(cn, platform::Clock::today());
    if (a.all) {
        const finder::Floor floor = finder::ReadFloor(cn, r.date, holiday);
        const auto placed = finder::AssignAll(r, finder::ReadUnplaced(cn, r.date, r.term), floor,
                                              finder::LoadCombos(cn), turns);
        for (const finder::Placement &p : placed) {
            v.out << QStringLiteral("%1\t%2\t%3\t%4")
                         .arg(p.booking.bookNo, p.booking.name)
                         .arg(p.booking.party)
                         .arg(p.proposal ? p.proposal->text() : p.reason);
            // One booking without a table sets the code, but the loop goes on so that the rest are
            // still listed.
            if (!p.proposal)
                v.code = 1;
        }
        if (v.code)
            v.error = QStringLiteral("some bookings get no table");
        return v;
    }
    const finder::Outcome o = finder::Suggest(cn, r, turns, holiday);
    if (!o.best) {
        v.code = 1;
        v.error = o.reason;
        return v;
    }
    v.out << QStringLiteral("%1\t%2 位\t約 %3 分鐘").arg(o.best->text()).arg(o.best->seats).arg(o.minutes);
    return v;
}

VerbResult TurnTimesVerb(data::Connection &cn, bool recompute)
{
    VerbResult v;
    const QDate today = platform::Clock::today();
    finder::TurnTimes t = recompute ? finder::TurnTimes::Compute(cn, today) : finder::TurnTimes::Load(cn, today);
    // Only a table computed on request is stored here; a loaded one is just shown.
    if (recompute)
        t.store(cn);
    v.out << QStringLiteral("計算日 %1，每格至少 %2 筆才採用，否則依全週、再依預設")
                 .arg(t.computedOn().isValid() ? t.computedOn().toString(QStringLiteral("yyyy/MM/dd"))
                                               : QStringLiteral("-"))
                 .arg(finder::TurnTimes::kEnoughSittings);
    v.out << QStringLiteral("時段\t人數\t星期\t筆數\t中位數\t四分位");
    v.out << finder::TurnTimeLines(t);
    QStringList defaults;
    for (int b = 0; b < finder::kBandCount; ++b)
        defaults << finder::BandName(b) + QLatin1Char(' ') + QString::number(finder::DefaultMinutes(b));
    v.out << QStringLiteral("預設分鐘: ") + defaults.join(QStringLiteral(", "));
    return v;
}

} // namespace rv::suite
