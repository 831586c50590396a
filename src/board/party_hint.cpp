#include "board/party_hint.h"

#include "app/error_trail.h"
#include "app/text_helpers.h"
#include "board/host_stand.h"
#include "booking/seat.h"
#include "booking/seat_form.h"

#include <QEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

namespace rv::board {

namespace {

const char *const kWatchName = "rvPartyHint";

// One per dialog instance, made at its first opening from the board's 訂位 and kept idle while
// the dialog is opened for anything else. The proposal is worked out once the count (or the
// booking time) rests while the dialog is open, and once per count and time, so that neither a
// digit nor the tap on 確定 waits for the read.
class PartyWatch final : public QObject {
public:
    PartyWatch(booking::IFmSeat &dialog, QWidget *form, QLineEdit *count, QLineEdit *time)
        : QObject(form), m_dialog(dialog), m_form(form), m_count(count), m_time(time)
    {
        setObjectName(QLatin1String(kWatchName));
        m_pause.setSingleShot(true);
        m_pause.setInterval(kPartyHintPauseMs);
        connect(&m_pause, &QTimer::timeout, this, &PartyWatch::show);
        connect(count, &QLineEdit::textChanged, this, &PartyWatch::restart);
        if (time)
            connect(time, &QLineEdit::textChanged, this, &PartyWatch::restart);
        form->installEventFilter(this);
    }
    void setStand(HostStand *stand)
    {
        m_stand = stand;
        m_shown.clear();
        if (!stand)
            m_pause.stop();
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            m_shown.clear();
            restart();
        } else if (event->type() == QEvent::Hide) {
            m_pause.stop();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void restart()
    {
        if (m_stand)
            m_pause.start();
    }
    void show()
    {
        if (!m_stand || !m_form->isVisible())
            return;
        const QString typed = app::TrimTyped(m_count->text());
        long long party = 0;
        if (typed.isEmpty() || !booking::CountFieldError(typed).isEmpty() || !app::ReadCount(typed, party) || party <= 0)
            return;
        // A time half typed or refused proposes nothing: the proposal is for the booked time,
        // and the refusal keeps the status line.
        const QString typedTime = m_time ? app::TrimTyped(m_time->text()) : QString();
        QString time = booking::TypedTime(typedTime);
        if (!typedTime.isEmpty() && time.isEmpty())
            return;
        if (!time.isEmpty())
            time.insert(2, QLatin1Char(':'));
        const QString key = QString::number(party) + QLatin1Char('|') + time;
        if (key == m_shown)
            return;
        m_shown = key;
        app::RunTrail(QStringLiteral("fmSeat_PartyHint"), [&] {
            const finder::Outcome o = m_stand->propose(static_cast<int>(party), time);
            m_dialog.setNotice(o.best ? QStringLiteral("建議：%1（%2 位）").arg(o.best->text()).arg(o.best->seats)
                                      : o.reason);
        });
    }
    booking::IFmSeat &m_dialog;
    QWidget *m_form;
    QLineEdit *m_count;
    QLineEdit *m_time;
    QPointer<HostStand> m_stand;
    QTimer m_pause;
    QString m_shown;
};

PartyWatch *watchOf(booking::IFmSeat &dialog, bool make)
{
    auto *form = dynamic_cast<QWidget *>(&dialog);
    if (!form)
        return nullptr;
    // Only this file names a child so.
    if (auto *w = form->findChild<QObject *>(QLatin1String(kWatchName), Qt::FindDirectChildrenOnly))
        return static_cast<PartyWatch *>(w);
    auto *count = form->findChild<QLineEdit *>(QStringLiteral("txtCustCnt"));
    if (!make || !count)
        return nullptr;
    return new PartyWatch(dialog, form, count, form->findChild<QLineEdit *>(QStringLiteral("txtBookTime")));
}

} // namespace

PartyHint::PartyHint(booking::IFmSeat &dialog, HostStand &stand) : m_dialog(dialog)
{
    if (PartyWatch *w = watchOf(dialog, true))
        w->setStand(&stand);
}

PartyHint::~PartyHint()
{
    if (PartyWatch *w = watchOf(m_dialog, false))
        w->setStand(nullptr);
}

} // namespace rv::board
