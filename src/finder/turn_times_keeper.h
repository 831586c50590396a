#pragma once
#include "finder/turn_times.h"

#include <QDate>
#include <QDateTime>
#include <QObject>

#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace rv::data {
class Connection;
} // namespace rv::data

namespace rv::finder {

// A board's turn times, asked for at every tick of its clock. On the board's connection only the
// cached table is read, once a day; when its figures are older than today they are recomputed
// (a year of history): at start-up on the board's connection, later on a thread and connection
// of their own, so neither the clock's tick nor the board's connection waits for them, and the
// board's figures change when they are there.
// A read or recompute that failed is tried again after kRetrySeconds, not the next day.
class TurnTimesKeeper final : public QObject {
public:
    static constexpr int kRetrySeconds = 30;

    explicit TurnTimesKeeper(QObject *parent = nullptr) : QObject(parent)
    {
        setObjectName(QStringLiteral("turnTimes"));
    }
    ~TurnTimesKeeper() override;
    TurnTimesKeeper(const TurnTimesKeeper &) = delete;
    TurnTimesKeeper &operator=(const TurnTimesKeeper &) = delete;

    // The figures for `today`, as far as they are known now; reads or starts what is due.
    const TurnTimes &current(data::Connection &board, const QDate &today);
    // Whether a recompute is out (until its outcome is taken in on the board's thread).
    bool recomputing() const;

    // Tests: runs on the recompute's thread and connection before it reads the history.
    using BeforeRecompute = std::function<void(data::Connection &)>;
    static void setBeforeRecompute(BeforeRecompute hook);

private:
    void finished(const QDate &day, bool ok, const TurnTimes &fresh);
    void join();

    TurnTimes m_turns;
    QDate m_day; // the day whose figures m_turns holds or a recompute is bringing
    QDateTime m_retryAt; // after a failure: nothing is asked before then
    bool m_started = false; // the start-up's figures were asked for
    mutable std::mutex m_mutex;
    std::thread m_thread;
    bool m_running = false;
    data::Connection *m_cn = nullptr; // the recompute's connection, owned by its thread
};

} // namespace rv::finder
