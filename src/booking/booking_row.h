#pragma once
#include <QString>

namespace rv::data { class Connection; class Recordset; }

namespace rv::booking {

// One TblBook row: one table of one booking in one business date and meal period. Values are
// kept as text the way the board reads them (NULL reads as ""); numbers are their numeric value.
struct TblBookRecord {
    long long RNo = 0;
    QString OPDate;      // storage form "YYYY/MM/DD"
    QString BookNo;
    QString AreaNo;
    QString AreaName;
    QString TblNo;
    QString TblName;
    QString BookTerm;
    QString BookTime;
    QString LeaveTime;
    QString SeatTime;
    QString CheckNo;
    QString CustNo;
    QString CustName;
    QString Tel;
    QString CustTotal;
    QString Status;
    QString Remark;
    QString CustMark;
    QString UserID;
    QString BookCust;
    QString Contact;
    QString PAmtNote;
    QString SalesRep;
    QString CFlag;
    QString TFlag;
    QString JFlag;
};

// Booking status codes.
namespace status {
inline const QString Booked = QStringLiteral("1");
inline const QString Overdue = QStringLiteral("4");
inline const QString Seated = QStringLiteral("2");
inline const QString Settled = QStringLiteral("3");
inline const QString Carried = QStringLiteral("5");
inline const QString CarriedSettled = QStringLiteral("7");
inline const QString Ignored = QStringLiteral("6");
inline bool isBookedLike(const QString &s) { return s == Booked || s == Overdue; }
inline bool isSeatedLike(const QString &s) { return s == Seated || s == Settled || s == Carried || s == CarriedSettled; }
// One of the board's own codes (the list tab writes words such as "預定" instead).
inline bool isBoardCode(const QString &s) { return isBookedLike(s) || isSeatedLike(s) || s == Ignored; }
} // namespace status

// Leading-number read of a text ("12ab" -> 12, "" or "x" -> 0), as the numeric columns are written.
long long LeadingNumber(const QString &text);

// Inserts the record and reads its new RNo back the way the connection's dialect allows.
// Errors go to the error trail under "ADD_TblBook"; false when the row or its RNo is missing.
// A conflict with another workstation (see data::IsConflict) is passed on instead, so the
// transaction around the write can run again.
bool ADD_TblBook(TblBookRecord &r, data::Connection &cn);

// The current row of a "Select * From TblBook" result as a record.
TblBookRecord ReadTblBook(const data::Recordset &rs);

// The record of one more table of a booking: every value of the booking's row `model` (its
// name, times, guests, status, flags, contact, deposit note and sales person), placed on
// `table` with that table's area name. Moving to new tables and joining a table both write it.
struct TableRef;
TblBookRecord RowOnTable(const TblBookRecord &model, const TableRef &table);

// The start-up upgrade of the database under its old name: RV's objects, the five optional
// TblBook columns first (schema::Ensure).
void UpdateDB(data::Connection &cn);

// The meal period after the given code: true with its code and name, false when there is none.
bool NextPeriod(data::Connection &cn, const QString &code, QString *nextCode, QString *nextName = nullptr);

} // namespace rv::booking
