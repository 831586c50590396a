// A host's flow through the board and the list tab in one program, driven by real key and mouse
// events to the focused widget: what the list tab writes shows on the board at once, and the
// board is worked by keyboard alone.
#include "board_fixture.h"
#include "booking/list_tab.h"
#include "booking/seat_form.h"
#include "widgets/status_panel.h"
#include "support/fake_seat.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace rv::test {
namespace {

using board::FmRV;
using booking::ListTab;

class HostFlow : public BoardTest {
protected:
    void SetUp() override
    {
        BoardTest::SetUp();
        data::DV().gsUFlag = QStringLiteral("Y");
    }
    void TearDown() override
    {
        FakeSeat::instance().verifyAllTaken();
        BoardTest::TearDown();
    }
    // The board on the screen at the workstation's size, active, as the host meets it.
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
    // A booking of the list tab, without a table: adults and children apart, its own state word.
    void listRow(const QString &bookNo, const QString &name, int adults, int children)
    {
        addRow(bookNo, 0, 0, QString(), QStringLiteral("預定"), name, adults, children);
    }
    QWidget *focused() { return QApplication::focusWidget(); }
    void key(int k, Qt::KeyboardModifiers mods = {})
    {
        ASSERT_NE(focused(), nullptr);
        QTest::keyClick(focused(), static_cast<Qt::Key>(k), mods);
    }
    QPoint at(int g, const QString &tblName)
    {
        return grid(g).visualRect(grid(g).model()->index(rowOf(g, tblName), FmRV::ColTblName)).center();
    }
    void doubleClick(int g, const QString &tblName)
    {
        QTest::mouseClick(grid(g).viewport(), Qt::LeftButton, {}, at(g, tblName));
        QTest::mouseDClick(grid(g).viewport(), Qt::LeftButton, {}, at(g, tblName));
        // The test library leaves the button down after its double-click; a hand lifts it.
        QTest::mouseRelease(grid(g).viewport(), Qt::LeftButton, {}, at(g, tblName));
    }
    // Typing a table into the list tab's table cell, ended by Enter.
    void typeTable(ListTab &list, int row, const QString &tblName)
    {
        list.fgList().setRow(row);
        list.fgList().setCol(ListTab::ColTblName);
        list.fgList().setFocus();
        for (const QChar ch : tblName)   // the first key opens the editor, which takes the rest
            QTest::keyClicks(focused(), QString(ch));
        key(Qt::Key_Return);
        QCoreApplication::processEvents();   // the editor commits on a queued call
    }
};

// A table given on the list tab is on the board at once, with the whole party and without the
// periodic check; a table taken while the board still shows it free is refused as the booking
// dialog would open, before anything is typed.
TEST_P(HostFlow, TheBoardSeesItsOwnListAtOnce)
{
    listRow(QStringLiteral("20260305-001"), QStringLiteral("陳"), 4, 2);
    auto &f = show();
    f.tabPage().setCurrentIndex(1);
    ListTab &list = f.listTab();
    ASSERT_EQ(list.fgList().Rows(), 2);
    typeTable(list, 1, QStringLiteral("A1"));
    EXPECT_EQ(scalar(QStringLiteral("Select TblName From TblBook")), QStringLiteral("A1"));
    EXPECT_FALSE(f.Timer1().isActive()) << "no periodic check may do the work";
    EXPECT_TRUE(QTest::qWaitFor([&] { return !cell(0, QStringLiteral("A1"), FmRV::ColBookNo).isEmpty(); }));
    EXPECT_EQ(cell(0, QStringLiteral("A1"), FmRV::ColName), QStringLiteral("陳"));
    EXPECT_EQ(cell(0, QStringLiteral("A1"), FmRV::ColGuests), QStringLiteral("6")) << "adults and children";

    // A2 is taken on this workstation's connection behind the board's back.
    addRow(QStringLiteral("20260305-002"), 1, 2, QStringLiteral("A2"), QStringLiteral("預定"), QStringLiteral("林"), 2, 0);
    f.tabPage().setCurrentIndex(0);
    ASSERT_TRUE(cell(0, QStringLiteral("A2"), FmRV::ColBookNo).isEmpty()) << "the board has not looked yet";
    doubleClick(0, QStringLiteral("A2"));
    EXPECT_TRUE(FakeSeat::instance().takeOpenings().isEmpty()) << "nothing to type into";
    EXPECT_EQ(dialogs().takePrompts(), QList<Prompt>{MsgNotice(QStringLiteral("所選擇的桌子，並非空桌"))});
    EXPECT_EQ(cell(0, QStringLiteral("A2"), FmRV::ColName), QStringLiteral("林")) << "the board shows who has it";
}

// A whole booking by keyboard: the arrows walk the tables across the areas, Enter on a free
// table books it, Enter on a booked one opens it for correction, the function keys run the
// buttons they are shown on.
TEST_P(HostFlow, TheBoardIsWorkedByKeyboard)
{
    addRow(QStringLiteral("20260305-009"), 2, 1, QStringLiteral("B1"), QStringLiteral("1"), QStringLiteral("林"), 2, 0);
    auto &f = show();
    auto &seat = FakeSeat::instance();
    ASSERT_EQ(focused(), &grid(0)) << "the keys start on the first area";

    const struct { Qt::Key key; int grid; const char *table; } walk[] = {
        {Qt::Key_Up, 0, "A1"}, {Qt::Key_Right, 1, "B1"}, {Qt::Key_Right, 2, "C1"}, {Qt::Key_Right, 3, "D1"},
        {Qt::Key_Right, 3, "D1"}, {Qt::Key_Left, 2, "C1"}, {Qt::Key_Left, 1, "B1"}, {Qt::Key_Left, 0, "A1"},
        {Qt::Key_Down, 0, "A2"}, {Qt::Key_Down, 0, "A3"}, {Qt::Key_Up, 0, "A2"}};
    for (const auto &w : walk) {
        SCOPED_TRACE(w.table);
        key(w.key);
        EXPECT_EQ(focused(), &grid(w.grid));
        EXPECT_EQ(f.currentArea(), w.grid);
        EXPECT_EQ(grid(w.grid).TextMatrix(grid(w.grid).Row(), FmRV::ColTblName), QLatin1String(w.table));
    }

    booking::SeatValues typed;
    typed.pvCustName = QStringLiteral("王");
    typed.pvBookTime = QStringLiteral("1900");
    typed.pvBookCust = QStringLiteral("3");
    seat.confirm(typed);
    key(Qt::Key_Return);
    auto openings = seat.takeOpenings();
    ASSERT_EQ(openings.size(), 1);
    EXPECT_EQ(openings[0].tblList, QStringLiteral("A2 "));
    EXPECT_EQ(scalar(QStringLiteral("Select CustName From TblBook Where TblName = 'A2'")), QStringLiteral("王"));
    EXPECT_EQ(cell(0, QStringLiteral("A2"), FmRV::ColName), QStringLiteral("王"));

    // The command gave the keys back to the board; Enter on a booked table corrects it.
    ASSERT_EQ(focused(), &grid(0));
    key(Qt::Key_Right);
    seat.cancel();
    key(Qt::Key_Return);
    openings = seat.takeOpenings();
    ASSERT_EQ(openings.size(), 1);
    EXPECT_EQ(openings[0].in.pvCustName, QStringLiteral("林"));

    // Each button shows its key and answers it.
    const struct { const char *button; const char *caption; } captions[] = {
        {"cmdBook", "F2訂位"}, {"cmdCancelBook", "F4取消"}, {"cmdChangeTbl", "F5換桌"}, {"cmdQry", "F6時段"},
        {"cmdUpdate", "F7修正"}, {"cmdAsignTbl", "F8轉入批次資料"}, {"cmdPrintA", "F9訂位明細表"},
        {"cmdPrintList", "F10列印"}, {"cmdToPOS01", "F11轉入POS桌況畫面"}};
    for (const auto &c : captions)
        EXPECT_EQ(f.findChild<QPushButton *>(QLatin1String(c.button))->text(), QString::fromUtf8(c.caption));
    ASSERT_EQ(focused(), &grid(1));
    key(Qt::Key_Down);
    key(Qt::Key_Up);
    dialogs().answer(0);
    key(Qt::Key_F4);
    EXPECT_EQ(dialogs().takePrompts(), QList<Prompt>{SureQuestion(QStringLiteral("要取消 林 的訂位(B1)嗎?"))});
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From TblBook Where TblName = 'B1'")), QStringLiteral("1"));
}

// The keyboard's table wears a thick frame a host sees across the room, in the grid the keys are
// in only; a refresh keeps it and the keys go on from it; a tap takes it away.
TEST_P(HostFlow, TheKeyboardsTableIsMarkedThroughARefreshUntilATap)
{
    auto &f = show();
    auto &seat = FakeSeat::instance();
    for (Qt::Key k : {Qt::Key_Down, Qt::Key_Right, Qt::Key_Left, Qt::Key_Down})
        key(k);
    const int a2 = rowOf(0, QStringLiteral("A2"));
    ASSERT_GT(a2, 0);
    EXPECT_EQ(grid(0).MarkedRow(), a2);
    for (int g : {1, 2, 3})
        EXPECT_EQ(grid(g).MarkedRow(), -1) << g;
    // The frame is drawn over the row's edge in its dark colour.
    const QRect band = grid(0).visualRect(grid(0).model()->index(a2, FmRV::ColTblName));
    const QImage shot = grid(0).viewport()->grab().toImage();
    EXPECT_EQ(shot.pixelColor(band.center().x(), band.top() + 1), QColor(0x10, 0x10, 0x60));

    f.QryData();
    EXPECT_EQ(grid(0).MarkedRow(), a2) << "a refresh keeps the mark";
    seat.cancel();
    key(Qt::Key_Return);
    const auto openings = seat.takeOpenings();
    ASSERT_EQ(openings.size(), 1);
    EXPECT_EQ(openings[0].tblList, QStringLiteral("A2 ")) << "Enter books the marked table";

    QTest::mouseClick(grid(1).viewport(), Qt::LeftButton, {}, at(1, QStringLiteral("B1")));
    EXPECT_EQ(grid(0).MarkedRow(), -1) << "a tap leaves the keyboard's route";
    EXPECT_EQ(grid(1).MarkedRow(), -1);
}

// The marked table is the one the commands act on: after a command has refreshed the board, and
// when tables above it come or go, the function keys still reach the table the host sees marked.
TEST_P(HostFlow, CommandKeysActOnTheMarkedTableAfterARefresh)
{
    addRow(QStringLiteral("20260305-009"), 1, 3, QStringLiteral("A3"), QStringLiteral("1"), QStringLiteral("林"), 2, 0);
    auto &f = show();
    auto &seat = FakeSeat::instance();
    for (Qt::Key k : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down})
        key(k);
    ASSERT_EQ(grid(0).MarkedRow(), rowOf(0, QStringLiteral("A3")));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        seat.cancel();
        key(Qt::Key_F7);
        const auto openings = seat.takeOpenings();
        ASSERT_EQ(openings.size(), 1) << "F7 after the last command's refresh";
        EXPECT_EQ(openings[0].in.pvCustName, QStringLiteral("林"));
        EXPECT_TRUE(dialogs().takePrompts().isEmpty());
    }

    // A1 goes from the area: the mark stays on A3, one row up.
    exec(QStringLiteral("Delete From TblInfo Where TblName = 'A1'"));
    f.QryData();
    ASSERT_GT(rowOf(0, QStringLiteral("A3")), 0);
    EXPECT_EQ(grid(0).MarkedRow(), rowOf(0, QStringLiteral("A3")));
    seat.cancel();
    key(Qt::Key_F7);
    const auto openings = seat.takeOpenings();
    ASSERT_EQ(openings.size(), 1);
    EXPECT_EQ(openings[0].in.pvCustName, QStringLiteral("林"));
    dialogs().answer(0);
    key(Qt::Key_F4);
    EXPECT_EQ(dialogs().takePrompts(), QList<Prompt>{SureQuestion(QStringLiteral("要取消 林 的訂位(A3)嗎?"))});
}

// Alt+Z ends the program at once from the board; with an edit of the list open it asks first.
TEST_P(HostFlow, AltZAsksOnlyWhenSomethingWouldBeLost)
{
    listRow(QStringLiteral("20260305-001"), QStringLiteral("陳"), 4, 2);
    auto &f = show();
    int exits = 0;
    QObject::connect(&f, &FmRV::exitRequested, [&] { ++exits; });

    f.tabPage().setCurrentIndex(1);
    ListTab &list = f.listTab();
    list.fgList().setRow(1);
    list.fgList().setCol(ListTab::ColCustName);
    list.fgList().setFocus();
    QTest::keyClicks(focused(), QStringLiteral("x"));
    ASSERT_TRUE(list.fgList().isEditing());
    for (int answer : {0, -1}) {
        SCOPED_TRACE(answer);
        dialogs().answer(answer);
        key(Qt::Key_Z, Qt::AltModifier);
        EXPECT_EQ(dialogs().takePrompts(), QList<Prompt>{SureQuestion(QStringLiteral("確定要結束嗎?"))});
        EXPECT_EQ(exits, answer == 0 ? 0 : 1);
    }
    EXPECT_FALSE(f.isVisible());

    // Back on the board, nothing open.
    f.show();
    list.fgList().setFocus();
    QTest::keyClick(list.fgList().focusWidget() ? list.fgList().focusWidget() : &list.fgList(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    ASSERT_FALSE(list.fgList().isEditing());
    f.tabPage().setCurrentIndex(0);
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    grid(0).setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return focused() == &grid(0); }));
    key(Qt::Key_Z, Qt::AltModifier);
    EXPECT_EQ(exits, 2) << "nothing open: no question";
}

// Alt+Z inside the booking dialog (opened by Enter on a free table) asks first: No leaves the
// dialog up with what was typed; Yes ends the program.
TEST_P(HostFlow, AltZInTheBookingDialogAsksAndNoKeepsTheTyping)
{
    booking::FmSeat seat;
    app::DialogRegistry::install<booking::IFmSeat>(&seat);
    app::Finally restore([] { app::DialogRegistry::install<booking::IFmSeat>(&FakeSeat::instance()); });
    auto &f = show();
    int exits = 0;
    // main() ends the program on this signal; here the dialog's loop is ended in its place.
    QObject::connect(&f, &FmRV::exitRequested, &seat, [&] {
        ++exits;
        seat.reject();
    });
    key(Qt::Key_Up);
    ASSERT_EQ(grid(0).TextMatrix(grid(0).Row(), FmRV::ColTblName), QStringLiteral("A1"));

    bool operated = false;
    // Whatever goes wrong, the dialog's loop ends and the test reports it rather than hanging.
    QTimer::singleShot(15000, &seat, [&] {
        if (seat.isVisible())
            seat.reject();
    });
    auto *poll = new QTimer(&f);
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, poll, [&, poll] {
        if (QApplication::activeModalWidget() != &seat)
            return;
        poll->stop();
        operated = true;
        app::Finally end([&] {
            if (seat.isVisible())
                seat.reject();
        });
        auto *name = seat.findChild<QLineEdit *>(QStringLiteral("txtCustName"));
        ASSERT_NE(name, nullptr);
        name->setFocus();
        QTest::keyClicks(name, QStringLiteral("Wang"));
        dialogs().answer(0);
        QTest::keyClick(name, Qt::Key_Z, Qt::AltModifier);
        EXPECT_EQ(dialogs().takePrompts(), QList<Prompt>{SureQuestion(QStringLiteral("確定要結束嗎?"))});
        EXPECT_EQ(exits, 0);
        EXPECT_TRUE(seat.isVisible()) << "No leaves the dialog up";
        EXPECT_EQ(name->text(), QStringLiteral("Wang")) << "with what was typed";
        EXPECT_EQ(seat.focusWidget(), name) << "the focus stays in the name box";
        dialogs().answer(-1);
        QTest::keyClick(name, Qt::Key_Z, Qt::AltModifier);
        EXPECT_EQ(dialogs().takePrompts(), QList<Prompt>{SureQuestion(QStringLiteral("確定要結束嗎?"))});
        EXPECT_EQ(exits, 1) << "Yes ends the program";
    });
    poll->start();
    key(Qt::Key_Return);
    EXPECT_TRUE(operated) << "the booking dialog opened";
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From TblBook")), QStringLiteral("0")) << "nothing was booked";
}

INSTANTIATE_TEST_SUITE_P(Db, HostFlow, ::testing::ValuesIn(DatabaseKinds()));

} // namespace
} // namespace rv::test
