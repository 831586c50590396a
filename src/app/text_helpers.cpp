#include "app/text_helpers.h"
#include "app/error_trail.h"
#include "app/shared_values.h"
#include "platform/codepage.h"

#include <QRegularExpression>

namespace rv::app {

std::optional<QDateTime> ParseDate(const QString &text)
{
    static const QRegularExpression re(QStringLiteral(
        "^\\s*(\\d{4})[/-](\\d{1,2})[/-](\\d{1,2})(?:[ T]+(\\d{1,2}):(\\d{2})(?::(\\d{2}))?)?\\s*$"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!d.isValid())
        return std::nullopt;
    QTime t(0, 0, 0);
    if (!m.captured(4).isEmpty()) {
        t = QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).isEmpty() ? 0 : m.captured(6).toInt());
        if (!t.isValid())
            return std::nullopt;
    }
    return QDateTime(d, t);
}

QString SQLStr(const QString &value)
{
    QString s = value;
    s.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + s.trimmed() + QLatin1Char('\'');
}

QString QuotDate(const QDateTime &value, const QString &provider)
{
    if (!value.isValid())
        return QStringLiteral("NULL");
    const QString s = value.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
    const QString quote = G().gsDateQuote;
    if (quote == QLatin1String("TO_DATE") || provider == QLatin1String("MSDAORA"))
        return QStringLiteral("TO_DATE('") + s + QStringLiteral("','YYYY/MM/DD HH24:MI:SS')");
    return quote + s + quote;
}

QString QuotDate(const QString &value, const QString &provider)
{
    const auto d = ParseDate(value);
    return d ? QuotDate(*d, provider) : QStringLiteral("NULL");
}

QString DBDateSave(const QString &text)
{
    QString result;
    RunTrail(QStringLiteral("DBDateSave"), [&] {
        const QString s = text.trimmed();
        const QString cal = G().gsCalendar;
        if (cal == QLatin1String("CC/MM/DD")) {
            if (text.size() != 8)
                return;
            const int y = s.left(2).toInt() + 1911;
            const QString cand = QString::number(y) + QLatin1Char('/') + s.mid(3, 2) + QLatin1Char('/') + s.right(2);
            if (IsDate(cand))
                result = cand;
        } else if (cal == QLatin1String("YYYY/MM/DD") || cal == QLatin1String("yyyy-MM-dd")
                   || cal == QLatin1String("yyyy-MM-DD") || cal == QLatin1String("YYYY-MM-DD")) {
            if (text.size() == 10 && IsDate(s))
                result = s;
        } else if (IsDate(QStringLiteral("20") + s)) {
            result = QStringLiteral("20") + s;
        }
    });
    return result;
}

QString DBDateDisp(const QDate &d, const QString &calendar)
{
    if (!d.isValid())
        return {};
    const QString cal = calendar.isEmpty() ? G().gsCalendar : calendar;
    const QString sep = G().gsDateSep;
    const auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    const QString roc = QStringLiteral("%1").arg(d.year() - 1911, 2, 10, QLatin1Char('0'));
    if (cal == QLatin1String("CCMMDD"))
        return roc + two(d.month()) + two(d.day());
    if (cal == QLatin1String("YYYY/MM"))
        return d.toString(QStringLiteral("yyyy/MM"));
    if (cal == QLatin1String("YYMMDD"))
        return d.toString(QStringLiteral("yyMMdd"));
    if (cal == QLatin1String("CC/MM/DD"))
        return roc + sep + two(d.month()) + sep + two(d.day());
    if (cal == QLatin1String("YYYY/MM/DD"))
        return QStringLiteral("%1").arg(d.year(), 4, 10, QLatin1Char('0')) + sep + two(d.month()) + sep + two(d.day());
    if (cal == QLatin1String("YY/MM/DD"))
        return two(d.year() % 100) + sep + two(d.month()) + sep + two(d.day());
    return d.toString(cal);
}

QString DBDateDisp(const QString &value, const QString &calendar)
{
    const auto d = ParseDate(value);
    return d ? DBDateDisp(d->date(), calendar) : QString();
}

QString GetPath(const QString &path)
{
    for (qsizetype i = path.size() - 1; i >= 0; --i)
        if (path.at(i) == QLatin1Char('/') || path.at(i) == QLatin1Char('\\'))
            return path.left(i);
    return {};
}

QString PadB(const QString &text, int width)
{
    if (width <= 0)
        return {};
    QByteArray b = platform::CodePage::fromUnicode(text);
    if (b.size() > width)
        b.truncate(width);
    QString s = platform::CodePage::toUnicode(b);
    const qsizetype bytes = platform::CodePage::fromUnicode(s).size();
    if (bytes < width)
        s += QString(width - bytes, QLatin1Char(' '));
    return s;
}

} // namespace rv::app
