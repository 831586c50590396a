#pragma once
#include "rvsuite/backup.h"

#include <QString>
#include <QStringList>

namespace rv::suite {

// The headless faces of the table finder: what the board would propose, and the turn times it
// has learned, for scripts and IT.
struct SuggestArgs {
    int party = 0;
    QString date; // as typed ("2027/01/04", "2027-01-04"); "" for today
    QString period; // period code; "" for the board's own choice for the date (see FinderPeriod)
    QString time; // "HH:mm"; "" for now on today, the whole period on another day
    QStringList areas; // preferred areas, most wanted first
    bool holiday = false; // the host marked the date a holiday (a weekend is one anyway)
    bool all = false; // every booking of the period without a table, instead of one party
};

struct VerbResult {
    QStringList out; // lines for standard output
    QString error; // the reason, for standard error, when code is 1
    int code = 0;
};

// The period the board opens on for a date: on today after 15:59 the second period in code order
// (when there is one), otherwise the first.
QString FinderPeriod(data::Connection &cn, const QDate &date);

// "A1+A2\t8 位\t約 90 分鐘": the proposal on one line; code 1 and the reason when nothing fits.
// With `all`: one line per booking of the period without a table, largest parties first,
// "BookNo\tname\tguests\ttables or reason"; code 1 when any of them gets no table.
VerbResult SuggestVerb(data::Connection &cn, const SuggestArgs &a);

// The learned table, one line per cell, computed again first when `recompute` (else when the
// cache is not of today).
VerbResult TurnTimesVerb(data::Connection &cn, bool recompute);

} // namespace rv::suite
