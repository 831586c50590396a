#include "app/logs.h"
#include "app/error_trail.h"
#include "app/shared_values.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/system.h"

#include <cerrno>
#include <iostream>

#include <QFile>
#include <QFileInfo>

namespace rv::app {

namespace {
// A log or exchange file that is a symbolic link is never written through; the refusal goes to
// the error log, or to standard error when the error log itself is the link.
void refuseLink(const QString &path)
{
    static thread_local bool reporting = false;
    const QString text = QStringLiteral("Path/File access error: ") + path
                         + QStringLiteral(" is a symbolic link; nothing was written through it");
    if (reporting || QFileInfo(path).absoluteFilePath() == QFileInfo(G().gsErrFile).absoluteFilePath()) {
        std::cerr << "RV: " << text.toLocal8Bit().constData() << std::endl;
        return;
    }
    reporting = true;
    WriteErr(QStringLiteral("AppendAnsi"), {75, text});
    reporting = false;
}
} // namespace

bool AppendAnsi(const QString &path, const QString &text)
{
    if (path.isEmpty())
        return false;
    const int error = platform::AppendNoFollow(path, platform::CodePage::fromUnicode(text));
#ifdef ELOOP
    if (error == ELOOP)
        refuseLink(path);
#endif
    return error == 0;
}

void WriteLog(const QString &text, const QString &path)
{
    const QString file = path.isEmpty() ? G().gsLogFile : path;
    const QString line = platform::Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                         + QStringLiteral(" => ") + text + QStringLiteral("\r\n");
    if (!AppendAnsi(file, line))
        WriteErr(QStringLiteral("WriteLog"), {75, QStringLiteral("Path/File access error: ") + file});
}

void WriteTEXT(const QString &text, const QString &path)
{
    if (!AppendAnsi(path, text + QStringLiteral("\r\n")))
        ShowErr(QStringLiteral("WriteTEXT"), {75, QStringLiteral("Path/File access error: ") + path});
}

namespace {
bool oversized(const QString &path, int limitKb)
{
    const QFileInfo fi(path);
    return fi.exists() && fi.size() > static_cast<qint64>(limitKb) * 1024;
}
} // namespace

void CheckLogSize(int limitKb)
{
    RunTrail(QStringLiteral("CheckLogSize"), [&] {
        const QString log = G().gsLogFile;
        if (!oversized(log, limitKb))
            return;
        const QString bak = log + QStringLiteral(".Bak");
        QFile::remove(bak);
        // The log goes only once its copy is safe; a failed copy keeps it for the next start.
        if (QFile::copy(log, bak))
            QFile::remove(log);
    }, Trail::Silent);
}

void CheckErrSize(int limitKb)
{
    RunTrail(QStringLiteral("CheckErrSize"), [&] {
        const QString err = G().gsErrFile;
        if (oversized(err, limitKb))
            QFile::remove(err);
    }, Trail::Silent);
}

} // namespace rv::app
