// "拆桌": one table of a joined booking is given up; the booking keeps its other tables.
#include "app/message.h"
#include "app/error_trail.h"
#include "app/shared_values.h"
#include "app/text_helpers.h"
#include "booking/booking_row.h"
#include "booking/booking_store.h"
#include "booking/table_lock.h"
#include "board/fm_rv.h"
#include "board/pos_marks.h"
#include "data/connection.h"
#include "data/dialect_sql.h"
#include "widgets/grid.h"
#include "data/retry.h"

namespace rv::board {
using namespace rv::booking;
using app::SQLStr;

namespace {
const QString kTitle = QStringLiteral("訊息視窗");

QString lastTableMessage(const QString &tblName)
{
    return tblName + QStringLiteral(" 是此訂位的最後一桌，不能拆桌；要取消訂位請按「取消」");
}

QString seatedMessage(const QString &tblName)
{
    return tblName + QStringLiteral(" 的客人已入座，不能拆桌；客人離場後請在POS清桌");
}

enum class ReleaseResult { Released, Gone, LastTable, Seated };

// The row of `rno` leaves booking `bookNo`, provided it still is that booking's row on the table
// in the period, its party is not seated, and another table of the booking stays in the period.
// The booking's lock keeps two hosts from each giving up a different last-but-one table.
ReleaseResult releaseRow(data::Connection &cn, const QString &bookNo, const QString &rno, const TableRef &table,
                         const QString &date, const QString &term)
{
    const auto &d = cn.dialect();
    data::Transaction tx(cn, QStringLiteral("拆桌"));
    LockBooking(cn, bookNo);
    const long long deleted = cn.Execute(ReleaseRow(d, bookNo, rno, table, date, term));
    if (deleted != 1) {
        // Refused: only now is it worth a read to say why.
        const auto rs = cn.Open(ReleasedRowStatus(d, bookNo, rno, table, date, term));
        if (rs.eof() || rs.value(0).isEmpty())
            return ReleaseResult::Gone;
        return rs.value(0) == status::Seated || rs.value(0) == status::Settled ? ReleaseResult::Seated
                                                                               : ReleaseResult::LastTable;
    }
    // The table is free now: the POS no longer shows it booked for this party. A table the POS
    // has in use keeps what the POS wrote.
    if (MarksFollow(date))
        cn.Execute(QStringLiteral("Update TblInfo Set SeqCount = 0 , Remark = '' Where AreaNo = ") + SqlNum(table.areaNo)
                   + QStringLiteral(" And TblNo = ") + SqlNum(table.tblNo) + QStringLiteral(" And SeqCount = -1"));
    tx.commit();
    return ReleaseResult::Released;
}

} // namespace

void FmRV::cmdSplitTbl_Click()
{
    runCommand(QStringLiteral("fmRV_cmdSplitTbl_Click"), [&] {
        auto &g = app::G();
        markToCurrent();
        int gi = -1, r = -1;
        if (!currentTable(gi, r))
            return;
        const data::FlexGrid &grid = fgListTbl(gi);
        const QString bookNo = grid.TextMatrix(r, ColBookNo);
        const QString tblName = grid.TextMatrix(r, ColTblName);
        if (bookNo.isEmpty()) {
            g.gvMsg = QStringLiteral("此為空桌");
            app::frmMsg().SHOWMSG(g.gvMsg);
            return;
        }
        const QString st = grid.TextMatrix(r, ColStatus);
        if (st == status::Seated || st == status::Settled) {
            g.gvMsg = seatedMessage(tblName);
            app::frmMsg().SHOWMSG(g.gvMsg);
            return;
        }
        const BoardBooking shown = boardBooking(bookNo);
        if (shown.tables.size() < 2) {
            g.gvMsg = lastTableMessage(tblName);
            app::frmMsg().SHOWMSG(g.gvMsg);
            return;
        }
        g.gvMsg = QStringLiteral("要將 ") + tblName + QStringLiteral(" 從 ") + shown.name + QStringLiteral(" 的訂位(")
                  + shown.tables.join(QLatin1Char(',')) + QStringLiteral(")拆出嗎?");
        if (app::frmSure().SHOWMSG(g.gvMsg, kTitle, QStringLiteral("Y"), nullptr, QStringLiteral("確定"),
                                   QStringLiteral("取消")) == 0)
            return;

        const TableRef table{grid.TextMatrix(r, ColAreaNo), grid.TextMatrix(r, ColTblNo), tblName, grid.Tag()};
        const QString rno = grid.TextMatrix(r, ColRNo);
        ReleaseResult result = ReleaseResult::Gone;
        try {
            result = data::RunRetried(data::gCN(), [&] {
                return releaseRow(data::gCN(), bookNo, rno, table, boardDate(), boardTerm());
            });
        } catch (const data::BusyError &) {
            app::frmMsg().SHOWMSG(data::BusyMessage());
            return;
        }
        switch (result) {
        case ReleaseResult::Released:
            break;
        case ReleaseResult::Gone:
            g.gvMsg = BookingGoneMessage();
            app::frmMsg().SHOWMSG(g.gvMsg);
            break;
        case ReleaseResult::LastTable:
            // Another workstation released or moved the booking's other tables meanwhile.
            g.gvMsg = lastTableMessage(tblName);
            app::frmMsg().SHOWMSG(g.gvMsg);
            break;
        case ReleaseResult::Seated:
            g.gvMsg = seatedMessage(tblName);
            app::frmMsg().SHOWMSG(g.gvMsg);
            break;
        }
        QryData();
    }, false);
}

} // namespace rv::board
