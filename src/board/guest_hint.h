#pragma once

namespace rv::booking {
class IFmSeat;
} // namespace rv::booking

namespace rv::board {

// What the booking dialog (either layout) shows of the host stand: the guest's standing notes
// and counts on its status line once the telephone is typed (and when it opens on a booking
// with one), and the request phrases on a button at the end of its 特殊事項 box, each added to
// the box with one tap. Attached once per dialog instance; the dialog keeps its own fields.
void AttachGuestHint(booking::IFmSeat &dialog);

} // namespace rv::board
