// RV shares TblBook with the suite's other programs. They write it through their own database
// library and, on a server, under their own login: nothing RV adds to the database may make
// their statements fail, and what they write must reach RV's search and history. Each test here
// writes as such a program would: another process, another SQLite, another PostgreSQL role.
#include "board_fixture.h"
#include "booking/booking_history.h"
#include "booking/booking_search.h"
#include "data/connection_string.h"
#include "data/suite_connection.h"
#include "support/build_programs.h"
#include "support/fake_seat.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>

using namespace rv;
using rv::test::BoardTest;
using rv::test::FakeSeat;

namespace {

struct ProgramRun {
    int code = -1;
    QString out, err;
};

ProgramRun runProgram(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    ProgramRun r;
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        r.err = QStringLiteral("did not finish");
        return r;
    }
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// A role of the private server, unique to this test process.
QString roleName(const char *what) { return QStringLiteral("%1_%2").arg(QLatin1String(what)).arg(QCoreApplication::applicationPid()); }

class ForeignWriters : public BoardTest {
protected:
    bool postgres() const { return m_db->scratch().isPostgres(); }
    QString pgConninfo(const QString &user) const
    {
        const auto &s = m_db->scratch();
        return QStringLiteral("host=%1 port=%2 dbname=%3 user=%4").arg(s.pgHost()).arg(s.pgPort()).arg(s.database(), user);
    }
    // Statements run by another program: on SQLite through a second SQLite library without any
    // virtual-table module, on PostgreSQL through psql under the given role.
    ProgramRun foreign(const QStringList &statements, const QString &role = QString())
    {
        if (!postgres())
            return runProgram(rv::test::BuildProgram("tests/sqlite_writer"),
                              QStringList{QStringLiteral("--no-fts5"), m_db->scratch().database()} + statements);
        QStringList args{QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
                         pgConninfo(role.isEmpty() ? m_db->scratch().pgUser() : role)};
        for (const QString &s : statements)
            args << QStringLiteral("-c") << s;
        return runProgram(QStringLiteral("psql"), args);
    }
    // A role granted what a site grants the POS: the suite's tables and their sequences, nothing
    // of RV's own.
    QString posRole()
    {
        const QString role = roleName("pos");
        exec(QStringLiteral("DROP ROLE IF EXISTS ") + role);
        exec(QStringLiteral("CREATE ROLE ") + role + QStringLiteral(" LOGIN"));
        exec(QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON tblbook, tblinfo, tblarea, xxcode, xxparam TO ") + role);
        exec(QStringLiteral("GRANT USAGE, SELECT ON ALL SEQUENCES IN SCHEMA public TO ") + role);
        return role;
    }
    QStringList hitNumbers(const QString &typed, bool cancelledToo = true)
    {
        QStringList out;
        for (const auto &h : booking::FindBookings(data::gCN(), typed, QDate(2026, 3, 5), cancelledToo).hits)
            out << h.bookNo + (h.status == booking::kRemovedStatus ? QStringLiteral(" removed") : QString());
        return out;
    }
    QString log() const { return QString::fromUtf8(test::ReadBytes(app::G().gsLogFile)); }
    static QString insertBooking(const QString &bookNo, const QString &table, int tblNo, const QString &name)
    {
        return QStringLiteral("INSERT INTO TblBook (OPDate, BookNo, AreaNo, TblNo, TblName, BookTerm, BookTime, CustName, Tel, "
                              "Status, BookCust, UserID) VALUES ('2026/03/05 00:00:00', '%1', 1, %2, '%3', '2', '19:00', '%4', "
                              "'0922333444', '2', 4, 'POS')")
            .arg(bookNo).arg(tblNo).arg(table, name);
    }
};

// Another program inserts, renames and deletes bookings: every statement passes, RV's search
// finds what it wrote at once and the history keeps its changes. On SQLite that program has no
// FTS5, and the database also held the earlier version's triggers, which wrote the full-text
// table themselves.
TEST_P(ForeignWriters, AnotherProgramsWritesPassAndReachSearchAndHistory)
{
    addRow(QStringLiteral("20260305-001"), 1, 1, QStringLiteral("A1"), QStringLiteral("1"), QStringLiteral("王小明明"), 4, 0);
    addRow(QStringLiteral("20260305-002"), 1, 3, QStringLiteral("A3"), QStringLiteral("1"), QStringLiteral("陳大文文"), 2, 0);
    QString role;
    if (postgres()) {
        role = posRole();
    } else {
        exec(QStringLiteral("CREATE TRIGGER rv_booksearch_ins AFTER INSERT ON TblBook BEGIN INSERT INTO rv_booksearch "
                            "(rowid, name, tel, bookno) VALUES (new.RNo, coalesce(new.CustName,''), '', coalesce(new.BookNo,'')); END"));
        EXPECT_NE(foreign({insertBooking(QStringLiteral("X"), QStringLiteral("H1"), 4, QStringLiteral("x"))}).code, 0)
            << "the earlier trigger needs FTS5 of every writer";
        booking::UpdateDB(data::gCN());
        EXPECT_TRUE(log().contains(QStringLiteral("rv_booksearch"))) << log().toStdString();
    }

    const ProgramRun r = foreign({insertBooking(QStringLiteral("20260305-050"), QStringLiteral("A2"), 2, QStringLiteral("林志玲玲")),
                           QStringLiteral("UPDATE TblBook SET CustName = '周杰倫倫', Tel = '02-2712-3456' WHERE BookNo = '20260305-001'"),
                           QStringLiteral("DELETE FROM TblBook WHERE BookNo = '20260305-002'")},
                          role);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();

    if (!postgres()) {
        EXPECT_TRUE(booking::HasSearchTable(data::gCN())) << "the search reads its full-text table";
    }
    EXPECT_EQ(hitNumbers(QStringLiteral("林志玲")), QStringList{QStringLiteral("20260305-050")});
    EXPECT_EQ(hitNumbers(QStringLiteral("周杰倫")), QStringList{QStringLiteral("20260305-001")});
    EXPECT_EQ(hitNumbers(QStringLiteral("27123456")), QStringList{QStringLiteral("20260305-001")});
    EXPECT_TRUE(hitNumbers(QStringLiteral("王小明")).isEmpty()) << "the old name is gone from the index";
    EXPECT_TRUE(hitNumbers(QStringLiteral("陳大文"), false).isEmpty()) << "the deleted booking is gone from the index";
    EXPECT_EQ(hitNumbers(QStringLiteral("陳大文")), QStringList{QStringLiteral("20260305-002 removed")}) << "and kept in the history";

    EXPECT_FALSE(booking::BookingHistory(data::gCN(), QStringLiteral("20260305-050")).isEmpty());
    const auto renamed = booking::BookingHistory(data::gCN(), QStringLiteral("20260305-001"));
    ASSERT_FALSE(renamed.isEmpty());
    EXPECT_TRUE(renamed.first().changes.contains(QStringLiteral("周杰倫倫"))) << renamed.first().changes.toStdString();
    EXPECT_FALSE(booking::BookingHistory(data::gCN(), QStringLiteral("20260305-002")).isEmpty());

    // The board paints the other program's seated party.
    open();
    EXPECT_EQ(cell(0, QStringLiteral("A2"), board::FmRV::ColBookNo), QStringLiteral("20260305-050"));
}

// A program that rebuilds TblBook the usual way (new table, copy, drop, rename) drops RV's
// triggers with the old table. The search keeps finding new bookings meanwhile, and the next
// start puts every trigger back and says so.
TEST_P(ForeignWriters, ARebuiltBookingTableHasItsTriggersBackAfterTheNextStart)
{
    addRow(QStringLiteral("20260305-001"), 1, 1, QStringLiteral("A1"), QStringLiteral("1"), QStringLiteral("王小明明"), 4, 0);
    const QStringList rebuild = postgres()
        ? QStringList{QStringLiteral("CREATE TABLE tblbook_new (LIKE tblbook)"),
                      QStringLiteral("INSERT INTO tblbook_new SELECT * FROM tblbook"), QStringLiteral("DROP TABLE tblbook"),
                      QStringLiteral("ALTER TABLE tblbook_new RENAME TO tblbook")}
        : QStringList{QStringLiteral("CREATE TABLE TblBook_new AS SELECT * FROM TblBook"), QStringLiteral("DROP TABLE TblBook"),
                      QStringLiteral("ALTER TABLE TblBook_new RENAME TO TblBook")};
    ProgramRun r = foreign(rebuild);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const auto writeAfterRebuild = [&](const QString &no, const QString &name) {
        // The copy lost the key's default: the program numbers its rows itself, as such programs do.
        return QStringLiteral("INSERT INTO TblBook (RNo, OPDate, BookNo, AreaNo, TblNo, TblName, BookTerm, CustName, Status) "
                              "SELECT coalesce(max(RNo), 0) + 1, '2026/03/05 00:00:00', '%1', 1, 2, 'A2', '2', '%2', '1' FROM TblBook")
            .arg(no, name);
    };
    r = foreign({writeAfterRebuild(QStringLiteral("20260305-060"), QStringLiteral("張學友友"))});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(hitNumbers(QStringLiteral("張學友")), QStringList{QStringLiteral("20260305-060")}) << "found before the next start";
    EXPECT_TRUE(booking::BookingHistory(data::gCN(), QStringLiteral("20260305-060")).isEmpty()) << "no trigger, no history";

    test::WriteBytes(app::G().gsLogFile, QByteArray());
    booking::UpdateDB(data::gCN());
    if (!postgres()) {
        for (const char *name : {"rv_bookhist_ins", "rv_searchq_ins", "rv_searchq_upd", "rv_searchq_del"})
            EXPECT_TRUE(log().contains(QLatin1String(name))) << name << " " << log().toStdString();
    } else {
        EXPECT_TRUE(log().contains(QStringLiteral("rv_bookhist_log"))) << log().toStdString();
        EXPECT_TRUE(log().contains(QStringLiteral("rv_tblbook_notify"))) << log().toStdString();
    }

    r = foreign({writeAfterRebuild(QStringLiteral("20260305-061"), QStringLiteral("劉德華華"))});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    if (!postgres()) {
        EXPECT_TRUE(booking::HasSearchTable(data::gCN()));
    }
    EXPECT_EQ(hitNumbers(QStringLiteral("劉德華")), QStringList{QStringLiteral("20260305-061")});
    EXPECT_EQ(hitNumbers(QStringLiteral("張學友")), QStringList{QStringLiteral("20260305-060")}) << "the refilled index holds it";
    EXPECT_FALSE(booking::BookingHistory(data::gCN(), QStringLiteral("20260305-061")).isEmpty());
}

// A start that finds every object in place only reads: no ALTER, no CREATE, no lock on TblBook
// beyond what a read takes. On PostgreSQL another program holds TblBook in an open transaction
// meanwhile, which an ALTER would wait behind.
TEST_P(ForeignWriters, AStartWithEverythingPresentOnlyReads)
{
    booking::UpdateDB(data::gCN());   // the first start after the schema was made: adds what it may
    test::WriteBytes(app::G().gsLogFile, QByteArray());
    data::gCN().clearTrace();

    const QString holder = QStringLiteral("holder");
    if (postgres()) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), holder);
        db.setHostName(m_db->scratch().pgHost());
        db.setPort(m_db->scratch().pgPort());
        db.setUserName(m_db->scratch().pgUser());
        db.setDatabaseName(m_db->scratch().database());
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("BEGIN")));
        ASSERT_TRUE(q.exec(QStringLiteral("UPDATE tblbook SET status = status WHERE 1 = 0")));
        exec(QStringLiteral("SET lock_timeout = '5s'"));
        data::gCN().clearTrace();
    }
    QElapsedTimer t;
    t.start();
    booking::UpdateDB(data::gCN());
    const qint64 ms = t.elapsed();
    const QStringList trace = data::gCN().trace();
    if (postgres()) {
        exec(QStringLiteral("SET lock_timeout = 0"));
        {
            QSqlDatabase db = QSqlDatabase::database(holder);
            QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
            db.close();
        }
        QSqlDatabase::removeDatabase(holder);
    }
    EXPECT_LT(ms, 2000) << "waited for a lock";
    for (const QString &sql : trace)
        EXPECT_TRUE(sql.trimmed().startsWith(QLatin1String("select"), Qt::CaseInsensitive)) << sql.toStdString();
    EXPECT_EQ(log(), QString());
}

// An RV workstation that logs in as a role of its own, given its rights by init-db run again on
// the existing database, books, corrects and cancels.
TEST_P(ForeignWriters, AWorkstationOnARoleOfItsOwnBooksCorrectsAndCancels)
{
    if (!postgres())
        GTEST_SKIP() << "roles are PostgreSQL's";
    const QString role = roleName("rvws");
    exec(QStringLiteral("DROP ROLE IF EXISTS ") + role);
    exec(QStringLiteral("CREATE ROLE ") + role + QStringLiteral(" LOGIN"));
    const ProgramRun init = runProgram(rv::test::BuildProgram("bin/rvsuite"), {QStringLiteral("init-db"),
                                                              pgConninfo(m_db->scratch().pgUser()), QStringLiteral("--grant"), role});
    ASSERT_EQ(init.code, 0) << init.out.toStdString() << init.err.toStdString();
    EXPECT_TRUE(init.out.contains(QStringLiteral("left as they are"))) << init.out.toStdString();

    // The workstation's own login from here on.
    const auto &s = m_db->scratch();
    const QString cs = QStringLiteral("Provider=PostgreSQL;Data Source=%1;Port=%2;Initial Catalog=%3;User ID=%4")
                           .arg(s.pgHost()).arg(s.pgPort()).arg(s.database(), role);
    data::gCN().close();
    ASSERT_TRUE(data::ConnectADO(data::AppendPassword(cs, QString()), data::gCN()));
    data::SetDBType(&data::gCN(), cs);
    ASSERT_EQ(scalar(QStringLiteral("Select current_user")), role);
    test::WriteBytes(app::G().gsLogFile, QByteArray());

    auto &f = open();
    auto &seat = FakeSeat::instance();
    grid(0).setSelectedRow(rowOf(0, QStringLiteral("A1")), true);
    booking::SeatValues v;
    v.pvCustName = QStringLiteral("王小明");
    v.pvBookTime = QStringLiteral("1830");
    v.pvBookCust = QStringLiteral("4");
    seat.confirm(v);
    f.fgListTbl_DblClick(0);
    f.Timer1().stop();
    seat.takeOpenings();
    EXPECT_EQ(scalar(QStringLiteral("Select CustName From TblBook Where TblName = 'A1'")), QStringLiteral("王小明"));

    grid(0).setRow(rowOf(0, QStringLiteral("A1")));
    f.fgListTbl_Click(0);
    v.pvCustName = QStringLiteral("王大明");
    v.pvBookCust = QStringLiteral("6");
    seat.confirm(v);
    f.cmdUpdate_Click();
    f.Timer1().stop();
    seat.takeOpenings();
    EXPECT_EQ(scalar(QStringLiteral("Select CustName || '/' || BookCust From TblBook Where TblName = 'A1'")), QStringLiteral("王大明/6"));

    grid(0).setRow(rowOf(0, QStringLiteral("A1")));
    f.fgListTbl_Click(0);
    dialogs().answer(-1);
    f.cmdCancelBook_Click();
    f.Timer1().stop();
    dialogs().takePrompts();
    EXPECT_EQ(scalar(QStringLiteral("Select count(*) From TblBook")), QStringLiteral("0"));
    EXPECT_GE(booking::BookingHistory(data::gCN(), QStringLiteral("20260305-001")).size(), 3);
    EXPECT_FALSE(log().contains(QStringLiteral("無法"))) << log().toStdString();
}

// The history reads in the order the file took the writes, whatever a writer's clock said; on
// PostgreSQL a suite column wider than the history's old widths is kept whole.
TEST_P(ForeignWriters, HistoryKeepsTheWritersOrderAndWideValues)
{
    addRow(QStringLiteral("20260305-001"), 1, 1, QStringLiteral("A1"), QStringLiteral("1"), QStringLiteral("王小明"), 4, 0);
    exec(QStringLiteral("Update TblBook Set BookCust = 5"));
    exec(QStringLiteral("Update TblBook Set BookCust = 6"));
    if (!postgres()) {
        // The last writer's clock is an hour behind.
        exec(QStringLiteral("Update rv_bookhist Set ChangedAt = '2000-01-01 00:00:00.000' Where HNo = (Select max(HNo) From rv_bookhist)"));
        const auto h = booking::BookingHistory(data::gCN(), QStringLiteral("20260305-001"));
        ASSERT_EQ(h.size(), 3);
        EXPECT_TRUE(h[0].changes.contains(QStringLiteral("5 → 6"))) << h[0].changes.toStdString();
        EXPECT_TRUE(h[1].changes.contains(QStringLiteral("4 → 5"))) << h[1].changes.toStdString();
        return;
    }
    exec(QStringLiteral("ALTER TABLE tblbook ALTER COLUMN remark TYPE varchar(2000)"));
    const QString wide(1500, QLatin1Char('x'));
    const ProgramRun r = foreign({QStringLiteral("UPDATE tblbook SET remark = '%1'").arg(wide)});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const auto h = booking::BookingHistory(data::gCN(), QStringLiteral("20260305-001"));
    ASSERT_FALSE(h.isEmpty());
    EXPECT_TRUE(h.first().changes.contains(wide));
}

INSTANTIATE_TEST_SUITE_P(Db, ForeignWriters, ::testing::ValuesIn(rv::test::DatabaseKinds()));

} // namespace
