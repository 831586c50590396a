// The live board: another workstation's change reaches the board through the database's change
// signal (PostgreSQL notifications, SQLite data_version), the refresh waits for dialogs and
// commands, keeps the operator's selection and coalesces bursts.
#include "board_fixture.h"
#include "data/connection_string.h"
#include "data/suite_connection.h"
#include "widgets/status_panel.h"
#include "board/change_tbl_form.h"
#include "booking/seat_form.h"
#include "booking/date_picker_form.h"
#include "booking/history_window.h"
#include "support/fake_date_picker.h"
#include "support/fake_change_tbl.h"
#include "support/fake_seat.h"

#include <QDialog>
#include <QLineEdit>
#include <QTimer>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>

using namespace rv;
using rv::board::FmRV;

namespace rv::test {
namespace {

class LiveBoard : public BoardTest {
protected:
    void TearDown() override
    {
        m_other.close();
        BoardTest::TearDown();
    }
    bool isPg() const { return GetParam() == "pg"; }

    // A second workstation on the same database.
    data::Connection &other()
    {
        if (!m_other.isOpen()) {
            EXPECT_TRUE(data::ConnectADO(m_db->connString(), m_other));
            data::SetDBType(&m_other, m_db->connString());
        }
        return m_other;
    }
    void book(const QString &bookNo, int area, int tblNo, const QString &tblName, const QString &name,
              const QString &term = QStringLiteral("2"))
    {
        booking::TblBookRecord r;
        r.OPDate = QStringLiteral("2026/03/05");
        r.BookNo = bookNo;
        r.AreaNo = QString::number(area);
        r.TblNo = QString::number(tblNo);
        r.TblName = tblName;
        r.BookTerm = term;
        r.BookTime = QStringLiteral("19:00");
        r.Status = QStringLiteral("1");
        r.CustName = name;
        r.BookCust = QStringLiteral("2");
        r.CustTotal = QStringLiteral("0");
        ASSERT_TRUE(booking::ADD_TblBook(r, other()));
    }
    // What a workstation does between changes: its one-second tick (SQLite learns of a change
    // there) and the window messages (PostgreSQL notices arrive there).
    void settle()
    {
        // Short of the 30-second check, whose refresh would hide a missing change signal.
        if (form().tickCount() < 25)
            form().Timer1_Timer();
        form().Timer1().stop();
        QCoreApplication::processEvents();
    }
    // Waits until the board shows the name on the table, ticking as the board would.
    bool shows(int g, const QString &tbl, const QString &name)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 5000) {
            if (rowOf(g, tbl) > 0 && cell(g, tbl, FmRV::ColName) == name)
                return true;
            settle();
            QTest::qWait(20);
        }
        return false;
    }
    FmRV &shown()
    {
        auto &f = open();
        f.setAttribute(Qt::WA_DontShowOnScreen);
        f.setWindowState(Qt::WindowNoState);
        f.show();
        f.setGeometry(0, 0, 1024, 768);
        QCoreApplication::processEvents();
        return f;
    }
    // The board on screen and active, as a host works it: keys go to the focused widget.
    FmRV &active()
    {
        auto &f = open();
        f.setWindowState(Qt::WindowNoState);
        f.show();
        f.setGeometry(0, 0, 1024, 768);
        f.activateWindow();
        return f;
    }
    void click(int g, const QString &tbl)
    {
        const QPoint p = grid(g).visualRect(grid(g).model()->index(rowOf(g, tbl), FmRV::ColTblName)).center();
        QTest::mouseClick(grid(g).viewport(), Qt::LeftButton, {}, p);
        QTest::qWait(QApplication::doubleClickInterval() + 20);
    }
    QStringList selected()
    {
        QStringList out;
        for (const auto &[g, r] : form().selectedTables())
            out << grid(g).TextMatrix(r, FmRV::ColTblName);
        return out;
    }

    data::Connection m_other;
};

TEST_P(LiveBoard, AnotherWorkstationsBookingReachesTheBoardBeforeTheCheck)
{
    auto &f = open();
    const int before = f.liveRefreshCount();
    book(QStringLiteral("L-001"), 1, 2, QStringLiteral("A2"), QStringLiteral("遠端客"));
    ASSERT_TRUE(shows(0, QStringLiteral("A2"), QStringLiteral("遠端客")));
    EXPECT_LT(f.tickCount(), 30) << "reached the board by its change signal, not the 30-second check";
    EXPECT_GT(f.liveRefreshCount(), before);
    EXPECT_EQ(grid(0).CellBackColor(rowOf(0, QStringLiteral("A2")), 1), f.statusColor(QStringLiteral("1")));

    // A change of the tables is a change of the board too.
    other().Execute(QStringLiteral("Update TblInfo Set TblName = 'A2X' Where AreaNo = 1 And TblNo = 2"));
    other().Execute(QStringLiteral("Update TblBook Set TblName = 'A2X' Where BookNo = 'L-001'"));
    ASSERT_TRUE(shows(0, QStringLiteral("A2X"), QStringLiteral("遠端客")));

    if (isPg()) {
        // Another period's change is announced with its period: this board is not refreshed.
        for (int i = 0; i < 5; ++i)
            settle();
        QTest::qWait(FmRV::kRefreshSpacingMs + 50);
        const int settled = f.liveRefreshCount();
        book(QStringLiteral("L-002"), 1, 1, QStringLiteral("A1"), QStringLiteral("午餐客"), QStringLiteral("1"));
        for (int i = 0; i < 10; ++i) {
            QTest::qWait(30);
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(f.liveRefreshCount(), settled);
        EXPECT_FALSE(f.refreshPending());
    }
}

TEST_P(LiveBoard, QuietTickRunsOnlyTheChangeTest)
{
    auto &f = open();
    settle();   // the first tick after start may subscribe again or take the version
    data::gCN().clearTrace();
    for (int i = 0; i < 5; ++i)
        settle();
    // PostgreSQL: nothing; SQLite: the change counter, at each tick and between ticks.
    const QStringList trace = data::gCN().trace();
    if (isPg())
        EXPECT_EQ(trace, QStringList());
    else
        EXPECT_EQ(trace.size() >= 5 ? QStringList(trace.size(), QStringLiteral("PRAGMA data_version")) : QStringList(),
                  trace);
    EXPECT_EQ(f.liveRefreshCount(), 0);
}

// Behind an open dialog the board ticks on its real timer: the clock moves, another
// workstation's booking is painted with the host's selection and current table kept. Tables that
// come or go meanwhile keep the others on their rows until the dialog closes (whoever opened the
// dialog may read the board by row when it returns).
TEST_P(LiveBoard, BehindAnOpenDialogTheBoardTicksAndRefreshesWithTheTablesOnTheirRows)
{
    auto &f = shown();
    click(0, QStringLiteral("A1"));
    click(0, QStringLiteral("A3"));
    const QStringList picked{QStringLiteral("A1"), QStringLiteral("A3")};
    ASSERT_EQ(selected(), picked);
    const int a3 = rowOf(0, QStringLiteral("A3"));
    QDialog dialog;
    dialog.setAttribute(Qt::WA_DontShowOnScreen);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    ASSERT_EQ(QApplication::activeModalWidget(), &dialog);
    f.Timer1().start();

    platform::Clock::advance(7);
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.elaMode().Caption() == QStringLiteral("18:00:07"); }, 3000))
        << "the clock stood at " << f.elaMode().Caption().toStdString();
    book(QStringLiteral("L-010"), 2, 1, QStringLiteral("B1"), QStringLiteral("對話框後"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return cell(1, QStringLiteral("B1"), FmRV::ColName) == QStringLiteral("對話框後"); }, 3000))
        << "another workstation's booking behind the dialog";
    EXPECT_EQ(selected(), picked);
    int g = -1, row = -1;
    ASSERT_TRUE(f.currentTable(g, row));
    EXPECT_EQ(grid(g).TextMatrix(row, FmRV::ColTblName), QStringLiteral("A3"));

    // A table added in front of the others: the rows stay, the refresh waits for the close.
    other().Execute(QStringLiteral("Insert Into TblInfo (AreaNo, TblNo, TblName, TblSeat, Remark, SeqCount) Values (1, 0, 'A0', 4, '', 0)"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.refreshPending(); }, 3000));
    QTest::qWait(300);
    EXPECT_EQ(rowOf(0, QStringLiteral("A0")), -1);
    EXPECT_EQ(rowOf(0, QStringLiteral("A3")), a3);

    dialog.close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return rowOf(0, QStringLiteral("A0")) == 1; }, 3000)) << "shown once the dialog closed";
    EXPECT_EQ(selected(), picked);
    EXPECT_EQ(cell(1, QStringLiteral("B1"), FmRV::ColName), QStringLiteral("對話框後"));
    f.Timer1().stop();
}

// A host keeps a command's dialog open while another workstation works on the same booking or
// tables: the dialog says so at once on its own status line, the board behind it paints the
// change and keeps the host's table current, and the clock goes on. The real dialogs, opened by
// the board's keys on the table the host clicked.
TEST_P(LiveBoard, AnOpenDialogSaysAtOnceWhatAnotherWorkstationDidToItsBookingOrTables)
{
    booking::FmSeat seat;
    board::FmChangeTbl change;
    app::DialogRegistry::install<booking::IFmSeat>(&seat);
    app::DialogRegistry::install<board::IFmChangeTbl>(&change);
    app::Finally restore([] {
        app::DialogRegistry::install<booking::IFmSeat>(&FakeSeat::instance());
        app::DialogRegistry::install<board::IFmChangeTbl>(&FakeChangeTbl::instance());
    });
    struct Case {
        const char *what;
        const char *table;   // the host's table
        Qt::Key key;
        const char *typed;   // typed into the first new-table box of 換桌
        const char *theirs;  // what the other workstation does while the dialog is open
        QString notice;
    };
    const Case cases[] = {
        {"edit, renamed elsewhere", "A1", Qt::Key_F7, "", "Update TblBook Set CustName = '改名' Where BookNo = 'L-100'",
         QStringLiteral("此訂位已被其他工作站修改")},
        {"edit, cancelled elsewhere", "A1", Qt::Key_F7, "", "Delete From TblBook Where BookNo = 'L-100'",
         QStringLiteral("此訂位已被其他工作站取消或移走")},
        {"new booking, table taken", "A2", Qt::Key_F2, "", "book A2", QStringLiteral("此桌已被其他工作站訂位(A2)")},
        {"change tables, new table taken", "A1", Qt::Key_F5, "B1", "book B1", QStringLiteral("此桌已被其他工作站訂位(B1)")},
        {"change tables, time moved elsewhere", "A1", Qt::Key_F5, "", "Update TblBook Set BookTime = '20:30' Where BookNo = 'L-100'",
         QStringLiteral("此訂位已被其他工作站修改")},
    };
    auto &f = active();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        other().Execute(QStringLiteral("Delete From TblBook"));
        book(QStringLiteral("L-100"), 1, 1, QStringLiteral("A1"), QStringLiteral("林"));
        ASSERT_TRUE(shows(0, QStringLiteral("A1"), QStringLiteral("林")));
        ASSERT_TRUE(shows(0, QStringLiteral("A2"), QString()));
        ASSERT_TRUE(shows(1, QStringLiteral("B1"), QString()));
        platform::Clock::set(QDateTime(QDate(2026, 3, 5), QTime(18, 0, 0)));
        f.Timer1().start();   // the board as it runs: its one-second timer on
        click(0, QLatin1String(c.table));
        QDialog *dialog = c.key == Qt::Key_F5 ? static_cast<QDialog *>(&change) : &seat;
        data::ElasticPanel *status = dialog->findChild<data::ElasticPanel *>(QStringLiteral("elaMsg"));
        ASSERT_NE(status, nullptr);
        bool operated = false;
        QTimer::singleShot(20000, dialog, [dialog] { dialog->reject(); });   // never a hung test
        auto *poll = new QTimer(&f);
        poll->setInterval(20);
        QObject::connect(poll, &QTimer::timeout, poll, [&, poll] {
            if (QApplication::activeModalWidget() != dialog)
                return;
            poll->stop();
            poll->deleteLater();
            operated = true;
            app::Finally close([dialog] { dialog->reject(); });
            if (*c.typed) {
                QLineEdit *box = change.findChild<QLineEdit *>(QStringLiteral("txtNewTbl_0"));
                box->setFocus();
                QTest::keyClicks(box, QLatin1String(c.typed));
            }
            EXPECT_EQ(status->Caption(), QString());
            const QString theirs = QLatin1String(c.theirs);
            if (theirs == QLatin1String("book A2"))
                book(QStringLiteral("L-200"), 1, 2, QStringLiteral("A2"), QStringLiteral("搶先"));
            else if (theirs == QLatin1String("book B1"))
                book(QStringLiteral("L-200"), 2, 1, QStringLiteral("B1"), QStringLiteral("搶先"));
            else
                other().Execute(theirs);
            // The board's own ticks, on its running timer, bring the change in.
            EXPECT_TRUE(QTest::qWaitFor([&] { return status->Caption() == c.notice; }, 3000))
                << "the dialog says " << status->Caption().toStdString();
            if (theirs.startsWith(QLatin1String("book"))) {
                EXPECT_EQ(cell(theirs.endsWith(QLatin1String("A2")) ? 0 : 1, theirs.right(2), FmRV::ColName), QStringLiteral("搶先"))
                    << "painted behind the dialog";
            }
            int g = -1, row = -1;
            EXPECT_TRUE(f.currentTable(g, row));
            EXPECT_EQ(grid(g).TextMatrix(row, FmRV::ColTblName), QLatin1String(c.table)) << "the host's table stays current";
            platform::Clock::advance(3);
            EXPECT_TRUE(QTest::qWaitFor([&] { return f.elaMode().Caption() == QStringLiteral("18:00:03"); }, 3000))
                << "the clock stood at " << f.elaMode().Caption().toStdString();
        });
        poll->start();
        QTest::keyClick(QApplication::focusWidget(), c.key);
        EXPECT_TRUE(operated) << "the dialog opened";
        dialogs().takePrompts();
    }
    f.Timer1().stop();
}

// The period dialog (F6, modal, opened with the board timer held) and the history window
// (Alt+H, beside the board) stop neither the clock nor another workstation's changes.
TEST_P(LiveBoard, ThePeriodDialogAndTheHistoryWindowLeaveTheBoardTicking)
{
    struct Case {
        const char *what;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int tblNo;   // of area 1, booked by the other workstation while the window is open
    } const cases[] = {{"period dialog", Qt::Key_F6, {}, 2}, {"history window", Qt::Key_H, Qt::AltModifier, 3}};
    book(QStringLiteral("L-300"), 1, 1, QStringLiteral("A1"), QStringLiteral("歷程客"));
    auto &f = active();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    // The real period dialog from here on (the board's start took the scripted answer).
    booking::FmSelectTime period;
    app::DialogRegistry::install<booking::IFmSelectTime>(&period);
    app::Finally restore([] { app::DialogRegistry::install<booking::IFmSelectTime>(&FakeDatePickers::instance()); });
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString tbl = QStringLiteral("A%1").arg(c.tblNo);
        f.Timer1().start();
        click(0, QStringLiteral("A1"));
        platform::Clock::set(QDateTime(QDate(2026, 3, 5), QTime(18, 0, 0)));
        bool checked = false;
        const auto check = [&] {
            checked = true;
            book(QStringLiteral("L-30%1").arg(c.tblNo), 1, c.tblNo, tbl, QStringLiteral("窗後"));
            EXPECT_TRUE(QTest::qWaitFor([&] { return cell(0, tbl, FmRV::ColName) == QStringLiteral("窗後"); }, 3000));
            platform::Clock::advance(4);
            EXPECT_TRUE(QTest::qWaitFor([&] { return f.elaMode().Caption() == QStringLiteral("18:00:04"); }, 3000))
                << "the clock stood at " << f.elaMode().Caption().toStdString();
        };
        auto *poll = new QTimer(&f);
        poll->setInterval(20);
        QObject::connect(poll, &QTimer::timeout, poll, [&, poll] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal)
                return;
            poll->stop();
            app::Finally close([modal] { static_cast<QDialog *>(modal)->reject(); });
            check();
        });
        poll->start();
        QTest::keyClick(QApplication::focusWidget(), c.key, c.mods);
        poll->stop();
        poll->deleteLater();
        if (!checked) {
            // A window beside the board: the board goes on while it is open.
            auto *history = f.findChild<booking::HistoryWindow *>();
            ASSERT_NE(history, nullptr);
            ASSERT_TRUE(history->isVisible());
            check();
            history->close();
        }
        EXPECT_TRUE(checked);
    }
    f.Timer1().stop();
}

TEST_P(LiveBoard, RefreshWaitsForTheCommandUnderWayAndFollowsItsEnd)
{
    auto &f = shown();
    book(QStringLiteral("L-040"), 1, 1, QStringLiteral("A1"), QStringLiteral("要取消"));
    ASSERT_TRUE(shows(0, QStringLiteral("A1"), QStringLiteral("要取消")));
    click(0, QStringLiteral("A1"));
    QTest::qWait(FmRV::kRefreshSpacingMs + 50);
    const int before = f.liveRefreshCount();
    bool asked = false;
    dialogs().duringNextQuestion([&] {
        asked = true;
        // Another workstation books while this operator's cancel question is open.
        book(QStringLiteral("L-041"), 2, 1, QStringLiteral("B1"), QStringLiteral("指令中"));
        for (int i = 0; i < 20; ++i) {
            settle();
            QTest::qWait(25);
        }
        EXPECT_EQ(f.liveRefreshCount(), before) << "no refresh in the middle of a command";
        EXPECT_EQ(cell(1, QStringLiteral("B1"), FmRV::ColName), QString());
    });
    dialogs().answer(0);   // the operator keeps the booking
    f.cmdCancelBook_Click();
    ASSERT_TRUE(asked);
    EXPECT_EQ(dialogs().takePrompts(), QList<test::Prompt>{test::SureQuestion(QStringLiteral("要取消 要取消 的訂位(A1)嗎?"))});
    ASSERT_TRUE(shows(1, QStringLiteral("B1"), QStringLiteral("指令中"))) << "the held refresh follows the command";
    EXPECT_EQ(cell(0, QStringLiteral("A1"), FmRV::ColName), QStringLiteral("要取消"));
}

// A command that reads the board by row after a question keeps reading the tables it meant: a
// table added elsewhere while the question is open (a real modal window here) does not move the
// rows under it. 併桌 of two free tables asks once per table and refreshes after each join, so
// it finds each table again by its number.
TEST_P(LiveBoard, TablesAddedBehindACommandsQuestionDoNotMoveItsRows)
{
    auto &f = active();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    book(QStringLiteral("L-500"), 2, 1, QStringLiteral("B1"), QStringLiteral("林"));
    ASSERT_TRUE(shows(1, QStringLiteral("B1"), QStringLiteral("林")));
    f.Timer1().start();
    click(0, QStringLiteral("A2"));
    click(0, QStringLiteral("A3"));
    click(1, QStringLiteral("B1"));
    bool refreshedBehind = false;
    dialogs().duringNextQuestion([&] {
        QDialog window;
        window.setAttribute(Qt::WA_DontShowOnScreen);
        window.setWindowModality(Qt::ApplicationModal);
        window.show();
        const int before = f.liveRefreshCount();
        other().Execute(QStringLiteral("Insert Into TblInfo (AreaNo, TblNo, TblName, TblSeat, Remark, SeqCount) Values (1, 0, 'A0', 4, '', 0)"));
        book(QStringLiteral("L-501"), 3, 1, QStringLiteral("C1"), QStringLiteral("同時"));
        refreshedBehind = QTest::qWaitFor([&] { return f.liveRefreshCount() > before && f.refreshPending(); }, 3000);
        QTest::qWait(200);
        EXPECT_EQ(rowOf(0, QStringLiteral("A0")), -1) << "the rows stay while the command reads them";
        window.close();
    });
    dialogs().answer(-1);
    dialogs().answer(-1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F12);
    EXPECT_TRUE(refreshedBehind);
    EXPECT_EQ(dialogs().takePrompts(), (QList<test::Prompt>{test::SureQuestion(QStringLiteral("林要加入A2嗎?"), app::kProgramTitle),
                                                             test::SureQuestion(QStringLiteral("林要加入A3嗎?"), app::kProgramTitle)}));
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From TblBook Where BookNo = 'L-500' And TblName In ('A2', 'A3')")),
              QStringLiteral("2"));
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From TblBook Where TblName = 'A0'")), QStringLiteral("0"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return rowOf(0, QStringLiteral("A0")) == 1; }, 3000));
    EXPECT_EQ(cell(2, QStringLiteral("C1"), FmRV::ColName), QStringLiteral("同時"));
    f.Timer1().stop();
}

TEST_P(LiveBoard, SelectionAndCurrentTableSurviveARefresh)
{
    auto &f = shown();
    click(0, QStringLiteral("A1"));
    click(0, QStringLiteral("A3"));
    click(1, QStringLiteral("B1"));
    const QStringList picked{QStringLiteral("A1"), QStringLiteral("A3"), QStringLiteral("B1")};
    ASSERT_EQ(selected(), picked);
    int g = -1, row = -1;
    ASSERT_TRUE(f.currentTable(g, row));
    ASSERT_EQ(g, 1);

    book(QStringLiteral("L-020"), 1, 2, QStringLiteral("A2"), QStringLiteral("別桌"));
    ASSERT_TRUE(shows(0, QStringLiteral("A2"), QStringLiteral("別桌")));
    EXPECT_EQ(selected(), picked);
    ASSERT_TRUE(f.currentTable(g, row));
    EXPECT_EQ(g, 1);
    EXPECT_EQ(grid(1).TextMatrix(row, FmRV::ColTblName), QStringLiteral("B1"));

}

TEST_P(LiveBoard, BurstOfChangesGivesFewRefreshes)
{
    auto &f = open();
    settle();
    QTest::qWait(FmRV::kRefreshSpacingMs + 50);
    const int before = f.liveRefreshCount();
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < 50; ++i) {
        if (i % 2 == 0)
            book(QStringLiteral("L-1%1").arg(i, 2, 10, QLatin1Char('0')), 1, 2, QStringLiteral("A2"), QStringLiteral("連續%1").arg(i));
        else
            book(QStringLiteral("L-1%1").arg(i, 2, 10, QLatin1Char('0')), 2, 1, QStringLiteral("B1"), QStringLiteral("連續%1").arg(i));
        if (i % 5 == 4)
            settle();
        else
            QCoreApplication::processEvents();
    }
    const qint64 burstMs = t.elapsed();
    book(QStringLiteral("L-199"), 1, 1, QStringLiteral("A1"), QStringLiteral("最後"));
    ASSERT_TRUE(shows(0, QStringLiteral("A1"), QStringLiteral("最後")));
    QTest::qWait(FmRV::kRefreshSpacingMs + 50);
    QCoreApplication::processEvents();
    const int refreshes = f.liveRefreshCount() - before;
    // One refresh per spacing window of the burst at most, and the one that shows the end.
    EXPECT_LE(refreshes, 2 + burstMs / FmRV::kRefreshSpacingMs);
    EXPECT_LT(refreshes, 10);
}

TEST_P(LiveBoard, TheCheckLeavesASettledPartyUnwrittenSoNoBoardRefreshesForIt)
{
    // Seated on order P010, whose bill the POS has taken.
    addRow(QStringLiteral("S-1"), 1, 1, QStringLiteral("A1"), QStringLiteral("2"), QStringLiteral("已結"), 2, 2,
           QStringLiteral("18:00"), QStringLiteral("2"), QStringLiteral("2026/03/05"), QStringLiteral("P010"));
    exec(QStringLiteral("Insert Into ORDERH (OrderPID, OPDate, BillTime) Values ('P010', NULL, %1)")
             .arg(app::QuotDate(QStringLiteral("2026/03/05 18:40"))));
    auto &f = open();
    const auto row = [&] {
        return scalar(QStringLiteral("Select Status || '/' || COALESCE(CAST(UPDDate As varchar(40)), '') From TblBook Where BookNo = 'S-1'"));
    };
    tick(30);
    const QString settled = row();
    ASSERT_TRUE(settled.startsWith(QStringLiteral("3/"))) << settled.toStdString();
    const QString version = isPg() ? QString() : other().Open(QStringLiteral("PRAGMA data_version")).value(0);

    QTest::qWait(1100);   // the database's clock moves on
    tick(30);
    EXPECT_EQ(row(), settled) << "the settled row was written again";
    if (!isPg()) {
        EXPECT_EQ(other().Open(QStringLiteral("PRAGMA data_version")).value(0), version) << "other boards would refresh";
    }
    EXPECT_EQ(cell(0, QStringLiteral("A1"), FmRV::ColStatus), QStringLiteral("3"));
    EXPECT_EQ(f.tickCount(), 0);
}

// The 30-second check refreshes a SQLite board only when something it reads may have changed: a
// quiet board's refresh would read and paint the same rows twice a minute. A server's board
// refreshes at every check, as before.
TEST_P(LiveBoard, TheCheckRefreshesAQuietFileBoardOnlyForAChange)
{
    auto &f = open();
    tick(30);
    int before = f.refreshCount();
    tick(30);
    EXPECT_EQ(f.refreshCount(), before + (isPg() ? 1 : 0));

    // Another workstation's booking, and then a write on the board's own connection, each with
    // no window message read meanwhile: the check's refresh is the one that shows them.
    book(QStringLiteral("L-040"), 1, 2, QStringLiteral("A2"), QStringLiteral("檢查前"));
    tick(30);
    EXPECT_EQ(cell(0, QStringLiteral("A2"), FmRV::ColName), QStringLiteral("檢查前"));
    exec(QStringLiteral("Update TblBook Set CustName = '自己改' Where BookNo = 'L-040'"));
    tick(30);
    EXPECT_EQ(cell(0, QStringLiteral("A2"), FmRV::ColName), QStringLiteral("自己改"));
    // Quiet again.
    before = f.refreshCount();
    tick(30);
    EXPECT_EQ(f.refreshCount(), before + (isPg() ? 1 : 0));
}

TEST_P(LiveBoard, BoardListensAgainOnAReopenedConnection)
{
    if (!isPg())
        GTEST_SKIP() << "notifications are a PostgreSQL matter";
    auto &f = open();
    // The connection goes and comes back, as after a lost server.
    data::gCN().close();
    ASSERT_TRUE(data::ConnectADO(m_db->connString(), data::gCN()));
    data::SetDBType(&data::gCN(), m_db->connString());
    const int before = f.liveRefreshCount();
    EXPECT_TRUE(QTest::qWaitFor([&] { settle(); return f.liveRefreshCount() > before; }, 3000))
        << "what was missed meanwhile is read once";
    book(QStringLiteral("L-030"), 3, 1, QStringLiteral("C1"), QStringLiteral("重連後"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return cell(2, QStringLiteral("C1"), FmRV::ColName) == QStringLiteral("重連後"); }, 3000));
}

TEST_P(LiveBoard, StartUpUpgradeAddsTheMissingChangeTriggers)
{
    if (!isPg())
        GTEST_SKIP() << "SQLite boards read data_version";
    const auto count = [&] {
        return scalar(QStringLiteral("Select count(*) From pg_trigger Where tgname like 'rv\\_%\\_notify'"));
    };
    ASSERT_EQ(count(), QStringLiteral("3")) << "the suite's schema has them";
    exec(QStringLiteral("Drop Trigger rv_tblbook_notify On tblbook"));
    exec(QStringLiteral("Drop Trigger rv_tblinfo_notify On tblinfo"));
    booking::UpdateDB(data::gCN());
    EXPECT_EQ(count(), QStringLiteral("3"));
    booking::UpdateDB(data::gCN());
    EXPECT_EQ(count(), QStringLiteral("3")) << "a second start changes nothing";
}

INSTANTIATE_TEST_SUITE_P(Db, LiveBoard, ::testing::ValuesIn(rv::test::DatabaseKinds()));

} // namespace
} // namespace rv::test
