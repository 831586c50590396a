#pragma once
#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace rv::data {
class Connection;
} // namespace rv::data

namespace rv::finder {

// Party-size bands of the turn times: 1–2, 3–4, 5–6, 7–8, 9 and more guests.
inline constexpr int kBandCount = 5;
int BandOf(int party);
QString BandName(int band); // "1-2", ..., "9+"
// What a sitting of the band lasts when the history has too few rows to say.
int DefaultMinutes(int band);

// A cell of the learned table. weekday is Qt's day of the week (1 Monday .. 7 Sunday), 0 for
// every weekday together. Minutes are whole: the median of an even count is the mean of the two
// middle values rounded half up; p25 and p75 are nearest-rank (the value at rank ceil(p*n)).
struct TurnCell {
    int band = 0;
    QString term;
    int weekday = 0;
    int sittings = 0;
    int median = 0;
    int p25 = 0;
    int p75 = 0;
};

// One party that left, as the history read gives it: the business date in any form the suite
// writes, the period code, the guests, and the seat and leave times ("HH:mm").
struct PastSitting {
    QString opDate;
    QString term;
    int party = 0;
    QString seatTime;
    QString leaveTime;
};

// Minutes between a seat and a leave time, a leave before the seat being after midnight; -1 when
// either is no time or the sitting is outside what a meal can last (under 10 minutes, over 6 hours:
// a row closed by hand the next day says nothing about a meal).
int SittingMinutes(const QString &seatTime, const QString &leaveTime);

// The cells of a history: one per band, period and weekday that has a sitting, and one per band
// and period over every weekday.
QList<TurnCell> ComputeCells(const QList<PastSitting> &history);

// The learned turn times of the restaurant: how long a party of a size is likely to stay in a
// period on a weekday. A cell counts once it holds kEnoughSittings; a thinner one falls back to
// the period over every weekday, then to the band's default.
class TurnTimes final {
public:
    static constexpr int kEnoughSittings = 30;

    enum class Source { Weekday, AnyWeekday, Default };
    struct Estimate {
        int minutes = 0;
        int p25 = 0;
        int p75 = 0;
        int sittings = 0;
        Source source = Source::Default;
    };

    TurnTimes() = default; // every answer the band's default
    TurnTimes(QList<TurnCell> cells, const QDate &computedOn) : m_cells(std::move(cells)), m_computedOn(computedOn) {}

    // The cached table, recomputed from the history (one read) and stored again when it was not
    // computed today. A database that cannot keep the cache (a login without the right to write
    // it) still gets today's figures; one that cannot be read at all gets the defaults.
    static TurnTimes Load(data::Connection &cn, const QDate &today);
    // The cached table as it stands (one read), however old; nothing when it cannot be read.
    static std::optional<TurnTimes> ReadStored(data::Connection &cn);
    // The history read and computed now, without the cache.
    static TurnTimes Compute(data::Connection &cn, const QDate &today);
    // The history rows the computation reads: parties that left (status empty) with a seat and a
    // leave time, of the year before `today`, one sitting per booking, date and period.
    static QList<PastSitting> ReadHistory(data::Connection &cn, const QDate &today);
    // Writes the table into the cache in one transaction; false when the database refused. With
    // onlyIfNewer (the morning's own recompute) nothing is written when a board already wrote
    // figures of this day or later.
    bool store(data::Connection &cn, bool onlyIfNewer = false) const;

    int expectedMinutes(int party, const QString &termCode, int weekday) const;
    Estimate estimate(int party, const QString &termCode, int weekday) const;

    const QList<TurnCell> &cells() const { return m_cells; }
    QDate computedOn() const { return m_computedOn; }

private:
    const TurnCell *find(int band, const QString &term, int weekday) const;
    QList<TurnCell> m_cells;
    QDate m_computedOn;
};

// The learned table as lines for a person: "band term weekday sittings median p25-p75", the
// weekday spelled 一..日 or 全週.
QStringList TurnTimeLines(const TurnTimes &t);

} // namespace rv::finder
