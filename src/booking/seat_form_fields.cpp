// The seat form's fields as a host leaves them, and its keys and buttons.
#include "booking/seat_form.h"
#include "app/message.h"
#include "app/error_trail.h"
#include "app/text_helpers.h"
#include "widgets/window_helpers.h"
#include "booking/date_picker_form.h"
#include "booking/history_window.h"
#include "data/connection.h"
#include "widgets/status_panel.h"
#include "dialogs/keypad.h"
#include "dialogs/name_pad.h"
#include "widgets/touch.h"
#include "booking/seat_form_detail.h"

#include <QApplication>
#include <QAbstractButton>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QButtonGroup>
#include <QRadioButton>
#include <QRegularExpression>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>


namespace rv::booking {

using namespace seat_detail;

bool SeatFormBase::timeFieldLeft(QLineEdit *field)
{
    if (field == m_txtSeatTime && field->isReadOnly())
        return true;
    const QString error = TimeFieldError(field->text());
    if (!error.isEmpty()) {
        data::DispElaMsg(*m_elaMsg, error);
        field->selectAll();
    } else if (m_elaMsg->Caption() == kTimeWanted && TimeFieldError(m_txtBookTime->text()).isEmpty()
               && (m_txtSeatTime->isReadOnly() || TimeFieldError(m_txtSeatTime->text()).isEmpty())) {
        // A corrected time takes its complaint away, so the line never blames a right time.
        m_elaMsg->setCaption(QString());
    }
    return true;
}

void SeatFormBase::timeFieldDoubleClicked(QLineEdit *field)
{
    QString value;
    if (!dialogs::frmNumKey().ShowInput2(value, QStringLiteral("訂位時間"), field->text()))
        return;
    const QString error = TimeFieldError(value);
    if (error.isEmpty()) {
        field->setText(value);
        return;
    }
    data::DispElaMsg(*m_elaMsg, error);
    focusField(field);
}

void SeatFormBase::fieldTapped(QLineEdit *field)
{
    if (!field || field->isReadOnly() || !m_fields.contains(field))
        return;
    if (isTimeField(field)) {
        timeFieldDoubleClicked(field);
        return;
    }
    QString value;
    if (field == m_txtCustName) {
        QStringList phrases;
        for (const QPushButton *b : std::as_const(m_menu))
            if (!b->isHidden() && !b->text().isEmpty())
                phrases << b->text();
        value = field->text();
        if (!dialogs::frmNamePad().ShowNames(value, QStringLiteral("訂位名稱(客戶)"), phrases))
            return;
        // The pad knows no column: what the name box cannot hold is cut, and said.
        app::TextUnit unit = app::TextUnit::Characters;
        const int limit = app::TextLimit(field, &unit);
        if (limit > 0 && app::TextLength(value, unit) > limit) {
            while (app::TextLength(value, unit) > limit)
                value.chop(1);
            data::DispElaMsg(*m_elaMsg, QStringLiteral("內容過長,最多%1個字").arg(limit));
        }
        field->setText(value);
        field->setFocus();
        field->setCursorPosition(static_cast<int>(value.size()));
        return;
    }
    const bool count = isCountField(field);
    if (!count && field != m_txtTel)
        return;   // the other fields take words, which the keyboard or the platform's own pad type
    // The field's checks run as the focus leaves it, as after typing.
    const QString head = field == m_txtCustCnt ? QStringLiteral("人數")
                         : field == m_txtTel   ? QStringLiteral("聯絡電話")
                                               : QString();
    if (!dialogs::frmNumKey().ShowInput2(value, head, field->text()))
        return;
    field->setText(value);
    focusField(field);
}

void SeatFormBase::refuseLeaving(QLineEdit *field, const QString &message)
{
    field->selectAll();
    app::frmMsg().SHOWMSG(message);
}

bool SeatFormBase::custCntLeft()
{
    const QString text = m_txtCustCnt->text();
    if (app::TrimTyped(text).isEmpty())
        return true;
    if (const QString error = CountFieldError(text); !error.isEmpty()) {
        refuseLeaving(m_txtCustCnt, error);
        return false;
    }
    const double capacity = numericValue(m_totalSeat);
    if (capacity == 0)
        m_elaMsg->setCaption(QString());
    else if (numericValue(text) > capacity)
        data::DispElaMsg(*m_elaMsg, QStringLiteral("所選的桌子人數上限為") + numberText(capacity) + QStringLiteral("人"));
    return true;
}

bool SeatFormBase::breakdownFieldLeft(QLineEdit *field)
{
    if (field->text().isEmpty() || field->isReadOnly())
        return true;
    m_elaMsg->setCaption(QString());
    if (const QString error = CountFieldError(field->text()); !error.isEmpty()) {
        refuseLeaving(field, error);
        return false;
    }
    return true;
}

bool SeatFormBase::isCountField(const QLineEdit *field) const
{
    return field == m_txtCustCnt || field == m_txtCust[0] || field == m_txtCust[1] || field == m_txtCust[2];
}

bool SeatFormBase::isTimeField(const QLineEdit *field) const
{
    return field == m_txtBookTime || field == m_txtSeatTime;
}

bool SeatFormBase::checkLeaving(QLineEdit *field)
{
    if (m_checking)
        return true;
    m_checking = true;
    bool leave = true;
    if (isTimeField(field))
        leave = timeFieldLeft(field);
    else if (field == m_txtCustCnt)
        leave = custCntLeft();
    else if (isCountField(field))
        leave = breakdownFieldLeft(field);
    else
        otherFieldLeft(field);
    m_checking = false;
    return leave;
}

void SeatFormBase::checkAfterLeaving(QLineEdit *field, bool takeBackFocus)
{
    // Runs once the event that moved the focus is done: a message shown in the middle of a mouse
    // press would let the release overtake the press, and the button under it would never click.
    QTimer::singleShot(0, this, [this, field = QPointer<QLineEdit>(field), takeBackFocus] {
        if (!field || !isVisible())
            return;
        if (!checkLeaving(field) && takeBackFocus)
            focusField(field);
    });
}

void SeatFormBase::focusField(QLineEdit *field)
{
    if (!isActiveWindow())
        activateWindow();
    field->setFocus(Qt::OtherFocusReason);
    field->selectAll();
}

bool SeatFormBase::fieldsConfirmable()
{
    for (QLineEdit *e : std::as_const(m_fields)) {
        // Hidden and locked fields carry their values through as they came.
        if (e == m_txtTblList || !e->isVisibleTo(this) || e->isReadOnly())
            continue;
        QString error;
        if (isTimeField(e))
            error = TimeFieldError(e->text());
        if (!error.isEmpty()) {
            data::DispElaMsg(*m_elaMsg, error);
            focusField(e);
            return false;
        }
        if (isCountField(e))
            error = CountFieldError(e->text());
        if (!error.isEmpty()) {
            focusField(e);
            refuseLeaving(e, error);
            focusField(e);
            return false;
        }
        app::TextUnit unit = app::TextUnit::Characters;
        const int limit = app::TextLimit(e, &unit);
        if (limit > 0 && app::TextLength(e->text(), unit) > limit) {
            data::DispElaMsg(*m_elaMsg, unit == app::TextUnit::Characters
                                            ? QStringLiteral("內容過長,最多%1個字").arg(limit)
                                            : QStringLiteral("內容過長,最多%1個位元組").arg(limit));
            focusField(e);
            return false;
        }
    }
    return true;
}

void SeatFormBase::okClicked()
{
    if (!fieldsConfirmable() || !confirmLayout())
        return;
    m_confirmed = true;
    accept();
}

void SeatFormBase::cancelClicked()
{
    m_confirmed = false;
    reject();
}

void SeatFormBase::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The window frame is known only once the form is on screen: keep it inside with the frame.
    QMetaObject::invokeMethod(this, [this] { widgets::FitOnScreen(this); }, Qt::QueuedConnection);
    app::EnterPressesButtons(this);
    m_txtCustName->setFocus();
    m_txtCustName->setCursorPosition(static_cast<int>(m_txtCustName->text().size()));
}

bool SeatFormBase::eventFilter(QObject *watched, QEvent *event)
{
    auto *edit = qobject_cast<QLineEdit *>(watched);
    switch (event->type()) {
    case QEvent::KeyPress: {
        const auto *key = static_cast<QKeyEvent *>(event);
        const auto mods = key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
        const int k = key->key();
        if (m_movedOnTo) {
            const bool habit = watched == m_movedOnTo && !mods && (k == Qt::Key_Return || k == Qt::Key_Enter);
            m_movedOnTo = nullptr;
            if (habit)
                return true;
        }
        const bool moves = ((k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Down || k == Qt::Key_Up
                             || k == Qt::Key_Tab) && !mods)
                           || k == Qt::Key_Backtab;
        if (edit && moves && edit != m_txtTblList) {
            // A count that cannot be stored keeps the focus: the key is swallowed. Everything
            // else is reported once the focus has moved on.
            if (isCountField(edit) && !edit->isReadOnly() && !CountFieldError(edit->text()).isEmpty()) {
                checkLeaving(edit);
                return true;
            }
            checkAfterLeaving(edit, false);
        }
        // Left and Right among options choose as they move, whether one was chosen before or not.
        if (auto *option = qobject_cast<QRadioButton *>(watched);
            option && option->group() && !mods && (k == Qt::Key_Left || k == Qt::Key_Right)) {
            const QList<QAbstractButton *> options = option->group()->buttons();
            const int next = static_cast<int>(options.indexOf(option)) + (k == Qt::Key_Left ? -1 : 1);
            if (next >= 0 && next < options.size()) {
                options.at(next)->setFocus(Qt::TabFocusReason);
                options.at(next)->setChecked(true);
            } else {
                option->setChecked(true);
            }
            return true;
        }
        // The other entry fields move on through their shared entry keys.
        if (watched != m_txtCustName && !qobject_cast<QAbstractButton *>(watched))
            break;
        if (mods)
            break;
        return app::EnterToTab(static_cast<QWidget *>(watched), k);
    }
    case QEvent::FocusIn:
        // The name box keeps its text unselected, so that a phrase or a typed word is added to it.
        if (watched == m_txtCustName)
            QTimer::singleShot(0, m_txtCustName, [this] {
                m_txtCustName->deselect();
                m_txtCustName->setCursorPosition(static_cast<int>(m_txtCustName->text().size()));
            });
        break;
    case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            m_pressed = edit;
            m_pressedAt = static_cast<QMouseEvent *>(event)->position().toPoint();
        }
        break;
    case QEvent::MouseButtonRelease: {
        // A tap is a press and a release on one field that took the focus (a refused field keeps
        // it, and its message comes first). A drag that selects text is no tap.
        QLineEdit *pressed = std::exchange(m_pressed, nullptr);
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (std::exchange(m_afterDoubleClick, false) || !edit || edit != pressed || mouse->button() != Qt::LeftButton
            || (mouse->position().toPoint() - m_pressedAt).manhattanLength() >= QApplication::startDragDistance()
            || focusWidget() != edit)
            break;
        // Opened once this release is done, so the field has seen the whole click.
        m_tapped = edit;
        QTimer::singleShot(0, this, [this, field = QPointer<QLineEdit>(edit)] {
            if (field && isVisible() && focusWidget() == field)
                fieldTapped(field);
        });
        break;
    }
    case QEvent::MouseButtonDblClick:
        if (isTimeField(edit)) {
            // The tap that began the double-click opened the keypad already; the release that
            // ends it opens nothing more.
            if (std::exchange(m_tapped, nullptr) != edit)
                timeFieldDoubleClicked(edit);
            m_afterDoubleClick = true;
            return true;
        }
        break;
    case QEvent::FocusOut: {
        // Keys were checked as they were pressed; the program's own focus moves and leaving the
        // window (a message box, another program) are no leaving of the field. A click on "確定"
        // or "取消" leaves the checks to the button, which always acts.
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        if (!edit || m_checking || (reason != Qt::MouseFocusReason && reason != Qt::ShortcutFocusReason))
            break;
        const QWidget *next = QApplication::focusWidget();
        if (next == m_cmdOK || next == m_cmdCancel)
            break;
        checkAfterLeaving(edit, true);
        break;
    }
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace rv::booking
