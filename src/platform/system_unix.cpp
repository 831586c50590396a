#include "platform/system.h"
#include "platform/system_process.h"

#ifndef Q_OS_WIN

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSysInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <pwd.h>
#include <unistd.h>

namespace rv::platform {

QString UserName()
{
    // Takes the effective user, the one whose rights the process has. The environment is asked
    // when that user has no account entry.
    if (const passwd *pw = getpwuid(geteuid()); pw && pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name).left(255);
    return qEnvironmentVariable("USER").left(255);
}

QString ComputerName() { return QSysInfo::machineHostName().left(255); }

void detail::SetWindowStyle(QProcess &, int) {}

namespace {
// A process that has ended and waits for its parent to collect it runs no more, though it still
// has its entry (and its name) under /proc.
bool isZombie(const QString &pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    // The line reads "812 (name) S ...", and the name may itself contain blanks and parentheses.
    // Searching for the last ")" finds its true end; the state letter stands two characters
    // further.
    const qsizetype close = line.lastIndexOf(')');
    return close < 0 || line.mid(close + 2, 1) == "Z" || line.mid(close + 2, 1) == "X";
}
} // namespace

bool IsProcessRunning(const QString &name)
{
    const QString needle = name.toLower();
    const auto pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &pid : pids) {
        bool ok = false;
        pid.toLongLong(&ok);
        if (!ok || isZombie(pid))
            continue;
        // The exe link of another user's process is normally unreadable. The fallback, comm, holds
        // at most 15 characters of the name.
        QString exe = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
        if (exe.isEmpty()) {
            QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
            if (comm.open(QIODevice::ReadOnly))
                exe = QString::fromLocal8Bit(comm.readAll()).trimmed();
        }
        if (!exe.isEmpty() && QFileInfo(exe).fileName().toLower().contains(needle))
            return true;
    }
    return false;
}

bool IsProgramRunning(const QString &path)
{
    // Links are resolved on both sides of the comparison. A missing file gives an empty path and
    // ends the search here; otherwise the empty path of an unreadable exe link would count as a
    // match.
    const QString target = QFileInfo(path).canonicalFilePath();
    if (target.isEmpty())
        return false;
    const auto pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &pid : pids) {
        bool ok = false;
        pid.toLongLong(&ok);
        if (!ok || isZombie(pid))
            continue;
        const QString proc = QStringLiteral("/proc/") + pid;
        if (QFileInfo(proc + QStringLiteral("/exe")).canonicalFilePath() == target)
            return true;
        // A script runs as its interpreter: the kernel passes the script's path as the first
        // argument that is not an option of the interpreter.
        QFile cmdline(proc + QStringLiteral("/cmdline"));
        if (!cmdline.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> argv = cmdline.readAll().split('\0');
        const QString cwd = QFileInfo(proc + QStringLiteral("/cwd")).symLinkTarget();
        const auto names = [&](const QByteArray &arg) {
            if (arg.isEmpty())
                return false;
            const QString a = QFile::decodeName(arg);
            const QFileInfo fi = QFileInfo(a).isRelative() && !cwd.isEmpty() ? QFileInfo(QDir(cwd), a) : QFileInfo(a);
            return fi.canonicalFilePath() == target;
        };
        // Looks at the program name and then at arguments up to the first that is not an option,
        // three entries at most. "python3 -u run.py" matches run.py at index 2; in "python3 run.py
        // data.txt" the search stops at run.py, so a file passed as data does not count as
        // running.
        for (qsizetype i = 0; i < argv.size() && i < 3; ++i) {
            if (names(argv.at(i)))
                return true;
            if (i > 0 && !argv.at(i).startsWith('-'))
                break;
        }
    }
    return false;
}

int ShellOpen(const QString &file, int /*style*/, const QString &parameters, const QString &workDir)
{
    // The shell's codes: above 32 on success, 2 when the file is not found.
    constexpr int kOpened = 42, kFileNotFound = 2;
    const bool url = file.contains(QLatin1String("://"));
    QFileInfo fi(file);
    if (!url && fi.isRelative() && !workDir.isEmpty())
        fi = QFileInfo(QDir(workDir), file);
    if (!url && !fi.exists())
        return kFileNotFound;
    // Folders usually carry the execute bit too, so they are excluded here and go to xdg-open, as
    // documents and URLs do. The parameters reach a directly started program only.
    const bool ok = !url && fi.isExecutable() && !fi.isDir()
        ? QProcess::startDetached(fi.absoluteFilePath(), detail::SplitCommandLine(parameters), workDir)
        : QProcess::startDetached(QStringLiteral("xdg-open"), {url ? file : fi.absoluteFilePath()}, workDir);
    return ok ? kOpened : kFileNotFound;
}

bool OpenPortProbe(const QString &portUpper)
{
    QString dev;
    if (portUpper.startsWith(QLatin1String("COM"))) {
        dev = SerialDevice(portUpper);
    } else if (portUpper.startsWith(QLatin1String("LPT"))) {
        bool ok = false;
        const int n = portUpper.mid(3).toInt(&ok);
        if (ok && n >= 1)
            dev = QStringLiteral("/dev/lp%1").arg(n - 1);
    }
    if (dev.isEmpty())
        return false;
    // O_NONBLOCK keeps the open from waiting for a carrier signal, and O_NOCTTY keeps the port
    // from becoming the controlling terminal.
    const int fd = ::open(QFile::encodeName(dev).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

void RestrictNewFiles()
{
    // The mask can be read only by setting it, hence two calls. 022 becomes 027, while 077 stays
    // as it is.
    const mode_t old = ::umask(0);
    ::umask(old | S_IWGRP | S_IRWXO);
}

void EnsureRuntimeDir()
{
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return;
    const QByteArray tmp = QFile::encodeName(QDir::tempPath());
    QByteArray dir = tmp + "/rv-runtime-" + QByteArray::number(::getuid());
    struct stat st {};
    const bool ours = ::mkdir(dir.constData(), 0700) == 0
                      || (::lstat(dir.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid()
                          && (st.st_mode & 077) == 0);
    if (!ours) {
        // Someone else's, or open to others: one of our own beside it.
        dir = tmp + "/rv-runtime-XXXXXX";
        if (!::mkdtemp(dir.data()))
            return;
    }
    qputenv("XDG_RUNTIME_DIR", dir);
}

int AppendNoFollow(const QString &path, const QByteArray &bytes)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        return errno;
    qsizetype done = 0;
    int error = 0;
    // write may take fewer bytes than offered or be interrupted by a signal, so the loop goes on
    // from done. A result of 0 sets no errno and is reported as EIO.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error = n < 0 ? errno : EIO;
            break;
        }
        done += n;
    }
    // A delayed write error may surface only at close; an error found earlier is kept.
    if (::close(fd) != 0 && error == 0)
        error = errno;
    return error;
}

} // namespace rv::platform

#endif
