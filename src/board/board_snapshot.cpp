/*
 * Fills the rows of a board in two passes, with no widget involved. For each slot, readTables lays
 * down one row per table or clearArea empties it; readBookings then matches the period's rows to
 * those tables by area number and table name and writes into the same rows. The table pass has to
 * come first, because it also wipes the texts and colour left by the previous read. Both passes
 * share m_rows, whose index is the area slot.
 */
#include "board/board_snapshot.h"

#include "booking/booking_row.h"
#include "booking/booking_store.h"
#include "data/connection.h"

namespace rv::board {
using namespace rv::booking;

QString BoardSnapshot::tablesSQL(const QString &areaNo, bool holiday)
{
    const auto &d = data::gCN().dialect();
    QString sql = QStringLiteral("Select AreaNo , TblNo , TblName , TblSeat , Remark From TblInfo ")
                  + QStringLiteral(" Where Areano = ") + SqlNum(areaNo) + booking::HolidayTablesFilter(d, holiday);
    sql += QStringLiteral("   Order by TblNo ");
    return sql;
}

// A slot outside 0 to kAreas - 1 throws from at(), after the query has already run.
int BoardSnapshot::readTables(int i, const QString &areaNo, bool holiday)
{
    auto rs = data::gCN().Open(tablesSQL(areaNo, holiday));
    // The rows keep their lists: a refresh of an unchanged board allocates nothing new.
    auto &stage = m_rows.at(static_cast<size_t>(i));
    const int count = rs.recordCount();
    // Resizing keeps the surviving rows and their lists; the loop is bounded by this size as well
    // as by eof, and the resize after it drops rows that were never filled.
    stage.resize(static_cast<size_t>(count));
    const int fArea = rs.fieldIndex(QStringLiteral("AreaNo")), fTblNo = rs.fieldIndex(QStringLiteral("TblNo")),
              fName = rs.fieldIndex(QStringLiteral("TblName")), fSeat = rs.fieldIndex(QStringLiteral("TblSeat")),
              fRemark = rs.fieldIndex(QStringLiteral("Remark"));
    int seatsTotal = 0;
    size_t n = 0;
    for (; !rs.eof() && n < stage.size(); rs.moveNext(), ++n) {
        const long long seats = booking::ShownSeats(rs.value(fSeat), rs.value(fRemark), holiday);
        BoardRow &row = stage[n];
        // Sets the list to exactly ColCount blank texts, so columns can be assigned by index and
        // nothing of an earlier booking remains.
        row.texts.fill(QString(), ColCount);
        row.texts[ColTblName] = rs.value(fName);
        row.texts[ColSeats] = QString::number(seats);
        row.texts[ColTblNo] = rs.value(fTblNo);
        row.texts[ColAreaNo] = rs.value(fArea);
        row.back = QColor();
        seatsTotal += static_cast<int>(seats);
    }
    stage.resize(n);
    return seatsTotal;
}

// With no rows in the slot, readBookings finds no table there and skips the area's bookings.
void BoardSnapshot::clearArea(int i) { m_rows.at(static_cast<size_t>(i)).clear(); }

void BoardSnapshot::readBookings(const QString &date, const QString &term, const QList<Area> &areas,
                                 const StatusColour &colour)
{
    auto rs = data::gCN().Open(BoardRows(data::gCN().dialect(), date, term));
    // Where each row goes: the area's slot (the last slot of an area number wins, as before) and
    // the first row of the table's name in it.
    QHash<QString, int> slotOfArea;
    for (int i = 0; i < areas.size() && i < kAreas; ++i)
        slotOfArea.insert(areas.at(i).areaNo, i);
    std::array<QHash<QString, int>, kAreas> rowOfTable;
    for (int i = 0; i < kAreas; ++i) {
        const auto &stage = m_rows[static_cast<size_t>(i)];
        auto &rows = rowOfTable[static_cast<size_t>(i)];
        rows.reserve(static_cast<qsizetype>(stage.size()));
        // Runs backwards because insert replaces an existing key: for tables A, B, A the rows go
        // in as 3, 2, 1, and A ends at row 1. Row numbers here count from 1.
        for (int r = static_cast<int>(stage.size()); r >= 1; --r)
            rows.insert(stage[static_cast<size_t>(r - 1)].texts.at(ColTblName), r);
    }
    const auto field = [&](const char *name) { return rs.fieldIndex(QString::fromLatin1(name)); };
    const int fArea = field("AreaNo"), fTblName = field("TblName"), fBookNo = field("BookNo"),
              fStatus = field("Status"), fBookCust = field("BookCust"), fCustTotal = field("CustTotal"),
              fCustName = field("CustName"), fTFlag = field("TFlag"), fBookTime = field("BookTime"),
              fTel = field("Tel"), fCustNo = field("CustNo"), fCheckNo = field("CheckNo"), fRNo = field("RNo"),
              fSeatTime = field("SeatTime"), fRemark = field("Remark");
    QString previous;
    for (; !rs.eof(); rs.moveNext()) {
        const int gi = slotOfArea.value(rs.value(fArea), -1);
        if (gi < 0)
            continue;
        // A booking whose table name is not among the area's rows is dropped.
        const int r = rowOfTable[static_cast<size_t>(gi)].value(rs.value(fTblName), -1);
        if (r < 0)
            continue;
        BoardRow &row = m_rows[static_cast<size_t>(gi)][static_cast<size_t>(r - 1)];
        QStringList &t = row.texts;
        const QString bookNo = rs.value(fBookNo);
        const QString st = rs.value(fStatus);
        // A booking over several tables shows its guests and name only on the first of its
        // consecutive rows. Skipped rows do not set previous, so if its first table is not shown,
        // the next one carries them. An empty number never counts as a repeat.
        if (!previous.isEmpty() && bookNo == previous) {
            t[ColGuests] = QString();
        } else {
            // A booking made on the list tab keeps its own words for the state ("預定" ...)
            // and its adults and children apart: the board shows the whole party for it.
            const long long guests = status::isBookedLike(st) ? LeadingNumber(rs.value(fBookCust))
                                     : status::isBoardCode(st)
                                         ? LeadingNumber(rs.value(fCustTotal))
                                         : LeadingNumber(rs.value(fBookCust)) + LeadingNumber(rs.value(fCustTotal));
            // With BookCust 4 and CustTotal 2, a booked-like state shows 4, another board code 2,
            // and any other state 6.
            t[ColGuests] = QString::number(guests);
            t[ColName] = rs.value(fCustName);
        }
        t[ColTFlag] = rs.value(fTFlag) == QLatin1String("Y") ? QStringLiteral("●") : QString();
        t[ColBookTime] = rs.value(fBookTime);
        t[ColCustTotal] = rs.value(fCustTotal);
        t[ColTel] = rs.value(fTel);
        t[ColStatus] = st;
        t[ColCustNo] = rs.value(fCustNo);
        t[ColCheckNo] = rs.value(fCheckNo);
        t[ColRNo] = rs.value(fRNo);
        t[ColBookNo] = bookNo;
        t[ColSeatTime] = rs.value(fSeatTime);
        t[ColRemark] = rs.value(fRemark);
        // Without a valid colour the row keeps what it has: none after readTables, or that of an
        // earlier booking on the same table.
        if (const QColor c = colour(st); c.isValid())
            row.back = c;
        previous = bookNo;
    }
}

} // namespace rv::board
