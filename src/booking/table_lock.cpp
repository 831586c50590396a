#include "booking/table_lock.h"
#include "app/text_helpers.h"
#include "booking/booking_row.h"
#include "data/connection.h"
#include "data/dialect_sql.h"

namespace rv::booking {

namespace {
QString num(const QString &v) { return QString::number(LeadingNumber(v)); }
} // namespace

void LockTables(data::Connection &cn, const QList<TableRef> &tables)
{
    if (tables.isEmpty())
        return;
    const auto &d = cn.dialect();
    QString where;
    for (const TableRef &t : tables) {
        if (!where.isEmpty())
            where += QStringLiteral(" Or ");
        where += QStringLiteral("( AreaNo = ") + num(t.areaNo) + QStringLiteral(" And TblNo = ") + num(t.tblNo)
                 + QStringLiteral(" )");
    }
    cn.Open(QStringLiteral("Select AreaNo , TblNo From TblInfo") + data::sql::LockHint(d) + QStringLiteral(" Where ")
            + where + QStringLiteral(" Order by AreaNo , TblNo") + data::sql::ForUpdate(d));
}

bool TableTaken(data::Connection &cn, const QString &date, const QString &term, const TableRef &table)
{
    const auto rs = cn.Open(QStringLiteral("Select Count(*) From TblBook ") + QStringLiteral(" Where OPDate = ")
                            + app::QuotDate(date) + QStringLiteral("   And BookTerm = ") + app::SQLStr(term)
                            + QStringLiteral("   And AreaNo = ") + num(table.areaNo)
                            + QStringLiteral("   And TblName = ") + app::SQLStr(table.tblName)
                            + QStringLiteral("   And Status <> '' And Status <> ") + app::SQLStr(QStringLiteral("6")));
    return LeadingNumber(rs.value(0)) > 0;
}

} // namespace rv::booking
