#pragma once
#include <QString>
#include <QStringList>

#include <functional>

namespace rv::platform {

// Operating-system services the program uses. Each has a Windows and a Linux implementation
// (system_win.cpp / system_unix.cpp); callers see only this API.

QString UserName();            // the logged-on user, up to the first NUL
QString ComputerName();        // the machine's name
QString ProgramFolder();       // the folder of the executable, without trailing separator
// Makes ProgramFolder() answer another folder (a test process, which may run beside other tests
// of the same executable, gets a program folder of its own); an empty path restores the default.
void SetProgramFolder(const QString &path);
QString ExeBaseName();         // the executable's name without extension ("RV")
void SleepMs(int ms);          // blocks the calling thread
// The beep. Making the sound needs the widget toolkit, which this layer does not link: the
// program installs it at start (UseSystemBeep, widgets/desktop.h); before that a beep is silent.
void Beep();
// Replaces the system beep (tests count beeps); an empty function restores it.
void SetBeepHandler(std::function<void()> handler);
// The sound Beep() makes when no handler replaces it; an empty function makes it silent.
void SetBeepSound(std::function<void()> sound);
bool IsNetworkAlive();         // true when any non-loopback interface is up
bool IsProcessRunning(const QString &name);   // substring of any running executable file name, case-insensitive
// True when a process runs the program at this path: its executable is that file, or (a script
// run by its interpreter, a program started through a link) its command line names that file.
bool IsProgramRunning(const QString &path);
bool FileExists(const QString &path);

// Files and folders this process creates from now on are not open to other users of the machine
// (the workstation's files hold every guest's telephone number and the stored database password):
// the process's file-creation mask gains group-write and all "other" bits (folders 0750, files
// 0640 at most); a stricter mask the user has set is kept. Nothing on Windows, where the folder's
// access list decides.
void RestrictNewFiles();

// Qt wants a private runtime folder (XDG_RUNTIME_DIR) and warns at every start without one (a
// start from cron, su or a plain console has none): when it is unset, points it at one of this
// user's own, 0700, under the temporary folder. Nothing on Windows.
void EnsureRuntimeDir();

// Appends bytes to a file, creating it when missing, but never through a symbolic link: a link
// planted where the file belongs would send the text to any file its owner may write. Returns 0,
// or the error number (ELOOP when the path is a link).
int AppendNoFollow(const QString &path, const QByteArray &bytes);
bool IsFolder(const QString &path);

// Opens a file with its associated program; style is the window style 0..6. Returns the shell's
// result code (above 32 for success, as the platform's shell does).
int ShellOpen(const QString &file, int style, const QString &parameters, const QString &workDir);

// Starts a command line (split into program and arguments; no shell) with the window style and
// waits for it, letting window messages run between 100 ms sleeps.
// Returns its exit code, or (start error number + 0x80040000) as a negative number when the
// command could not be started.
int ShellWait(const QString &commandLine, int style);
constexpr qint32 kShellStartErrorBase = static_cast<qint32>(0x80040000u);

// Opens and closes a device port ("LPT1", "COM2"); false when it cannot be opened.
bool OpenPortProbe(const QString &portUpper);

// The device a serial port name ("COM3") stands for on this platform, or "" when the name is
// not a serial port name (COM followed by digits).
QString SerialDevice(const QString &port);

// The program and arguments that set a serial port to baud,n,8,1. Windows: the mode command
// the suite has always used; Linux: stty on the mapped device. Empty when the port is not valid.
QStringList SerialModeCommand(const QString &port, const QString &baud);

// Runs a program with an argument list (no shell), minimised without focus, and waits like
// ShellWait.
int RunWait(const QString &program, const QStringList &args);

} // namespace rv::platform
