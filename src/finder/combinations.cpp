#include "finder/combinations.h"

#include "app/error_trail.h"
#include "app/text_helpers.h"
#include "data/connection.h"
#include "data/recordset.h"
#include "schema/finder_tables.h"

#include <QSet>

namespace rv::finder {

namespace {

// The transaction lock that numbers the groups one station at a time.
constexpr long long kNumberingLock = 0x52560002;

QString number(const QString &text) { return QString::number(app::LeadingInteger(text)); }

} // namespace

QList<Combo> LoadCombos(data::Connection &cn)
{
    QList<Combo> out;
    for (auto rs = cn.Open(QStringLiteral("Select ComboNo , AreaNo , TblNo From ") + schema::kTableCombosTable
                           + QStringLiteral(" Order by ComboNo , TblNo"));
         !rs.eof(); rs.moveNext()) {
        const int no = rs.value(0).toInt();
        if (out.isEmpty() || out.last().comboNo != no)
            out << Combo{no, number(rs.value(1)), {}};
        // A group is one area's: a row of another area (written by hand) would join tables across
        // the room, so it is left out of the group.
        if (number(rs.value(1)) == out.last().areaNo)
            out.last().tblNos << number(rs.value(2));
    }
    return out;
}

QString ComboProblem(const Combo &combo)
{
    QSet<QString> seen;
    for (const QString &t : combo.tblNos)
        seen.insert(number(t));
    if (seen.size() != combo.tblNos.size())
        return QStringLiteral("同一桌不能在組合中出現兩次");
    if (combo.tblNos.size() < 2)
        return QStringLiteral("併桌組合至少要有兩桌");
    return {};
}

int AddCombo(data::Connection &cn, const Combo &combo)
{
    if (const QString problem = ComboProblem(combo); !problem.isEmpty())
        throw app::RvError(0, problem);
    data::Transaction tx(cn);
    // Two stations adding a group at once must not both read the same Max and write their tables
    // under one number (the key holds the table too, so nothing else would stop it). SQLite's
    // write transaction already runs them one after the other; a server is told to. An advisory
    // lock needs no right on the table beyond the ones the insert needs.
    if (cn.dialect().isPostgres())
        cn.Open(QStringLiteral("Select pg_advisory_xact_lock(%1)").arg(kNumberingLock));
    const int no = cn.Open(QStringLiteral("Select COALESCE(Max(ComboNo),0) + 1 From ") + schema::kTableCombosTable)
                       .value(0)
                       .toInt();
    QStringList rows;
    for (const QString &t : combo.tblNos)
        rows << QStringLiteral("(%1, %2, %3)").arg(no).arg(number(combo.areaNo), number(t));
    cn.Execute(QStringLiteral("Insert Into ") + schema::kTableCombosTable
               + QStringLiteral(" (ComboNo, AreaNo, TblNo) Values ") + rows.join(QStringLiteral(", ")));
    tx.commit();
    return no;
}

void RemoveCombo(data::Connection &cn, int comboNo)
{
    data::Transaction tx(cn);
    cn.Execute(QStringLiteral("Delete From ") + schema::kTableCombosTable + QStringLiteral(" Where ComboNo = ")
               + QString::number(comboNo));
    tx.commit();
}

} // namespace rv::finder
