// Time to take 1000 booking numbers, beside 1000 "SELECT 1" round trips on the same connection
// (the floor any statement pays). SQLite always; PostgreSQL when RV_TEST_PG names a server.
#include "bench_util.h"

#include "data/params.h"

#include <cstdio>

int main(int argc, char **argv)
{
    rv::bench::App app(argc, argv);
    constexpr int kRounds = 1000;

    std::printf("%-8s %18s %18s %8s\n", "database", "1000 numbers (ms)", "1000 SELECT 1 (ms)", "ratio");
    return rv::bench::forEachDatabase([&](const std::string &kind, rv::test::SuiteDb &) {
        auto &cn = rv::data::gCN();
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < kRounds; ++i) {
            long long n = 0;
            QString text;
            if (!rv::data::getXXNo(QStringLiteral("RV"), QStringLiteral("20240305"), n, text)) {
                std::fprintf(stderr, "%s: numbering failed: %s\n", kind.c_str(), rv::app::G().gvMsg.toUtf8().constData());
                return false;
            }
        }
        const double numbers = t.nsecsElapsed() / 1e6;
        t.restart();
        for (int i = 0; i < kRounds; ++i)
            cn.Open(QStringLiteral("SELECT 1"));
        const double floor = t.nsecsElapsed() / 1e6;
        cn.clearTrace();
        std::printf("%-8s %18.1f %18.1f %8.1f\n", kind.c_str(), numbers, floor, floor > 0 ? numbers / floor : 0.0);
        return true;
    });
}
