#pragma once
#include "data/connection.h"

#include <QString>

#include <ostream>

namespace rv::suite {

inline constexpr const char *kFreeTablesUsage =
    "  rvsuite free-tables <root | connection> <date> <period code> [--password-stdin]\n"
    "      prints the tables free in that date (YYYY/MM/DD) and meal period, one line each with\n"
    "      its seats, in the board's order: what 換桌's pick list offers a host. It only reads.\n";

// Writes the free tables of date and term on the open connection to out, "name<TAB>seats".
void PrintFreeTables(data::Connection &cn, const QString &date, const QString &term, std::ostream &out);

} // namespace rv::suite
