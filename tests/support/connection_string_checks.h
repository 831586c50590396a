#pragma once
#include <QString>

namespace rv::test {

// What must hold for any stored connection string and any password, in every form: RV reads a
// PostgreSQL string as libpq does; the password added to it is read back as that password and
// nothing else; the string as stored (less its password) and every masked form hold no trace of
// it. "" when all hold, else what failed. Shared by the fuzz target and the regression table.
QString CheckConnectionString(const QString &cs, const QString &password);

} // namespace rv::test
