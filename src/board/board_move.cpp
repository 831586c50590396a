// Moving and joining tables: "換桌" with fmChangeTbl, and dragging a table onto another.
#include "board/fm_rv.h"

namespace rv::board {

void FmRV::cmdChangeTbl_Click() {}
void FmRV::fgListTbl_MouseDown(int, Qt::MouseButton) {}
void FmRV::fgListTbl_OLEDragDrop(int, data::FlexGrid *, int, int) {}

} // namespace rv::board
