#pragma once
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace rv::app {

// The operating-system calls the helpers below make. They start as the platform's own; tests
// replace them to see what would run without sleeping, probing ports or changing a serial port.
struct SystemCalls {
    std::function<void(int ms)> sleep;
    std::function<int(const QString &program, const QStringList &args)> run;   // no shell
    std::function<bool(const QString &portUpper)> openPort;

    static SystemCalls &current();
    static void reset();   // back to the platform's calls
};

// Blocks the calling thread for the integer part of seconds × 1000 ms; the window does not paint.
void Wait(double seconds);

bool FileExists(const QString &path);   // exists and is not a folder
bool IsFolder(const QString &path);

// LPT and COM ports (name upper-cased) are opened and closed again; any other name (a printer,
// "SCREEN") is ready without a test.
bool PortReady(const QString &port);

// True when the file name of a running program contains name (case-insensitive).
bool IsProcessRunning(const QString &name);

// Opens a file with its program; the working folder is the file's folder or the program folder.
// A style outside 0..6 becomes 6 (minimised without focus). Returns the shell's result code.
int ShellOpen(const QString &file, int style = 1, const QString &parameters = QString());

// Runs a command line (no shell) and waits, letting window messages run; a missing style or one
// outside 0..6 is 6. Returns the exit code, or the start error + 0x80040000 (negative).
int ShellWait(const QString &commandLine, std::optional<int> style = std::nullopt);

// Sets a serial port ("COM" and digits) to baud,n,8,1; a rate that is not a number is 9600.
// Any other port name is refused with a warning box. A failure is written to the program log.
// The message is left in gvMsg.
bool ResetComPort(const QString &port, const QString &baud = QString());

} // namespace rv::app
