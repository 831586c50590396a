// Moving and joining tables: "換桌" with fmChangeTbl, and dragging a table onto another.
#include "board/fm_rv.h"
#include "app/message.h"
#include "app/error_trail.h"
#include "app/shared_values.h"
#include "app/text_helpers.h"
#include "booking/booking_row.h"
#include "booking/booking_store.h"
#include "booking/table_lock.h"
#include "board/change_tbl.h"
#include "board/pos_marks.h"
#include "data/connection.h"
#include "data/dialect_sql.h"
#include "data/retry.h"
#include "widgets/grid.h"

namespace rv::board {
using namespace rv::booking;
namespace {
using app::SQLStr;
using data::FlexGrid;

bool carried(const QString &st) { return st == status::Carried || st == status::CarriedSettled; }

// One table of the board as the drop reads it.
struct Table {
    QString area;
    QString tblNo;
    QString rno;
    QString name;
    QString status;
    QString bookNo;
    QString areaName;
    TableRef ref() const { return {area, tblNo, name, areaName}; }
};

Table tableAt(const FlexGrid &g, int row)
{
    return {SqlNum(g.TextMatrix(row, FmRV::ColAreaNo)), SqlNum(g.TextMatrix(row, FmRV::ColTblNo)),
            SqlNum(g.TextMatrix(row, FmRV::ColRNo)), g.TextMatrix(row, FmRV::ColTblName),
            g.TextMatrix(row, FmRV::ColStatus), g.TextMatrix(row, FmRV::ColBookNo), g.Tag()};
}

// The booking numbers that hold the table in the date and period right now.
QStringList holders(const Table &t, const QString &date, const QString &term)
{
    auto rs = data::gCN().Open(HoldersOfTable(t.area, t.tblNo, date, term, true));
    QStringList out;
    for (; !rs.eof(); rs.moveNext())
        out << rs.value(0);
    return out;
}

// The target booking's row in the board date and period, the one a joined table copies.
bool bookingRow(const QString &bookNo, const QString &date, const QString &term, TblBookRecord *model = nullptr)
{
    auto rs = data::gCN().Open(HeldRowsOfBooking(bookNo, date, term));
    if (rs.eof())
        return false;
    if (model)
        *model = ReadTblBook(rs);
    return true;
}

void message(const QString &text, int seconds = 3) { app::frmMsg().SHOWMSG(text, seconds); }

bool confirm(const QString &text, const QString &ok, const QString &cancel)
{
    return app::frmSure().SHOWMSG(text, app::kProgramTitle, QStringLiteral("Y"), nullptr, ok, cancel) == -1;
}

// How a drop's write transaction ended: written (empty text), or refused with a message (the
// transaction rolled back before the operator reads it). An empty text with written == false
// means the writer has reported its own error.
struct Outcome {
    bool written = false;
    QString text;
    int seconds = 3;
};

Outcome refusal(const QString &text, int seconds = 3) { return {false, text, seconds}; }

// Join: the free table `src` becomes one more table of booking `bookNo`.
Outcome joinTable(const Table &src, const QString &bookNo, const QString &date, const QString &term)
{
    auto &cn = data::gCN();
    data::Transaction tx(cn, QStringLiteral("併桌"));
    LockBooking(cn, bookNo);
    TblBookRecord model;
    if (!bookingRow(bookNo, date, term, &model))
        return refusal(BookingGoneMessage());
    // On the business day the booking's hand-over mark comes along to the joined table; its
    // table's row is locked with the new one, in the order every command locks.
    const TableRef own{model.AreaNo, model.TblNo, model.TblName, QString()};
    const bool marks = MarksFollow(date);
    QList<TableMark> read;
    if (marks)
        read = LockTablesReadingMarks(cn, {src.ref(), own});
    else
        LockTables(cn, {src.ref()});
    // The board may be old: the dragged table must still be free.
    if (!holders(src, date, term).isEmpty())
        return refusal(QStringLiteral("此桌已有人訂位或入座"));
    TblBookRecord rec = RowOnTable(model, src.ref());
    rec.OPDate = date;
    rec.BookTerm = term;

    // A party carried into the next period takes the table there too, unless another
    // booking holds it there.
    QString next;
    bool joinNext = false;
    if (carried(rec.Status) && NextPeriod(cn, term, &next)) {
        auto nx = cn.Open(RowsOnTable(src.area, src.tblNo, date, next));
        bool there = false;
        for (; !nx.eof(); nx.moveNext()) {
            if (nx.value(QStringLiteral("Status")) == status::Ignored)
                continue;
            if (nx.value(QStringLiteral("BookNo")) != rec.BookNo)
                return refusal(QStringLiteral("該桌在下一個時段已有人入座(訂位)"), 15);
            there = true;
        }
        joinNext = !there;
    }
    if (!ADD_TblBook(rec, cn))
        return {};
    if (joinNext) {
        rec.BookTerm = next;
        if (!ADD_TblBook(rec, cn))
            return {};
    }
    if (marks)
        FollowMarks(cn, MarksOf(read, {own}), MarksOf(read, {own, src.ref()}));
    tx.commit();
    return {true, {}};
}

// Move: the row of `src` (and, for a carried party, its rows of the later periods) takes the
// free table `tgt`.
Outcome moveRow(const Table &src, const Table &tgt, const QString &date, const QString &term)
{
    auto &cn = data::gCN();
    data::Transaction tx(cn, QStringLiteral("換桌"));
    LockBooking(cn, src.bookNo);
    // The row must still be the booking's row on the dragged table.
    auto row = cn.Open(RowByNumber(src.rno));
    if (row.eof() || row.value(QStringLiteral("BookNo")) != src.bookNo || SqlNum(row.value(QStringLiteral("AreaNo"))) != src.area
        || SqlNum(row.value(QStringLiteral("TblNo"))) != src.tblNo || row.value(QStringLiteral("Status")).isEmpty()
        || row.value(QStringLiteral("Status")) == status::Ignored)
        return refusal(BookingGoneMessage());
    const QString st = row.value(QStringLiteral("Status"));
    // On the business day the table's hand-over mark moves with the row: both tables' rows are
    // locked, in the order every command locks.
    const bool marks = MarksFollow(date);
    QList<TableMark> read;
    if (marks)
        read = LockTablesReadingMarks(cn, {src.ref(), tgt.ref()});
    else
        LockTables(cn, {tgt.ref()});
    // The board may be old: the target must still be free when the row moves onto it.
    if (!holders(tgt, date, term).isEmpty())
        return refusal(QStringLiteral("要轉入的桌子已有人坐"));
    QStringList later;
    if (carried(st)) {
        auto rs = cn.Open(LaterTermsOf(src.bookNo, term));
        for (; !rs.eof(); rs.moveNext())
            later << rs.value(0);
        for (const QString &p : later) {
            auto other = cn.Open(HoldersOfTable(tgt.area, tgt.tblNo, date, p, false));
            for (; !other.eof(); other.moveNext())
                if (other.value(0) != src.bookNo)
                    return refusal(QStringLiteral("要轉入的桌子，在其它時段已有人座"), 10);
        }
    }
    // A carried party moves with its rows of the later periods.
    cn.Execute(MoveRows(cn.dialect(), tgt.area, tgt.tblNo, tgt.name, tgt.areaName, src.bookNo, src.area, src.tblNo,
                        later.isEmpty() ? src.rno : QString()));
    if (marks)
        FollowMarks(cn, MarksOf(read, {src.ref()}), MarksOf(read, {tgt.ref()}));
    tx.commit();
    return {true, {}};
}

// Runs a drop's transaction, again when it collided with another workstation's; tells the
// operator why it was refused. True when it was written.
template <class F>
bool write(F &&transaction)
{
    Outcome o;
    try {
        o = data::RunRetried(data::gCN(), std::forward<F>(transaction));
    } catch (const data::BusyError &) {
        o = refusal(data::BusyMessage());
    }
    if (!o.text.isEmpty())
        message(o.text, o.seconds);
    return o.written;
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
        IFmChangeTbl &dialog = fmChangeTbl();
        const DialogWatch watch(*this, ChangeTablesNotice(*this, bookNo, dialog));
        // The party as the board shows it, on the booking's first table.
        QString party;
        for (int a = 0; a < kAreaGrids && party.isEmpty(); ++a)
            for (int r = 1; r < fgListTbl(a).Rows() && party.isEmpty(); ++r)
                if (fgListTbl(a).TextMatrix(r, ColBookNo) == bookNo)
                    party = fgListTbl(a).TextMatrix(r, ColGuests).trimmed();
        dialog.setBookedParty(party);
        dialog.ShowForm(ListTable(bookNo), bookNo, grid.TextMatrix(row, ColCustTotal), boardDate(), boardTerm());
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
            TblBookRecord model;
            if (!bookingRow(tgt.bookNo, date, term, &model)) {
                message(BookingGoneMessage());
                QryData();
                return;
            }
            if (!confirm(model.CustName + QStringLiteral("要加入") + src.name + QStringLiteral("嗎?"),
                         QStringLiteral("確定"), QStringLiteral("取消")))
                return;
            if (write([&] { return joinTable(src, tgt.bookNo, date, term); }))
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
        if (write([&] { return moveRow(src, tgt, date, term); }))
            QryData();
    }, false);
}

} // namespace rv::board
