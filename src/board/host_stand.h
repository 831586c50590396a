#pragma once
#include "finder/suggest.h"
#include "finder/turn_times.h"

#include <QDate>
#include <QObject>
#include <QString>

class QLabel;
class QPushButton;
class QWidget;

namespace rv::booking {
struct SeatValues;
} // namespace rv::booking
namespace rv::finder {
struct Floor;
class TurnTimesKeeper;
} // namespace rv::finder

namespace rv::board {

class FmRV;

// The host stand on the board: beside each table how long its party has sat and when it is
// likely to leave, or how late its booking is; a line with the period's bookings, seated guests,
// free seats and the guests starting in each quarter hour; "帶位建議", which asks the party's size
// and marks the best free tables so that 訂位 (F2) books them; and the warnings before a booking
// is written (more guests than the tables seat, a quarter hour past its cap). It reads the
// board's grids, so painting costs no statement; the suggestion reads the date's rows and the
// joinable groups (two statements), since another workstation may hold a table the painted board
// still shows free. Owns the turn times, read once a day.
class HostStand final : public QObject {
    Q_OBJECT
public:
    explicit HostStand(FmRV &form);

    // The strip under the header: the period line (lblPeriodLine) and the suggestion's button
    // (cmdSuggest), parented by the caller's layout.
    QWidget &bar() const { return *m_bar; }
    QLabel &periodLine() const { return *m_line; }
    QPushButton &cmdSuggest() const { return *m_button; }
    // After each paint of the grids and each tick of the board clock.
    void paint();
    // "帶位建議" (its button, Alt+G): the party's size on the keypad, then the proposal marked.
    void cmdSuggest_Click();
    // Before a booking of `v` on tables seating `seats` is written: true to go on. Each warning
    // asks the host, who may go on.
    bool confirmBooking(const booking::SeatValues &v, long long seats);
    // The best free tables for `party` at `time` ("HH:mm"; "" for now on today's board, else the
    // period as a whole) on the board's date and period: the board's tables, who holds them read
    // now and the joinable groups (two statements).
    finder::Outcome propose(int party, const QString &time);

    // The note painted beside a table row ("" for none), as paint() writes it (the tool tip of the
    // row's name, and the note column).
    QString noteOf(int grid, int row) const;
    const finder::TurnTimes &turnTimes();
    // The tables the last suggestion marked, "A1+A2"; "" when none.
    const QString &suggested() const { return m_suggested; }

private:
    finder::Floor floorOfBoard() const;
    int nowMinute() const;
    FmRV &m_form;
    QWidget *m_bar = nullptr;
    QLabel *m_line = nullptr;
    QPushButton *m_button = nullptr;
    finder::TurnTimesKeeper *m_turnTimes = nullptr; // a child, made at the first paint
    QString m_suggested;
};

} // namespace rv::board
