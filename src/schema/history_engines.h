#pragma once
#include <QStringList>

namespace rv::data { class Connection; }

// Inside the schema library: the history's objects of each engine, as the statements that make
// what is missing (and, with upgrade, bring an earlier version's up to date); `made` names them.
namespace rv::schema::detail {

QStringList SqliteHistoryRepairs(data::Connection &cn, bool tablePresent, bool upgrade, QStringList &made);
QStringList PgHistoryRepairs(data::Connection &cn, bool tablePresent, bool upgrade, QStringList &made);

} // namespace rv::schema::detail
