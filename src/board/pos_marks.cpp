/*
 * Keeps the SeqCount and Remark marks in TblInfo in step with a booking's tables. Tables are
 * matched by a numeric pair of area and table number, so the same pair drives sorting, lookups and
 * SQL conditions. A caller asks MarksFollow first, because the other functions do not test the
 * date. LockTablesReadingMarks then reads the marks, MarksOf picks subsets from that result
 * without reading again, and FollowMarks compares the tables before and after and writes the
 * difference.
 */
#include "board/pos_marks.h"
#include "app/shared_values.h"
#include "app/text_helpers.h"
#include "booking/booking_row.h"
#include "data/connection.h"
#include "data/dialect_sql.h"

#include <algorithm>

namespace rv::board {
using booking::LeadingNumber;
using booking::TableRef;

namespace {

using Key = std::pair<long long, long long>;
// Pairs compare by area first and table second, the order that LockTablesReadingMarks sorts by.
Key keyOf(const TableRef &t) { return {LeadingNumber(t.areaNo), LeadingNumber(t.tblNo)}; }

// The brackets let conditions be joined with Or, and also stand alone behind a When.
QString keyWhere(const Key &k)
{
    return QStringLiteral("( AreaNo = ") + QString::number(k.first) + QStringLiteral(" And TblNo = ")
           + QString::number(k.second) + QStringLiteral(" )");
}

bool contains(const QList<TableMark> &marks, const Key &k)
{
    return std::any_of(marks.cbegin(), marks.cend(), [&](const TableMark &m) { return keyOf(m.table) == k; });
}

} // namespace

// Compares calendar days only; a date that does not parse on either side gives false.
bool MarksFollow(const QString &boardDate)
{
    const auto board = app::ParseDate(boardDate);
    const auto business = app::ParseDate(app::G().gsOPDate);
    return board && business && board->date() == business->date();
}

QList<TableMark> LockTablesReadingMarks(data::Connection &cn, const QList<TableRef> &tables)
{
    QList<Key> keys;
    for (const TableRef &t : tables)
        keys.append(keyOf(t));
    // std::unique drops only neighbouring duplicates, so the sort has to come first.
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    // Without keys the statement would end in an empty Where.
    if (keys.isEmpty())
        return {};
    QString where;
    for (const Key &k : keys) {
        if (!where.isEmpty())
            where += QStringLiteral(" Or ");
        where += keyWhere(k);
    }
    const auto &d = cn.dialect();
    auto rs = cn.Open(QStringLiteral("Select AreaNo , TblNo , SeqCount , Remark From TblInfo") + data::sql::LockHint(d)
                      + QStringLiteral(" Where ") + where + QStringLiteral(" Order by AreaNo , TblNo")
                      + data::sql::ForUpdate(d));
    QList<TableMark> out;
    for (; !rs.eof(); rs.moveNext()) {
        const Key k{LeadingNumber(rs.value(0)), LeadingNumber(rs.value(1))};
        // The caller's names and area names go with the rows read.
        const auto it = std::find_if(tables.cbegin(), tables.cend(), [&](const TableRef &t) { return keyOf(t) == k; });
        TableMark m;
        m.table = it != tables.cend() ? *it : TableRef{};
        m.table.areaNo = QString::number(k.first);
        m.table.tblNo = QString::number(k.second);
        m.seqCount = LeadingNumber(rs.value(2));
        m.remark = rs.value(3);
        out.append(m);
    }
    return out;
}

QList<TableMark> MarksOf(const QList<TableMark> &marks, const QList<TableRef> &tables)
{
    QList<TableMark> out;
    for (const TableMark &m : marks)
        if (std::any_of(tables.cbegin(), tables.cend(), [&](const TableRef &t) { return keyOf(t) == keyOf(m.table); }))
            out.append(m);
    return out;
}

void FollowMarks(data::Connection &cn, const QList<TableMark> &before, const QList<TableMark> &after)
{
    // The first marked table supplies the remark for every table the booking takes.
    const auto marked = std::find_if(before.cbegin(), before.cend(), [](const TableMark &m) { return m.seqCount == -1; });
    if (marked == before.cend())
        return;   // the booking was never handed over (or the POS has taken its tables since)
    const QString remark = marked->remark;
    struct Change {
        Key key;
        long long seqCount;
        QString remark;
    };
    // Before A1 and A2, both -1 with remark X, and after A2 and A3 at 0: A1 goes to 0 with an
    // empty remark, A3 to -1 with X, and A2 is in both lists, so it is left alone.
    QList<Change> changes;
    for (const TableMark &m : before)
        if (m.seqCount == -1 && !contains(after, keyOf(m.table)))
            changes.append({keyOf(m.table), 0, QString()});
    // Skips tables in use (above 0) and those already carrying this very mark.
    for (const TableMark &m : after)
        if (m.seqCount <= 0 && !contains(before, keyOf(m.table)) && !(m.seqCount == -1 && m.remark == remark))
            changes.append({keyOf(m.table), -1, remark});
    if (changes.isEmpty())
        return;
    // One statement for every table that changes, whichever way.
    QString seq = QStringLiteral("Case");
    QString rem = QStringLiteral("Case");
    // Neither Case has an Else, which would yield Null for an unmatched row; this filter uses the
    // same keys, so each row updated has its When.
    QString where;
    for (const Change &c : changes) {
        seq += QStringLiteral(" When ") + keyWhere(c.key) + QStringLiteral(" Then ") + QString::number(c.seqCount);
        rem += QStringLiteral(" When ") + keyWhere(c.key) + QStringLiteral(" Then ") + app::SQLStr(c.remark);
        if (!where.isEmpty())
            where += QStringLiteral(" Or ");
        where += keyWhere(c.key);
    }
    // The POS may not have the table in use since it was read: the lock holds it, but a row of
    // another program that does not lock is still never overwritten.
    cn.Execute(QStringLiteral("Update TblInfo Set SeqCount = ") + seq + QStringLiteral(" End , Remark = ") + rem
               + QStringLiteral(" End Where ( ") + where + QStringLiteral(" ) And ( SeqCount Is Null Or SeqCount <= 0 )"));
}

} // namespace rv::board
