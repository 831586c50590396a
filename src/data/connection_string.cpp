/*
 * Turns a connection string into the driver, host, database, user and options that a Qt SQL
 * connection is opened with, and edits, masks and compares such strings. ConnStringForm decides
 * first how a string is read: libpq's URI or keyword form goes through ParsePgConnInfo and
 * MapPgConnInfo, the semicolon form through ParseConnString and one mapper per kind of database.
 * Problems found while reading or mapping travel back as text in an error field, so callers must
 * look at that field before using the rest. The last functions translate connection failures into
 * reasons for the operator and read the password key and ODBC driver names from the settings
 * store.
 */
#include "data/connection_string.h"

#include <QFileInfo>
#include "app/error_trail.h"
#include "platform/codepage.h"
#include "platform/settings_store.h"

#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QUrl>

#include <algorithm>

namespace rv::data {
namespace {

// Section of the settings store that PasswordKey, SqlServerOdbcDriver and AccessOdbcDriver read
// their overrides from.
const QString kDataApp = QStringLiteral("RV");
const QString kDataSection = QStringLiteral("Data");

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

// ---- PostgreSQL connections in libpq's own forms ----

// Every keyword libpq documents (PostgreSQL 17). One that this workstation's libpq lacks is
// refused by libpq itself, and DescribePgFailure names it.
const QStringList &libpqKeywords()
{
    static const QStringList all = {
        QStringLiteral("host"), QStringLiteral("hostaddr"), QStringLiteral("port"), QStringLiteral("dbname"),
        QStringLiteral("user"), QStringLiteral("password"), QStringLiteral("passfile"), QStringLiteral("require_auth"),
        QStringLiteral("channel_binding"), QStringLiteral("connect_timeout"), QStringLiteral("client_encoding"),
        QStringLiteral("options"), QStringLiteral("application_name"), QStringLiteral("fallback_application_name"),
        QStringLiteral("keepalives"), QStringLiteral("keepalives_idle"), QStringLiteral("keepalives_interval"),
        QStringLiteral("keepalives_count"), QStringLiteral("tcp_user_timeout"), QStringLiteral("replication"),
        QStringLiteral("gssencmode"), QStringLiteral("sslmode"), QStringLiteral("requiressl"),
        QStringLiteral("sslnegotiation"), QStringLiteral("sslcompression"), QStringLiteral("sslcert"),
        QStringLiteral("sslkey"), QStringLiteral("sslpassword"), QStringLiteral("sslcertmode"),
        QStringLiteral("sslrootcert"), QStringLiteral("sslcrl"), QStringLiteral("sslcrldir"), QStringLiteral("sslsni"),
        QStringLiteral("requirepeer"), QStringLiteral("ssl_min_protocol_version"),
        QStringLiteral("ssl_max_protocol_version"), QStringLiteral("krbsrvname"), QStringLiteral("gsslib"),
        QStringLiteral("gssdelegation"), QStringLiteral("service"), QStringLiteral("target_session_attrs"),
        QStringLiteral("load_balance_hosts")};
    return all;
}

// The comparison is case-sensitive, and ConnStringForm relies on it: "password" is a libpq
// keyword, while the "Password" of a semicolon string is not.
bool isLibpqKeyword(const QString &key) { return libpqKeywords().contains(key); }

// Keywords libpq knows that RV does not pass on, with the reason.
QString refusedKeyword(const QString &key)
{
    if (key == QLatin1String("replication"))
        return QStringLiteral("連線字串的關鍵字 \"replication\" 會開啟複寫用的連線, 訂位系統無法在其上執行查詢");
    if (key == QLatin1String("sslpassword"))
        return QStringLiteral("連線字串的關鍵字 \"sslpassword\" 是私密金鑰的密碼, 無法加密保存; 請改用不需密碼的金鑰檔");
    if (key == QLatin1String("client_encoding"))
        return QStringLiteral("連線字串的關鍵字 \"client_encoding\" 無法使用: 訂位系統與資料庫一律以 UTF-8 交談");
    // Empty means the keyword may be passed on; ParsePgConnInfo then goes on to check its value.
    return {};
}

// One keyword=value of libpq's syntax and where it stands in the text.
struct PgPair {
    QString key, value;
    // Offsets into the text that was parsed: start is the key's first character, end is one past
    // the value, closing quote included. ParsePgConnInfo cuts passwords out by them. Pairs from a
    // URI have 0 in both.
    qsizetype start = 0, end = 0;
};

// When error is set, pairs may still hold what was read before the failure, so error has to be
// tested first.
struct PgParse {
    QList<PgPair> pairs;
    QString error;
};

// libpq's reading of "key=value key='value'": blanks around '=', single quotes, and a backslash
// that takes the next character as it is.
PgParse parseKeywords(const QString &cs)
{
    PgParse out;
    const qsizetype n = cs.size();
    qsizetype i = 0;
    auto skipBlanks = [&] {
        while (i < n && cs.at(i).isSpace())
            ++i;
    };
    // Each round reads one pair. The loop ends at the end of the text or at the first error, so an
    // empty string gives no pairs and no error.
    for (;;) {
        skipBlanks();
        if (i >= n)
            return out;
        const qsizetype start = i;
        while (i < n && !cs.at(i).isSpace() && cs.at(i) != QLatin1Char('='))
            ++i;
        const QString key = cs.mid(start, i - start);
        skipBlanks();
        // The position is counted from 1 for the operator: in "host=a =b" the stray sign is
        // character 8.
        if (key.isEmpty()) {
            out.error = QStringLiteral("連線字串無法解讀: 第 %1 個字元的 \"=\" 之前沒有關鍵字").arg(start + 1);
            return out;
        }
        if (i >= n || cs.at(i) != QLatin1Char('=')) {
            out.error = QStringLiteral("連線字串無法解讀: \"%1\" 之後缺少 \"=\"").arg(key);
            return out;
        }
        ++i;
        // Blanks after '=' are skipped before the value starts, so "password= host=x" is a single
        // pair whose value is "host=x". An empty value in the middle has to be written as ''.
        skipBlanks();
        QString value;
        if (i < n && cs.at(i) == QLatin1Char('\'')) {
            ++i;
            bool closed = false;
            while (i < n) {
                const QChar c = cs.at(i++);
                // The backslash is dropped and the next character kept, so \' does not close the
                // value. A backslash at the very end of the text adds nothing.
                if (c == QLatin1Char('\\')) {
                    if (i < n)
                        value += cs.at(i++);
                } else if (c == QLatin1Char('\'')) {
                    closed = true;
                    break;
                } else {
                    value += c;
                }
            }
            // Without this test a missing quote would silently swallow all following pairs into
            // one value.
            if (!closed) {
                out.error = QStringLiteral("連線字串無法解讀: \"%1\" 的值少了結尾的單引號").arg(key);
                return out;
            }
        } else {
            while (i < n && !cs.at(i).isSpace()) {
                const QChar c = cs.at(i++);
                if (c == QLatin1Char('\\')) {
                    if (i < n)
                        value += cs.at(i++);
                } else {
                    value += c;
                }
            }
        }
        out.pairs.append({key, value, start, i});
    }
}

// Returns the length of the scheme, 13 or 11, which is also where the URI's content begins, or 0
// when the text is no URI. Leading blanks must be gone already.
qsizetype uriPrefixLength(const QString &cs)
{
    for (const QLatin1String prefix : {QLatin1String("postgresql://"), QLatin1String("postgres://")})
        if (cs.startsWith(prefix, Qt::CaseInsensitive))
            return prefix.size();
    return 0;
}

// libpq's percent-decoding: every '%' takes two hex digits, and a NUL is not allowed.
bool percentDecode(const QString &in, QString *out)
{
    // Decoding works on UTF-8 bytes because one character may be spread over several escapes, as
    // in %E4%B8%80. The output is written only on success.
    const QByteArray bytes = in.toUtf8();
    QByteArray decoded;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes.at(i) != '%') {
            decoded += bytes.at(i);
            continue;
        }
        bool ok = false;
        // Zero covers both refused cases: an escape cut short by the end of the text ("%4") and
        // %00. "%41" gives 0x41, the letter A.
        const int c = i + 2 < bytes.size() ? bytes.mid(i + 1, 2).toInt(&ok, 16) : 0;
        if (!ok || c == 0)
            return false;
        decoded += static_cast<char>(c);
        i += 2;
    }
    *out = QString::fromUtf8(decoded);
    return true;
}

// postgresql://[user[:password]@][host][:port][,host[:port]...][/dbname][?keyword=value&...], read
// as libpq reads it (each host's port kept in its place of the port list, an IPv6 host in
// brackets, "ssl=true" meaning sslmode=require).
PgParse parseUri(const QString &cs, QString *withoutPassword)
{
    PgParse out;
    const qsizetype n = cs.size();
    qsizetype p = uriPrefixLength(cs);
    auto fail = [&](const QString &why) {
        out.error = QStringLiteral("PostgreSQL URI 無法解讀: ") + why;
        return out;
    };
    // Decodes one part and, on failure, leaves a message naming that part in out.error; the caller
    // then only has to return out.
    auto decoded = [&](const QString &raw, const QString &what, QString *value) {
        if (percentDecode(raw, value))
            return true;
        out.error = QStringLiteral("PostgreSQL URI 無法解讀: %1的百分比編碼 (%XX) 無效").arg(what);
        return false;
    };
    // URI pairs carry no offsets because the text without the password is built separately, in
    // bare.
    auto store = [&](const QString &key, const QString &value) { out.pairs.append({key, value, 0, 0}); };

    QString bare = cs;   // the URI less its password, built along
    qsizetype q = p;
    while (q < n && cs.at(q) != QLatin1Char('@') && cs.at(q) != QLatin1Char('/'))
        ++q;
    if (q < n && cs.at(q) == QLatin1Char('@')) {
        const QString info = cs.mid(p, q - p);
        // The first colon divides, so a password may hold more of them: u:a:b@h gives user "u" and
        // password "a:b".
        const qsizetype colon = info.indexOf(QLatin1Char(':'));
        QString user, password;
        if (!decoded(colon < 0 ? info : info.left(colon), QStringLiteral("使用者名稱"), &user))
            return out;
        if (!user.isEmpty())
            store(QStringLiteral("user"), user);
        if (colon >= 0) {
            if (!decoded(info.mid(colon + 1), QStringLiteral("密碼"), &password))
                return out;
            if (!password.isEmpty())
                store(QStringLiteral("password"), password);
            bare = cs.left(p + colon) + cs.mid(q);
        }
        p = q + 1;
    }
    // Needed to turn a position in cs into one in bare further down. In the example above it is 3,
    // for ":pw".
    const qsizetype cut = cs.size() - bare.size();   // what was taken out before p
    QStringList hosts, ports;
    const QString hostEnd = QStringLiteral(":/?,"), portEnd = QStringLiteral("/?,");
    do {
        if (p < n && cs.at(p) == QLatin1Char(','))
            ++p;
        QString host;
        // The brackets keep the address's own colons apart from the port's: [::1]:5433 gives host
        // "::1" and port "5433".
        if (p < n && cs.at(p) == QLatin1Char('[')) {
            const qsizetype close = cs.indexOf(QLatin1Char(']'), p);
            if (close < 0)
                return fail(QStringLiteral("IPv6 位址少了結尾的 \"]\""));
            host = cs.mid(p + 1, close - p - 1);
            if (host.isEmpty())
                return fail(QStringLiteral("方括號中的 IPv6 位址是空的"));
            p = close + 1;
            if (p < n && !hostEnd.contains(cs.at(p)))
                return fail(QStringLiteral("第 %1 個字元 \"%2\" 不應出現在 IPv6 位址之後").arg(p + 1).arg(cs.at(p)));
        } else {
            const qsizetype start = p;
            while (p < n && !hostEnd.contains(cs.at(p)))
                ++p;
            host = cs.mid(start, p - start);
        }
        QString port;
        if (p < n && cs.at(p) == QLatin1Char(':')) {
            const qsizetype start = ++p;
            while (p < n && !portEnd.contains(cs.at(p)))
                ++p;
            port = cs.mid(start, p - start);
        }
        QString h, pt;
        // Splitting happens before decoding, so an escaped comma or colon is not taken for a
        // separator here.
        if (!decoded(host, QStringLiteral("主機"), &h) || !decoded(port, QStringLiteral("連接埠"), &pt))
            return out;
        // Both lists grow together, even by empty entries, which ties each port to its host by
        // position: h1:5433,h2 gives "h1,h2" and "5433,".
        hosts << h;
        ports << pt;
    } while (p < n && cs.at(p) == QLatin1Char(','));
    // A list of nothing but empty entries is not stored, so h1,h2 without ports produces no port
    // keyword at all.
    auto anyText = [](const QStringList &l) { return std::any_of(l.cbegin(), l.cend(), [](const QString &x) { return !x.isEmpty(); }); };
    if (anyText(hosts))
        store(QStringLiteral("host"), hosts.join(QLatin1Char(',')));
    if (anyText(ports))
        store(QStringLiteral("port"), ports.join(QLatin1Char(',')));
    if (p < n && cs.at(p) == QLatin1Char('/')) {
        const qsizetype start = ++p;
        while (p < n && cs.at(p) != QLatin1Char('?'))
            ++p;
        QString db;
        if (!decoded(cs.mid(start, p - start), QStringLiteral("資料庫名稱"), &db))
            return out;
        if (!db.isEmpty())
            store(QStringLiteral("dbname"), db);
    }
    QStringList kept;   // the query's items less the password
    if (p < n && cs.at(p) == QLatin1Char('?')) {
        const QString query = cs.mid(p + 1);
        for (const QString &item : query.split(QLatin1Char('&'))) {
            // A lone '?' at the end splits into one empty item and is accepted. An empty item
            // between two '&' is not, and fails below for its missing '='.
            if (item.isEmpty() && query.isEmpty())
                break;
            const qsizetype eq = item.indexOf(QLatin1Char('='));
            if (eq < 0)
                return fail(QStringLiteral("查詢參數 \"%1\" 缺少 \"=\"").arg(item));
            // A '=' inside a value has to be written as %3D.
            if (item.indexOf(QLatin1Char('='), eq + 1) >= 0)
                return fail(QStringLiteral("查詢參數 \"%1\" 有多餘的 \"=\"").arg(item.left(eq)));
            QString key, value;
            if (!decoded(item.left(eq), QStringLiteral("查詢參數名稱"), &key)
                || !decoded(item.mid(eq + 1), QStringLiteral("查詢參數 %1 ").arg(item.left(eq)), &value))
                return out;
            if (key == QLatin1String("ssl") && value == QLatin1String("true"))
                key = QStringLiteral("sslmode"), value = QStringLiteral("require");
            // The decoded key is compared, so an escaped spelling such as pass%77ord is dropped as
            // well. Kept items go back undecoded, because decoding could turn an escaped '&' into
            // a separator.
            if (key != QLatin1String("password"))
                kept << item;
            store(key, value);
        }
        bare = bare.left(p - cut);
        if (!kept.isEmpty())
            bare += QLatin1Char('?') + kept.join(QLatin1Char('&'));
    }
    *withoutPassword = bare;
    return out;
}

// A value as libpq's syntax takes it whatever it holds.
QString libpqQuoted(QString v)
{
    // Backslashes must be doubled first; the other way round, the ones added before the quotes
    // would be doubled too. The value a'b becomes 'a\'b'.
    v.replace(QLatin1String("\\"), QLatin1String("\\\\")).replace(QLatin1String("'"), QLatin1String("\\'"));
    return QLatin1Char('\'') + v + QLatin1Char('\'');
}

// Comparing with the number written back refuses forms that toInt alone accepts, such as "+5432"
// or "05432". MapPgConnInfo uses the same test to tell a single port from a list.
bool isSinglePort(const QString &v)
{
    bool ok = false;
    const int port = v.toInt(&ok);
    return ok && port > 0 && port <= 65535 && v == QString::number(port);
}

// Values libpq would refuse in its own words, checked before anything is sent.
QString checkValue(const QString &key, const QString &value)
{
    struct Choice {
        const char *key, *values;
    };
    // Values are compared exactly, case included. A keyword found in neither this table nor the
    // checks after it passes unchecked.
    static const Choice choices[] = {
        {"sslmode", "disable,allow,prefer,require,verify-ca,verify-full"},
        {"gssencmode", "disable,prefer,require"},
        {"channel_binding", "disable,prefer,require"},
        {"target_session_attrs", "any,read-write,read-only,primary,standby,prefer-standby"},
        {"load_balance_hosts", "disable,random"},
        {"sslnegotiation", "postgres,direct"},
        {"sslcertmode", "disable,allow,require"},
        {"sslcompression", "0,1"},
        {"sslsni", "0,1"},
        {"requiressl", "0,1"},
    };
    for (const Choice &c : choices) {
        if (key != QLatin1String(c.key))
            continue;
        // An empty value is in none of these lists and is refused too.
        const QStringList allowed = QString::fromLatin1(c.values).split(QLatin1Char(','));
        if (!allowed.contains(value))
            return QStringLiteral("連線字串中 %1 的值 \"%2\" 無效 (可用: %3)").arg(key, value, allowed.join(QStringLiteral(", ")));
        return {};
    }
    static const QStringList integers = {QStringLiteral("connect_timeout"), QStringLiteral("keepalives"),
                                         QStringLiteral("keepalives_idle"), QStringLiteral("keepalives_interval"),
                                         QStringLiteral("keepalives_count"), QStringLiteral("tcp_user_timeout")};
    // Blanks around the digits are allowed, a sign is not, so connect_timeout=-1 is refused.
    static const QRegularExpression digits(QStringLiteral("^\\s*[0-9]+\\s*$"));
    if (integers.contains(key) && !digits.match(value).hasMatch())
        return QStringLiteral("連線字串中 %1 的值 \"%2\" 無效, 須為整數").arg(key, value);
    // Empty places in the list are accepted because a URI may give a port for only some of its
    // hosts: h1:5433,h2 arrives here as "5433,".
    if (key == QLatin1String("port")) {
        for (const QString &one : value.split(QLatin1Char(',')))
            if (!one.isEmpty() && !isSinglePort(one))
                return QStringLiteral("連線字串中 port 的值 \"%1\" 無效, 須為 1 到 65535 的連接埠號碼 (多台主機以逗號分開)").arg(value);
    }
    return {};
}

// The last of several equal keys wins. Keys are compared exactly here, unlike in ConnValue, and
// found tells an empty value from a missing one.
QString lastValue(const QList<QPair<QString, QString>> &pairs, const QString &key, bool *found = nullptr)
{
    QString v;
    if (found)
        *found = false;
    for (const auto &p : pairs)
        if (p.first == key) {
            v = p.second;
            if (found)
                *found = true;
        }
    return v;
}

// Masks of the password in libpq keywords and in a URI.
QString maskPgPasswords(QString cs)
{
    // The first group keeps the keyword and '=', the second is the value to hide. The closing
    // quote is optional, so an unfinished quoted value is covered as well.
    static const QRegularExpression keyword(
        QStringLiteral("((?:^|\\s)(?:ssl)?password\\s*=\\s*)('(?:[^'\\\\]|\\\\.)*'?|(?:[^\\s\\\\]|\\\\.)*)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression userInfo(QStringLiteral("^(\\s*postgres(?:ql)?://[^:@/]*:)[^@/]*@"),
                                             QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression query(QStringLiteral("([?&](?:ssl)?password=)[^&]*"),
                                          QRegularExpression::CaseInsensitiveOption);
    // The masks work on the text instead of on parsed pairs, so a string that the parser refuses
    // can still be masked for a message.
    if (uriPrefixLength(cs.trimmed()) > 0) {
        cs.replace(userInfo, QStringLiteral("\\1***@"));
        cs.replace(query, QStringLiteral("\\1***"));
        return cs;
    }
    cs.replace(keyword, QStringLiteral("\\1***"));
    return cs;
}

} // namespace

// Keeps the pairs in the order written, repeated keys and empty values included; choosing among
// them is left to ConnValue. The string Provider=X;Password="a;b" gives two pairs, the second with
// the value a;b.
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
        // A value may be wrapped in double quotes, single quotes or braces, which lets it hold
        // ';'. At the end of the text this is a null character, which matches none of them.
        const QChar open = j < n ? cs.at(j) : QChar();
        if (open == QLatin1Char('"') || open == QLatin1Char('\'') || open == QLatin1Char('{')) {
            const QChar close = open == QLatin1Char('{') ? QLatin1Char('}') : open;
            ++j;
            // Without a closing quote the value runs to the end of the string.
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
            // Whatever stands between the closing quote and the next ';' is ignored.
            const qsizetype end = cs.indexOf(QLatin1Char(';'), j);
            i = end < 0 ? n : end + 1;
        } else {
            const qsizetype end = cs.indexOf(QLatin1Char(';'), j);
            // Only unquoted values are trimmed; quoted ones keep their blanks.
            value = cs.mid(j, (end < 0 ? n : end) - j).trimmed();
            i = end < 0 ? n : end + 1;
        }
        if (!key.isEmpty())
            out.append({key, value});
    }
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

// Decides which parser a string belongs to, from the surest sign to the weakest: the URI scheme, a
// leading libpq keyword, then a reading of the whole text as keywords. Whatever fits none of them,
// the empty string included, is the semicolon form.
ConnForm ConnStringForm(const QString &csIn)
{
    const QString cs = csIn.trimmed();
    if (uriPrefixLength(cs) > 0)
        return ConnForm::PgUri;
    // A string that begins with a libpq keyword is meant as libpq keywords, whatever follows: its
    // reading names what cannot be read or passed on.
    static const QRegularExpression start(QStringLiteral("^([a-z_]+)\\s*="));
    if (const auto m = start.match(cs); m.hasMatch() && isLibpqKeyword(m.captured(1)))
        return ConnForm::PgKeywords;
    // "Data Source=x" fails here, since "Data" is not followed by '='.
    const PgParse parsed = parseKeywords(cs);
    if (!parsed.error.isEmpty())
        return ConnForm::Suite;
    // Capitals in a key mark the semicolon form, as in "Provider=...".
    static const QRegularExpression lower(QStringLiteral("^[a-z_][a-z0-9_]*$"));
    bool known = false;
    for (const PgPair &p : parsed.pairs) {
        if (!lower.match(p.key).hasMatch())
            return ConnForm::Suite;
        // One known keyword is enough: "foo=1 host=h" counts as libpq keywords, and
        // ParsePgConnInfo then refuses "foo" by name.
        known = known || isLibpqKeyword(p.key);
    }
    return known ? ConnForm::PgKeywords : ConnForm::Suite;
}

// Reads either libpq form, builds the same string without its password, and checks keywords and
// values before anything is sent. After a parse error, keywords and withoutPassword are empty;
// after a failed check they are filled, so error alone tells whether the result can be used.
PgConnInfo ParsePgConnInfo(const QString &csIn)
{
    const QString cs = csIn.trimmed();
    PgConnInfo info;
    PgParse parsed;
    if (uriPrefixLength(cs) > 0) {
        parsed = parseUri(cs, &info.withoutPassword);
    } else {
        parsed = parseKeywords(cs);
        // Each password pair is cut out with the blanks before it (after it, when it comes first).
        QString bare;
        // Start of the text not yet copied. In "host=h password=x port=5432" the pair starts at 7,
        // the blank before it moves the cut to 6, and copying resumes at 17, which gives "host=h
        // port=5432".
        qsizetype from = 0;
        for (const PgPair &p : std::as_const(parsed.pairs)) {
            if (p.key != QLatin1String("password"))
                continue;
            qsizetype start = p.start;
            // Stops at from, so the cut never reaches back into a pair that was already taken out.
            while (start > from && cs.at(start - 1).isSpace())
                --start;
            bare += cs.mid(from, start - from);
            from = p.end;
            if (start == 0)
                while (from < cs.size() && cs.at(from).isSpace())
                    ++from;
        }
        info.withoutPassword = bare + cs.mid(from);
    }
    if (!parsed.error.isEmpty()) {
        info.error = parsed.error;
        // After a parse error the pairs are incomplete, so the text built from them could still
        // hold a password.
        info.withoutPassword.clear();
        return info;
    }
    for (const PgPair &p : std::as_const(parsed.pairs))
        info.keywords.append({p.key, p.value});
    // The first keyword that fails decides the message.
    for (const auto &[key, value] : std::as_const(info.keywords)) {
        if (!isLibpqKeyword(key)) {
            info.error = QStringLiteral("連線字串的關鍵字 \"%1\" 不是 PostgreSQL 的連線參數").arg(key);
            return info;
        }
        info.error = refusedKeyword(key);
        // The last value is checked because it is the one MapPgConnInfo uses. The password stays
        // out of checkValue, whose messages quote the value.
        if (info.error.isEmpty() && key != QLatin1String("password"))
            info.error = checkValue(key, lastValue(info.keywords, key));
        if (!info.error.isEmpty())
            return info;
    }
    // libpq takes one port for every host, or one for all of them.
    bool hasHost = false;
    QString hosts = lastValue(info.keywords, QStringLiteral("host"), &hasHost);
    if (!hasHost)
        hosts = lastValue(info.keywords, QStringLiteral("hostaddr"));
    // Splitting an empty text gives one entry, so a string without a host counts as one host and
    // "port=5432,5433" alone is refused. hostaddr is counted only when host is missing.
    const qsizetype hostCount = hosts.split(QLatin1Char(',')).size();
    const qsizetype portCount = lastValue(info.keywords, QStringLiteral("port")).split(QLatin1Char(',')).size();
    if (portCount > 1 && portCount != hostCount)
        info.error = QStringLiteral("連線字串列了 %1 台主機, 卻有 %2 個連接埠; 連接埠須只寫一個, 或每台主機各寫一個")
                         .arg(hostCount)
                         .arg(portCount);
    return info;
}

// Fills the fields Qt has of its own from the libpq keywords and passes the others on as connect
// options.
DriverSpec MapPgConnInfo(const QString &cs)
{
    DriverSpec s;
    s.provider = QStringLiteral("PostgreSQL");
    s.engine = Engine::Postgres;
    s.driver = QStringLiteral("QPSQL");
    const PgConnInfo info = ParsePgConnInfo(cs);
    if (!info.error.isEmpty()) {
        s.error = info.error;
        return s;
    }
    // Each keyword is handed on once, at the place where it first appeared but with its last
    // value.
    QStringList order;
    for (const auto &kv : info.keywords)
        if (!order.contains(kv.first))
            order << kv.first;
    QStringList options;
    for (const QString &key : std::as_const(order)) {
        const QString value = lastValue(info.keywords, key);
        if (key == QLatin1String("host"))
            s.host = value;
        else if (key == QLatin1String("dbname"))
            s.database = value;
        else if (key == QLatin1String("user"))
            s.user = value;
        else if (key == QLatin1String("password"))
            s.password = value;
        else if (key == QLatin1String("port") && isSinglePort(value))
            s.port = value.toInt();
        else if (value.contains(QLatin1Char(';'))) {
            // Qt's driver turns every ';' of its options into a blank.
            s.error = QStringLiteral("連線字串中 %1 的值含有分號 (;), 無法交給資料庫驅動程式").arg(key);
            // Only options are affected; a ';' in the host, database, user or password has been
            // taken by its own field before this test.
            return s;
        } else {
            // A port list such as "5433,5434" ends up here, since the port field holds a single
            // number. Values are quoted again so that blanks in them survive libpq's second
            // reading.
            options << key + QLatin1Char('=') + libpqQuoted(value);
        }
    }
    s.options = options.join(QLatin1Char(' '));
    return s;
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
    // A key counts only at the start or after a ';'. The quoted forms are tried before the plain
    // one, so a ';' inside quotes does not end the mask: Password="a;b";User ID=u becomes
    // Password=***;User ID=u.
    static const QRegularExpression re(
        QStringLiteral("((?:^|;)\\s*(?:Jet OLEDB:Database Password|Password|PWD)\\s*=)\\s*(\"(?:[^\"]|\"\")*\"|'(?:[^']|'')*'|\\{(?:[^}]|\\}\\})*\\}|[^;]*)"),
        QRegularExpression::CaseInsensitiveOption);
    if (ConnStringForm(cs) != ConnForm::Suite)
        return maskPgPasswords(cs);
    QString out = cs;
    out.replace(re, QStringLiteral("\\1***"));
    return out;
}

// Compares the mapped specs instead of the texts, so "Provider=PostgreSQL;Server=h;Database=d" and
// "host=h dbname=d" are the same. A string that cannot be mapped equals nothing, not even itself.
bool SameDatabaseAndUser(const QString &a, const QString &b)
{
    const DriverSpec x = MapConnectionString(a);
    const DriverSpec y = MapConnectionString(b);
    if (!x.error.isEmpty() || !y.error.isEmpty() || x.driver.isEmpty() || x.driver != y.driver)
        return false;
    // Making both paths absolute lets a relative and a full path to one file match. Links are not
    // resolved, and the file need not exist.
    if (x.engine == Engine::SQLite)
        return QFileInfo(x.database).absoluteFilePath() == QFileInfo(y.database).absoluteFilePath();
    // A port list of libpq keywords stands in the options.
    auto ports = [](const DriverSpec &d) {
        // A single port stands in its field, a list only among the options; both are brought to
        // text so they can be compared.
        if (d.port > 0)
            return QString::number(d.port);
        for (const PgPair &p : parseKeywords(d.options).pairs)
            if (p.key == QLatin1String("port"))
                return p.value;
        return QString();
    };
    // Host names ignore case; database and user must match exactly.
    return x.host.compare(y.host, Qt::CaseInsensitive) == 0 && ports(x) == ports(y) && x.database == y.database
           && x.user == y.user;
}

// Adds a password in the syntax of the string's own form and leaves a string that already has one
// unchanged.
QString AppendPassword(const QString &cs, const QString &password)
{
    if (const ConnForm form = ConnStringForm(cs); form != ConnForm::Suite) {
        const PgConnInfo info = ParsePgConnInfo(cs);
        // An empty "password=" counts as present too, so it is not overridden.
        bool has = false;
        lastValue(info.keywords, QStringLiteral("password"), &has);
        // A string that cannot be read stays as it is: its reading refuses it with the reason.
        if (password.isEmpty() || has || !info.error.isEmpty())
            return cs;
        // Quoting lets the password hold blanks, quotes and backslashes.
        if (form == ConnForm::PgKeywords)
            return cs.trimmed() + QStringLiteral(" password=") + libpqQuoted(password);
        const QString uri = cs.trimmed();
        // The password goes into the query, encoded so that it cannot split the URI: p&1 becomes
        // password=p%261, which parseUri decodes again.
        return uri + (uri.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?')) + QStringLiteral("password=")
               + QString::fromLatin1(QUrl::toPercentEncoding(password));
    }
    // This also finds "Jet OLEDB:Database Password=", so a Jet string that has its password is
    // covered by the same test.
    if (cs.contains(QLatin1String("Password="), Qt::CaseInsensitive))
        return cs;
    // Jet strings take the password under the property name that access() looks up first.
    if (cs.indexOf(QLatin1String(".Jet."), 1, Qt::CaseInsensitive) >= 1)
        return cs + QStringLiteral(";Jet OLEDB:Database Password=") + password + QLatin1Char(';');
    return cs + QStringLiteral(";Password=") + password + QLatin1Char(';');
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

// The setting wins over the built-in key. Text encrypted under one key does not read back under
// another, so changing it affects passwords already stored.
QString PasswordKey()
{
    const QString k = platform::SettingsStore::get(kDataApp, kDataSection, QStringLiteral("PwdKey"));
    return k.isEmpty() ? kDefaultPasswordKey : k;
}

// The name goes into DRIVER= and has to match one registered with the workstation's ODBC manager.
// A blank setting counts as none.
QString SqlServerOdbcDriver()
{
    const QString d = platform::SettingsStore::get(kDataApp, kDataSection, QStringLiteral("SqlServerOdbcDriver"));
    return d.trimmed().isEmpty() ? QStringLiteral("ODBC Driver 17 for SQL Server") : d.trimmed();
}

// The setting comes first, then a search of the installed drivers. An empty result makes access()
// refuse the connection with a reason.
QString AccessOdbcDriver()
{
    const QString d = platform::SettingsStore::get(kDataApp, kDataSection, QStringLiteral("AccessOdbcDriver"));
    if (!d.trimmed().isEmpty())
        return d.trimmed();
#ifdef Q_OS_WIN
    // Installed ODBC drivers are listed here as value names, so childKeys gives the driver names
    // themselves.
    QSettings reg(QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\ODBC\\ODBCINST.INI\\ODBC Drivers"), QSettings::NativeFormat);
    for (const QString &name : reg.childKeys())
        if (name.contains(QLatin1String("Access"), Qt::CaseInsensitive))
            return name;
    return {};
#else
    // unixODBC lists its drivers as the sections of odbcinst.ini.
    QString dir = qEnvironmentVariable("ODBCSYSINI");
    // ODBCSYSINI names the directory of odbcinst.ini; /etc is used when it is unset.
    if (dir.isEmpty())
        dir = QStringLiteral("/etc");
    QFile f(dir + QStringLiteral("/odbcinst.ini"));
    // A missing or unreadable file is treated like a list without a suitable driver.
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    static const QRegularExpression section(QStringLiteral("^\\s*\\[(.+)\\]\\s*$"));
    while (!f.atEnd()) {
        const auto m = section.match(QString::fromUtf8(f.readLine()));
        // The first section that fits is taken, and its name is what DRIVER= needs: [MDBTools]
        // gives MDBTools.
        if (m.hasMatch() && (m.captured(1).contains(QLatin1String("Access"), Qt::CaseInsensitive)
                             || m.captured(1).contains(QLatin1String("MDB"), Qt::CaseInsensitive)))
            return m.captured(1).trimmed();
    }
    return {};
#endif
}

} // namespace rv::data
