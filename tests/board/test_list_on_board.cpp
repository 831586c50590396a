// The booking list as the second tab of a running board: a status edit reaches every table of a
// joined booking and the board; the table picker offers only what the board shows that day; a
// booking can never be put on a table no board shows; the list follows other workstations, its
// own board and a reconnect, without moving the host's place and never under an open editor.
#include "board_fixture.h"
#include "booking/booking_history.h"
#include "booking/list_tab.h"
#include "data/connection_string.h"
#include "widgets/status_panel.h"
#include "data/suite_connection.h"
#include "support/fake_seat.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

#include <functional>

namespace rv::test {
namespace {

using board::FmRV;
using booking::ListTab;

class ListOnBoard : public BoardTest {
protected:
    void SetUp() override
    {
        BoardTest::SetUp();
        data::DV().gsUFlag = QStringLiteral("Y");
        app::G().gsPOSID = QStringLiteral("WS01");
        app::G().gsUserID = QStringLiteral("U01");
    }
    void TearDown() override
    {
        m_other.close();
        BoardTest::TearDown();
    }

    // A second workstation on the same database.
    data::Connection &other()
    {
        if (!m_other.isOpen()) {
            EXPECT_TRUE(data::ConnectADO(m_db->connString(), m_other));
            data::SetDBType(&m_other, m_db->connString());
        }
        return m_other;
    }
    // A list row (no table unless given) written by the other workstation; returns its RNo.
    long long otherRow(const QString &bookNo, const QString &name, const QString &date = QStringLiteral("2026/03/05"),
                       const QString &tbl = QString(), int area = 0, int tblNo = 0, const QString &status = QStringLiteral("預定"),
                       const QString &term = QStringLiteral("2"))
    {
        booking::TblBookRecord r;
        r.OPDate = date;
        r.BookNo = bookNo;
        r.BookTerm = term;
        r.BookTime = QStringLiteral("18:00");
        r.CustName = name;
        r.Tel = QStringLiteral("0912000000");
        r.BookCust = QStringLiteral("2");
        r.CustTotal = QStringLiteral("0");
        r.Status = status;
        r.CustMark = QStringLiteral("一般訂位");
        r.TblName = tbl;
        r.AreaNo = QString::number(area);
        r.TblNo = QString::number(tblNo);
        EXPECT_TRUE(booking::ADD_TblBook(r, other()));
        return r.RNo;
    }

    // The board on screen (offscreen), its list tab opened by a click on the tab.
    FmRV &shownList(bool holiday = false)
    {
        FmRV &f = open(holiday);
        f.show();
        QApplication::setActiveWindow(&f);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&f));
        clickTab(1);
        return f;
    }
    void clickTab(int index)
    {
        QTabBar *bar = form().tabPage().tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
        QCoreApplication::processEvents();
    }
    ListTab &list() { return form().listTab(); }
    data::FlexGrid &lg() { return list().fgList(); }
    int listRowOf(long long rno)
    {
        for (int r = 1; r < lg().Rows(); ++r)
            if (lg().TextMatrix(r, ListTab::ColRNo) == QString::number(rno))
                return r;
        return -1;
    }
    QPoint cellCentre(int row, int col)
    {
        const QModelIndex index = lg().model()->index(row, col);
        lg().scrollTo(index);
        return lg().visualRect(index).center();
    }
    void tap(int row, int col)
    {
        QTest::mouseClick(lg().viewport(), Qt::LeftButton, {}, cellCentre(row, col));
        QTest::qWait(QApplication::doubleClickInterval() + 20);
    }
    // Typing into a cell as a host does: the cell becomes current by the arrow keys' place, the
    // keys go to whatever has the focus; text outside Latin-1 is sent as the key's text.
    void type(int row, int col, const QString &text, bool enter = true)
    {
        lg().setRow(row);
        lg().setCol(col);
        lg().setFocus();
        // 目前狀態 opens for typing only when asked for (F2); a typed character alone is ignored.
        if (col == ListTab::ColStatus)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
        for (const QChar ch : text) {
            if (ch.unicode() < 0x80)
                QTest::keyClicks(QApplication::focusWidget(), QString(ch));
            else
                QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_unknown, QString(ch), Qt::NoModifier);
        }
        if (enter) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QCoreApplication::processEvents();
        }
    }
    QString db(long long rno, const QString &column)
    {
        return scalar(QStringLiteral("Select ") + column + QStringLiteral(" From TblBook Where RNo = ") + QString::number(rno));
    }
    QString statusLine() { return form().elaMsg().Caption(); }

    // What a workstation does between changes: its one-second tick (SQLite reads data_version
    // there) and the window messages (PostgreSQL notices arrive there).
    void settle()
    {
        if (form().tickCount() < 25)
            form().Timer1_Timer();
        form().Timer1().stop();
        QCoreApplication::processEvents();
    }
    bool waitFor(const std::function<bool()> &done)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 5000) {
            if (done())
                return true;
            settle();
            QTest::qWait(20);
        }
        return done();
    }
    // A while of ticks and window messages in which nothing is expected to happen.
    void idle()
    {
        for (int i = 0; i < 10; ++i) {
            settle();
            QTest::qWait(30);
        }
    }
    QStringList listLoads()
    {
        QStringList out;
        for (const QString &s : data::gCN().trace())
            if (s.startsWith(QLatin1String("Select * from  TblBook ")))
                out << s;
        return out;
    }

    data::Connection m_other;
};

// 林怡君 booked 梅廳 and 蘭廳 (here A1 and A2) on the board; the list sets her state, once by a
// tap and its picker, once by typing: both tables take it in one history line, the row of her
// booking in the other period keeps its own, and the board shows the state on both tables.
TEST_P(ListOnBoard, AStatusEditReachesEveryTableOfTheBooking)
{
    struct Case {
        const char *how;
        bool byTap;
    };
    const Case cases[] = {{"tap", true}, {"typed", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.how);
        exec(QStringLiteral("Delete From TblBook"));
        addRow(QStringLiteral("J-1"), 1, 1, QStringLiteral("A1"), QStringLiteral("1"), QStringLiteral("林怡君"), 6, 0);
        addRow(QStringLiteral("J-1"), 1, 2, QStringLiteral("A2"), QStringLiteral("1"), QStringLiteral("林怡君"), 6, 0);
        addRow(QStringLiteral("J-1"), 1, 1, QStringLiteral("A1"), QStringLiteral("5"), QStringLiteral("林怡君"), 6, 0,
               QStringLiteral("12:00"), QStringLiteral("1"));
        addRow(QStringLiteral("J-2"), 2, 1, QStringLiteral("B1"), QStringLiteral("1"), QStringLiteral("別人"), 2, 0);
        const int historyBefore = static_cast<int>(booking::BookingHistory(data::gCN(), QStringLiteral("J-1")).size());
        FmRV &f = shownList();
        ASSERT_EQ(lg().Rows(), 4);   // the board's period: J-1 on A1 and A2, J-2
        int row = -1;
        for (int r = 1; r < lg().Rows(); ++r)
            if (lg().TextMatrix(r, ListTab::ColTblName) == QLatin1String("A1"))
                row = r;
        ASSERT_GT(row, 0);

        if (c.byTap) {
            pickers().pickCombo(QStringLiteral("取消"));
            tap(row, ListTab::ColStatus);
            ASSERT_EQ(pickers().takeCalls().size(), 1);
        } else {
            type(row, ListTab::ColStatus, QStringLiteral("取消"));
        }
        EXPECT_EQ(statusLine(), QStringLiteral("目前狀態已改為 取消，共 2 桌"));
        EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From TblBook Where BookNo = 'J-1' And BookTerm = '2' And Status = '取消'")), QStringLiteral("2"));
        EXPECT_EQ(scalar(QStringLiteral("Select Status From TblBook Where BookNo = 'J-1' And BookTerm = '1'")), QStringLiteral("5"));
        EXPECT_EQ(scalar(QStringLiteral("Select Status From TblBook Where BookNo = 'J-2'")), QStringLiteral("1"));
        for (int r = 1; r < lg().Rows(); ++r)
            EXPECT_EQ(lg().TextMatrix(r, ListTab::ColStatus),
                      lg().TextMatrix(r, ListTab::ColBookNo) == QLatin1String("J-1") ? QStringLiteral("取消") : QStringLiteral("1"))
                << r;

        // One change of the booking, one line naming both tables.
        const QList<booking::HistoryEntry> history = booking::BookingHistory(data::gCN(), QStringLiteral("J-1"));
        ASSERT_EQ(history.size(), historyBefore + 1);
        EXPECT_EQ(booking::HistoryLine(history.first()).mid(12), QStringLiteral("WS01 U01 修改 A1,A2: 狀態 訂位 → 取消"));

        // The board follows.
        EXPECT_TRUE(waitFor([&] {
            return cell(0, QStringLiteral("A1"), FmRV::ColStatus) == QStringLiteral("取消")
                   && cell(0, QStringLiteral("A2"), FmRV::ColStatus) == QStringLiteral("取消");
        }));
        EXPECT_EQ(cell(1, QStringLiteral("B1"), FmRV::ColStatus), QStringLiteral("1"));
        f.close();
        m_form.reset();
    }
}

// A digit typed on 目前狀態 by mistake changes nothing; F2 opens the cell and the typed code is
// then the booking's state. Other cells still open on a typed character.
TEST_P(ListOnBoard, OnlyAnOpenedStatusCellTakesTypedText)
{
    struct Case {
        const char *how;
        int col;
        bool f2;
        const char *typed;
        bool editing;          // the cell's editor is open after the keys
        const char *status;    // TblBook.Status of the row afterwards
    };
    const Case cases[] = {
        {"digit on the state", ListTab::ColStatus, false, "5", false, "1"},
        {"letters on the state", ListTab::ColStatus, false, "X", false, "1"},
        {"F2 then a code", ListTab::ColStatus, true, "5", true, "5"},
        {"digit on the contact", ListTab::ColContact, false, "7", true, "1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.how);
        exec(QStringLiteral("Delete From TblBook"));
        addRow(QStringLiteral("K-1"), 1, 1, QStringLiteral("A1"), QStringLiteral("1"), QStringLiteral("林怡君"), 6, 0);
        shownList();
        ASSERT_EQ(lg().Rows(), 2);
        lg().setRow(1);
        lg().setCol(c.col);
        lg().setFocus();
        if (c.f2)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
        QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(c.typed));
        EXPECT_EQ(lg().isEditing(), c.editing);
        if (c.editing) {
            EXPECT_EQ(lg().EditText(), QString::fromLatin1(c.typed));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QCoreApplication::processEvents();
        }
        EXPECT_FALSE(lg().isEditing());
        EXPECT_EQ(scalar(QStringLiteral("Select Status From TblBook Where BookNo = 'K-1'")), QLatin1String(c.status));
        EXPECT_TRUE(pickers().takeCalls().isEmpty());
        m_form.reset();
    }
}

// A party the POS has seated, settled or carried over is in the room: the list does not put its
// words in place of the POS's state, by tap or by typing; nothing is written.
TEST_P(ListOnBoard, AStatusEditLeavesAPartyThePOSHasSeated)
{
    const char *states[] = {"2", "3", "5", "7"};
    for (const char *st : states) {
        SCOPED_TRACE(st);
        exec(QStringLiteral("Delete From TblBook"));
        addRow(QStringLiteral("P-1"), 1, 1, QStringLiteral("A1"), QStringLiteral("1"), QStringLiteral("入座客"), 6, 0);
        addRow(QStringLiteral("P-1"), 1, 2, QStringLiteral("A2"), QStringLiteral("1"), QStringLiteral("入座客"), 6, 0);
        // The POS seats the party at one of its tables, as it writes it.
        other().Execute(QStringLiteral("Update TblBook Set Status = '") + QLatin1String(st)
                        + QStringLiteral("', SeatTime = '18:05', CheckNo = 'C0001' Where BookNo = 'P-1' And TblName = 'A1'"));
        shownList();
        int row = -1;
        for (int r = 1; r < lg().Rows(); ++r)
            if (lg().TextMatrix(r, ListTab::ColTblName) == QLatin1String("A2"))
                row = r;
        ASSERT_GT(row, 0);
        const QList<Prompt> refused{SureNotice(QStringLiteral("此訂位的客人已入座，由POS結帳清桌，不能在此變更狀態"))};
        pickers().pickCombo(QStringLiteral("取消"));
        tap(row, ListTab::ColStatus);
        pickers().takeCalls();
        EXPECT_EQ(dialogs().takePrompts(), refused);
        type(row, ListTab::ColStatus, QStringLiteral("取消"));
        EXPECT_EQ(dialogs().takePrompts(), refused);
        EXPECT_EQ(scalar(QStringLiteral("Select Status From TblBook Where BookNo = 'P-1' And TblName = 'A1'")), QLatin1String(st));
        EXPECT_EQ(scalar(QStringLiteral("Select Status From TblBook Where BookNo = 'P-1' And TblName = 'A2'")), QStringLiteral("1"));
        EXPECT_EQ(lg().TextMatrix(row, ListTab::ColStatus), QStringLiteral("1"));
        m_form.reset();
    }
}

// The table picker of a list row offers the tables the board shows on the row's date, with
// their seats that day and whether the row's period has them booked; the board's own holiday
// flag decides on the board's date.
TEST_P(ListOnBoard, TheTablePickerOffersTheTablesOfTheBoardsDay)
{
    using Rows = QList<QStringList>;
    const auto t = [](const char *name, const char *state) { return QStringList{QString::fromUtf8(name), QString::fromUtf8(state)}; };
    struct Case {
        const char *what;
        bool boardHoliday;
        QString rowDate;
        Rows offered;
    };
    const Case cases[] = {
        {"a weekday", false, QStringLiteral("2026/03/05"),
         {t("A1", "4人  空桌"), t("A2", "4人  已有訂位"), t("A3", "6人  空桌"), t("B1", "10人  空桌"), t("C1", "2人  空桌"),
          t("D1", "2人  空桌")}},
        {"a Saturday", false, QStringLiteral("2026/03/07"),
         {t("A1", "4人  空桌"), t("A2", "4人  空桌"), t("A3", "12人  空桌"), t("H1", "8人  空桌"), t("B1", "10人  空桌"),
          t("C1", "2人  空桌"), t("D1", "2人  空桌")}},
        {"the board's day opened as a holiday", true, QStringLiteral("2026/03/05"),
         {t("A1", "4人  空桌"), t("A2", "4人  已有訂位"), t("A3", "12人  空桌"), t("H1", "8人  空桌"), t("B1", "10人  空桌"),
          t("C1", "2人  空桌"), t("D1", "2人  空桌")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        exec(QStringLiteral("Delete From TblBook"));
        addRow(QStringLiteral("T-1"), 1, 2, QStringLiteral("A2"), QStringLiteral("1"), QStringLiteral("先訂"), 2, 0);
        const long long rno = otherRow(QStringLiteral("T-2"), QStringLiteral("電話客"), c.rowDate);
        shownList(c.boardHoliday);
        if (c.rowDate != QLatin1String("2026/03/05")) {
            FakeDatePickers::instance().pickDate(QDate::fromString(c.rowDate, QStringLiteral("yyyy/MM/dd")));
            QTest::mouseDClick(&list().txtOPDate(), Qt::LeftButton);
            FakeDatePickers::instance().takePrompts();
            QTest::mouseClick(list().findChild<QPushButton *>(QStringLiteral("cmdQuery")), Qt::LeftButton);
        }
        const int row = listRowOf(rno);
        ASSERT_GT(row, 0);

        // The booked table is shown as booked, and refused if picked.
        pickers().pickCombo(QStringLiteral("A2"));
        tap(row, ListTab::ColTblName);
        const auto calls = pickers().takeCalls();
        ASSERT_EQ(calls.size(), 1);
        EXPECT_EQ(calls[0].heads, (QStringList{QStringLiteral("桌別"), QStringLiteral("座位 / 狀態")}));
        EXPECT_EQ(calls[0].rows, c.offered);
        const bool taken = c.offered.at(1).at(1).contains(QStringLiteral("已有訂位"));
        if (taken) {
            EXPECT_EQ(dialogs().takePrompts(), QList<Prompt>{SureNotice(QStringLiteral("此桌同日同時段已有訂位"))});
            EXPECT_EQ(db(rno, QStringLiteral("TblName")), QString());
        } else {
            EXPECT_EQ(db(rno, QStringLiteral("TblName")), QStringLiteral("A2"));
        }
        // A free table is given; on the board's day the board shows the booking on it.
        pickers().pickCombo(QStringLiteral("C1"));
        tap(row, ListTab::ColTblName);
        pickers().takeCalls();
        EXPECT_EQ(db(rno, QStringLiteral("TblName")), QStringLiteral("C1"));
        EXPECT_EQ(lg().TextMatrix(listRowOf(rno), ListTab::ColAreaName), QStringLiteral("露台"));
        if (c.rowDate == QLatin1String("2026/03/05")) {
            EXPECT_TRUE(waitFor([&] { return cell(2, QStringLiteral("C1"), FmRV::ColName) == QStringLiteral("電話客"); }));
        }
        m_form.reset();
    }
}

// Whatever way a table reaches a list row, it is one the board shows that day: a holiday-only
// table on a weekday, a table of the fifth area, a holiday table moved onto a weekday are
// refused with the reason, and nothing is written.
TEST_P(ListOnBoard, ABookingIsNeverPutOnATableTheBoardDoesNotShow)
{
    struct Case {
        const char *what;
        QString rowDate, rowTable;
        int col;
        QString typed;
        QString refusal;   // "" = written
        QString column, stored;
    };
    const Case cases[] = {
        {"holiday table on a weekday", QStringLiteral("2026/03/05"), {}, ListTab::ColTblName, QStringLiteral("H1"),
         QStringLiteral("H1 是假日桌，平日的桌況沒有此桌，不能排入此桌"), QStringLiteral("TblName"), QString()},
        {"a table of an area the board does not show", QStringLiteral("2026/03/05"), {}, ListTab::ColTblName, QStringLiteral("E1"),
         QStringLiteral("E1 不在桌況顯示的區域，不能排入此桌"), QStringLiteral("TblName"), QString()},
        {"holiday table on a Saturday", QStringLiteral("2026/03/07"), {}, ListTab::ColTblName, QStringLiteral("H1"), {},
         QStringLiteral("TblName"), QStringLiteral("H1")},
        {"Saturday's holiday table moved to a weekday", QStringLiteral("2026/03/07"), QStringLiteral("H1"), ListTab::ColOPDate,
         QStringLiteral("0305"), QStringLiteral("H1 是假日桌，平日的桌況沒有此桌，不能排入此桌"), QStringLiteral("OPDate"),
         QStringLiteral("2026/03/07")},
        {"an ordinary table moved to a weekday", QStringLiteral("2026/03/07"), QStringLiteral("A1"), ListTab::ColOPDate,
         QStringLiteral("0305"), {}, QStringLiteral("OPDate"), QStringLiteral("2026/03/05")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        exec(QStringLiteral("Delete From TblBook"));
        const int area = c.rowTable == QLatin1String("H1") || c.rowTable == QLatin1String("A1") ? 1 : 0;
        const int tblNo = c.rowTable == QLatin1String("H1") ? 4 : c.rowTable == QLatin1String("A1") ? 1 : 0;
        const long long rno = otherRow(QStringLiteral("N-1"), QStringLiteral("電話客"), c.rowDate, c.rowTable, area, tblNo);
        shownList();
        FakeDatePickers::instance().pickDate(QDate::fromString(c.rowDate, QStringLiteral("yyyy/MM/dd")));
        QTest::mouseDClick(&list().txtOPDate(), Qt::LeftButton);
        FakeDatePickers::instance().takePrompts();
        QTest::mouseClick(list().findChild<QPushButton *>(QStringLiteral("cmdQuery")), Qt::LeftButton);
        const int row = listRowOf(rno);
        ASSERT_GT(row, 0);
        type(row, c.col, c.typed);
        QString stored = db(rno, c.column);
        if (c.column == QLatin1String("OPDate"))
            stored = app::ParseDate(stored)->date().toString(QStringLiteral("yyyy/MM/dd"));
        EXPECT_EQ(stored, c.stored);
        const QList<Prompt> expected = c.refusal.isEmpty() ? QList<Prompt>{} : QList<Prompt>{SureNotice(c.refusal)};
        EXPECT_EQ(dialogs().takePrompts(), expected);
        EXPECT_FALSE(lg().isEditing());
        m_form.reset();
    }
}

// Another workstation's changes reach the list while it is shown: the host's current cell and
// the rows at the top of the view stay where they were; one statement reads the list again.
TEST_P(ListOnBoard, TheListFollowsOtherWorkstationsWithoutMovingTheHost)
{
    QList<long long> rnos;
    for (int i = 10; i < 70; ++i)
        rnos << otherRow(QStringLiteral("20260305-%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("客%1").arg(i));
    FmRV &f = shownList();
    ASSERT_EQ(lg().Rows(), 61);
    // The host has scrolled down and stands on a row.
    lg().setTopRow(30);
    const QString topKey = lg().TextMatrix(lg().TopRow(), ListTab::ColRNo);
    const int hostRow = lg().TopRow() + 3;
    tap(hostRow, ListTab::ColContact);
    const QString hostKey = lg().TextMatrix(lg().Row(), ListTab::ColRNo);
    ASSERT_EQ(lg().Col(), ListTab::ColContact);

    // A booking that sorts above the host's rows, and one that goes. The list shows them within
    // a second of the board's hearing of them, whatever the board took to hear.
    data::gCN().clearTrace();
    const int loadsBefore = list().liveRefreshCount();
    QElapsedTimer sinceBoardHeard;
    const auto heard = QObject::connect(&f, &FmRV::bookingsChanged, [&] {
        if (!sinceBoardHeard.isValid())
            sinceBoardHeard.start();
    });
    otherRow(QStringLiteral("20260305-001"), QStringLiteral("新來的"));
    other().Execute(QStringLiteral("Delete From TblBook Where RNo = ") + QString::number(rnos.at(5)));
    ASSERT_TRUE(waitFor([&] { return lg().Rows() == 61 && lg().TextMatrix(1, ListTab::ColCustName) == QStringLiteral("新來的"); }));
    QObject::disconnect(heard);
    ASSERT_TRUE(sinceBoardHeard.isValid()) << "the list followed without the board's signal";
    EXPECT_LE(sinceBoardHeard.elapsed(), 1000) << "the list lagged behind the board";
    EXPECT_EQ(lg().TextMatrix(lg().Row(), ListTab::ColRNo), hostKey);
    EXPECT_EQ(lg().Col(), ListTab::ColContact);
    EXPECT_EQ(lg().TextMatrix(lg().TopRow(), ListTab::ColRNo), topKey);
    const int loads = list().liveRefreshCount() - loadsBefore;
    EXPECT_GE(loads, 1);
    EXPECT_EQ(listLoads().size(), loads) << "one statement per refresh of the list";

    // Under an open editor nothing is read; once the edit is written the change shows.
    type(lg().Row(), ListTab::ColContact, QStringLiteral("Lin"), false);
    ASSERT_TRUE(lg().isEditing());
    const int editing = list().liveRefreshCount();
    otherRow(QStringLiteral("20260305-002"), QStringLiteral("再來的"));
    idle();
    EXPECT_TRUE(lg().isEditing());
    EXPECT_EQ(list().liveRefreshCount(), editing);
    EXPECT_EQ(lg().Rows(), 61);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCoreApplication::processEvents();   // the editor commits on a queued call
    EXPECT_EQ(db(hostKey.toLongLong(), QStringLiteral("Contact")), QStringLiteral("Lin"));
    ASSERT_TRUE(waitFor([&] { return lg().Rows() == 62; }));
    EXPECT_EQ(lg().TextMatrix(2, ListTab::ColCustName), QStringLiteral("再來的"));
    EXPECT_EQ(lg().TextMatrix(lg().Row(), ListTab::ColRNo), hostKey);
    EXPECT_EQ(lg().TextMatrix(lg().Row(), ListTab::ColContact), QStringLiteral("Lin"));
}

// Not shown, the list reads nothing; shown again, it reads once. Its own board's bookings and a
// reconnect reach it as well.
TEST_P(ListOnBoard, TheListReadsWhenShownItsOwnBoardsBookingsAndAfterAReconnect)
{
    const long long gone = otherRow(QStringLiteral("20260305-009"), QStringLiteral("要刪的"));
    FmRV &f = shownList();
    ASSERT_EQ(lg().Rows(), 2);
    clickTab(0);

    // Another workstation books while the host is on the board: the board follows, the list not.
    const int boardBefore = f.refreshCount();
    const int listBefore = list().liveRefreshCount();
    data::gCN().clearTrace();
    otherRow(QStringLiteral("20260305-010"), QStringLiteral("別台"), QStringLiteral("2026/03/05"), QStringLiteral("A3"), 1, 3,
             QStringLiteral("1"));
    ASSERT_TRUE(waitFor([&] { return cell(0, QStringLiteral("A3"), FmRV::ColName) == QStringLiteral("別台"); }));
    EXPECT_GT(f.refreshCount(), boardBefore);
    EXPECT_EQ(list().liveRefreshCount(), listBefore);
    EXPECT_EQ(listLoads(), QStringList{});

    // This board books A1.
    grid(0).setSelectedRow(rowOf(0, QStringLiteral("A1")), true);
    booking::SeatValues v;
    v.pvCustName = QStringLiteral("本機客");
    v.pvBookTime = QStringLiteral("1900");
    v.pvBookCust = QStringLiteral("2");
    v.pvTel = QStringLiteral("0911222333");
    FakeSeat::instance().confirm(v);
    f.cmdBook_Click();
    FakeSeat::instance().takeOpenings();
    EXPECT_EQ(list().liveRefreshCount(), listBefore);

    // Shown again: one statement brings both.
    data::gCN().clearTrace();
    clickTab(1);
    RV_WAIT_UNTIL(lg().Rows() == 4, 5000);
    EXPECT_EQ(listLoads().size(), 1);
    EXPECT_EQ(data::gCN().trace().size(), 1) << data::gCN().trace().join(QLatin1Char('\n')).toStdString();
    QStringList names;
    for (int r = 1; r < lg().Rows(); ++r)
        names << lg().TextMatrix(r, ListTab::ColCustName);
    EXPECT_TRUE(names.contains(QStringLiteral("本機客"))) << names.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(names.contains(QStringLiteral("別台"))) << names.join(QLatin1Char(',')).toStdString();

    // The connection goes; meanwhile a row is deleted elsewhere. Once it is back, the list
    // drops the row without a 查詢.
    data::gCN().close();
    other().Execute(QStringLiteral("Delete From TblBook Where RNo = ") + QString::number(gone));
    ASSERT_TRUE(data::ConnectADO(m_db->connString(), data::gCN()));
    data::SetDBType(&data::gCN(), m_db->connString());
    ASSERT_TRUE(waitFor([&] { return listRowOf(gone) < 0; }));
    EXPECT_EQ(lg().Rows(), 3);
}

INSTANTIATE_TEST_SUITE_P(Db, ListOnBoard, ::testing::ValuesIn(DatabaseKinds()));

} // namespace
} // namespace rv::test
