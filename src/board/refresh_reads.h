#pragma once
#include <QStringList>

namespace rv::board {

class FmRV;

// The statements a refresh of the board reads (each shown area's tables, then the period's
// booking rows), in its order: sent ahead together, or with a command's COMMIT, they cost the
// refresh no round trip of its own.
QStringList RefreshReads(const FmRV &form);

} // namespace rv::board
