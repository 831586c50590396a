/*
 * Builds the SQL that decides which dining tables the board shows on a day, and turns its rows
 * into ShownTable entries. ShownTables is the centre: it joins the area limit, the holiday filter
 * and, on request, a count of bookings on each table into one statement, then works out seats per
 * row. HiddenTableReason reruns that same query for a single table, so its answer cannot drift
 * from what is shown.
 */
#include "booking/shown_tables.h"
#include "booking/booking_store.h"
#include "app/text_helpers.h"
#include "booking/booking_row.h"
#include "booking/date_picker_form.h"
#include "data/connection.h"
#include "data/dialect_sql.h"

#include <QDate>

namespace rv::booking {

QString ShownAreasSql()
{
    return QStringLiteral("Select AreaNo , AreaName From TblArea ") + QStringLiteral(" Where Areano < 90 ")
           + QStringLiteral(" Order by AreaNO ");
}

QString HolidayTablesFilter(const data::Dialect &d, bool holiday)
{
    if (holiday)
        return {};
    // A table without a remark is an ordinary table: the first-letter test must not drop it.
    return QStringLiteral(" And ") + data::sql::Left(d, QStringLiteral("COALESCE(Remark,'')"), 1) + QStringLiteral(" <> 'H'");
}

long long ShownSeats(const QString &tblSeat, const QString &remark, bool holiday)
{
    // On a holiday a remark of "8" on a table with TblSeat "4" gives 8 seats; on an ordinary day,
    // or when the remark gives no number above 0, TblSeat counts.
    if (holiday && LeadingNumber(remark) > 0)
        return LeadingNumber(remark);
    return LeadingNumber(tblSeat);
}

bool IsHolidayDate(const QString &date)
{
    const auto d = app::ParseDate(date);
    if (d && (d->date().dayOfWeek() == Qt::Saturday || d->date().dayOfWeek() == Qt::Sunday))
        return true;
    // Reached for weekdays and for text that does not parse as a date. A weekend has already
    // returned, so the stored flag cannot make it an ordinary day.
    return BoardSetting(platform::settings::HolidayFlag, app::DBDateDisp(date)) == QLatin1String("Y");
}

QList<ShownTable> ShownTables(data::Connection &cn, bool holiday, const std::optional<Occupancy> &occupancy,
                              const TableRef *only)
{
    const auto &d = cn.dialect();
    // The board fills one grid per area row of ShownAreasSql, the first kShownAreas of them: an
    // area is shown when fewer than that many area rows come before it.
    QString sql = QStringLiteral("Select AreaNo , TblNo , TblName , TblSeat , Remark , "
                                 "(Select Max(AreaName) From TblArea Where TblArea.AreaNo = TblInfo.AreaNo) As AreaName");
    if (occupancy)
        sql += QStringLiteral(" , ")
               + ListTakenCount(d, occupancy->date, occupancy->term, QStringLiteral("TblInfo.TblName"),
                                QString::number(occupancy->exceptRNo))
               + QStringLiteral(" As Taken");
    // With areas 1, 2, 3, 5 and 7, area 5 has three before it and stays, while area 7 has four and
    // drops out.
    sql += QStringLiteral(" From TblInfo Where AreaNo In (Select AreaNo From TblArea Where Areano < 90)"
                          " And (Select Count(*) From TblArea Where TblArea.Areano < 90 And TblArea.AreaNo < TblInfo.AreaNo) < ")
           + QString::number(kShownAreas);
    if (only)
        sql += QStringLiteral(" And AreaNo = ") + SqlNum(only->areaNo) + QStringLiteral(" And TblNo = ") + SqlNum(only->tblNo);
    sql += HolidayTablesFilter(d, holiday) + QStringLiteral(" Order by AreaNo , TblNo ");
    auto rs = cn.Open(sql);
    QList<ShownTable> out;
    out.reserve(rs.recordCount());
    for (; !rs.eof(); rs.moveNext()) {
        ShownTable t;
        t.table = {SqlNum(rs.value(0)), SqlNum(rs.value(1)), rs.value(2), rs.value(5)};
        t.seats = ShownSeats(rs.value(3), rs.value(4), holiday);
        // Column 6 is selected only when occupancy is given, so that test must come first.
        t.taken = occupancy && LeadingNumber(rs.value(6)) > 0;
        out.append(t);
    }
    return out;
}

QString HiddenTableReason(data::Connection &cn, const TableRef &table, bool holiday)
{
    if (!ShownTables(cn, holiday, std::nullopt, &table).isEmpty())
        return {};
    const QString name = table.tblName.trimmed();
    // The holiday query differs only by leaving out the remark filter, so a table found here was
    // hidden by its "H" alone.
    if (!holiday && !ShownTables(cn, true, std::nullopt, &table).isEmpty())
        return name + QStringLiteral(" 是假日桌，平日的桌況沒有此桌");
    const auto rs = cn.Open(QStringLiteral("Select Count(*) From TblInfo Where AreaNo = ") + SqlNum(table.areaNo)
                            + QStringLiteral(" And TblNo = ") + SqlNum(table.tblNo));
    if (LeadingNumber(rs.value(0)) > 0)
        return name + QStringLiteral(" 不在桌況顯示的區域");
    return name + QStringLiteral(" 已不在桌位資料中");
}

} // namespace rv::booking
