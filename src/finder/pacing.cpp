/*
 * Turns a floor's holder rows into guest counts for one period. Rows are first folded into
 * parties, and both the period totals and the quarter-hour map are built from those, so a booking
 * over several tables is not counted once per table. The warning and the header line then work
 * from the map alone, whose keys are slot starts in minutes after midnight.
 */
#include "finder/pacing.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace rv::finder {

namespace {

struct Party {
    bool seated = false;
    int guests = 0;
    int start = -1;
};

// One entry per booking of the period; rows without a booking number (another program's) each
// stand for a party of their own.
QList<Party> partiesOf(const Floor &floor, const QString &term)
{
    QHash<QString, qsizetype> index;
    QList<Party> out;
    const QString t = term.trimmed();
    for (const Holder &h : floor.holders) {
        if (h.term != t || (!h.seated() && !h.booked()))
            continue;
        // A party with neither time readable keeps -1: CountPeriod still counts it, CoversPerSlot
        // leaves it out.
        int start = h.seated() ? MinuteOfDay(h.seatTime) : -1;
        if (start < 0)
            start = MinuteOfDay(h.bookTime);
        if (!h.bookNo.isEmpty()) {
            // Later rows of a booking only raise its guest figure: three tables each carrying 12
            // guests make 12, not 36. The index stores positions because appending to the list may
            // move its elements.
            if (const auto it = index.constFind(h.bookNo); it != index.constEnd()) {
                Party &p = out[*it];
                p.guests = std::max(p.guests, h.guests());
                continue;
            }
            index.insert(h.bookNo, out.size());
        }
        out << Party{h.seated(), h.guests(), start};
    }
    return out;
}

} // namespace

PeriodCounts CountPeriod(const Floor &floor, const QString &term)
{
    PeriodCounts c;
    for (const Party &p : partiesOf(floor, term)) {
        (p.seated ? c.seatedParties : c.bookedParties) += 1;
        (p.seated ? c.seatedGuests : c.bookedGuests) += p.guests;
    }
    // Every row of the period takes its table out of the free seats, whatever its status. Tables
    // are matched by area and name, since a Holder carries no table number.
    QSet<QString> held;
    for (const Holder &h : floor.holders)
        if (h.term == term.trimmed())
            held.insert(h.areaNo + QLatin1Char('|') + h.tblName);
    for (const FloorTable &t : floor.tables) {
        c.totalSeats += t.seats;
        if (!held.contains(t.areaNo + QLatin1Char('|') + t.tblName))
            c.freeSeats += t.seats;
    }
    return c;
}

QMap<int, int> CoversPerSlot(const Floor &floor, const QString &term)
{
    QMap<int, int> perSlot;
    // 18:14 is minute 1094 and falls into slot 1080, shown as 18:00.
    for (const Party &p : partiesOf(floor, term))
        if (p.start >= 0)
            perSlot[SlotOf(p.start)] += p.guests;
    return perSlot;
}

QString PacingWarning(const QMap<int, int> &perSlot, int cap, const QString &time, int party)
{
    const int minute = MinuteOfDay(time);
    if (cap <= 0 || minute < 0 || party <= 0)
        return {};
    const int slot = SlotOf(minute);
    // Reaching the cap exactly is allowed: with a cap of 20 and 16 guests in the slot, a party of
    // 4 passes quietly and one of 5 warns with 21.
    const int after = perSlot.value(slot) + party;
    if (after <= cap)
        return {};
    return QStringLiteral("%1–%2 入座將達 %3 位，超過每15分鐘上限 %4 位")
        .arg(HhMm(slot), HhMm(slot + kPaceSlotMinutes))
        .arg(after)
        .arg(cap);
}

QString PacingLine(const QMap<int, int> &perSlot, int cap)
{
    QStringList parts;
    // QMap iterates in key order, so the quarters come out in time order. The mark appears as soon
    // as the cap is reached, one guest earlier than PacingWarning speaks up.
    for (auto it = perSlot.cbegin(); it != perSlot.cend(); ++it)
        if (it.value() > 0)
            parts << HhMm(it.key()) + QLatin1Char(' ') + QString::number(it.value())
                         + (cap > 0 && it.value() >= cap ? QStringLiteral("!") : QString());
    return parts.join(QStringLiteral(" · "));
}

} // namespace rv::finder
