/*
 * Gives each test a freshly seeded database of the kind its parameter names, with the date and
 * time pinned. Set-up makes the database first, then seeds periods, areas and tables through the
 * shared connection data::gCN(), which the helpers use too. A test adds bookings with addRow,
 * which takes the table's identity from ref, so the names there have to match the tables seeded in
 * SetUp. Tear-down drops the database and lets the clock go before the base class finishes.
 */
#pragma once
// The host stand on a scratch suite database: a few tables in two areas, the periods, RV's
// objects as start-up makes them, the clock at 2026/03/05 18:00, and booking rows as other
// workstations and programs leave them.
#include "app/shared_values.h"
#include "booking/booking_row.h"
#include "booking/table_lock.h"
#include "data/connection.h"
#include "data/suite_db.h"
#include "platform/clock.h"

#include <memory>

namespace rv::test {

// A derived suite that overrides TearDown destroys its own widgets first and then calls this one,
// so that no form outlives the database it reads.
class GuestsTest : public RvTest, public ::testing::WithParamInterface<std::string> {
protected:
    void SetUp() override
    {
        platform::Clock::set(QDateTime(QDate(2026, 3, 5), QTime(18, 0, 0)));
        m_db = std::make_unique<SuiteDb>(GetParam());
        // The same day as the pinned clock and as addRow's default date. Change the three
        // together, or default rows fall outside the business day.
        app::G().gsOPDate = QStringLiteral("2026/03/05");
        app::G().gsPOSID = QStringLiteral("WS1");
        booking::UpdateDB(data::gCN());
        // Cleared first, so the periods are exactly the two below whatever the database came with.
        exec(QStringLiteral("Delete From xxCODE Where CodeType = 'RVTerm'"));
        exec(QStringLiteral("Insert Into xxCODE (CodeType, Code, Dscp) Values ('RVTerm', '1', '午餐')"));
        exec(QStringLiteral("Insert Into xxCODE (CodeType, Code, Dscp) Values ('RVTerm', '2', '晚餐')"));
        exec(QStringLiteral("Insert Into TblArea (AreaNo, AreaName) Values (1, '大廳')"));
        exec(QStringLiteral("Insert Into TblArea (AreaNo, AreaName) Values (2, '包廂')"));
        exec(QStringLiteral("Insert Into TblArea (AreaNo, AreaName) Values (90, '外帶')"));
        addTable(1, 1, QStringLiteral("A1"), 4);
        addTable(1, 2, QStringLiteral("A2"), 4);
        addTable(1, 3, QStringLiteral("C1"), 2);
        addTable(2, 1, QStringLiteral("B1"), 8);
        addTable(90, 1, QStringLiteral("X1"), 4); // not on the board
        // Tests count statements in the trace, so it must not start with the seeding above.
        data::gCN().clearTrace();
    }
    void TearDown() override
    {
        m_db.reset();
        // The clock is set through a static call, so a pinned time would otherwise carry over into
        // the next test.
        platform::Clock::reset();
        RvTest::TearDown();
    }

    void exec(const QString &sql) { data::gCN().Execute(sql); }
    QString scalar(const QString &sql) { return data::gCN().Open(sql).value(0); }
    bool postgres() const { return m_db->scratch().isPostgres(); }
    void addTable(int area, int no, const QString &name, int seats)
    {
        exec(
            QStringLiteral(
                "Insert Into TblInfo (AreaNo, TblNo, TblName, TblSeat, Remark, SeqCount) Values (%1, %2, '%3', %4, '', 0)")
                .arg(area)
                .arg(no)
                .arg(name)
                .arg(seats));
    }

public:
    // The fixture's tables as the board's grids hold them (the race's children use them too).
    static booking::TableRef ref(const QString &name)
    {
        if (name == QLatin1String("B1"))
            return {QStringLiteral("2"), QStringLiteral("1"), name, QStringLiteral("包廂")};
        // Any name but A1, A2 and B1 falls through to table 3 of area 1, which is right only for
        // C1; X1 would come out as that table too.
        const int no = name == QLatin1String("A1") ? 1 : name == QLatin1String("A2") ? 2 : 3;
        return {QStringLiteral("1"), QString::number(no), name, QStringLiteral("大廳")};
    }

protected:
    // One booking row as another workstation of RV writes it.
    void addRow(const QString &bookNo, const QString &table, const QString &status, int guests, const QString &bookTime,
                const QString &seatTime = QString(), const QString &tel = QStringLiteral("0912345678"),
                const QString &date = QStringLiteral("2026/03/05"))
    {
        const booking::TableRef t = ref(table);
        booking::TblBookRecord r;
        r.OPDate = date;
        r.BookNo = bookNo;
        r.AreaNo = t.areaNo;
        r.TblNo = t.tblNo;
        r.TblName = t.tblName;
        r.AreaName = t.areaName;
        // Fixed, whatever bookTime says: a row booked for 12:00 still belongs to period 2.
        r.BookTerm = QStringLiteral("2");
        r.BookTime = bookTime;
        r.SeatTime = seatTime;
        r.Status = status;
        r.CustName = QStringLiteral("王小明");
        r.Tel = tel;
        r.BookCust = QString::number(guests);
        // A party of 4 whose status is not seated-like has BookCust 4 and CustTotal 0; with a
        // seated-like status both are 4.
        r.CustTotal = QString::number(booking::status::isSeatedLike(status) ? guests : 0);
        // A failed assertion leaves only this helper: the test is marked failed but runs on
        // without the row.
        ASSERT_TRUE(booking::ADD_TblBook(r, data::gCN()));
    }

    std::unique_ptr<SuiteDb> m_db;
};

} // namespace rv::test
