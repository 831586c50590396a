#pragma once
#include "widgets/grid.h"
#include "data/recordset.h"

#include <QString>

namespace rv::data {

// Loads an open record set into the grid: a head row of field names, then one row per record
// from the record set's current position. False, with the grid left as it was, when the record
// set is closed or has no rows. count, when given, receives the number of records loaded.
bool FGLoadRST(FlexGrid &grid, Recordset &rs, long *count = nullptr);

// Runs the query on gCN() and loads its rows under the grid's existing head rows. count, when
// given, receives the number of records + 1 (the grid's row count with one head row). False when
// the query returns no rows (only the head rows remain) or fails.
bool FGLoad(FlexGrid &grid, const QString &sql, long *count = nullptr);

} // namespace rv::data
