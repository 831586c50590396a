#include "booking/booking_row.h"
#include "booking/booking_search.h"
#include "booking/booking_history.h"
#include "app/text_helpers.h"
#include "data/suite_db.h"
#include "platform/codepage.h"
#include "rvsuite/search.h"
#include "schema/search.h"
#include "rvsuite/target.h"

#include <QCoreApplication>

#include <atomic>
#include <functional>
#include <sstream>
#include <thread>

using namespace rv;
using rv::booking::TblBookRecord;

namespace {

class BookingSearchTest : public rv::test::RvTest, public ::testing::WithParamInterface<std::string> {};

const QDate kToday(2026, 3, 5);

struct Seed {
    const char *date, *term, *time, *bookNo, *name, *tel, *status;
    QStringList tables;
};

// Two tables of one booking today, bookings ahead and behind, one cancelled on the list without a
// table, one ignored row.
const Seed kSeeds[] = {
    {"2026/03/05", "2", "18:30", "20260305-001", "陳大文", "0912-345-678", "1", {"A1", "A2"}},
    {"2026/03/07", "1", "12:00", "20260307-002", "陳小明", "(02) 2345 5678", "1", {"B3"}},
    {"2026/03/01", "2", "19:00", "20260301-003", "王陳氏", "0933111222", "3", {"A5"}},
    {"2026/02/20", "2", "18:00", "20260220-004", "Chen Lee", "0988005678", "", {"A1"}},
    {"2026/03/06", "2", "18:00", "20260306-005", "陳取消", "0911000999", "取消", {}},
    {"2026/03/05", "1", "11:00", "20260305-006", "林", "0922123456", "4", {"A3"}},
    {"2026/02/01", "2", "20:00", "20260201-007", "O'Neil", "0955000111", "6", {"A4"}},
    // Booked earlier in the evening than their numbers say: each period lists by booked time.
    {"2026/03/05", "2", "17:00", "20260305-008", "陳早到", "0966000222", "1", {"A6"}},
    {"2026/03/01", "2", "18:00", "20260301-009", "陳先生", "0966000333", "3", {"A7"}},
};

void add(rv::data::Connection &cn, const Seed &s)
{
    const QStringList tables = s.tables.isEmpty() ? QStringList{QString()} : s.tables;
    for (const QString &t : tables) {
        TblBookRecord r;
        r.OPDate = QString::fromUtf8(s.date);
        r.BookTerm = QString::fromUtf8(s.term);
        r.BookTime = QString::fromUtf8(s.time);
        r.BookNo = QString::fromUtf8(s.bookNo);
        r.CustName = QString::fromUtf8(s.name);
        r.Tel = QString::fromUtf8(s.tel);
        r.Status = QString::fromUtf8(s.status);
        r.BookCust = QStringLiteral("4");
        r.AreaNo = t.isEmpty() ? QStringLiteral("0") : QStringLiteral("1");
        r.TblNo = t.isEmpty() ? QStringLiteral("0") : t.mid(1);
        r.TblName = t;
        ASSERT_TRUE(booking::ADD_TblBook(r, cn));
    }
}

QStringList numbersOf(const booking::BookingSearch &s)
{
    QStringList out;
    for (const auto &h : s.hits)
        out << h.bookNo.right(3);
    return out;
}

void dropSideTable(rv::data::Connection &cn)
{
    for (const char *s : {"DROP TRIGGER rv_searchq_ins", "DROP TRIGGER rv_searchq_del", "DROP TRIGGER rv_searchq_upd",
                          "DROP TABLE rv_searchq", "DROP TABLE rv_booksearch"})
        cn.Execute(QString::fromLatin1(s));
}

struct Case { const char *typed; bool cancelled; QStringList expected; };
const Case kCases[] = {
    // A name fragment: today and ahead in order, then the past; the list-tab cancel only on request.
    {"陳", false, {"008", "001", "002", "003", "009"}},
    {"陳", true, {"008", "001", "005", "002", "003", "009"}},
    {"  陳小 ", false, {"002"}},
    {"chen", false, {"004"}},
    // The last digits of a telephone number, whatever separators it was written with.
    {"5678", false, {"001", "002", "004"}},
    {"678", false, {"001", "002", "004"}},
    {"56-78", false, {"001", "002", "004"}},
    {"345", false, {"006", "001", "002"}},   // any part of a number: a host may remember its middle
    // A booking number, whole or in part.
    {"20260305-001", false, {"001"}},
    {"006", false, {"006"}},
    {"0301", false, {"003", "009"}},
    {"20260301", false, {"003", "009"}},
    // Ignored rows only on request; a quote is data, and so are wildcards.
    {"O'Neil", false, {}},
    {"O'Neil", true, {"007"}},
    {"%", false, {}},
    {"_", false, {}},
    {"陳%", false, {}},
    {"", false, {}},
    {"無此人", false, {}},
};

void checkCases(const std::string &label)
{
    for (const Case &c : kCases) {
        const auto found = booking::FindBookings(data::gCN(), QString::fromUtf8(c.typed), kToday, c.cancelled);
        EXPECT_EQ(numbersOf(found), c.expected) << label << " typed [" << c.typed << "] cancelled " << c.cancelled;
        EXPECT_FALSE(found.more) << c.typed;
    }
}

TEST_P(BookingSearchTest, FindsByNameTelephoneEndAndBookingNumberInOrder)
{
    rv::test::SuiteDb db(GetParam());
    auto &cn = data::gCN();
    cn.Execute(QStringLiteral("Insert Into xxCODE (CodeType, Code, Dscp) Values ('RVTerm', '2', '晚餐')"));
    // Some rows exist before the index is built (an upgraded database), the rest are written after.
    booking::UpdateDB(cn);
    if (GetParam() == "sqlite")
        dropSideTable(cn);
    add(cn, kSeeds[0]);
    add(cn, kSeeds[1]);
    add(cn, kSeeds[2]);
    booking::AddSearchIndex(cn);
    for (std::size_t i = 3; i < std::size(kSeeds); ++i)
        add(cn, kSeeds[i]);
    if (GetParam() == "sqlite") {
        ASSERT_TRUE(booking::HasSearchTable(cn));
    }
    checkCases("indexed");

    const auto found = booking::FindBookings(cn, QStringLiteral("大文"), kToday);
    ASSERT_EQ(found.hits.size(), 1);
    const auto &h = found.hits.first();
    EXPECT_EQ(h.opDate, QStringLiteral("2026/03/05"));
    EXPECT_EQ(h.bookTerm, QStringLiteral("2"));
    EXPECT_EQ(h.termName, QStringLiteral("晚餐"));
    EXPECT_EQ(h.bookTime, QStringLiteral("18:30"));
    EXPECT_EQ(h.tables, (QStringList{QStringLiteral("A1"), QStringLiteral("A2")}));
    EXPECT_EQ(h.tableKeys, (QList<QPair<int, int>>{{1, 1}, {1, 2}}));
    EXPECT_EQ(h.tel, QStringLiteral("0912-345-678"));
    EXPECT_EQ(h.bookCust, QStringLiteral("4"));
    EXPECT_EQ(booking::StatusWords(h.status), QStringLiteral("訂位"));
    EXPECT_TRUE(booking::FindBookings(cn, QStringLiteral("陳取消"), kToday, true).hits.first().tables.isEmpty());

    if (GetParam() == "sqlite") {
        // Without the side table (a SQLite lacking the tokenizer) the plain scan answers alike.
        dropSideTable(cn);
        checkCases("plain");
    } else {
        // A login that may neither add the extension nor index TblBook: the start-up upgrade
        // notes it in the log and goes on, and the same search answers by plain scans.
        for (const char *index : {"rv_tblbook_name_trgm", "rv_tblbook_tel_trgm", "rv_tblbook_bookno_trgm"})
            cn.Execute(QStringLiteral("DROP INDEX ") + QLatin1String(index));
        const QString role = QStringLiteral("rv_clerk_%1").arg(QCoreApplication::applicationPid());
        cn.Execute(QStringLiteral("CREATE ROLE ") + role);
        cn.Execute(QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO ") + role);
        cn.Execute(QStringLiteral("SET ROLE ") + role);
        booking::UpdateDB(cn);
        checkCases("no rights");
        cn.Execute(QStringLiteral("RESET ROLE"));
        EXPECT_EQ(cn.Open(QStringLiteral("Select Count(*) From pg_indexes Where indexname like 'rv\\_tblbook\\_%\\_trgm'")).value(0),
                  QStringLiteral("0"));
        const QString log = platform::CodePage::toUnicode(rv::test::ReadBytes(app::G().gsLogFile));
        EXPECT_TRUE(log.contains(QStringLiteral("無法新增索引(rv_tblbook_name_trgm)"))) << log.toStdString();
        cn.Execute(QStringLiteral("DROP OWNED BY ") + role);
        cn.Execute(QStringLiteral("DROP ROLE ") + role);
    }
}

// Rows written by the suite's other programs, by their own SQL, are found as soon as written.
TEST_P(BookingSearchTest, WritesByOtherProgramsAreFound)
{
    rv::test::SuiteDb db(GetParam());
    auto &cn = data::gCN();
    booking::UpdateDB(cn);
    cn.Execute(QStringLiteral("Insert Into TblBook (OPDate, BookNo, BookTerm, CustName, Tel, Status) Values (")
               + app::QuotDate(QStringLiteral("2026/03/09")) + QStringLiteral(", 'P-9', '2', '張三豐', '0977-246-810', '1')"));
    EXPECT_EQ(numbersOf(booking::FindBookings(cn, QStringLiteral("三豐"), kToday)), QStringList{QStringLiteral("P-9")});
    EXPECT_EQ(numbersOf(booking::FindBookings(cn, QStringLiteral("6810"), kToday)), QStringList{QStringLiteral("P-9")});

    cn.Execute(QStringLiteral("Update TblBook Set CustName = '李四', Tel = '0900111333' Where BookNo = 'P-9'"));
    EXPECT_TRUE(booking::FindBookings(cn, QStringLiteral("三豐"), kToday).hits.isEmpty());
    EXPECT_TRUE(booking::FindBookings(cn, QStringLiteral("6810"), kToday).hits.isEmpty());
    EXPECT_EQ(numbersOf(booking::FindBookings(cn, QStringLiteral("1333"), kToday)), QStringList{QStringLiteral("P-9")});

    cn.Execute(QStringLiteral("Delete From TblBook Where BookNo = 'P-9'"));
    EXPECT_TRUE(booking::FindBookings(cn, QStringLiteral("李四"), kToday).hits.isEmpty());
}

TEST_P(BookingSearchTest, ListsAtMostTheLimitUpcomingFirstAndSaysThereIsMore)
{
    rv::test::SuiteDb db(GetParam());
    auto &cn = data::gCN();
    booking::UpdateDB(cn);
    {
        data::Transaction tx(cn);
        for (int i = 0; i < 30; ++i) {
            for (int ahead : {1, -1}) {
                TblBookRecord r;
                r.OPDate = kToday.addDays(ahead * (i + 1)).toString(QStringLiteral("yyyy/MM/dd"));
                r.BookTerm = QStringLiteral("2");
                r.BookNo = QStringLiteral("N%1%2").arg(ahead > 0 ? QLatin1Char('+') : QLatin1Char('-')).arg(i, 2, 10, QLatin1Char('0'));
                r.CustName = QStringLiteral("常客");
                r.Status = QStringLiteral("1");
                ASSERT_TRUE(booking::ADD_TblBook(r, cn));
            }
        }
        tx.commit();
    }
    const auto found = booking::FindBookings(cn, QStringLiteral("常客"), kToday, false, 50);
    ASSERT_EQ(found.hits.size(), 50);
    EXPECT_TRUE(found.more);
    EXPECT_EQ(found.hits.at(0).bookNo, QStringLiteral("N+00"));
    EXPECT_EQ(found.hits.at(29).bookNo, QStringLiteral("N+29"));
    EXPECT_EQ(found.hits.at(30).bookNo, QStringLiteral("N-00"));
    EXPECT_EQ(found.hits.at(49).bookNo, QStringLiteral("N-19"));
    EXPECT_FALSE(booking::FindBookings(cn, QStringLiteral("常客"), kToday, false, 60).more);
}

// Dates as the suite's other programs write them on SQLite ("/" or "-", with a time or without),
// over several years: every one is found, upcoming first and the past newest first, whether the
// rows come through the side table or from TblBook itself. Text of one or two characters looks
// among the bookings ahead and the last two months only.
TEST_P(BookingSearchTest, EveryDateFormAndYearInItsPlace)
{
    rv::test::SuiteDb db(GetParam());
    auto &cn = data::gCN();
    booking::UpdateDB(cn);
    const bool pg = GetParam() == "pg";
    struct Row { const char *stored, *bookNo; };
    // Two months back from 2026/03/05 is still this year; from 2026/01/20 they reach into the
    // year before.
    const Row rows[] = {
        {"2019/07/01 00:00:00", "Y19"}, {"2025-06-01", "Y25"},         {"2025-11-25", "N25"},
        {"2025/12/01 00:00:00", "D01"}, {"2026-01-10 00:00:00", "J10"}, {"2026/02/01", "F01"},
        {"2026-03-05 00:00:00", "T-"},  {"2026/03/05 00:00:00", "T/"},  {"2026-03-10", "M10"},
        {"2026/12/31", "D31"},          {"2027-01-02 00:00:00", "N02"},
    };
    for (const Row &r : rows) {
        const QString stored = QString::fromLatin1(r.stored);
        const QString date = pg ? app::QuotDate(stored.left(10).replace(QLatin1Char('-'), QLatin1Char('/'))) : app::SQLStr(stored);
        cn.Execute(QStringLiteral("Insert Into TblBook (OPDate, BookNo, BookTerm, CustName, Tel, Status) Values (") + date
                   + QStringLiteral(", '%1', '2', '周杰倫', '0911222333', '1')").arg(QLatin1String(r.bookNo)));
    }
    const QDate january(2026, 1, 20);
    struct Case { const char *typed; QDate today; QStringList expected; };
    const QStringList every{"T-", "T/", "M10", "D31", "N02", "F01", "J10", "D01", "N25", "Y25", "Y19"};
    const Case cases[] = {
        {"周杰倫", kToday, every},
        {"1222333", kToday, every},
        {"周杰", kToday, {"T-", "T/", "M10", "D31", "N02", "F01", "J10"}},
        {"周", kToday, {"T-", "T/", "M10", "D31", "N02", "F01", "J10"}},
        {"周杰倫", january, {"F01", "T-", "T/", "M10", "D31", "N02", "J10", "D01", "N25", "Y25", "Y19"}},
        {"周", january, {"F01", "T-", "T/", "M10", "D31", "N02", "J10", "D01", "N25"}},
    };
    const auto check = [&](const char *label) {
        for (const Case &c : cases) {
            QStringList found;
            for (const auto &h : booking::FindBookings(cn, QString::fromUtf8(c.typed), c.today).hits)
                found << h.bookNo;
            // Today's two rows are one day to the host, ordered by booked time (the same here),
            // then by number.
            EXPECT_EQ(found, c.expected) << label << " typed [" << c.typed << "] on " << c.today.toString().toStdString();
        }
    };
    check("indexed");
    if (!pg) {
        dropSideTable(cn);
        check("plain");
    }
}

// rvsuite's face of the search prints the board's list, line for line, from a connection of its
// own: what a script or a check reads without a board.
TEST_P(BookingSearchTest, TheSuiteToolPrintsTheBoardsList)
{
    rv::test::SuiteDb db(GetParam());
    auto &cn = data::gCN();
    booking::UpdateDB(cn);
    cn.Execute(QStringLiteral("Insert Into xxCODE (CodeType, Code, Dscp) Values ('RVTerm', '2', '晚餐')"));
    for (const Seed &s : kSeeds)
        add(cn, s);
    rv::suite::Workstation ws;
    ws.target = rv::suite::ParseTarget(db.connString());
    struct Case { const char *typed; bool cancelled; const char *printed; int listed; };
    const Case cases[] = {
        {"陳大文", false, "2026/03/05 (四)\t晚餐\t18:30\tA1,A2\t陳大文\t0912-345-678\t4\t訂位\n", 1},
        {"陳取消", false, "查無訂位\n", 0},
        {"陳取消", true, "2026/03/06 (五)\t晚餐\t18:00\t\t陳取消\t0911000999\t4\t取消\n", 1},
    };
    for (const Case &c : cases) {
        std::ostringstream out;
        EXPECT_EQ(rv::suite::PrintSearch(ws, QString::fromUtf8(c.typed), kToday, c.cancelled, 50, out), c.listed) << c.typed;
        EXPECT_EQ(out.str(), c.printed) << c.typed;
    }
    std::ostringstream out;
    rv::suite::PrintSearch(ws, QStringLiteral("陳"), kToday, false, 2, out);
    EXPECT_TRUE(QString::fromStdString(out.str()).endsWith(QStringLiteral("更多…\n"))) << out.str();
}

// What crosses the wire per search on PostgreSQL, where the server may be far away: one
// statement for a pause in typing (both halves, the tables and the periods' names together);
// with 含已取消 the history's two reads beside it.
TEST_P(BookingSearchTest, OneStatementPerSearchOnPostgres)
{
    if (GetParam() != "pg")
        GTEST_SKIP() << "SQLite answers in-process";
    rv::test::SuiteDb db(GetParam());
    auto &cn = data::gCN();
    booking::UpdateDB(cn);
    cn.Execute(QStringLiteral("Insert Into xxCODE (CodeType, Code, Dscp) Values ('RVTerm', '2', '晚餐')"));
    for (const Seed &s : kSeeds)
        add(cn, s);
    struct Case { const char *typed; bool cancelled; qsizetype statements; };
    const Case cases[] = {
        {"陳", false, 1}, {"5678", false, 1}, {"20260305-001", false, 1}, {"無此人", false, 1},
        // The history's table looked for, its removed rows read (none here).
        {"陳", true, 3},
    };
    for (const Case &c : cases) {
        cn.clearTrace();
        const auto found = booking::FindBookings(cn, QString::fromUtf8(c.typed), kToday, c.cancelled);
        EXPECT_EQ(cn.trace().size(), c.statements) << c.typed << "\n" << cn.trace().join(QLatin1Char('\n')).toStdString();
        for (const auto &h : found.hits)
            EXPECT_EQ(h.termName, h.bookTerm == QStringLiteral("2") ? QStringLiteral("晚餐") : QString()) << h.bookNo.toStdString();
    }
}

// A statement stopped by cancelRunning (from another thread, as a newer search does) is told from
// any other failure, so that the search it belonged to ends instead of going on by plain scans.
TEST_P(BookingSearchTest, ACancelledStatementIsToldFromOtherFailures)
{
    rv::test::SuiteDb db(GetParam());
    data::Connection cn;
    cn.openLike(data::gCN().target());
    const auto cancelled = [](const std::function<void()> &f) {
        try {
            f();
        } catch (...) {
            try {
                schema::RethrowIfCancelled();
            } catch (...) {
                return true;
            }
        }
        return false;
    };
    std::atomic<bool> stop{false};
    std::thread canceller([&] {
        // Until the statement below has begun and been stopped.
        while (!stop) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            cn.cancelRunning();
        }
    });
    const QString slow = GetParam() == "pg" ? QStringLiteral("Select pg_sleep(30)")
                                             : QStringLiteral("With Recursive c(x) As (Select 1 Union All Select x + 1 From c "
                                                              "Where x < 4000000000) Select count(*) From c");
    EXPECT_TRUE(cancelled([&] { cn.Open(slow); }));
    stop = true;
    canceller.join();
    EXPECT_FALSE(cancelled([&] { cn.Open(QStringLiteral("Select no_such_column From TblBook")); }));
    // The connection goes on.
    EXPECT_EQ(cn.Open(QStringLiteral("Select 1")).value(0), QStringLiteral("1"));
}

TEST_P(BookingSearchTest, StartUpUpgradeAddsTheIndexOnce)
{
    rv::test::SuiteDb db(GetParam());
    booking::UpdateDB(data::gCN());
    booking::UpdateDB(data::gCN());
    const QString log = platform::CodePage::toUnicode(rv::test::ReadBytes(app::G().gsLogFile));
    EXPECT_EQ(log.count(QStringLiteral("更新資料庫:無法新增索引")), 0) << log.toStdString();
    // One line per object made, none for the second start. SQLite: the full-text table, the table of
    // changed rows and its three triggers, and the order index; the cancelled bookings' full-text
    // table. PostgreSQL: the three trigram indexes and the order index on TblBook, the removed
    // rows' three trigram indexes and their date index, and the history's index of no-shows the
    // board counts (SQLite makes that one with the history table itself).
    EXPECT_EQ(log.count(QStringLiteral("更新資料庫:新增索引")), GetParam() == "sqlite" ? 7 : 9) << log.toStdString();
}

// What is typed is what is looked for: wildcards are data, a telephone's separators count on
// neither side, a character outside the basic plane counts as one, and a booking number is found
// from its middle too. Each through the full-text index and without it.
TEST_P(BookingSearchTest, TypedTextIsMatchedLiterally)
{
    rv::test::SuiteDb db(GetParam());
    auto &cn = data::gCN();
    booking::UpdateDB(cn);
    const Seed seeds[] = {
        {"2026/03/05", "2", "18:00", "20260305-001", "A_B", "0911000001", "1", {"A1"}},
        {"2026/03/05", "2", "18:05", "20260305-002", "AXB", "0911000002", "1", {"A2"}},
        {"2026/03/05", "2", "18:10", "20260305-003", "50%折扣", "(02)2312-3456", "1", {"A3"}},
        {"2026/03/05", "2", "18:15", "20260305-004", "500人", "02-2712-0000", "1", {"A4"}},
        {"2026/03/05", "2", "18:20", "20260305-005", "王😀", "0933-444-555", "1", {"A5"}},
        {"2026/03/05", "2", "18:25", "20260305-006", "𠀋林", "0933444666", "1", {"A6"}},
    };
    for (const Seed &s : seeds)
        add(cn, s);
    const Case cases[] = {
        {"A_B", false, {"001"}},
        {"_", false, {"001"}},
        {"%", false, {"003"}},
        {"50%", false, {"003"}},
        {"(02)", false, {"002", "003", "004"}},
        {"02-2312", false, {"003"}},
        {"王😀", false, {"005"}},
        {"𠀋林", false, {"006"}},
        {"0305-003", false, {"003"}},
        {"305-00", false, {"001", "002", "003", "004", "005", "006"}},
    };
    for (const bool indexed : {true, false}) {
        if (!indexed && GetParam() == "sqlite")
            dropSideTable(cn);
        for (const Case &c : cases)
            EXPECT_EQ(numbersOf(booking::FindBookings(cn, QString::fromUtf8(c.typed), kToday, c.cancelled)), c.expected)
                << "typed [" << c.typed << "] indexed " << indexed;
    }
}

// A cancel on the board removes the booking's rows. With 含已取消 the search still finds it, by
// name, telephone or number, from what the history kept, and its history opens.
TEST_P(BookingSearchTest, ABookingCancelledOnTheBoardIsFoundFromItsHistory)
{
    rv::test::SuiteDb db(GetParam());
    auto &cn = data::gCN();
    booking::UpdateDB(cn);
    add(cn, kSeeds[0]);   // 陳大文 on A1 and A2, today
    add(cn, kSeeds[2]);   // 王陳氏, in the past, kept
    cn.Execute(QStringLiteral("Delete From TblBook Where BookNo = '20260305-001'"));
    for (const char *typed : {"陳大文", "345-678", "0305-001"}) {
        const auto found = booking::FindBookings(cn, QString::fromUtf8(typed), kToday, true);
        ASSERT_EQ(found.hits.size(), 1) << typed;
        const auto &h = found.hits.first();
        EXPECT_EQ(h.bookNo, QStringLiteral("20260305-001")) << typed;
        EXPECT_EQ(h.status, booking::kRemovedStatus);
        EXPECT_TRUE(booking::IsCancelledStatus(h.status));
        EXPECT_EQ(h.custName, QStringLiteral("陳大文"));
        EXPECT_EQ(h.opDate, QStringLiteral("2026/03/05"));
        EXPECT_EQ(h.bookTime, QStringLiteral("18:30"));
        EXPECT_EQ(h.tables, (QStringList{QStringLiteral("A1"), QStringLiteral("A2")}));
        EXPECT_TRUE(booking::FindBookings(cn, QString::fromUtf8(typed), kToday, false).hits.isEmpty()) << typed;
    }
    // Upcoming first, then the past: the cancelled booking of today before the kept one of 03/01.
    EXPECT_EQ(numbersOf(booking::FindBookings(cn, QStringLiteral("陳"), kToday, true)), (QStringList{"001", "003"}));
    EXPECT_FALSE(booking::BookingHistory(cn, QStringLiteral("20260305-001")).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Db, BookingSearchTest, ::testing::ValuesIn(rv::test::DatabaseKinds()));

} // namespace
