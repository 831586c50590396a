#pragma once
#include "app/dialog_registry.h"

#include <QString>
#include <QStringList>

namespace rv::dialogs {

// The name pad: a guest's name put together by touch, from the common surnames as large keys and
// the phrases the caller offers ("先生", "小姐" ...). True when the host confirmed, with the shown
// text in pvText; false when he left, pvText then unchanged.
class IFrmNamePad {
public:
    virtual ~IFrmNamePad() = default;
    virtual bool ShowNames(QString &pvText, const QString &pvHead, const QStringList &pvPhrases) = 0;
};

inline IFrmNamePad &frmNamePad() { return app::DialogRegistry::get<IFrmNamePad>(); }

// The surnames on the pad's keys, the most common first.
const QStringList &CommonSurnames();

} // namespace rv::dialogs
