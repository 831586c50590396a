// The waitlist on both databases: its entries' life, the quote read from the floor, booking an
// entry onto a table, and two workstations doing it at once.
#include "data/recordset.h"
#include "data/suite_connection.h"
#include "guests/guest_notes.h"
#include "guests/waitlist.h"
#include "guests_fixture.h"
#include "rvsuite/schema.h"
#include "support/race.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QTest>

using namespace rv;
using rv::guests::WaitEntry;
using rv::test::GuestsTest;

namespace {

const QString kDay = QStringLiteral("2026/03/05");
const QString kTerm = QStringLiteral("2");

QDateTime at(int h, int m) { return QDateTime(QDate(2026, 3, 5), QTime(h, m)); }

WaitEntry party(int n, const QString &name = QString(), const QString &tel = QString(), int quoted = -1)
{
    WaitEntry e;
    e.date = kDay;
    e.term = kTerm;
    e.party = n;
    e.name = name;
    e.tel = tel;
    e.quoted = quoted;
    return e;
}

class Waitlist : public GuestsTest {
protected:
    long long add(const WaitEntry &e) { return guests::AddWaitEntry(data::gCN(), e); }
    QStringList lines(bool all = false)
    {
        QStringList out;
        for (const WaitEntry &e : guests::WaitEntries(data::gCN(), kDay, kTerm, all))
            out << guests::WaitLine(e, platform::Clock::now());
        return out;
    }
};

// An entry waits with its quote counting down and then up; it is closed once, as left or as no
// longer waiting, and a second close (another workstation's) changes nothing.
TEST_P(Waitlist, EntriesCountDownToTheirQuoteAndAreClosedOnce)
{
    const long long a = add(party(4, QStringLiteral(" 陳先生 "), QStringLiteral("0912-345-678"), 15));
    const long long b = add(party(2, QStringLiteral("O'Neil"), QString(), -1));
    EXPECT_EQ(add(party(0)), 0) << "a party of no one is refused";
    ASSERT_GT(a, 0);
    ASSERT_GT(b, a);
    platform::Clock::set(at(18, 10));
    EXPECT_EQ(lines(), (QStringList{QStringLiteral("陳先生 0912-345-678 4位 18:00 報15分 還有5分"),
                                    QStringLiteral("O'Neil 2位 18:00 已等10分")}));
    platform::Clock::set(at(18, 22));
    bool late = false;
    EXPECT_EQ(guests::WaitLine(guests::WaitEntryById(data::gCN(), a), platform::Clock::now(), &late),
              QStringLiteral("陳先生 0912-345-678 4位 18:00 報15分 超過7分"));
    EXPECT_TRUE(late);
    EXPECT_TRUE(guests::SetQuote(data::gCN(), a, 30));
    EXPECT_EQ(lines().first(), QStringLiteral("陳先生 0912-345-678 4位 18:00 報30分 還有8分"));

    EXPECT_TRUE(guests::CloseWaitEntry(data::gCN(), a, true));
    EXPECT_FALSE(guests::CloseWaitEntry(data::gCN(), a, false)) << "closed already";
    EXPECT_FALSE(guests::SetQuote(data::gCN(), a, 5)) << "no quote for a party that left";
    EXPECT_TRUE(guests::CloseWaitEntry(data::gCN(), b, false));
    EXPECT_TRUE(lines().isEmpty());
    EXPECT_EQ(lines(true), (QStringList{QStringLiteral("陳先生 0912-345-678 4位 18:00 已離開"),
                                        QStringLiteral("O'Neil 2位 18:00 取消候位")}));
    // Another period and another day have lists of their own.
    WaitEntry lunch = party(3);
    lunch.term = QStringLiteral("1");
    add(lunch);
    EXPECT_EQ(guests::WaitEntries(data::gCN(), kDay, kTerm, true).size(), 2);
    EXPECT_EQ(guests::WaitEntries(data::gCN(), QStringLiteral("2026/03/05 00:00:00"), QStringLiteral("1")).size(), 1);
}

// The floor is read from the period's rows whoever wrote them: a seated party frees its table at
// its seat time plus its turn, a booked one at its booked time plus its turn, a party that left
// (status "") or a row ignored ("6") holds nothing. The quote replays the queue on it, and a
// party leaving early brings the quotes forward.
TEST_P(Waitlist, TheQuoteIsReadFromTheFloor)
{
    const guests::TurnTime turn = [](int p) { return p <= 2 ? 60 : 90; };
    addRow(QStringLiteral("S1"), QStringLiteral("A1"), QStringLiteral("2"), 4, QStringLiteral("17:00"),
           QStringLiteral("17:10"));
    addRow(QStringLiteral("S2"), QStringLiteral("A2"), QStringLiteral("3"), 3, QStringLiteral("17:30"),
           QStringLiteral("17:40"));
    addRow(QStringLiteral("K1"), QStringLiteral("B1"), QStringLiteral("1"), 6, QStringLiteral("18:30"));
    addRow(QStringLiteral("L1"), QStringLiteral("C1"), QString(), 2, QStringLiteral("16:00"), QStringLiteral("16:05"));
    addRow(QStringLiteral("I1"), QStringLiteral("C1"), QStringLiteral("6"), 2, QStringLiteral("18:00"));
    const QDateTime now = at(18, 0);
    QStringList floor;
    for (const guests::FloorTable &t : guests::ReadFloor(data::gCN(), kDay, kTerm, now, turn))
        floor << QStringLiteral("%1/%2/%3/%4").arg(t.name).arg(t.seats).arg(t.freeIn).arg(t.held ? "held" : "free");
    EXPECT_EQ(floor, (QStringList{QStringLiteral("A1/4/40/held"), QStringLiteral("A2/4/70/held"),
                                  QStringLiteral("C1/2/0/free"), QStringLiteral("B1/8/120/held")}));
    EXPECT_EQ(guests::ProposeQuote(data::gCN(), kDay, kTerm, 2, now, turn), 0);
    EXPECT_EQ(guests::ProposeQuote(data::gCN(), kDay, kTerm, 4, now, turn), 40);
    add(party(4, {}, {}, 40));
    EXPECT_EQ(guests::ProposeQuote(data::gCN(), kDay, kTerm, 4, now, turn), 70) << "behind the four already waiting";
    EXPECT_EQ(guests::ProposeQuote(data::gCN(), kDay, kTerm, 9, now, turn), -1) << "no table seats nine";
    // The POS clears A2: its party left early.
    exec(QStringLiteral("Update TblBook Set Status = '', LeaveTime = '18:00' Where BookNo = 'S2'"));
    EXPECT_EQ(guests::ProposeQuote(data::gCN(), kDay, kTerm, 4, now, turn), 40);
    // The floor and the queue are two statements, whatever the floor holds.
    data::gCN().clearTrace();
    guests::ProposeQuote(data::gCN(), kDay, kTerm, 4, now, turn);
    EXPECT_EQ(data::gCN().trace().size(), 2);
}

// Booking an entry writes a booking for now on the table, as the board's booking writes one, and
// closes the entry in the same transaction; a table taken meanwhile is refused and the entry
// keeps waiting; an entry booked already is not booked again.
TEST_P(Waitlist, BookingAnEntryWritesABookingForNowAndClosesTheEntry)
{
    app::G().gsUserID = QStringLiteral("U07");
    const long long id = add(party(3, QStringLiteral("林太太"), QStringLiteral("0922333444"), 10));
    platform::Clock::set(at(18, 12));
    const QString no = guests::TakeBookNo(kDay);
    ASSERT_FALSE(no.isEmpty());
    EXPECT_EQ(guests::BookWaitEntry(data::gCN(), id, ref(QStringLiteral("A1")), no, QStringLiteral("U07"), at(18, 12)),
              guests::BookOutcome::Booked);
    auto rs = data::gCN().Open(
        QStringLiteral("Select BookNo, TblName, Status, BookTime, CustName, Tel, BookCust, UserID, "
                       "AreaName, BookTerm From TblBook"));
    ASSERT_FALSE(rs.eof());
    EXPECT_EQ((QStringList{rs.value(0), rs.value(1), rs.value(2), rs.value(3), rs.value(4), rs.value(5), rs.value(6),
                           rs.value(7), rs.value(8), rs.value(9)}),
              (QStringList{no, QStringLiteral("A1"), QStringLiteral("1"), QStringLiteral("18:12"),
                           QStringLiteral("林太太"), QStringLiteral("0922333444"), QStringLiteral("3"),
                           QStringLiteral("U07"), QStringLiteral("大廳"), kTerm}));
    const WaitEntry e = guests::WaitEntryById(data::gCN(), id);
    EXPECT_EQ(e.state, guests::wait_state::Seated);
    EXPECT_EQ(e.bookNo, no);
    EXPECT_EQ(e.waitedMinutes(QDateTime()), 12);
    // The booking's history names where it came from.
    EXPECT_EQ(scalar(QStringLiteral("Select Kind From rv_bookhist Where BookNo = '") + no + QStringLiteral("'")),
              QStringLiteral("候位"));

    EXPECT_EQ(guests::BookWaitEntry(data::gCN(), id, ref(QStringLiteral("A2")), guests::TakeBookNo(kDay),
                                    QStringLiteral("U07"), at(18, 13)),
              guests::BookOutcome::NotWaiting);
    const long long other = add(party(2));
    EXPECT_EQ(guests::BookWaitEntry(data::gCN(), other, ref(QStringLiteral("A1")), guests::TakeBookNo(kDay),
                                    QStringLiteral("U07"), at(18, 14)),
              guests::BookOutcome::Taken);
    EXPECT_EQ(guests::WaitEntryById(data::gCN(), other).state, guests::wait_state::Waiting);
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From TblBook")), QStringLiteral("1"));

    // Quoted against actual, over the parties that got a table.
    const guests::QuoteFigure f = guests::PeriodQuoteFigure(data::gCN(), kDay, kTerm);
    EXPECT_EQ(f.parties, 1);
    EXPECT_EQ(guests::QuoteFigureLine(f), QStringLiteral("候位入座 1 組：報 10 分，實 12 分"));
}

// On PostgreSQL another board hears of a change of the waitlist at once, with its date and
// period, as of a booking's; and a workstation's login, granted what init-db grants it, keeps
// the waitlist and the notes. (SQLite boards see any commit to the file in its data_version.)
TEST_P(Waitlist, OtherBoardsHearOfItAndAWorkstationLoginKeepsIt)
{
    if (!postgres())
        GTEST_SKIP() << "notifications and logins are PostgreSQL's";
    data::Connection other;
    ASSERT_TRUE(data::ConnectADO(m_db->connString(), other));
    QStringList heard;
    QSqlDriver *driver = other.db().driver();
    ASSERT_TRUE(driver->subscribeToNotification(QStringLiteral("rv_board")));
    QObject::connect(
        driver, &QSqlDriver::notification,
        [&](const QString &, QSqlDriver::NotificationSource, const QVariant &p) { heard << p.toString(); });
    const long long id = add(party(2));
    EXPECT_TRUE(QTest::qWaitFor([&] { return heard.contains(QStringLiteral("rv_waitlist|2026/03/05|2")); }, 1000))
        << heard.join(QLatin1Char(' ')).toStdString();
    heard.clear();
    guests::CloseWaitEntry(data::gCN(), id, true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return heard.contains(QStringLiteral("rv_waitlist|2026/03/05|2")); }, 1000));
    other.close();

    const QString role = QStringLiteral("wsguest_%1").arg(QCoreApplication::applicationPid());
    exec(QStringLiteral("DROP ROLE IF EXISTS ") + role);
    exec(QStringLiteral("CREATE ROLE ") + role + QStringLiteral(" LOGIN"));
    ASSERT_EQ(suite::GrantWorkstation(data::gCN(), {role}), QString());
    {
        QString cs = m_db->connString();
        cs.replace(QRegularExpression(QStringLiteral("User ID=[^;]*")), QStringLiteral("User ID=") + role);
        data::Connection ws;
        ASSERT_TRUE(data::ConnectADO(cs, ws));
        data::SetDBType(&ws, cs);
        EXPECT_GT(guests::AddWaitEntry(ws, party(3)), id);
        EXPECT_EQ(guests::WaitEntries(ws, kDay, kTerm).size(), 1);
        guests::GuestNote n;
        n.tel = QStringLiteral("0912345678");
        n.vip = true;
        EXPECT_TRUE(guests::SaveGuestNote(ws, n));
        EXPECT_EQ(guests::LoadGuestNote(ws, n.tel).words(), QStringLiteral("VIP"));
    }
    exec(QStringLiteral("DROP OWNED BY ") + role);
    exec(QStringLiteral("DROP ROLE ") + role);
}

// The board's panel reads its period in one statement: the entries in queue order and the
// period's no-show count, which a period without entries answers too.
TEST_P(Waitlist, APeriodIsReadInOneStatement)
{
    addRow(QStringLiteral("N1"), QStringLiteral("A1"), QStringLiteral("4"), 4, QStringLiteral("17:00"));
    {
        data::Transaction tx(data::gCN(), QStringLiteral("未到"));
        exec(QStringLiteral("Delete From TblBook Where BookNo = 'N1'"));
        tx.commit();
    }
    data::gCN().clearTrace();
    guests::PeriodWaitlist p = guests::ReadPeriodWaitlist(data::gCN(), kDay, kTerm, true);
    EXPECT_TRUE(p.entries.isEmpty());
    EXPECT_EQ(p.noShows, 1);
    EXPECT_EQ(data::gCN().trace().size(), 1);
    const long long a = add(party(2, QStringLiteral("甲")));
    const long long b = add(party(5, QStringLiteral("乙")));
    guests::CloseWaitEntry(data::gCN(), a, true);
    p = guests::ReadPeriodWaitlist(data::gCN(), QStringLiteral("2026/03/05 00:00:00"), kTerm, true);
    ASSERT_EQ(p.entries.size(), 2);
    EXPECT_EQ(p.entries.at(0).id, a);
    EXPECT_EQ(p.entries.at(0).state, guests::wait_state::Left);
    EXPECT_EQ(p.entries.at(1).id, b);
    EXPECT_EQ(p.noShows, 1);
    EXPECT_EQ(guests::ReadPeriodWaitlist(data::gCN(), kDay, kTerm, false).noShows, 0) << "without the history";
    EXPECT_TRUE(guests::ReadPeriodWaitlist(data::gCN(), kDay, QStringLiteral("1"), true).entries.isEmpty());
}

// The count runs after every refresh of every board: it must find the period's no-shows through
// an index, never by reading the whole history. Plain scans are priced out on PostgreSQL, whose
// planner would otherwise read a table this small from end to end anyway.
TEST_P(Waitlist, ThePeriodsNoShowCountReadsNoWholeHistory)
{
    data::gCN().clearTrace();
    guests::ReadPeriodWaitlist(data::gCN(), kDay, kTerm, true);
    ASSERT_EQ(data::gCN().trace().size(), 1);
    const QString statement = data::gCN().trace().first();
    QStringList steps;
    if (postgres()) {
        exec(QStringLiteral("SET enable_seqscan = off"));
        for (auto plan = data::gCN().Open(QStringLiteral("EXPLAIN ") + statement); !plan.eof(); plan.moveNext())
            steps << plan.value(0);
        exec(QStringLiteral("RESET enable_seqscan"));
    } else {
        for (auto plan = data::gCN().Open(QStringLiteral("EXPLAIN QUERY PLAN ") + statement); !plan.eof();
             plan.moveNext())
            steps << plan.value(3);
    }
    const QString planText = steps.join(QLatin1Char('\n'));
    EXPECT_TRUE(planText.contains(QStringLiteral("rv_bookhist_noshow"))) << planText.toStdString();
    EXPECT_FALSE(planText.contains(QRegularExpression(QStringLiteral("(Seq Scan on|SCAN) rv_bookhist\\b"))))
        << planText.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Db, Waitlist, ::testing::ValuesIn(rv::test::DatabaseKinds()));

// ---- two workstations at once --------------------------------------------------------------------

constexpr int kRounds = 6;

// Round r: entries "R<r>-0" and "R<r>-1" wait; in the first half both workstations book entry 0
// (onto tables of their own), in the second half each books its own entry onto the same table.
QString entryName(int round, int k) { return QStringLiteral("R%1-%2").arg(round).arg(k); }
bool sameEntry(int round) { return round < kRounds / 2; }

class WaitlistRace : public Waitlist {};

TEST_P(WaitlistRace, OneEntryIsBookedOnceAndOneTableGivenOnce)
{
    for (int r = 0; r < kRounds; ++r)
        for (int k = 0; k < 2; ++k)
            add(party(2, entryName(r, k)));
    const QList<QStringList> lines = test::RunRace(QStringLiteral("WaitlistRaceChild.Rounds"), m_db->connString());
    ASSERT_EQ(lines.size(), 2);
    for (int r = 0; r < kRounds; ++r) {
        SCOPED_TRACE(r);
        const QString head = QStringLiteral("ROUND %1 ").arg(r);
        QStringList outcomes{lines[0].value(r).mid(head.size()), lines[1].value(r).mid(head.size())};
        outcomes.sort();
        // Each workstation also put a party on the list in the same moment: both are there.
        EXPECT_EQ(
            scalar(QStringLiteral("Select Count(Distinct WNo) From rv_waitlist Where CustName Like 'W%-R%1'").arg(r)),
            QStringLiteral("2"));
        EXPECT_EQ(outcomes, (QStringList{QStringLiteral("booked"),
                                         sameEntry(r) ? QStringLiteral("not waiting") : QStringLiteral("taken")}));
        const QString name0 = entryName(r, 0), name1 = entryName(r, 1);
        const auto rows = [&](const QString &name) {
            return scalar(QStringLiteral("Select Count(*) From TblBook Where CustName = '%1'").arg(name)).toInt();
        };
        if (sameEntry(r)) {
            EXPECT_EQ(rows(name0), 1) << "the entry booked once";
            EXPECT_EQ(scalar(QStringLiteral("Select State From rv_waitlist Where CustName = '%1'").arg(name0)),
                      guests::wait_state::Seated);
            EXPECT_EQ(scalar(QStringLiteral("Select BookNo From rv_waitlist Where CustName = '%1'").arg(name0)),
                      scalar(QStringLiteral("Select BookNo From TblBook Where CustName = '%1'").arg(name0)));
        } else {
            EXPECT_EQ(rows(name0) + rows(name1), 1) << "the table given once";
            EXPECT_EQ(
                scalar(QStringLiteral(
                           "Select Count(*) From rv_waitlist Where State = 'waiting' And CustName In ('%1', '%2')")
                           .arg(name0, name1)),
                QStringLiteral("1"))
                << "the other still waits";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Db, WaitlistRace, ::testing::ValuesIn(rv::test::DatabaseKinds()));

// One workstation of the race, run only inside a process that WaitlistRace started.
TEST(WaitlistRaceChild, Rounds)
{
    const auto job = test::RaceJobOfThisProcess();
    if (!job)
        GTEST_SKIP() << "runs only as a child of WaitlistRace";
    test::RaceWorkstation station(*job);
    platform::Clock::set(at(18, 0));
    app::G().gsPOSID = QStringLiteral("W%1").arg(job->me);
    ASSERT_TRUE(station.connect());
    auto &cn = data::gCN();
    // The tables of the race: each workstation has one of its own for the same-entry rounds,
    // and both want A1 in the others.
    const booking::TableRef own = job->me == 0 ? GuestsTest::ref(QStringLiteral("A2"))
                                               : GuestsTest::ref(QStringLiteral("B1"));
    for (int r = 0; r < kRounds; ++r) {
        const QString wanted = sameEntry(r) ? entryName(r, 0) : entryName(r, job->me);
        long long id = 0;
        for (const WaitEntry &e : guests::WaitEntries(cn, kDay, kTerm))
            if (e.name == wanted)
                id = e.id;
        ASSERT_GT(id, 0);
        const QString no = guests::TakeBookNo(kDay);
        ASSERT_FALSE(no.isEmpty());
        ASSERT_TRUE(job->meet(r));
        guests::AddWaitEntry(cn, party(2, QStringLiteral("W%1-R%2").arg(job->me).arg(r)));
        const booking::TableRef table = sameEntry(r) ? own : GuestsTest::ref(QStringLiteral("A1"));
        const guests::BookOutcome o = guests::BookWaitEntry(cn, id, table, no, QStringLiteral("W"), at(18, r));
        test::RaceWorkstation::reportRound(r, o == guests::BookOutcome::Booked       ? QStringLiteral("booked")
                                              : o == guests::BookOutcome::NotWaiting ? QStringLiteral("not waiting")
                                              : o == guests::BookOutcome::Taken      ? QStringLiteral("taken")
                                                                                     : QStringLiteral("failed"));
        ASSERT_TRUE(job->meet(kRounds + r));
        // The winner clears its table for the next round, as the POS does when the party leaves.
        if (o == guests::BookOutcome::Booked)
            cn.Execute(QStringLiteral("Update TblBook Set Status = '' Where TblName = '%1'").arg(table.tblName));
        ASSERT_TRUE(job->meet(2 * kRounds + r));
    }
}

} // namespace
