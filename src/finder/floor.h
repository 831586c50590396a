#pragma once
#include "finder/combinations.h"

#include <QList>
#include <QString>

namespace rv::data {
class Connection;
} // namespace rv::data

namespace rv::finder {

// A dining table the board shows on the day, with its seats on that day.
struct FloorTable {
    QString areaNo;
    QString tblNo;
    QString tblName;
    QString areaName;
    int seats = 0;
    TableKey key() const { return {areaNo, tblNo}; }
};

// A row of the day that holds its table by the board's rule (a status other than "" and "6"),
// with what the finder needs of it. Tables are named as TblBook names them: area and name.
struct Holder {
    QString areaNo;
    QString tblName;
    QString bookNo;
    QString term;
    QString status;
    QString bookTime; // "HH:mm"
    QString seatTime;
    int bookCust = 0;
    int custTotal = 0;
    bool seated() const; // a seated-like status ("2", "3", "5", "7")
    bool booked() const; // "1" or "4"
    int guests() const { return seated() ? custTotal : bookCust; }
};

// What the finder reads of a date: the tables the board shows on it (the first four areas below
// 90, the holiday-only tables only on a holiday, a holiday's seats from Remark) and every row of
// the date that holds a table, in any period. Two statements.
struct Floor {
    QList<FloorTable> tables;
    QList<Holder> holders;
    const FloorTable *table(const QString &areaNo, const QString &tblNo) const;
};
QList<FloorTable> ReadTables(data::Connection &cn, bool holiday);
QList<Holder> ReadHolders(data::Connection &cn, const QString &date);
Floor ReadFloor(data::Connection &cn, const QString &date, bool holiday);

// "HH:mm" to minutes after midnight, -1 for no time.
int MinuteOfDay(const QString &hhmm);
QString HhMm(int minuteOfDay);

} // namespace rv::finder
