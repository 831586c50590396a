#pragma once

namespace rv::booking {
class IFmSeat;
} // namespace rv::booking

namespace rv::board {

// What the booking dialog (either layout) shows of the host stand: the guest's standing notes
// and counts on its status line once the typed telephone rests a moment (and when it opens on a
// booking with one), and the request phrases on a button at the end of its 特殊事項 box, each added to
// the box with one tap. Attached once per dialog instance; the dialog keeps its own fields.
void AttachGuestHint(booking::IFmSeat &dialog);
// How long the telephone rests untouched before its guest is read: a read per digit would hold
// every tap, and the read never rides on the tap that confirms the dialog.
inline constexpr int kGuestHintPauseMs = 400;

} // namespace rv::board
