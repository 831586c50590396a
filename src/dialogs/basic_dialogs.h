#pragma once

namespace rv::dialogs {

// Installs the production forms (message boxes, keypads, pick lists) into the dialog registry.
// Call after QApplication exists; calling again installs the same instances.
void InstallProductionDialogs();

// Qt's own Traditional Chinese catalogue (file, print and colour dialogs), with a short word list
// behind it for machines without the catalogue. True when the catalogue was found. Once per run.
bool InstallQtTranslations();

} // namespace rv::dialogs
