// "修正": correcting the booking of the current table through the booking dialog.
#include "board/guest_hint.h"
#include "board/fm_rv.h"
#include "app/message.h"
#include "app/text_helpers.h"
#include "booking/booking_row.h"
#include "booking/booking_store.h"
#include "booking/seat.h"
#include "booking/seat_form.h"
#include "data/connection.h"
#include "widgets/grid.h"
#include "data/retry.h"
#include "booking/table_lock.h"
#include "app/error_trail.h"
#include "app/shared_values.h"

namespace rv::board {
using namespace rv::booking;

void FmRV::cmdUpdate_Click()
{
    runCommand(QStringLiteral("fmRV_cmdUpdate_Click"), [&] {
        int g = 0;
        int row = 0;
        if (!currentTable(g, row))
            return;
        const QString bookNo = fgListTbl(g).TextMatrix(row, ColBookNo);
        if (bookNo.isEmpty()) {
            app::frmMsg().SHOWMSG(QStringLiteral("此桌為空桌"));
            return;
        }
        data::Recordset rs = data::gCN().Open(RowsOfBooking(bookNo));
        if (rs.eof()) {
            // Cancelled or moved by another workstation since the board was painted.
            app::frmMsg().SHOWMSG(BookingGoneMessage());
            QryData();
            return;
        }
        const auto noColon = [](QString t) { return t.remove(QLatin1Char(':')); };
        booking::SeatValues v;
        v.pvCustName = rs.value(QStringLiteral("CustName"));
        v.pvTel = rs.value(QStringLiteral("Tel"));
        v.pvCustNo = rs.value(QStringLiteral("CustNO"));
        v.pvPAmtNote = rs.value(QStringLiteral("PAmtNote"));
        v.pvContact = rs.value(QStringLiteral("Contact"));
        v.pvSalesRep = rs.value(QStringLiteral("SalesRep"));
        v.pvBookTime = noColon(rs.value(QStringLiteral("BookTime")));
        v.pvSeatTime = noColon(rs.value(QStringLiteral("SeatTime")));
        v.pvBookCust = QString::number(LeadingNumber(rs.value(QStringLiteral("BookCust"))));
        v.pvRemark = rs.value(QStringLiteral("Remark"));
        v.pvTFlag = rs.value(QStringLiteral("TFlag"));
        v.pvCFlag = rs.value(QStringLiteral("CFlag"));
        v.pvJFlag = rs.value(QStringLiteral("JFlag"));
        v.pvCustMark = rs.value(QStringLiteral("CustMark"));
        v.pvTotalSeat = QStringLiteral("0");   // no capacity warning when correcting
        v.pvBookNo = bookNo;

        booking::IFmSeat &dialog = booking::BookingDialog(bookingDialogName() == QLatin1String("fmSeat_ZAVQ"));
        AttachGuestHint(dialog);
        const DialogWatch watch(*this, BookingChangedNotice(*this, bookNo, [&](const QString &t) { dialog.setNotice(t); }));
        // A write that fails brings the dialog back with what the operator typed.
        for (;;) {
            v.pvTotalSeat = QStringLiteral("0");   // no capacity warning when correcting
            dialog.setTblList(ListTable(bookNo));
            if (!dialog.ShowForm(v))
                return;
            const QString sql = UpdateBookingDetails(v, bookNo);
            enum class Result { Written, Gone, Failed } result = Result::Failed;
            try {
                result = data::RunRetried(data::gCN(), [&] {
                    auto &cn = data::gCN();
                    data::Transaction tx(cn, QStringLiteral("修改"));
                    // Cancelled by another workstation while the dialog was open: not brought back.
                    if (LockBooking(cn, bookNo) == 0)
                        return Result::Gone;
                    cn.Execute(sql);
                    tx.commit();
                    return Result::Written;
                });
            } catch (const data::BusyError &) {
                app::frmMsg().SHOWMSG(data::BusyMessage());
            } catch (...) {
                app::ShowErr(QStringLiteral("fmRV_cmdUpdate_Click"), app::ErrorFrom(std::current_exception()));
            }
            if (result == Result::Gone)
                app::frmMsg().SHOWMSG(BookingGoneMessage());
            // Cut off from the database: the command frame reports it; the dialog would only
            // fail again.
            if (result != Result::Failed || data::gCN().isCutOff())
                return;
        }
    });
}

} // namespace rv::board
