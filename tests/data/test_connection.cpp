#include "app/error_trail.h"
#include "data/connection.h"
#include "data/link_state.h"
#include "support/scratch_db.h"
#include "support/test_util.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDriver>

#include <algorithm>

#include <atomic>
#include <thread>
#include <QSqlError>

using namespace rv;

namespace {

// The parameter is the name of a database kind, supplied by the instantiation at the end, and each
// TEST_P body hands it to ScratchDatabase.
class ConnectionTest : public rv::test::RvTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(ConnectionTest, TransactionIsAllOrNothingAndErrorsCarryTheStatement)
{
    rv::test::ScratchDatabase sdb(GetParam());
    data::Connection cn;
    sdb.open(cn);
    cn.Execute(QStringLiteral("CREATE TABLE T (K varchar(10), V varchar(20))"));
    {
        // The inner block matters: the destructor has to run before the row count is read below.
        data::Transaction tx(cn);
        cn.Execute(QStringLiteral("INSERT INTO T VALUES ('a', 'O''Neil')"));
        // Leaving without commit rolls back.
    }
    EXPECT_EQ(cn.Open(QStringLiteral("SELECT * FROM T")).recordCount(), 0);
    {
        data::Transaction tx(cn);
        // Execute returns the number of affected rows, here 1 for a single-row insert.
        EXPECT_EQ(cn.Execute(QStringLiteral("INSERT INTO T VALUES ('a', 'O''Neil')")), 1);
        cn.Execute(QStringLiteral("INSERT INTO T VALUES ('b', NULL)"));
        tx.commit();
    }
    // Without the ORDER BY the row order would be up to the database, and the checks below rely on
    // 'a' coming before 'b'.
    auto rs = cn.Open(QStringLiteral("SELECT K, V FROM T ORDER BY K"));
    ASSERT_EQ(rs.recordCount(), 2);
    // The column is selected as V and asked for as "v", so the lookup must ignore case: PostgreSQL
    // folds unquoted names to lower case while SQLite keeps them as written.
    EXPECT_EQ(rs.value(QStringLiteral("v")), QStringLiteral("O'Neil"));
    rs.moveNext();
    EXPECT_EQ(rs.value(1), QString()) << "NULL reads as empty text";
    rs.moveNext();
    EXPECT_TRUE(rs.eof());

    try {
        cn.Execute(QStringLiteral("SELECT * FROM NoSuchTable"));
        // FAIL returns from the test body, so a statement that wrongly succeeds is not taken for
        // the expected exception.
        FAIL() << "no error raised";
    } catch (const app::RvError &e) {
        // The match is case-sensitive, and PostgreSQL names the relation in lower case, so the
        // spelling from the statement must be in the description.
        EXPECT_TRUE(e.description().contains(QStringLiteral("NoSuchTable")));
    }
}

TEST_P(ConnectionTest, PostgresBackslashCannotEndALiteral)
{
    rv::test::ScratchDatabase sdb(GetParam());
    data::Connection cn;
    sdb.open(cn);
    // After C++ unescaping the SQL reads 'a\' AS x. If the backslash escaped the quote, the
    // literal would run on and the statement would fail; as an ordinary character it yields the
    // two characters a\.
    auto rs = cn.Open(QStringLiteral("SELECT 'a\\' AS x"));
    EXPECT_EQ(rs.value(0), QStringLiteral("a\\"));
}

// A board has the server's waits told on its status line: its statements then travel on libpq's
// socket instead of through Qt's driver. They must read, count and fail exactly as the driver's
// do, and a statement that waits on the server is told while it waits.
TEST(PostgresServerWait, StatementsReadAndFailAsThroughTheDriverAndALongWaitIsTold)
{
    const auto kinds = rv::test::DatabaseKinds();
    if (std::find(kinds.begin(), kinds.end(), "pg") == kinds.end())
        GTEST_SKIP() << "RV_TEST_PG not set";
    rv::test::ScratchDatabase sdb("pg");
    data::Connection plain, told;
    sdb.open(plain);
    sdb.open(told);
    QList<bool> notices;
    told.setServerWaitNotice([&](bool waiting) { notices << waiting; });
    plain.Execute(QStringLiteral("CREATE TABLE T (K varchar(10) PRIMARY KEY, N numeric(10,2), D date, TS timestamp, "
                                 "TZ timestamptz, TM time, B boolean, F float8, I int, X text, Y bytea)"));
    plain.Execute(QStringLiteral("INSERT INTO T VALUES ('a', 12.50, '2026-03-05', '2026-03-05 19:30:05.25', "
                                 "'2026-03-05 19:30:00+08', '19:30', true, 1.25, -7, '王 \\ ''x''', '\\x41ff'), "
                                 "('b', NULL, NULL, NULL, NULL, NULL, false, 1e20, 0, '', '')"));
    for (const char *sql : {"SELECT * FROM T ORDER BY K", "SELECT count(*), sum(N), max(TS) - min(TS) FROM T",
                            "SELECT K FROM T WHERE false", "SELECT 'x' AS a, 2 AS a"}) {
        data::Recordset x = plain.Open(QString::fromUtf8(sql)), y = told.Open(QString::fromUtf8(sql));
        ASSERT_EQ(x.recordCount(), y.recordCount()) << sql;
        EXPECT_EQ(x.fieldCount(), y.fieldCount()) << sql;
        for (; !x.eof(); x.moveNext(), y.moveNext())
            for (int c = 0; c < x.fieldCount(); ++c)
                EXPECT_EQ(x.value(c), y.value(c)) << sql << " column " << c;
    }
    // Counts, and failures with the state the retries and the link watch go by.
    EXPECT_EQ(told.Execute(QStringLiteral("UPDATE T SET I = I + 1")), 2);
    struct Failing {
        const char *sql;
        const char *state;
    } const failing[] = {
        {"INSERT INTO T (K) VALUES ('a')", "23505"},
        {"SELECT * FROM NoSuchTable", "42P01"},
        {"SELEC 1", "42601"},
    };
    for (const Failing &f : failing)
        for (const bool open : {false, true}) {
            try {
                if (open)
                    told.Open(QString::fromLatin1(f.sql));
                else
                    told.Execute(QString::fromLatin1(f.sql));
                ADD_FAILURE() << f.sql << " raised nothing";
            } catch (const data::DbError &e) {
                EXPECT_EQ(e.state(), QString::fromLatin1(f.state)) << f.sql;
                EXPECT_TRUE(e.description().contains(QString::fromLatin1(f.sql))) << e.description().toStdString();
            }
        }
    {   // a COMMIT of a transaction the server aborted is no success
        data::Transaction tx(told);
        told.Execute(QStringLiteral("UPDATE T SET I = 5 WHERE K = 'a'"));
        EXPECT_THROW(told.Execute(QStringLiteral("SELECT 1/0")), data::DbError);
        EXPECT_THROW(tx.commit(), app::RvError);
    }
    EXPECT_EQ(plain.Open(QStringLiteral("SELECT I FROM T WHERE K = 'a'")).value(0), QStringLiteral("-6"));
    EXPECT_EQ(notices, QList<bool>()) << "nothing waited";

    told.Execute(QStringLiteral("SELECT pg_sleep(3.5)"));
    ASSERT_GE(notices.size(), 2);
    EXPECT_TRUE(notices.first());
    EXPECT_FALSE(notices.last()) << "the end of the wait is told";
}

// A notification another connection sends while a watched statement waits on the server is read
// off the socket by that wait: it must still reach the driver's subscribers, promptly, and not
// only with the next statement that goes through the driver.
TEST(PostgresServerWait, ANotificationReadDuringAWaitReachesTheSubscribers)
{
    const auto kinds = rv::test::DatabaseKinds();
    if (std::find(kinds.begin(), kinds.end(), "pg") == kinds.end())
        GTEST_SKIP() << "RV_TEST_PG not set";
    rv::test::ScratchDatabase sdb("pg");
    data::Connection told;
    sdb.open(told);
    told.setServerWaitNotice([](bool) {});
    QSqlDriver *driver = told.db().driver();
    ASSERT_TRUE(driver->subscribeToNotification(QStringLiteral("rv_wait_test")));
    // The driver looks for notifications once after each of its own statements (the LISTEN's
    // among them): that look is over before the wait, as on a board listening for long.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    QStringList payloads;
    QObject::connect(driver, &QSqlDriver::notification,
                     [&](const QString &, QSqlDriver::NotificationSource, const QVariant &payload) { payloads << payload.toString(); });
    // Sent by another connection, on a thread of its own, while the watched statement sleeps on
    // the server.
    QString sendError;
    std::atomic<int> step{0};   // 1: the sender is connected, 2: the statement starts, 3: sent
    std::thread sender([&] {
        try {
            data::Connection other;
            sdb.open(other);
            step = 1;
            while (step.load() < 2)
                std::this_thread::yield();
            other.Execute(QStringLiteral("SELECT pg_sleep(0.2)"));
            other.Execute(QStringLiteral("NOTIFY rv_wait_test, 'during'"));
        } catch (const app::RvError &e) {
            sendError = e.description();
        }
        step = 3;
    });
    while (step.load() < 1)
        std::this_thread::yield();
    step = 2;
    told.Execute(QStringLiteral("SELECT pg_sleep(1)"));
    const bool sentDuringTheWait = step.load() == 3;
    sender.join();
    ASSERT_EQ(sendError, QString());
    ASSERT_TRUE(sentDuringTheWait) << "the notification came after the statement: the case is not tried";
    QElapsedTimer since;
    since.start();
    while (payloads.isEmpty() && since.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(payloads, QStringList{QStringLiteral("during")});
}

// Which failures mean that the database is out of reach (the connection must be reopened) and
// which are errors of the statement, a busy SQLite lock among them.
TEST(LinkState, LostLinkIsToldFromOrdinaryErrors)
{
    struct Case {
        const char *driver, *code, *text;
        QSqlError::ErrorType type;
        bool lost;
    };
    // The rows come in near pairs. 57P01 is an outage but 57014, of the same class, is not.
    // SQLite's extended codes keep the primary code in the low byte: 517 is 5 + 2*256 (busy) and
    // 266 is 10 + 256 (I/O error). The 23505 row carries "connection to server" as a constraint
    // name, so such words must not outweigh a code that says otherwise.
    const Case cases[] = {
        {"QPSQL", "57P01", "FATAL:  terminating connection due to administrator command", QSqlError::StatementError, true},
        {"QPSQL", "57P03", "FATAL:  the database system is starting up", QSqlError::StatementError, true},
        {"QPSQL", "08006", "could not receive data from server", QSqlError::StatementError, true},
        {"QPSQL", "", "server closed the connection unexpectedly\n\tThis probably means the server terminated abnormally",
         QSqlError::StatementError, true},
        {"QPSQL", "", "no connection to the server", QSqlError::StatementError, true},
        {"QPSQL", "", "connection to server at \"127.0.0.1\", port 5432 failed: Connection refused", QSqlError::ConnectionError, true},
        {"QPSQL", "42P01", "relation \"nosuchtable\" does not exist", QSqlError::StatementError, false},
        {"QPSQL", "40P01", "deadlock detected", QSqlError::StatementError, false},
        {"QPSQL", "57014", "canceling statement due to statement timeout", QSqlError::StatementError, false},
        {"QPSQL", "23505", "duplicate key value violates unique constraint \"connection to server\"", QSqlError::StatementError, false},
        {"QSQLITE", "5", "database is locked", QSqlError::StatementError, false},
        {"QSQLITE", "517", "database is locked", QSqlError::StatementError, false},
        {"QSQLITE", "6", "database table is locked", QSqlError::StatementError, false},
        {"QSQLITE", "1", "no such table: T", QSqlError::StatementError, false},
        {"QSQLITE", "19", "UNIQUE constraint failed", QSqlError::StatementError, false},
        {"QSQLITE", "14", "unable to open database file", QSqlError::ConnectionError, true},
        {"QSQLITE", "10", "disk I/O error", QSqlError::StatementError, true},
        {"QSQLITE", "266", "disk I/O error", QSqlError::StatementError, true},
        {"QSQLITE", "26", "file is not a database", QSqlError::StatementError, true},
        {"QSQLITE", "1032", "attempt to write a readonly database", QSqlError::StatementError, true},
        {"QODBC", "08S01", "[Microsoft][ODBC Driver 18 for SQL Server]Communication link failure", QSqlError::StatementError, true},
        {"QODBC", "42S02", "Invalid object name 'T'", QSqlError::StatementError, false},
    };
    for (const Case &c : cases) {
        // The text goes in as the database text and the driver text stays empty, so the verdict
        // has to come from the database text, the type and the native code.
        const QSqlError e(QString(), QString::fromUtf8(c.text), c.type, QString::fromLatin1(c.code));
        EXPECT_EQ(data::IsLinkLost(QString::fromLatin1(c.driver), e), c.lost) << c.driver << " " << c.code << " " << c.text;
    }
}

// A server that answered and said no is a refusal, whether its words are known or not; a server
// that did not answer, or is only starting, stopping or full, is not.
TEST(LinkState, ARefusalIsAServerThatAnsweredNo)
{
    struct Case {
        const char *driverText;
        const char *refusal;   // what the refusal says ("" for none)
    } const cases[] = {
        {"connection to server at \"127.0.0.1\", port 5432 failed: FATAL:  password authentication failed for user \"rv\"\n"
         "QPSQL: Unable to connect", "資料庫的使用者或密碼錯誤"},
        {"connection to server at \"127.0.0.1\", port 5432 failed: FATAL:  pg_hba.conf rejects connection for host "
         "\"127.0.0.1\", user \"rv\", database \"rv\", no encryption\nQPSQL: Unable to connect",
         "資料庫伺服器拒絕連線: pg_hba.conf rejects connection for host \"127.0.0.1\", user \"rv\", database \"rv\", no encryption"},
        {"connection to server at \"h\", port 5432 failed: FATAL:  the database system is not yet accepting connections\n"
         "DETAIL:  Consistent recovery state has not been yet reached.", ""},
        {"connection to server at \"h\", port 5432 failed: FATAL:  remaining connection slots are reserved for superusers", ""},
        {"connection to server at \"127.0.0.1\", port 1 failed: Connection refused\n\tIs the server running on that host?", ""},
        {"connection to server at \"10.9.9.9\", port 5432 failed: timeout expired", ""},
        {"something else entirely", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.driverText);
        EXPECT_EQ(data::PgRefusal(QString::fromUtf8(c.driverText)), QString::fromUtf8(c.refusal));
    }
}

TEST(LinkState, RetriesBackOffToABound)
{
    data::ReconnectPlan plan;
    const QDateTime t0(QDate(2026, 3, 5), QTime(18, 0, 0));
    // The first attempt falls due one second after the start, not at once.
    plan.start(t0);
    EXPECT_FALSE(plan.due(t0));
    EXPECT_TRUE(plan.due(t0.addSecs(1)));
    QDateTime t = t0;
    QList<int> delays;
    for (int i = 0; i < 6; ++i) {
        // Each attempt fails exactly when it falls due. The delay starts at 1 and doubles to 2 and
        // 4; the next doubling would give 8 and is held at 5.
        t = t.addSecs(plan.delaySeconds());
        plan.failed(t);
        delays << plan.delaySeconds();
    }
    EXPECT_EQ(delays, (QList<int>{2, 4, 5, 5, 5, 5}));
}

// A busy lock is not an outage: the statement waits its busy time-out and fails as an ordinary
// error; the connection stays usable and a later transaction really begins.
TEST(SQLiteLink, BusyLockIsNoOutageAndLeavesNoHalfTransaction)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("busy.db"));
    data::Connection holder, cn;
    holder.openDriver(QStringLiteral("QSQLITE"), file);
    holder.Execute(QStringLiteral("CREATE TABLE T (K varchar(10))"));
    // A time-out of 100 ms keeps the wait for the lock short.
    cn.openDriver(QStringLiteral("QSQLITE"), file, QString(), -1, QString(), QString(), QStringLiteral("QSQLITE_BUSY_TIMEOUT=100"));
    holder.begin();
    holder.Execute(QStringLiteral("INSERT INTO T VALUES ('h')"));
    try {
        // The exception must come from beginning the transaction. SQLite's plain deferred BEGIN
        // takes no lock and would get as far as the FAIL.
        data::Transaction tx(cn);
        FAIL() << "the lock was not held";
    } catch (const app::RvError &e) {
        EXPECT_FALSE(e.linkLost()) << e.description().toStdString();
    }
    EXPECT_FALSE(cn.isLost());
    EXPECT_TRUE(cn.probe());
    // Releases the lock and discards 'h', so the final count of 0 depends on the row 'a' alone.
    holder.rollback();
    {
        data::Transaction tx(cn);
        cn.Execute(QStringLiteral("INSERT INTO T VALUES ('a')"));
        // Left without commit: the transaction must have begun, so the row goes again.
    }
    EXPECT_EQ(cn.Open(QStringLiteral("SELECT count(*) FROM T")).value(0), QStringLiteral("0"));
}

// A SQLite file replaced under the open connection: the probe finds the outage, statements are
// refused at once as a lost link, a reopen waits for the real file and then works.
TEST(SQLiteLink, ReplacedFileIsAnOutageUntilTheFileIsBack)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("rv.db"));
    data::Connection cn;
    cn.openDriver(QStringLiteral("QSQLITE"), file);
    cn.Execute(QStringLiteral("CREATE TABLE T (K varchar(10))"));
    cn.Execute(QStringLiteral("INSERT INTO T VALUES ('a')"));
    ASSERT_TRUE(cn.probe());

    // On Unix the open handle follows the renamed file and would still answer queries, so the
    // probe has to notice that the path no longer leads to it.
    ASSERT_TRUE(QFile::rename(file, file + QStringLiteral(".away")));
    EXPECT_FALSE(cn.probe());
    EXPECT_TRUE(cn.isLost());
    EXPECT_FALSE(cn.reopen()) << "a missing file is not created afresh";
    // SQLite by default creates a missing file on opening, which would replace the lost data with
    // an empty database.
    EXPECT_FALSE(QFile::exists(file));
    // The content must be non-empty junk, because SQLite accepts a zero-length file as a new
    // database.
    rv::test::WriteBytes(file, QByteArray(4096, 'x'));
    EXPECT_FALSE(cn.reopen()) << "a file that is no database does not end the outage";
    try {
        cn.Open(QStringLiteral("SELECT * FROM T"));
        FAIL() << "a lost link refuses statements";
    } catch (const app::RvError &e) {
        EXPECT_TRUE(e.linkLost());
    }

    // QFile::rename does not overwrite an existing target, so the junk file has to go first.
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QFile::rename(file + QStringLiteral(".away"), file));
    ASSERT_TRUE(cn.reopen());
    EXPECT_FALSE(cn.isLost());
    // The row inserted before the outage shows that the original database is back.
    EXPECT_EQ(cn.Open(QStringLiteral("SELECT K FROM T")).value(0), QStringLiteral("a"));
    EXPECT_TRUE(cn.probe());
}

INSTANTIATE_TEST_SUITE_P(Db, ConnectionTest, ::testing::ValuesIn(rv::test::DatabaseKinds()));

} // namespace
