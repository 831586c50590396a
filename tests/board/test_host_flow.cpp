// A host's flow through the board and the list tab in one program, driven by real key and mouse
// events to the focused widget: what the list tab writes shows on the board at once, and the
// board is worked by keyboard alone.
#include "board_fixture.h"
#include "booking/list_tab.h"
#include "data/status_panel.h"
#include "support/fake_seat.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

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

INSTANTIATE_TEST_SUITE_P(Db, HostFlow, ::testing::ValuesIn(DatabaseKinds()));

} // namespace
} // namespace rv::test
