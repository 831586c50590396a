#include "app/logs.h"
#include "app/error_trail.h"
#include "app/shared_values.h"
#include "platform/clock.h"
#include "platform/codepage.h"

#include <QFile>
#include <QFileInfo>

namespace rv::app {

bool AppendAnsi(const QString &path, const QString &text)
{
    if (path.isEmpty())
        return false;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    const QByteArray bytes = platform::CodePage::fromUnicode(text);
    const bool ok = f.write(bytes) == bytes.size();
    f.close();
    return ok;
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
