// RV's objects in the suite's database as start-up makes them: each step once per version, what
// is missing at every start, and nothing that stands in the way of another program's writes.
#include "app/text_helpers.h"
#include "booking/booking_history.h"
#include "data/suite_connection.h"
#include "data/suite_db.h"
#include "platform/codepage.h"
#include "schema/schema.h"
#include "rvsuite/schema.h"
#include "support/build_programs.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>

using namespace rv;

namespace {

class SchemaTest : public rv::test::RvTest, public ::testing::WithParamInterface<std::string> {
protected:
    bool pg() const { return GetParam() == "pg"; }
    static void exec(const QString &sql) { data::gCN().Execute(sql); }
    static QString scalar(const QString &sql) { return data::gCN().Open(sql).value(0); }
    static QString log() { return platform::CodePage::toUnicode(rv::test::ReadBytes(app::G().gsLogFile)); }
    static QStringList versions()
    {
        QStringList out;
        for (auto rs = data::gCN().Open(QStringLiteral("Select Name, Version From rv_schema Order by Name")); !rs.eof(); rs.moveNext())
            out << rs.value(0) + QLatin1Char('=') + rs.value(1);
        return out;
    }
    // The statements of the trace that are not reads.
    static QStringList writes(const QStringList &trace)
    {
        QStringList out;
        for (const QString &s : trace)
            if (!s.trimmed().startsWith(QLatin1String("Select"), Qt::CaseInsensitive))
                out << s;
        return out;
    }
};

// change_signal 2: its function also announces the waitlist's changes.
const QStringList kCurrent{QStringLiteral("booking_history=4"), QStringLiteral("booking_search=1"),
                           QStringLiteral("change_signal=2"), QStringLiteral("finder_tables=1"),
                           QStringLiteral("guest_tables=1"), QStringLiteral("removed_search=1"),
                           QStringLiteral("tblbook_columns=1")};

TEST_P(SchemaTest, ASecondStartOnlyReadsAndLogsNothing)
{
    rv::test::SuiteDb db(GetParam());
    auto &cn = data::gCN();
    schema::Ensure(cn);
    EXPECT_EQ(versions(), kCurrent);
    EXPECT_EQ(log().count(QStringLiteral("更新資料庫:新增資料表(rv_schema)")), 1) << log().toStdString();
    EXPECT_EQ(schema::Check(cn), QStringList{});
    const QString before = log();

    cn.clearTrace();
    schema::Ensure(cn);
    EXPECT_EQ(writes(cn.trace()), QStringList{}) << cn.trace().join(QLatin1Char('\n')).toStdString();
    // The versions, TblBook's columns, the search's objects and its order index, the history's
    // table and its triggers (SQLite) or its function and trigger (PostgreSQL), and on PostgreSQL
    // the change signal's triggers. The version row spares the reads that look for an earlier
    // version's history columns (two on SQLite, three on PostgreSQL): one read fewer than before
    // on SQLite, two fewer on PostgreSQL. One more on each: the search's objects for the cancelled
    // bookings, made after the history table (its full-text table, its partial indexes); and on
    // SQLite the mark of a fill of the search's table that an earlier start may have cut short.
    // PostgreSQL finds the order index in the same read as the trigram indexes, one fewer.
    EXPECT_EQ(cn.trace().size(), pg() ? 8 : 9) << cn.trace().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(log(), before);
    EXPECT_EQ(versions(), kCurrent);
}

// A program that rebuilt TblBook took RV's triggers with it. The next start puts them back,
// though every step's version row is current, one log line each.
TEST_P(SchemaTest, TriggersDroppedWithARebuiltTblBookAreRepairedWithTheVersionsCurrent)
{
    rv::test::SuiteDb db(GetParam());
    auto &cn = data::gCN();
    schema::Ensure(cn);
    exec(QStringLiteral("Insert Into TblBook (OPDate, BookNo, TblName, BookTerm, CustName, Status) Values (")
         + app::QuotDate(QStringLiteral("2026/03/05")) + QStringLiteral(", 'R-1', 'A1', '2', '王小明', '1')"));
    QStringList dropped;
    if (pg()) {
        // As a program that copies the table aside and makes it anew.
        exec(QStringLiteral("Create Table tblbook_copy As Select * From tblbook"));
        exec(QStringLiteral("Drop Table tblbook"));
        exec(QStringLiteral("Alter Table tblbook_copy Rename To tblbook"));
        dropped << QStringLiteral("trigger rv_bookhist_log") << QStringLiteral("trigger rv_tblbook_notify")
                << QStringLiteral("trigger rv_tblbook_truncate_notify");
    } else {
        const QString create = scalar(QStringLiteral("Select sql From sqlite_master Where type = 'table' And name = 'TblBook'"));
        exec(QStringLiteral("Alter Table TblBook Rename To TblBook_old"));
        exec(create);
        exec(QStringLiteral("Insert Into TblBook Select * From TblBook_old"));
        exec(QStringLiteral("Drop Table TblBook_old"));
        for (const char *t : {"rv_bookhist_ins", "rv_bookhist_upd", "rv_bookhist_del", "rv_searchq_ins", "rv_searchq_upd", "rv_searchq_del"})
            dropped << QStringLiteral("trigger %1 on TblBook").arg(QLatin1String(t));
    }
    EXPECT_EQ(schema::Check(cn), dropped);
    const qsizetype logged = log().count(QLatin1Char('\n'));

    schema::Ensure(cn);
    EXPECT_EQ(schema::Check(cn), QStringList{});
    EXPECT_EQ(versions(), kCurrent);
    // One line per trigger; on SQLite also the full-text table filled afresh, on PostgreSQL the
    // search's four indexes, which went with the table.
    EXPECT_EQ(log().count(QLatin1Char('\n')) - logged, 7) << log().toStdString();

    // The repaired triggers see the next change.
    exec(QStringLiteral("Update TblBook Set TblName = 'A2' Where BookNo = 'R-1'"));
    const auto history = booking::BookingHistory(cn, QStringLiteral("R-1"));
    ASSERT_FALSE(history.isEmpty());
    EXPECT_EQ(history.first().changes, QStringLiteral("桌 A1 → A2"));
}

// An earlier version's history table gets what it lacked at the first start of this version,
// and the later starts no longer look for it.
TEST_P(SchemaTest, AnUpgradeStepRunsOncePerVersion)
{
    rv::test::SuiteDb db(GetParam());
    auto &cn = data::gCN();
    schema::Ensure(cn);
    exec(QStringLiteral("Drop Table rv_bookhist") + (pg() ? QStringLiteral(" Cascade") : QString()));
    exec(QStringLiteral("Create Table rv_bookhist (HNo integer NULL, BookNo varchar(20) NULL, OPDate %1 NULL, "
                        "BookTerm varchar(10) NULL, TblName varchar(20) NULL, ChangedAt %1 NULL, UserID varchar(20) NULL, "
                        "Kind varchar(10) NULL, Changes varchar(1000) NULL)")
             .arg(pg() ? QStringLiteral("timestamp") : QStringLiteral("datetime")));
    exec(QStringLiteral("Update rv_schema Set Version = 3 Where Name = 'booking_history'"));

    schema::Ensure(cn);
    EXPECT_TRUE(schema::HistoryHasColumn(cn, QStringLiteral("Station")));
    EXPECT_EQ(versions(), kCurrent);
    // The kept history gets the index the board's no-show count reads, once.
    EXPECT_FALSE(cn.Open(pg() ? QStringLiteral("Select indexname From pg_indexes Where indexname = 'rv_bookhist_noshow'")
                              : QStringLiteral("Select name From sqlite_master Where name = 'rv_bookhist_noshow'"))
                     .eof());

    cn.clearTrace();
    schema::Ensure(cn);
    for (const QString &s : cn.trace())
        EXPECT_FALSE(s.contains(QLatin1String("'rv_bookhist'")) && s.contains(QLatin1String("column"), Qt::CaseInsensitive))
            << "looks for the earlier version's columns again: " << s.toStdString();
    EXPECT_EQ(writes(cn.trace()), QStringList{});
}

// Other programs write TblBook through their own library (SQLite without FTS5) or under a login
// granted only the suite's tables (PostgreSQL): RV's objects, the version table among them, take
// nothing from them, and their writes reach the history.
TEST_P(SchemaTest, AnotherProgramsWritesPassAfterTheStart)
{
    rv::test::SuiteDb db(GetParam());
    auto &cn = data::gCN();
    schema::Ensure(cn);
    const QStringList statements{
        QStringLiteral("INSERT INTO TblBook (OPDate, BookNo, TblName, BookTerm, CustName, Status, UserID) "
                       "VALUES ('2026-03-05', 'P-1', 'B1', '2', 'POS客', '2', 'POS')"),
        QStringLiteral("UPDATE TblBook SET TblName = 'B2' WHERE BookNo = 'P-1'"),
        QStringLiteral("DELETE FROM TblBook WHERE BookNo = 'P-1'"),
    };
    QProcess p;
    QString role;
    if (pg()) {
        const auto &s = db.scratch();
        role = QStringLiteral("pos_%1").arg(QCoreApplication::applicationPid());
        exec(QStringLiteral("DROP ROLE IF EXISTS ") + role);
        exec(QStringLiteral("CREATE ROLE ") + role + QStringLiteral(" LOGIN"));
        exec(QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON tblbook, tblinfo, tblarea, xxcode, xxparam TO ") + role);
        exec(QStringLiteral("GRANT USAGE, SELECT ON ALL SEQUENCES IN SCHEMA public TO ") + role);
        QStringList args{QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
                         QStringLiteral("host=%1 port=%2 dbname=%3 user=%4").arg(s.pgHost()).arg(s.pgPort()).arg(s.database(), role)};
        for (const QString &st : statements)
            args << QStringLiteral("-c") << st;
        p.start(QStringLiteral("psql"), args);
    } else {
        p.start(rv::test::BuildProgram("tests/sqlite_writer"), QStringList{QStringLiteral("--no-fts5"), db.scratch().database()} + statements);
    }
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    if (!role.isEmpty()) {
        exec(QStringLiteral("DROP OWNED BY ") + role);
        exec(QStringLiteral("DROP ROLE ") + role);
    }
    QStringList kinds;
    for (const auto &e : booking::BookingHistory(cn, QStringLiteral("P-1")))
        kinds << e.kind;
    EXPECT_EQ(kinds, (QStringList{QStringLiteral("刪除"), QStringLiteral("換桌"), QStringLiteral("新增")}));
}

// A workstation's login as init-db grants it is no owner of RV's objects: it reads their
// versions, so its start looks only for what is missing, as the installer's does.
TEST_P(SchemaTest, AWorkstationLoginReadsTheVersionsItMayNotWrite)
{
    if (!pg())
        GTEST_SKIP() << "a SQLite file has no logins";
    rv::test::SuiteDb db(GetParam());
    schema::Ensure(data::gCN());
    const QString role = QStringLiteral("ws_%1").arg(QCoreApplication::applicationPid());
    exec(QStringLiteral("DROP ROLE IF EXISTS ") + role);
    exec(QStringLiteral("CREATE ROLE ") + role + QStringLiteral(" LOGIN"));
    ASSERT_EQ(suite::GrantWorkstation(data::gCN(), {role}), QString());
    QStringList trace;
    {
        QString cs = db.connString();
        cs.replace(QRegularExpression(QStringLiteral("User ID=[^;]*")), QStringLiteral("User ID=") + role);
        data::Connection ws;
        ASSERT_TRUE(data::ConnectADO(cs, ws));
        data::SetDBType(&ws, cs);
        ASSERT_EQ(ws.Open(QStringLiteral("Select current_user")).value(0), role);
        ws.clearTrace();
        schema::Ensure(ws);
        trace = ws.trace();
        EXPECT_EQ(schema::Check(ws), QStringList{});
    }
    exec(QStringLiteral("DROP OWNED BY ") + role);
    exec(QStringLiteral("DROP ROLE ") + role);
    EXPECT_EQ(writes(trace), QStringList{}) << trace.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(trace.size(), 8) << trace.join(QLatin1Char('\n')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Db, SchemaTest, ::testing::ValuesIn(rv::test::DatabaseKinds()));

} // namespace
