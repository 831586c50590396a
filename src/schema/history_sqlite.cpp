#include "schema/history.h"
#include "schema/history_engines.h"
#include "data/connection.h"
#include "data/recordset.h"

#include <QHash>
#include <QList>
#include <QPair>

namespace rv::schema {

namespace {

using Field = HistoryField;
const auto kFields = HistoryFields();
// What a command of RV tells the triggers (see data::Connection::begin): its workstation, its
// operator and its kind. Writes by other programs find it empty and keep the guessed kind, the
// row's own UserID and no workstation.
const QString kSqliteCommandTable = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS rv_histctx (Station varchar(20) NULL, UserID varchar(20) NULL, Kind nvarchar(10) NULL)");

// SQLite compiles a table's triggers into every statement that writes the table, and the suite's
// statements are written out with their values, so each one is compiled anew: a trigger that
// built the words itself (a dozen comparisons and joins of text) cost more than the write it
// served. The triggers keep the values before and after as they are, one column each, and the
// words are made when the history is read. Op: I a new row, U a change, D a removed row.
QString rawColumn(const char *side, const Field &f) { return HistoryRawColumn(side, f); }

QStringList sqliteRawColumns()
{
    QStringList out{QStringLiteral("Op varchar(1) NULL")};
    for (const char *side : {"O_", "N_"})
        for (const Field &f : kFields)
            out << rawColumn(side, f) + QStringLiteral(" nvarchar(100) NULL");
    return out;
}

// The board counts its period's no-shows after each refresh; without this the count reads the
// whole history. Partial: only the no-shows' rows are in it, and it holds what the count reads.
const QString kSqliteNoShowIndex = QStringLiteral(
    "CREATE INDEX rv_bookhist_noshow ON rv_bookhist (BookTerm, OPDate, BookNo) WHERE Kind = '未到'");

QStringList sqliteTable()
{
    return {
        // HNo counts up without AUTOINCREMENT's bookkeeping row per insert: history rows are never
        // deleted, so the next rowid is always past every one before it.
        QStringLiteral("CREATE TABLE rv_bookhist (HNo INTEGER PRIMARY KEY, BookNo varchar(20) NULL, "
                       "OPDate datetime NULL, BookTerm varchar(10) NULL, TblName nvarchar(20) NULL, "
                       "ChangedAt datetime NULL, UserID varchar(20) NULL, Kind nvarchar(10) NULL, Changes nvarchar(1000) NULL, "
                       "Station varchar(20) NULL, ") + sqliteRawColumns().join(QStringLiteral(", ")) + QStringLiteral(")"),
        QStringLiteral("CREATE INDEX rv_bookhist_bookno ON rv_bookhist (BookNo, HNo)"),
        kSqliteNoShowIndex,
    };
}

// What a new and a removed row keep; a change keeps every field before and after.
const auto kInsertFields = HistoryInsertFields();

// True for an update that changed a field the history shows: a write of the same values (the
// timer's status pass over a settled booking, say) leaves no row.
QString changedSql()
{
    QStringList parts;
    for (const Field &f : kFields)
        parts << QStringLiteral("old.%1 IS NOT new.%1").arg(QLatin1String(f.column));
    return parts.join(QStringLiteral(" OR "));
}

// The three triggers, by name, as each is created; start-up compares them with what the file holds.
QList<QPair<QString, QString>> sqliteTriggers()
{
    const QString now = QStringLiteral("strftime('%Y-%m-%d %H:%M:%f','now','localtime')");
    const QString ctx = QStringLiteral(" FROM (SELECT 1) LEFT JOIN rv_histctx x; END");
    const QString head = QStringLiteral("INSERT INTO rv_bookhist (BookNo, OPDate, BookTerm, TblName, ChangedAt, UserID, Kind, "
                                        "Station, Op");
    QString insCols, insVals;
    for (const char *c : kInsertFields) {
        insCols += QStringLiteral(", N_") + QLatin1String(c);
        insVals += QStringLiteral(", new.") + QLatin1String(c);
    }
    QString updCols, updVals;
    for (const char *side : {"O_", "N_"})
        for (const Field &f : kFields) {
            updCols += QStringLiteral(", ") + rawColumn(side, f);
            updVals += (QLatin1String(side) == QLatin1String("O_") ? QStringLiteral(", old.") : QStringLiteral(", new."))
                       + QLatin1String(f.column);
        }
    return {
        {QStringLiteral("rv_bookhist_ins"),
         QStringLiteral("CREATE TRIGGER rv_bookhist_ins AFTER INSERT ON TblBook BEGIN ") + head + insCols
             + QStringLiteral(") SELECT new.BookNo, new.OPDate, new.BookTerm, new.TblName, ") + now
             + QStringLiteral(", coalesce(x.UserID, new.UserID, ''), x.Kind, x.Station, 'I'") + insVals + ctx},
        {QStringLiteral("rv_bookhist_upd"),
         QStringLiteral("CREATE TRIGGER rv_bookhist_upd AFTER UPDATE ON TblBook WHEN ") + changedSql()
             + QStringLiteral(" BEGIN ") + head + updCols
             + QStringLiteral(") SELECT new.BookNo, new.OPDate, new.BookTerm, new.TblName, ") + now
             + QStringLiteral(", coalesce(x.UserID, new.UserID, ''), x.Kind, x.Station, 'U'") + updVals + ctx},
        {QStringLiteral("rv_bookhist_del"),
         QStringLiteral("CREATE TRIGGER rv_bookhist_del AFTER DELETE ON TblBook BEGIN ") + head
             + QStringLiteral(", O_Status, O_CustName, O_Tel, O_BookTime, O_BookCust) SELECT old.BookNo, old.OPDate, "
                              "old.BookTerm, old.TblName, ") + now
             + QStringLiteral(", coalesce(x.UserID, old.UserID, ''), x.Kind, x.Station, 'D', old.Status, old.CustName, old.Tel, "
                              "old.BookTime, old.BookCust") + ctx},
    };
}

} // namespace

// The statements that make what is missing of the SQLite history, or repair what differs.
QStringList detail::SqliteHistoryRepairs(data::Connection &cn, bool tablePresent, bool upgrade, QStringList &made)
{
    QStringList statements;
    if (!tablePresent) {
        statements << sqliteTable();
        made << QStringLiteral("rv_bookhist");
    } else if (upgrade) {
        // Kept by an earlier version: its rows stay and the missing columns are added.
        if (!HistoryHasColumn(cn, QStringLiteral("Station")))
            statements << QStringLiteral("ALTER TABLE rv_bookhist ADD Station varchar(20) NULL");
        if (!HistoryHasColumn(cn, QStringLiteral("Op")))
            for (const QString &c : sqliteRawColumns())
                statements << QStringLiteral("ALTER TABLE rv_bookhist ADD ") + c;
        if (!statements.isEmpty())
            made << QStringLiteral("rv_bookhist");
    }
    QHash<QString, QString> present;
    auto rs = cn.Open(QStringLiteral("Select name, sql From sqlite_master Where type In ('table', 'trigger', 'index') "
                                     "And (name Like 'rv\\_hist%' Escape '\\' Or name Like 'rv\\_bookhist\\_%' Escape '\\')"));
    for (; !rs.eof(); rs.moveNext())
        present.insert(rs.value(0), rs.value(1));
    // A history kept by an earlier version gets the index once, in the same transaction as the
    // rest: one pass over the table instead of one at every refresh of every board.
    if (tablePresent && !present.contains(QStringLiteral("rv_bookhist_noshow"))) {
        statements << kSqliteNoShowIndex;
        made << QStringLiteral("rv_bookhist_noshow");
    }
    if (!present.contains(QStringLiteral("rv_histctx"))) {
        statements << kSqliteCommandTable;
        made << QStringLiteral("rv_histctx");
    }
    for (const auto &[name, sql] : sqliteTriggers()) {
        const auto it = present.constFind(name);
        if (it != present.constEnd() && *it == sql)
            continue;
        if (it != present.constEnd())
            statements << QStringLiteral("DROP TRIGGER IF EXISTS ") + name;
        statements << sql;
        made << name;
    }
    return statements;
}

} // namespace rv::schema
