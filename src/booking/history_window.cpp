/*
 * Fills a reusable window with one booking's history, sizes it to the text and puts it in front.
 * showBooking drives this: it loads the lines, measures them to choose width and height, has
 * fitLines set the row heights, then shows the window. An event filter on the list's viewport
 * calls fitLines again when that viewport changes size. A separate filter object follows the
 * window's Show and Hide events to hand activation back to the window that had it before.
 */
#include "booking/history_window.h"
#include "widgets/touch.h"
#include "app/error_trail.h"
#include "booking/booking_history.h"
#include "data/connection.h"

#include <QEvent>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace rv::booking {
namespace {

// Gives the keys back to the window the history was opened from when it is hidden: without a
// window manager nobody else does, and the host's keys would reach no window at all.
class FocusBack final : public QObject {
public:
    explicit FocusBack(QWidget *window) : QObject(window) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *window = static_cast<QWidget *>(watched);
        if (event->type() == QEvent::Show) {
            QWidget *from = QApplication::activeWindow();
            // Remembers the window active at the moment of showing; if there is none, or it is the
            // history itself, the parent's top-level window stands in. Without either, hiding
            // activates nothing.
            m_from = from && from != window ? from : window->parentWidget() ? window->parentWidget()->window() : nullptr;
        } else if (event->type() == QEvent::Hide && m_from && m_from->isVisible()) {
            m_from->raise();
            m_from->activateWindow();
        }
        return false;
    }

private:
    // The opener may be destroyed while the history is open; the pointer then reads null and the
    // Hide branch is skipped.
    QPointer<QWidget> m_from;
};

} // namespace

HistoryWindow::HistoryWindow(QWidget *parent) : QDialog(parent)
{
    new FocusBack(this);
    setObjectName(QStringLiteral("frmHistory"));
    setWindowTitle(QStringLiteral("歷程"));
    auto *v = new QVBoxLayout(this);
    m_caption = new QLabel(this);
    m_caption->setObjectName(QStringLiteral("lblBooking"));
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("lstHistory"));
    m_list->setWordWrap(true);
    m_list->setTextElideMode(Qt::ElideNone);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->viewport()->installEventFilter(this);
    auto *close = new QPushButton(QStringLiteral("關閉"), this);
    close->setObjectName(QStringLiteral("cmdClose"));
    // Hidden, not destroyed: the instance serves the next booking, and the Hide event is what
    // returns the focus.
    connect(close, &QPushButton::clicked, this, &QDialog::hide);
    widgets::TouchTarget(close);
    close->setMinimumWidth(2 * widgets::kTouchTarget);
    widgets::TouchScrollBars(m_list);
    v->addWidget(m_caption);
    v->addWidget(m_list, 1);
    v->addWidget(close, 0, Qt::AlignRight);
    resize(560, 320);
}

void HistoryWindow::showBooking(const QString &bookNo, const QString &caption)
{
    m_caption->setText(caption);
    m_list->clear();
    app::RunTrail(QStringLiteral("fmRV_History"), [&] {
        const auto entries = BookingHistory(data::gCN(), bookNo);
        for (const HistoryEntry &e : entries)
            m_list->addItem(HistoryLine(e));
        if (entries.isEmpty())
            m_list->addItem(QStringLiteral("沒有歷程記錄"));
    });
    // As wide as the longest line, as high as the lines, within most of the screen; never smaller
    // than the window has always been.
    const QScreen *screen = parentWidget() ? parentWidget()->screen() : this->screen();
    const QRect room = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const QFontMetrics fm(m_list->font());
    // Counts the vertical scroll bar even while it is not showing, so its appearance does not wrap
    // lines that just fitted.
    const int textPad = 2 * m_list->frameWidth() + m_list->verticalScrollBar()->sizeHint().width()
                        + 2 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_list) + 8;
    int widest = fm.horizontalAdvance(m_caption->text());
    for (int i = 0; i < m_list->count(); ++i)
        widest = std::max(widest, fm.horizontalAdvance(m_list->item(i)->text()));
    const QMargins margins = layout()->contentsMargins();
    // With a room 1024 wide the upper bound is 921. Given padding 40 and margins 22, a line of 700
    // makes 762 and leaves listWidth at 700, unwrapped; a line of 1200 is held to 921, leaves 859
    // and wraps.
    const int width = std::clamp(widest + textPad + margins.left() + margins.right(), 560, room.width() * 9 / 10);
    const int listWidth = width - margins.left() - margins.right() - textPad;
    int linesHeight = 0;
    for (int i = 0; i < m_list->count(); ++i)
        linesHeight += fm.boundingRect(QRect(0, 0, listWidth, 100000), Qt::TextWordWrap, m_list->item(i)->text()).height() + 4;
    // The caption, the button and the spacing between them.
    const int chrome = layout()->sizeHint().height() - m_list->sizeHint().height();
    const int wanted = linesHeight + 2 * m_list->frameWidth() + chrome;
    resize(width, std::clamp(wanted, 320, room.height() * 8 / 10));
    // Called directly because an unchanged window size brings no resize event, and the newly added
    // items would be left without their wrapped heights.
    fitLines();
    show();
    raise();
    activateWindow();
}

void HistoryWindow::fitLines()
{
    const int width = m_list->viewport()->width() - 2 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_list) - 4;
    if (width <= 0)
        return;
    const QFontMetrics fm(m_list->font());
    for (int i = 0; i < m_list->count(); ++i) {
        QListWidgetItem *item = m_list->item(i);
        const QRect r = fm.boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, item->text());
        // The 4 extra pixels match what showBooking adds per line when it works out the window's
        // height.
        item->setSizeHint(QSize(width, r.height() + 4));
    }
}

bool HistoryWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list->viewport() && event->type() == QEvent::Resize)
        fitLines();
    return QDialog::eventFilter(watched, event);
}

} // namespace rv::booking
