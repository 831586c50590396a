#include "board/guest_hint.h"

#include "app/error_trail.h"
#include "booking/seat.h"
#include "data/connection.h"
#include "guests/guest_notes.h"
#include "guests/request_phrases.h"

#include <QAction>
#include <QEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QToolButton>

namespace rv::board {

namespace {

const char *const kAttached = "rvGuestHint";

// Shows the notes of the typed telephone on the dialog's status line: once per number, so
// moving through the fields does not read the same guest again, and only once the number rests
// while the dialog is open, so that neither a digit nor the tap on 確定 waits for the read.
class TelWatch final : public QObject {
public:
    TelWatch(booking::IFmSeat &dialog, QWidget *form, QLineEdit *tel)
        : QObject(form), m_dialog(dialog), m_form(form), m_tel(tel)
    {
        m_pause.setSingleShot(true);
        m_pause.setInterval(kGuestHintPauseMs);
        connect(&m_pause, &QTimer::timeout, this, &TelWatch::show);
        connect(tel, &QLineEdit::textChanged, &m_pause, qOverload<>(&QTimer::start));
        form->installEventFilter(this);
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            m_shown.clear();
            m_pause.start();
        } else if (event->type() == QEvent::Hide) {
            m_pause.stop();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void show()
    {
        if (!m_form->isVisible())
            return;
        const QString key = guests::TelKey(m_tel->text());
        if (key.isEmpty() || key == m_shown)
            return;
        m_shown = key;
        app::RunTrail(QStringLiteral("fmSeat_GuestNotes"), [&] {
            auto &cn = data::gCN();
            const QString line = guests::GuestLine(guests::LoadGuestNote(cn, key), guests::CountsForTel(cn, key));
            if (!line.isEmpty())
                m_dialog.setNotice(QStringLiteral("客人：") + line);
        });
    }
    booking::IFmSeat &m_dialog;
    QWidget *m_form;
    QLineEdit *m_tel;
    QTimer m_pause;
    QString m_shown;
};

// The phrases on a button at the end of the special-note box, read when the menu opens.
void addPhrases(QLineEdit *mark)
{
    auto *action = mark->addAction(QIcon::fromTheme(QStringLiteral("list-add")), QLineEdit::TrailingPosition);
    action->setObjectName(QStringLiteral("actRequestPhrases"));
    action->setText(QStringLiteral("常用事項"));
    action->setToolTip(QStringLiteral("常用事項"));
    auto *menu = new QMenu(mark);
    menu->setObjectName(QStringLiteral("mnuRequestPhrases"));
    // A finger's target, as every control of the board.
    menu->setStyleSheet(QStringLiteral("QMenu::item { min-height: 40px; padding: 0 16px; }"));
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, mark] {
        menu->clear();
        QStringList phrases;
        app::RunTrail(QStringLiteral("fmSeat_RequestPhrases"), [&] { phrases = guests::RequestPhrases(data::gCN()); });
        for (const QString &p : std::as_const(phrases))
            menu->addAction(p, mark, [mark, p] {
                mark->setText(guests::AddRequestPhrase(mark->text(), p));
                mark->setFocus();
                mark->end(false);
            });
    });
    QObject::connect(action, &QAction::triggered, mark, [menu, mark] {
        menu->popup(mark->mapToGlobal(QPoint(mark->width() - menu->sizeHint().width(), mark->height())));
    });
    // The action's own button is small on a touch screen: it takes the width of a finger.
    for (auto *b : mark->findChildren<QToolButton *>())
        if (b->defaultAction() == action)
            b->setMinimumWidth(40);
}

} // namespace

void AttachGuestHint(booking::IFmSeat &dialog)
{
    auto *form = dynamic_cast<QWidget *>(&dialog);
    if (!form || form->property(kAttached).toBool())
        return;
    form->setProperty(kAttached, true);
    if (auto *tel = form->findChild<QLineEdit *>(QStringLiteral("txtTel")))
        new TelWatch(dialog, form, tel);
    // The site layout keeps its 特殊事項 in the remark box.
    const bool site = dynamic_cast<booking::IFmSeatZAVQ *>(&dialog) != nullptr;
    if (auto *mark = form->findChild<QLineEdit *>(site ? QStringLiteral("txtRemark") : QStringLiteral("txtCustMark")))
        addPhrases(mark);
}

} // namespace rv::board
