// What the grid's files share: the drag format, cell padding, the live grids and range errors.
#pragma once

#include "widgets/grid.h"

#include <QSet>

namespace rv::data::grid_detail {

inline constexpr auto kDragMime = "application/x-rv-flexgrid-row";
inline constexpr int kCellPaddingPx = 14;

// Grids alive in this process; a drag names its source grid by address, checked against this set.
QSet<const FlexGrid *> &liveGrids();

[[noreturn]] void outOfRange(const char *what, int index);

} // namespace rv::data::grid_detail
