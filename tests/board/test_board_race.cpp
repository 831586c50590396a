// Two workstations (two processes of this test program) run board commands on the same booking
// or the same tables at the same moment, round after round. Every round must end in a state that
// running the two commands one after the other, in some order, gives.
#include "board_fixture.h"
#include "support/fake_change_tbl.h"
#include "support/fake_seat.h"
#include "support/race.h"

#include <functional>

using namespace rv;
using board::FmRV;
using rv::test::BoardTest;
using rv::test::Prompt;

namespace {

constexpr int kRounds = 6;
constexpr int kArea = 4;   // the fourth grid of the board holds the race tables

// Table k of round r: "Q<r><k>", numbered so that every round has tables of its own.
QString tbl(int round, int k) { return QStringLiteral("Q%1%2").arg(round, 2, 10, QLatin1Char('0')).arg(QChar(u'A' + k)); }
int tblNo(int round, int k) { return 100 + round * 8 + k; }
QString bookX(int round) { return QStringLiteral("20260305-X%1").arg(round, 2, 10, QLatin1Char('0')); }
QString bookY(int round) { return QStringLiteral("20260305-Y%1").arg(round, 2, 10, QLatin1Char('0')); }

// ---- what each workstation does -----------------------------------------------------------------

// A workstation's board, painted once before the first round, as an operator's would be.
struct Station {
    FmRV &form;
    data::FlexGrid &grid() { return form.fgListTbl(kArea - 1); }
    int rowOf(const QString &name)
    {
        for (int r = 1; r < grid().Rows(); ++r)
            if (grid().TextMatrix(r, FmRV::ColTblName) == name)
                return r;
        return -1;
    }
    void click(const QString &name)
    {
        grid().setRow(rowOf(name));
        form.fgListTbl_Click(kArea - 1);
    }
    void drag(const QString &from, const QString &to)
    {
        form.fgListTbl_OLEDragDrop(kArea - 1, &grid(), rowOf(from), rowOf(to));
    }
    void cancel(const QString &onTable)
    {
        click(onTable);
        test::FakeDialogs::instance().answer(-1);
        form.cmdCancelBook_Click();
    }
    void change(const QString &onTable, const QStringList &names)
    {
        click(onTable);
        test::FakeChangeTbl::instance().ok(names);
        test::FakeChangeTbl::instance().cancel();   // the dialog stays open after a refusal
        test::FakeDialogs::instance().answer(-1);
        form.cmdChangeTbl_Click();
        test::FakeChangeTbl::instance().reset();
    }
    void join(const QString &freeTable, const QString &booked)
    {
        test::FakeDialogs::instance().answer(-1);
        drag(freeTable, booked);
    }
    void move(const QString &from, const QString &to)
    {
        test::FakeDialogs::instance().answer(-1);
        drag(from, to);
    }
    void edit(const QString &onTable, const QString &name)
    {
        click(onTable);
        booking::SeatValues v;
        v.pvCustName = name;
        test::FakeSeat::instance().confirm(v);
        test::FakeSeat::instance().cancel();   // the dialog comes back only after a failed write
        form.cmdUpdate_Click();
        test::FakeSeat::instance().reset();
    }
    void book(const QStringList &names, const QString &name)
    {
        grid().clearSelection();
        for (const QString &n : names)
            grid().setSelectedRow(rowOf(n), true);
        booking::SeatValues v;
        v.pvCustName = name;
        test::FakeSeat::instance().confirm(v);
        test::FakeSeat::instance().cancel();
        form.cmdBook_Click();
        test::FakeSeat::instance().reset();
    }
};

// One pair of commands: the rows before each round, what each workstation does in it, and the
// states (rows of the round as "booking:table:name", sorted) that a serial order of the two gives.
struct SeedRow {
    QString bookNo;
    int table;   // k of tbl(round, k)
    QString status;
    QString name;
};

struct RacePair {
    const char *name;
    std::function<QList<SeedRow>(int round)> seed;
    std::function<void(Station &, int me, int round)> act;
    std::function<QList<QStringList>(int round)> serialStates;
    int workers = 2;
};

// The row most rounds start from: X booked on table a, named "X<round>".
QList<SeedRow> seedX(int r) { return {{bookX(r), 0, QStringLiteral("1"), QStringLiteral("X%1").arg(r)}}; }

QString state(const QString &book, const QString &table, const QString &name)
{
    return book + QLatin1Char(':') + table + QLatin1Char(':') + name;
}

std::vector<RacePair> racePairs()
{
    auto X = [](int r) { return QStringLiteral("X%1").arg(r); };
    return {
        {"ChangeVsChange", seedX,
         [](Station &s, int me, int r) { s.change(tbl(r, 0), {tbl(r, me == 0 ? 1 : 2)}); },
         [X](int r) {
             return QList<QStringList>{{state(bookX(r), tbl(r, 1), X(r))}, {state(bookX(r), tbl(r, 2), X(r))}};
         }},
        {"CancelVsJoin", seedX,
         [](Station &s, int me, int r) {
             if (me == 0)
                 s.cancel(tbl(r, 0));
             else
                 s.join(tbl(r, 1), tbl(r, 0));
         },
         [](int) { return QList<QStringList>{{}}; }},
        {"CancelVsChange", seedX,
         [](Station &s, int me, int r) {
             if (me == 0)
                 s.cancel(tbl(r, 0));
             else
                 s.change(tbl(r, 0), {tbl(r, 1), tbl(r, 2)});
         },
         [](int) { return QList<QStringList>{{}}; }},
        {"EditVsJoin", seedX,
         [](Station &s, int me, int r) {
             if (me == 0)
                 s.edit(tbl(r, 0), QStringLiteral("E%1").arg(r));
             else
                 s.join(tbl(r, 1), tbl(r, 0));
         },
         [](int r) {
             const QString e = QStringLiteral("E%1").arg(r);
             return QList<QStringList>{{state(bookX(r), tbl(r, 0), e), state(bookX(r), tbl(r, 1), e)}};
         }},
        {"BookVsChangeIntoTheSameTables", seedX,
         [](Station &s, int me, int r) {
             if (me == 0)
                 s.book({tbl(r, 1), tbl(r, 2)}, QStringLiteral("N%1").arg(r));
             else
                 s.change(tbl(r, 0), {tbl(r, 2), tbl(r, 1)});   // the other order
         },
         [X](int r) {
             const QString n = QStringLiteral("N%1").arg(r);
             return QList<QStringList>{
                 {state(QStringLiteral("NEW"), tbl(r, 1), n), state(QStringLiteral("NEW"), tbl(r, 2), n),
                  state(bookX(r), tbl(r, 0), X(r))},
                 {state(bookX(r), tbl(r, 1), X(r)), state(bookX(r), tbl(r, 2), X(r))}};
         }},
        // Two workstations move the booking to other tables one after the other while a third
        // cancels it: the cancel waits on rows that are replaced twice while it waits. In every
        // serial order the cancel ends the booking (a change after it finds it gone).
        {"CancelVsTwoChanges", seedX,
         [](Station &s, int me, int r) {
             if (me == 0)
                 s.cancel(tbl(r, 0));
             else
                 s.change(tbl(r, 0), {tbl(r, me)});
         },
         [](int) { return QList<QStringList>{{}}; }, 3},
        {"MoveVsJoinOntoOneTable",
         [](int r) {
             return seedX(r) << SeedRow{bookY(r), 2, QStringLiteral("2"), QStringLiteral("Y%1").arg(r)};
         },
         [](Station &s, int me, int r) {
             if (me == 0)
                 s.move(tbl(r, 0), tbl(r, 1));
             else
                 s.join(tbl(r, 1), tbl(r, 2));
         },
         [X](int r) {
             const QString y = QStringLiteral("Y%1").arg(r);
             return QList<QStringList>{
                 {state(bookX(r), tbl(r, 1), X(r)), state(bookY(r), tbl(r, 2), y)},
                 {state(bookX(r), tbl(r, 0), X(r)), state(bookY(r), tbl(r, 1), y), state(bookY(r), tbl(r, 2), y)}};
         }},
    };
}

const RacePair *pairNamed(const QString &name)
{
    static const std::vector<RacePair> pairs = racePairs();
    for (const RacePair &p : pairs)
        if (name == QLatin1String(p.name))
            return &p;
    return nullptr;
}

// What an operator may be told in a race: the refusals of a command that lost. Anything else (an
// error box with driver text above all) fails the round.
bool expectedPrompt(const Prompt &p)
{
    static const QStringList refusals{
        QStringLiteral("此訂位已被取消或異動，請重新查詢"), QStringLiteral("此桌已有人訂位或入座"),
        QStringLiteral("所選擇的桌子，並非空桌"), QStringLiteral("要轉入的桌子已有人坐"),
        QStringLiteral("要換桌嗎?")};
    return p.form != QLatin1String("SysMsgBox")
           && (refusals.contains(p.text) || p.text.contains(QStringLiteral("要加入"))
               || p.text.startsWith(QStringLiteral("要將")) || p.text.startsWith(QStringLiteral("要取消 ")));
}

// ---- the race -------------------------------------------------------------------------------------

class BoardRace : public BoardTest {
protected:
    void addRoundTables()
    {
        for (int r = 0; r < kRounds; ++r)
            for (int k = 0; k < 4; ++k)
                addTable(kArea, tblNo(r, k), tbl(r, k), 4, QString());
    }
    // The rows of one round that hold a table, as "booking:table:name", sorted.
    QStringList roundState(int r)
    {
        auto rs = data::gCN().Open(QStringLiteral("Select BookNo, TblName, CustName From TblBook Where TblName Like '")
                                   + tbl(r, 0).chopped(1) + QStringLiteral("%' And Status <> '' And Status <> '6'"));
        QStringList out;
        for (; !rs.eof(); rs.moveNext()) {
            QString book = rs.value(0);
            if (book != bookX(r) && book != bookY(r))
                book = QStringLiteral("NEW");
            out << state(book, rs.value(1), rs.value(2));
        }
        out.sort();
        return out;
    }
};

TEST_P(BoardRace, EveryRoundEndsAsSomeSerialOrder)
{
    for (const RacePair &pair : racePairs()) {
        SCOPED_TRACE(pair.name);
        exec(QStringLiteral("Delete From TblBook"));
        exec(QStringLiteral("Delete From TblInfo Where AreaNo = %1").arg(kArea));
        addRoundTables();
        for (int r = 0; r < kRounds; ++r)
            for (const SeedRow &row : pair.seed(r))
                addRow(row.bookNo, kArea, tblNo(r, row.table), tbl(r, row.table), row.status, row.name, 2, 0);
        const QList<QStringList> lines =
            test::RunRace(QStringLiteral("RaceChild.EveryRound"), m_db->connString(), QString::fromLatin1(pair.name),
                          pair.workers);
        ASSERT_EQ(lines.size(), pair.workers);
        for (const QStringList &l : lines)
            EXPECT_EQ(l.size(), kRounds) << l.join(QLatin1Char('\n')).toStdString();
        for (int r = 0; r < kRounds; ++r) {
            const QStringList got = roundState(r);
            QList<QStringList> serial = pair.serialStates(r);
            for (QStringList &s : serial)
                s.sort();
            EXPECT_TRUE(serial.contains(got)) << "round " << r << ": " << got.join(QLatin1Char(' ')).toStdString()
                                              << " | " << lines[0].value(r).toStdString() << " | "
                                              << lines[1].value(r).toStdString();
        }
        // No table is held twice and no number is shared in any round.
        EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From (Select TblName From TblBook Where Status <> '' And "
                                        "Status <> '6' Group By OPDate, BookTerm, TblName Having Count(*) > 1) t")),
                  QStringLiteral("0"));
    }
}

INSTANTIATE_TEST_SUITE_P(Db, BoardRace, ::testing::ValuesIn(test::DatabaseKinds()));

// One workstation of the race, run only inside a process that BoardRace started.
TEST(RaceChild, EveryRound)
{
    const auto job = test::RaceJobOfThisProcess();
    if (!job)
        GTEST_SKIP() << "runs only as a child of BoardRace";
    const int me = job->me;
    const RacePair *pair = pairNamed(job->caseName);
    ASSERT_NE(pair, nullptr);
    test::RaceWorkstation station(*job);
    app::G().gsOPDate = QStringLiteral("2026/03/05");
    platform::Clock::set(QDateTime(QDate(2026, 3, 5), QTime(18, 0, 0)));
    ASSERT_TRUE(station.connect());
    {
        FmRV f;
        test::FakeDatePickers::instance().choosePeriod(QStringLiteral("2026/03/05"), QStringLiteral("2"),
                                                       QStringLiteral("晚餐"), false);
        ASSERT_TRUE(f.Form_Load());
        test::FakeDatePickers::instance().takePrompts();
        f.Timer1().stop();
        Station s{f};
        for (int r = 0; r < kRounds; ++r) {
            ASSERT_TRUE(job->meet(r));
            pair->act(s, me, r);
            f.Timer1().stop();
            test::FakeChangeTbl::instance().takeOpenings();
            test::FakeSeat::instance().takeOpenings();
            const auto prompts = test::FakeDialogs::instance().takePrompts();
            QStringList told;
            for (const Prompt &p : prompts) {
                EXPECT_TRUE(expectedPrompt(p)) << "round " << r << ": " << p.form.toStdString() << " "
                                               << p.text.toStdString();
                told << p.text;
            }
            test::FakeDialogs::instance().reset();
            test::RaceWorkstation::reportRound(r, told.join(QLatin1Char('/')));
        }
    }
}

} // namespace
