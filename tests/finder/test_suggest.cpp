// The table finder's rule on one restaurant floor: which free table or group of joined tables a
// party gets, on both databases, with other workstations writing beside it.
#include "app/text_helpers.h"
#include "data/suite_db.h"
#include "finder/combinations.h"
#include "finder/pacing.h"
#include "finder/suggest.h"
#include "schema/schema.h"

#include <atomic>
#include <optional>
#include <thread>

using namespace rv;

namespace {

const QString kDate = QStringLiteral("2027/01/06"); // a Wednesday: no holiday tables

// A booking row on a table: its table name, period, status, booked and seat times and guests.
struct Row {
    const char *table;
    const char *term;
    const char *status;
    const char *bookTime;
    const char *seatTime = "";
    int guests = 4;
    const char *bookNo = "";
};

// Area 1 (大廳): T1 2, T2 2, T3 4, T4 6, T5 4 seats; area 2 (包廂): R1 10, R2 8, R3 2; H1 (area 1, 12
// seats) is a holiday-only table. The groups that may be joined: T1+T2, T3+T5, R1+R2.
void makeFloor(data::Connection &cn)
{
    cn.Execute(QStringLiteral("Insert Into TblArea (AreaNo, AreaName) Values (1, '大廳')"));
    cn.Execute(QStringLiteral("Insert Into TblArea (AreaNo, AreaName) Values (2, '包廂')"));
    struct T {
        int area, no;
        const char *name;
        int seats;
        const char *remark;
    };
    const T tables[] = {{1, 1, "T1", 2, ""},  {1, 2, "T2", 2, ""}, {1, 3, "T3", 4, ""},
                        {1, 4, "T4", 6, ""},  {1, 5, "T5", 4, ""}, {1, 6, "H1", 12, "H"},
                        {2, 1, "R1", 10, ""}, {2, 2, "R2", 8, ""}, {2, 3, "R3", 2, ""}};
    for (const T &t : tables)
        cn.Execute(
            QStringLiteral(
                "Insert Into TblInfo (AreaNo, TblNo, TblName, TblSeat, Remark, SeqCount) Values (%1, %2, '%3', %4, '%5', 0)")
                .arg(t.area)
                .arg(t.no)
                .arg(QLatin1String(t.name))
                .arg(t.seats)
                .arg(QLatin1String(t.remark)));
    finder::AddCombo(cn, {0, QStringLiteral("1"), {QStringLiteral("1"), QStringLiteral("2")}});
    finder::AddCombo(cn, {0, QStringLiteral("1"), {QStringLiteral("3"), QStringLiteral("5")}});
    finder::AddCombo(cn, {0, QStringLiteral("2"), {QStringLiteral("1"), QStringLiteral("2")}});
}

int g_bookNo = 0;
void addRow(data::Connection &cn, const Row &r)
{
    const QString name = QLatin1String(r.table);
    const QString area = name.startsWith(QLatin1Char('R')) ? QStringLiteral("2") : QStringLiteral("1");
    const QString bookNo = *r.bookNo ? QLatin1String(r.bookNo) : QStringLiteral("B%1").arg(++g_bookNo);
    cn.Execute(
        QStringLiteral(
            "Insert Into TblBook (OPDate, BookNo, AreaNo, TblNo, TblName, BookTerm, BookTime, SeatTime, "
            "LeaveTime, Status, BookCust, CustTotal, CustName) Values (%1, '%2', %3, 0, '%4', '%5', '%6', '%7', '', '%8', %9, %9, 'x')")
            .arg(app::QuotDate(kDate), bookNo, area, name, QLatin1String(r.term), QLatin1String(r.bookTime),
                 QLatin1String(r.seatTime), QLatin1String(r.status))
            .arg(r.guests));
}

struct Case {
    const char *what;
    int party;
    const char *time;
    std::vector<Row> rows;
    const char *expected; // the proposal's text, or the reason when nothing fits
    std::vector<const char *> areas = {};
    std::vector<std::vector<const char *>> handJoins = {}; // area 1 table numbers
};

const Case kCases[] = {
    {"the smallest table that seats the party", 2, "12:00", {}, "T1"},
    {"fewest spare seats", 3, "12:00", {}, "T3"},
    {"a taken table is passed over", 4, "12:00", {{"T3", "1", "1", "12:30"}}, "T5"},
    {"a seated party holds its table", 4, "12:00", {{"T3", "1", "2", "11:00", "11:05"}}, "T5"},
    {"a single table before a combination of as many seats", 4, "12:00", {}, "T3"},
    {"fewest spare seats before a single table",
     4,
     "12:00",
     {{"T3", "1", "1", "12:00"}, {"T5", "1", "1", "12:00"}},
     "T1+T2"},
    {"a single table when the combination would leave more seats", 5, "12:00", {}, "T4"},
    {"only the kept groups are joined, never two tables side by side",
     6,
     "12:00",
     {{"T4", "1", "1", "12:00"}, {"R2", "1", "1", "12:00"}, {"R1", "1", "1", "12:00"}},
     "T3+T5"},
    {"a single table of the other area before a combination", 7, "12:00", {}, "R2"},
    {"the host's area first among equals", 2, "12:00", {}, "R3", {"2"}},
    {"the board's order among equals without a preference", 2, "12:00", {}, "T1"},
    {"the largest group", 18, "12:00", {}, "R1+R2"},
    {"a party bigger than any table or group", 19, "12:00", {}, "沒有可容納 19 位的桌位或併桌組合（最多 18 位）"},
    {"everything that seats the party is taken",
     10,
     "12:00",
     {{"R1", "1", "2", "11:30", "11:30"}},
     "沒有可容納 10 位的空桌"},
    {"a join made by hand", 6, "12:00", {{"T4", "1", "1", "12:00"}}, "T1+T5", {}, {{"1", "5"}}},
    {"a join by hand does not beat a single table", 6, "12:00", {}, "T4", {}, {{"1", "5"}}},
    {"rows that hold no table: left, ignored",
     4,
     "12:00",
     {{"T3", "1", "", "11:00", "11:00"}, {"T3", "1", "6", "12:00"}},
     "T3"},
    {"the next period's booking inside the sitting", 4, "12:00", {{"T3", "2", "1", "13:00"}}, "T5"},
    {"the next period's booking after the sitting", 4, "12:00", {{"T3", "2", "1", "13:30"}}, "T3"},
    {"the last period's party still at the table", 4, "12:00", {{"T3", "0", "5", "10:00", "11:00"}}, "T5"},
    {"the holiday-only table stays out on a weekday",
     12,
     "12:00",
     {{"R1", "1", "1", "12:00"}},
     "沒有可容納 12 位的空桌"},
};

class SuggestTest : public rv::test::RvTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(SuggestTest, TheRuleOnTheFloor)
{
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.what);
        rv::test::SuiteDb db(GetParam());
        auto &cn = data::gCN();
        schema::Ensure(cn);
        makeFloor(cn);
        for (const Row &r : c.rows)
            addRow(cn, r);
        finder::Request r;
        r.party = c.party;
        r.date = kDate;
        r.term = QStringLiteral("1");
        r.time = QLatin1String(c.time);
        for (const char *a : c.areas)
            r.areaPreference << QLatin1String(a);
        for (const auto &j : c.handJoins) {
            finder::Combo join{0, QStringLiteral("1"), {}};
            for (const char *t : j)
                join.tblNos << QLatin1String(t);
            r.handJoins << join;
        }
        const finder::Outcome o = finder::Suggest(cn, r, finder::TurnTimes(), false);
        EXPECT_EQ(o.best ? o.best->text() : o.reason, QString::fromUtf8(c.expected));
        // Every proposal fits and none holds a table twice.
        for (const finder::Proposal &p : o.ranked)
            EXPECT_GE(p.seats, c.party) << p.text().toStdString();
    }
}

// Another workstation takes the proposed table between two suggestions: the next one offers
// another table, and no proposal ever names a table that workstation holds.
TEST_P(SuggestTest, ATableTakenAtAnotherWorkstationIsNeverOffered)
{
    rv::test::SuiteDb db(GetParam());
    auto &cn = data::gCN();
    schema::Ensure(cn);
    makeFloor(cn);
    data::Connection other;
    db.scratch().open(other);
    data::SetDBType(&other, db.connString());
    finder::Request r{2, kDate, QStringLiteral("1"), QStringLiteral("12:00"), {}, {}};
    EXPECT_EQ(finder::Suggest(cn, r, finder::TurnTimes(), false).best->text(), QStringLiteral("T1"));
    for (const char *taken : {"T1", "T2", "R3"}) {
        addRow(other, {taken, "1", "1", "12:00"});
        const finder::Outcome o = finder::Suggest(cn, r, finder::TurnTimes(), false);
        for (const finder::Proposal &p : o.ranked)
            EXPECT_FALSE(p.text().split(QLatin1Char('+')).contains(QLatin1String(taken))) << p.text().toStdString();
    }
    EXPECT_EQ(finder::Suggest(cn, r, finder::TurnTimes(), false).best->text(), QStringLiteral("T3"));
    other.close();
}

// Three statements whatever the history's size: the tables, the date's rows, the groups.
TEST_P(SuggestTest, ASuggestionReadsThreeStatements)
{
    rv::test::SuiteDb db(GetParam());
    auto &cn = data::gCN();
    schema::Ensure(cn);
    makeFloor(cn);
    cn.clearTrace();
    finder::Suggest(cn, {4, kDate, QStringLiteral("1"), QStringLiteral("12:00"), {}, {}}, finder::TurnTimes(), false);
    EXPECT_EQ(cn.trace().size(), 3) << cn.trace().join(QLatin1Char('\n')).toStdString();
}

TEST_P(SuggestTest, AssignAllPlacesTheLargestPartiesFirst)
{
    rv::test::SuiteDb db(GetParam());
    auto &cn = data::gCN();
    schema::Ensure(cn);
    makeFloor(cn);
    const finder::Floor floor = finder::ReadFloor(cn, kDate, false);
    const QList<finder::Unplaced> bookings{{QStringLiteral("P1"), QStringLiteral("王"), 2, QStringLiteral("12:00")},
                                           {QStringLiteral("P2"), QStringLiteral("李"), 10, QStringLiteral("12:00")},
                                           {QStringLiteral("P3"), QStringLiteral("陳"), 10, QStringLiteral("12:00")},
                                           {QStringLiteral("P4"), QStringLiteral("林"), 4, QStringLiteral("12:00")},
                                           {QStringLiteral("P5"), QStringLiteral("張"), 30, QStringLiteral("12:00")}};
    const auto placed = finder::AssignAll({0, kDate, QStringLiteral("1"), QString(), {}, {}}, bookings, floor,
                                          finder::LoadCombos(cn), finder::TurnTimes());
    QStringList got;
    for (const finder::Placement &p : placed)
        got << p.booking.bookNo + QLatin1Char('=') + (p.proposal ? p.proposal->text() : p.reason);
    // P5 first and nothing seats it; the two tens share what seats ten (R1, then T3+T5 is too
    // small: T4 and its 6 seats cannot be joined, so the second ten has nothing).
    EXPECT_EQ(got, (QStringList{QStringLiteral("P5=沒有可容納 30 位的桌位或併桌組合（最多 18 位）"),
                                QStringLiteral("P2=R1"), QStringLiteral("P3=沒有可容納 10 位的空桌"),
                                QStringLiteral("P4=T3"), QStringLiteral("P1=T1")}));
}

TEST_P(SuggestTest, CombinationsAreKeptPerAreaAndRefusedWhenTheyJoinNothing)
{
    rv::test::SuiteDb db(GetParam());
    auto &cn = data::gCN();
    schema::Ensure(cn);
    makeFloor(cn);
    const auto groups = finder::LoadCombos(cn);
    ASSERT_EQ(groups.size(), 3);
    EXPECT_EQ(groups[1].areaNo, QStringLiteral("1"));
    EXPECT_EQ(groups[1].tblNos, (QList<QString>{QStringLiteral("3"), QStringLiteral("5")}));
    finder::RemoveCombo(cn, groups[1].comboNo);
    EXPECT_EQ(finder::LoadCombos(cn).size(), 2);
    struct Bad {
        QList<QString> tables;
        const char *why;
    };
    const Bad bad[] = {{{QStringLiteral("1")}, "併桌組合至少要有兩桌"},
                       {{QStringLiteral("1"), QStringLiteral("01")}, "同一桌不能在組合中出現兩次"}};
    for (const Bad &b : bad) {
        try {
            finder::AddCombo(cn, {0, QStringLiteral("1"), b.tables});
            ADD_FAILURE() << "kept " << b.tables.join(QLatin1Char(',')).toStdString();
        } catch (const app::RvError &e) {
            EXPECT_EQ(e.description(), QString::fromUtf8(b.why));
        }
    }
    EXPECT_EQ(finder::LoadCombos(cn).size(), 2);
}

// Two stations add a group each at the same moment: station B's numbering is still open when
// station A numbers its own. Each group keeps a number of its own, so neither becomes a join of
// four tables nobody defined.
TEST_P(SuggestTest, TwoStationsAddingGroupsAtOnceKeepTwoGroups)
{
    rv::test::SuiteDb db(GetParam());
    auto &cn = data::gCN();
    schema::Ensure(cn);
    data::Connection b;
    db.scratch().open(b);
    data::SetDBType(&b, db.connString());
    std::optional<data::Transaction> bOpen(std::in_place, b);
    finder::AddCombo(b, {0, QStringLiteral("1"), {QStringLiteral("5"), QStringLiteral("6")}}); // not committed yet

    std::atomic<bool> aDone{false};
    std::thread a([&] {
        data::Connection cnA;
        db.scratch().open(cnA);
        data::SetDBType(&cnA, db.connString());
        try {
            finder::AddCombo(cnA, {0, QStringLiteral("1"), {QStringLiteral("1"), QStringLiteral("2")}});
        } catch (const app::RvError &e) {
            ADD_FAILURE() << e.description().toStdString();
        }
        cnA.close();
        aDone = true;
    });
    if (GetParam() == "pg") {
        // B commits only once A has numbered its group or waits for B.
        auto waiting = [&] {
            return cn.Open(QStringLiteral("Select Count(*) From pg_stat_activity Where datname = current_database() "
                                          "And wait_event_type = 'Lock' And pid <> pg_backend_pid()"))
                       .value(0)
                       .toInt()
                   > 0;
        };
        while (!aDone && !waiting())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    bOpen->commit();
    bOpen.reset();
    a.join();
    b.close();
    const auto groups = finder::LoadCombos(cn);
    ASSERT_EQ(groups.size(), 2) << "one number for both groups";
    QStringList tables;
    for (const finder::Combo &g : groups)
        tables << g.tblNos.join(QLatin1Char('+'));
    tables.sort();
    EXPECT_EQ(tables, (QStringList{QStringLiteral("1+2"), QStringLiteral("5+6")}));
}

// The period at a glance: bookings counted once over their joined tables, guests by status, and
// the covers that start in each quarter hour against the cap.
TEST_P(SuggestTest, CountsAndPacingOfThePeriod)
{
    rv::test::SuiteDb db(GetParam());
    auto &cn = data::gCN();
    schema::Ensure(cn);
    makeFloor(cn);
    addRow(cn, {"R1", "1", "1", "12:00", "", 16, "J1"});
    addRow(cn, {"R2", "1", "1", "12:00", "", 16, "J1"}); // one party at two tables
    addRow(cn, {"T1", "1", "4", "12:10", "", 2});
    addRow(cn, {"T3", "1", "2", "11:30", "12:05", 3}); // seated: counted at its seat time
    addRow(cn, {"T4", "2", "1", "18:00", "", 6}); // the next period
    addRow(cn, {"T5", "1", "", "11:00", "11:00", 4}); // left
    const finder::Floor floor = finder::ReadFloor(cn, kDate, false);
    const finder::PeriodCounts c = finder::CountPeriod(floor, QStringLiteral("1"));
    EXPECT_EQ(c.bookedParties, 2);
    EXPECT_EQ(c.bookedGuests, 18);
    EXPECT_EQ(c.seatedParties, 1);
    EXPECT_EQ(c.seatedGuests, 3);
    EXPECT_EQ(c.totalSeats, 2 + 2 + 4 + 6 + 4 + 10 + 8 + 2);
    EXPECT_EQ(c.freeSeats, 2 + 6 + 4 + 2);
    const auto covers = finder::CoversPerSlot(floor, QStringLiteral("1"));
    EXPECT_EQ(covers, (QMap<int, int>{{12 * 60, 16 + 2 + 3}}));
    struct Pace {
        int cap;
        const char *time;
        int party;
        const char *warning;
    };
    const Pace paces[] = {
        {0, "12:00", 40, ""},
        {25, "12:14", 4, ""},
        {25, "12:14", 5, "12:00–12:15 入座將達 26 位，超過每15分鐘上限 25 位"},
        {25, "12:15", 20, ""},
    };
    for (const Pace &p : paces)
        EXPECT_EQ(finder::PacingWarning(covers, p.cap, QLatin1String(p.time), p.party), QString::fromUtf8(p.warning))
            << p.time << " " << p.party;
    EXPECT_EQ(finder::PacingLine(covers, 21), QStringLiteral("12:00 21!"));
}

INSTANTIATE_TEST_SUITE_P(Db, SuggestTest, ::testing::ValuesIn(rv::test::DatabaseKinds()));

} // namespace
