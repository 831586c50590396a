// The board refresh (QryData) on four areas of 60 tables with 500 booking rows, beside the raw
// queries it runs (the floor: its own four table lists and booking rows, replayed), and the cost of one timer
// check; then the same refresh again with a year of history (about 200,000 booking rows of other
// days) in TblBook, which must not slow it. SQLite always; PostgreSQL when RV_TEST_PG names a
// server.
#include "bench_util.h"

#include "board/fm_rv.h"
#include "support/fake_date_picker.h"

#include <QDate>
#include <QTimer>

#include <cstdio>

namespace {

constexpr int kAreas = 4;
constexpr int kTables = 60;
constexpr int kBookings = 500;
constexpr int kRounds = 20;
const QString kDate = QStringLiteral("2026/03/05");

void fill(rv::data::Connection &cn)
{
    rv::data::Transaction tx(cn);
    cn.Execute(QStringLiteral("Delete From xxCODE Where CodeType = 'RVTerm'"));
    cn.Execute(QStringLiteral("Insert Into xxCODE (CodeType, Code, Dscp) Values ('RVTerm', '2', '晚餐')"));
    for (int a = 1; a <= kAreas; ++a) {
        cn.Execute(QStringLiteral("Insert Into TblArea (AreaNo, AreaName) Values (%1, '區%1')").arg(a));
        for (int t = 1; t <= kTables; ++t)
            cn.Execute(QStringLiteral("Insert Into TblInfo (AreaNo, TblNo, TblName, TblSeat, Remark, SeqCount) "
                                      "Values (%1, %2, '%3%2', 4, '', 0)").arg(a).arg(t).arg(QChar(u'A' + a - 1)));
    }
    tx.commit();
    // 500 rows: most tables taken, some bookings joined over two tables, some in other statuses.
    static const char *const statuses[] = {"1", "4", "2", "3", "5", "7", "", "6"};
    rv::bench::addBookings(cn, kBookings, [](int i, rv::booking::TblBookRecord &r) {
        r.OPDate = kDate;
        r.BookNo = QStringLiteral("20260305-%1").arg(i / 2, 3, 10, QLatin1Char('0'));
        const int area = i % kAreas + 1, table = (i / kAreas) % kTables + 1;
        r.AreaNo = QString::number(area);
        r.TblNo = QString::number(table);
        r.TblName = QStringLiteral("%1%2").arg(QChar(u'A' + area - 1)).arg(table);
        r.BookTerm = QStringLiteral("2");
        r.BookTime = QStringLiteral("18:30");
        r.Status = QString::fromLatin1(statuses[i % 8]);
        r.CustName = QStringLiteral("客人%1").arg(i);
        r.BookCust = QStringLiteral("4");
    });
}

// A year of history: 400 other days of 500 rows each, written 500 rows per statement.
void fillHistory(rv::data::Connection &cn)
{
    const QDate day = QDate(2026, 3, 5);
    rv::bench::insertDays(cn, QStringLiteral("TblBook"),
                          QStringLiteral("OPDate, BookNo, AreaNo, TblNo, TblName, BookTerm, BookTime, Status, "
                                         "CustName, BookCust"),
                          400, [&](int d0) {
        const int d = d0 + 1;
        const QString date = day.addDays(-d).toString(QStringLiteral("yyyy/MM/dd 00:00:00"));
        QStringList rows;
        for (int i = 0; i < kBookings; ++i) {
            const int area = i % kAreas + 1, table = (i / kAreas) % kTables + 1;
            rows << QStringLiteral("('%1', 'H%2-%3', %4, %5, '%6%5', '2', '18:30', '%7', '舊客%3', 4)")
                        .arg(date).arg(d).arg(i).arg(area).arg(table).arg(QChar(u'A' + area - 1))
                        .arg(i % 3 == 0 ? QStringLiteral("3") : QStringLiteral("6"));
        }
        return rows;
    });
    rv::bench::analyzeBookings(cn);
}

} // namespace

int main(int argc, char **argv)
{
    rv::bench::App app(argc, argv);

    std::printf("%-8s %14s %14s %8s %16s %16s %20s %10s\n", "database", "QryData (ms)", "queries (ms)", "ratio",
                "timer tick (ms)", "timer check (ms)", "+200k history (ms)", "ratio");
    return rv::bench::forEachDatabase([](const std::string &kind, rv::test::SuiteDb &) {
        auto &cn = rv::data::gCN();
        rv::app::G().gsOPDate = kDate;
        rv::booking::UpdateDB(cn);
        fill(cn);

        rv::board::FmRV form;
        rv::test::FakeDatePickers::instance().choosePeriod(kDate, QStringLiteral("2"), QStringLiteral("晚餐"), false);
        if (!form.Form_Load()) {
            std::fprintf(stderr, "%s: the board did not start\n", kind.c_str());
            return false;
        }
        form.Timer1().stop();

        // The floor: the very statements the refresh ran, as it ran them, measured turn about
        // with the refresh (medians: a stall of the machine falls on single rounds).
        cn.clearTrace();
        form.QryData();
        const QStringList statements = cn.trace();
        const auto [refresh, floor] = rv::bench::pairedMedianMs([&] { form.QryData(); }, [&] {
            for (const QString &sql : statements)
                cn.Open(sql);
        }, 61);
        // A plain tick, then a 30th tick that runs the check (the clock is not today: no overdue
        // update, only the settled-bill test and the refresh).
        const double tick = rv::bench::averageMs([&] { form.Timer1_Timer(); });
        QElapsedTimer t;
        double check = 0;
        for (int i = 0; i < kRounds; ++i) {
            while (form.tickCount() < 29)
                form.Timer1_Timer();
            t.restart();
            form.Timer1_Timer();
            check += t.nsecsElapsed() / 1e6;
        }
        form.Timer1().stop();
        cn.clearTrace();
        fillHistory(cn);
        const double withHistory = rv::bench::medianMs([&] { form.QryData(); }, 61);
        cn.clearTrace();
        std::printf("%-8s %14.2f %14.2f %8.2f %16.3f %16.2f %20.2f %10.2f\n", kind.c_str(), refresh, floor,
                    floor > 0 ? refresh / floor : 0.0, tick, check / kRounds, withHistory,
                    refresh > 0 ? withHistory / refresh : 0.0);
        return true;
    });
}
