#pragma once
#include "guests/guest_notes.h"
#include "guests/wait_quote.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>

namespace rv::data {
class FlexGrid;
} // namespace rv::data

namespace rv::board {

// The host stand's view of the board's area grids, read from the cells the host sees: which
// tables are free now, and which rows' guests have standing notes.
struct AreaGrids {
    int count = 0;
    std::function<data::FlexGrid &(int)> grid;
};

// The tables no booking holds on the painted board, with their seats, for the waitlist's marks.
QList<guests::FloorTable> FreeTables(const AreaGrids &grids);

// The mark on a booking's row whose guest has notes (a small dot before the name), and its
// words for the row's tip and the status line. Read once per board refresh, in one statement
// for every telephone on the board; kept until the next.
class GuestMarks final {
public:
    void refresh(const AreaGrids &grids);
    // The notes' words of the guest on a row; "" for none.
    QString wordsFor(const data::FlexGrid &grid, int row) const;
    int marked() const { return m_marked; }

private:
    QHash<QString, QString> m_words; // by telephone digits
    int m_marked = 0;
};

// The words a tip or the status line adds for a guest with notes.
QString GuestNoteText(const QString &words);

} // namespace rv::board
