/*
 * Works from the cells of the area grids: it lists the tables without a booking, and marks the
 * rows whose guests have notes. A refresh gathers the telephones of the booked rows, loads their
 * notes in one call, then walks the grids again to set the dots. Later lookups match the kept
 * words against the telephone now in the cell.
 */
#include "board/guest_marks.h"

#include "app/error_trail.h"
#include "board/fm_rv.h"
#include "board/name_marks.h"
#include "booking/booking_row.h"
#include "data/connection.h"
#include "widgets/grid.h"

#include <QTableWidgetItem>

namespace rv::board {


QList<guests::FloorTable> FreeTables(const AreaGrids &grids)
{
    QList<guests::FloorTable> out;
    for (int gi = 0; gi < grids.count; ++gi) {
        const data::FlexGrid &g = grids.grid(gi);
        for (int r = 1; r < g.Rows(); ++r) {
            // A row without a table name is no table to offer, even though its booking cell is
            // blank too.
            if (!g.TextMatrix(r, FmRV::ColBookNo).trimmed().isEmpty()
                || g.TextMatrix(r, FmRV::ColTblName).trimmed().isEmpty())
                continue;
            out << guests::FloorTable{g.TextMatrix(r, FmRV::ColAreaNo),
                                      g.TextMatrix(r, FmRV::ColTblNo),
                                      g.TextMatrix(r, FmRV::ColTblName),
                                      g.Tag(),
                                      static_cast<int>(booking::LeadingNumber(g.TextMatrix(r, FmRV::ColSeats))),
                                      0,
                                      false};
        }
    }
    return out;
}

void GuestMarks::refresh(const AreaGrids &grids)
{
    QStringList tels;
    for (int gi = 0; gi < grids.count; ++gi) {
        const data::FlexGrid &g = grids.grid(gi);
        for (int r = 1; r < g.Rows(); ++r)
            if (!g.TextMatrix(r, FmRV::ColBookNo).trimmed().isEmpty())
                tels << g.TextMatrix(r, FmRV::ColTel);
    }
    // Emptied first, so a guest whose notes are gone does not keep the old words.
    m_words.clear();
    app::RunTrail(QStringLiteral("fmRV_GuestMarks"), [&] {
        for (const guests::GuestNote &n : guests::LoadGuestNotes(data::gCN(), tels))
            if (!n.isEmpty())
                m_words.insert(n.tel, n.words());
    });
    m_marked = 0;
    for (int gi = 0; gi < grids.count; ++gi) {
        data::FlexGrid &g = grids.grid(gi);
        for (int r = 1; r < g.Rows(); ++r) {
            QTableWidgetItem *item = g.item(r, FmRV::ColName);
            if (!item)
                continue;
            const bool noted = !wordsFor(g, r).isEmpty();
            // Called for unmarked rows too, so a dot left from an earlier guest goes away.
            NameMarks::setGuestDot(g, *item, noted);
            // Counts rows, not guests: one noted booking on three rows adds 3.
            m_marked += noted ? 1 : 0;
        }
    }
}

QString GuestMarks::wordsFor(const data::FlexGrid &grid, int row) const
{
    // Row 0 and a negative row give no words, nor does a telephone on a row without a booking.
    if (row < 1 || row >= grid.Rows() || grid.TextMatrix(row, FmRV::ColBookNo).trimmed().isEmpty())
        return QString();
    return m_words.value(guests::TelKey(grid.TextMatrix(row, FmRV::ColTel)));
}

QString GuestNoteText(const QString &words) { return words.isEmpty() ? QString() : QStringLiteral("客人：") + words; }

} // namespace rv::board
