// Loading the booking list ("查詢") for a date with 500 bookings, beside its raw query (the
// floor: the same statement read into a record set). SQLite always; PostgreSQL when RV_TEST_PG
// names a server.
#include "bench_util.h"

#include "app/text_helpers.h"
#include "booking/list_tab.h"
#include "widgets/grid.h"

#include <QLineEdit>

#include <cstdio>

namespace {

// Rows written for each of the two dates, so the table holds 1000 and the load should pick out
// half of them.
constexpr int kBookings = 500;
constexpr int kRounds = 20;
const QString kDate = QStringLiteral("2026/03/05");

void fill(rv::data::Connection &cn)
{
    rv::bench::addBookings(cn, kBookings, [](int i, rv::booking::TblBookRecord &r) {
        r.OPDate = kDate;
        // The number is padded to three digits (7 gives 20260305-007) so that text order is number
        // order. From 1000 rows on it would not be: "-1000" sorts before "-101".
        r.BookNo = QStringLiteral("20260305-%1").arg(i, 3, 10, QLatin1Char('0'));
        // Terms alternate, even rows 1 and odd rows 2, so the order by term and then number
        // differs from the order of insertion.
        r.BookTerm = QString::number(i % 2 + 1);
        r.BookTime = QStringLiteral("18:30");
        r.Status = QStringLiteral("預定");
        r.CustName = QStringLiteral("客人%1").arg(i);
        r.Tel = QStringLiteral("09%1").arg(i, 8, 10, QLatin1Char('0'));
        r.BookCust = QStringLiteral("4");
        r.CustTotal = QStringLiteral("1");
        r.CustMark = QStringLiteral("一般訂位");
        r.CFlag = QStringLiteral("BYICR");
        r.SalesRep = QStringLiteral("U01");
        r.AreaNo = QStringLiteral("0");
        r.TblNo = QStringLiteral("0");
    });
    // Another day's rows the query must pass over.
    rv::bench::addBookings(cn, kBookings, [](int i, rv::booking::TblBookRecord &r) {
        r.OPDate = QStringLiteral("2026/03/06");
        r.BookNo = QStringLiteral("20260306-%1").arg(i, 3, 10, QLatin1Char('0'));
        r.BookTerm = QStringLiteral("2");
        r.CustName = QStringLiteral("明日%1").arg(i);
    });
}

} // namespace

int main(int argc, char **argv)
{
    rv::bench::App app(argc, argv);

    std::printf("%-8s %8s %16s %14s %8s\n", "database", "rows", "list load (ms)", "query (ms)", "ratio");
    return rv::bench::forEachDatabase([](const std::string &kind, rv::test::SuiteDb &) {
        auto &cn = rv::data::gCN();
        rv::booking::UpdateDB(cn);
        fill(cn);

        rv::booking::ListTab list;
        list.resize(1000, 700);
        list.show();
        list.InitList(kDate, QString());
        // Less one for the heading row. Printed beside the times, the count shows how much a load
        // really brought in.
        const int rows = list.fgList().Rows() - 1;
        const double load = rv::bench::averageMs([&] { list.cmdQuery_Click(); }, kRounds);
        // Written out here, not taken from the connection's trace, so it has to be kept equal to
        // the list's own query or the ratio compares different work.
        const QString sql = QStringLiteral("Select * from  TblBook ") + QStringLiteral(" where opdate = ")
                            + rv::app::QuotDate(kDate) + QStringLiteral(" order by opdate , bookterm , bookno  ");
        const double floor = rv::bench::averageMs([&] { cn.Open(sql); }, kRounds);
        cn.clearTrace();
        // The ratio is load over floor: 6 ms over 2 ms prints 3.00, and a floor of zero prints
        // 0.00 instead of dividing.
        std::printf("%-8s %8d %16.2f %14.2f %8.2f\n", kind.c_str(), rows, load, floor, floor > 0 ? load / floor : 0.0);
    });
}
