/*
 * Prints the tables booking::FreeTables returns, in its order, one tab-separated line each; no
 * free table prints nothing.
 */
#include "rvsuite/free_tables_cmd.h"

#include "booking/free_tables.h"

namespace rv::suite {

void PrintFreeTables(data::Connection &cn, const QString &date, const QString &term, std::ostream &out)
{
    for (const booking::FreeTable &t : booking::FreeTables(cn, date, term))
        out << t.tblName.toStdString() << "\t" << booking::SeatsText(t.seats).toStdString() << "\n";
}

} // namespace rv::suite
