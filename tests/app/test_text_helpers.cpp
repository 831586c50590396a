/*
 * Runs the text, number, date and time helpers over tables of input and expected output, plus a
 * few direct checks. The quoting and calendar tests steer the helpers through the shared values
 * behind G(), so gsDateQuote, gsCalendar or gsDateSep has to be written before the helper is
 * called. The fixture resets those values before each test, and a test that changes the separator
 * in a loop resets them again before its next block. Failure messages carry the input, because one
 * expectation serves a whole table.
 */
#include "app/shared_values.h"
#include "app/text_helpers.h"
#include "platform/codepage.h"
#include "support/test_util.h"

using namespace rv::app;

namespace {

class TextHelpersTest : public rv::test::RvTest {
protected:
    // A calendar, separator or quote mark set by one test would otherwise change the dates the
    // next one reads, and the results would depend on the order of the tests.
    void SetUp() override { SharedValues::reset(); }
};

// SQLStr trims both ends first, then doubles each quote, then wraps the result: " ' " becomes ',
// then '', then ''''. Blanks inside the text stay. A null text gives the empty literal '', unlike
// QuotDate, which gives NULL.
TEST_F(TextHelpersTest, SQLStr)
{
    const struct { QString in, out; } cases[] = {
        {QStringLiteral("O'Neil "), QStringLiteral("'O''Neil'")},
        {QString(), QStringLiteral("''")},
        {QStringLiteral("  王 小明  "), QStringLiteral("'王 小明'")},
        {QStringLiteral(" ' "), QStringLiteral("''''")},
        {QStringLiteral("a'; DROP TABLE TblBook; --"), QStringLiteral("'a''; DROP TABLE TblBook; --'")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SQLStr(c.in), c.out) << c.in.toStdString();
}

// QuotDate brings every readable form to the same yyyy/MM/dd HH:mm:ss before quoting it. A value
// that is no real date or time comes out as a bare NULL without quote marks, so it can stand in a
// statement as it is.
TEST_F(TextHelpersTest, QuotDateInEveryDialect)
{
    // Shared by three cases, because there are two ways to this form: the quote setting TO_DATE,
    // or the provider MSDAORA, which wins over whatever mark is set. The afternoon case has to add
    // twelve hours, 06:30 to 18:30, to match it.
    const QString toDate = QStringLiteral("TO_DATE('2024/03/05 18:30:00','YYYY/MM/DD HH24:MI:SS')");
    const struct { const char *quote; QString value; const char *provider; QString out; } cases[] = {
        {"'", QStringLiteral("2024/03/05 18:30"), "", QStringLiteral("'2024/03/05 18:30:00'")},
        {"#", QStringLiteral("2024/3/5 18:30:00"), "", QStringLiteral("#2024/03/05 18:30:00#")},
        {"TO_DATE", QStringLiteral("2024-03-05 18:30:00"), "", toDate},
        {"'", QStringLiteral("2024/03/05 18:30:00"), "MSDAORA", toDate},
        {"#", QStringLiteral("2024/03/05 下午 06:30:00"), "MSDAORA", toDate},
        {"'", QStringLiteral("2024/03/05"), "", QStringLiteral("'2024/03/05 00:00:00'")},
        {"'", QStringLiteral("2024-03-05T18:30:00.000"), "SQLOLEDB", QStringLiteral("'2024/03/05 18:30:00'")},
        {"'", QString(), "", QStringLiteral("NULL")},
        {"'", QStringLiteral("abc"), "MSDAORA", QStringLiteral("NULL")},
        {"#", QStringLiteral("2024/02/30"), "", QStringLiteral("NULL")},
        {"'", QStringLiteral("2024/03/05 25:00"), "", QStringLiteral("NULL")},
    };
    for (const auto &c : cases) {
        // The mark comes from the shared values while the provider is an argument, so each case
        // sets the mark before its call.
        G().gsDateQuote = QString::fromLatin1(c.quote);
        EXPECT_EQ(QuotDate(c.value, QString::fromLatin1(c.provider)), c.out) << c.quote << " " << c.value.toStdString();
    }
    // The loop ends with the single quote in force, so the mark is set anew for the QDate
    // overload. A date without a time is written as midnight, and an invalid QDate gives NULL just
    // as unreadable text does.
    G().gsDateQuote = QStringLiteral("#");
    EXPECT_EQ(QuotDate(QDate(2024, 3, 5)), QStringLiteral("#2024/03/05 00:00:00#"));
    EXPECT_EQ(QuotDate(QDate()), QStringLiteral("NULL"));
}

// What the date box shows must read back as the same day, on either side of the ROC year 100.
TEST_F(TextHelpersTest, RocDatesShownReadBackAsTheSameDay)
{
    G().gsCalendar = QStringLiteral("CC/MM/DD");
    // The ROC year is the western year less 1911, so 2010 shows as 99 and 2011 as 100. The text
    // grows from 8 to 9 characters between those two days, and DBDateSave has to accept both
    // lengths.
    for (const QDate d : {QDate(2010, 12, 31), QDate(2011, 1, 1), QDate(2026, 12, 13)})
        EXPECT_EQ(DBDateSave(DBDateDisp(d)), d.toString(QStringLiteral("yyyy/MM/dd"))) << d.toString().toStdString();
}

TEST_F(TextHelpersTest, DBDateSaveMeasuresTheTypedText)
{
    // The typed length must fit the calendar: 2024/3/5 has 8 characters instead of 10, and a
    // leading blank makes 11, so both are refused. CC takes a year of two or three digits, hence
    // 113/01/05 passes and 1150/01/05 does not. A fitting length is not enough, as 30 February
    // shows. The expected QString() stands for a refusal and equals an empty text too, since Qt
    // compares null and empty strings as equal.
    const struct { const char *calendar; QString typed, stored; } cases[] = {
        {"YYYY/MM/DD", QStringLiteral("2024/03/05"), QStringLiteral("2024/03/05")},
        {"YYYY/MM/DD", QStringLiteral("2024/3/5"), QString()},
        {"YYYY/MM/DD", QStringLiteral(" 2024/03/05"), QString()},
        {"YYYY/MM/DD", QStringLiteral("2024/02/30"), QString()},
        {"yyyy-MM-dd", QStringLiteral("2024-03-05"), QStringLiteral("2024-03-05")},
        {"YYYY-MM-DD", QStringLiteral("2024-03-5"), QString()},
        {"CC/MM/DD", QStringLiteral("99/12/31"), QStringLiteral("2010/12/31")},
        {"CC/MM/DD", QStringLiteral("113/01/05"), QStringLiteral("2024/01/05")},
        {"CC/MM/DD", QStringLiteral("115/02/30"), QString()},
        {"CC/MM/DD", QStringLiteral("1150/01/05"), QString()},
        {"CC/MM/DD", QStringLiteral("99/02/30"), QString()},
        {"YY/MM/DD", QStringLiteral("24/03/05"), QStringLiteral("2024/03/05")},
        {"YY/MM/DD", QStringLiteral("2024/03/05"), QString()},
        {"YY/MM/DD", QStringLiteral("abc"), QString()},
    };
    for (const auto &c : cases) {
        G().gsCalendar = QString::fromLatin1(c.calendar);
        EXPECT_EQ(DBDateSave(c.typed), c.stored) << c.calendar << " [" << c.typed.toStdString() << "]";
    }
}

// What an IME gives: full-width digits and signs, the ideographic and the no-break space. Each
// reads as the number a person sees; a text that is no number reads 0 and is no count.
TEST_F(TextHelpersTest, NumbersReadAsAPersonTypesThem)
{
    // The two blanks are built from their code points because in the source they would look like
    // ordinary spaces.
    const QString ideo = QString(QChar(0x3000));
    const QString nbsp = QString(QChar(0x00A0));
    // LeadingValue and LeadingInteger read as far as the number goes and ignore the rest: 12人
    // gives 12, and "1 2" gives 1. The integer drops the fraction, 12.5 to 12. ReadCount is
    // stricter: after trimming, the whole text must be digits, so a sign, a point or a trailing
    // word makes it return false.
    const struct { QString typed; double value; long long integer; bool count; long long counted; } cases[] = {
        {QStringLiteral("12"), 12, 12, true, 12},
        {ideo + QStringLiteral("12"), 12, 12, true, 12},
        {QStringLiteral("12") + ideo, 12, 12, true, 12},
        {nbsp + QStringLiteral("8") + nbsp, 8, 8, true, 8},
        {QStringLiteral("\t5"), 5, 5, true, 5},
        {QStringLiteral("１２"), 12, 12, true, 12},
        {ideo + QStringLiteral("１２"), 12, 12, true, 12},
        {QStringLiteral("120３"), 1203, 1203, true, 1203},
        {QStringLiteral("１２．５"), 12.5, 12, false, 0},
        {QStringLiteral("－３"), -3, -3, false, 0},
        {QStringLiteral("+7"), 7, 7, false, 0},
        {QStringLiteral("12人"), 12, 12, false, 0},
        {QStringLiteral(".5"), 0.5, 0, false, 0},
        {QStringLiteral("."), 0, 0, false, 0},
        {QStringLiteral("1 2"), 1, 1, false, 0},
        {QStringLiteral("abc"), 0, 0, false, 0},
        {ideo, 0, 0, false, 0},
        {QString(), 0, 0, false, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE("[" + c.typed.toStdString() + "]");
        EXPECT_DOUBLE_EQ(LeadingValue(c.typed), c.value);
        EXPECT_EQ(LeadingInteger(c.typed), c.integer);
        // Starts at a value no case expects, so the check also proves that ReadCount writes 0 when
        // it refuses a text.
        long long counted = -1;
        EXPECT_EQ(ReadCount(c.typed, counted), c.count);
        EXPECT_EQ(counted, c.counted);
    }
    // Only what numbers, dates and times are made of changes; a name's full-width letters are
    // the reader's business, not changed behind its back by anything but this reading.
    EXPECT_EQ(TypedForm(QStringLiteral("２０：００")), QStringLiteral("20:00"));
    // TrimTyped does both steps at once: it drops the wide and no-break blanks at the ends and
    // turns the full-width digits and slashes into plain ones.
    EXPECT_EQ(TrimTyped(ideo + QStringLiteral("２０２６／０３／０５") + nbsp), QStringLiteral("2026/03/05"));
    EXPECT_EQ(TypedForm(QStringLiteral("王小明")), QStringLiteral("王小明"));
}

// A date shown with the INI's separator reads back as the same day in every calendar that uses
// it, and a date typed in full-width digits is the date it shows.
// A time of day reads the same typed as four digits or as the board shows it; what is wrong with
// a bad one is told apart, for each screen to say in its own words.
TEST_F(TextHelpersTest, TimesReadAsAPersonTypesThem)
{
    // The form is judged before the values: 9:30 and 930 have only three digits, and +930 has four
    // characters but not four digits, so they never get as far as the hour. 2400 fails on hour 24,
    // and 1960 passes the hour and fails on minute 60. Only a colon may part the two halves.
    const struct { QString typed; QString read; TimeFault fault; } cases[] = {
        {QStringLiteral("1930"), QStringLiteral("19:30"), TimeFault::None},
        {QStringLiteral("19:30"), QStringLiteral("19:30"), TimeFault::None},
        {QStringLiteral("0000"), QStringLiteral("00:00"), TimeFault::None},
        {QStringLiteral("\u3000２３５９ "), QStringLiteral("23:59"), TimeFault::None},
        {QStringLiteral("２０：００"), QStringLiteral("20:00"), TimeFault::None},
        {QString(), QString(), TimeFault::Empty},
        {QStringLiteral("  "), QString(), TimeFault::Empty},
        {QStringLiteral("930"), QString(), TimeFault::NotFourDigits},
        {QStringLiteral("9:30"), QString(), TimeFault::NotFourDigits},
        {QStringLiteral("19.30"), QString(), TimeFault::NotFourDigits},
        {QStringLiteral("+930"), QString(), TimeFault::NotFourDigits},
        {QStringLiteral("19:3a"), QString(), TimeFault::NotFourDigits},
        {QStringLiteral("2400"), QString(), TimeFault::Hour},
        {QStringLiteral("24:00"), QString(), TimeFault::Hour},
        {QStringLiteral("1960"), QString(), TimeFault::Minute},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE("[" + c.typed.toStdString() + "]");
        // Preset to a fault, so a good time passes only if ReadTime really writes None.
        TimeFault fault = TimeFault::Empty;
        EXPECT_EQ(ReadTime(c.typed, &fault).value_or(QString()), c.read);
        EXPECT_EQ(fault, c.fault);
        // Called without the fault pointer, which is optional. It also tells a missing result from
        // an empty one, which value_or above turns into the same text.
        EXPECT_EQ(ReadTime(c.typed).has_value(), c.fault == TimeFault::None);
    }
}

TEST_F(TextHelpersTest, DatesShownWithTheSeparatorReadBack)
{
    const QDate d(2026, 3, 5);
    // Each separator is tried with each calendar, twelve pairs in all. With "." and CC/MM/DD the
    // day shows as 115.03.05 and must still be stored as 2026/03/05, with slashes whatever was
    // shown.
    for (const char *sep : {".", "/", "-", " "}) {
        for (const char *calendar : {"YYYY/MM/DD", "CC/MM/DD", "YY/MM/DD"}) {
            G().gsDateSep = QString::fromLatin1(sep);
            G().gsCalendar = QString::fromLatin1(calendar);
            const QString shown = DBDateDisp(d);
            EXPECT_EQ(DBDateSave(shown), QStringLiteral("2026/03/05"))
                << calendar << " sep [" << sep << "] shown " << shown.toStdString();
        }
    }
    // The loop leaves a blank as separator and YY/MM/DD as calendar; the typed cases below are to
    // run with the default separator.
    SharedValues::reset();
    const struct { const char *calendar; QString typed, stored; } typed[] = {
        {"YYYY/MM/DD", QStringLiteral("２０２６/０３/０５"), QStringLiteral("2026/03/05")},
        {"YYYY/MM/DD", QStringLiteral("２０２６／０３／０５"), QStringLiteral("2026/03/05")},
        {"CC/MM/DD", QStringLiteral("１１５/０３/０５"), QStringLiteral("2026/03/05")},
        // The length rule counts an ideographic blank like any other.
        {"YYYY/MM/DD", QString(QChar(0x3000)) + QStringLiteral("2026/03/05"), QString()},
    };
    for (const auto &c : typed) {
        G().gsCalendar = QString::fromLatin1(c.calendar);
        EXPECT_EQ(DBDateSave(c.typed), c.stored) << c.calendar << " [" << c.typed.toStdString() << "]";
    }
}

TEST_F(TextHelpersTest, DBDateDispInEveryNamedCalendar)
{
    const QDate d(2024, 3, 5);
    // The separator replaces the slashes of YYYY/MM/DD, CC/MM/DD and YY/MM/DD, but YYYY/MM keeps
    // its slash and the hyphenated patterns keep their hyphens. The ROC year has at least two
    // digits: 1911 gives 00, 1912 gives 01, 2024 gives 113.
    const struct { const char *calendar, *sep; QDate date; QString shown; } cases[] = {
        {"CCMMDD", "/", d, QStringLiteral("1130305")},
        {"YYYY/MM", "-", d, QStringLiteral("2024/03")},
        {"YYMMDD", "-", d, QStringLiteral("240305")},
        {"CC/MM/DD", "/", d, QStringLiteral("113/03/05")},
        {"CC/MM/DD", ".", QDate(1911, 12, 31), QStringLiteral("00.12.31")},
        {"CC/MM/DD", "/", QDate(1912, 1, 1), QStringLiteral("01/01/01")},
        {"CC/MM/DD", "/", QDate(2010, 12, 31), QStringLiteral("99/12/31")},
        {"CC/MM/DD", "/", QDate(2011, 1, 1), QStringLiteral("100/01/01")},
        {"CCMMDD", "/", QDate(1911, 1, 1), QStringLiteral("000101")},
        {"YYYY/MM/DD", "-", d, QStringLiteral("2024-03-05")},
        {"YY/MM/DD", "/", QDate(2009, 12, 31), QStringLiteral("09/12/31")},
        {"YYYY-MM-DD", "/", d, QStringLiteral("2024-03-05")},
        {"yyyy-MM-dd", "/", d, QStringLiteral("2024-03-05")},
        {"yyyy-MM-DD", "/", d, QStringLiteral("2024-03-05")},
        {"MM/DD/YYYY", "/", d, QStringLiteral("03/05/2024")},
    };
    for (const auto &c : cases) {
        G().gsDateSep = QString::fromLatin1(c.sep);
        EXPECT_EQ(DBDateDisp(c.date, QString::fromLatin1(c.calendar)), c.shown) << c.calendar;
    }

    // From here text is passed in, and gsCalendar applies unless a calendar is given as second
    // argument. The time is dropped without rounding, so 23:59:59 stays on its day, and unreadable
    // text shows as nothing.
    SharedValues::reset();
    G().gsCalendar = QStringLiteral("CC/MM/DD");
    EXPECT_EQ(DBDateDisp(QStringLiteral("2024-03-05T23:59:59.000")), QStringLiteral("113/03/05"));
    EXPECT_EQ(DBDateDisp(QStringLiteral("2024/03/05"), QStringLiteral("YYYY/MM/DD")), QStringLiteral("2024/03/05"));
    EXPECT_EQ(DBDateDisp(QStringLiteral("abc")), QString());
    EXPECT_EQ(DBDateDisp(QString()), QString());
    EXPECT_EQ(DBDateDisp(QDate()), QString());
}

TEST_F(TextHelpersTest, GetPath)
{
    // The cut is at the last separator, backslash or slash, and removes it too. A path ending in
    // one therefore loses only that character, and a bare file name has no folder.
    const struct { QString path, folder; } cases[] = {
        {QStringLiteral("C:\\CTK\\CTK.EXE"), QStringLiteral("C:\\CTK")},
        {QStringLiteral("CTK.EXE"), QString()},
        {QStringLiteral("/opt/rv/bin/RV"), QStringLiteral("/opt/rv/bin")},
        {QStringLiteral("C:\\CTK\\"), QStringLiteral("C:\\CTK")},
        {QString(), QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(GetPath(c.path), c.folder) << c.path.toStdString();
}

TEST_F(TextHelpersTest, PadBCountsBig5Bytes)
{
    // A Chinese character takes two bytes in Big5, so 王小明 is 6 bytes and gets four blanks at width
    // 10. At width 5 the third character would be split: it is left out whole and a blank fills
    // its first byte.
    const struct { QString text; int width; QString out; } cases[] = {
        {QStringLiteral("ABC"), 4, QStringLiteral("ABC ")},
        {QStringLiteral("ABCDEF"), 4, QStringLiteral("ABCD")},
        {QStringLiteral("王小明"), 10, QStringLiteral("王小明    ")},
        {QStringLiteral("王小明"), 6, QStringLiteral("王小明")},
        {QStringLiteral("王小明"), 5, QStringLiteral("王小 ")},   // cut inside 明
        {QStringLiteral("A王"), 2, QStringLiteral("A ")},
        {QString(), 3, QStringLiteral("   ")},
    };
    for (const auto &c : cases) {
        const QString padded = PadB(c.text, c.width);
        EXPECT_EQ(padded, c.out) << c.text.toStdString() << " " << c.width;
        // The width holds for the encoded bytes, not for the QString: 王小明 padded to 10 has only 7
        // characters.
        EXPECT_EQ(rv::platform::CodePage::fromUnicode(padded).size(), c.width);
    }
}

} // namespace
