#pragma once
#include <QString>
#include <QStringList>

namespace rv::data {

class Connection;
// Reads the menu database for the user handed over by the menu program: the user (G().gsUserID)
// must exist, and the group (DV().gsGrpID) must have a row for the program that lets it run; the
// row's action flags go into DV(). False with the catalogue's message when not. When ID_User names
// a group for the user, the handed-over group must be that one: a hand-over edited to claim another
// group's rights is refused (kGroupMismatchMessage) and logged. SetRight (widgets/form_rights.h)
// is the whole check, hand-over and buttons included.
bool ReadRights(Connection &menu, const QString &progID, QString &message);
// The two reads of ReadRights for the user and group of the hand-over (for reading them ahead).
QStringList RightsSQL(const QString &progID, const QString &userID, const QString &grpID, const QString &apID);
inline constexpr const char *kGroupMismatchMessage = "使用者的群組與登入資料不符, 請由主選單重新登入!";

// The menu connection as RV opens it: the menu program hands it over without a password, so when
// it reaches the same database as the same user as the workstation's own connection (DV().gsGCNT),
// the workstation's stored password is added; any other string is used as it stands.
QString MenuConnectionString(const QString &menuCnt);

} // namespace rv::data
