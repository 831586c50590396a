#include "schema/search.h"

#include "app/logs.h"
#include "data/connection.h"
#include "data/recordset.h"
#include "schema/search_engines.h"

namespace rv::schema {

QString TelDigitsSql(const QString &column)
{
    QString e = QStringLiteral("coalesce(%1,'')").arg(column);
    for (const char *sep : {"-", " ", "(", ")", "+", "."})
        e = QStringLiteral("replace(%1,'%2','')").arg(e, QLatin1String(sep));
    return e;
}

QString PgTelDigits() { return QStringLiteral("regexp_replace(tel, '[^0-9]', '', 'g')"); }

QString SearchIndexedValues(const QString &row)
{
    return QStringLiteral("coalesce(%1CustName,''), ").arg(row) + TelDigitsSql(row + QStringLiteral("Tel"))
           + QStringLiteral(", coalesce(%1BookNo,'')").arg(row);
}

void RethrowIfCancelled()
{
    try {
        throw;
    } catch (const data::DbError &e) {
        // SQLite's SQLITE_INTERRUPT, PostgreSQL's query_canceled.
        if (e.state().trimmed() == QLatin1String("9") || e.state().trimmed() == QLatin1String("57014"))
            throw;
    } catch (...) {}
}

void detail::LogSearchObject(const QString &name, bool done)
{
    app::WriteLog((done ? QStringLiteral("更新資料庫:新增索引(") : QStringLiteral("更新資料庫:無法新增索引(")) + name
                  + QStringLiteral(")"));
}

bool AddRemovedSearch(data::Connection &cn)
{
    if (cn.dialect().isSQLite())
        return detail::AddSQLiteRemovedSearch(cn);
    if (cn.dialect().isPostgres())
        return detail::AddPostgresRemovedSearch(cn);
    return true;
}

bool AddSearchIndex(data::Connection &cn)
{
    if (cn.dialect().isPostgres())
        return detail::AddPostgresSearch(cn); // the order index with the others, CONCURRENTLY
    if (!cn.dialect().isSQLite())
        return true;
    bool allDone = detail::AddSQLiteSearch(cn);
    try {
        const bool present =
            !cn.Open(QStringLiteral("Select name From sqlite_master Where name = 'rv_tblbook_search_order'")).eof();
        if (present)
            return allDone;
    } catch (...) {
        return false;
    }
    try {
        // SQLite builds an index in one write transaction: over a large table that locks every
        // other program out for seconds. Such a table's search keeps to the suite's date index.
        constexpr long long kMostRowsForIndex = 200000;
        if (cn.Open(QStringLiteral("Select coalesce(max(RNo), 0) From TblBook")).value(0).toLongLong()
            > kMostRowsForIndex)
            return allDone;
        // Partial, so that only the search (which asks for a booking number) can use it: the
        // board's own reads of a date and period keep the plan, and the row order, they had.
        cn.Execute(QStringLiteral("CREATE INDEX rv_tblbook_search_order ON TblBook (OPDate, BookTerm, BookNo) "
                                  "WHERE BookNo IS NOT NULL"));
        detail::LogSearchObject(QStringLiteral("rv_tblbook_search_order"), true);
    } catch (...) {
        detail::LogSearchObject(QStringLiteral("rv_tblbook_search_order"), false);
        allDone = false;
    }
    return allDone;
}

} // namespace rv::schema
