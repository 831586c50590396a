/*
 * Merges refresh requests into one pending flag served by a single-shot timer. The flag is cleared
 * by noted, not by runPending, so the refresh passed as run has to report itself there.
 */
#include "board/refresh_plan.h"

#include <QTimer>

namespace rv::board {

RefreshPlan::RefreshPlan(QObject *owner, std::function<bool()> blocked, std::function<void()> run)
    : m_blocked(std::move(blocked)), m_run(std::move(run)), m_timer(new QTimer(owner))
{
    m_timer->setObjectName(QStringLiteral("refreshTimer"));
    m_timer->setSingleShot(true);
    QObject::connect(m_timer, &QTimer::timeout, m_timer, [this] { runPending(); });
}

// A timer already counting down is left alone, so a burst of requests cannot keep pushing the
// refresh back.
void RefreshPlan::request()
{
    m_pending = true;
    if (!m_timer->isActive())
        m_timer->start(0);
}

void RefreshPlan::runPending()
{
    if (!m_pending)
        return;
    if (m_blocked()) {
        m_timer->start(kHeldPollMs);
        return;
    }
    if (m_since.isValid() && m_since.elapsed() < kSpacingMs) {
        m_timer->start(static_cast<int>(kSpacingMs - m_since.elapsed()));
        return;
    }
    ++m_liveCount;
    m_run();
}

void RefreshPlan::retrySoon(int ms) { m_timer->start(ms); }

void RefreshPlan::noted()
{
    m_pending = false;
    ++m_count;
    m_since.start();
}

} // namespace rv::board
