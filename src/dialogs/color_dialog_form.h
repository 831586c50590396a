#pragma once
#include "dialogs/color_dialog.h"

namespace rv::dialogs {

// The platform's colour dialog.
class QtColorDialog final : public IColorDialog {
public:
    bool ChooseColor(QColor &colour) override;
};

// Installs the platform's colour dialog into the dialog registry (once QApplication exists).
void InstallProductionColorDialog();

} // namespace rv::dialogs
