#pragma once
#include "rvsuite/backup.h"

#include <QDate>
#include <QString>

#include <ostream>

namespace rv::suite {

// The board's booking search without the board: the list it would show for the text, one booking
// a line (date and weekday, period, time, tables, name, telephone, guests, state, tab-separated),
// "查無訂位" when nothing matches, "更多…" when more matched than are listed. The search runs
// on a connection of its own, as the board's does. Returns the number of bookings listed.
int PrintSearch(const Workstation &ws, const QString &text, const QDate &today, bool includeCancelled, int limit,
                std::ostream &out);

} // namespace rv::suite
