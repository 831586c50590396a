#include "data/dialect_sql.h"
#include "app/text_helpers.h"

namespace rv::data::sql {
namespace {
bool bracketed(const Dialect &d) { return d.engine == Engine::SqlServer || d.engine == Engine::Access; }
bool limitStyle(const Dialect &d) { return d.engine == Engine::SQLite || d.engine == Engine::Postgres; }
} // namespace

QString Top(const Dialect &d, int n)
{
    return bracketed(d) || !limitStyle(d) ? QStringLiteral("Top %1 ").arg(n) : QString();
}

QString Limit(const Dialect &d, int n)
{
    return limitStyle(d) ? QStringLiteral(" LIMIT %1").arg(n) : QString();
}

QString Left(const Dialect &d, const QString &expr, int n)
{
    if (d.engine == Engine::SQLite)
        return QStringLiteral("substr(%1, 1, %2)").arg(expr).arg(n);
    return QStringLiteral("left(%1, %2)").arg(expr).arg(n);
}

QString Name(const Dialect &d, const QString &name)
{
    if (bracketed(d))
        return QLatin1Char('[') + name + QLatin1Char(']');
    const QString n = d.engine == Engine::Postgres ? name.toLower() : name;
    return QLatin1Char('"') + n + QLatin1Char('"');
}

QString NVarchar(const Dialect &d, int n)
{
    return d.engine == Engine::Postgres ? QStringLiteral("varchar(%1)").arg(n) : QStringLiteral("nvarchar(%1)").arg(n);
}

QString Identity(const Dialect &d)
{
    switch (d.engine) {
    case Engine::SQLite: return QStringLiteral("last_insert_rowid()");
    case Engine::Postgres: return QStringLiteral("lastval()");
    default: return QStringLiteral("@@IDENTITY");
    }
}

QString Now(const Dialect &d) { return d.nowSQL; }

QString Upper(const Dialect &, const QString &expr) { return QStringLiteral("upper(%1)").arg(expr); }

QString LockHint(const Dialect &d)
{
    return d.engine == Engine::SqlServer ? QStringLiteral(" WITH (UPDLOCK, HOLDLOCK)") : QString();
}

QString ForUpdate(const Dialect &d)
{
    return d.engine == Engine::Postgres || d.name == QLatin1String("ORACLE") ? QStringLiteral(" FOR UPDATE") : QString();
}

namespace {
QString dayText(const QDate &day, char sep)
{
    return QLatin1Char('\'') + day.toString(sep == '/' ? QStringLiteral("yyyy/MM/dd") : QStringLiteral("yyyy-MM-dd"))
           + QLatin1Char('\'');
}
// The text just above every text of the day in one form: "2026/12/32" for 2026/12/31.
QString dayBound(const QDate &day, char sep)
{
    const QString text = dayText(day, sep);   // 'YYYY/MM/DD'
    return text.left(9) + QStringLiteral("%1'").arg(day.day() + 1, 2, 10, QLatin1Char('0'));
}
QString yearText(const QDate &day, char sep)
{
    return QStringLiteral("'%1%2'").arg(day.year(), 4, 10, QLatin1Char('0')).arg(QLatin1Char(sep));
}
// A text with a date's shape, "YYYY/MM/DD" or "YYYY-MM-DD", alone or before a time. The open-ended
// ranges also take texts that merely sort like dates ("abc" sorts above every date, "2026-0x"
// below 2026-12-14); this filter keeps them out while the range terms keep the index.
QString dateShaped(const QString &column)
{
    static const QString day = QStringLiteral("[0-9][0-9][0-9][0-9][/-][01][0-9][/-][0-3][0-9]");
    return QStringLiteral("(%1 GLOB '%2' Or %1 GLOB '%2[ T]*')").arg(column, day);
}
// A day that is no date compares with NULL, as QuotDate renders it: no row matches.
QString noDay(const QString &column, const char *op) { return column + QLatin1String(op) + QStringLiteral("NULL"); }
QDate dayOf(const QString &text)
{
    const auto d = app::ParseDate(text);
    return d ? d->date() : QDate();
}
} // namespace

QString DateIs(const Dialect &d, const QString &column, const QDate &day)
{
    if (d.engine != Engine::SQLite)
        return column + QStringLiteral(" = ") + app::QuotDate(day);
    if (!day.isValid())
        return noDay(column, " = ");
    // Every text of one day starts with "YYYY/MM/DD" or "YYYY-MM-DD", and sorts below the same
    // text with the day's number one higher. The next date would not do as the bound: after the
    // last day of a year it lies in the next year, and that year's texts of the other form sort
    // between the two ("2026-05-01" lies between "2025/12/31" and "2026/01/01").
    return QStringLiteral("((%1 >= %2 And %1 < %3) Or (%1 >= %4 And %1 < %5))")
        .arg(column, dayText(day, '/'), dayBound(day, '/'), dayText(day, '-'), dayBound(day, '-'));
}

QString DateShaped(const QString &column) { return dateShaped(column); }

QString DateFrom(const Dialect &d, const QString &column, const QDate &day)
{
    if (d.engine != Engine::SQLite)
        return column + QStringLiteral(" >= ") + app::QuotDate(day);
    if (!day.isValid())
        return noDay(column, " >= ");
    // "-" sorts below "/": the texts of later years sort above this day's "/" form whatever their
    // separator, and this year's "-" texts lie between this day's "-" form and "YYYY/".
    return QStringLiteral("((%1 >= %2 Or (%1 >= %3 And %1 < %4)) And %5)")
        .arg(column, dayText(day, '/'), dayText(day, '-'), yearText(day, '/'), dateShaped(column));
}

QString DateBefore(const Dialect &d, const QString &column, const QDate &day)
{
    if (d.engine != Engine::SQLite)
        return column + QStringLiteral(" < ") + app::QuotDate(day);
    if (!day.isValid())
        return noDay(column, " < ");
    // The earlier years in either form and this year's earlier "-" texts, then this year's
    // earlier "/" texts. The lower bound keeps out a blank text, which is no date; it is not a
    // number either, or SQLite would compare the date column with it as one.
    return QStringLiteral("(((%1 >= '0000-' And %1 < %2) Or (%1 >= %3 And %1 < %4)) And %5)")
        .arg(column, dayText(day, '-'), yearText(day, '/'), dayText(day, '/'), dateShaped(column));
}

QString DateIs(const Dialect &d, const QString &column, const QString &day)
{
    return d.engine == Engine::SQLite ? DateIs(d, column, dayOf(day)) : column + QStringLiteral(" = ") + app::QuotDate(day);
}

QString DateFrom(const Dialect &d, const QString &column, const QString &day)
{
    return d.engine == Engine::SQLite ? DateFrom(d, column, dayOf(day)) : column + QStringLiteral(" >= ") + app::QuotDate(day);
}

QString DateBefore(const Dialect &d, const QString &column, const QString &day)
{
    return d.engine == Engine::SQLite ? DateBefore(d, column, dayOf(day)) : column + QStringLiteral(" < ") + app::QuotDate(day);
}

} // namespace rv::data::sql
