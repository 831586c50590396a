/*
 * Keeps the waitlist in rv_waitlist and turns a waiting party into a booking. An entry is added as
 * waiting, may get a new quote, and is closed once, as seated, left or removed; the updates carry
 * the waiting condition, so the row count tells whether this workstation won. For a quote,
 * ReadFloor builds the tables with their expected free times and ProposeQuote replays the waiting
 * parties over them. For a booking, TakeBookNo supplies the number that BookWaitEntry then needs.
 */
#include "guests/waitlist.h"

#include "app/shared_values.h"
#include "app/text_helpers.h"
#include "booking/booking_row.h"
#include "booking/booking_store.h"
#include "booking/table_lock.h"
#include "data/connection.h"
#include "data/dialect_sql.h"
#include "data/params.h"
#include "data/recordset.h"
#include "data/retry.h"
#include "finder/turn_times.h"
#include "guests/no_show.h"
#include "platform/clock.h"

#include <QHash>

#include <algorithm>

namespace rv::guests {

using app::SQLStr;

namespace {

// Stamps are stored as text of 19 characters. fromStamp and WaitLine cut them by position, so a
// new layout must be carried into both.
const QString kStamp = QStringLiteral("yyyy/MM/dd HH:mm:ss");
// readEntry reads these twelve columns by position, and ReadPeriodWaitlist splits the text at ", "
// and expects its count right after them, at index 12. A column added or moved here must be
// followed in both.
const QString kColumns = QStringLiteral("WNo, OPDate, BookTerm, CustName, Tel, Party, AddedAt, QuotedMin, Note, State, "
                                        "BookNo, ClosedAt");

QString stamp(const QDateTime &t) { return t.toString(kStamp); }

QDateTime fromStamp(const QString &s) { return QDateTime::fromString(s.left(19), kStamp); }

WaitEntry readEntry(const data::Recordset &rs)
{
    WaitEntry e;
    e.id = rs.value(0).toLongLong();
    e.date = rs.value(1);
    e.term = rs.value(2);
    e.name = rs.value(3);
    e.tel = rs.value(4);
    e.party = rs.value(5).toInt();
    e.addedAt = rs.value(6);
    // An empty column means no quote and becomes -1, because 0 is a real quote.
    e.quoted = rs.value(7).isEmpty() ? -1 : rs.value(7).toInt();
    e.note = rs.value(8);
    e.state = rs.value(9);
    e.bookNo = rs.value(10);
    e.closedAt = rs.value(11);
    return e;
}

// The entry `id` while it still waits: the condition that makes a second close by another
// workstation change nothing.
QString waitingEntry(long long id)
{
    return QStringLiteral(" Where WNo = ") + QString::number(id) + QStringLiteral(" And State = ")
           + SQLStr(wait_state::Waiting);
}

// The date the board shows, as this table keeps it: the day only, "YYYY/MM/DD".
QString dayOf(const QString &date)
{
    // A date that cannot be parsed falls back to its first ten characters. Writing and reading
    // both go through here, so that the text comparison on OPDate finds the entries.
    const auto d = app::ParseDate(date);
    return d ? d->date().toString(QStringLiteral("yyyy/MM/dd")) : date.left(10);
}

} // namespace

int WaitEntry::waitedMinutes(const QDateTime &now) const
{
    const QDateTime from = fromStamp(addedAt);
    const QDateTime to = closedAt.isEmpty() ? now : fromStamp(closedAt);
    // A stamp that cannot be read gives 0 minutes. Below, seconds are dropped (119 seconds are 1
    // minute) and a negative span, as from two workstation clocks that differ, becomes 0.
    if (!from.isValid() || !to.isValid())
        return 0;
    return static_cast<int>(std::max<qint64>(0, from.secsTo(to) / 60));
}

QList<WaitEntry> WaitEntries(data::Connection &cn, const QString &date, const QString &term, bool all)
{
    QList<WaitEntry> out;
    auto rs = cn.Open(QStringLiteral("Select ") + kColumns + QStringLiteral(" From rv_waitlist Where OPDate = ")
                      + SQLStr(dayOf(date)) + QStringLiteral(" And BookTerm = ") + SQLStr(term)
                      + (all ? QString() : QStringLiteral(" And State = ") + SQLStr(wait_state::Waiting))
                      + QStringLiteral(" Order by WNo"));
    for (; !rs.eof(); rs.moveNext())
        out << readEntry(rs);
    return out;
}

PeriodWaitlist ReadPeriodWaitlist(data::Connection &cn, const QString &date, const QString &term, bool history)
{
    // The count's one row carries the entries beside it, so a period without any still answers.
    QString columns;
    for (const QString &c : kColumns.split(QStringLiteral(", ")))
        columns += QStringLiteral("w.") + c + QStringLiteral(", ");
    // Without history the count is a constant, so the statement does not name rv_bookhist and
    // works where that table is absent.
    const QString count =
        history ? QStringLiteral("(Select Count(Distinct BookNo) As NoShows From rv_bookhist Where Kind = ")
                      + SQLStr(kNoShowKind) + QStringLiteral(" And ") + booking::DayIs(QStringLiteral("OPDate"), date)
                      + QStringLiteral(" And BookTerm = ") + SQLStr(term) + QStringLiteral(")")
                : QStringLiteral("(Select 0 As NoShows)");
    // The date and period belong in the join condition. In a Where they would drop the row of a
    // period without entries, and its no-show count with it.
    auto rs = cn.Open(QStringLiteral("Select ") + columns + QStringLiteral("n.NoShows From ") + count
                      + QStringLiteral(" n Left Join rv_waitlist w On w.OPDate = ") + SQLStr(dayOf(date))
                      + QStringLiteral(" And w.BookTerm = ") + SQLStr(term) + QStringLiteral(" Order by w.WNo"));
    PeriodWaitlist out;
    for (; !rs.eof(); rs.moveNext()) {
        out.noShows = rs.value(12).toInt();
        // An empty WNo is the count's row with no entry joined to it.
        if (!rs.value(0).isEmpty())
            out.entries << readEntry(rs);
    }
    return out;
}

WaitEntry WaitEntryById(data::Connection &cn, long long id)
{
    auto rs = cn.Open(QStringLiteral("Select ") + kColumns + QStringLiteral(" From rv_waitlist Where WNo = ")
                      + QString::number(id));
    return rs.eof() ? WaitEntry{} : readEntry(rs);
}

long long AddWaitEntry(data::Connection &cn, const WaitEntry &e)
{
    if (e.party < 1)
        return 0;
    const auto &g = app::G();
    // Number, state and joining time are set here or by the database, whatever the caller's entry
    // holds. Texts are cut to lengths such as 40 for the name and 100 for the note, and a negative
    // quote is stored as NULL.
    const QString values = SQLStr(dayOf(e.date)) + QStringLiteral(", ") + SQLStr(e.term) + QStringLiteral(", ")
                           + SQLStr(e.name.left(40)) + QStringLiteral(", ") + SQLStr(e.tel.left(30))
                           + QStringLiteral(", ") + QString::number(e.party) + QStringLiteral(", ")
                           + SQLStr(stamp(platform::Clock::now())) + QStringLiteral(", ")
                           + (e.quoted < 0 ? QStringLiteral("NULL") : QString::number(e.quoted)) + QStringLiteral(", ")
                           + SQLStr(e.note.left(100)) + QStringLiteral(", ") + SQLStr(wait_state::Waiting)
                           + QStringLiteral(", ") + SQLStr(g.gsPOSID.left(20)) + QStringLiteral(", ")
                           + SQLStr(g.gsUserID.left(20));
    const QString insert = QStringLiteral("Insert Into rv_waitlist (OPDate, BookTerm, CustName, Tel, Party, AddedAt, "
                                          "QuotedMin, Note, State, Station, UserID) Values (")
                           + values + QStringLiteral(")");
    // The number comes back with the insert itself: one round trip on either engine.
    return cn.Open(insert + QStringLiteral(" Returning WNo")).value(0).toLongLong();
}

bool SetQuote(data::Connection &cn, long long id, int minutes)
{
    // A negative figure is stored as 0, so this cannot take a quote away again.
    return cn.Execute(QStringLiteral("Update rv_waitlist Set QuotedMin = ") + QString::number(std::max(0, minutes))
                      + waitingEntry(id))
           == 1;
}

bool CloseWaitEntry(data::Connection &cn, long long id, bool left)
{
    // The stamp ends the wait: from now on waitedMinutes measures up to ClosedAt instead of the
    // current time.
    return cn.Execute(QStringLiteral("Update rv_waitlist Set State = ")
                      + SQLStr(left ? wait_state::Left : wait_state::Removed) + QStringLiteral(", ClosedAt = ")
                      + SQLStr(stamp(platform::Clock::now())) + waitingEntry(id))
           == 1;
}

QList<FloorTable> ReadFloor(data::Connection &cn, const QString &date, const QString &term, const QDateTime &now,
                            const TurnTime &turn)
{
    const auto &d = cn.dialect();
    // One statement: the tables with the rows that hold them in the period, by the board's rule.
    auto rs = cn.Open(
        QStringLiteral("Select i.AreaNo, i.TblNo, i.TblName, i.TblSeat, b.Status, b.SeatTime, b.BookTime, "
                       "b.BookCust, b.CustTotal, a.AreaName From TblInfo i "
                       "Left Join TblArea a On a.AreaNo = i.AreaNo "
                       "Left Join TblBook b On b.AreaNo = i.AreaNo And b.TblName = i.TblName And ")
        + data::sql::DateIs(d, QStringLiteral("b.OPDate"), date) + QStringLiteral(" And b.BookTerm = ") + SQLStr(term)
        + QStringLiteral(" And ") + booking::HoldsTableSql(QStringLiteral("b."))
        + QStringLiteral(" Where i.AreaNo < 90 Order by i.AreaNo, i.TblNo"));
    const int nowMin = now.time().hour() * 60 + now.time().minute();
    const auto turnOf = [&](int party) { return std::max(1, turn ? turn(party) : DefaultTurnMinutes(party)); };
    QList<FloorTable> out;
    QHash<QString, int> index;
    for (; !rs.eof(); rs.moveNext()) {
        // A table comes back once for each row that holds it. The key uses area and table name,
        // the same pair the join matches on, so those rows fold into one FloorTable.
        const QString key = rs.value(0) + QLatin1Char('|') + rs.value(2);
        auto it = index.constFind(key);
        if (it == index.constEnd()) {
            it = index.insert(key, static_cast<int>(out.size()));
            out << FloorTable{rs.value(0),
                              rs.value(1),
                              rs.value(2),
                              rs.value(9),
                              static_cast<int>(booking::LeadingNumber(rs.value(3))),
                              0,
                              false};
        }
        const QString st = rs.value(4);
        if (st.isEmpty())
            continue; // no row holds it
        out[*it].held = true;
        const bool seated = booking::status::isSeatedLike(st);
        // A seated party is timed from its seat time; a party not yet here from its booked time,
        // or from now when that has passed (it may still come).
        int from = MinutesOfDay(seated ? rs.value(5) : rs.value(6));
        if (seated && from < 0)
            from = MinutesOfDay(rs.value(6));
        // A party booked for 18:00 and missing at 18:30 is timed from 18:30; with a turn of 75 the
        // table frees in 75. One booked for 19:00 gives 30 + 75 = 105, so the gap before it is not
        // offered.
        if (from < 0 || (!seated && from < nowMin))
            from = nowMin;
        // A seated party is sized by CustTotal, one still expected by BookCust. A count below 1 is
        // taken as 1 so that the turn function gets a usable size.
        const int guests = static_cast<int>(booking::LeadingNumber(seated ? rs.value(8) : rs.value(7)));
        const int end = from + turnOf(std::max(1, guests));
        // With several rows the latest end counts. Seated at 18:00 for 75 minutes, a party leaves
        // 45 at 18:30; past its turn it gives 0, while held stays true.
        out[*it].freeIn = std::max(out.at(*it).freeIn, std::max(0, end - nowMin));
    }
    return out;
}

int ProposeQuote(data::Connection &cn, const QString &date, const QString &term, int party, const QDateTime &now,
                 const TurnTime &turn)
{
    QList<int> queue;
    // Only waiting entries come back by default, in joining order, which is the order the replay
    // gives tables out in.
    for (const WaitEntry &e : WaitEntries(cn, date, term))
        queue << e.party;
    return QuoteFor(ReadFloor(cn, date, term, now, turn), queue, party, turn);
}

TurnTime LearnedTurns(const finder::TurnTimes &turns, const QString &term, const QString &date)
{
    const auto day = app::ParseDate(date);
    // Qt numbers the weekdays 1 (Monday) to 7, so 0 stands for a date that could not be parsed.
    const int weekday = day ? day->date().dayOfWeek() : 0;
    return [turns, term, weekday](int party) { return turns.expectedMinutes(party, term, weekday); };
}

QString TakeBookNo(const QString &date)
{
    const auto d = app::ParseDate(date);
    // The numbers are drawn per day: "2024/05/06" gives the key "20240506", and a date that does
    // not parse only loses its slashes.
    const QString key = d ? d->date().toString(QStringLiteral("yyyyMMdd")) : QString(date).remove(QLatin1Char('/'));
    long long number = 0;
    QString bookNo;
    if (!data::getXXNo(QStringLiteral("RV"), key, number, bookNo))
        return QString();
    return bookNo;
}

BookOutcome BookWaitEntry(data::Connection &cn, long long id, const booking::TableRef &table, const QString &bookNo,
                          const QString &userId, const QDateTime &now)
{
    if (bookNo.trimmed().isEmpty())
        return BookOutcome::Failed;
    return data::RunRetried(cn, [&] {
        data::Transaction tx(cn, QStringLiteral("候位"));
        // The entry first, then the table: the order every booking command takes its locks in.
        auto rs = cn.Open(QStringLiteral("Select ") + kColumns + QStringLiteral(" From rv_waitlist") + waitingEntry(id)
                          + data::sql::ForUpdate(cn.dialect()));
        // No row means the entry is gone or already closed. This return and the two refusals
        // further down leave before the commit.
        if (rs.eof())
            return BookOutcome::NotWaiting;
        const WaitEntry e = readEntry(rs);
        // The table is checked only once its lock is held; checked earlier, two workstations could
        // both find it free and both book it.
        booking::LockTables(cn, {table});
        if (booking::TableTaken(cn, e.date, e.term, table))
            return BookOutcome::Taken;
        booking::TblBookRecord rec;
        rec.OPDate = e.date;
        rec.BookNo = bookNo;
        rec.AreaNo = table.areaNo;
        rec.TblNo = table.tblNo;
        rec.TblName = table.tblName;
        rec.AreaName = table.areaName;
        rec.BookTerm = e.term;
        // The party is booked for this minute with status Booked and no guests counted yet, not as
        // seated. The entry's size goes into BookCust.
        rec.BookTime = now.toString(QStringLiteral("HH:mm"));
        rec.CustTotal = QStringLiteral("0");
        rec.Status = booking::status::Booked;
        rec.UserID = userId;
        rec.CustName = e.name;
        rec.Tel = e.tel;
        rec.BookCust = QString::number(e.party);
        rec.Remark = e.note;
        if (!booking::ADD_TblBook(rec, cn))
            return BookOutcome::Failed;
        // The close must hit the one waiting row. Otherwise the throw skips the commit, so that no
        // booking is kept beside an entry that is still waiting or was closed by somebody else.
        if (cn.Execute(QStringLiteral("Update rv_waitlist Set State = ") + SQLStr(wait_state::Seated)
                       + QStringLiteral(", BookNo = ") + SQLStr(bookNo) + QStringLiteral(", ClosedAt = ")
                       + SQLStr(stamp(now)) + waitingEntry(id))
            != 1)
            throw data::DbError(-2147217871, QStringLiteral("The waitlist entry changed while it was being booked."),
                                QStringLiteral("40001"));
        tx.commit();
        return BookOutcome::Booked;
    });
}

QuoteFigure PeriodQuoteFigure(data::Connection &cn, const QString &date, const QString &term)
{
    // All states are requested, because the seated entries needed here are no longer waiting.
    return QuoteFigureOf(WaitEntries(cn, date, term, true));
}

QuoteFigure QuoteFigureOf(const QList<WaitEntry> &entries)
{
    QuoteFigure f;
    double quoted = 0, waited = 0;
    for (const WaitEntry &e : entries) {
        // Parties that left, were removed or had no quote would distort the comparison. Quotes of
        // 10 and 20 against waits of 15 and 21 give means of 15 and 18.
        if (e.state != wait_state::Seated || e.quoted < 0)
            continue;
        ++f.parties;
        quoted += e.quoted;
        // A seated entry is measured to its ClosedAt, so the time passed in is not used; without
        // that stamp the invalid time makes the wait 0.
        waited += e.waitedMinutes(QDateTime());
    }
    if (f.parties > 0) {
        f.meanQuoted = quoted / f.parties;
        f.meanWaited = waited / f.parties;
    }
    return f;
}

QString QuoteFigureLine(const QuoteFigure &f)
{
    if (f.parties == 0)
        return QString();
    return QStringLiteral("候位入座 %1 組：報 %2 分，實 %3 分")
        .arg(f.parties)
        .arg(qRound(f.meanQuoted))
        .arg(qRound(f.meanWaited));
}

QString StateWords(const QString &state)
{
    if (state == wait_state::Waiting)
        return QStringLiteral("候位中");
    if (state == wait_state::Seated)
        return QStringLiteral("已帶位");
    if (state == wait_state::Left)
        return QStringLiteral("已離開");
    if (state == wait_state::Removed)
        return QStringLiteral("取消候位");
    // An unknown state is shown as stored.
    return state;
}

QString WaitLine(const WaitEntry &e, const QDateTime &now, bool *overdue)
{
    QStringList parts;
    if (!e.name.isEmpty())
        parts << e.name;
    if (!e.tel.isEmpty())
        parts << e.tel;
    // Characters 11 to 15 of the stamp are its HH:mm.
    parts << QStringLiteral("%1位").arg(e.party) << e.addedAt.mid(11, 5);
    bool late = false;
    if (e.state != wait_state::Waiting) {
        parts << StateWords(e.state) + (e.bookNo.isEmpty() ? QString() : QLatin1Char(' ') + e.bookNo);
    } else if (e.quoted >= 0) {
        parts << QStringLiteral("報%1分").arg(e.quoted);
        // Quoted 15 and waited 8 leaves 7. At exactly 15 the line says 0 left and is not late; at
        // 20 it says 5 over and is late.
        const int left = e.quoted - e.waitedMinutes(now);
        late = left < 0;
        parts << (late ? QStringLiteral("超過%1分").arg(-left) : QStringLiteral("還有%1分").arg(left));
    } else {
        parts << QStringLiteral("已等%1分").arg(e.waitedMinutes(now));
    }
    if (!e.note.isEmpty())
        parts << e.note;
    // Written on every call that passes a pointer, so a closed or unquoted entry resets the flag
    // to false.
    if (overdue)
        *overdue = late;
    return parts.join(QLatin1Char(' '));
}

} // namespace rv::guests
