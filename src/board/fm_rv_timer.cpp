// The board timer and the guest totals of the settings tab.
#include "board/fm_rv.h"

#include "app/error_trail.h"
#include "app/shared_values.h"
#include "app/text_helpers.h"
#include "board/host_stand.h"
#include "board/refresh_reads.h"
#include "booking/booking_row.h"
#include "booking/booking_store.h"
#include "booking/settings_tab.h"
#include "data/change_watch.h"
#include "data/connection.h"
#include "data/dialect_sql.h"
#include "data/retry.h"
#include "platform/clock.h"
#include "widgets/grid.h"
#include "widgets/status_panel.h"

#include <QLineEdit>
#include <QTimer>

namespace rv::board {
using namespace rv::booking;

using app::SQLStr;

namespace {
// Two date texts of one day, whatever their separators or time parts.
bool sameDay(const QString &a, const QString &b)
{
    const auto x = app::ParseDate(a), y = app::ParseDate(b);
    return x && y ? x->date() == y->date() : a == b;
}

bool isBusy(std::exception_ptr e)
{
    try {
        std::rethrow_exception(e);
    } catch (const data::BusyError &) {
        return true;
    } catch (...) {
        return false;
    }
}

// Takes the row locks of the rows an update of the check is about to write, in the order every
// command takes them: a booking's rows together, in row order. Left to the update itself, a
// server locks them in the order it finds them, and a board's check then waits in a circle with
// commands that hold a booking and want its tables (or with another board's check). On SQLite
// the transaction already holds the file.
void lockRowsInOrder(data::Connection &cn, const QString &where)
{
    const auto &d = cn.dialect();
    if (data::sql::LockHint(d).isEmpty() && data::sql::ForUpdate(d).isEmpty())
        return;
    cn.Open(LockRowsInOrder(d, where));
}

} // namespace

void FmRV::Timer1_Timer()
{
    if (m_timerHolds > 0) {
        // Held by a command or a handler at work: the clock goes on, and while the command waits
        // in a dialog other workstations' changes still reach the board (their refresh keeps the
        // host's tables and mark). The tick does not count: the check waits for the release.
        m_elaMode->setCaption(platform::Clock::now().toString(QStringLiteral("HH:mm:ss")));
        if (!m_link->down() && !data::gCN().isLost() && liveAllowed())
            m_changeWatch->tick();
        return;
    }
    enableTimer(false);
    app::Finally timerOn([&] { enableTimer(true); });
    app::RunTrail(QStringLiteral("fmRV_Timer1_Timer"), [&] {
        ++m_tick;
        const QDateTime now = platform::Clock::now();
        m_elaMode->setCaption(now.toString(QStringLiteral("HH:mm:ss")));
        const QString date = boardDate();
        const QString today = now.date().toString(QStringLiteral("yyyy/MM/dd"));
        switch (m_link->tick()) {
        case LinkWatch::Tick::Up:
            break;
        case LinkWatch::Tick::Down:
            return;   // the database is out of reach: the board waits for it
        case LinkWatch::Tick::Back:
            m_tick = 0;
            QryData();
            m_link->note(); // lost again during the refresh
            return;
        }
        m_changeWatch->tick();
        m_hostStand->paint();
        if (m_tick < 30)
            return;
        auto &cn = data::gCN();
        if (!cn.probe(false))
            return;
        // The status updates run beside other workstations' commands; each of their transactions
        // is retried as a command's is. Only a check that kept losing to them is logged, never
        // shown, and runs again at the next tick: every update here can simply run again.
        try {
            updateStatuses(date, today);
        } catch (...) {
            const std::exception_ptr e = std::current_exception();
            if (!data::IsConflict(e) && !isBusy(e))
                throw;
            app::WriteErr(QStringLiteral("fmRV_Timer1_Timer"), app::ErrorFrom(e));
            return;
        }
        m_tick = 0;
        // On SQLite the check refreshes only when something a refresh reads may have changed:
        // a quiet board's refresh would read and paint the same rows twice a minute, and its
        // statements run in this process. (A server's board refreshes: its changes by the suite's
        // other programs reach it only through their triggers.)
        if (!m_refresh->pending() && !m_quietKey.isEmpty() && quietKey() == m_quietKey)
            return;
        if (refreshBlocked())
            requestRefresh();
        else
            liveRefresh();   // behind a dialog with the tables on their rows
    });
    data::gCN().dropAhead(); // a quiet check paints nothing: its refresh reads are not kept
    m_link->note();
}

void FmRV::updateStatuses(const QString &date, const QString &today)
{
    auto &cn = data::gCN();
    const QString hhmm = platform::Clock::now().toString(QStringLiteral("HH:mm"));
    // Each update is written only when a row would change: a write transaction, even one that
    // changes nothing, moves SQLite's data_version (it notes its command for the history), and
    // every other board would refresh for it, twice a minute per workstation.
    const auto anyRow = [&](const QString &where) {
        return !cn.Open(CountRows(where)).value(0).startsWith(QLatin1Char('0'));
    };
    const bool overdueDay = sameDay(date, today) && sameDay(date, app::G().gsOPDate);
    // What the check reads, and the refresh after it, wait on no answer of each other: one round
    // trip, and one more for the bills of the checks it finds. A write drops what is left.
    const QStringList refresh = RefreshReads(*this);
    cn.prefetch((overdueDay ? QStringList{CountRows(OverdueMarkStale(date, hhmm))} : QStringList())
                << ChecksOfPeriod(date, boardTerm()) << refresh);
    if (overdueDay && anyRow(OverdueMarkStale(date, hhmm))) {
        // The row locks first, in the commands' order; the updates then wait for no one.
        const QString where = OverdueMarkStale(date, hhmm);
        data::RunRetried(cn, [&] {
            data::Transaction tx(cn, QStringLiteral("逾時"));
            lockRowsInOrder(cn, where);
            cn.Execute(MarkOverdue(cn.dialect(), date, hhmm));
            cn.Execute(UnmarkOverdue(cn.dialect(), date, hhmm));
            tx.commit();
        });
    }
    auto checks = cn.Open(ChecksOfPeriod(date, boardTerm()));
    const auto billSQL = [&](const QString &checkNo) {
        return genCheck() ? QStringLiteral("Select BillTime From Ocheck ") + QStringLiteral(" Where Checkno like ")
                                + SQLStr(checkNo + QLatin1Char('%'))
                          : QStringLiteral("Select BillTime From OrderH ") + QStringLiteral(" Where OrderPID = ")
                                + SQLStr(checkNo) + QStringLiteral("   And OPDate is Null ");
    };
    QStringList bills;
    for (const QStringList &r : checks.rows())
        if (!r.value(0).isEmpty())
            bills << billSQL(r.value(0));
    if (!bills.isEmpty())
        cn.prefetch(bills + refresh);
    // A period without live rows is refreshed like any other: a booking made elsewhere in an
    // empty period must still reach the board.
    for (; !checks.eof(); checks.moveNext()) {
        const QString checkNo = checks.value(0);
        if (checkNo.isEmpty())
            continue;
        const auto bill = cn.Open(billSQL(checkNo));
        if (bill.eof() || bill.value(0).isEmpty())
            continue;
        const QString unsettled = UnsettledRowsOfCheck(checkNo, date);
        if (!anyRow(unsettled))
            continue;
        // A party that has left, or a row the board ignores, keeps its status: as "3" it would
        // come back onto the board. A row already settled is left alone: written again every 30
        // seconds it would announce a change to every board, and each would refresh for nothing.
        data::RunRetried(cn, [&] {
            data::Transaction tx(cn, QStringLiteral("結帳"));
            lockRowsInOrder(cn, unsettled);
            cn.Execute(SettleCarriedRows(cn.dialect(), checkNo, date));
            cn.Execute(SettleRows(cn.dialect(), checkNo, date));
            tx.commit();
        });
    }
}

int FmRV::GetCustByOrder(const QString &date, const QString &key)
{
    int result = 0;
    app::RunTrail(QStringLiteral("fmRV_GetCustByOrder"), [&] {
        QString sql = QStringLiteral("select sum(Qty) as SumQty from OrderI ");
        if (date.isEmpty() || sameDay(date, app::G().gsOPDate))
            sql += QStringLiteral(" Where OPDate is null ");
        else
            sql += QStringLiteral(" Where ") + DayIs(QStringLiteral("OPDate"), date);
        sql += genCheck() ? QStringLiteral(" And refcheckno = ") : QStringLiteral(" And OrderPID = ");
        sql += SQLStr(key) + QStringLiteral(" And refkptype = 'A' ");
        auto rs = data::gCN().Open(sql);
        if (!rs.eof())
            result = static_cast<int>(LeadingNumber(rs.value(0)));
    });
    return result;
}

void FmRV::CalcTotalCust()
{
    app::RunTrail(QStringLiteral("fmRV_CalcTotalCust"), [&] {
        auto &cn = data::gCN();
        const QString date = boardDate();
        const QString term = boardTerm();
        long long dayGuests = 0, bookNotSeat = 0, periodBooked = 0, periodGuests = 0, seatedOpen = 0, settled = 0,
                  left = 0;
        auto books = cn.Open(BookingsOfDay(date));
        const bool anyRows = !books.eof();
        for (; !books.eof(); books.moveNext()) {
            const QString bookNo = books.value(0);
            auto day = cn.Open(GuestsOfBooking(bookNo));
            if (!day.eof())
                dayGuests += GetCustByOrder(date, day.value(QStringLiteral("CheckNO")));
            auto per = cn.Open(GuestsOfBookingInTerm(bookNo, term));
            if (per.eof())
                continue;
            const long long g = GetCustByOrder(date, per.value(QStringLiteral("checkno")));
            const long long b = LeadingNumber(per.value(QStringLiteral("BookCust")));
            const QString st = per.value(QStringLiteral("Status"));
            if (g <= 0 && b > 0)
                bookNotSeat += b;
            periodBooked += b;
            periodGuests += g;
            if (st == status::Seated || st == status::Carried)
                seatedOpen += g;
            else if (st == status::Settled || st == status::CarriedSettled)
                settled += g;
            else if (st.isEmpty())
                left += g;
        }
        if (anyRows) {
            fgCustList().setRows(1);
            auto keys = cn.Open(AllChecksOfPeriod(date, term));
            QStringList quoted;
            for (; !keys.eof(); keys.moveNext())
                quoted << SQLStr(keys.value(0));
            if (!quoted.isEmpty()) {
                auto items = cn.Open(QStringLiteral("Select ItemName , sum(Qty) as sumQty from OrderI ")
                                     + QStringLiteral(" where refkptype  = 'A' ") + QStringLiteral("   And OrderPID in ( ")
                                     + quoted.join(QLatin1Char(',')) + QStringLiteral(")")
                                     + (sameDay(date, app::G().gsOPDate)
                                            ? QStringLiteral(" and opdate is null ")
                                            : QStringLiteral(" and ") + DayIs(QStringLiteral("opdate"), date))
                                     + QStringLiteral(" Group by ItemName ") + QStringLiteral(" Order by ItemName "));
                for (; !items.eof(); items.moveNext())
                    fgCustList().AddItem(items.value(0) + QLatin1Char('\t') + QString::number(LeadingNumber(items.value(1))));
            }
        }
        fgCustList().AutoSize(0, 1);
        const auto set = [&](const char *name, long long v) { m_settings->setTotal(QString::fromLatin1(name), v); };
        set("txtTotalBookCust", periodBooked);
        set("txtTotalCust", periodGuests);
        set("txtTotalSeatCust", seatedOpen);
        set("txtTotalCheckCust", settled);
        set("txtTotalLeaveCust", left);
        set("txtTotalDayCust", dayGuests);
        set("txtTotalBookNotSeat", bookNotSeat);
    });
}

} // namespace rv::board
