#include "finder/turn_times_keeper.h"

#include "data/connection.h"
#include "platform/clock.h"

#include <utility>

namespace rv::finder {

namespace {

TurnTimesKeeper::BeforeRecompute &beforeRecompute()
{
    static TurnTimesKeeper::BeforeRecompute hook;
    return hook;
}

} // namespace

void TurnTimesKeeper::setBeforeRecompute(BeforeRecompute hook) { beforeRecompute() = std::move(hook); }

TurnTimesKeeper::~TurnTimesKeeper()
{
    {
        // A board closing mid-recompute does not wait for a year of history.
        std::lock_guard lock(m_mutex);
        if (m_cn)
            m_cn->cancelRunning();
    }
    join();
}

void TurnTimesKeeper::join()
{
    if (m_thread.joinable())
        m_thread.join();
}

bool TurnTimesKeeper::recomputing() const
{
    std::lock_guard lock(m_mutex);
    return m_running;
}

const TurnTimes &TurnTimesKeeper::current(data::Connection &board, const QDate &today)
{
    if (m_day == today || recomputing() || !board.isOpen() || board.isCutOff())
        return m_turns;
    const QDateTime now = platform::Clock::now();
    if (m_retryAt.isValid() && now < m_retryAt)
        return m_turns;
    const std::optional<TurnTimes> stored = TurnTimes::ReadStored(board);
    if (!stored) {
        m_retryAt = now.addSecs(kRetrySeconds);
        return m_turns;
    }
    m_retryAt = {};
    if (!stored->cells().isEmpty() || stored->computedOn().isValid())
        m_turns = *stored;
    m_day = today;
    if (stored->computedOn().isValid() && stored->computedOn() >= today)
        return m_turns;

    // At start-up, before the board is shown, the recompute runs on the board's connection as
    // the rest of the start does: its own write does not wake the board (a write from a second
    // connection would look like another program's and refresh it at once).
    if (!std::exchange(m_started, true)) {
        try {
            TurnTimes fresh = TurnTimes::Compute(board, today);
            fresh.store(board, true);
            m_turns = fresh;
        } catch (...) {
            m_day = QDate();
            m_retryAt = now.addSecs(kRetrySeconds);
        }
        return m_turns;
    }

    // Older than today on a board already running: recomputed beside it. The thread takes what it needs to open a
    // connection like the board's; the board's connection stays on this thread.
    join();
    const data::Connection::Target target = board.target();
    {
        std::lock_guard lock(m_mutex);
        m_running = true;
    }
    m_thread = std::thread([this, target, today] {
        bool ok = false;
        TurnTimes fresh;
        try {
            data::Connection cn;
            cn.openLike(target);
            {
                std::lock_guard lock(m_mutex);
                m_cn = &cn;
            }
            try {
                if (const auto &hook = beforeRecompute())
                    hook(cn);
                fresh = TurnTimes::Compute(cn, today);
                fresh.store(cn, true);
                ok = true;
            } catch (...) {}
            std::lock_guard lock(m_mutex);
            m_cn = nullptr;
        } catch (...) {}
        // Delivered on the board's thread (the keeper outlives this thread: its end joins it).
        QMetaObject::invokeMethod(
            this, [this, today, ok, fresh] { finished(today, ok, fresh); }, Qt::QueuedConnection);
    });
    return m_turns;
}

void TurnTimesKeeper::finished(const QDate &day, bool ok, const TurnTimes &fresh)
{
    {
        std::lock_guard lock(m_mutex);
        m_running = false;
    }
    if (day != m_day)
        return; // a day that has passed meanwhile
    if (ok) {
        m_turns = fresh;
        return;
    }
    // The figures already read stay; the recompute is asked again at the next try.
    m_day = QDate();
    m_retryAt = platform::Clock::now().addSecs(kRetrySeconds);
}

} // namespace rv::finder
