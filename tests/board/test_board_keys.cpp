// The board at a host's desk by keyboard alone, driven by real key events to the focused widget:
// a search's jump and the way back, the keys that must work wherever the focus is on the board,
// joining tables, the tabs, the period dialog, the report preview's exports, and a whole booking
// in few keys.
#include "board_fixture.h"
#include "board/board_search.h"
#include "booking/date_picker_form.h"
#include "booking/history_window.h"
#include "booking/list_tab.h"
#include "booking/seat_form.h"
#include "widgets/status_panel.h"
#include "reports/print_form.h"
#include "support/fake_picker.h"
#include "support/fake_seat.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include <functional>

namespace rv::test {
namespace {

using board::FmRV;

class BoardKeys : public BoardTest {
protected:
    void SetUp() override
    {
        BoardTest::SetUp();
        data::DV().gsUFlag = QStringLiteral("Y");
        data::DV().gsPFlag = QStringLiteral("Y");
        // 林 dinner today on A3, 張 dinner today on C1, 陳小明 lunch two days ahead on B1.
        addRow(QStringLiteral("S-1"), 1, 3, QStringLiteral("A3"), QStringLiteral("1"), QStringLiteral("林"), 2, 0);
        addRow(QStringLiteral("S-3"), 3, 1, QStringLiteral("C1"), QStringLiteral("1"), QStringLiteral("張"), 2, 0);
        addRow(QStringLiteral("S-2"), 2, 1, QStringLiteral("B1"), QStringLiteral("1"), QStringLiteral("陳小明"), 2, 0,
               QStringLiteral("12:00"), QStringLiteral("1"), QStringLiteral("2026/03/07"));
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
    QWidget *focused() { return QApplication::focusWidget(); }
    void key(int k, Qt::KeyboardModifiers mods = {})
    {
        ASSERT_NE(focused(), nullptr);
        QTest::keyClick(focused(), static_cast<Qt::Key>(k), mods);
    }
    void type(const char *text) { QTest::keyClicks(focused(), QString::fromLatin1(text)); }
    board::BoardSearch &search() { return form().search(); }
    // F3, a booking number, Enter to search and Enter to open the first result.
    void jumpTo(const char *bookNo)
    {
        key(Qt::Key_F3);
        ASSERT_EQ(focused(), &search().txtSearch());
        type(bookNo);
        key(Qt::Key_Return);
        ASSERT_EQ(search().results().hits.size(), 1) << bookNo;
        key(Qt::Key_Return);
    }
    QString markedTable(int g)
    {
        const int r = grid(g).MarkedRow();
        return r >= 1 ? grid(g).TextMatrix(r, FmRV::ColTblName) : QString();
    }
    // Where the keyboard stands: the date, the period and the marked table of each area.
    QString place()
    {
        QStringList marks;
        for (int g = 0; g < FmRV::kAreaGrids; ++g)
            marks << markedTable(g);
        return form().boardDate() + QLatin1Char(' ') + form().boardTerm() + QLatin1Char(' ') + marks.join(QLatin1Char(','));
    }
    // Runs `operate` once the modal dialog is up (its loop runs inside the key that opened it),
    // and closes the dialog should the test leave it open.
    void whileModal(QDialog *dialog, std::function<void()> operate, bool *ran)
    {
        *ran = false;
        auto *poll = new QTimer(&form());
        poll->setInterval(20);
        QObject::connect(poll, &QTimer::timeout, poll, [dialog, operate, ran, poll] {
            // A host types once the dialog is up and has the keys.
            if (QApplication::activeModalWidget() != dialog || QApplication::activeWindow() != dialog
                || !QApplication::focusWidget())
                return;
            poll->stop();
            poll->deleteLater();
            *ran = true;
            operate();
            if (dialog->isVisible())
                dialog->reject();
        });
        poll->start();
        QTimer::singleShot(15000, dialog, [dialog] {
            if (dialog->isVisible())
                dialog->reject();
        });
    }
};

// Esc in a search goes back to where the host stood when that search began, not to the place
// before some earlier jump; after a jump, Esc on the board or Alt+Left goes back to the date,
// period and table the jump left from.
TEST_P(BoardKeys, EscAndAltLeftGoBackToWhereEachSearchBegan)
{
    show();
    key(Qt::Key_Down);
    const QString start = place();
    ASSERT_EQ(start, QStringLiteral("2026/03/05 2 A2,,,"));

    jumpTo("S-2");
    EXPECT_EQ(place(), QStringLiteral("2026/03/07 1 ,B1,,"));
    EXPECT_EQ(focused(), &grid(1));
    // Work there, then a search that is given up.
    key(Qt::Key_Right);
    key(Qt::Key_Left);
    key(Qt::Key_F3);
    type("S-3");
    key(Qt::Key_Return);
    ASSERT_TRUE(search().lstSearch().isVisible());
    key(Qt::Key_Escape);
    EXPECT_FALSE(search().lstSearch().isVisible());
    EXPECT_EQ(place(), QStringLiteral("2026/03/07 1 ,B1,,")) << "where this search began";
    EXPECT_EQ(focused(), &grid(1));

    key(Qt::Key_Escape);
    EXPECT_EQ(place(), start) << "Esc after the jump goes back";
    EXPECT_EQ(focused(), &grid(0));
    key(Qt::Key_Escape);
    EXPECT_EQ(place(), start) << "nothing further back";

    // A jump within the date moves the mark to the booking's area; Alt+Left brings it back.
    jumpTo("S-3");
    EXPECT_EQ(place(), QStringLiteral("2026/03/05 2 ,,C1,"));
    key(Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(place(), start);
    EXPECT_EQ(focused(), &grid(0));
}

// The status line speaks of the booking the board shows: a guest of the date left behind is gone
// once the board shows another date.
TEST_P(BoardKeys, StatusLineKeepsNoGuestOfAnotherDate)
{
    auto &f = show();
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    ASSERT_EQ(markedTable(0), QStringLiteral("A3"));
    ASSERT_TRUE(f.elaMsg().Caption().contains(QStringLiteral("林")));
    jumpTo("S-2");
    EXPECT_FALSE(f.elaMsg().Caption().contains(QStringLiteral("林"))) << f.elaMsg().Caption().toStdString();
    EXPECT_TRUE(f.elaMsg().Caption().contains(QStringLiteral("陳小明"))) << "the booking jumped to";
    key(Qt::Key_Escape);
    EXPECT_FALSE(f.elaMsg().Caption().contains(QStringLiteral("陳小明"))) << f.elaMsg().Caption().toStdString();
}

// After a jump the keys act on the booking found, through an edit and its refresh: F7 opens it
// again and Enter corrects it rather than booking the free table marked before the search.
TEST_P(BoardKeys, AfterAJumpAndAnEditTheKeysStayOnTheBooking)
{
    show();
    auto &seat = FakeSeat::instance();
    jumpTo("S-2");
    booking::SeatValues typed;
    typed.pvCustName = QStringLiteral("陳小明");
    typed.pvBookCust = QStringLiteral("3");
    typed.pvBookTime = QStringLiteral("1200");
    seat.confirm(typed);
    key(Qt::Key_F7);
    ASSERT_EQ(seat.takeOpenings().size(), 1);
    EXPECT_EQ(scalar(QStringLiteral("Select BookCust From TblBook Where BookNo = 'S-2'")).toInt(), 3);

    const struct { Qt::Key key; const char *what; } again[] = {{Qt::Key_F7, "F7"}, {Qt::Key_Return, "Enter"}};
    for (const auto &a : again) {
        SCOPED_TRACE(a.what);
        seat.cancel();
        key(a.key);
        EXPECT_TRUE(dialogs().takePrompts().isEmpty());
        const auto openings = seat.takeOpenings();
        ASSERT_EQ(openings.size(), 1);
        EXPECT_EQ(openings[0].in.pvBookNo, QStringLiteral("S-2"));
        EXPECT_EQ(openings[0].in.pvCustName, QStringLiteral("陳小明"));
    }
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From TblBook")), QStringLiteral("3")) << "no new booking";
}

// A function key runs its button wherever the focus is on the board: in the header's search, on
// its check box, on "Z結束".
TEST_P(BoardKeys, FunctionKeysWorkWhereverTheFocusIsOnTheBoard)
{
    auto &f = show();
    auto &seat = FakeSeat::instance();
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    ASSERT_EQ(markedTable(0), QStringLiteral("A3"));
    QWidget *places[] = {&search().txtSearch(), &search().chkCancelled(), f.findChild<QPushButton *>(QStringLiteral("cmdExit"))};
    for (QWidget *w : places) {
        SCOPED_TRACE(w->objectName().toStdString());
        w->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(focused(), w);
        seat.cancel();
        key(Qt::Key_F7);
        const auto openings = seat.takeOpenings();
        ASSERT_EQ(openings.size(), 1);
        EXPECT_EQ(openings[0].in.pvCustName, QStringLiteral("林"));
    }
}

// The header's controls are in the Tab order and answer their keys; Alt+H shows the history of
// the marked table's booking instead of typing into the search.
TEST_P(BoardKeys, HeaderControlsTakeTheKeysAndAltHShowsTheHistory)
{
    show();
    key(Qt::Key_F3);
    const struct { const char *name; } order[] = {{"chkSearchCancelled"}, {"cmdSearch"}, {"cmdHistory"}};
    for (const auto &o : order) {
        key(Qt::Key_Tab);
        ASSERT_NE(focused(), nullptr);
        EXPECT_EQ(focused()->objectName(), QLatin1String(o.name));
        if (focused() == &search().chkCancelled()) {
            key(Qt::Key_Space);
            EXPECT_TRUE(search().chkCancelled().isChecked());
        }
    }
    key(Qt::Key_Escape);
    ASSERT_EQ(focused(), &grid(0));
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    key(Qt::Key_H, Qt::AltModifier);
    EXPECT_TRUE(search().txtSearch().text().isEmpty());
    auto &w = search().historyWindow();
    ASSERT_TRUE(w.isVisible());
    EXPECT_TRUE(w.lblBooking().text().startsWith(QStringLiteral("S-1  林"))) << w.lblBooking().text().toStdString();
    w.hide();
}

// A tap on 歷程 with no search list open shows the history of the tapped table's booking, as Alt+H
// does; on a free table the status line says so and no window opens.
TEST_P(BoardKeys, HeaderHistoryButtonWithoutAListShowsTheTappedTablesBooking)
{
    auto &f = show();
    const struct {
        const char *table;
        const char *shown;   // the window's heading starts so; null: no window
    } cases[] = {{"A3", "S-1  林"}, {"C1", "S-3  張"}, {"A1", nullptr}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.table);
        int g = -1, row = -1;
        for (int a = 0; a < FmRV::kAreaGrids && g < 0; ++a)
            for (int r = 1; r < grid(a).Rows(); ++r)
                if (grid(a).TextMatrix(r, FmRV::ColTblName) == QLatin1String(c.table)) {
                    g = a;
                    row = r;
                    break;
                }
        ASSERT_GE(g, 0);
        const QPoint cell = grid(g).visualRect(grid(g).model()->index(row, FmRV::ColTblName)).center();
        QTest::mouseClick(grid(g).viewport(), Qt::LeftButton, {}, cell);
        ASSERT_FALSE(search().lstSearch().isVisible());
        QTest::mouseClick(&search().cmdHistory(), Qt::LeftButton);
        auto &w = search().historyWindow();
        if (!c.shown) {
            EXPECT_FALSE(w.isVisible());
            EXPECT_EQ(f.elaMsg().Caption(), QStringLiteral("此桌為空桌"));
            continue;
        }
        ASSERT_TRUE(w.isVisible());
        EXPECT_TRUE(w.lblBooking().text().startsWith(QString::fromUtf8(c.shown))) << w.lblBooking().text().toStdString();
        w.hide();
    }
}

// "Did we cancel the 林s?": a booking cancelled with F4 is found by keys alone with 含已取消 ticked,
// listed as cancelled, and Alt+H opens its history from the list.
TEST_P(BoardKeys, ABookingCancelledWithF4IsFoundByKeysAndItsHistoryOpens)
{
    show();
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    dialogs().answer(-1);
    key(Qt::Key_F4);
    EXPECT_EQ(dialogs().takePrompts(), QList<Prompt>{SureQuestion(QStringLiteral("要取消 林 的訂位(A3)嗎?"))});
    ASSERT_EQ(scalar(QStringLiteral("Select Count(*) From TblBook Where BookNo = 'S-1'")), QStringLiteral("0"));

    key(Qt::Key_F3);
    type("S-1");
    key(Qt::Key_Return);
    EXPECT_TRUE(search().results().hits.isEmpty()) << "not without the tick";
    key(Qt::Key_F3);
    key(Qt::Key_Tab);
    ASSERT_EQ(focused(), &search().chkCancelled());
    key(Qt::Key_Space);   // the tick searches the typed text again
    ASSERT_EQ(search().results().hits.size(), 1);
    ASSERT_TRUE(search().lstSearch().isVisible());
    const QTableWidget &list = search().lstSearch();
    EXPECT_EQ(list.item(0, 3)->text(), QStringLiteral("A3"));
    EXPECT_EQ(list.item(0, 4)->text(), QStringLiteral("林"));
    EXPECT_EQ(list.item(0, 7)->text(), QStringLiteral("已取消"));

    key(Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(focused(), &search().txtSearch());
    key(Qt::Key_Down);
    ASSERT_EQ(focused(), &list);
    key(Qt::Key_H, Qt::AltModifier);
    auto &w = search().historyWindow();
    ASSERT_TRUE(w.isVisible());
    EXPECT_TRUE(w.lblBooking().text().startsWith(QStringLiteral("S-1  林"))) << w.lblBooking().text().toStdString();
    w.hide();
}

// Ctrl+Tab and Ctrl+PgDn walk the shown tabs forward, Ctrl+Shift+Tab and Ctrl+PgUp back, from
// wherever the focus is; the keys are then in the tab's page.
TEST_P(BoardKeys, CtrlTabAndCtrlPageKeysSwitchTheTabs)
{
    auto &f = show();
    const struct { Qt::Key key; Qt::KeyboardModifiers mods; int tab; } steps[] = {
        {Qt::Key_Tab, Qt::ControlModifier, 1},       {Qt::Key_Tab, Qt::ControlModifier, 2},
        {Qt::Key_Tab, Qt::ControlModifier, 0},       {Qt::Key_PageDown, Qt::ControlModifier, 1},
        {Qt::Key_PageUp, Qt::ControlModifier, 0},    {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 2},
        {Qt::Key_PageUp, Qt::ControlModifier, 1},    {Qt::Key_PageUp, Qt::ControlModifier, 0}};
    for (const auto &s : steps) {
        SCOPED_TRACE(s.tab);
        key(s.key, s.mods);
        EXPECT_EQ(f.tabPage().currentIndex(), s.tab);
        ASSERT_NE(focused(), nullptr);
        EXPECT_TRUE(f.tabPage().currentWidget()->isAncestorOf(focused())) << focused()->objectName().toStdString();
    }
    EXPECT_EQ(focused(), &grid(0));
}

// The search's list floats over the board: the list tab shown by a tap on its tab never has it
// over its rows, and the typed text is still there on the way back.
TEST_P(BoardKeys, AnotherTabClosesTheSearchList)
{
    auto &f = show();
    key(Qt::Key_F3);
    type("S-3");
    key(Qt::Key_Return);
    ASSERT_TRUE(search().lstSearch().isVisible());
    QTabBar *bar = f.tabPage().tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
    ASSERT_EQ(f.tabPage().currentIndex(), 1);
    EXPECT_FALSE(search().lstSearch().isVisible());
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
    EXPECT_FALSE(search().lstSearch().isVisible());
    EXPECT_EQ(search().txtSearch().text(), QStringLiteral("S-3"));
}

// A free table marked with Space joins the booking of the marked booked table with F12, shown on
// its button beside the other keys; the same confirmation as a drag.
TEST_P(BoardKeys, SpaceMarkedFreeTableJoinsTheBookingWithF12)
{
    auto &f = show();
    auto *join = f.findChild<QPushButton *>(QStringLiteral("cmdJoinTbl"));
    ASSERT_NE(join, nullptr);
    EXPECT_EQ(join->text(), QStringLiteral("F12併桌"));
    ASSERT_EQ(markedTable(0), QStringLiteral("A1"));
    key(Qt::Key_Space);
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    ASSERT_EQ(markedTable(0), QStringLiteral("A3"));
    dialogs().answer(-1);
    key(Qt::Key_F12);
    EXPECT_EQ(dialogs().takePrompts(), QList<Prompt>{SureQuestion(QStringLiteral("林要加入A1嗎?"), app::kProgramTitle)});
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From TblBook Where BookNo = 'S-1' And TblName = 'A1'")), QStringLiteral("1"));
    EXPECT_EQ(cell(0, QStringLiteral("A1"), FmRV::ColBookNo), QStringLiteral("S-1"));
    EXPECT_EQ(markedTable(0), QStringLiteral("A3")) << "the mark stays on the booking";

    // Nothing marked to join: said, nothing written.
    key(Qt::Key_F12);
    EXPECT_EQ(dialogs().takePrompts(), QList<Prompt>{MsgNotice(QStringLiteral("請先點選(或按空白鍵選擇)要併入的空桌"))});
}

// From the table the board marks at start, a whole booking (name, guests, time, telephone) in
// the real booking dialog takes at most 20 keys: F2 books the marked free table, a full time
// moves on, Ctrl+Enter confirms without walking the empty fields.
TEST_P(BoardKeys, AWholeBookingInTwentyKeys)
{
    booking::FmSeat dialog;
    app::DialogRegistry::install<booking::IFmSeat>(&dialog);
    app::Finally restore([] { app::DialogRegistry::install<booking::IFmSeat>(&FakeSeat::instance()); });
    show();
    ASSERT_EQ(focused(), &grid(0));
    ASSERT_EQ(markedTable(0), QStringLiteral("A1")) << "a table has the keys at start";

    int keys = 0;
    const auto press = [&](Qt::Key k, Qt::KeyboardModifiers mods = {}, const QString &text = QString()) {
        ++keys;
        ASSERT_NE(focused(), nullptr);
        QTest::sendKeyEvent(QTest::Click, focused(), k, text, mods);
        QCoreApplication::processEvents();
    };
    const auto typeDigits = [&](const char *digits) {
        for (const char *c = digits; *c; ++c)
            press(static_cast<Qt::Key>(Qt::Key_0 + (*c - '0')), {}, QString(QLatin1Char(*c)));
    };
    bool ran = false;
    whileModal(&dialog, [&] {
        ASSERT_EQ(focused(), dialog.field(QStringLiteral("txtCustName")));
        press(Qt::Key_unknown, {}, QStringLiteral("王"));
        press(Qt::Key_Return);
        typeDigits("4");
        press(Qt::Key_Return);
        typeDigits("1900");
        ASSERT_EQ(focused(), dialog.field(QStringLiteral("txtTel")));
        typeDigits("0912345678");
        press(Qt::Key_Return, Qt::ControlModifier);
        EXPECT_FALSE(dialog.isVisible()) << dialog.statusText().toStdString();
    }, &ran);
    press(Qt::Key_F2);
    EXPECT_TRUE(ran) << "the booking dialog opened";
    EXPECT_LE(keys, 20);
    EXPECT_EQ(scalar(QStringLiteral("Select CustName || '|' || BookCust || '|' || BookTime || '|' || Tel From TblBook "
                                    "Where TblName = 'A1'")),
              QStringLiteral("王|4|19:00|0912345678"));
}

// The period dialog by keys: F4 (or Alt+Down, or Space) on the period box opens the period list;
// each opening starts in the date box, so a date typed at once is the date taken.
TEST_P(BoardKeys, PeriodDialogOpensItsListByKeyAndStartsInTheDate)
{
    auto &f = show();
    booking::FmSelectTime dialog;
    app::DialogRegistry::install<booking::IFmSelectTime>(&dialog);
    app::Finally restore([] { app::DialogRegistry::install<booking::IFmSelectTime>(&FakeDatePickers::instance()); });
    auto &pickers = FakePickers::instance();
    bool ran = false;
    const struct { Qt::Key key; Qt::KeyboardModifiers mods; } opens[] = {
        {Qt::Key_F4, {}}, {Qt::Key_Down, Qt::AltModifier}, {Qt::Key_Space, {}}};
    whileModal(&dialog, [&] {
        ASSERT_EQ(focused()->objectName(), QStringLiteral("txtDate"));
        key(Qt::Key_Tab);
        ASSERT_EQ(focused()->objectName(), QStringLiteral("txtTerm"));
        for (const auto &o : opens) {
            pickers.pickF2(QStringLiteral("1"), QStringLiteral("午餐"));
            key(o.key, o.mods);
            EXPECT_EQ(pickers.takeCalls().size(), 1) << o.key;
        }
        EXPECT_EQ(focused()->objectName(), QStringLiteral("txtTerm"));
        key(Qt::Key_Return);
    }, &ran);
    key(Qt::Key_F6);
    ASSERT_TRUE(ran);
    EXPECT_EQ(f.boardTerm(), QStringLiteral("1"));
    RV_WAIT_UNTIL(focused() == static_cast<QWidget *>(&grid(0)), 5000);

    whileModal(&dialog, [&] {
        EXPECT_EQ(focused()->objectName(), QStringLiteral("txtDate")) << "not on the box used last";
        QTest::qWait(20);
        type("2026/03/06");
        key(Qt::Key_Return);
    }, &ran);
    key(Qt::Key_F6);
    ASSERT_TRUE(ran);
    EXPECT_EQ(f.boardDate(), QStringLiteral("2026/03/06"));
}

// The report preview's exports answer their underlined letters, as "&P 列印" does.
TEST_P(BoardKeys, PreviewSavesByKey)
{
    show();
    auto &pickers = FakePickers::instance();
    key(Qt::Key_F9);
    reports::FrmPrint *preview = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *p = qobject_cast<reports::FrmPrint *>(w); p && p->isVisible())
            preview = p;
    ASSERT_NE(preview, nullptr);
    RV_WAIT_UNTIL(QApplication::activeWindow() == static_cast<QWidget *>(preview), 5000);
    const struct { Qt::Key key; const char *button; const char *extension; } saves[] = {
        {Qt::Key_D, "cmdSavePDF", ".pdf"}, {Qt::Key_X, "cmdSaveXLS", ".xlsx"}, {Qt::Key_C, "cmdSaveDoc", ".csv"}};
    int shown = 0;
    for (const auto &s : saves) {
        SCOPED_TRACE(s.button);
        if (preview->button(QLatin1String(s.button))->isHidden())
            continue;
        ++shown;
        pickers.cancelSave();
        QTest::keyClick(preview, s.key, Qt::AltModifier);
        RV_WAIT_UNTIL(pickers.calls().size() == 1, 2000);
        const auto calls = pickers.takeCalls();
        ASSERT_EQ(calls.size(), 1);
        EXPECT_TRUE(calls[0].text.endsWith(QLatin1String(s.extension))) << calls[0].text.toStdString();
    }
    EXPECT_EQ(shown, 3);
    preview->hide();
}

INSTANTIATE_TEST_SUITE_P(Db, BoardKeys, ::testing::ValuesIn(DatabaseKinds()));

} // namespace
} // namespace rv::test
