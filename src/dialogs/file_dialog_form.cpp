#include "dialogs/file_dialog_form.h"

#include "app/message.h"
#include "data/connection.h"
#include "widgets/window_helpers.h"

#include <QAbstractFileIconProvider>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStyle>

#include <algorithm>

namespace rv::dialogs {

QString QtFilter(const QString &commonDialogFilter)
{
    const QStringList parts = commonDialogFilter.split(QLatin1Char('|'));
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QString desc = parts.at(i);
        const QString pattern = parts.at(i + 1);
        if (desc.isEmpty() && pattern.isEmpty())
            continue;
        filters << (desc.contains(QLatin1Char('(')) ? desc : desc + QStringLiteral(" (") + pattern + QLatin1Char(')'));
    }
    return filters.join(QStringLiteral(";;"));
}

void ChineseLabels(QFileDialog &dialog)
{
    dialog.setLabelText(QFileDialog::LookIn, QStringLiteral("儲存於"));
    dialog.setLabelText(QFileDialog::FileName, QStringLiteral("檔案名稱"));
    dialog.setLabelText(QFileDialog::FileType, QStringLiteral("存檔類型"));
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("存檔"));
    dialog.setLabelText(QFileDialog::Reject, QStringLiteral("取消"));
}

namespace {

// Tells a file's kind by its name alone. Qt's own provider reads the first bytes of every file
// it lists; a descriptor opened and closed on the database's files inside this process drops
// every POSIX lock SQLite holds on them, and another program may then checkpoint and delete the
// -wal that the board is still writing into.
class NameOnlyIconProvider final : public QAbstractFileIconProvider {
public:
    QIcon icon(IconType type) const override
    {
        switch (type) {
        case Folder:
            return style()->standardIcon(QStyle::SP_DirIcon);
        case Drive:
            return style()->standardIcon(QStyle::SP_DriveHDIcon);
        case Computer:
            return style()->standardIcon(QStyle::SP_ComputerIcon);
        case Trashcan:
            return style()->standardIcon(QStyle::SP_TrashIcon);
        default:
            return style()->standardIcon(QStyle::SP_FileIcon);
        }
    }
    QIcon icon(const QFileInfo &info) const override { return icon(info.isDir() ? Folder : File); }
    QString type(const QFileInfo &info) const override
    {
        if (info.isDir())
            return QStringLiteral("資料夾");
        const QString suffix = info.suffix();
        return suffix.isEmpty() ? QStringLiteral("檔案") : suffix.toUpper() + QStringLiteral(" 檔案");
    }

private:
    static QStyle *style() { return QApplication::style(); }
};

QString canonicalOrAbsolute(const QString &path)
{
    const QFileInfo fi(path);
    const QString canonical = fi.canonicalFilePath();
    if (!canonical.isEmpty())
        return canonical;
    const QString dir = QFileInfo(fi.absolutePath()).canonicalFilePath();
    return dir.isEmpty() ? fi.absoluteFilePath() : QDir(dir).filePath(fi.fileName());
}

// The database's own files: the file itself and what SQLite keeps beside it.
bool isDatabaseFile(const QString &path)
{
    const QString db = data::gCN().localFile();
    if (db.isEmpty())
        return false;
    const QString p = canonicalOrAbsolute(path);
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        if (p == db + QLatin1String(suffix))
            return true;
    return false;
}

} // namespace

QString SafeDialogFolder(const QString &folder)
{
    const QString db = data::gCN().localFile();
    if (db.isEmpty())
        return folder;
    const QString dbFolder = QFileInfo(db).absolutePath();
    const auto isDbFolder = [&](const QString &f) { return QFileInfo(f).canonicalFilePath() == dbFolder; };
    if (!isDbFolder(folder))
        return folder;
    const QStringList candidates{QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
                                 QDir::homePath(), QFileInfo(dbFolder).absolutePath()};
    for (const QString &c : candidates)
        if (!c.isEmpty() && QFileInfo(c).isDir() && !isDbFolder(c))
            return c;
    return QDir::rootPath();
}

bool QtFileDialog::SaveFileName(QString &path, const QString &folder, const QString &filter,
                                const QString &proposedName, const QString &title)
{
    static NameOnlyIconProvider icons;
    // Qt's own dialog, so that every word on it is the operator's language.
    QFileDialog dialog(nullptr, title, QDir(SafeDialogFolder(folder)).filePath(proposedName), QtFilter(filter));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::DontUseCustomDirectoryIcons);
    dialog.setIconProvider(&icons);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    ChineseLabels(dialog);
    for (;;) {
        if (app::ExecAbove(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return false;
        path = dialog.selectedFiles().constFirst();
        if (path.isEmpty())
            return false;
        m_selectedFilter = std::max(0, int(QtFilter(filter).split(QStringLiteral(";;")).indexOf(dialog.selectedNameFilter())));
        if (!isDatabaseFile(path))
            return true;
        // Writing a list over the database would destroy every booking in it.
        app::frmMsg().SHOWMSG(QStringLiteral("這是訂位資料庫的檔案，不可覆蓋，請另選檔名"));
    }
}

} // namespace rv::dialogs
