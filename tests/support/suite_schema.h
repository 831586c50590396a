#pragma once
#include "data/connection.h"

#include <string>

namespace rv::test {

// Creates every suite table (and, on PostgreSQL, the numbering function) on a test database of
// the given kind ("sqlite" or "pg", as DatabaseKinds() names them).
void CreateSuiteSchema(data::Connection &cn, const std::string &kind);

} // namespace rv::test
