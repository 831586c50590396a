/*
 * Opens a workbook as a zip archive and turns one sheet's XML into a map of rows and cells. The
 * shared strings are read first, because a text cell may hold only an index into them. A missing
 * archive or entry yields empty bytes and so an empty map, not an error, which leaves it to the
 * caller to notice.
 */
#pragma once
// Reads back what the Excel export wrote: the entries of the workbook and the cells of a sheet.
#include <QByteArray>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>

#include <zip.h>

namespace rv::test {

inline QByteArray ZipEntry(const QString &archive, const QString &name)
{
    int err = 0;
    zip_t *z = zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, &err);
    if (!z)
        return {};
    QByteArray out;
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat(z, name.toUtf8().constData(), 0, &st) == 0) {
        if (zip_file_t *f = zip_fopen(z, name.toUtf8().constData(), 0)) {
            out.resize(qsizetype(st.size));
            zip_fread(f, out.data(), st.size);
            zip_fclose(f);
        }
    }
    // Closes the archive without writing anything back.
    zip_discard(z);
    return out;
}

// One cell as the sheet holds it.
struct XlsxCell {
    QString text;
    QString style;   // the s attribute ("" for the default style)
    QString type;    // the t attribute
};

// Rows of a sheet part by row number, cells by column letters.
inline QMap<int, QMap<QString, XlsxCell>> XlsxRows(const QString &archive, const QString &sheetPart)
{
    QStringList shared;
    {
        QXmlStreamReader x(ZipEntry(archive, QStringLiteral("xl/sharedStrings.xml")));
        QString cur;
        bool inSi = false;
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == QLatin1String("si")) {
                inSi = true;
                cur.clear();
            } else if (x.isStartElement() && x.name() == QLatin1String("t") && inSi) {
                // A string made of several formatted runs has several t elements; they are joined
                // into one.
                cur += x.readElementText();
            } else if (x.isEndElement() && x.name() == QLatin1String("si")) {
                shared.append(cur);
                inSi = false;
            }
        }
    }
    QMap<int, QMap<QString, XlsxCell>> rows;
    QXmlStreamReader x(ZipEntry(archive, sheetPart));
    int row = 0;
    QString ref;
    XlsxCell cell;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == QLatin1String("row")) {
            row = x.attributes().value(QLatin1String("r")).toInt();
            // The bare lookup creates the entry, so a row without cells still appears in the map.
            rows[row];
        } else if (x.isStartElement() && x.name() == QLatin1String("c")) {
            ref = x.attributes().value(QLatin1String("r")).toString();
            // Strips the row number: "B12" becomes "B".
            ref.remove(QRegularExpression(QStringLiteral("[0-9]")));
            // Starts each cell with empty text, so one without a value doesn't inherit its
            // neighbour's.
            cell = {QString(), x.attributes().value(QLatin1String("s")).toString(),
                    x.attributes().value(QLatin1String("t")).toString()};
        } else if (x.isStartElement() && (x.name() == QLatin1String("v") || x.name() == QLatin1String("t"))) {
            const QString v = x.readElementText();
            // For type "s" the value is an index, so "3" means the fourth shared string. An index
            // outside the list gives an empty text.
            cell.text = cell.type == QLatin1String("s") ? shared.value(v.toInt()) : v;
        } else if (x.isEndElement() && x.name() == QLatin1String("c")) {
            rows[row][ref] = cell;
        }
    }
    return rows;
}

} // namespace rv::test
