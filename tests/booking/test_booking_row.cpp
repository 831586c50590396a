/*
 * Checks how booking rows are written to TblBook and how the period after a given one is looked
 * up, once for each database kind the suite offers. Each test builds its own SuiteDb first,
 * because data::gCN() is then the connection that everything else works through. The tests that
 * insert rows call UpdateDB before ADD_TblBook, so the columns it adds are in place, and then read
 * the stored result back with plain SQL.
 */
#include "app/shared_values.h"
#include "booking/booking_row.h"
#include "booking/booking_store.h"
#include "data/suite_db.h"
#include "platform/codepage.h"

using namespace rv;
using rv::booking::TblBookRecord;

namespace {

class BookingRowTest : public rv::test::RvTest, public ::testing::WithParamInterface<std::string> {};

// The untidy values are deliberate inputs: CustName has outer blanks, an apostrophe and a Chinese
// character, and BookCust has text after its digit. RNo stays unset because ADD_TblBook fills it
// in.
TblBookRecord sample()
{
    TblBookRecord r;
    r.OPDate = QStringLiteral("2026/03/05");
    r.BookNo = QStringLiteral("20260305-001");
    r.AreaNo = QStringLiteral("1");
    r.TblNo = QStringLiteral("3");
    r.TblName = QStringLiteral("A3");
    r.BookTerm = QStringLiteral("2");
    r.BookTime = QStringLiteral("18:30");
    r.CustName = QStringLiteral("  O'Neil 王 ");
    r.Tel = QStringLiteral("0912-345678");
    r.BookCust = QStringLiteral("6人");
    r.Status = QStringLiteral("1");
    r.UserID = QStringLiteral("U01");
    return r;
}

TEST_P(BookingRowTest, TwoTablesOfOneBookingGetTheirOwnKeysAndTextsReadBackIntact)
{
    rv::test::SuiteDb db(GetParam());
    booking::UpdateDB(data::gCN());
    TblBookRecord a = sample(), b = sample();
    b.TblNo = QStringLiteral("4");
    b.TblName = QStringLiteral("A4");
    ASSERT_TRUE(booking::ADD_TblBook(a, data::gCN()));
    ASSERT_TRUE(booking::ADD_TblBook(b, data::gCN()));
    // ADD_TblBook writes the new key back into the record passed to it. Keys must rise with each
    // insert, since the query below sorts by RNo and expects the A3 row first.
    EXPECT_GT(a.RNo, 0);
    EXPECT_GT(b.RNo, a.RNo);

    auto rs = data::gCN().Open(QStringLiteral("Select RNo, BookNo, CustName, BookCust, TblName From TblBook Order by RNo"));
    ASSERT_EQ(rs.recordCount(), 2);
    EXPECT_EQ(rs.value(QStringLiteral("RNo")).toLongLong(), a.RNo);
    // The outer blanks are gone, while the apostrophe survives the quoting of the SQL text.
    EXPECT_EQ(rs.value(QStringLiteral("CustName")), QStringLiteral("O'Neil 王"));
    EXPECT_EQ(rs.value(QStringLiteral("BookCust")), QStringLiteral("6")) << "leading-number rule";
    rs.moveNext();
    EXPECT_EQ(rs.value(QStringLiteral("BookNo")), QStringLiteral("20260305-001"));
    EXPECT_EQ(rs.value(QStringLiteral("TblName")), QStringLiteral("A4"));
}

TEST_P(BookingRowTest, EmptyDateIsWrittenAsNull)
{
    rv::test::SuiteDb db(GetParam());
    booking::UpdateDB(data::gCN());
    TblBookRecord r = sample();
    r.OPDate.clear();
    // Pins the start of the value list: the empty date becomes an unquoted NULL, BookNo is quoted
    // and AreaNo goes in as a bare number.
    EXPECT_TRUE(booking::TblBookInsertSql(r, data::gCN()).contains(QStringLiteral(" ) VALUES ( NULL, '20260305-001', 1, ")));
    ASSERT_TRUE(booking::ADD_TblBook(r, data::gCN()));
    EXPECT_EQ(data::gCN().Open(QStringLiteral("Select count(*) From TblBook Where OPDate is null")).value(0), QStringLiteral("1"));
}

// The second start finds the columns and leaves TblBook alone: no ALTER, no line in the log.
TEST_P(BookingRowTest, UpdateDBAddsMissingColumnsOnce)
{
    rv::test::SuiteDb db(GetParam());
    booking::UpdateDB(data::gCN());
    booking::UpdateDB(data::gCN());
    // The log is read as raw bytes, so it must be decoded before the Chinese messages can be
    // matched.
    const QString log = platform::CodePage::toUnicode(rv::test::ReadBytes(app::G().gsLogFile));
    for (const char *col : {"CustMark", "AreaName", "Contact", "SalesRep", "PAmtNote"}) {
        // Exactly one line after two runs: a second attempt to add the column would log another
        // success or a failure.
        EXPECT_EQ(log.count(QStringLiteral("更新TblBook:新增欄位:(%1)").arg(QLatin1String(col))), 1) << col;
        EXPECT_EQ(log.count(QStringLiteral("更新TblBook:無法新增欄位(%1)").arg(QLatin1String(col))), 0) << col;
    }
    EXPECT_TRUE(dialogs().takePrompts().isEmpty());
}

TEST_P(BookingRowTest, NextPeriodFollowsCodeOrder)
{
    rv::test::SuiteDb db(GetParam());
    auto &cn = data::gCN();
    // Clears existing periods so that 1, 2 and 3 are the whole sequence.
    cn.Execute(QStringLiteral("Delete From xxCODE Where CodeType = 'RVTerm'"));
    cn.Execute(QStringLiteral("Insert Into xxCODE (CodeType, Code, Dscp) Values ('RVTerm', '1', '早餐')"));
    cn.Execute(QStringLiteral("Insert Into xxCODE (CodeType, Code, Dscp) Values ('RVTerm', '2', '午餐')"));
    cn.Execute(QStringLiteral("Insert Into xxCODE (CodeType, Code, Dscp) Values ('RVTerm', '3', '晚餐')"));
    QString code, name;
    EXPECT_TRUE(booking::NextPeriod(cn, QStringLiteral("1"), &code, &name));
    EXPECT_EQ(code, QStringLiteral("2"));
    EXPECT_EQ(name, QStringLiteral("午餐"));
    // Code 3 is the last, so the lookup reports false rather than wrapping round to 1. The name
    // argument may be left out.
    EXPECT_FALSE(booking::NextPeriod(cn, QStringLiteral("3"), &code));
}

INSTANTIATE_TEST_SUITE_P(Db, BookingRowTest, ::testing::ValuesIn(rv::test::DatabaseKinds()));

} // namespace
