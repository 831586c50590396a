/*
 * Keeps one process-wide time: while it is valid it stands in for the system clock, and advancing
 * has no effect when it is not.
 */
#include "platform/clock.h"

namespace rv::platform {
namespace {
QDateTime g_fixed;
}

QDateTime Clock::now() { return g_fixed.isValid() ? g_fixed : QDateTime::currentDateTime(); }
void Clock::set(const QDateTime &fixed) { g_fixed = fixed; }
void Clock::advance(qint64 seconds)
{
    if (g_fixed.isValid())
        g_fixed = g_fixed.addSecs(seconds);
}
void Clock::reset() { g_fixed = QDateTime(); }
bool Clock::isPinned() { return g_fixed.isValid(); }

} // namespace rv::platform
