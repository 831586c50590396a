#pragma once
#include "finder/floor.h"

#include <QMap>
#include <QString>

namespace rv::finder {

// A period at a glance, from the rows that hold tables in it: a booking counts once however many
// tables it holds, with its largest guest figure (booked: BookCust, seated: CustTotal).
struct PeriodCounts {
    int bookedParties = 0;
    int bookedGuests = 0;
    int seatedParties = 0;
    int seatedGuests = 0;
    int totalSeats = 0; // of the tables the board shows
    int freeSeats = 0; // of those no row holds in the period
};
PeriodCounts CountPeriod(const Floor &floor, const QString &term);

inline constexpr int kPaceSlotMinutes = 15;
inline int SlotOf(int minuteOfDay) { return minuteOfDay / kPaceSlotMinutes * kPaceSlotMinutes; }

// Guests starting in each 15 minutes of the period (booked by their booked time, seated by their
// seat time, else their booked time), keyed by the slot's first minute of the day.
QMap<int, int> CoversPerSlot(const Floor &floor, const QString &term);

// The warning for a booking of `party` guests at `time` when its slot would pass `cap` ("" when
// it does not, or when there is no cap): the host may go on.
QString PacingWarning(const QMap<int, int> &perSlot, int cap, const QString &time, int party);

// The perSlot as a line for the board's header, "18:00 12 · 18:15 4 ..." (perSlot with guests only),
// a slot at or over the cap marked "!".
QString PacingLine(const QMap<int, int> &perSlot, int cap);

} // namespace rv::finder
