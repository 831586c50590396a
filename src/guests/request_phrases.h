#pragma once
#include <QStringList>

namespace rv::data {
class Connection;
} // namespace rv::data

namespace rv::guests {

// The phrases a host adds to a booking's 特殊事項 with one touch, beside the name phrases: the
// "RVMARK" codes of the code table in code order, kept by the site as it keeps the name phrases
// ("RVSEAT"); a site that has none gets the house's own few.
QStringList RequestPhrases(data::Connection &cn);
QStringList DefaultRequestPhrases();

// The special note with a phrase added: after what is there, separated by "，", once, and cut to
// the column's 40 characters.
QString AddRequestPhrase(const QString &mark, const QString &phrase);

} // namespace rv::guests
