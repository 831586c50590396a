// The booking search over years of bookings, as a restaurant's database holds them after years
// of service: 400 TblBook rows a day (200 bookings of two tables, a few cancelled on the list),
// written as another program writes them (plain INSERTs, on SQLite in both date forms), and the
// history RV keeps of them (a new row and a change per row, a removed row per booking the board
// cancelled). Then the first start over those rows (RV's objects made over a full table) with a
// POS writer beside it, and each kind of text timed through the search (p50/p99) beside the raw
// statements it runs (the floor: the same SQL read into record sets). SQLite always; PostgreSQL
// when RV_TEST_PG names a server.
//   bench_booking_search [--years N] [--rounds N]    (default 1 year; 20 years on demand)
#include "bench_util.h"
#include "booking/booking_search.h"
#include "schema/search.h"

#include <QCommandLineParser>
#include <QElapsedTimer>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

constexpr int kRowsPerDay = 400;
constexpr int kDaysAhead = 60;
const QDate kToday(2026, 3, 5);

// A 16-bit mix of the row number, one multiplier per salt so the mixes do not move together, in
// SQL both engines compute alike.
QString mix(const QString &i, int salt)
{
    static const char *const multipliers[] = {"2654435761", "2246822519", "3266489917",
                                              "668265263",  "374761393",  "1597334677"};
    return QStringLiteral("((((%1) * %2 + %3) %% 4294967296) / 65536)")
        .arg(i, QLatin1String(multipliers[salt % 6]))
        .arg(salt * 40503)
        .replace(QStringLiteral("%%"), QStringLiteral("%"));
}

QString nameSql(bool pg, const QString &b)
{
    const QString cast = pg ? QStringLiteral("::int") : QString();
    const QString surnames = QStringLiteral("'陳林黃張李王吳劉蔡楊許鄭謝郭洪曾邱廖賴周'");
    const QString given = QStringLiteral("'志明家豪俊傑建宏淑芬美玲雅婷怡君宗翰冠宇承恩'");
    return QStringLiteral(
               "substr(%1, ((%2 %% 20) + 1)%6, 1) || substr(%3, ((%4 %% 16) + 1)%6, 1) || substr(%3, ((%5 %% 16) + 1)%6, 1)")
        .arg(surnames, mix(b, 1), given, mix(b, 2), mix(b, 3), cast)
        .replace(QStringLiteral("%%"), QStringLiteral("%"));
}

// The number as text of n digits, zeros in front.
QString padded(bool pg, const QString &number, int n)
{
    return pg ? QStringLiteral("lpad((%1)::text, %2, '0')").arg(number).arg(n)
              : QStringLiteral("substr('000000' || (%1), -%2)").arg(number).arg(n);
}

QString telSql(bool pg, const QString &b)
{
    return QStringLiteral("'09' || ") + padded(pg, mix(b, 4) + QStringLiteral(" % 100"), 2)
           + QStringLiteral(" || '-' || ") + padded(pg, mix(b, 5) + QStringLiteral(" % 1000000"), 6);
}

// Writes `days` days of rows ending kDaysAhead after today, in one statement each engine
// generates itself (a recursive CTE, generate_series), and the history of them.
void fill(rv::data::Connection &cn, int days)
{
    const bool pg = cn.dialect().isPostgres();
    const QDate first = kToday.addDays(kDaysAhead - days);
    const long long rows = static_cast<long long>(days) * kRowsPerDay;
    // i: the row; d: its day; k: its place in the day; b: its booking (two rows each).
    const QString numbers = pg ? QStringLiteral("From generate_series(0::bigint, %1) As n(i)").arg(rows - 1)
                               : QStringLiteral("From n");
    const QString with = pg ? QString()
                            : QStringLiteral(
                                  "With Recursive n(i) As (Select 0 Union All Select i + 1 From n Where i < %1) ")
                                  .arg(rows - 1);
    const QString d = QStringLiteral("(i / %1)").arg(kRowsPerDay), k = QStringLiteral("(i % %1)").arg(kRowsPerDay);
    const QString b = QStringLiteral("(i / 2)");
    const QString startText = first.toString(QStringLiteral("yyyy-MM-dd"));
    // The day's text: SQLite stores what the writing program wrote, "/" mostly and "-" on every
    // fifth day; PostgreSQL a timestamp.
    const QString day =
        pg ? QStringLiteral("(date '%1' + %2::int)").arg(startText, d)
           : QStringLiteral(
                 "strftime(CASE WHEN %2 %% 5 = 3 THEN '%%Y-%%m-%%d 00:00:00' ELSE '%%Y/%%m/%%d 00:00:00' END, '%1', '+' || %2 || ' days')")
                 .arg(startText, d)
                 .replace(QStringLiteral("%%"), QStringLiteral("%"));
    const QString compact = pg ? QStringLiteral("to_char(date '%1' + %2::int, 'YYYYMMDD')").arg(startText, d)
                               : QStringLiteral("strftime('%Y%m%d', '%1', '+' || %2 || ' days')").arg(startText, d);
    const QString bookNo = compact + QStringLiteral(" || '-' || ") + padded(pg, k + QStringLiteral(" / 2"), 3);
    const int past = days - kDaysAhead;
    const QString status = QStringLiteral("CASE WHEN %1 %% 80 < 2 THEN '取消' WHEN %2 < %3 THEN '3' ELSE '1' END")
                               .arg(k, d)
                               .arg(past)
                               .replace(QStringLiteral("%%"), QStringLiteral("%"));
    QElapsedTimer t;
    t.start();
    {
        rv::data::Transaction tx(cn);
        cn.Execute(
            QStringLiteral("Insert Into TblBook (OPDate, BookNo, AreaNo, TblNo, TblName, BookTerm, BookTime, Status, "
                           "CustName, Tel, BookCust) ")
            + with
            + QStringLiteral(
                  "Select %1, %2, %3 %% 4 + 1, %3 / 4 + 1, 'T' || (%3 / 4 + 1), CASE WHEN %3 %% 3 = 0 THEN '1' ELSE '2' END, "
                  "CASE WHEN %3 %% 3 = 0 THEN '12:00' ELSE '18:30' END, %4, %5, %6, 4 ")
                  .arg(day, bookNo, k, status, nameSql(pg, b), telSql(pg, b))
                  .replace(QStringLiteral("%%"), QStringLiteral("%"))
            + numbers);
        tx.commit();
    }
    std::printf("%-8s wrote %lld TblBook rows in %.1f s\n", pg ? "pg" : "sqlite", rows, t.nsecsElapsed() / 1e9);
    std::fflush(stdout);
}

// The history of the rows: a new row and a change each, and for one booking in 25 the removed
// rows of a booking the board cancelled (no longer in TblBook).
void fillHistory(rv::data::Connection &cn, int days)
{
    const bool pg = cn.dialect().isPostgres();
    QElapsedTimer t;
    t.start();
    rv::data::Transaction tx(cn);
    if (pg) {
        cn.Execute(
            QStringLiteral("Insert Into rv_bookhist (bookno, opdate, bookterm, tblname, changedat, kind, op, changes) "
                           "Select bookno, opdate, bookterm, tblname, opdate, '訂位', 'I', '' From tblbook"));
        cn.Execute(
            QStringLiteral("Insert Into rv_bookhist (bookno, opdate, bookterm, tblname, changedat, kind, op, changes) "
                           "Select bookno, opdate, bookterm, tblname, opdate, '修改', 'U', '狀態 1 → 3' From tblbook"));
        cn.Execute(QStringLiteral(
            "Insert Into rv_bookhist (bookno, opdate, bookterm, tblname, changedat, kind, op, custname, tel, booktime, bookcust) "
            "Select 'C' || substr(bookno, 2), opdate, bookterm, tblname, opdate, '取消', 'D', custname || '消', tel, booktime, '4' "
            "From tblbook Where rno % 50 < 2"));
    } else {
        cn.Execute(QStringLiteral("Insert Into rv_bookhist (BookNo, OPDate, BookTerm, TblName, ChangedAt, Kind, Op) "
                                  "Select BookNo, OPDate, BookTerm, TblName, OPDate, '訂位', 'I' From TblBook"));
        cn.Execute(QStringLiteral(
            "Insert Into rv_bookhist (BookNo, OPDate, BookTerm, TblName, ChangedAt, Kind, Op, O_Status, N_Status) "
            "Select BookNo, OPDate, BookTerm, TblName, OPDate, '修改', 'U', '1', '3' From TblBook"));
        cn.Execute(QStringLiteral(
            "Insert Into rv_bookhist (BookNo, OPDate, BookTerm, TblName, ChangedAt, Kind, Op, O_CustName, O_Tel, O_BookTime, O_BookCust) "
            "Select 'C' || substr(BookNo, 2), OPDate, BookTerm, TblName, OPDate, '取消', 'D', CustName || '消', Tel, BookTime, '4' "
            "From TblBook Where RNo % 50 < 2"));
    }
    tx.commit();
    // The start that made the cancelled bookings' full-text table fills it; the searches read
    // what comes after.
    rv::schema::CatchUpRemovedSearch(cn, true);
    rv::bench::analyzeBookings(cn);
    if (pg)
        cn.Execute(QStringLiteral("ANALYZE rv_bookhist"));
    const QString n = cn.Open(QStringLiteral("Select count(*) From rv_bookhist")).value(0);
    std::printf("%-8s wrote %s history rows (%d days) in %.1f s\n", pg ? "pg" : "sqlite", qPrintable(n), days,
                t.nsecsElapsed() / 1e9);
    std::fflush(stdout);
}

// A POS writing one booking row at a time beside RV's first start, as another program would:
// its own connection, a short wait for locks (1 s), no retry. Counts what failed and the longest
// statement.
class Writer {
public:
    explicit Writer(const rv::data::Connection::Target &target)
        : m_thread([this, target] {
              rv::data::Connection cn;
              cn.openLike(target);
              cn.Execute(cn.dialect().isPostgres() ? QStringLiteral("SET lock_timeout = '1s'")
                                                   : QStringLiteral("PRAGMA busy_timeout = 1000"));
              QElapsedTimer t;
              for (int i = 0; !m_stop; ++i) {
                  t.restart();
                  try {
                      cn.Execute(
                          QStringLiteral("Update TblBook Set Remark = 'w%1' Where RNo = %2").arg(i).arg(i % 5000 + 1));
                  } catch (...) {
                      ++m_failed;
                  }
                  m_longestUs = std::max<long long>(m_longestUs, t.nsecsElapsed() / 1000);
                  ++m_statements;
                  std::this_thread::sleep_for(std::chrono::milliseconds(5));
              }
          })
    {}
    ~Writer() { stop(); }
    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    int statements() const { return m_statements; }
    int failed() const { return m_failed; }
    double longestMs() const { return m_longestUs / 1000.0; }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_statements{0}, m_failed{0};
    std::atomic<long long> m_longestUs{0};
    std::thread m_thread;
};

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

struct Kind {
    const char *label;
    QStringList texts;
    bool cancelled = false;
};

} // namespace

int main(int argc, char **argv)
{
    rv::bench::App app(argc, argv);
    QCommandLineParser args;
    args.addOption({QStringLiteral("years"), QStringLiteral("Years of bookings (default 1)."), QStringLiteral("N"),
                    QStringLiteral("1")});
    args.addOption({QStringLiteral("rounds"), QStringLiteral("Searches per text (default 10)."), QStringLiteral("N"),
                    QStringLiteral("10")});
    args.addOption({QStringLiteral("plans"), QStringLiteral("Print each kind's query plans.")});
    args.addOption(
        {QStringLiteral("db"), QStringLiteral("Only this database (sqlite or pg)."), QStringLiteral("KIND")});
    args.process(app.app());
    const bool plans = args.isSet(QStringLiteral("plans"));
    const int years = std::max(1, args.value(QStringLiteral("years")).toInt());
    const int rounds = std::max(1, args.value(QStringLiteral("rounds")).toInt());
    const int days = years * 365;

    return rv::bench::forEachDatabase([&](const std::string &kind, rv::test::SuiteDb &) {
        if (args.isSet(QStringLiteral("db")) && args.value(QStringLiteral("db")).toStdString() != kind)
            return;
        auto &cn = rv::data::gCN();
        fill(cn, days);
        // The first start over rows RV's objects never saw, a POS writing beside it.
        {
            Writer pos(cn.target());
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            QElapsedTimer t;
            t.start();
            rv::booking::UpdateDB(cn);
            const double startS = t.nsecsElapsed() / 1e9;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            pos.stop();
            std::printf("%-8s first start %.1f s; POS writer beside it: %d statements, %d failed, longest %.0f ms\n",
                        kind.c_str(), startS, pos.statements(), pos.failed(), pos.longestMs());
        }
        fillHistory(cn, days);
        const QString rows = cn.Open(QStringLiteral("Select count(*) From TblBook")).value(0);

        // Telephone ends and booking numbers that exist, taken from the data across its years
        // (rows that are no list cancel, which the search leaves out).
        QStringList tels, numbers, names;
        for (int i = 0; i < 10; ++i) {
            auto rs = cn.Open(QStringLiteral("Select Tel, BookNo, CustName From TblBook Where RNo = %1")
                                  .arg(7 + static_cast<long long>(i) * (rows.toLongLong() / 10)));
            tels << rs.value(0).right(4);
            numbers << rs.value(1);
            names << rs.value(2);
        }
        const Kind kinds[] = {
            {"1-2 chars, no match",
             {QStringLiteral("ㄅ"), QStringLiteral("zq"), QStringLiteral("x"), QStringLiteral("ㄆㄇ"),
              QStringLiteral("囧")}},
            {"surname", {QStringLiteral("陳"), QStringLiteral("林"), QStringLiteral("王")}},
            {"full name", names},
            {"telephone end", tels},
            {"booking number", numbers},
            {"含已取消 name", names, true},
            {"含已取消 no match", {QStringLiteral("zq"), QStringLiteral("無此人"), QStringLiteral("ㄅ")}, true},
        };
        std::printf("%-8s %8s %-22s %6s %10s %10s %10s %10s  %s\n", "database", "rows", "kind", "hits", "p50 (ms)",
                    "p99 (ms)", "raw p50", "raw p99", "slowest text");
        for (const Kind &k : kinds) {
            std::vector<double> search, raw;
            qsizetype hits = 0;
            QString slowest;
            double slowestMs = 0;
            for (const QString &text : k.texts) {
                cn.clearTrace();
                hits += rv::booking::FindBookings(cn, text, kToday, k.cancelled).hits.size();
                const QStringList statements = cn.trace();
                if (plans && text == k.texts.first())
                    for (const QString &st : statements) {
                        if (!(st.startsWith(QLatin1String("Select"), Qt::CaseInsensitive)
                              || st.startsWith(QLatin1Char('(')))
                            || st.contains(QLatin1String("sqlite_master")))
                            continue;
                        std::printf("-- %s\n%s\n", k.label, qPrintable(st));
                        auto plan = cn.Open((cn.dialect().isPostgres() ? QStringLiteral("EXPLAIN ANALYZE ")
                                                                       : QStringLiteral("EXPLAIN QUERY PLAN "))
                                            + st);
                        for (; !plan.eof(); plan.moveNext())
                            std::printf("   %s\n",
                                        qPrintable(cn.dialect().isPostgres() ? plan.value(0) : plan.value(3)));
                    }
                QElapsedTimer t;
                for (int r = 0; r < rounds; ++r) {
                    t.restart();
                    rv::booking::FindBookings(cn, text, kToday, k.cancelled);
                    search.push_back(t.nsecsElapsed() / 1e6);
                    if (search.back() > slowestMs) {
                        slowestMs = search.back();
                        slowest = text;
                    }
                    t.restart();
                    for (const QString &s : statements)
                        if (s.startsWith(QLatin1String("Select"), Qt::CaseInsensitive)
                            || s.startsWith(QLatin1Char('(')))
                            cn.Open(s);
                    raw.push_back(t.nsecsElapsed() / 1e6);
                }
            }
            std::printf("%-8s %8s %-22s %6lld %10.2f %10.2f %10.2f %10.2f  %s\n", kind.c_str(), qPrintable(rows),
                        k.label, static_cast<long long>(hits / std::max<qsizetype>(1, k.texts.size())),
                        percentile(search, 0.5), percentile(search, 0.99), percentile(raw, 0.5), percentile(raw, 0.99),
                        qPrintable(slowest));
            std::fflush(stdout);
        }
    });
}
