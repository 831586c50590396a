#pragma once
#include <QList>
#include <QString>
#include <QStringList>

namespace rv::data {
class Connection;
} // namespace rv::data

namespace rv::booking {

// A table a host may take for a party: shown on the board that day and held by no booking in
// the period.
struct FreeTable {
    QString tblName;
    long long seats = 0;
};

// The free tables of a date (storage form) and period, in the board's area and table order, in
// one statement; the names in `leaveOut` (upper-cased, as typed elsewhere) are left out.
QList<FreeTable> FreeTables(data::Connection &cn, const QString &date, const QString &term,
                            const QStringList &leaveOut = {});

// A table's seats as the pick lists show them ("6 人").
QString SeatsText(long long seats);

} // namespace rv::booking
