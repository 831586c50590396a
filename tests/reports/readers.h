#pragma once
// The export files read back by readers this project did not write: Python's csv module,
// openpyxl (in read-only mode, as pandas reads), and poppler's pdftotext.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QList>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace rv::test {

// The distribution's interpreter first: python3-openpyxl installs its module there, whatever
// other python3 comes first on the path.
inline QString Python()
{
    return QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3") : QStringLiteral("python3");
}

inline bool HavePython(const char *module)
{
    QProcess p;
    p.start(Python(), {QStringLiteral("-c"), QStringLiteral("import ") + QLatin1String(module)});
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

inline bool HavePdftotext() { return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(); }

// Runs a Python script that prints the rows of a file as a JSON array of arrays of texts.
inline QList<QStringList> PythonRows(const char *script, const QStringList &args, QString *error = nullptr)
{
    QProcess p;
    p.start(Python(), QStringList{QStringLiteral("-c"), QString::fromUtf8(script)} + args);
    p.waitForFinished(60000);
    if (error)
        *error = QString::fromUtf8(p.readAllStandardError());
    QList<QStringList> rows;
    for (const QJsonValue &r : QJsonDocument::fromJson(p.readAllStandardOutput()).array()) {
        QStringList cells;
        for (const QJsonValue &c : r.toArray())
            cells.append(c.toString());
        rows.append(cells);
    }
    return rows;
}

// The rows of a CSV file in the given Python encoding ("big5", "utf-8-sig").
inline QList<QStringList> CsvRows(const QString &path, const char *encoding, QString *error = nullptr)
{
    return PythonRows("import csv, json, sys\n"
                      "with open(sys.argv[1], newline='', encoding=sys.argv[2]) as f:\n"
                      "    print(json.dumps(list(csv.reader(f)), ensure_ascii=False))\n",
                      {path, QLatin1String(encoding)}, error);
}

// The rows of a sheet as openpyxl gives them; read-only streams the sheet as pandas does.
inline QList<QStringList> OpenpyxlRows(const QString &path, const QString &sheet, bool readOnly, QString *error = nullptr)
{
    return PythonRows("import json, sys, openpyxl\n"
                      "wb = openpyxl.load_workbook(sys.argv[1], read_only=sys.argv[3] == '1')\n"
                      "ws = wb[sys.argv[2]]\n"
                      "print(json.dumps([['' if v is None else str(v) for v in r] for r in ws.iter_rows(values_only=True)],"
                      " ensure_ascii=False))\n",
                      {path, sheet, readOnly ? QStringLiteral("1") : QStringLiteral("0")}, error);
}

// The text of a PDF as pdftotext gives it (-layout keeps the columns apart).
inline QString PdfText(const QString &pdf, bool layout = true)
{
    QProcess p;
    QStringList args;
    if (layout)
        args << QStringLiteral("-layout");
    p.start(QStringLiteral("pdftotext"), args << pdf << QStringLiteral("-"));
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace rv::test
