#pragma once
#include <QColor>

class QWidget;

namespace rv::app {

// Sizes and positions of the forms are given in twips (1/1440 inch); these turn them into
// pixels at the primary screen's logical DPI, so a form keeps its physical size on any screen.
int Twips(int twips);
double PixelsPerTwip();
// The inverse, rounded to the nearest twip (for tests and tools that read positions back).
int PixelsToTwips(int pixels);

// A colour written as &H00BBGGRR.
QColor BgrColor(unsigned int bgr);

// Places a form in the middle of the primary screen, clear of the task bar (375 twips).
void CenterForm(QWidget &form);
// Places a form in the bottom-right corner of the primary screen, clear of the task bar.
void CornerForm(QWidget &form);

} // namespace rv::app
