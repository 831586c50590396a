/*
 * Closes a booking whose party did not come, and counts such closes for a date and period.
 * CloseAsNoShow locks the booking, reads its rows, judges from their status and booked time
 * whether it may go, then deletes them between the two hooks, all ahead of one commit. The kind
 * given to its transaction is the one NoShowCount looks for in rv_bookhist, so both must keep
 * using kNoShowKind.
 */
#include "guests/no_show.h"

#include "app/text_helpers.h"
#include "booking/booking_row.h"
#include "booking/booking_store.h"
#include "booking/table_lock.h"
#include "data/connection.h"
#include "data/recordset.h"
#include "data/retry.h"
#include "guests/wait_quote.h"

namespace rv::guests {

namespace {

// Whether the party is late enough to be given up: the board marked it overdue, or its time
// on its day has passed (a board that did not run meanwhile left the mark unset).
bool due(const QString &status, const QString &bookTime, const QString &date, const QDateTime &now)
{
    if (status == booking::status::Overdue)
        return true;
    const auto day = app::ParseDate(date);
    if (!day)
        return false;
    if (day->date() < now.date())
        return true;
    if (day->date() > now.date())
        return false;
    // On the day itself the comparison is strict: 18:30 is minute 1110, not due at 18:30 and due
    // at 18:31. An unreadable time gives -1 and is not due that day.
    const int at = MinutesOfDay(bookTime);
    return at >= 0 && at < now.time().hour() * 60 + now.time().minute();
}

} // namespace

NoShowOutcome CloseAsNoShow(data::Connection &cn, const QString &bookNo, const QString &date, const QString &term,
                            const QDateTime &now, const NoShowHooks &hooks)
{
    if (bookNo.trimmed().isEmpty())
        return NoShowOutcome::Gone;
    return data::RunRetried(cn, [&] {
        // The kind names the close in the history of every row it removes.
        data::Transaction tx(cn, kNoShowKind);
        // Locked before the read, so that a workstation taking the same lock cannot change the
        // rows between the check and the delete.
        booking::LockBooking(cn, bookNo);
        auto rs = cn.Open(
            QStringLiteral("Select Status , BookTime , AreaNo , TblNo , TblName from tblbook  Where BookNo = ")
            + app::SQLStr(bookNo) + QStringLiteral("   And ") + booking::DayIs(QStringLiteral("OPDate"), date)
            + QStringLiteral("   And BookTerm = ") + app::SQLStr(term));
        long long rows = 0;
        bool overdue = false;
        QList<booking::TableRef> tables;
        for (; !rs.eof(); rs.moveNext()) {
            ++rows;
            if (!rs.value(4).trimmed().isEmpty())
                tables.append({rs.value(2), rs.value(3), rs.value(4), QString()});
            const QString st = rs.value(0);
            if (booking::status::isSeatedLike(st))
                return NoShowOutcome::Seated;
            // One due row is enough for the whole booking, but the loop goes on: a later row may
            // be seated, and rows must count them all.
            overdue = overdue || due(st, rs.value(1), date, now);
        }
        if (rows == 0)
            return NoShowOutcome::Gone;
        if (!overdue)
            return NoShowOutcome::NotDue;
        if (hooks.freeing)
            hooks.freeing(tables);
        // The delete must remove exactly the rows judged above. Any other count throws ahead of
        // the commit, with 40001, the SQLSTATE of a serialization failure.
        if (cn.Execute(booking::CancelRows(bookNo, date, term)) != rows)
            throw data::DbError(-2147217871, QStringLiteral("The booking changed while it was being closed."),
                                QStringLiteral("40001"));
        if (cn.Open(booking::RowsLeftAfterCancel(bookNo, date, term)).eof())
            cn.Execute(booking::RevertCarriedRows(bookNo));
        if (hooks.freed)
            hooks.freed();
        tx.commit();
        return NoShowOutcome::Closed;
    });
}

QString NoShowMessage(NoShowOutcome outcome)
{
    switch (outcome) {
    case NoShowOutcome::Closed:
        return QStringLiteral("已記為未到");
    case NoShowOutcome::Gone:
        return booking::BookingGoneMessage();
    case NoShowOutcome::Seated:
        return QStringLiteral("客人已入座，不能記為未到");
    case NoShowOutcome::NotDue:
        return QStringLiteral("尚未過訂位時間，不能記為未到");
    }
    return QString();
}

int NoShowCount(data::Connection &cn, const QString &date, const QString &term)
{
    const bool sqlite = cn.dialect().isSQLite();
    if (!sqlite && !cn.dialect().isPostgres())
        return 0;
    try {
        // A booking on three tables leaves three history rows, so the numbers are counted distinct
        // and it is one no-show.
        return cn
            .Open(QStringLiteral("Select Count(Distinct BookNo) From rv_bookhist Where Kind = ")
                  + app::SQLStr(kNoShowKind) + QStringLiteral(" And ") + booking::DayIs(QStringLiteral("OPDate"), date)
                  + QStringLiteral(" And BookTerm = ") + app::SQLStr(term))
            .value(0)
            .toInt();
    } catch (const app::RvError &) {
        return 0; // no history kept here
    }
}

} // namespace rv::guests
