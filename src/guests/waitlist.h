#pragma once
#include "guests/wait_quote.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace rv::data {
class Connection;
} // namespace rv::data
namespace rv::booking {
struct TableRef;
} // namespace rv::booking

namespace rv::finder {
class TurnTimes;
} // namespace rv::finder

namespace rv::guests {

// The states of a waitlist entry: waiting, given a table (a booking for now that the POS then
// seats), left on its own, or taken off the list by the host.
namespace wait_state {
inline const QString Waiting = QStringLiteral("waiting");
inline const QString Seated = QStringLiteral("seated");
inline const QString Left = QStringLiteral("left");
inline const QString Removed = QStringLiteral("removed");
} // namespace wait_state

// One party on the waitlist of a business date and period (rv_waitlist).
struct WaitEntry {
    long long id = 0;
    QString date; // "YYYY/MM/DD"
    QString term;
    QString name;
    QString tel;
    int party = 0;
    QString addedAt; // "YYYY/MM/DD HH:mm:ss", the workstation's clock
    int quoted = -1; // minutes quoted; -1 none
    QString note;
    QString state = wait_state::Waiting;
    QString bookNo; // the booking it became
    QString closedAt;
    // Minutes from joining the list to being closed (or to `now` while it waits).
    int waitedMinutes(const QDateTime &now) const;
};

// The waitlist store. Every function throws the connection's errors.

// The entries of the date and period in queue order (the order they joined); only those still
// waiting unless `all`.
QList<WaitEntry> WaitEntries(data::Connection &cn, const QString &date, const QString &term, bool all = false);
// What the board's panel shows of a period in one statement: every entry of the date and period
// in queue order and the period's no-show count (0 without `history`, RV's booking history).
struct PeriodWaitlist {
    QList<WaitEntry> entries;
    int noShows = 0;
};
PeriodWaitlist ReadPeriodWaitlist(data::Connection &cn, const QString &date, const QString &term, bool history);
// One entry by its number; id 0 when there is none.
WaitEntry WaitEntryById(data::Connection &cn, long long id);
// Puts a party on the list now, with its quote (-1 none). Returns its number; the name, telephone
// and note are kept trimmed, a party below 1 is refused (0).
long long AddWaitEntry(data::Connection &cn, const WaitEntry &e);
// The host's own quote for a waiting entry. False when it no longer waits.
bool SetQuote(data::Connection &cn, long long id, int minutes);
// Takes a waiting entry off the list: as left on its own, or as no longer waiting. False when
// it was no longer waiting (another workstation closed it first).
bool CloseWaitEntry(data::Connection &cn, long long id, bool left);

// The floor as the quote sees it at `now`: every table of the board's areas with its seats and
// when it is expected to be free (a seated party at its seat time plus its turn, a booked party
// at its booked time plus its turn; a free table now).
QList<FloorTable> ReadFloor(data::Connection &cn, const QString &date, const QString &term, const QDateTime &now,
                            const TurnTime &turn);
// The learned turn times (the table finder's) as the quote takes them: for the period `term` on
// the weekday of `date`. The table is copied, so the function outlives it.
TurnTime LearnedTurns(const finder::TurnTimes &turns, const QString &term, const QString &date);

// The quote proposed for a party joining the list now, replaying the queue on the floor; -1
// when no table seats it.
int ProposeQuote(data::Connection &cn, const QString &date, const QString &term, int party, const QDateTime &now,
                 const TurnTime &turn);

// The booking number a booking from the waitlist takes, as the board's booking takes one; ""
// when none could be taken (gvMsg says why). Runs on the main connection.
QString TakeBookNo(const QString &date);

// Books a waiting entry onto a table as a booking for now, in one transaction with the entry's
// close: the table is read again under its lock, so two workstations give one table once and
// book one entry once.
enum class BookOutcome { Booked, NotWaiting, Taken, Failed };
BookOutcome BookWaitEntry(data::Connection &cn, long long id, const booking::TableRef &table, const QString &bookNo,
                          const QString &userId, const QDateTime &now);

// Quoted against actual for the entries of the period that got a table: how many, and the mean
// quote and the mean wait in minutes (0 for none).
struct QuoteFigure {
    int parties = 0;
    double meanQuoted = 0;
    double meanWaited = 0;
};
QuoteFigure PeriodQuoteFigure(data::Connection &cn, const QString &date, const QString &term);
// The same over entries already read (WaitEntries with `all`).
QuoteFigure QuoteFigureOf(const QList<WaitEntry> &entries);
// "候位 3 組：報 15 分，實 18 分" as the board shows it; "" for no party.
QString QuoteFigureLine(const QuoteFigure &f);

// One entry as the host reads it: "王先生 0912345678 4位 19:02 報15分 還有7分 靠窗"; past its
// quote "超過5分". `overdue` says so too (the board paints it red).
QString WaitLine(const WaitEntry &e, const QDateTime &now, bool *overdue = nullptr);
// The words of a state.
QString StateWords(const QString &state);

} // namespace rv::guests
