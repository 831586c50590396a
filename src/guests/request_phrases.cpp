/*
 * Offers the phrases for a booking's special note, from the code table or a built-in list, and
 * joins a chosen one onto the note.
 */
#include "guests/request_phrases.h"

#include "data/connection.h"
#include "data/recordset.h"

namespace rv::guests {

QStringList DefaultRequestPhrases()
{
    return {QStringLiteral("靠窗"), QStringLiteral("包廂"), QStringLiteral("兒童椅"), QStringLiteral("輪椅"),
            QStringLiteral("慶生"), QStringLiteral("素食"), QStringLiteral("過敏"),   QStringLiteral("安靜座位")};
}

QStringList RequestPhrases(data::Connection &cn)
{
    QStringList out;
    auto rs = cn.Open(QStringLiteral("SELECT Dscp FROM xxCODE WHERE CodeType = 'RVMARK' ORDER BY Code"));
    for (; !rs.eof(); rs.moveNext())
        if (!rs.value(0).trimmed().isEmpty())
            out << rs.value(0).trimmed();
    return out.isEmpty() ? DefaultRequestPhrases() : out;
}

QString AddRequestPhrase(const QString &mark, const QString &phrase)
{
    const QString p = phrase.trimmed();
    const QString m = mark.trimmed();
    // Only a whole phrase between separators counts as present: adding 靠窗 to "靠窗，包廂" changes
    // nothing, while "靠窗邊" would still get it. The cut to 40 below can shorten the phrase just
    // added.
    if (p.isEmpty() || m.split(QStringLiteral("，")).contains(p))
        return m;
    return (m.isEmpty() ? p : m + QStringLiteral("，") + p).left(40);
}

} // namespace rv::guests
