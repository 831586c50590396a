#include "booking/booking_search.h"

#include "app/logs.h"
#include "app/text_helpers.h"
#include "booking/booking_history.h"
#include "data/connection.h"
#include "data/dialect_sql.h"
#include "data/recordset.h"
#include "schema/search.h"

#include <QHash>

#include <algorithm>
#include <tuple>

namespace rv::booking {

using app::QuotDate;
using app::SQLStr;

namespace {

// The separators people write inside a telephone number.
bool isTelSeparator(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('-') || c == QLatin1Char('(') || c == QLatin1Char(')')
           || c == QLatin1Char('+') || c == QLatin1Char('.');
}

QString storageDate(const QString &value)
{
    QString s = value.left(10);
    s.replace(QLatin1Char('-'), QLatin1Char('/'));
    return s;
}

QString keyOf(const QString &date, const QString &term, const QString &bookNo)
{
    return date + QLatin1Char('|') + term + QLatin1Char('|') + bookNo;
}

// The typed text as a LIKE pattern that matches it literally: "%", "_" and "[" (SQL Server) are
// data, escaped with a backslash, and so is the backslash itself.
struct Pattern {
    QString sql; // the quoted pattern with its ESCAPE clause where one is needed
    bool escaped = false;
};
Pattern containsPattern(const QString &text)
{
    QString escaped;
    bool any = false;
    for (const QChar c : text) {
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('[') || c == QLatin1Char('\\')) {
            escaped += QLatin1Char('\\');
            any = true;
        }
        escaped += c;
    }
    Pattern p;
    p.sql = SQLStr(QLatin1Char('%') + escaped + QLatin1Char('%'));
    if (any)
        p.sql += QStringLiteral(" Escape '\\'");
    p.escaped = any;
    return p;
}

// Characters as a reader counts them: an emoji or a rare Han character is one, though UTF-16
// takes two units for it.
qsizetype characters(const QString &text) { return text.toUcs4().size(); }

// The condition on TblBook (unqualified column names) that finds the typed terms: the name or the
// booking number contains the text, or the telephone number's digits contain the typed digits
// (separators ignored on both sides).
QString matchCondition(data::Connection &cn, const SearchTerms &t, bool *byRows)
{
    *byRows = false;
    const Pattern contains = containsPattern(t.text);
    const QString telContains = SQLStr(QLatin1Char('%') + t.digits + QLatin1Char('%'));
    const bool nameToo = t.digits.isEmpty();
    QStringList ors;
    if (cn.dialect().isPostgres()) {
        if (nameToo)
            ors << QStringLiteral("custname ILike ") + contains.sql;
        else
            ors << schema::PgTelDigits() + QStringLiteral(" Like ") + telContains;
        ors << QStringLiteral("bookno Like ") + contains.sql;
        return QLatin1Char('(') + ors.join(QStringLiteral(" Or ")) + QLatin1Char(')');
    }
    // SQLite's trigram table answers patterns of three characters or more; shorter ones match
    // nothing there and are read from TblBook itself, and so is a pattern with an escaped
    // wildcard, which the table cannot take.
    const bool side = cn.dialect().isSQLite() && HasSearchTable(cn) && CatchUpSearchTable(cn);
    const bool longText = characters(t.text) >= 3 && !contains.escaped;
    QStringList fromSide;
    if (nameToo) {
        if (side && longText)
            fromSide << QStringLiteral("Select rowid From rv_booksearch Where name Like ") + contains.sql;
        else
            ors << QStringLiteral("CustName Like ") + contains.sql;
    } else {
        if (side && t.digits.size() >= 3)
            fromSide << QStringLiteral("Select rowid From rv_booksearch Where tel Like ") + telContains;
        else
            ors << schema::TelDigitsSql(QStringLiteral("Tel")) + QStringLiteral(" Like ") + telContains;
    }
    if (side && longText)
        fromSide << QStringLiteral("Select rowid From rv_booksearch Where bookno Like ") + contains.sql;
    else
        ors << QStringLiteral("BookNo Like ") + contains.sql;
    if (!fromSide.isEmpty()) {
        // The side table is asked once (SQLite answers in-process): a few rows are then read by
        // their numbers, the many of a common name by the walk of the date index, which finds a
        // page of them early.
        constexpr int kFewRows = 20000;
        const QString rows = fromSide.join(QStringLiteral(" Union "));
        QStringList numbers;
        for (auto rs = cn.Open(rows + QStringLiteral(" Limit ") + QString::number(kFewRows + 1)); !rs.eof();
             rs.moveNext())
            numbers << rs.value(0);
        if (numbers.size() > kFewRows) {
            ors << QStringLiteral("RNo In (") + rows + QLatin1Char(')');
        } else {
            ors << (numbers.isEmpty() ? QStringLiteral("0 = 1")
                                      : QStringLiteral("RNo In (") + numbers.join(QLatin1Char(',')) + QLatin1Char(')'));
            *byRows = ors.size() == 1;
        }
    }
    return QLatin1Char('(') + ors.join(QStringLiteral(" Or ")) + QLatin1Char(')');
}

// A listed booking from a row of date, period, number, time, name, telephone and guests.
BookingHit hitFrom(const data::Recordset &rs)
{
    BookingHit hit;
    hit.opDate = storageDate(rs.value(0));
    hit.bookTerm = rs.value(1);
    hit.bookNo = rs.value(2);
    hit.bookTime = rs.value(3);
    hit.custName = rs.value(4);
    hit.tel = rs.value(5);
    hit.bookCust = rs.value(6);
    return hit;
}

// The same terms on the history's removed rows (see booking_history.cpp), which keep the name,
// telephone number and booking number a cancelled booking had. Each alternative spells what an
// index of the search is built on: PostgreSQL's trigram indexes on the removed rows, SQLite's
// full-text table of them.
QString removedCondition(data::Connection &cn, const SearchTerms &t, bool side)
{
    const Pattern contains = containsPattern(t.text);
    const QString telContains = SQLStr(QLatin1Char('%') + t.digits + QLatin1Char('%'));
    if (cn.dialect().isPostgres()) {
        QStringList ors;
        if (t.digits.isEmpty())
            ors << QStringLiteral("custname ILike ") + contains.sql;
        else
            ors << schema::PgRemovedTelDigits() + QStringLiteral(" Like ") + telContains;
        ors << QStringLiteral("bookno Like ") + contains.sql;
        return QLatin1Char('(') + ors.join(QStringLiteral(" Or ")) + QLatin1Char(')');
    }
    const bool longText = characters(t.text) >= 3 && !contains.escaped;
    QStringList ors, fromSide;
    if (t.digits.isEmpty()) {
        if (side && longText)
            fromSide << QStringLiteral("Select rowid From rv_histsearch Where name Like ") + contains.sql;
        else
            ors << QStringLiteral("O_CustName Like ") + contains.sql;
    } else {
        if (side && t.digits.size() >= 3)
            fromSide << QStringLiteral("Select rowid From rv_histsearch Where tel Like ") + telContains;
        else
            ors << schema::TelDigitsSql(QStringLiteral("O_Tel")) + QStringLiteral(" Like ") + telContains;
    }
    if (side && longText)
        fromSide << QStringLiteral("Select rowid From rv_histsearch Where bookno Like ") + contains.sql;
    else
        ors << QStringLiteral("BookNo Like ") + contains.sql;
    if (!fromSide.isEmpty())
        ors << QStringLiteral("HNo In (") + fromSide.join(QStringLiteral(" Union ")) + QLatin1Char(')');
    return QLatin1Char('(') + ors.join(QStringLiteral(" Or ")) + QLatin1Char(')');
}

QString sinceTest(data::Connection &cn, const QDate &since, bool side)
{
    if (!since.isValid())
        return QString();
    if (!cn.dialect().isSQLite())
        return QStringLiteral(" And OPDate >= ") + app::QuotDate(since);
    // Every text from `since` on in either form: its year's "-" texts from it, and everything
    // from its "/" form up (later years' "-" texts sort above it). The side table's date index
    // holds only the removed rows.
    return QString::fromLatin1(
               side
                   ? " And HNo In (Select HNo From rv_histsearchday Where (OPDate >= %1 And OPDate < %2) Or OPDate >= %3)"
                   : " And ((OPDate >= %1 And OPDate < %2) Or OPDate >= %3)")
        .arg(SQLStr(since.toString(QStringLiteral("yyyy-MM-dd"))),
             SQLStr(QString::number(since.year()).rightJustified(4, QLatin1Char('0')) + QLatin1Char('/')),
             SQLStr(since.toString(QStringLiteral("yyyy/MM/dd"))));
}

// Bookings removed from TblBook (a cancel on the board removes the rows), found in the history.
QList<BookingHit> removedBookings(data::Connection &cn, const SearchTerms &t, const QDate &since, int room)
{
    QList<BookingHit> out;
    if (!(cn.dialect().isSQLite() || cn.dialect().isPostgres()) || !HasHistoryLog(cn))
        return out;
    const bool pg = cn.dialect().isPostgres();
    try {
        const bool side = !pg && schema::CatchUpRemovedSearch(cn);
        const QString removed = pg ? QStringLiteral(" Where op = 'D'") : QStringLiteral(" Where Op = 'D'");
        auto rs = cn.Open(QStringLiteral("Select OPDate, BookTerm, BookNo, ")
                          + (pg ? QStringLiteral("min(booktime), max(custname), max(tel), max(bookcust)")
                                : QStringLiteral("min(O_BookTime), max(O_CustName), max(O_Tel), max(O_BookCust)"))
                          // A booking closed because its party never came is told from a cancel.
                          + QStringLiteral(", max(Case When Kind = ") + SQLStr(kNoShowStatus)
                          + QStringLiteral(" Then 1 Else 0 End)")
                          + QStringLiteral(" From rv_bookhist h") + removed
                          + QStringLiteral(" And BookNo Is Not Null And ") + removedCondition(cn, t, side)
                          + sinceTest(cn, since, side)
                          + QStringLiteral(" And Not Exists (Select 1 From TblBook b Where b.BookNo = h.BookNo)"
                                           " Group by OPDate, BookTerm, BookNo Order by OPDate Desc")
                          + data::sql::Limit(cn.dialect(), room));
        for (; !rs.eof(); rs.moveNext()) {
            BookingHit hit = hitFrom(rs);
            hit.status = rs.value(7) == QLatin1String("1") ? kNoShowStatus : kRemovedStatus;
            out << hit;
        }
        if (out.isEmpty())
            return out;
        QStringList numbers;
        for (const BookingHit &h : out)
            numbers << SQLStr(h.bookNo);
        // The numbers by the history's number index: on PostgreSQL the removed rows' trigram
        // index would answer the equality too, a hundred times slower, were its condition spelled
        // as its own.
        auto tables = cn.Open(QStringLiteral("Select BookNo, OPDate, BookTerm, TblName From rv_bookhist")
                              + (pg ? QStringLiteral(" Where coalesce(op,'') = 'D'") : removed)
                              + QStringLiteral(" And BookNo In (") + numbers.join(QLatin1Char(','))
                              + QStringLiteral(") And coalesce(TblName,'') <> '' Order by TblName"));
        for (; !tables.eof(); tables.moveNext())
            for (BookingHit &h : out)
                if (h.bookNo == tables.value(0) && h.opDate == storageDate(tables.value(1))
                    && h.bookTerm == tables.value(2) && !h.tables.contains(tables.value(3)))
                    h.tables << tables.value(3);
    } catch (...) {
        schema::RethrowIfCancelled();
        // A history this login may not read: the search lists what TblBook holds.
        out.clear();
    }
    return out;
}

QHash<QString, QString> periodNames(data::Connection &cn)
{
    QHash<QString, QString> names;
    auto rs = cn.Open(QStringLiteral("Select Code , Dscp From xxCode  Where CodeType = 'RVTerm'"));
    for (; !rs.eof(); rs.moveNext())
        names.insert(rs.value(0), rs.value(1));
    return names;
}

} // namespace

SearchTerms ParseSearchText(const QString &typed)
{
    SearchTerms t;
    QString text;
    for (const QChar c : typed) {
        // Control characters never belong to a name or a number; everything else is matched as
        // typed, wildcards included (see containsPattern).
        if (c.category() == QChar::Other_Control)
            continue;
        text += c;
    }
    t.text = text.trimmed();
    QString digits;
    bool number = !t.text.isEmpty();
    for (const QChar c : t.text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;
        else if (!isTelSeparator(c))
            number = false;
    }
    if (number && !digits.isEmpty())
        t.digits = digits;
    return t;
}

bool IsCancelledStatus(const QString &status)
{
    return status == QStringLiteral("取消") || status == QStringLiteral("6") || status == kRemovedStatus
           || status == kNoShowStatus;
}

QString StatusWords(const QString &status)
{
    static const QHash<QString, QString> words{
        {QStringLiteral("1"), QStringLiteral("訂位")},  {QStringLiteral("4"), QStringLiteral("過時未入座")},
        {QStringLiteral("2"), QStringLiteral("入座")},  {QStringLiteral("3"), QStringLiteral("已結帳")},
        {QStringLiteral("5"), QStringLiteral("跨餐")},  {QStringLiteral("7"), QStringLiteral("跨餐且已結帳")},
        {QStringLiteral(""), QStringLiteral("已離開")}, {QStringLiteral("6"), QStringLiteral("作廢")},
    };
    return words.value(status, status);
}

namespace {
// The list tab writes the word, the board its code. SQL Server reads a literal without N through
// the database's code page, which need not hold the word.
QString notCancelled(const data::Connection &cn)
{
    return cn.dialect().isSqlServer() ? QStringLiteral(" And coalesce(Status,'') Not In (N'取消','6')")
                                      : QStringLiteral(" And coalesce(Status,'') Not In ('取消','6')");
}

// Text this short says little: a new guest's first keystrokes match nothing or nearly
// everything, and no trigram index can answer it. It is looked for among the bookings ahead and
// those of the last two months, which a range of the date index bounds however old the database
// is; the third character searches every year.
constexpr int kShortTextDays = 62;
bool shortText(const SearchTerms &t) { return characters(t.text) < 3; }

QString textDay(const QDate &day, char sep)
{
    return SQLStr(day.toString(sep == '/' ? QStringLiteral("yyyy/MM/dd") : QStringLiteral("yyyy-MM-dd")));
}
QString yearStart(const QDate &day, char sep)
{
    return SQLStr(QString::number(day.year()).rightJustified(4, QLatin1Char('0')) + QLatin1Char(sep));
}

// The ranges of OPDate texts one half of the search covers on SQLite, where the suite writes the
// date as "YYYY/MM/DD" or "YYYY-MM-DD" ("-" sorts below "/"). Each range is one seek of the
// order index and no two overlap; an Or of them would have SQLite walk the index from its oldest
// row and test each one.
QStringList sqliteDateRanges(bool upcoming, const QDate &today, const QDate &since)
{
    const QString col = QStringLiteral("OPDate");
    const auto range = [&](const QString &from, const QString &below) {
        QString r = col + QStringLiteral(" >= ") + from;
        if (!below.isEmpty())
            r += QStringLiteral(" And ") + col + QStringLiteral(" < ") + below;
        return r;
    };
    if (upcoming) // this day on in "/" (and later years in both forms); the rest of this year in "-"
        return {range(textDay(today, '/'), QString()), range(textDay(today, '-'), yearStart(today, '/'))};
    if (!since.isValid()) // earlier years in both forms and this year's "-"; this year's "/"
        return {range(QStringLiteral("'0000-'"), textDay(today, '-')),
                range(yearStart(today, '/'), textDay(today, '/'))};
    if (since.year() == today.year()) // this year's texts from `since` to today in each form
        return {range(textDay(since, '-'), textDay(today, '-')), range(textDay(since, '/'), textDay(today, '/'))};
    // From `since` in an earlier year: the rest of its year in "-"; from it in "/" up to this
    // year's "-" texts before today; this year's "/" texts before today.
    return {range(textDay(since, '-'), yearStart(since, '/')), range(textDay(since, '/'), textDay(today, '-')),
            range(yearStart(today, '/'), textDay(today, '/'))};
}

// One half of the search: the bookings (one row per date, period and number) from today on in
// the index's order, or before today from the latest back; `room` of them at most.
QString halfStatement(data::Connection &cn, const QString &where, bool byRows, bool upcoming, const QDate &today,
                      const QDate &since, int room)
{
    const auto &d = cn.dialect();
    const QString order = upcoming ? QStringLiteral(" Order by OPDate, BookTerm, BookNo")
                                   : QStringLiteral(" Order by OPDate Desc, BookTerm Desc, BookNo Desc");
    const QString select = QStringLiteral("Select ") + data::sql::Top(d, room)
                           + QStringLiteral("OPDate, BookTerm, BookNo, min(BookTime), max(CustName), max(Tel), "
                                            "max(BookCust), min(coalesce(Status,'')) From TblBook")
                           + where;
    const QString group = QStringLiteral(" Group by OPDate, BookTerm, BookNo");
    if (!d.isSQLite() || byRows) {
        // By row numbers there is no walk to keep short: one statement, the date tests as they are.
        QString dates = QStringLiteral(" And ")
                        + (upcoming ? data::sql::DateFrom(d, QStringLiteral("OPDate"), today)
                                    : data::sql::DateBefore(d, QStringLiteral("OPDate"), today));
        if (since.isValid())
            dates += QStringLiteral(" And ") + data::sql::DateFrom(d, QStringLiteral("OPDate"), since);
        return select + dates + group + order + data::sql::Limit(d, room);
    }
    const QStringList ranges = sqliteDateRanges(upcoming, today, since);
    const QString shaped = QStringLiteral(" And ") + data::sql::DateShaped(QStringLiteral("OPDate"));
    QStringList arms;
    for (const QString &r : ranges)
        arms << QStringLiteral("Select * From (") + select + QStringLiteral(" And ") + r + shaped + group + order
                    + data::sql::Limit(d, room) + QLatin1Char(')');
    return arms.join(QStringLiteral(" Union All "))
           + (upcoming ? QStringLiteral(" Order by 1, 2, 3") : QStringLiteral(" Order by 1 Desc, 2 Desc, 3 Desc"))
           + data::sql::Limit(d, room);
}
} // namespace

BookingSearch FindBookings(data::Connection &cn, const QString &typed, const QDate &today, bool includeCancelled,
                           int limit)
{
    BookingSearch result;
    const SearchTerms terms = ParseSearchText(typed);
    if (terms.text.isEmpty() || limit <= 0)
        return result;
    bool byRows = false; // the terms name the rows (the side table's row numbers)
    QString where = QStringLiteral(" Where BookNo Is Not Null And ") + matchCondition(cn, terms, &byRows);
    if (!includeCancelled)
        where += notCancelled(cn);

    // Upcoming bookings in the order of the day, then the past from the latest back. Each half
    // reads one row more than it may list, to know whether there are more. The statements follow
    // the order of the (OPDate, BookTerm, BookNo) index, so a common name stops after a page of
    // bookings instead of grouping all of its history; the booked time orders each period below.
    const QDate since = shortText(terms) ? today.addDays(-kShortTextDays) : QDate();
    // PostgreSQL answers in one round trip: both halves, each booking's tables and its period's
    // name. The past may then bring a page the upcoming half had already filled, which the sort
    // below cuts off.
    const bool oneTrip = cn.dialect().isPostgres();
    const auto read = [&](const QString &sql) {
        for (auto rs = cn.Open(sql); !rs.eof(); rs.moveNext()) {
            BookingHit hit = hitFrom(rs);
            hit.status = rs.value(7);
            if (oneTrip) {
                for (const QString &table : rs.value(8).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
                    const QStringList f = table.split(QLatin1Char('\t'));
                    if (f.size() == 3 && !hit.tables.contains(f.at(2))) {
                        hit.tables << f.at(2);
                        hit.tableKeys << qMakePair(f.at(0).toInt(), f.at(1).toInt());
                    }
                }
                hit.termName = rs.value(9);
            }
            result.hits << hit;
        }
    };
    if (oneTrip) {
        const QString tables =
            QStringLiteral("(Select string_agg(t.areano || chr(9) || t.tblno || chr(9) || t.tblname, chr(10) "
                           "Order by t.areano, t.tblno) From tblbook t Where t.bookno = h.bookno "
                           "And t.opdate = h.opdate And t.bookterm = h.bookterm And coalesce(t.tblname,'') <> ''")
            + (includeCancelled ? QString() : notCancelled(cn)) + QLatin1Char(')');
        const QString termName = QStringLiteral(
            "(Select c.dscp From xxcode c Where c.codetype = 'RVTerm' And c.code = h.bookterm)");
        read(QStringLiteral("Select h.*, ") + tables + QStringLiteral(", ") + termName + QStringLiteral(" From ((")
             + halfStatement(cn, where, byRows, true, today, since, limit + 1) + QStringLiteral(") Union All (")
             + halfStatement(cn, where, byRows, false, today, since, limit + 1) + QStringLiteral(")) h"));
    }
    for (const bool upcoming : {true, false}) {
        const int room = limit + 1 - static_cast<int>(result.hits.size());
        if (room <= 0 || cn.dialect().isPostgres())
            break;
        read(halfStatement(cn, where, byRows, upcoming, today, since, room));
    }
    if (includeCancelled)
        result.hits << removedBookings(cn, terms, since, limit + 1);
    // Upcoming bookings in the order of the day, then the past from the latest back; the booked
    // time orders each period. A full sort, as rows stored in other date forms or found in the
    // history come in out of the text order.
    const QString todayText = today.toString(QStringLiteral("yyyy/MM/dd"));
    std::stable_sort(result.hits.begin(), result.hits.end(), [&](const BookingHit &a, const BookingHit &b) {
        const bool aheadA = a.opDate >= todayText, aheadB = b.opDate >= todayText;
        if (aheadA != aheadB)
            return aheadA;
        const auto key = [](const BookingHit &h) { return std::tie(h.opDate, h.bookTerm, h.bookTime, h.bookNo); };
        return aheadA ? key(a) < key(b) : key(b) < key(a);
    });
    if (result.hits.size() > limit) {
        result.more = true;
        result.hits.resize(limit);
    }
    if (result.hits.isEmpty())
        return result;

    // The tables of the listed bookings, by their booking numbers.
    QStringList numbers;
    QHash<QString, int> index;
    for (int i = 0; i < result.hits.size(); ++i) {
        const BookingHit &h = result.hits.at(i);
        index.insert(keyOf(h.opDate, h.bookTerm, h.bookNo), i);
        if (!h.bookNo.isEmpty() && !numbers.contains(h.bookNo))
            numbers << SQLStr(h.bookNo);
    }
    if (!numbers.isEmpty() && !oneTrip) {
        QString sql = QStringLiteral(
                          "Select OPDate, BookTerm, BookNo, AreaNo, TblNo, TblName From TblBook Where BookNo In (")
                      + numbers.join(QLatin1Char(',')) + QStringLiteral(") And coalesce(TblName,'') <> ''");
        if (!includeCancelled)
            sql += notCancelled(cn);
        auto rs = cn.Open(sql + QStringLiteral(" Order by AreaNo, TblNo"));
        for (; !rs.eof(); rs.moveNext()) {
            const auto it = index.constFind(keyOf(storageDate(rs.value(0)), rs.value(1), rs.value(2)));
            if (it == index.constEnd())
                continue;
            BookingHit &h = result.hits[*it];
            if (h.tables.contains(rs.value(5)))
                continue;
            h.tables << rs.value(5);
            h.tableKeys << qMakePair(rs.value(3).toInt(), rs.value(4).toInt());
        }
    }
    // The cancelled bookings found in the history still need their periods' names.
    const bool named = oneTrip && std::none_of(result.hits.cbegin(), result.hits.cend(), [](const BookingHit &h) {
                           return h.status == kRemovedStatus;
                       });
    if (!named) {
        const auto names = periodNames(cn);
        for (BookingHit &h : result.hits)
            h.termName = names.value(h.bookTerm);
    }
    return result;
}

bool CatchUpSearchTable(data::Connection &cn)
{
    if (!schema::CanUseFts5(cn))
        return false;
    try {
        if (cn.Open(QStringLiteral("Select RNo From rv_searchq Limit 1")).eof())
            return true;
        data::Transaction tx(cn);
        cn.Execute(QStringLiteral("Delete From rv_booksearch Where rowid In (Select RNo From rv_searchq)"));
        cn.Execute(QStringLiteral("Insert Into rv_booksearch (rowid, name, tel, bookno) Select RNo, ")
                   + schema::SearchIndexedValues(QString())
                   + QStringLiteral(" From TblBook Where RNo In (Select RNo From rv_searchq)"));
        cn.Execute(QStringLiteral("Delete From rv_searchq"));
        tx.commit();
        return true;
    } catch (...) {
        schema::RethrowIfCancelled();
        // A SQLite without FTS5, a read-only file: the search reads TblBook itself.
        return false;
    }
}

} // namespace rv::booking
