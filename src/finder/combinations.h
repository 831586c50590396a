#pragma once
#include <QList>
#include <QString>

namespace rv::data {
class Connection;
} // namespace rv::data

namespace rv::finder {

// A table by its keys in TblInfo (numbers as text, as the board keeps them).
struct TableKey {
    QString areaNo;
    QString tblNo;
    friend bool operator==(const TableKey &, const TableKey &) = default;
};

// A group of tables that may be joined for one party, all in one area.
struct Combo {
    int comboNo = 0; // 0 for a join a host makes by hand
    QString areaNo;
    QList<QString> tblNos;
};

// The restaurant's joinable groups (rv_table_combos), in group order, each group's tables in
// table order. Throws the connection's errors.
QList<Combo> LoadCombos(data::Connection &cn);

// Why a group cannot be kept ("" when it can): fewer than two tables, or a table twice.
QString ComboProblem(const Combo &combo);

// Adds a group under the next free number and returns that number, or removes one; each in one
// transaction. Throws the connection's errors, and app::RvError with ComboProblem's words.
int AddCombo(data::Connection &cn, const Combo &combo);
void RemoveCombo(data::Connection &cn, int comboNo);

} // namespace rv::finder
