#include "schema/schema.h"
#include "app/logs.h"
#include "data/connection.h"
#include "data/recordset.h"

namespace rv::schema {

namespace {
// The columns of TblBook as the database has them (lower case); empty when they cannot be read,
// in which case each column is tried.
QStringList tblBookColumns(data::Connection &cn)
{
    QStringList names;
    try {
        QString sql;
        if (cn.dialect().isSQLite())
            sql = QStringLiteral("Select name From pragma_table_info('TblBook')");
        else if (cn.dialect().isPostgres())
            sql = QStringLiteral("Select column_name From information_schema.columns Where table_name = 'tblbook' "
                                 "And table_schema = current_schema()");
        else
            sql = QStringLiteral("Select COLUMN_NAME From INFORMATION_SCHEMA.COLUMNS Where TABLE_NAME = 'TblBook'");
        for (auto rs = cn.Open(sql); !rs.eof(); rs.moveNext())
            names << rs.value(0).toLower();
    } catch (...) {
        names.clear();
    }
    return names;
}
} // namespace

bool AddTblBookColumns(data::Connection &cn)
{
    struct Column { const char *name; int size; };
    static const Column columns[] = {
        {"CustMark", 40}, {"AreaName", 20}, {"Contact", 20}, {"SalesRep", 20}, {"PAmtNote", 20}};
    // Only a missing column is added: an ALTER of the shared table waits for every open
    // transaction on it, and every other program's statements on it queue behind that wait.
    const QStringList present = tblBookColumns(cn);
    bool allDone = true;
    for (const auto &c : columns) {
        const QString name = QString::fromLatin1(c.name);
        if (present.contains(name.toLower()))
            continue;
        QString sql = QStringLiteral("ALTER TABLE TblBook ADD [%1] nvarchar (%2) NULL ").arg(name).arg(c.size);
        if (cn.dialect().isPostgres())
            sql = QStringLiteral("ALTER TABLE TblBook ADD %1 varchar (%2) NULL ").arg(name).arg(c.size);
        try {
            cn.Execute(sql);
            app::WriteLog(QStringLiteral("更新TblBook:新增欄位:(") + name + QStringLiteral(")"));
        } catch (...) {
            app::WriteLog(QStringLiteral("更新TblBook:無法新增欄位(") + name + QStringLiteral(")"));
            allDone = false;
        }
    }
    return allDone;
}

} // namespace rv::schema
