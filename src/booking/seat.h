#pragma once
#include "app/dialog_registry.h"

#include <QString>

namespace rv::booking {

// The values the booking dialog edits, in and out (the out values also on cancel, when callers
// ignore them). Times travel without their colon ("1830"); converting back is the caller's task.
struct SeatValues {
    QString pvCustName;
    QString pvBookTime;
    QString pvSeatTime;
    QString pvTel;
    QString pvBookCust;
    QString pvCustNo;
    QString pvRemark;
    QString pvCFlag;
    QString pvTFlag;
    QString pvJFlag;
    QString pvTotalSeat;   // seat capacity of the chosen tables, "0" = not given
    QString pvCustMark;
    QString pvContact;
    QString pvPAmtNote;
    QString pvSalesRep;
    QString pvBookNo;      // in: the booking being edited, "" for a new one (offers its 歷程)
    bool operator==(const SeatValues &) const = default;
};

// fmSeat: the booking dialog. The caller writes the chosen tables' names into txtTblList before
// ShowForm; ShowForm is modal and true only when closed with "確定".
class IFmSeat {
public:
    virtual ~IFmSeat() = default;
    virtual void setTblList(const QString &tables) = 0;
    virtual bool ShowForm(SeatValues &values) = 0;
    // While the dialog is open: what another workstation did to its booking or tables meanwhile,
    // on the dialog's status line, so the host learns it before "確定".
    virtual void setNotice(const QString &text) { (void)text; }
};

// fmSeat_ZAVQ: the site variant with the same calling interface (registered under its own type).
class IFmSeatZAVQ : public IFmSeat {};

// The instance the board uses: the site variant when CustApp is "ZAVQ" and one is installed.
inline IFmSeat &BookingDialog(bool siteVariant)
{
    if (siteVariant && app::DialogRegistry::has<IFmSeatZAVQ>())
        return app::DialogRegistry::get<IFmSeatZAVQ>();
    return app::DialogRegistry::get<IFmSeat>();
}

} // namespace rv::booking
