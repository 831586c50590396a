#pragma once
#include <QString>
#include <QStringList>

namespace rv::startup {

// The headless report: RV --report list|detail --date YYYY/MM/DD [--term CODE] --pdf FILE.
struct ReportCommand {
    QString kind;    // "list" or "detail"
    QString date;    // YYYY/MM/DD
    QString term;    // period code; needed by "list"
    QString pdf;
    QString error;   // why the arguments are not usable; empty when they are
};

// Exit codes of the headless report.
enum ReportExit { kReportWritten = 0, kReportFailed = 1, kReportUsage = 2, kReportRefused = 3 };

// Whether the command line asks for the headless report (checked before the application starts,
// so that it runs without a display).
bool IsReportCommand(int argc, char **argv);
ReportCommand ParseReportCommand(const QStringList &arguments);

// Runs start-up (settings, connection, rights) without a window, writes the report as PDF and
// returns the exit code: 0 only when the file was written. Boxes go to standard error.
int RunReportCommand(const QStringList &arguments);

} // namespace rv::startup
