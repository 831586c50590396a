#pragma once
#include <QString>

namespace rv::app {

// Appends bytes of text in the ANSI code page at the end of a file (created when missing).
// Opens, writes and closes on every call. Returns false when the file could not be written.
bool AppendAnsi(const QString &path, const QString &text);

// One program-log line "YYYY-MM-DD HH:MM:SS => text" CR LF; by default to the program log.
void WriteLog(const QString &text, const QString &path = QString());
// text + CR LF, nothing else. A failure goes to ShowErr("WriteTEXT").
void WriteTEXT(const QString &text, const QString &path);

// Start-up size control (limits in kilobytes): an oversized program log is moved to ".Bak",
// an oversized error log is deleted.
void CheckLogSize(int limitKb = 100);
void CheckErrSize(int limitKb = 100);

} // namespace rv::app
