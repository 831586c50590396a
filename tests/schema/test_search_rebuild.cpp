// The first start over a TblBook full of rows RV's search objects never saw (an upgraded
// database, a table another program rebuilt): the search's indexes are built while the POS goes
// on writing, and none of its writes waits past its own short lock wait.
#include "booking/booking_row.h"
#include "booking/booking_search.h"
#include "data/suite_db.h"
#include "schema/schema.h"
#include "schema/search.h"
#include "schema/search_engines.h"
#include "platform/codepage.h"

#include <QElapsedTimer>

#include <atomic>
#include <thread>

using namespace rv;

namespace {

class SearchRebuildTest : public rv::test::RvTest, public ::testing::WithParamInterface<std::string> {};

// Enough rows that building the search's objects in one go takes several seconds.
constexpr long long kRows = 700000;

void fill(data::Connection &cn)
{
    const bool pg = cn.dialect().isPostgres();
    const QString rows = pg ? QStringLiteral("From generate_series(1, %1) As n(i)").arg(kRows)
                            : QStringLiteral("From n");
    const QString with = pg ? QString()
                            : QStringLiteral("With Recursive n(i) As (Select 1 Union All Select i + 1 From n Where i < %1) ").arg(kRows);
    // A day per 400 rows back from the day before, a name of two letters and the row's number.
    const QString day = pg ? QStringLiteral("(date '2026-03-04' - i / 400)")
                           : QStringLiteral("strftime('%Y/%m/%d 00:00:00', '2026-03-04', '-' || (i / 400) || ' days')");
    data::Transaction tx(cn);
    cn.Execute(QStringLiteral("Insert Into TblBook (OPDate, BookNo, AreaNo, TblNo, TblName, BookTerm, BookTime, Status, CustName, Tel, BookCust) ")
               + with + QStringLiteral("Select ") + day
               + QStringLiteral(", 'R' || i, 1, 1, 'A1', '2', '18:30', '3', 'Guest ' || (i % 997), '0912' || (i % 1000000), 2 ")
               + rows);
    tx.commit();
}

TEST_P(SearchRebuildTest, AWriterBesideTheFirstStartWaitsAtMostASecondPerStatement)
{
    rv::test::SuiteDb db(GetParam());
    auto &cn = data::gCN();
    fill(cn);
    const data::Connection::Target target = cn.target();

    std::atomic<bool> stop{false};
    std::atomic<int> statements{0}, failed{0};
    std::atomic<long long> longestMs{0};
    std::string why;
    std::thread pos([&] {
        // Another program: its own connection, a one-second lock wait, no retry.
        data::Connection w;
        w.openLike(target);
        w.Execute(w.dialect().isPostgres() ? QStringLiteral("SET lock_timeout = '1s'") : QStringLiteral("PRAGMA busy_timeout = 1000"));
        QElapsedTimer t;
        for (int i = 0; !stop; ++i) {
            t.restart();
            try {
                w.Execute(QStringLiteral("Update TblBook Set Remark = 'w%1' Where RNo = %2").arg(i).arg(i % 1000 + 1));
            } catch (const std::exception &e) {
                if (!failed++)
                    why = e.what();
            }
            longestMs = std::max<long long>(longestMs, t.elapsed());
            ++statements;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    QElapsedTimer start;
    start.start();
    schema::Ensure(cn);
    const qint64 startMs = start.elapsed();
    stop = true;
    pos.join();

    EXPECT_EQ(failed.load(), 0) << why << " (start " << startMs << " ms)";
    EXPECT_LT(longestMs.load(), 1500) << "start " << startMs << " ms";
    EXPECT_GT(statements.load(), 10);
    // The objects are whole and find what the rows hold, old and new alike.
    EXPECT_EQ(schema::Check(cn), QStringList{});
    const auto found = booking::FindBookings(cn, QStringLiteral("R699999"), QDate(2026, 3, 5));
    ASSERT_EQ(found.hits.size(), 1);
    EXPECT_EQ(found.hits.first().bookNo, QStringLiteral("R699999"));
    if (GetParam() == "sqlite") {
        EXPECT_TRUE(schema::HasSearchTable(cn));
    }
}

// A build of an index CONCURRENTLY that was cut short leaves it invalid: kept up to date by every
// write, used by no query. The next start drops it and builds it again.
TEST_P(SearchRebuildTest, AnIndexLeftInvalidIsBuiltAgain)
{
    if (GetParam() != "pg")
        GTEST_SKIP() << "PostgreSQL's concurrent index builds";
    rv::test::SuiteDb db(GetParam());
    auto &cn = data::gCN();
    schema::Ensure(cn);
    const auto valid = [&](const char *name) {
        return cn.Open(QStringLiteral("Select i.indisvalid From pg_index i Join pg_class c On c.oid = i.indexrelid Where c.relname = '%1'")
                           .arg(QLatin1String(name)))
            .value(0);
    };
    for (const char *name : {"rv_tblbook_name_trgm", "rv_bookhist_removed_tel_trgm"})
        cn.Execute(QStringLiteral("Update pg_index Set indisvalid = false Where indexrelid = '%1'::regclass").arg(QLatin1String(name)));
    ASSERT_EQ(valid("rv_tblbook_name_trgm"), QStringLiteral("false"));
    schema::Ensure(cn);
    EXPECT_EQ(valid("rv_tblbook_name_trgm"), QStringLiteral("true"));
    EXPECT_EQ(valid("rv_bookhist_removed_tel_trgm"), QStringLiteral("true"));
    const QString log = platform::CodePage::toUnicode(rv::test::ReadBytes(app::G().gsLogFile));
    EXPECT_EQ(log.count(QStringLiteral("新增索引(rv_tblbook_name_trgm)")), 2) << log.toStdString();
}

// Two boards starting together: while one builds an index CONCURRENTLY (invalid until it ends),
// the other must leave it to that build rather than drop it and build it a second time.
TEST_P(SearchRebuildTest, AnIndexAnotherBoardIsBuildingIsLeftToThatBoard)
{
    if (GetParam() != "pg")
        GTEST_SKIP() << "PostgreSQL's concurrent index builds";
    rv::test::SuiteDb db(GetParam());
    auto &cn = data::gCN();
    schema::Ensure(cn);
    const auto index = [&](const char *name) {
        auto rs = cn.Open(QStringLiteral("Select i.indexrelid, i.indisvalid From pg_index i Join pg_class c On c.oid = i.indexrelid "
                                         "Where c.relname = '%1'")
                              .arg(QLatin1String(name)));
        return rs.eof() ? QString() : rs.value(0) + QLatin1Char(' ') + rs.value(1);
    };
    // The other board, mid-build: it holds the repair's turn and its index is not yet valid.
    data::Connection other;
    db.scratch().open(other);
    data::SetDBType(&other, db.connString());
    ASSERT_EQ(other.Open(QStringLiteral("Select pg_try_advisory_lock(%1)").arg(schema::detail::kSearchRepairLock)).value(0),
              QStringLiteral("true"));
    cn.Execute(QStringLiteral("Update pg_index Set indisvalid = false Where indexrelid = 'rv_tblbook_name_trgm'::regclass"));
    const QString building = index("rv_tblbook_name_trgm");
    ASSERT_TRUE(building.endsWith(QStringLiteral("false"))) << building.toStdString();

    cn.clearTrace();
    schema::Ensure(cn);
    EXPECT_EQ(index("rv_tblbook_name_trgm"), building) << "the other board's index was dropped";
    for (const QString &sql : cn.trace())
        EXPECT_FALSE(sql.contains(QStringLiteral("DROP INDEX"), Qt::CaseInsensitive)) << sql.toStdString();

    // Had that board died mid-build, its session's end frees the turn: the next start repairs.
    other.close();
    schema::Ensure(cn);
    EXPECT_TRUE(index("rv_tblbook_name_trgm").endsWith(QStringLiteral("true")));
}

INSTANTIATE_TEST_SUITE_P(Db, SearchRebuildTest, ::testing::ValuesIn(rv::test::DatabaseKinds()));

} // namespace
