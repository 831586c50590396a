#pragma once
#include "app/dialog_registry.h"

#include <QColor>

namespace rv::dialogs {

// The platform's colour dialog, reached through the dialog registry.
class IColorDialog {
public:
    virtual ~IColorDialog() = default;
    // Asks for a colour, starting from colour. True with the chosen colour in colour; false when
    // the operator cancelled, and then colour is unchanged.
    virtual bool ChooseColor(QColor &colour) = 0;
};

inline IColorDialog &ColorDialog() { return app::DialogRegistry::get<IColorDialog>(); }

} // namespace rv::dialogs
