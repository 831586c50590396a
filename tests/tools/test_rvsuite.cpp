#include "rvsuite/demo.h"
#include "rvsuite/login.h"
#include "rvsuite/schema.h"
#include "rvsuite/target.h"

#include "app/error_trail.h"
#include "data/connection.h"
#include "data/connection_string.h"
#include "platform/clock.h"
#include "platform/settings_store.h"
#include "support/scratch_db.h"
#include "support/suite_schema.h"
#include "support/test_util.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <algorithm>
#include <thread>

using namespace rv;
using suite::SqlDialect;

namespace {

const QStringList kSuiteTables = {
    QStringLiteral("xxPARAM"), QStringLiteral("xxCODE"),  QStringLiteral("xxNO"),    QStringLiteral("xxAPLOG"),
    QStringLiteral("ID_User"), QStringLiteral("ID_Right"), QStringLiteral("TblArea"), QStringLiteral("TblInfo"),
    QStringLiteral("TblBook"), QStringLiteral("Cust"),     QStringLiteral("ORDERH"),  QStringLiteral("ORDERI"),
    QStringLiteral("OCHECK"),  QStringLiteral("MATLIST"),  QStringLiteral("VIPPointI")};

bool Probe(data::Connection &cn, const QString &select)
{
    try {
        cn.Open(select + QStringLiteral(" Where 1 <> 1"));
        return true;
    } catch (const app::RvError &) {
        return false;
    }
}

// ---- statement splitting ------------------------------------------------------------------

struct SplitCase {
    const char *name;
    SqlDialect dialect;
    const char *script;
    QStringList expected;
};

TEST(SuiteSplitStatements, KeepsQuotedTextCommentsAndFunctionBodiesTogether)
{
    const SplitCase cases[] = {
        {"plain", SqlDialect::SQLite, "CREATE TABLE a (x int);\n\nCREATE TABLE b (y int);",
         {QStringLiteral("CREATE TABLE a (x int)"), QStringLiteral("CREATE TABLE b (y int)")}},
        {"semicolon in a literal", SqlDialect::SQLite, "INSERT INTO a VALUES ('x;''y');",
         {QStringLiteral("INSERT INTO a VALUES ('x;''y')")}},
        {"comments dropped", SqlDialect::SQLite, "-- one; two\nSELECT 1; /* three; */ SELECT 2;\n-- tail",
         {QStringLiteral("SELECT 1"), QStringLiteral("SELECT 2")}},
        {"dollar body", SqlDialect::PostgreSQL,
         "CREATE FUNCTION f() RETURNS int LANGUAGE plpgsql AS $$ BEGIN RETURN 1; END; $$;\nSELECT f();",
         {QStringLiteral("CREATE FUNCTION f() RETURNS int LANGUAGE plpgsql AS $$ BEGIN RETURN 1; END; $$"),
          QStringLiteral("SELECT f()")}},
        {"tagged dollar body", SqlDialect::PostgreSQL, "DO $x$ BEGIN PERFORM 1; END $x$; SELECT 2",
         {QStringLiteral("DO $x$ BEGIN PERFORM 1; END $x$"), QStringLiteral("SELECT 2")}},
        {"GO batches", SqlDialect::SqlServer,
         "-- head\nCREATE TABLE a (x int)\nGO\nCREATE PROCEDURE p AS\nBEGIN\n  SELECT 1;\n  SELECT 2;\nEND\n go \n",
         {QStringLiteral("CREATE TABLE a (x int)"),
          QStringLiteral("CREATE PROCEDURE p AS\nBEGIN\n  SELECT 1;\n  SELECT 2;\nEND")}},
    };
    for (const SplitCase &c : cases)
        EXPECT_EQ(suite::SplitStatements(QString::fromUtf8(c.script), c.dialect), c.expected) << c.name;
}

TEST(SuiteSplitStatements, SqlServerScriptKeepsTheNumberingProcedureInOneBatch)
{
    const QStringList batches = suite::SplitStatements(suite::SchemaText(SqlDialect::SqlServer), SqlDialect::SqlServer);
    const auto proc = std::find_if(batches.begin(), batches.end(),
                                   [](const QString &b) { return b.startsWith(QLatin1String("CREATE PROCEDURE getNoNext")); });
    ASSERT_NE(proc, batches.end());
    EXPECT_TRUE(proc->contains(QLatin1String("UPDLOCK, HOLDLOCK")));
    EXPECT_TRUE(proc->trimmed().endsWith(QLatin1String("END")));
    EXPECT_TRUE(batches.first().contains(QLatin1String("CREATE TABLE xxPARAM")));
}

// ---- schema on every database kind ---------------------------------------------------------

class SuiteSchemaTest : public ::testing::TestWithParam<std::string> {};

TEST_P(SuiteSchemaTest, CreatesEveryTableAndLeavesTheUpgradesToRv)
{
    test::ScratchDatabase sdb(GetParam());
    data::Connection cn;
    sdb.open(cn);
    test::CreateSuiteSchema(cn, GetParam());

    for (const QString &t : kSuiteTables)
        EXPECT_TRUE(Probe(cn, QStringLiteral("Select * from ") + t)) << t.toStdString();
    // The columns RV adds at start-up are not there yet.
    for (const char *col : {"CustMark", "AreaName", "Contact", "SalesRep", "PAmtNote"})
        EXPECT_FALSE(Probe(cn, QStringLiteral("Select %1 from TblBook").arg(QString::fromLatin1(col)))) << col;
    EXPECT_FALSE(Probe(cn, QStringLiteral("Select oldvipno from vippointi")));
    EXPECT_TRUE(Probe(cn, QStringLiteral("Select RNo, OPDate, BookNo, AreaNo, TblNo, TblName, BookTerm, BookTime, "
                                         "LeaveTime, SeatTime, CheckNo, CustNo, CustName, Tel, CustTotal, Status, "
                                         "Remark, UserID, BookCust, CFlag, TFlag, JFlag, FileDate, UpdDate from TblBook")));

    // The database numbers booking rows itself.
    for (int i = 0; i < 2; ++i)
        cn.Execute(QStringLiteral("INSERT INTO TblBook (BookNo, Status) VALUES ('20260305-001', '1')"));
    auto rs = cn.Open(QStringLiteral("Select RNo from TblBook Order by RNo"));
    ASSERT_EQ(rs.recordCount(), 2);
    const int first = rs.value(0).toInt();
    rs.moveNext();
    EXPECT_GT(rs.value(0).toInt(), first);
}

TEST_P(SuiteSchemaTest, InitDbCommandCreatesTheSchema)
{
    test::ScratchDatabase sdb(GetParam());
    const QString spec = sdb.isPostgres()
                             ? QStringLiteral("host=%1 port=%2 dbname=%3 user=%4")
                                   .arg(sdb.pgHost()).arg(sdb.pgPort()).arg(sdb.database(), sdb.pgUser())
                             : QStringLiteral("Provider=SQLite3;Data Source=") + sdb.database() + QStringLiteral(";");
    auto run = [&] {
        QProcess p;
        p.start(QStringLiteral(RVSUITE_EXE), {QStringLiteral("init-db"), spec});
        EXPECT_TRUE(p.waitForFinished(60000));
        return p.exitCode();
    };
    EXPECT_EQ(run(), 0);
    data::Connection cn;
    sdb.open(cn);
    EXPECT_TRUE(Probe(cn, QStringLiteral("Select * from TblBook")));
    cn.Execute(QStringLiteral("INSERT INTO TblArea (AreaNo, AreaName) VALUES (1, 'A')"));

    EXPECT_NE(run(), 0) << "a database that has the tables already is refused";
    EXPECT_EQ(cn.Open(QStringLiteral("Select count(*) from TblArea")).value(0), QStringLiteral("1"));
}

INSTANTIATE_TEST_SUITE_P(Db, SuiteSchemaTest, ::testing::ValuesIn(test::DatabaseKinds()));

// ---- the PostgreSQL numbering function ----------------------------------------------------

class SuiteNumberingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto kinds = test::DatabaseKinds();
        if (std::find(kinds.begin(), kinds.end(), "pg") == kinds.end())
            GTEST_SKIP() << "RV_TEST_PG not set";
        m_db = std::make_unique<test::ScratchDatabase>("pg");
        m_db->open(m_cn);
        test::CreateSuiteSchema(m_cn, "pg");
    }
    std::pair<int, QString> take(data::Connection &cn, const QString &group)
    {
        auto rs = cn.Open(QStringLiteral("Select * From getnonext( 'RV', '%1' )").arg(group));
        return {rs.value(QStringLiteral("pnonext")).toInt(), rs.value(QStringLiteral("pnonextstr"))};
    }
    std::unique_ptr<test::ScratchDatabase> m_db;
    data::Connection m_cn;
};

TEST_F(SuiteNumberingTest, CountsPerGroupAndWidensAfter999)
{
    using P = std::pair<int, QString>;
    EXPECT_EQ(take(m_cn, QStringLiteral("20260305")), P(1, QStringLiteral("20260305-001")));
    EXPECT_EQ(take(m_cn, QStringLiteral("20260305")), P(2, QStringLiteral("20260305-002")));
    EXPECT_EQ(take(m_cn, QStringLiteral("20260306")), P(1, QStringLiteral("20260306-001"))) << "a new day starts at 1";
    EXPECT_EQ(take(m_cn, QStringLiteral("20260305")), P(3, QStringLiteral("20260305-003")));
    EXPECT_EQ(m_cn.Open(QStringLiteral("Select NoNext From xxNO Where NoCode = 'RV' And NoBy = '20260306'")).value(0),
              QStringLiteral("2"));

    m_cn.Execute(QStringLiteral("Update xxNO Set NoNext = 999 Where NoBy = '20260305'"));
    EXPECT_EQ(take(m_cn, QStringLiteral("20260305")), P(999, QStringLiteral("20260305-999")));
    EXPECT_EQ(take(m_cn, QStringLiteral("20260305")), P(1000, QStringLiteral("202603051000")));
}

TEST_F(SuiteNumberingTest, ConcurrentCallersNeverShareANumber)
{
    constexpr int kWorkers = 6;
    constexpr int kEach = 40;
    std::vector<std::vector<int>> taken(kWorkers);
    std::vector<QString> errors(kWorkers);
    std::vector<std::thread> threads;
    for (int w = 0; w < kWorkers; ++w) {
        threads.emplace_back([&, w] {
            try {
                data::Connection cn;
                m_db->open(cn);
                for (int i = 0; i < kEach; ++i)
                    taken[w].push_back(take(cn, QStringLiteral("20260305")).first);
            } catch (const app::RvError &e) {
                errors[w] = e.description();
            }
        });
    }
    for (auto &t : threads)
        t.join();
    for (const QString &e : errors)
        EXPECT_EQ(e, QString()) << "a concurrent caller failed";
    std::vector<int> all;
    for (const auto &v : taken)
        all.insert(all.end(), v.begin(), v.end());
    std::sort(all.begin(), all.end());
    ASSERT_EQ(all.size(), size_t(kWorkers * kEach));
    for (int i = 0; i < kWorkers * kEach; ++i)
        ASSERT_EQ(all[i], i + 1) << "every number handed out exactly once, without gaps";
}

// ---- connection arguments ------------------------------------------------------------------

TEST(SuiteParseTarget, ReadsQtStyleLibpqAdoAndPlainPaths)
{
    struct Case {
        const char *spec;
        const char *driver, *database, *host;
        int port;
        const char *user;
    } cases[] = {
        {"/tmp/x.db", "QSQLITE", "/tmp/x.db", "", -1, ""},
        {"sqlite:/tmp/x.db", "QSQLITE", "/tmp/x.db", "", -1, ""},
        {"Provider=SQLite3;Data Source=/tmp/d b.db;", "QSQLITE", "/tmp/d b.db", "", -1, ""},
        {"host=127.0.0.1 port=5433 dbname=rv user=pos", "QPSQL", "rv", "127.0.0.1", 5433, "pos"},
        {"postgresql:host=db dbname='my db' user=pos", "QPSQL", "my db", "db", -1, "pos"},
        {"Provider=PostgreSQL OLE DB Provider;Data Source=db;Location=rv;User ID=pos;", "QPSQL", "rv", "db", -1, "pos"},
    };
    for (const Case &c : cases) {
        const suite::DbTarget t = suite::ParseTarget(QString::fromUtf8(c.spec));
        EXPECT_EQ(t.driver, QString::fromLatin1(c.driver)) << c.spec;
        EXPECT_EQ(t.database, QString::fromUtf8(c.database)) << c.spec;
        EXPECT_EQ(t.host, QString::fromLatin1(c.host)) << c.spec;
        EXPECT_EQ(t.port, c.port) << c.spec;
        EXPECT_EQ(t.user, QString::fromLatin1(c.user)) << c.spec;
    }
    for (const char *bad : {"", "Provider=SQLOLEDB;Data Source=srv;Initial Catalog=rv;", "host=db user=x", "a=b"})
        EXPECT_THROW(suite::ParseTarget(QString::fromLatin1(bad)), app::RvError) << bad;
}

// ---- demo workstation and login ------------------------------------------------------------

int Count(data::Connection &cn, const QString &sql) { return cn.Open(sql).value(0).toInt(); }

class SuiteDemoTest : public ::testing::TestWithParam<int> {
protected:
    void TearDown() override { platform::Clock::reset(); }
};

TEST_P(SuiteDemoTest, BuildsAWholeWorkstationRoot)
{
    const QDate day(2026, 3, 5);
    platform::Clock::set(QDateTime(day, QTime(GetParam(), 0)));
    const QString period = GetParam() <= 15 ? QStringLiteral("1") : QStringLiteral("2");
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("ws"));
    suite::CreateDemoRoot(root);

    const QByteArray ini = test::ReadBytes(root + QStringLiteral("/DAT/IDPARAM.INI"));
    const QString iniText = QStringDecoder("Big5").decode(ini);
    EXPECT_TRUE(iniText.startsWith(QStringLiteral("[PARAM]\r\n")));
    for (const char *key : {"CustName=福園", "Calendar=YYYY/MM/DD", "DateSep=/", "IDMSG=IDMSG.MDB"})
        EXPECT_TRUE(iniText.contains(QString::fromUtf8(key))) << key;
    EXPECT_NE(ini, iniText.toUtf8()) << "the settings file is Big5, not UTF-8";
    EXPECT_TRUE(QDir(root + QStringLiteral("/LOG")).exists());

    {
        data::Connection msg;
        msg.openDriver(QStringLiteral("QSQLITE"), root + QStringLiteral("/bin/IDMSG.MDB"));
        EXPECT_EQ(Count(msg, QStringLiteral("Select count(*) from Msg Where MsgID in ('ProgStopRun', "
                                            "'Connect_IDMENU_Fail', 'ErrorNoUserRec', 'ErrorNoRightRec', "
                                            "'ErrorNoRunRight') And MsgText <> ''")),
                  5);
    }

    data::Connection cn;
    cn.openDriver(QStringLiteral("QSQLITE"), suite::DemoDatabasePath(root));
    EXPECT_EQ(Count(cn, QStringLiteral("Select count(*) from TblArea Where AreaNo < 90")), 6);
    EXPECT_EQ(Count(cn, QStringLiteral("Select count(*) from TblArea Where AreaNo >= 90")), 1);
    EXPECT_EQ(Count(cn, QStringLiteral("Select count(*) from TblInfo")), 50);
    EXPECT_GE(Count(cn, QStringLiteral("Select count(*) from TblInfo Where substr(Remark,1,1) = 'H' And AreaNo In "
                                       "(Select AreaNo From TblArea Where AreaNo < 5)")),
              4);
    EXPECT_EQ(Count(cn, QStringLiteral("Select count(*) from xxCODE Where CodeType = 'RVTerm'")), 3);
    EXPECT_GT(Count(cn, QStringLiteral("Select count(*) from xxCODE Where CodeType = 'RVSEAT' And Code > '030'")), 0)
        << "the phrases fill more than one page";
    EXPECT_EQ(cn.Open(QStringLiteral("Select ParamValue from xxPARAM Where ParamID = 'OPDATE'")).value(0),
              QStringLiteral("2026/03/05"));
    auto custApp = cn.Open(QStringLiteral("Select ParamValue from xxPARAM Where ParamID = 'CustApp'"));
    EXPECT_EQ(custApp.recordCount(), 1);
    EXPECT_EQ(custApp.value(0), QString());

    // Rights: the manager's group may do everything, the clerk's group may not print or delete.
    auto r = cn.Open(QStringLiteral("Select u.UserID, RFlag, AFlag, DFlag, UFlag, QFlag, PFlag from ID_User u, ID_Right r "
                                    "Where u.GrpID = r.GrpID And r.APID = '%1' And r.ProgID = 'RV' Order by u.UserID")
                         .arg(QString::fromLatin1(suite::kDemoApid)));
    ASSERT_EQ(r.recordCount(), 2);
    EXPECT_EQ(r.rows().at(0).mid(1).join(QString()), QStringLiteral("YYYYYY"));
    EXPECT_EQ(r.rows().at(1).mid(1).join(QString()), QStringLiteral("YYNYYN"));

    // Today's current period holds a booking in every state; seated parties have their orders.
    const QString today = QStringLiteral("'2026/03/05 00:00:00'");
    auto st = cn.Open(QStringLiteral("Select distinct Status from TblBook Where OPDate = %1 And BookTerm = '%2'")
                          .arg(today, period));
    QSet<QString> statuses;
    for (const QStringList &row : st.rows())
        statuses.insert(row.at(0));
    for (const char *s : {"1", "4", "2", "3", "5", "7", "", "6"})
        EXPECT_TRUE(statuses.contains(QString::fromLatin1(s))) << "status '" << s << "'";
    EXPECT_EQ(Count(cn, QStringLiteral("Select count(*) from TblBook b Where Status In ('2','3','5','7') And "
                                       "Not Exists (Select 1 From ORDERH h Where h.OrderPID = b.CheckNo And h.OPDate is null)")),
              0);
    EXPECT_EQ(Count(cn, QStringLiteral("Select count(*) from TblBook b, ORDERH h Where h.OrderPID = b.CheckNo And "
                                       "(b.Status In ('3','7')) <> (h.BillTime is not null) And b.Status <> ''")),
              0)
        << "exactly the settled parties have a bill time";
    EXPECT_GT(Count(cn, QStringLiteral("Select count(*) from OCHECK c, Cust m Where c.VIPNo = m.CustNo")), 0);
    EXPECT_GT(Count(cn, QStringLiteral("Select count(*) from ORDERI Where OrderDate is null")), 0);

    // A new booking number continues after the demo's own.
    const int next = Count(cn, QStringLiteral("Select NoNext from xxNO Where NoCode = 'RV' And NoBy = '20260305'"));
    EXPECT_GT(next, Count(cn, QStringLiteral("Select max(cast(substr(BookNo, 10) as integer)) from TblBook "
                                             "Where BookNo like '20260305-%'")));

    EXPECT_THROW(suite::CreateDemoRoot(root), app::RvError) << "an existing demo is never overwritten";
}

INSTANTIATE_TEST_SUITE_P(Hours, SuiteDemoTest, ::testing::Values(11, 18));

TEST(SuiteLogin, StoresTheConnectionAndTheHandOver)
{
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("ws"));
    QProcess p;
    p.start(QStringLiteral(RVSUITE_EXE), {QStringLiteral("login"), root, QStringLiteral("--user"), QStringLiteral("002"),
                                          QStringLiteral("--group"), QStringLiteral("COUNTER"), QStringLiteral("--apid"),
                                          QStringLiteral("QX"), QStringLiteral("--password-stdin"), QStringLiteral("--no-start")});
    p.write("s3cret\n");
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();

    using platform::SettingsStore;
    const QString cnt = suite::DemoConnectionString(root);
    EXPECT_TRUE(cnt.startsWith(QStringLiteral("Provider=SQLite3;Data Source=")));
    EXPECT_EQ(SettingsStore::get(QStringLiteral("SYS"), QStringLiteral("ID"), QStringLiteral("APID")), QStringLiteral("QX"));
    EXPECT_EQ(SettingsStore::get(QStringLiteral("DI_DIZ"), QStringLiteral("ADOCntStr"), QStringLiteral("QX")), cnt);
    const QString stored = SettingsStore::get(QStringLiteral("DI_DIZ"), QStringLiteral("DBPWD"), QStringLiteral("QX"));
    EXPECT_NE(stored, QStringLiteral("s3cret")) << "never stored in clear";
    EXPECT_EQ(data::Encrypt(stored, data::PasswordKey()), QStringLiteral("s3cret"));
    EXPECT_EQ(SettingsStore::get(QStringLiteral("SYS"), QStringLiteral("ID"), QStringLiteral("IDMENUCNTSTR")), cnt);
    EXPECT_EQ(SettingsStore::get(QStringLiteral("SYS"), QStringLiteral("ID"), QStringLiteral("GrpID")), QStringLiteral("COUNTER"));
    EXPECT_EQ(SettingsStore::get(QStringLiteral("SYS"), QStringLiteral("ID"), QStringLiteral("UserID")), QStringLiteral("002"));

    // Without an installed RV the start fails with a reason, before any hand-over is written.
    EXPECT_TRUE(suite::StartRv(root).contains(QStringLiteral("RV is not installed")));
    QProcess again;
    again.start(QStringLiteral(RVSUITE_EXE), {QStringLiteral("login"), root, QStringLiteral("--user"), QStringLiteral("001")});
    ASSERT_TRUE(again.waitForFinished(60000));
    EXPECT_NE(again.exitCode(), 0);
    EXPECT_EQ(SettingsStore::get(QStringLiteral("SYS"), QStringLiteral("ID"), QStringLiteral("UserID")), QStringLiteral("002"));
}

} // namespace
