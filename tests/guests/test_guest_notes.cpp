// Guests' notes by telephone, their counts from the bookings and the history, and no-shows, on
// both databases, with rows written by RV and by another program of the suite.
#include "booking/booking_history.h"
#include "booking/booking_search.h"
#include "data/recordset.h"
#include "guests/guest_notes.h"
#include "guests/no_show.h"
#include "guests/request_phrases.h"
#include "guests_fixture.h"
#include "schema/guest_tables.h"
#include "schema/schema.h"
#include "support/build_programs.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>

using namespace rv;
using rv::guests::GuestNote;
using rv::test::GuestsTest;

namespace {

const QString kDay = QStringLiteral("2026/03/05");
const QString kTerm = QStringLiteral("2");

QDateTime at(int h, int m) { return QDateTime(QDate(2026, 3, 5), QTime(h, m)); }

struct ProgramRun {
    int code = -1;
    QString err;
};

class GuestNotes : public GuestsTest {
protected:
    // Statements run by another program of the suite: on SQLite through its own SQLite library,
    // on PostgreSQL through psql as a role granted only the suite's tables, as a site grants the
    // POS (nothing of RV's).
    ProgramRun foreign(const QStringList &statements)
    {
        QString program;
        QStringList args;
        if (!postgres()) {
            program = rv::test::BuildProgram("tests/sqlite_writer");
            args << QStringLiteral("--no-fts5") << m_db->scratch().database() << statements;
        } else {
            const QString role = QStringLiteral("guestpos_%1").arg(QCoreApplication::applicationPid());
            if (!m_role) {
                exec(QStringLiteral("DROP ROLE IF EXISTS ") + role);
                exec(QStringLiteral("CREATE ROLE ") + role + QStringLiteral(" LOGIN"));
                exec(QStringLiteral(
                         "GRANT SELECT, INSERT, UPDATE, DELETE ON tblbook, tblinfo, tblarea, xxcode, xxparam TO ")
                     + role);
                exec(QStringLiteral("GRANT USAGE, SELECT ON ALL SEQUENCES IN SCHEMA public TO ") + role);
                m_role = true;
            }
            const auto &s = m_db->scratch();
            program = QStringLiteral("psql");
            args << QStringLiteral("-X") << QStringLiteral("-q") << QStringLiteral("-v")
                 << QStringLiteral("ON_ERROR_STOP=1")
                 << QStringLiteral("host=%1 port=%2 dbname=%3 user=%4")
                        .arg(s.pgHost())
                        .arg(s.pgPort())
                        .arg(s.database(), role);
            for (const QString &st : statements)
                args << QStringLiteral("-c") << st;
        }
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
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }
    static QString insert(const QString &bookNo, const QString &table, int tblNo, const QString &status,
                          const QString &tel, const QString &bookTime, const QString &seatTime,
                          const QString &day = QStringLiteral("2026/03/05 00:00:00"))
    {
        return QStringLiteral(
                   "INSERT INTO TblBook (OPDate, BookNo, AreaNo, TblNo, TblName, BookTerm, BookTime, SeatTime, CustName, "
                   "Tel, Status, BookCust, CustTotal, UserID) VALUES ('%1', '%2', 1, %3, '%4', '2', '%5', '%6', '陳大文', "
                   "'%7', '%8', 4, 4, 'POS')")
            .arg(day, bookNo)
            .arg(tblNo)
            .arg(table, bookTime, seatTime, tel, status);
    }
    guests::GuestCounts counts(const QString &tel) { return guests::CountsForTel(data::gCN(), tel); }
    bool m_role = false;
};

std::string str(const guests::GuestCounts &c)
{
    return QStringLiteral("visits %1 late %2 noshows %3 cancels %4")
        .arg(c.visits)
        .arg(c.late)
        .arg(c.noShows)
        .arg(c.cancels)
        .toStdString();
}

// The notes are keyed by the telephone's digits however it is typed, kept whoever saves them
// last, and a note with nothing in it removes the guest's row.
TEST_P(GuestNotes, NotesAreKeptByTheTelephonesDigits)
{
    EXPECT_TRUE(schema::HasGuestTables(data::gCN()));
    GuestNote n;
    n.tel = QStringLiteral("0912-345 678");
    n.vip = true;
    n.allergy = QStringLiteral("花生、蝦");
    n.wheelchair = true;
    n.occasion = QStringLiteral("結婚週年");
    n.seating = QStringLiteral("靠窗");
    n.note = QStringLiteral("O'Brien 的朋友");
    ASSERT_TRUE(guests::SaveGuestNote(data::gCN(), n));
    const QString words = QStringLiteral("VIP；過敏:花生、蝦；輪椅；慶祝:結婚週年；座位:靠窗；O'Brien 的朋友");
    for (const char *typed : {"0912345678", "(0912) 345-678", " 0912 345 678 "}) {
        const GuestNote back = guests::LoadGuestNote(data::gCN(), QString::fromUtf8(typed));
        EXPECT_EQ(back.tel, QStringLiteral("0912345678")) << typed;
        EXPECT_EQ(back.words(), words) << typed;
    }
    EXPECT_TRUE(guests::LoadGuestNote(data::gCN(), QStringLiteral("0912345679")).isEmpty());
    GuestNote noDigits;
    noDigits.tel = QStringLiteral("no digits");
    noDigits.vip = true;
    EXPECT_FALSE(guests::SaveGuestNote(data::gCN(), noDigits));

    // A second save replaces the first, in one statement.
    GuestNote later;
    later.tel = QStringLiteral("0912345678");
    later.highChair = true;
    data::gCN().clearTrace();
    ASSERT_TRUE(guests::SaveGuestNote(data::gCN(), later));
    EXPECT_EQ(data::gCN().trace().size(), 1);
    EXPECT_EQ(guests::LoadGuestNote(data::gCN(), QStringLiteral("0912345678")).words(), QStringLiteral("兒童椅"));
    // Several numbers in one read, for a board or a printed list.
    GuestNote other;
    other.tel = QStringLiteral("02-2345-6789");
    other.note = QStringLiteral("常客");
    guests::SaveGuestNote(data::gCN(), other);
    data::gCN().clearTrace();
    const auto many = guests::LoadGuestNotes(data::gCN(), {QStringLiteral("0912 345 678"), QStringLiteral("0223456789"),
                                                           QStringLiteral("0900000000"), QString()});
    EXPECT_EQ(many.size(), 2);
    EXPECT_EQ(data::gCN().trace().size(), 1);

    GuestNote nothing;
    nothing.tel = QStringLiteral("0912345678");
    ASSERT_TRUE(guests::SaveGuestNote(data::gCN(), nothing));
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From rv_guest")), QStringLiteral("1"));
}

// A no-show closes the overdue booking: its rows go as a cancel takes them, the history records
// 未到 (not a cancel), and the period counts it. A seated party or one not yet due is refused
// and keeps its rows.
TEST_P(GuestNotes, ANoShowClosesAnOverdueBookingAndIsRecordedAsSuch)
{
    addRow(QStringLiteral("N1"), QStringLiteral("A1"), QStringLiteral("4"), 4, QStringLiteral("17:30"));
    addRow(QStringLiteral("N1"), QStringLiteral("A2"), QStringLiteral("4"), 4, QStringLiteral("17:30"));
    addRow(QStringLiteral("N2"), QStringLiteral("C1"), QStringLiteral("1"), 2,
           QStringLiteral("17:45")); // past, not marked
    addRow(QStringLiteral("S1"), QStringLiteral("B1"), QStringLiteral("2"), 6, QStringLiteral("17:00"),
           QStringLiteral("17:05"));
    addRow(QStringLiteral("F1"), QStringLiteral("C1"), QStringLiteral("1"), 2, QStringLiteral("19:30"), {}, {},
           QStringLiteral("2026/03/05"));
    const struct {
        const char *bookNo;
        guests::NoShowOutcome outcome;
        int rowsLeft;
    } cases[] = {
        {"S1", guests::NoShowOutcome::Seated, 1}, {"F1", guests::NoShowOutcome::NotDue, 1},
        {"N1", guests::NoShowOutcome::Closed, 0}, {"N1", guests::NoShowOutcome::Gone, 0},
        {"N2", guests::NoShowOutcome::Closed, 0},
    };
    for (const auto &c : cases) {
        const QString no = QString::fromLatin1(c.bookNo);
        EXPECT_EQ(guests::CloseAsNoShow(data::gCN(), no, kDay, kTerm, at(18, 0)), c.outcome) << c.bookNo;
        EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From TblBook Where BookNo = '%1'").arg(no)).toInt(),
                  c.rowsLeft)
            << c.bookNo;
    }
    const auto h = booking::BookingHistory(data::gCN(), QStringLiteral("N1"));
    ASSERT_FALSE(h.isEmpty());
    EXPECT_EQ(h.first().kind, guests::kNoShowKind);
    EXPECT_EQ(h.first().station, QStringLiteral("WS1"));
    EXPECT_EQ(guests::NoShowCount(data::gCN(), kDay, kTerm), 2);
    // The booking search tells the no-show from a cancel.
    const auto found = booking::FindBookings(data::gCN(), QStringLiteral("N1"), QDate(2026, 3, 5), true).hits;
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.first().status, booking::kNoShowStatus);
    EXPECT_TRUE(booking::IsCancelledStatus(found.first().status));
    // Found by the telephone as well, which on SQLite goes through the removed rows' side table.
    QStringList byTel;
    for (const auto &hit : booking::FindBookings(data::gCN(), QStringLiteral("345678"), QDate(2026, 3, 5), true).hits)
        if (hit.bookNo.startsWith(QLatin1Char('N')))
            byTel << hit.bookNo + QLatin1Char(' ') + (hit.status == booking::kNoShowStatus ? QStringLiteral("未到") : hit.status);
    byTel.sort();
    EXPECT_EQ(byTel, (QStringList{QStringLiteral("N1 未到"), QStringLiteral("N2 未到")}));
    EXPECT_EQ(guests::NoShowCount(data::gCN(), kDay, QStringLiteral("1")), 0);
    // A later day passes the time by itself.
    addRow(QStringLiteral("Y1"), QStringLiteral("A1"), QStringLiteral("1"), 2, QStringLiteral("21:00"), {}, {},
           QStringLiteral("2026/03/04"));
    EXPECT_EQ(guests::CloseAsNoShow(data::gCN(), QStringLiteral("Y1"), QStringLiteral("2026/03/04"), kTerm, at(12, 0)),
              guests::NoShowOutcome::Closed);
}

// A no-show that takes the last rows of a carried party's period sets its earlier period's
// carried rows back to seated, as a cancel does.
TEST_P(GuestNotes, ANoShowRevertsACarryOverAsACancelDoes)
{
    addRow(QStringLiteral("C9"), QStringLiteral("A1"), QStringLiteral("4"), 4, QStringLiteral("17:30"));
    exec(QStringLiteral(
        "Insert Into TblBook (OPDate, BookNo, AreaNo, TblNo, TblName, BookTerm, Status, BookCust, CustTotal) "
        "Values ('2026/03/05', 'C9', 1, 2, 'A2', '1', '5', 4, 4)"));
    EXPECT_EQ(guests::CloseAsNoShow(data::gCN(), QStringLiteral("C9"), kDay, kTerm, at(18, 0)),
              guests::NoShowOutcome::Closed);
    EXPECT_EQ(scalar(QStringLiteral("Select Status From TblBook Where BookNo = 'C9'")), QStringLiteral("2"));
}

// The counts come from the rows and the history whoever wrote them: a visit per seated booking
// (late when seated more than a quarter of an hour after its time), a no-show per booking closed
// as 未到, a cancel per booking cancelled or deleted by another program of which nothing is left.
// Another program's writes, and a booking it wrote that RV closes as a no-show, all count; none
// of its statements fails on RV's tables.
TEST_P(GuestNotes, CountsComeFromTheRowsAndTheHistoryWhoeverWroteThem)
{
    const QString tel = QStringLiteral("0922-333-444");
    // RV's own bookings: one visit on time, one late, one cancelled, one no-show.
    addRow(QStringLiteral("V1"), QStringLiteral("A1"), QStringLiteral("3"), 4, QStringLiteral("12:00"),
           QStringLiteral("12:05"), tel, QStringLiteral("2026/02/01"));
    addRow(QStringLiteral("V2"), QStringLiteral("A1"), QString(), 4, QStringLiteral("12:00"), QStringLiteral("12:40"),
           QStringLiteral("0922333444"), QStringLiteral("2026/02/02"));
    addRow(QStringLiteral("X1"), QStringLiteral("A2"), QStringLiteral("1"), 4, QStringLiteral("19:00"), {}, tel);
    {
        data::Transaction tx(data::gCN(), QStringLiteral("取消"));
        exec(QStringLiteral("Delete From TblBook Where BookNo = 'X1'"));
        tx.commit();
    }
    addRow(QStringLiteral("N1"), QStringLiteral("C1"), QStringLiteral("4"), 2, QStringLiteral("17:00"), {}, tel);
    ASSERT_EQ(guests::CloseAsNoShow(data::gCN(), QStringLiteral("N1"), kDay, kTerm, at(18, 0)),
              guests::NoShowOutcome::Closed);
    // Another guest's rows do not count, nor a booking only booked.
    addRow(QStringLiteral("O1"), QStringLiteral("B1"), QStringLiteral("2"), 2, QStringLiteral("18:00"),
           QStringLiteral("18:00"), QStringLiteral("0922333445"));
    addRow(QStringLiteral("B9"), QStringLiteral("B1"), QStringLiteral("1"), 2, QStringLiteral("20:00"), {}, tel);
    EXPECT_EQ(str(counts(tel)), "visits 2 late 1 noshows 1 cancels 1");

    // Another program of the suite books, seats, moves and deletes under the same guest.
    const ProgramRun run = foreign(
        {insert(QStringLiteral("P1"), QStringLiteral("A1"), 1, QStringLiteral("2"), QStringLiteral("0922 333 444"),
                QStringLiteral("11:30"), QStringLiteral("11:50"), QStringLiteral("2026/02/10 00:00:00")),
         insert(QStringLiteral("P2"), QStringLiteral("A2"), 2, QStringLiteral("1"), QStringLiteral("0922333444"),
                QStringLiteral("20:30"), QString()),
         QStringLiteral("UPDATE TblBook SET TblName = 'A1', TblNo = 1 WHERE BookNo = 'P2'"),
         QStringLiteral("DELETE FROM TblBook WHERE BookNo = 'P2'"),
         insert(QStringLiteral("P3"), QStringLiteral("C1"), 3, QStringLiteral("4"), QStringLiteral("0922333444"),
                QStringLiteral("17:15"), QString())});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    // RV closes the other program's overdue booking as a no-show.
    EXPECT_EQ(guests::CloseAsNoShow(data::gCN(), QStringLiteral("P3"), kDay, kTerm, at(18, 0)),
              guests::NoShowOutcome::Closed);
    EXPECT_EQ(str(counts(QStringLiteral("0922333444"))), "visits 3 late 2 noshows 2 cancels 2");
    EXPECT_EQ(guests::GuestLine(guests::LoadGuestNote(data::gCN(), tel), counts(tel)),
              QStringLiteral("來店 3 次，遲到 2 次，未到 2 次，取消 2 次"));
    EXPECT_TRUE(counts(QStringLiteral("0933000000")).isEmpty());

    // The notes and the waitlist sit beside the suite's tables: the other program's writes to
    // the booking and table rows still pass with guests noted and parties waiting.
    GuestNote n;
    n.tel = tel;
    n.vip = true;
    guests::SaveGuestNote(data::gCN(), n);
    exec(QStringLiteral(
        "Insert Into rv_waitlist (OPDate, BookTerm, Party, AddedAt, State) Values ('2026/03/05', '2', 2, "
        "'2026/03/05 18:00:00', 'waiting')"));
    const ProgramRun again = foreign({insert(QStringLiteral("P4"), QStringLiteral("A2"), 2, QStringLiteral("2"), tel,
                                             QStringLiteral("18:00"), QStringLiteral("18:01")),
                                      QStringLiteral("UPDATE TblInfo SET SeqCount = 1 WHERE TblName = 'A2'"),
                                      QStringLiteral("DELETE FROM TblBook WHERE BookNo = 'P4'")});
    EXPECT_EQ(again.code, 0) << again.err.toStdString();
    EXPECT_EQ(guests::GuestLine(guests::LoadGuestNote(data::gCN(), tel), guests::GuestCounts{}), QStringLiteral("VIP"));
}

// The counts run while the host types a telephone: they find the guest's rows through the
// search's indexes of the digits, never by reading every booking and the whole history. Plain
// scans are priced out on PostgreSQL, whose planner reads tables this small from end to end
// anyway; a number too short for the indexes is still counted.
TEST_P(GuestNotes, CountsFindTheGuestThroughTheTelephoneIndexes)
{
    const QString tel = QStringLiteral("0955-111-222");
    addRow(QStringLiteral("V1"), QStringLiteral("A1"), QStringLiteral("3"), 4, QStringLiteral("12:00"),
           QStringLiteral("12:05"), tel, QStringLiteral("2026/02/01"));
    addRow(QStringLiteral("C1"), QStringLiteral("A2"), QStringLiteral("1"), 2, QStringLiteral("19:00"), {}, tel);
    {
        data::Transaction tx(data::gCN(), QStringLiteral("取消"));
        exec(QStringLiteral("Delete From TblBook Where BookNo = 'C1'"));
        tx.commit();
    }
    data::gCN().clearTrace();
    EXPECT_EQ(str(counts(tel)), "visits 1 late 0 noshows 0 cancels 1");
    QStringList reads;
    for (const QString &st : data::gCN().trace())
        if (st.startsWith(QStringLiteral("Select BookNo,"), Qt::CaseInsensitive))
            reads << st;
    ASSERT_EQ(reads.size(), 2) << data::gCN().trace().join(QLatin1Char('\n')).toStdString();
    if (postgres())
        exec(QStringLiteral("SET enable_seqscan = off"));
    for (const QString &st : reads) {
        QStringList steps;
        for (auto plan = data::gCN().Open((postgres() ? QStringLiteral("EXPLAIN ") : QStringLiteral("EXPLAIN QUERY PLAN "))
                                          + st);
             !plan.eof(); plan.moveNext())
            steps << plan.value(postgres() ? 0 : 3);
        const QString planText = steps.join(QLatin1Char('\n'));
        EXPECT_FALSE(planText.contains(QRegularExpression(
            QStringLiteral("(Seq Scan on (tblbook|rv_bookhist)|SCAN (TblBook|rv_bookhist))\\b"),
            QRegularExpression::CaseInsensitiveOption)))
            << st.toStdString() << "\n" << planText.toStdString();
    }
    if (postgres())
        exec(QStringLiteral("RESET enable_seqscan"));
    EXPECT_EQ(str(counts(QStringLiteral("22"))), "visits 0 late 0 noshows 0 cancels 0");
}

// Start-up makes the two tables once and records its step; a database without them is reported.
// Start-up makes the two tables once and records its step; later starts do not look for them
// (no other program drops them), the check names one that went missing, and the step run again
// makes only what is missing.
TEST_P(GuestNotes, StartUpMakesTheTablesOnceAndCheckNamesThemWhenMissing)
{
    EXPECT_EQ(scalar(QStringLiteral("Select Version From rv_schema Where Name = 'guest_tables'")), QStringLiteral("1"));
    EXPECT_TRUE(schema::Check(data::gCN()).isEmpty())
        << schema::Check(data::gCN()).join(QLatin1Char(',')).toStdString();
    data::gCN().clearTrace();
    schema::Ensure(data::gCN());
    for (const QString &s : data::gCN().trace())
        EXPECT_FALSE(s.contains(QStringLiteral("rv_waitlist")) || s.contains(QStringLiteral("rv_guest")))
            << s.toStdString();
    exec(QStringLiteral("Drop Table rv_guest"));
    EXPECT_TRUE(schema::Check(data::gCN()).contains(QStringLiteral("table rv_guest")));
    EXPECT_FALSE(schema::HasGuestTables(data::gCN()));
    data::gCN().clearTrace();
    EXPECT_TRUE(schema::AddGuestTables(data::gCN()));
    EXPECT_TRUE(schema::HasGuestTables(data::gCN()));
    EXPECT_TRUE(schema::Check(data::gCN()).isEmpty());
    QStringList made;
    for (const QString &s : data::gCN().trace())
        if (s.startsWith(QStringLiteral("CREATE"), Qt::CaseInsensitive))
            made << s.section(QLatin1Char(' '), 0, 2);
    EXPECT_EQ(made, QStringList{QStringLiteral("CREATE TABLE rv_guest")});
}

INSTANTIATE_TEST_SUITE_P(Db, GuestNotes, ::testing::ValuesIn(rv::test::DatabaseKinds()));

TEST(RequestPhrases, APhraseIsAddedOnceAfterWhatIsThere)
{
    const struct {
        const char *mark;
        const char *phrase;
        const char *expected;
    } cases[] = {
        {"", "靠窗", "靠窗"},
        {"生日", "靠窗", "生日，靠窗"},
        {"生日，靠窗", "靠窗", "生日，靠窗"},
        {"  生日 ", "  ", "生日"},
        {"一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一二三四五六七八", "兒童椅",
         "一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一二三四五六七八，兒"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(guests::AddRequestPhrase(QString::fromUtf8(c.mark), QString::fromUtf8(c.phrase)),
                  QString::fromUtf8(c.expected))
            << c.mark;
}

TEST_P(GuestNotes, RequestPhrasesAreTheSitesCodesOrTheHouses)
{
    EXPECT_EQ(guests::RequestPhrases(data::gCN()), guests::DefaultRequestPhrases());
    exec(QStringLiteral("Insert Into xxCODE (CodeType, Code, Dscp) Values ('RVMARK', '002', '素食')"));
    exec(QStringLiteral("Insert Into xxCODE (CodeType, Code, Dscp) Values ('RVMARK', '001', '壽星')"));
    EXPECT_EQ(guests::RequestPhrases(data::gCN()), (QStringList{QStringLiteral("壽星"), QStringLiteral("素食")}));
}

} // namespace
