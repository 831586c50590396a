/*
 * Tests two booking forms: the month calendar FrmFgDate, and FmSelectTime, which asks for a
 * business date, a meal period and whether the day is a holiday. The calendar tests need no
 * database and read the form's grid and texts directly. The period tests run once per database
 * kind against a scratch database holding just the xxCODE table. A typical test sets the clock or
 * business date, calls prepare, shows the form, drives its widgets and then reads answer. Clock,
 * business date and board settings are shared beyond a single form, so they must be set before
 * prepare and are cleaned up in TearDown. Fake pickers and dialogs stand in for the nested
 * windows, and their answers are queued before the action that opens them.
 */
#include "app/shared_values.h"
#include "widgets/window_helpers.h"
#include "booking/date_picker_form.h"
#include "data/connection.h"
#include "widgets/grid.h"
#include "platform/clock.h"
#include "support/fake_date_picker.h"
#include "support/fake_picker.h"
#include "support/scratch_db.h"
#include "support/test_util.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace rv;
using rv::booking::FmSelectTime;
using rv::booking::FrmFgDate;

namespace {

class CalendarTest : public rv::test::RvTest {
protected:
    // The clock override outlives the test that sets it, so it is undone here; otherwise a later
    // test would run on the pinned date.
    void TearDown() override
    {
        platform::Clock::reset();
        RvTest::TearDown();
    }
};

// Where a day number stands in the grid: (row, column), or (-1, -1).
QPair<int, int> cellOf(data::FlexGrid *g, int day)
{
    // Row 0 holds the weekday heads, so the scan starts below it. The whole cell text is compared,
    // so 1 does not match 11.
    for (int r = 1; r < g->Rows(); ++r)
        for (int c = 0; c < g->Cols(); ++c)
            if (g->TextMatrix(r, c) == QString::number(day))
                return {r, c};
    return {-1, -1};
}

TEST_F(CalendarTest, MonthDrawingFirstColumnWeekRowsAndRowHeights)
{
    // firstCol is the column of the 1st, with Sunday as 0. lastRow is the week row holding the
    // last day, and rowsSharing is how many week rows divide the visible height. February 2026
    // starts on a Sunday and fills exactly 4 rows, yet 5 share the height, so five is the least
    // expected here.
    struct Case { QDate d; int firstCol; int lastDay; int lastRow; int rowsSharing; QString title; };
    const QList<Case> cases = {
        {QDate(2026, 2, 10), 0, 28, 4, 5, QStringLiteral("2026年 2月")},
        {QDate(2026, 5, 31), 5, 31, 6, 6, QStringLiteral("2026年 5月")},
        {QDate(2026, 8, 1), 6, 31, 6, 6, QStringLiteral("2026年 8月")},
    };
    // One form is redrawn for all the cases, so leftovers show up: a 1 still standing at (1, 0)
    // from February would be found before May's 1 at (1, 5).
    FrmFgDate cal;
    cal.show();
    data::FlexGrid *g = cal.grid();
    const QStringList heads = {"週日", "週一", "週二", "週三", "週四", "週五", "週六"};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        cal.drawMonth(c.d);
        for (int col = 0; col < 7; ++col)
            EXPECT_EQ(g->TextMatrix(0, col), heads.at(col));
        EXPECT_EQ(cellOf(g, 1), qMakePair(1, c.firstCol));
        // Columns wrap after Saturday. For May 2026, (5 + 31 - 1) % 7 = 0, so the 31st stands
        // under Sunday, in row 6.
        EXPECT_EQ(cellOf(g, c.lastDay), qMakePair(c.lastRow, (c.firstCol + c.lastDay - 1) % 7));
        EXPECT_EQ(cellOf(g, c.lastDay + 1), qMakePair(-1, -1));
        EXPECT_EQ(cal.title(), c.title);
        EXPECT_EQ(cal.shownMonth(), c.d.toString(QStringLiteral("yyyy/MM")));
        EXPECT_EQ(cal.dateText(), c.d.toString(QStringLiteral("yyyy/MM/dd")));
        EXPECT_EQ(g->Row(), cellOf(g, c.d.day()).first);
        EXPECT_EQ(g->Col(), cellOf(g, c.d.day()).second);

        // The week rows are equal and the shared ones fill the grid below the head row exactly
        // (within the rounding of each row to whole pixels).
        const int head = g->twipsToPxY(g->RowHeight(0));
        const int week = g->rowHeight(1);
        // The sixth row keeps the common height even when five rows share the grid, as in
        // February; it then lies below the visible part.
        for (int r = 2; r <= 6; ++r)
            EXPECT_EQ(g->rowHeight(r), week) << "row " << r;
        // Rounding can cost up to a pixel per row, so the tolerance is the number of rows. The
        // column widths below get 7 for the same reason.
        EXPECT_NEAR(head + c.rowsSharing * week, g->height(), c.rowsSharing);
        for (int col = 0; col < 7; ++col)
            EXPECT_NEAR(g->columnWidth(col) * 7, g->width(), 7);
    }
}

TEST_F(CalendarTest, ArrowsKeepTheDayOfMonthWhereTheMonthHasIt)
{
    FrmFgDate cal;
    cal.drawMonth(QDate(2026, 1, 31));
    cal.nextMonth();
    EXPECT_EQ(cal.dateText(), QStringLiteral("2026/02/28"));
    EXPECT_EQ(cal.shownMonth(), QStringLiteral("2026/02"));
    // Going back starts from the 28th that February forced, not from the 31st chosen at first: the
    // day once shortened is not remembered.
    cal.prevMonth();
    EXPECT_EQ(cal.dateText(), QStringLiteral("2026/01/28"));
    cal.drawMonth(QDate(2026, 1, 15));
    // The step back from January must also change the year.
    cal.prevMonth();
    EXPECT_EQ(cal.dateText(), QStringLiteral("2025/12/15"));
    EXPECT_EQ(cal.title(), QStringLiteral("2025年 12月"));
}

TEST_F(CalendarTest, ClickingADayPicksItAndOtherCellsDoNothing)
{
    FrmFgDate cal;
    cal.prepare(QStringLiteral("2026/02/10"));
    cal.show();
    // February 2026 ends in row 4, so (5, 3) holds no day. The other cell tried, (0, 2), is a
    // weekday head.
    const auto empty = qMakePair(5, 3);   // after the 28th
    for (const auto &cell : {qMakePair(0, 2), empty}) {
        cal.clickCell(cell.first, cell.second);
        EXPECT_TRUE(cal.isVisible());
    }
    const auto nine = cellOf(cal.grid(), 9);
    // A real click goes to the viewport, since that is where an item view receives its mouse
    // events. This covers the signal wiring that the direct clickCell calls above bypass.
    QTest::mouseClick(cal.grid()->viewport(), Qt::LeftButton, {},
                      cal.grid()->visualRect(cal.grid()->model()->index(nine.first, nine.second)).center());
    EXPECT_FALSE(cal.isVisible());
    EXPECT_TRUE(cal.answer());
    EXPECT_EQ(cal.DATEPICKED(), QDate(2026, 2, 9));
    EXPECT_EQ(cal.dateText(), QStringLiteral("2026/02/09"));

    // The same form has just answered true, so this also shows that leaving by cmdExit does not
    // hand out the earlier pick's answer.
    cal.prepare(QStringLiteral("2026/02/10"));
    cal.show();
    cal.findChild<QPushButton *>(QStringLiteral("cmdExit"))->click();
    EXPECT_FALSE(cal.isVisible());
    EXPECT_FALSE(cal.answer());
}

TEST_F(CalendarTest, RemembersTheLastMonthWhenNoStartDateIsGiven)
{
    platform::Clock::set(QDateTime(QDate(2026, 3, 10), QTime(12, 0)));
    FrmFgDate cal;
    // The steps run in order on one form, and each depends on the month the one before left. No
    // start value means the remembered month, while a text that is no date falls back to the
    // clock's month, even though August was the last one shown.
    struct Step { std::optional<QString> start; QString month; };
    const QList<Step> steps = {
        {std::nullopt, QStringLiteral("2026/03")},                  // first opening: this month
        {QStringLiteral("2026/08/05"), QStringLiteral("2026/08")},
        {std::nullopt, QStringLiteral("2026/08")},
        {QStringLiteral("not a date"), QStringLiteral("2026/03")},  // today's month
    };
    for (const Step &s : steps) {
        cal.prepare(s.start);
        EXPECT_EQ(cal.shownMonth(), s.month);
    }
    // Moving with the arrows changes the remembered month too: from 2026/03 to 2026/04, which the
    // next opening without a start date keeps.
    cal.nextMonth();
    cal.prepare(std::nullopt);
    EXPECT_EQ(cal.shownMonth(), QStringLiteral("2026/04"));
}

// ---- fmSelectTime ----------------------------------------------------------------------------

class SelectTimeTest : public rv::test::RvTest, public ::testing::WithParamInterface<std::string> {
protected:
    // The connection must be open before the table is made, and the business date and clock must
    // stand before a test calls prepare, which reads them.
    void SetUp() override
    {
        m_db = std::make_unique<rv::test::ScratchDatabase>(GetParam());
        m_db->open(data::gCN());
        data::gCN().Execute(QStringLiteral("CREATE TABLE xxCODE (CodeType varchar(10), Code varchar(10), Dscp varchar(20))"));
        app::G().gsOPDate = QStringLiteral("2026/02/12");   // a Thursday
        // Lunch time: the period the hour suggests is the first one.
        platform::Clock::set(QDateTime(QDate(2026, 2, 12), QTime(11, 0)));
    }
    // The connection is closed while the scratch database still exists, because m_db is released
    // only with the fixture, after TearDown. The clock, shared values and board settings would
    // otherwise carry over into the next test.
    void TearDown() override
    {
        data::gCN().close();
        platform::Clock::reset();
        app::SharedValues::reset();
        booking::DeleteBoardSetting(QString());
        RvTest::TearDown();
    }
    // Takes a flat list of code, name, code, name; a code without a name at the end is ignored.
    void addPeriods(const QStringList &codesAndNames)
    {
        for (int i = 0; i + 1 < codesAndNames.size(); i += 2)
            data::gCN().Execute(QStringLiteral("INSERT INTO xxCODE VALUES ('RVTerm', '%1', '%2')")
                                    .arg(codesAndNames.at(i), codesAndNames.at(i + 1)));
        // A row of another CodeType, which must not turn up among the periods. The rows expected
        // from the code list further down would show it.
        data::gCN().Execute(QStringLiteral("INSERT INTO xxCODE VALUES ('Other', '0', '別的')"));
    }
    QLineEdit *edit(FmSelectTime &f, const char *name) { return f.findChild<QLineEdit *>(QString::fromLatin1(name)); }
    QCheckBox *holiday(FmSelectTime &f) { return f.findChild<QCheckBox *>(QStringLiteral("chkHoliday")); }

    std::unique_ptr<rv::test::ScratchDatabase> m_db;
};

TEST_P(SelectTimeTest, EnterTodayTakesThePeriodOfTheHour)
{
    // The period changes at 16:00 sharp: 15:59 still gives code 1, 16:00 gives code 2. The dinner
    // row is inserted first, so the order of insertion cannot account for the lunch result. With a
    // single period, that one is taken at either hour.
    struct Case { QTime at; QStringList periods; QString code; QString name; };
    const QList<Case> cases = {
        {QTime(15, 59), {"2", "晚餐", "1", "午餐"}, "1", "午餐"},
        {QTime(16, 0), {"2", "晚餐", "1", "午餐"}, "2", "晚餐"},
        {QTime(15, 59), {"1", "全日"}, "1", "全日"},
        {QTime(16, 0), {"1", "全日"}, "1", "全日"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.at.toString().toStdString() + " " + c.periods.join(',').toStdString());
        // The cases share one table, so the previous case's periods have to go first.
        data::gCN().Execute(QStringLiteral("DELETE FROM xxCODE"));
        addPeriods(c.periods);
        platform::Clock::set(QDateTime(QDate(2026, 2, 12), c.at));
        FmSelectTime form;
        // In automatic mode prepare returns true when it has settled the answer itself, and the
        // form is not shown.
        EXPECT_TRUE(form.prepare(true));
        EXPECT_FALSE(form.isVisible());
        QString date, term, name;
        // Starts as true so that the false expected below proves that answer wrote it; 2026/02/12
        // is an ordinary Thursday.
        bool hol = true;
        ASSERT_TRUE(form.answer(date, term, name, hol));
        EXPECT_EQ(date, QStringLiteral("2026/02/12"));
        EXPECT_EQ(term, c.code);
        EXPECT_EQ(name, c.name);
        EXPECT_FALSE(hol);
    }
}

TEST_P(SelectTimeTest, OpensOnTheBusinessDateAndFirstPeriodAndAnswersOnlyWhenConfirmed)
{
    addPeriods({"1", "午餐", "2", "晚餐"});
    FmSelectTime form;
    // The period the hour suggests is proposed, as the automatic mode takes it.
    platform::Clock::set(QDateTime(QDate(2026, 2, 12), QTime(20, 0)));
    EXPECT_FALSE(form.prepare(false));
    EXPECT_EQ(edit(form, "txtTerm")->text(), QStringLiteral("晚餐"));
    // The same form is prepared again at another hour: the proposal follows the clock at each
    // prepare, so dinner at 20:00 becomes lunch at 11:00.
    platform::Clock::set(QDateTime(QDate(2026, 2, 12), QTime(11, 0)));
    EXPECT_FALSE(form.prepare(false));
    form.show();
    EXPECT_EQ(edit(form, "txtDate")->text(), QStringLiteral("2026/02/12"));
    EXPECT_EQ(edit(form, "txtTerm")->text(), QStringLiteral("午餐"));
    // A marker value: after a cancel, answer must return false and leave the caller's date as it
    // was.
    QString date = QStringLiteral("keep"), term, name;
    bool hol = false;
    form.findChild<QPushButton *>(QStringLiteral("cmdCancel"))->click();
    EXPECT_FALSE(form.answer(date, term, name, hol));
    EXPECT_EQ(date, QStringLiteral("keep"));

    form.prepare(false);
    form.show();
    form.findChild<QPushButton *>(QStringLiteral("cmdOK"))->click();
    EXPECT_FALSE(form.isVisible());
    ASSERT_TRUE(form.answer(date, term, name, hol));
    EXPECT_EQ(date + term + name, QStringLiteral("2026/02/12") + "1" + "午餐");
}

TEST_P(SelectTimeTest, EnterInAFieldConfirmsAndEscCancels)
{
    addPeriods({"1", "午餐", "2", "晚餐"});
    FmSelectTime form;
    for (const char *field : {"txtDate", "txtTerm"}) {
        SCOPED_TRACE(field);
        form.prepare(false);
        form.show();
        form.activateWindow();
        edit(form, field)->setFocus();
        // Focus can arrive some time after setFocus, once the window is active. Without the wait
        // the key could go to another widget, or to none.
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == edit(form, field); }));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_FALSE(form.isVisible());
        QString date, term, name;
        bool hol = false;
        EXPECT_TRUE(form.answer(date, term, name, hol));
        EXPECT_EQ(term, QStringLiteral("1"));
    }
    form.prepare(false);
    form.show();
    form.activateWindow();
    edit(form, "txtDate")->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == edit(form, "txtDate"); }));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
    QString date, term, name;
    bool hol = false;
    EXPECT_FALSE(form.answer(date, term, name, hol));

    // Enter on a button the focus was walked to presses that button, not the default one.
    for (const char *button : {"cmdCancel", "cmdOK"}) {
        SCOPED_TRACE(button);
        form.prepare(false);
        form.show();
        form.activateWindow();
        edit(form, "txtDate")->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == edit(form, "txtDate"); }));
        auto *target = form.findChild<QPushButton *>(QLatin1String(button));
        // Tab is pressed at most 8 times, so a button that cannot be reached fails the assertion
        // below instead of looping forever.
        for (int i = 0; i < 8 && QApplication::focusWidget() != target; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), target);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_FALSE(form.isVisible());
        EXPECT_EQ(form.answer(date, term, name, hol), QLatin1String(button) == QLatin1String("cmdOK"));
    }
}

TEST_P(SelectTimeTest, ConfirmRefusesAMissingDateOrPeriod)
{
    // With no period rows the period field stays empty, while the date is filled from the business
    // date. The first click is therefore refused for the period.
    FmSelectTime form;   // no periods at all
    form.prepare(false);
    form.show();
    auto *ok = form.findChild<QPushButton *>(QStringLiteral("cmdOK"));
    ok->click();
    EXPECT_TRUE(form.isVisible());
    // Month 13 is no date. The period is still missing as well, yet this click brings only the
    // date notice, so the date is checked first and one notice is given per click.
    edit(form, "txtDate")->setText(QStringLiteral("2026/13/45"));
    ok->click();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(dialogs().takePrompts(), (QList<rv::test::Prompt>{rv::test::MsgNotice(QStringLiteral("請選擇一個時段")),
                                                                rv::test::MsgNotice(QStringLiteral("請選擇一個日期"))}));
    form.hide();
}

TEST_P(SelectTimeTest, HolidayBoxKeepsTheHolidayCalendar)
{
    addPeriods({"1", "午餐"});
    // Must be changed before prepare, which takes the date from here, ticks the box for a Saturday
    // and stores Y under that date without a click.
    app::G().gsOPDate = QStringLiteral("2026/02/14");   // a Saturday
    FmSelectTime form;
    form.prepare(false);
    form.show();
    EXPECT_TRUE(holiday(form)->isChecked());
    EXPECT_EQ(booking::BoardSetting(QStringLiteral("2026/02/14")), QStringLiteral("Y"));
    holiday(form)->click();
    // Unticking empties the stored setting rather than writing another value.
    EXPECT_EQ(booking::BoardSetting(QStringLiteral("2026/02/14")), QString());

    // A weekday ticked by hand is a holiday the next time too.
    app::G().gsOPDate = QStringLiteral("2026/02/16");
    form.prepare(false);
    EXPECT_FALSE(holiday(form)->isChecked());
    holiday(form)->click();
    EXPECT_EQ(booking::BoardSetting(QStringLiteral("2026/02/16")), QStringLiteral("Y"));
    // A second form has none of the first one's state, so its tick can come only from the stored
    // setting; 2026/02/16 is a Monday and would not be ticked by itself.
    FmSelectTime again;
    again.prepare(false);
    EXPECT_TRUE(holiday(again)->isChecked());
    form.hide();
}

TEST_P(SelectTimeTest, DoubleClickOnTheDateOpensTheCalendar)
{
    addPeriods({"1", "午餐"});
    auto &pickers = rv::test::FakeDatePickers::instance();
    FmSelectTime form;
    form.prepare(false);
    form.show();
    // The answer is queued first because the double click opens the calendar and takes its result
    // at once. A Saturday is used so that the holiday box has to follow the new date.
    pickers.pickDate(QDate(2026, 2, 21));   // a Saturday
    QTest::mouseDClick(edit(form, "txtDate"), Qt::LeftButton);
    EXPECT_EQ(edit(form, "txtDate")->text(), QStringLiteral("2026/02/21"));
    EXPECT_TRUE(holiday(form)->isChecked());
    EXPECT_EQ(booking::BoardSetting(QStringLiteral("BookDate")), QStringLiteral("2026/02/21"));

    // A cancelled calendar keeps the date already there, unlike a cancelled period pick, which
    // empties its field. The fake records both openings, the cancelled one included.
    pickers.cancelDate();
    form.dateDoubleClicked();
    EXPECT_EQ(edit(form, "txtDate")->text(), QStringLiteral("2026/02/21"));
    EXPECT_EQ(pickers.takePrompts(), (QStringList{"frmFgDate", "frmFgDate"}));
    form.hide();
}

TEST_P(SelectTimeTest, DoubleClickOnThePeriodOffersTheCodeList)
{
    addPeriods({"1", "午餐", "2", "晚餐"});
    auto &pickers = rv::test::FakePickers::instance();
    FmSelectTime form;
    form.prepare(false);
    form.show();
    pickers.pickF2(QStringLiteral("2"), QStringLiteral("晚餐"));
    QTest::mouseDClick(edit(form, "txtTerm"), Qt::LeftButton);
    EXPECT_EQ(edit(form, "txtTerm")->text(), QStringLiteral("晚餐"));
    EXPECT_EQ(form.termCode(), QStringLiteral("2"));
    // The shown name and the code are stored under separate keys, and both have to follow the
    // pick.
    EXPECT_EQ(booking::BoardSetting(QStringLiteral("BookTerm")), QStringLiteral("晚餐"));
    EXPECT_EQ(booking::BoardSetting(QStringLiteral("BookTermCode")), QStringLiteral("2"));
    const auto calls = pickers.takeCalls();
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls.first().form, QStringLiteral("frmPickF2"));
    EXPECT_EQ(calls.first().heads, (QStringList{"時段代碼", "時段名稱"}));
    EXPECT_EQ(calls.first().rows, (QList<QStringList>{{"1", "午餐"}, {"2", "晚餐"}}));

    // A cancelled pick empties the period; confirming is then refused.
    pickers.cancelF2();
    form.termDoubleClicked();
    EXPECT_EQ(edit(form, "txtTerm")->text(), QString());
    EXPECT_EQ(booking::BoardSetting(QStringLiteral("BookTermCode")), QString());
    form.okClicked();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(dialogs().takePrompts(), QList<rv::test::Prompt>{rv::test::MsgNotice(QStringLiteral("請選擇一個時段"))});
    pickers.takeCalls();
    form.hide();
}

TEST_P(SelectTimeTest, AFailingPeriodQueryEndsAsACancel)
{
    // Without the table the period query fails on either database.
    data::gCN().Execute(QStringLiteral("DROP TABLE xxCODE"));
    FmSelectTime form;
    QString date = QStringLiteral("keep"), term, name;
    bool hol = false;
    // Even in automatic mode the failure does not escape as an exception: ShowForm returns false
    // as for a cancel, leaves the date alone and reports once, in a message that names the method.
    EXPECT_FALSE(form.ShowForm(date, term, name, hol, true));
    EXPECT_EQ(date, QStringLiteral("keep"));
    const auto prompts = dialogs().takePrompts();
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(prompts.first().form, QStringLiteral("SysMsgBox"));
    EXPECT_TRUE(prompts.first().text.contains(QStringLiteral("fmSelectTime_ShowForm")));
}

// Runs the period tests once for each name DatabaseKinds returns; GetParam hands that name to the
// scratch database in SetUp.
INSTANTIATE_TEST_SUITE_P(Db, SelectTimeTest, ::testing::ValuesIn(rv::test::DatabaseKinds()));

} // namespace
