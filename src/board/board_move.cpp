// Moving and joining tables: "換桌" with fmChangeTbl, and dragging a table onto another.
#include "board/fm_rv.h"
#include "app/dialog_registry.h"
#include "app/error_trail.h"
#include "app/shared_values.h"
#include "app/text_helpers.h"
#include "booking/booking_row.h"
#include "board/change_tbl_dialog.h"
#include "data/connection.h"
#include "data/dialect_sql.h"
#include "data/grid.h"

namespace rv::board {
using namespace rv::booking;
namespace {

using app::QuotDate;
using app::SQLStr;
using data::FlexGrid;

// A number read from the board, as the program writes it into SQL.
QString num(const QString &v) { return QString::number(LeadingNumber(v)); }

bool carried(const QString &st) { return st == status::Carried || st == status::CarriedSettled; }

// One table of the board as the drop reads it.
struct Table {
    QString area;
    QString tblNo;
    QString rno;
    QString name;
    QString status;
    QString bookNo;
};

Table tableAt(const FlexGrid &g, int row)
{
    return {num(g.TextMatrix(row, FmRV::ColAreaNo)), num(g.TextMatrix(row, FmRV::ColTblNo)),
            num(g.TextMatrix(row, FmRV::ColRNo)), g.TextMatrix(row, FmRV::ColTblName),
            g.TextMatrix(row, FmRV::ColStatus), g.TextMatrix(row, FmRV::ColBookNo)};
}

// The booking numbers that hold the table in the date and period right now.
QStringList holders(const Table &t, const QString &date, const QString &term)
{
    auto rs = data::gCN().Open(QStringLiteral("Select BookNO , Status From tblBook")
                               + QStringLiteral(" Where BookTerm = ") + SQLStr(term)
                               + QStringLiteral("   And OPdate  = ") + QuotDate(date)
                               + QStringLiteral("   And AreaNo = ") + t.area + QStringLiteral("   And TblNO = ") + t.tblNo
                               + QStringLiteral("   And Status <> '' and Status <> ") + SQLStr(status::Ignored));
    QStringList out;
    for (; !rs.eof(); rs.moveNext())
        out << rs.value(0);
    return out;
}

void lockTable(const Table &t)
{
    LockTblInfo(QStringLiteral(" Where AreaNo = ") + t.area + QStringLiteral(" And TblNo = ") + t.tblNo);
}

// The target booking's row in the board date and period, the one a joined table copies.
bool bookingRow(const QString &bookNo, const QString &date, const QString &term, data::Recordset &rs)
{
    rs = data::gCN().Open(QStringLiteral("Select * from TblBook ") + QStringLiteral(" Where BookNO = ")
                          + SQLStr(bookNo) + QStringLiteral("   and ( status <> '' and status  <> ")
                          + SQLStr(status::Ignored) + QStringLiteral(")") + QStringLiteral("   And OPDate = ")
                          + QuotDate(date) + QStringLiteral("   And BookTerm = ") + SQLStr(term));
    return !rs.eof();
}

void message(const QString &text, int seconds = 3) { app::frmMsg().SHOWMSG(text, seconds); }

// A refusal inside the write transaction: the lock is let go before the operator reads why.
void refuse(const QString &text, int seconds = 3)
{
    data::gCN().rollback();
    message(text, seconds);
}

bool confirm(const QString &text, const QString &ok, const QString &cancel)
{
    return app::frmSure().SHOWMSG(text, app::kProgramTitle, QStringLiteral("Y"), nullptr, ok, cancel) == -1;
}

} // namespace

void FmRV::cmdChangeTbl_Click()
{
    runCommand(QStringLiteral("fmRV_cmdChangeTbl_Click"), [&] {
        int g = -1, row = -1;
        if (!currentTable(g, row))
            return;
        const FlexGrid &grid = fgListTbl(g);
        const QString bookNo = grid.TextMatrix(row, ColBookNo);
        if (bookNo.isEmpty()) {
            message(QStringLiteral("此為空桌"));
            return;
        }
        fmChangeTbl().ShowForm(ListTable(bookNo), bookNo, grid.TextMatrix(row, ColCustTotal), boardDate(), boardTerm());
        QryData();
    }, false);
}

void FmRV::fgListTbl_MouseDown(int g, Qt::MouseButton button)
{
    app::RunTrail(QStringLiteral("fmRV_fgListTbl_MouseDown"), [&] {
        if (button != Qt::RightButton || g < 0 || g >= kAreaGrids)
            return;
        FlexGrid &grid = fgListTbl(g);
        m_dragGrid = g;
        m_dragRow = grid.Row();
        grid.OLEDrag();
    });
}

void FmRV::fgListTbl_OLEDragDrop(int g, FlexGrid *sourceGrid, int sourceRow, int row)
{
    runCommand(QStringLiteral("fmRV_fgListTbl_OLEDragDrop"), [&] {
        app::Finally closing([&] { ClearCurrentRow(); });
        const int sg = gridIndex(sourceGrid);
        if (sg == g && sourceRow == row) {
            message(QStringLiteral("不可選同一桌"));
            return;
        }
        const FlexGrid &target = fgListTbl(g);
        if (sg < 0 || row < 1 || row >= target.Rows() || sourceRow < 1 || sourceRow >= sourceGrid->Rows()) {
            message(QStringLiteral("請重新選擇桌子"));
            return;
        }
        const Table src = tableAt(*sourceGrid, sourceRow);
        const Table tgt = tableAt(target, row);
        const QString date = boardDate();
        const QString term = boardTerm();

        if (src.bookNo.isEmpty()) {
            if (tgt.bookNo.isEmpty()) {
                message(QStringLiteral("要選擇有人坐或有訂位的桌子"));
                return;
            }
            // Join: the free table becomes one more table of the target's booking.
            data::Recordset rs;
            if (!bookingRow(tgt.bookNo, date, term, rs))
                return;
            if (!confirm(rs.value(QStringLiteral("CustName")) + QStringLiteral("要加入") + src.name + QStringLiteral("嗎?"),
                         QStringLiteral("確定"), QStringLiteral("取消")))
                return;

            data::Transaction tx(data::gCN());
            lockTable(src);
            // The board may be old: the dragged table must still be free, and the booking still there.
            if (!holders(src, date, term).isEmpty()) {
                refuse(QStringLiteral("此桌已有人訂位或入座"));
                return;
            }
            if (!bookingRow(tgt.bookNo, date, term, rs))
                return;
            TblBookRecord rec;
            rec.BookNo = rs.value(QStringLiteral("BookNo"));
            rec.BookTerm = term;
            rec.BookTime = rs.value(QStringLiteral("BookTime"));
            rec.CheckNo = rs.value(QStringLiteral("CheckNo"));
            rec.CustName = rs.value(QStringLiteral("CustName"));
            rec.CustNo = rs.value(QStringLiteral("CustNo"));
            rec.CustTotal = num(rs.value(QStringLiteral("CustTotal")));
            rec.LeaveTime = rs.value(QStringLiteral("LeaveTime"));
            rec.OPDate = date;
            rec.Remark = rs.value(QStringLiteral("Remark"));
            rec.SeatTime = rs.value(QStringLiteral("SeatTime"));
            rec.Status = rs.value(QStringLiteral("Status"));
            rec.Tel = rs.value(QStringLiteral("Tel"));
            rec.CFlag = rs.value(QStringLiteral("CFlag"));
            rec.TFlag = rs.value(QStringLiteral("TFlag"));
            rec.JFlag = rs.value(QStringLiteral("JFlag"));
            rec.BookCust = num(rs.value(QStringLiteral("BookCust")));
            rec.UserID = rs.value(QStringLiteral("UserID"));
            rec.CustMark = rs.value(QStringLiteral("CustMark"));
            rec.AreaNo = src.area;
            rec.TblNo = src.tblNo;
            rec.TblName = src.name;

            // A party carried into the next period takes the table there too, unless another
            // booking holds it there.
            QString next;
            bool joinNext = false;
            if (carried(rec.Status) && NextPeriod(data::gCN(), term, &next)) {
                auto nx = data::gCN().Open(QStringLiteral("Select * from tblbook ") + QStringLiteral(" Where AreaNO = ")
                                           + src.area + QStringLiteral("   And tblNo = ") + src.tblNo
                                           + QStringLiteral("   And BookTerm = ") + SQLStr(next)
                                           + QStringLiteral("   And OPDate = ") + QuotDate(date)
                                           + QStringLiteral("   And Status <> '' "));
                bool there = false;
                for (; !nx.eof(); nx.moveNext()) {
                    if (nx.value(QStringLiteral("Status")) == status::Ignored)
                        continue;
                    if (nx.value(QStringLiteral("BookNo")) != rec.BookNo) {
                        refuse(QStringLiteral("該桌在下一個時段已有人入座(訂位)"), 15);
                        return;
                    }
                    there = true;
                }
                joinNext = !there;
            }
            if (!ADD_TblBook(rec, data::gCN()))
                return;
            if (joinNext) {
                rec.BookTerm = next;
                if (!ADD_TblBook(rec, data::gCN()))
                    return;
            }
            tx.commit();
            QryData();
            return;
        }

        if (!tgt.bookNo.isEmpty()) {
            message(QStringLiteral("要轉入的桌子已有人坐"));
            return;
        }
        // Move: the source row takes the free table.
        if (!confirm(QStringLiteral("要將") + src.name + QStringLiteral("換到") + tgt.name + QStringLiteral("嗎?"),
                     QStringLiteral("正確"), QStringLiteral("取消")))
            return;

        data::Transaction tx(data::gCN());
        lockTable(tgt);
        // The board may be old: the target must still be free when the row moves onto it.
        if (!holders(tgt, date, term).isEmpty()) {
            refuse(QStringLiteral("要轉入的桌子已有人坐"));
            return;
        }
        QStringList later;
        if (carried(src.status)) {
            auto rs = data::gCN().Open(QStringLiteral("Select bookTerm from tblbook ") + QStringLiteral(" Where BookNo = ")
                                       + SQLStr(src.bookNo) + QStringLiteral("   And BookTerm > ") + SQLStr(term));
            for (; !rs.eof(); rs.moveNext())
                later << rs.value(0);
            for (const QString &p : later) {
                auto other = data::gCN().Open(QStringLiteral("Select BookNO , Status From tblBook")
                                              + QStringLiteral(" Where BookTerm = ") + SQLStr(p)
                                              + QStringLiteral("   And OPdate  = ") + QuotDate(date)
                                              + QStringLiteral("   And AreaNo = ") + tgt.area
                                              + QStringLiteral("   And TblNO = ") + tgt.tblNo);
                for (; !other.eof(); other.moveNext())
                    if (other.value(0) != src.bookNo) {
                        refuse(QStringLiteral("要轉入的桌子，在其它時段已有人座"), 10);
                        return;
                    }
            }
        }
        QString sql = QStringLiteral("update tblbook set ") + QStringLiteral(" areano = ") + tgt.area + QStringLiteral(" ,")
                      + QStringLiteral(" tblName  = ") + SQLStr(tgt.name) + QStringLiteral(" ,")
                      + QStringLiteral(" tblno = ") + tgt.tblNo + QStringLiteral(" ,")
                      + QStringLiteral(" upddate = ") + data::sql::Now(data::gCN().dialect());
        if (!later.isEmpty())
            sql += QStringLiteral(" Where BookNo = ") + SQLStr(src.bookNo) + QStringLiteral("   And AreaNo = ") + src.area
                   + QStringLiteral("   And tblNo = ") + src.tblNo;
        else
            sql += QStringLiteral(" Where Rno = ") + src.rno;
        data::gCN().Execute(sql);
        tx.commit();
        QryData();
    }, false);
}

} // namespace rv::board
