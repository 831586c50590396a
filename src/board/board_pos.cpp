// Hand-over of the period's bookings to the POS table screen, and the order-date repair.
#include "app/error_trail.h"
#include "app/logs.h"
#include "app/message.h"
#include "app/shared_values.h"
#include "app/text_helpers.h"
#include "board/fm_rv.h"
#include "board/refresh_reads.h"
#include "booking/booking_history.h"
#include "booking/booking_row.h"
#include "booking/booking_store.h"
#include "data/connection.h"
#include "data/dialect_sql.h"
#include "data/retry.h"
#include "platform/clock.h"
#include "widgets/status_panel.h"

#include <QHash>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>

#include <algorithm>

namespace rv::board {
using namespace rv::booking;

using app::QuotDate;
using app::SQLStr;

namespace {

const QString kTitle = QStringLiteral("訊息視窗");

// What a table's TblInfo row held under the hand-over's lock.
struct TableState {
    bool found = false;
    QString seqCount, remark;
};

QString tableWhere(const QString &areaNo, const QString &tblName)
{
    return QStringLiteral(" where areano = ") + QString::number(LeadingNumber(areaNo))
           + QStringLiteral("   and tblname = ") + SQLStr(tblName);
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
        // The period's rows and whether the booking history is kept wait on no answer of each
        // other: one round trip.
        cn.prefetch({RowsOfPeriod(cn.dialect(), g.gsOPDate, boardTerm()), schema::HistoryLogProbe(cn)});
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
        // Every table the POS may be told about is held in one transaction (their TblInfo rows
        // locked together, in area and table order, as commands lock tables), so a party the POS
        // seats meanwhile is never overwritten; the rows are then decided in their order as one
        // at a time would be, and the marks and their history lines go out together.
        const auto candidate = [](const Row &r) {
            return !r.tblName.trimmed().isEmpty() && !r.status.isEmpty() && r.status != status::Ignored;
        };
        QStringList keys;
        QList<std::pair<long long, QString>> order;
        QHash<QString, std::pair<QString, QString>> tableOf;
        for (const Row &row : std::as_const(rows)) {
            const QString key = keyOf(row.areaNo, row.tblName);
            if (!candidate(row) || tableOf.contains(key))
                continue;
            tableOf.insert(key, {row.areaNo, row.tblName});
            order.append({LeadingNumber(row.areaNo), row.tblName});
        }
        std::sort(order.begin(), order.end());
        const auto &d = cn.dialect();
        QStringList locks;
        for (const auto &[area, tblName] : std::as_const(order)) {
            keys << QString::number(area) + QLatin1Char('/') + tblName;
            locks << QStringLiteral("Select SeqCount , Remark from tblinfo") + data::sql::LockHint(d)
                         + QStringLiteral(" ") + tableWhere(QString::number(area), tblName) + data::sql::ForUpdate(d);
        }
        const bool history = HasHistoryLog(cn);
        data::RunRetried(cn, [&] {
            skipped.clear();
            marked.clear();
            inUse.clear();
            data::Transaction tx(cn);
            QHash<QString, TableState> state;
            const QList<data::BatchAnswer> held = cn.Batch(locks);
            for (qsizetype i = 0; i < held.size(); ++i) {
                const data::Recordset &r = held.at(i).rows;
                state.insert(keys.at(i), TableState{!r.eof(), r.value(0), r.value(1)});
            }
            QStringList writes;
            for (const Row &row : std::as_const(rows)) {
                const QString &areaNo = row.areaNo;
                const QString &tblName = row.tblName;
                const QString &st = row.status;
                const QString key = keyOf(areaNo, tblName);
                const QString label = tblName.trimmed().isEmpty() ? row.bookNo + QLatin1Char(' ') + row.custName
                                                                  : tblName;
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
                TableState &t = state[key];
                if (!t.found) {
                    app::WriteLog(QStringLiteral("找不到該桌的設定資料:") + areaNo + QLatin1Char('/') + tblName);
                    skipped.append({key, label, kMissing});
                    continue;
                }
                if (LeadingNumber(t.seqCount) > 0) {
                    // The POS has the party of this very row at the table: nothing to hand over,
                    // and no reason to stop for the tables after it.
                    if (status::isSeatedLike(st)) {
                        skipped.append({key, label, kSeated});
                        continue;
                    }
                    app::WriteLog(QStringLiteral("此桌已入座,無法轉入訂位資料:") + areaNo + QLatin1Char('/') + tblName
                                  + QStringLiteral("/SeqCount=") + t.seqCount);
                    inUse = tblName;
                    skipped.append({key, label, kInUse});
                    continue;
                }
                marked.insert(key);
                // Handed over before (a second hand-over of the period): the POS already shows it so.
                if (LeadingNumber(t.seqCount) == -1 && t.remark == mark)
                    continue;
                writes << QStringLiteral("update tblinfo set seqcount = -1 ") + QStringLiteral(" , remark = ")
                              + SQLStr(mark) + tableWhere(areaNo, tblName);
                if (history)
                    if (const QString line = HistoryLineSQL(cn, row.bookNo, row.opDate, row.term, tblName,
                                                            QStringLiteral("轉POS"), QStringLiteral("轉入POS桌況畫面"));
                        !line.isEmpty())
                        writes << line;
                t.seqCount = QStringLiteral("-1");
                t.remark = mark;
            }
            cn.Batch(writes);
            // The board's refresh after the hand-over travels with its COMMIT.
            cn.readAfterCommit(RefreshReads(*this));
            tx.commit();
        });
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
