#include "booking/table_lock.h"
#include "booking/booking_store.h"
#include "app/text_helpers.h"
#include "booking/booking_row.h"
#include "data/connection.h"
#include "data/dialect_sql.h"

#include <algorithm>

namespace rv::booking {

namespace {
QStringList lockedRows(data::Connection &cn, const QString &bookNo)
{
    auto rs = cn.Open(LockRowsOf(cn.dialect(), bookNo));
    QStringList out;
    for (; !rs.eof(); rs.moveNext())
        out << rs.value(0);
    return out;
}
} // namespace

int LockBooking(data::Connection &cn, const QString &bookNo)
{
    const auto &d = cn.dialect();
    if (data::sql::LockHint(d).isEmpty() && data::sql::ForUpdate(d).isEmpty())
        return static_cast<int>(lockedRows(cn, bookNo).size());   // the transaction holds the whole file
    // A locking read that had to wait returns the rows as they were when it began: rows another
    // command replaced meanwhile are skipped, and their replacements are not among them. Two
    // such reads can even both come back empty while the booking lives on in rows written by a
    // third workstation. The booking is locked only when a plain read, which sees what is
    // committed now, finds exactly the rows held: no one can add, change or remove one of them
    // without the lock on the rows that are there.
    constexpr int kRounds = 8;
    // The two reads wait on no answer of each other (the server runs them in turn): one round trip.
    const auto column = [](const data::Recordset &rows) {
        QStringList out;
        for (const QStringList &r : rows.rows())
            out << r.value(0);
        return out;
    };
    for (int i = 0; i < kRounds; ++i) {
        const QList<data::BatchAnswer> answers = cn.Batch({LockRowsOf(cn.dialect(), bookNo), RowsOf(bookNo)});
        const QStringList held = column(answers.at(0).rows), now = column(answers.at(1).rows);
        if (now == held)
            return static_cast<int>(held.size());
    }
    // Still moving: the transaction starts again from the beginning, as after a deadlock.
    throw data::DbError(-2147217871, QStringLiteral("The booking ") + bookNo + QStringLiteral(" kept changing while it was being locked."),
                        QStringLiteral("40001"));
}

namespace {
QString lockTablesSql(const data::Dialect &d, const QList<TableRef> &tables)
{
    QList<std::pair<long long, long long>> keys;
    for (const TableRef &t : tables)
        keys.append({LeadingNumber(t.areaNo), LeadingNumber(t.tblNo)});
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    QString where;
    for (const auto &[area, tbl] : keys) {
        if (!where.isEmpty())
            where += QStringLiteral(" Or ");
        where += QStringLiteral("( AreaNo = ") + QString::number(area) + QStringLiteral(" And TblNo = ")
                 + QString::number(tbl) + QStringLiteral(" )");
    }
    return QStringLiteral("Select AreaNo , TblNo From TblInfo") + data::sql::LockHint(d) + QStringLiteral(" Where ")
           + where + QStringLiteral(" Order by AreaNo , TblNo") + data::sql::ForUpdate(d);
}
} // namespace

void LockTables(data::Connection &cn, const QList<TableRef> &tables)
{
    if (tables.isEmpty())
        return;
    cn.Open(lockTablesSql(cn.dialect(), tables));
}

bool LockTablesFree(data::Connection &cn, const QList<TableRef> &tables, const QString &date, const QString &term)
{
    if (tables.isEmpty())
        return true;
    // The counts run after the lock on the server, in turn, and wait on none of its answers: one
    // round trip for the lock and every table's test.
    QStringList statements{lockTablesSql(cn.dialect(), tables)};
    for (const TableRef &t : tables)
        statements << TakenCount(cn.dialect(), date, term, t, QString());
    const QList<data::BatchAnswer> answers = cn.Batch(statements);
    for (qsizetype i = 1; i < answers.size(); ++i)
        if (LeadingNumber(answers.at(i).rows.value(0)) > 0)
            return false;
    return true;
}

QString HoldsTableSql(const QString &alias)
{
    return alias + QStringLiteral("Status <> '' And ") + alias + QStringLiteral("Status <> ") + app::SQLStr(QStringLiteral("6"));
}

bool StatusHoldsTable(const QString &status) { return !status.isEmpty() && status != QLatin1String("6"); }

bool TableTaken(data::Connection &cn, const QString &date, const QString &term, const TableRef &table,
                const QString &except)
{
    const auto rs = cn.Open(TakenCount(cn.dialect(), date, term, table, except));
    return LeadingNumber(rs.value(0)) > 0;
}

QString ListTableTakenSql(const data::Dialect &d, const QString &date, const QString &term, const QString &tblName,
                          const QString &exceptRNo)
{
    return QStringLiteral(" rno <> ") + exceptRNo + QStringLiteral("   and tblname = ") + tblName + QStringLiteral("   and ")
           + data::sql::DateIs(d, QStringLiteral("opdate"), date) + QStringLiteral("   and bookterm = ") + app::SQLStr(term);
}

QString BookingGoneMessage() { return QStringLiteral("此訂位已被取消或異動，請重新查詢"); }

} // namespace rv::booking
