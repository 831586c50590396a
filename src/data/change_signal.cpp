/*
 * Supplies the PostgreSQL statements that make table changes send notices; nothing is executed
 * here. The function must be created before the triggers, because CREATE TRIGGER refuses a
 * function that does not exist.
 */
#include "data/change_signal.h"

namespace rv::data {

QString ChangeSignalFunction()
{
    // An UPDATE sends both the new and the old row's date and period, so a booking moved from
    // 2024/05/01 to 2024/05/02 reaches boards on either day. Without coalesce, one null column
    // would make the whole concatenated payload null.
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
    // PostgreSQL allows TRUNCATE triggers only per statement, so tblbook needs a second trigger
    // beside its row-level one; tblinfo, announced by name alone, manages with one.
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

} // namespace rv::data
