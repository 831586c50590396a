/*
 * Stores the marks as item data and renders them into one icon. The setters compare, store and
 * then call redraw(), which takes no mark as an argument but reads the roles back, so they must be
 * written before it runs.
 */
#include "board/name_marks.h"

#include "widgets/grid.h"

#include <QFontMetrics>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QTableWidgetItem>

#include <algorithm>

namespace rv::board {

// The header spells the role as a number without including Qt's enum; the build stops here if the
// two ever differ.
static_assert(NameMarks::kClockRole == Qt::UserRole + 46);

namespace {
constexpr int kDot = 12;   // the guest-notes dot, in pixels
}

QString NameMarks::clock(const QTableWidgetItem &item) { return item.data(kClockRole).toString(); }
bool NameMarks::guestDot(const QTableWidgetItem &item) { return item.data(kGuestDotRole).toBool(); }

void NameMarks::setClock(data::FlexGrid &grid, QTableWidgetItem &item, const QString &clock, bool warn)
{
    if (NameMarks::clock(item) == clock && item.data(kClockWarnRole).toBool() == warn)
        return;
    item.setData(kClockRole, clock);
    item.setData(kClockWarnRole, warn);
    redraw(grid, item);
}

void NameMarks::setGuestDot(data::FlexGrid &grid, QTableWidgetItem &item, bool on)
{
    // A role never set also reads as off, so the validity test lets the first call store its value
    // even when that is off.
    if (guestDot(item) == on && item.data(kGuestDotRole).isValid())
        return;
    item.setData(kGuestDotRole, on);
    redraw(grid, item);
}

void NameMarks::redraw(data::FlexGrid &grid, QTableWidgetItem &item)
{
    const QString clock = NameMarks::clock(item);
    const bool dot = guestDot(item);
    if (clock.isEmpty() && !dot) {
        item.setData(Qt::DecorationRole, QVariant());
        item.setData(data::FlexGrid::kDecorationBelowRole, QVariant());
        return;
    }
    // The clock goes on one short line under the name, which keeps its column's whole width.
    const QStringList lines = clock.isEmpty() ? QStringList() : QStringList{clock};
    QFont f = grid.font();
    // Three points smaller but at least 7: 12 gives 9, while 9 gives 7.
    f.setPointSize(std::max(7, grid.font().pointSize() - 3));
    const QFontMetrics fm(f);
    int textWidth = 0;
    for (const QString &l : lines)
        textWidth = std::max(textWidth, fm.horizontalAdvance(l));
    // With a dot and a text 60 pixels wide, dotWidth is 14 and the picture 78 wide; a dot alone
    // makes it 12 by 12.
    const int dotWidth = dot ? kDot + (lines.isEmpty() ? 0 : 2) : 0;
    const QSize size(dotWidth + (lines.isEmpty() ? 0 : textWidth + 4),
                     std::max(dot ? kDot : 0, fm.height() * static_cast<int>(lines.size())));
    QPixmap pm(size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    if (dot) {
        p.setBrush(QColor(0xE6, 0x5C, 0x00));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRect(1, (size.height() - kDot) / 2 + 1, kDot - 2, kDot - 2));
    }
    if (!lines.isEmpty()) {
        p.setFont(f);
        p.setPen(item.data(kClockWarnRole).toBool() ? QColor(0xC0, 0x10, 0x10) : QColor(0x20, 0x50, 0x90));
        p.drawText(QRect(dotWidth, 0, size.width() - dotWidth, size.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   lines.join(QLatin1Char('\n')));
    }
    p.end();
    item.setIcon(QIcon(pm));
    item.setData(data::FlexGrid::kDecorationBelowRole, !lines.isEmpty());
    // Each side grows by itself and never shrinks: 20 by 20 with a 78 by 14 picture becomes 78 by
    // 20.
    if (grid.iconSize().width() < size.width() || grid.iconSize().height() < size.height())
        grid.setIconSize(size.expandedTo(grid.iconSize()));
}

} // namespace rv::board
