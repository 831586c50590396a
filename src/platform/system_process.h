#pragma once
#include <QStringList>

class QProcess;

namespace rv::platform::detail {

// Shared by the Windows and Linux branches of the process services.
void SetWindowStyle(QProcess &p, int style);   // no-op where windows have no start-up style
int WaitForProcess(QProcess &p);               // exit code, or the start-failure value
// A command line split into program and arguments, without a shell.
QStringList SplitCommandLine(const QString &line);

} // namespace rv::platform::detail
