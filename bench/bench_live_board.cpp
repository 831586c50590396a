// The live board, side by side per database: how long a booking written by another process takes
// to show on a running board (against the 30-second check, whose wait is 15 s on average and up to
// 30 s), what a quiet tick costs (statements run, CPU of an idle board per minute), and how many
// refreshes a burst of changes gives. SQLite always; PostgreSQL when RV_TEST_PG names a server.
//
//   build/bench/bench_live_board [--seconds-idle N]
// The writer process is this program again: bench_live_board --write <connection> <no>.
#include "bench_util.h"

#include "board/fm_rv.h"
#include "widgets/grid.h"
#include "data/suite_connection.h"
#include "support/fake_date_picker.h"

#include <QDateTime>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const QString kDate = QStringLiteral("2026/03/05");
constexpr int kSamples = 8;

double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The other workstation: one booking, then the moment of its commit on stdout.
int writer(const QString &cs, const QString &no)
{
    rv::data::Connection cn;
    if (!rv::data::ConnectADO(cs, cn))
        return 2;
    rv::data::SetDBType(&cn, cs);
    rv::booking::TblBookRecord r;
    r.OPDate = kDate;
    r.BookNo = QStringLiteral("LAT-") + no;
    r.AreaNo = QStringLiteral("1");
    r.TblNo = no;
    r.TblName = QStringLiteral("T") + no;
    r.BookTerm = QStringLiteral("2");
    r.BookTime = QStringLiteral("19:00");
    r.Status = QStringLiteral("1");
    r.CustName = QStringLiteral("遠端") + no;
    r.BookCust = QStringLiteral("2");
    if (!rv::booking::ADD_TblBook(r, cn))
        return 3;
    std::printf("%lld\n", static_cast<long long>(QDateTime::currentMSecsSinceEpoch()));
    return 0;
}

int rowOf(rv::board::FmRV &f, const QString &tbl)
{
    auto &g = f.fgListTbl(0);
    for (int r = 1; r < g.Rows(); ++r)
        if (g.TextMatrix(r, rv::board::FmRV::ColTblName) == tbl)
            return r;
    return -1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 4 && QByteArray(argv[1]) == "--write") {
        QCoreApplication app(argc, argv);
        return writer(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    rv::bench::App app(argc, argv);
    int idleSeconds = 10;
    for (int i = 1; i + 1 < argc; ++i)
        if (QByteArray(argv[i]) == "--seconds-idle")
            idleSeconds = std::max(2, QByteArray(argv[i + 1]).toInt());

    std::printf("%-8s %12s %12s %14s %16s %12s %14s %14s\n", "database", "latency avg", "latency max",
                "30 s check avg", "stmts/quiet tick", "stmts/idle s", "idle CPU ms/min", "burst 50: refr");
    return rv::bench::forEachDatabase([&](const std::string &kind, rv::test::SuiteDb &db) {
        auto &cn = rv::data::gCN();
        rv::app::G().gsOPDate = QStringLiteral("2026/03/04");   // no overdue updates in the check
        rv::booking::UpdateDB(cn);
        cn.Execute(QStringLiteral("Insert Into xxCODE (CodeType, Code, Dscp) Values ('RVTerm', '2', '晚餐')"));
        cn.Execute(QStringLiteral("Insert Into TblArea (AreaNo, AreaName) Values (1, '大廳')"));
        for (int t = 1; t <= 60; ++t)
            cn.Execute(QStringLiteral("Insert Into TblInfo (AreaNo, TblNo, TblName, TblSeat, Remark, SeqCount) "
                                      "Values (1, %1, 'T%1', 4, '', 0)").arg(t));

        rv::board::FmRV form;
        rv::test::FakeDatePickers::instance().choosePeriod(kDate, QStringLiteral("2"), QStringLiteral("晚餐"), false);
        if (!form.Form_Load()) {
            std::fprintf(stderr, "%s: the board did not start\n", kind.c_str());
            return false;
        }
        form.Timer1().start(1000);

        // Change latency: a writer process books table n; the board runs its own timer.
        std::vector<double> lat;
        for (int n = 1; n <= kSamples; ++n) {
            QProcess p;
            p.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--write"), db.connString(), QString::number(n)});
            p.waitForFinished(30000);
            const qint64 committed = QByteArray(p.readAllStandardOutput()).trimmed().toLongLong();
            if (p.exitCode() != 0 || committed == 0) {
                std::fprintf(stderr, "%s: writer failed\n", kind.c_str());
                return false;
            }
            const int r = rowOf(form, QStringLiteral("T%1").arg(n));
            if (!QTest::qWaitFor([&] { return !form.fgListTbl(0).TextMatrix(r, rv::board::FmRV::ColName).isEmpty(); },
                                 40000)) {
                std::fprintf(stderr, "%s: the booking never reached the board\n", kind.c_str());
                return false;
            }
            lat.push_back((QDateTime::currentMSecsSinceEpoch() - committed) / 1000.0);
            QTest::qWait(137 * n % 900);   // spread the writes over the tick
        }
        double sum = 0;
        for (double v : lat)
            sum += v;

        // Quiet cost: statements of ticks 1..29 and CPU of the idle board.
        form.Timer1().stop();
        while (form.tickCount() != 0)
            form.Timer1_Timer();
        cn.clearTrace();
        for (int i = 0; i < 20; ++i)
            form.Timer1_Timer();
        const double perTick = cn.trace().size() / 20.0;
        form.Timer1().start(1000);
        cn.clearTrace();
        const double cpu0 = cpuSeconds();
        QTest::qWait(idleSeconds * 1000);
        const double idleCpu = (cpuSeconds() - cpu0) * 1000.0 * 60.0 / idleSeconds;
        const double perIdleSecond = cn.trace().size() / static_cast<double>(idleSeconds);

        // A burst of 50 changes from another connection.
        rv::data::Connection other;
        rv::data::ConnectADO(db.connString(), other);
        rv::data::SetDBType(&other, db.connString());
        QTest::qWait(400);
        const int before = form.liveRefreshCount();
        for (int i = 0; i < 50; ++i) {
            other.Execute(QStringLiteral("Update TblBook Set CustName = 'B%1' Where BookNo = 'LAT-1'").arg(i));
            QCoreApplication::processEvents();
        }
        QTest::qWait(1500);
        const int burst = form.liveRefreshCount() - before;
        other.close();
        form.Timer1().stop();

        std::printf("%-8s %11.3fs %11.3fs %13.1fs %16.1f %12.1f %14.1f %14d\n", kind.c_str(), sum / lat.size(),
                    *std::max_element(lat.begin(), lat.end()), 15.0, perTick, perIdleSecond, idleCpu, burst);
        return true;
    });
}
