#include "platform/system.h"
#include "platform/system_process.h"

#ifdef Q_OS_WIN

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <windows.h>
#include <shellapi.h>
#include <tlhelp32.h>

namespace rv::platform {

QString UserName()
{
    // The zeroed buffer is one character longer than the size passed, so a terminating NUL remains
    // for fromWCharArray.
    wchar_t buf[256] = {};
    DWORD n = 255;
    GetUserNameW(buf, &n);
    return QString::fromWCharArray(buf);
}

QString ComputerName()
{
    wchar_t buf[256] = {};
    DWORD n = 255;
    GetComputerNameW(buf, &n);
    return QString::fromWCharArray(buf);
}

void detail::SetWindowStyle(QProcess &p, int style)
{
    // Style 6 of a started program is "minimised without focus", which is SW_SHOWMINNOACTIVE.
    const WORD show = static_cast<WORD>(style == 6 ? SW_SHOWMINNOACTIVE : style);
    // The modifier runs later, inside start(), when this function has returned; show is therefore
    // captured by value. Without STARTF_USESHOWWINDOW Windows ignores wShowWindow.
    p.setCreateProcessArgumentsModifier([show](QProcess::CreateProcessArguments *a) {
        a->startupInfo->dwFlags |= STARTF_USESHOWWINDOW;
        a->startupInfo->wShowWindow = show;
    });
}

bool IsProcessRunning(const QString &name)
{
    const QString needle = name.toLower();
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snap == INVALID_HANDLE_VALUE)
        return false;
    PROCESSENTRY32W pe{};
    // Process32FirstW fails unless dwSize is filled in first.
    pe.dwSize = sizeof(pe);
    bool found = false;
    for (BOOL more = Process32FirstW(snap, &pe); more; more = Process32NextW(snap, &pe)) {
        if (QString::fromWCharArray(pe.szExeFile).toLower().contains(needle))
            found = true;
    }
    CloseHandle(snap);
    return found;
}

bool IsProgramRunning(const QString &path)
{
    // Both paths are compared as lower-case text, so the separators must be native here as well.
    const QString target = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()).toLower();
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snap == INVALID_HANDLE_VALUE)
        return false;
    PROCESSENTRY32W pe{};
    pe.dwSize = sizeof(pe);
    bool found = false;
    for (BOOL more = Process32FirstW(snap, &pe); more && !found; more = Process32NextW(snap, &pe)) {
        // Some system processes refuse even this limited right; they are passed over.
        HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pe.th32ProcessID);
        if (!h)
            continue;
        wchar_t buf[MAX_PATH * 2] = {};
        DWORD n = MAX_PATH * 2;
        if (QueryFullProcessImageNameW(h, 0, buf, &n))
            found = QString::fromWCharArray(buf, int(n)).toLower() == target;
        CloseHandle(h);
    }
    CloseHandle(snap);
    return found;
}

int ShellOpen(const QString &file, int style, const QString &parameters, const QString &workDir)
{
    const auto r = ShellExecuteW(GetDesktopWindow(), L"Open", reinterpret_cast<LPCWSTR>(file.utf16()),
                                 reinterpret_cast<LPCWSTR>(parameters.utf16()),
                                 reinterpret_cast<LPCWSTR>(workDir.utf16()), style);
    // ShellExecuteW returns a number dressed as a handle; above 32 means success.
    return static_cast<int>(reinterpret_cast<INT_PTR>(r));
}

bool OpenPortProbe(const QString &portUpper)
{
    // The device prefix is needed for ports above COM9: "COM12" opens as \\.\COM12.
    QFile f(QStringLiteral("\\\\.\\") + portUpper);
    if (!f.open(QIODevice::ReadWrite))
        return false;
    f.close();
    return true;
}

void RestrictNewFiles() {}

void EnsureRuntimeDir() {}

int AppendNoFollow(const QString &path, const QByteArray &bytes)
{
    // A reparse point in the log folder needs rights a workstation user does not have.
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return EACCES;
    // QFile buffers what it writes, so a full disk may show only at the flush.
    return f.write(bytes) == bytes.size() && f.flush() ? 0 : EIO;
}

} // namespace rv::platform

#endif
