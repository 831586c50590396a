#include "finder/table_clock.h"

namespace rv::finder {

namespace {

// Minutes from `from` to `now`, a time after midnight counting as the same sitting (a party seated
// at 23:30 is 40 minutes in at 00:10); -1 for no time. More than 12 hours back is read as ahead.
int minutesSince(const QString &from, int nowMinute)
{
    const int start = MinuteOfDay(from);
    if (start < 0 || nowMinute < 0)
        return -1;
    const int d = ((nowMinute - start) % 1440 + 1440) % 1440;
    return d > 12 * 60 ? -1 : d;
}

} // namespace

QString SeatedNote(const QString &seatTime, int nowMinute, int expectedMinutes)
{
    const int in = minutesSince(seatTime, nowMinute);
    if (in < 0)
        return {};
    const QString at = QStringLiteral("%1分").arg(in);
    if (in >= expectedMinutes)
        return at + QStringLiteral(" 超時");
    return at + QStringLiteral("→") + HhMm(MinuteOfDay(seatTime) + expectedMinutes);
}

QString LateNote(const QString &bookTime, int nowMinute)
{
    const int late = minutesSince(bookTime, nowMinute);
    return late > 0 ? QStringLiteral("遲%1分").arg(late) : QString();
}

QString PeriodLine(const PeriodCounts &c, const QString &pacing)
{
    QString line = QStringLiteral("訂位 %1組%2位 · 入座 %3組%4位 · 空位 %5")
                       .arg(c.bookedParties)
                       .arg(c.bookedGuests)
                       .arg(c.seatedParties)
                       .arg(c.seatedGuests)
                       .arg(c.freeSeats);
    if (!pacing.isEmpty())
        line += QStringLiteral("　每15分 ") + pacing;
    return line;
}

} // namespace rv::finder
