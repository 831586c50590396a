#include "app/text_helpers.h"
#include "booking/booking_history.h"
#include "booking/booking_row.h"
#include "data/suite_db.h"

using namespace rv;
using rv::booking::TblBookRecord;

namespace {

class BookingHistoryTest : public rv::test::RvTest, public ::testing::WithParamInterface<std::string> {};

TblBookRecord row(const QString &table)
{
    TblBookRecord r;
    r.OPDate = QStringLiteral("2026/03/05");
    r.BookNo = QStringLiteral("20260305-001");
    r.AreaNo = QStringLiteral("1");
    r.TblNo = QStringLiteral("5");
    r.TblName = table;
    r.BookTerm = QStringLiteral("2");
    r.BookTime = QStringLiteral("18:00");
    r.CustName = QStringLiteral("陳大文");
    r.BookCust = QStringLiteral("4");
    r.Status = QStringLiteral("1");
    r.UserID = QStringLiteral("002");
    return r;
}

QStringList kindsAndChanges(const QList<booking::HistoryEntry> &h)
{
    QStringList out;
    for (const auto &e : h)
        out << e.kind + QLatin1Char('|') + e.table + QLatin1Char('|') + e.changes;
    return out;
}

// Every write to a booking row, by RV's writer or by another program's own SQL, is recorded with
// the fields before and after; the record outlives the rows.
TEST_P(BookingHistoryTest, EveryWriteIsRecordedNewestFirstAndOutlivesTheRows)
{
    rv::test::SuiteDb db(GetParam());
    auto &cn = data::gCN();
    booking::UpdateDB(cn);
    ASSERT_TRUE(booking::HasHistoryLog(cn));
    TblBookRecord r = row(QStringLiteral("A05"));
    ASSERT_TRUE(booking::ADD_TblBook(r, cn));
    struct Step { const char *sql; const char *expected; };
    const Step steps[] = {
        {"Update TblBook Set TblName = 'A06', TblNo = 6 Where BookNo = '20260305-001'", "換桌|A06|桌 A05 → A06"},
        {"Update TblBook Set Status = '4' Where BookNo = '20260305-001'", "狀態|A06|狀態 1 → 4"},
        {"Update TblBook Set BookTime = '19:30', BookCust = 6 Where BookNo = '20260305-001'",
         "修改|A06|時間 18:00 → 19:30; 人數 4 → 6"},
        {"Update TblBook Set Status = '4' Where BookNo = '20260305-001'", nullptr},   // nothing changed
        {"Delete From TblBook Where BookNo = '20260305-001'", "刪除|A06|狀態 4"},
    };
    QStringList expected{QStringLiteral("新增|A05|狀態 1; 時間 18:00; 人數 4")};
    for (const Step &s : steps) {
        cn.Execute(QString::fromUtf8(s.sql));
        if (s.expected)
            expected.prepend(QString::fromUtf8(s.expected));
        EXPECT_EQ(kindsAndChanges(booking::BookingHistory(cn, r.BookNo)), expected) << s.sql;
    }
    const auto h = booking::BookingHistory(cn, r.BookNo);
    EXPECT_EQ(h.last().userId, QStringLiteral("002"));
    EXPECT_EQ(h.last().at.size(), 16) << h.last().at.toStdString();
    EXPECT_TRUE(booking::HistoryLine(h.at(3)).contains(QStringLiteral(" 002 換桌 A06: 桌 A05 → A06")))
        << booking::HistoryLine(h.at(3)).toStdString();
    EXPECT_TRUE(booking::BookingHistory(cn, QStringLiteral("other")).isEmpty());

    // The history rows written beside an insert leave the new row's key as the writer reads it.
    TblBookRecord next = row(QStringLiteral("A09"));
    ASSERT_TRUE(booking::ADD_TblBook(next, cn));
    EXPECT_EQ(QString::number(next.RNo),
              cn.Open(QStringLiteral("Select RNo From TblBook Where TblName = 'A09'")).value(0));
}

TEST_P(BookingHistoryTest, AWriteThatRollsBackLeavesNoHistory)
{
    rv::test::SuiteDb db(GetParam());
    auto &cn = data::gCN();
    booking::UpdateDB(cn);
    TblBookRecord r = row(QStringLiteral("A05"));
    ASSERT_TRUE(booking::ADD_TblBook(r, cn));
    {
        data::Transaction tx(cn);
        cn.Execute(QStringLiteral("Update TblBook Set TblName = 'A07' Where BookNo = '20260305-001'"));
        TblBookRecord more = row(QStringLiteral("A08"));
        ASSERT_TRUE(booking::ADD_TblBook(more, cn));
        EXPECT_EQ(booking::BookingHistory(cn, r.BookNo).size(), 3) << "seen inside the transaction";
        // Left without commit: rolled back.
    }
    EXPECT_EQ(kindsAndChanges(booking::BookingHistory(cn, r.BookNo)),
              QStringList{QStringLiteral("新增|A05|狀態 1; 時間 18:00; 人數 4")});
}

INSTANTIATE_TEST_SUITE_P(Db, BookingHistoryTest, ::testing::ValuesIn(rv::test::DatabaseKinds()));

} // namespace
