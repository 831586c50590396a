#pragma once
#include <QString>

#include <functional>

class QAbstractButton;
class QWidget;

namespace rv::reports {

class FrmPrint;

// The board's date as displayed and its period (code and name).
struct BoardPeriod {
    QString dateText;
    QString termCode;
    QString termName;
};

// Whether the user's group may print: the print flag of the rights check (development mode
// allows everything).
bool HasPrintRight();

// "列印": the bookings of one date and period, table by table. Builds the document and the
// export lines in f; false when the rows could not be read (the error trail has reported it).
bool BuildBookingList(FrmPrint &f, const BoardPeriod &period);
// "訂位明細表": every booking of one date across all periods.
bool BuildBookingDetail(FrmPrint &f, const QString &dateText);

// Wires the board's two report buttons: "列印" (modal, the board disabled meanwhile) and
// "訂位明細表" (modeless). Both are shown only to a group with the print right; period() is
// asked at each click. The preview window belongs to the board.
void ConnectBookingReports(QWidget *board, QAbstractButton *cmdPrintList, QAbstractButton *cmdPrintA,
                           std::function<BoardPeriod()> period);

} // namespace rv::reports
