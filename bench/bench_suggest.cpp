// The table suggestion over a year of bookings (200,000 TblBook rows, most of them parties that
// left): the turn times computed from the history (once a day) and read back from their cache,
// and a suggestion for a party of four at tonight's busy board, each beside the raw statements
// it runs. Target: a suggestion within 50 ms. SQLite always; PostgreSQL when RV_TEST_PG names a
// server.
#include "bench_util.h"
#include "finder/combinations.h"
#include "finder/suggest.h"
#include "schema/schema.h"

#include <cstdio>

namespace {

// 400 days of 500 rows make the 200,000 rows. Day index 399 is kToday itself and index 0 lies 399
// days before it.
constexpr int kDays = 400;
constexpr int kPerDay = 500;
constexpr int kTables = 30; // per area, four areas
const QDate kToday(2026, 3, 5);

// Minutes of the day as HH:MM, wrapped at midnight: 1172 gives 19:32 and 1450 would give 00:10.
QString hhmm(int m)
{
    return QStringLiteral("%1:%2").arg(m / 60 % 24, 2, 10, QLatin1Char('0')).arg(m % 60, 2, 10, QLatin1Char('0'));
}

void fill(rv::data::Connection &cn)
{
    for (int a = 1; a <= 4; ++a) {
        cn.Execute(QStringLiteral("Insert Into TblArea (AreaNo, AreaName) Values (%1, 'A%1')").arg(a));
        // The seats run 4, 6, 8, 2 for t = 1, 2, 3, 4 and then start over.
        QStringList tables;
        for (int t = 1; t <= kTables; ++t)
            tables << QStringLiteral("(%1, %2, 'A%1-%2', %3, '', 0)").arg(a).arg(t).arg(2 + (t % 4) * 2);
        cn.Execute(QStringLiteral("Insert Into TblInfo (AreaNo, TblNo, TblName, TblSeat, Remark, SeqCount) Values ")
                   + tables.join(QStringLiteral(", ")));
        // Neighbours are paired, 1+2 up to 29+30: 15 combinations an area, each seating 10,
        // because the seat pattern pairs 4 with 6 and 8 with 2.
        for (int t = 1; t < kTables; t += 2)
            rv::finder::AddCombo(cn, {0, QString::number(a), {QString::number(t), QString::number(t + 1)}});
    }
    // The fixed seed gives each database and each run the same rows. The unsigned product wraps by
    // definition, and the shift drops the low bits, which repeat soonest in such a generator.
    quint32 seed = 4646;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) & 0xffffff;
    };
    // The order must match the value list built for each row below, where BookTime and SeatTime
    // share one value and so do BookCust and CustTotal.
    const QString columns = QStringLiteral(
        "OPDate, BookNo, AreaNo, TblNo, TblName, BookTerm, BookTime, SeatTime, LeaveTime, "
        "Status, CustName, BookCust, CustTotal");
    rv::bench::insertDays(cn, QStringLiteral("TblBook"), columns, kDays, [&](int d) {
        const QDate day = kToday.addDays(d - (kDays - 1));
        const QString date = day.toString(QStringLiteral("yyyy/MM/dd 00:00:00"));
        const bool isToday = day == kToday;
        QStringList rows;
        for (int i = 0; i < kPerDay; ++i) {
            // The table repeats every 120 rows, and 120 divides by 3, so a table is either a lunch
            // or a dinner table throughout. Today's held rows (i below 200) therefore hold 80
            // tables at dinner and leave 40 without a dinner row.
            const int area = i % 4 + 1, table = i / 4 % kTables + 1;
            const bool dinner = i % 3 != 0;
            const int seat = (dinner ? 17 * 60 : 11 * 60) + static_cast<int>(next() % 180);
            const int party = 1 + static_cast<int>(next() % 8);
            // Today: most tables held in the dinner period; earlier days: parties that left.
            const char *status = isToday ? (i < 200 ? (i % 2 ? "1" : "2") : "") : "";
            // Leaving is seating plus 58 to 153 minutes: seated at 18:00, a party of 4 with a draw
            // of 10 leaves at 18:00 + 50 + 32 + 10 = 19:32.
            rows << QStringLiteral("('%1', '%2%3', %4, %5, 'A%4-%5', '%6', '%7', '%7', '%8', '%9', 'x', %10, %10)")
                        .arg(date, day.toString(QStringLiteral("yyyyMMdd")))
                        .arg(i, 3, 10, QLatin1Char('0'))
                        .arg(area)
                        .arg(table)
                        .arg(dinner ? QStringLiteral("2") : QStringLiteral("1"), hhmm(seat),
                             hhmm(seat + 50 + party * 8 + static_cast<int>(next() % 40)), QLatin1String(status))
                        .arg(party);
        }
        return rows;
    });
    rv::bench::analyzeBookings(cn);
}

// Replays the traced texts that begin with Select and skips the rest, so the floor holds reads
// alone and the replay writes nothing.
void rawReads(rv::data::Connection &cn, const QStringList &statements)
{
    for (const QString &s : statements)
        if (s.startsWith(QLatin1String("Select"), Qt::CaseInsensitive))
            cn.Open(s);
}

} // namespace

int main(int argc, char **argv)
{
    rv::bench::App app(argc, argv);
    std::printf("%-8s %8s %-28s %12s %12s %8s\n", "database", "rows", "step", "RV (ms)", "query (ms)", "ratio");
    return rv::bench::forEachDatabase([](const std::string &kind, rv::test::SuiteDb &) {
        auto &cn = rv::data::gCN();
        rv::schema::Ensure(cn);
        fill(cn);
        const QString rows = cn.Open(QStringLiteral("Select count(*) From TblBook")).value(0);
        auto line = [&](const char *step, double rv, double raw) {
            std::printf("%-8s %8s %-28s %12.2f %12.2f %8.2f\n", kind.c_str(), qPrintable(rows), step, rv, raw,
                        raw > 0 ? rv / raw : 0.0);
        };

        // The trace is emptied and then copied after a single call; the timed rounds that follow
        // would otherwise add their own statements to the list being replayed.
        cn.clearTrace();
        rv::finder::TurnTimes turns = rv::finder::TurnTimes::Compute(cn, kToday);
        QStringList statements = cn.trace();
        auto [compute, computeRaw] = rv::bench::pairedMedianMs(
            [&] { turns = rv::finder::TurnTimes::Compute(cn, kToday); }, [&] { rawReads(cn, statements); }, 5);
        line("turn times from the history", compute, computeRaw);
        // The Load measured next reads what is stored here, so this has to come first.
        turns.store(cn);

        cn.clearTrace();
        turns = rv::finder::TurnTimes::Load(cn, kToday);
        statements = cn.trace();
        auto [cached, cachedRaw] = rv::bench::pairedMedianMs([&] { turns = rv::finder::TurnTimes::Load(cn, kToday); },
                                                             [&] { rawReads(cn, statements); });
        line("turn times from the cache", cached, cachedRaw);

        const rv::finder::Request r{
            4, kToday.toString(QStringLiteral("yyyy/MM/dd")), QStringLiteral("2"), QStringLiteral("19:00"), {}, {}};
        cn.clearTrace();
        rv::finder::Outcome o = rv::finder::Suggest(cn, r, turns, false);
        statements = cn.trace();
        auto [suggest, suggestRaw] = rv::bench::pairedMedianMs([&] { o = rv::finder::Suggest(cn, r, turns, false); },
                                                               [&] { rawReads(cn, statements); });
        line("suggest a party of 4", suggest, suggestRaw);
        // The statement count is that of the one traced call, not of the timed rounds. A miss is
        // only printed: the body still returns true and the exit code stays 0.
        std::printf("%-8s proposal %s (%d statements), target <= 50 ms: %s\n", kind.c_str(),
                    qPrintable(o.best ? o.best->text() : o.reason), static_cast<int>(statements.size()),
                    suggest <= 50 ? "met" : "MISSED");
        return true;
    });
}
