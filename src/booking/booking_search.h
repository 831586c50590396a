#pragma once
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include "schema/search.h"

namespace rv::data { class Connection; }

namespace rv::booking {

// One booking of one date and period as the search lists it: its tables joined, the values of
// its first row otherwise.
struct BookingHit {
    QString opDate;      // storage form "YYYY/MM/DD"
    QString bookTerm;    // period code
    QString termName;    // period name ("" when the code is unknown)
    QString bookNo;
    QString bookTime;
    QString custName;
    QString tel;
    QString bookCust;
    QString status;      // the status code or text as stored
    QStringList tables;  // table names, in area and table order; empty for a booking without a table
    QList<QPair<int, int>> tableKeys;   // (AreaNo, TblNo) of each table, same order
};

struct BookingSearch {
    QList<BookingHit> hits;
    bool more = false;   // more bookings matched than were listed
};

// What the typed text was taken for.
struct SearchTerms {
    QString text;      // the text without control characters and outer blanks; "" means nothing to look for
    QString digits;    // the digits of a telephone number (separators dropped), "" when not a number
};
SearchTerms ParseSearchText(const QString &typed);

// Bookings whose name contains the text, whose telephone number contains the typed digits (the
// separators of both ignored), or whose booking number contains the text; the text is matched as
// typed, "%" and "_" included. With includeCancelled, bookings the board cancelled (whose rows
// are gone) are found in the history and listed with the status kRemovedStatus. Upcoming bookings first (from `today` forward), then
// the past, newest first; at most `limit` bookings. Bookings cancelled on the list ("取消") and
// ignored rows are left out unless asked for. Throws the connection's errors.
BookingSearch FindBookings(data::Connection &cn, const QString &typed, const QDate &today,
                           bool includeCancelled = false, int limit = 50);

// The status of a booking the board cancelled (its rows removed), found in the history.
inline const QString kRemovedStatus = QStringLiteral("已取消");
// The status of a removed booking the history records as a no-show (its kind "未到").
inline const QString kNoShowStatus = QStringLiteral("未到");

// The status of a booking in words a host reads.
QString StatusWords(const QString &status);
// True for the statuses the search leaves out unless cancelled bookings are asked for.
bool IsCancelledStatus(const QString &status);

// The search's objects (made at start-up by schema::Ensure) under the names its callers know.
using schema::AddSearchIndex;
using schema::HasSearchTable;

// Reads into the SQLite side table the rows that changed since it was last brought up to date
// (by any program: the triggers note them). False when it cannot (no FTS5 here, a read-only
// file): the search then reads TblBook itself.
bool CatchUpSearchTable(data::Connection &cn);

} // namespace rv::booking
