#pragma once
#include <QList>
#include <QString>
#include <QStringList>

namespace rv::reports {

// One row of a CSV file that cannot be said in the workstation's code page.
struct LossyRow {
    int line = 0;          // 1-based line of the file
    QString text;          // the row's cells as typed, joined by ", "
};

// Writes rows as comma-separated text with CR LF line ends; a cell holding a comma, a quote or a
// line break is quoted. A cell that a spreadsheet would run as a formula (it begins with "=", "+",
// "-", "@", a tab or a carriage return and is not a plain number or telephone number) gets a leading
// single quote, which spreadsheets show as text. utf8Bom writes UTF-8 behind a byte-order mark (what spreadsheet programs
// take for UTF-8), otherwise the workstation's code page (Big5), in which case the rows holding
// characters the code page has no place for are listed in lossy. False when the file cannot be
// written.
bool WriteCsv(const QList<QStringList> &rows, const QString &path, bool utf8Bom, QList<LossyRow> *lossy = nullptr);

} // namespace rv::reports
