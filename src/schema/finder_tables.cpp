/*
 * Creates the two finder tables where they are missing, asking the catalogue of the database in
 * use before each CREATE TABLE. Existing tables are left as they are, so a changed column list
 * here does not reach them.
 */
#include "schema/finder_tables.h"

#include "app/logs.h"
#include "app/text_helpers.h"
#include "data/connection.h"
#include "data/recordset.h"

namespace rv::schema {

namespace {

struct Table {
    // A reference, not a copy: it must be bound to a string that outlives the entry, as the two
    // header constants do.
    const QString &name;
    const char *columns;
};

bool tableExists(data::Connection &cn, const QString &name)
{
    if (cn.dialect().isSQLite())
        return !cn.Open(QStringLiteral("Select name From sqlite_master Where type = 'table' And name = ")
                        + app::SQLStr(name))
                    .eof();
    return !cn.Open(QStringLiteral("Select tablename From pg_tables Where tablename = ") + app::SQLStr(name)
                    + QStringLiteral(" And schemaname = current_schema()"))
                .eof();
}

} // namespace

bool AddFinderTables(data::Connection &cn)
{
    // Other databases are skipped and reported as done.
    if (!cn.dialect().isSQLite() && !cn.dialect().isPostgres())
        return true;
    // Minutes are whole numbers; Term is the period code as TblBook.BookTerm holds it.
    const Table tables[] = {
        {kTurnTimesTable, " (Band integer NOT NULL, Term varchar(20) NOT NULL, Weekday integer NOT NULL,"
                          " Sittings integer NOT NULL, Median integer NOT NULL, P25 integer NOT NULL,"
                          " P75 integer NOT NULL, ComputedOn varchar(10) NOT NULL,"
                          " PRIMARY KEY (Band, Term, Weekday))"},
        {kTableCombosTable, " (ComboNo integer NOT NULL, AreaNo integer NOT NULL, TblNo integer NOT NULL,"
                            " PRIMARY KEY (ComboNo, AreaNo, TblNo))"},
    };
    bool allDone = true;
    for (const Table &t : tables) {
        // One try per table, so a failure on the first does not keep the second from being made.
        // The lookup is inside it as well: if the catalogue cannot be read, the table counts as
        // not added.
        try {
            if (tableExists(cn, t.name))
                continue;
            cn.Execute(QStringLiteral("CREATE TABLE ") + t.name + QLatin1String(t.columns));
            app::WriteLog(QStringLiteral("更新資料庫:新增資料表(") + t.name + QStringLiteral(")"));
        } catch (...) {
            app::WriteLog(QStringLiteral("更新資料庫:無法新增資料表(") + t.name + QStringLiteral(")"));
            allDone = false;
        }
    }
    return allDone;
}

} // namespace rv::schema
