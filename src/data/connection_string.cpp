#include "data/connection_string.h"

#include <QFileInfo>
#include "app/error_trail.h"
#include "data/pg_conninfo.h"
#include "platform/codepage.h"
#include "platform/settings_store.h"

#include <QFile>
#include <QRegularExpression>
#include <QSettings>

#include <algorithm>

namespace rv::data {
namespace {

// Tells a key that is present with an empty value from one that is missing, which ConnValue cannot
// do.
bool hasKey(const QList<QPair<QString, QString>> &pairs, const QString &key)
{
    for (const auto &p : pairs)
        if (p.first.compare(key, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Tries the keys in order of preference. An empty value counts as missing, so "Data
// Source=;Server=a" asked for Data Source, then Server, gives "a".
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
    // Blanks at either end need braces too, or they could be lost when the string is read.
    if (v.contains(QLatin1Char(';')) || v.contains(QLatin1Char('{')) || v.contains(QLatin1Char('}'))
        || v != v.trimmed()) {
        QString s = v;
        // A closing brace inside the value is doubled so that it does not end the value: a}b
        // becomes {a}}b}.
        s.replace(QStringLiteral("}"), QStringLiteral("}}"));
        return QLatin1Char('{') + s + QLatin1Char('}');
    }
    return v;
}

void addOdbc(QString &out, const QString &key, const QString &value)
{
    // Only the value is quoted. The closing ';' lets callers add attributes one after another
    // without caring about separators.
    out += key + QLatin1Char('=') + odbcValue(value) + QLatin1Char(';');
}

// Host "server,port" or "server\instance" as SQL Server writes it: passed on unchanged.
DriverSpec sqlServer(const QList<QPair<QString, QString>> &pairs, DriverSpec s)
{
    // The spec comes in with the provider name already filled by MapConnectionString; the mappers
    // add to it and hand it back.
    s.engine = Engine::SqlServer;
    s.driver = QStringLiteral("QODBC");
    QString odbc;
    addOdbc(odbc, QStringLiteral("DRIVER"), SqlServerOdbcDriver());
    addOdbc(odbc, QStringLiteral("SERVER"), firstOf(pairs, {"Data Source", "Server", "Address", "Addr"}));
    // DATABASE is sent only when named, which leaves the choice to the login's default database
    // otherwise.
    const QString db = firstOf(pairs, {"Initial Catalog", "Database"});
    if (!db.isEmpty())
        addOdbc(odbc, QStringLiteral("DATABASE"), db);
    // The first of the two keys that has a value decides. With Windows authentication no user or
    // password is passed on, even if the string holds them.
    const QString integrated = firstOf(pairs, {"Integrated Security", "Trusted_Connection"});
    if (integrated.compare(QLatin1String("SSPI"), Qt::CaseInsensitive) == 0
        || integrated.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
        || integrated.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0) {
        odbc += QStringLiteral("Trusted_Connection=yes;");
    } else {
        addOdbc(odbc, QStringLiteral("UID"), firstOf(pairs, {"User ID", "UID"}));
        addOdbc(odbc, QStringLiteral("PWD"), firstOf(pairs, {"Password", "PWD"}));
    }
    // Qt's ODBC driver accepts a whole ODBC connection string in place of a database name, so
    // server and login travel inside it and the host and user fields stay unset.
    s.database = odbc;
    // ODBC counts the login time-out in seconds, so an unreachable server is given up after 9.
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
        // Provider=MSDASQL;Data Source=rv;User ID=u becomes DSN=rv;UID=u; here. Data Source turns
        // into DSN only when the string has no DSN of its own, so that two data sources never
        // compete; otherwise it goes on under its own name.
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

// For the semicolon form only, where several spellings of each key are accepted. libpq's own forms
// go through MapPgConnInfo instead.
DriverSpec postgres(const QList<QPair<QString, QString>> &pairs, DriverSpec s)
{
    s.engine = Engine::Postgres;
    s.driver = QStringLiteral("QPSQL");
    s.host = firstOf(pairs, {"Data Source", "Server", "Host"});
    const QString port = firstOf(pairs, {"Port"});
    // Without a Port key the field keeps the default it came with.
    if (!port.isEmpty())
        s.port = port.toInt();
    s.database = firstOf(pairs, {"Initial Catalog", "Database", "Location"});
    s.user = firstOf(pairs, {"User ID", "UID", "User"});
    s.password = firstOf(pairs, {"Password", "PWD"});
    return s;
}

// The database field is the file's path. An empty one is refused here because SQLite would open a
// temporary database under an empty name instead of failing.
DriverSpec sqlite(const QList<QPair<QString, QString>> &pairs, DriverSpec s)
{
    s.engine = Engine::SQLite;
    s.driver = QStringLiteral("QSQLITE");
    s.database = firstOf(pairs, {"Data Source", "Database"});
    if (s.database.isEmpty())
        s.error = QStringLiteral("The connection string names no SQLite database file (Data Source).");
    return s;
}

// Fails early with a reason when no driver is found, before an ODBC string is built that could not
// work.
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
    // Jet's own property name goes first, the same one AppendPassword writes for a Jet string. PWD
    // is left out when there is no password.
    const QString pwd = firstOf(pairs, {"Jet OLEDB:Database Password", "Password"});
    if (!pwd.isEmpty())
        addOdbc(odbc, QStringLiteral("PWD"), pwd);
    s.database = odbc;
    return s;
}

// Gives a character's number in the code page: the byte itself, or for two bytes the lead byte in
// the high half, so the bytes A4 40 give 0xA440. Anything else counts as '?'.
int ansiCode(QChar ch)
{
    const QByteArray b = platform::CodePage::fromUnicode(QString(ch));
    if (b.size() == 1)
        return static_cast<unsigned char>(b.at(0));
    if (b.size() == 2)
        return (static_cast<unsigned char>(b.at(0)) << 8) | static_cast<unsigned char>(b.at(1));
    return '?';
}

// The way back from ansiCode. Codes below 0x80 are taken as ASCII without conversion; one above
// 0xFF is split into lead and trail byte again, so 0xA440 becomes the bytes A4 40.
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

// One Key=value of a suite string and where its value stands: from its first character (an
// opening quote) to its last one before the ';' (junk after a closing quote included).
struct SuitePair {
    QString key, value;
    qsizetype afterEquals = 0, valueStart = 0, valueEnd = 0;
    bool unclosed = false;   // a quote or brace that the string never closes
};

// The suite's reading: blanks are every script's (a no-break or ideographic space from an input
// method is a blank), quoted ("...", '...') and braced ({...}) values unwrapped, a doubled closing
// character a literal one; an unclosed value runs to the end of the string.
QList<SuitePair> parseSuite(const QString &cs)
{
    QList<SuitePair> out;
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
        SuitePair p;
        p.key = cs.mid(i, eq - i).trimmed();
        qsizetype j = eq + 1;
        p.afterEquals = j;
        while (j < n && cs.at(j).isSpace())
            ++j;
        p.valueStart = j;
        const QChar open = j < n ? cs.at(j) : QChar();
        qsizetype end = 0;
        if (open == QLatin1Char('"') || open == QLatin1Char('\'') || open == QLatin1Char('{')) {
            const QChar close = open == QLatin1Char('{') ? QLatin1Char('}') : open;
            ++j;
            p.unclosed = true;
            while (j < n) {
                if (cs.at(j) == close) {
                    if (j + 1 < n && cs.at(j + 1) == close) {   // doubled: a literal quote
                        p.value += close;
                        j += 2;
                        continue;
                    }
                    ++j;
                    p.unclosed = false;
                    break;
                }
                p.value += cs.at(j++);
            }
            end = cs.indexOf(QLatin1Char(';'), j);
        } else {
            end = cs.indexOf(QLatin1Char(';'), j);
            p.value = cs.mid(j, (end < 0 ? n : end) - j).trimmed();
        }
        i = end < 0 ? n : end + 1;
        p.valueEnd = end < 0 ? n : end;
        while (p.valueEnd > p.valueStart && cs.at(p.valueEnd - 1).isSpace())
            --p.valueEnd;
        out.append(p);   // one without a key too: its value may run to the end
    }
    return out;
}

// A key that holds a password, in any case and spacing ("Jet OLEDB:Database Password", "PWD").
bool isSuitePasswordKey(const QString &key)
{
    const QString k = key.simplified();
    return k.compare(QLatin1String("PWD"), Qt::CaseInsensitive) == 0 || k.contains(QLatin1String("password"), Qt::CaseInsensitive);
}

// A value of a suite string, quoted when the string's syntax would otherwise cut or trim it.
QString suiteValue(const QString &v)
{
    if (v.contains(QLatin1Char(';')) || v != v.trimmed() || v.startsWith(QLatin1Char('"')) || v.startsWith(QLatin1Char('\''))
        || v.startsWith(QLatin1Char('{'))) {
        QString q = v;
        q.replace(QStringLiteral("\""), QStringLiteral("\"\""));
        return QLatin1Char('"') + q + QLatin1Char('"');
    }
    return v;
}

} // namespace

QList<QPair<QString, QString>> ParseConnString(const QString &cs)
{
    QList<QPair<QString, QString>> out;
    for (const SuitePair &p : parseSuite(cs))
        if (!p.key.isEmpty())
            out.append({p.key, p.value});
    return out;
}

// The last matching key wins, even when its value is empty: "Server=a;Server=" gives "". A missing
// key gives the same result, so use hasKey where the difference matters.
QString ConnValue(const QList<QPair<QString, QString>> &pairs, const QString &key)
{
    QString v;
    for (const auto &p : pairs)
        if (p.first.compare(key, Qt::CaseInsensitive) == 0)
            v = p.second;
    return v;
}

// The entry point for strings of every form. It picks the mapper; the order of the tests matters,
// because several can match one string.
DriverSpec MapConnectionString(const QString &cs)
{
    if (ConnStringForm(cs) != ConnForm::Suite)
        return MapPgConnInfo(cs);
    const auto pairs = ParseConnString(cs);
    DriverSpec s;
    s.provider = ConnValue(pairs, QStringLiteral("Provider"));
    if (s.provider.isEmpty())
        s.provider = QStringLiteral("MSDASQL");   // ADO's provider when the string names none
    // Upper case serves the comparisons only; the spec keeps the provider as written, for the
    // error message.
    const QString prov = s.provider.toUpper();

    // The same order as the dialect detection: a string that names PostgreSQL or SQLite3 is
    // taken as such whatever the provider, unless it only names an ODBC data source.
    const bool namesPg = cs.contains(QLatin1String("PostgreSQL"), Qt::CaseInsensitive);
    // "Driver={PostgreSQL Unicode};Server=h" goes to Qt's own PostgreSQL driver, while
    // "DSN=PostgreSQL30" names no server and falls through to ODBC under the default provider.
    const bool hasServer = !firstOf(pairs, {"Data Source", "Server", "Host"}).isEmpty();
    if (namesPg && hasServer)
        return postgres(pairs, s);
    if (cs.contains(QLatin1String("SQLite3"), Qt::CaseInsensitive))
        return sqlite(pairs, s);
    // Prefixes are compared because provider names carry version suffixes, as in SQLNCLI11 or
    // SQLOLEDB.1.
    if (prov.startsWith(QLatin1String("SQLOLEDB")) || prov.startsWith(QLatin1String("SQLNCLI"))
        || prov.startsWith(QLatin1String("MSOLEDBSQL")))
        return sqlServer(pairs, s);
    if (prov.contains(QLatin1String(".JET.")) || prov.startsWith(QLatin1String("MICROSOFT.ACE.")))
        return access(pairs, s);
    if (prov.startsWith(QLatin1String("MSDASQL")))
        return odbcPassThrough(pairs, s);
    // The driver stays unset in this case, so the result cannot be opened.
    s.error = QStringLiteral("The provider \"%1\" is not supported on this workstation.").arg(s.provider);
    return s;
}

QString MaskPassword(const QString &cs)
{
    if (ConnStringForm(cs) != ConnForm::Suite)
        return pg::MaskPasswords(cs);
    QList<SuitePair> secrets = parseSuite(cs);
    secrets.removeIf([](const SuitePair &p) { return !isSuitePasswordKey(p.key); });
    QString out = cs;
    for (auto it = secrets.crbegin(); it != secrets.crend(); ++it)
        out.replace(it->afterEquals, it->valueEnd - it->afterEquals, QStringLiteral("***"));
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
    // A port list of libpq keywords stands in the options.
    auto ports = [](const DriverSpec &d) {
        if (d.port > 0)
            return QString::number(d.port);
        return pg::OptionsPort(d.options);
    };
    return x.host.compare(y.host, Qt::CaseInsensitive) == 0 && ports(x) == ports(y) && x.database == y.database
           && x.user == y.user;
}

QString AppendPassword(const QString &cs, const QString &password)
{
    if (const ConnForm form = ConnStringForm(cs); form != ConnForm::Suite)
        return pg::AppendPassword(cs, form, password);
    if (cs.contains(QLatin1String("Password="), Qt::CaseInsensitive))
        return cs;
    // A value the string never closes would take in whatever came after it.
    const QList<SuitePair> pairs = parseSuite(cs);
    if (!pairs.isEmpty() && pairs.last().unclosed)
        return cs;
    if (cs.indexOf(QLatin1String(".Jet."), 1, Qt::CaseInsensitive) >= 1)
        return cs + QStringLiteral(";Jet OLEDB:Database Password=") + suiteValue(password) + QLatin1Char(';');
    return cs + QStringLiteral(";Password=") + suiteValue(password) + QLatin1Char(';');
}

// Picks a reason for the operator by searching the driver's text for known English phrases. The
// search is case-sensitive, and a text in another language matches none of the phrases.
PgFailure DescribePgFailure(const QString &text)
{
    struct Known {
        const char *pattern;   // in libpq's or the server's words; (.+) names what the reason names
        PgFailureKind kind;
        const char *reason;
    };
    // The first that matches wins: a refusal of one host of a list says more than the others' silence.
    static const Known known[] = {
        {"server does not support SSL, but SSL was required", PgFailureKind::Refused,
         "伺服器不支援加密連線 (SSL), 連線字串卻要求加密 (sslmode); 請在伺服器啟用 SSL, 或修正連線字串的 sslmode"},
        {"GSSAPI encryption required but", PgFailureKind::Refused,
         "無法與伺服器建立 GSSAPI 加密連線, 連線字串卻要求 (gssencmode=require)"},
        {"root certificate file \"(.+)\" does not exist", PgFailureKind::Refused,
         "找不到驗證伺服器所需的根憑證檔 %1 (sslrootcert)"},
        {"certificate verify failed", PgFailureKind::Refused, "伺服器的憑證未通過驗證 (sslrootcert, sslmode)"},
        {"does not match host name", PgFailureKind::Refused,
         "伺服器憑證上的名稱與連線的主機名稱不符 (sslmode=verify-full)"},
        {"(?:could not (?:open|read|load) (?:certificate|private key)|certificate present, but not private key|"
         "private key file \"[^\"]*\" has group or world access)",
         PgFailureKind::Refused, "用戶端憑證或私密金鑰檔無法使用 (sslcert, sslkey)"},
        {"channel binding (?:is required|required)", PgFailureKind::Refused,
         "伺服器無法提供連線字串要求的 channel binding (channel_binding=require)"},
        {"invalid connection option \"(.+?)\"", PgFailureKind::Refused,
         "此工作站的 PostgreSQL 用戶端程式庫不認得連線字串的關鍵字 \"%1\""},
        {"invalid (\\w+) value", PgFailureKind::Refused, "連線字串中 %1 的值無效"},
        {"(?:server is (?:not )?in hot standby mode|session is (?:not )?read-only|server is not a standby)",
         PgFailureKind::Refused, "連線字串所列的伺服器都不符合 target_session_attrs 的要求"},
        {"password authentication failed", PgFailureKind::Refused, "資料庫的使用者或密碼錯誤"},
        {"no password supplied", PgFailureKind::Refused, "資料庫伺服器要求密碼, 但沒有設定密碼"},
        {"no pg_hba.conf entry", PgFailureKind::Refused, "資料庫伺服器不允許此工作站以此使用者連線 (pg_hba.conf)"},
        {"database \"(.+?)\" does not exist", PgFailureKind::Refused, "資料庫 \"%1\" 不存在"},
        {"role \"(.+?)\" does not exist", PgFailureKind::Refused, "資料庫使用者 \"%1\" 不存在"},
        {"permission denied for database", PgFailureKind::Refused, "此使用者沒有連線到這個資料庫的權限"},
        {"the database system is (?:starting up|shutting down|in recovery mode)", PgFailureKind::OutOfReach,
         "資料庫伺服器正在啟動或關閉中, 請稍後再試"},
        {"too many clients", PgFailureKind::OutOfReach, "資料庫伺服器的連線數已滿, 請稍後再試"},
        {"could not translate host name \"(.+?)\"", PgFailureKind::OutOfReach, "主機名稱 %1 無法解析"},
        {"timeout expired", PgFailureKind::OutOfReach, "連線逾時: 資料庫伺服器沒有回應"},
        {"Connection refused", PgFailureKind::OutOfReach, "伺服器拒絕連線: 主機或連接埠有誤, 或資料庫伺服器未啟動"},
        {"(?:Network is unreachable|No route to host)", PgFailureKind::OutOfReach, "網路無法到達資料庫伺服器"},
        {"No such file or directory", PgFailureKind::OutOfReach, "本機的資料庫伺服器未啟動 (找不到它的連線端點)"},
    };
    for (const Known &k : known) {
        const QRegularExpression re(QString::fromLatin1(k.pattern));
        const auto m = re.match(text);
        if (!m.hasMatch())
            continue;
        QString reason = QString::fromUtf8(k.reason);
        // Only a pattern with a capturing group has a %1 to fill: role "rv" does not exist puts rv
        // into its reason. Groups that merely list alternatives must therefore be written (?:...),
        // or arg would be called on a reason without a place for it.
        if (m.lastCapturedIndex() >= 1)
            reason = reason.arg(m.captured(1));
        return {k.kind, reason};
    }
    // No pattern matched: the caller gets a default result without a reason.
    return {};
}

// Combines each character's code with the key's by XOR, repeating the key as needed. For ASCII
// text and key a second run restores the text: 'A' (0x41) with '1' (0x31) gives 'p' (0x70), and
// 0x70 with 0x31 gives 0x41 again.
QString Encrypt(const QString &text, const QString &key)
{
    QString result;
    app::RunTrail(QStringLiteral("Encrypt"), [&] {
        // An empty key would make the modulo below divide by zero.
        if (key.isEmpty())
            throw app::RvError(5, QStringLiteral("Invalid procedure call or argument"));
        QString out;
        for (qsizetype i = 0; i < text.size(); ++i)
            out += fromAnsiCode(ansiCode(text.at(i)) ^ ansiCode(key.at(i % key.size())));
        // Assigned only when the whole text is done, so a failure on the way leaves no partial
        // result.
        result = out;
    });
    return result;
}

bool CipherKeeps(const QString &text, const QString &key)
{
    return !key.isEmpty() && Encrypt(Encrypt(text, key), key) == text;
}

QString PasswordKey()
{
    const QString k = platform::SettingsStore::get(platform::settings::PwdKey);
    return k.isEmpty() ? kDefaultPasswordKey : k;
}

QString SqlServerOdbcDriver()
{
    const QString d = platform::SettingsStore::get(platform::settings::SqlServerOdbcDriver);
    return d.trimmed().isEmpty() ? platform::settings::Default(platform::settings::SqlServerOdbcDriver) : d.trimmed();
}

QString AccessOdbcDriver()
{
    const QString d = platform::SettingsStore::get(platform::settings::AccessOdbcDriver);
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
