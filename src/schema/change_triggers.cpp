/*
 * Makes PostgreSQL announce booking, waitlist and table changes on the channel rv_board. A single
 * trigger function serves several triggers and builds its message from the table name and trigger
 * level. AddChangeSignal() reads which triggers exist and creates the others, the function first
 * because CREATE TRIGGER needs it; failures end as a log line or a false result, not as an
 * exception.
 */
#include "schema/change_triggers.h"
#include "app/logs.h"
#include "data/connection.h"
#include "data/recordset.h"

namespace rv::schema {

QString ChangeSignalFunction()
{
    // An updated booking sends both its new and its old place, so when it moves from lunch to
    // dinner the boards of both periods hear of it. Without coalesce a single null field would
    // make the whole message null. TRUNCATE fires at statement level, has no row to read and so
    // sends the bare table name.
    return QStringLiteral(R"(CREATE OR REPLACE FUNCTION rv_board_notify() RETURNS trigger
LANGUAGE plpgsql
AS $$
BEGIN
    IF TG_LEVEL = 'ROW' AND TG_TABLE_NAME = 'tblbook' THEN
        IF TG_OP <> 'DELETE' THEN
            PERFORM pg_notify('rv_board', 'TblBook|' || coalesce(to_char(NEW.opdate, 'YYYY/MM/DD'), '')
                                          || '|' || coalesce(NEW.bookterm, ''));
        END IF;
        IF TG_OP <> 'INSERT' THEN
            PERFORM pg_notify('rv_board', 'TblBook|' || coalesce(to_char(OLD.opdate, 'YYYY/MM/DD'), '')
                                          || '|' || coalesce(OLD.bookterm, ''));
        END IF;
    ELSIF TG_LEVEL = 'ROW' AND TG_TABLE_NAME = 'rv_waitlist' THEN
        IF TG_OP = 'DELETE' THEN
            PERFORM pg_notify('rv_board', 'rv_waitlist|' || coalesce(OLD.opdate, '') || '|' || coalesce(OLD.bookterm, ''));
        ELSE
            PERFORM pg_notify('rv_board', 'rv_waitlist|' || coalesce(NEW.opdate, '') || '|' || coalesce(NEW.bookterm, ''));
        END IF;
    ELSIF TG_TABLE_NAME = 'tblbook' THEN
        PERFORM pg_notify('rv_board', 'TblBook');
    ELSE
        PERFORM pg_notify('rv_board', 'TblInfo');
    END IF;
    RETURN NULL;
END;
$$)");
}

const std::vector<ChangeSignalTrigger> &ChangeSignalTriggers()
{
    // Each name must equal the one inside its statement and fit the rv_…_notify pattern searched
    // below, or the trigger would count as missing at each start. TRUNCATE has its own entry
    // because PostgreSQL allows it no row-level trigger.
    static const std::vector<ChangeSignalTrigger> triggers = {
        {QStringLiteral("rv_tblbook_notify"),
         QStringLiteral("CREATE TRIGGER rv_tblbook_notify AFTER INSERT OR UPDATE OR DELETE ON tblbook "
                        "FOR EACH ROW EXECUTE PROCEDURE rv_board_notify()")},
        {QStringLiteral("rv_tblbook_truncate_notify"),
         QStringLiteral("CREATE TRIGGER rv_tblbook_truncate_notify AFTER TRUNCATE ON tblbook "
                        "FOR EACH STATEMENT EXECUTE PROCEDURE rv_board_notify()")},
        {QStringLiteral("rv_tblinfo_notify"),
         QStringLiteral("CREATE TRIGGER rv_tblinfo_notify AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON tblinfo "
                        "FOR EACH STATEMENT EXECUTE PROCEDURE rv_board_notify()")},
    };
    return triggers;
}

// Databases made before the board listened for changes get the triggers here; a login without
// the right to create them leaves the board on its 30-second check.
bool AddChangeSignal(data::Connection &cn, bool upgrade)
{
    if (!cn.dialect().isPostgres())
        return true;
    QStringList present;
    try {
        // The underscores are escaped because LIKE treats a bare one as any character. The schema
        // condition keeps a trigger of the same name in another schema from counting as present.
        auto rs = cn.Open(QStringLiteral("Select t.tgname From pg_trigger t Join pg_class c On c.oid = t.tgrelid "
                                         "Where t.tgname like 'rv\\_%\\_notify' And c.relnamespace = current_schema()::regnamespace"));
        for (; !rs.eof(); rs.moveNext())
            present << rs.value(0);
    } catch (...) {
        return false;
    }
    bool functionDone = false, allDone = true;
    // An earlier version's function announces fewer tables: replaced once.
    if (upgrade) {
        try {
            cn.Execute(ChangeSignalFunction());
            functionDone = true;
        } catch (...) {
            app::WriteLog(QStringLiteral("更新資料庫:無法新增觸發程序(rv_board_notify)"));
            allDone = false;
        }
    }
    for (const auto &t : ChangeSignalTriggers()) {
        const QString &name = t.name;
        if (present.contains(name))
            continue;
        try {
            // The function is sent once for however many triggers are missing. The flag is set
            // only after success, so a failed attempt is repeated for the next missing trigger.
            if (!functionDone)
                cn.Execute(ChangeSignalFunction());
            functionDone = true;
            cn.Execute(t.create);
            app::WriteLog(QStringLiteral("更新資料庫:新增觸發程序(") + name + QStringLiteral(")"));
        } catch (...) {
            app::WriteLog(QStringLiteral("更新資料庫:無法新增觸發程序(") + name + QStringLiteral(")"));
            allDone = false;
        }
    }
    return allDone;
}

} // namespace rv::schema
