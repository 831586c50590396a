// The board's operations over a link with delay: per operation the statements it sends, the
// round trips they take and its wall time, on the PostgreSQL server RV_TEST_PG names (bench/
// distance.sh puts one behind a delayed link of its own and runs this at several delays).
//
//   build/bench/distance [--rounds N] [--label TEXT]
#include "bench_util.h"
#include "board/fm_rv.h"
#include "support/fake_date_picker.h"
#include "support/fake_picker.h"
#include "support/fake_seat.h"
#include "widgets/grid.h"

#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>

using namespace rv;

namespace {

const QString kDate = QStringLiteral("2026/03/05");

void exec(const QString &sql) { data::gCN().Execute(sql); }

void addTable(int area, int no, const QString &name, int seats)
{
    exec(QStringLiteral(
             "Insert Into TblInfo (AreaNo, TblNo, TblName, TblSeat, Remark, SeqCount) Values (%1, %2, '%3', %4, '', 0)")
             .arg(area)
             .arg(no)
             .arg(name)
             .arg(seats));
}

// Writes one row, which is one table of a booking. A booking over several tables is several calls
// with the same bookNo, as Wang's A1 and A2 are in seed().
void addRow(const QString &bookNo, int area, int tblNo, const QString &tblName, const QString &status,
            const QString &name, const QString &checkNo = QString())
{
    booking::TblBookRecord r;
    r.OPDate = kDate;
    r.BookNo = bookNo;
    r.AreaNo = QString::number(area);
    r.TblNo = QString::number(tblNo);
    r.TblName = tblName;
    r.BookTerm = QStringLiteral("2");
    r.BookTime = QStringLiteral("18:30");
    r.Status = status;
    r.CustName = name;
    r.BookCust = QStringLiteral("4");
    r.CustTotal = QStringLiteral("0");
    r.CheckNo = checkNo;
    booking::ADD_TblBook(r, data::gCN());
}

// A small dining room: four areas, Wang on A1 and A2, Lee seated on B1, the rest free; extra
// tables X.. each with a booking of its own for the hand-over.
void seed(int extraBooked)
{
    // Runs before every round, because the operations change these rows. Both tables are emptied
    // and refilled; the areas are not touched here, as main creates them once.
    exec(QStringLiteral("Delete From TblBook"));
    exec(QStringLiteral("Delete From TblInfo"));
    addTable(1, 1, QStringLiteral("A1"), 4);
    addTable(1, 2, QStringLiteral("A2"), 4);
    addTable(1, 3, QStringLiteral("A3"), 6);
    addTable(2, 1, QStringLiteral("B1"), 10);
    addTable(3, 1, QStringLiteral("C1"), 2);
    addTable(4, 1, QStringLiteral("D1"), 2);
    // The extra tables take numbers from 10 up in area 1, clear of A1 to A3, and each gets its own
    // BookNo. With Wang's two tables, 9 extra make the 11 booked tables of the first hand-over and
    // 43 make the 45 of the second.
    for (int i = 0; i < extraBooked; ++i) {
        const QString name = QStringLiteral("X%1").arg(i, 2, 10, QLatin1Char('0'));
        addTable(1, 10 + i, name, 4);
        addRow(QStringLiteral("H-%1").arg(i), 1, 10 + i, name, QStringLiteral("1"), QStringLiteral("客%1").arg(i));
    }
    addRow(QStringLiteral("20260305-001"), 1, 1, QStringLiteral("A1"), QStringLiteral("1"), QStringLiteral("王小明"));
    addRow(QStringLiteral("20260305-001"), 1, 2, QStringLiteral("A2"), QStringLiteral("1"), QStringLiteral("王小明"));
    addRow(QStringLiteral("20260305-002"), 2, 1, QStringLiteral("B1"), QStringLiteral("2"), QStringLiteral("李大同"));
}

struct Board {
    // Null until open() has run; the other methods use it without a check.
    std::unique_ptr<board::FmRV> form;
    data::FlexGrid &grid(int g) { return form->fgListTbl(g); }
    // Row 0 is skipped as the heading. A name not on the grid gives -1, which click() and drag()
    // pass on as it is, so they may only be given tables that seed() created.
    int rowOf(int g, const QString &t)
    {
        for (int r = 1; r < grid(g).Rows(); ++r)
            if (grid(g).TextMatrix(r, board::FmRV::ColTblName) == t)
                return r;
        return -1;
    }
    // The grid index is the area number less one. Names starting with A and the extra X tables
    // both fall through to grid 0, since seed() puts them in area 1.
    static int gridOf(const QString &t)
    {
        return t.startsWith(QLatin1Char('B'))   ? 1
               : t.startsWith(QLatin1Char('C')) ? 2
               : t.startsWith(QLatin1Char('D')) ? 3
                                                : 0;
    }
    void click(const QString &t)
    {
        // The click handler is given the grid alone, so the row has to be made current before it
        // is called.
        grid(gridOf(t)).setRow(rowOf(gridOf(t), t));
        form->fgListTbl_Click(gridOf(t));
    }
    void drag(const QString &from, const QString &to)
    {
        // The handler takes the target grid's index first, then the source grid, the source row
        // and the target row.
        form->fgListTbl_OLEDragDrop(gridOf(to), &grid(gridOf(from)), rowOf(gridOf(from), from), rowOf(gridOf(to), to));
    }
    void open()
    {
        form = std::make_unique<board::FmRV>();
        // The period is queued before Form_Load, which asks for it. Afterwards the recorded
        // prompts are dropped and the timer is stopped, so that no tick of its own falls into a
        // measurement.
        test::FakeDatePickers::instance().choosePeriod(kDate, QStringLiteral("2"), QStringLiteral("晚餐"), false);
        form->Form_Load();
        test::FakeDatePickers::instance().takePrompts();
        form->Timer1().stop();
    }
    void toCheck()
    {
        // Steps the tick count to 29 by calling the handler directly, so that the next call, the
        // timed one, is the 30-second check. From a count of 0 this makes 29 calls.
        for (int i = form->tickCount(); i < 29; ++i)
            form->Timer1_Timer();
    }
};

void typedBooking()
{
    // Only queues what the seat dialog will answer; it has to run before the command that opens
    // the dialog.
    booking::SeatValues v;
    v.pvCustName = QStringLiteral("新客");
    v.pvBookTime = QStringLiteral("1900");
    v.pvBookCust = QStringLiteral("2");
    test::FakeSeat::instance().confirm(v);
}

struct Operation {
    const char *name;
    int extraBooked;
    // setUp runs before the trace is cleared and the clock started, so its statements and time are
    // not counted; only run is measured.
    std::function<void(Board &)> setUp, run;
};

} // namespace

int main(int argc, char **argv)
{
    bench::App app(argc, argv);
    test::FakePickers::installGlobal();
    const QStringList args = app.app().arguments();
    const auto arg = [&](const char *name, const QString &fallback) {
        const qsizetype i = args.indexOf(QLatin1String(name));
        return i >= 0 && i + 1 < args.size() ? args.at(i + 1) : fallback;
    };
    // Text that is no number reads as 0 and becomes 1, so the figures printed at the end have at
    // least one round behind them.
    const int rounds = qMax(1, arg("--rounds", QStringLiteral("5")).toInt());
    const QString label = arg("--label", QString());
    if (qEnvironmentVariableIsEmpty("RV_TEST_PG")) {
        std::fprintf(stderr, "distance: RV_TEST_PG names no PostgreSQL server\n");
        return 1;
    }
    const Operation ops[] = {
        {"refresh", 0, [](Board &) {}, [](Board &b) { b.form->QryData(); }},
        {"30-second check, quiet", 0, [](Board &b) { b.toCheck(); }, [](Board &b) { b.form->Timer1_Timer(); }},
        {"30-second check, 3 checks open", 0,
         [](Board &b) {
             // Gives each of the three occupied tables a check of its own, P-A1, P-A2 and P-B1,
             // with a NULL BillTime. The order row is deleted first because seed() does not clear
             // ORDERH and an earlier round may have left one.
             for (const char *t : {"A1", "A2", "B1"}) {
                 exec(QStringLiteral("Update TblBook Set Status = '2', CheckNo = 'P-%1' Where TblName = '%1'")
                          .arg(QLatin1String(t)));
                 exec(QStringLiteral("Delete From ORDERH Where OrderPID = 'P-%1'").arg(QLatin1String(t)));
                 exec(QStringLiteral("Insert Into ORDERH (OrderPID, OPDate, BillTime) Values ('P-%1', NULL, NULL)")
                          .arg(QLatin1String(t)));
             }
             // The board must read the new checks before the ticks are stepped, so that the timed
             // check starts from a board that already holds them.
             b.form->QryData();
             b.toCheck();
         },
         [](Board &b) { b.form->Timer1_Timer(); }},
        {"book", 0,
         [](Board &b) {
             b.grid(0).setSelectedRow(b.rowOf(0, QStringLiteral("A3")), true);
             typedBooking();
         },
         [](Board &b) { b.form->cmdBook_Click(); }},
        {"edit", 0,
         [](Board &b) {
             b.click(QStringLiteral("A1"));
             typedBooking();
         },
         [](Board &b) { b.form->cmdUpdate_Click(); }},
        {"cancel", 0,
         [](Board &b) {
             b.click(QStringLiteral("A1"));
             test::FakeDialogs::instance().answer(-1);
         },
         [](Board &b) { b.form->cmdCancelBook_Click(); }},
        {"move", 0, [](Board &) { test::FakeDialogs::instance().answer(-1); },
         [](Board &b) { b.drag(QStringLiteral("B1"), QStringLiteral("C1")); }},
        {"join", 0, [](Board &) { test::FakeDialogs::instance().answer(-1); },
         [](Board &b) { b.drag(QStringLiteral("A3"), QStringLiteral("A1")); }},
        {"release", 0,
         [](Board &b) {
             b.click(QStringLiteral("A2"));
             test::FakeDialogs::instance().answer(-1);
         },
         [](Board &b) { b.form->cmdSplitTbl_Click(); }},
        {"list booking given a table", 0,
         [](Board &b) {
             // A booking without a table: area and table are 0 and TblName stays empty. The board
             // is read again before A3 is clicked, and the pick names the booking by its BookNo.
             booking::TblBookRecord r;
             r.OPDate = kDate;
             r.BookNo = QStringLiteral("20260305-030");
             r.AreaNo = QStringLiteral("0");
             r.TblNo = QStringLiteral("0");
             r.BookTerm = QStringLiteral("2");
             r.BookTime = QStringLiteral("19:00");
             r.Status = QStringLiteral("預約");
             r.CustName = QStringLiteral("批次客");
             r.BookCust = QStringLiteral("5");
             r.CustTotal = QStringLiteral("0");
             booking::ADD_TblBook(r, data::gCN());
             b.form->QryData();
             b.click(QStringLiteral("A3"));
             test::FakePickers::instance().pickSelect(QStringLiteral("20260305-030"));
         },
         [](Board &b) { b.form->cmdAsignTbl_Click(); }},
        {"hand-over, 11 tables", 9, [](Board &) { test::FakeDialogs::instance().answer(-1); },
         [](Board &b) { b.form->cmdToPOS01_Click(); }},
        {"hand-over, 45 tables", 43, [](Board &) { test::FakeDialogs::instance().answer(-1); },
         [](Board &b) { b.form->cmdToPOS01_Click(); }},
    };

    if (!label.isEmpty())
        std::printf("== %s\n", qPrintable(label));
    std::printf("%-32s %11s %12s %12s %12s\n", "operation", "statements", "round trips", "median (ms)", "max (ms)");
    {
        test::SuiteDb db("pg");
        auto &cn = data::gCN();
        app::G().gsOPDate = kDate;
        booking::UpdateDB(cn);
        // Cleared first, so that period 2 is not listed twice if the fresh database already has a
        // row for it.
        exec(QStringLiteral("Delete From xxCODE Where CodeType = 'RVTerm'"));
        exec(QStringLiteral("Insert Into xxCODE (CodeType, Code, Dscp) Values ('RVTerm', '2', '晚餐')"));
        for (int a = 1; a <= 4; ++a)
            exec(QStringLiteral("Insert Into TblArea (AreaNo, AreaName) Values (%1, '區%1')").arg(a));
        for (const Operation &op : ops) {
            std::vector<double> ms;
            int statements = 0, trips = 0;
            // Each round starts from a fresh seed and a newly loaded board, so no round sees what
            // the one before it changed.
            for (int r = 0; r < rounds; ++r) {
                seed(op.extraBooked);
                exec(QStringLiteral("Update TblInfo Set SeqCount = 0"));
                Board b;
                b.open();
                op.setUp(b);
                // Cleared after setUp and read after run, so the counts printed are those of the
                // operation itself.
                cn.clearTrace();
                QElapsedTimer t;
                t.start();
                op.run(b);
                ms.push_back(t.nsecsElapsed() / 1e6);
                b.form->Timer1().stop();
                // The times are collected over all rounds, while these two counts are overwritten
                // each time: the table shows those of the last round.
                statements = static_cast<int>(cn.trace().size());
                trips = cn.roundTrips();
                // What the fakes recorded is taken out here, so it does not pile up into the next
                // round.
                test::FakeDialogs::instance().takePrompts();
                test::FakePickers::instance().takeCalls();
                test::FakeSeat::instance().takeOpenings();
                b.form.reset();
            }
            std::printf("%-32s %11d %12d %12.1f %12.1f\n", op.name, statements, trips, bench::median(ms),
                        *std::max_element(ms.begin(), ms.end()));
            std::fflush(stdout);
        }
    }
    return 0;
}
