#pragma once
#include "app/dialog_registry.h"

#include <QString>

namespace rv::dialogs {

// The platform's file-save dialog, reached through the dialog registry.
class IFileDialog {
public:
    virtual ~IFileDialog() = default;
    // Asks for a file to write. filter is in the common-dialog form "csv檔案(*.csv)|*.csv|All
    // Files (*.*)|*.*|". True with the chosen path in path; false when the operator cancelled,
    // and then nothing is to be written.
    virtual bool SaveFileName(QString &path, const QString &folder, const QString &filter,
                              const QString &proposedName, const QString &title = QString()) = 0;
    // The file type the operator chose in the last SaveFileName: its position in the filter
    // (0 for the first).
    virtual int SelectedFilter() const { return 0; }
};

inline IFileDialog &FileDialog() { return app::DialogRegistry::get<IFileDialog>(); }

// The folder a file dialog opens in: folder itself, unless it is the folder of the SQLite
// database the board works on; then the operator's documents folder (or home). No file dialog
// lists the database's folder by itself.
QString SafeDialogFolder(const QString &folder);

// The filter of the common dialog as Qt writes it: "csv檔案(*.csv);;All Files (*.*)".
QString QtFilter(const QString &commonDialogFilter);

} // namespace rv::dialogs
