/*
 * Decides from the menu database whether the handed-over user may run a program, and fills the
 * action flags in DV(). ReadRights takes both statements from RightsSQL and runs them in order,
 * the user's row first and then the group's row for the program, stopping with a message at the
 * first check that fails. MenuConnectionString only builds a string and needs the values InitGCNT
 * leaves in DV().
 */
#include "data/rights.h"
#include "app/error_trail.h"
#include "app/shared_values.h"
#include "app/text_helpers.h"
#include "data/connection.h"
#include "data/connection_string.h"
#include "data/message_catalogue.h"
#include "data/suite_connection.h"

namespace rv::data {

QStringList RightsSQL(const QString &progID, const QString &userID, const QString &grpID, const QString &apID)
{
    return {QStringLiteral("Select * from ID_User ") + QStringLiteral(" Where UserID = ") + app::SQLStr(userID),
            QStringLiteral("Select * from ID_Right ") + QStringLiteral(" Where GrpID = ") + app::SQLStr(grpID)
                + QStringLiteral(" And APID = ") + app::SQLStr(apID) + QStringLiteral(" And ProgID = ")
                + app::SQLStr(progID).toUpper()};
}

bool ReadRights(Connection &menu, const QString &progID, QString &message)
{
    // The group and application ID must be in DV() by now; an early return leaves the action flags
    // there as they were.
    auto &d = DV();
    const QStringList reads = RightsSQL(progID, app::G().gsUserID, d.gsGrpID, d.gsAPID);
    const Recordset user = menu.Open(reads.at(0));
    if (user.eof()) {
        message = LocalMsg(QStringLiteral("ErrorNoUserRec"));
        return false;
    }
    const QString storedGroup = user.value(QStringLiteral("GrpID")).trimmed();
    // A user without a stored group skips this check. Case and outer spaces do not count: a stored
    // "adm " matches a handed-over "ADM".
    if (!storedGroup.isEmpty() && storedGroup.compare(d.gsGrpID.trimmed(), Qt::CaseInsensitive) != 0) {
        message = QString::fromUtf8(kGroupMismatchMessage);
        app::WriteErr(QStringLiteral("SetRight"),
                      {-1, QStringLiteral("The hand-over names group %1 for user %2, whose group is %3; refused")
                               .arg(d.gsGrpID, app::G().gsUserID, storedGroup)});
        return false;
    }
    const Recordset rs = menu.Open(reads.at(1));
    if (rs.eof()) {
        message = LocalMsg(QStringLiteral("ErrorNoRightRec"));
        return false;
    }
    // NULL reads as "", so a row without a value here lets the program run.
    if (rs.value(QStringLiteral("RFlag")) == QLatin1String("N")) {
        message = LocalMsg(QStringLiteral("ErrorNoRunRight"));
        return false;
    }
    d.gsAFlag = rs.value(QStringLiteral("AFlag"));
    d.gsDFlag = rs.value(QStringLiteral("DFlag"));
    d.gsUFlag = rs.value(QStringLiteral("UFlag"));
    d.gsQFlag = rs.value(QStringLiteral("QFlag"));
    d.gsPFlag = rs.value(QStringLiteral("PFlag"));
    return true;
}

QString MenuConnectionString(const QString &menuCnt)
{
    const auto &d = DV();
    // The order of the tests does not matter, but all three must pass, or the stored password
    // would go to a login it does not belong to.
    if (d.gsDBPwd.isEmpty() || !MapConnectionString(menuCnt).password.isEmpty()
        || !SameDatabaseAndUser(menuCnt, d.gsGCNT))
        return menuCnt;
    return AppendPassword(menuCnt, d.gsDBPwd);
}

} // namespace rv::data
