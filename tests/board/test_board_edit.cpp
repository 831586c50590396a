/*
 * Runs the board's cmdUpdate_Click against a test database while a scripted booking dialog
 * supplies the answers. A test seeds one booking, marks a table with clickTable, queues confirm or
 * cancel, and only then calls the command, because the dialog's answer has to be waiting when it
 * opens. Afterwards it checks what the dialog was opened with, which prompts appeared and what
 * rows() reads back from TblBook. The fake dialog is a shared instance, so each test takes its
 * recorded openings before it ends.
 */
#include "board_fixture.h"
#include "support/fake_seat.h"
#include "app/error_trail.h"

#include <functional>

using namespace rv;
using board::FmRV;
using booking::SeatValues;
using rv::test::BoardTest;
using rv::test::FakeSeat;
using rv::test::MsgNotice;

namespace {

const QString kBookNo = QStringLiteral("20260305-001");

class BoardEdit : public BoardTest {
protected:
    FakeSeat &seat() { return FakeSeat::instance(); }
    // A booking of A1 and A2, overdue, carried on into the next period on A1.
    void addBooking()
    {
        // These two rows rely on addRow's default time and period, which the tests expect to be
        // 18:30 and period 2. Only the carried-on row below names them, to land in period 3.
        addRow(kBookNo, 1, 1, QStringLiteral("A1"), QStringLiteral("4"), QStringLiteral("王小明"), 8, 0);
        addRow(kBookNo, 1, 2, QStringLiteral("A2"), QStringLiteral("4"), QStringLiteral("王小明"), 8, 0);
        addRow(kBookNo, 1, 1, QStringLiteral("A1"), QStringLiteral("5"), QStringLiteral("王小明"), 8, 0,
               QStringLiteral("18:30"), QStringLiteral("3"));
        // There is no Where clause, so this reaches every row in TblBook. It fits only while the
        // table holds nothing but this booking.
        exec(QStringLiteral("Update TblBook Set Remark = '大人-3', CustMark = '靠窗', SeatTime = '19:05', "
                            "CFlag = 'Y', Contact = '王太太'"));
    }
    void clickTable(const QString &name)
    {
        // The row is set first because the click handler is given only the grid index. Only tables
        // shown in grid 0 can be marked this way.
        grid(0).setRow(rowOf(0, name));
        form().fgListTbl_Click(0);
    }
    // Every row of the booking: the columns the edit must keep and the ones it writes.
    QList<QStringList> rows()
    {
        QList<QStringList> out;
        // The tests index this column order directly: 0 to 4 identify the row and must survive an
        // edit, 5 to 18 are the edited values. For example r[6] is BookTime, r[12] Contact and
        // r[17] BookCust. Adding or moving a column means renumbering them. Order By RNo keeps the
        // rows comparable by position.
        auto rs = data::gCN().Open(QStringLiteral(
            "Select TblName, BookTerm, Status, AreaNo, TblNo, CustName, BookTime, SeatTime, CustNo, CustMark, Remark, "
            "PAmtNote, Contact, SalesRep, TFlag, CFlag, JFlag, BookCust, Tel From TblBook Order By RNo"));
        for (; !rs.eof(); rs.moveNext()) {
            QStringList r;
            for (int i = 0; i < rs.fieldCount(); ++i)
                r << rs.value(i);
            out << r;
        }
        return out;
    }
};

TEST_P(BoardEdit, EditKeepingStatusTablePeriod)
{
    addBooking();
    auto &f = open();
    clickTable(QStringLiteral("A2"));

    SeatValues typed;
    typed.pvCustName = QStringLiteral("O'Brien 王");
    typed.pvBookTime = QStringLiteral("1930");
    typed.pvSeatTime = QStringLiteral("2000");
    typed.pvTel = QStringLiteral("0222");
    typed.pvBookCust = QStringLiteral("6");
    typed.pvCustNo = QStringLiteral("VIP9");
    typed.pvRemark = QStringLiteral("大人-4,小孩-2");
    typed.pvTFlag = QStringLiteral("Y");
    typed.pvCustMark = QStringLiteral("壽星");
    typed.pvContact = QStringLiteral("陳");
    typed.pvPAmtNote = QStringLiteral("訂金500");
    typed.pvSalesRep = QStringLiteral("小李");
    seat().confirm(typed);
    f.cmdUpdate_Click();

    const auto openings = seat().takeOpenings();
    ASSERT_EQ(openings.size(), 1);
    EXPECT_EQ(openings[0].tblList, f.ListTable(kBookNo));
    // A1 is listed once although the booking holds it in two periods, and each name carries a
    // trailing space.
    EXPECT_EQ(openings[0].tblList, QStringLiteral("A1 ,A2 "));
    SeatValues in;
    in.pvCustName = QStringLiteral("王小明");
    // Times reach the dialog without the colon, 18:30 as 1830, and come back the same way: the
    // typed 1930 is stored as 19:30.
    in.pvBookTime = QStringLiteral("1830");
    in.pvSeatTime = QStringLiteral("1905");
    in.pvTel = QStringLiteral("0912345678");
    in.pvBookCust = QStringLiteral("8");
    in.pvRemark = QStringLiteral("大人-3");
    in.pvCFlag = QStringLiteral("Y");
    in.pvTotalSeat = QStringLiteral("0");
    in.pvCustMark = QStringLiteral("靠窗");
    in.pvContact = QStringLiteral("王太太");
    in.pvBookNo = kBookNo;
    EXPECT_EQ(openings[0].in, in);

    // Same order as rows() from column 5 on. The two empty strings are CFlag and JFlag: the
    // booking had CFlag Y, the answer left it blank, so the edit clears it.
    const QStringList written = {QStringLiteral("O'Brien 王"), QStringLiteral("19:30"), QStringLiteral("20:00"),
                                 QStringLiteral("VIP9"), QStringLiteral("壽星"), QStringLiteral("大人-4,小孩-2"),
                                 QStringLiteral("訂金500"), QStringLiteral("陳"), QStringLiteral("小李"),
                                 QStringLiteral("Y"), QString(), QString(), QStringLiteral("6"), QStringLiteral("0222")};
    // Table, period, status, area and table number for each row. The click was on A2 in one
    // period, yet all three rows must take the new values, including the one in period 3.
    const QList<QStringList> kept = {{"A1", "2", "4", "1", "1"}, {"A2", "2", "4", "1", "2"}, {"A1", "3", "5", "1", "1"}};
    const auto all = rows();
    ASSERT_EQ(all.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(all[i].mid(0, 5), kept[i]) << "row " << i;
        EXPECT_EQ(all[i].mid(5), written) << "row " << i;
    }
    EXPECT_EQ(cell(0, QStringLiteral("A1"), FmRV::ColName), QStringLiteral("O'Brien 王")) << "the board is refreshed";
    EXPECT_EQ(cell(0, QStringLiteral("A1"), FmRV::ColBookTime), QStringLiteral("19:30"));
    EXPECT_TRUE(f.isEnabled());
    EXPECT_TRUE(f.Timer1().isActive());
}

TEST_P(BoardEdit, EmptyAnswersLeaveTimeRemarkAndKindAsTheyWere)
{
    addBooking();
    auto &f = open();
    clickTable(QStringLiteral("A1"));
    // What the dialog returns for a continued booking's remark, and a time it reported as wrong.
    SeatValues typed;
    typed.pvCustName = QStringLiteral("王小明");
    // Three digits are not taken as a time, so 18:30 has to stay.
    typed.pvBookTime = QStringLiteral("930");
    // The count is stored without its suffix: 7人 becomes 7.
    typed.pvBookCust = QStringLiteral("7人");
    seat().confirm(typed);
    f.cmdUpdate_Click();
    seat().takeOpenings();
    const auto all = rows();
    ASSERT_EQ(all.size(), 3);
    for (const QStringList &r : all) {
        EXPECT_EQ(r[6], QStringLiteral("18:30"));
        EXPECT_EQ(r[7], QStringLiteral("19:05"));
        // An empty customer mark keeps the old one, whereas the empty contact below overwrites
        // 王太太.
        EXPECT_EQ(r[9], QStringLiteral("靠窗"));
        EXPECT_EQ(r[10], QStringLiteral("大人-3"));
        EXPECT_EQ(r[12], QString()) << "contact is always written";
        EXPECT_EQ(r[17], QStringLiteral("7"));
    }
}

TEST_P(BoardEdit, CancelFreeTableOrNoTableChangeNothing)
{
    addBooking();
    auto &f = open();
    const auto before = rows();

    f.cmdUpdate_Click();   // nothing clicked yet
    EXPECT_TRUE(seat().takeOpenings().isEmpty());

    clickTable(QStringLiteral("A3"));
    f.cmdUpdate_Click();
    EXPECT_EQ(dialogs().takePrompts(), QList<rv::test::Prompt>{MsgNotice(QStringLiteral("此桌為空桌"))});
    EXPECT_TRUE(seat().takeOpenings().isEmpty());

    clickTable(QStringLiteral("A1"));
    seat().cancel();
    f.cmdUpdate_Click();
    EXPECT_EQ(seat().takeOpenings().size(), 1);
    // Compared after all three attempts, so none of them may have written anything.
    EXPECT_EQ(rows(), before);
    EXPECT_TRUE(f.isEnabled());
    EXPECT_TRUE(f.Timer1().isActive());
}

// The booking dialog as the operator leaves it, with something another workstation does while
// it is open.
class SeatWithMeanwhile final : public booking::IFmSeatZAVQ {
public:
    void setTblList(const QString &tables) override { FakeSeat::instance().setTblList(tables); }
    bool ShowForm(SeatValues &values) override
    {
        if (meanwhile) {
            // The hook is moved out and cleared before it runs, so it fires for one opening only,
            // even if the dialog is shown again. The explicit nullptr is needed because a
            // moved-from std::function is not guaranteed to be empty.
            auto once = std::move(meanwhile);
            meanwhile = nullptr;
            once();
        }
        return FakeSeat::instance().ShowForm(values);
    }
    std::function<void()> meanwhile;
};

// A write that fails brings the dialog back with what was typed; a booking cancelled elsewhere
// while the dialog was open is refused and stays cancelled.
TEST_P(BoardEdit, FailedWriteKeepsTheTypedValuesAndACancelledBookingStaysCancelled)
{
    addBooking();
    auto &f = open();
    SeatWithMeanwhile hooked;
    app::DialogRegistry::install<booking::IFmSeat>(&hooked);
    // Declared after hooked, so it is destroyed first and the registry never keeps a pointer to a
    // dead object, even when an ASSERT leaves the test early.
    app::Finally restore([] { app::DialogRegistry::install<booking::IFmSeat>(&FakeSeat::instance()); });
    const auto before = rows();

    // The trigger makes every row update on TblBook fail. It must come after addBooking, whose own
    // Update it would reject. PostgreSQL needs a separate trigger function, while the other branch
    // raises the error inside the trigger body.
    if (m_db->scratch().isPostgres()) {
        exec(QStringLiteral("CREATE FUNCTION rv_no_update() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'no update'; "
                            "END $$ LANGUAGE plpgsql"));
        exec(QStringLiteral("CREATE TRIGGER rv_no_update BEFORE UPDATE ON TblBook FOR EACH ROW EXECUTE FUNCTION rv_no_update()"));
    } else {
        exec(QStringLiteral("CREATE TRIGGER rv_no_update BEFORE UPDATE ON TblBook BEGIN SELECT RAISE(ABORT, 'no update'); END"));
    }
    clickTable(QStringLiteral("A1"));
    SeatValues typed;
    typed.pvCustName = QStringLiteral("改名");
    typed.pvTel = QStringLiteral("0933");
    seat().confirm(typed);
    // Two answers are queued: the confirm meets the failing write, and the cancel ends the second
    // opening that follows.
    seat().cancel();
    f.cmdUpdate_Click();
    auto openings = seat().takeOpenings();
    ASSERT_EQ(openings.size(), 2);
    // The reopened dialog carries the typed values, not the stored ones; only the seat total,
    // which was not typed, is filled in as 0.
    typed.pvTotalSeat = QStringLiteral("0");
    EXPECT_EQ(openings[1].in, typed);
    const auto prompts = dialogs().takePrompts();
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(prompts[0].form, QStringLiteral("SysMsgBox"));
    EXPECT_EQ(rows(), before);
    exec(m_db->scratch().isPostgres() ? QStringLiteral("DROP TRIGGER rv_no_update ON TblBook")
                                      : QStringLiteral("DROP TRIGGER rv_no_update"));

    // Cancelled on another workstation while the dialog was open.
    clickTable(QStringLiteral("A1"));
    // Runs inside ShowForm, before the confirm is returned, so the rows vanish after the command
    // has opened the dialog but before it writes.
    hooked.meanwhile = [this] { exec(QStringLiteral("Delete From TblBook")); };
    seat().confirm(typed);
    f.cmdUpdate_Click();
    // Unlike a failed write, a vanished booking does not bring the dialog back.
    EXPECT_EQ(seat().takeOpenings().size(), 1);
    EXPECT_EQ(dialogs().takePrompts(), QList<rv::test::Prompt>{MsgNotice(QStringLiteral("此訂位已被取消或異動，請重新查詢"))});
    EXPECT_EQ(rows(), QList<QStringList>());
    EXPECT_TRUE(f.isEnabled());

    // Cancelled elsewhere before the dialog opened: said as the other commands say it, no dialog.
    addBooking();
    // The booking was inserted straight into the database, so the board has to reread it before
    // the click can mark A1 as booked. The delete that follows leaves the board showing a booking
    // that no longer exists.
    f.QryData();
    clickTable(QStringLiteral("A1"));
    exec(QStringLiteral("Delete From TblBook"));
    f.cmdUpdate_Click();
    EXPECT_TRUE(seat().takeOpenings().isEmpty());
    EXPECT_EQ(dialogs().takePrompts(), QList<rv::test::Prompt>{MsgNotice(QStringLiteral("此訂位已被取消或異動，請重新查詢"))});
}

// Each test runs once per database kind, which is why the trigger statements above branch on
// isPostgres.
INSTANTIATE_TEST_SUITE_P(Db, BoardEdit, ::testing::ValuesIn(rv::test::DatabaseKinds()));

} // namespace
