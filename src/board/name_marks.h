#pragma once
#include <QString>

class QFont;
class QTableWidgetItem;

namespace rv::data { class FlexGrid; }

namespace rv::board {

// The guest's name cell of an area grid carries two marks a host reads at a glance: a dot when
// the guest has standing notes (guest_marks), and the table clock: minutes seated and the likely
// leave, or minutes late (host_stand). Each writer keeps its mark in a role of its own and the
// cell's one picture is composed from both here, so that neither wipes the other; the cell's
// text stays the guest's name, which the commands and the status line read.
struct NameMarks {
    static constexpr int kClockRole = 0x0100 + 46;      // Qt::UserRole + 46: the clock's text
    static constexpr int kClockWarnRole = 0x0100 + 47;  // the clock in the warning colour
    static constexpr int kGuestDotRole = 0x0100 + 48;   // the guest has notes

    // Set one mark; the picture is drawn again only when the mark changed. The grid's icon size
    // grows to hold the largest picture.
    static void setClock(data::FlexGrid &grid, QTableWidgetItem &item, const QString &clock, bool warn);
    static void setGuestDot(data::FlexGrid &grid, QTableWidgetItem &item, bool on);
    static QString clock(const QTableWidgetItem &item);
    static bool guestDot(const QTableWidgetItem &item);

private:
    static void redraw(data::FlexGrid &grid, QTableWidgetItem &item);
};

} // namespace rv::board
