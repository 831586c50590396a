#include "schema/history.h"
#include "schema/history_engines.h"
#include "data/connection.h"
#include "data/recordset.h"

namespace rv::schema {

namespace {

using Field = HistoryField;
const auto kFields = HistoryFields();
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

} // namespace

// The same on PostgreSQL: the table, its text columns, the function and its trigger.
QStringList detail::PgHistoryRepairs(data::Connection &cn, bool tablePresent, bool upgrade, QStringList &made)
{
    QStringList statements;
    if (!tablePresent) {
        statements << pgTable();
        made << QStringLiteral("rv_bookhist");
    } else if (upgrade) {
        if (!HistoryHasColumn(cn, QStringLiteral("Station")))
            statements << QStringLiteral("ALTER TABLE rv_bookhist ADD station varchar NULL");
        if (!HistoryHasColumn(cn, QStringLiteral("op")))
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

} // namespace rv::schema
