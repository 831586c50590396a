/*
 * Converts between twips and pixels with a scale read afresh from the primary screen on each call,
 * and places forms within that screen's full geometry, less a strip for the task bar.
 */
#include "app/window_helpers.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cmath>

namespace rv::app {
namespace {

constexpr int kTaskBarTwips = 375;

double logicalDpi()
{
    const QScreen *s = QGuiApplication::primaryScreen();
    const double dpi = s ? s->logicalDotsPerInchY() : 96.0;
    // A DPI of zero or below becomes 96, which keeps the division in PixelsToTwips finite.
    return dpi > 0 ? dpi : 96.0;
}

// The size the form takes on screen: its frame once the window system has given it one.
QSize outerSize(const QWidget &form)
{
    const QSize frame = form.frameGeometry().size();
    return frame.isValid() && frame.width() >= form.width() ? frame : form.size();
}

QRect screenRect()
{
    const QScreen *s = QGuiApplication::primaryScreen();
    return s ? s->geometry() : QRect(0, 0, 1024, 768);
}

} // namespace

double PixelsPerTwip() { return logicalDpi() / 1440.0; }

int Twips(int twips) { return static_cast<int>(std::lround(twips * PixelsPerTwip())); }

int PixelsToTwips(int pixels) { return static_cast<int>(std::lround(pixels / PixelsPerTwip())); }

QColor BgrColor(unsigned int bgr)
{
    // Red is the lowest byte, so 0x0000FF gives pure red; the top byte is dropped.
    return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                  static_cast<int>((bgr >> 16) & 0xFF));
}

void CenterForm(QWidget &form)
{
    const QRect scr = screenRect();
    const QSize sz = outerSize(form);
    // At 96 DPI the strip is 25 pixels: a 400x300 form on 1024x768 goes to (312, 221).
    form.move(scr.left() + (scr.width() - sz.width()) / 2,
              scr.top() + (scr.height() - sz.height() - Twips(kTaskBarTwips)) / 2);
}

void CornerForm(QWidget &form)
{
    const QRect scr = screenRect();
    const QSize sz = outerSize(form);
    // Left plus width is used because QRect::right() is one pixel less.
    form.move(scr.left() + scr.width() - sz.width(),
              scr.top() + scr.height() - sz.height() - Twips(kTaskBarTwips));
}

} // namespace rv::app
