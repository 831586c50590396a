#pragma once

#include <QString>

class QMainWindow;

namespace rv::board {

// The legend of the board's marks in its status strip: what "●" before a table's booking means
// (the caption the host gave the special-period flag in the settings, else its plain meaning).
// Read again whenever the board is shown or activated, as the settings tab may change it.
void ShowBoardLegend(QMainWindow *form);

// The legend's text for a flag caption.
QString BoardLegendText(const QString &tFlagCaption);

} // namespace rv::board
