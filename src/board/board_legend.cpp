/*
 * Puts a label into the form's status strip and hangs a helper object on the form, which rewrites
 * the label from the TFlag setting on each Show and WindowActivate event.
 */
#include "board/board_legend.h"

#include "booking/date_picker_form.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QMainWindow>

namespace rv::board {

namespace {

class BoardLegend final : public QObject {
public:
    BoardLegend(QMainWindow *form, QLabel *label) : QObject(form), m_label(label)
    {
        setObjectName(QStringLiteral("boardLegend"));
        form->installEventFilter(this);
        // Fills the label at once, so it has text even if the form is already showing.
        update();
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Show || event->type() == QEvent::WindowActivate)
            update();
        // False lets the form still handle the event itself.
        return false;
    }

private:
    void update() { m_label->setText(BoardLegendText(booking::BoardSetting(platform::settings::TFlag))); }

    QLabel *m_label;
};

} // namespace

QString BoardLegendText(const QString &tFlagCaption)
{
    // Blanks alone count as no caption, while " VIP " gives "● VIP".
    const QString caption = tFlagCaption.trimmed();
    return QStringLiteral("● ") + (caption.isEmpty() ? QStringLiteral("特殊時段的訂位") : caption);
}

void ShowBoardLegend(QMainWindow *form)
{
    // The helper's object name marks a form already served, so a second call adds no second label.
    if (!form || form->findChild<QObject *>(QStringLiteral("boardLegend"), Qt::FindDirectChildrenOnly))
        return;
    // Beside the user's name in the status strip.
    auto *status = form->findChild<QLabel *>(QStringLiteral("lblStatus"));
    auto *strip = status ? status->parentWidget() : nullptr;
    auto *row = strip ? qobject_cast<QBoxLayout *>(strip->layout()) : nullptr;
    // indexOf gives -1 when the label sits in a nested layout, which has no place to insert beside
    // it.
    if (!row || row->indexOf(status) < 0)
        return;
    auto *legend = new QLabel(strip);
    legend->setObjectName(QStringLiteral("lblLegend"));
    // It gives way on a narrow screen rather than push the strip's buttons off it.
    legend->setMinimumWidth(legend->fontMetrics().horizontalAdvance(QStringLiteral("● 特殊")));
    // Taking the status label's index moves that label one place on, so the legend stands before
    // it.
    row->insertWidget(row->indexOf(status), legend);
    new BoardLegend(form, legend);
}

} // namespace rv::board
