#include "guests/guest_notes.h"

#include "app/shared_values.h"
#include "app/text_helpers.h"
#include "booking/booking_row.h"
#include "booking/booking_search.h"
#include "data/connection.h"
#include "data/recordset.h"
#include "guests/no_show.h"
#include "guests/wait_quote.h"
#include "platform/clock.h"
#include "schema/search.h"

#include <QHash>
#include <QSet>

namespace rv::guests {

using app::SQLStr;

namespace {

const QString kNoteColumns = QStringLiteral("Tel, VIP, Allergy, HighChair, Wheelchair, Occasion, Seating, Note");

QString flag(bool on) { return on ? QStringLiteral("'Y'") : QStringLiteral("''"); }

GuestNote readNote(const data::Recordset &rs)
{
    GuestNote n;
    n.tel = rs.value(0);
    n.vip = rs.value(1) == QLatin1String("Y");
    n.allergy = rs.value(2);
    n.highChair = rs.value(3) == QLatin1String("Y");
    n.wheelchair = rs.value(4) == QLatin1String("Y");
    n.occasion = rs.value(5);
    n.seating = rs.value(6);
    n.note = rs.value(7);
    return n;
}

// A condition that finds the number written any way (dashes, blanks, brackets): its digits in
// order with anything between. The rows it finds are then compared by their digits exactly.
QString telLike(const QString &column, const QString &key)
{
    QString pattern = QStringLiteral("%");
    for (const QChar c : key)
        pattern += c + QLatin1Char('%');
    return column + QStringLiteral(" Like ") + SQLStr(pattern);
}

// The rows whose telephone holds the guest's digits, spelt as the search's indexes are built, so
// that a guest is found among years of bookings without reading them all: PostgreSQL's trigram
// indexes on the digits, SQLite's full-text tables beside TblBook and the history (`side` when
// they are there and up to date; they answer three digits or more). Only where neither serves
// are the rows read with every digit apart. The caller compares the digits exactly.
QString telRows(data::Connection &cn, const QString &key, bool history, bool side)
{
    const QString contains = SQLStr(QLatin1Char('%') + key + QLatin1Char('%'));
    if (cn.dialect().isPostgres())
        return (history ? schema::PgRemovedTelDigits() : schema::PgTelDigits()) + QStringLiteral(" Like ") + contains;
    if (side && key.size() >= 3)
        return history ? QStringLiteral("HNo In (Select rowid From rv_histsearch Where tel Like ") + contains
                             + QLatin1Char(')')
                       : QStringLiteral("RNo In (Select rowid From rv_booksearch Where tel Like ") + contains
                             + QLatin1Char(')');
    return telLike(history ? QStringLiteral("O_Tel") : QStringLiteral("Tel"), key);
}

} // namespace

QString TelKey(const QString &tel)
{
    QString out;
    for (const QChar c : tel)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            out += c;
    return out;
}

bool GuestNote::isEmpty() const
{
    return !vip && allergy.trimmed().isEmpty() && !highChair && !wheelchair && occasion.trimmed().isEmpty()
           && seating.trimmed().isEmpty() && note.trimmed().isEmpty();
}

QString GuestNote::words() const
{
    QStringList parts;
    if (vip)
        parts << QStringLiteral("VIP");
    if (!allergy.trimmed().isEmpty())
        parts << QStringLiteral("過敏:") + allergy.trimmed();
    if (highChair)
        parts << QStringLiteral("兒童椅");
    if (wheelchair)
        parts << QStringLiteral("輪椅");
    if (!occasion.trimmed().isEmpty())
        parts << QStringLiteral("慶祝:") + occasion.trimmed();
    if (!seating.trimmed().isEmpty())
        parts << QStringLiteral("座位:") + seating.trimmed();
    if (!note.trimmed().isEmpty())
        parts << note.trimmed();
    return parts.join(QStringLiteral("；"));
}

QString GuestCounts::words() const
{
    QStringList parts;
    if (visits)
        parts << QStringLiteral("來店 %1 次").arg(visits);
    if (late)
        parts << QStringLiteral("遲到 %1 次").arg(late);
    if (noShows)
        parts << QStringLiteral("未到 %1 次").arg(noShows);
    if (cancels)
        parts << QStringLiteral("取消 %1 次").arg(cancels);
    return parts.join(QStringLiteral("，"));
}

GuestNote LoadGuestNote(data::Connection &cn, const QString &tel)
{
    const QString key = TelKey(tel);
    GuestNote n;
    n.tel = key;
    if (key.isEmpty())
        return n;
    auto rs = cn.Open(QStringLiteral("Select ") + kNoteColumns + QStringLiteral(" From rv_guest Where Tel = ")
                      + SQLStr(key));
    return rs.eof() ? n : readNote(rs);
}

QList<GuestNote> LoadGuestNotes(data::Connection &cn, const QStringList &tels)
{
    QStringList keys;
    for (const QString &t : tels) {
        const QString k = TelKey(t);
        if (!k.isEmpty() && !keys.contains(k))
            keys << SQLStr(k);
    }
    QList<GuestNote> out;
    if (keys.isEmpty())
        return out;
    auto rs = cn.Open(QStringLiteral("Select ") + kNoteColumns + QStringLiteral(" From rv_guest Where Tel In (")
                      + keys.join(QStringLiteral(", ")) + QStringLiteral(")"));
    for (; !rs.eof(); rs.moveNext())
        out << readNote(rs);
    return out;
}

bool SaveGuestNote(data::Connection &cn, const GuestNote &n)
{
    const QString key = TelKey(n.tel);
    if (key.isEmpty())
        return false;
    if (n.isEmpty()) {
        cn.Execute(QStringLiteral("Delete From rv_guest Where Tel = ") + SQLStr(key));
        return true;
    }
    const auto &g = app::G();
    // One statement whoever wrote the guest first: two workstations saving at once both land,
    // the later one's words kept.
    cn.Execute(QStringLiteral("Insert Into rv_guest (") + kNoteColumns + QStringLiteral(", UpdatedAt, UserID) Values (")
               + SQLStr(key) + QStringLiteral(", ") + flag(n.vip) + QStringLiteral(", ") + SQLStr(n.allergy.left(100))
               + QStringLiteral(", ") + flag(n.highChair) + QStringLiteral(", ") + flag(n.wheelchair)
               + QStringLiteral(", ") + SQLStr(n.occasion.left(60)) + QStringLiteral(", ") + SQLStr(n.seating.left(60))
               + QStringLiteral(", ") + SQLStr(n.note.left(200)) + QStringLiteral(", ")
               + SQLStr(platform::Clock::now().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"))) + QStringLiteral(", ")
               + SQLStr(g.gsUserID.left(20))
               + QStringLiteral(
                   ") On Conflict (Tel) Do Update Set VIP = excluded.VIP, Allergy = excluded.Allergy, "
                   "HighChair = excluded.HighChair, Wheelchair = excluded.Wheelchair, Occasion = excluded.Occasion, "
                   "Seating = excluded.Seating, Note = excluded.Note, UpdatedAt = excluded.UpdatedAt, "
                   "UserID = excluded.UserID"));
    return true;
}

GuestCounts CountsForTel(data::Connection &cn, const QString &tel)
{
    GuestCounts c;
    const QString key = TelKey(tel);
    if (key.isEmpty())
        return c;
    // The bookings that still have rows: a visit is one whose party sat down (the POS writes the
    // seat time and the seated states; a party that left keeps its rows with an empty status).
    struct Booking {
        bool seated = false;
        bool late = false;
    };
    QHash<QString, Booking> live;
    const bool sqlite = cn.dialect().isSQLite();
    const bool bookSide = sqlite && booking::HasSearchTable(cn) && booking::CatchUpSearchTable(cn);
    auto rs = cn.Open(QStringLiteral("Select BookNo, Tel, Status, BookTime, SeatTime From TblBook Where ")
                      + telRows(cn, key, false, bookSide));
    for (; !rs.eof(); rs.moveNext()) {
        if (TelKey(rs.value(1)) != key)
            continue;
        Booking &b = live[rs.value(0)];
        const QString st = rs.value(2);
        const int seatAt = MinutesOfDay(rs.value(4));
        const bool seated = booking::status::isSeatedLike(st) || (st.isEmpty() && seatAt >= 0);
        if (!seated)
            continue;
        b.seated = true;
        const int bookAt = MinutesOfDay(rs.value(3));
        if (bookAt >= 0 && seatAt >= 0 && seatAt - bookAt > kLateMinutes)
            b.late = true;
    }
    for (const Booking &b : std::as_const(live)) {
        c.visits += b.seated ? 1 : 0;
        c.late += b.late ? 1 : 0;
    }
    // The removed rows, as the history keeps them with the guest's telephone: a no-show by its
    // kind, a cancel (RV's, or another program's delete) when nothing of the booking is left.
    if (!sqlite && !cn.dialect().isPostgres())
        return c;
    QHash<QString, QSet<QString>> kinds;
    try {
        const bool histSide = sqlite && schema::CatchUpRemovedSearch(cn);
        auto h = cn.Open(sqlite ? QStringLiteral("Select BookNo, Kind, O_Tel From rv_bookhist Where Op = 'D' And ")
                                      + telRows(cn, key, true, histSide)
                                : QStringLiteral("Select bookno, kind, tel From rv_bookhist Where op = 'D' And ")
                                      + telRows(cn, key, true, false));
        // Another program's delete carries no kind on SQLite (the history names it when read).
        for (; !h.eof(); h.moveNext())
            if (TelKey(h.value(2)) == key)
                kinds[h.value(0)].insert(h.value(1).isEmpty() ? QStringLiteral("刪除") : h.value(1));
    } catch (const app::RvError &) {
        return c; // a database without RV's history: the counts of the rows alone
    }
    for (auto it = kinds.cbegin(); it != kinds.cend(); ++it) {
        if (it->contains(kNoShowKind))
            ++c.noShows;
        else if (!live.contains(it.key())
                 && (it->contains(QStringLiteral("取消")) || it->contains(QStringLiteral("刪除"))))
            ++c.cancels;
    }
    return c;
}

QString GuestLine(const GuestNote &note, const GuestCounts &counts)
{
    QStringList parts;
    if (!note.isEmpty())
        parts << note.words();
    if (!counts.isEmpty())
        parts << counts.words();
    return parts.join(QStringLiteral(" ／ "));
}

} // namespace rv::guests
