// Turn times learned from a generated history, checked against a computation written here from
// the rows as generated, on both databases and in every date form the suite writes.
#include "app/text_helpers.h"
#include "data/suite_db.h"
#include "finder/table_clock.h"
#include "finder/turn_times.h"
#include "platform/clock.h"
#include "rvsuite/finder_verbs.h"
#include "schema/schema.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>

using namespace rv;

namespace {

const QDate kToday(2027, 1, 6);

struct Generated {
    QDate day;
    QString term;
    int party;
    int seat; // minute of the day
    int minutes; // how long the party stayed
};

int band(int party) { return party <= 2 ? 0 : party <= 4 ? 1 : party <= 6 ? 2 : party <= 8 ? 3 : 4; }

// Median (mean of the middle two rounded half up) and nearest-rank quartiles, from scratch.
struct Expect {
    int n = 0, median = 0, p25 = 0, p75 = 0;
};
Expect expectOf(std::vector<int> v)
{
    std::sort(v.begin(), v.end());
    Expect e;
    e.n = static_cast<int>(v.size());
    if (v.empty())
        return e;
    const size_t n = v.size();
    e.median = n % 2 ? v[n / 2] : static_cast<int>(std::floor((v[n / 2 - 1] + v[n / 2]) / 2.0 + 0.5));
    e.p25 = v[static_cast<size_t>(std::ceil(0.25 * n)) - 1];
    e.p75 = v[static_cast<size_t>(std::ceil(0.75 * n)) - 1];
    return e;
}

QString hhmm(int m)
{
    m %= 24 * 60;
    return QStringLiteral("%1:%2").arg(m / 60, 2, 10, QLatin1Char('0')).arg(m % 60, 2, 10, QLatin1Char('0'));
}

class TurnTimesTest : public rv::test::RvTest, public ::testing::WithParamInterface<std::string> {
protected:
    void TearDown() override
    {
        platform::Clock::reset();
        rv::test::RvTest::TearDown();
    }
    // The history as the POS leaves it: parties that left, some at two joined tables (two rows,
    // one booking), some that stayed past midnight, beside rows that say nothing of a sitting
    // (still seated, ignored, no leave time, a leave the next morning). On SQLite the business
    // date comes in each form the suite's programs write.
    std::vector<Generated> fill(data::Connection &cn, int count)
    {
        std::mt19937 rng(46);
        std::vector<Generated> kept;
        QStringList values;
        const char *forms[] = {"yyyy/MM/dd", "yyyy-MM-dd", "yyyy/MM/dd 00:00:00", "yyyy-MM-ddT00:00:00",
                               "yyyy-MM-dd 00:00:00.000"};
        auto row = [&](const QDate &day, int i, const QString &bookNo, const QString &term, const QString &status,
                       const QString &seat, const QString &leave, int party) {
            const QString date = cn.dialect().isSQLite()
                                     ? QStringLiteral("'%1'").arg(day.toString(QLatin1String(forms[i % 5])))
                                     : app::QuotDate(day);
            values << QStringLiteral("(%1, '%2', 1, 1, 'T1', '%3', '%4', '%5', '%6', '%7', %8, %8, 'x')")
                          .arg(date, bookNo, term, seat, seat, leave, status)
                          .arg(party);
        };
        for (int i = 0; i < count; ++i) {
            const QDate day = kToday.addDays(-1 - static_cast<int>(rng() % 70));
            const bool dinner = rng() % 3 != 0;
            const int party = 1 + static_cast<int>(rng() % 10);
            const int seat = (dinner ? 17 * 60 : 11 * 60) + static_cast<int>(rng() % 180);
            const int stay = 40 + party * 6 + static_cast<int>(rng() % 60);
            const QString term = dinner ? QStringLiteral("2") : QStringLiteral("1");
            const QString bookNo = QStringLiteral("H%1").arg(i);
            row(day, i, bookNo, term, QString(), hhmm(seat), hhmm(seat + stay), party);
            if (i % 7 == 0)
                row(day, i + 1, bookNo, term, QString(), hhmm(seat), hhmm(seat + stay), party); // joined table
            kept.push_back({day, term, party, seat, stay});
            switch (i % 11) {
            case 0:
                row(day, i, bookNo + QLatin1Char('s'), term, QStringLiteral("2"), hhmm(seat), hhmm(seat + 5), party);
                break;
            case 1:
                row(day, i, bookNo + QLatin1Char('i'), term, QStringLiteral("6"), hhmm(seat), hhmm(seat + 30), party);
                break;
            case 2:
                row(day, i, bookNo + QLatin1Char('n'), term, QString(), hhmm(seat), QString(), party);
                break;
            case 3:
                row(day, i, bookNo + QLatin1Char('m'), term, QString(), QStringLiteral("20:00"),
                    QStringLiteral("09:00"), party);
                break;
            default:
                break;
            }
        }
        // Rows of another year and of tomorrow are outside the history the computation reads.
        row(kToday.addDays(-400), 0, QStringLiteral("OLD"), QStringLiteral("2"), QString(), QStringLiteral("18:00"),
            QStringLiteral("18:30"), 2);
        row(kToday.addDays(1), 0, QStringLiteral("NEXT"), QStringLiteral("2"), QString(), QStringLiteral("18:00"),
            QStringLiteral("18:30"), 2);
        for (qsizetype i = 0; i < values.size(); i += 500)
            cn.Execute(QStringLiteral(
                           "Insert Into TblBook (OPDate, BookNo, AreaNo, TblNo, TblName, BookTerm, BookTime, SeatTime, "
                           "LeaveTime, Status, BookCust, CustTotal, CustName) Values ")
                       + values.mid(i, 500).join(QStringLiteral(", ")));
        return kept;
    }
};

TEST_P(TurnTimesTest, LearnedFiguresMatchTheGeneratedHistory)
{
    rv::test::SuiteDb db(GetParam());
    auto &cn = data::gCN();
    schema::Ensure(cn);
    const auto history = fill(cn, 2500);
    const finder::TurnTimes t = finder::TurnTimes::Load(cn, kToday);

    // (band, term, weekday) with weekday 0 for all days.
    std::map<std::tuple<int, QString, int>, std::vector<int>> cells;
    for (const Generated &g : history)
        for (int wd : {g.day.dayOfWeek(), 0})
            cells[{band(g.party), g.term, wd}].push_back(g.minutes);
    ASSERT_EQ(t.cells().size(), static_cast<qsizetype>(cells.size()));
    int thin = 0, enough = 0;
    for (const auto &[key, minutes] : cells) {
        const auto &[b, term, wd] = key;
        const Expect e = expectOf(minutes);
        const auto c = std::find_if(t.cells().begin(), t.cells().end(), [&](const finder::TurnCell &x) {
            return x.band == b && x.term == term && x.weekday == wd;
        });
        ASSERT_NE(c, t.cells().end());
        EXPECT_EQ(std::make_tuple(c->sittings, c->median, c->p25, c->p75), std::make_tuple(e.n, e.median, e.p25, e.p75))
            << "band " << b << " term " << term.toStdString() << " weekday " << wd;
        if (wd == 0)
            continue;
        // A weekday's answer: its own cell with enough sittings, else the whole week's, else the default.
        const Expect week = expectOf(cells.at({b, term, 0}));
        const int party = b * 2 + 1;
        const int expected = e.n >= 30 ? e.median : week.n >= 30 ? week.median : finder::DefaultMinutes(b);
        EXPECT_EQ(t.expectedMinutes(party, term, wd), expected) << "band " << b << " weekday " << wd;
        (e.n >= 30 ? enough : thin) += 1;
    }
    // The history is generated to have both kinds of cell.
    EXPECT_GT(enough, 0);
    EXPECT_GT(thin, 0);
    // A period with no history at all gets the band's default.
    EXPECT_EQ(t.expectedMinutes(5, QStringLiteral("9"), 3), finder::DefaultMinutes(2));
}

// The figures are computed once a day: a later load the same day reads the cache in one
// statement, a load the next morning reads the history again.
TEST_P(TurnTimesTest, ComputedOnceADayAndReadBackFromTheCache)
{
    rv::test::SuiteDb db(GetParam());
    auto &cn = data::gCN();
    schema::Ensure(cn);
    fill(cn, 400);
    const finder::TurnTimes first = finder::TurnTimes::Load(cn, kToday);
    cn.clearTrace();
    const finder::TurnTimes again = finder::TurnTimes::Load(cn, kToday);
    EXPECT_EQ(cn.trace().size(), 1) << cn.trace().join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(again.cells().size(), first.cells().size());
    for (qsizetype i = 0; i < first.cells().size(); ++i) {
        const auto &a = first.cells()[i];
        const auto b = std::find_if(again.cells().begin(), again.cells().end(), [&](const finder::TurnCell &x) {
            return x.band == a.band && x.term == a.term && x.weekday == a.weekday;
        });
        ASSERT_NE(b, again.cells().end());
        EXPECT_EQ(std::make_tuple(a.sittings, a.median, a.p25, a.p75),
                  std::make_tuple(b->sittings, b->median, b->p25, b->p75));
    }
    // A party that left today is in tomorrow's figures.
    cn.Execute(
        QStringLiteral(
            "Insert Into TblBook (OPDate, BookNo, AreaNo, TblNo, TblName, BookTerm, SeatTime, LeaveTime, Status, "
            "BookCust, CustTotal) Values (%1, 'TODAY', 1, 1, 'T1', 'Z', '12:00', '13:00', '', 2, 2)")
            .arg(app::QuotDate(kToday)));
    cn.clearTrace();
    const finder::TurnTimes tomorrow = finder::TurnTimes::Load(cn, kToday.addDays(1));
    EXPECT_GT(cn.trace().size(), 1);
    EXPECT_TRUE(std::any_of(tomorrow.cells().begin(), tomorrow.cells().end(),
                            [](const finder::TurnCell &c) { return c.term == QLatin1String("Z") && c.median == 60; }));
}

// Two boards recompute on the same morning: the one that stores second writes nothing (a write
// would make every SQLite board refresh for figures already there); a recompute the host asks
// for still replaces them.
TEST_P(TurnTimesTest, TheMorningsFiguresAreWrittenByOneBoardOnly)
{
    rv::test::SuiteDb db(GetParam());
    auto &cn = data::gCN();
    schema::Ensure(cn);
    fill(cn, 400);
    data::Connection other;
    db.scratch().open(other);
    data::SetDBType(&other, db.connString());
    const finder::TurnTimes second = finder::TurnTimes::Compute(other, kToday);
    finder::TurnTimes::Load(cn, kToday); // the first board computes and stores
    const auto writes = [&] {
        return other.trace().filter(QRegularExpression(QStringLiteral("^\\s*(insert|delete)\\b"),
                                                       QRegularExpression::CaseInsensitiveOption));
    };
    other.clearTrace();
    EXPECT_TRUE(second.store(other, true));
    EXPECT_EQ(writes(), QStringList{});
    other.clearTrace();
    EXPECT_TRUE(second.store(other));
    EXPECT_EQ(writes().size(), 2) << other.trace().join(QLatin1Char('\n')).toStdString();
    other.close();
}

TEST(TurnTimesRule, SittingMinutesAndBands)
{
    struct S {
        const char *seat, *leave;
        int minutes;
    };
    const S cases[] = {{"18:00", "19:30", 90}, {"23:30", "00:45", 75}, {"18:00", "18:05", -1}, {"08:00", "20:00", -1},
                       {"18:00", "", -1},      {"", "19:00", -1},      {"1800", "1930", -1},   {"25:00", "26:00", -1}};
    for (const S &s : cases)
        EXPECT_EQ(finder::SittingMinutes(QLatin1String(s.seat), QLatin1String(s.leave)), s.minutes)
            << s.seat << "-" << s.leave;
    const int bands[] = {0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 4};
    for (int party = 0; party < 12; ++party)
        EXPECT_EQ(finder::BandOf(party), bands[party]) << party;
}

// The headless face: the proposal on one line, exit 1 with the reason when nothing fits.
TEST_P(TurnTimesTest, RvsuiteSuggestAnswersAsTheBoardWould)
{
    rv::test::SuiteDb db(GetParam());
    auto &cn = data::gCN();
    schema::Ensure(cn);
    cn.Execute(QStringLiteral("Insert Into TblArea (AreaNo, AreaName) Values (1, 'A')"));
    cn.Execute(QStringLiteral(
        "Insert Into TblInfo (AreaNo, TblNo, TblName, TblSeat, Remark, SeqCount) Values (1, 1, 'A1', 4, '', 0)"));
    cn.Execute(QStringLiteral(
        "Insert Into TblInfo (AreaNo, TblNo, TblName, TblSeat, Remark, SeqCount) Values (1, 2, 'A2', 4, '', 0)"));
    cn.Execute(QStringLiteral("Insert Into xxCODE (CodeType, Code, Dscp) Values ('RVTerm', '1', '午餐')"));
    cn.Execute(QStringLiteral("Insert Into xxCODE (CodeType, Code, Dscp) Values ('RVTerm', '2', '晚餐')"));
    cn.Execute(QStringLiteral("Insert Into rv_table_combos (ComboNo, AreaNo, TblNo) Values (1, 1, 1), (1, 1, 2)"));
    platform::Clock::set(QDateTime(kToday, QTime(17, 0)));
    struct V {
        int party;
        const char *date, *period, *time;
        int code;
        const char *text;
    };
    const V cases[] = {
        {3, "", "", "", 0, "A1\t4 位\t約 90 分鐘"},
        {8, "2027-01-07", "1", "12:00", 0, "A1+A2\t8 位\t約 120 分鐘"},
        {9, "", "", "", 1, "沒有可容納 9 位的桌位或併桌組合（最多 8 位）"},
        {2, "2027/13/40", "", "", 2, "--date: not a date: 2027/13/40"},
        {2, "", "", "7pm", 2, "--time: not a time of day (HH:MM): 7pm"},
    };
    for (const V &c : cases) {
        const auto r = suite::SuggestVerb(
            cn, {c.party, QLatin1String(c.date), QLatin1String(c.period), QLatin1String(c.time), {}, false});
        EXPECT_EQ(r.code, c.code) << c.party;
        EXPECT_EQ(r.code == 0 ? r.out.value(0) : r.error, QString::fromUtf8(c.text));
    }
    // At 17:00 today the board's period is the second; the first one's booking does not hold A1 then.
    cn.Execute(
        QStringLiteral(
            "Insert Into TblBook (OPDate, BookNo, AreaNo, TblNo, TblName, BookTerm, BookTime, Status, BookCust, CustTotal) "
            "Values (%1, 'B1', 1, 1, 'A1', '2', '17:30', '1', 3, 0)")
            .arg(app::QuotDate(kToday)));
    EXPECT_EQ(suite::SuggestVerb(cn, {3, QString(), QString(), QString(), {}, false}).out.value(0),
              QStringLiteral("A2\t4 位\t約 90 分鐘"));
    EXPECT_EQ(
        suite::SuggestVerb(cn, {3, QString(), QStringLiteral("1"), QStringLiteral("12:00"), {}, false}).out.value(0),
        QStringLiteral("A1\t4 位\t約 90 分鐘"));
}

// The list's bookings without a table, largest first, each given what is left after the larger
// ones; cancelled and ignored rows are no bookings to place.
TEST_P(TurnTimesTest, RvsuiteSuggestAllPlacesTheListsBookings)
{
    rv::test::SuiteDb db(GetParam());
    auto &cn = data::gCN();
    schema::Ensure(cn);
    cn.Execute(QStringLiteral("Insert Into TblArea (AreaNo, AreaName) Values (1, 'A')"));
    for (int t = 1; t <= 3; ++t)
        cn.Execute(
            QStringLiteral(
                "Insert Into TblInfo (AreaNo, TblNo, TblName, TblSeat, Remark, SeqCount) Values (1, %1, 'A%1', %2, '', 0)")
                .arg(t)
                .arg(t * 2));
    struct L {
        const char *bookNo, *name, *status;
        int guests;
    };
    const L list[] = {{"L1", "二位", "預定", 2},
                      {"L2", "五位", "預定", 5},
                      {"L3", "取消了", "取消", 6},
                      {"L4", "又五位", "異動", 5},
                      {"L5", "不算", "6", 2}};
    for (const L &l : list)
        cn.Execute(
            QStringLiteral(
                "Insert Into TblBook (OPDate, BookNo, AreaNo, TblNo, TblName, BookTerm, BookTime, Status, CustName, "
                "BookCust, CustTotal) Values (%1, '%2', 0, 0, '', '1', '12:00', '%3', '%4', %5, 0)")
                .arg(app::QuotDate(QStringLiteral("2027/01/07")), QLatin1String(l.bookNo), QString::fromUtf8(l.status),
                     QString::fromUtf8(l.name))
                .arg(l.guests));
    suite::SuggestArgs a;
    a.date = QStringLiteral("2027/01/07");
    a.period = QStringLiteral("1");
    a.all = true;
    const auto r = suite::SuggestVerb(cn, a);
    EXPECT_EQ(r.out,
              (QStringList{QStringLiteral("L2\t五位\t5\tA3"), QStringLiteral("L4\t又五位\t5\t沒有可容納 5 位的空桌"),
                           QStringLiteral("L1\t二位\t2\tA1")}));
    EXPECT_EQ(r.code, 1);
}

INSTANTIATE_TEST_SUITE_P(Db, TurnTimesTest, ::testing::ValuesIn(rv::test::DatabaseKinds()));

} // namespace

namespace {

TEST(TableClock, NotesBesideTheTables)
{
    struct S {
        const char *seat;
        const char *now;
        int expected;
        const char *note;
    };
    const S seated[] = {
        {"18:00", "18:52", 100, "52分→19:40"},
        {"18:00", "19:40", 100, "100分 超時"},
        {"23:30", "00:10", 90, "40分→01:00"},
        {"18:00", "18:00", 90, "0分→19:30"},
        {"19:00", "18:30", 90, ""},
        {"", "18:30", 90, ""},
    };
    for (const S &s : seated)
        EXPECT_EQ(finder::SeatedNote(QLatin1String(s.seat), finder::MinuteOfDay(QLatin1String(s.now)), s.expected),
                  QString::fromUtf8(s.note))
            << s.seat << " " << s.now;
    struct L {
        const char *book, *now, *note;
    };
    const L late[] = {{"18:30", "18:42", "遲12分"},
                      {"18:30", "18:30", ""},
                      {"18:30", "18:00", ""},
                      {"23:50", "00:05", "遲15分"},
                      {"", "18:00", ""}};
    for (const L &l : late)
        EXPECT_EQ(finder::LateNote(QLatin1String(l.book), finder::MinuteOfDay(QLatin1String(l.now))),
                  QString::fromUtf8(l.note))
            << l.book << " " << l.now;
    EXPECT_EQ(finder::PeriodLine({5, 18, 3, 12, 100, 40}, QStringLiteral("18:00 12")),
              QStringLiteral("訂位 5組18位 · 入座 3組12位 · 空位 40　每15分 18:00 12"));
}

} // namespace
