#pragma once
#include <QSize>

class QAbstractScrollArea;
class QScrollArea;
class QTabBar;
class QWidget;

namespace rv::data {
class FlexGrid;
} // namespace rv::data

// What a host with only a finger needs of the screen: targets a fingertip hits, and windows that
// open wholly inside the screen whatever its size.
namespace rv::widgets {

// The smallest height (and, where a finger needs it, width) of anything a host taps, in pixels.
inline constexpr int kTouchTarget = 40;

// The target on the primary screen: kTouchTarget from a 1024×768 screen up; a smaller screen
// (a 800×600 terminal) could not hold every control at that size, and takes kSmallTarget.
inline constexpr int kSmallTarget = 32;
int TargetPx();

// Makes a control at least TargetPx() high; buttons, check boxes and radio buttons also at
// least that wide, check boxes and radio buttons with an indicator a fingertip can see.
// A control that is larger already keeps its size.
void TouchTarget(QWidget *control);

// TouchTarget for every button, check box and entry field under root (a read-only one too, when
// it takes the focus: a box that is tapped to open a dialog), TouchRows for its grids, thick
// scroll bars for its other lists and scroll areas.
void TouchAll(QWidget *root);

// Scroll bars of kTouchTarget thickness, arrows included.
void TouchScrollBars(QAbstractScrollArea *area);

// Rows of a list a host picks from at least kTouchTarget high, and its scroll bars thick.
void TouchRows(data::FlexGrid *grid);

// Tabs at least kTouchTarget high.
void TouchTabs(QTabBar *tabs);

// The part of the screen a window may take: the available geometry of the screen the window is
// on (the primary screen before it is shown).
QRect ScreenRoom(const QWidget *window);

// Keeps a top-level window wholly inside ScreenRoom(): a window larger than the room is shrunk
// to it (as far as its minimum size lets; a dialog that may have to shrink below its content
// carries that content in a scroll area), then moved the least distance that brings its frame
// inside. Call after placing the window.
void FitOnScreen(QWidget *window);

// Puts content into a frameless scroll area that shows scroll bars only when the room given to it
// is smaller than the content.
QScrollArea *ScrollWhenShort(QWidget *content);

} // namespace rv::widgets
