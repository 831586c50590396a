#include "booking/booking_history.h"
#include "app/logs.h"
#include "app/shared_values.h"
#include "app/text_helpers.h"
#include "booking/booking_search.h"
#include "data/connection.h"
#include "data/recordset.h"

#include <QDateTime>
#include <QHash>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace rv::booking {

namespace {

// The columns a host cares about, with the word the history shows for each.
struct Field { const char *column; const char *word; };
const Field kFields[] = {
    {"OPDate", "日期"},     {"BookTerm", "時段"}, {"BookTime", "時間"},  {"TblName", "桌"},
    {"CustName", "姓名"},   {"Tel", "電話"},      {"BookCust", "人數"},  {"CustTotal", "入座人數"},
    {"Status", "狀態"},     {"Remark", "備註"},   {"SeatTime", "入座"},  {"LeaveTime", "離開"},
};

QString word(const Field &f) { return QString::fromUtf8(f.word); }

QString pgValue(const QString &row, const Field &f)
{
    const QString col = row + QLatin1Char('.') + QString::fromLatin1(f.column).toLower();
    if (QLatin1String(f.column) == QLatin1String("OPDate"))
        return QStringLiteral("coalesce(to_char(%1, 'YYYY/MM/DD'), '')").arg(col);
    return QStringLiteral("coalesce(%1::text, '')").arg(col);
}

// "桌 A05 → A06; " for each column that changed, in one expression.
QString pgChanges()
{
    QStringList parts;
    for (const Field &f : kFields) {
        const QString c = QString::fromLatin1(f.column).toLower();
        parts << QStringLiteral("CASE WHEN OLD.%1 IS DISTINCT FROM NEW.%1 THEN '%2 ' || %3 || ' → ' || %4 || '; ' ELSE '' END")
                     .arg(c, word(f), pgValue(QStringLiteral("OLD"), f), pgValue(QStringLiteral("NEW"), f));
    }
    return parts.join(QStringLiteral(" || "));
}

const QString kColumns = QStringLiteral("(BookNo, OPDate, BookTerm, TblName, ChangedAt, UserID, Kind, Changes, Station)");

void logAdded(const QString &name, bool done)
{
    app::WriteLog((done ? QStringLiteral("更新資料庫:新增歷程(") : QStringLiteral("更新資料庫:無法新增歷程(")) + name
                  + QStringLiteral(")"));
}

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
QString rawColumn(const char *side, const Field &f) { return QLatin1String(side) + QLatin1String(f.column); }

QStringList sqliteRawColumns()
{
    QStringList out{QStringLiteral("Op varchar(1) NULL")};
    for (const char *side : {"O_", "N_"})
        for (const Field &f : kFields)
            out << rawColumn(side, f) + QStringLiteral(" nvarchar(100) NULL");
    return out;
}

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
    };
}

// What a new and a removed row keep; a change keeps every field before and after.
const char *const kInsertFields[] = {"Status", "BookTime", "BookCust"};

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

// What a removed row keeps besides its words, so that a cancelled booking is still found by its
// guest's name or telephone number: op 'D', and the name, telephone, time and guests it had.
const QString kPgRemovedColumns = QStringLiteral("op varchar NULL, custname varchar NULL, tel varchar NULL, "
                                                 "booktime varchar NULL, bookcust varchar NULL");

QStringList pgTable()
{
    return {
        // No sequence here: a trigger that drew from one would change what lastval() answers to
        // the program that inserted the booking row, RV's own writer included. The server's clock
        // orders the rows instead, to the microsecond. The texts have no length limit: they hold
        // the suite's columns, which a site may have widened.
        QStringLiteral("CREATE TABLE rv_bookhist (hno integer NULL, bookno varchar NULL, opdate timestamp NULL, "
                       "bookterm varchar NULL, tblname varchar NULL, changedat timestamp NULL, "
                       "userid varchar NULL, kind varchar NULL, changes text NULL, station varchar NULL, ") + kPgRemovedColumns
            + QStringLiteral(")"),
        QStringLiteral("CREATE INDEX rv_bookhist_bookno ON rv_bookhist (bookno, changedat)"),
    };
}

// The history function's version, kept as its comment: start-up replaces a function whose
// comment differs and leaves a current one alone.
const QString kPgFunctionVersion = QStringLiteral("rv history 4");

QStringList pgFunction(const QString &schema)
{
    return {
        // rv.kind, rv.user and rv.station are set for its transaction by a command of RV; a
        // setting once defined in a session reads '' after its transaction, hence nullif.
        // It runs with its owner's rights (RV's installer) whoever writes TblBook, so a login that
        // was granted only the suite's tables (the POS's) still writes its booking; the fixed
        // search path keeps a writer's own objects out of it.
        QStringLiteral("CREATE OR REPLACE FUNCTION rv_bookhist_log() RETURNS trigger LANGUAGE plpgsql "
                       "SECURITY DEFINER SET search_path = ") + schema + QStringLiteral(", pg_temp AS $$\n"
                       "DECLARE c text; k text;\n"
                       "  ck text := nullif(current_setting('rv.kind', true), '');\n"
                       "  cu text := nullif(current_setting('rv.user', true), '');\n"
                       "  cs text := nullif(current_setting('rv.station', true), '');\n"
                       "BEGIN\n"
                       "  IF TG_OP = 'INSERT' THEN\n"
                       "    INSERT INTO rv_bookhist (bookno, opdate, bookterm, tblname, changedat, userid, kind, changes, station)\n"
                       "    VALUES (NEW.bookno, NEW.opdate, NEW.bookterm, NEW.tblname, clock_timestamp()::timestamp,\n"
                       "            coalesce(cu, NEW.userid, ''), coalesce(ck, '新增'),\n"
                       "            '狀態 ' || coalesce(NEW.status,'') || '; 時間 ' || coalesce(NEW.booktime,'') || '; 人數 ' || coalesce(NEW.bookcust::text,'') || '; ', cs);\n"
                       "  ELSIF TG_OP = 'DELETE' THEN\n"
                       "    INSERT INTO rv_bookhist (bookno, opdate, bookterm, tblname, changedat, userid, kind, changes, station,\n"
                       "                             op, custname, tel, booktime, bookcust)\n"
                       "    VALUES (OLD.bookno, OLD.opdate, OLD.bookterm, OLD.tblname, clock_timestamp()::timestamp,\n"
                       "            coalesce(cu, OLD.userid, ''), coalesce(ck, '刪除'), '狀態 ' || coalesce(OLD.status,'') || '; ', cs,\n"
                       "            'D', OLD.custname, OLD.tel, OLD.booktime, OLD.bookcust::text);\n"
                       "  ELSE\n"
                       "    c := ") + pgChanges() + QStringLiteral(";\n"
                       "    IF c <> '' THEN\n"
                       "      k := coalesce(ck, CASE WHEN OLD.tblname IS DISTINCT FROM NEW.tblname THEN '換桌'\n"
                       "                WHEN OLD.status IS DISTINCT FROM NEW.status THEN '狀態' ELSE '修改' END);\n"
                       "      INSERT INTO rv_bookhist (bookno, opdate, bookterm, tblname, changedat, userid, kind, changes, station)\n"
                       "      VALUES (NEW.bookno, NEW.opdate, NEW.bookterm, NEW.tblname, clock_timestamp()::timestamp,\n"
                       "              coalesce(cu, NEW.userid, ''), k, c, cs);\n"
                       "    END IF;\n"
                       "  END IF;\n"
                       "  RETURN NULL;\n"
                       "END;\n$$"),
        QStringLiteral("COMMENT ON FUNCTION rv_bookhist_log() IS '") + kPgFunctionVersion + QLatin1Char('\''),
    };
}

const QString kPgTrigger = QStringLiteral("CREATE TRIGGER rv_bookhist_log AFTER INSERT OR UPDATE OR DELETE ON tblbook "
                                          "FOR EACH ROW EXECUTE PROCEDURE rv_bookhist_log()");

// Whether the history table has a column (an earlier version's table may lack it).
bool hasColumn(data::Connection &cn, const QString &column)
{
    try {
        if (cn.dialect().isSQLite())
            return !cn.Open(QStringLiteral("Select name From pragma_table_info('rv_bookhist') Where name = ")
                            + app::SQLStr(column)).eof();
        return !cn.Open(QStringLiteral("Select column_name From information_schema.columns Where table_name = 'rv_bookhist' "
                                       "And column_name = ") + app::SQLStr(column.toLower())).eof();
    } catch (...) {
    }
    return false;
}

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

bool HasHistoryLog(data::Connection &cn)
{
    try {
        if (cn.dialect().isSQLite())
            return !cn.Open(QStringLiteral("Select name From sqlite_master Where name = 'rv_bookhist'")).eof();
        if (cn.dialect().isPostgres())
            return !cn.Open(QStringLiteral("Select tablename From pg_tables Where tablename = 'rv_bookhist'")).eof();
    } catch (...) {
    }
    return false;
}

namespace {

// The statements that make what is missing of the SQLite history, or repair what differs.
QStringList sqliteRepairs(data::Connection &cn, bool tablePresent, QStringList &made)
{
    QStringList statements;
    if (!tablePresent) {
        statements << sqliteTable();
        made << QStringLiteral("rv_bookhist");
    } else {
        // Kept by an earlier version: its rows stay and the missing columns are added.
        if (!hasColumn(cn, QStringLiteral("Station")))
            statements << QStringLiteral("ALTER TABLE rv_bookhist ADD Station varchar(20) NULL");
        if (!hasColumn(cn, QStringLiteral("Op")))
            for (const QString &c : sqliteRawColumns())
                statements << QStringLiteral("ALTER TABLE rv_bookhist ADD ") + c;
        if (!statements.isEmpty())
            made << QStringLiteral("rv_bookhist");
    }
    QHash<QString, QString> present;
    auto rs = cn.Open(QStringLiteral("Select name, sql From sqlite_master Where type In ('table', 'trigger') "
                                     "And (name Like 'rv\\_hist%' Escape '\\' Or name Like 'rv\\_bookhist\\_%' Escape '\\')"));
    for (; !rs.eof(); rs.moveNext())
        present.insert(rs.value(0), rs.value(1));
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

// The same on PostgreSQL: the table, its text columns, the function and its trigger.
QStringList pgRepairs(data::Connection &cn, bool tablePresent, QStringList &made)
{
    QStringList statements;
    if (!tablePresent) {
        statements << pgTable();
        made << QStringLiteral("rv_bookhist");
    } else {
        if (!hasColumn(cn, QStringLiteral("Station")))
            statements << QStringLiteral("ALTER TABLE rv_bookhist ADD station varchar NULL");
        if (!hasColumn(cn, QStringLiteral("op")))
            for (const QString &c : kPgRemovedColumns.split(QStringLiteral(", ")))
                statements << QStringLiteral("ALTER TABLE rv_bookhist ADD ") + c;
        // An earlier version's texts had fixed widths that a wider suite column overflowed.
        auto rs = cn.Open(QStringLiteral("Select column_name From information_schema.columns Where table_name = 'rv_bookhist' "
                                         "And table_schema = current_schema() And character_maximum_length Is Not Null"));
        for (; !rs.eof(); rs.moveNext())
            statements << QStringLiteral("ALTER TABLE rv_bookhist ALTER COLUMN %1 TYPE %2")
                              .arg(rs.value(0), rs.value(0) == QLatin1String("changes") ? QStringLiteral("text")
                                                                                        : QStringLiteral("varchar"));
        if (!statements.isEmpty())
            made << QStringLiteral("rv_bookhist");
    }
    auto fn = cn.Open(QStringLiteral("Select obj_description(p.oid, 'pg_proc'), p.prosecdef From pg_proc p "
                                     "Where p.proname = 'rv_bookhist_log' And p.pronamespace = current_schema()::regnamespace"));
    if (fn.eof() || fn.value(0) != kPgFunctionVersion) {
        const QString schema = cn.Open(QStringLiteral("Select quote_ident(current_schema())")).value(0);
        statements << pgFunction(schema);
        made << QStringLiteral("rv_bookhist_log()");
    }
    if (cn.Open(QStringLiteral("Select t.tgname From pg_trigger t Join pg_class c On c.oid = t.tgrelid "
                               "Where c.relname = 'tblbook' And c.relnamespace = current_schema()::regnamespace "
                               "And t.tgname = 'rv_bookhist_log'")).eof()) {
        statements << kPgTrigger;
        made << QStringLiteral("rv_bookhist_log");
    }
    return statements;
}

} // namespace

void AddHistoryLog(data::Connection &cn)
{
    if (!(cn.dialect().isSQLite() || cn.dialect().isPostgres()))
        return;
    const bool sqlite = cn.dialect().isSQLite();
    QStringList statements, made;
    try {
        const bool present = HasHistoryLog(cn);
        statements = sqlite ? sqliteRepairs(cn, present, made) : pgRepairs(cn, present, made);
    } catch (...) {
        logAdded(QStringLiteral("rv_bookhist"), false);
        return;
    }
    // Everything in place: nothing is written, and no lock is taken on TblBook.
    if (statements.isEmpty())
        return;
    try {
        data::Transaction tx(cn);
        for (const QString &s : statements)
            cn.Execute(s);
        tx.commit();
        for (const QString &name : made)
            logAdded(name, true);
    } catch (...) {
        logAdded(made.join(QStringLiteral(", ")), false);
    }
}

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

void RecordHistory(data::Connection &cn, const QString &bookNo, const QString &opDate, const QString &term,
                   const QString &tblName, const QString &kind, const QString &changes)
{
    if (!HasHistoryLog(cn))
        return;
    const bool sqlite = cn.dialect().isSQLite();
    if (!sqlite && !cn.dialect().isPostgres())
        return;
    const QString now = sqlite ? QStringLiteral("strftime('%Y-%m-%d %H:%M:%f','now','localtime')")
                               : QStringLiteral("clock_timestamp()::timestamp");
    const auto &g = app::G();
    cn.Execute(QStringLiteral("Insert Into rv_bookhist ") + kColumns + QStringLiteral(" Values (") + app::SQLStr(bookNo)
               + QStringLiteral(", ") + (opDate.isEmpty() ? QStringLiteral("NULL") : app::QuotDate(opDate))
               + QStringLiteral(", ") + app::SQLStr(term) + QStringLiteral(", ") + app::SQLStr(tblName)
               + QStringLiteral(", ") + now + QStringLiteral(", ") + app::SQLStr(g.gsUserID) + QStringLiteral(", ")
               + app::SQLStr(kind) + QStringLiteral(", ") + app::SQLStr(changes) + QStringLiteral(", ")
               + app::SQLStr(g.gsPOSID) + QStringLiteral(")"));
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
