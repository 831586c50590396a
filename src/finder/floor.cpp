/*
 * Reads one date's shown tables and the rows holding them into plain values, so ranking and
 * counting can work without further queries. Area and table numbers from both queries go through
 * the same conversion to text, which lets later code match them by plain string comparison. Clock
 * texts stay as read until a caller turns them into minutes, where -1 means no usable time.
 */
#include "finder/floor.h"

#include "app/text_helpers.h"
#include "data/connection.h"
#include "data/dialect_sql.h"
#include "data/recordset.h"

namespace rv::finder {

namespace {

int count(const QString &text) { return static_cast<int>(app::LeadingInteger(text)); }
QString number(const QString &text) { return QString::number(app::LeadingInteger(text)); }

} // namespace

bool Holder::seated() const
{
    return status == QLatin1String("2") || status == QLatin1String("3") || status == QLatin1String("5")
           || status == QLatin1String("7");
}

// A status outside both sets still keeps its table busy in Rank, but partiesOf counts no party for
// it.
bool Holder::booked() const { return status == QLatin1String("1") || status == QLatin1String("4"); }

// The result points into this Floor's own list: it is null when no table matches, and stale once
// the list changes or the Floor is gone.
const FloorTable *Floor::table(const QString &areaNo, const QString &tblNo) const
{
    for (const FloorTable &t : tables)
        if (t.areaNo == areaNo && t.tblNo == tblNo)
            return &t;
    return nullptr;
}

QList<FloorTable> ReadTables(data::Connection &cn, bool holiday)
{
    const auto &d = cn.dialect();
    // The tables the board paints, by the board's own rule: suggesting one no board shows would
    // send the host looking for it.
    QString sql = QStringLiteral(
        "Select AreaNo , TblNo , TblName , TblSeat , Remark , "
        "(Select Max(AreaName) From TblArea Where TblArea.AreaNo = TblInfo.AreaNo) As AreaName "
        "From TblInfo Where AreaNo In (Select AreaNo From TblArea Where Areano < 90)"
        " And (Select Count(*) From TblArea Where TblArea.Areano < 90 And TblArea.AreaNo < TblInfo.AreaNo) < 4");
    // COALESCE keeps tables whose Remark is NULL: NULL <> 'H' is not true in SQL, so they would
    // vanish on ordinary days.
    if (!holiday)
        sql += QStringLiteral(" And ") + data::sql::Left(d, QStringLiteral("COALESCE(Remark,'')"), 1)
               + QStringLiteral(" <> 'H'");
    sql += QStringLiteral(" Order by AreaNo , TblNo ");
    QList<FloorTable> out;
    for (auto rs = cn.Open(sql); !rs.eof(); rs.moveNext()) {
        // On a holiday a positive number at the start of Remark replaces TblSeat: Remark 8 with
        // TblSeat 6 seats 8, while Remark 0 leaves 6.
        const int remarkSeats = count(rs.value(4));
        out << FloorTable{number(rs.value(0)), number(rs.value(1)), rs.value(2).trimmed(), rs.value(5).trimmed(),
                          holiday && remarkSeats > 0 ? remarkSeats : count(rs.value(3))};
    }
    return out;
}

QList<Holder> ReadHolders(data::Connection &cn, const QString &date)
{
    const QString sql = QStringLiteral(
                            "Select AreaNo , TblName , BookNo , BookTerm , Status , BookTime , SeatTime , BookCust , "
                            "CustTotal From TblBook Where ")
                        + data::sql::DateIs(cn.dialect(), QStringLiteral("OPDate"), date)
                        + QStringLiteral(" And Status <> '' And Status <> '6'");
    QList<Holder> out;
    for (auto rs = cn.Open(sql); !rs.eof(); rs.moveNext())
        out << Holder{number(rs.value(0)),   rs.value(1).trimmed(), rs.value(2).trimmed(),
                      rs.value(3).trimmed(), rs.value(4).trimmed(), rs.value(5).trimmed(),
                      rs.value(6).trimmed(), count(rs.value(7)),    count(rs.value(8))};
    return out;
}

Floor ReadFloor(data::Connection &cn, const QString &date, bool holiday)
{
    return Floor{ReadTables(cn, holiday), ReadHolders(cn, date)};
}

int MinuteOfDay(const QString &hhmm)
{
    const QString t = hhmm.trimmed();
    const qsizetype colon = t.indexOf(QLatin1Char(':'));
    // Below 1 covers both a missing colon and one with no hour before it.
    if (colon < 1)
        return -1;
    bool okH = false, okM = false;
    const int h = t.left(colon).toInt(&okH);
    // Two characters are taken after the colon, so "18:30:45" still gives 1110. The ok flags
    // matter because a failed toInt returns 0, which would pass for midnight.
    const int m = t.mid(colon + 1, 2).toInt(&okM);
    if (!okH || !okM || h < 0 || h > 23 || m < 0 || m > 59)
        return -1;
    return h * 60 + m;
}

QString HhMm(int minuteOfDay)
{
    // Wraps into one day in both directions: 1450 gives "00:10" and -10 gives "23:50". The second
    // modulo is needed because % keeps the sign of a negative number.
    const int m = ((minuteOfDay % 1440) + 1440) % 1440;
    return QStringLiteral("%1:%2").arg(m / 60, 2, 10, QLatin1Char('0')).arg(m % 60, 2, 10, QLatin1Char('0'));
}

} // namespace rv::finder
