// "確定" of the table-change dialog: the booking's rows of the period are replaced by new ones.
#include "app/error_trail.h"
#include "app/shared_values.h"
#include "app/text_helpers.h"
#include "booking/booking_row.h"
#include "board/change_tbl_dialog.h"
#include "data/connection.h"
#include "data/dialect_sql.h"

namespace rv::board {
using namespace rv::booking;
namespace {

using app::QuotDate;
using app::SQLStr;

// True when a row of the table in the date and period holds a booking or a party. Every row
// counts, not only the first one the database happens to return.
bool tableTaken(const QString &name, const QString &date, const QString &term)
{
    auto rs = data::gCN().Open(QStringLiteral("Select * from tblBook ") + QStringLiteral(" Where opdate = ")
                               + QuotDate(date) + QStringLiteral("   And TblName = ") + SQLStr(name)
                               + QStringLiteral("   And BookTerm = ") + SQLStr(term));
    for (; !rs.eof(); rs.moveNext()) {
        const QString st = rs.value(QStringLiteral("Status"));
        if (!st.isEmpty() && st != status::Ignored)
            return true;
    }
    return false;
}

// The booking's row in the date and period, the one the new rows copy.
bool bookingRow(const ChangeTblRequest &r, data::Recordset &rs)
{
    rs = data::gCN().Open(QStringLiteral("Select * from TblBook ") + QStringLiteral(" Where BookNO = ")
                          + SQLStr(r.bookNo) + QStringLiteral("   and ( status <> '' and status  <> ")
                          + SQLStr(status::Ignored) + QStringLiteral(")") + QStringLiteral("   And OPDate = ")
                          + QuotDate(r.date) + QStringLiteral("   And BookTerm = ") + SQLStr(r.term));
    return !rs.eof();
}

struct TableInfo {
    QString name;
    QString areaNo;
    QString tblNo;
};

QList<TableInfo> knownTables(const QStringList &names)
{
    QList<TableInfo> out;
    for (const QString &name : names) {
        auto rs = data::gCN().Open(QStringLiteral("Select AreaNo  , TblNo  from tblinfo ")
                                   + QStringLiteral(" Where  TblName = ") + SQLStr(name));
        if (!rs.eof())
            out.append({name, QString::number(LeadingNumber(rs.value(0))), QString::number(LeadingNumber(rs.value(1)))});
    }
    return out;
}

void message(const QString &text) { app::frmMsg().SHOWMSG(text, 3); }

// A refusal inside the write transaction: the lock is let go before the operator reads why.
void refuse(const QString &text)
{
    data::gCN().rollback();
    message(text);
}

} // namespace

void LockTblInfo(const QString &where)
{
    const QString sql = data::sql::LockRows(data::gCN().dialect(), QStringLiteral("TblInfo"), where);
    if (!sql.isEmpty())
        data::gCN().Open(sql);
}

bool ChangeTables(const ChangeTblRequest &request)
{
    bool close = false;
    app::RunTrail(QStringLiteral("fmChangeTbl_cmdOK_Click"), [&] {
        // The boxes upper-case their text when left; a name typed twice gives one table.
        QStringList names;
        for (const QString &typed : request.newTbl) {
            const QString name = typed.trimmed().toUpper();
            if (!name.isEmpty() && !names.contains(name))
                names << name;
        }
        for (const QString &name : names)
            if (tableTaken(name, request.date, request.term)) {
                message(QStringLiteral("此桌已有人訂位或入座"));
                return;
            }
        data::Recordset row;
        if (!bookingRow(request, row))
            return;
        // Replacing the tables by none would take the booking off the period.
        if (names.isEmpty()) {
            message(QStringLiteral("請輸入要轉入的桌子"));
            return;
        }
        if (knownTables(names).isEmpty()) {
            message(QStringLiteral("找不到要轉入的桌子"));
            return;
        }
        if (app::frmSure().SHOWMSG(QStringLiteral("要換桌嗎?"), app::kProgramTitle, QStringLiteral("Y"), nullptr,
                                   QStringLiteral("要"), QStringLiteral("不要")) != -1)
            return;

        // The tests above ran before the question; another workstation may have booked one of
        // the tables meanwhile, so they run again under the write lock, just before writing.
        data::Transaction tx(data::gCN());
        QStringList quoted;
        for (const QString &name : names)
            quoted << SQLStr(name);
        LockTblInfo(QStringLiteral(" Where TblName In (") + quoted.join(QStringLiteral(", ")) + QStringLiteral(")"));
        for (const QString &name : names)
            if (tableTaken(name, request.date, request.term)) {
                refuse(QStringLiteral("此桌已有人訂位或入座"));
                return;
            }
        if (!bookingRow(request, row))
            return;
        const QList<TableInfo> tables = knownTables(names);
        if (tables.isEmpty()) {
            refuse(QStringLiteral("找不到要轉入的桌子"));
            return;
        }

        TblBookRecord rec;
        rec.BookNo = row.value(QStringLiteral("BookNo"));
        rec.BookTerm = request.term;
        rec.BookTime = row.value(QStringLiteral("BookTime"));
        rec.CheckNo = row.value(QStringLiteral("CheckNo"));
        rec.CustName = row.value(QStringLiteral("CustName"));
        rec.CustNo = row.value(QStringLiteral("CustNo"));
        rec.LeaveTime = row.value(QStringLiteral("LeaveTime"));
        rec.OPDate = request.date;
        rec.Remark = row.value(QStringLiteral("Remark"));
        rec.SeatTime = row.value(QStringLiteral("SeatTime"));
        rec.Status = row.value(QStringLiteral("Status"));
        rec.Tel = row.value(QStringLiteral("Tel"));
        rec.UserID = row.value(QStringLiteral("UserID"));
        rec.CFlag = row.value(QStringLiteral("CFlag"));
        rec.TFlag = row.value(QStringLiteral("TFlag"));
        rec.JFlag = row.value(QStringLiteral("JFlag"));
        rec.BookCust = QString::number(LeadingNumber(row.value(QStringLiteral("BookCust"))));
        rec.CustMark = row.value(QStringLiteral("CustMark"));
        rec.CustTotal = QString::number(LeadingNumber(request.custCnt));

        data::gCN().Execute(QStringLiteral("Delete from TblBook ") + QStringLiteral(" Where BookNo = ")
                            + SQLStr(request.bookNo) + QStringLiteral(" And OPDate = ") + QuotDate(request.date)
                            + QStringLiteral(" And BookTerm = ") + SQLStr(request.term));
        for (const TableInfo &t : tables) {
            rec.AreaNo = t.areaNo;
            rec.TblNo = t.tblNo;
            rec.TblName = t.name;
            // The old rows go only when every new one is written (the writer has reported the error).
            if (!ADD_TblBook(rec, data::gCN()))
                return;
        }
        tx.commit();
        close = true;
    });
    return close;
}

} // namespace rv::board
