// What the benchmarks share: the offscreen application they run in, the loop over the databases
// (SQLite always, PostgreSQL when RV_TEST_PG names a server), the timing of a repeated call and
// the filling of TblBook. Header only: every bench_*.cpp beside it is a program of its own.
#pragma once
#include "booking/booking_row.h"
#include "data/suite_db.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace rv::bench {

// A widget application on the offscreen platform unless the caller chose one, with the dialogs
// answered by the tests' fakes so nothing waits for a person.
class App {
public:
    App(int &argc, char **argv) : m_app((offscreenByDefault(), argc), argv)
    {
        rv::test::FakeDialogs::installGlobal();
    }
    QApplication &app() { return m_app; }

private:
    static void offscreenByDefault()
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication m_app;
};

// Runs body(kind, db) on a fresh suite database of each kind, the suite's connection
// (rv::data::gCN()) pointing at it. A body that returns false (it said why on stderr) ends the
// loop; the result is main's exit code.
template <class Body>
int forEachDatabase(Body &&body)
{
    for (const std::string &kind : rv::test::DatabaseKinds()) {
        rv::test::SuiteDb db(kind);
        if constexpr (std::is_same_v<decltype(body(kind, db)), bool>) {
            if (!body(kind, db))
                return 1;
        } else {
            body(kind, db);
        }
        std::fflush(stdout);
    }
    return 0;
}

// Milliseconds per call of f, over rounds calls.
template <class F>
double averageMs(F &&f, int rounds = 20)
{
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < rounds; ++i)
        f();
    return t.nsecsElapsed() / 1e6 / rounds;
}

// The middle of the figures (0 for none).
inline double median(std::vector<double> figures)
{
    std::sort(figures.begin(), figures.end());
    return figures.empty() ? 0.0 : figures[figures.size() / 2];
}

// Milliseconds of one call of f, the median of rounds calls: a loaded machine's stalls fall on
// single calls and do not move it.
template <class F>
double medianMs(F &&f, int rounds = 20)
{
    std::vector<double> ms;
    ms.reserve(rounds);
    QElapsedTimer t;
    for (int i = 0; i < rounds; ++i) {
        t.restart();
        f();
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    return median(std::move(ms));
}

// Medians of two calls measured turn about, rounds times: a program's step beside the floor it
// stands on, both met by the same load of the machine.
template <class F, class G>
std::pair<double, double> pairedMedianMs(F &&f, G &&g, int rounds = 41)
{
    std::vector<double> a, b;
    a.reserve(rounds);
    b.reserve(rounds);
    QElapsedTimer t;
    for (int i = 0; i < rounds; ++i) {
        t.restart();
        f();
        a.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        g();
        b.push_back(t.nsecsElapsed() / 1e6);
    }
    return {median(std::move(a)), median(std::move(b))};
}

// count bookings written through ADD_TblBook in one transaction, as the program writes them;
// shape(i, record) fills booking i.
template <class Shape>
void addBookings(rv::data::Connection &cn, int count, Shape &&shape)
{
    rv::data::Transaction tx(cn);
    for (int i = 0; i < count; ++i) {
        rv::booking::TblBookRecord r;
        shape(i, r);
        rv::booking::ADD_TblBook(r, cn);
    }
    tx.commit();
}

// Many days of rows in one transaction, one multi-row statement per day (rowsOfDay(d) gives the
// "(...)" value lists of day d).
template <class RowsOfDay>
void insertDays(rv::data::Connection &cn, const QString &table, const QString &columns, int days,
                RowsOfDay &&rowsOfDay)
{
    {
        rv::data::Transaction tx(cn);
        for (int d = 0; d < days; ++d) {
            const QStringList rows = rowsOfDay(d);
            cn.Execute(QStringLiteral("Insert Into ") + table + QStringLiteral(" (") + columns
                       + QStringLiteral(") Values ") + rows.join(QStringLiteral(", ")));
        }
        tx.commit();
    }
}

// Fresh planner statistics after a bulk fill, as a year of business would have given them.
inline void analyzeBookings(rv::data::Connection &cn)
{
    cn.Execute(cn.dialect().isPostgres() ? QStringLiteral("ANALYZE tblbook") : QStringLiteral("ANALYZE"));
}

} // namespace rv::bench
