#include "app/error_trail.h"
#include "data/connection.h"
#include "support/scratch_db.h"
#include "support/test_util.h"

using namespace rv;

namespace {

class ConnectionTest : public rv::test::RvTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(ConnectionTest, TransactionIsAllOrNothingAndErrorsCarryTheStatement)
{
    rv::test::ScratchDatabase sdb(GetParam());
    data::Connection cn;
    sdb.open(cn);
    cn.Execute(QStringLiteral("CREATE TABLE T (K varchar(10), V varchar(20))"));
    {
        data::Transaction tx(cn);
        cn.Execute(QStringLiteral("INSERT INTO T VALUES ('a', 'O''Neil')"));
        // Leaving without commit rolls back.
    }
    EXPECT_EQ(cn.Open(QStringLiteral("SELECT * FROM T")).recordCount(), 0);
    {
        data::Transaction tx(cn);
        EXPECT_EQ(cn.Execute(QStringLiteral("INSERT INTO T VALUES ('a', 'O''Neil')")), 1);
        cn.Execute(QStringLiteral("INSERT INTO T VALUES ('b', NULL)"));
        tx.commit();
    }
    auto rs = cn.Open(QStringLiteral("SELECT K, V FROM T ORDER BY K"));
    ASSERT_EQ(rs.recordCount(), 2);
    EXPECT_EQ(rs.value(QStringLiteral("v")), QStringLiteral("O'Neil"));
    rs.moveNext();
    EXPECT_EQ(rs.value(1), QString()) << "NULL reads as empty text";
    rs.moveNext();
    EXPECT_TRUE(rs.eof());

    try {
        cn.Execute(QStringLiteral("SELECT * FROM NoSuchTable"));
        FAIL() << "no error raised";
    } catch (const app::RvError &e) {
        EXPECT_TRUE(e.description().contains(QStringLiteral("NoSuchTable")));
    }
}

TEST_P(ConnectionTest, PostgresBackslashCannotEndALiteral)
{
    rv::test::ScratchDatabase sdb(GetParam());
    data::Connection cn;
    sdb.open(cn);
    auto rs = cn.Open(QStringLiteral("SELECT 'a\\' AS x"));
    EXPECT_EQ(rs.value(0), QStringLiteral("a\\"));
}

INSTANTIATE_TEST_SUITE_P(Db, ConnectionTest, ::testing::ValuesIn(rv::test::DatabaseKinds()));

} // namespace
