#pragma once

class QMainWindow;

namespace rv::board {

// Fits the board to the screen it runs on, from a small touch terminal (800×600) to a wide one:
// the function buttons wrap into rows where one row does not hold them, the head drops its
// title where the date, period and search need the room, every control a host taps is at least
// a fingertip's target, and the area rows grow with the screen's height. It works on the
// board's controls by their names and follows every resize of the window. Owned by the form.
void FitBoardToScreen(QMainWindow *form);

} // namespace rv::board
