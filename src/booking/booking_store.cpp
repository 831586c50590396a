#include "booking/booking_store.h"
#include "app/text_helpers.h"
#include "booking/booking_row.h"
#include "booking/table_lock.h"
#include "data/connection.h"
#include "data/dialect_sql.h"

namespace rv::booking {

QString SqlNum(const QString &v) { return QString::number(LeadingNumber(v)); }

QString DayIs(const QString &column, const QString &date) { return data::sql::DateIs(data::gCN().dialect(), column, date); }

namespace {
using app::SQLStr;

// One row of a booking on a table in a date and period, as the commands on a single table name it.
QString bookingRowOnTable(const data::Dialect &d, const QString &bookNo, const QString &rno, const TableRef &table,
                          const QString &date, const QString &term)
{
    return QStringLiteral(" Where RNo = ") + SqlNum(rno) + QStringLiteral(" And BookNo = ") + SQLStr(bookNo)
           + QStringLiteral(" And AreaNo = ") + SqlNum(table.areaNo) + QStringLiteral(" And TblNo = ")
           + SqlNum(table.tblNo) + QStringLiteral(" And ") + data::sql::DateIs(d, QStringLiteral("OPDate"), date)
           + QStringLiteral(" And BookTerm = ") + SQLStr(term);
}
} // namespace

QString ReleaseRow(const data::Dialect &d, const QString &bookNo, const QString &rno, const TableRef &table,
                   const QString &date, const QString &term)
{
    // The test and the delete are one statement: the caller holds the booking's lock, so what it
    // reads holds.
    return QStringLiteral("Delete From TblBook") + bookingRowOnTable(d, bookNo, rno, table, date, term)
           + QStringLiteral(" And Status <> '' And Status <> '2' And Status <> '3' And Exists ( Select 1 From TblBook o "
                            "Where o.BookNo = ")
           + SQLStr(bookNo) + QStringLiteral(" And ") + data::sql::DateIs(d, QStringLiteral("o.OPDate"), date)
           + QStringLiteral(" And o.BookTerm = ") + SQLStr(term) + QStringLiteral(" And o.RNo <> ") + SqlNum(rno)
           + QStringLiteral(" And o.TblName <> '' And ") + HoldsTableSql(QStringLiteral("o.")) + QStringLiteral(" )");
}

QString ReleasedRowStatus(const data::Dialect &d, const QString &bookNo, const QString &rno, const TableRef &table,
                          const QString &date, const QString &term)
{
    return QStringLiteral("Select Status From TblBook") + bookingRowOnTable(d, bookNo, rno, table, date, term);
}

} // namespace rv::booking
