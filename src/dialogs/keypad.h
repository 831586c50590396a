#pragma once
#include "app/dialog_registry.h"

#include <QString>

namespace rv::dialogs {

// frmNumKey: the numeric on-screen keypad. True when the operator confirmed, with the shown
// text in pvInputText; false when he left, pvInputText then unchanged.
class IFrmNumKey {
public:
    virtual ~IFrmNumKey() = default;
    virtual bool ShowInput(QString &pvInputText, const QString &pvDefault = QString()) = 0;
    virtual bool ShowInput2(QString &pvInputText, const QString &pvHead,
                            const QString &pvDefault = QString()) = 0;
};

// frmANumKey: the on-screen keypad with letters and digits. ShowInput2 strips card-reader
// sentinels (";...?") from the confirmed text.
class IFrmANumKey {
public:
    virtual ~IFrmANumKey() = default;
    virtual bool ShowInput(QString &pvInputText, const QString &pvDefault = QString()) = 0;
    virtual bool ShowInput2(QString &pvInputText, const QString &pvHeader,
                            const QString &pvDefault = QString()) = 0;
};

inline IFrmNumKey &frmNumKey() { return app::DialogRegistry::get<IFrmNumKey>(); }
inline IFrmANumKey &frmANumKey() { return app::DialogRegistry::get<IFrmANumKey>(); }

// A magnetic-card reader sends the card number between ';' and '?'.
QString StripCardSentinels(const QString &text);

} // namespace rv::dialogs
