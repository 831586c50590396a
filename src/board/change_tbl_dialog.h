#pragma once
#include "app/dialog_registry.h"

#include <QString>
#include <QStringList>

namespace rv::board {

// fmChangeTbl: the table-change dialog of "換桌". ShowForm is modal and returns when the dialog
// is closed, after "確定" has replaced the booking's tables or "取消" has left them alone; the
// caller then refreshes the board.
class IFmChangeTbl {
public:
    virtual ~IFmChangeTbl() = default;
    virtual void ShowForm(const QString &pvTblList, const QString &pvBookNo, const QString &pvCustCnt,
                          const QString &pvDate, const QString &pvTerm) = 0;
};

inline IFmChangeTbl &fmChangeTbl() { return app::DialogRegistry::get<IFmChangeTbl>(); }

// What "確定" works on: the booking the dialog was opened with and the boxes as typed.
struct ChangeTblRequest {
    QString bookNo;
    QString date;        // storage form
    QString term;        // period code
    QString custCnt;     // txtCustCnt as typed
    QStringList newTbl;  // txtNewTbl(0) .. txtNewTbl(15) as typed, in index order
};

// "確定" of the table-change dialog: replaces the booking's rows of the date and period by one
// row per typed table, in one transaction, after the operator's confirmation. True when the
// dialog is to close; false when it stays open (a refusal, or the operator said "不要").
bool ChangeTables(const ChangeTblRequest &request);

// Takes the write lock on the TblInfo rows that `where` selects, inside the running transaction
// (see data::sql::LockRows), so the free-table tests that follow cannot be overtaken.
void LockTblInfo(const QString &where);

// Installs the real table-change dialog in the registry.
void InstallBoardDialogs();

} // namespace rv::board
