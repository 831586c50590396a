#pragma once

namespace rv::dialogs {

// Installs the production forms (message boxes, keypads, pick lists) into the dialog registry.
// Call after QApplication exists; calling again installs the same instances.
void InstallProductionDialogs();

} // namespace rv::dialogs
