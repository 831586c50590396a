/*
 * Decides whether the booking history has to be made or repaired, and carries that work out.
 * AddHistoryLog probes for the table, has the engine's own builder list the statements still
 * needed, then runs them in one transaction and logs the outcome. The field lists here feed the
 * SQL of those builders, so table columns and triggers follow from them. Errors from the database
 * end as a false result, not as an exception.
 */
#include "schema/history.h"
#include "schema/history_engines.h"
#include "app/logs.h"
#include "app/text_helpers.h"
#include "data/connection.h"
#include "data/recordset.h"

namespace rv::schema {

namespace {

// The SQLite trigger text is built from this list in this order, so an edit makes start-up replace
// the triggers there; PostgreSQL's function is replaced only when its version comment differs.
const HistoryField kFields[] = {
    {"OPDate", "日期"},     {"BookTerm", "時段"}, {"BookTime", "時間"},  {"TblName", "桌"},
    {"CustName", "姓名"},   {"Tel", "電話"},      {"BookCust", "人數"},  {"CustTotal", "入座人數"},
    {"Status", "狀態"},     {"Remark", "備註"},   {"SeatTime", "入座"},  {"LeaveTime", "離開"},
};

// What a new and a removed row keep; a change keeps every field before and after.
const char *const kInsertFields[] = {"Status", "BookTime", "BookCust"};

void logAdded(const QString &name, bool done)
{
    app::WriteLog((done ? QStringLiteral("更新資料庫:新增歷程(") : QStringLiteral("更新資料庫:無法新增歷程(")) + name
                  + QStringLiteral(")"));
}

} // namespace

std::span<const HistoryField> HistoryFields() { return kFields; }
std::span<const char *const> HistoryInsertFields() { return kInsertFields; }

// Side "O_" with the field Status gives O_Status.
QString HistoryRawColumn(const char *side, const HistoryField &f) { return QLatin1String(side) + QLatin1String(f.column); }

// SQLite compares the name case-sensitively, so pass it as the table was created with it, such as
// Station. A failed read also answers false.
bool HistoryHasColumn(data::Connection &cn, const QString &column)
{
    try {
        if (cn.dialect().isSQLite())
            return !cn.Open(QStringLiteral("Select name From pragma_table_info('rv_bookhist') Where name = ")
                            + app::SQLStr(column)).eof();
        // PostgreSQL folds unquoted names to lower case, so Station is stored as station.
        return !cn.Open(QStringLiteral("Select column_name From information_schema.columns Where table_name = 'rv_bookhist' "
                                       "And column_name = ") + app::SQLStr(column.toLower())).eof();
    } catch (...) {
    }
    return false;
}

QString HistoryLogProbe(const data::Connection &cn)
{
    if (cn.dialect().isSQLite())
        return QStringLiteral("Select name From sqlite_master Where name = 'rv_bookhist'");
    if (cn.dialect().isPostgres())
        return QStringLiteral("Select tablename From pg_tables Where tablename = 'rv_bookhist'");
    return QString();
}

bool HasHistoryLog(data::Connection &cn)
{
    try {
        if (const QString sql = HistoryLogProbe(cn); !sql.isEmpty())
            return !cn.Open(sql).eof();
    } catch (...) {
    }
    return false;
}

bool AddHistoryLog(data::Connection &cn, bool upgrade)
{
    if (!(cn.dialect().isSQLite() || cn.dialect().isPostgres()))
        return true;
    const bool sqlite = cn.dialect().isSQLite();
    QStringList statements, made;
    try {
        const bool present = HasHistoryLog(cn);
        statements = sqlite ? detail::SqliteHistoryRepairs(cn, present, upgrade, made)
                            : detail::PgHistoryRepairs(cn, present, upgrade, made);
    } catch (...) {
        logAdded(QStringLiteral("rv_bookhist"), false);
        return false;
    }
    // Everything in place: nothing is written, and no lock is taken on TblBook.
    if (statements.isEmpty())
        return true;
    try {
        // A changed SQLite trigger is a DROP followed by a CREATE; committing them together keeps
        // TblBook from being left without it.
        data::Transaction tx(cn);
        for (const QString &s : statements)
            cn.Execute(s);
        tx.commit();
        // Logged only after the commit, so no object is reported that was not kept.
        for (const QString &name : made)
            logAdded(name, true);
        return true;
    } catch (...) {
        logAdded(made.join(QStringLiteral(", ")), false);
        return false;
    }
}

} // namespace rv::schema
