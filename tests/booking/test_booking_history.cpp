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
    // A write that changed nothing leaves no row at all, not only no line.
    EXPECT_EQ(cn.Open(QStringLiteral("Select count(*) From rv_bookhist")).value(0), QStringLiteral("5"));
    const auto h = booking::BookingHistory(cn, r.BookNo);
    EXPECT_EQ(h.last().userId, QStringLiteral("002"));
    EXPECT_EQ(h.last().at.size(), 16) << h.last().at.toStdString();
    // A plain UPDATE carries no workstation: another program's write, named as such.
    EXPECT_TRUE(booking::HistoryLine(h.at(3)).endsWith(QStringLiteral(" 其他程式 換桌 桌 A05 → A06")))
        << booking::HistoryLine(h.at(3)).toStdString();
    // States in the words the board's search shows; the list tab's own words stay.
    EXPECT_TRUE(booking::HistoryLine(h.at(2)).endsWith(QStringLiteral(" A06: 狀態 訂位 → 過時未入座")))
        << booking::HistoryLine(h.at(2)).toStdString();
    EXPECT_TRUE(booking::HistoryLine(h.last()).endsWith(QStringLiteral(" A05: 狀態 訂位; 時間 18:00; 人數 4")))
        << booking::HistoryLine(h.last()).toStdString();
    booking::HistoryEntry listTab;
    listTab.at = QStringLiteral("2026/03/05 19:42");
    listTab.station = QStringLiteral("櫃台");
    listTab.changes = QStringLiteral("狀態 預定 → 取消; 備註  → 改期");
    EXPECT_EQ(booking::HistoryLine(listTab), QStringLiteral("03/05 19:42 櫃台 狀態 預定 → 取消; 備註  → 改期"));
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

QStringList stationUserKind(const QList<booking::HistoryEntry> &h)
{
    QStringList out;
    for (const auto &e : h)
        out << e.station + QLatin1Char('|') + e.userId + QLatin1Char('|') + e.kind;
    return out;
}

// A command of RV names itself to the database with its transaction: each history row it leaves
// carries the workstation, the operator (not the row's UserID) and the command in the host's
// words; a command that rolls back leaves none, and a write by another program after it, on
// this connection or another, is not taken for the command's.
TEST_P(BookingHistoryTest, ACommandRecordsWorkstationOperatorAndItsKindInItsTransaction)
{
    rv::test::SuiteDb db(GetParam());
    auto &cn = data::gCN();
    booking::UpdateDB(cn);
    app::G().gsPOSID = QStringLiteral("002");
    app::G().gsUserID = QStringLiteral("櫃台");
    const QString no = QStringLiteral("20260305-001");
    struct Step { const char *kind; const char *sql; const char *changes; };
    const Step steps[] = {
        {"訂位", nullptr, "狀態 1; 時間 18:00; 人數 4"},
        {"修改", "Update TblBook Set BookCust = 6", "人數 4 → 6"},
        {"換桌", "Update TblBook Set TblName = 'A06'", "桌 A05 → A06"},
        {"改桌", "Update TblBook Set TblName = 'A07'", "桌 A06 → A07"},
        {"排桌", "Update TblBook Set TblName = 'A08'", "桌 A07 → A08"},
        {"逾時", "Update TblBook Set Status = '6'", "狀態 1 → 6"},
        {"結帳", "Update TblBook Set Status = '4'", "狀態 6 → 4"},
        {"取消", "Delete From TblBook", "狀態 4"},
    };
    QStringList expected;
    for (const Step &s : steps) {
        data::Transaction tx(cn, QString::fromUtf8(s.kind));
        if (s.sql) {
            cn.Execute(QString::fromUtf8(s.sql) + QStringLiteral(" Where BookNo = ") + app::SQLStr(no));
        } else {
            TblBookRecord r = row(QStringLiteral("A05"));
            ASSERT_TRUE(booking::ADD_TblBook(r, cn));
        }
        tx.commit();
        expected.prepend(QStringLiteral("002|櫃台|") + QString::fromUtf8(s.kind) + QLatin1Char('|')
                         + QString::fromUtf8(s.changes));
        QStringList got;
        for (const auto &e : booking::BookingHistory(cn, no))
            got << e.station + QLatin1Char('|') + e.userId + QLatin1Char('|') + e.kind + QLatin1Char('|') + e.changes;
        EXPECT_EQ(got, expected) << s.kind;
    }
    EXPECT_TRUE(booking::HistoryLine(booking::BookingHistory(cn, no).at(5)).endsWith(QStringLiteral(" 002 櫃台 換桌 桌 A05 → A06")))
        << booking::HistoryLine(booking::BookingHistory(cn, no).at(5)).toStdString();

    // Rolled back: neither the write nor its history row stays.
    const QString other = QStringLiteral("20260305-002");
    TblBookRecord r = row(QStringLiteral("B01"));
    r.BookNo = other;
    {
        data::Transaction tx(cn, QStringLiteral("訂位"));
        ASSERT_TRUE(booking::ADD_TblBook(r, cn));
        EXPECT_EQ(booking::BookingHistory(cn, other).size(), 1) << "seen inside the transaction";
    }
    EXPECT_TRUE(booking::BookingHistory(cn, other).isEmpty());

    // Writes without a command: this connection's own plain statement, then another program's on
    // a connection of its own. Both keep the guessed kind and the row's writer, without a
    // workstation.
    ASSERT_TRUE(booking::ADD_TblBook(r, cn));
    cn.Execute(QStringLiteral("Update TblBook Set BookTime = '19:00' Where BookNo = ") + app::SQLStr(other));
    {
        data::Connection pos;
        db.scratch().open(pos);
        pos.Execute(QStringLiteral("Update TblBook Set TblName = 'B02', UserID = 'POS9' Where BookNo = ") + app::SQLStr(other));
        pos.close();
    }
    EXPECT_EQ(stationUserKind(booking::BookingHistory(cn, other)),
              (QStringList{QStringLiteral("|POS9|換桌"), QStringLiteral("|002|修改"), QStringLiteral("|002|新增")}));
}

// A history kept by an earlier version (without the workstation column, or with it and the
// triggers that wrote words) is brought up to date at start-up: its rows stay, its triggers are
// replaced.
TEST_P(BookingHistoryTest, StartUpUpgradesAnEarlierHistory)
{
    for (const bool withStation : {false, true}) {
        // PostgreSQL's trigger has not changed since the workstation column came.
        if (withStation && GetParam() != "sqlite")
            continue;
        SCOPED_TRACE(withStation ? "with the workstation column" : "without it");
        rv::test::SuiteDb db(GetParam());
        auto &cn = data::gCN();
        const bool pg = db.scratch().isPostgres();
        cn.Execute(QStringLiteral("CREATE TABLE rv_bookhist (HNo %2, BookNo varchar(20) NULL, OPDate %1 NULL, "
                                  "BookTerm varchar(10) NULL, TblName varchar(20) NULL, ChangedAt %1 NULL, UserID varchar(20) NULL, "
                                  "Kind varchar(10) NULL, Changes varchar(1000) NULL%3)")
                       .arg(pg ? QStringLiteral("timestamp") : QStringLiteral("datetime"),
                            pg ? QStringLiteral("integer NULL") : QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT"),
                            withStation ? QStringLiteral(", Station varchar(20) NULL") : QString()));
        cn.Execute(QStringLiteral("INSERT INTO rv_bookhist (BookNo, ChangedAt, UserID, Kind, Changes) "
                                  "VALUES ('20260305-001', '2026-03-01 10:00:00', '001', '新增', '狀態 1; ')"));
        if (pg) {
            cn.Execute(QStringLiteral("CREATE FUNCTION rv_bookhist_log() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                                      "INSERT INTO rv_bookhist (BookNo, Kind) VALUES (NEW.bookno, 'old'); RETURN NULL; END; $$"));
            cn.Execute(QStringLiteral("CREATE TRIGGER rv_bookhist_log AFTER INSERT OR UPDATE OR DELETE ON tblbook "
                                      "FOR EACH ROW EXECUTE PROCEDURE rv_bookhist_log()"));
        } else {
            cn.Execute(QStringLiteral("CREATE TRIGGER rv_bookhist_upd AFTER UPDATE ON TblBook BEGIN "
                                      "INSERT INTO rv_bookhist (BookNo, Kind) VALUES (new.BookNo, 'old'); END"));
        }
        booking::UpdateDB(cn);
        app::G().gsPOSID = QStringLiteral("WS01");
        TblBookRecord r = row(QStringLiteral("A05"));
        {
            data::Transaction tx(cn, QStringLiteral("訂位"));
            ASSERT_TRUE(booking::ADD_TblBook(r, cn));
            tx.commit();
        }
        {
            data::Transaction tx(cn, QStringLiteral("換桌"));
            cn.Execute(QStringLiteral("Update TblBook Set TblName = 'A06' Where BookNo = '20260305-001'"));
            tx.commit();
        }
        EXPECT_EQ(stationUserKind(booking::BookingHistory(cn, r.BookNo)),
                  (QStringList{QStringLiteral("WS01|U01|換桌"), QStringLiteral("WS01|U01|訂位"), QStringLiteral("|001|新增")}));
        EXPECT_EQ(kindsAndChanges(booking::BookingHistory(cn, r.BookNo)),
                  (QStringList{QStringLiteral("換桌|A06|桌 A05 → A06"), QStringLiteral("訂位|A05|狀態 1; 時間 18:00; 人數 4"),
                               QStringLiteral("新增||狀態 1")}));
        // Run again, it leaves everything as it is.
        booking::UpdateDB(cn);
        EXPECT_EQ(booking::BookingHistory(cn, r.BookNo).size(), 3);
    }
}

INSTANTIATE_TEST_SUITE_P(Db, BookingHistoryTest, ::testing::ValuesIn(rv::test::DatabaseKinds()));

} // namespace
