/*
 * Implements the system services that need little or no platform-specific code, with Qt doing most
 * of the work. RunWait and ShellWait both prepare a QProcess and hand it to
 * detail::WaitForProcess, which keeps the event loop turning until the program ends. The program
 * folder and the two beep functions are process-wide state, replaced through their setters and
 * read at each call.
 */
#include "platform/system.h"
#include "platform/system_process.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QNetworkInterface>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

namespace rv::platform {

namespace {
// Constructed on first use, so it is ready even for a call made during static initialisation.
QString &programFolderOverride()
{
    static QString path;
    return path;
}
} // namespace

void SetProgramFolder(const QString &path) { programFolderOverride() = path; }

QString ProgramFolder()
{
    if (!programFolderOverride().isEmpty())
        return programFolderOverride();
    // Empty without an application object; the current folder then stands in.
    const QString dir = QCoreApplication::applicationDirPath();
    return dir.isEmpty() ? QStringLiteral(".") : dir;
}

QString ExeBaseName()
{
    const QString path = QCoreApplication::applicationFilePath();
    // Only the last suffix is dropped: "RV.test.exe" gives "RV.test".
    return path.isEmpty() ? QStringLiteral("RV") : QFileInfo(path).completeBaseName();
}

void SleepMs(int ms)
{
    // A negative value cast to unsigned would become an enormous sleep.
    if (ms > 0)
        QThread::msleep(static_cast<unsigned long>(ms));
}

namespace {
std::function<void()> &beepHandler()
{
    static std::function<void()> handler;
    return handler;
}

// Kept apart from the handler, so clearing a handler brings the installed sound back.
std::function<void()> &beepSound()
{
    static std::function<void()> sound;
    return sound;
}
} // namespace

void SetBeepHandler(std::function<void()> handler) { beepHandler() = std::move(handler); }

void SetBeepSound(std::function<void()> sound) { beepSound() = std::move(sound); }

void Beep()
{
    if (beepHandler()) {
        beepHandler()();
        return;
    }
    if (beepSound())
        beepSound()();
}

bool FileExists(const QString &path)
{
    const QFileInfo fi(path);
    // A link is judged by its target, so a dangling one does not exist.
    return fi.exists() && !fi.isDir();
}

bool IsFolder(const QString &path) { return !path.isEmpty() && QFileInfo(path).isDir(); }

QString SerialDevice(const QString &port)
{
    static const QRegularExpression re(QStringLiteral("^COM([0-9]+)$"), QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(port.trimmed());
    if (!m.hasMatch())
        return {};
    // A number too large for int converts to 0 and is refused like COM0.
    const int n = m.captured(1).toInt();
    if (n < 1)
        return {};
#ifdef Q_OS_WIN
    return QStringLiteral("COM%1").arg(n);
#else
    // COM ports count from 1, ttyS devices from 0: COM3 is /dev/ttyS2.
    return QStringLiteral("/dev/ttyS%1").arg(n - 1);
#endif
}

QStringList SerialModeCommand(const QString &port, const QString &baud)
{
    const QString dev = SerialDevice(port);
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    if (dev.isEmpty() || !digits.match(baud).hasMatch())
        return {};
#ifdef Q_OS_WIN
    // MODE takes its arguments from one command line; both parts were validated above.
    return {QStringLiteral("cmd.exe"), QStringLiteral("/C"), QStringLiteral("MODE"), dev,
            baud + QStringLiteral(",n,8,1")};
#else
    return {QStringLiteral("stty"), QStringLiteral("-F"), dev, baud, QStringLiteral("-parenb"),
            QStringLiteral("cs8"), QStringLiteral("-cstopb")};
#endif
}

namespace detail {
int WaitForProcess(QProcess &p)
{
    // Not starting within five seconds counts as a missing program: 0x80040002, or -2147221502 as
    // an int.
    if (!p.waitForStarted(5000)) {
        // ERROR_FILE_NOT_FOUND is what the platform reports for a missing program.
        return kShellStartErrorBase + 2;
    }
    // Timers and slots can run in this loop, so a caller's state may have changed when it returns.
    while (p.state() != QProcess::NotRunning) {
        QCoreApplication::processEvents();
        p.waitForFinished(100);
    }
    // The exit code has no meaning after a crash, so 1 is reported.
    if (p.exitStatus() != QProcess::NormalExit)
        return 1;
    return p.exitCode();
}
} // namespace detail

int RunWait(const QString &program, const QStringList &args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.setStandardOutputFile(QProcess::nullDevice());
    detail::SetWindowStyle(p, 6);
    p.start(program, args);
    return detail::WaitForProcess(p);
}

// Blanks separate words; double quotes group as on Windows, and elsewhere single quotes do too.
QStringList detail::SplitCommandLine(const QString &line)
{
#ifdef Q_OS_WIN
    return QProcess::splitCommand(line);
#else
    QStringList words;
    QString word;
    // Tracks a word separately from its text, so that "" still yields an empty argument.
    bool inWord = false;
    QChar quote;
    for (const QChar c : line) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                word += c;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            // Quotes may open inside a word: "a b"c becomes the single word a bc.
            quote = c;
            inWord = true;
        } else if (c.isSpace()) {
            if (inWord)
                words << word;
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    // Ends the last word, including one whose quote was never closed.
    if (inWord)
        words << word;
    return words;
#endif
}

int ShellWait(const QString &commandLine, int style)
{
    QStringList parts = detail::SplitCommandLine(commandLine);
    if (parts.isEmpty())
        return kShellStartErrorBase + 2;
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.setStandardOutputFile(QProcess::nullDevice());
    detail::SetWindowStyle(p, style);
    // The list is passed by reference, so start() sees it with the program already taken out.
    p.start(parts.takeFirst(), parts);
    return detail::WaitForProcess(p);
}

bool IsNetworkAlive()
{
    const auto ifaces = QNetworkInterface::allInterfaces();
    for (const auto &i : ifaces) {
        // IsUp alone would also accept an enabled adapter without a link.
        const auto f = i.flags();
        if (f.testFlag(QNetworkInterface::IsUp) && f.testFlag(QNetworkInterface::IsRunning)
            && !f.testFlag(QNetworkInterface::IsLoopBack))
            return true;
    }
    return false;
}

} // namespace rv::platform
