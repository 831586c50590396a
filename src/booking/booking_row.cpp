/*
 * Moves booking rows between the database and TblBookRecord, and looks up the period that follows
 * a given one. ReadTblBook() turns a row into a record, RowOnTable() copies that record for
 * another table, and ADD_TblBook() inserts the copy and fills in its new RNo; used in that order
 * they let one booking hold several tables.
 */
#include "booking/booking_row.h"
#include "app/error_trail.h"
#include "app/logs.h"
#include "app/text_helpers.h"
#include "data/connection.h"
#include "data/dialect_sql.h"
#include "data/recordset.h"
#include "data/retry.h"
#include "booking/booking_store.h"
#include "booking/table_lock.h"
#include "schema/schema.h"

#include <QRegularExpression>

namespace rv::booking {

using app::SQLStr;

long long LeadingNumber(const QString &text) { return app::LeadingInteger(text); }

namespace {

// The statement that reads back the identity of the row just inserted on this connection; the
// suite's own form where the engine has @@IDENTITY.
QString identityQuery(const data::Connection &cn)
{
    const QString id = data::sql::Identity(cn.dialect());
    // Only @@IDENTITY gets the quoted alias. ADD_TblBook() reads the answer by position, so the
    // difference does not reach it.
    if (id == QLatin1String("@@IDENTITY"))
        return QStringLiteral("SELECT @@IDENTITY AS 'NewRNo' ");
    return QStringLiteral("SELECT ") + id + QStringLiteral(" AS NewRNo");
}
} // namespace

// A conflict is rethrown, because a caller inside data::RunRetried needs it to start the whole
// transaction over. Other errors are shown and become false, so the caller must check the result
// before committing.
bool ADD_TblBook(TblBookRecord &r, data::Connection &cn)
{
    try {
        // The identity read waits on no answer of the insert: both in one round trip.
        const QList<data::BatchAnswer> answers = cn.Batch({TblBookInsertSql(r, cn), identityQuery(cn)});
        // Answer 0 belongs to the insert, answer 1 to the identity query.
        const data::Recordset &rs = answers.at(1).rows;
        if (rs.eof())
            throw app::RvError(3021, QStringLiteral("The new RNo could not be read back."));
        r.RNo = rs.value(0).toLongLong();
        return r.RNo > 0;
    } catch (...) {
        const std::exception_ptr e = std::current_exception();
        if (data::IsConflict(e))
            throw;
        app::ShowErr(QStringLiteral("ADD_TblBook"), app::ErrorFrom(e));
        return false;
    }
}

TblBookRecord ReadTblBook(const data::Recordset &rs)
{
    const auto v = [&](const char *column) { return rs.value(QString::fromLatin1(column)); };
    TblBookRecord r;
    r.RNo = LeadingNumber(v("RNo"));
    r.OPDate = v("OPDate");
    r.BookNo = v("BookNo");
    r.AreaNo = v("AreaNo");
    r.AreaName = v("AreaName");
    r.TblNo = v("TblNo");
    r.TblName = v("TblName");
    r.BookTerm = v("BookTerm");
    r.BookTime = v("BookTime");
    r.LeaveTime = v("LeaveTime");
    r.SeatTime = v("SeatTime");
    r.CheckNo = v("CheckNo");
    r.CustNo = v("CustNo");
    r.CustName = v("CustName");
    r.Tel = v("Tel");
    r.CustTotal = v("CustTotal");
    r.Status = v("Status");
    r.Remark = v("Remark");
    r.CustMark = v("CustMark");
    r.UserID = v("UserID");
    r.BookCust = v("BookCust");
    r.Contact = v("Contact");
    r.PAmtNote = v("PAmtNote");
    r.SalesRep = v("SalesRep");
    r.CFlag = v("CFlag");
    r.TFlag = v("TFlag");
    r.JFlag = v("JFlag");
    return r;
}

TblBookRecord RowOnTable(const TblBookRecord &model, const TableRef &table)
{
    TblBookRecord r = model;
    // The copy keeps the booking's number, customer and times, but not the RNo, which belongs to
    // the model's own row; ADD_TblBook() sets the new one.
    r.RNo = 0;
    r.CustTotal = SqlNum(model.CustTotal);
    r.BookCust = SqlNum(model.BookCust);
    r.AreaNo = SqlNum(table.areaNo);
    r.TblNo = SqlNum(table.tblNo);
    r.TblName = table.tblName;
    r.AreaName = table.areaName;
    return r;
}

void UpdateDB(data::Connection &cn) { schema::Ensure(cn); }

// Takes the lowest Code above the given one: with codes 1, 2 and 4, code 2 gives 4, and code 4
// gives false. When no row follows, the outputs keep their old values; either pointer may be null.
bool NextPeriod(data::Connection &cn, const QString &code, QString *nextCode, QString *nextName)
{
    bool found = false;
    app::RunTrail(QStringLiteral("fmRV_NextPeriod"), [&] {
        auto rs = cn.Open(QStringLiteral("Select Code , Dscp From xxCode ") + QStringLiteral(" Where Code > ")
                          + SQLStr(code) + QStringLiteral("   And CodeType = 'RVTerm' ")
                          + QStringLiteral(" Order by Code "));
        if (rs.eof())
            return;
        if (nextCode)
            *nextCode = rs.value(0);
        if (nextName)
            *nextName = rs.value(1);
        found = true;
    });
    return found;
}

} // namespace rv::booking
