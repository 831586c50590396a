#include "schema/schema.h"
#include "data/connection.h"
#include "data/recordset.h"

namespace rv::schema {

namespace {
// A failing upgrade is expected on a database that already has it; start-up goes on.
void tryExecute(data::Connection &cn, const QString &sql)
{
    try {
        cn.Execute(sql);
    } catch (...) {
    }
}

bool probe(data::Connection &cn, const QString &sql)
{
    try {
        cn.Open(sql);
        return true;
    } catch (...) {
        return false;
    }
}
const QString kPgMatTypeLength = QStringLiteral(
    "Select character_maximum_length From information_schema.columns "
    "Where table_name = 'matlist' And column_name = 'mattype' And table_schema = current_schema()");
const QString kVipTable = QStringLiteral("Select * from vippointi ") + QStringLiteral(" Where 1 <> 1 ");
const QString kVipColumn = QStringLiteral("Select oldvipno from vippointi ") + QStringLiteral(" Where 1 <> 1 ");
} // namespace

QStringList SuiteUpgradeReads(const data::Connection &cn)
{
    if (cn.dialect().name != QLatin1String("PG_SQL"))
        return {};
    return {kPgMatTypeLength, kVipTable, kVipColumn};
}

void UpgradeSuiteTables(data::Connection &cn)
{
    const bool pg = cn.dialect().name == QLatin1String("PG_SQL");
    // SQLite does not bind a column's declared length, so MatType needs none. Only a column still
    // narrower than 20 is altered: the ALTER locks the suite's table against every other program
    // until it ends.
    const auto narrow = [&](const QString &sql) {
        try {
            const data::Recordset rs = cn.Open(sql);
            return !rs.eof() && rs.value(0).toInt() > 0 && rs.value(0).toInt() < 20;
        } catch (...) {
            return true;
        }
    };
    if (pg && narrow(kPgMatTypeLength))
        tryExecute(cn, QStringLiteral("Alter Table MATLIST Alter Column MatType TYPE Varchar(20) "));
    else if (!pg && !cn.dialect().isSQLite()
             && narrow(QStringLiteral("Select CHARACTER_MAXIMUM_LENGTH From INFORMATION_SCHEMA.COLUMNS "
                                      "Where TABLE_NAME = 'MATLIST' And COLUMN_NAME = 'MatType'")))
        tryExecute(cn, QStringLiteral("Alter Table MATLIST Alter Column MatType NVarchar(20) NULL "));
    if (probe(cn, kVipTable) && !probe(cn, kVipColumn))
        tryExecute(cn, pg ? QStringLiteral("ALTER TABLE vippointi ADD COLUMN oldvipno varchar(15) NULL")
                          : QStringLiteral("ALTER TABLE VIPPointI ADD OldVIPNo nvarChar(15) NULL "));
}

} // namespace rv::schema
