// The booking search over a year of bookings (200,000 TblBook rows): a name fragment, the last
// four digits of a telephone number and a booking number, each timed through the search
// function and beside it the raw statements it runs (the floor: the same SQL read into record
// sets). SQLite always; PostgreSQL when RV_TEST_PG names a server.
#include "bench_util.h"

#include "booking/booking_search.h"

#include <cstdio>

namespace {

constexpr int kDays = 400;
constexpr int kPerDay = 500;
constexpr int kRounds = 20;
const QDate kToday(2026, 3, 5);

const char16_t kSurnames[] = u"陳林黃張李王吳劉蔡楊許鄭謝郭洪曾邱廖賴周";
const char16_t kGiven[] = u"志明家豪俊傑建宏淑芬美玲雅婷怡君宗翰冠宇承恩";

// 400 days (300 behind today, 100 ahead) of 500 booking rows, written 500 rows per statement;
// names and numbers from a fixed sequence so every run searches the same data.
void fill(rv::data::Connection &cn)
{
    quint32 seed = 12345;
    auto next = [&seed] { seed = seed * 1103515245u + 12345u; return (seed >> 8) & 0xffffff; };
    const QString columns = QStringLiteral("OPDate, BookNo, AreaNo, TblNo, TblName, BookTerm, BookTime, Status, "
                                           "CustName, Tel, BookCust");
    rv::bench::insertDays(cn, QStringLiteral("TblBook"), columns, kDays, [&](int d) {
        const QDate day = kToday.addDays(d - 300);
        const QString date = day.toString(QStringLiteral("yyyy/MM/dd 00:00:00"));
        QStringList rows;
        for (int i = 0; i < kPerDay; ++i) {
            const QString name = QString(QChar(kSurnames[next() % (std::size(kSurnames) - 1)])) + QChar(kGiven[next() % (std::size(kGiven) - 1)])
                                 + QChar(kGiven[next() % (std::size(kGiven) - 1)]);
            const QString tel = QStringLiteral("09%1-%2").arg(next() % 100, 2, 10, QLatin1Char('0'))
                                    .arg(next() % 1000000, 6, 10, QLatin1Char('0'));
            const char *status = i % 40 == 0 ? "取消" : (d < 300 ? "3" : "1");
            rows << QStringLiteral("('%1', '%2%3', %4, %5, 'T%5', '%6', '18:30', '%7', '%8', '%9', 4)")
                        .arg(date, day.toString(QStringLiteral("yyyyMMdd")))
                        .arg(i, 3, 10, QLatin1Char('0'))
                        .arg(i % 4 + 1).arg(i / 4 + 1).arg(i % 2 + 1)
                        .arg(QString::fromUtf8(status), name, tel);
        }
        return rows;
    });
    rv::bench::analyzeBookings(cn);
}

} // namespace

int main(int argc, char **argv)
{
    rv::bench::App app(argc, argv);

    std::printf("%-8s %8s %-22s %6s %12s %12s %8s\n", "database", "rows", "typed", "hits", "search (ms)",
                "query (ms)", "ratio");
    return rv::bench::forEachDatabase([](const std::string &kind, rv::test::SuiteDb &) {
        auto &cn = rv::data::gCN();
        fill(cn);
        rv::booking::UpdateDB(cn);   // builds the index over the rows already there, as at an upgrade
        const QString rows = cn.Open(QStringLiteral("Select count(*) From TblBook")).value(0);
        // A telephone number and a booking number that exist, taken from the data.
        auto sample = cn.Open(QStringLiteral("Select Tel, BookNo From TblBook Where RNo = 123457"));
        const QString typed[] = {QStringLiteral("陳"), QStringLiteral("志明"), QStringLiteral("陳志明"),
                                 sample.value(0).right(4), sample.value(1)};
        for (const QString &t : typed) {
            rv::booking::BookingSearch found;
            cn.clearTrace();
            found = rv::booking::FindBookings(cn, t, kToday);
            const QStringList statements = cn.trace();
            const double search = rv::bench::averageMs([&] { found = rv::booking::FindBookings(cn, t, kToday); }, kRounds);
            const double raw = rv::bench::averageMs([&] {
                for (const QString &s : statements)
                    if (s.startsWith(QLatin1String("Select"), Qt::CaseInsensitive))
                        cn.Open(s);
            }, kRounds);
            std::printf("%-8s %8s %-22s %5lld%s %12.2f %12.2f %8.2f\n", kind.c_str(), qPrintable(rows),
                        qPrintable(t), static_cast<long long>(found.hits.size()), found.more ? "+" : " ", search,
                        raw, raw > 0 ? search / raw : 0.0);
        }
    });
}
