// "確定" of the table-change dialog: the booking's rows of the period are replaced by new ones.
#include "app/error_trail.h"
#include "app/message.h"
#include "app/shared_values.h"
#include "app/text_helpers.h"
#include "booking/booking_row.h"
#include "booking/booking_store.h"
#include "booking/seat_form.h"
#include "booking/table_lock.h"
#include "board/change_tbl.h"
#include "board/fm_rv.h"
#include "board/pos_marks.h"
#include "data/connection.h"
#include "data/dialect_sql.h"
#include "data/retry.h"

#include <QMap>

namespace rv::board {
using namespace rv::booking;
namespace {
using app::SQLStr;

// True when a row of the table in the date and period holds a booking or a party. Every row
// counts, not only the first one the database happens to return.
bool tableTaken(const QString &name, const QString &date, const QString &term)
{
    auto rs = data::gCN().Open(RowsOnTableName(name, date, term));
    for (; !rs.eof(); rs.moveNext()) {
        const QString st = rs.value(QStringLiteral("Status"));
        if (!st.isEmpty() && st != status::Ignored)
            return true;
    }
    return false;
}

// The booking's row in the date and period, the one the new rows copy.
bool bookingRow(const ChangeTblRequest &r, TblBookRecord *model = nullptr)
{
    auto rs = data::gCN().Open(HeldRowsOfBooking(r.bookNo, r.date, r.term));
    if (rs.eof())
        return false;
    if (model)
        *model = ReadTblBook(rs);
    return true;
}

// The typed names looked up in TblInfo. A name that is not there is dropped; a name whose
// tables all lie in areas the board does not show is kept apart, since a booking moved there
// would vanish from every board.
struct Lookup {
    QList<TableRef> tables;
    QStringList elsewhere;
};

Lookup knownTables(const QStringList &names)
{
    auto &cn = data::gCN();
    // The areas the board shows, as the board reads them.
    QMap<QString, QString> shown;
    auto areas = cn.Open(QStringLiteral("Select AreaNo , AreaName From TblArea ") + QStringLiteral(" Where Areano < 90 ")
                         + QStringLiteral(" Order by AreaNO "));
    for (; !areas.eof() && shown.size() < FmRV::kAreaGrids; areas.moveNext())
        shown.insert(QString::number(LeadingNumber(areas.value(0))), areas.value(1));
    Lookup out;
    for (const QString &name : names) {
        auto rs = cn.Open(QStringLiteral("Select AreaNo  , TblNo  from tblinfo ") + QStringLiteral(" Where  TblName = ")
                          + SQLStr(name));
        if (rs.eof())
            continue;
        bool found = false;
        for (; !rs.eof() && !found; rs.moveNext()) {
            const QString area = QString::number(LeadingNumber(rs.value(0)));
            if (shown.contains(area)) {
                out.tables.append({area, QString::number(LeadingNumber(rs.value(1))), name, shown.value(area)});
                found = true;
            }
        }
        if (!found)
            out.elsewhere << name;
    }
    return out;
}

QString elsewhereMessage(const QStringList &names)
{
    return names.join(QLatin1Char(',')) + QStringLiteral(" 不在訂位畫面的區域，不可換入");
}

void message(const QString &text) { app::frmMsg().SHOWMSG(text, 3); }

// How the write transaction ended.
struct Outcome {
    enum Kind { Written, Refused, Gone } kind = Written;
    QString text;
};

Outcome replaceRows(const ChangeTblRequest &request, const QStringList &names)
{
    auto &cn = data::gCN();
    data::Transaction tx(cn, QStringLiteral("改桌"));
    // The booking first, then its new tables: the order every command locks in.
    LockBooking(cn, request.bookNo);
    TblBookRecord model;
    if (!bookingRow(request, &model))
        return {Outcome::Gone, BookingGoneMessage()};
    // The tables it leaves, read with the rows that go.
    int replaced = 0;
    QList<TableRef> old;
    for (auto rs = cn.Open(ChangedRowsTables(request.bookNo, request.date, request.term)); !rs.eof();
         rs.moveNext()) {
        ++replaced;
        if (!rs.value(2).trimmed().isEmpty())
            old.append({rs.value(0), rs.value(1), rs.value(2), QString()});
    }

    const Lookup found = knownTables(names);
    if (!found.elsewhere.isEmpty())
        return {Outcome::Refused, elsewhereMessage(found.elsewhere)};
    if (found.tables.isEmpty())
        return {Outcome::Refused, QStringLiteral("找不到要轉入的桌子")};
    // On the business day the hand-over mark goes with the booking: its old tables' rows are
    // locked with the new ones, in the order every command locks.
    const bool marks = MarksFollow(request.date);
    QList<TableMark> read;
    if (marks)
        read = LockTablesReadingMarks(cn, old + found.tables);
    else
        LockTables(cn, found.tables);
    // The tests before the question may be old: another workstation may have taken a table.
    for (const QString &name : names)
        if (tableTaken(name, request.date, request.term))
            return {Outcome::Refused, QStringLiteral("此桌已有人訂位或入座")};

    // Exactly the rows read above go; nobody can have added one while the booking is locked.
    if (cn.Execute(DeleteChangedRows(request.bookNo, request.date, request.term)) != replaced)
        return {Outcome::Gone, BookingGoneMessage()};
    for (const TableRef &t : found.tables) {
        TblBookRecord rec = RowOnTable(model, t);
        rec.OPDate = request.date;
        rec.BookTerm = request.term;
        rec.CustTotal = QString::number(LeadingNumber(request.custCnt));
        // The old rows go only when every new one is written (the writer has reported the error).
        if (!ADD_TblBook(rec, cn))
            return {Outcome::Refused, QString()};
    }
    if (marks)
        FollowMarks(cn, MarksOf(read, old), MarksOf(read, found.tables));
    tx.commit();
    return {};
}

} // namespace

bool ChangeTables(const ChangeTblRequest &request)
{
    bool close = false;
    app::RunTrail(QStringLiteral("fmChangeTbl_cmdOK_Click"), [&] {
        // The guest count follows the booking dialog's rule: digits only, at most 999.
        if (const QString wrong = booking::CountFieldError(request.custCnt); !wrong.isEmpty()) {
            message(wrong.startsWith(QStringLiteral("人數")) ? wrong : QStringLiteral("人數") + wrong);
            return;
        }
        // The boxes upper-case their text when left; a name typed twice gives one table.
        QStringList names;
        for (const QString &typed : request.newTbl) {
            const QString name = typed.trimmed().toUpper();
            if (!name.isEmpty() && !names.contains(name))
                names << name;
        }
        for (const QString &name : names)
            if (tableTaken(name, request.date, request.term)) {
                message(QStringLiteral("此桌已有人訂位或入座"));
                return;
            }
        if (!bookingRow(request)) {
            // Cancelled or moved by another workstation since the board showed it.
            message(BookingGoneMessage());
            close = true;
            return;
        }
        // Replacing the tables by none would take the booking off the period.
        if (names.isEmpty()) {
            message(QStringLiteral("請輸入要轉入的桌子"));
            return;
        }
        const Lookup found = knownTables(names);
        if (!found.elsewhere.isEmpty()) {
            message(elsewhereMessage(found.elsewhere));
            return;
        }
        if (found.tables.isEmpty()) {
            message(QStringLiteral("找不到要轉入的桌子"));
            return;
        }
        if (app::frmSure().SHOWMSG(QStringLiteral("要換桌嗎?"), app::kProgramTitle, QStringLiteral("Y"), nullptr,
                                   QStringLiteral("要"), QStringLiteral("不要")) != -1)
            return;

        Outcome o;
        try {
            o = data::RunRetried(data::gCN(), [&] { return replaceRows(request, names); });
        } catch (const data::BusyError &) {
            o = {Outcome::Refused, data::BusyMessage()};
        }
        if (!o.text.isEmpty())
            message(o.text);
        close = o.kind != Outcome::Refused;
    });
    return close;
}

} // namespace rv::board
