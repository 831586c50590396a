// The cost of the booking history: the board's own commands (booking a table, correcting the
// booking, cancelling it, each with the refresh that ends it) with the history triggers in place
// and without them; the same for the bare writes of such commands (each in its transaction, no
// board around it); then the board's day query over a year of bookings with and without 200,000
// history rows beside them. SQLite always; PostgreSQL when RV_TEST_PG names a server.
#include "bench_util.h"

#include "booking/booking_history.h"
#include "app/shared_values.h"
#include "app/text_helpers.h"
#include "board/fm_rv.h"
#include "widgets/grid.h"
#include "platform/clock.h"
#include "support/fake_date_picker.h"
#include "support/fake_seat.h"

#include <QDate>
#include <QTimer>

#include <cstdio>

namespace {

constexpr int kBookings = 300;

void dropHistory(rv::data::Connection &cn)
{
    if (cn.dialect().isPostgres()) {
        cn.Execute(QStringLiteral("DROP TRIGGER rv_bookhist_log ON tblbook"));
    } else {
        for (const char *t : {"rv_bookhist_ins", "rv_bookhist_upd", "rv_bookhist_del"})
            cn.Execute(QStringLiteral("DROP TRIGGER ") + QLatin1String(t));
    }
}

// One command's writes per booking, each in its own transaction as the board runs them; with
// history, each transaction names its command as the board's do.
double commands(rv::data::Connection &cn, const QString &prefix, bool history)
{
    const auto kind = [&](const char *k) { return history ? QString::fromUtf8(k) : QString(); };
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < kBookings; ++i) {
        const QString no = prefix + QString::number(i);
        {
            rv::data::Transaction tx(cn, kind("訂位"));
            rv::booking::TblBookRecord r;
            r.OPDate = QStringLiteral("2026/03/05");
            r.BookNo = no;
            r.AreaNo = QStringLiteral("1");
            r.TblNo = QString::number(i % 40 + 1);
            r.TblName = QStringLiteral("A%1").arg(i % 40 + 1);
            r.BookTerm = QStringLiteral("2");
            r.BookTime = QStringLiteral("18:30");
            r.CustName = QStringLiteral("客人");
            r.BookCust = QStringLiteral("4");
            r.Status = QStringLiteral("1");
            rv::booking::ADD_TblBook(r, cn);
            tx.commit();
        }
        {
            rv::data::Transaction tx(cn, kind("換桌"));
            cn.Execute(QStringLiteral("Update TblBook Set TblName = 'B1', TblNo = 1, AreaNo = 2 Where BookNo = '%1'").arg(no));
            tx.commit();
        }
        {
            rv::data::Transaction tx(cn, kind("結帳"));
            cn.Execute(QStringLiteral("Update TblBook Set Status = '4' Where BookNo = '%1'").arg(no));
            tx.commit();
        }
        {
            rv::data::Transaction tx(cn, kind("取消"));
            cn.Execute(QStringLiteral("Delete From TblBook Where BookNo = '%1'").arg(no));
            tx.commit();
        }
    }
    return t.nsecsElapsed() / 1e6 / (kBookings * 4.0);
}

constexpr int kTables = 40;

// The board the host books on: one area of kTables tables, the dinner period.
void fillBoard(rv::data::Connection &cn)
{
    rv::data::Transaction tx(cn);
    cn.Execute(QStringLiteral("Delete From xxCODE Where CodeType = 'RVTerm'"));
    cn.Execute(QStringLiteral("Insert Into xxCODE (CodeType, Code, Dscp) Values ('RVTerm', '2', '晚餐')"));
    cn.Execute(QStringLiteral("Insert Into TblArea (AreaNo, AreaName) Values (1, '大廳')"));
    for (int t = 1; t <= kTables; ++t)
        cn.Execute(QStringLiteral("Insert Into TblInfo (AreaNo, TblNo, TblName, TblSeat, Remark, SeqCount) "
                                  "Values (1, %1, 'A%1', 4, '', 0)").arg(t));
    tx.commit();
}

// Milliseconds of one board command, the median over rounds of three: a table booked, the
// booking corrected, then cancelled, each as the host runs it (its dialog answered at once).
double boardCommands(int rounds)
{
    using rv::board::FmRV;
    rv::board::FmRV form;
    rv::test::FakeDatePickers::instance().choosePeriod(QStringLiteral("2026/03/05"), QStringLiteral("2"),
                                                       QStringLiteral("晚餐"), false);
    if (!form.Form_Load())
        return 0;
    form.Timer1().stop();
    auto &seat = rv::test::FakeSeat::instance();
    auto &dialogs = rv::test::FakeDialogs::instance();
    rv::data::FlexGrid &grid = form.fgListTbl(0);
    std::vector<double> ms;
    QElapsedTimer t;
    for (int i = 0; i < rounds; ++i) {
        const int row = 1 + i % (grid.Rows() - 1);
        rv::booking::SeatValues v;
        v.pvCustName = QStringLiteral("客人%1").arg(i);
        v.pvBookTime = QStringLiteral("1900");
        v.pvBookCust = QStringLiteral("4");
        t.restart();
        grid.clearSelection();
        grid.setSelectedRow(row, true);
        seat.confirm(v);
        form.cmdBook_Click();
        grid.setRow(row);
        form.fgListTbl_Click(0);
        v.pvBookCust = QStringLiteral("6");
        seat.confirm(v);
        form.cmdUpdate_Click();
        grid.setRow(row);
        form.fgListTbl_Click(0);
        dialogs.answer(-1);
        form.cmdCancelBook_Click();
        ms.push_back(t.nsecsElapsed() / 1e6 / 3.0);
        form.Timer1().stop();
        dialogs.reset();
        seat.reset();
    }
    return rv::bench::median(std::move(ms));
}

double dayQuery(rv::data::Connection &cn)
{
    return rv::bench::averageMs([&] {
        cn.Open(QStringLiteral("Select * From TblBook Where OPDate = ") + rv::app::QuotDate(QStringLiteral("2026/03/05"))
                + QStringLiteral(" And BookTerm = '2'"));
    });
}

} // namespace

int main(int argc, char **argv)
{
    rv::bench::App app(argc, argv);

    std::printf("%-8s %18s %18s %8s %18s %18s %8s %16s %16s\n", "database", "command, hist (ms)",
                "command, none (ms)", "ratio", "write, hist (ms)", "write, none (ms)", "ratio", "day query (ms)",
                "+200k hist (ms)");
    return rv::bench::forEachDatabase([](const std::string &kind, rv::test::SuiteDb &) {
        auto &cn = rv::data::gCN();
        rv::booking::UpdateDB(cn);
        rv::app::G().gsOPDate = QStringLiteral("2026/03/05");
        rv::platform::Clock::set(QDateTime(QDate(2026, 3, 5), QTime(18, 0, 0)));
        fillBoard(cn);
        // With and without the history turn about, five times, so that the machine's drift falls
        // on both alike; the figure is the median of the rounds' medians.
        boardCommands(10);   // warm up
        std::vector<double> withRounds, withoutRounds;
        for (int round = 0; round < 5; ++round) {
            withRounds.push_back(boardCommands(21));
            dropHistory(cn);
            cn.Execute(QStringLiteral("DROP TABLE rv_bookhist"));
            withoutRounds.push_back(boardCommands(21));
            rv::booking::AddHistoryLog(cn);
        }
        const double commandWith = rv::bench::median(withRounds);
        const double commandWithout = rv::bench::median(withoutRounds);
        commands(cn, QStringLiteral("W"), true);   // warm up
        const double with = commands(cn, QStringLiteral("H"), true);
        const double before = dayQuery(cn);
        // A year of history rows beside the bookings.
        rv::bench::insertDays(cn, QStringLiteral("rv_bookhist"),
                              QStringLiteral("BookNo, OPDate, BookTerm, TblName, ChangedAt, UserID, Kind, Changes"), 400,
                              [](int d) {
            QStringList rows;
            for (int i = 0; i < 500; ++i)
                rows << QStringLiteral("('H%1-%2', '2025/01/01 00:00:00', '2', 'A1', '2025/01/01 18:00:00', '002', '狀態', '狀態 1 → 4')")
                            .arg(d).arg(i);
            return rows;
        });
        const double after = dayQuery(cn);
        dropHistory(cn);
        const double without = commands(cn, QStringLiteral("N"), false);
        std::printf("%-8s %18.3f %18.3f %8.2f %18.3f %18.3f %8.2f %16.2f %16.2f\n", kind.c_str(), commandWith,
                    commandWithout, commandWithout > 0 ? commandWith / commandWithout : 0.0, with, without,
                    without > 0 ? with / without : 0.0, before, after);
    });
}
