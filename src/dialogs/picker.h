#pragma once
#include "app/dialog_registry.h"
#include "data/recordset.h"

#include <QString>
#include <QStringList>

namespace rv::dialogs {

// frmCombo: a two-column code list in the bottom-right corner; a tap on a row picks it.
class IFrmCombo {
public:
    virtual ~IFrmCombo() = default;
    // Lists the first two fields of every record. pvItem comes in as the box's value: the list opens
    // on the row whose first (else second) column it is, so Enter keeps it, else on the first row.
    // True when a row was picked: pvItem receives its first column and, when pvF2 is given, *pvF2
    // its second. Labels, when given, are the heads.
    virtual bool PickRST(data::Recordset &pRST, QString &pvItem, QString *pvF2 = nullptr,
                         const QString &pvLabel1 = QString(), const QString &pvLabel2 = QString()) = 0;
    // Loads the list from the query (under the list's head row), then as PickRST without pvF2
    // (pvItem too comes in as the box's value).
    virtual bool PickItem(const QString &pvSQL, QString &pvItem) = 0;
    // Shows the list as it was last loaded, opening on pvItem's row as PickRST does.
    virtual bool SelectItem(QString &pvItem) = 0;
    // Empties the list to its head row, puts heading into the first head cell and adds one row
    // per item, in order: the list that SelectItem shows next.
    virtual void SetList(const QString &heading, const QStringList &items) = 0;
};

// frmPickF2: a code list opened with F2-style help; the pick is read from PickCode/PickDscp.
class IFrmPickF2 {
public:
    virtual ~IFrmPickF2() = default;
    // current is the box's value: the list opens on the row whose code (else description) it is,
    // so Enter keeps it and Down moves to the next; else on the first row.
    virtual bool PickRST(data::Recordset &pRST, const QString &pvColHead1 = QString(),
                         const QString &pvColHead2 = QString(), const QString &current = QString()) = 0;
    virtual QString PickCode() const = 0;
    virtual QString PickDscp() const = 0;
};

// frmSelect: every column of a record set, picked with OK; also saves the list as CSV.
class IFrmSelect {
public:
    virtual ~IFrmSelect() = default;
    // pvHead is the list's format text; pbSingleButton hides OK (the list is only shown).
    // False at once, showing nothing, when the record set is closed or empty.
    virtual bool PickRST(data::Recordset &pRST, const QString &pvHead = QString(), const QString &pvTitle = QString(),
                         bool pbSingleButton = false) = 0;
    virtual QString PickCode() const = 0;
    virtual QString PickDscp() const = 0;
};

inline IFrmCombo &frmCombo() { return app::DialogRegistry::get<IFrmCombo>(); }
inline IFrmPickF2 &frmPickF2() { return app::DialogRegistry::get<IFrmPickF2>(); }
inline IFrmSelect &frmSelect() { return app::DialogRegistry::get<IFrmSelect>(); }

} // namespace rv::dialogs
