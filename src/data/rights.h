#pragma once
#include <QString>

#include <optional>

class QWidget;

namespace rv::data {

// Opens the message catalogue (settings key "IDMSG", default "IDMSG.MDB", in the program folder
// or the folder given). The catalogue is an SQLite file with table Msg(MsgID, MsgText), or an
// Access file where an Access ODBC driver exists. A missing file is reported in a box; false.
bool InitMsgDB(const QString &folder = QString());
void CloseMsgDB();

// The catalogue text of an ID with "%%1".."%%3" replaced by the arguments given (a later one
// only when all earlier ones are given); the ID itself when it is not in the catalogue, and ""
// when the catalogue cannot be read (logged silently).
QString LocalMsg(const QString &id, const std::optional<QString> &p1 = std::nullopt,
                 const std::optional<QString> &p2 = std::nullopt, const std::optional<QString> &p3 = std::nullopt);
QString IDMSG(const QString &id, const std::optional<QString> &p1 = std::nullopt,
              const std::optional<QString> &p2 = std::nullopt, const std::optional<QString> &p3 = std::nullopt);

// Whether the user handed over by the menu program may run the program; hides the buttons of
// the form (by objectName) for the actions the user's group may not perform. The hand-over
// settings are cleared before the menu database is tried, so they serve one start only.
bool SetRight(const QString &progID, QString &message, QWidget *form);

class Connection;
// The part of SetRight that reads the menu database: the user (G().gsUserID) must exist, and
// the group (DV().gsGrpID) must have a row for the program that lets it run; the row's action
// flags go into DV(). False with the catalogue's message when not. When ID_User names a group for
// the user, the handed-over group must be that one: a hand-over edited to claim another group's
// rights is refused (kGroupMismatchMessage) and logged.
bool ReadRights(Connection &menu, const QString &progID, QString &message);
inline constexpr const char *kGroupMismatchMessage = "使用者的群組與登入資料不符, 請由主選單重新登入!";

// The menu connection as RV opens it: the menu program hands it over without a password, so when
// it reaches the same database as the same user as the workstation's own connection (DV().gsGCNT),
// the workstation's stored password is added; any other string is used as it stands.
QString MenuConnectionString(const QString &menuCnt);

} // namespace rv::data
