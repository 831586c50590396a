#pragma once
#include "finder/pacing.h"

#include <QString>

namespace rv::finder {

// What the board shows beside a table and in its header, from the clock and the turn times.

// A seated party: its minutes at the table and when it is likely to leave, "52分→19:40" (when
// the likely time has passed: "52分 超時"); "" when the seat time is no time or lies ahead. Short:
// it stands before the guest's name in a narrow column.
QString SeatedNote(const QString &seatTime, int nowMinute, int expectedMinutes);

// A booked party past its time: "遲12分"; "" before its time or without one.
QString LateNote(const QString &bookTime, int nowMinute);

// The period at a glance: "訂位 5組18位 · 入座 3組12位 · 空位 40", and the quarter hours with
// their starting guests after it ("每15分 18:00 12 · 18:15 4!"), when any.
QString PeriodLine(const PeriodCounts &counts, const QString &pacing);

} // namespace rv::finder
