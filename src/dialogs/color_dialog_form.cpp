/*
 * Asks for a colour with Qt's dialog and makes that available through the dialog registry.
 */
#include "dialogs/color_dialog_form.h"

#include <QApplication>
#include <QColorDialog>

namespace rv::dialogs {

bool QtColorDialog::ChooseColor(QColor &colour)
{
    const QColor chosen = QColorDialog::getColor(colour, QApplication::activeWindow());
    // Qt returns an invalid colour on cancel.
    if (!chosen.isValid())
        return false;
    colour = chosen;
    return true;
}

void InstallProductionColorDialog()
{
    // Static, because the registry is handed its address.
    static QtColorDialog dialog;
    app::DialogRegistry::install<IColorDialog>(&dialog);
}

} // namespace rv::dialogs
