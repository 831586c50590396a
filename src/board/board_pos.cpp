// Hand-over of the period's bookings to the POS table screen, and the order-date repair.
#include "app/message.h"
#include "app/error_trail.h"
#include "app/logs.h"
#include "app/shared_values.h"
#include "app/text_helpers.h"
#include "booking/booking_history.h"
#include "booking/booking_row.h"
#include "booking/booking_store.h"
#include "board/fm_rv.h"
#include "data/connection.h"
#include "data/dialect_sql.h"
#include "widgets/status_panel.h"
#include "platform/clock.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSet>

namespace rv::board {
using namespace rv::booking;

using app::QuotDate;
using app::SQLStr;

namespace {

const QString kTitle = QStringLiteral("訊息視窗");

enum class MarkResult { Marked, AlreadyMarked, Missing, InUse };

// The booking row a table is handed over for.
struct HandedRow {
    QString bookNo, opDate, term;
};

// Marks one table for the POS table screen. The in-use test and the mark share a transaction
// that holds the table's TblInfo row, so a party the POS seats meanwhile is never overwritten;
// the booking's history records the hand-over in the same transaction.
MarkResult markTable(data::Connection &cn, const QString &areaNo, const QString &tblName, const QString &mark,
                     const HandedRow &row, QString &seqCount)
{
    const auto &d = cn.dialect();
    const QString where = QStringLiteral(" where areano = ") + QString::number(LeadingNumber(areaNo))
                          + QStringLiteral("   and tblname = ") + SQLStr(tblName);
    data::Transaction tx(cn);
    const auto rs = cn.Open(QStringLiteral("Select SeqCount , Remark from tblinfo") + data::sql::LockHint(d)
                            + QStringLiteral(" ") + where + data::sql::ForUpdate(d));
    if (rs.eof())
        return MarkResult::Missing;
    seqCount = rs.value(0);
    if (LeadingNumber(seqCount) > 0)
        return MarkResult::InUse;
    // Handed over before (a second hand-over of the period): the POS already shows it so.
    if (LeadingNumber(seqCount) == -1 && rs.value(1) == mark)
        return MarkResult::AlreadyMarked;
    cn.Execute(QStringLiteral("update tblinfo set seqcount = -1 ") + QStringLiteral(" , remark = ") + SQLStr(mark) + where);
    RecordHistory(cn, row.bookNo, row.opDate, row.term, tblName, QStringLiteral("轉POS"), QStringLiteral("轉入POS桌況畫面"));
    tx.commit();
    return MarkResult::Marked;
}

// Why a row of the period was not handed over.
const QString kNoTable = QStringLiteral("尚未排桌");
const QString kLeft = QStringLiteral("客人已離場");
const QString kIgnored = QStringLiteral("此筆訂位不轉入");
const QString kMissing = QStringLiteral("找不到該桌的設定資料");
const QString kInUse = QStringLiteral("此桌已入座");
const QString kStopped = QStringLiteral("轉入已中止");
const QString kSeated = QStringLiteral("客人已入座");

struct Skipped {
    QString key;      // area/table; "" for a booking without a table
    QString label;    // what the operator reads: the table, or the booking without one
    QString reason;
    bool past = false;   // the row's party has left (or the row does not count): not the table's holder
};

// The lines that name what was not handed over, in the order met; a table that another row of
// the period did hand over is not named, and each table and reason is named once. A table is
// named with the reason of the row that holds it now: an earlier party's row that has left is
// no reason when another party holds the table (`held`).
QString notHandedOver(const QList<Skipped> &skipped, const QSet<QString> &marked, const QSet<QString> &held)
{
    QStringList lines;
    for (const Skipped &s : skipped) {
        if (!s.key.isEmpty() && marked.contains(s.key))
            continue;
        if (!s.key.isEmpty() && s.past && held.contains(s.key))
            continue;
        const QString line = s.label + QLatin1Char(':') + s.reason;
        if (!lines.contains(line))
            lines << line;
    }
    if (lines.isEmpty())
        return QString();
    return QStringLiteral("\r\n") + QStringLiteral("下列訂位未轉入:") + QStringLiteral("\r\n") + lines.join(QStringLiteral("\r\n"));
}

} // namespace

void FmRV::cmdToPOS01_Click()
{
    if (!m_link->admit())
        return;
    QPushButton *button = m_buttons.value(QStringLiteral("cmdToPOS01"));
    // Whatever the operator had selected or read on the status strip belongs to before.
    const QString messageBefore = m_elaMsg->Caption();
    app::Finally closing([&] { commandDone(messageBefore); });
    app::RunTrail(QStringLiteral("fmRV_cmdToPOS01_Click"), [&] {
        auto &g = app::G();
        auto &cn = data::gCN();
        const QString termName = m_txtTerm->text();
        const auto board = app::ParseDate(boardDate());
        const auto business = app::ParseDate(g.gsOPDate);
        if (!board || !business || board->date() != business->date()) {
            g.gvMsg = QStringLiteral("目前指定的日期與系統營業日不同,無法轉入POS桌況畫面");
            app::frmSure().SHOWMSG(g.gvMsg, kTitle, QStringLiteral("N"), nullptr, QStringLiteral("確定"));
            return;
        }
        g.gvMsg = QStringLiteral("目前時間為:") + platform::Clock::now().toString(QStringLiteral("HH:mm"))
                  + QStringLiteral("\r\n") + QStringLiteral("請問是否要轉入") + termName + QStringLiteral("的訂位資料嗎?");
        if (app::frmSure().SHOWMSG(g.gvMsg, kTitle, QStringLiteral("Y"), nullptr, QStringLiteral("確定"),
                                   QStringLiteral("取消")) == 0)
            return;

        button->hide();
        app::Finally showAgain([&] { button->show(); });
        // The business day in every form a row may hold it: a date literal on a server, the day's
        // texts on SQLite.
        auto rs = cn.Open(RowsOfPeriod(cn.dialect(), g.gsOPDate, boardTerm()));
        if (rs.eof()) {
            g.gvMsg = QStringLiteral("沒有") + termName + QStringLiteral("的訂位資料");
            app::frmSure().SHOWMSG(g.gvMsg, kTitle, QStringLiteral("N"));
            return;
        }
        // Rows that hold no table the POS could show, or whose party is gone, are passed over;
        // the POS is told about every other row until a table turns out to be in use there.
        QList<Skipped> skipped;
        QSet<QString> marked;
        QString inUse;
        // The period's rows first, so that each table's holder now is known before any reason is.
        struct Row {
            QString areaNo, tblName, status, bookNo, custName, custMark, cflag, opDate, term;
        };
        QList<Row> rows;
        QSet<QString> held;
        const auto keyOf = [](const QString &areaNo, const QString &tblName) {
            return QString::number(LeadingNumber(areaNo)) + QLatin1Char('/') + tblName;
        };
        for (; !rs.eof(); rs.moveNext()) {
            rows.append({rs.value(QStringLiteral("AreaNo")), rs.value(QStringLiteral("TblName")),
                         rs.value(QStringLiteral("Status")), rs.value(QStringLiteral("BookNo")),
                         rs.value(QStringLiteral("CustName")), rs.value(QStringLiteral("CustMark")),
                         rs.value(QStringLiteral("CFlag")), rs.value(QStringLiteral("OPDate")),
                         rs.value(QStringLiteral("BookTerm"))});
            const Row &r = rows.last();
            if (!r.status.isEmpty() && r.status != status::Ignored && !r.tblName.trimmed().isEmpty())
                held.insert(keyOf(r.areaNo, r.tblName));
        }
        for (const Row &row : std::as_const(rows)) {
            const QString &areaNo = row.areaNo;
            const QString &tblName = row.tblName;
            const QString &st = row.status;
            const QString key = keyOf(areaNo, tblName);
            const QString label = tblName.trimmed().isEmpty() ? row.bookNo + QLatin1Char(' ') + row.custName : tblName;
            if (tblName.trimmed().isEmpty()) {
                skipped.append({QString(), label, kNoTable});
                continue;
            }
            if (st.isEmpty() || st == status::Ignored) {
                skipped.append({key, label, st.isEmpty() ? kLeft : kIgnored, true});
                continue;
            }
            if (!inUse.isEmpty()) {
                skipped.append({key, label, kStopped});
                continue;
            }
            QString mark = row.custMark + QLatin1Char('/') + row.cflag;
            if (mark == QLatin1String("/"))
                mark.clear();
            QString seqCount;
            const HandedRow handed{row.bookNo, row.opDate, row.term};
            switch (markTable(cn, areaNo, tblName, mark, handed, seqCount)) {
            case MarkResult::Missing:
                app::WriteLog(QStringLiteral("找不到該桌的設定資料:") + areaNo + QLatin1Char('/') + tblName);
                skipped.append({key, label, kMissing});
                break;
            case MarkResult::InUse:
                // The POS has the party of this very row at the table: nothing to hand over, and
                // no reason to stop for the tables after it.
                if (status::isSeatedLike(st)) {
                    skipped.append({key, label, kSeated});
                    break;
                }
                app::WriteLog(QStringLiteral("此桌已入座,無法轉入訂位資料:") + areaNo + QLatin1Char('/') + tblName
                              + QStringLiteral("/SeqCount=") + seqCount);
                inUse = tblName;
                skipped.append({key, label, kInUse});
                break;
            case MarkResult::Marked:
            case MarkResult::AlreadyMarked:
                marked.insert(key);
                break;
            }
        }
        if (!inUse.isEmpty())
            g.gvMsg = QStringLiteral("此桌已入座,無法轉入訂位資料:") + inUse;
        else if (marked.isEmpty())
            g.gvMsg = QStringLiteral("沒有") + termName + QStringLiteral("的訂位資料");
        else
            g.gvMsg = QStringLiteral("已轉入") + termName + QStringLiteral("的訂位資料");
        g.gvMsg += notHandedOver(skipped, marked, held);
        app::frmSure().SHOWMSG(g.gvMsg, kTitle, QStringLiteral("N"));
        QryData();
    });
}

void FmRV::Label2_DblClick()
{
    if (!m_link->admit())
        return;
    app::RunTrail(QStringLiteral("fmRV_Label2_DblClick"), [&] {
        if (app::frmSure().SHOWMSG(QStringLiteral("要修正點單明細檔的點單日期嗎?"), app::kProgramTitle, QStringLiteral("Y"),
                                   nullptr, QStringLiteral("是"), QStringLiteral("否")) == 0)
            return;
        auto &cn = data::gCN();
        auto rs = cn.Open(QStringLiteral("Select OPDate , OrderPID , orderdate From orderH ")
                          + QStringLiteral(" Order by OPdate , orderpid "));
        for (; !rs.eof(); rs.moveNext()) {
            const QString opDate = rs.value(QStringLiteral("OPDate"));
            cn.Execute(QStringLiteral("Update  orderi set orderdate = ") + QuotDate(rs.value(QStringLiteral("orderdate")))
                       + (opDate.isEmpty() ? QStringLiteral(" Where OPDate is null ")
                                           : QStringLiteral(" Where ") + data::sql::DateIs(cn.dialect(), QStringLiteral("OPDate "), opDate))
                       + QStringLiteral("  And orderPID = ") + SQLStr(rs.value(QStringLiteral("OrderPID")))
                       + QStringLiteral("  And orderdate is null "));
        }
        app::frmSure().SHOWMSG(QStringLiteral("更新完成"), app::kProgramTitle, QStringLiteral("N"), nullptr,
                               QStringLiteral("確定"));
    });
}

} // namespace rv::board
