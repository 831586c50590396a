#pragma once

namespace rv::booking {
class IFmSeat;
} // namespace rv::booking

namespace rv::board {

class HostStand;

// While a new booking is typed in the booking dialog (either layout) from the board, the best
// free table or group for the typed 人數 at the typed booking time on its status line
// ("建議：A1+A2（8 位）"), or why nothing fits. It only informs: the booking keeps the tables the
// host chose. Held for the dialog's one opening; the dialog is shared with the edit of a booking,
// which proposes nothing.
class PartyHint final {
public:
    PartyHint(booking::IFmSeat &dialog, HostStand &stand);
    ~PartyHint();
    PartyHint(const PartyHint &) = delete;
    PartyHint &operator=(const PartyHint &) = delete;

private:
    booking::IFmSeat &m_dialog;
};

// How long the count rests untouched before the proposal is worked out: it reads who holds the
// tables, as 帶位建議 does, and such a read per digit would hold every tap.
inline constexpr int kPartyHintPauseMs = 400;

} // namespace rv::board
