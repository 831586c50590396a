#include "reports/export_csv.h"

#include "platform/codepage.h"

#include <QFile>
#include <QRegularExpression>

namespace rv::reports {
namespace {

// A spreadsheet takes a cell that begins with one of these for a formula (or, for a tab or a
// carriage return, strips it and looks again), so a name typed as "=HYPERLINK(...)" would run as one.
bool startsLikeFormula(const QString &t)
{
    static const QString leaders = QStringLiteral("=+-@\t\r");
    return !t.isEmpty() && leaders.contains(t.at(0));
}

// What starts like a formula but reads as a number or a telephone number ("-12", "+886 2 1234-5678")
// stays as typed: the spreadsheet makes nothing but the number of it.
bool plainNumber(const QString &t)
{
    static const QRegularExpression number(QStringLiteral("^[+-]?[0-9]+(\\.[0-9]+)?$"));
    static const QRegularExpression phone(QStringLiteral("^\\+?[0-9][0-9 ()-]*$"));
    return number.match(t).hasMatch() || phone.match(t).hasMatch();
}

QString quoted(QString t)
{
    if (startsLikeFormula(t) && !plainNumber(t))
        t.prepend(QLatin1Char('\''));

    if (t.contains(QLatin1Char(',')) || t.contains(QLatin1Char('"')) || t.contains(QLatin1Char('\n'))
        || t.contains(QLatin1Char('\r')))
        t = QLatin1Char('"') + t.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
    return t;
}

} // namespace

bool WriteCsv(const QList<QStringList> &rows, const QString &path, bool utf8Bom, QList<LossyRow> *lossy)
{
    QByteArray bytes;
    if (utf8Bom)
        bytes = QByteArrayLiteral("\xEF\xBB\xBF");
    for (int r = 0; r < rows.size(); ++r) {
        QStringList cells;
        for (const QString &c : rows[r])
            cells.append(quoted(c));
        const QString line = cells.join(QLatin1Char(',')) + QLatin1String("\r\n");
        if (utf8Bom) {
            bytes += line.toUtf8();
            continue;
        }
        const QByteArray encoded = platform::CodePage::fromUnicode(line);
        // A character without a place in the code page comes back as something else.
        if (lossy && platform::CodePage::toUnicode(encoded) != line) {
            QStringList typed;
            for (const QString &c : rows[r])
                if (!c.isEmpty())
                    typed.append(c);
            lossy->append({r + 1, typed.join(QStringLiteral(", "))});
        }
        bytes += encoded;
    }
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size() && f.flush();
}

} // namespace rv::reports
