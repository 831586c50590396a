/*
 * Paints a sunken panel whose caption lies over a partly filled bar, and flashes short messages in
 * it. The setters store a value and queue a repaint; paintEvent works out the bar and both caption
 * colours afresh from those values. DispElaMsg drives the same setters but forces the painting, as
 * it blocks the thread while the message flashes.
 */
#include "widgets/status_panel.h"

#include "app/error_trail.h"
#include "platform/system.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>

namespace rv::data {

ElasticPanel::ElasticPanel(QWidget *parent) : QFrame(parent), m_floodColor(0x1E, 0x90, 0xFF)
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setFont(QFont(QStringLiteral("Noto Sans CJK TC"), 12));
    setAutoFillBackground(true);
}

void ElasticPanel::setCaption(const QString &caption)
{
    if (caption == m_caption)
        return;
    m_caption = caption;
    // Only the inside is painted again (the clock's panel changes every second): the frame stays.
    update(contentsRect());
}

void ElasticPanel::setFloodPercent(int percent)
{
    m_flood = std::clamp(percent, 0, 100);
    update();
}

void ElasticPanel::setFloodColor(const QColor &colour)
{
    m_floodColor = colour;
    update();
}

void ElasticPanel::setCaptionAlignment(Qt::Alignment align)
{
    m_align = align;
    update();
}

QSize ElasticPanel::sizeHint() const
{
    const QFontMetrics fm(font());
    return {fm.horizontalAdvance(m_caption) + 24, fm.height() + 14};
}

void ElasticPanel::paintEvent(QPaintEvent *event)
{
    // A repaint that lies wholly inside the frame, as setCaption asks for, skips drawing the
    // frame.
    if (!contentsRect().contains(event->rect()))
        QFrame::paintEvent(event);
    QPainter p(this);
    const QRect inner = contentsRect();
    const QRect textRect = inner.adjusted(6, 0, -6, 0);
    QRect fill = inner;
    // Whole-number division rounds down: 150 px at 33 % gives 4950 / 100 = 49 px.
    fill.setWidth(inner.width() * m_flood / 100);
    // The caption is drawn light over the flood and dark beside it, so it reads at any percent.
    p.save();
    p.setClipRect(inner.adjusted(fill.width(), 0, 0, 0));
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(textRect, static_cast<int>(m_align), m_caption);
    // Drops the clip to the unfilled part; with it still set, the flood below would not show.
    p.restore();
    if (m_flood > 0) {
        p.fillRect(fill, m_floodColor);
        p.setClipRect(fill);
        p.setPen(Qt::white);
        p.drawText(textRect, static_cast<int>(m_align), m_caption);
    }
}

void ElasticPanel::mouseReleaseEvent(QMouseEvent *event)
{
    QFrame::mouseReleaseEvent(event);
    // A press that is dragged off the panel before the release does not count as a click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit Click();
}

void DispElaMsg(ElasticPanel &panel, const QString &text, int beeps)
{
    app::RunTrail(QStringLiteral("DispElaMsg"), [&] {
        panel.setCaption(text);
        panel.setFloodPercent(100);
        // Paints at once; the setters only queue an update, which would wait until after the
        // sleep.
        panel.repaint();
        // Pending events are handled here, so other handlers can run before this call returns.
        QCoreApplication::processEvents();
        for (int i = 0; i < beeps; ++i)
            platform::Beep();
        platform::SleepMs(200);
        panel.setFloodPercent(0);
    });
}

} // namespace rv::data
