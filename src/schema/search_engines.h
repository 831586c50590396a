#pragma once
#include <QString>

namespace rv::data { class Connection; }

// Inside the schema library: the search's objects of each engine.
namespace rv::schema::detail {

bool AddSQLiteSearch(data::Connection &cn);
bool AddPostgresSearch(data::Connection &cn);
bool AddSQLiteRemovedSearch(data::Connection &cn);
bool AddPostgresRemovedSearch(data::Connection &cn);
// The advisory lock key a PostgreSQL board holds while it builds or repairs the search's indexes.
inline constexpr long long kSearchRepairLock = 0x52560001;
// One line in the program log for an index object made or refused.
void LogSearchObject(const QString &name, bool done);

} // namespace rv::schema::detail
