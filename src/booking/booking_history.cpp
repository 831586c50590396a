#include "booking/booking_history.h"
#include "app/logs.h"
#include "app/shared_values.h"
#include "app/text_helpers.h"
#include "booking/booking_search.h"
#include "data/connection.h"
#include "data/recordset.h"
#include "schema/history.h"

#include <QDateTime>
#include <QHash>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace rv::booking {

namespace {

// The history's fields and columns, as the schema makes them.
using Field = schema::HistoryField;
const auto kFields = schema::HistoryFields();
const auto kInsertFields = schema::HistoryInsertFields();
QString word(const Field &f) { return QString::fromUtf8(f.word); }
QString rawColumn(const char *side, const Field &f) { return schema::HistoryRawColumn(side, f); }
bool hasColumn(data::Connection &cn, const QString &column) { return schema::HistoryHasColumn(cn, column); }

const QString kColumns = QStringLiteral("(BookNo, OPDate, BookTerm, TblName, ChangedAt, UserID, Kind, Changes, Station)");

// The SQLite triggers keep the values before and after as they are, one column each (see the
// schema), and the words are made here when the history is read. Op: I a new row, U a change,
// D a removed row.
// The words of a row the SQLite triggers kept as values: empty for a change that changed nothing.
QString rawChanges(const QString &op, const QHash<QString, QString> &v, QString &kind)
{
    const auto value = [&](const char *side, const Field &f) {
        const QString s = v.value(rawColumn(side, f));
        // A date rewritten in another form ("2026-12-14" as "2026/12/14 00:00:00") is the same day.
        return QLatin1String(f.column) == QLatin1String("OPDate") ? s.left(10).replace(QLatin1Char('-'), QLatin1Char('/')) : s;
    };
    const auto field = [](const char *column) {
        for (const Field &f : kFields)
            if (QLatin1String(f.column) == QLatin1String(column))
                return f;
        return kFields[0];
    };
    QStringList parts;
    if (op == QLatin1String("I") || op == QLatin1String("D")) {
        const char *side = op == QLatin1String("I") ? "N_" : "O_";
        for (const char *c : kInsertFields) {
            if (op == QLatin1String("D") && QLatin1String(c) != QLatin1String("Status"))
                break;
            parts << word(field(c)) + QLatin1Char(' ') + value(side, field(c));
        }
        if (kind.isEmpty())
            kind = op == QLatin1String("I") ? QStringLiteral("新增") : QStringLiteral("刪除");
        return parts.join(QStringLiteral("; "));
    }
    bool tables = false, status = false;
    for (const Field &f : kFields) {
        const QString before = value("O_", f), after = value("N_", f);
        if (before == after)
            continue;
        parts << word(f) + QLatin1Char(' ') + before + QStringLiteral(" → ") + after;
        tables = tables || QLatin1String(f.column) == QLatin1String("TblName");
        status = status || QLatin1String(f.column) == QLatin1String("Status");
    }
    if (kind.isEmpty())
        kind = tables ? QStringLiteral("換桌") : status ? QStringLiteral("狀態") : QStringLiteral("修改");
    return parts.join(QStringLiteral("; "));
}

} // namespace

namespace {

// One history row as read, before the rows of one command are put together.
struct ReadRow {
    HistoryEntry e;
    char op = 'U';           // 'I' a new row, 'U' a change, 'D' a removed row
    QString txn;             // PostgreSQL: the transaction that wrote it
    QDateTime when;
    QString opDate, term;    // the row's business date and period
};

// "桌 A05 → A06" among a change's parts: the table before and after.
bool tableChange(const QString &changes, QString *before, QString *after)
{
    const QString head = QStringLiteral("桌 ");
    for (const QString &part : changes.split(QStringLiteral("; "))) {
        if (!part.startsWith(head))
            continue;
        const QStringList sides = part.mid(head.size()).split(QStringLiteral(" → "));
        if (sides.size() != 2)
            continue;
        *before = sides.at(0).trimmed();
        *after = sides.at(1).trimmed();
        return true;
    }
    return false;
}

void addOnce(QStringList &list, const QString &value)
{
    if (!value.isEmpty() && !list.contains(value))
        list << value;
}

// Whether a row belongs to the command whose rows (newest first) are in group. On PostgreSQL the
// writing transaction says so; SQLite serialises its writers, so a command's rows follow one
// another, close in time, and touch each table once.
bool sameCommand(const QList<ReadRow> &group, const ReadRow &r)
{
    const ReadRow &first = group.first();
    if (r.e.kind != first.e.kind || r.e.station != first.e.station || r.e.userId != first.e.userId)
        return false;
    if (!r.txn.isEmpty() || !first.txn.isEmpty())
        return r.txn == first.txn;
    if (!r.when.isValid() || !first.when.isValid() || std::abs(r.when.msecsTo(group.last().when)) > 2000)
        return false;
    // Read newest first: a table written anew may have been removed just before, in the same
    // command; any other second row of a table is another command's.
    for (const ReadRow &g : group)
        if (g.e.table == r.e.table && !(g.op == 'I' && r.op == 'D'))
            return false;
    return true;
}

// The rows of one command as one entry. A command that changes tables (rows removed and written
// anew, or moved) reads "桌 A06,A07 → A10"; rows changed alike read once with all their tables.
HistoryEntry oneEntry(QList<ReadRow> group)
{
    std::reverse(group.begin(), group.end());   // in the order they were written
    HistoryEntry out = group.last().e;
    if (group.size() == 1)
        return out;
    QStringList before, after, other, tables;
    QString beforeDate, afterDate, beforeTerm, afterTerm;
    bool moved = false;
    for (const ReadRow &r : std::as_const(group)) {
        addOnce(tables, r.e.table);
        QString from, to;
        if (r.op == 'D') {
            addOnce(before, r.e.table);
            beforeDate = r.opDate;
            beforeTerm = r.term;
        } else if (r.op == 'I') {
            addOnce(after, r.e.table);
            afterDate = r.opDate;
            afterTerm = r.term;
        } else if (tableChange(r.e.changes, &from, &to)) {
            moved = true;
            addOnce(before, from);
            addOnce(after, to);
        }
        if (r.op == 'U')
            for (const QString &part : r.e.changes.split(QStringLiteral("; ")))
                if (!part.startsWith(QStringLiteral("桌 ")))
                    addOnce(other, part);
    }
    moved = moved || (!before.isEmpty() && !after.isEmpty());
    if (moved) {
        QStringList parts{QStringLiteral("桌 ") + before.join(QLatin1Char(',')) + QStringLiteral(" → ")
                          + after.join(QLatin1Char(','))};
        if (!beforeDate.isEmpty() && !afterDate.isEmpty() && beforeDate != afterDate)
            parts << QStringLiteral("日期 ") + beforeDate + QStringLiteral(" → ") + afterDate;
        if (!beforeTerm.isEmpty() && !afterTerm.isEmpty() && beforeTerm != afterTerm)
            parts << QStringLiteral("時段 ") + beforeTerm + QStringLiteral(" → ") + afterTerm;
        out.table.clear();
        out.changes = (parts + other).join(QStringLiteral("; "));
        return out;
    }
    bool alike = true;
    for (const ReadRow &r : std::as_const(group))
        alike = alike && r.e.changes == out.changes;
    if (alike) {
        out.table = tables.join(QLatin1Char(','));
        return out;
    }
    QStringList parts;
    for (const ReadRow &r : std::as_const(group))
        parts << (r.e.table.isEmpty() ? r.e.changes : r.e.table + QStringLiteral(": ") + r.e.changes);
    out.table.clear();
    out.changes = parts.join(QStringLiteral("; "));
    return out;
}

} // namespace

QList<HistoryEntry> BookingHistory(data::Connection &cn, const QString &bookNo)
{
    QList<HistoryEntry> out;
    if (bookNo.trimmed().isEmpty() || !HasHistoryLog(cn))
        return out;
    const bool sqlite = cn.dialect().isSQLite();
    // On SQLite the triggers keep values (see sqliteTriggers); rows of an earlier version, and of
    // PostgreSQL's trigger, carry their words. PostgreSQL names the transaction that wrote a row
    // (xmin), which puts the rows of one command together.
    QStringList extra;
    int rawAt = -1;
    if (sqlite && hasColumn(cn, QStringLiteral("Op"))) {
        rawAt = 8;
        extra << QStringLiteral("Op");
        for (const char *side : {"O_", "N_"})
            for (const Field &f : kFields)
                extra << rawColumn(side, f);
    } else if (!sqlite) {
        extra << QStringLiteral("xmin::text")
              << (hasColumn(cn, QStringLiteral("op")) ? QStringLiteral("op") : QStringLiteral("''"));
    }
    auto rs = cn.Open(QStringLiteral("Select ChangedAt, UserID, Kind, TblName, Changes, Station, OPDate, BookTerm")
                      + (extra.isEmpty() ? QString() : QStringLiteral(", ") + extra.join(QStringLiteral(", ")))
                      + QStringLiteral(" From rv_bookhist Where BookNo = ") + app::SQLStr(bookNo)
                      + (sqlite
                             // The file's write lock orders every writer's rows; their clocks may not agree.
                             ? QStringLiteral(" Order by HNo Desc")
                             : QStringLiteral(" Order by ChangedAt Desc, HNo Desc")));
    QList<ReadRow> rows;
    for (; !rs.eof(); rs.moveNext()) {
        ReadRow r;
        HistoryEntry &e = r.e;
        QString at = rs.value(0);
        at.replace(QLatin1Char('-'), QLatin1Char('/')).replace(QLatin1Char('T'), QLatin1Char(' '));
        e.at = at.left(16);
        r.when = QDateTime::fromString(at.left(23).replace(QLatin1Char('/'), QLatin1Char('-')).replace(QLatin1Char(' '), QLatin1Char('T')),
                                       Qt::ISODateWithMs);
        e.userId = rs.value(1);
        e.kind = rs.value(2);
        e.table = rs.value(3);
        e.station = rs.value(5);
        r.opDate = rs.value(6).left(10).replace(QLatin1Char('-'), QLatin1Char('/'));
        r.term = rs.value(7);
        const QString op = rawAt < 0 ? QString() : rs.value(rawAt);
        if (!op.isEmpty()) {
            QHash<QString, QString> values;
            for (int i = 1; i < extra.size(); ++i)
                values.insert(extra.at(i), rs.value(rawAt + i));
            e.changes = rawChanges(op, values, e.kind);
            if (e.changes.isEmpty())
                continue;   // a change that changed none of the fields shown
            r.op = op.at(0).toLatin1();
        } else {
            QString changes = rs.value(4).trimmed();
            if (changes.endsWith(QLatin1Char(';')))
                changes.chop(1);
            e.changes = changes;
            if (!sqlite) {
                r.txn = rs.value(8);
                r.op = rs.value(9) == QLatin1String("D") ? 'D' : changes.contains(QStringLiteral(" → ")) ? 'U' : 'I';
            } else {
                r.op = changes.contains(QStringLiteral(" → ")) ? 'U' : 'I';
            }
        }
        rows << r;
    }
    // One entry per command: on PostgreSQL by transaction wherever its rows fall (another
    // program's write may come between them in time), on SQLite by the rows that follow each other.
    QList<QList<ReadRow>> groups;
    QHash<QString, int> groupOfTxn;
    for (const ReadRow &r : std::as_const(rows)) {
        const QString key = r.txn.isEmpty() ? QString() : r.txn + QLatin1Char('|') + r.e.kind + QLatin1Char('|') + r.e.station
                                                             + QLatin1Char('|') + r.e.userId;
        if (!key.isEmpty()) {
            const auto it = groupOfTxn.constFind(key);
            if (it != groupOfTxn.constEnd()) {
                groups[*it] << r;
                continue;
            }
            groupOfTxn.insert(key, static_cast<int>(groups.size()));
            groups << QList<ReadRow>{r};
            continue;
        }
        if (!groups.isEmpty() && groups.last().first().txn.isEmpty() && sameCommand(groups.last(), r))
            groups.last() << r;
        else
            groups << QList<ReadRow>{r};
    }
    for (const auto &g : std::as_const(groups))
        out << oneEntry(g);
    return out;
}

QString HistoryLineSQL(const data::Connection &cn, const QString &bookNo, const QString &opDate, const QString &term,
                       const QString &tblName, const QString &kind, const QString &changes)
{
    const bool sqlite = cn.dialect().isSQLite();
    if (!sqlite && !cn.dialect().isPostgres())
        return QString();
    const QString now = sqlite ? QStringLiteral("strftime('%Y-%m-%d %H:%M:%f','now','localtime')")
                               : QStringLiteral("clock_timestamp()::timestamp");
    const auto &g = app::G();
    return QStringLiteral("Insert Into rv_bookhist ") + kColumns + QStringLiteral(" Values (") + app::SQLStr(bookNo)
           + QStringLiteral(", ") + (opDate.isEmpty() ? QStringLiteral("NULL") : app::QuotDate(opDate))
           + QStringLiteral(", ") + app::SQLStr(term) + QStringLiteral(", ") + app::SQLStr(tblName)
           + QStringLiteral(", ") + now + QStringLiteral(", ") + app::SQLStr(g.gsUserID) + QStringLiteral(", ")
           + app::SQLStr(kind) + QStringLiteral(", ") + app::SQLStr(changes) + QStringLiteral(", ")
           + app::SQLStr(g.gsPOSID) + QStringLiteral(")");
}

void RecordHistory(data::Connection &cn, const QString &bookNo, const QString &opDate, const QString &term,
                   const QString &tblName, const QString &kind, const QString &changes)
{
    if (!HasHistoryLog(cn))
        return;
    if (const QString sql = HistoryLineSQL(cn, bookNo, opDate, term, tblName, kind, changes); !sql.isEmpty())
        cn.Execute(sql);
}

namespace {
// "狀態 1 → 4" as a host reads it: "狀態 訂位 → 過時未入座". The words the list tab stores stay.
QString statusInWords(const QString &changes)
{
    QStringList parts = changes.split(QStringLiteral("; "));
    const QString head = QStringLiteral("狀態 ");
    for (QString &part : parts) {
        if (!part.startsWith(head))
            continue;
        QStringList sides = part.mid(head.size()).split(QStringLiteral(" → "));
        for (QString &side : sides)
            side = StatusWords(side.trimmed());
        part = head + sides.join(QStringLiteral(" → "));
    }
    return parts.join(QStringLiteral("; "));
}
} // namespace

QString HistoryLine(const HistoryEntry &e)
{
    QString line = e.at.mid(5);
    // Every write of RV names its workstation; a row without one was written by another program
    // of the suite, whose user the row does not know (its UserID is the booking's first user).
    const QStringList parts = e.station.isEmpty() ? QStringList{QStringLiteral("其他程式"), e.kind}
                                                  : QStringList{e.station, e.userId, e.kind};
    for (const QString &part : parts)
        if (!part.isEmpty())
            line += QLatin1Char(' ') + part;
    // A change of tables names the tables itself; any other change says which table it was on.
    if (!e.table.isEmpty() && !e.changes.contains(QStringLiteral("桌 ")))
        line += QLatin1Char(' ') + e.table + QLatin1Char(':');
    return line + QLatin1Char(' ') + statusInWords(e.changes);
}

} // namespace rv::booking
