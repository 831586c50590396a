#include "data/connection_string.h"

#include <QFileInfo>
#include "app/error_trail.h"
#include "platform/codepage.h"
#include "platform/settings_store.h"

#include <QFile>
#include <QRegularExpression>
#include <QSettings>

namespace rv::data {
namespace {

const QString kDataApp = QStringLiteral("RV");
const QString kDataSection = QStringLiteral("Data");

bool hasKey(const QList<QPair<QString, QString>> &pairs, const QString &key)
{
    for (const auto &p : pairs)
        if (p.first.compare(key, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString firstOf(const QList<QPair<QString, QString>> &pairs, std::initializer_list<const char *> keys)
{
    for (const char *k : keys) {
        const QString v = ConnValue(pairs, QLatin1String(k));
        if (!v.isEmpty())
            return v;
    }
    return {};
}

// An ODBC attribute value, braced when it holds characters the ODBC syntax reserves.
QString odbcValue(const QString &v)
{
    if (v.contains(QLatin1Char(';')) || v.contains(QLatin1Char('{')) || v.contains(QLatin1Char('}'))
        || v != v.trimmed()) {
        QString s = v;
        s.replace(QStringLiteral("}"), QStringLiteral("}}"));
        return QLatin1Char('{') + s + QLatin1Char('}');
    }
    return v;
}

void addOdbc(QString &out, const QString &key, const QString &value)
{
    out += key + QLatin1Char('=') + odbcValue(value) + QLatin1Char(';');
}

// Host "server,port" or "server\instance" as SQL Server writes it: passed on unchanged.
DriverSpec sqlServer(const QList<QPair<QString, QString>> &pairs, DriverSpec s)
{
    s.engine = Engine::SqlServer;
    s.driver = QStringLiteral("QODBC");
    QString odbc;
    addOdbc(odbc, QStringLiteral("DRIVER"), SqlServerOdbcDriver());
    addOdbc(odbc, QStringLiteral("SERVER"), firstOf(pairs, {"Data Source", "Server", "Address", "Addr"}));
    const QString db = firstOf(pairs, {"Initial Catalog", "Database"});
    if (!db.isEmpty())
        addOdbc(odbc, QStringLiteral("DATABASE"), db);
    const QString integrated = firstOf(pairs, {"Integrated Security", "Trusted_Connection"});
    if (integrated.compare(QLatin1String("SSPI"), Qt::CaseInsensitive) == 0
        || integrated.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
        || integrated.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0) {
        odbc += QStringLiteral("Trusted_Connection=yes;");
    } else {
        addOdbc(odbc, QStringLiteral("UID"), firstOf(pairs, {"User ID", "UID"}));
        addOdbc(odbc, QStringLiteral("PWD"), firstOf(pairs, {"Password", "PWD"}));
    }
    s.database = odbc;
    s.options = QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=9");
    return s;
}

// MSDASQL: everything but the provider goes to the ODBC driver manager; ADO's own names for
// the user and the password become the ODBC ones.
DriverSpec odbcPassThrough(const QList<QPair<QString, QString>> &pairs, DriverSpec s)
{
    s.engine = Engine::Odbc;
    s.driver = QStringLiteral("QODBC");
    QString odbc;
    for (const auto &p : pairs) {
        const QString k = p.first;
        if (k.compare(QLatin1String("Provider"), Qt::CaseInsensitive) == 0)
            continue;
        if (k.compare(QLatin1String("Password"), Qt::CaseInsensitive) == 0)
            addOdbc(odbc, QStringLiteral("PWD"), p.second);
        else if (k.compare(QLatin1String("User ID"), Qt::CaseInsensitive) == 0)
            addOdbc(odbc, QStringLiteral("UID"), p.second);
        else if (k.compare(QLatin1String("Data Source"), Qt::CaseInsensitive) == 0 && !hasKey(pairs, QStringLiteral("DSN")))
            addOdbc(odbc, QStringLiteral("DSN"), p.second);
        else
            addOdbc(odbc, k, p.second);
    }
    s.database = odbc;
    s.options = QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=9");
    return s;
}

DriverSpec postgres(const QList<QPair<QString, QString>> &pairs, DriverSpec s)
{
    s.engine = Engine::Postgres;
    s.driver = QStringLiteral("QPSQL");
    s.host = firstOf(pairs, {"Data Source", "Server", "Host"});
    const QString port = firstOf(pairs, {"Port"});
    if (!port.isEmpty())
        s.port = port.toInt();
    s.database = firstOf(pairs, {"Initial Catalog", "Database", "Location"});
    s.user = firstOf(pairs, {"User ID", "UID", "User"});
    s.password = firstOf(pairs, {"Password", "PWD"});
    return s;
}

DriverSpec sqlite(const QList<QPair<QString, QString>> &pairs, DriverSpec s)
{
    s.engine = Engine::SQLite;
    s.driver = QStringLiteral("QSQLITE");
    s.database = firstOf(pairs, {"Data Source", "Database"});
    if (s.database.isEmpty())
        s.error = QStringLiteral("The connection string names no SQLite database file (Data Source).");
    return s;
}

DriverSpec access(const QList<QPair<QString, QString>> &pairs, DriverSpec s)
{
    s.engine = Engine::Access;
    s.driver = QStringLiteral("QODBC");
    const QString drv = AccessOdbcDriver();
    if (drv.isEmpty()) {
        s.error = QStringLiteral("No ODBC driver for Access databases is installed on this workstation; "
                                 "the Jet provider cannot be used here.");
        return s;
    }
    QString odbc;
    addOdbc(odbc, QStringLiteral("DRIVER"), drv);
    addOdbc(odbc, QStringLiteral("DBQ"), firstOf(pairs, {"Data Source"}));
    const QString pwd = firstOf(pairs, {"Jet OLEDB:Database Password", "Password"});
    if (!pwd.isEmpty())
        addOdbc(odbc, QStringLiteral("PWD"), pwd);
    s.database = odbc;
    return s;
}

int ansiCode(QChar ch)
{
    const QByteArray b = platform::CodePage::fromUnicode(QString(ch));
    if (b.size() == 1)
        return static_cast<unsigned char>(b.at(0));
    if (b.size() == 2)
        return (static_cast<unsigned char>(b.at(0)) << 8) | static_cast<unsigned char>(b.at(1));
    return '?';
}

QString fromAnsiCode(int code)
{
    if (code < 0x80)
        return QString(QChar(code));
    QByteArray b;
    if (code > 0xFF)
        b.append(static_cast<char>((code >> 8) & 0xFF));
    b.append(static_cast<char>(code & 0xFF));
    return platform::CodePage::toUnicode(b);
}

} // namespace

QList<QPair<QString, QString>> ParseConnString(const QString &cs)
{
    QList<QPair<QString, QString>> out;
    qsizetype i = 0;
    const qsizetype n = cs.size();
    while (i < n) {
        const qsizetype eq = cs.indexOf(QLatin1Char('='), i);
        const qsizetype semi = cs.indexOf(QLatin1Char(';'), i);
        if (eq < 0 || (semi >= 0 && semi < eq)) {
            // A part without '=' carries no value: skip it.
            i = semi < 0 ? n : semi + 1;
            continue;
        }
        const QString key = cs.mid(i, eq - i).trimmed();
        qsizetype j = eq + 1;
        while (j < n && cs.at(j) == QLatin1Char(' '))
            ++j;
        QString value;
        const QChar open = j < n ? cs.at(j) : QChar();
        if (open == QLatin1Char('"') || open == QLatin1Char('\'') || open == QLatin1Char('{')) {
            const QChar close = open == QLatin1Char('{') ? QLatin1Char('}') : open;
            ++j;
            while (j < n) {
                if (cs.at(j) == close) {
                    if (j + 1 < n && cs.at(j + 1) == close) {   // doubled: a literal quote
                        value += close;
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                value += cs.at(j++);
            }
            const qsizetype end = cs.indexOf(QLatin1Char(';'), j);
            i = end < 0 ? n : end + 1;
        } else {
            const qsizetype end = cs.indexOf(QLatin1Char(';'), j);
            value = cs.mid(j, (end < 0 ? n : end) - j).trimmed();
            i = end < 0 ? n : end + 1;
        }
        if (!key.isEmpty())
            out.append({key, value});
    }
    return out;
}

QString ConnValue(const QList<QPair<QString, QString>> &pairs, const QString &key)
{
    QString v;
    for (const auto &p : pairs)
        if (p.first.compare(key, Qt::CaseInsensitive) == 0)
            v = p.second;
    return v;
}

DriverSpec MapConnectionString(const QString &cs)
{
    const auto pairs = ParseConnString(cs);
    DriverSpec s;
    s.provider = ConnValue(pairs, QStringLiteral("Provider"));
    if (s.provider.isEmpty())
        s.provider = QStringLiteral("MSDASQL");   // ADO's provider when the string names none
    const QString prov = s.provider.toUpper();

    // The same order as the dialect detection: a string that names PostgreSQL or SQLite3 is
    // taken as such whatever the provider, unless it only names an ODBC data source.
    const bool namesPg = cs.contains(QLatin1String("PostgreSQL"), Qt::CaseInsensitive);
    const bool hasServer = !firstOf(pairs, {"Data Source", "Server", "Host"}).isEmpty();
    if (namesPg && hasServer)
        return postgres(pairs, s);
    if (cs.contains(QLatin1String("SQLite3"), Qt::CaseInsensitive))
        return sqlite(pairs, s);
    if (prov.startsWith(QLatin1String("SQLOLEDB")) || prov.startsWith(QLatin1String("SQLNCLI"))
        || prov.startsWith(QLatin1String("MSOLEDBSQL")))
        return sqlServer(pairs, s);
    if (prov.contains(QLatin1String(".JET.")) || prov.startsWith(QLatin1String("MICROSOFT.ACE.")))
        return access(pairs, s);
    if (prov.startsWith(QLatin1String("MSDASQL")))
        return odbcPassThrough(pairs, s);
    s.error = QStringLiteral("The provider \"%1\" is not supported on this workstation.").arg(s.provider);
    return s;
}

QString MaskPassword(const QString &cs)
{
    static const QRegularExpression re(
        QStringLiteral("((?:^|;)\\s*(?:Jet OLEDB:Database Password|Password|PWD)\\s*=)\\s*(\"(?:[^\"]|\"\")*\"|'(?:[^']|'')*'|\\{(?:[^}]|\\}\\})*\\}|[^;]*)"),
        QRegularExpression::CaseInsensitiveOption);
    QString out = cs;
    out.replace(re, QStringLiteral("\\1***"));
    return out;
}

bool SameDatabaseAndUser(const QString &a, const QString &b)
{
    const DriverSpec x = MapConnectionString(a);
    const DriverSpec y = MapConnectionString(b);
    if (!x.error.isEmpty() || !y.error.isEmpty() || x.driver.isEmpty() || x.driver != y.driver)
        return false;
    if (x.engine == Engine::SQLite)
        return QFileInfo(x.database).absoluteFilePath() == QFileInfo(y.database).absoluteFilePath();
    return x.host.compare(y.host, Qt::CaseInsensitive) == 0 && x.port == y.port && x.database == y.database
           && x.user == y.user;
}

QString AppendPassword(const QString &cs, const QString &password)
{
    if (cs.contains(QLatin1String("Password="), Qt::CaseInsensitive))
        return cs;
    if (cs.indexOf(QLatin1String(".Jet."), 1, Qt::CaseInsensitive) >= 1)
        return cs + QStringLiteral(";Jet OLEDB:Database Password=") + password + QLatin1Char(';');
    return cs + QStringLiteral(";Password=") + password + QLatin1Char(';');
}

QString Encrypt(const QString &text, const QString &key)
{
    QString result;
    app::RunTrail(QStringLiteral("Encrypt"), [&] {
        if (key.isEmpty())
            throw app::RvError(5, QStringLiteral("Invalid procedure call or argument"));
        QString out;
        for (qsizetype i = 0; i < text.size(); ++i)
            out += fromAnsiCode(ansiCode(text.at(i)) ^ ansiCode(key.at(i % key.size())));
        result = out;
    });
    return result;
}

QString PasswordKey()
{
    const QString k = platform::SettingsStore::get(kDataApp, kDataSection, QStringLiteral("PwdKey"));
    return k.isEmpty() ? kDefaultPasswordKey : k;
}

QString SqlServerOdbcDriver()
{
    const QString d = platform::SettingsStore::get(kDataApp, kDataSection, QStringLiteral("SqlServerOdbcDriver"));
    return d.trimmed().isEmpty() ? QStringLiteral("ODBC Driver 17 for SQL Server") : d.trimmed();
}

QString AccessOdbcDriver()
{
    const QString d = platform::SettingsStore::get(kDataApp, kDataSection, QStringLiteral("AccessOdbcDriver"));
    if (!d.trimmed().isEmpty())
        return d.trimmed();
#ifdef Q_OS_WIN
    QSettings reg(QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\ODBC\\ODBCINST.INI\\ODBC Drivers"), QSettings::NativeFormat);
    for (const QString &name : reg.childKeys())
        if (name.contains(QLatin1String("Access"), Qt::CaseInsensitive))
            return name;
    return {};
#else
    // unixODBC lists its drivers as the sections of odbcinst.ini.
    QString dir = qEnvironmentVariable("ODBCSYSINI");
    if (dir.isEmpty())
        dir = QStringLiteral("/etc");
    QFile f(dir + QStringLiteral("/odbcinst.ini"));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    static const QRegularExpression section(QStringLiteral("^\\s*\\[(.+)\\]\\s*$"));
    while (!f.atEnd()) {
        const auto m = section.match(QString::fromUtf8(f.readLine()));
        if (m.hasMatch() && (m.captured(1).contains(QLatin1String("Access"), Qt::CaseInsensitive)
                             || m.captured(1).contains(QLatin1String("MDB"), Qt::CaseInsensitive)))
            return m.captured(1).trimmed();
    }
    return {};
#endif
}

} // namespace rv::data
