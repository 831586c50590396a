#pragma once
#include "app/dialog_registry.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace rv::app {

// The platform's message box (the error trail's warning box, the start-up stop box).
class ISysMsgBox {
public:
    enum class Icon { Information, Warning, Critical, Question };
    virtual ~ISysMsgBox() = default;
    // Shows a modal box with an OK button; returns 1 (OK).
    virtual int show(const QString &text, const QString &title, Icon icon) = 0;
    // Shows a modal question with the buttons Yes and No; true for Yes.
    virtual bool ask(const QString &text, const QString &title) = 0;
};

// Rows listed under the message of frmSure (field names and one row per record).
struct SureList {
    QStringList fields;
    QList<QStringList> records;
};

// frmMsg: the self-closing notice.
class IFrmMsg {
public:
    virtual ~IFrmMsg() = default;
    virtual void SHOWMSG(const QString &pvMsg, int pvSeconds = 3) = 0;
};

// frmSure: a notice (pvReturn "N") or a question; -1 for OK or the option button, 0 for cancel.
class IFrmSure {
public:
    virtual ~IFrmSure() = default;
    virtual int SHOWMSG(const QString &pvMsg, const QString &pvTitle = QString(),
                        const QString &pvReturn = QStringLiteral("Y"), const SureList *pRST = nullptr,
                        const QString &pvButtonOKTitle = QStringLiteral("確定"),
                        const QString &pvButtonCancelTitle = QStringLiteral("取消"),
                        bool pbShortSize = false, const QString &pvButtonOptionTitle = QString()) = 0;
    // True when the last answer was the option button.
    virtual bool BUTTONOPTION() const = 0;
};

// Shorthands for the registered forms.
inline ISysMsgBox &SysMsgBox() { return DialogRegistry::get<ISysMsgBox>(); }
inline IFrmMsg &frmMsg() { return DialogRegistry::get<IFrmMsg>(); }
inline IFrmSure &frmSure() { return DialogRegistry::get<IFrmSure>(); }

} // namespace rv::app
