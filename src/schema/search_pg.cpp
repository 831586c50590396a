#include "schema/search.h"
#include "schema/search_engines.h"
#include "data/connection.h"
#include "data/recordset.h"

#include <QStringList>

namespace rv::schema {

bool detail::AddPostgresSearch(data::Connection &cn)
{
    struct Index { const char *name; QString on; };
    const Index indexes[] = {
        {"rv_tblbook_name_trgm", QStringLiteral("custname gin_trgm_ops")},
        {"rv_tblbook_tel_trgm", QStringLiteral("(") + PgTelDigits() + QStringLiteral(") gin_trgm_ops")},
        {"rv_tblbook_bookno_trgm", QStringLiteral("bookno gin_trgm_ops")},
    };
    QStringList present;
    try {
        auto rs = cn.Open(QStringLiteral("Select indexname From pg_indexes Where indexname like 'rv\\_tblbook\\_%\\_trgm'"));
        for (; !rs.eof(); rs.moveNext())
            present << rs.value(0);
    } catch (...) {
        return false;
    }
    bool extension = false, allDone = true;
    for (const Index &i : indexes) {
        const QString name = QString::fromLatin1(i.name);
        if (present.contains(name))
            continue;
        try {
            if (!extension)
                cn.Execute(QStringLiteral("CREATE EXTENSION IF NOT EXISTS pg_trgm"));
            extension = true;
            cn.Execute(QStringLiteral("CREATE INDEX ") + name + QStringLiteral(" ON tblbook USING gin (") + i.on
                       + QStringLiteral(")"));
            LogSearchObject(name, true);
        } catch (...) {
            // No right to add the extension or the index: the same queries run as plain scans.
            LogSearchObject(name, false);
            allDone = false;
        }
    }
    return allDone;
}

} // namespace rv::schema
