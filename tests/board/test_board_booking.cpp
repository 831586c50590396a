#include "board_fixture.h"
#include "data/params.h"
#include "data/retry.h"
#include "widgets/status_panel.h"
#include "platform/system.h"
#include "widgets/desktop.h"
#include "support/fake_seat.h"
#include "support/race.h"

#include <atomic>
#include <chrono>
#include <thread>

using namespace rv;
using board::FmRV;
using rv::test::BoardTest;
using rv::test::FakeSeat;
using rv::test::MsgNotice;
using rv::test::Prompt;
using rv::test::SureNotice;
using rv::test::SureQuestion;

namespace {

// What the operator types into the booking dialog in these tests.
booking::SeatValues typed(const QString &name, const QString &time, const QString &guests)
{
    booking::SeatValues v;
    v.pvCustName = name;
    v.pvBookTime = time;
    v.pvBookCust = guests;
    v.pvTel = QStringLiteral("0911222333");
    v.pvCustNo = QStringLiteral("V01");
    v.pvRemark = QStringLiteral("大人-3,小孩-1");
    v.pvCFlag = QStringLiteral("Y");
    v.pvTFlag = QStringLiteral("Y");
    v.pvCustMark = QStringLiteral("生日");
    v.pvContact = QStringLiteral("O'Neil");
    v.pvPAmtNote = QStringLiteral("訂金500");
    v.pvSalesRep = QStringLiteral("阿美");
    return v;
}

class BoardBooking : public BoardTest {
protected:
    int count(const QString &where = QString())
    {
        return scalar(QStringLiteral("Select Count(*) From TblBook") + (where.isEmpty() ? QString() : QStringLiteral(" Where ") + where)).toInt();
    }
    void select(int g, const QString &tblName) { grid(g).setSelectedRow(rowOf(g, tblName), true); }
    void makeCurrent(int g, const QString &tblName)
    {
        grid(g).setRow(rowOf(g, tblName));
        form().fgListTbl_Click(g);
    }
    // The rows of the date and period by table: "TblName|BookNo|Status".
    QStringList rowsOf(const QString &term = QStringLiteral("2"))
    {
        QStringList out;
        auto rs = data::gCN().Open(QStringLiteral("Select TblName, BookNo, Status From TblBook Where BookTerm = '") + term
                                   + QStringLiteral("' Order by TblName, BookNo"));
        for (; !rs.eof(); rs.moveNext())
            out << rs.value(0) + QLatin1Char('|') + rs.value(1) + QLatin1Char('|') + rs.value(2);
        return out;
    }
    bool postgres() const { return m_db->scratch().isPostgres(); }
};

TEST_P(BoardBooking, OneTableByDoubleClickAndThreeTablesAcrossAreas)
{
    auto &f = open();
    auto &seat = FakeSeat::instance();

    select(0, QStringLiteral("A1"));
    seat.confirm(typed(QStringLiteral("王小明"), QStringLiteral("1830"), QStringLiteral("4")));
    f.fgListTbl_DblClick(0);
    auto openings = seat.takeOpenings();
    ASSERT_EQ(openings.size(), 1);
    EXPECT_EQ(openings[0].tblList, QStringLiteral("A1 "));
    booking::SeatValues in;
    in.pvTotalSeat = QStringLiteral("4");
    EXPECT_EQ(openings[0].in, in) << "every argument empty but the seat total";

    auto rs = data::gCN().Open(QStringLiteral("Select * From TblBook"));
    ASSERT_EQ(rs.recordCount(), 1);
    const QStringList expected[] = {
        {"BookNo", "20260305-001"}, {"AreaNo", "1"}, {"AreaName", "大廳"}, {"TblNo", "1"}, {"TblName", "A1"},
        {"BookTerm", "2"}, {"BookTime", "18:30"}, {"SeatTime", ""}, {"LeaveTime", ""}, {"CheckNo", ""},
        {"CustTotal", "0"}, {"Status", "1"}, {"UserID", "U01"}, {"CustName", "王小明"}, {"Tel", "0911222333"},
        {"BookCust", "4"}, {"CustNo", "V01"}, {"Remark", "大人-3,小孩-1"}, {"CFlag", "Y"}, {"TFlag", "Y"},
        {"JFlag", ""}, {"CustMark", "生日"}, {"Contact", "O'Neil"}, {"PAmtNote", "訂金500"}, {"SalesRep", "阿美"}};
    for (const QStringList &c : expected)
        EXPECT_EQ(rs.value(c[0]), c[1]) << c[0].toStdString();
    EXPECT_EQ(cell(0, QStringLiteral("A1"), FmRV::ColName), QStringLiteral("王小明")) << "the board was refreshed";
    EXPECT_TRUE(f.isEnabled());
    EXPECT_TRUE(f.Timer1().isActive());
    f.Timer1().stop();

    // Three tables of two areas: one number, one row each, the name on the first.
    select(0, QStringLiteral("A2"));
    select(0, QStringLiteral("A3"));
    select(1, QStringLiteral("B1"));
    seat.confirm(typed(QStringLiteral("李大同"), QStringLiteral("0905"), QStringLiteral("20")));
    f.cmdBook_Click();
    f.Timer1().stop();
    openings = seat.takeOpenings();
    ASSERT_EQ(openings.size(), 1);
    EXPECT_EQ(openings[0].tblList, QStringLiteral("A2 ,A3 ,B1 "));
    EXPECT_EQ(openings[0].in.pvTotalSeat, QStringLiteral("20"));
    EXPECT_EQ(rowsOf(), (QStringList{QStringLiteral("A1|20260305-001|1"), QStringLiteral("A2|20260305-002|1"),
                                     QStringLiteral("A3|20260305-002|1"), QStringLiteral("B1|20260305-002|1")}));
    EXPECT_EQ(scalar(QStringLiteral("Select AreaName From TblBook Where TblName = 'B1'")), QStringLiteral("包廂"));
    EXPECT_EQ(count(QStringLiteral("BookTime = '09:05'")), 3);
    EXPECT_EQ(cell(0, QStringLiteral("A2"), FmRV::ColName), QStringLiteral("李大同"));
    EXPECT_EQ(cell(0, QStringLiteral("A3"), FmRV::ColName), QString());
    EXPECT_EQ(cell(1, QStringLiteral("B1"), FmRV::ColBookNo), QStringLiteral("20260305-002"));
}

// Refusals before and after the dialog: nothing is written in any of them.
TEST_P(BoardBooking, RefusalsWriteNothing)
{
    addRow(QStringLiteral("20260305-050"), 1, 2, QStringLiteral("A2"), QStringLiteral("1"), QStringLiteral("先訂"), 2, 0);
    auto &f = open();
    auto &seat = FakeSeat::instance();

    // A booked table among the selection.
    select(0, QStringLiteral("A1"));
    select(0, QStringLiteral("A2"));
    f.cmdBook_Click();
    EXPECT_EQ(dialogs().takePrompts(), QList<Prompt>{MsgNotice(QStringLiteral("所選擇的桌子，並非空桌"))});
    EXPECT_TRUE(seat.takeOpenings().isEmpty());

    // No selection.
    f.ClearCurrentRow();
    for (int g = 0; g < 4; ++g)
        grid(g).clearSelection();
    f.cmdBook_Click();
    EXPECT_EQ(dialogs().takePrompts(), (QList<Prompt>{{QStringLiteral("frmSure"), QStringLiteral("請先選桌號"), QString(), QStringLiteral("OK")}}));

    // The dialog cancelled.
    select(0, QStringLiteral("A1"));
    seat.cancel();
    f.cmdBook_Click();
    EXPECT_EQ(seat.takeOpenings().size(), 1);
    f.Timer1().stop();
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From xxNO")).toInt(), 0) << "no number taken";
}

// The painted board is older than another workstation's booking: the database decides, and a
// booking of several tables is written whole or not at all.
TEST_P(BoardBooking, TableTakenMeanwhileRefusesTheWholeBooking)
{
    auto &f = open();
    select(0, QStringLiteral("A1"));
    select(0, QStringLiteral("A3"));
    FakeSeat::instance().confirmAfter(
        [&] { addRow(QStringLiteral("20260305-077"), 1, 3, QStringLiteral("A3"), QStringLiteral("2"), QStringLiteral("別台"), 2, 2); },
        typed(QStringLiteral("晚到"), QStringLiteral("1900"), QStringLiteral("2")));
    f.cmdBook_Click();
    f.Timer1().stop();
    EXPECT_EQ(FakeSeat::instance().takeOpenings().size(), 1);
    EXPECT_EQ(dialogs().takePrompts(), QList<Prompt>{MsgNotice(QStringLiteral("所選擇的桌子，並非空桌"))});
    EXPECT_EQ(rowsOf(), QStringList{QStringLiteral("A3|20260305-077|2")});
    EXPECT_EQ(cell(0, QStringLiteral("A3"), FmRV::ColName), QStringLiteral("別台")) << "the board shows why";

    // A left party (status "") and an ignored row (status "6") do not hold a table.
    exec(QStringLiteral("Update TblBook Set Status = '' Where TblName = 'A3'"));
    addRow(QStringLiteral("20260305-078"), 1, 1, QStringLiteral("A1"), QStringLiteral("6"), QStringLiteral("略"), 2, 2);
    f.QryData();
    select(0, QStringLiteral("A1"));
    select(0, QStringLiteral("A3"));
    FakeSeat::instance().confirm(typed(QStringLiteral("晚到"), QStringLiteral("1900"), QStringLiteral("2")));
    f.cmdBook_Click();
    f.Timer1().stop();
    EXPECT_EQ(FakeSeat::instance().takeOpenings().size(), 1);
    EXPECT_EQ(count(QStringLiteral("CustName = '晚到' And Status = '1'")), 2);
}

// The host who loses the race for a table loses nothing typed: the next 訂位, on the table the
// host picks instead, opens with the caller's details.
TEST_P(BoardBooking, LosingTheRaceKeepsTheTypedBookingForTheNextTable)
{
    auto &f = open();
    auto &seat = FakeSeat::instance();
    select(0, QStringLiteral("A1"));
    const auto caller = typed(QStringLiteral("慢一步"), QStringLiteral("1900"), QStringLiteral("3"));
    seat.confirmAfter(
        [&] { addRow(QStringLiteral("20260305-077"), 1, 1, QStringLiteral("A1"), QStringLiteral("1"), QStringLiteral("快一步"), 2, 0); },
        caller);
    f.cmdBook_Click();
    f.Timer1().stop();
    EXPECT_EQ(seat.takeOpenings().size(), 1);
    EXPECT_EQ(dialogs().takePrompts(), QList<Prompt>{MsgNotice(QStringLiteral("所選擇的桌子，並非空桌"))});
    EXPECT_TRUE(f.elaMsg().Caption().contains(QStringLiteral("已保留"))) << f.elaMsg().Caption().toStdString();

    select(0, QStringLiteral("A2"));
    seat.confirm(caller);
    f.cmdBook_Click();
    f.Timer1().stop();
    const auto openings = seat.takeOpenings();
    ASSERT_EQ(openings.size(), 1);
    auto expected = caller;
    expected.pvTotalSeat = QStringLiteral("4");
    EXPECT_EQ(openings[0].in, expected) << "the dialog opens with everything typed before";
    EXPECT_EQ(count(QStringLiteral("CustName = '慢一步' And TblName = 'A2'")), 1);

    // Used once: the booking after it starts empty again.
    select(0, QStringLiteral("A3"));
    seat.cancel();
    f.cmdBook_Click();
    f.Timer1().stop();
    ASSERT_EQ(seat.takeOpenings().size(), 1);
    EXPECT_EQ(dialogs().takePrompts(), QList<Prompt>());
}

// Another workstation holds the table a while: the booking waits it out, and once the first
// slice of the wait has run out the host is shown that it waits (a busy cursor and the status
// line), not a frozen window; the booking lands when the other workstation is done.
TEST_P(BoardBooking, ALockHeldElsewhereIsWaitedOutAndTheWaitShown)
{
    auto &f = open();
    QList<bool> notices;
    data::SetWaitNotice([&](bool on) { notices << on; });
    std::atomic<bool> holding{false};
    std::thread other([&] {
        data::Connection cn;
        m_db->scratch().open(cn);
        data::SetDBType(&cn, m_db->connString());
        cn.begin();
        if (postgres())
            cn.Open(QStringLiteral("Select * From TblInfo Where AreaNo = 1 And TblNo = 1 For Update"));
        holding = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        cn.commit();
        cn.close();
    });
    while (!holding)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    select(0, QStringLiteral("A1"));
    FakeSeat::instance().confirm(typed(QStringLiteral("等一下"), QStringLiteral("1900"), QStringLiteral("2")));
    f.cmdBook_Click();
    f.Timer1().stop();
    other.join();
    data::SetWaitNotice({});
    EXPECT_EQ(FakeSeat::instance().takeOpenings().size(), 1);
    EXPECT_EQ(dialogs().takePrompts(), QList<Prompt>());
    EXPECT_EQ(notices, (QList<bool>{true, false}));
    EXPECT_EQ(count(QStringLiteral("CustName = '等一下' And TblName = 'A1'")), 1);
}

// A write that fails keeps what the operator typed: the dialog comes back with it, for another
// try or "取消".
TEST_P(BoardBooking, FailedNumberOrRowWritesNothingAndTheDialogComesBackWithTheTypedValues)
{
    auto &f = open();
    auto &seat = FakeSeat::instance();
    // The numbering is broken: refused with the numbering's message, no row without a number.
    exec(postgres() ? QStringLiteral("ALTER FUNCTION getnonext(varchar, varchar) RENAME TO getnonext_off")
                    : QStringLiteral("ALTER TABLE xxNO RENAME TO xxNO_off"));
    select(0, QStringLiteral("A1"));
    seat.confirm(typed(QStringLiteral("甲"), QStringLiteral("1830"), QStringLiteral("2")));
    seat.cancel();
    f.cmdBook_Click();
    f.Timer1().stop();
    auto openings = seat.takeOpenings();
    ASSERT_EQ(openings.size(), 2);
    auto again = typed(QStringLiteral("甲"), QStringLiteral("1830"), QStringLiteral("2"));
    again.pvTotalSeat = QStringLiteral("4");
    EXPECT_EQ(openings[1].in, again);
    EXPECT_EQ(dialogs().takePrompts(), QList<Prompt>{MsgNotice(QStringLiteral("編號程序錯誤-NoCode:RV/NoBy:20260305"))});
    EXPECT_EQ(count(), 0);
    exec(postgres() ? QStringLiteral("ALTER FUNCTION getnonext_off(varchar, varchar) RENAME TO getnonext")
                    : QStringLiteral("ALTER TABLE xxNO_off RENAME TO xxNO"));

    // The third row of three fails: the two before it are rolled back.
    if (postgres()) {
        exec(QStringLiteral("CREATE FUNCTION no_b1() RETURNS trigger AS $$ BEGIN IF NEW.tblname = 'B1' THEN "
                            "RAISE EXCEPTION 'no B1'; END IF; RETURN NEW; END $$ LANGUAGE plpgsql"));
        exec(QStringLiteral("CREATE TRIGGER tr_no_b1 BEFORE INSERT ON tblbook FOR EACH ROW EXECUTE FUNCTION no_b1()"));
    } else {
        exec(QStringLiteral("CREATE TRIGGER tr_no_b1 BEFORE INSERT ON TblBook WHEN NEW.TblName = 'B1' "
                            "BEGIN SELECT RAISE(ABORT, 'no B1'); END"));
    }
    select(0, QStringLiteral("A1"));
    select(0, QStringLiteral("A2"));
    select(1, QStringLiteral("B1"));
    seat.confirm(typed(QStringLiteral("乙"), QStringLiteral("1830"), QStringLiteral("2")));
    seat.cancel();
    f.cmdBook_Click();
    f.Timer1().stop();
    openings = seat.takeOpenings();
    ASSERT_EQ(openings.size(), 2);
    EXPECT_EQ(openings[1].tblList, QStringLiteral("A1 ,A2 ,B1 "));
    EXPECT_EQ(openings[1].in.pvCustName, QStringLiteral("乙"));
    EXPECT_EQ(openings[1].in.pvPAmtNote, QStringLiteral("訂金500"));
    const auto prompts = dialogs().takePrompts();
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(prompts[0].form, QStringLiteral("SysMsgBox"));
    EXPECT_TRUE(prompts[0].text.contains(QStringLiteral("ADD_TblBook"))) << prompts[0].text.toStdString();
    EXPECT_EQ(count(), 0);
    EXPECT_TRUE(f.isEnabled());
}

// The server aborts the booking's transaction as a deadlock: it runs again from the start without
// a word. When it keeps being aborted the operator reads a plain message (never the driver's
// text), the dialog comes back with the typed values, and the next try keeps the number taken.
TEST_P(BoardBooking, ADeadlockIsRetriedQuietlyAndABusyServerKeepsTheTypedBooking)
{
    if (!postgres())
        GTEST_SKIP() << "the server-side abort is injected by a PostgreSQL trigger";
    exec(QStringLiteral("CREATE SEQUENCE rv_aborts"));
    exec(QStringLiteral("CREATE TABLE rv_abort_until (n int)"));
    exec(QStringLiteral("INSERT INTO rv_abort_until VALUES (2)"));
    exec(QStringLiteral("CREATE FUNCTION rv_abort() RETURNS trigger AS $$ BEGIN "
                        "IF nextval('rv_aborts') <= (SELECT n FROM rv_abort_until) THEN "
                        "RAISE EXCEPTION 'deadlock detected' USING ERRCODE = 'deadlock_detected'; END IF; "
                        "RETURN NEW; END $$ LANGUAGE plpgsql"));
    exec(QStringLiteral("CREATE TRIGGER rv_abort BEFORE INSERT ON tblbook FOR EACH ROW EXECUTE FUNCTION rv_abort()"));
    auto &f = open();
    auto &seat = FakeSeat::instance();

    // Two aborts, the third attempt goes through.
    select(0, QStringLiteral("A1"));
    seat.confirm(typed(QStringLiteral("甲"), QStringLiteral("1830"), QStringLiteral("2")));
    f.cmdBook_Click();
    f.Timer1().stop();
    EXPECT_EQ(seat.takeOpenings().size(), 1);
    EXPECT_EQ(rowsOf(), QStringList{QStringLiteral("A1|20260305-001|1")});

    // Every attempt aborted: a plain message, the dialog again, and the second "確定" books.
    exec(QStringLiteral("ALTER SEQUENCE rv_aborts RESTART"));
    exec(QStringLiteral("UPDATE rv_abort_until SET n = %1").arg(data::kTransactionAttempts));
    select(0, QStringLiteral("A2"));
    seat.confirm(typed(QStringLiteral("乙"), QStringLiteral("1900"), QStringLiteral("3")));
    seat.confirm(typed(QStringLiteral("乙"), QStringLiteral("1900"), QStringLiteral("3")));
    f.cmdBook_Click();
    f.Timer1().stop();
    const auto openings = seat.takeOpenings();
    ASSERT_EQ(openings.size(), 2);
    EXPECT_EQ(openings[1].in.pvCustName, QStringLiteral("乙"));
    EXPECT_EQ(dialogs().takePrompts(), QList<Prompt>{MsgNotice(QStringLiteral("其他工作站正在異動相同的資料，請稍後再試"))});
    EXPECT_EQ(rowsOf(), (QStringList{QStringLiteral("A1|20260305-001|1"), QStringLiteral("A2|20260305-002|1")}));
    EXPECT_FALSE(data::gCN().inTransaction());
}

// Operator text reaches SQL only quoted, and typed numbers only as the numbers read from them.
TEST_P(BoardBooking, TypedValuesAreQuotedAndNumbersConverted)
{
    auto &f = open();
    select(0, QStringLiteral("A1"));
    auto v = typed(QStringLiteral("x'); Delete From TblInfo; --"), QStringLiteral("1830"), QStringLiteral("7); Delete From TblInfo; --"));
    FakeSeat::instance().confirm(v);
    // Seven guests on four seats: the host is asked, and goes on.
    dialogs().answer(-1);
    f.cmdBook_Click();
    f.Timer1().stop();
    FakeSeat::instance().takeOpenings();
    EXPECT_EQ(dialogs().takePrompts().size(), 1);
    EXPECT_EQ(scalar(QStringLiteral("Select CustName From TblBook")), QStringLiteral("x'); Delete From TblInfo; --"));
    EXPECT_EQ(scalar(QStringLiteral("Select BookCust From TblBook")), QStringLiteral("7"));
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From TblInfo")), QStringLiteral("8"));
}

TEST_P(BoardBooking, CancelRemovesThePeriodsTablesAndRevertsTheCarryOver)
{
    // A party carried from lunch into dinner on two tables, and a plain booking of two tables.
    const QString carried = QStringLiteral("20260305-010");
    addRow(carried, 1, 1, QStringLiteral("A1"), QStringLiteral("5"), QStringLiteral("跨餐客"), 4, 4, QStringLiteral("12:00"), QStringLiteral("1"));
    addRow(carried, 1, 2, QStringLiteral("A2"), QStringLiteral("7"), QStringLiteral("跨餐客"), 4, 4, QStringLiteral("12:00"), QStringLiteral("1"));
    addRow(carried, 1, 1, QStringLiteral("A1"), QStringLiteral("5"), QStringLiteral("跨餐客"), 4, 4);
    addRow(QStringLiteral("20260305-011"), 2, 1, QStringLiteral("B1"), QStringLiteral("1"), QStringLiteral("二桌"), 6, 0);
    addRow(QStringLiteral("20260305-011"), 3, 1, QStringLiteral("C1"), QStringLiteral("1"), QStringLiteral("二桌"), 6, 0);
    auto &f = open();

    // Answered "取消": nothing happens.
    platform::SetClipboardText(QStringLiteral("before"));
    makeCurrent(1, QStringLiteral("B1"));
    dialogs().answer(0);
    f.cmdCancelBook_Click();
    f.Timer1().stop();
    EXPECT_EQ(dialogs().takePrompts(), QList<Prompt>{SureQuestion(QStringLiteral("要取消 二桌 的訂位(B1,C1)嗎?"))});
    EXPECT_EQ(count(), 5);
    EXPECT_EQ(platform::ClipboardText(), QStringLiteral("before"));

    // Confirmed: both tables of the booking go, the name is on the clipboard.
    makeCurrent(1, QStringLiteral("B1"));
    dialogs().answer(-1);
    f.cmdCancelBook_Click();
    f.Timer1().stop();
    EXPECT_EQ(dialogs().takePrompts(), QList<Prompt>{SureQuestion(QStringLiteral("要取消 二桌 的訂位(B1,C1)嗎?"))});
    EXPECT_EQ(count(QStringLiteral("BookNo = '20260305-011'")), 0);
    EXPECT_EQ(platform::ClipboardText(), QStringLiteral("二桌"));
    EXPECT_EQ(cell(2, QStringLiteral("C1"), FmRV::ColBookNo), QString()) << "the board was refreshed";

    // The carried party cancelled at dinner: its lunch rows are seated again.
    makeCurrent(0, QStringLiteral("A1"));
    dialogs().answer(-1);
    f.cmdCancelBook_Click();
    f.Timer1().stop();
    EXPECT_EQ(dialogs().takePrompts(), QList<Prompt>{SureQuestion(QStringLiteral("要取消 跨餐客 的訂位(A1)嗎?"))});
    EXPECT_EQ(rowsOf(QStringLiteral("2")), QStringList());
    EXPECT_EQ(rowsOf(QStringLiteral("1")), (QStringList{QStringLiteral("A1|20260305-010|2"), QStringLiteral("A2|20260305-010|2")}));
    EXPECT_TRUE(f.isEnabled());
}

// The board still shows a booking that another workstation has cancelled: the cancel is refused,
// and the carry-over of the other periods is not touched again.
TEST_P(BoardBooking, CancelOfABookingCancelledElsewhereIsRefused)
{
    addRow(QStringLiteral("20260305-010"), 1, 1, QStringLiteral("A1"), QStringLiteral("5"), QStringLiteral("跨餐客"), 4, 4,
           QStringLiteral("12:00"), QStringLiteral("1"));
    addRow(QStringLiteral("20260305-010"), 1, 1, QStringLiteral("A1"), QStringLiteral("5"), QStringLiteral("跨餐客"), 4, 4);
    auto &f = open();
    exec(QStringLiteral("Delete From TblBook Where BookTerm = '2'"));
    exec(QStringLiteral("Update TblBook Set Status = '3'"));   // seated and settled since
    makeCurrent(0, QStringLiteral("A1"));
    dialogs().answer(-1);
    f.cmdCancelBook_Click();
    f.Timer1().stop();
    EXPECT_EQ(dialogs().takePrompts(), (QList<Prompt>{SureQuestion(QStringLiteral("要取消 跨餐客 的訂位(A1)嗎?")),
                                                      MsgNotice(QStringLiteral("此訂位已被取消或異動，請重新查詢"))}));
    EXPECT_EQ(rowsOf(QStringLiteral("1")), QStringList{QStringLiteral("A1|20260305-010|3")});
    EXPECT_EQ(cell(0, QStringLiteral("A1"), FmRV::ColBookNo), QString()) << "the board shows the booking gone";
}

TEST_P(BoardBooking, CancelOnAFreeTableOrWithoutATable)
{
    auto &f = open();
    f.cmdCancelBook_Click();
    f.Timer1().stop();
    EXPECT_TRUE(dialogs().takePrompts().isEmpty());
    makeCurrent(0, QStringLiteral("A1"));
    f.cmdCancelBook_Click();
    f.Timer1().stop();
    EXPECT_EQ(dialogs().takePrompts(), QList<Prompt>{MsgNotice(QStringLiteral("未訂位"))});
    EXPECT_TRUE(f.isEnabled());
}

TEST_P(BoardBooking, ListBookingGetsTheCurrentTable)
{
    // Two list bookings without a table, one of another period.
    addRow(QStringLiteral("20260305-030"), 0, 0, QString(), QStringLiteral("預約"), QStringLiteral("批次客"), 5, 0, QStringLiteral("19:00"));
    addRow(QStringLiteral("20260305-031"), 0, 0, QString(), QStringLiteral("預約"), QStringLiteral("午餐批次"), 2, 0, QStringLiteral("12:00"), QStringLiteral("1"));
    auto &f = open();

    // Without a current table nothing happens.
    f.cmdAsignTbl_Click();
    EXPECT_TRUE(pickers().takeCalls().isEmpty());

    makeCurrent(0, QStringLiteral("A2"));
    pickers().pickSelect(QStringLiteral("20260305-030"));
    f.cmdAsignTbl_Click();
    const auto calls = pickers().takeCalls();
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].text, QStringLiteral("訂單編號|訂位名稱|聯絡人|電話|人數|訂位時間|來店原因|訂位種類|目前狀態"));
    EXPECT_EQ(calls[0].title, QStringLiteral("轉入批次資料"));
    ASSERT_EQ(calls[0].rows.size(), 1) << "only the board period's bookings without a table";
    EXPECT_EQ(calls[0].rows[0].value(0), QStringLiteral("20260305-030"));
    EXPECT_EQ(calls[0].rows[0].value(1), QStringLiteral("批次客")) << "the host finds the booking by its name";
    EXPECT_EQ(calls[0].rows[0].value(4).toInt(), 5) << "and sees the party's size";
    auto rs = data::gCN().Open(QStringLiteral("Select TblName, AreaNo, AreaName, TblNo, Status From TblBook Where BookNo = '20260305-030'"));
    EXPECT_EQ(rs.rows().value(0), (QStringList{QStringLiteral("A2"), QStringLiteral("1"), QStringLiteral("大廳"), QStringLiteral("2"), QStringLiteral("預約")}));
    EXPECT_EQ(cell(0, QStringLiteral("A2"), FmRV::ColName), QStringLiteral("批次客"));

    // Nothing left to assign in this period.
    makeCurrent(0, QStringLiteral("A3"));
    f.cmdAsignTbl_Click();
    EXPECT_EQ(dialogs().takePrompts(), QList<Prompt>{SureNotice(QStringLiteral("沒有可以帶入的訂位資料"))});
}

TEST_P(BoardBooking, ListAssignmentRefusedByALeftPartyOrAnUnknownArea)
{
    addRow(QStringLiteral("20260305-030"), 0, 0, QString(), QStringLiteral("預約"), QStringLiteral("批次客"), 5, 0);
    addRow(QStringLiteral("20260305-040"), 1, 3, QStringLiteral("A3"), QString(), QStringLiteral("已離場"), 2, 2);
    auto &f = open();
    makeCurrent(0, QStringLiteral("A3"));
    ASSERT_EQ(cell(0, QStringLiteral("A3"), FmRV::ColBookNo), QString()) << "a left party is not painted";
    pickers().pickSelect(QStringLiteral("20260305-030"));
    f.cmdAsignTbl_Click();
    pickers().takeCalls();
    EXPECT_EQ(dialogs().takePrompts(), QList<Prompt>{SureNotice(QStringLiteral("此桌同日同時段已有訂位"))});
    EXPECT_EQ(scalar(QStringLiteral("Select TblName From TblBook Where BookNo = '20260305-030'")), QString());

    // The area was removed after the board was painted.
    exec(QStringLiteral("Delete From TblArea Where AreaNo = 1"));
    makeCurrent(0, QStringLiteral("A1"));
    pickers().pickSelect(QStringLiteral("20260305-030"));
    int beeps = 0;
    platform::SetBeepHandler([&] { ++beeps; });
    f.cmdAsignTbl_Click();
    platform::SetBeepHandler({});
    pickers().takeCalls();
    EXPECT_EQ(f.elaMsg().Caption(), QStringLiteral("無此區別-1"));
    EXPECT_EQ(beeps, 2);
    EXPECT_EQ(scalar(QStringLiteral("Select TblName From TblBook Where BookNo = '20260305-030'")), QString());
}

// A party that another program of the suite wrote, with the date in its own form, holds its
// table: painted on the board, counted by the free-table tests before the dialog and under the
// write lock, and cancelled like any other.
TEST_P(BoardBooking, APartyWrittenByAnotherProgramHoldsItsTableInEveryDateForm)
{
    auto &f = open();
    const QString party = QStringLiteral("POS-1");
    for (const QString &day : foreignDays()) {
        SCOPED_TRACE(day.toStdString());
        exec(QStringLiteral("Delete From TblBook"));
        f.QryData();

        // Seated by the POS while the host types the booking: the write is refused.
        select(0, QStringLiteral("A1"));
        FakeSeat::instance().confirmAfter([&] { addForeignRow(day, party, 1, 1, QStringLiteral("A1"), QStringLiteral("2"), QStringLiteral("現場客")); },
                                          typed(QStringLiteral("晚到"), QStringLiteral("1900"), QStringLiteral("2")));
        f.cmdBook_Click();
        f.Timer1().stop();
        EXPECT_EQ(FakeSeat::instance().takeOpenings().size(), 1);
        EXPECT_EQ(dialogs().takePrompts(), QList<Prompt>{MsgNotice(QStringLiteral("所選擇的桌子，並非空桌"))});
        EXPECT_EQ(rowsOf(), QStringList{QStringLiteral("A1|POS-1|2")});
        EXPECT_EQ(cell(0, QStringLiteral("A1"), FmRV::ColBookNo), party) << "the board shows the party";
        EXPECT_EQ(cell(0, QStringLiteral("A1"), FmRV::ColName), QStringLiteral("現場客"));
        EXPECT_EQ(grid(0).CellBackColor(rowOf(0, QStringLiteral("A1")), 1), f.statusColor(QStringLiteral("2")));

        // Seated before the host picks the table on a board not yet refreshed: refused before the dialog.
        exec(QStringLiteral("Delete From TblBook"));
        f.QryData();
        addForeignRow(day, party, 1, 1, QStringLiteral("A1"), QStringLiteral("2"), QStringLiteral("現場客"));
        select(0, QStringLiteral("A1"));
        f.cmdBook_Click();
        f.Timer1().stop();
        EXPECT_TRUE(FakeSeat::instance().takeOpenings().isEmpty());
        EXPECT_EQ(dialogs().takePrompts(), QList<Prompt>{MsgNotice(QStringLiteral("所選擇的桌子，並非空桌"))});
        EXPECT_EQ(rowsOf(), QStringList{QStringLiteral("A1|POS-1|2")});

        // The seated party is not the board's to cancel; once it is a booking again, the cancel
        // reaches its row.
        makeCurrent(0, QStringLiteral("A1"));
        f.cmdCancelBook_Click();
        f.Timer1().stop();
        EXPECT_EQ(dialogs().takePrompts(),
                  QList<Prompt>{MsgNotice(QStringLiteral("現場客 已入座，不能取消訂位；客人離場後請在POS清桌"))});
        EXPECT_EQ(count(), 1);
        exec(QStringLiteral("Update TblBook Set Status = '1'"));
        f.QryData();
        makeCurrent(0, QStringLiteral("A1"));
        dialogs().answer(-1);
        f.cmdCancelBook_Click();
        f.Timer1().stop();
        EXPECT_EQ(dialogs().takePrompts(), QList<Prompt>{SureQuestion(QStringLiteral("要取消 現場客 的訂位(A1)嗎?"))});
        EXPECT_EQ(count(), 0) << "the cancel reaches the row";
    }
}

INSTANTIATE_TEST_SUITE_P(Db, BoardBooking, ::testing::ValuesIn(test::DatabaseKinds()));

// Two workstations book the same free table at the same moment, round after round: each round
// ends with exactly one booking of the table and one refusal.
constexpr int kRounds = 20;

QString roundTable(int round) { return QStringLiteral("R%1").arg(round + 1, 2, 10, QLatin1Char('0')); }

class BoardBookingRace : public BoardBooking {};

TEST_P(BoardBookingRace, TwoWorkstationsNeverBookTheSameTableTwice)
{
    for (int i = 0; i < kRounds; ++i)
        addTable(4, 100 + i, roundTable(i), 4, QString());
    const QList<QStringList> outcomes = test::RunRace(QStringLiteral("BookingRaceChild.BookEveryRound"), m_db->connString());
    ASSERT_EQ(outcomes.size(), 2);
    ASSERT_EQ(outcomes[0].size(), kRounds);
    ASSERT_EQ(outcomes[1].size(), kRounds);
    for (int i = 0; i < kRounds; ++i) {
        const QString t = roundTable(i);
        EXPECT_EQ(count(QStringLiteral("TblName = '") + t + QLatin1Char('\'')), 1) << t.toStdString();
        const bool first = outcomes[0][i].endsWith(QLatin1String(" BOOKED"));
        const bool second = outcomes[1][i].endsWith(QLatin1String(" BOOKED"));
        EXPECT_NE(first, second) << t.toStdString() << ": " << outcomes[0][i].toStdString() << " / "
                                 << outcomes[1][i].toStdString();
    }
    EXPECT_EQ(count(), kRounds);
    EXPECT_EQ(scalar(QStringLiteral("Select Count(Distinct BookNo) From TblBook")).toInt(), kRounds);
}

INSTANTIATE_TEST_SUITE_P(Db, BoardBookingRace, ::testing::ValuesIn(test::DatabaseKinds()));

// One workstation of the race, run only inside a process that the race test started: its board
// is painted once with every round's table free, then it books one table per round.
TEST(BookingRaceChild, BookEveryRound)
{
    const auto job = test::RaceJobOfThisProcess();
    if (!job)
        GTEST_SKIP() << "runs only as a child of TwoWorkstationsNeverBookTheSameTableTwice";
    const int me = job->me;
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
        auto &seat = FakeSeat::instance();
        auto &grid = f.fgListTbl(3);
        for (int i = 0; i < kRounds; ++i) {
            int row = -1;
            for (int r = 1; r < grid.Rows(); ++r)
                if (grid.TextMatrix(r, FmRV::ColTblName) == roundTable(i))
                    row = r;
            ASSERT_GT(row, 0);
            ASSERT_EQ(grid.TextMatrix(row, FmRV::ColBookNo), QString()) << "painted free";
            grid.clearSelection();
            grid.setSelectedRow(row, true);
            booking::SeatValues v;
            v.pvCustName = QStringLiteral("W%1").arg(me);
            seat.confirm(v);
            ASSERT_TRUE(job->meet(i));
            f.cmdBook_Click();
            f.Timer1().stop();
            seat.takeOpenings();
            const auto prompts = test::FakeDialogs::instance().takePrompts();
            const bool refused = prompts == QList<Prompt>{MsgNotice(QStringLiteral("所選擇的桌子，並非空桌"))};
            ASSERT_TRUE(refused || prompts.isEmpty()) << prompts.value(0).text.toStdString() << " "
                                                       << test::ReadBytes(app::G().gsErrFile).toStdString();
            test::RaceWorkstation::reportRound(i, refused ? QStringLiteral("REFUSED") : QStringLiteral("BOOKED"));
        }
    }
}

} // namespace
