#include "booking/booking_history.h"
#include "app/logs.h"
#include "app/text_helpers.h"
#include "data/connection.h"
#include "data/recordset.h"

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

QString sqliteValue(const QString &row, const Field &f)
{
    const QString col = row + QLatin1Char('.') + QLatin1String(f.column);
    if (QLatin1String(f.column) == QLatin1String("OPDate"))
        return QStringLiteral("substr(coalesce(%1,''),1,10)").arg(col);
    return QStringLiteral("coalesce(%1,'')").arg(col);
}

QString pgValue(const QString &row, const Field &f)
{
    const QString col = row + QLatin1Char('.') + QString::fromLatin1(f.column).toLower();
    if (QLatin1String(f.column) == QLatin1String("OPDate"))
        return QStringLiteral("coalesce(to_char(%1, 'YYYY/MM/DD'), '')").arg(col);
    return QStringLiteral("coalesce(%1::text, '')").arg(col);
}

// "桌 A05 → A06; " for each column that changed, in one expression.
QString sqliteChanges()
{
    QStringList parts;
    for (const Field &f : kFields)
        parts << QStringLiteral("CASE WHEN old.%1 IS NOT new.%1 THEN '%2 ' || %3 || ' → ' || %4 || '; ' ELSE '' END")
                     .arg(QLatin1String(f.column), word(f), sqliteValue(QStringLiteral("old"), f),
                          sqliteValue(QStringLiteral("new"), f));
    return parts.join(QStringLiteral(" || "));
}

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

const QString kKindSqlite = QStringLiteral(
    "CASE WHEN old.TblName IS NOT new.TblName THEN '換桌' WHEN old.Status IS NOT new.Status THEN '狀態' ELSE '修改' END");
const QString kColumns = QStringLiteral("(BookNo, OPDate, BookTerm, TblName, ChangedAt, UserID, Kind, Changes)");

void logAdded(const QString &name, bool done)
{
    app::WriteLog((done ? QStringLiteral("更新資料庫:新增歷程(") : QStringLiteral("更新資料庫:無法新增歷程(")) + name
                  + QStringLiteral(")"));
}

QStringList sqliteStatements()
{
    const QString now = QStringLiteral("strftime('%Y-%m-%d %H:%M:%f','now','localtime')");
    return {
        QStringLiteral("CREATE TABLE rv_bookhist (HNo INTEGER PRIMARY KEY AUTOINCREMENT, BookNo varchar(20) NULL, "
                       "OPDate datetime NULL, BookTerm varchar(10) NULL, TblName nvarchar(20) NULL, "
                       "ChangedAt datetime NULL, UserID varchar(20) NULL, Kind nvarchar(10) NULL, Changes nvarchar(1000) NULL)"),
        QStringLiteral("CREATE INDEX rv_bookhist_bookno ON rv_bookhist (BookNo, HNo)"),
        QStringLiteral("CREATE TRIGGER rv_bookhist_ins AFTER INSERT ON TblBook BEGIN INSERT INTO rv_bookhist ") + kColumns
            + QStringLiteral(" VALUES (new.BookNo, new.OPDate, new.BookTerm, new.TblName, ") + now
            + QStringLiteral(", coalesce(new.UserID,''), '新增', '狀態 ' || coalesce(new.Status,'') || '; 時間 ' || "
                             "coalesce(new.BookTime,'') || '; 人數 ' || coalesce(new.BookCust,'') || '; '); END"),
        QStringLiteral("CREATE TRIGGER rv_bookhist_upd AFTER UPDATE ON TblBook BEGIN INSERT INTO rv_bookhist ") + kColumns
            + QStringLiteral(" SELECT new.BookNo, new.OPDate, new.BookTerm, new.TblName, ") + now
            + QStringLiteral(", coalesce(new.UserID,''), k, c FROM (SELECT ") + sqliteChanges()
            + QStringLiteral(" AS c, ") + kKindSqlite + QStringLiteral(" AS k) WHERE c <> ''; END"),
        QStringLiteral("CREATE TRIGGER rv_bookhist_del AFTER DELETE ON TblBook BEGIN INSERT INTO rv_bookhist ") + kColumns
            + QStringLiteral(" VALUES (old.BookNo, old.OPDate, old.BookTerm, old.TblName, ") + now
            + QStringLiteral(", coalesce(old.UserID,''), '刪除', '狀態 ' || coalesce(old.Status,'') || '; '); END"),
    };
}

QStringList pgStatements()
{
    return {
        // No sequence here: a trigger that drew from one would change what lastval() answers to
        // the program that inserted the booking row, RV's own writer included. The clock orders
        // the rows instead, to the microsecond.
        QStringLiteral("CREATE TABLE rv_bookhist (hno integer NULL, bookno varchar(20) NULL, opdate timestamp NULL, "
                       "bookterm varchar(10) NULL, tblname varchar(20) NULL, changedat timestamp NULL, "
                       "userid varchar(20) NULL, kind varchar(10) NULL, changes varchar(1000) NULL)"),
        QStringLiteral("CREATE INDEX rv_bookhist_bookno ON rv_bookhist (bookno, changedat)"),
        QStringLiteral("CREATE OR REPLACE FUNCTION rv_bookhist_log() RETURNS trigger LANGUAGE plpgsql AS $$\n"
                       "DECLARE c text; k text;\n"
                       "BEGIN\n"
                       "  IF TG_OP = 'INSERT' THEN\n"
                       "    INSERT INTO rv_bookhist (bookno, opdate, bookterm, tblname, changedat, userid, kind, changes)\n"
                       "    VALUES (NEW.bookno, NEW.opdate, NEW.bookterm, NEW.tblname, clock_timestamp()::timestamp, coalesce(NEW.userid,''), '新增',\n"
                       "            '狀態 ' || coalesce(NEW.status,'') || '; 時間 ' || coalesce(NEW.booktime,'') || '; 人數 ' || coalesce(NEW.bookcust::text,'') || '; ');\n"
                       "  ELSIF TG_OP = 'DELETE' THEN\n"
                       "    INSERT INTO rv_bookhist (bookno, opdate, bookterm, tblname, changedat, userid, kind, changes)\n"
                       "    VALUES (OLD.bookno, OLD.opdate, OLD.bookterm, OLD.tblname, clock_timestamp()::timestamp, coalesce(OLD.userid,''), '刪除',\n"
                       "            '狀態 ' || coalesce(OLD.status,'') || '; ');\n"
                       "  ELSE\n"
                       "    c := ") + pgChanges() + QStringLiteral(";\n"
                       "    IF c <> '' THEN\n"
                       "      k := CASE WHEN OLD.tblname IS DISTINCT FROM NEW.tblname THEN '換桌'\n"
                       "                WHEN OLD.status IS DISTINCT FROM NEW.status THEN '狀態' ELSE '修改' END;\n"
                       "      INSERT INTO rv_bookhist (bookno, opdate, bookterm, tblname, changedat, userid, kind, changes)\n"
                       "      VALUES (NEW.bookno, NEW.opdate, NEW.bookterm, NEW.tblname, clock_timestamp()::timestamp, coalesce(NEW.userid,''), k, c);\n"
                       "    END IF;\n"
                       "  END IF;\n"
                       "  RETURN NULL;\n"
                       "END;\n$$"),
        QStringLiteral("CREATE TRIGGER rv_bookhist_log AFTER INSERT OR UPDATE OR DELETE ON tblbook "
                       "FOR EACH ROW EXECUTE PROCEDURE rv_bookhist_log()"),
    };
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

void AddHistoryLog(data::Connection &cn)
{
    if (!(cn.dialect().isSQLite() || cn.dialect().isPostgres()) || HasHistoryLog(cn))
        return;
    const QStringList statements = cn.dialect().isSQLite() ? sqliteStatements() : pgStatements();
    try {
        data::Transaction tx(cn);
        for (const QString &s : statements)
            cn.Execute(s);
        tx.commit();
        logAdded(QStringLiteral("rv_bookhist"), true);
    } catch (...) {
        logAdded(QStringLiteral("rv_bookhist"), false);
    }
}

QList<HistoryEntry> BookingHistory(data::Connection &cn, const QString &bookNo)
{
    QList<HistoryEntry> out;
    if (bookNo.trimmed().isEmpty() || !HasHistoryLog(cn))
        return out;
    auto rs = cn.Open(QStringLiteral("Select ChangedAt, UserID, Kind, TblName, Changes From rv_bookhist Where BookNo = ")
                      + app::SQLStr(bookNo) + QStringLiteral(" Order by ChangedAt Desc, HNo Desc"));
    for (; !rs.eof(); rs.moveNext()) {
        HistoryEntry e;
        QString at = rs.value(0);
        at.replace(QLatin1Char('-'), QLatin1Char('/')).replace(QLatin1Char('T'), QLatin1Char(' '));
        e.at = at.left(16);
        e.userId = rs.value(1);
        e.kind = rs.value(2);
        e.table = rs.value(3);
        QString changes = rs.value(4).trimmed();
        if (changes.endsWith(QLatin1Char(';')))
            changes.chop(1);
        e.changes = changes;
        out << e;
    }
    return out;
}

QString HistoryLine(const HistoryEntry &e)
{
    QString line = e.at.mid(5) + QLatin1Char(' ') + e.userId + QLatin1Char(' ') + e.kind;
    if (!e.table.isEmpty())
        line += QLatin1Char(' ') + e.table;
    return line + QStringLiteral(": ") + e.changes;
}

} // namespace rv::booking
