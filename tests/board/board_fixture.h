/*
 * Gives each board test a fixed clock, its own database with areas, tables and two meal periods,
 * and a form whose timer the test drives by hand. SetUp creates the database first, since the SQL
 * and booking helpers all go through data::gCN(). A test then usually adds its rows and calls
 * open(), which builds and loads the form. form(), grid(), rowOf(), cell(), setOption() and tick()
 * work on that form and need open() to have run.
 */
#pragma once
// A board on a scratch suite database: areas, tables and periods of a small restaurant, the
// real fmRV offscreen, and helpers to add booking rows the way other workstations leave them.
#include "app/shared_values.h"
#include "app/text_helpers.h"
#include "booking/booking_row.h"
#include "board/fm_rv.h"
#include "data/connection.h"
#include "widgets/grid.h"
#include "data/suite_db.h"
#include "platform/clock.h"
#include "support/fake_date_picker.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTimer>
#include <memory>

namespace rv::test {

// Tests written with TEST_P run once for each string they are instantiated with, and SuiteDb gets
// that string.
class BoardTest : public RvTest, public ::testing::WithParamInterface<std::string> {
protected:
    void SetUp() override
    {
        // The same day as gsOPDate below and half an hour before addRow's default booking time, so
        // results do not depend on when the tests run.
        platform::Clock::set(QDateTime(QDate(2026, 3, 5), QTime(18, 0, 0)));
        m_db = std::make_unique<SuiteDb>(GetParam());
        app::G().gsOPDate = QStringLiteral("2026/03/05");
        booking::UpdateDB(data::gCN());
        // Clears the period codes first, so that exactly the two inserted below exist.
        exec(QStringLiteral("Delete From xxCODE Where CodeType = 'RVTerm'"));
        exec(QStringLiteral("Insert Into xxCODE (CodeType, Code, Dscp) Values ('RVTerm', '1', '午餐')"));
        exec(QStringLiteral("Insert Into xxCODE (CodeType, Code, Dscp) Values ('RVTerm', '2', '晚餐')"));
        // Five areas below 90 and one above: the board shows the four lowest.
        const char *areas[][2] = {{"1", "大廳"}, {"2", "包廂"}, {"3", "露台"}, {"4", "二樓"}, {"5", "三樓"}, {"90", "外帶"}};
        for (const auto &a : areas)
            exec(QStringLiteral("Insert Into TblArea (AreaNo, AreaName) Values (%1, '%2')").arg(QLatin1String(a[0]), QString::fromUtf8(a[1])));
        // The last argument is a piece of SQL, not plain text, so it brings its own quotes. The
        // four tables of area 1 cover an empty remark, a real NULL, a number and a number with a
        // letter in front.
        addTable(1, 1, QStringLiteral("A1"), 4, QString());
        addTable(1, 2, QStringLiteral("A2"), 4, QStringLiteral("NULL"));
        addTable(1, 3, QStringLiteral("A3"), 6, QStringLiteral("'12'"));
        addTable(1, 4, QStringLiteral("H1"), 8, QStringLiteral("'H10'"));
        addTable(2, 1, QStringLiteral("B1"), 10, QString());
        addTable(3, 1, QStringLiteral("C1"), 2, QString());
        addTable(4, 1, QStringLiteral("D1"), 2, QString());
        addTable(5, 1, QStringLiteral("E1"), 2, QString());
    }
    void TearDown() override
    {
        // The form goes before the database, so it is never left alive without the data it was
        // loaded from.
        m_form.reset();
        m_db.reset();
        platform::Clock::reset();
        RvTest::TearDown();
    }

    void exec(const QString &sql) { data::gCN().Execute(sql); }
    QString scalar(const QString &sql) { return data::gCN().Open(sql).value(0); }
    void addTable(int area, int no, const QString &name, int seats, const QString &remark)
    {
        exec(QStringLiteral("Insert Into TblInfo (AreaNo, TblNo, TblName, TblSeat, Remark, SeqCount) Values (%1, %2, '%3', %4, %5, 0)")
                 .arg(area).arg(no).arg(name).arg(seats).arg(remark.isEmpty() ? QStringLiteral("''") : remark));
    }
    // One booking row as another workstation would leave it.
    void addRow(const QString &bookNo, int area, int tblNo, const QString &tblName, const QString &status,
                const QString &name, int bookCust, int custTotal, const QString &bookTime = QStringLiteral("18:30"),
                const QString &term = QStringLiteral("2"), const QString &date = QStringLiteral("2026/03/05"),
                const QString &checkNo = QString(), const QString &tflag = QString())
    {
        booking::TblBookRecord r;
        r.OPDate = date;
        r.BookNo = bookNo;
        r.AreaNo = QString::number(area);
        r.TblNo = QString::number(tblNo);
        r.TblName = tblName;
        r.BookTerm = term;
        r.BookTime = bookTime;
        r.Status = status;
        r.CustName = name;
        r.BookCust = QString::number(bookCust);
        r.CustTotal = QString::number(custTotal);
        r.CheckNo = checkNo;
        r.TFlag = tflag;
        r.Tel = QStringLiteral("0912345678");
        // ASSERT_TRUE leaves only this function, which must return void for it; the calling test
        // is marked as failed but runs on.
        ASSERT_TRUE(booking::ADD_TblBook(r, data::gCN()));
    }

    // The board's date 2026/03/05 as the suite's other programs leave it in TblBook: on SQLite
    // each stays the text it was written as, a server reads each as the same date.
    static QStringList foreignDays()
    {
        return {QStringLiteral("2026/03/05"), QStringLiteral("2026-03-05"), QStringLiteral("2026-03-05 00:00:00"),
                QStringLiteral("2026/03/05 00:00:00.000"), QStringLiteral("2026-03-05T00:00:00")};
    }
    // One booking row of period 2 written by such a program with a plain INSERT.
    void addForeignRow(const QString &opDate, const QString &bookNo, int area, int tblNo, const QString &tblName,
                       const QString &status, const QString &name, const QString &bookTime = QStringLiteral("18:30"))
    {
        // The two-text arg() fills %1 and %2 in one pass, the single ones take the lowest number
        // left, %3 and %4, and the last call fills %5 to %8. The order of the calls must therefore
        // follow the column list.
        exec(QStringLiteral("Insert Into TblBook (OPDate, BookNo, AreaNo, TblNo, TblName, BookTerm, BookTime, Status, "
                            "CustName, BookCust, CustTotal) Values ('%1', '%2', %3, %4, '%5', '2', '%6', '%7', '%8', 2, 2)")
                 .arg(opDate, bookNo).arg(area).arg(tblNo).arg(tblName, bookTime, status, name));
    }

    // Opens the board on 2026/03/05, period 2 (晚餐).
    board::FmRV &open(bool holiday = false)
    {
        // On a second call the new form is built before the old one is destroyed, and references
        // from the earlier open() are then no longer valid.
        m_form = std::make_unique<board::FmRV>();
        FakeDatePickers::instance().choosePeriod(QStringLiteral("2026/03/05"), QStringLiteral("2"),
                                                 QStringLiteral("晚餐"), holiday);
        // An EXPECT, because ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(m_form->Form_Load());
        FakeDatePickers::instance().takePrompts();
        // Stopped so that no timeout changes the board between two steps of a test; tick() calls
        // the handler instead.
        m_form->Timer1().stop();
        return *m_form;
    }
    board::FmRV &form() { return *m_form; }
    data::FlexGrid &grid(int i) { return m_form->fgListTbl(i); }
    int rowOf(int g, const QString &tblName)
    {
        // Row 0 is skipped as the heading. A table that is not on the grid gives -1, which cell()
        // hands on unchecked, so ask only for tables the grid shows.
        for (int r = 1; r < grid(g).Rows(); ++r)
            if (grid(g).TextMatrix(r, board::FmRV::ColTblName) == tblName)
                return r;
        return -1;
    }
    QString cell(int g, const QString &tblName, int col) { return grid(g).TextMatrix(rowOf(g, tblName), col); }
    // The name is the check box's object name and must exist, since findChild gives null
    // otherwise.
    void setOption(const char *name, bool on) { m_form->findChild<QCheckBox *>(QLatin1String(name))->setChecked(on); }
    void tick(int times)
    {
        for (int i = 0; i < times; ++i)
            m_form->Timer1_Timer();
        // Stops the timer again in case the handler has restarted it.
        m_form->Timer1().stop();
    }

    // Declared before the form, so that even without TearDown the members are destroyed form
    // first.
    std::unique_ptr<SuiteDb> m_db;
    std::unique_ptr<board::FmRV> m_form;
};

} // namespace rv::test
