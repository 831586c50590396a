// What each board operation costs on the wire: the round trips to a PostgreSQL server that the
// statement trace counts. A board may sit tens of milliseconds from its server, where every
// round trip is felt; these counts may only go down.
#include "move_fixture.h"
#include "support/fake_seat.h"

#include <functional>

namespace rv::test {
namespace {

using board::FmRV;

class RoundTrips : public MoveTest {
protected:
    void SetUp() override
    {
        if (GetParam() != "pg")
            GTEST_SKIP() << "counted on a server; SQLite runs in the process";
        MoveTest::SetUp();
    }
    // Round trips of one operation, with the statements on failure.
    struct Count {
        int trips = 0;
        QString trace;
    };
    Count count(const std::function<void()> &operation)
    {
        auto &cn = data::gCN();
        cn.clearTrace();
        operation();
        form().Timer1().stop();
        Count c{cn.roundTrips(), {}};
        for (qsizetype i = 0; i < cn.trace().size(); ++i)
            c.trace += QStringLiteral("%1: %2\n").arg(cn.tripOf(i)).arg(cn.trace().at(i));
        return c;
    }
    void typedBooking()
    {
        booking::SeatValues v;
        v.pvCustName = QStringLiteral("新客");
        v.pvBookTime = QStringLiteral("1900");
        v.pvBookCust = QStringLiteral("2");
        FakeSeat::instance().confirm(v);
    }
    // The board's tick up to and including the 30-second check.
    void toCheck()
    {
        for (int i = form().tickCount(); i < 29; ++i)
            form().Timer1_Timer();
    }
};

TEST_P(RoundTrips, EachCommandAndTheBoardsOwnReads)
{
    const struct Case {
        const char *name;
        std::function<void()> setUp; // before the count, on the seeded board
        std::function<void()> operation;
        int trips;
    } cases[] = {
        {"refresh", [] {}, [&] { form().QryData(); }, 7},
        {"30-second check, quiet", [&] { toCheck(); }, [&] { form().Timer1_Timer(); }, 3},
        {"30-second check, three checks open",
         [&] {
             for (const char *t : {"A1", "A2", "B1"})
                 exec(QStringLiteral("Update TblBook Set Status = '2', CheckNo = 'P-%1' Where TblName = '%1'")
                          .arg(QLatin1String(t)));
             for (const char *t : {"A1", "A2", "B1"})
                 exec(QStringLiteral("Insert Into ORDERH (OrderPID, OPDate, BillTime) Values ('P-%1', NULL, NULL)")
                          .arg(QLatin1String(t)));
             form().QryData();
             toCheck();
         },
         [&] { form().Timer1_Timer(); }, 4},
        {"book",
         [&] {
             grid(0).setSelectedRow(rowOf(0, QStringLiteral("A3")), true);
             typedBooking();
         },
         [&] { form().cmdBook_Click(); }, 7},
        {"edit",
         [&] {
             click(at("A1"));
             typedBooking();
         },
         [&] { form().cmdUpdate_Click(); }, 7},
        {"cancel",
         [&] {
             click(at("A1"));
             dialogs().answer(-1);
         },
         [&] { form().cmdCancelBook_Click(); }, 9},
        {"move", [&] { dialogs().answer(-1); }, [&] { drag(at("B1"), at("C1")); }, 8},
        {"join", [&] { dialogs().answer(-1); }, [&] { drag(at("A3"), at("A1")); }, 9},
        {"release",
         [&] {
             click(at("A2"));
             dialogs().answer(-1);
         },
         [&] { form().cmdSplitTbl_Click(); }, 6},
        {"list booking given a table",
         [&] {
             addRow(QStringLiteral("20260305-030"), 0, 0, QString(), QStringLiteral("預約"), QStringLiteral("批次客"),
                    5, 0, QStringLiteral("19:00"));
             form().QryData();
             click(at("A3"));
             pickers().pickSelect(QStringLiteral("20260305-030"));
         },
         [&] { form().cmdAsignTbl_Click(); }, 15},
    };
    // A command sends no ping of its own first (its first statement tells a lost server), a
    // transaction's BEGIN travels with its first statement, and the refresh after a command with
    // its COMMIT (a refresh of its own still reads one statement at a time), and so do a booking's
    // lock and its check,
    // and the 30-second check's reads with the refresh after it (and then its checks' bills); a
    // new row and the read of its number travel together, and so do the tables' lock and test.
    // Every refresh is followed by the guest stand's two reads (the guests' notes by the rows'
    // telephones, the waitlist): two round trips of their own for now.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reseed(false);
        c.setUp();
        const Count got = count(c.operation);
        dialogs().takePrompts();
        pickers().takeCalls();
        FakeSeat::instance().takeOpenings();
        EXPECT_EQ(got.trips, c.trips) << got.trace.toStdString();
        if (qEnvironmentVariableIsSet("RV_SHOW_TRIPS"))
            std::printf("== %s\n%s", c.name, qPrintable(got.trace));
    }
}

// The hand-over to the POS marks every booked table of the period: its cost must not grow with
// the tables.
TEST_P(RoundTrips, HandOverOfElevenAndFortyFiveTables)
{
    const struct {
        int tables;
        int trips;
    } cases[] = {{11, 6}, {45, 6}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tables);
        exec(QStringLiteral("Delete From TblBook"));
        exec(QStringLiteral("Delete From TblInfo Where TblName Like 'X%'"));
        // Wang's two tables and the rest in the dining room, a booking each.
        for (int i = 0; i < c.tables - 2; ++i) {
            addTable(1, 10 + i, QStringLiteral("X%1").arg(i, 2, 10, QLatin1Char('0')), 4, QString());
            addRow(QStringLiteral("H-%1").arg(i), 1, 10 + i, QStringLiteral("X%1").arg(i, 2, 10, QLatin1Char('0')),
                   QStringLiteral("1"), QStringLiteral("客%1").arg(i), 2, 0);
        }
        seed();
        exec(QStringLiteral("Delete From TblBook Where BookNo = '%1'").arg(kLee));
        open();
        const Count got = count([&] {
            dialogs().answer(-1);
            form().cmdToPOS01_Click();
        });
        dialogs().takePrompts();
        EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From TblInfo Where SeqCount = -1")), QString::number(c.tables))
            << "every booked table handed over";
        EXPECT_EQ(got.trips, c.trips) << got.trace.toStdString();
        if (qEnvironmentVariableIsSet("RV_SHOW_TRIPS"))
            std::printf("== hand-over %d\n%s", c.tables, qPrintable(got.trace));
    }
}

INSTANTIATE_TEST_SUITE_P(Db, RoundTrips, ::testing::ValuesIn(test::DatabaseKinds()));

} // namespace
} // namespace rv::test
