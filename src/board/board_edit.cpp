// "修正": correcting the booking of the current table through the booking dialog.
#include "board/fm_rv.h"

namespace rv::board {

void FmRV::cmdUpdate_Click() {}

} // namespace rv::board
