#pragma once

namespace rv::dialogs {

// Installs the production forms into the dialog registry. Call once, after QApplication exists.
void InstallProductionDialogs();

} // namespace rv::dialogs
