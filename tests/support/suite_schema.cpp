/*
 * Applies the suite schema in the dialect of the kind; anything but "pg" means SQLite.
 */
#include "support/suite_schema.h"

#include "rvsuite/schema.h"

namespace rv::test {

void CreateSuiteSchema(data::Connection &cn, const std::string &kind)
{
    suite::ApplySchema(cn, kind == "pg" ? suite::SqlDialect::PostgreSQL : suite::SqlDialect::SQLite);
}

} // namespace rv::test
