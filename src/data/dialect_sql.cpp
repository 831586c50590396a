#include "data/dialect_sql.h"

namespace rv::data::sql {
namespace {
bool bracketed(const Dialect &d) { return d.engine == Engine::SqlServer || d.engine == Engine::Access; }
bool limitStyle(const Dialect &d) { return d.engine == Engine::SQLite || d.engine == Engine::Postgres; }
} // namespace

QString Top(const Dialect &d, int n)
{
    return bracketed(d) || !limitStyle(d) ? QStringLiteral("Top %1 ").arg(n) : QString();
}

QString Limit(const Dialect &d, int n)
{
    return limitStyle(d) ? QStringLiteral(" LIMIT %1").arg(n) : QString();
}

QString Left(const Dialect &d, const QString &expr, int n)
{
    if (d.engine == Engine::SQLite)
        return QStringLiteral("substr(%1, 1, %2)").arg(expr).arg(n);
    return QStringLiteral("left(%1, %2)").arg(expr).arg(n);
}

QString Name(const Dialect &d, const QString &name)
{
    if (bracketed(d))
        return QLatin1Char('[') + name + QLatin1Char(']');
    const QString n = d.engine == Engine::Postgres ? name.toLower() : name;
    return QLatin1Char('"') + n + QLatin1Char('"');
}

QString NVarchar(const Dialect &d, int n)
{
    return d.engine == Engine::Postgres ? QStringLiteral("varchar(%1)").arg(n) : QStringLiteral("nvarchar(%1)").arg(n);
}

QString Identity(const Dialect &d)
{
    switch (d.engine) {
    case Engine::SQLite: return QStringLiteral("last_insert_rowid()");
    case Engine::Postgres: return QStringLiteral("lastval()");
    default: return QStringLiteral("@@IDENTITY");
    }
}

QString Now(const Dialect &d) { return d.nowSQL; }

QString Upper(const Dialect &, const QString &expr) { return QStringLiteral("upper(%1)").arg(expr); }

QString LockHint(const Dialect &d)
{
    return d.engine == Engine::SqlServer ? QStringLiteral(" WITH (UPDLOCK, HOLDLOCK)") : QString();
}

QString ForUpdate(const Dialect &d)
{
    return d.engine == Engine::Postgres || d.name == QLatin1String("ORACLE") ? QStringLiteral(" FOR UPDATE") : QString();
}

} // namespace rv::data::sql
