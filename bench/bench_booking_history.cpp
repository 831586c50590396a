// The cost of the booking history: the same writes (booking a table, changing its table and
// status, cancelling it) with the history triggers in place and without them; then the board's
// day query over a year of bookings with and without 200,000 history rows beside them.
// SQLite always; PostgreSQL when RV_TEST_PG names a server.
#include "bench_util.h"

#include "booking/booking_history.h"
#include "app/text_helpers.h"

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

    std::printf("%-8s %18s %18s %8s %16s %16s\n", "database", "write, hist (ms)", "write, none (ms)", "ratio",
                "day query (ms)", "+200k hist (ms)");
    return rv::bench::forEachDatabase([](const std::string &kind, rv::test::SuiteDb &) {
        auto &cn = rv::data::gCN();
        rv::booking::UpdateDB(cn);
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
        std::printf("%-8s %18.3f %18.3f %8.2f %16.2f %16.2f\n", kind.c_str(), with, without,
                    without > 0 ? with / without : 0.0, before, after);
    });
}
