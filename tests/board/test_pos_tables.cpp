// The board beside the POS: the POS seats, bills and clears parties on the shared tables through
// a connection of its own, as it writes them (Status "2", SeatTime, CheckNo and TblInfo.SeqCount
// 1, then the bill time, then an empty Status). A seated party is not cancelled from the board,
// one table of a joined booking can be given up, and the hand-over marks the POS table screen
// reads follow each booking as it moves, joins, gives up tables or is cancelled.
#include "board_fixture.h"
#include "booking/booking_history.h"
#include "data/connection_string.h"
#include "data/suite_connection.h"
#include "support/fake_change_tbl.h"

#include <algorithm>
#include <functional>

#include <QApplication>
#include <QPushButton>
#include <QTest>

namespace rv::test {
namespace {

using board::FmRV;

const QString kLin = QStringLiteral("S-1");
const QString kSeated = QStringLiteral("林 已入座，不能取消訂位；客人離場後請在POS清桌");

class PosTables : public BoardTest {
protected:
    void TearDown() override
    {
        m_pos.close();
        BoardTest::TearDown();
    }

    // The POS's own connection to the database.
    data::Connection &pos()
    {
        if (!m_pos.isOpen()) {
            EXPECT_TRUE(data::ConnectADO(m_db->connString(), m_pos));
            data::SetDBType(&m_pos, m_db->connString());
        }
        return m_pos;
    }
    // The POS seats the booking's party at its tables and opens its order.
    void seat(const QString &bookNo, const QString &orderId)
    {
        pos().Execute(QStringLiteral("Update TblBook Set Status = '2', SeatTime = '18:05', CheckNo = '%1', CustTotal = 4 "
                                     "Where BookNo = '%2'").arg(orderId, bookNo));
        pos().Execute(QStringLiteral("Update TblInfo Set SeqCount = 1 Where TblName In (Select TblName From TblBook "
                                     "Where BookNo = '%1')").arg(bookNo));
        pos().Execute(QStringLiteral("Insert Into ORDERH (OrderPID, OPDate, BillTime) Values ('%1', NULL, NULL)").arg(orderId));
    }
    void bill(const QString &orderId)
    {
        pos().Execute(QStringLiteral("Update ORDERH Set BillTime = %1 Where OrderPID = '%2'")
                          .arg(app::QuotDate(QStringLiteral("2026/03/05 18:40")), orderId));
    }
    // The party leaves: its rows stay with an empty status, its tables are free at the POS.
    void leave(const QString &bookNo)
    {
        pos().Execute(QStringLiteral("Update TblBook Set Status = '', LeaveTime = '18:50' Where BookNo = '%1'").arg(bookNo));
        pos().Execute(QStringLiteral("Update TblInfo Set SeqCount = 0 Where TblName In (Select TblName From TblBook "
                                     "Where BookNo = '%1')").arg(bookNo));
    }

    // The board on the screen, active, as the host meets it.
    FmRV &show()
    {
        auto &f = open();
        f.setWindowState(Qt::WindowNoState);
        f.show();
        f.setGeometry(0, 0, 1024, 768);
        f.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&f));
        return f;
    }
    void key(int k, Qt::KeyboardModifiers mods = {})
    {
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(k), mods);
        form().Timer1().stop();
    }
    // The keyboard's mark onto a table of the first area (A1, A2, A3 from the top).
    void markA(int row)
    {
        key(Qt::Key_Down);   // the keys take over from a tap
        for (int i = 0; i < FmRV::kAreaGrids; ++i)
            key(Qt::Key_Left);
        for (int i = 0; i < 3; ++i)
            key(Qt::Key_Up);
        for (int i = 1; i < row; ++i)
            key(Qt::Key_Down);
        ASSERT_EQ(grid(0).MarkedRow(), row);
    }
    void tap(int g, const QString &tblName)
    {
        auto &gr = grid(g);
        const QRect cell = gr.visualRect(gr.model()->index(rowOf(g, tblName), FmRV::ColTblName));
        QTest::mouseClick(gr.viewport(), Qt::LeftButton, {}, cell.center());
        QTest::qWait(QApplication::doubleClickInterval() + 20);
    }
    QPushButton &button(const char *name) { return *form().findChild<QPushButton *>(QLatin1String(name)); }

    // "SeqCount|Remark" of a table.
    QString mark(const QString &tblName)
    {
        auto rs = data::gCN().Open(QStringLiteral("Select SeqCount, Remark From TblInfo Where TblName = '") + tblName
                                   + QLatin1Char('\''));
        return QString::number(booking::LeadingNumber(rs.value(0))) + QLatin1Char('|') + rs.value(1);
    }
    // A booking's rows of the period as "table:status", in table order.
    QString rows(const QString &bookNo)
    {
        QStringList out;
        auto rs = data::gCN().Open(QStringLiteral("Select TblName, Status From TblBook Where BookNo = '") + bookNo
                                   + QStringLiteral("' And BookTerm = '2' Order by TblName"));
        for (; !rs.eof(); rs.moveNext())
            out << rs.value(0) + QLatin1Char(':') + rs.value(1);
        return out.join(QLatin1Char(','));
    }
    void handOver()
    {
        dialogs().answer(-1);
        form().cmdToPOS01_Click();
    }

    data::Connection m_pos;
};

// F4 on a table the POS has seated, or whose bill is settled, is refused with a word on where the
// table is cleared; nothing is written. A party seated while the question is open is refused
// when the host confirms. Once the party has left, the table is free again.
TEST_P(PosTables, ASeatedOrSettledPartyIsNotCancelledByF4)
{
    enum class When { Seated, Settled, SeatedDuringTheQuestion, Left };
    const struct {
        const char *name;
        When when;
        QList<Prompt> prompts;
        const char *rowsAfter;
    } cases[] = {
        {"seated", When::Seated, {MsgNotice(kSeated)}, "A1:2,A2:2"},
        {"settled", When::Settled, {MsgNotice(kSeated)}, "A1:3,A2:3"},
        {"seated during the question", When::SeatedDuringTheQuestion,
         {SureQuestion(QStringLiteral("要取消 林 的訂位(A1,A2)嗎?")), MsgNotice(kSeated)}, "A1:2,A2:2"},
        {"left", When::Left, {MsgNotice(QStringLiteral("未訂位"))}, "A1:,A2:"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("Delete From TblBook"));
        exec(QStringLiteral("Delete From ORDERH"));
        exec(QStringLiteral("Update TblInfo Set SeqCount = 0"));
        addRow(kLin, 1, 1, QStringLiteral("A1"), QStringLiteral("1"), QStringLiteral("林"), 4, 0);
        addRow(kLin, 1, 2, QStringLiteral("A2"), QStringLiteral("1"), QStringLiteral("林"), 4, 0);
        if (c.when != When::SeatedDuringTheQuestion)
            seat(kLin, QStringLiteral("P101"));
        if (c.when == When::Settled)
            bill(QStringLiteral("P101"));
        if (c.when == When::Left)
            leave(kLin);
        auto &f = show();
        tick(30);   // the board's check: the bill settles the party
        if (c.when == When::SeatedDuringTheQuestion) {
            dialogs().duringNextQuestion([&] { seat(kLin, QStringLiteral("P101")); });
            dialogs().answer(-1);
        }
        markA(1);
        key(Qt::Key_F4);
        EXPECT_EQ(dialogs().takePrompts(), c.prompts);
        EXPECT_EQ(rows(kLin), QString::fromLatin1(c.rowsAfter));
        if (c.when != When::Left) {
            EXPECT_EQ(mark(QStringLiteral("A1")), QStringLiteral("1|")) << "the POS's table is left alone";
        }
        EXPECT_TRUE(f.isEnabled());
        m_form.reset();
    }
}

// "拆桌" (Alt+S, or a tap on its button beside 併桌) gives up the marked table of a joined
// booking: that row goes in one history line, the others stay; the last table, a free table and
// a seated party's table are refused.
TEST_P(PosTables, OneTableOfAJoinedBookingIsReleasedByKeyOrTap)
{
    addRow(kLin, 1, 1, QStringLiteral("A1"), QStringLiteral("1"), QStringLiteral("林"), 8, 0);
    addRow(kLin, 1, 2, QStringLiteral("A2"), QStringLiteral("1"), QStringLiteral("林"), 8, 0);
    addRow(kLin, 2, 1, QStringLiteral("B1"), QStringLiteral("1"), QStringLiteral("林"), 8, 0);
    addRow(QStringLiteral("S-2"), 3, 1, QStringLiteral("C1"), QStringLiteral("1"), QStringLiteral("張"), 2, 0);
    addRow(QStringLiteral("S-2"), 4, 1, QStringLiteral("D1"), QStringLiteral("1"), QStringLiteral("張"), 2, 0);
    auto &f = show();
    QPushButton &split = button("cmdSplitTbl");
    EXPECT_EQ(split.text(), QStringLiteral("Alt+S拆桌"));
    EXPECT_GE(split.height(), 40) << "a touch target";
    EXPECT_GE(split.width(), 40);
    EXPECT_EQ(split.y(), button("cmdJoinTbl").y()) << "beside 併桌";
    const int historyBefore = static_cast<int>(booking::BookingHistory(data::gCN(), kLin).size());

    markA(2);
    dialogs().answer(-1);
    key(Qt::Key_S, Qt::AltModifier);
    EXPECT_EQ(dialogs().takePrompts(), QList<Prompt>{SureQuestion(QStringLiteral("要將 A2 從 林 的訂位(A1,A2,B1)拆出嗎?"))});
    EXPECT_EQ(rows(kLin), QStringLiteral("A1:1,B1:1"));
    EXPECT_EQ(cell(0, QStringLiteral("A2"), FmRV::ColBookNo), QString()) << "the board shows the table free";
    const auto history = booking::BookingHistory(data::gCN(), kLin);
    if (booking::HasHistoryLog(data::gCN())) {
        ASSERT_EQ(history.size(), historyBefore + 1) << "one history line";
        EXPECT_EQ(history.first().kind, QStringLiteral("拆桌"));
        EXPECT_EQ(history.first().table, QStringLiteral("A2"));
    }

    // By touch: the table, then the button.
    tap(1, QStringLiteral("B1"));
    dialogs().answer(-1);
    QTest::mouseClick(&split, Qt::LeftButton);
    f.Timer1().stop();
    EXPECT_EQ(dialogs().takePrompts(), QList<Prompt>{SureQuestion(QStringLiteral("要將 B1 從 林 的訂位(A1,B1)拆出嗎?"))});
    EXPECT_EQ(rows(kLin), QStringLiteral("A1:1"));

    const struct {
        const char *name;
        std::function<void()> setUp;
        int row;   // of the first area
        QString refusal;
        const char *rowsAfter;
    } refusals[] = {
        {"the last table", [] {}, 1, QStringLiteral("A1 是此訂位的最後一桌，不能拆桌；要取消訂位請按「取消」"), "A1:1"},
        {"a free table", [] {}, 2, QStringLiteral("此為空桌"), "A1:1"},
        {"a seated party's table",
         [&] {
             addRow(kLin, 1, 2, QStringLiteral("A2"), QStringLiteral("1"), QStringLiteral("林"), 8, 0);
             seat(kLin, QStringLiteral("P201"));
             f.QryData();
         },
         1, QStringLiteral("A1 的客人已入座，不能拆桌；客人離場後請在POS清桌"), "A1:2,A2:2"},
    };
    for (const auto &c : refusals) {
        SCOPED_TRACE(c.name);
        c.setUp();
        markA(c.row);
        key(Qt::Key_S, Qt::AltModifier);
        EXPECT_EQ(dialogs().takePrompts(), QList<Prompt>{MsgNotice(c.refusal)});
        EXPECT_EQ(rows(kLin), QString::fromLatin1(c.rowsAfter));
    }
    EXPECT_EQ(rows(QStringLiteral("S-2")), QStringLiteral("C1:1,D1:1"));
}

// The board is older than another workstation's change: the other table of the booking was given
// up there, so this one is now its last and stays. A release the board can write takes few
// round trips: the booking's lock, one statement that tests and deletes, and the POS mark on the
// business day.
TEST_P(PosTables, AReleaseDecidesUnderTheBookingsLockInFewStatements)
{
    addRow(kLin, 1, 1, QStringLiteral("A1"), QStringLiteral("1"), QStringLiteral("林"), 8, 0);
    addRow(kLin, 1, 2, QStringLiteral("A2"), QStringLiteral("1"), QStringLiteral("林"), 8, 0);
    addRow(kLin, 1, 3, QStringLiteral("A3"), QStringLiteral("1"), QStringLiteral("林"), 8, 0);
    auto &f = open();
    const auto release = [&](const QString &tblName) {
        grid(0).setRow(rowOf(0, tblName));
        f.fgListTbl_Click(0);
        dialogs().answer(-1);
        f.cmdSplitTbl_Click();
        f.Timer1().stop();
    };

    data::gCN().clearTrace();
    release(QStringLiteral("A3"));
    dialogs().takePrompts();
    EXPECT_EQ(rows(kLin), QStringLiteral("A1:1,A2:1"));
    QStringList trace = data::gCN().trace();
    const auto begin = std::find_if(trace.cbegin(), trace.cend(), [](const QString &s) { return s.startsWith(QStringLiteral("BEGIN")); })
                       - trace.cbegin();
    const qsizetype commit = trace.indexOf(QStringLiteral("COMMIT"));
    ASSERT_LT(begin, trace.size());
    ASSERT_GT(commit, begin);
    QStringList statements = trace.mid(begin, commit - begin + 1);
    // SQLite's command name for the history is a local write of its own, not a round trip.
    statements.removeIf([](const QString &s) { return s.contains(QStringLiteral("rv_histctx")); });
    const bool pg = m_db->scratch().isPostgres();
    // PostgreSQL: BEGIN, the booking's two lock reads, the delete, the mark, COMMIT; SQLite
    // holds the file's lock from BEGIN and reads the booking once.
    EXPECT_EQ(statements.size(), pg ? 6 : 5) << statements.join(QLatin1Char('\n')).toStdString();

    exec(QStringLiteral("Delete From TblBook Where TblName = 'A1'"));   // released at another workstation
    release(QStringLiteral("A2"));
    EXPECT_EQ(dialogs().takePrompts(),
              (QList<Prompt>{SureQuestion(QStringLiteral("要將 A2 從 林 的訂位(A1,A2)拆出嗎?")),
                             MsgNotice(QStringLiteral("A2 是此訂位的最後一桌，不能拆桌；要取消訂位請按「取消」"))}));
    EXPECT_EQ(rows(kLin), QStringLiteral("A2:1"));
    EXPECT_FALSE(data::gCN().inTransaction());
}

// After the hand-over, each command takes the booking's mark with it: the tables it leaves are
// free at the POS again and the tables it takes are booked there. A table the POS has in use
// keeps what the POS wrote, and on another date than the business date nothing is marked.
TEST_P(PosTables, HandOverMarksFollowTheBooking)
{
    const struct {
        const char *name;
        std::function<void()> command;
        QStringList marks;   // A1, A2, A3, B1, C1 afterwards
    } cases[] = {
        {"drag A2 onto A3",
         [&] {
             dialogs().answer(-1);
             form().fgListTbl_OLEDragDrop(0, &grid(0), rowOf(0, QStringLiteral("A2")), rowOf(0, QStringLiteral("A3")));
         },
         {"-1|生日/Y", "0|", "-1|生日/Y", "0|", "0|"}},
        {"drag C1 onto the booking",
         [&] {
             dialogs().answer(-1);
             form().fgListTbl_OLEDragDrop(0, &grid(2), rowOf(2, QStringLiteral("C1")), rowOf(0, QStringLiteral("A1")));
         },
         {"-1|生日/Y", "-1|生日/Y", "0|", "0|", "-1|生日/Y"}},
        {"release A2",
         [&] {
             grid(0).setRow(rowOf(0, QStringLiteral("A2")));
             form().fgListTbl_Click(0);
             dialogs().answer(-1);
             form().cmdSplitTbl_Click();
         },
         {"-1|生日/Y", "0|", "0|", "0|", "0|"}},
        {"cancel",
         [&] {
             grid(0).setRow(rowOf(0, QStringLiteral("A1")));
             form().fgListTbl_Click(0);
             dialogs().answer(-1);
             form().cmdCancelBook_Click();
         },
         {"0|", "0|", "0|", "0|", "0|"}},
        {"換桌 to A3 and B1",
         [&] {
             grid(0).setRow(rowOf(0, QStringLiteral("A1")));
             form().fgListTbl_Click(0);
             FakeChangeTbl::instance().ok({QStringLiteral("A3"), QStringLiteral("B1")});
             dialogs().answer(-1);
             form().cmdChangeTbl_Click();
             FakeChangeTbl::instance().takeOpenings();
         },
         {"0|", "0|", "-1|生日/Y", "-1|生日/Y", "0|"}},
        {"drag A2 onto A3, which the POS has opened meanwhile",
         [&] {
             pos().Execute(QStringLiteral("Update TblInfo Set SeqCount = 1 Where TblName = 'A3'"));
             dialogs().answer(-1);
             form().fgListTbl_OLEDragDrop(0, &grid(0), rowOf(0, QStringLiteral("A2")), rowOf(0, QStringLiteral("A3")));
         },
         {"-1|生日/Y", "0|", "1|", "0|", "0|"}},
        {"drag A2 onto A3 on another date than the business date",
         [&] {
             app::G().gsOPDate = QStringLiteral("2026/03/04");
             dialogs().answer(-1);
             form().fgListTbl_OLEDragDrop(0, &grid(0), rowOf(0, QStringLiteral("A2")), rowOf(0, QStringLiteral("A3")));
             app::G().gsOPDate = QStringLiteral("2026/03/05");
         },
         {"-1|生日/Y", "-1|生日/Y", "0|", "0|", "0|"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("Delete From TblBook"));
        exec(QStringLiteral("Update TblInfo Set SeqCount = 0, Remark = ''"));
        addRow(kLin, 1, 1, QStringLiteral("A1"), QStringLiteral("1"), QStringLiteral("林"), 8, 0);
        addRow(kLin, 1, 2, QStringLiteral("A2"), QStringLiteral("1"), QStringLiteral("林"), 8, 0);
        exec(QStringLiteral("Update TblBook Set CustMark = '生日', CFlag = 'Y'"));
        auto &f = open();
        handOver();
        dialogs().takePrompts();
        ASSERT_EQ(mark(QStringLiteral("A1")) + QLatin1Char(',') + mark(QStringLiteral("A2")), QStringLiteral("-1|生日/Y,-1|生日/Y"));
        c.command();
        f.Timer1().stop();
        dialogs().takePrompts();
        QStringList marks;
        for (const char *t : {"A1", "A2", "A3", "B1", "C1"})
            marks << mark(QString::fromLatin1(t));
        EXPECT_EQ(marks, c.marks);
        m_form.reset();
    }
}

// A second hand-over of the period: tables it marked before are passed over quietly, a table the
// POS has seated for its own party is named as seated without stopping the rest, and a table is
// named with the reason of the party at it now, not of an earlier guest who has left.
TEST_P(PosTables, ASecondHandOverPassesOverMarkedAndSeatedTables)
{
    addRow(kLin, 1, 1, QStringLiteral("A1"), QStringLiteral("1"), QStringLiteral("林"), 8, 0);
    addRow(kLin, 1, 2, QStringLiteral("A2"), QStringLiteral("1"), QStringLiteral("林"), 8, 0);
    addRow(QStringLiteral("S-3"), 1, 3, QStringLiteral("A3"), QStringLiteral("1"), QStringLiteral("早到"), 2, 0, QStringLiteral("18:00"));
    auto &f = open();
    handOver();
    EXPECT_EQ(dialogs().takePrompts().last(), SureNotice(QStringLiteral("已轉入晚餐的訂位資料")));
    const auto handedOver = [&](const QString &bookNo) {
        int n = 0;
        for (const auto &e : booking::BookingHistory(data::gCN(), bookNo))
            n += e.kind == QStringLiteral("轉POS");
        return n;
    };
    const int linBefore = handedOver(kLin);

    // The first party at A3 comes, eats and leaves; the POS seats the next at A3 and 林's party
    // at A2 only (A1 stays booked); a new booking on B1 is made at the board.
    seat(QStringLiteral("S-3"), QStringLiteral("P301"));
    leave(QStringLiteral("S-3"));
    addRow(QStringLiteral("S-4"), 1, 3, QStringLiteral("A3"), QStringLiteral("1"), QStringLiteral("晚到"), 2, 0);
    seat(QStringLiteral("S-4"), QStringLiteral("P401"));
    pos().Execute(QStringLiteral("Update TblBook Set Status = '2', SeatTime = '18:20', CheckNo = 'P501' Where TblName = 'A2'"));
    pos().Execute(QStringLiteral("Update TblInfo Set SeqCount = 1 Where TblName = 'A2'"));
    addRow(QStringLiteral("S-5"), 2, 1, QStringLiteral("B1"), QStringLiteral("1"), QStringLiteral("新客"), 2, 0);
    f.QryData();

    handOver();
    const QList<Prompt> prompts = dialogs().takePrompts();
    ASSERT_EQ(prompts.size(), 2);
    // The rows come in the database's order, which a server changes as rows are written.
    QStringList lines = prompts.last().text.split(QStringLiteral("\r\n"));
    ASSERT_GE(lines.size(), 2);
    std::sort(lines.begin() + 2, lines.end());
    EXPECT_EQ(lines, (QStringList{QStringLiteral("已轉入晚餐的訂位資料"), QStringLiteral("下列訂位未轉入:"),
                                  QStringLiteral("A2:客人已入座"), QStringLiteral("A3:客人已入座")}));
    EXPECT_EQ(mark(QStringLiteral("A1")), QStringLiteral("-1|"));
    EXPECT_EQ(mark(QStringLiteral("A2")), QStringLiteral("1|")) << "the POS's table";
    EXPECT_EQ(mark(QStringLiteral("B1")), QStringLiteral("-1|")) << "handed over after the seated tables";
    if (booking::HasHistoryLog(data::gCN())) {
        EXPECT_EQ(handedOver(kLin), linBefore) << "A1 was marked already";
    }
}

INSTANTIATE_TEST_SUITE_P(Db, PosTables, ::testing::ValuesIn(test::DatabaseKinds()));

} // namespace
} // namespace rv::test
