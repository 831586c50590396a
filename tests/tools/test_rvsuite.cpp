/*
 * Exercises the rvsuite tool from two sides: its library functions are called directly, and the
 * built program is run as a child process and judged by exit code, output and what it leaves
 * behind. The tests move from pure text work (splitting scripts, reading connection strings)
 * through schema, numbering and demo data to login and complete workstations. Database tests work
 * on scratch databases, and those that need PostgreSQL step aside where the list of database kinds
 * has no "pg". Login tests share one settings store with the child processes, so they keep apart
 * by application ID or by a settings folder of their own. The two-workstation test starts this
 * same program again and lets its children take turns through marker files.
 */
#include "rvsuite/demo.h"
#include "rvsuite/login.h"
#include "rvsuite/schema.h"
#include "rvsuite/target.h"

#include "app/error_trail.h"
#include "app/shared_values.h"
#include "app/text_helpers.h"
#include "board/fm_rv.h"
#include "booking/booking_history.h"
#include "booking/booking_row.h"
#include "booking/booking_search.h"
#include "data/connection.h"
#include "widgets/grid.h"
#include "data/suite_connection.h"
#include "data/connection_string.h"
#include "platform/clock.h"
#include "platform/settings_store.h"
#include "support/build_programs.h"
#include "support/fake_date_picker.h"
#include "support/fake_dialogs.h"
#include "support/fake_seat.h"
#include "support/scratch_db.h"
#include "support/suite_schema.h"
#include "support/run_program.h"
#include "support/test_util.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <thread>

using namespace rv;
using suite::SqlDialect;

namespace {

// The tables that must exist once the schema is created; CreatesEveryTableAndLeavesTheUpgradesToRv
// selects from them one by one. A table added to the schema goes unchecked until its name is added
// here as well.
const QStringList kSuiteTables = {
    QStringLiteral("xxPARAM"), QStringLiteral("xxCODE"),  QStringLiteral("xxNO"),    QStringLiteral("xxAPLOG"),
    QStringLiteral("ID_User"), QStringLiteral("ID_Right"), QStringLiteral("TblArea"), QStringLiteral("TblInfo"),
    QStringLiteral("TblBook"), QStringLiteral("Cust"),     QStringLiteral("ORDERH"),  QStringLiteral("ORDERI"),
    QStringLiteral("OCHECK"),  QStringLiteral("MATLIST"),  QStringLiteral("VIPPointI")};

// Tells whether a table or a column exists without depending on its contents: the added condition
// is false for any row, so the database has to resolve the names but returns nothing. The text
// passed in must not have a Where, Group or Order clause of its own, because the condition is
// simply appended.
bool Probe(data::Connection &cn, const QString &select)
{
    try {
        cn.Open(select + QStringLiteral(" Where 1 <> 1"));
        return true;
    } catch (const app::RvError &) {
        // An RvError of another cause gives the same answer as a missing name. The checks that
        // expect false therefore mean something only beside others on the same connection that
        // expect true.
        return false;
    }
}

// ---- statement splitting ------------------------------------------------------------------

struct SplitCase {
    // Printed when a case fails; the comparison itself does not use it.
    const char *name;
    SqlDialect dialect;
    const char *script;
    // The complete result in script order, without terminators and surrounding blanks. The whole
    // list is compared, so an extra empty statement after the last terminator fails a case just as
    // a wrong cut does.
    QStringList expected;
};

TEST(SuiteSplitStatements, KeepsQuotedTextCommentsAndFunctionBodiesTogether)
{
    // What ends a statement depends on the dialect. In the quoted case the doubled quote stays
    // inside the literal, so 'x;''y' is not cut. A dollar body ends at the tag that opened it, $$
    // or $x$. For SQL Server only a line holding GO separates: the two SELECTs in the procedure
    // stay together although each ends in a semicolon, and " go " shows that case and blanks
    // around the word do not matter.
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
    // Works on the schema text alone, so this dialect is checked without any SQL Server at hand.
    const QStringList batches = suite::SplitStatements(suite::SchemaText(SqlDialect::SqlServer), SqlDialect::SqlServer);
    // The batch has to begin with the CREATE: SQL Server accepts CREATE PROCEDURE only as the
    // first statement of a batch. A comment or another statement left in front would make the
    // search fail.
    const auto proc = std::find_if(batches.begin(), batches.end(),
                                   [](const QString &b) { return b.startsWith(QLatin1String("CREATE PROCEDURE getNoNext")); });
    // Has to stop the test, since the iterator is dereferenced in the next checks.
    ASSERT_NE(proc, batches.end());
    // UPDLOCK with HOLDLOCK keeps the counter's row locked from the read until the transaction
    // ends. Without the hints two callers could read the same next number before either had
    // written.
    EXPECT_TRUE(proc->contains(QLatin1String("UPDLOCK, HOLDLOCK")));
    // A procedure cut at one of its inner semicolons would still start correctly; only its last
    // word shows that the body is complete.
    EXPECT_TRUE(proc->trimmed().endsWith(QLatin1String("END")));
    EXPECT_TRUE(batches.first().contains(QLatin1String("CREATE TABLE xxPARAM")));
}

// ---- schema on every database kind ---------------------------------------------------------

class SuiteSchemaTest : public ::testing::TestWithParam<std::string> {};

TEST_P(SuiteSchemaTest, CreatesEveryTableAndLeavesTheUpgradesToRv)
{
    // Declared before the connection, so that the connection is destroyed first when the test ends
    // and the scratch database is not taken down under an open one.
    test::ScratchDatabase sdb(GetParam());
    data::Connection cn;
    sdb.open(cn);
    test::CreateSuiteSchema(cn, GetParam());

    for (const QString &t : kSuiteTables)
        EXPECT_TRUE(Probe(cn, QStringLiteral("Select * from ") + t)) << t.toStdString();
    // The columns RV adds at start-up are not there yet.
    for (const char *col : {"CustMark", "AreaName", "Contact", "SalesRep", "PAmtNote"})
        EXPECT_FALSE(Probe(cn, QStringLiteral("Select %1 from TblBook").arg(QString::fromLatin1(col)))) << col;
    // This column too is left to RV's own start-up, like those probed in the loop before.
    EXPECT_FALSE(Probe(cn, QStringLiteral("Select oldvipno from vippointi")));
    // Names the booking columns in a single select, so one that is missing or spelled differently
    // fails the probe for all of them.
    EXPECT_TRUE(Probe(cn, QStringLiteral("Select RNo, OPDate, BookNo, AreaNo, TblNo, TblName, BookTerm, BookTime, "
                                         "LeaveTime, SeatTime, CheckNo, CustNo, CustName, Tel, CustTotal, Status, "
                                         "Remark, UserID, BookCust, CFlag, TFlag, JFlag, FileDate, UpdDate from TblBook")));

    // The database numbers booking rows itself.
    for (int i = 0; i < 2; ++i)
        cn.Execute(QStringLiteral("INSERT INTO TblBook (BookNo, Status) VALUES ('20260305-001', '1')"));
    // The two inserts gave no RNo and used the same BookNo, so finding both rows shows that the
    // number came from the database and that the schema allows a booking number to repeat.
    auto rs = cn.Open(QStringLiteral("Select RNo from TblBook Order by RNo"));
    ASSERT_EQ(rs.recordCount(), 2);
    const int first = rs.value(0).toInt();
    rs.moveNext();
    // Only growth is required, not a step of one, since the database kinds may number with gaps.
    EXPECT_GT(rs.value(0).toInt(), first);
}

TEST_P(SuiteSchemaTest, InitDbCommandCreatesTheSchema)
{
    test::ScratchDatabase sdb(GetParam());
    // The command gets the same database that the test opens later: as libpq keywords for
    // PostgreSQL, as a suite string with a Provider for SQLite. Both forms thereby pass through
    // the program's real argument handling.
    const QString connection = sdb.isPostgres()
                             ? QStringLiteral("host=%1 port=%2 dbname=%3 user=%4")
                                   .arg(sdb.pgHost()).arg(sdb.pgPort()).arg(sdb.database(), sdb.pgUser())
                             : QStringLiteral("Provider=SQLite3;Data Source=") + sdb.database() + QStringLiteral(";");
    // Runs the command once in a process of its own and returns its exit code. It is called twice
    // on the same database: first to create the tables, later to show that a repeated run is
    // harmless to the rows in them.
    auto run = [&] {
        QProcess p;
        p.start(rv::test::BuildProgram("bin/rvsuite"), {QStringLiteral("init-db"), connection});
        EXPECT_TRUE(p.waitForFinished(60000));
        return p.exitCode();
    };
    EXPECT_EQ(run(), 0);
    data::Connection cn;
    sdb.open(cn);
    EXPECT_TRUE(Probe(cn, QStringLiteral("Select * from TblBook")));
    if (sdb.isPostgres()) {
        // In LIKE an underscore stands for any one character, so the pattern escapes it; the C++
        // literal doubles the backslash. Thus rv_x_notify would match, but rvAxBnotify would not.
        EXPECT_EQ(cn.Open(QStringLiteral("Select count(*) From pg_trigger Where tgname like 'rv\\_%\\_notify'")).value(0),
                  QStringLiteral("3"))
            << "boards listening on a new database hear its changes before any RV has started there";
    }
    // RV's search and history objects come with the tables, by the steps RV's start-up runs: a
    // booking written before any RV started is found and has its history.
    EXPECT_TRUE(booking::HasHistoryLog(cn));
    // The search aid differs by database: PostgreSQL has a GIN index on the booking table, SQLite
    // a separate search table. The index lookup uses 'tblbook' because PostgreSQL folds unquoted
    // names to lower case in its catalog.
    if (sdb.isPostgres()) {
        EXPECT_NE(cn.Open(QStringLiteral("Select count(*) From pg_indexes Where tablename = 'tblbook' And indexdef like '%gin%'")).value(0),
                  QStringLiteral("0"));
    } else {
        EXPECT_TRUE(booking::HasSearchTable(cn));
    }
    // Written as plain SQL through the test's own connection, with no booking code of RV involved.
    // A history entry found afterwards can therefore have come only from objects inside the
    // database.
    cn.Execute(QStringLiteral("INSERT INTO TblBook (BookNo, CustName, Tel, Status) VALUES ('20260305-009', 'Chen', '0912345678', '1')"));
    EXPECT_EQ(booking::BookingHistory(cn, QStringLiteral("20260305-009")).size(), 1);
    cn.Execute(QStringLiteral("Delete From TblBook"));
    // This row is the marker for the second run. Counted afterwards, 0 would mean that the tables
    // were made anew, and 2 that something had been inserted again.
    cn.Execute(QStringLiteral("INSERT INTO TblArea (AreaNo, AreaName) VALUES (1, 'A')"));

    EXPECT_EQ(run(), 0) << "a database that has the tables already is left as it is, and only what is missing added";
    EXPECT_EQ(cn.Open(QStringLiteral("Select count(*) from TblArea")).value(0), QStringLiteral("1"));
}

// Runs each test of SuiteSchemaTest once for every kind DatabaseKinds returns. The PostgreSQL-only
// tests look for "pg" in the same list, so one setting decides about all of them.
INSTANTIATE_TEST_SUITE_P(Db, SuiteSchemaTest, ::testing::ValuesIn(test::DatabaseKinds()));

// ---- the PostgreSQL numbering function ----------------------------------------------------

class SuiteNumberingTest : public ::testing::Test {
protected:
    // Skipping here returns from SetUp and keeps the test body from running, so the bodies can
    // rely on m_db and m_cn being ready. The numbering function getnonext comes with the schema,
    // which is why the schema is created before any test takes a number.
    void SetUp() override
    {
        const auto kinds = test::DatabaseKinds();
        if (std::find(kinds.begin(), kinds.end(), "pg") == kinds.end())
            GTEST_SKIP() << "RV_TEST_PG not set";
        m_db = std::make_unique<test::ScratchDatabase>("pg");
        m_db->open(m_cn);
        test::CreateSuiteSchema(m_cn, "pg");
    }
    // Takes the next number of a group and returns it both as a number and as the text used for
    // bookings. The connection is a parameter so that a worker thread can pass its own. The group
    // is placed between quotes as it stands, so it must not contain one.
    std::pair<int, QString> take(data::Connection &cn, const QString &group)
    {
        auto rs = cn.Open(QStringLiteral("Select * From getnonext( 'RV', '%1' )").arg(group));
        return {rs.value(QStringLiteral("pnonext")).toInt(), rs.value(QStringLiteral("pnonextstr"))};
    }
    // Stands before m_cn because members are destroyed in reverse order: the connection goes
    // first, the scratch database after it.
    std::unique_ptr<test::ScratchDatabase> m_db;
    data::Connection m_cn;
};

TEST_F(SuiteNumberingTest, CountsPerGroupAndWidensAfter999)
{
    using P = std::pair<int, QString>;
    // The text is the group, a dash and the number in three digits. Taking from a second day in
    // between must not disturb the first, which goes on with 3 afterwards.
    EXPECT_EQ(take(m_cn, QStringLiteral("20260305")), P(1, QStringLiteral("20260305-001")));
    EXPECT_EQ(take(m_cn, QStringLiteral("20260305")), P(2, QStringLiteral("20260305-002")));
    EXPECT_EQ(take(m_cn, QStringLiteral("20260306")), P(1, QStringLiteral("20260306-001"))) << "a new day starts at 1";
    EXPECT_EQ(take(m_cn, QStringLiteral("20260305")), P(3, QStringLiteral("20260305-003")));
    // The table keeps the number to be handed out next, not the last one used: after a single call
    // for this day it holds 2.
    EXPECT_EQ(m_cn.Open(QStringLiteral("Select NoNext From xxNO Where NoCode = 'RV' And NoBy = '20260306'")).value(0),
              QStringLiteral("2"));

    // Puts the counter just before the limit instead of taking hundreds of numbers. Because NoNext
    // is the next number, the following call returns 999 itself.
    m_cn.Execute(QStringLiteral("Update xxNO Set NoNext = 999 Where NoBy = '20260305'"));
    EXPECT_EQ(take(m_cn, QStringLiteral("20260305")), P(999, QStringLiteral("20260305-999")));
    // From 1000 on the dash gives way to the fourth digit: eight characters of date plus four
    // digits make 12, the same length as 20260305-999.
    EXPECT_EQ(take(m_cn, QStringLiteral("20260305")), P(1000, QStringLiteral("202603051000")));
}

TEST_F(SuiteNumberingTest, ConcurrentCallersNeverShareANumber)
{
    // Six workers taking 40 numbers each use up exactly 1 to 240, which is what the check at the
    // end counts on.
    constexpr int kWorkers = 6;
    constexpr int kEach = 40;
    // Sized before the first thread starts and not resized afterwards. A worker writes only to the
    // slots at its own index, so neither vector needs a lock.
    std::vector<std::vector<int>> taken(kWorkers);
    std::vector<QString> errors(kWorkers);
    std::vector<std::thread> threads;
    for (int w = 0; w < kWorkers; ++w) {
        // The index is captured by value: by reference, a thread could see it after the loop had
        // moved on to the next worker.
        threads.emplace_back([&, w] {
            // An exception that leaves a thread function ends the whole program, so the error is
            // kept as text and reported after the threads are joined.
            try {
                // Opened inside the thread, because a Qt database connection may be used only from
                // the thread that created it.
                data::Connection cn;
                m_db->open(cn);
                for (int i = 0; i < kEach; ++i)
                    taken[w].push_back(take(cn, QStringLiteral("20260305")).first);
            } catch (const app::RvError &e) {
                errors[w] = e.description();
            }
        });
    }
    // The results may be read only after all the workers have finished.
    for (auto &t : threads)
        t.join();
    for (const QString &e : errors)
        EXPECT_EQ(e, QString()) << "a concurrent caller failed";
    std::vector<int> all;
    for (const auto &v : taken)
        all.insert(all.end(), v.begin(), v.end());
    // After sorting, position i must hold i + 1. A number given out twice shifts the rest: with 7
    // taken by two callers, position 7 would hold 7 where 8 is expected. A skipped number shows in
    // the same way.
    std::sort(all.begin(), all.end());
    ASSERT_EQ(all.size(), size_t(kWorkers * kEach));
    for (int i = 0; i < kWorkers * kEach; ++i)
        ASSERT_EQ(all[i], i + 1) << "every number handed out exactly once, without gaps";
}

// ---- connection arguments ------------------------------------------------------------------

TEST(SuiteParseTarget, ReadsQtStyleLibpqAdoAndPlainPaths)
{
    struct Case {
        const char *connection;
        const char *driver, *database, *host;
        // -1 means that no single port applies. That covers a string without a port and also a
        // list of servers with differing ports, as in the two cases with h1 and h2.
        int port;
        const char *user;
    } cases[] = {
        {"/tmp/x.db", "QSQLITE", "/tmp/x.db", "", -1, ""},
        {"sqlite:/tmp/x.db", "QSQLITE", "/tmp/x.db", "", -1, ""},
        {"Provider=SQLite3;Data Source=/tmp/d b.db;", "QSQLITE", "/tmp/d b.db", "", -1, ""},
        {"host=127.0.0.1 port=5433 dbname=rv user=pos", "QPSQL", "rv", "127.0.0.1", 5433, "pos"},
        {"postgresql:host=db dbname='my db' user=pos", "QPSQL", "my db", "db", -1, "pos"},
        {"Provider=PostgreSQL OLE DB Provider;Data Source=db;Location=rv;User ID=pos;", "QPSQL", "rv", "db", -1, "pos"},
        {"postgresql://pos:pw@db.example:5433/rv", "QPSQL", "rv", "db.example", 5433, "pos"},
        {"postgres:///my%20db?host=/var/run/postgresql&user=pos", "QPSQL", "my db", "/var/run/postgresql", -1, "pos"},
        {"host=h1,h2 port=6501,6502 dbname=rv user=pos target_session_attrs=read-write", "QPSQL", "rv", "h1,h2", -1, "pos"},
        {"postgresql://pos@h1:6501,h2:6502/rv?target_session_attrs=read-write", "QPSQL", "rv", "h1,h2", -1, "pos"},
    };
    // The cases also cover quoting and decoding: dbname='my db' and the URI's my%20db both yield
    // "my db". With nothing between the slashes of a URI, host and user are taken from its query
    // part.
    for (const Case &c : cases) {
        const suite::DbTarget t = suite::ParseTarget(QString::fromUtf8(c.connection));
        EXPECT_EQ(t.driver, QString::fromLatin1(c.driver)) << c.connection;
        EXPECT_EQ(t.database, QString::fromUtf8(c.database)) << c.connection;
        EXPECT_EQ(t.host, QString::fromLatin1(c.host)) << c.connection;
        EXPECT_EQ(t.port, c.port) << c.connection;
        EXPECT_EQ(t.user, QString::fromLatin1(c.user)) << c.connection;
    }
    EXPECT_EQ(suite::ParseTarget(QStringLiteral("postgresql://pos:pw@db/rv")).password, QStringLiteral("pw"));
    // Refused for different reasons: nothing given, a server kind this tool does not open itself,
    // no database named, unknown words, or a keyword libpq does not have. The SQL Server string is
    // still accepted by ResolveStoredConnection, where it is only stored for RV.
    for (const char *bad : {"", "Provider=SQLOLEDB;Data Source=srv;Initial Catalog=rv;", "host=db user=x", "a=b",
                            "postgresql://db:5432", "postgresql://db/", "host=db dbname=rv bogus=1"})
        EXPECT_THROW(suite::ParseTarget(QString::fromLatin1(bad)), app::RvError) << bad;
}

// A connection naming several servers is cut to the one that opens, in libpq's order, so every
// later step of a command reaches that same server; when none opens, each one's answer is named.
// A single server is passed on as it is, without a connection of its own.
TEST(SuitePinServer, TriesEachServerOfTheListAndPinsTheOneThatOpens)
{
    // Ports 1 and 2 of the loopback stand for servers that do not answer. The last case gives one
    // port for two hosts, which libpq applies to both, so both are reported with port 1.
    const struct {
        const char *connection;
        const char *told;   // every server, in the order tried
    } unreachable[] = {
        {"host=127.0.0.1,127.0.0.1 port=1,2 dbname=rv user=pos connect_timeout=2", "127.0.0.1:1: | 127.0.0.1:2: "},
        {"hostaddr=127.0.0.1,127.0.0.1 port=1,2 dbname=rv user=pos", "127.0.0.1:1: | 127.0.0.1:2: "},
        {"postgresql://pos@127.0.0.1:1,127.0.0.1:2/rv?target_session_attrs=read-write", "127.0.0.1:1: | 127.0.0.1:2: "},
        {"host=127.0.0.1,localhost port=1 dbname=rv", "127.0.0.1:1: | localhost:1: "},
    };
    for (const auto &c : unreachable) {
        try {
            suite::PinServer(suite::ParseTarget(QString::fromLatin1(c.connection)), true);
            // Without this a call that returned normally would pass unnoticed, because the other
            // checks stand in the handler.
            ADD_FAILURE() << "opened: " << c.connection;
        } catch (const app::RvError &e) {
            // Moves forward with each hit, so the servers must be named in the order in which they
            // were tried and not merely all appear.
            qsizetype at = 0;
            for (const QString &part : QString::fromLatin1(c.told).split(QStringLiteral(" | "))) {
                at = e.description().indexOf(part, at);
                EXPECT_GE(at, 0) << c.connection << ": " << part.toStdString() << " in " << e.description().toStdString();
            }
        }
    }
    // Nothing answers at this target either, yet the call returns instead of throwing: with a
    // single server no attempt is made, and the place and port come straight from the string.
    const suite::PinnedServer one = suite::PinServer(suite::ParseTarget(QStringLiteral("host=127.0.0.1 port=1 dbname=rv")));
    EXPECT_EQ(one.where, QStringLiteral("127.0.0.1:1"));
    EXPECT_EQ(one.target.port, 1);

    // A plain return rather than a skip, because the checks above have already run and should
    // count as a pass. What follows needs a live server.
    const auto kinds = test::DatabaseKinds();
    if (std::find(kinds.begin(), kinds.end(), "pg") == kinds.end())
        return;
    const suite::DbTarget server = suite::ParseTarget(qEnvironmentVariable("RV_TEST_PG"));
    // The dead server stands first, so the pinned one can only be the second. If the first were
    // kept by mistake, both the host and port checks and the opening further down would show it.
    const QString list = QStringLiteral("host=127.0.0.1,%1 port=1,%2 dbname=%3 user=%4 target_session_attrs=read-write")
                             .arg(server.host)
                             .arg(server.port)
                             .arg(server.database, server.user);
    const suite::PinnedServer pinned = suite::PinServer(suite::ParseTarget(list));
    EXPECT_EQ(pinned.where, QStringLiteral("%1:%2").arg(server.host).arg(server.port));
    EXPECT_FALSE(pinned.standby);
    EXPECT_EQ(pinned.target.host, server.host);
    EXPECT_EQ(pinned.target.port, server.port);
    // Pinning may narrow the string only in its list of servers: the demand for a writable server
    // has to survive in the options. The old list of ports must be gone from them, since the
    // chosen port now stands in the target's own field.
    EXPECT_TRUE(pinned.target.options.contains(QLatin1String("target_session_attrs"))) << pinned.target.options.toStdString();
    EXPECT_FALSE(pinned.target.options.contains(QLatin1String("port="))) << pinned.target.options.toStdString();
    data::Connection cn;
    suite::OpenTarget(pinned.target, cn);
    // Asks the server itself which port it was reached on, so the result does not rest on the
    // fields just compared.
    EXPECT_EQ(cn.Open(QStringLiteral("SELECT inet_server_port()")).value(0), QString::number(server.port));
}

// What the login stores for each accepted form: a string RV opens on the same database (libpq's
// forms as they were given, others as suite strings), never with the password inside.
TEST(SuiteStoredConnection, TurnsEveryAcceptedFormIntoAStringRvOpensWithoutThePassword)
{
    struct Case {
        const char *connection;
        // The form expected in the settings: the given text with just the password taken out. A
        // libpq string sheds its "postgresql:" prefix, while the sqlite: form becomes a suite
        // string with a Provider.
        const char *stored;
        // The password in its plain value, after decoding: s%3Bcret in the URI has to come out as
        // "s;cret".
        const char *password;
    } cases[] = {
        {"host=127.0.0.1 port=5433 dbname=rv user=pos password=pw", "host=127.0.0.1 port=5433 dbname=rv user=pos", "pw"},
        {"postgresql:host=db dbname='a;b' user=pos", "host=db dbname='a;b' user=pos", ""},
        {"host=db dbname='a;b'", "host=db dbname='a;b'", ""},
        {"postgresql://pos:s%3Bcret@db:5432/rv", "postgresql://pos@db:5432/rv", "s;cret"},
        {"postgresql://pos@h1:6501,h2:6502/rv?password=pw&target_session_attrs=read-write&sslmode=require",
         "postgresql://pos@h1:6501,h2:6502/rv?target_session_attrs=read-write&sslmode=require", "pw"},
        {"dbname=rv", "dbname=rv", ""},
        {"sqlite:/tmp/ws/DAT/x.db", "Provider=SQLite3;Data Source=/tmp/ws/DAT/x.db;", ""},
        {"Provider=PostgreSQL OLE DB Provider;Data Source=db;Location=rv;User ID=pos;Password=pw;",
         "Provider=PostgreSQL OLE DB Provider;Data Source=db;Location=rv;User ID=pos;", "pw"},
        {"Provider=SQLOLEDB;Data Source=srv;Initial Catalog=rv;User ID=sa;",
         "Provider=SQLOLEDB;Data Source=srv;Initial Catalog=rv;User ID=sa;", ""},
    };
    for (const Case &c : cases) {
        const suite::StoredConnection sc = suite::ResolveStoredConnection(QString::fromUtf8(c.connection));
        EXPECT_EQ(sc.connection, QString::fromUtf8(c.stored)) << c.connection;
        EXPECT_EQ(sc.password, QString::fromUtf8(c.password)) << c.connection;
        EXPECT_FALSE(sc.connection.contains(QLatin1String("Password"), Qt::CaseInsensitive)) << c.connection;
        // MapConnectionString reads the stored string and ParseTarget the one originally given.
        // Comparing the two field by field shows that taking out the password changed nothing
        // else, options included.
        const data::DriverSpec mapped = data::MapConnectionString(sc.connection);
        EXPECT_EQ(mapped.error, QString()) << c.connection;
        // Limited to PostgreSQL because ParseTarget refuses the SQL Server string, which would end
        // the test with an exception.
        if (mapped.driver == QLatin1String("QPSQL")) {
            // RV reaches the very database the form named.
            const suite::DbTarget parsed = suite::ParseTarget(QString::fromUtf8(c.connection));
            EXPECT_EQ(mapped.database, parsed.database) << c.connection;
            EXPECT_EQ(mapped.host, parsed.host) << c.connection;
            EXPECT_EQ(mapped.port, parsed.port) << c.connection;
            EXPECT_EQ(mapped.user, parsed.user) << c.connection;
            EXPECT_EQ(mapped.options, parsed.options) << c.connection;
        }
    }
    for (const char *bad : {"a=b", "x=1;y=2", "Provider=Nope;Data Source=x;", "host=db user=x", "postgresql://db"}) {
        try {
            suite::ResolveStoredConnection(QString::fromLatin1(bad));
            ADD_FAILURE() << "accepted " << bad;
        } catch (const app::RvError &e) {
            // These two are recognised as PostgreSQL forms and merely lack a database name, so
            // they get a message about that. The list of accepted forms is for text that matches
            // none of them.
            if (QByteArray(bad) != "host=db user=x" && QByteArray(bad) != "postgresql://db") {
                EXPECT_TRUE(e.description().contains(QLatin1String("Accepted forms: libpq keywords")))
                    << bad << ": " << e.description().toStdString();
            }
        }
    }
}

// ---- the command line ------------------------------------------------------------------------

using test::Outcome;

// Runs the program with the environment as it is at the moment of the call. A test that changes a
// variable with qputenv first, such as the settings folder, thereby changes it for the child too.
// An empty folder or input means that none is set.
Outcome RunSuite(const QStringList &args, const QString &cwd = QString(), const QByteArray &input = QByteArray())
{
    return test::RunSuite(args, input, QProcessEnvironment::systemEnvironment(), cwd);
}

TEST(SuiteCommandLine, HelpPrintsTheUsageAndWrongOptionsAreRefusedBeforeAnythingIsWritten)
{
    struct Case {
        QStringList args;
        // 0 is success, 2 a command line that is wrong in itself, and 1 a well-formed request that
        // was refused for what it asks. So "--connection" without a value gives 2, while
        // "--connection=a=b" is split at its first equals sign and gives 1 for the value "a=b".
        int exitCode;
        const char *inOutput;   // in standard output for 0, in standard error otherwise
    } cases[] = {
        {{QStringLiteral("--help")}, 0, "rvsuite demo <root> [--connection C]"},
        {{QStringLiteral("-h")}, 0, "rvsuite login <root>"},
        {{QStringLiteral("demo"), QStringLiteral("--help")}, 0, "rvsuite demo <root>"},
        {{QStringLiteral("demo"), QStringLiteral("ws"), QStringLiteral("-h")}, 0, "rvsuite demo <root>"},
        {{QStringLiteral("login"), QStringLiteral("--help"), QStringLiteral("ws")}, 0, "--password-stdin"},
        {{QStringLiteral("init-db"), QStringLiteral("--help")}, 0, "postgresql://"},
        {{}, 2, "usage:"},
        {{QStringLiteral("--bogus")}, 2, "unknown option --bogus"},
        {{QStringLiteral("build")}, 2, "unknown command build"},
        {{QStringLiteral("demo")}, 2, "demo: expected 1 argument(s), got 0"},
        {{QStringLiteral("demo"), QStringLiteral("ws"), QStringLiteral("--bogus")}, 2, "unknown option --bogus for demo"},
        {{QStringLiteral("demo"), QStringLiteral("ws"), QStringLiteral("-x")}, 2, "unknown option -x"},
        {{QStringLiteral("demo"), QStringLiteral("ws"), QStringLiteral("other")}, 2, "expected 1 argument(s), got 2"},
        {{QStringLiteral("demo"), QStringLiteral("ws"), QStringLiteral("--connection")}, 2, "--connection needs a value"},
        {{QStringLiteral("demo"), QStringLiteral("ws"), QStringLiteral("--connection=a=b")}, 1, "Accepted forms"},
        {{QStringLiteral("login"), QStringLiteral("ws"), QStringLiteral("--no-start=yes")}, 2, "takes no value"},
        {{QStringLiteral("login"), QStringLiteral("ws"), QStringLiteral("--user"), QStringLiteral("1"),
          QStringLiteral("--user"), QStringLiteral("2")},
         2, "given twice"},
        {{QStringLiteral("login"), QStringLiteral("ws"), QStringLiteral("--no-start"), QStringLiteral("--connection"),
          QStringLiteral("host=db user=x")},
         1, "without dbname"},
        {{QStringLiteral("login"), QStringLiteral("ws"), QStringLiteral("--no-start"), QStringLiteral("--connection"),
          QStringLiteral("a=b;c=d")},
         1, "Accepted forms: libpq keywords"},
        {{QStringLiteral("login"), QStringLiteral("ws"), QStringLiteral("--no-start"), QStringLiteral("--connection"),
          QStringLiteral("host=db dbname=rv user=rv sslmode=require bogus=1")},
         1, "連線字串的關鍵字 \"bogus\" 不是 PostgreSQL 的連線參數"},
        {{QStringLiteral("demo"), QStringLiteral("ws"), QStringLiteral("--connection"),
          QStringLiteral("postgresql://rv@h1,h2/rv?replication=true")},
         1, "\"replication\""},
        {{QStringLiteral("init-db"), QStringLiteral("a.db"), QStringLiteral("b.db")}, 2, "expected 1 argument(s), got 2"},
    };
    for (const Case &c : cases) {
        // A new empty folder for each case. The roots are given as relative names, so anything a
        // refused command created would turn up here.
        QTemporaryDir cwd;
        const Outcome r = RunSuite(c.args, cwd.path());
        const std::string what = c.args.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(r.exitCode, c.exitCode) << what << "\n" << r.err.toStdString();
        EXPECT_TRUE((c.exitCode == 0 ? r.out : r.err).contains(QString::fromUtf8(c.inOutput)))
            << what << "\nout: " << r.out.toStdString() << "\nerr: " << r.err.toStdString();
        // Hidden entries are listed as well, so a temporary file starting with a dot is also
        // noticed.
        EXPECT_EQ(QDir(cwd.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList())
            << what << ": nothing is created";
    }
    // "--" ends the options: a root whose name begins with a dash is still possible.
    QTemporaryDir cwd;
    // Without the separator "--ws" would be taken for an unknown option. The root then has to
    // appear under exactly that name.
    const Outcome r = RunSuite({QStringLiteral("demo"), QStringLiteral("--"), QStringLiteral("--ws")}, cwd.path());
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(cwd.filePath(QStringLiteral("--ws/DAT/demo.db"))));
}

// ---- demo workstation and login ------------------------------------------------------------

int Count(data::Connection &cn, const QString &sql) { return cn.Open(sql).value(0).toInt(); }

// libpq keywords of a scratch PostgreSQL database, as an administrator types them.
QString LibpqConnection(const test::ScratchDatabase &sdb)
{
    // No password is included. Database and user go into one call, which fills both places
    // together, so a percent sign in the first cannot be mistaken for the place of the second.
    return QStringLiteral("host=%1 port=%2 dbname=%3 user=%4").arg(sdb.pgHost()).arg(sdb.pgPort()).arg(sdb.database(), sdb.pgUser());
}

// The demo root on each database kind, built at two hours of the day (before and after the
// switch to the second meal period).
class SuiteDemoTest : public ::testing::TestWithParam<std::tuple<std::string, int>> {
protected:
    // The clock is shared by the whole program. A fixed time left behind would reach the tests
    // that run later; TearDown runs after a failed assertion too.
    void TearDown() override { platform::Clock::reset(); }
    std::string kind() const { return std::get<0>(GetParam()); }
    int hour() const { return std::get<1>(GetParam()); }
};

TEST_P(SuiteDemoTest, BuildsAWholeWorkstationRoot)
{
    const QDate day(2026, 3, 5);
    // Has to come before the root is built, because the demo places its bookings around the
    // current day and meal period. The checks further down use this date literally.
    platform::Clock::set(QDateTime(day, QTime(hour(), 0)));
    // Hours up to 15 belong to period 1, later ones to period 2: the two test hours, 11 and 18,
    // give one of each.
    const QString period = hour() <= 15 ? QStringLiteral("1") : QStringLiteral("2");
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("ws"));
    test::ScratchDatabase sdb(kind());
    // An empty connection asks for the root's own SQLite file, so the scratch database is put to
    // use only in the PostgreSQL runs.
    const QString connection = sdb.isPostgres() ? LibpqConnection(sdb) : QString();
    EXPECT_EQ(suite::CreateDemoRoot(root, QString(), connection), suite::DemoDatabase::Filled);

    const QByteArray ini = test::ReadBytes(root + QStringLiteral("/DAT/IDPARAM.INI"));
    const QString iniText = QStringDecoder("Big5").decode(ini);
    EXPECT_TRUE(iniText.startsWith(QStringLiteral("[PARAM]\r\n")));
    for (const char *key : {"CustName=福園", "Calendar=YYYY/MM/DD", "DateSep=/", "IDMSG=IDMSG.MDB"})
        EXPECT_TRUE(iniText.contains(QString::fromUtf8(key))) << key;
    // The customer name has characters outside ASCII, which the two encodings write as different
    // bytes. With plain ASCII content this comparison could not tell them apart.
    EXPECT_NE(ini, iniText.toUtf8()) << "the settings file is Big5, not UTF-8";
    EXPECT_TRUE(QDir(root + QStringLiteral("/LOG")).exists());

    {
        data::Connection msg;
        // Opened with the SQLite driver: in spite of its extension the message file is an SQLite
        // database. The block around it closes the connection as soon as the messages are counted.
        msg.openDriver(QStringLiteral("QSQLITE"), root + QStringLiteral("/bin/IDMSG.MDB"));
        EXPECT_EQ(Count(msg, QStringLiteral("Select count(*) from Msg Where MsgID in ('ProgStopRun', "
                                            "'Connect_IDMENU_Fail', 'ErrorNoUserRec', 'ErrorNoRightRec', "
                                            "'ErrorNoRunRight') And MsgText <> ''")),
                  5);
    }

    // The root stands for its database: the login stores that connection unless told another.
    const QString rootCs = suite::RootConnectionString(root);
    data::Connection cn;
    if (sdb.isPostgres()) {
        EXPECT_FALSE(QFileInfo::exists(suite::DemoDatabasePath(root)));
        // The string is compared through its mapped fields, not as text, so the check does not
        // depend on the order or the form in which the root keeps it.
        const data::DriverSpec mapped = data::MapConnectionString(rootCs);
        EXPECT_EQ(mapped.driver, QStringLiteral("QPSQL"));
        EXPECT_EQ(mapped.database, sdb.database());
        EXPECT_EQ(mapped.port, sdb.pgPort());
        sdb.open(cn);
    } else {
        EXPECT_EQ(rootCs, suite::DemoConnectionString(root));
        cn.openDriver(QStringLiteral("QSQLITE"), suite::DemoDatabasePath(root));
    }
    EXPECT_EQ(Count(cn, QStringLiteral("Select count(*) from TblArea Where AreaNo < 90")), 6);
    EXPECT_EQ(Count(cn, QStringLiteral("Select count(*) from TblArea Where AreaNo >= 90")), 1);
    EXPECT_EQ(Count(cn, QStringLiteral("Select count(*) from TblInfo")), 50);
    EXPECT_GE(Count(cn, QStringLiteral("Select count(*) from TblInfo Where substr(Remark,1,1) = 'H' And AreaNo In "
                                       "(Select AreaNo From TblArea Where AreaNo < 5)")),
              4);
    EXPECT_EQ(Count(cn, QStringLiteral("Select count(*) from xxCODE Where CodeType = 'RVTerm'")), 3);
    // A comparison of texts, which gives the numeric order only because the codes are padded with
    // zeros to the same width.
    EXPECT_GT(Count(cn, QStringLiteral("Select count(*) from xxCODE Where CodeType = 'RVSEAT' And Code > '030'")), 0)
        << "the phrases fill more than one page";
    // The phrase buttons add to the booking name: the list holds what follows a name, no request
    // and no occasion.
    for (const char *phrase : {"先生", "小姐", "太太", "公司", "家族"})
        EXPECT_EQ(Count(cn, QStringLiteral("Select count(*) from xxCODE Where CodeType = 'RVSEAT' And Dscp = '%1'")
                                .arg(QString::fromUtf8(phrase))),
                  1)
            << phrase;
    EXPECT_EQ(Count(cn, QStringLiteral("Select count(*) from xxCODE Where CodeType = 'RVSEAT' And Dscp In "
                                       "('兒童椅', '素食', '過敏', '輪椅', '靠窗', '禁菸', '安靜區', '自備酒', "
                                       "'生日宴', '尾牙', '春酒', '謝師宴', '喜宴', '訂婚宴', '彌月', '同學會', "
                                       "'慶功宴', '歡送會', '公司聚餐', '家庭聚會', '商務宴請')")),
              0);
    EXPECT_EQ(cn.Open(QStringLiteral("Select ParamValue from xxPARAM Where ParamID = 'OPDATE'")).value(0),
              QStringLiteral("2026/03/05"));
    // The count tells an empty value from a missing row: the parameter must be present once and
    // hold nothing.
    auto custApp = cn.Open(QStringLiteral("Select ParamValue from xxPARAM Where ParamID = 'CustApp'"));
    EXPECT_EQ(custApp.recordCount(), 1);
    EXPECT_EQ(custApp.value(0), QString());

    // Rights: the manager's group may do everything, the clerk's group may not print or delete.
    auto r = cn.Open(QStringLiteral("Select u.UserID, RFlag, AFlag, DFlag, UFlag, QFlag, PFlag from ID_User u, ID_Right r "
                                    "Where u.GrpID = r.GrpID And r.APID = '%1' And r.ProgID = 'RV' Order by u.UserID")
                         .arg(QString::fromLatin1(suite::kDemoApid)));
    ASSERT_EQ(r.recordCount(), 2);
    // Dropping the user ID leaves the six flags in the order of the select: R, A, D, U, Q, P.
    // YYNYYN thus has its two N at DFlag and PFlag. Sorting by user puts the manager's row first.
    EXPECT_EQ(r.rows().at(0).mid(1).join(QString()), QStringLiteral("YYYYYY"));
    EXPECT_EQ(r.rows().at(1).mid(1).join(QString()), QStringLiteral("YYNYYN"));

    // Today's current period holds a booking in every state; seated parties have their orders.
    const QString today = QStringLiteral("'2026/03/05 00:00:00'");
    auto st = cn.Open(QStringLiteral("Select distinct Status from TblBook Where OPDate = %1 And BookTerm = '%2'")
                          .arg(today, period));
    // A set, because the select returns the states in no particular order. The empty text counts
    // as a state of its own and is looked for like the others.
    QSet<QString> statuses;
    for (const QStringList &row : st.rows())
        statuses.insert(row.at(0));
    for (const char *s : {"1", "4", "2", "3", "5", "7", "", "6"})
        EXPECT_TRUE(statuses.contains(QString::fromLatin1(s))) << "status '" << s << "'";
    // Looks for exceptions rather than matches: a party in one of these states whose check number
    // leads to no order with an empty OPDate would be counted, and none may be.
    EXPECT_EQ(Count(cn, QStringLiteral("Select count(*) from TblBook b Where Status In ('2','3','5','7') And "
                                       "Not Exists (Select 1 From ORDERH h Where h.OrderPID = b.CheckNo And h.OPDate is null)")),
              0);
    // Comparing two conditions with <> is true when exactly one of them holds. This finds a
    // settled party without a bill time as well as an unsettled one with it, in a single count.
    EXPECT_EQ(Count(cn, QStringLiteral("Select count(*) from TblBook b, ORDERH h Where h.OrderPID = b.CheckNo And "
                                       "(b.Status In ('3','7')) <> (h.BillTime is not null) And b.Status <> ''")),
              0)
        << "exactly the settled parties have a bill time";
    EXPECT_GT(Count(cn, QStringLiteral("Select count(*) from OCHECK c, Cust m Where c.VIPNo = m.CustNo")), 0);
    EXPECT_GT(Count(cn, QStringLiteral("Select count(*) from ORDERI Where OrderDate is null")), 0);

    // A new booking number continues after the demo's own.
    const int next = Count(cn, QStringLiteral("Select NoNext from xxNO Where NoCode = 'RV' And NoBy = '20260305'"));
    // "20260305-" is nine characters long, so the number begins at the tenth. The cast makes max
    // compare numbers, not texts, and the next number must lie above the highest already in use.
    EXPECT_GT(next, Count(cn, QStringLiteral("Select max(cast(substr(BookNo, 10) as integer)) from TblBook "
                                             "Where BookNo like '20260305-%'")));

    // Exact repetition of the first call: the existing root alone is the reason for the refusal.
    EXPECT_THROW(suite::CreateDemoRoot(root, QString(), connection), app::RvError) << "an existing demo is never overwritten";

    if (sdb.isPostgres()) {
        // A second root on the same server uses the filled database as it stands.
        const int rows = Count(cn, QStringLiteral("Select count(*) from TblBook"));
        const QString second = dir.filePath(QStringLiteral("ws2"));
        // A filled database is reported as reused instead of refused, because the new root's
        // folder does not exist yet. The unchanged row count shows that no second set of demo
        // bookings was added.
        EXPECT_EQ(suite::CreateDemoRoot(second, QString(), connection), suite::DemoDatabase::Reused);
        EXPECT_EQ(Count(cn, QStringLiteral("Select count(*) from TblBook")), rows);
        EXPECT_EQ(suite::RootConnectionString(second), rootCs);
    }
}

// Every database kind is combined with both hours, since the period that is current decides where
// the demo puts its bookings.
INSTANTIATE_TEST_SUITE_P(Db, SuiteDemoTest,
                         ::testing::Combine(::testing::ValuesIn(test::DatabaseKinds()), ::testing::Values(11, 18)),
                         [](const auto &info) {
                             // Gives names such as pg_18h. GoogleTest accepts only letters, digits
                             // and underscores here, so a new kind with a dash in its name would
                             // need converting.
                             return std::get<0>(info.param) + "_" + std::to_string(std::get<1>(info.param)) + "h";
                         });

TEST(SuiteLogin, StoresTheConnectionAndTheHandOver)
{
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("ws"));
    QProcess p;
    // The root has not been made by the demo command and no connection is given. The login must
    // then fall back to the connection of the demo database under that root.
    p.start(rv::test::BuildProgram("bin/rvsuite"), {QStringLiteral("login"), root, QStringLiteral("--user"), QStringLiteral("002"),
                                          QStringLiteral("--group"), QStringLiteral("COUNTER"), QStringLiteral("--apid"),
                                          QStringLiteral("QX"), QStringLiteral("--password-stdin"), QStringLiteral("--no-start")});
    p.write("s3cret\n");
    // Closes the child's standard input after the one line, so a reader waiting for more gets the
    // end of input instead of hanging.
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
    // The same function turns the stored text back into the password, so the cipher is its own
    // inverse here. Comparing with the plain word first makes sure that something was enciphered
    // at all.
    EXPECT_EQ(data::Encrypt(stored, data::PasswordKey()), QStringLiteral("s3cret"));
    EXPECT_EQ(SettingsStore::get(QStringLiteral("SYS"), QStringLiteral("ID"), QStringLiteral("IDMENUCNTSTR")), cnt);
    EXPECT_EQ(SettingsStore::get(QStringLiteral("SYS"), QStringLiteral("ID"), QStringLiteral("GrpID")), QStringLiteral("COUNTER"));
    EXPECT_EQ(SettingsStore::get(QStringLiteral("SYS"), QStringLiteral("ID"), QStringLiteral("UserID")), QStringLiteral("002"));

    // Without an installed RV the start fails with a reason, before any hand-over is written.
    EXPECT_TRUE(suite::StartRv(root).contains(QStringLiteral("RV is not installed")));
    QProcess again;
    again.start(rv::test::BuildProgram("bin/rvsuite"), {QStringLiteral("login"), root, QStringLiteral("--user"), QStringLiteral("001")});
    ASSERT_TRUE(again.waitForFinished(60000));
    // This second login leaves out --no-start, so it has to start RV and cannot. User 002 from the
    // first login must still be stored, which shows that the check for RV comes before the
    // settings are touched.
    EXPECT_NE(again.exitCode(), 0);
    EXPECT_EQ(SettingsStore::get(QStringLiteral("SYS"), QStringLiteral("ID"), QStringLiteral("UserID")), QStringLiteral("002"));
}

TEST(SuiteLogin, TakesEveryConnectionFormAndKeepsItsPasswordEnciphered)
{
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("ws"));
    // An application ID of its own keeps these entries apart from other tests, because the
    // connection and password are stored under that ID. The values under SYS and ID have no such
    // key and are overwritten by each login.
    const Outcome r = RunSuite({QStringLiteral("login"), root, QStringLiteral("--apid"), QStringLiteral("QP"),
                            QStringLiteral("--no-start"), QStringLiteral("--connection"),
                            QStringLiteral("host=10.0.0.5 port=5433 dbname=rv user=pos password=pw")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    using platform::SettingsStore;
    const QString cnt = SettingsStore::get(QStringLiteral("DI_DIZ"), QStringLiteral("ADOCntStr"), QStringLiteral("QP"));
    EXPECT_EQ(cnt, QStringLiteral("host=10.0.0.5 port=5433 dbname=rv user=pos"));
    // Compared byte for byte: the file holds the connection in UTF-8 and one line end, nothing
    // more.
    EXPECT_EQ(test::ReadBytes(suite::RootConnectionFile(root)), cnt.toUtf8() + '\n') << "the root's too, without its password";
    EXPECT_EQ(SettingsStore::get(QStringLiteral("SYS"), QStringLiteral("ID"), QStringLiteral("IDMENUCNTSTR")), cnt);
    const QString stored = SettingsStore::get(QStringLiteral("DI_DIZ"), QStringLiteral("DBPWD"), QStringLiteral("QP"));
    EXPECT_EQ(data::Encrypt(stored, data::PasswordKey()), QStringLiteral("pw"));
    EXPECT_TRUE(r.err.contains(QLatin1String("can be read by other users"))) << r.err.toStdString();
    // A suite string for SQL Server, which only RV opens, is taken and warned about alike.
    const Outcome mssql = RunSuite({QStringLiteral("login"), root, QStringLiteral("--apid"), QStringLiteral("QM"),
                                    QStringLiteral("--no-start"), QStringLiteral("--connection"),
                                    QStringLiteral("Provider=SQLOLEDB;Data Source=srv;Initial Catalog=rv;User ID=sa;Password=pw;")});
    EXPECT_EQ(mssql.exitCode, 0) << mssql.err.toStdString();
    EXPECT_TRUE(mssql.err.contains(QLatin1String("can be read by other users"))) << mssql.err.toStdString();
    QFile settings(SettingsStore::location(QStringLiteral("DI_DIZ")));
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    // The semicolon is part of the search because that is how the password stood in the string
    // given for SQL Server. The bare two letters might turn up by chance in other values.
    EXPECT_FALSE(settings.readAll().contains("pw;")) << "no password in clear";

    // A refused form writes nothing.
    const Outcome bad = RunSuite({QStringLiteral("login"), root, QStringLiteral("--apid"), QStringLiteral("QP"),
                              QStringLiteral("--no-start"), QStringLiteral("--connection"), QStringLiteral("server=x")});
    // Uses the ID of the first login on purpose: the connection stored then must still be there
    // after the refusal, neither replaced nor emptied.
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_TRUE(bad.err.contains(QLatin1String("Accepted forms"))) << bad.err.toStdString();
    EXPECT_EQ(SettingsStore::get(QStringLiteral("DI_DIZ"), QStringLiteral("ADOCntStr"), QStringLiteral("QP")), cnt);
}

// A root is the one place its connection and its workstation name live: the login writes them
// there and hands the name to RV as its POS ID; backup and doctor then read what the boards
// read. What the board would refuse at its start (an unknown user) is refused by the login.
TEST(SuiteLogin, TheRootKeepsItsConnectionAndWorkstationNameForEveryTool)
{
    QTemporaryDir dir;
    using platform::SettingsStore;
    // Read anew at each call, because the value is written by the child processes between the
    // checks.
    auto posId = [] { return SettingsStore::get(QStringLiteral("QN3"), QStringLiteral("SYS"), QStringLiteral("POSID")); };
    const QString a = dir.filePath(QStringLiteral("a")), b = dir.filePath(QStringLiteral("b")), c = dir.filePath(QStringLiteral("c"));
    // Three roots for three situations: one with a copy of RV that can be run later, one with a
    // name given on the command line, and one left to choose its name itself.
    for (const QStringList &args : {QStringList{QStringLiteral("demo"), a, QStringLiteral("--rv"), rv::test::BuildProgram("bin/RV")},
                                    QStringList{QStringLiteral("demo"), b, QStringLiteral("--workstation"), QStringLiteral("FRONT-1")},
                                    QStringList{QStringLiteral("demo"), c}}) {
        const Outcome r = RunSuite(args);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    }
    EXPECT_EQ(suite::RootWorkstation(b), QStringLiteral("FRONT-1"));
    EXPECT_FALSE(suite::RootWorkstation(a).isEmpty());
    EXPECT_NE(suite::RootWorkstation(a), suite::RootWorkstation(c)) << "a name of its own per root";
    EXPECT_NE(suite::RootWorkstation(a), QStringLiteral("WS01"));

    // A fresh demo root has RV's objects before any board started.
    const Outcome fresh = RunSuite({QStringLiteral("doctor"), a});
    EXPECT_TRUE(fresh.out.contains(QStringLiteral("\nok    RV's objects: "))) << fresh.out.toStdString();

    struct LoginCase {
        const char *name;
        QStringList more;
        int exitCode;
        QString told;       // in the error output
        QString station;    // the POS ID afterwards
    };
    // The order matters, since all the cases work on the same root and settings. The second sets
    // "BAR 2", and the two refused ones after it must leave exactly that name. 21 characters are
    // one more than the limit of 20.
    const LoginCase cases[] = {
        {"the root's own name", {}, 0, QString(), suite::RootWorkstation(a)},
        {"a name given", {QStringLiteral("--workstation"), QStringLiteral("BAR 2")}, 0, QString(), QStringLiteral("BAR 2")},
        {"a name longer than the history keeps", {QStringLiteral("--workstation"), QString(21, QLatin1Char('x'))}, 2,
         QStringLiteral("longer than 20 characters"), QStringLiteral("BAR 2")},
        {"a user the database does not know", {QStringLiteral("--user"), QStringLiteral("003")}, 1,
         QStringLiteral("there is no user \"003\""), QStringLiteral("BAR 2")},
    };
    for (const LoginCase &lc : cases) {
        const Outcome r = RunSuite(QStringList{QStringLiteral("login"), a, QStringLiteral("--no-start")} + lc.more);
        EXPECT_EQ(r.exitCode, lc.exitCode) << lc.name << "\n" << r.err.toStdString();
        // Cases that succeed have no text to look for; their output is shown only when another
        // check fails.
        if (!lc.told.isEmpty()) {
            EXPECT_TRUE(r.err.contains(lc.told)) << lc.name << "\n" << r.err.toStdString();
        }
        EXPECT_EQ(posId(), lc.station) << lc.name;
        EXPECT_EQ(suite::RootWorkstation(a), lc.station) << lc.name;
    }
    EXPECT_NE(SettingsStore::get(QStringLiteral("SYS"), QStringLiteral("ID"), QStringLiteral("UserID")), QStringLiteral("003"))
        << "a refused user is not handed over";

    // The login's connection becomes the root's: backup and doctor reach the database it names.
    const QString other = b + QStringLiteral("/DAT/demo.db");
    // Points the first root at the second root's database. The tools run afterwards get only the
    // root and no connection, so the path they print shows where they looked it up.
    const Outcome moved = RunSuite({QStringLiteral("login"), a, QStringLiteral("--no-start"), QStringLiteral("--connection"),
                                    QStringLiteral("sqlite:") + other});
    ASSERT_EQ(moved.exitCode, 0) << moved.err.toStdString();
    const Outcome backup = RunSuite({QStringLiteral("backup"), a});
    EXPECT_EQ(backup.exitCode, 0) << backup.err.toStdString();
    EXPECT_TRUE(backup.out.contains(QStringLiteral("read from ") + other + QLatin1Char('\n'))) << backup.out.toStdString();
    const Outcome doctor = RunSuite({QStringLiteral("doctor"), a});
    EXPECT_TRUE(doctor.out.contains(QStringLiteral("ok    database reachable: ") + other + QLatin1Char('\n'))) << doctor.out.toStdString();

    // A cron line with a mistyped root is told so.
    for (const char *command : {"backup", "doctor", "restore"}) {
        QStringList args{QLatin1String(command)};
        // Restore takes the backup file before the root. Its path is cut out of the earlier
        // backup's output, between the label and the end of that line, so a real backup is named
        // and only the root is wrong.
        if (QLatin1String(command) == QLatin1String("restore"))
            args << backup.out.section(QStringLiteral("backup written: "), 1).section(QLatin1Char('\n'), 0, 0);
        const Outcome wrongRoot = RunSuite(args << dir.filePath(QStringLiteral("no-such-root")));
        EXPECT_EQ(wrongRoot.exitCode, 1) << command;
        EXPECT_TRUE(wrongRoot.err.contains(QLatin1String("does not exist: it is no workstation root"))) << command << "\n"
                                                                                                         << wrongRoot.err.toStdString();
    }

    // The headless report run from cron (no session, no runtime folder) prints nothing of Qt's.
    QProcess rv;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Desktop sessions set this variable and cron does not; Qt complains on the error output when
    // it is missing. Removing it gives the test the same conditions wherever it is run.
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    rv.setProcessEnvironment(env);
    rv.start(a + QStringLiteral("/bin/RV"), {QStringLiteral("--report"), QStringLiteral("detail"), QStringLiteral("--date"),
                                             platform::Clock::today().toString(QStringLiteral("yyyy/MM/dd")), QStringLiteral("--pdf"),
                                             dir.filePath(QStringLiteral("day.pdf"))});
    ASSERT_TRUE(rv.waitForFinished(120000));
    const QString err = QString::fromUtf8(rv.readAllStandardError());
    EXPECT_FALSE(err.contains(QLatin1String("XDG_RUNTIME_DIR"))) << err.toStdString();
}

// After an upgrade the login brings a root's copy of RV up to the installed one (the RV beside
// rvsuite) before it starts it; a copy of the same version or a later one is the root's own and
// stays. The files' times do not count: dpkg gives the installed program the package's build
// time, so an upgrade built before the root was made is older on disk than the root's copy.
TEST(SuiteLogin, BringsTheRootsRvUpToTheInstalledOne)
{
    QTemporaryDir dir;
    const QString installed = rv::test::BuildProgram("bin/RV");
    QProcess version;
    // The version is asked of the program itself, so the test need not know it. Its answer has the
    // form "RV <version>", and what follows the first space is kept.
    version.start(installed, {QStringLiteral("--version")});
    ASSERT_TRUE(version.waitForFinished(30000));
    const QString installedVersion = QString::fromUtf8(version.readAllStandardOutput()).trimmed().section(QLatin1Char(' '), 1);
    // With an empty version the same-version case and the expected message would prove nothing.
    ASSERT_FALSE(installedVersion.isEmpty());
    struct Case {
        const char *name;
        QString version;     // the root's copy says "RV <version>"
        // 86400 is one day. The sign is reversed when the time is set, so 86400 puts the copy a
        // day before the installed program and -86400 a day after it.
        qint64 ageSeconds;   // of the root's copy against the installed program; negative: newer on disk
        bool replaced;
    };
    const Case cases[] = {
        {"an older version, older on disk", QStringLiteral("0.0"), 86400, true},
        {"an older version, newer on disk than the upgrade", QStringLiteral("0.0"), -86400, true},
        {"a later version of its own, older on disk", QStringLiteral("9.0"), 86400, false},
        {"the same version built apart, older on disk", installedVersion, 86400, false},
    };
    int n = 0;
    for (const Case &c : cases) {
        const QString root = dir.filePath(QStringLiteral("ws%1").arg(++n));
        ASSERT_EQ(RunSuite({QStringLiteral("demo"), root, QStringLiteral("--rv"), installed}).exitCode, 0);
        const QString copy = root + QStringLiteral("/bin/RV");
        // The root's RV becomes a small script that only prints a version. The login can learn
        // that version by running it, and the replaced file is easy to tell from the real program
        // by its bytes.
        test::WriteBytes(copy, QStringLiteral("#!/bin/sh\necho 'RV %1'\n").arg(c.version).toUtf8());
        QFile f(copy);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // Set relative to the installed program's own time, not to the present, so the order on
        // disk is certain whenever the program was built. The file is open because setFileTime
        // works only on an open one.
        ASSERT_TRUE(f.setFileTime(QFileInfo(installed).lastModified().addSecs(-c.ageSeconds), QFileDevice::FileModificationTime));
        f.close();
        const Outcome r = RunSuite({QStringLiteral("login"), root, QStringLiteral("--no-start")});
        EXPECT_EQ(r.exitCode, 0) << c.name << "\n" << r.err.toStdString();
        // Two truth values are compared: the bytes must be equal exactly when a replacement is
        // expected. The check for the message follows the same pattern, so a copy that stays is
        // not announced as updated either.
        EXPECT_EQ(test::ReadBytes(copy) == test::ReadBytes(installed), c.replaced) << c.name;
        EXPECT_EQ(r.err.contains(QStringLiteral("(RV %1) brought up to the installed RV %2").arg(c.version, installedVersion)),
                  c.replaced)
            << c.name << "\n" << r.err.toStdString();
        EXPECT_TRUE(QFileInfo(copy).isExecutable()) << c.name;
        // A replacement that was written beside the target under a name with .RV in it must not be
        // left over. Hidden files are included because such a name may begin with the dot.
        EXPECT_EQ(QDir(root + QStringLiteral("/bin")).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".RV")), QStringList())
            << c.name;
    }
}

// The login keeps a password only in the suite's enciphered form: one that form gives back as typed
// is stored and reads back; one it would alter (王小明 came back "王vc\x0e") is refused with the
// reason, and nothing of the login is written.
TEST(SuiteLogin, KeepsOnlyAPasswordTheSuitesCipherGivesBack)
{
    struct Case {
        const char *password;
        // Being outside ASCII does not decide the matter: one of the Chinese characters survives
        // the cipher alone or after ASCII text, while the longer name and the accented word do
        // not. The login therefore has to try the round trip with the actual password.
        bool kept;
    } const cases[] = {{"\u738b\u5c0f\u660e", false}, {"caf\u00e9", false}, {"\u738b", true}, {"pass \u738b", true}};
    using platform::SettingsStore;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.password);
        QTemporaryDir dir;
        const QString root = dir.filePath(QStringLiteral("ws"));
        const QString apid = QStringLiteral("QC");
        // The settings outlast a single case and use the same ID each time. Cleared first, the
        // entries found afterwards can only come from this login, and an empty one really means
        // that nothing was stored.
        SettingsStore::remove(QStringLiteral("DI_DIZ"), QStringLiteral("DBPWD"), apid);
        SettingsStore::remove(QStringLiteral("DI_DIZ"), QStringLiteral("ADOCntStr"), apid);
        const Outcome r = RunSuite({QStringLiteral("login"), root, QStringLiteral("--apid"), apid, QStringLiteral("--no-start"),
                                    QStringLiteral("--password-stdin")},
                                   QString(), QByteArray(c.password) + '\n');
        const QString stored = SettingsStore::get(QStringLiteral("DI_DIZ"), QStringLiteral("DBPWD"), apid);
        if (c.kept) {
            EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
            EXPECT_EQ(data::Encrypt(stored, data::PasswordKey()), QString::fromUtf8(c.password));
        } else {
            EXPECT_EQ(r.exitCode, 1);
            // The connection is checked along with the password, because storing one without the
            // other would leave half a login behind.
            EXPECT_TRUE(r.err.contains(QLatin1String("the database password cannot be stored"))) << r.err.toStdString();
            EXPECT_EQ(stored, QString());
            EXPECT_EQ(SettingsStore::get(QStringLiteral("DI_DIZ"), QStringLiteral("ADOCntStr"), apid), QString());
        }
    }
}

// Versions sort by the project's version, then by the number of commits as a number.
TEST(SuiteLogin, RvVersionsSortByProjectVersionThenCommitCount)
{
    struct Case {
        const char *a;
        const char *b;
        // True only if a is strictly later than b; equal versions give false, so a copy of the
        // same build is left alone.
        bool later;
    };
    const Case cases[] = {
        {"0.1+10.gaaaaaaa", "0.1+9.gbbbbbbb", true},   // a number, not a text
        {"0.1+9.gbbbbbbb", "0.1+10.gaaaaaaa", false},
        {"0.2", "0.1+320.gd7122ea", true},            // a later project version without git
        {"0.1+320.gd7122ea", "0.1", true},
        {"0.10", "0.9+500.g0000000", true},
        {"0.1+320.gd7122ea", "0.1+320.g1234567", false},   // the same build count
        {"0.1", "?", true},                            // a copy that cannot tell its version
        {"?", "0.1", false},                           // nor an installed one
        {"0.1+5.gabc; rm -rf", "0.1", false},
    };
    // Project versions are compared part by part as numbers, so 0.10 is later than 0.9 whatever
    // the commit count. A commit count beats none, and hashes do not count. The case with extra
    // text after the hash gives false although its 5 commits would otherwise win: text that is not
    // entirely a version is not taken as one.
    for (const Case &c : cases)
        EXPECT_EQ(suite::RvVersionLater(QString::fromLatin1(c.a), QString::fromLatin1(c.b)), c.later) << c.a << " against " << c.b;
}

// ---- several workstations on one PostgreSQL -------------------------------------------------

// Two workstation roots made with "rvsuite demo --connection" on one server: each runs its board
// in its own process on the connection its root stands for. The first board is painted with a
// free table; the second books it; after its refresh the first shows the booking.
TEST(SuiteWorkstations, TwoRootsOnOnePostgresSeeEachOthersBooking)
{
    const auto kinds = test::DatabaseKinds();
    if (std::find(kinds.begin(), kinds.end(), "pg") == kinds.end())
        GTEST_SKIP() << "RV_TEST_PG not set";
    test::ScratchDatabase sdb("pg");
    QTemporaryDir dir;
    const QString rootA = dir.filePath(QStringLiteral("ws1")), rootB = dir.filePath(QStringLiteral("ws2"));
    // The two roots are made one after the other: the first fills the empty database and the
    // second has to find it filled.
    const Outcome a = RunSuite({QStringLiteral("demo"), rootA, QStringLiteral("--connection"), LibpqConnection(sdb)});
    ASSERT_EQ(a.exitCode, 0) << a.err.toStdString();
    const Outcome b = RunSuite({QStringLiteral("demo"), rootB, QStringLiteral("--connection"), LibpqConnection(sdb)});
    ASSERT_EQ(b.exitCode, 0) << b.err.toStdString();
    EXPECT_TRUE(b.out.contains(QLatin1String("used as it stands"))) << b.out.toStdString();

    // Serves only for the marker files through which the two child processes wait for each other.
    QTemporaryDir sync;
    // Starts this very program again, limited to the one test SuiteWorkstationChild.Run. The role,
    // the root and the marker folder travel in one environment variable, joined by bars that the
    // child splits again, so the paths must not contain a bar. The caller receives the process and
    // deletes it.
    auto start = [&](const QString &root, const char *role) {
        auto *p = new QProcess;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("RV_WORKSTATION_CHILD"),
                   QString::fromLatin1(role) + QLatin1Char('|') + root + QLatin1Char('|') + sync.path());
        p->setProcessEnvironment(env);
        // Both output channels go into one, so the child's test report and its error messages can
        // be read and shown together.
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=SuiteWorkstationChild.Run")});
        return p;
    };
    // Both must be running before either is waited for: the booker waits until the watcher has
    // painted, and the watcher until the booker has booked.
    QProcess *watcher = start(rootA, "watch");
    QProcess *booker = start(rootB, "book");
    for (QProcess *p : {booker, watcher}) {
        // Longer than the 120 seconds a child itself waits for a marker, which leaves a child that
        // waited in vain the time to report it.
        EXPECT_TRUE(p->waitForFinished(240000));
        const QString out = QString::fromUtf8(p->readAll());
        EXPECT_EQ(p->exitCode(), 0) << out.toStdString();
        // An exit code of 0 is not enough, because a child whose test was skipped also ends with
        // 0. This line shows that the one test ran and passed.
        EXPECT_TRUE(out.contains(QLatin1String("[  PASSED  ] 1 test"))) << out.toStdString();
        delete p;
    }
    data::Connection cn;
    sdb.open(cn);
    // Looks past both boards at the database itself: the table was booked once, not once from each
    // side.
    EXPECT_EQ(Count(cn, QStringLiteral("Select count(*) From TblBook Where TblName = 'A04' And CustName = '跨站訂位'")), 1);
}

// A server that asks for a password, as a site runs it: the password never stands on a command line
// (ps shows those to every user), init-db keeps other roles off the database, and a board started
// through the login reaches its menu database with the stored password alone.
TEST(SuitePasswordServer, IsSetUpAndUsedWithoutThePasswordOnAnyCommandLine)
{
    const auto kinds = test::DatabaseKinds();
    if (std::find(kinds.begin(), kinds.end(), "pg") == kinds.end())
        GTEST_SKIP() << "RV_TEST_PG not set";
    // Settings of its own: other tests of this program log in beside it and would take its hand-over.
    QTemporaryDir config;
    const QByteArray sharedConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    // Puts the old folder back when the test is left, also by a failed assertion or a skip. Child
    // processes started in the meantime inherit the changed variable.
    const app::Finally restoreConfig([&] { qputenv("XDG_CONFIG_HOME", sharedConfig); });
    // Roles belong to the whole server and not to one database, so the process ID keeps two test
    // programs running at once from using the same names.
    const QString suffix = QString::number(QCoreApplication::applicationPid());
    const QString owner = QStringLiteral("rvpw_") + suffix, intruder = QStringLiteral("rvno_") + suffix;
    // Contains a space, a quote and a backslash, which need different escaping in SQL and in a
    // libpq string. A step that quotes carelessly would fail with this password.
    const QString password = QStringLiteral("pass 'word\\");
    data::Connection admin;
    suite::OpenTarget(suite::ParseTarget(qEnvironmentVariable("RV_TEST_PG")), admin);
    // The password lines go first in the server's access file, for these two roles only.
    const QString hbaFile = admin.Open(QStringLiteral("SHOW hba_file")).value(0);
    QFile hba(hbaFile);
    if (!hba.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "the server's access file cannot be read here";
    const QByteArray original = hba.readAll();
    hba.close();
    // PostgreSQL uses the first line of this file that matches a connection. The new lines
    // therefore have to stand in front, or a broader line could let the roles in without a
    // password.
    const QByteArray lines = QStringLiteral("host all %1 127.0.0.1/32 scram-sha-256\nhost all %2 127.0.0.1/32 scram-sha-256\n")
                                 .arg(owner, intruder).toUtf8();
    if (!hba.open(QIODevice::WriteOnly | QIODevice::Truncate))
        GTEST_SKIP() << "the server's access file cannot be written here";
    hba.write(lines + original);
    hba.close();
    // Declared before dropRoles, so it runs after it, and after admin, so the connection is still
    // open when the reload is requested. The original contents were read before the first write.
    const app::Finally restoreHba([&] {
        QFile f(hbaFile);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(original);
        f.close();
        admin.Open(QStringLiteral("SELECT pg_reload_conf()"));
    });
    // Must precede the CREATE ROLE statements: the server hashes a password when it is set, and
    // the access lines demand this method.
    admin.Execute(QStringLiteral("SET password_encryption = 'scram-sha-256'"));
    admin.Execute(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD %2").arg(owner, app::SQLStr(password)));
    admin.Execute(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD 'x'").arg(intruder));
    admin.Open(QStringLiteral("SELECT pg_reload_conf()"));
    // Runs once the inner block has ended and the scratch database with it. The order is needed
    // because PostgreSQL does not drop a role that still owns a database.
    const app::Finally dropRoles([&] {
        for (const QString &r : {owner, intruder})
            try { admin.Execute(QStringLiteral("DROP ROLE IF EXISTS ") + r); } catch (...) {}
    });
    QThread::msleep(300);   // the reload is taken by the postmaster, not at once

    {
        test::ScratchDatabase sdb("pg");
        {
            // A connection for the two ownership changes only, closed with its block. The new
            // owner can then set up the tables under its own name, as init-db does below.
            data::Connection su;
            sdb.open(su);
            su.Execute(QStringLiteral("ALTER DATABASE %1 OWNER TO %2").arg(sdb.database(), owner));
            su.Execute(QStringLiteral("ALTER SCHEMA public OWNER TO %1").arg(owner));
        }
        const QString connection = QStringLiteral("host=%1 port=%2 dbname=%3 user=%4").arg(sdb.pgHost()).arg(sdb.pgPort()).arg(sdb.database(), owner);
        // What an operator would type at the prompt: the password and a line end. It is fed to
        // standard input, so it does not appear among the arguments.
        const QByteArray typed = password.toUtf8() + '\n';

        const Outcome init = RunSuite({QStringLiteral("init-db"), connection, QStringLiteral("--password-stdin"),
                                       QStringLiteral("--grant"), owner}, QString(), typed);
        ASSERT_EQ(init.exitCode, 0) << init.err.toStdString();
        EXPECT_FALSE(init.err.contains(QLatin1String("warning"))) << init.err.toStdString();
        // Another role with a valid password of its own may not even connect.
        auto canConnect = [&](const QString &user, const QString &pw, QString *why) {
            // A new connection for every attempt, so no earlier login can help a later one. The
            // reason for a refusal is handed back to tell a missing right from a wrong password.
            data::Connection cn;
            try {
                cn.openDriver(QStringLiteral("QPSQL"), sdb.database(), sdb.pgHost(), sdb.pgPort(), user, pw);
                return true;
            } catch (const app::RvError &e) {
                *why = e.description();
                return false;
            }
        };
        QString why;
        // This role has an access line and a correct password, so what stops it has to be the
        // right to connect. The text of the error confirms that.
        EXPECT_FALSE(canConnect(intruder, QStringLiteral("x"), &why));
        EXPECT_TRUE(why.contains(QLatin1String("permission denied"))) << why.toStdString();
        EXPECT_TRUE(canConnect(owner, password, &why)) << why.toStdString();
        // The counterpart to the successful attempt: if an empty password were enough, the rest of
        // the test would prove nothing about the stored one.
        EXPECT_FALSE(canConnect(owner, QString(), &why)) << "the server asks for the password";

        QTemporaryDir dir;
        const QString root = dir.filePath(QStringLiteral("ws"));
        const Outcome demo = RunSuite({QStringLiteral("demo"), root, QStringLiteral("--connection"), connection, QStringLiteral("--rv"),
                                       rv::test::BuildProgram("bin/RV"), QStringLiteral("--password-stdin")},
                                      QString(), typed);
        ASSERT_EQ(demo.exitCode, 0) << demo.err.toStdString();

        // The board's login on that root: the password from standard input, the menu connection the
        // root's own. The headless report goes through the same start-up and rights check.
        const Outcome login = RunSuite({QStringLiteral("login"), root, QStringLiteral("--password-stdin"), QStringLiteral("--no-start")},
                                       QString(), typed);
        ASSERT_EQ(login.exitCode, 0) << login.err.toStdString();
        QProcess rv;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // libpq takes a password from this variable when the connection has none. Removed, it
        // leaves the password stored by the login as the source for RV.
        env.remove(QStringLiteral("PGPASSWORD"));
        rv.setProcessEnvironment(env);
        const QString pdf = dir.filePath(QStringLiteral("day.pdf"));
        rv.start(root + QStringLiteral("/bin/RV"), {QStringLiteral("--report"), QStringLiteral("detail"), QStringLiteral("--date"),
                                                    platform::Clock::today().toString(QStringLiteral("yyyy/MM/dd")),
                                                    QStringLiteral("--pdf"), pdf});
        ASSERT_TRUE(rv.waitForFinished(120000));
        EXPECT_EQ(rv.exitCode(), 0) << rv.readAllStandardError().toStdString();
        EXPECT_TRUE(QFile::exists(pdf));
        // The root's tools reach the database with the password the login stored for it.
        const Outcome doctor = RunSuite({QStringLiteral("doctor"), root});
        EXPECT_TRUE(doctor.out.contains(QLatin1String("\nok    database reachable: "))) << doctor.out.toStdString();
        const Outcome backup = RunSuite({QStringLiteral("backup"), root});
        EXPECT_EQ(backup.exitCode, 0) << backup.err.toStdString();

        // A password inside a command line is taken but warned about; a menu connection with a
        // password of its own would be dropped, so it is refused.
        const Outcome inline_ = RunSuite({QStringLiteral("login"), root, QStringLiteral("--no-start"), QStringLiteral("--connection"),
                                          connection + QStringLiteral(" password=") + QStringLiteral("'pass \\'word\\\\'")});
        // Inside a quoted libpq value a quote and a backslash each need a backslash in front, and
        // the C++ literal doubles those again. What the program reads is the same password as
        // before.
        EXPECT_EQ(inline_.exitCode, 0) << inline_.err.toStdString();
        EXPECT_TRUE(inline_.err.contains(QLatin1String("can be read by other users"))) << inline_.err.toStdString();
        const Outcome menu = RunSuite({QStringLiteral("login"), root, QStringLiteral("--no-start"), QStringLiteral("--menu-connection"),
                                       QStringLiteral("host=10.0.0.9 dbname=menu user=idm password=other")});
        // This login ends with 1 rather than with a warning, unlike the one before it, whose
        // password could be moved into the settings.
        EXPECT_EQ(menu.exitCode, 1);
        EXPECT_TRUE(menu.err.contains(QLatin1String("cannot carry a password"))) << menu.err.toStdString();
    }
}

// init-db names who may connect as the server decides it: a role granted earlier (a POS), and a
// member of a granted role, are named beside the workstation's role; a role that only PUBLIC let
// in is not, and cannot connect.
TEST(SuiteInitDb, NamesEveryRoleThatMayConnect)
{
    const auto kinds = test::DatabaseKinds();
    if (std::find(kinds.begin(), kinds.end(), "pg") == kinds.end())
        GTEST_SKIP() << "RV_TEST_PG not set";
    test::ScratchDatabase sdb("pg");
    const QString suffix = QString::number(QCoreApplication::applicationPid());
    // One role for each way of being allowed or not: granted by this command, granted earlier,
    // allowed through a group, and not granted at all. The group cannot log in itself. The process
    // ID in the names avoids clashes on a shared server.
    const QString ws3 = QStringLiteral("rvws3_") + suffix, pos = QStringLiteral("rvpos_") + suffix,
                  member = QStringLiteral("rvmem_") + suffix, other = QStringLiteral("rvoth_") + suffix,
                  group = QStringLiteral("rvgrp_") + suffix;
    data::Connection admin;
    sdb.open(admin);
    for (const QString &r : {ws3, pos, member, other})
        admin.Execute(QStringLiteral("CREATE ROLE %1 LOGIN").arg(r));
    admin.Execute(QStringLiteral("CREATE ROLE %1 NOLOGIN").arg(group));
    admin.Execute(QStringLiteral("GRANT %1 TO %2").arg(group, member));
    // PostgreSQL refuses to drop a role that still holds rights, so these are taken away first.
    // Each role has its own try block: one that fails does not keep the others from being removed,
    // and no exception gets out of the clean-up.
    const app::Finally dropRoles([&] {
        for (const QString &r : {ws3, pos, member, other, group})
            try {
                admin.Execute(QStringLiteral("REVOKE ALL ON DATABASE %1 FROM %2").arg(sdb.database(), r));
                admin.Execute(QStringLiteral("DROP OWNED BY %1").arg(r));
                admin.Execute(QStringLiteral("DROP ROLE IF EXISTS %1").arg(r));
            } catch (...) {
            }
    });
    // Done before init-db runs, so these rights are ones the command finds and has to keep. The
    // member gets none directly and is allowed only through its group.
    admin.Execute(QStringLiteral("GRANT CONNECT ON DATABASE %1 TO %2, %3").arg(sdb.database(), pos, group));
    const QString connection = QStringLiteral("host=%1 port=%2 dbname=%3 user=%4").arg(sdb.pgHost()).arg(sdb.pgPort()).arg(sdb.database(), sdb.pgUser());
    const Outcome init = RunSuite({QStringLiteral("init-db"), connection, QStringLiteral("--grant"), ws3});
    ASSERT_EQ(init.exitCode, 0) << init.err.toStdString();
    // Cuts the list out of the output, from the end of the label to the end of the line. If the
    // label is missing the result is empty, and the checks for the expected names fail.
    const QString line = init.out.section(QStringLiteral("roles that may connect to ") + sdb.database() + QStringLiteral(": "), 1).section(QLatin1Char('\n'), 0, 0);
    const QStringList named = line.split(QStringLiteral(", "));
    for (const QString &r : {ws3, pos, member})
        EXPECT_TRUE(named.contains(r)) << r.toStdString() << " in: " << init.out.toStdString();
    // Searches the whole line and not the split names, so the role would be noticed even with a
    // remark attached to it.
    EXPECT_FALSE(line.contains(other)) << init.out.toStdString();
    EXPECT_TRUE(line.contains(sdb.pgUser() + QStringLiteral(" ("))) << "the test server's superuser: " << init.out.toStdString();
    EXPECT_FALSE(init.out.contains(QLatin1String("only the owner"))) << init.out.toStdString();
    data::Connection cn;
    EXPECT_THROW(cn.openDriver(QStringLiteral("QPSQL"), sdb.database(), sdb.pgHost(), sdb.pgPort(), other), app::RvError);
}

// A connection in libpq's forms goes whole from the command line to the board: a host list whose
// first server is dead, with target_session_attrs, reaches the live one for rvsuite and for RV
// started on the stored connection. A server that cannot give what the string asks for
// (encryption, which the test server lacks) is refused by every command in the operator's words.
TEST(SuiteMultiHost, KeepsTheWholeConnectionFromCommandLineToBoard)
{
    const auto kinds = test::DatabaseKinds();
    if (std::find(kinds.begin(), kinds.end(), "pg") == kinds.end())
        GTEST_SKIP() << "RV_TEST_PG not set";
    QTemporaryDir config;
    // As in the password test, a settings folder of its own keeps other logins from changing what
    // is compared below.
    const QByteArray sharedConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    const app::Finally restoreConfig([&] { qputenv("XDG_CONFIG_HOME", sharedConfig); });
    test::ScratchDatabase sdb("pg");
    // Nothing listens on port 1 of the loopback: libpq goes on to the next host.
    const QString keywords = QStringLiteral("host=127.0.0.1,%1 port=1,%2 dbname=%3 user=%4 target_session_attrs=read-write")
                                 .arg(sdb.pgHost()).arg(sdb.pgPort()).arg(sdb.database(), sdb.pgUser());
    const QString uri = QStringLiteral("postgresql://%1@127.0.0.1:1,%2:%3/%4?target_session_attrs=read-write&connect_timeout=5")
                            .arg(sdb.pgUser(), sdb.pgHost()).arg(sdb.pgPort()).arg(sdb.database());
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("ws"));
    const Outcome demo = RunSuite({QStringLiteral("demo"), root, QStringLiteral("--connection"), keywords, QStringLiteral("--rv"),
                                   rv::test::BuildProgram("bin/RV")});
    ASSERT_EQ(demo.exitCode, 0) << demo.err.toStdString();
    // The root keeps the whole list, not just the server that answered this time. Later starts can
    // then still go to another server of the list.
    EXPECT_EQ(suite::RootConnectionString(root), keywords);

    const Outcome login = RunSuite({QStringLiteral("login"), root, QStringLiteral("--no-start"), QStringLiteral("--connection"), uri});
    ASSERT_EQ(login.exitCode, 0) << login.err.toStdString();
    // A login can succeed with a warning, so the exit code alone would not show that the live
    // server behind the dead one was found.
    EXPECT_EQ(login.err, QString()) << "the server was reached";
    using platform::SettingsStore;
    const QString apid = QString::fromLatin1(suite::kDemoApid);
    EXPECT_EQ(SettingsStore::get(QStringLiteral("DI_DIZ"), QStringLiteral("ADOCntStr"), apid), uri);
    EXPECT_EQ(SettingsStore::get(QStringLiteral("SYS"), QStringLiteral("ID"), QStringLiteral("IDMENUCNTSTR")), uri);

    // RV's own start-up on the stored string, through its headless report.
    QProcess rv;
    const QString pdf = dir.filePath(QStringLiteral("day.pdf"));
    rv.start(root + QStringLiteral("/bin/RV"), {QStringLiteral("--report"), QStringLiteral("detail"), QStringLiteral("--date"),
                                                platform::Clock::today().toString(QStringLiteral("yyyy/MM/dd")),
                                                QStringLiteral("--pdf"), pdf});
    ASSERT_TRUE(rv.waitForFinished(120000));
    EXPECT_EQ(rv.exitCode(), 0) << rv.readAllStandardError().toStdString();
    // The report file is the proof that RV itself got through: it exists only if the start-up on
    // the stored list of servers reached a database.
    EXPECT_TRUE(QFile::exists(pdf));

    const QString tls = keywords + QStringLiteral(" sslmode=require");
    // The same demand is put to the three commands that take a connection. The demo gets a new
    // folder, since an existing root would be refused for that reason before the server mattered.
    const QStringList refused[] = {
        {QStringLiteral("init-db"), tls},
        {QStringLiteral("demo"), dir.filePath(QStringLiteral("ws2")), QStringLiteral("--connection"), tls},
        {QStringLiteral("login"), root, QStringLiteral("--no-start"), QStringLiteral("--connection"), tls},
    };
    for (const QStringList &args : refused) {
        const Outcome r = RunSuite(args);
        EXPECT_EQ(r.exitCode, 1) << args.first().toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("伺服器不支援加密連線 (SSL)"))) << r.err.toStdString();
        // The message expected above is the tool's own wording. libpq's English sentence must not
        // appear beside it.
        EXPECT_FALSE(r.err.contains(QLatin1String("SSL was required"))) << r.err.toStdString();
    }
    EXPECT_EQ(SettingsStore::get(QStringLiteral("DI_DIZ"), QStringLiteral("ADOCntStr"), apid), uri) << "a refused login stores nothing";
}

// Waits until another process has created the file, looking every 20 milliseconds, and gives up
// with false after 120 seconds. Only the file's existence counts, so the markers can stay empty.
bool WaitForFile(const QString &path)
{
    QElapsedTimer t;
    t.start();
    while (!QFile::exists(path)) {
        if (t.elapsed() > 120000)
            return false;
        QThread::msleep(20);
    }
    return true;
}

// One workstation of the test above, run only inside a process that it started.
TEST(SuiteWorkstationChild, Run)
{
    // In an ordinary run of all the tests the variable is missing and the test skips itself. The
    // parent sets it for each child and insists on a pass, so a skip there would be noticed.
    const QString job = qEnvironmentVariable("RV_WORKSTATION_CHILD");
    if (job.isEmpty())
        GTEST_SKIP() << "runs only as a child of TwoRootsOnOnePostgresSeeEachOthersBooking";
    const QString role = job.section(QLatin1Char('|'), 0, 0);
    const QString root = job.section(QLatin1Char('|'), 1, 1);
    const QString folder = job.section(QLatin1Char('|'), 2, 2);
    // The log and error files are set before the connection is opened, so that a failure to
    // connect is written into this root's folder, from where the next assertion prints it.
    app::G().gsErrFile = root + QStringLiteral("/LOG/RV.ERR");
    app::G().gsLogFile = root + QStringLiteral("/LOG/RV.LOG");
    app::G().gsUserID = QString::fromLatin1(suite::kDemoManager);
    const QDate today = platform::Clock::today();
    app::G().gsOPDate = today.toString(QStringLiteral("yyyy/MM/dd"));
    const QString cs = data::AppendPassword(suite::RootConnectionString(root), QString());
    ASSERT_TRUE(data::ConnectADO(cs, data::gCN())) << test::ReadBytes(app::G().gsErrFile).toStdString();
    data::SetDBType(&data::gCN(), cs);
    // Only one start-up adds the board's columns; the other waits for it.
    if (role == QLatin1String("watch"))
        booking::UpdateDB(data::gCN());
    else
        ASSERT_TRUE(WaitForFile(folder + QStringLiteral("/painted")));
    {
        // The block ends the board's life before the shared connection is closed at the end of the
        // test.
        board::FmRV f;
        const QString period = suite::DemoCurrentPeriod();
        // The answer is laid ready before Form_Load, which asks for date and period while loading.
        // The period is the one current at this hour, and its label has to match the number.
        test::FakeDatePickers::instance().choosePeriod(app::G().gsOPDate, period,
                                                       period == QLatin1String("1") ? QStringLiteral("午餐") : QStringLiteral("晚餐"),
                                                       false);
        ASSERT_TRUE(f.Form_Load());
        test::FakeDatePickers::instance().takePrompts();
        // With the timer stopped, the board does not refresh by itself. Whatever changes later in
        // the grid then comes from the call the test makes.
        f.Timer1().stop();
        auto &grid = f.fgListTbl(0);
        // Finds the row of the table anew at each use, because a refresh may fill the grid in
        // another order. Row 0 is left out as the heading, and -1 means that the table is not
        // shown.
        auto rowOf = [&] {
            for (int r = 1; r < grid.Rows(); ++r)
                if (grid.TextMatrix(r, board::FmRV::ColTblName) == QLatin1String("A04"))
                    return r;
            return -1;
        };
        ASSERT_GT(rowOf(), 0);
        ASSERT_EQ(grid.TextMatrix(rowOf(), board::FmRV::ColBookNo), QString()) << "painted free";
        if (role == QLatin1String("watch")) {
            // Written only after the table was seen free, since this is what lets the other
            // workstation book. Written earlier, it could let the booking reach the first
            // painting.
            QFile(folder + QStringLiteral("/painted")).open(QIODevice::WriteOnly);
            ASSERT_TRUE(WaitForFile(folder + QStringLiteral("/booked")));
            // The booking is already in the database here. The grid must still be as painted, or
            // the check after QryData would not show that the refresh brought the change.
            EXPECT_EQ(grid.TextMatrix(rowOf(), board::FmRV::ColBookNo), QString()) << "nothing shows before the refresh";
            ASSERT_TRUE(f.QryData());
            // Stopped again after the refresh, as after the load, so the timer cannot act during
            // the remaining checks.
            f.Timer1().stop();
            EXPECT_NE(grid.TextMatrix(rowOf(), board::FmRV::ColBookNo), QString());
            EXPECT_EQ(grid.TextMatrix(rowOf(), board::FmRV::ColName), QStringLiteral("跨站訂位"));
        } else {
            // Clears any selection left from loading, so the booking applies to this one table.
            grid.clearSelection();
            grid.setSelectedRow(rowOf(), true);
            booking::SeatValues v;
            v.pvCustName = QStringLiteral("跨站訂位");
            v.pvBookCust = QStringLiteral("4");
            // The seat dialog's answer is prepared before the click, because cmdBook_Click asks
            // for it while it runs.
            test::FakeSeat::instance().confirm(v);
            f.cmdBook_Click();
            f.Timer1().stop();
            test::FakeSeat::instance().takeOpenings();
            // A successful booking shows no message. If there is one, its text and the error file
            // explain the failure.
            const auto prompts = test::FakeDialogs::instance().takePrompts();
            EXPECT_TRUE(prompts.isEmpty()) << prompts.value(0).text.toStdString() << " "
                                           << test::ReadBytes(app::G().gsErrFile).toStdString();
            EXPECT_NE(grid.TextMatrix(rowOf(), board::FmRV::ColBookNo), QString()) << "booked here";
            // Tells the watcher to go on. It comes after the click has returned, so the booking
            // has been written by the time the other board refreshes.
            QFile(folder + QStringLiteral("/booked")).open(QIODevice::WriteOnly);
        }
    }
    data::gCN().close();
}

} // namespace
