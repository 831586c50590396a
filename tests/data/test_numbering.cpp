/*
 * Checks stored parameters, running numbers and the application log, once for each kind of
 * database that DatabaseKinds() lists. A test first builds its own SuiteDb from the test
 * parameter, then works through the shared connection gCN() and judges results by return values,
 * by rows and by the connection's statement trace. The concurrency test starts the test program
 * again with a job in an environment variable; the child test at the end reads that job, takes its
 * numbers and prints them as "NO" lines, which the parent collects and compares.
 */
#include "data/params.h"
#include "platform/system.h"
#include "suite_db.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>

using namespace rv;

namespace {

class NumberingTest : public test::RvTest, public ::testing::WithParamInterface<std::string> {};

// Reads the first column of the first row, so it also serves for single values such as NoNext.
// Text that is no number, an empty one included, comes back as 0.
int count(const QString &sql) { return data::gCN().Open(sql).value(0).toInt(); }

TEST_P(NumberingTest, ParametersMissingEmptyAndPresent)
{
    test::SuiteDb db(GetParam());
    auto &cn = data::gCN();
    cn.Execute(QStringLiteral("INSERT INTO xxPARAM (ParamID, ParamValue) VALUES ('OPDATE', '2024/03/05')"));
    cn.Execute(QStringLiteral("INSERT INTO xxPARAM (ParamID, ParamValue) VALUES ('Empty', '')"));
    cn.Execute(QStringLiteral("INSERT INTO xxPARAM (ParamID, ParamValue) VALUES ('Nul', NULL)"));
    cn.Execute(QStringLiteral("INSERT INTO xxPARAM (ParamID, ParamValue) VALUES ('Quote', 'O''Neil')"));

    QString v = QStringLiteral("default");
    EXPECT_FALSE(data::getParamValue(QStringLiteral("Missing"), v));
    EXPECT_EQ(v, QStringLiteral("default")) << "a missing parameter keeps the caller's default";
    // A row that exists with an empty or NULL value also returns false, yet it overwrites the
    // caller's text with an empty one; a missing row leaves that text alone.
    for (const char *id : {"Empty", "Nul"}) {
        // Set again in each pass, or the empty text left by the first id would let the second one
        // pass unnoticed.
        v = QStringLiteral("default");
        EXPECT_FALSE(data::getParamValue(QString::fromLatin1(id), v));
        EXPECT_EQ(v, QString()) << id;
    }
    EXPECT_TRUE(data::getParamValue(QStringLiteral("Quote"), v));
    EXPECT_EQ(v, QStringLiteral("O'Neil"));

    // The lookup ignores case only under the PostgreSQL dialect; the update never does.
    v.clear();
    const bool pg = db.scratch().isPostgres();
    // With v cleared first, a lookup that misses must leave it empty, while PostgreSQL finds the
    // OPDATE row through the lower-case id.
    EXPECT_EQ(data::getParamValue(QStringLiteral("opdate"), v), pg);
    EXPECT_EQ(v, pg ? QStringLiteral("2024/03/05") : QString());
    if (pg) {
        EXPECT_TRUE(cn.trace().last().contains(QStringLiteral(" WHERE upper(ParamID) = 'OPDATE'")));
    } else {
        EXPECT_EQ(cn.trace().last(), QStringLiteral("Select *  from xxPARAM WHERE ParamID = 'opdate'"));
    }

    // SetParamValue: update first, insert when nothing was updated.
    cn.clearTrace();
    EXPECT_TRUE(data::SetParamValue(QStringLiteral("OPDATE"), QStringLiteral("2024/03/06")));
    EXPECT_EQ(cn.trace().size(), 1);
    EXPECT_TRUE(data::SetParamValue(QStringLiteral("NewOne"), QStringLiteral("x")));
    // One statement from the first call, plus an update without a match and an insert from the
    // second: 1 + 2 = 3. ASSERT stops here on failure because index 2 is read next.
    ASSERT_EQ(cn.trace().size(), 3);
    EXPECT_TRUE(cn.trace()[2].startsWith(QStringLiteral("INSERT INTO xxPARAM (ParamID, ParamValue, FileDate)  VALUES ( 'NewOne' , 'x' , ")));
    EXPECT_TRUE(data::getParamValue(QStringLiteral("OPDATE"), v));
    EXPECT_EQ(v, QStringLiteral("2024/03/06"));
    // An update fills UpdDate, an insert fills FileDate.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM xxPARAM WHERE ParamID = 'OPDATE' AND UpdDate IS NOT NULL")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM xxPARAM WHERE ParamID = 'NewOne' AND FileDate IS NOT NULL")), 1);
    if (pg) {
        // The key of the table is case-sensitive here; "opdate" is a second row.
        EXPECT_TRUE(data::SetParamValue(QStringLiteral("opdate"), QStringLiteral("x")));
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM xxPARAM WHERE upper(ParamID) = 'OPDATE'")), 2);
        // The upper-case row must keep its own value; writing "opdate" added a row instead of
        // changing this one.
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM xxPARAM WHERE ParamID = 'OPDATE' AND ParamValue = '2024/03/06'")), 1);
    }
}

TEST_P(NumberingTest, NumbersStartAtOneAndChangeFormatAfter999)
{
    test::SuiteDb db(GetParam());
    auto &cn = data::gCN();
    long long n = 0;
    QString text;
    ASSERT_TRUE(data::getXXNo(QStringLiteral("RV"), QStringLiteral("20240305"), n, text));
    EXPECT_EQ(n, 1);
    EXPECT_EQ(text, QStringLiteral("20240305-001"));
    // NoNext holds the number to hand out next, so after 1 it stands at 2.
    EXPECT_EQ(count(QStringLiteral("SELECT NoNext FROM xxNO WHERE NoCode = 'RV' AND NoBy = '20240305'")), 2);
    ASSERT_TRUE(data::getXXNo(QStringLiteral("RV"), QStringLiteral("20240305"), n, text));
    EXPECT_EQ(text, QStringLiteral("20240305-002"));
    // Another day is another group.
    ASSERT_TRUE(data::getXXNo(QStringLiteral("RV"), QStringLiteral("20240306"), n, text));
    EXPECT_EQ(text, QStringLiteral("20240306-001"));

    // Moves the counter to the edge instead of drawing 999 numbers. 999 still fits the three
    // digits after the dash; 1000 takes the place of dash and digits, so the text stays 12
    // characters long.
    cn.Execute(QStringLiteral("UPDATE xxNO SET NoNext = 999 WHERE NoBy = '20240305'"));
    ASSERT_TRUE(data::getXXNo(QStringLiteral("RV"), QStringLiteral("20240305"), n, text));
    EXPECT_EQ(n, 999);
    EXPECT_EQ(text, QStringLiteral("20240305-999"));
    ASSERT_TRUE(data::getXXNo(QStringLiteral("RV"), QStringLiteral("20240305"), n, text));
    EXPECT_EQ(n, 1000);
    EXPECT_EQ(text, QStringLiteral("202403051000"));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM xxAPLOG")), 0);
    EXPECT_EQ(app::G().gvMsg, QString()) << "success leaves the message text alone";
}

TEST_P(NumberingTest, FailureSetsTheMessageAndLogsARow)
{
    test::SuiteDb db(GetParam());
    auto &cn = data::gCN();
    const bool pg = db.scratch().isPostgres();
    // Break the path: no counter table (SQLite), no function (PostgreSQL).
    cn.Execute(pg ? QStringLiteral("DROP FUNCTION getnonext(varchar, varchar)") : QStringLiteral("DROP TABLE xxNO"));
    long long n = 0;
    QString text;
    EXPECT_FALSE(data::getXXNo(QStringLiteral("RV"), QStringLiteral("20240305"), n, text));
    EXPECT_EQ(app::G().gvMsg, QStringLiteral("編號程序錯誤-NoCode:RV/NoBy:20240305"));
    auto rs = cn.Open(QStringLiteral("SELECT UserID, LoginWS, ProgID, ActionID, LogMsg, Remark, FileDate FROM xxAPLOG"));
    ASSERT_EQ(rs.recordCount(), 1);
    EXPECT_EQ(rs.value(QStringLiteral("UserID")), QStringLiteral("U01"));
    EXPECT_EQ(rs.value(QStringLiteral("LoginWS")), QStringLiteral("WS-A"));
    // ProgID comes from the name of the running program, as getXXNo is given none.
    EXPECT_EQ(rs.value(QStringLiteral("ProgID")), platform::ExeBaseName());
    // ActionID names the routine of the dialect in use, and the error file carries the same name
    // in brackets.
    EXPECT_EQ(rs.value(QStringLiteral("ActionID")), pg ? QStringLiteral("getNo_PGSQL") : QStringLiteral("getNoMDB"));
    EXPECT_EQ(rs.value(QStringLiteral("LogMsg")), app::G().gvMsg);
    EXPECT_EQ(rs.value(QStringLiteral("Remark")), QString());
    EXPECT_FALSE(rs.value(QStringLiteral("FileDate")).isEmpty());
    EXPECT_TRUE(test::ReadBytes(db.errFile()).contains(pg ? "(getNo_PGSQL)" : "(getNoMDB)"));
}

TEST_P(NumberingTest, ApplicationLogNamesRemarkOnlyWhenGiven)
{
    test::SuiteDb db(GetParam());
    auto &cn = data::gCN();
    const QString now = cn.dialect().nowSQL;
    data::WriteAPLog(QStringLiteral("RV"), QStringLiteral("CTK"), QStringLiteral("it's"));
    // Compared in full: without a remark argument the column is left out, and the quote in the
    // message is doubled.
    EXPECT_EQ(cn.trace().last(), QStringLiteral("INSERT INTO xxAPLOG ( UserID, LoginWS, ProgID, ActionID, LogMsg, FileDate ) "
                                                "VALUES ( 'U01', 'WS-A', 'RV', 'CTK', 'it''s', ") + now + QStringLiteral(") "));
    // A null QString is still a given argument, so Remark is named and gets ''.
    data::WriteAPLog(QStringLiteral("RV"), QStringLiteral("CTK"), QStringLiteral("m"), QString());
    EXPECT_TRUE(cn.trace().last().contains(QStringLiteral("LogMsg, Remark, FileDate ) VALUES ( 'U01', 'WS-A', 'RV', 'CTK', 'm', '', ")));
    auto rs = cn.Open(QStringLiteral("SELECT LogMsg FROM xxAPLOG ORDER BY LogMsg"));
    ASSERT_EQ(rs.recordCount(), 2);
    EXPECT_EQ(rs.value(0), QStringLiteral("it's"));

    // On a closed connection the failure only reaches the error log.
    cn.close();
    data::WriteAPLog(QStringLiteral("RV"), QStringLiteral("CTK"), QStringLiteral("lost"));
    EXPECT_TRUE(test::ReadBytes(db.errFile()).contains("(WriteAPLog)"));
}

// Several processes take numbers from one counter at the same moment: each number is handed out
// exactly once and none is skipped.
TEST_P(NumberingTest, ConcurrentProcessesNeverShareANumber)
{
    test::SuiteDb db(GetParam());
    constexpr int kProcesses = 4, kEach = 40;
    QList<QProcess *> procs;
    // All children are started before the first one is waited for, so that their draws can
    // overlap.
    for (int i = 0; i < kProcesses; ++i) {
        auto *p = new QProcess;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The job is the connection string, a bar and the count. The child cuts at the first bar,
        // so the connection string must not contain one.
        env.insert(QStringLiteral("RV_NUMBER_CHILD"), db.connString() + QLatin1Char('|') + QString::number(kEach));
        p->setProcessEnvironment(env);
        // The filter keeps the child to one test; without it the child would run the whole suite,
        // this test included.
        p->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=NumberingChild.TakeNumbers")});
        procs << p;
    }
    QSet<long long> seen;
    for (QProcess *p : procs) {
        ASSERT_TRUE(p->waitForFinished(120000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
        for (const QString &line : QString::fromUtf8(p->readAllStandardOutput()).split(QLatin1Char('\n'))) {
            // The child's output also carries the test framework's own lines, which are passed
            // over.
            if (!line.startsWith(QLatin1String("NO ")))
                continue;
            // A line such as "NO 7 20240305-007" splits into the mark, the number and the text.
            const QStringList parts = line.split(QLatin1Char(' '));
            const long long n = parts.value(1).toLongLong();
            EXPECT_FALSE(seen.contains(n)) << "number " << n << " handed out twice";
            EXPECT_EQ(parts.value(2), data::NumberText(QStringLiteral("20240305"), n));
            seen.insert(n);
        }
        delete p;
    }
    // 160 distinct numbers, with each of 1 to 160 present, leave no room for gaps or extras; the
    // counter must then stand at 161.
    EXPECT_EQ(seen.size(), kProcesses * kEach);
    for (long long n = 1; n <= kProcesses * kEach; ++n)
        EXPECT_TRUE(seen.contains(n)) << "number " << n << " skipped";
    EXPECT_EQ(count(QStringLiteral("SELECT NoNext FROM xxNO WHERE NoBy = '20240305'")), kProcesses * kEach + 1);
}

INSTANTIATE_TEST_SUITE_P(Db, NumberingTest, ::testing::ValuesIn(test::DatabaseKinds()));

// The child side of the concurrency test, run only inside a process that the test started.
TEST(NumberingChild, TakeNumbers)
{
    const QString job = qEnvironmentVariable("RV_NUMBER_CHILD");
    if (job.isEmpty())
        GTEST_SKIP() << "runs only as a child of ConcurrentProcessesNeverShareANumber";
    const QString cs = job.section(QLatin1Char('|'), 0, 0);
    const int n = job.section(QLatin1Char('|'), 1).toInt();
    QTemporaryDir dir;
    app::G().gsErrFile = dir.filePath(QStringLiteral("RV.ERR"));
    // This process has its own gCN(), so it must connect to the parent's database itself before it
    // can draw numbers.
    ASSERT_TRUE(data::ConnectADO(cs, data::gCN()));
    data::SetDBType(&data::gCN(), cs);
    for (int i = 0; i < n; ++i) {
        long long no = 0;
        QString text;
        ASSERT_TRUE(data::getXXNo(QStringLiteral("RV"), QStringLiteral("20240305"), no, text))
            << test::ReadBytes(app::G().gsErrFile).toStdString();
        printf("NO %lld %s\n", no, text.toUtf8().constData());
    }
    // Output to a pipe is usually held in a buffer, so the lines are pushed out before the
    // connection is closed.
    fflush(stdout);
    data::gCN().close();
}

} // namespace
