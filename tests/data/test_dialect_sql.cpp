#include "data/dialect_sql.h"
#include "suite_db.h"

using namespace rv;
namespace sql = rv::data::sql;

namespace {

class DialectSqlTest : public test::RvTest, public ::testing::WithParamInterface<std::string> {};

TEST(DialectSqlText, SqlServerReadsAsTheSuiteWritesIt)
{
    data::Dialect d;
    d.engine = data::Engine::SqlServer;
    d.nowSQL = QStringLiteral("getDate()");
    EXPECT_EQ(QStringLiteral("Select ") + sql::Top(d, 1) + QStringLiteral("* From TblBook") + sql::Limit(d, 1),
              QStringLiteral("Select Top 1 * From TblBook"));
    EXPECT_EQ(sql::Left(d, QStringLiteral("BookNo"), 8), QStringLiteral("left(BookNo, 8)"));
    EXPECT_EQ(sql::Name(d, QStringLiteral("Group")), QStringLiteral("[Group]"));
    EXPECT_EQ(sql::NVarchar(d, 20), QStringLiteral("nvarchar(20)"));
    EXPECT_EQ(sql::Identity(d), QStringLiteral("@@IDENTITY"));
    EXPECT_EQ(sql::Now(d), QStringLiteral("getDate()"));
    EXPECT_EQ(QStringLiteral("Select TblNo From TblInfo") + sql::LockHint(d) + QStringLiteral(" Where AreaNo = 1") + sql::ForUpdate(d),
              QStringLiteral("Select TblNo From TblInfo WITH (UPDLOCK, HOLDLOCK) Where AreaNo = 1"));
}

TEST_P(DialectSqlTest, RenderedStatementsRun)
{
    test::SuiteDb db(GetParam());
    auto &cn = data::gCN();
    const data::Dialect &d = cn.dialect();
    const bool pg = db.scratch().isPostgres();
    cn.Execute(QStringLiteral("CREATE TABLE DTest (ID ") + (pg ? QStringLiteral("serial") : QStringLiteral("integer"))
               + QStringLiteral(" PRIMARY KEY, K integer, ") + sql::Name(d, QStringLiteral("Group")) + QLatin1Char(' ')
               + sql::NVarchar(d, 10) + QStringLiteral(")"));
    cn.Execute(QStringLiteral("INSERT INTO DTest (K, ") + sql::Name(d, QStringLiteral("Group")) + QStringLiteral(") VALUES (2, 'xyz')"));
    cn.Execute(QStringLiteral("INSERT INTO DTest (K, ") + sql::Name(d, QStringLiteral("Group")) + QStringLiteral(") VALUES (1, 'abcdef')"));
    EXPECT_EQ(cn.Open(QStringLiteral("Select ") + sql::Identity(d)).value(0), QStringLiteral("2"));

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
