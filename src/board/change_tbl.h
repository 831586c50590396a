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
    // While the dialog is open: what another workstation did to its booking or to the tables
    // typed into it, on the dialog's status line.
    virtual void setNotice(const QString &text) { (void)text; }
    // The names typed into the new-table boxes so far, upper-cased, blanks left out.
    virtual QStringList typedTables() const { return {}; }
    // Before ShowForm: the party the booking was made for. A booking whose guests have not come
    // yet has no count of its own (0): the dialog shows this party instead, and keeps the
    // booking's count unless the host changes it.
    virtual void setBookedParty(const QString &bookCust) { (void)bookCust; }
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
// row per typed table (each keeping every value of the booking's row but the table and the
// guest count), in one transaction, after the operator's confirmation. Only tables of the areas
// the board shows are taken. True when the dialog is to close (also when the booking was
// cancelled by another workstation meanwhile); false when it stays open (a refusal, or the
// operator said "不要").
bool ChangeTables(const ChangeTblRequest &request);

// Installs the real table-change dialog in the registry.
void InstallBoardDialogs();

} // namespace rv::board
