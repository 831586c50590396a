#include "schema/search.h"

#include "data/connection.h"
#include "data/recordset.h"
#include "schema/search_engines.h"

#include <QHash>
#include <QStringList>

#include <algorithm>

namespace rv::schema {

namespace {

struct Index {
    const char *name;
    const char *table;
    const char *method; // "gin" or "btree"
    QString on;
    const char *where; // "" for the whole table
};

// The indexes by name, with whether each is usable: a CREATE INDEX CONCURRENTLY that was cut
// short (a crash, a cancelled start) leaves an index marked invalid, which answers no query but
// is still kept up to date by every write.
QHash<QString, bool> presentIndexes(data::Connection &cn)
{
    QHash<QString, bool> present;
    auto rs = cn.Open(
        QStringLiteral("Select c.relname, i.indisvalid From pg_index i Join pg_class c On c.oid = i.indexrelid "
                       "Where c.relname Like 'rv\\_%' And c.relnamespace = current_schema()::regnamespace"));
    for (; !rs.eof(); rs.moveNext())
        present.insert(rs.value(0), rs.value(1) == QLatin1String("true") || rs.value(1) == QLatin1String("t")
                                        || rs.value(1) == QLatin1String("1"));
    return present;
}

// The session's hold on the right to build the search's indexes, released when the repair ends
// (or with the session, should the board die mid-build).
class RepairTurn {
public:
    explicit RepairTurn(data::Connection &cn) : m_cn(cn)
    {
        try {
            const QString got =
                cn.Open(QStringLiteral("Select pg_try_advisory_lock(%1)").arg(detail::kSearchRepairLock)).value(0);
            m_held = got == QLatin1String("true") || got == QLatin1String("t") || got == QLatin1String("1");
        } catch (...) {
            m_held = false;
        }
    }
    ~RepairTurn()
    {
        if (!m_held)
            return;
        try {
            m_cn.Open(QStringLiteral("Select pg_advisory_unlock(%1)").arg(detail::kSearchRepairLock));
        } catch (...) {
            // A lost link ends the session, and the session's locks with it.
        }
    }
    RepairTurn(const RepairTurn &) = delete;
    RepairTurn &operator=(const RepairTurn &) = delete;
    bool held() const { return m_held; }

private:
    data::Connection &m_cn;
    bool m_held = false;
};

// Builds what is missing without locking the table against the suite's writes: CONCURRENTLY
// takes no lock that blocks an INSERT or UPDATE, at the price of running outside a transaction.
bool addIndexes(data::Connection &cn, const Index *begin, const Index *end, bool trigram)
{
    QHash<QString, bool> present;
    try {
        present = presentIndexes(cn);
    } catch (...) {
        return false;
    }
    const auto usable = [&](const Index &i) {
        const auto it = present.constFind(QString::fromLatin1(i.name));
        return it != present.constEnd() && *it;
    };
    if (std::all_of(begin, end, usable))
        return true;
    // An index another board is building CONCURRENTLY right now is also marked invalid: dropping
    // it would throw that build away and start it again. One board repairs at a time; the others
    // search by plain scans meanwhile and look again at their next start.
    RepairTurn turn(cn);
    if (!turn.held())
        return false;
    try {
        present = presentIndexes(cn); // what the board that held the turn before us left
    } catch (...) {
        return false;
    }
    bool extension = false, allDone = true;
    for (const Index *i = begin; i != end; ++i) {
        const QString name = QString::fromLatin1(i->name);
        const auto it = present.constFind(name);
        if (it != present.constEnd() && *it)
            continue;
        try {
            if (it != present.constEnd())
                cn.Execute(QStringLiteral("DROP INDEX CONCURRENTLY IF EXISTS ") + name);
            if (trigram && !extension && QLatin1String(i->method) == QLatin1String("gin"))
                cn.Execute(QStringLiteral("CREATE EXTENSION IF NOT EXISTS pg_trgm"));
            extension = extension || QLatin1String(i->method) == QLatin1String("gin");
            QString sql = QStringLiteral("CREATE INDEX CONCURRENTLY IF NOT EXISTS ") + name + QStringLiteral(" ON ")
                          + QLatin1String(i->table) + QStringLiteral(" USING ") + QLatin1String(i->method)
                          + QStringLiteral(" (") + i->on + QStringLiteral(")");
            if (*i->where)
                sql += QStringLiteral(" WHERE ") + QString::fromUtf8(i->where); // the no-show kind is not Latin-1
            cn.Execute(sql);
            detail::LogSearchObject(name, true);
        } catch (...) {
            // No right to add the extension or the index: the same queries run as plain scans.
            detail::LogSearchObject(name, false);
            allDone = false;
        }
    }
    return allDone;
}

} // namespace

QString PgRemovedTelDigits() { return QStringLiteral("regexp_replace(coalesce(tel,''), '[^0-9]', '', 'g')"); }

bool detail::AddPostgresSearch(data::Connection &cn)
{
    const Index indexes[] = {
        {"rv_tblbook_name_trgm", "tblbook", "gin", QStringLiteral("custname gin_trgm_ops"), ""},
        {"rv_tblbook_tel_trgm", "tblbook", "gin",
         QStringLiteral("(") + PgTelDigits() + QStringLiteral(") gin_trgm_ops"), ""},
        {"rv_tblbook_bookno_trgm", "tblbook", "gin", QStringLiteral("bookno gin_trgm_ops"), ""},
        // Partial, so that only the search (which asks for a booking number) can use it: the
        // board's own reads of a date and period keep the plan, and the row order, they had.
        {"rv_tblbook_search_order", "tblbook", "btree", QStringLiteral("opdate, bookterm, bookno"),
         "bookno IS NOT NULL"},
    };
    return addIndexes(cn, std::begin(indexes), std::end(indexes), true);
}

bool detail::AddPostgresRemovedSearch(data::Connection &cn)
{
    // The removed rows are the cancelled bookings the search finds with 含已取消; the partial
    // indexes hold only them.
    const Index indexes[] = {
        {"rv_bookhist_removed_name_trgm", "rv_bookhist", "gin", QStringLiteral("custname gin_trgm_ops"), "op = 'D'"},
        {"rv_bookhist_removed_tel_trgm", "rv_bookhist", "gin",
         QStringLiteral("(") + PgRemovedTelDigits() + QStringLiteral(") gin_trgm_ops"), "op = 'D'"},
        {"rv_bookhist_removed_bookno_trgm", "rv_bookhist", "gin", QStringLiteral("bookno gin_trgm_ops"), "op = 'D'"},
        {"rv_bookhist_removed_date", "rv_bookhist", "btree", QStringLiteral("opdate"), "op = 'D'"},
        // Not the search's: the board counts its period's no-shows after each refresh, which
        // without it reads the whole history. Only the no-shows' rows are in it.
        {"rv_bookhist_noshow", "rv_bookhist", "btree", QStringLiteral("opdate, bookterm, bookno"), "kind = '未到'"},
    };
    return addIndexes(cn, std::begin(indexes), std::end(indexes), true);
}

} // namespace rv::schema
