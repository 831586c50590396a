/*
 * Drives the reservation board against a scratch database and compares what it shows, stores, logs
 * and asks. Tests write their rows first and then call open(), because the board loads them while
 * opening; a row written later waits for a reload or the timer's check. Display tests read cells
 * and call the click handler directly, timer tests push the tick counter with tick(), and mouse
 * tests send Qt events to the grids' viewports. Answers to dialogs are queued before the action
 * that asks, and the prompts it raised are taken and compared afterwards.
 */
#include "board_fixture.h"
#include "widgets/status_panel.h"
#include "support/fake_seat.h"
#include "data/retry.h"

#include <atomic>
#include <thread>

#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QLabel>
#include <QMimeData>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QTimer>

using namespace rv;
using board::FmRV;
using rv::test::BoardTest;
using rv::test::FakeSeat;
using rv::test::MsgNotice;
using rv::test::Prompt;
using rv::test::SureQuestion;

namespace {

// Adds nothing to BoardTest; the separate type gives these tests a suite name of their own, to
// which the database kinds are bound below.
class BoardDisplay : public BoardTest {};

TEST_P(BoardDisplay, FourLowestAreasWithTheirTablesAndWorkdaySeats)
{
    // Without an argument open() gives the workday board; the holiday test passes true.
    auto &f = open();
    const QStringList tags{QStringLiteral("大廳"), QStringLiteral("包廂"), QStringLiteral("露台"), QStringLiteral("二樓")};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(grid(i).Tag(), tags[i]);
    // A NULL remark is an ordinary table; the holiday-only table is not listed on a workday.
    QStringList names;
    // Row 0 is the heading row, so tables start at 1. With A1, A2 and A3 listed, Rows() is 4.
    for (int r = 1; r < grid(0).Rows(); ++r)
        names << grid(0).TextMatrix(r, FmRV::ColTblName);
    EXPECT_EQ(names, (QStringList{QStringLiteral("A1"), QStringLiteral("A2"), QStringLiteral("A3")}));
    EXPECT_EQ(cell(0, QStringLiteral("A3"), FmRV::ColSeats), QStringLiteral("6"));
    // The sum is 28 and runs over the tables of all four areas. The 6 in it is A3's workday
    // figure, so a total built from holiday seats would not match.
    EXPECT_EQ(f.totalSeats(), 4 + 4 + 6 + 10 + 2 + 2);
    EXPECT_TRUE(f.lblHoliday().isHidden());
    EXPECT_EQ(f.txtDate().text(), QStringLiteral("2026/03/05"));
    EXPECT_EQ(f.txtTerm().text(), QStringLiteral("晚餐"));
    EXPECT_EQ(f.boardTerm(), QStringLiteral("2"));
}

TEST_P(BoardDisplay, HolidayShowsHolidayTablesAndHolidaySeats)
{
    auto &f = open(true);
    // One heading row plus four tables: the three of a workday and the holiday table H1.
    EXPECT_EQ(grid(0).Rows(), 5);
    EXPECT_EQ(cell(0, QStringLiteral("A3"), FmRV::ColSeats), QStringLiteral("12"));
    EXPECT_EQ(cell(0, QStringLiteral("H1"), FmRV::ColSeats), QStringLiteral("8")) << "H10 is no number";
    EXPECT_FALSE(f.lblHoliday().isHidden());
}

TEST_P(BoardDisplay, BookingsArePaintedOnceWithNameOnTheFirstTable)
{
    // One booking over two tables: both rows carry the name and the 8 guests, which lets the test
    // tell whether the board shows them once or repeats them on A2.
    addRow(QStringLiteral("20260305-001"), 1, 1, QStringLiteral("A1"), QStringLiteral("1"), QStringLiteral("王小明"), 8, 0,
           QStringLiteral("18:30"), QStringLiteral("2"), QStringLiteral("2026/03/05"), QString(), QStringLiteral("Y"));
    addRow(QStringLiteral("20260305-001"), 1, 2, QStringLiteral("A2"), QStringLiteral("1"), QStringLiteral("王小明"), 8, 0);
    addRow(QStringLiteral("20260305-002"), 2, 1, QStringLiteral("B1"), QStringLiteral("2"), QStringLiteral("李大同"), 5, 7);
    addRow(QStringLiteral("20260305-003"), 3, 1, QStringLiteral("C1"), QStringLiteral("6"), QStringLiteral("不顯示"), 2, 2);
    addRow(QStringLiteral("20260305-004"), 4, 1, QStringLiteral("D1"), QStringLiteral("預定"), QStringLiteral("陳"), 2, 0);
    // Area 5 lies beyond the four grids, so the load meets a live booking that has no grid to go
    // to.
    addRow(QStringLiteral("20260305-005"), 5, 1, QStringLiteral("E1"), QStringLiteral("1"), QStringLiteral("第五區"), 2, 0);
    // Same day and a table that is otherwise free, but period 1 while the board shows period 2. If
    // the period were left out of the load, A3 would show this booking.
    addRow(QStringLiteral("20260305-006"), 1, 3, QStringLiteral("A3"), QStringLiteral("1"), QStringLiteral("午餐客"), 2, 0,
           QStringLiteral("12:00"), QStringLiteral("1"));
    auto &f = open();

    EXPECT_EQ(cell(0, QStringLiteral("A1"), FmRV::ColName), QStringLiteral("王小明"));
    EXPECT_EQ(cell(0, QStringLiteral("A1"), FmRV::ColGuests), QStringLiteral("8"));
    EXPECT_EQ(cell(0, QStringLiteral("A1"), FmRV::ColTFlag), QStringLiteral("●"));
    EXPECT_EQ(cell(0, QStringLiteral("A2"), FmRV::ColName), QString());
    EXPECT_EQ(cell(0, QStringLiteral("A2"), FmRV::ColGuests), QString());
    EXPECT_EQ(cell(0, QStringLiteral("A2"), FmRV::ColBookTime), QStringLiteral("18:30"));
    EXPECT_EQ(cell(0, QStringLiteral("A2"), FmRV::ColBookNo), QStringLiteral("20260305-001"));
    // A far column on the booking's second table is probed, because the status colour has to reach
    // across the row and not stop at the cells that hold text.
    EXPECT_EQ(grid(0).CellBackColor(rowOf(0, QStringLiteral("A2")), 16), f.statusColor(QStringLiteral("1")));
    // The default is written in blue-green-red order: C0 is blue, FF green and FF red, which makes
    // QColor(0xFF, 0xFF, 0xC0) in Qt's red-green-blue order.
    EXPECT_EQ(f.statusColor(QStringLiteral("1")), QColor(0xFF, 0xFF, 0xC0)) << "default &HC0FFFF";
    EXPECT_EQ(cell(0, QStringLiteral("A3"), FmRV::ColBookNo), QString()) << "other period";

    // The row was booked for 5 and seated with 7. Status 2 switches the cell to the seated figure,
    // while A1 with status 1 shows the booked 8.
    EXPECT_EQ(cell(1, QStringLiteral("B1"), FmRV::ColGuests), QStringLiteral("7")) << "seated shows CustTotal";
    EXPECT_EQ(cell(2, QStringLiteral("C1"), FmRV::ColBookNo), QString()) << "status 6 is not shown";
    EXPECT_EQ(cell(3, QStringLiteral("D1"), FmRV::ColName), QStringLiteral("陳"));
    EXPECT_FALSE(grid(3).CellBackColor(1, 1).isValid()) << "unknown status keeps the default colour";
    // A blank follows each table name and a comma stands between them, so the last name ends in a
    // blank too. The seat dialog's table list has the same form, "B1 " for one table.
    EXPECT_EQ(f.ListTable(QStringLiteral("20260305-001")), QStringLiteral("A1 ,A2 "));
    EXPECT_EQ(f.ListTable(QStringLiteral("none")), QString());
}

TEST_P(BoardDisplay, ClickMessageAndToolTipInBothOptionModes)
{
    addRow(QStringLiteral("20260305-001"), 1, 1, QStringLiteral("A1"), QStringLiteral("2"), QStringLiteral("王小明"), 8, 6);
    addRow(QStringLiteral("20260305-001"), 1, 2, QStringLiteral("A2"), QStringLiteral("2"), QStringLiteral("王小明"), 8, 6);
    auto &f = open();
    const int a1 = rowOf(0, QStringLiteral("A1"));

    // The click handler receives just the area and finds the table through the grid's current row,
    // so the row has to be set before the call.
    grid(0).setRow(a1);
    f.fgListTbl_Click(0);
    EXPECT_EQ(f.currentArea(), 0);
    EXPECT_EQ(f.elaMsg().Caption(), QStringLiteral("王小明     TEL:0912345678     訂位:8     入座:6"));
    f.fgListTbl_Click(0);
    EXPECT_EQ(f.elaMsg().Caption(), QString()) << "the same table twice clears the message";

    // The option is switched while the board is open, and the next click already follows it. A2 is
    // clicked to show that the message lists the whole booking, whichever of its tables was
    // chosen.
    setOption("chkMsgDisplayTbl", true);
    grid(0).setRow(rowOf(0, QStringLiteral("A2")));
    f.fgListTbl_Click(0);
    EXPECT_EQ(f.elaMsg().Caption(), QStringLiteral("客戶：王小明    桌次：A1 ,A2 "));
    grid(0).setRow(rowOf(0, QStringLiteral("A3")));
    f.fgListTbl_Click(0);
    EXPECT_EQ(f.elaMsg().Caption(), QString()) << "a free table clears the message";
}

// Runs every BoardDisplay test once for each database kind that DatabaseKinds() returns, so the
// SQL behind the board has to give the same results on all of them.
INSTANTIATE_TEST_SUITE_P(Db, BoardDisplay, ::testing::ValuesIn(rv::test::DatabaseKinds()));

class BoardTimer : public BoardTest {};

TEST_P(BoardTimer, OverdueAndBackOnlyOnTodaysBusinessDate)
{
    // Four cases around the current time: 17:30 has passed, 19:00 has not, one booking has no
    // time, and one is already marked overdue ("4") although its time is still to come.
    addRow(QStringLiteral("B1"), 1, 1, QStringLiteral("A1"), QStringLiteral("1"), QStringLiteral("早到"), 2, 0, QStringLiteral("17:30"));
    addRow(QStringLiteral("B2"), 1, 2, QStringLiteral("A2"), QStringLiteral("1"), QStringLiteral("晚到"), 2, 0, QStringLiteral("19:00"));
    addRow(QStringLiteral("B3"), 1, 3, QStringLiteral("A3"), QStringLiteral("1"), QStringLiteral("沒時間"), 2, 0, QString());
    addRow(QStringLiteral("B4"), 2, 1, QStringLiteral("B1"), QStringLiteral("4"), QStringLiteral("改晚"), 2, 0, QStringLiteral("20:00"));
    auto &f = open();
    const auto st = [&](const char *no) {
        return scalar(QStringLiteral("Select Status From TblBook Where BookNo = '%1'").arg(QLatin1String(no)));
    };
    // 29 ticks and then 1 pin the limit exactly: the check runs on the 30th tick, and a check that
    // finishes sets the counter back to 0.
    tick(29);
    EXPECT_EQ(st("B1"), QStringLiteral("1")) << "nothing before the 30th tick";
    tick(1);
    EXPECT_EQ(st("B1"), QStringLiteral("4"));
    EXPECT_EQ(st("B2"), QStringLiteral("1"));
    EXPECT_EQ(st("B3"), QStringLiteral("4")) << "an empty time sorts before every time";
    EXPECT_EQ(st("B4"), QStringLiteral("1")) << "a time moved later goes back to booked";
    EXPECT_EQ(f.tickCount(), 0);
    EXPECT_EQ(grid(0).CellBackColor(rowOf(0, QStringLiteral("A1")), 1), f.statusColor(QStringLiteral("4")));

    // Today is not the business date: nothing changes.
    app::G().gsOPDate = QStringLiteral("2026/03/04");
    // At 19:30 the booking B2 for 19:00 is late, so the differing business date is the one thing
    // left that keeps its status at "1".
    platform::Clock::set(QDateTime(QDate(2026, 3, 5), QTime(19, 30)));
    tick(30);
    EXPECT_EQ(st("B2"), QStringLiteral("1"));
}

// The overdue mark reaches bookings that other programs wrote with the date in their own forms,
// and a board whose calendar shows dates with dashes is on the business date all the same.
TEST_P(BoardTimer, OverdueReachesEveryDateForm)
{
    // Set before open(), so that the board builds its date text with dashes from the start and the
    // comparison with the business date has to cope with that form.
    app::G().gsCalendar = QStringLiteral("YYYY-MM-DD");
    const QStringList days = foreignDays();
    // The rows differ in the date's spelling and the booking number alone. The number carries the
    // index into days, which lets a failure name the spelling that was missed.
    for (int i = 0; i < days.size(); ++i)
        addForeignRow(days[i], QStringLiteral("F%1").arg(i), 1, 1, QStringLiteral("A1"), QStringLiteral("1"), QStringLiteral("電話"),
                      QStringLiteral("17:30"));
    open();
    tick(30);
    auto rs = data::gCN().Open(QStringLiteral("Select BookNo, Status From TblBook Order by BookNo"));
    // Guards the loop below: with no rows it would pass without having compared anything.
    ASSERT_EQ(rs.recordCount(), days.size());
    // The index is read back from the booking number ("F3" gives 3) and not counted along, because
    // as text "F10" sorts before "F2".
    for (; !rs.eof(); rs.moveNext())
        EXPECT_EQ(rs.value(1), QStringLiteral("4")) << days[rs.value(0).mid(1).toInt()].toStdString();
}

// The check's status updates lose deadlocks to other workstations' commands: a few are retried
// at once, as a command's are, and nothing reaches the log; a check that keeps losing past every
// retry is logged, never shown, and the next tick does the work.
TEST_P(BoardTimer, ACheckThatLosesADeadlockIsRetriedAndLoggedOnlyWhenItKeepsLosing)
{
    if (!m_db->scratch().isPostgres())
        GTEST_SKIP() << "the deadlock is injected by a PostgreSQL trigger";
    struct Case {
        int deadlocks;
        bool logged;
        // One lost deadlock, then as many as still leave a last attempt to succeed, then far more
        // than the retries can absorb. In the last case the status stays "1" because nothing was
        // committed.
        const char *statusAfterCheck;
    } const cases[] = {{1, false, "4"}, {data::kTransactionAttempts - 1, false, "4"}, {100, true, "1"}};
    // The first `deadlocks` updates of the booking table fail as a lost deadlock would; a
    // sequence keeps its count through the attempts that are rolled back.
    const auto failFirst = [&](int deadlocks) {
        // Dropping and creating the sequence restarts its count at 1, and the function is replaced
        // with the new limit. With a limit of 1 the first row update draws 1 and fails, and the
        // retry draws 2 and passes. With 0 no draw is low enough, which turns the failures off.
        exec(QStringLiteral("DROP SEQUENCE IF EXISTS rv_deadlock_seq"));
        exec(QStringLiteral("CREATE SEQUENCE rv_deadlock_seq"));
        exec(QStringLiteral("CREATE OR REPLACE FUNCTION rv_deadlock() RETURNS trigger AS $$ BEGIN "
                            "IF nextval('rv_deadlock_seq') <= %1 THEN "
                            "RAISE EXCEPTION 'deadlock detected' USING ERRCODE = 'deadlock_detected'; END IF; "
                            "RETURN NEW; END $$ LANGUAGE plpgsql").arg(deadlocks));
    };
    // The trigger below names the function, so the function has to exist first. The limit of 0
    // lets updates through while the board opens.
    failFirst(0);
    exec(QStringLiteral("CREATE TRIGGER rv_deadlock BEFORE UPDATE ON tblbook FOR EACH ROW EXECUTE FUNCTION rv_deadlock()"));
    auto &f = open();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.deadlocks);
        exec(QStringLiteral("Delete From TblBook"));
        // The log is removed for each case, so that an entry found below was written by this
        // case's check and not by an earlier one.
        QFile::remove(m_db->errFile());
        addRow(QStringLiteral("B1"), 1, 1, QStringLiteral("A1"), QStringLiteral("1"), QStringLiteral("早到"), 2, 0, QStringLiteral("17:30"));
        // Comes after the row is in place, so that the count starts with the check's own updates.
        failFirst(c.deadlocks);
        tick(30);
        EXPECT_EQ(dialogs().takePrompts(), QList<rv::test::Prompt>()) << "no box for a deadlock";
        EXPECT_EQ(test::ReadBytes(m_db->errFile()).contains("fmRV_Timer1_Timer"), c.logged);
        EXPECT_EQ(scalar(QStringLiteral("Select Status From TblBook Where BookNo = 'B1'")), QLatin1String(c.statusAfterCheck));
        // The counter goes back to 0 only when the check gets to its end. After a failed check it
        // stays at 30, so it is still past the limit on the next tick.
        EXPECT_EQ(f.tickCount(), c.logged ? 30 : 0);
        if (c.logged) {
            failFirst(0);
            // A single tick is enough here: the counter goes from 30 to 31 and the check runs
            // again at once, without waiting for another 30.
            tick(1);
            EXPECT_EQ(scalar(QStringLiteral("Select Status From TblBook Where BookNo = 'B1'")), QStringLiteral("4"))
                << "the next tick does the work";
            EXPECT_EQ(f.tickCount(), 0);
        }
    }
}

// A real lock cycle on two connections: a booking with a row past its time ("1" at 17:00) and a
// later row of it overdue no more ("4" at 19:00). Another workstation's command locks the
// booking's rows in its order (the first row, then the second) while this board's check updates
// both. Left to its updates, the check locked the second row and then waited for the first: the
// server broke the cycle by aborting one of them, and the error reached the log. Taking the
// rows in the commands' order, the check waits for the command and then does its work.
TEST_P(BoardTimer, TheCheckTakesTheRowsInTheCommandsOrderAndNeverDeadlocksWithOne)
{
    if (!m_db->scratch().isPostgres())
        GTEST_SKIP() << "SQLite runs one writer at a time";
    // Both rows belong to booking X1 on table A1 and differ in period, status and time. The check
    // has to change both: the 19:00 row from "4" back to "1", and the 17:00 row from "1" to "4".
    // That gives it two row locks to take, which a lock cycle needs.
    addRow(QStringLiteral("X1"), 1, 1, QStringLiteral("A1"), QStringLiteral("4"), QStringLiteral("林"), 2, 0,
           QStringLiteral("19:00"), QStringLiteral("1"));
    addRow(QStringLiteral("X1"), 1, 1, QStringLiteral("A1"), QStringLiteral("1"), QStringLiteral("林"), 2, 0,
           QStringLiteral("17:00"), QStringLiteral("2"));
    // Booking number and table are the same in both rows, so RNo is what tells them apart. The
    // lower one is the 19:00 row, the higher one the 17:00 row.
    const QString first = scalar(QStringLiteral("Select Min(RNo) From TblBook"));
    const QString second = scalar(QStringLiteral("Select Max(RNo) From TblBook"));
    auto &f = open();
    // Identifies the board's server process, so that the other connection can see in pg_locks when
    // the board is waiting. It has to be asked on the connection the board uses.
    const QString boardPid = scalar(QStringLiteral("Select pg_backend_pid()"));
    const auto &sdb = m_db->scratch();
    // The two flags are read while the thread runs and are therefore atomic. otherError is a plain
    // string: the command thread alone writes it, and the test reads it after join().
    std::atomic<bool> firstLocked{false}, done{false};
    QString otherError;
    // The command needs a thread and a connection of its own: tick() blocks the test's thread
    // inside the check until the command commits, and Qt allows a database connection to be used
    // only in the thread that created it.
    std::thread command([&] {
        // The address of a local variable makes the connection name unique among those open in
        // this process.
        const QString name = QStringLiteral("command-%1").arg(reinterpret_cast<quintptr>(&done));
        {
            // The inner block ends the life of db and its queries before removeDatabase(), which
            // expects that nothing uses the connection any more.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
            db.setHostName(sdb.pgHost());
            db.setPort(sdb.pgPort());
            db.setDatabaseName(sdb.database());
            db.setUserName(sdb.pgUser());
            // Keeps the first error alone, since after a failed statement PostgreSQL rejects the
            // rest of the transaction and those later messages would hide the cause.
            const auto run = [&](const QString &sql) {
                QSqlQuery q(db);
                if (!q.exec(sql) && otherError.isEmpty())
                    otherError = q.lastError().text();
                return q;
            };
            if (db.open()) {
                // The explicit transaction is what holds the row locks from one statement to the
                // next; without it each lock would be released as soon as its statement ended.
                run(QStringLiteral("BEGIN"));
                run(QStringLiteral("Select RNo From TblBook Where RNo = %1 For Update").arg(first));
                firstLocked = true;
                // Until the board's check waits for this command's lock.
                QElapsedTimer t;
                t.start();
                for (;;) {
                    QSqlQuery q = run(QStringLiteral("Select Count(*) From pg_locks Where Not granted And pid = %1").arg(boardPid));
                    // Leaves as soon as the board has a lock request that is not granted. The
                    // limit of 10 seconds ends the loop if the board never waits, so the test goes
                    // on to its expectations instead of hanging.
                    if ((q.next() && q.value(0).toInt() > 0) || t.elapsed() > 10000)
                        break;
                    QThread::msleep(20);
                }
                // The decisive step. If the board already held this second row while waiting for
                // the first, the two would wait for each other. As it asks for the first row
                // first, it holds neither yet and this lock is granted.
                run(QStringLiteral("Select RNo From TblBook Where RNo = %1 For Update").arg(second));
                // Leaves a trace of the command in the first row, so that the test can prove that
                // both the command's and the check's changes survived.
                run(QStringLiteral("Update TblBook Set Remark = '指令' Where RNo = %1").arg(first));
                QThread::msleep(200);
                run(QStringLiteral("COMMIT"));
            } else {
                otherError = db.lastError().text();
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        done = true;
    });
    // The check may start only when the first row is locked, or there would be nothing to wait
    // for. done is the way out if the connection could not be opened.
    while (!firstLocked && !done)
        QThread::msleep(5);
    tick(30);
    command.join();
    EXPECT_EQ(otherError, QString()) << "the command was not aborted";
    EXPECT_FALSE(test::ReadBytes(m_db->errFile()).contains("fmRV_Timer1_Timer")) << test::ReadBytes(m_db->errFile()).toStdString();
    EXPECT_EQ(f.tickCount(), 0) << "the check ran to its end";
    // The remark comes from the command and the status from the check, which waited and then
    // updated the row the command had committed. The row is in period 1 while the board shows
    // period 2, so the check reaches beyond the period on display.
    EXPECT_EQ(scalar(QStringLiteral("Select Status || '/' || Remark From TblBook Where RNo = %1").arg(first)), QStringLiteral("1/指令"));
    EXPECT_EQ(scalar(QStringLiteral("Select Status From TblBook Where RNo = %1").arg(second)), QStringLiteral("4"));
    EXPECT_EQ(dialogs().takePrompts(), QList<rv::test::Prompt>());
}

TEST_P(BoardTimer, BoardOnAnotherDateChangesNothing)
{
    addRow(QStringLiteral("B1"), 1, 1, QStringLiteral("A1"), QStringLiteral("1"), QStringLiteral("早到"), 2, 0, QStringLiteral("17:30"),
           QStringLiteral("2"), QStringLiteral("2026/03/06"));
    auto &f = open();
    // The business date stays 2026/03/05 and only the board moves to the next day. The booking is
    // on the day shown, with a time of 17:30, so it is the board's date that keeps the check from
    // marking it.
    f.DispDate(QStringLiteral("2026/03/06"), QStringLiteral("2"), QStringLiteral("晚餐"), false);
    tick(30);
    EXPECT_EQ(scalar(QStringLiteral("Select Status From TblBook")), QStringLiteral("1"));
}

// A period without live rows is checked and refreshed like any other: a booking that appears
// in it meanwhile is on the board after the next check.
TEST_P(BoardTimer, EmptyPeriodIsCheckedAndRefreshedLikeAnyOther)
{
    auto &f = open();
    tick(30);
    EXPECT_EQ(f.tickCount(), 0) << "the check ran to its end";
    // Written behind the board's back after the first check, so just the refresh at the end of the
    // next check can bring it onto the grid.
    addRow(QStringLiteral("B1"), 1, 1, QStringLiteral("A1"), QStringLiteral("2"), QStringLiteral("入座"), 2, 2);
    tick(29);
    EXPECT_EQ(cell(0, QStringLiteral("A1"), FmRV::ColName), QString()) << "written on the board's own connection";
    tick(1);
    EXPECT_EQ(f.tickCount(), 0);
    EXPECT_EQ(cell(0, QStringLiteral("A1"), FmRV::ColName), QStringLiteral("入座")) << "refreshed by the timer";
}

TEST_P(BoardTimer, SettledBillsWithAndWithoutGeneratedChecks)
{
    // A carried party (5 in both periods) and a seated one on the same order; another order open.
    addRow(QStringLiteral("C1"), 1, 1, QStringLiteral("A1"), QStringLiteral("5"), QStringLiteral("跨餐"), 2, 3, QStringLiteral("12:00"),
           QStringLiteral("1"), QStringLiteral("2026/03/05"), QStringLiteral("P001"));
    addRow(QStringLiteral("C1"), 1, 1, QStringLiteral("A1"), QStringLiteral("5"), QStringLiteral("跨餐"), 2, 3, QStringLiteral("12:00"),
           QStringLiteral("2"), QStringLiteral("2026/03/05"), QStringLiteral("P001"));
    addRow(QStringLiteral("C1"), 1, 2, QStringLiteral("A2"), QStringLiteral("2"), QStringLiteral("跨餐"), 2, 3, QStringLiteral("12:00"),
           QStringLiteral("2"), QStringLiteral("2026/03/05"), QStringLiteral("P001"));
    addRow(QStringLiteral("C2"), 2, 1, QStringLiteral("B1"), QStringLiteral("2"), QStringLiteral("未結"), 4, 4, QStringLiteral("18:00"),
           QStringLiteral("2"), QStringLiteral("2026/03/05"), QStringLiteral("P002"));
    // P001 is billed and P002 is not, going by the order's own bill time. P002 has a bill time on
    // its check alone, and the link between the two is the check number that starts with the order
    // number.
    exec(QStringLiteral("Insert Into ORDERH (OrderPID, OPDate, BillTime) Values ('P001', NULL, %1)").arg(app::QuotDate(QStringLiteral("2026/03/05 17:00"))));
    exec(QStringLiteral("Insert Into ORDERH (OrderPID, OPDate, BillTime) Values ('P002', NULL, NULL)"));
    exec(QStringLiteral("Insert Into OCHECK (CheckNo, BillTime) Values ('P002-1', %1)").arg(app::QuotDate(QStringLiteral("2026/03/05 17:30"))));
    auto &f = open();
    tick(30);
    const auto statuses = [&](const char *no) {
        QStringList s;
        auto rs = data::gCN().Open(QStringLiteral("Select Status From TblBook Where BookNo = '%1' Order by BookTerm, TblNo").arg(QLatin1String(no)));
        for (; !rs.eof(); rs.moveNext())
            s << rs.value(0);
        return s.join(QLatin1Char(','));
    };
    // In the order of period and table: the carried party's rows go from "5" to "7" in both
    // periods, and the seated row on A2 goes from "2" to "3". One billed order thus settles rows
    // of different periods and tables in one check.
    EXPECT_EQ(statuses("C1"), QStringLiteral("7,7,3"));
    EXPECT_EQ(statuses("C2"), QStringLiteral("2")) << "order P002 is not billed";

    // The option changes where the bill time is looked up. The data stays as it was, so the new
    // status of C2 comes from the option alone.
    setOption("chkGenCheck", true);
    tick(30);
    EXPECT_EQ(statuses("C2"), QStringLiteral("3")) << "with generated checks the check's bill time counts";
    EXPECT_EQ(grid(1).CellBackColor(1, 1), f.statusColor(QStringLiteral("3")));
}

TEST_P(BoardTimer, GuestTotalsCountOrdersAndPartiesWithoutOrders)
{
    // Two parties: T1 booked for 6 with nobody seated and no order, T2 booked for 4 with 5 seated
    // and an order. Booked guests are therefore 6 + 4 = 10.
    addRow(QStringLiteral("T1"), 1, 1, QStringLiteral("A1"), QStringLiteral("1"), QStringLiteral("未到"), 6, 0);
    addRow(QStringLiteral("T2"), 2, 1, QStringLiteral("B1"), QStringLiteral("2"), QStringLiteral("入座"), 4, 5, QStringLiteral("18:00"),
           QStringLiteral("2"), QStringLiteral("2026/03/05"), QStringLiteral("P010"));
    exec(QStringLiteral("Insert Into ORDERI (OrderPID, SeqNo, ItemName, Qty, RefKPType, OPDate) Values ('P010', 1, '成人', 3, 'A', NULL)"));
    exec(QStringLiteral("Insert Into ORDERI (OrderPID, SeqNo, ItemName, Qty, RefKPType, OPDate) Values ('P010', 2, '兒童', 2, 'A', NULL)"));
    // An item of another RefKPType. Guests on the order are the two "A" lines, 3 + 2 = 5; counting
    // this line as well would give 9.
    exec(QStringLiteral("Insert Into ORDERI (OrderPID, SeqNo, ItemName, Qty, RefKPType, OPDate) Values ('P010', 3, '可樂', 4, 'B', NULL)"));
    auto &f = open();
    f.tabPage().setCurrentIndex(2);
    EXPECT_EQ(f.totalText(QStringLiteral("txtTotalTblSeat")), QString::number(f.totalSeats()));
    EXPECT_EQ(f.totalText(QStringLiteral("txtTotalBookCust")), QStringLiteral("10"));
    EXPECT_EQ(f.totalText(QStringLiteral("txtTotalCust")), QStringLiteral("5"));
    EXPECT_EQ(f.totalText(QStringLiteral("txtTotalBookNotSeat")), QStringLiteral("6")) << "a party without orders";
    EXPECT_EQ(f.totalText(QStringLiteral("txtTotalSeatCust")), QStringLiteral("5"));
    EXPECT_EQ(f.totalText(QStringLiteral("txtTotalDayCust")), QStringLiteral("5"));
    // A heading row and the two guest items; the drink is left out. The list does not follow
    // SeqNo: the item numbered 2 comes first, and the quantity 3 in the second row belongs to the
    // item numbered 1.
    ASSERT_EQ(f.fgCustList().Rows(), 3);
    EXPECT_EQ(f.fgCustList().TextMatrix(1, 0), QStringLiteral("兒童"));
    EXPECT_EQ(f.fgCustList().TextMatrix(2, 1), QStringLiteral("3"));
}

// Parties that left, and rows the board ignores, keep their status when their bill is settled:
// as "3" they would come back onto the board.
TEST_P(BoardTimer, SettledBillLeavesPartiesThatLeftAlone)
{
    // Three rows on the same billed order, with status "2", none and "6". As the order is the
    // same, the status alone decides which of them the settlement may turn into "3".
    addRow(QStringLiteral("L1"), 1, 1, QStringLiteral("A1"), QStringLiteral("2"), QStringLiteral("還在"), 2, 2, QStringLiteral("18:00"),
           QStringLiteral("2"), QStringLiteral("2026/03/05"), QStringLiteral("P005"));
    addRow(QStringLiteral("L1"), 1, 2, QStringLiteral("A2"), QString(), QStringLiteral("走了"), 2, 2, QStringLiteral("18:00"),
           QStringLiteral("2"), QStringLiteral("2026/03/05"), QStringLiteral("P005"));
    addRow(QStringLiteral("L1"), 1, 3, QStringLiteral("A3"), QStringLiteral("6"), QStringLiteral("不理"), 2, 2, QStringLiteral("18:00"),
           QStringLiteral("2"), QStringLiteral("2026/03/05"), QStringLiteral("P005"));
    exec(QStringLiteral("Insert Into ORDERH (OrderPID, OPDate, BillTime) Values ('P005', NULL, %1)").arg(app::QuotDate(QStringLiteral("2026/03/05 17:00"))));
    open();
    tick(30);
    const auto st = [&](const char *tbl) {
        return scalar(QStringLiteral("Select Status From TblBook Where TblName = '%1'").arg(QLatin1String(tbl)));
    };
    EXPECT_EQ(st("A1"), QStringLiteral("3"));
    EXPECT_EQ(st("A2"), QString());
    EXPECT_EQ(st("A3"), QStringLiteral("6"));
    EXPECT_EQ(cell(0, QStringLiteral("A2"), FmRV::ColBookNo), QString()) << "the party that left stays off the board";
    EXPECT_EQ(cell(0, QStringLiteral("A3"), FmRV::ColBookNo), QString());
}

INSTANTIATE_TEST_SUITE_P(Db, BoardTimer, ::testing::ValuesIn(rv::test::DatabaseKinds()));

// ---- the board under the operator's mouse -------------------------------------------------------

// The board on the screen at 1024x768, driven with real mouse events.
class BoardMouse : public BoardTest {
protected:
    FmRV &show()
    {
        auto &f = open();
        // Laid out at the workstation's screen size, whatever the test screen's size.
        f.setAttribute(Qt::WA_DontShowOnScreen);
        // Takes the form out of a maximized or full-screen state, in which the size set below
        // would not hold.
        f.setWindowState(Qt::WindowNoState);
        f.show();
        f.setGeometry(0, 0, 1024, 768);
        // Lets the pending show, resize and layout events run. Until then the grids do not have
        // their final geometry, and the cell positions computed by at() would miss their tables.
        QCoreApplication::processEvents();
        // A larger minimum size of the form would show up here. It is EXPECT and not ASSERT
        // because the fatal form needs a function that returns void.
        EXPECT_EQ(f.size(), QSize(1024, 768));
        return f;
    }
    // Gives the centre of the table's name cell. visualRect() answers in the viewport's
    // coordinates, so the point has to go with events sent to viewport(g), not to the grid itself.
    QPoint at(int g, const QString &tblName)
    {
        return grid(g).visualRect(grid(g).model()->index(rowOf(g, tblName), board::FmRV::ColTblName)).center();
    }
    QWidget *viewport(int g) { return grid(g).viewport(); }
    void click(int g, const QString &tblName) { QTest::mouseClick(viewport(g), Qt::LeftButton, {}, at(g, tblName)); }
    // Qt delivers a double-click as an ordinary press and release followed by the double-click
    // event. Sending both makes the board's click handling run first, as it does under a real
    // mouse.
    void doubleClick(int g, const QString &tblName)
    {
        QTest::mouseClick(viewport(g), Qt::LeftButton, {}, at(g, tblName));
        QTest::mouseDClick(viewport(g), Qt::LeftButton, {}, at(g, tblName));
    }
    void press(const char *button) { QTest::mouseClick(form().findChild<QPushButton *>(QLatin1String(button)), Qt::LeftButton); }
    QStringList selected()
    {
        QStringList out;
        for (const auto &[g, r] : form().selectedTables())
            out << grid(g).TextMatrix(r, board::FmRV::ColTblName);
        return out;
    }
    // Reads the stored rows and not the grid, so it shows what a command has booked, whatever the
    // board displays.
    QStringList bookedTables(const QString &name)
    {
        QStringList out;
        auto rs = data::gCN().Open(QStringLiteral("Select TblName From TblBook Where CustName = '") + name
                                   + QStringLiteral("' Order by TblName"));
        for (; !rs.eof(); rs.moveNext())
            out << rs.value(0);
        return out;
    }
    // The values the seat dialog hands back when the operator confirms. The time is four digits
    // without a colon, unlike the stored times in the rows above.
    static booking::SeatValues guest(const QString &name)
    {
        booking::SeatValues v;
        v.pvCustName = name;
        v.pvBookTime = QStringLiteral("1900");
        v.pvBookCust = QStringLiteral("2");
        return v;
    }
};

// A right-button press drags the table under the mouse, whichever table was clicked before.
TEST_P(BoardMouse, RightButtonDragsTheTableUnderTheMouse)
{
    addRow(QStringLiteral("20260305-001"), 1, 1, QStringLiteral("A1"), QStringLiteral("1"), QStringLiteral("王小明"), 4, 0);
    addRow(QStringLiteral("20260305-002"), 1, 2, QStringLiteral("A2"), QStringLiteral("1"), QStringLiteral("李大同"), 4, 0);
    auto &f = show();
    // Makes A1 the current table first. A drag that took the current row instead of the one under
    // the mouse would then carry A1 and be found out.
    click(0, QStringLiteral("A1"));
    ASSERT_EQ(grid(0).Row(), rowOf(0, QStringLiteral("A1")));

    // The press starts the drag; what it carries is dropped onto C1 as the platform would.
    int dragged = -1;
    QObject::connect(&grid(0), &data::FlexGrid::OLEStartDrag, &f, [&](int row) { dragged = row; });
    QTest::mousePress(viewport(0), Qt::RightButton, {}, at(0, QStringLiteral("A2")));
    ASSERT_EQ(dragged, rowOf(0, QStringLiteral("A2")));
    EXPECT_EQ(f.currentArea(), 0);
    EXPECT_EQ(grid(0).Row(), rowOf(0, QStringLiteral("A2"))) << "the dragged table is the current one";
    // The events below keep a bare pointer to this data and do not own it, so it has to outlive
    // the enter, move and drop events.
    std::unique_ptr<QMimeData> data(grid(0).dragData(dragged));
    const QPoint c1 = at(2, QStringLiteral("C1"));
    QDragEnterEvent enter(c1, Qt::MoveAction, data.get(), Qt::RightButton, {});
    QApplication::sendEvent(viewport(2), &enter);
    QDragMoveEvent move(c1, Qt::MoveAction, data.get(), Qt::RightButton, {});
    QApplication::sendEvent(viewport(2), &move);
    // A platform delivers a drop only where the last move was accepted. Sending the drop by hand
    // would skip that rule, so it is checked here first.
    ASSERT_TRUE(move.isAccepted());
    QDropEvent drop(QPointF(c1), Qt::MoveAction, data.get(), Qt::RightButton, {});
    // Queued beforehand, because the drop asks its question while sendEvent() is still running.
    // The answer 0 declines, and the selection has to be gone even so.
    dialogs().answer(0);
    QApplication::sendEvent(viewport(2), &drop);
    EXPECT_EQ(dialogs().takePrompts(), QList<Prompt>{SureQuestion(QStringLiteral("要將A2換到C1嗎?"), app::kProgramTitle)});
    EXPECT_EQ(f.currentArea(), -1);
}

// After every command, done, refused or cancelled, no table stays selected; a double-click books
// the table double-clicked, and only the tables the operator chose since.
TEST_P(BoardMouse, CommandsLeaveNoSelectionAndADoubleClickBooksItsTable)
{
    addRow(QStringLiteral("20260305-001"), 1, 1, QStringLiteral("A1"), QStringLiteral("1"), QStringLiteral("王小明"), 4, 0);
    auto &f = show();
    auto &seat = FakeSeat::instance();
    struct Case {
        const char *name;
        std::function<void()> command;   // run with A2 (and maybe A1) selected
        QList<Prompt> prompts;
    };
    // The command runs with A2, a free table, already selected. The refused booking adds the
    // occupied A1 to it; the last two commands are refused because A2 carries no booking.
    const std::vector<Case> cases{
        {"booking cancelled", [&] { seat.cancel(); press("cmdBook"); }, {}},
        {"booking refused", [&] { click(0, QStringLiteral("A1")); press("cmdBook"); },
         {MsgNotice(QStringLiteral("所選擇的桌子，並非空桌"))}},
        {"cancel refused", [&] { press("cmdCancelBook"); }, {MsgNotice(QStringLiteral("未訂位"))}},
        {"change tables refused", [&] { press("cmdChangeTbl"); }, {MsgNotice(QStringLiteral("此為空桌"))}},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        click(0, QStringLiteral("A2"));
        ASSERT_EQ(selected(), QStringList{QStringLiteral("A2")});
        c.command();
        // This command did open the seat dialog. Its opening is taken here, or the count of 1
        // expected after the double-click would be 2. The std::string makes the comparison one of
        // text, not of pointers.
        if (c.name == std::string("booking cancelled"))
            seat.takeOpenings();
        EXPECT_EQ(dialogs().takePrompts(), c.prompts);
        EXPECT_EQ(selected(), QStringList()) << "the command's selection is gone";
        EXPECT_EQ(f.currentArea(), -1);

        // A new customer name in each round, so that bookedTables() finds this round's booking and
        // no other.
        const QString name = QStringLiteral("客%1").arg(++n);
        seat.confirm(guest(name));
        // B1 is in another area than A2. If A2 were still selected, the dialog's table list and
        // the stored booking would contain it next to B1.
        doubleClick(1, QStringLiteral("B1"));
        const auto openings = seat.takeOpenings();
        ASSERT_EQ(openings.size(), 1);
        EXPECT_EQ(openings.at(0).tblList, QStringLiteral("B1 "));
        EXPECT_EQ(bookedTables(name), QStringList{QStringLiteral("B1")});
        // Frees B1 again for the next round. The row is deleted directly in the database, so the
        // board has to reload before it sees the table as free.
        exec(QStringLiteral("Delete From TblBook Where CustName = '") + name + QLatin1Char('\''));
        f.QryData();
    }

    // A table clicked once and then double-clicked is booked: the double-click's first press
    // must not take it out again.
    click(2, QStringLiteral("C1"));
    // Waits out the double-click interval, so that the click above stands as a separate one and
    // has left C1 selected when the double-click begins.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    seat.confirm(guest(QStringLiteral("再點")));
    doubleClick(2, QStringLiteral("C1"));
    ASSERT_EQ(seat.takeOpenings().size(), 1);
    EXPECT_EQ(bookedTables(QStringLiteral("再點")), QStringList{QStringLiteral("C1")});
    EXPECT_EQ(selected(), QStringList());
}

// The status strip shows what a click found; a command or a period change leaves no stale text.
TEST_P(BoardMouse, StatusStripClearsAfterACommandAndAPeriodChange)
{
    addRow(QStringLiteral("20260305-001"), 1, 1, QStringLiteral("A1"), QStringLiteral("1"), QStringLiteral("王小明"), 4, 0);
    auto &f = show();
    // The message has no seated part here, as the party has not arrived; a seated booking shows
    // its seated figure as well.
    const QString shown = QStringLiteral("王小明     TEL:0912345678     訂位:4");
    click(0, QStringLiteral("A1"));
    ASSERT_EQ(f.elaMsg().Caption(), shown);
    dialogs().answer(0);
    press("cmdCancelBook");
    EXPECT_EQ(dialogs().takePrompts(), QList<Prompt>{SureQuestion(QStringLiteral("要取消 王小明 的訂位(A1)嗎?"))});
    EXPECT_EQ(f.elaMsg().Caption(), QString()) << "after a cancelled command";

    // A second click on the same table normally clears the message. The text appears again only if
    // the command also made the board forget which table was clicked last.
    click(0, QStringLiteral("A1"));
    EXPECT_EQ(f.elaMsg().Caption(), shown) << "the same table clicked after the command shows its message again";
    // The picker's choice is queued before the button is pressed. It moves the board to period 1
    // of the same day, where the message about the evening booking no longer applies.
    test::FakeDatePickers::instance().choosePeriod(QStringLiteral("2026/03/05"), QStringLiteral("1"), QStringLiteral("午餐"), false);
    press("cmdQry");
    test::FakeDatePickers::instance().takePrompts();
    EXPECT_EQ(f.elaMsg().Caption(), QString()) << "after a period change";
}

// At 1024x768 every area shows its name above its grid, names of five characters and every table
// name whole, and the figures and times beside them.
TEST_P(BoardMouse, NamesAndTablesWholeAt1024x768)
{
    addTable(2, 2, QStringLiteral("牡丹廳"), 20, QString());
    addRow(QStringLiteral("20260305-001"), 1, 1, QStringLiteral("A1"), QStringLiteral("2"), QStringLiteral("歐陽小明明"), 12, 10,
           QStringLiteral("18:30"), QStringLiteral("2"), QStringLiteral("2026/03/05"), QString(), QStringLiteral("Y"));
    // The statement has no condition and runs while the table holds one row, so just the first
    // booking gets a seating time. The bookings added below stay without one.
    exec(QStringLiteral("Update TblBook Set SeatTime = '18:45'"));
    addRow(QStringLiteral("20260305-002"), 2, 2, QStringLiteral("牡丹廳"), QStringLiteral("1"), QStringLiteral("司馬大中華"), 20, 0);
    addRow(QStringLiteral("20260305-003"), 4, 1, QStringLiteral("D1"), QStringLiteral("1"), QStringLiteral("上官婉兒兒"), 2, 0);
    // A long area: its grid scrolls, and the scroll bar must not cover a column.
    for (int i = 2; i <= 30; ++i)
        addTable(4, i, QStringLiteral("D%1").arg(i), 4, QString());
    auto &f = show();
    const QStringList areas{QStringLiteral("大廳"), QStringLiteral("包廂"), QStringLiteral("露台"), QStringLiteral("二樓")};
    for (int g = 0; g < 4; ++g) {
        SCOPED_TRACE(g);
        const data::FlexGrid &grid = this->grid(g);
        auto *label = f.findChild<QLabel *>(QStringLiteral("lblArea_%1").arg(g));
        ASSERT_NE(label, nullptr);
        EXPECT_TRUE(label->isVisible());
        EXPECT_EQ(label->text(), areas.at(g));
        // Both edges are mapped into the form's coordinates, since label and grid may have
        // different parents. The label's height is the first line below it, so touching the grid
        // is allowed.
        EXPECT_LE(label->mapTo(&f, QPoint(0, label->height())).y(), grid.mapTo(&f, QPoint(0, 0)).y()) << "above its grid";
        EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()));

        // The room a cell needs beside its text: the style's focus margin plus one pixel on both
        // sides, and one pixel for the grid line. A focus margin of 2 gives 2 * (2 + 1) + 1 = 7.
        const int margin = 2 * (grid.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &grid) + 1) + 1;
        int used = 0;
        for (int c = 0; c < FmRV::ColCustTotal; ++c)
            used += grid.columnWidth(c);
        // The viewport's width leaves out a vertical scroll bar, so in the last area with its 30
        // tables the columns have to fit beside the bar.
        EXPECT_LE(used, grid.viewport()->width()) << "every shown column inside the grid";
        for (int c = FmRV::ColName; c <= FmRV::ColSeatTime; ++c)
            for (int r = 0; r < grid.Rows(); ++r) {
                const QString text = grid.TextMatrix(r, c);
                EXPECT_GE(grid.columnWidth(c), grid.fontMetrics().horizontalAdvance(text) + margin)
                    << "column " << c << " cuts " << text.toStdString();
            }
        // Checked apart from the texts on show, so an area without bookings, such as the third,
        // must keep the same room for a name that arrives later.
        EXPECT_GE(grid.columnWidth(FmRV::ColName), grid.fontMetrics().horizontalAdvance(QStringLiteral("五個字名字")) + margin)
            << "room for five characters";
    }
}

INSTANTIATE_TEST_SUITE_P(Db, BoardMouse, ::testing::ValuesIn(rv::test::DatabaseKinds()));

} // namespace
