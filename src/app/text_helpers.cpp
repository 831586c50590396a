/*
 * Converts between what an operator types or a driver returns and what the program stores:
 * numbers, times, dates, SQL literals and fixed-width fields. Typed text first passes through
 * TypedForm, which folds full-width characters, and the number and time readers also trim it.
 * ParseDate reads date texts for the string overloads of QuotDate and DBDateDisp, while DBDateSave
 * applies the rules of the configured calendar. Calendar, separator and date quote come from the
 * shared values, so the same input can give different results after those change.
 */
#include "app/text_helpers.h"
#include "app/error_trail.h"
#include "app/shared_values.h"
#include "platform/codepage.h"

#include <QRegularExpression>

namespace rv::app {

namespace {
// Leading and trailing blanks only, as the suite's Trim does (tabs and line breaks stay).
QString trimBlanks(const QString &s)
{
    // The kept part is [b, e); text made only of blanks ends with b equal to e and gives "".
    qsizetype b = 0, e = s.size();
    while (b < e && s.at(b) == QLatin1Char(' '))
        ++b;
    while (e > b && s.at(e - 1) == QLatin1Char(' '))
        --e;
    return s.mid(b, e - b);
}

// The zero-width space and the byte order mark do not count as spaces for Qt, so they are named
// here.
bool isBlank(QChar c) { return c.isSpace() || c == QChar(0x200B) || c == QChar(0xFEFF); }

// The display separator as the storage form has it: a date shown with the INI's "DateSep" reads
// back as the same date.
QString withStorageSeparator(const QString &text)
{
    const QString sep = G().gsDateSep;
    // An empty separator must leave early, since replacing an empty string would insert a slash
    // around every character.
    if (sep.isEmpty() || sep == QLatin1String("/"))
        return text;
    return QString(text).replace(sep, QStringLiteral("/"));
}
// Turns a date pattern written the suite's way (YYYY, MM, DD, upper or lower case; "nn" for
// minutes) into a Qt pattern; other letters are kept literally.
QString qtPattern(const QString &pattern)
{
    QString out;
    QString literal;
    // Collected literal text is quoted so that Qt does not read its letters as date fields; a
    // quote inside it is doubled.
    const auto flushLiteral = [&] {
        if (!literal.isEmpty()) {
            out += QLatin1Char('\'') + QString(literal).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
            literal.clear();
        }
    };
    // Decides what a run of "m" means: minutes when the last field was an hour, otherwise month.
    // Literals leave the flag alone, so in "HH:MM" the colon does not break the link, and
    // "YYYY/MM" still gives a month.
    bool afterHour = false;
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar c = pattern.at(i).toLower();
        // A run is counted without regard to case, so "Yy" is one two-letter field.
        qsizetype run = 1;
        while (i + run < pattern.size() && pattern.at(i + run).toLower() == c)
            ++run;
        QString token;
        // One or two letters give a two-digit year, three or more give four digits.
        if (c == QLatin1Char('y'))
            token = run >= 3 ? QStringLiteral("yyyy") : QStringLiteral("yy");
        else if (c == QLatin1Char('d'))
            token = QString(qMin<qsizetype>(run, 4), QLatin1Char('d'));
        else if (c == QLatin1Char('m'))
            token = QString(qMin<qsizetype>(run, 4), afterHour ? QLatin1Char('m') : QLatin1Char('M'));
        else if (c == QLatin1Char('h'))
            token = QString(qMin<qsizetype>(run, 2), QLatin1Char('H'));
        else if (c == QLatin1Char('n'))
            token = QString(qMin<qsizetype>(run, 2), QLatin1Char('m'));
        else if (c == QLatin1Char('s'))
            token = QString(qMin<qsizetype>(run, 2), QLatin1Char('s'));
        if (token.isEmpty()) {
            // Taken from the pattern itself rather than from c, so literal letters keep their
            // case.
            literal += pattern.mid(i, run);
        } else {
            flushLiteral();
            out += token;
            afterHour = c == QLatin1Char('h');
        }
        i += run;
    }
    flushLiteral();
    return out;
}
} // namespace

// Replaces characters one for one, so the length never changes; DBDateSave depends on this when it
// measures the typed text.
QString TypedForm(const QString &text)
{
    // Text of printable ASCII without blanks is returned as it is. Otherwise the second loop
    // resumes at the first character that stopped this scan.
    qsizetype i = 0;
    while (i < text.size() && text.at(i).unicode() > 0x20 && text.at(i).unicode() < 0x7F)
        ++i;
    if (i == text.size())
        return text;
    QString out = text;
    for (; i < out.size(); ++i) {
        const char16_t c = out.at(i).unicode();
        // U+FF01 to U+FF5E mirror ASCII 0x21 to 0x7E in the same order: a full-width 5, U+FF15,
        // gives 0x14 + 0x21 = 0x35, the plain "5".
        if (c >= 0xFF01 && c <= 0xFF5E)
            out[i] = QChar(char16_t(c - 0xFF01 + 0x21));
        else if (c != u' ' && isBlank(out.at(i)))
            out[i] = QLatin1Char(' ');
    }
    return out;
}

QString TrimTyped(const QString &text) { return trimBlanks(TypedForm(text)); }

double LeadingValue(const QString &text)
{
    const QString t = TrimTyped(text);
    qsizetype i = 0;
    if (i < t.size() && (t.at(i) == QLatin1Char('-') || t.at(i) == QLatin1Char('+')))
        ++i;
    const qsizetype digitsFrom = i;
    bool dot = false;
    for (; i < t.size(); ++i) {
        const QChar c = t.at(i);
        if (c == QLatin1Char('.') && !dot)
            dot = true;
        else if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            break;
    }
    // No digit was found: the text is empty, a sign alone, or a lone point with or without a sign.
    if (i == digitsFrom || (dot && i == digitsFrom + 1))
        return 0;
    bool ok = false;
    const double v = t.left(i).toDouble(&ok);
    return ok ? v : 0;
}

// Stops at the first non-digit, so "12.9" gives 12. Text without leading digits, or a number too
// large for long long, gives 0 and cannot be told from a real zero.
long long LeadingInteger(const QString &text)
{
    const QString t = TrimTyped(text);
    qsizetype i = 0;
    if (i < t.size() && (t.at(i) == QLatin1Char('-') || t.at(i) == QLatin1Char('+')))
        ++i;
    while (i < t.size() && t.at(i) >= QLatin1Char('0') && t.at(i) <= QLatin1Char('9'))
        ++i;
    bool ok = false;
    const long long v = t.left(i).toLongLong(&ok);
    return ok ? v : 0;
}

// Unlike LeadingInteger, accepts the text only as a whole: "12a", "+5" and "" return false with
// value set to 0.
bool ReadCount(const QString &text, long long &value)
{
    const QString t = TrimTyped(text);
    bool ok = !t.isEmpty();
    for (const QChar c : t)
        ok = ok && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    // The digit test cannot catch overflow; toLongLong clears ok when the number does not fit.
    value = ok ? t.toLongLong(&ok) : 0;
    if (!ok)
        value = 0;
    return ok;
}

// Accepts "1830" and "18:30", both returned as "18:30". The reason for a refusal goes to fault,
// which may be null.
std::optional<QString> ReadTime(const QString &text, TimeFault *fault)
{
    const auto fail = [&](TimeFault f) -> std::optional<QString> {
        if (fault)
            *fault = f;
        return std::nullopt;
    };
    QString t = TrimTyped(text);
    if (t.isEmpty())
        return fail(TimeFault::Empty);
    // Only a colon in the middle of five characters is removed, so "9:30" keeps its colon and
    // fails the digit test.
    if (t.size() == 5 && t.at(2) == QLatin1Char(':'))
        t.remove(2, 1);
    // Four digits and nothing else: a sign, a blank or a decimal point would end up in the
    // stored text.
    bool digits = t.size() == 4;
    for (const QChar c : std::as_const(t))
        digits = digits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    if (!digits)
        return fail(TimeFault::NotFourDigits);
    // The hour is tested first, so "2575" reports Hour although its minutes are wrong too.
    if (t.left(2).toInt() > 23)
        return fail(TimeFault::Hour);
    if (t.mid(2, 2).toInt() > 59)
        return fail(TimeFault::Minute);
    if (fault)
        *fault = TimeFault::None;
    return t.left(2) + QLatin1Char(':') + t.mid(2, 2);
}

std::optional<QDateTime> ParseDate(const QString &text)
{
    // Date texts of the screen ("2024/03/05", "2024-3-5") and of the database drivers
    // ("2024-03-05T18:30:00.000", "2024-03-05 18:30:00+08"); a zone suffix is ignored.
    static const QRegularExpression re(QStringLiteral(
        "^\\s*(\\d{4})[/-](\\d{1,2})[/-](\\d{1,2})"
        "(?:(?:[ T]+)(上午|下午|AM|PM)?\\s*(\\d{1,2}):(\\d{2})(?::(\\d{2})(?:\\.\\d{1,9})?)?\\s*(上午|下午|AM|PM)?"
        "(?:Z|[+-]\\d{2}(?::?\\d{2})?)?)?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    // Groups 1 to 3 are the date and 5 to 7 hour, minute and second; 4 and 8 are the half-day mark
    // before or after the time. Fractions of a second are matched but not captured, so they are
    // dropped.
    const auto m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    // The pattern checks only digit counts; isValid turns away days such as 2024/02/30.
    const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!d.isValid())
        return std::nullopt;
    QTime t(0, 0, 0);
    // Without a time part group 5 is empty and the result is midnight.
    if (!m.captured(5).isEmpty()) {
        int h = m.captured(5).toInt();
        const QString ampm = (m.captured(4) + m.captured(8)).toUpper();
        if (!ampm.isEmpty()) {
            // The product of the two lengths is non-zero only when a mark stands on both sides,
            // which is refused.
            if (h < 1 || h > 12 || m.captured(4).size() * m.captured(8).size() != 0)
                return std::nullopt;
            const bool pm = ampm == QLatin1String("PM") || ampm == QStringLiteral("下午");
            // The remainder maps 12 to 0 first: 12 AM gives 0, 12 PM gives 12 and 5 PM gives 17.
            h = (h % 12) + (pm ? 12 : 0);
        }
        t = QTime(h, m.captured(6).toInt(), m.captured(7).isEmpty() ? 0 : m.captured(7).toInt());
        if (!t.isValid())
            return std::nullopt;
    }
    return QDateTime(d, t);
}

// Builds a quoted SQL literal: O'Neil followed by a blank becomes 'O''Neil'. Outer blanks are
// lost, inner ones stay.
QString SQLStr(const QString &value)
{
    QString s = value;
    s.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + trimBlanks(s) + QLatin1Char('\'');
}

QString QuotDate(const QDateTime &value, const QString &provider)
{
    if (!value.isValid())
        return QStringLiteral("NULL");
    const QString s = value.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
    const QString quote = G().gsDateQuote;
    // gsDateQuote holds either the quote character or the word TO_DATE, which selects the function
    // form; the MSDAORA provider selects it whatever the quote is.
    if (quote == QLatin1String("TO_DATE") || provider == QLatin1String("MSDAORA"))
        return QStringLiteral("TO_DATE('") + s + QStringLiteral("','YYYY/MM/DD HH24:MI:SS')");
    return quote + s + quote;
}

QString QuotDate(const QDate &value, const QString &provider)
{
    // Goes through the date-time overload at midnight, so the literal ends in 00:00:00.
    return value.isValid() ? QuotDate(QDateTime(value, QTime(0, 0)), provider) : QStringLiteral("NULL");
}

QString QuotDate(const QString &value, const QString &provider)
{
    // Set beforehand, so unreadable text and an exception both give NULL.
    QString result = QStringLiteral("NULL");
    RunTrail(QStringLiteral("QuotDate"), [&] {
        if (const auto d = ParseDate(value))
            result = QuotDate(*d, provider);
    });
    return result;
}

// Returns the date text to store, or "" when the input does not fit the calendar setting.
QString DBDateSave(const QString &text)
{
    QString result;
    RunTrail(QStringLiteral("DBDateSave"), [&] {
        // The length rules measure the text as typed, before the blanks are trimmed; digits and
        // blanks of an IME count as the ones they stand for.
        const QString cal = G().gsCalendar;
        // The comparisons are case-sensitive, so only these three spellings count as dash forms.
        const bool dashForm = cal == QLatin1String("yyyy-MM-dd") || cal == QLatin1String("yyyy-MM-DD")
                              || cal == QLatin1String("YYYY-MM-DD");
        // The dash forms show no separator of the setting's.
        const QString typed = dashForm ? TypedForm(text) : withStorageSeparator(TypedForm(text));
        const QString s = trimBlanks(typed);
        if (cal == QLatin1String("CC/MM/DD")) {
            // Two-digit ROC years end in 1910; every date since 2011 has a three-digit year, the
            // form the display side writes, so both lengths are read back.
            if (typed.size() != 8 && typed.size() != 9)
                return;
            // Six characters are "/MM/DD", the rest is the year. "113/03/05" has 9 characters, so
            // yLen is 3, and 113 + 1911 gives "2024/03/05"; "99/12/31" gives "2010/12/31".
            const int yLen = typed.size() - 6;
            const int y = static_cast<int>(LeadingInteger(s.left(yLen))) + 1911;
            const QString cand = QString::number(y) + QLatin1Char('/') + s.mid(yLen + 1, 2) + QLatin1Char('/') + s.right(2);
            if (IsDate(cand))
                result = cand;
        } else if (cal == QLatin1String("YYYY/MM/DD") || cal == QLatin1String("yyyy-MM-dd")
                   || cal == QLatin1String("yyyy-MM-DD") || cal == QLatin1String("YYYY-MM-DD")) {
            // Ten characters are required, so "2024/3/5" is refused even though ParseDate would
            // read it.
            if (typed.size() == 10 && IsDate(s))
                result = s;
        } else if (IsDate(QStringLiteral("20") + s)) {
            // Any other calendar is taken to have a two-digit year of this century: "24/03/05"
            // becomes "2024/03/05".
            result = QStringLiteral("20") + s;
        }
    });
    return result;
}

QString DBDateDisp(const QDate &d, const QString &calendar)
{
    if (!d.isValid())
        return {};
    // A calendar passed by the caller wins over the shared setting; the separator still comes from
    // the setting.
    const QString cal = calendar.isEmpty() ? G().gsCalendar : calendar;
    const QString sep = G().gsDateSep;
    const auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    // The year is padded to at least two digits: 2024 gives "113", 2010 gives "99" and 1912 gives
    // "01".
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
    // Calendars not matched exactly above end here, where separators come from the pattern itself
    // and not from gsDateSep.
    return d.toString(qtPattern(cal));
}

QString DBDateDisp(const QString &value, const QString &calendar)
{
    QString result;
    RunTrail(QStringLiteral("DBDateDisp"), [&] {
        // A time part in the value is read but dropped; unreadable text leaves the result empty.
        if (const auto d = ParseDate(value))
            result = DBDateDisp(d->date(), calendar);
    });
    return result;
}

// Cuts at the last slash of either kind, without keeping it: "C:/RV/a.txt" gives "C:/RV". A name
// without a slash gives "", which ShellOpen replaces with the program folder.
QString GetPath(const QString &path)
{
    for (qsizetype i = path.size() - 1; i >= 0; --i)
        if (path.at(i) == QLatin1Char('/') || path.at(i) == QLatin1Char('\\'))
            return path.left(i);
    return {};
}

// Fits text to a width counted in code-page bytes, not characters, cutting or filling with blanks
// as needed. A width of zero or less gives "".
QString PadB(const QString &text, int width)
{
    if (width <= 0)
        return {};
    QByteArray b = platform::CodePage::fromUnicode(text);
    if (b.size() > width)
        b.truncate(width);
    QString s = platform::CodePage::toUnicode(b);
    // A lead byte cut from its second byte decodes to nothing or to a replacement mark; either
    // way the field is filled with blanks so it keeps its width in bytes.
    while (s.endsWith(QChar::ReplacementCharacter))
        s.chop(1);
    // Measured again because the cut may have cost a character: "A王" at width 2, with 王 taking two
    // bytes, keeps "A" and one lone byte, which is dropped, so one blank is added.
    const qsizetype bytes = platform::CodePage::fromUnicode(s).size();
    if (bytes < width)
        s += QString(width - bytes, QLatin1Char(' '));
    return s;
}

} // namespace rv::app
