#pragma once
#include "dialogs/file_dialog.h"

class QFileDialog;

namespace rv::dialogs {

// Gives Qt's file dialog the captions of the operator's language.
void ChineseLabels(QFileDialog &dialog);

// The platform's save dialog.
class QtFileDialog final : public IFileDialog {
public:
    bool SaveFileName(QString &path, const QString &folder, const QString &filter, const QString &proposedName,
                      const QString &title) override;
    int SelectedFilter() const override { return m_selectedFilter; }

private:
    int m_selectedFilter = 0;
};

} // namespace rv::dialogs
