#pragma once
#include <QDate>
#include <QDateTime>

namespace rv::platform {

// The one source of "now" and "today". Production reads the system clock; tests pin or shift it.
class Clock final {
public:
    static QDateTime now();
    static QDate today() { return now().date(); }
    // Pins the clock to a fixed local time until reset(); advance() moves a pinned clock.
    static void set(const QDateTime &fixed);
    static void advance(qint64 seconds);
    static void reset();
    static bool isPinned();
};

} // namespace rv::platform
