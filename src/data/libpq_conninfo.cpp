/*
 * Lets libpq itself split a connection string, list its keywords and say which are secret, without
 * making a connection. The keyword lists are built once, on first use, and kept for the run, while
 * each Parse copies libpq's result into Qt types and frees it. Quoted goes the other way, from a
 * value to connection string text.
 */
#include "data/libpq_conninfo.h"

#include <libpq-fe.h>

namespace rv::data::libpq {
namespace {

struct Options {
    QStringList keywords, secrets;
};

Options load()
{
    Options o;
    // PQconndefaults reads the environment and the service file too and gives nothing when those
    // fail; an empty string's parse lists the same keywords without them.
    PQconninfoOption *all = PQconndefaults();
    if (!all)
        all = PQconninfoParse("", nullptr);
    for (const PQconninfoOption *p = all; p && p->keyword; ++p) {
        const QString key = QString::fromUtf8(p->keyword);
        o.keywords << key;
        if (p->dispchar && p->dispchar[0] == '*')
            o.secrets << key;
    }
    if (all)
        PQconninfoFree(all);
    return o;
}

const Options &options()
{
    static const Options o = load();
    return o;
}

} // namespace

Parsed Parse(const QString &conninfo)
{
    Parsed out;
    const QByteArray text = conninfo.toUtf8();
    char *error = nullptr;
    PQconninfoOption *parsed = PQconninfoParse(text.constData(), &error);
    if (!parsed) {
        out.error = error ? QString::fromUtf8(error).trimmed() : QStringLiteral("out of memory");
        if (error)
            PQfreemem(error);
        return out;
    }
    // A keyword the string does not give has a null val and is left out; one given as '' has an
    // empty val and stays.
    for (const PQconninfoOption *p = parsed; p->keyword; ++p)
        if (p->val)
            out.values.append({QString::fromUtf8(p->keyword), QString::fromUtf8(p->val)});
    PQconninfoFree(parsed);
    out.ok = true;
    return out;
}

const QStringList &Keywords() { return options().keywords; }

bool IsSecret(const QString &keyword) { return options().secrets.contains(keyword); }

// PQlibVersion gives 150004 for 15.4, so the division leaves 15.
QString Version() { return QString::number(PQlibVersion() / 10000); }

QString Quoted(const QString &value)
{
    bool bare = !value.isEmpty();
    for (const QChar c : value)
        if (c == QLatin1Char('\'') || c == QLatin1Char('\\') || c.isSpace())
            bare = false;
    if (bare)
        return value;
    QString v = value;
    // Backslashes go first, or those put before quotes would be doubled in turn: a'b becomes
    // 'a\'b'.
    v.replace(QLatin1String("\\"), QLatin1String("\\\\")).replace(QLatin1String("'"), QLatin1String("\\'"));
    return QLatin1Char('\'') + v + QLatin1Char('\'');
}

} // namespace rv::data::libpq
