// Booking and cancelling: "訂位" (and a double-click on an area grid), "轉入批次資料", "取消".
#include "board/fm_rv.h"

namespace rv::board {

void FmRV::cmdBook_Click() {}
void FmRV::fgListTbl_DblClick(int) {}
void FmRV::cmdAsignTbl_Click() {}
void FmRV::cmdCancelBook_Click() {}

} // namespace rv::board
