/*
 * Enlarges controls, rows, tabs and scroll bars for finger use and keeps windows within the
 * screen. TouchAll walks a widget tree and hands each kind of control to the matching helper;
 * sizes come from TargetPx, except for scroll bars, which have a fixed thickness. FitOnScreen
 * takes its limits from ScreenRoom and shrinks a window before it moves it, since the position
 * depends on the final size.
 */
#include "widgets/touch.h"

#include "widgets/grid.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGuiApplication>
#include <QLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QWidget>

#include <algorithm>

namespace rv::widgets {

namespace {
// An indicator a fingertip covers without hiding it; the whole control is the target.
constexpr int kIndicatorPx = 26;
} // namespace

int TargetPx()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    // The available height leaves out task bars: 768 px less a 40 px bar is 728 and gives 40,
    // while a 600 px screen gives 32. Without a screen the larger target is used.
    return screen && screen->availableGeometry().height() < 720 ? kSmallTarget : kTouchTarget;
}

void TouchTarget(QWidget *control)
{
    if (!control)
        return;
    const int target = TargetPx();
    control->setMinimumHeight(std::max(control->minimumHeight(), target));
    if (qobject_cast<QAbstractButton *>(control))
        control->setMinimumWidth(std::max(control->minimumWidth(), target));
    if (qobject_cast<QCheckBox *>(control) || qobject_cast<QRadioButton *>(control)) {
        const QString cls = QLatin1String(control->metaObject()->className());
        // A style sheet of the control's own (the seat form's larger flag boxes) is kept.
        if (control->styleSheet().isEmpty())
            control->setStyleSheet(cls
                                   + QStringLiteral("::indicator { width: %1px; height: %1px; }").arg(kIndicatorPx));
    }
}

void TouchAll(QWidget *root)
{
    if (!root)
        return;
    for (QWidget *w : root->findChildren<QWidget *>()) {
        // The grid is itself a scroll area, so it must be tested before the last branch, or its
        // rows would stay low.
        if (auto *grid = qobject_cast<data::FlexGrid *>(w))
            TouchRows(grid);
        else if (qobject_cast<QAbstractButton *>(w) || qobject_cast<QComboBox *>(w))
            TouchTarget(w);
        else if (auto *e = qobject_cast<QLineEdit *>(w); e && e->focusPolicy() != Qt::NoFocus)
            TouchTarget(e);
        else if (auto *area = qobject_cast<QAbstractScrollArea *>(w))
            TouchScrollBars(area);
    }
}

void TouchScrollBars(QAbstractScrollArea *area)
{
    if (!area)
        return;
    // Qt's styles draw no arrows on a style-sheeted bar unless the sheet draws them, so the
    // sheet sizes the bar only and leaves the look to the style's own sub-controls.
    const QString sheet = QStringLiteral(
                              "QScrollBar:vertical { width: %1px; } QScrollBar:horizontal { height: %1px; }"
                              "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: %1px; }"
                              "QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal { width: %1px; }")
                              .arg(kTouchTarget);
    for (QScrollBar *bar : {area->verticalScrollBar(), area->horizontalScrollBar()}) {
        if (!bar)
            continue;
        // Replaces any style sheet the bar had. The thickness is also fixed on the widget below,
        // and does not shrink on small screens.
        bar->setStyleSheet(sheet);
        if (bar->orientation() == Qt::Vertical)
            bar->setFixedWidth(kTouchTarget);
        else
            bar->setFixedHeight(kTouchTarget);
    }
}

void TouchRows(data::FlexGrid *grid)
{
    if (!grid)
        return;
    // On a small screen TargetPx() gives 32, so rows there get 36.
    const int target = std::max(TargetPx(), 36); // never below the grid's own rows
    int twips = grid->pxToTwipsY(target);
    // Conversion to twips and back can lose a pixel to rounding: if 40 px came back as 39, twips
    // is raised until it gives 40.
    while (grid->twipsToPxY(twips) < target)
        ++twips;
    if (grid->RowHeightMin() < twips)
        grid->setRowHeightMin(twips);
    TouchScrollBars(grid);
}

void TouchTabs(QTabBar *tabs)
{
    if (!tabs)
        return;
    // Padding comes on top of the minimum width: with a 40 px target a tab takes at least 64 px
    // across.
    tabs->setStyleSheet(
        QStringLiteral("QTabBar::tab { min-height: %1px; min-width: %1px; padding: 0 12px; }").arg(TargetPx()));
}

QRect ScreenRoom(const QWidget *window)
{
    const QScreen *screen = window && window->isVisible() ? window->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // Empty when there is no screen at all; FitOnScreen then leaves the window alone.
    return screen ? screen->availableGeometry() : QRect();
}

void FitOnScreen(QWidget *window)
{
    if (!window)
        return;
    const QRect room = ScreenRoom(window);
    if (room.isEmpty())
        return;
    // Brings pending layout changes into the window's size and minimum size before they are read.
    if (window->layout())
        window->layout()->activate();
    // The frame's size is known only once the window is on screen; before that it counts as none.
    const QRect frame = window->frameGeometry();
    const QRect inner = window->geometry();
    const QSize margins(frame.width() - inner.width(), frame.height() - inner.height());
    // The room left for the inside once the frame is taken off: 800 px less 10 px of borders is
    // 790.
    const QSize fits = (room.size() - margins).boundedTo(window->maximumSize());
    QSize size = window->size();
    if (size.width() > fits.width() || size.height() > fits.height()) {
        // The minimum size is applied last and wins, so the window can remain larger than the
        // room.
        size = size.boundedTo(fits).expandedTo(window->minimumSize());
        window->resize(size);
    }
    const QSize outer = size + margins;
    // right() is the last pixel inside, hence the + 1: in a room 800 px wide from 0, a 300 px
    // window at x = 700 moves to 500. The inner max keeps the upper bound from falling below the
    // lower one, which std::clamp does not allow; an oversized window therefore starts at the
    // room's left edge.
    const int x = std::clamp(frame.x(), room.left(), std::max(room.left(), room.right() + 1 - outer.width()));
    const int y = std::clamp(frame.y(), room.top(), std::max(room.top(), room.bottom() + 1 - outer.height()));
    if (x != frame.x() || y != frame.y())
        window->move(x, y);
}

QScrollArea *ScrollWhenShort(QWidget *content)
{
    // Created without a parent, so the caller must place it in a layout or delete it. content must
    // not be null, as its name is read at once.
    auto *area = new QScrollArea;
    area->setObjectName(content->objectName() + QStringLiteral("_scroll"));
    area->setFrameShape(QFrame::NoFrame);
    // Lets the content grow with the area; bars come up only when the area is smaller than the
    // content's minimum.
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The area takes ownership of content and deletes it along with itself.
    area->setWidget(content);
    TouchScrollBars(area);
    return area;
}

} // namespace rv::widgets
