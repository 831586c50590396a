// Hand-over of the period's bookings to the POS table screen, and the order-date repair.
#include "board/fm_rv.h"

namespace rv::board {

void FmRV::cmdToPOS01_Click() {}
void FmRV::Label2_DblClick() {}

} // namespace rv::board
