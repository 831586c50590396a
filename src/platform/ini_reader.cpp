/*
 * Looks up one key by reading the whole file again on each call and returning the first match; an
 * unreadable file and a missing key both give a null string.
 */
#include "platform/ini_reader.h"
#include "platform/codepage.h"

#include <QFile>

namespace rv::platform {

QString ReadIniValue(const QString &path, const QString &section, const QString &key)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QByteArray raw = f.readAll();
    QString text;
    // A UTF-8 byte order mark overrides the workstation's code page and is cut off, or it would
    // hide a section on the first line.
    if (raw.startsWith("\xEF\xBB\xBF"))
        text = QString::fromUtf8(raw.mid(3));
    else
        text = CodePage::toUnicode(raw);

    bool inSection = false;
    const auto lines = text.split(QLatin1Char('\n'));
    for (QString line : lines) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            const int close = line.indexOf(QLatin1Char(']'));
            // Without a closing bracket the length is -1, so the rest of the line is the name.
            const QString name = line.mid(1, close < 0 ? -1 : close - 1).trimmed();
            inSection = name.compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inSection)
            continue;
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        if (line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) != 0)
            continue;
        QString value = line.mid(eq + 1).trimmed();
        // The profile reader strips one pair of enclosing quotes.
        if (value.size() >= 2 && ((value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
                                  || (value.startsWith(QLatin1Char('\'')) && value.endsWith(QLatin1Char('\'')))))
            value = value.mid(1, value.size() - 2);
        // The limit counts UTF-16 units, not bytes, after the quotes are gone.
        return value.left(255);
    }
    return {};
}

} // namespace rv::platform
