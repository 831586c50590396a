#pragma once
#include <QDateTime>
#include <QString>

#include <optional>

namespace rv::app {

// Reads a date (and optional time) from text in the forms the workstation and the database
// drivers give: "2024/03/05", "2024-3-5", with an optional time " 18:30[:00[.000]]" (also after
// "T", with 上午/下午 or AM/PM, or a zone suffix, which is ignored); nothing else.
std::optional<QDateTime> ParseDate(const QString &text);
inline bool IsDate(const QString &text) { return ParseDate(text).has_value(); }

// A text as a person types it, made readable as a number, date or time: the full-width forms of
// ASCII (digits, signs, ":" and "/" of an IME) become ASCII and every Unicode blank (the
// ideographic space, the no-break space, tabs) becomes ' '. Other characters stay as they are.
QString TypedForm(const QString &text);
// The typed form without its leading and trailing blanks.
QString TrimTyped(const QString &text);
// The value of the number a typed text starts with: blanks skipped, an optional sign, digits and
// one decimal point ("12人" reads 12, "１２" reads 12, "ab" reads 0).
double LeadingValue(const QString &text);
// The same without its decimals.
long long LeadingInteger(const QString &text);
// A typed count of whole things (guests, tables): digits only, blanks around them allowed; an
// empty text is no count. The value goes to `value`.
bool ReadCount(const QString &text, long long &value);
// What keeps a typed text from being a time of day (ReadTime).
enum class TimeFault { None, Empty, NotFourDigits, Hour, Minute };
// A typed time of day: four digits "HHmm", or "HH:mm" as the board shows it, in an IME's digits
// too, blanks around it allowed. The stored form "HH:mm" when a clock has that time; otherwise
// nothing, and `fault` (when given) says what is wrong, for each caller's own words.
std::optional<QString> ReadTime(const QString &text, TimeFault *fault = nullptr);

// The only way a text value enters SQL: apostrophes doubled, leading and trailing blanks
// removed, enclosed in apostrophes.
QString SQLStr(const QString &value);

// The dialect's date-time literal of a date or date text, or NULL when it is not a date.
// The quote is the dialect's (G().gsDateQuote); provider "MSDAORA" forces the TO_DATE form.
QString QuotDate(const QString &value, const QString &provider = QString());
QString QuotDate(const QDateTime &value, const QString &provider = QString());
QString QuotDate(const QDate &value, const QString &provider = QString());   // at 00:00:00

// A date typed in the display calendar to its storage text "YYYY/MM/DD" ("" when not valid).
QString DBDateSave(const QString &text);

// A date value shown in the display calendar (or the calendar named), "" when not a date. A
// calendar without a meaning of its own is a date pattern (YYYY, MM, DD in either case).
QString DBDateDisp(const QString &value, const QString &calendar = QString());
QString DBDateDisp(const QDate &value, const QString &calendar = QString());

// The folder part of a path without its trailing separator; "" when there is none.
QString GetPath(const QString &path);

// The text left-justified in a field of exactly width bytes of the ANSI code page. A cut through
// a two-byte character leaves its first byte, which reads back as a blank.
QString PadB(const QString &text, int width);

} // namespace rv::app
