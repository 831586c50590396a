/*
 * Writes report rows as text cells into an Excel workbook, either a new one or a copy of a
 * template. WriteXlsx() clears the target path and chooses the way. Without a template writeNew()
 * builds the file through libxlsxwriter; with one, fillTemplate() opens the copy as a zip archive,
 * finds the sheet REPORT through sheetPart() and splices new row elements into its XML. Failures
 * travel back as false, with a message left by fail().
 */
#include "reports/export_xlsx.h"

#include <QFile>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <xlsxwriter.h>
#include <zip.h>

#include <memory>

namespace rv::reports {
namespace {

// Returns false so that callers can report and leave in one statement; error may be null and is
// untouched on success.
bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

bool writeNew(const QList<QStringList> &rows, int columns, const QString &path, QString *error)
{
    lxw_workbook *wb = workbook_new(QFile::encodeName(path).constData());
    if (!wb)
        return fail(error, QStringLiteral("cannot create ") + path);
    lxw_worksheet *ws = workbook_add_worksheet(wb, "REPORT");
    // The first row names the columns, as the workbooks of the earlier Excel export did.
    for (int c = 0; c < columns; ++c)
        worksheet_write_string(ws, 0, lxw_col_t(c), ("F" + std::to_string(c)).c_str(), nullptr);
    // Data starts in the second row, under the names. Cells are written as strings, so a value
    // such as "0012" keeps its zeros, and those beyond columns are dropped.
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < columns && c < rows[r].size(); ++c) {
            const QByteArray text = rows[r][c].trimmed().toUtf8();
            if (!text.isEmpty())
                worksheet_write_string(ws, lxw_row_t(r + 1), lxw_col_t(c), text.constData(), nullptr);
        }
    // This writes the file and frees the workbook, so wb and ws must not be used afterwards.
    const lxw_error rc = workbook_close(wb);
    if (rc != LXW_NO_ERROR)
        return fail(error, QString::fromUtf8(lxw_strerror(rc)));
    return true;
}

// Runs on the early returns of fillTemplate(): zip_discard() frees the archive without writing
// pending changes.
struct ZipCloser {
    void operator()(zip_t *z) const { zip_discard(z); }
};

// Reads a whole entry in one call. It is false if the entry is absent, its size is unknown or
// fewer bytes arrive than announced; out is then not to be used.
bool readEntry(zip_t *z, const QString &name, QByteArray &out)
{
    const QByteArray n = name.toUtf8();
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat(z, n.constData(), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
        return false;
    zip_file_t *f = zip_fopen(z, n.constData(), 0);
    if (!f)
        return false;
    out.resize(qsizetype(st.size));
    const zip_int64_t got = zip_fread(f, out.data(), st.size);
    zip_fclose(f);
    return got == zip_int64_t(st.size);
}

// The part name of the sheet called name, from the workbook and its relations.
QString sheetPart(zip_t *z, const QString &name)
{
    QByteArray workbook, rels;
    if (!readEntry(z, QStringLiteral("xl/workbook.xml"), workbook)
        || !readEntry(z, QStringLiteral("xl/_rels/workbook.xml.rels"), rels))
        return QString();
    QString rid;
    for (QXmlStreamReader x(workbook); !x.atEnd();) {
        if (x.readNext() != QXmlStreamReader::StartElement || x.name() != QLatin1String("sheet"))
            continue;
        if (x.attributes().value(QLatin1String("name")).toString().compare(name, Qt::CaseInsensitive) != 0)
            continue;
        // name() leaves out the namespace prefix, so this matches the relation attribute "r:id"
        // but not "sheetId".
        for (const QXmlStreamAttribute &a : x.attributes())
            if (a.name() == QLatin1String("id"))
                rid = a.value().toString();
        break;
    }
    if (rid.isEmpty())
        return QString();
    for (QXmlStreamReader x(rels); !x.atEnd();) {
        if (x.readNext() != QXmlStreamReader::StartElement || x.name() != QLatin1String("Relationship"))
            continue;
        if (x.attributes().value(QLatin1String("Id")) != rid)
            continue;
        const QString target = x.attributes().value(QLatin1String("Target")).toString();
        // Targets are relative to xl/ unless they start with a slash, and zip entry names have no
        // leading slash: "worksheets/sheet1.xml" and "/xl/worksheets/sheet1.xml" both become
        // "xl/worksheets/sheet1.xml".
        return target.startsWith(QLatin1Char('/')) ? target.mid(1) : QStringLiteral("xl/") + target;
    }
    return QString();
}

QString escaped(const QString &text)
{
    QString t = text.toHtmlEscaped();
    // Control characters other than tab and line breaks are not allowed in XML text.
    t.removeIf([](QChar c) { return c.unicode() < 0x20 && c != QLatin1Char('\t') && c != QLatin1Char('\n') && c != QLatin1Char('\r'); });
    return t;
}

bool fillTemplate(const QList<QStringList> &rows, int columns, const QString &path, QString *error)
{
    int zerr = 0;
    std::unique_ptr<zip_t, ZipCloser> z(zip_open(QFile::encodeName(path).constData(), 0, &zerr));
    if (!z)
        return fail(error, QStringLiteral("cannot open ") + path);
    const QString part = sheetPart(z.get(), QStringLiteral("REPORT"));
    QByteArray sheet;
    if (part.isEmpty() || !readEntry(z.get(), part, sheet))
        return fail(error, QStringLiteral("the template has no sheet REPORT"));

    // The rows of the template: new rows start below the last one.
    int lastRow = 0;
    // The template may write its elements with a prefix, as in "x:sheetData". New elements must
    // carry the same one or they fall outside the sheet's namespace.
    QString prefix;
    for (QXmlStreamReader x(sheet); !x.atEnd();) {
        if (x.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (x.name() == QLatin1String("sheetData"))
            prefix = x.prefix().isEmpty() ? QString() : x.prefix().toString() + QLatin1Char(':');
        else if (x.name() == QLatin1String("row")) {
            const int r = x.attributes().value(QLatin1String("r")).toInt();
            // A row without a number counts as the one after the highest so far: rows 1, 3 and an
            // unnumbered one give 4, so new data starts at 5.
            lastRow = r > 0 ? std::max(lastRow, r) : lastRow + 1;
        }
    }
    QString xml;
    int lastCol = -1;
    for (int i = 0; i < rows.size(); ++i) {
        const QString r = QString::number(lastRow + 1 + i);
        // A row with no text still gets its element, and its number is used up, so later rows keep
        // their places.
        xml += QStringLiteral("<%1row r=\"%2\">").arg(prefix, r);
        for (int c = 0; c < columns && c < rows[i].size(); ++c) {
            const QString text = rows[i][c].trimmed();
            if (text.isEmpty())
                continue;
            lastCol = std::max(lastCol, c);
            // Inline strings keep the text in this sheet, so the shared string table needs no
            // change. The arguments go in together in one pass, so a "%1" typed into a cell is not
            // replaced.
            xml += QStringLiteral("<%1c r=\"%2%3\" t=\"inlineStr\"><%1is><%1t xml:space=\"preserve\">%4</%1t></%1is></%1c>")
                       .arg(prefix, XlsxColumnName(c), r, escaped(text));
        }
        xml += QStringLiteral("</%1row>").arg(prefix);
    }
    // The sheet is edited as text, which leaves the template's other markup as it was.
    QString text = QString::fromUtf8(sheet);
    static const QRegularExpression empty(QStringLiteral("<((?:\\w+:)?sheetData)\\s*/>"));
    static const QRegularExpression close(QStringLiteral("</(?:\\w+:)?sheetData>"));
    // A sheet without rows may hold a self-closing sheetData, which has to be opened up to take
    // the rows; otherwise they go in just before the closing tag.
    if (const auto m = empty.match(text); m.hasMatch())
        text.replace(m.capturedStart(), m.capturedLength(),
                     QLatin1Char('<') + m.captured(1) + QLatin1Char('>') + xml + QStringLiteral("</") + m.captured(1) + QLatin1Char('>'));
    else if (const auto m2 = close.match(text); m2.hasMatch())
        text.insert(m2.capturedStart(), xml);
    else
        return fail(error, QStringLiteral("the sheet REPORT has no data part"));
    // Readers that stream the sheet (openpyxl read-only, and pandas through it) stop where the
    // dimension says; it must take in the new rows.
    static const QRegularExpression dimension(
        QStringLiteral("<((?:\\w+:)?dimension)\\s+ref=\"([A-Z]+)(\\d+)(?::([A-Z]+)(\\d+))?\"\\s*/>"));
    // The range only grows. With "A1:F1", three new rows and text as far as column H, it becomes
    // "A1:H4"; a single cell reference such as "A1" serves as its own end.
    if (const auto m = dimension.match(text); m.hasMatch() && !rows.isEmpty()) {
        // The inverse of XlsxColumnName(), with A counted as 1: "AA" is 1 * 26 + 1 = 27, less one
        // gives 26.
        auto columnIndex = [](const QString &name) {
            int n = 0;
            for (const QChar ch : name)
                n = n * 26 + (ch.unicode() - u'A' + 1);
            return n - 1;
        };
        const QString endCol = m.captured(4).isEmpty() ? m.captured(2) : m.captured(4);
        const int endRow = m.captured(5).isEmpty() ? m.captured(3).toInt() : m.captured(5).toInt();
        const int col = std::max(columnIndex(endCol), lastCol);
        const int row = std::max(endRow, lastRow + int(rows.size()));
        text.replace(m.capturedStart(), m.capturedLength(),
                     QStringLiteral("<%1 ref=\"%2%3:%4%5\"/>")
                         .arg(m.captured(1), m.captured(2), m.captured(3), XlsxColumnName(std::max(col, 0)),
                              QString::number(row)));
    }

    // libzip reads the buffer when the archive is closed; it lives until then.
    const QByteArray out = text.toUtf8();
    zip_source_t *src = zip_source_buffer(z.get(), out.constData(), zip_uint64_t(out.size()), 0);
    if (!src)
        return fail(error, QStringLiteral("cannot write ") + path);
    // Once added, the source belongs to the archive; if adding fails it is still ours and has to
    // be freed here.
    if (zip_file_add(z.get(), part.toUtf8().constData(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
        zip_source_free(src);
        return fail(error, QStringLiteral("cannot write ") + path);
    }
    // A failed close leaves the archive open, so its error text can still be read and ZipCloser
    // frees it. A successful close has freed it, hence the release() below.
    if (zip_close(z.get()) != 0)
        return fail(error, QString::fromUtf8(zip_strerror(z.get())));
    z.release();
    return true;
}

} // namespace

// Turns a 0-based column into letters: 0 is A, 25 is Z, 26 is AA, 701 is ZZ. There is no zero
// digit, which is why one is subtracted before each division.
QString XlsxColumnName(int column)
{
    QString name;
    for (int c = column + 1; c > 0; c = (c - 1) / 26)
        name.prepend(QChar(u'A' + (c - 1) % 26));
    return name;
}

bool WriteXlsx(const QList<QStringList> &rows, int columns, const QString &path, const QString &templatePath,
               QString *error)
{
    // QFile::copy() does not overwrite, so the old file must go first. An export that fails later
    // therefore does not bring it back.
    if (QFile::exists(path) && !QFile::remove(path))
        return fail(error, QStringLiteral("cannot replace ") + path);
    if (templatePath.isEmpty() || !QFile::exists(templatePath))
        return writeNew(rows, columns, path, error);
    if (!QFile::copy(templatePath, path))
        return fail(error, QStringLiteral("cannot copy the template to ") + path);
    // The copy takes over the template's permissions, so one made from a read-only template has to
    // be made writable.
    QFile(path).setPermissions(QFile(path).permissions() | QFileDevice::WriteOwner);
    if (!fillTemplate(rows, columns, path, error)) {
        // Otherwise a template without the report's rows would stay behind looking like a finished
        // export.
        QFile::remove(path);
        return false;
    }
    return true;
}

} // namespace rv::reports
