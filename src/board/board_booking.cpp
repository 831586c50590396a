// Booking and cancelling: "訂位" (and a double-click on an area grid), "轉入批次資料", "取消".
#include "app/message.h"
#include "app/error_trail.h"
#include "app/shared_values.h"
#include "app/text_helpers.h"
#include "booking/booking_row.h"
#include "board/fm_rv.h"
#include "board/guest_hint.h"
#include "board/party_hint.h"
#include "board/host_stand.h"
#include "board/pos_marks.h"
#include "booking/booking_store.h"
#include "booking/table_lock.h"
#include "booking/seat.h"
#include "data/connection.h"
#include "data/dialect_sql.h"
#include "widgets/grid.h"
#include "data/params.h"
#include "data/retry.h"
#include "widgets/status_panel.h"
#include "dialogs/picker.h"
#include "platform/system.h"
#include "widgets/desktop.h"

#include <QPushButton>

namespace rv::board {
using namespace rv::booking;

using app::SQLStr;

namespace {
const QString kTitle = QStringLiteral("訊息視窗");
const QString kDraftKept = QStringLiteral("剛才輸入的訂位資料已保留，請另選桌子後按「訂位」");
const QString kDraftKeptOnCancel = QStringLiteral("剛才輸入的訂位資料已保留，按F2即可帶回");

// What the host typed, as both layouts give it back: a count box left empty comes back as 0 in
// one of them, and the capacity is the caller's.
booking::SeatValues typedPart(booking::SeatValues v)
{
    v.pvTotalSeat.clear();
    v.pvBookNo.clear();
    v.pvBookCust = QString::number(LeadingNumber(v.pvBookCust));
    for (QString *flag : {&v.pvTFlag, &v.pvJFlag})
        *flag = flag->toUpper();
    return v;
}

// The dialog's four typed digits "HHMM" as "HH:MM"; "" stays "".
QString colonTime(const QString &typed)
{
    const QString t = QString(typed).remove(QLatin1Char(':')).trimmed();
    if (t.isEmpty())
        return QString();
    return t.left(2) + QLatin1Char(':') + t.mid(2, 2);
}

// The key a booking number runs by: the booking date as "YYYYMMDD".
QString numberKey(const QString &date)
{
    const auto d = app::ParseDate(date);
    return d ? d->date().toString(QStringLiteral("yyyyMMdd")) : QString(date).remove(QLatin1Char('/'));
}

// The rows of one new booking, written all or none. The tables' free state is read again under
// the write lock, since the painted board may be older than another workstation's booking.
enum class WriteResult { Written, Taken, Failed };

WriteResult writeBooking(data::Connection &cn, TblBookRecord rec, const QList<TableRef> &tables,
                         const QString &date, const QString &term)
{
    data::Transaction tx(cn, QStringLiteral("訂位"));
    if (!LockTablesFree(cn, tables, date, term))
        return WriteResult::Taken;
    for (const TableRef &t : tables) {
        rec.AreaNo = t.areaNo;
        rec.TblNo = t.tblNo;
        rec.TblName = t.tblName;
        rec.AreaName = t.areaName;
        if (!ADD_TblBook(rec, cn))
            return WriteResult::Failed;
    }
    tx.commit();
    return WriteResult::Written;
}

// The refusal of a cancel for a party at its table.
QString SeatedCancelMessage(const QString &name)
{
    return (name.isEmpty() ? QString() : name + QLatin1Char(' '))
           + QStringLiteral("已入座，不能取消訂位；客人離場後請在POS清桌");
}

// The carry-over revert of a cancel: the booking's rows of other periods that were carried
// over become seated again when none of its rows is left in the board period. A party the POS
// has seated or settled in the period is not the board's to remove: its table is cleared at the
// POS, and a cancel here would show the table free while the guests sit at it.
enum class CancelResult { Cancelled, Gone, Seated };

CancelResult cancelBooking(data::Connection &cn, const QString &bookNo, const QString &date, const QString &term)
{
    // The delete and the carry-over revert stand or fall together.
    data::Transaction tx(cn, QStringLiteral("取消"));
    LockBooking(cn, bookNo);
    // Read under the booking's lock: the POS may have seated the party since the board showed it.
    auto rs = cn.Open(CancelledRowsTables(bookNo, date, term));
    long long rows = 0;
    QList<TableRef> tables;
    for (; !rs.eof(); rs.moveNext()) {
        ++rows;
        const QString st = rs.value(0);
        if (st == status::Seated || st == status::Settled)
            return CancelResult::Seated;
        if (!rs.value(3).trimmed().isEmpty())
            tables.append({rs.value(1), rs.value(2), rs.value(3), QString()});
    }
    if (rows == 0)
        return CancelResult::Gone;
    // The tables it frees lose its hand-over mark, in the same transaction.
    const QList<TableMark> marks = MarksFollow(date) ? LockTablesReadingMarks(cn, tables) : QList<TableMark>();
    // The booking is locked: exactly the rows counted go. Anything else means a lock did not hold,
    // and the cancel starts again rather than leave a row of the booking on a table.
    if (cn.Execute(CancelRows(bookNo, date, term)) != rows)
        throw data::DbError(-2147217871, QStringLiteral("The booking changed while it was being cancelled."),
                            QStringLiteral("40001"));
    if (cn.Open(RowsLeftAfterCancel(bookNo, date, term)).eof())
        cn.Execute(RevertCarriedRows(bookNo));
    FollowMarks(cn, marks, {});
    tx.commit();
    return CancelResult::Cancelled;
}

} // namespace

void FmRV::cmdBook_Click()
{
    runCommand(QStringLiteral("fmRV_cmdBook_Click"), [&] {
        auto &g = app::G();
        QList<TableRef> tables;
        long long seats = 0;
        QString list;
        for (const auto &[gi, r] : selectedTables()) {
            const data::FlexGrid &grid = fgListTbl(gi);
            if (!grid.TextMatrix(r, ColBookNo).isEmpty()) {
                g.gvMsg = QStringLiteral("所選擇的桌子，並非空桌");
                app::frmMsg().SHOWMSG(g.gvMsg);
                return;
            }
            seats += LeadingNumber(grid.TextMatrix(r, ColSeats));
            list += grid.TextMatrix(r, ColTblName) + QStringLiteral(" ,");
            tables.append({grid.TextMatrix(r, ColAreaNo), grid.TextMatrix(r, ColTblNo), grid.TextMatrix(r, ColTblName),
                           grid.Tag()});
        }
        list.chop(1);
        if (list.trimmed().isEmpty()) {
            g.gvMsg = QStringLiteral("請先選桌號");
            app::frmSure().SHOWMSG(g.gvMsg, QString(), QStringLiteral("N"), nullptr, QStringLiteral("確定"));
            return;
        }

        booking::IFmSeat &dialog = booking::BookingDialog(bookingDialogName() == QLatin1String("fmSeat_ZAVQ"));
        AttachGuestHint(dialog);
        const PartyHint partyHint(dialog, hostStand());
        const QString date = boardDate();
        const QString term = boardTerm();
        // The painted board may be older than a booking made meanwhile (here on the list tab or
        // on another workstation): refused now, before the host types anything. The write reads
        // the tables again under their locks in any case.
        for (const TableRef &t : tables)
            if (TableTaken(data::gCN(), date, term, t)) {
                g.gvMsg = QStringLiteral("所選擇的桌子，並非空桌");
                app::frmMsg().SHOWMSG(g.gvMsg);
                QryData();
                return;
            }
        booking::SeatValues v;
        // What was typed for a booking that could not be written comes back here.
        if (m_bookDraft && m_bookDraft->date == date && m_bookDraft->term == term)
            v = m_bookDraft->values;
        m_bookDraft.reset();
        const auto keepDraft = [&] {
            m_bookDraft = BookDraft{date, term, v};
            m_bookDraft->values.pvTotalSeat.clear();
        };
        const DialogWatch watch(*this, TablesTakenNotice(*this, tables, {}, [&](const QString &t) { dialog.setNotice(t); }));
        QString bookNo;
        // A write that fails brings the dialog back with what the operator typed, until the
        // booking is written or the operator gives up; the number taken once is kept.
        for (;;) {
            v.pvTotalSeat = QString::number(seats);
            dialog.setTblList(list);
            if (!dialog.ShowForm(v)) {
                // Esc or 取消 after typing (a guest on the telephone who has to look something
                // up, a finger on the wrong key) loses nothing: the typing waits for the next 訂位
                // as after a refused write, however often it is brought back and closed again.
                // Only a dialog as empty as one without a draft closes as ever: clearing the
                // fields is how the host lets a draft go.
                if (typedPart(v) != typedPart(booking::SeatValues{})) {
                    keepDraft();
                    data::DispElaMsg(elaMsg(), kDraftKeptOnCancel, 0);
                }
                return;
            }
            // More guests than the tables seat, or a quarter hour past its cap: the host says
            // whether to go on; going back brings the dialog again with what was typed.
            if (!m_hostStand->confirmBooking(v, seats))
                continue;

            TblBookRecord rec;
            rec.OPDate = date;
            rec.BookTerm = term;
            rec.BookTime = colonTime(v.pvBookTime);
            rec.CustTotal = QStringLiteral("0");
            rec.Status = status::Booked;
            rec.UserID = g.gsUserID;
            rec.CustName = v.pvCustName;
            rec.Tel = v.pvTel;
            rec.BookCust = v.pvBookCust;
            rec.CustNo = v.pvCustNo;
            rec.Remark = v.pvRemark;
            rec.CFlag = v.pvCFlag;
            rec.TFlag = v.pvTFlag;
            rec.JFlag = v.pvJFlag;
            rec.CustMark = v.pvCustMark;
            rec.Contact = v.pvContact;
            rec.PAmtNote = v.pvPAmtNote;
            rec.SalesRep = v.pvSalesRep;
            // The number is taken before the rows' transaction: the numbering keeps its own counter
            // transaction, and a failure must be refused before anything is written.
            if (bookNo.isEmpty()) {
                long long number = 0;
                if (!data::getXXNo(QStringLiteral("RV"), numberKey(date), number, bookNo) || bookNo.isEmpty()) {
                    bookNo.clear();
                    // Cut off from the database: the command frame says so; what was typed waits
                    // for the next booking.
                    if (data::gCN().isCutOff()) {
                        keepDraft();
                        return;
                    }
                    // A counter held by other workstations past every retry is a busy database,
                    // not a fault of the numbering.
                    app::frmMsg().SHOWMSG(data::NumberingWasBusy() ? data::BusyMessage() : g.gvMsg);
                    continue;
                }
            }
            rec.BookNo = bookNo;

            WriteResult result = WriteResult::Failed;
            try {
                result = data::RunRetried(data::gCN(), [&] { return writeBooking(data::gCN(), rec, tables, date, term); });
            } catch (const data::BusyError &) {
                app::frmMsg().SHOWMSG(data::BusyMessage());
            } catch (...) {
                app::ShowErr(QStringLiteral("fmRV_cmdBook_Click"), app::ErrorFrom(std::current_exception()));
            }
            switch (result) {
            case WriteResult::Taken:
                // Another workstation was quicker: the board shows who has the table now, and
                // what the host typed comes back with the next 訂位 on another table.
                g.gvMsg = QStringLiteral("所選擇的桌子，並非空桌");
                app::frmMsg().SHOWMSG(g.gvMsg);
                keepDraft();
                QryData();
                data::DispElaMsg(elaMsg(), kDraftKept, 0);
                return;
            case WriteResult::Failed:
                // Cut off from the database: the command frame reports it; the dialog would only
                // fail again. What was typed waits for the next booking.
                if (data::gCN().isCutOff()) {
                    keepDraft();
                    return;
                }
                continue;
            case WriteResult::Written:
                QryData();
                return;
            }
        }
    }, false);
}

void FmRV::fgListTbl_DblClick(int)
{
    cmdBook_Click();
}

void FmRV::cmdAsignTbl_Click()
{
    if (!m_link->admit())
        return;
    app::RunTrail(QStringLiteral("fmRV_cmdAsignTbl_Click"), [&] {
        auto &g = app::G();
        auto &cn = data::gCN();
        int gi = -1, r = -1;
        if (!currentTable(gi, r))
            return;
        const QString date = boardDate();
        const QString term = boardTerm();
        auto rs = cn.Open(UnplacedBookings(date, term));
        if (rs.eof()) {
            g.gvMsg = QStringLiteral("沒有可以帶入的訂位資料");
            app::frmSure().SHOWMSG(g.gvMsg, kTitle, QStringLiteral("N"), nullptr, QStringLiteral("確定"));
            return;
        }
        auto &picker = dialogs::frmSelect();
        // The party's size beside its name: the host matches the booking to the table's seats.
        if (!picker.PickRST(rs, QStringLiteral("訂單編號|訂位名稱|聯絡人|電話|人數|訂位時間|來店原因|訂位種類|目前狀態"),
                            QStringLiteral("轉入批次資料")))
            return;
        const QString bookNo = picker.PickCode();

        const data::FlexGrid &grid = fgListTbl(gi);
        const QString tblName = grid.TextMatrix(r, ColTblName);
        const QString tblNo = SqlNum(grid.TextMatrix(r, ColTblNo));
        const QString areaNo = SqlNum(grid.TextMatrix(r, ColAreaNo));
        const auto area = cn.Open(QStringLiteral("Select AreaName From tblarea ") + QStringLiteral(" Where areano = ") + areaNo);
        if (area.eof()) {
            data::DispElaMsg(elaMsg(), QStringLiteral("無此區別-") + areaNo);
            return;
        }
        const QString areaName = area.value(0);

        // The test and the write share one transaction: the booking locked and read again (it may
        // have been given a table or cancelled meanwhile), then the table's lock.
        enum class Assign { Done, Taken, Gone };
        Assign result = Assign::Gone;
        try {
            result = data::RunRetried(cn, [&] {
                data::Transaction tx(cn, QStringLiteral("排桌"));
                LockBooking(cn, bookNo);
                if (cn.Open(UnplacedBooking(bookNo, date, term)).eof())
                    return Assign::Gone;
                LockTables(cn, {{areaNo, tblNo, tblName, areaName}});
                if (!cn.Open(OtherBookingsOnTable(bookNo, tblName, date, term)).eof())
                    return Assign::Taken;
                cn.Execute(PlaceBooking(bookNo, areaNo, tblNo, tblName, areaName));
                tx.commit();
                return Assign::Done;
            });
        } catch (const data::BusyError &) {
            app::frmMsg().SHOWMSG(data::BusyMessage());
            return;
        }
        if (result == Assign::Taken) {
            g.gvMsg = QStringLiteral("此桌同日同時段已有訂位");
            app::frmSure().SHOWMSG(g.gvMsg, kTitle, QStringLiteral("N"));
            return;
        }
        if (result == Assign::Gone)
            app::frmMsg().SHOWMSG(BookingGoneMessage());
        QryData();
    });
}

void FmRV::cmdCancelBook_Click()
{
    runCommand(QStringLiteral("fmRV_cmdCancelBook_Click"), [&] {
        auto &g = app::G();
        int gi = -1, r = -1;
        if (!currentTable(gi, r))
            return;
        const data::FlexGrid &grid = fgListTbl(gi);
        const QString bookNo = grid.TextMatrix(r, ColBookNo);
        const QString name = grid.TextMatrix(r, ColName);
        if (bookNo.isEmpty()) {
            g.gvMsg = QStringLiteral("未訂位");
            app::frmMsg().SHOWMSG(g.gvMsg);
            return;
        }
        // The host sees what is cancelled: the guest and every table of the booking on the board.
        const BoardBooking shown = boardBooking(bookNo);
        if (shown.seated) {
            g.gvMsg = SeatedCancelMessage(shown.name);
            app::frmMsg().SHOWMSG(g.gvMsg);
            return;
        }
        g.gvMsg = QStringLiteral("要取消 ") + shown.name + QStringLiteral(" 的訂位(") + shown.tables.join(QLatin1Char(','))
                  + QStringLiteral(")嗎?");
        if (app::frmSure().SHOWMSG(g.gvMsg, kTitle, QStringLiteral("Y"), nullptr, QStringLiteral("確定"),
                                   QStringLiteral("取消")) == 0)
            return;
        platform::SetClipboardText(name);

        CancelResult result = CancelResult::Gone;
        try {
            result = data::RunRetried(data::gCN(),
                                      [&] { return cancelBooking(data::gCN(), bookNo, boardDate(), boardTerm()); });
        } catch (const data::BusyError &) {
            app::frmMsg().SHOWMSG(data::BusyMessage());
            return;
        }
        if (result == CancelResult::Seated) {
            // Seated at the POS after the board showed the booking.
            g.gvMsg = SeatedCancelMessage(shown.name);
            app::frmMsg().SHOWMSG(g.gvMsg);
        } else if (result == CancelResult::Gone) {
            // Cancelled or moved to other tables by another workstation meanwhile.
            g.gvMsg = BookingGoneMessage();
            app::frmMsg().SHOWMSG(g.gvMsg);
        }
        QryData();
    }, false);
}

FmRV::BoardBooking FmRV::boardBooking(const QString &bookNo) const
{
    BoardBooking out;
    for (int i = 0; i < kAreaGrids; ++i) {
        const data::FlexGrid &grid = fgListTbl(i);
        for (int r = 1; r < grid.Rows(); ++r) {
            if (grid.TextMatrix(r, ColBookNo) != bookNo)
                continue;
            out.tables << grid.TextMatrix(r, ColTblName);
            if (out.name.isEmpty())
                out.name = grid.TextMatrix(r, ColName);
            const QString st = grid.TextMatrix(r, ColStatus);
            out.seated = out.seated || st == status::Seated || st == status::Settled;
        }
    }
    return out;
}

} // namespace rv::board
