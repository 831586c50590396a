#pragma once
#include <QString>

#include <optional>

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

} // namespace rv::data
