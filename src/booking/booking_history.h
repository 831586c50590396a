#pragma once
#include <QList>
#include <QString>

#include "schema/history.h"

namespace rv::data { class Connection; }

namespace rv::booking {

// One recorded change of a booking row.
struct HistoryEntry {
    QString at;        // "YYYY/MM/DD HH:mm"
    QString station;   // the workstation of RV that made it; empty for another program's write
    QString userId;    // RV's operator; for another program, the row's writer after the change
    QString kind;      // RV's command (訂位, 換桌, ...); for another program 新增, 換桌, 狀態, 修改, 刪除
    QString table;     // the table name of the row
    QString changes;   // the fields before → after
};

// The booking history is kept by the database itself (see schema/history.h); its objects are
// made at start-up by schema::Ensure and known here under the names the callers use.
using schema::AddHistoryLog;
using schema::HasHistoryLog;

// A booking's history, newest first. Throws the connection's errors.
QList<HistoryEntry> BookingHistory(data::Connection &cn, const QString &bookNo);

// Records a change the triggers cannot see (the hand-over to the POS writes no booking row),
// in the caller's transaction, as this workstation and operator. Nothing without a history.
// The statement RecordHistory writes its line with ("" where the dialect keeps no history), for a
// caller that sends several together once it knows the log is there (HasHistoryLog).
QString HistoryLineSQL(const data::Connection &cn, const QString &bookNo, const QString &opDate, const QString &term,
                       const QString &tblName, const QString &kind, const QString &changes);
void RecordHistory(data::Connection &cn, const QString &bookNo, const QString &opDate, const QString &term,
                   const QString &tblName, const QString &kind, const QString &changes);

// One entry in the words a host reads: "03/05 19:42 WS01 U01 換桌 桌 A05 → A06".
QString HistoryLine(const HistoryEntry &e);

} // namespace rv::booking
