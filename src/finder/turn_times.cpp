#include "finder/turn_times.h"

#include "app/text_helpers.h"
#include "data/connection.h"
#include "data/dialect_sql.h"
#include "data/recordset.h"
#include "finder/floor.h"
#include "schema/finder_tables.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <optional>

namespace rv::finder {

namespace {

constexpr int kMinMeal = 10;
constexpr int kMaxMeal = 6 * 60;
constexpr int kHistoryDays = 365;

// Nearest rank: the value at rank ceil(p*n) of the sorted values.
int rankValue(const std::vector<int> &sorted, double p)
{
    const auto n = static_cast<double>(sorted.size());
    const auto rank = std::max<qsizetype>(1, static_cast<qsizetype>(std::ceil(p * n)));
    return sorted[static_cast<size_t>(rank - 1)];
}

TurnCell cellOf(int band, const QString &term, int weekday, std::vector<int> &minutes)
{
    std::sort(minutes.begin(), minutes.end());
    const size_t n = minutes.size();
    TurnCell c;
    c.band = band;
    c.term = term;
    c.weekday = weekday;
    c.sittings = static_cast<int>(n);
    c.median = n % 2 ? minutes[n / 2] : (minutes[n / 2 - 1] + minutes[n / 2] + 1) / 2;
    c.p25 = rankValue(minutes, 0.25);
    c.p75 = rankValue(minutes, 0.75);
    return c;
}

// The business date of a row. The common forms ("2026/12/14", "2026-12-14", either with a time
// after it) are read by hand, since a year of rows passes here at once; anything else goes to
// the full reader.
std::optional<QDate> dayOf(const QString &text)
{
    const QString t = text.trimmed();
    auto digits = [&](qsizetype from, qsizetype n, int &out) {
        out = 0;
        for (qsizetype i = from; i < from + n; ++i) {
            const QChar c = t.at(i);
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
            out = out * 10 + (c.unicode() - '0');
        }
        return true;
    };
    int y = 0, m = 0, d = 0;
    if (t.size() >= 10 && (t.at(4) == QLatin1Char('/') || t.at(4) == QLatin1Char('-')) && t.at(7) == t.at(4)
        && (t.size() == 10 || t.at(10) == QLatin1Char(' ') || t.at(10) == QLatin1Char('T')) && digits(0, 4, y)
        && digits(5, 2, m) && digits(8, 2, d)) {
        const QDate day(y, m, d);
        if (day.isValid())
            return day;
    }
    const auto parsed = app::ParseDate(t);
    return parsed ? std::optional<QDate>(parsed->date()) : std::nullopt;
}

QString key(int band, const QString &term, int weekday)
{
    return QString::number(band) + QLatin1Char('|') + term + QLatin1Char('|') + QString::number(weekday);
}

const QString kStampTerm = QStringLiteral("");
constexpr long long kStoreLock = 0x52560003; // one board at a time writes the figures
constexpr int kStampBand = -1; // the row that only says when the table was computed

} // namespace

int BandOf(int party)
{
    if (party <= 2)
        return 0;
    if (party >= 9)
        return 4;
    return (party - 1) / 2;
}

QString BandName(int band)
{
    static const char *names[kBandCount] = {"1-2", "3-4", "5-6", "7-8", "9+"};
    return QLatin1String(names[std::clamp(band, 0, kBandCount - 1)]);
}

int DefaultMinutes(int band)
{
    static const int minutes[kBandCount] = {75, 90, 105, 120, 150};
    return minutes[std::clamp(band, 0, kBandCount - 1)];
}

int SittingMinutes(const QString &seatTime, const QString &leaveTime)
{
    const int seat = MinuteOfDay(seatTime), leave = MinuteOfDay(leaveTime);
    if (seat < 0 || leave < 0)
        return -1;
    const int m = leave >= seat ? leave - seat : leave + 24 * 60 - seat;
    return m < kMinMeal || m > kMaxMeal ? -1 : m;
}

QList<TurnCell> ComputeCells(const QList<PastSitting> &history)
{
    // Keyed by band, period and weekday; weekday 0 gathers every weekday of the band and period.
    QHash<QString, std::vector<int>> values;
    QHash<QString, TurnCell> heads;
    for (const PastSitting &s : history) {
        const int m = SittingMinutes(s.seatTime, s.leaveTime);
        const auto day = dayOf(s.opDate);
        if (m < 0 || !day || s.party <= 0)
            continue;
        const int band = BandOf(s.party);
        for (const int weekday : {day->dayOfWeek(), 0}) {
            const QString k = key(band, s.term, weekday);
            values[k].push_back(m);
            if (!heads.contains(k))
                heads.insert(k, TurnCell{band, s.term, weekday});
        }
    }
    QList<TurnCell> cells;
    for (auto it = values.begin(); it != values.end(); ++it) {
        const TurnCell &h = heads.value(it.key());
        cells << cellOf(h.band, h.term, h.weekday, it.value());
    }
    std::sort(cells.begin(), cells.end(), [](const TurnCell &a, const TurnCell &b) {
        return std::tie(a.term, a.band, a.weekday) < std::tie(b.term, b.band, b.weekday);
    });
    return cells;
}

QList<PastSitting> TurnTimes::ReadHistory(data::Connection &cn, const QDate &today)
{
    const auto &d = cn.dialect();
    // One read over the year: the computation runs once a day, and the date range keeps it on
    // the date index however long the restaurant has kept its rows.
    const QString sql = QStringLiteral(
                            "Select OPDate , BookNo , BookTerm , CustTotal , BookCust , SeatTime , LeaveTime "
                            "From TblBook Where ")
                        + data::sql::DateFrom(d, QStringLiteral("OPDate"), today.addDays(-kHistoryDays))
                        + QStringLiteral(" And ") + data::sql::DateBefore(d, QStringLiteral("OPDate"), today.addDays(1))
                        + QStringLiteral(" And COALESCE(Status,'') = '' And SeatTime <> '' And LeaveTime <> ''");
    QList<PastSitting> out;
    // A party at joined tables has one row per table: it is one sitting.
    QHash<QString, qsizetype> ofBooking;
    for (auto rs = cn.Open(sql); !rs.eof(); rs.moveNext()) {
        const auto day = dayOf(rs.value(0));
        if (!day)
            continue;
        const QString bookNo = rs.value(1).trimmed();
        int party = static_cast<int>(app::LeadingInteger(rs.value(3)));
        if (party <= 0)
            party = static_cast<int>(app::LeadingInteger(rs.value(4)));
        const QString iso = day->toString(Qt::ISODate);
        const QString k = iso + QLatin1Char('|') + bookNo + QLatin1Char('|') + rs.value(2);
        if (!bookNo.isEmpty()) {
            if (const auto it = ofBooking.constFind(k); it != ofBooking.constEnd()) {
                PastSitting &s = out[*it];
                s.party = std::max(s.party, party);
                continue;
            }
            ofBooking.insert(k, out.size());
        }
        out << PastSitting{iso, rs.value(2), party, rs.value(5), rs.value(6)};
    }
    return out;
}

TurnTimes TurnTimes::Compute(data::Connection &cn, const QDate &today)
{
    return TurnTimes(ComputeCells(ReadHistory(cn, today)), today);
}

std::optional<TurnTimes> TurnTimes::ReadStored(data::Connection &cn)
{
    QList<TurnCell> cells;
    QDate computed;
    try {
        for (auto rs = cn.Open(
                 QStringLiteral("Select Band , Term , Weekday , Sittings , Median , P25 , P75 , ComputedOn From ")
                 + schema::kTurnTimesTable);
             !rs.eof(); rs.moveNext()) {
            if (rs.value(0).toInt() == kStampBand) {
                computed = QDate::fromString(rs.value(7), Qt::ISODate);
                continue;
            }
            cells << TurnCell{rs.value(0).toInt(), rs.value(1),         rs.value(2).toInt(), rs.value(3).toInt(),
                              rs.value(4).toInt(), rs.value(5).toInt(), rs.value(6).toInt()};
        }
    } catch (const app::RvError &) {
        return std::nullopt;
    }
    return TurnTimes(cells, computed);
}

TurnTimes TurnTimes::Load(data::Connection &cn, const QDate &today)
{
    const std::optional<TurnTimes> stored = ReadStored(cn);
    if (stored && stored->computedOn().isValid() && stored->computedOn() >= today)
        return *stored;
    try {
        TurnTimes fresh = Compute(cn, today);
        fresh.store(cn, true);
        return fresh;
    } catch (const app::RvError &) {
        return stored ? *stored : TurnTimes();
    }
}

bool TurnTimes::store(data::Connection &cn, bool onlyIfNewer) const
{
    const QString stamp = m_computedOn.toString(Qt::ISODate);
    QStringList rows;
    rows << QStringLiteral("(%1, '', 0, 0, 0, 0, 0, '%2')").arg(kStampBand).arg(stamp);
    for (const TurnCell &c : m_cells)
        rows << QStringLiteral("(%1, %2, %3, %4, %5, %6, %7, '%8')")
                    .arg(c.band)
                    .arg(app::SQLStr(c.term))
                    .arg(c.weekday)
                    .arg(c.sittings)
                    .arg(c.median)
                    .arg(c.p25)
                    .arg(c.p75)
                    .arg(stamp);
    try {
        data::Transaction tx(cn);
        // Only the first board of the morning writes: a write moves every SQLite board's data
        // version (each refreshes), and a second copy of the same figures says nothing new.
        // SQLite's write transaction already runs the boards one by one; a server is told to.
        if (onlyIfNewer) {
            if (cn.dialect().isPostgres())
                cn.Open(QStringLiteral("Select pg_advisory_xact_lock(%1)").arg(kStoreLock));
            const QDate kept = QDate::fromString(cn.Open(QStringLiteral("Select ComputedOn From ")
                                                         + schema::kTurnTimesTable
                                                         + QStringLiteral(" Where Band = %1").arg(kStampBand))
                                                     .value(0),
                                                 Qt::ISODate);
            if (kept.isValid() && kept >= m_computedOn)
                return true; // the transaction ends unwritten
        }
        cn.Execute(QStringLiteral("Delete From ") + schema::kTurnTimesTable);
        cn.Execute(QStringLiteral("Insert Into ") + schema::kTurnTimesTable
                   + QStringLiteral(" (Band, Term, Weekday, Sittings, Median, P25, P75, ComputedOn) Values ")
                   + rows.join(QStringLiteral(", ")));
        tx.commit();
        return true;
    } catch (const app::RvError &) {
        return false;
    }
}

const TurnCell *TurnTimes::find(int band, const QString &term, int weekday) const
{
    for (const TurnCell &c : m_cells)
        if (c.band == band && c.weekday == weekday && c.term == term)
            return &c;
    return nullptr;
}

TurnTimes::Estimate TurnTimes::estimate(int party, const QString &termCode, int weekday) const
{
    const int band = BandOf(party);
    const QString term = termCode.trimmed();
    if (const TurnCell *c = weekday > 0 ? find(band, term, weekday) : nullptr; c && c->sittings >= kEnoughSittings)
        return {c->median, c->p25, c->p75, c->sittings, Source::Weekday};
    if (const TurnCell *c = find(band, term, 0); c && c->sittings >= kEnoughSittings)
        return {c->median, c->p25, c->p75, c->sittings, Source::AnyWeekday};
    const int m = DefaultMinutes(band);
    return {m, m, m, 0, Source::Default};
}

int TurnTimes::expectedMinutes(int party, const QString &termCode, int weekday) const
{
    return estimate(party, termCode, weekday).minutes;
}

QStringList TurnTimeLines(const TurnTimes &t)
{
    static const char *days[8] = {"全週", "一", "二", "三", "四", "五", "六", "日"};
    QStringList lines;
    for (const TurnCell &c : t.cells()) {
        const bool enough = c.sittings >= TurnTimes::kEnoughSittings;
        lines << QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6-%7%8")
                     .arg(c.term, BandName(c.band), QString::fromUtf8(days[std::clamp(c.weekday, 0, 7)]))
                     .arg(c.sittings)
                     .arg(c.median)
                     .arg(c.p25)
                     .arg(c.p75)
                     .arg(enough ? QString() : QStringLiteral("\t(不足%1筆,不採用)").arg(TurnTimes::kEnoughSittings));
    }
    return lines;
}

} // namespace rv::finder
