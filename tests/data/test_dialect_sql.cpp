/*
 * Checks the SQL fragments that rv::data::sql builds for a dialect, first as plain text and then
 * by running them. The SQL Server wording is compared on a hand-filled Dialect without a
 * connection. The other tests construct a SuiteDb, take the connection from gCN() and hand its
 * dialect() to the helpers, so the fragments fit the database they then run on. Day conditions are
 * run on SQLite against TblBook, and the remaining helpers on each kind that DatabaseKinds()
 * lists.
 */
#include "data/dialect_sql.h"
#include "suite_db.h"

using namespace rv;
namespace sql = rv::data::sql;

namespace {

// The string parameter is the database kind that the test hands to SuiteDb.
class DialectSqlTest : public test::RvTest, public ::testing::WithParamInterface<std::string> {};

TEST(DialectSqlText, SqlServerReadsAsTheSuiteWritesIt)
{
    data::Dialect d;
    d.engine = data::Engine::SqlServer;
    d.nowSQL = QStringLiteral("getDate()");
    // A row limit has two places in a statement, and a caller writes both. For SQL Server, Top
    // fills the first with its own trailing space and Limit adds nothing.
    EXPECT_EQ(QStringLiteral("Select ") + sql::Top(d, 1) + QStringLiteral("* From TblBook") + sql::Limit(d, 1),
              QStringLiteral("Select Top 1 * From TblBook"));
    EXPECT_EQ(sql::Left(d, QStringLiteral("BookNo"), 8), QStringLiteral("left(BookNo, 8)"));
    EXPECT_EQ(sql::Name(d, QStringLiteral("Group")), QStringLiteral("[Group]"));
    EXPECT_EQ(sql::NVarchar(d, 20), QStringLiteral("nvarchar(20)"));
    EXPECT_EQ(sql::Identity(d), QStringLiteral("@@IDENTITY"));
    EXPECT_EQ(sql::Now(d), QStringLiteral("getDate()"));
    // Locking is split the same way: LockHint follows the table name and ForUpdate ends the
    // statement. Here the hint does all the work.
    EXPECT_EQ(QStringLiteral("Select TblNo From TblInfo") + sql::LockHint(d) + QStringLiteral(" Where AreaNo = 1") + sql::ForUpdate(d),
              QStringLiteral("Select TblNo From TblInfo WITH (UPDLOCK, HOLDLOCK) Where AreaNo = 1"));
    // A server keeps true dates: the day conditions stay the suite's own comparisons.
    EXPECT_EQ(sql::DateIs(d, QStringLiteral("OPDate"), QDate(2026, 12, 14)), QStringLiteral("OPDate = '2026/12/14 00:00:00'"));
    // The text overload takes a day without a time and fills in midnight.
    EXPECT_EQ(sql::DateFrom(d, QStringLiteral("OPDate"), QStringLiteral("2026/12/14")), QStringLiteral("OPDate >= '2026/12/14 00:00:00'"));
    // Dashes become slashes and missing seconds become 00, while the time 18:30 is kept, because
    // this engine compares full date-times.
    EXPECT_EQ(sql::DateBefore(d, QStringLiteral("OPDate"), QStringLiteral("2026-12-14 18:30")),
              QStringLiteral("OPDate < '2026/12/14 18:30:00'"));
}

// On SQLite a date is text, and the suite's other programs leave it in their own forms in the
// same column RV writes. Each day condition must pick exactly the rows of its days from the real
// TblBook, whatever their form, and still run on the date index.
TEST(DialectSqlDates, DayConditionsMeetEveryFormStoredOnSQLite)
{
    test::SuiteDb db("sqlite");
    auto &cn = data::gCN();
    const data::Dialect &d = cn.dialect();
    struct Stored {
        const char *text;
        QDate day;   // invalid: no date
    };
    // The position in this array becomes the BookNo. Both separators are needed: '-' sorts below
    // '/', so as text "2026-12-15" comes before "2026/12/14", and a single text comparison would
    // put the later day first.
    const Stored stored[] = {
        {"2026/12/14 00:00:00", {2026, 12, 14}},  {"2026/12/14", {2026, 12, 14}},
        {"2026-12-14", {2026, 12, 14}},           {"2026-12-14 00:00:00", {2026, 12, 14}},
        {"2026-12-14T18:30:00", {2026, 12, 14}},  {"2026/12/14 00:00:00.000", {2026, 12, 14}},
        {"2026/12/13 23:59:59", {2026, 12, 13}},  {"2026-12-13", {2026, 12, 13}},
        {"2026/12/15", {2026, 12, 15}},           {"2026-12-15T00:00:00", {2026, 12, 15}},
        {"2026/01/01", {2026, 1, 1}},             {"2026-01-01 00:00:00", {2026, 1, 1}},
        {"2025/12/31 00:00:00", {2025, 12, 31}},  {"2025-12-31", {2025, 12, 31}},
        {"2027/01/01", {2027, 1, 1}},             {"2027-01-01 00:00:00.000", {2027, 1, 1}},
        {"", {}},
        // Texts that only sort like dates: above every day, below a day of the same year.
        {"abc", {}},                              {"9999", {}},
        {"2026-0x", {}},                          {"1999/ab/cd", {}},
        {"2026/12/2x", {}},                       {"20261214", {}},
    };
    for (size_t i = 0; i < std::size(stored); ++i)
        cn.Execute(QStringLiteral("Insert Into TblBook (BookNo, OPDate) Values ('%1', '%2')").arg(i).arg(QLatin1String(stored[i].text)));
    // NULL is in no expected list, so a condition that let this row through would fail the
    // comparison.
    cn.Execute(QStringLiteral("Insert Into TblBook (BookNo, OPDate) Values ('null', NULL)"));

    using Condition = QString (*)(const data::Dialect &, const QString &, const QDate &);
    using TextCondition = QString (*)(const data::Dialect &, const QString &, const QString &);
    // The two pointer types choose between the overloads, so the same function name can be given
    // twice in a row of kinds. The holds member is the reference answer, worked out on real dates
    // instead of text.
    struct Kind {
        const char *name;
        Condition condition;
        TextCondition textCondition;
        bool (*holds)(const QDate &row, const QDate &day);
    };
    const Kind kinds[] = {
        {"DateIs", sql::DateIs, sql::DateIs, [](const QDate &row, const QDate &day) { return row == day; }},
        {"DateFrom", sql::DateFrom, sql::DateFrom, [](const QDate &row, const QDate &day) { return row >= day; }},
        {"DateBefore", sql::DateBefore, sql::DateBefore, [](const QDate &row, const QDate &day) { return row < day; }},
    };
    // Rows come back in RNo order and are compared as a list with positions in insertion order, so
    // RNo has to rise with each insert.
    const auto matched = [&](const QString &condition) {
        QStringList out;
        for (auto rs = cn.Open(QStringLiteral("Select BookNo From TblBook Where ") + condition + QStringLiteral(" Order by RNo"));
             !rs.eof(); rs.moveNext())
            out << rs.value(0);
        return out;
    };
    // The days lie at a month's middle and on both sides of two year ends, with stored neighbours
    // around them. For 2026-01-01, DateBefore must give just rows 12 and 13, the two forms of
    // 2025-12-31.
    for (const QDate day : {QDate(2026, 12, 14), QDate(2026, 1, 1), QDate(2025, 12, 31), QDate(2027, 1, 1)}) {
        for (const Kind &k : kinds) {
            SCOPED_TRACE(std::string(k.name) + " " + day.toString(Qt::ISODate).toStdString());
            QStringList expected;
            // The validity check matters for DateBefore: an invalid QDate compares below every
            // real day, so the rows without a date would otherwise be expected.
            for (size_t i = 0; i < std::size(stored); ++i)
                if (stored[i].day.isValid() && k.holds(stored[i].day, day))
                    expected << QString::number(i);
            const QString condition = k.condition(d, QStringLiteral("OPDate"), day);
            EXPECT_EQ(matched(condition), expected) << condition.toStdString();
            // The day as a text in another program's form means the same day.
            EXPECT_EQ(k.textCondition(d, QStringLiteral("OPDate"), day.toString(QStringLiteral("yyyy-MM-dd'T'18:30:00"))), condition);
            // A text that is no date must still give a condition that runs, but one that matches
            // no row.
            EXPECT_TRUE(matched(k.textCondition(d, QStringLiteral("OPDate"), QStringLiteral("no date"))).isEmpty());
            // Index searches only, no scan of the table or of a whole index.
            QStringList steps;
            // Column 3 of SQLite's query plan holds the readable step. A condition can need
            // several steps, so they are joined and one SCAN among them is enough to fail.
            for (auto plan = cn.Open(QStringLiteral("EXPLAIN QUERY PLAN Select BookNo From TblBook Where ") + condition);
                 !plan.eof(); plan.moveNext())
                steps << plan.value(3);
            const QString planText = steps.join(QLatin1Char('\n'));
            EXPECT_TRUE(planText.contains(QStringLiteral("SEARCH")) && !planText.contains(QStringLiteral("SCAN")))
                << planText.toStdString();
        }
    }
}

TEST_P(DialectSqlTest, RenderedStatementsRun)
{
    test::SuiteDb db(GetParam());
    auto &cn = data::gCN();
    const data::Dialect &d = cn.dialect();
    const bool pg = db.scratch().isPostgres();
    // The inserts leave ID out, so the column must number itself: PostgreSQL needs serial for
    // that, while SQLite does it for an integer primary key. Group is a reserved word and goes
    // through Name wherever it is used.
    cn.Execute(QStringLiteral("CREATE TABLE DTest (ID ") + (pg ? QStringLiteral("serial") : QStringLiteral("integer"))
               + QStringLiteral(" PRIMARY KEY, K integer, ") + sql::Name(d, QStringLiteral("Group")) + QLatin1Char(' ')
               + sql::NVarchar(d, 10) + QStringLiteral(")"));
    // K runs against the insertion order, so that ordering by K and taking the first row gives a
    // different result from taking the first row inserted.
    cn.Execute(QStringLiteral("INSERT INTO DTest (K, ") + sql::Name(d, QStringLiteral("Group")) + QStringLiteral(") VALUES (2, 'xyz')"));
    cn.Execute(QStringLiteral("INSERT INTO DTest (K, ") + sql::Name(d, QStringLiteral("Group")) + QStringLiteral(") VALUES (1, 'abcdef')"));
    // Must directly follow the inserts on the same connection, as it reads the last generated ID,
    // here 2 for the second row.
    EXPECT_EQ(cn.Open(QStringLiteral("Select ") + sql::Identity(d)).value(0), QStringLiteral("2"));

    // The row with K = 1 comes first: 'abcdef' is upper-cased to 'ABCDEF' and cut to 'AB'. Without
    // the ordering, 'xyz' could give 'XY'.
    const auto rs = cn.Open(QStringLiteral("Select ") + sql::Top(d, 1)
                            + sql::Left(d, sql::Upper(d, sql::Name(d, QStringLiteral("Group"))), 2)
                            + QStringLiteral(" AS g From DTest Order By K") + sql::Limit(d, 1));
    ASSERT_EQ(rs.recordCount(), 1);
    EXPECT_EQ(rs.value(0), QStringLiteral("AB"));
    EXPECT_FALSE(cn.Open(QStringLiteral("Select ") + sql::Now(d)).value(0).isEmpty());
    // A locking read runs inside a transaction.
    data::Transaction tx(cn);
    EXPECT_EQ(cn.Open(QStringLiteral("Select K From DTest") + sql::LockHint(d) + QStringLiteral(" Where K = 2") + sql::ForUpdate(d)).value(0),
              QStringLiteral("2"));
    EXPECT_EQ(sql::ForUpdate(d), pg ? QStringLiteral(" FOR UPDATE") : QString());
    tx.commit();
}

INSTANTIATE_TEST_SUITE_P(Db, DialectSqlTest, ::testing::ValuesIn(test::DatabaseKinds()));

} // namespace
