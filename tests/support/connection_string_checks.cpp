/*
 * Checks one connection string against one password and returns an empty string, or a text naming
 * the first rule that failed. The string's form picks the path: the suite's own form goes to
 * checkSuite, any other to checkPg. Both add the password, parse the result again and compare,
 * then look for the password in the masked text. Nothing is kept between calls, so a caller can
 * run it over any number of inputs.
 */
#include "support/connection_string_checks.h"

#include "data/connection_string.h"

namespace rv::test {
namespace {

// The last of several equal keys wins. The found flag tells a key with an empty value from a
// missing one.
QString lastOf(const QList<QPair<QString, QString>> &pairs, const QString &key, bool *found)
{
    QString v;
    *found = false;
    for (const auto &[k, value] : pairs)
        if (k == key) {
            v = value;
            *found = true;
        }
    return v;
}

// Removes every pair with this key and sorts the rest, so two lists compare equal whatever the
// order of their keywords. Repeated pairs still count.
QList<QPair<QString, QString>> without(QList<QPair<QString, QString>> pairs, const QString &key)
{
    pairs.removeIf([&](const auto &kv) { return kv.first == key; });
    std::sort(pairs.begin(), pairs.end());
    return pairs;
}

QString checkPg(const QString &cs, const QString &password)
{
    if (!data::PgReadingMatchesLibpq(cs))
        return QStringLiteral("RV's reading differs from libpq's");
    const data::PgConnInfo info = data::ParsePgConnInfo(cs);
    // A string that is refused has no keywords to compare; agreeing with libpq on it, checked
    // above, is enough.
    if (!info.error.isEmpty())
        return {};
    bool had = false;
    lastOf(info.keywords, QStringLiteral("password"), &had);
    // The stored form: no password, everything else as it was.
    const data::PgConnInfo stored = data::ParsePgConnInfo(info.withoutPassword);
    bool has = false;
    lastOf(stored.keywords, QStringLiteral("password"), &has);
    if (!stored.error.isEmpty() || has)
        return QStringLiteral("the stored form is refused or keeps a password: ") + info.withoutPassword;
    // Taking the password out must not alter, drop or add another keyword.
    if (without(stored.keywords, QStringLiteral("password")) != without(info.keywords, QStringLiteral("password")))
        return QStringLiteral("the stored form reads otherwise: ") + info.withoutPassword;
    // The steps below add a password, so they apply only to a string that came without one.
    if (had)
        return {};
    const QString used = data::AppendPassword(cs, password);
    const data::PgConnInfo back = data::ParsePgConnInfo(used);
    if (!back.error.isEmpty())
        return QStringLiteral("the string with its password is refused: ") + back.error;
    // The call on the left sets the flag before the right side reads it, so a missing keyword
    // fails even when the expected password is empty.
    if (lastOf(back.keywords, QStringLiteral("password"), &has) != password || !has)
        return QStringLiteral("the password does not read back as itself");
    if (without(back.keywords, QStringLiteral("password")) != without(info.keywords, QStringLiteral("password")))
        return QStringLiteral("the password changed another keyword");
    // If the string already held the same text, say as a host name, finding it in the masked form
    // would prove nothing.
    if (!cs.contains(password) && data::MaskPassword(used).contains(password))
        return QStringLiteral("the mask shows the password: ") + data::MaskPassword(used);
    return {};
}

QString checkSuite(const QString &cs, const QString &password)
{
    // Every value the reader takes as a password is hidden by the mask.
    const QString masked = data::MaskPassword(cs);
    for (const auto &[key, value] : data::ParseConnString(cs)) {
        const QString k = key.simplified();
        const bool secret = k.compare(QLatin1String("PWD"), Qt::CaseInsensitive) == 0
                            || k.contains(QLatin1String("password"), Qt::CaseInsensitive);
        // Short values may turn up by chance in other text, and a value used twice may be visible
        // legitimately: in "User ID=scott;Password=scott" the count is 2, so the pair is passed
        // over.
        if (secret && value.size() >= 4 && masked.contains(value) && cs.count(value) == 1)
            return QStringLiteral("the mask shows a password: ") + masked;
    }
    const QString used = data::AppendPassword(cs, password);
    // An unchanged string means no password was added, so there is nothing to read back.
    if (used == cs)
        return {};
    const QString back = data::ConnValue(data::ParseConnString(used), QStringLiteral("Password"));
    const QString jet = data::ConnValue(data::ParseConnString(used), QStringLiteral("Jet OLEDB:Database Password"));
    // The password may have gone under either key, so one match is enough.
    if (back != password && jet != password)
        return QStringLiteral("the password does not read back as itself: ") + used;
    if (!cs.contains(password) && data::MaskPassword(used).contains(password))
        return QStringLiteral("the mask shows the password: ") + data::MaskPassword(used);
    return {};
}

} // namespace

QString CheckConnectionString(const QString &cs, const QString &password)
{
    if (data::ConnStringForm(cs) != data::ConnForm::Suite)
        return checkPg(cs, password);
    return checkSuite(cs, password);
}

} // namespace rv::test
