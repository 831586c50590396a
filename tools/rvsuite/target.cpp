#include "rvsuite/target.h"

#include "app/error_trail.h"
#include "data/connection_string.h"

#include <QHash>
#include <QRegularExpression>

namespace rv::suite {
namespace {

[[noreturn]] void refuse(const QString &why)
{
    throw app::RvError(-1, why);
}

// "key=value key='value with blanks'" as libpq reads it.
QHash<QString, QString> LibpqKeywords(const QString &s)
{
    QHash<QString, QString> out;
    static const QRegularExpression kv(
        QStringLiteral("([A-Za-z_]+)\\s*=\\s*(?:'((?:[^'\\\\]|\\\\.)*)'|(\\S*))"));
    auto it = kv.globalMatch(s);
    while (it.hasNext()) {
        const auto m = it.next();
        QString v = m.capturedStart(2) >= 0 ? m.captured(2) : m.captured(3);
        v.replace(QStringLiteral("\\'"), QStringLiteral("'")).replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
        out.insert(m.captured(1).toLower(), v);
    }
    return out;
}

DbTarget FromLibpq(const QString &s)
{
    const auto k = LibpqKeywords(s);
    DbTarget t;
    t.driver = QStringLiteral("QPSQL");
    t.database = k.value(QStringLiteral("dbname"));
    t.host = k.value(QStringLiteral("host"));
    t.port = k.value(QStringLiteral("port")).toInt();
    if (t.port <= 0)
        t.port = -1;
    t.user = k.value(QStringLiteral("user"));
    t.password = k.value(QStringLiteral("password"));
    if (t.database.isEmpty())
        refuse(QStringLiteral("PostgreSQL connection without dbname"));
    return t;
}

// The suite's own connection strings go through the same mapping RV uses.
DbTarget FromAdo(const QString &s)
{
    const data::DriverSpec spec = data::MapConnectionString(s);
    if (!spec.error.isEmpty())
        refuse(spec.error);
    if (spec.driver != QLatin1String("QSQLITE") && spec.driver != QLatin1String("QPSQL"))
        refuse(QStringLiteral("Only SQLite and PostgreSQL databases can be created from here; "
                              "the SQL Server script is tools/rvsuite/sql/sqlserver.sql"));
    if (spec.database.isEmpty())
        refuse(QStringLiteral("The connection string names no database"));
    return DbTarget{spec.driver, spec.database, spec.host, spec.port, spec.user, spec.password};
}

} // namespace

DbTarget ParseTarget(const QString &specIn)
{
    const QString spec = specIn.trimmed();
    if (spec.isEmpty())
        refuse(QStringLiteral("No connection given"));
    static const QRegularExpression qtStyle(QStringLiteral("^(sqlite|qsqlite|postgresql|postgres|qpsql):(.*)$"),
                                            QRegularExpression::CaseInsensitiveOption);
    if (const auto m = qtStyle.match(spec); m.hasMatch()) {
        const QString kind = m.captured(1).toLower();
        const QString rest = m.captured(2).trimmed();
        if (kind.contains(QLatin1String("sqlite"))) {
            if (rest.isEmpty())
                refuse(QStringLiteral("SQLite connection without a file"));
            return DbTarget{QStringLiteral("QSQLITE"), rest, {}, -1, {}, {}};
        }
        return FromLibpq(rest);
    }
    if (spec.contains(QLatin1String("Provider="), Qt::CaseInsensitive) || spec.contains(QLatin1Char(';')))
        return FromAdo(spec);
    static const QRegularExpression libpq(QStringLiteral("^\\s*(host|dbname|port|user)\\s*="),
                                          QRegularExpression::CaseInsensitiveOption);
    if (libpq.match(spec).hasMatch())
        return FromLibpq(spec);
    if (spec.contains(QLatin1Char('=')))
        refuse(QStringLiteral("Unknown connection string"));
    return DbTarget{QStringLiteral("QSQLITE"), spec, {}, -1, {}, {}};
}

void OpenTarget(const DbTarget &t, data::Connection &cn)
{
    cn.openDriver(t.driver, t.database, t.host, t.port, t.user, t.password);
}

} // namespace rv::suite
