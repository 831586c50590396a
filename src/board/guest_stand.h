#pragma once
#include <QString>

class QBoxLayout;

namespace rv::board {

class FmRV;
class WaitlistPanel;

// The host stand on the board: the 候位 panel placed in `beside` (the row of the area grids), its
// toggle "候位 (n)" in `buttons` (the command row; folded, the panel takes no room at all),
// kept in step with every refresh of the board (which another workstation's change of the
// waitlist causes too), with the board's free tables marking its parties; the guest-notes marks
// on the booking rows; Alt+W to the waitlist. Owned by the form.
void AttachGuestStand(FmRV &form, QBoxLayout &beside, QBoxLayout &buttons);
// The panel, for tests and the keys; nullptr before it is attached.
WaitlistPanel *WaitlistPanelOf(const FmRV &form);

// What a booking row's tip and the status line add for a guest with notes ("" for none).
QString GuestStandText(const FmRV &form, int grid, int row);

// "未到": the current table's overdue booking closed as a no-show after the host confirms it,
// as a cancel takes its rows, the POS marks following; the refusals say why.
void CmdNoShow(FmRV &form);

} // namespace rv::board
