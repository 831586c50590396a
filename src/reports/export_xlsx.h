#pragma once
#include <QList>
#include <QString>
#include <QStringList>

namespace rv::reports {

// Writes rows to an Excel workbook at path, every cell as trimmed text. Without a template the
// workbook is new, with one sheet "REPORT" whose first row names the columns F0, F1, …; with a
// template the template is copied to path and the rows go below its own rows on its sheet
// "REPORT", its formatting kept. A target that exists is replaced. False, with the reason in
// error, when the workbook cannot be written.
bool WriteXlsx(const QList<QStringList> &rows, int columns, const QString &path, const QString &templatePath,
               QString *error = nullptr);

// "A", "B", … "Z", "AA" for a 0-based column.
QString XlsxColumnName(int column);

} // namespace rv::reports
