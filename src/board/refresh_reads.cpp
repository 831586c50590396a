/*
 * Builds the list of SQL texts for a board refresh without running them: one per area row, capped
 * at kAreaGrids, then the booking rows for the form's date and term.
 */
#include "board/refresh_reads.h"

#include "board/board_snapshot.h"
#include "board/fm_rv.h"
#include "booking/booking_store.h"
#include "data/connection.h"
#include "widgets/grid.h"

namespace rv::board {

QStringList RefreshReads(const FmRV &form)
{
    QStringList reads;
    const data::FlexGrid &areas = form.fgArea();
    for (int i = 0; i < FmRV::kAreaGrids && i < areas.Rows(); ++i)
        reads << BoardSnapshot::tablesSQL(areas.TextMatrix(i, 0), form.isHoliday());
    reads << booking::BoardRows(data::gCN().dialect(), form.boardDate(), form.boardTerm());
    return reads;
}

} // namespace rv::board
