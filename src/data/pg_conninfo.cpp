#include "data/pg_conninfo.h"

#include "data/libpq_conninfo.h"

#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <tuple>

namespace rv::data {
namespace {

// Every keyword libpq documents (PostgreSQL 17), for the reading of a string's form and the
// wording of a refusal: what is passed on is what the linked libpq knows.
const QStringList &documentedKeywords()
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

// A keyword of some libpq: the string is meant for PostgreSQL.
bool isLibpqKeyword(const QString &key) { return libpq::Keywords().contains(key) || documentedKeywords().contains(key); }

// libpq's blanks: the C locale's, never a no-break or ideographic space.
bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r')
           || c == QLatin1Char('\v') || c == QLatin1Char('\f');
}

// A blank of another script (U+00A0, U+3000 ...) that an input method slips in for a space.
bool isForeignBlank(QChar c) { return c.isSpace() && !isBlank(c); }

// Keywords libpq knows that RV does not pass on, with the reason.
QString refusedKeyword(const QString &key)
{
    if (key == QLatin1String("replication"))
        return QStringLiteral("連線字串的關鍵字 \"replication\" 會開啟複寫用的連線, 訂位系統無法在其上執行查詢");
    if (key == QLatin1String("sslpassword"))
        return QStringLiteral("連線字串的關鍵字 \"sslpassword\" 是私密金鑰的密碼, 無法加密保存; 請改用不需密碼的金鑰檔");
    if (key == QLatin1String("client_encoding"))
        return QStringLiteral("連線字串的關鍵字 \"client_encoding\" 無法使用: 訂位系統與資料庫一律以 UTF-8 交談");
    return {};
}

// One keyword=value of libpq's syntax and where it stands in the text.
struct PgPair {
    QString key, value;
    qsizetype start = 0, end = 0;   // the pair (a URI's item: its value) in the text
    qsizetype valueStart = 0;       // the value as written, quotes included
    bool quoted = false;
};

struct PgParse {
    QList<PgPair> pairs;
    QString error;
    qsizetype queryAt = -1;   // a URI's '?'
};

// The deprecated "requiressl" is stored by libpq as the sslmode it stands for.
QPair<QString, QString> libpqAlias(const QString &key, const QString &value)
{
    if (key != QLatin1String("requiressl"))
        return {key, value};
    return {QStringLiteral("sslmode"), value.startsWith(QLatin1Char('1')) ? QStringLiteral("require") : QStringLiteral("prefer")};
}

// libpq's reading of "key=value key='value'": blanks around '=', single quotes, and a backslash
// that takes the next character as it is.
PgParse parseKeywords(const QString &cs)
{
    PgParse out;
    const qsizetype n = cs.size();
    qsizetype i = 0;
    auto skipBlanks = [&] {
        while (i < n && isBlank(cs.at(i)))
            ++i;
    };
    for (;;) {
        skipBlanks();
        if (i >= n)
            return out;
        const qsizetype start = i;
        while (i < n && !isBlank(cs.at(i)) && cs.at(i) != QLatin1Char('='))
            ++i;
        const QString key = cs.mid(start, i - start);
        skipBlanks();
        if (key.isEmpty()) {
            out.error = QStringLiteral("連線字串無法解讀: 第 %1 個字元的 \"=\" 之前沒有關鍵字").arg(start + 1);
            return out;
        }
        if (i >= n || cs.at(i) != QLatin1Char('=')) {
            out.error = QStringLiteral("連線字串無法解讀: \"%1\" 之後缺少 \"=\"").arg(key);
            return out;
        }
        ++i;
        skipBlanks();
        QString value;
        const qsizetype valueStart = i;
        const bool quoted = i < n && cs.at(i) == QLatin1Char('\'');
        if (quoted) {
            ++i;
            bool closed = false;
            while (i < n) {
                const QChar c = cs.at(i++);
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
            if (!closed) {
                out.error = QStringLiteral("連線字串無法解讀: \"%1\" 的值少了結尾的單引號").arg(key);
                return out;
            }
        } else {
            while (i < n && !isBlank(cs.at(i))) {
                const QChar c = cs.at(i++);
                if (c == QLatin1Char('\\')) {
                    if (i < n)
                        value += cs.at(i++);
                } else {
                    value += c;
                }
            }
        }
        const auto [name, taken] = libpqAlias(key, value);
        out.pairs.append({name, taken, start, i, valueStart, quoted});
    }
}

// A URI's scheme is read without regard to case, as URIs are; libpq is given it in lower case.
qsizetype uriPrefixLength(const QString &cs)
{
    for (const QLatin1String prefix : {QLatin1String("postgresql://"), QLatin1String("postgres://")})
        if (cs.startsWith(prefix, Qt::CaseInsensitive))
            return prefix.size();
    return 0;
}

QString forLibpq(const QString &cs)
{
    const qsizetype prefix = uriPrefixLength(cs);
    return prefix > 0 ? cs.left(prefix).toLower() + cs.mid(prefix) : cs;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// libpq's percent-decoding: every '%' takes two hex digits, and a NUL is not allowed.
bool percentDecode(const QString &in, QString *out)
{
    const QByteArray bytes = in.toUtf8();
    QByteArray decoded;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes.at(i) != '%') {
            decoded += bytes.at(i);
            continue;
        }
        // Two hex digits and nothing else: no sign, no blank, as libpq reads it.
        const int hi = i + 2 < bytes.size() ? hexDigit(bytes.at(i + 1)) : -1;
        const int lo = i + 2 < bytes.size() ? hexDigit(bytes.at(i + 2)) : -1;
        if (hi < 0 || lo < 0 || (hi == 0 && lo == 0))
            return false;
        decoded += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    *out = QString::fromUtf8(decoded);
    return true;
}

// postgresql://[user[:password]@][host][:port][,host[:port]...][/dbname][?keyword=value&...], read
// as libpq reads it: each host's port kept in its place of the port list (an empty first host
// too), an IPv6 host in brackets, "ssl=true" meaning sslmode=require, an empty item after the
// last '&'. Every value's span in the text is kept for masking.
PgParse parseUri(const QString &cs, QString *withoutPassword)
{
    PgParse out;
    const qsizetype n = cs.size();
    qsizetype p = uriPrefixLength(cs);
    auto fail = [&](const QString &why) {
        out.error = QStringLiteral("PostgreSQL URI 無法解讀: ") + why;
        out.pairs.clear();
        return out;
    };
    auto decoded = [&](const QString &raw, const QString &what, QString *value) {
        if (percentDecode(raw, value))
            return true;
        out.error = QStringLiteral("PostgreSQL URI 無法解讀: %1的百分比編碼 (%XX) 無效").arg(what);
        return false;
    };
    // A URI's values are delimited by its own characters, never by blanks: each counts as quoted.
    auto store = [&](const QString &key, const QString &value, qsizetype from = 0, qsizetype to = 0) {
        out.pairs.append({key, value, from, to, from, true});
    };
    auto bad = [&] {   // after decoded() has said why
        out.pairs.clear();
        return out;
    };

    QString bare = cs.left(p);   // the URI less its password, built along
    qsizetype q = p;
    while (q < n && cs.at(q) != QLatin1Char('@') && cs.at(q) != QLatin1Char('/'))
        ++q;
    if (q < n && cs.at(q) == QLatin1Char('@')) {
        qsizetype colon = cs.indexOf(QLatin1Char(':'), p);
        if (colon >= q)
            colon = -1;
        const qsizetype userEnd = colon < 0 ? q : colon;
        QString user, password;
        if (userEnd > p) {
            if (!decoded(cs.mid(p, userEnd - p), QStringLiteral("使用者名稱"), &user))
                return bad();
            store(QStringLiteral("user"), user, p, userEnd);
        }
        if (colon >= 0 && q > colon + 1) {
            if (!decoded(cs.mid(colon + 1, q - colon - 1), QStringLiteral("密碼"), &password))
                return bad();
            store(QStringLiteral("password"), password, colon + 1, q);
        }
        bare += cs.mid(p, userEnd - p) + QLatin1Char('@');
        p = q + 1;
    }
    const qsizetype afterUser = p;
    QString hostRaw, portRaw;
    const QString hostEnd = QStringLiteral(":/?,"), portEnd = QStringLiteral("/?,");
    for (;;) {
        if (p < n && cs.at(p) == QLatin1Char('[')) {
            const qsizetype close = cs.indexOf(QLatin1Char(']'), p);
            if (close < 0)
                return fail(QStringLiteral("IPv6 位址少了結尾的 \"]\""));
            if (close == p + 1)
                return fail(QStringLiteral("方括號中的 IPv6 位址是空的"));
            hostRaw += cs.mid(p + 1, close - p - 1);
            p = close + 1;
            if (p < n && !hostEnd.contains(cs.at(p)))
                return fail(QStringLiteral("第 %1 個字元 \"%2\" 不應出現在 IPv6 位址之後").arg(p + 1).arg(cs.at(p)));
        } else {
            const qsizetype start = p;
            while (p < n && !hostEnd.contains(cs.at(p)))
                ++p;
            hostRaw += cs.mid(start, p - start);
        }
        if (p < n && cs.at(p) == QLatin1Char(':')) {
            const qsizetype start = ++p;
            while (p < n && !portEnd.contains(cs.at(p)))
                ++p;
            portRaw += cs.mid(start, p - start);
        }
        if (p >= n || cs.at(p) != QLatin1Char(','))
            break;
        ++p;
        hostRaw += QLatin1Char(',');
        portRaw += QLatin1Char(',');
    }
    // libpq decodes the lists whole, and keeps one that holds only commas.
    QString hosts, ports;
    if (!decoded(hostRaw, QStringLiteral("主機"), &hosts) || !decoded(portRaw, QStringLiteral("連接埠"), &ports))
        return bad();
    if (!hostRaw.isEmpty())
        store(QStringLiteral("host"), hosts);
    if (!portRaw.isEmpty())
        store(QStringLiteral("port"), ports);
    if (p < n && cs.at(p) == QLatin1Char('/')) {
        const qsizetype start = ++p;
        while (p < n && cs.at(p) != QLatin1Char('?'))
            ++p;
        QString db;
        if (p > start) {
            if (!decoded(cs.mid(start, p - start), QStringLiteral("資料庫名稱"), &db))
                return bad();
            store(QStringLiteral("dbname"), db);
        }
    }
    const qsizetype queryAt = p < n ? p : -1;   // at '?'
    bare += cs.mid(afterUser, (queryAt < 0 ? n : queryAt) - afterUser);
    QStringList kept;   // the query's items less the password
    if (queryAt >= 0) {
        ++p;
        while (p < n) {
            const qsizetype itemStart = p;
            qsizetype eq = -1;
            for (; p < n && cs.at(p) != QLatin1Char('&'); ++p) {
                if (cs.at(p) != QLatin1Char('='))
                    continue;
                if (eq >= 0)
                    return fail(QStringLiteral("查詢參數 \"%1\" 有多餘的 \"=\"").arg(cs.mid(itemStart, eq - itemStart)));
                eq = p;
            }
            const qsizetype itemEnd = p;
            if (eq < 0)
                return fail(QStringLiteral("查詢參數 \"%1\" 缺少 \"=\"").arg(cs.mid(itemStart, itemEnd - itemStart)));
            const QString rawKey = cs.mid(itemStart, eq - itemStart);
            QString key, value;
            if (!decoded(rawKey, QStringLiteral("查詢參數名稱"), &key)
                || !decoded(cs.mid(eq + 1, itemEnd - eq - 1), QStringLiteral("查詢參數 %1 ").arg(rawKey), &value))
                return bad();
            if (key.isEmpty())
                return fail(QStringLiteral("第 %1 個字元的查詢參數沒有名稱").arg(itemStart + 1));
            if (key == QLatin1String("ssl") && value == QLatin1String("true"))
                key = QStringLiteral("sslmode"), value = QStringLiteral("require");
            std::tie(key, value) = libpqAlias(key, value);
            if (key != QLatin1String("password"))
                kept << cs.mid(itemStart, itemEnd - itemStart);
            store(key, value, eq + 1, itemEnd);
            if (p < n)
                ++p;   // past '&'
        }
    }
    // Without items the '?' goes too, unless a blank would then end the text (and be trimmed off
    // the last value when it is read again).
    if (!kept.isEmpty())
        bare += QLatin1Char('?') + kept.join(QLatin1Char('&'));
    else if (queryAt >= 0 && !bare.isEmpty() && bare.back().isSpace())
        bare += QLatin1Char('?');
    out.queryAt = queryAt;
    *withoutPassword = bare;
    return out;
}

// A value as libpq's syntax takes it whatever it holds.
QString libpqQuoted(QString v)
{
    v.replace(QLatin1String("\\"), QLatin1String("\\\\")).replace(QLatin1String("'"), QLatin1String("\\'"));
    return QLatin1Char('\'') + v + QLatin1Char('\'');
}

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
        const QStringList allowed = QString::fromLatin1(c.values).split(QLatin1Char(','));
        if (!allowed.contains(value))
            return QStringLiteral("連線字串中 %1 的值 \"%2\" 無效 (可用: %3)").arg(key, value, allowed.join(QStringLiteral(", ")));
        return {};
    }
    static const QStringList integers = {QStringLiteral("connect_timeout"), QStringLiteral("keepalives"),
                                         QStringLiteral("keepalives_idle"), QStringLiteral("keepalives_interval"),
                                         QStringLiteral("keepalives_count"), QStringLiteral("tcp_user_timeout")};
    static const QRegularExpression digits(QStringLiteral("^\\s*[0-9]+\\s*$"));
    if (integers.contains(key) && !digits.match(value).hasMatch())
        return QStringLiteral("連線字串中 %1 的值 \"%2\" 無效, 須為整數").arg(key, value);
    if (key == QLatin1String("port")) {
        for (const QString &one : value.split(QLatin1Char(',')))
            if (!one.isEmpty() && !isSinglePort(one))
                return QStringLiteral("連線字串中 port 的值 \"%1\" 無效, 須為 1 到 65535 的連接埠號碼 (多台主機以逗號分開)").arg(value);
    }
    return {};
}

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

bool isSecretKey(const QString &key)
{
    return key == QLatin1String("password") || key == QLatin1String("sslpassword") || libpq::IsSecret(key);
}

// The text less every password pair, each cut with the blanks before it (after it, when it comes
// first).
QString cutPasswords(const QString &cs, const PgParse &parsed)
{
    QString bare;
    qsizetype from = 0;
    for (const PgPair &p : parsed.pairs) {
        if (p.key != QLatin1String("password"))
            continue;
        qsizetype start = p.start;
        while (start > from && isBlank(cs.at(start - 1)))
            --start;
        bare += cs.mid(from, start - from);
        from = p.end;
        if (start == 0)
            while (from < cs.size() && isBlank(cs.at(from)))
                ++from;
        else if (from < cs.size() && !isBlank(cs.at(from)))
            bare += QLatin1Char(' ');   // the next pair followed a closing quote: keep it apart
    }
    return bare + cs.mid(from);
}

// Each keyword once, where it first stands, with the last value written for it (libpq's rule).
QList<QPair<QString, QString>> ordered(const QList<PgPair> &pairs)
{
    QList<QPair<QString, QString>> out;
    for (const PgPair &p : pairs) {
        auto it = std::find_if(out.begin(), out.end(), [&](const auto &kv) { return kv.first == p.key; });
        if (it == out.end())
            out.append({p.key, p.value});
        else
            it->second = p.value;
    }
    return out;
}

bool sameValues(const QList<QPair<QString, QString>> &a, const QList<QPair<QString, QString>> &b)
{
    if (a.size() != b.size())
        return false;
    for (const auto &kv : a)
        if (std::find(b.cbegin(), b.cend(), kv) == b.cend())
            return false;
    return true;
}

QString rendered(const QList<QPair<QString, QString>> &keywords)
{
    QStringList parts;
    for (const auto &[key, value] : keywords)
        parts << key + QLatin1Char('=') + libpq::Quoted(value);
    return parts.join(QLatin1Char(' '));
}

// libpq's refusal of a string RV's own reading took, in the operator's words; libpq's text may
// repeat the whole string, password included, and is never shown.
QString libpqRefusal(const QString &error)
{
    static const QRegularExpression option(QStringLiteral("invalid (?:connection option|URI query parameter): \"([a-z_]+)\""));
    if (const auto m = option.match(error); m.hasMatch())
        return QStringLiteral("連線字串的關鍵字 \"%1\" 不是 PostgreSQL 的連線參數").arg(m.captured(1));
    if (error.contains(QLatin1String("percent-encoded")))
        return QStringLiteral("PostgreSQL URI 無法解讀: 百分比編碼 (%XX) 無效");
    if (error.contains(QLatin1String("unterminated quoted string")))
        return QStringLiteral("連線字串無法解讀: 有值少了結尾的單引號");
    if (error.contains(QLatin1String("missing \"=\"")) || error.contains(QLatin1String("key/value separator")))
        return QStringLiteral("連線字串無法解讀: 有關鍵字缺少 \"=\"");
    return QStringLiteral("連線字串無法解讀 (PostgreSQL 用戶端程式庫不接受)");
}

// The reading of a PostgreSQL string: RV's tokens when libpq reads the same values from it, else
// libpq's values alone (in libpq's order, no places in the text).
struct Reading {
    PgParse parsed;
    QList<QPair<QString, QString>> keywords;
    QString withoutPassword;
    bool positioned = false;   // parsed.pairs stand for the keywords
    QString error;
};

Reading readPg(const QString &cs)
{
    Reading r;
    if (cs.contains(QChar(0))) {
        r.error = QStringLiteral("連線字串含有無法使用的字元 (NUL)");
        return r;
    }
    const bool uri = uriPrefixLength(cs) > 0;
    QString bare;
    r.parsed = uri ? parseUri(cs, &bare) : parseKeywords(cs);
    const libpq::Parsed lib = libpq::Parse(forLibpq(cs));
    if (!lib.ok) {
        r.error = r.parsed.error;
        if (r.error.isEmpty()) {
            // A keyword RV read that libpq does not know is named as such.
            for (const PgPair &p : std::as_const(r.parsed.pairs))
                if (!libpq::Keywords().contains(p.key)) {
                    r.error = documentedKeywords().contains(p.key)
                                  ? QStringLiteral("此工作站的 PostgreSQL 用戶端程式庫 (libpq %1) 不認得連線字串的關鍵字 \"%2\"")
                                        .arg(libpq::Version(), p.key)
                                  : QStringLiteral("連線字串的關鍵字 \"%1\" 不是 PostgreSQL 的連線參數").arg(p.key);
                    break;
                }
        }
        if (r.error.isEmpty())
            r.error = libpqRefusal(lib.error);
        return r;
    }
    QList<QPair<QString, QString>> rest = lib.values;
    rest.removeIf([](const auto &kv) { return kv.first == QLatin1String("password"); });
    if (r.parsed.error.isEmpty() && sameValues(ordered(r.parsed.pairs), lib.values)) {
        r.keywords = ordered(r.parsed.pairs);
        r.positioned = true;
        // The text less its password, as long as libpq reads the rest from it unchanged.
        r.withoutPassword = uri ? bare : cutPasswords(cs, r.parsed);
        const libpq::Parsed again = libpq::Parse(forLibpq(r.withoutPassword.trimmed()));
        if (!again.ok || !sameValues(again.values, rest))
            r.withoutPassword = rendered(rest);
        return r;
    }
    r.keywords = lib.values;
    r.withoutPassword = rendered(rest);
    return r;
}

// A blank of another script left bare in a keyword's value: libpq takes it as part of the value,
// the operator meant a space between two keywords.
QString foreignBlankRefusal(const Reading &r)
{
    if (!r.positioned)
        return {};
    for (const PgPair &p : r.parsed.pairs)
        if (!p.quoted && std::any_of(p.value.cbegin(), p.value.cend(), isForeignBlank))
            return QStringLiteral("連線字串中 %1 的值含有全形或不斷行空白: PostgreSQL 只以一般空白分隔關鍵字; "
                                  "請改用一般空白, 或把含空白的值放在單引號內")
                .arg(p.key);
    return {};
}

// Masks of the password in libpq keywords and in a URI, by the parsed form: every secret
// keyword's value as written. A string that cannot be read loses everything from its first
// password on. Then a looser reading (any blank, Unicode ones too, before "password=") masks
// what a typist may have meant as a password.
QString maskPgPasswords(const QString &csIn)
{
    qsizetype lead = 0;
    while (lead < csIn.size() && csIn.at(lead).isSpace())
        ++lead;
    const QString cs = csIn.trimmed();
    const bool uri = uriPrefixLength(cs) > 0;
    QString bare;
    const PgParse parsed = uri ? parseUri(cs, &bare) : parseKeywords(cs);
    QString out = csIn;
    if (parsed.error.isEmpty()) {
        QList<PgPair> secrets;
        for (const PgPair &p : parsed.pairs)
            if (isSecretKey(p.key) && p.valueStart > 0)
                secrets << p;
        std::sort(secrets.begin(), secrets.end(), [](const PgPair &a, const PgPair &b) { return a.valueStart > b.valueStart; });
        for (const PgPair &p : std::as_const(secrets))
            out.replace(lead + p.valueStart, p.end - p.valueStart, QStringLiteral("***"));
    } else if (!uri) {
        static const QRegularExpression first(QStringLiteral("password"), QRegularExpression::CaseInsensitiveOption);
        if (const auto m = first.match(out); m.hasMatch())
            out = out.left(m.capturedEnd()) + QStringLiteral("=***");
    } else {
        static const QRegularExpression userInfo(QStringLiteral("^(\\s*postgres(?:ql)?://[^:@/]*:)[^@/]*@"),
                                                 QRegularExpression::CaseInsensitiveOption);
        out.replace(userInfo, QStringLiteral("\\1***@"));
        const qsizetype q = out.indexOf(QLatin1Char('?'));
        if (q >= 0 && QByteArray::fromPercentEncoding(out.mid(q).toUtf8()).toLower().contains("password"))
            out = out.left(q + 1) + QStringLiteral("***");
    }
    static const QRegularExpression loose(
        QStringLiteral("((?:^|[\\s?&])(?:ssl)?password\\s*=\\s*)('(?:[^'\\\\]|\\\\.)*'?|(?:[^\\s\\\\&]|\\\\.)*)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    out.replace(loose, QStringLiteral("\\1***"));
    return out;
}

} // namespace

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
    const PgParse parsed = parseKeywords(cs);
    if (!parsed.error.isEmpty())
        return ConnForm::Suite;
    static const QRegularExpression lower(QStringLiteral("^[a-z_][a-z0-9_]*$"));
    bool known = false;
    for (const PgPair &p : parsed.pairs) {
        if (!lower.match(p.key).hasMatch())
            return ConnForm::Suite;
        known = known || isLibpqKeyword(p.key);
    }
    return known ? ConnForm::PgKeywords : ConnForm::Suite;
}

PgConnInfo ParsePgConnInfo(const QString &csIn)
{
    const Reading r = readPg(csIn.trimmed());
    PgConnInfo info;
    info.error = r.error;
    if (!info.error.isEmpty())
        return info;
    info.keywords = r.keywords;
    info.withoutPassword = r.withoutPassword;
    info.error = foreignBlankRefusal(r);
    for (const auto &[key, value] : std::as_const(info.keywords)) {
        if (!info.error.isEmpty())
            break;
        info.error = refusedKeyword(key);
        if (info.error.isEmpty() && key != QLatin1String("password"))
            info.error = checkValue(key, value);
    }
    if (!info.error.isEmpty()) {
        info.withoutPassword.clear();
        return info;
    }
    // libpq takes one port for every host, or one for all of them.
    bool hasHost = false;
    QString hosts = lastValue(info.keywords, QStringLiteral("host"), &hasHost);
    if (!hasHost)
        hosts = lastValue(info.keywords, QStringLiteral("hostaddr"));
    const qsizetype hostCount = hosts.split(QLatin1Char(',')).size();
    const qsizetype portCount = lastValue(info.keywords, QStringLiteral("port")).split(QLatin1Char(',')).size();
    if (portCount > 1 && portCount != hostCount)
        info.error = QStringLiteral("連線字串列了 %1 台主機, 卻有 %2 個連接埠; 連接埠須只寫一個, 或每台主機各寫一個")
                         .arg(hostCount)
                         .arg(portCount);
    return info;
}

bool PgReadingMatchesLibpq(const QString &csIn)
{
    const QString cs = csIn.trimmed();
    if (cs.contains(QChar(0)))
        return true;   // refused before either reads it
    QString bare;
    const PgParse own = uriPrefixLength(cs) > 0 ? parseUri(cs, &bare) : parseKeywords(cs);
    const libpq::Parsed lib = libpq::Parse(forLibpq(cs));
    if (!own.error.isEmpty())
        return !lib.ok;   // RV may refuse to read only what libpq cannot read either
    return !lib.ok || sameValues(ordered(own.pairs), lib.values);
}

bool PgOptionsName(const QString &options, const QString &keyword)
{
    // Qt's driver reads every ';' of its options as a blank.
    QString text = options;
    text.replace(QLatin1Char(';'), QLatin1Char(' '));
    const libpq::Parsed lib = libpq::Parse(text);
    if (lib.ok)
        return std::any_of(lib.values.cbegin(), lib.values.cend(), [&](const auto &kv) { return kv.first == keyword; });
    const PgParse own = parseKeywords(text);
    return std::any_of(own.pairs.cbegin(), own.pairs.cend(), [&](const PgPair &p) { return p.key == keyword; });
}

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
            return s;
        } else {
            options << key + QLatin1Char('=') + libpqQuoted(value);
        }
    }
    s.options = options.join(QLatin1Char(' '));
    return s;
}

namespace pg {

QString MaskPasswords(const QString &cs) { return maskPgPasswords(cs); }

QString AppendPassword(const QString &cs, ConnForm form, const QString &password)
{
    const PgConnInfo info = ParsePgConnInfo(cs);
    bool has = false;
    lastValue(info.keywords, QStringLiteral("password"), &has);
    // A string that cannot be read stays as it is: its reading refuses it with the reason.
    if (password.isEmpty() || has || !info.error.isEmpty())
        return cs;
    // The password becomes one more parsed keyword, the string written anew from the values
    // libpq read: nothing the text ends with (an empty value, a backslash) can take it in.
    QList<QPair<QString, QString>> withPassword = info.keywords;
    withPassword.append({QStringLiteral("password"), password});
    const QString keywords = rendered(withPassword);
    if (form == ConnForm::PgKeywords)
        return keywords;
    // A URI takes it as a query item, percent-encoded, where its parsed query begins or goes on.
    const QString uri = cs.trimmed();
    QString bare;
    const PgParse parsed = parseUri(uri, &bare);
    const QString joint = parsed.queryAt < 0 ? QStringLiteral("?")
                          : uri.endsWith(QLatin1Char('?')) || uri.endsWith(QLatin1Char('&')) ? QString()
                                                                                              : QStringLiteral("&");
    const QString out = uri + joint + QStringLiteral("password=") + QString::fromLatin1(QUrl::toPercentEncoding(password));
    // libpq has the last word: a URI it would read otherwise goes as keywords.
    const libpq::Parsed check = libpq::Parse(forLibpq(out));
    return check.ok && sameValues(check.values, libpq::Parse(forLibpq(keywords)).values) ? out : keywords;
}

QString OptionsPort(const QString &options)
{
    for (const PgPair &p : parseKeywords(options).pairs)
        if (p.key == QLatin1String("port"))
            return p.value;
    return {};
}

} // namespace pg
} // namespace rv::data
