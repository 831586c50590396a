/*
 * Wraps operating-system services for the program: waiting, file and port tests, starting programs
 * and setting up a serial port. Sleeping, running the mode command and probing a port go through
 * the replaceable table g_calls; the other calls go straight to the platform layer. ResetComPort
 * also leaves its failure text in the shared gvMsg.
 */
#include "app/system_helpers.h"
#include "app/message.h"
#include "app/logs.h"
#include "app/shared_values.h"
#include "app/text_helpers.h"
#include "platform/system.h"

#include <QRegularExpression>

#include <cmath>

namespace rv::app {
namespace {
SystemCalls platformCalls()
{
    return {&platform::SleepMs, &platform::RunWait, &platform::OpenPortProbe};
}

SystemCalls g_calls = platformCalls();

// -1 and 7 both become 6, while 0 and 6 pass unchanged.
int clampStyle(int style) { return style < 0 || style > 6 ? 6 : style; }
} // namespace

SystemCalls &SystemCalls::current() { return g_calls; }
// Assigns into the same object, so a reference obtained from current() stays valid and sees the
// restored calls.
void SystemCalls::reset() { g_calls = platformCalls(); }

void Wait(double seconds)
{
    // A hair above the product keeps 0.29 s at 290 ms despite binary fractions.
    const double ms = std::floor(seconds * 1000.0 + 1e-7);
    // Zero, negative, NaN and sub-millisecond waits make no call. The cap comes before the cast
    // because converting a double beyond the int range is undefined.
    if (ms >= 1.0)
        g_calls.sleep(ms > 2147483647.0 ? 2147483647 : static_cast<int>(ms));
}

bool FileExists(const QString &path) { return platform::FileExists(path); }
bool IsFolder(const QString &path) { return platform::IsFolder(path); }

bool PortReady(const QString &port)
{
    const QString name = port.toUpper();
    if (!name.startsWith(QLatin1String("LPT")) && !name.startsWith(QLatin1String("COM")))
        return true;
    return g_calls.openPort(name);
}

bool IsProcessRunning(const QString &name) { return platform::IsProcessRunning(name); }

int ShellOpen(const QString &file, int style, const QString &parameters)
{
    QString dir = GetPath(file);
    // A bare file name has no folder part, so the program folder is used.
    if (dir.isEmpty())
        dir = platform::ProgramFolder();
    return platform::ShellOpen(file, clampStyle(style), parameters, dir);
}

int ShellWait(const QString &commandLine, std::optional<int> style)
{
    return platform::ShellWait(commandLine, clampStyle(style.value_or(6)));
}

bool ResetComPort(const QString &port, const QString &baud)
{
    // Only a serial port name reaches the mode command, and only digits as its rate: both come
    // from settings that the operator can edit.
    static const QRegularExpression serial(QStringLiteral("^COM[0-9]+$"));
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    // The port is matched as given, without PortReady's upper-casing, so "com3" is refused. An
    // empty or non-numeric baud turns into 9600.
    const QStringList command = serial.match(port).hasMatch()
        ? platform::SerialModeCommand(port, digits.match(baud.trimmed()).hasMatch() ? baud.trimmed()
                                                                                    : QStringLiteral("9600"))
        : QStringList();
    if (command.isEmpty()) {
        G().gvMsg = QStringLiteral("(ResetComPort)只能重設COM通訊埠");
        if (DialogRegistry::has<ISysMsgBox>())
            SysMsgBox().show(G().gvMsg, kProgramTitle, ISysMsgBox::Icon::Warning);
        return false;
    }
    // The first element is the program and the rest its arguments; exit code 0 counts as success.
    if (g_calls.run(command.first(), command.mid(1)) == 0)
        return true;
    // This failure shows no box; the caller learns of it from the false result and gvMsg.
    G().gvMsg = QStringLiteral("(ResetComPort)重設通訊埠失敗:") + port;
    WriteLog(G().gvMsg);
    return false;
}

} // namespace rv::app
