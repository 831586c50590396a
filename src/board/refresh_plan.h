#pragma once
#include <QElapsedTimer>

#include <functional>

class QObject;
class QTimer;

namespace rv::board {

// When the board's live refresh runs. A change asks for it (request); requests are coalesced
// into one pending refresh, run by the refresh timer at most once every kSpacingMs and only while
// `blocked` says nothing is in the way (a command at its own work, a drag, a popup, a held mouse
// button, an open transaction); otherwise it is tried again kHeldPollMs later. Every refresh of
// any kind notes itself here (noted), so a refresh that ran meanwhile answers what was pending.
class RefreshPlan final {
public:
    static constexpr int kSpacingMs = 50;
    // While a refresh is held, how often the board looks whether the way is clear again.
    static constexpr int kHeldPollMs = 50;

    // `run` is the live refresh; the timer is a child of `owner`.
    RefreshPlan(QObject *owner, std::function<bool()> blocked, std::function<void()> run);

    void request();
    // The refresh timer's slot: runs a pending refresh when nothing is in the way and the spacing
    // allows it; otherwise plans the next try.
    void runPending();
    // A pending refresh is tried again soon (a command ended; a refresh found the layout held).
    void retrySoon(int ms = 0);
    // A refresh (any path) is reading the board now: what was pending is read by it.
    void noted();
    // The refresh could not finish (tables moved behind a dialog): it stays pending.
    void keepPending() { m_pending = true; }

    bool pending() const { return m_pending; }
    // Refreshes run since start (any path) and those run by the live path.
    int count() const { return m_count; }
    int liveCount() const { return m_liveCount; }

private:
    std::function<bool()> m_blocked;
    std::function<void()> m_run;
    QTimer *m_timer = nullptr;
    QElapsedTimer m_since; // since the last refresh of any kind
    bool m_pending = false;
    int m_count = 0;
    int m_liveCount = 0;
};

} // namespace rv::board
