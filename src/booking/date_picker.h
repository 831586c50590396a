#pragma once
#include "app/dialog_registry.h"

#include <QDate>
#include <QString>

#include <optional>

namespace rv::booking {

// fmSelectTime: chooses the board's business date, meal period and holiday flag. False when the
// operator cancels (the out-arguments are then unchanged). With pvEnterToday the dialog is not
// shown: the business date and the period of the hour are taken at once.
class IFmSelectTime {
public:
    virtual ~IFmSelectTime() = default;
    virtual bool ShowForm(QString &pvDate, QString &pvTerm, QString &pvTermName, bool &pbHoliday,
                          bool pvEnterToday) = 0;
};

// frmFgDate: the month calendar. PickDate() without a start date shows the month it showed last;
// with one, the month of that date (of today when the text is not a date).
class IFrmFgDate {
public:
    virtual ~IFrmFgDate() = default;
    virtual bool PickDate(const std::optional<QString> &pvDate = std::nullopt) = 0;
    // The picked date after PickDate returned true.
    virtual QDate DATEPICKED() const = 0;
};

inline IFmSelectTime &fmSelectTime() { return app::DialogRegistry::get<IFmSelectTime>(); }
inline IFrmFgDate &frmFgDate() { return app::DialogRegistry::get<IFrmFgDate>(); }

// Installs the production date and period pickers and the booking dialog into the dialog registry.
void InstallBookingDialogs();

} // namespace rv::booking
