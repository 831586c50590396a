/*
 * Turns a connection given as text into a DbTarget, opens it, and writes it back as text. The text
 * is tried as a prefixed form, a libpq form, a suite string and last as a plain SQLite path, so
 * the order of the tests decides its meaning. A target that keeps its libpq text in "connection"
 * is written back from that, any other from its separate fields; code that changes the fields must
 * therefore clear "connection". PinServer narrows a connection with several servers to the first
 * that answers. Input that cannot be used is thrown as app::RvError.
 */
#include "rvsuite/target.h"

#include "app/error_trail.h"
#include "data/connection_string.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace rv::suite {
namespace {

// [[noreturn]] lets a function such as PinServer end in a refusal without returning a value.
[[noreturn]] void refuse(const QString &why)
{
    throw app::RvError(-1, why);
}

// Adds its own full stop after the reason, so the reason must come without one.
[[noreturn]] void refuseForm(const QString &why)
{
    refuse(why + QStringLiteral(". Accepted forms: ") + QString::fromLatin1(kConnectionForms) + QLatin1Char('.'));
}

// libpq keywords or a URI, read as RV reads them: kept whole, a keyword that cannot be passed on
// refused by name.
DbTarget FromPg(const QString &s)
{
    const data::DriverSpec mapped = data::MapPgConnInfo(s);
    if (!mapped.error.isEmpty())
        refuse(mapped.error);
    // The text is read twice: the mapping gives the separate fields and the error, this gives the
    // keyword list and the text without its password.
    const data::PgConnInfo info = data::ParsePgConnInfo(s);
    DbTarget t;
    t.driver = QStringLiteral("QPSQL");
    t.database = mapped.database;
    t.host = mapped.host;
    t.port = mapped.port;
    t.user = mapped.user;
    t.password = mapped.password;
    t.options = mapped.options;
    // The password lives only in t.password; TargetSpec puts it back when it writes the connection
    // out.
    t.connection = info.withoutPassword;
    // A libpq service entry can supply the database name, so a missing dbname is refused only when
    // no service is named.
    const bool service = std::any_of(info.keywords.cbegin(), info.keywords.cend(),
                                     [](const auto &kv) { return kv.first == QLatin1String("service"); });
    if (t.database.isEmpty() && !service)
        refuse(QStringLiteral("PostgreSQL connection without dbname"));
    return t;
}

const QRegularExpression &QtStyle()
{
    static const QRegularExpression re(QStringLiteral("^(sqlite|qsqlite|postgresql|postgres|qpsql):(.*)$"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

// A suite (ADO-style) string: no form of libpq's, and it names a provider or has ';'.
bool IsSuiteString(const QString &text)
{
    if (QtStyle().match(text).hasMatch() || data::ConnStringForm(text) != data::ConnForm::Suite)
        return false;
    // A plain file path has neither mark, so ParseTarget goes on to take it as a SQLite file.
    return text.contains(QLatin1String("Provider="), Qt::CaseInsensitive) || text.contains(QLatin1Char(';'));
}

// The suite's own connection strings go through the same mapping RV uses.
DbTarget FromAdo(const QString &s)
{
    const data::DriverSpec mapped = data::MapConnectionString(s);
    if (!mapped.error.isEmpty())
        refuse(mapped.error);
    if (mapped.driver != QLatin1String("QSQLITE") && mapped.driver != QLatin1String("QPSQL"))
        refuse(QStringLiteral("Only SQLite and PostgreSQL databases can be created from here; "
                              "the SQL Server script is tools/rvsuite/sql/sqlserver.sql"));
    if (mapped.database.isEmpty())
        refuse(QStringLiteral("The connection string names no database"));
    // "options" and "connection" stay empty, so this target is later written out from its fields.
    return DbTarget{mapped.driver, mapped.database, mapped.host, mapped.port, mapped.user, mapped.password, {}, {}};
}

} // namespace

// Each test relies on the earlier ones having failed. A port of -1 in the result means that none
// was given.
DbTarget ParseTarget(const QString &text)
{
    const QString connection = text.trimmed();
    if (connection.isEmpty())
        refuse(QStringLiteral("No connection given"));
    if (const auto m = QtStyle().match(connection); m.hasMatch()) {
        const QString kind = m.captured(1).toLower();
        const QString rest = m.captured(2).trimmed();
        if (!kind.contains(QLatin1String("sqlite")) && rest.startsWith(QLatin1String("//")))
            return FromPg(kind == QLatin1String("qpsql") ? QStringLiteral("postgresql:") + rest : connection);
        if (kind.contains(QLatin1String("sqlite"))) {
            if (rest.isEmpty())
                refuse(QStringLiteral("SQLite connection without a file"));
            return DbTarget{QStringLiteral("QSQLITE"), rest, {}, -1, {}, {}, {}, {}};
        }
        // Without "//" the prefix is dropped, so "qpsql:dbname=x" is read as "dbname=x".
        return FromPg(rest);
    }
    if (data::ConnStringForm(connection) != data::ConnForm::Suite)
        return FromPg(connection);
    if (IsSuiteString(connection))
        return FromAdo(connection);
    // Without this stop a mistyped connection string would be taken as the name of a SQLite file.
    if (connection.contains(QLatin1Char('=')))
        refuseForm(QStringLiteral("Unknown connection string"));
    return DbTarget{QStringLiteral("QSQLITE"), connection, {}, -1, {}, {}, {}, {}};
}

// The result includes the password, unlike that of SuiteConnectionString.
QString TargetSpec(const DbTarget &t)
{
    if (t.driver == QLatin1String("QSQLITE"))
        return QStringLiteral("sqlite:") + t.database;
    if (!t.connection.isEmpty())
        return data::AppendPassword(t.connection, t.password);
    auto quoted = [](QString v) {
        // Backslashes are doubled first; the other way round, those added before the quotes would
        // be doubled too. The value a'b becomes 'a\'b'.
        v.replace(QLatin1String("\\"), QLatin1String("\\\\")).replace(QLatin1String("'"), QLatin1String("\\'"));
        return QLatin1Char('\'') + v + QLatin1Char('\'');
    };
    QStringList parts{QStringLiteral("dbname=") + quoted(t.database)};
    if (!t.host.isEmpty())
        parts << QStringLiteral("host=") + quoted(t.host);
    if (t.port > 0)
        parts << QStringLiteral("port=%1").arg(t.port);
    if (!t.user.isEmpty())
        parts << QStringLiteral("user=") + quoted(t.user);
    if (!t.password.isEmpty())
        parts << QStringLiteral("password=") + quoted(t.password);
    return parts.join(QLatin1Char(' '));
}

void OpenTarget(const DbTarget &t, data::Connection &cn)
{
    try {
        cn.openDriver(t.driver, t.database, t.host, t.port, t.user, t.password, t.options);
    } catch (const app::RvError &e) {
        const data::PgFailure f = t.driver == QLatin1String("QPSQL") ? data::DescribePgFailure(e.description()) : data::PgFailure{};
        // Without a better explanation the original exception goes on unchanged; otherwise only
        // the words are replaced and the error number is kept.
        if (f.reason.isEmpty())
            throw;
        throw app::RvError(e.number(), f.reason);
    }
}

namespace {

// A list keyword of libpq's ("h1,h2", "5432,5433"), one entry per host; one value serves every host.
QStringList entries(const QString &list, qsizetype hosts)
{
    // "5432" for three hosts becomes three entries of "5432". Splitting an empty text still gives
    // one empty entry, which is repeated the same way. Lists of another length are left as they
    // are.
    QStringList out = list.split(QLatin1Char(','));
    if (out.size() == 1 && hosts > 1)
        out = QStringList(hosts, out.first());
    return out;
}

QString quotedLibpq(QString v)
{
    v.replace(QLatin1String("\\"), QLatin1String("\\\\")).replace(QLatin1String("'"), QLatin1String("\\'"));
    return QLatin1Char('\'') + v + QLatin1Char('\'');
}

} // namespace

bool InRecovery(data::Connection &cn)
{
    const QString v = cn.Open(QStringLiteral("SELECT pg_is_in_recovery()")).value(0);
    // Takes any of three spellings of a true boolean; everything else counts as not in recovery.
    return v == QLatin1String("true") || v == QLatin1String("t") || v == QLatin1String("1");
}

PinnedServer PinServer(const DbTarget &t, bool driverWords)
{
    // With driverWords set, a failure keeps the driver's own message instead of the reason
    // OpenTarget would put in its place.
    auto open = [driverWords](const DbTarget &one, data::Connection &cn) {
        if (driverWords)
            cn.openDriver(one.driver, one.database, one.host, one.port, one.user, one.password, one.options);
        else
            OpenTarget(one, cn);
    };
    // What SQLite and single-server targets return: the target unchanged and standby false,
    // without the server having been asked.
    PinnedServer out{t, {}, false};
    if (t.dialect() != SqlDialect::PostgreSQL) {
        out.where = t.database;
        return out;
    }
    // The ports (and host addresses) of a list live among the other keywords.
    QString ports = t.port > 0 ? QString::number(t.port) : QString();
    QString hostaddrs;
    QStringList rest;
    // Ports and addresses are taken out because they differ from server to server; the other
    // keywords are quoted again and passed to each attempt. A port found here replaces the one
    // from t.port.
    for (const auto &[key, value] : data::ParsePgConnInfo(t.options).keywords) {
        if (key == QLatin1String("port"))
            ports = value;
        else if (key == QLatin1String("hostaddr"))
            hostaddrs = value;
        else
            rest << key + QLatin1Char('=') + quotedLibpq(value);
    }
    // libpq counts the servers by host, or by hostaddr when that alone is a list.
    const qsizetype count = qMax(t.host.split(QLatin1Char(',')).size(), hostaddrs.split(QLatin1Char(',')).size());
    const QStringList hosts = entries(t.host, count);
    const QStringList addrs = hostaddrs.isEmpty() ? QStringList() : entries(hostaddrs, count);
    const QStringList portList = ports.isEmpty() ? QStringList() : entries(ports, count);
    // Fills in libpq's usual host and port for display only; the target itself is not changed.
    auto named = [](const QString &host, const QString &port) {
        const QString h = host.isEmpty() ? QStringLiteral("localhost") : host;
        return h + QLatin1Char(':') + (port.isEmpty() ? QStringLiteral("5432") : port);
    };
    // One server: nothing to choose, and nothing asked of it here.
    if (count < 2) {
        out.where = named(t.host, portList.value(0));
        return out;
    }
    QStringList answers;
    // Servers are tried in the order written, and the first that opens and answers the recovery
    // query wins.
    for (qsizetype i = 0; i < count; ++i) {
        DbTarget one = t;
        one.host = hosts.at(i);
        // Cleared first, so that an empty or non-numeric entry leaves the port unset instead of
        // keeping the old one.
        one.port = -1;
        QStringList options = rest;
        if (!portList.value(i).isEmpty()) {
            bool numeric = false;
            const int port = portList.value(i).toInt(&numeric);
            if (numeric)
                one.port = port;
        }
        if (!addrs.value(i).isEmpty())
            options << QStringLiteral("hostaddr=") + quotedLibpq(addrs.value(i));
        one.options = options.join(QLatin1Char(' '));
        // Written back from the pinned parts: the given text still names every host.
        one.connection.clear();
        const QString where = named(one.host.isEmpty() ? addrs.value(i) : one.host, portList.value(i));
        try {
            data::Connection cn;
            open(one, cn);
            // If InRecovery throws after this, the loop moves on: the next server that opens
            // overwrites these values, or the final refusal discards them.
            out.target = one;
            out.where = where;
            out.standby = InRecovery(cn);
            return out;
        } catch (const app::RvError &e) {
            // simplified() folds a driver message of several lines into one, so the answers can be
            // joined into a single sentence.
            answers << where + QStringLiteral(": ") + e.description().simplified();
        }
    }
    refuse(QStringLiteral("no server of the connection could be used (") + answers.join(QStringLiteral("; "))
           + QLatin1Char(')'));
}

namespace {

// A value of a suite string, quoted when the string's syntax would otherwise cut or trim it.
QString SuiteValue(const QString &v)
{
    // A leading quote or brace would be read as the start of a quoted value, and a ';' as the end
    // of the pair. The value a;b"c becomes "a;b""c".
    if (v.contains(QLatin1Char(';')) || v != v.trimmed() || v.startsWith(QLatin1Char('"'))
        || v.startsWith(QLatin1Char('\'')) || v.startsWith(QLatin1Char('{'))) {
        QString q = v;
        q.replace(QStringLiteral("\""), QStringLiteral("\"\""));
        return QLatin1Char('"') + q + QLatin1Char('"');
    }
    return v;
}

// Every password key of a suite string taken out, with the value it had.
QString WithoutPassword(const QString &cs, QString *password)
{
    // The string is rebuilt from its parsed pairs, so spacing and quoting may differ from the
    // input. With several password keys the last value wins; with none, *password is left alone.
    QString out;
    for (const auto &[key, value] : data::ParseConnString(cs)) {
        if (key.compare(QLatin1String("Password"), Qt::CaseInsensitive) == 0
            || key.compare(QLatin1String("PWD"), Qt::CaseInsensitive) == 0) {
            *password = value;
            continue;
        }
        out += key + QLatin1Char('=') + SuiteValue(value) + QLatin1Char(';');
    }
    return out;
}

} // namespace

// Leaves the password out in every form, so the caller has to keep it separately.
QString SuiteConnectionString(const DbTarget &t)
{
    // The path is made absolute, so that the string means the same file from any working
    // directory.
    if (t.driver == QLatin1String("QSQLITE"))
        return QStringLiteral("Provider=SQLite3;Data Source=")
               + SuiteValue(QDir::toNativeSeparators(QFileInfo(t.database).absoluteFilePath())) + QLatin1Char(';');
    if (!t.connection.isEmpty())
        return t.connection;
    // RV reads a PostgreSQL string only with a server named; libpq's own default is the local one.
    QString cs = QStringLiteral("Provider=PostgreSQL;Data Source=")
                 + SuiteValue(t.host.isEmpty() ? QStringLiteral("localhost") : t.host) + QLatin1Char(';');
    if (t.port > 0)
        cs += QStringLiteral("Port=%1;").arg(t.port);
    // For PostgreSQL the database name goes into Location, because Data Source already holds the
    // host; for SQLite, Data Source is the file.
    cs += QStringLiteral("Location=") + SuiteValue(t.database) + QLatin1Char(';');
    if (!t.user.isEmpty())
        cs += QStringLiteral("User ID=") + SuiteValue(t.user) + QLatin1Char(';');
    return cs;
}

// A suite string is checked and kept in its own form, so providers that ParseTarget refuses can
// still be accepted here. Other forms go through ParseTarget and are written anew. In both cases
// the password is returned apart from the connection, and an empty one counts as none.
StoredConnection ResolveStoredConnection(const QString &text)
{
    const QString connection = text.trimmed();
    StoredConnection out;
    if (IsSuiteString(connection)) {
        // Without a provider ADO hands the string to ODBC, which needs a data source or a driver.
        const auto pairs = data::ParseConnString(connection);
        if (data::ConnValue(pairs, QStringLiteral("Provider")).isEmpty()
            && data::ConnValue(pairs, QStringLiteral("DSN")).isEmpty()
            && data::ConnValue(pairs, QStringLiteral("Driver")).isEmpty())
            refuseForm(QStringLiteral("Unknown connection string"));
        // Used only to check the string; what is stored comes from the given text.
        const data::DriverSpec mapped = data::MapConnectionString(connection);
        // The mapping's message may end in a full stop, and refuseForm adds one itself.
        if (!mapped.error.isEmpty())
            refuseForm(mapped.error.endsWith(QLatin1Char('.')) ? mapped.error.chopped(1) : mapped.error);
        if (mapped.driver == QLatin1String("QPSQL") && mapped.database.isEmpty())
            refuseForm(QStringLiteral("The connection string names no database"));
        out.connection = WithoutPassword(connection, &out.password);
        out.hasPassword = !out.password.isEmpty();
        return out;
    }
    const DbTarget t = ParseTarget(connection);
    out.connection = SuiteConnectionString(t);
    out.password = t.password;
    out.hasPassword = !t.password.isEmpty();
    return out;
}

} // namespace rv::suite
