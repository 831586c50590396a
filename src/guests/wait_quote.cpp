/*
 * Works out waiting times and table choices from plain lists, without a database. QuoteFor appends
 * the new party to the queue and lets ReplayQueue seat everybody in order; SeatNow looks only at
 * tables not held now.
 */
#include "guests/wait_quote.h"

#include <QStringList>

#include <algorithm>

namespace rv::guests {

int DefaultTurnMinutes(int party)
{
    if (party <= 2)
        return 60;
    if (party <= 4)
        return 75;
    if (party <= 6)
        return 90;
    return 105;
}

QList<int> ReplayQueue(QList<FloorTable> floor, const QList<int> &parties, const TurnTime &turn)
{
    QList<int> out;
    out.reserve(parties.size());
    // With a 2-seat table free now, a 4-seat table free in 10 and three parties of 2 at 60 minutes
    // each, the quotes are 0, 10 and 60: each party pushes back the table it takes.
    for (int party : parties) {
        int best = -1;
        for (int i = 0; i < floor.size(); ++i) {
            const FloorTable &t = floor.at(i);
            if (t.seats < party)
                continue;
            if (best < 0 || t.freeIn < floor.at(best).freeIn
                || (t.freeIn == floor.at(best).freeIn && t.seats < floor.at(best).seats))
                best = i;
        }
        if (best < 0) {
            out << -1;
            continue;
        }
        const int wait = std::max(0, floor.at(best).freeIn);
        out << wait;
        floor[best].freeIn = wait + std::max(1, turn ? turn(party) : DefaultTurnMinutes(party));
    }
    return out;
}

int QuoteFor(const QList<FloorTable> &floor, QList<int> queue, int party, const TurnTime &turn)
{
    queue << party;
    return ReplayQueue(floor, queue, turn).constLast();
}

int FirstFitting(const QList<int> &parties, int seats)
{
    for (int i = 0; i < parties.size(); ++i)
        if (parties.at(i) > 0 && parties.at(i) <= seats)
            return i;
    return -1;
}

QList<int> SeatNow(const QList<FloorTable> &floor, const QList<int> &parties)
{
    QList<bool> given(floor.size(), false);
    QList<int> out;
    for (int party : parties) {
        int best = -1;
        for (int i = 0; i < floor.size(); ++i) {
            const FloorTable &t = floor.at(i);
            // The held flag decides here and freeIn is not looked at, since a held table can have
            // a freeIn of 0.
            if (t.held || given.at(i) || party < 1 || t.seats < party)
                continue;
            if (best < 0 || t.seats < floor.at(best).seats)
                best = i;
        }
        if (best >= 0)
            given[best] = true;
        out << best;
    }
    return out;
}

int MinutesOfDay(const QString &hhmm)
{
    const QStringList parts = hhmm.trimmed().split(QLatin1Char(':'));
    if (parts.size() < 2)
        return -1;
    bool okH = false, okM = false;
    const int h = parts.at(0).toInt(&okH), m = parts.at(1).left(2).toInt(&okM);
    // Hours run to 47, so a time after midnight can stay on its business day: "25:30" gives 1530.
    // Seconds are ignored.
    if (!okH || !okM || h < 0 || h > 47 || m < 0 || m > 59)
        return -1;
    return h * 60 + m;
}

} // namespace rv::guests
