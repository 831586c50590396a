#include "booking/booking_row.h"
#include "data/change_signal.h"
#include "app/error_trail.h"
#include "app/logs.h"
#include "app/text_helpers.h"
#include "data/connection.h"
#include "data/dialect_sql.h"
#include "data/recordset.h"
#include "data/retry.h"
#include "booking/booking_history.h"
#include "booking/booking_search.h"
#include "booking/table_lock.h"

#include <QRegularExpression>

namespace rv::booking {

using app::QuotDate;
using app::SQLStr;

long long LeadingNumber(const QString &text) { return app::LeadingInteger(text); }

namespace {
QString N(const QString &v) { return QString::number(LeadingNumber(v)); }
QString S(const QString &v) { return SQLStr(v); }
QString D(const QString &v) { return QuotDate(v); }

// The statement that reads back the identity of the row just inserted on this connection; the
// suite's own form where the engine has @@IDENTITY.
QString identityQuery(const data::Connection &cn)
{
    const QString id = data::sql::Identity(cn.dialect());
    if (id == QLatin1String("@@IDENTITY"))
        return QStringLiteral("SELECT @@IDENTITY AS 'NewRNo' ");
    return QStringLiteral("SELECT ") + id + QStringLiteral(" AS NewRNo");
}
} // namespace

QString TblBookInsertSql(const TblBookRecord &r, const data::Connection &cn)
{
    const QString sep = QStringLiteral(", ");
    QString sql = QStringLiteral("INSERT INTO TblBook ( ")
                  + QStringLiteral(" OPDate, ") + QStringLiteral(" BookNO, ") + QStringLiteral(" AreaNo, ")
                  + QStringLiteral(" AreaName, ") + QStringLiteral(" Contact, ") + QStringLiteral(" PAmtNote, ")
                  + QStringLiteral(" SalesRep, ") + QStringLiteral(" TblNo, ") + QStringLiteral(" TblName, ")
                  + QStringLiteral(" BookTerm, ") + QStringLiteral(" BookTime , ") + QStringLiteral(" SeatTime , ")
                  + QStringLiteral(" LeaveTime , ") + QStringLiteral(" CheckNo, ") + QStringLiteral(" CustNO, ")
                  + QStringLiteral(" CustName, ") + QStringLiteral(" Tel, ") + QStringLiteral(" CustTotal, ")
                  + QStringLiteral(" Status, ") + QStringLiteral(" BookCust , ") + QStringLiteral(" JFlag , ")
                  + QStringLiteral(" CFlag , ") + QStringLiteral(" TFlag , ") + QStringLiteral(" UserID, ")
                  + QStringLiteral(" Remark, ") + QStringLiteral(" CustMark, ") + QStringLiteral(" FileDate ")
                  + QStringLiteral(" ) VALUES ( ");
    const QStringList values{
        D(r.OPDate), S(r.BookNo), N(r.AreaNo), S(r.AreaName), S(r.Contact), S(r.PAmtNote), S(r.SalesRep),
        N(r.TblNo), S(r.TblName), S(r.BookTerm), S(r.BookTime), S(r.SeatTime), S(r.LeaveTime), S(r.CheckNo),
        S(r.CustNo), S(r.CustName), S(r.Tel), N(r.CustTotal), S(r.Status), N(r.BookCust), S(r.JFlag),
        S(r.CFlag), S(r.TFlag), S(r.UserID), S(r.Remark), S(r.CustMark)};
    for (const QString &v : values)
        sql += v + sep;
    sql += cn.dialect().nowSQL + QStringLiteral(") ");
    return sql;
}

bool ADD_TblBook(TblBookRecord &r, data::Connection &cn)
{
    try {
        cn.Execute(TblBookInsertSql(r, cn));
        auto rs = cn.Open(identityQuery(cn));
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
    r.RNo = 0;
    r.CustTotal = N(model.CustTotal);
    r.BookCust = N(model.BookCust);
    r.AreaNo = N(table.areaNo);
    r.TblNo = N(table.tblNo);
    r.TblName = table.tblName;
    r.AreaName = table.areaName;
    return r;
}

namespace { void AddChangeSignal(data::Connection &cn); }

namespace {
// The columns of TblBook as the database has them (lower case); empty when they cannot be read,
// in which case each column is tried.
QStringList tblBookColumns(data::Connection &cn)
{
    QStringList names;
    try {
        QString sql;
        if (cn.dialect().isSQLite())
            sql = QStringLiteral("Select name From pragma_table_info('TblBook')");
        else if (cn.dialect().isPostgres())
            sql = QStringLiteral("Select column_name From information_schema.columns Where table_name = 'tblbook' "
                                 "And table_schema = current_schema()");
        else
            sql = QStringLiteral("Select COLUMN_NAME From INFORMATION_SCHEMA.COLUMNS Where TABLE_NAME = 'TblBook'");
        for (auto rs = cn.Open(sql); !rs.eof(); rs.moveNext())
            names << rs.value(0).toLower();
    } catch (...) {
        names.clear();
    }
    return names;
}
} // namespace

void UpdateDB(data::Connection &cn)
{
    struct Column { const char *name; int size; };
    static const Column columns[] = {
        {"CustMark", 40}, {"AreaName", 20}, {"Contact", 20}, {"SalesRep", 20}, {"PAmtNote", 20}};
    // Only a missing column is added: an ALTER of the shared table waits for every open
    // transaction on it, and every other program's statements on it queue behind that wait.
    const QStringList present = tblBookColumns(cn);
    for (const auto &c : columns) {
        const QString name = QString::fromLatin1(c.name);
        if (present.contains(name.toLower()))
            continue;
        QString sql = QStringLiteral("ALTER TABLE TblBook ADD [%1] nvarchar (%2) NULL ").arg(name).arg(c.size);
        if (cn.dialect().isPostgres())
            sql = QStringLiteral("ALTER TABLE TblBook ADD %1 varchar (%2) NULL ").arg(name).arg(c.size);
        try {
            cn.Execute(sql);
            app::WriteLog(QStringLiteral("更新TblBook:新增欄位:(") + name + QStringLiteral(")"));
        } catch (...) {
            app::WriteLog(QStringLiteral("更新TblBook:無法新增欄位(") + name + QStringLiteral(")"));
        }
    }
    if (cn.dialect().isPostgres())
        AddChangeSignal(cn);
    AddSearchIndex(cn);
    AddHistoryLog(cn);
}

namespace {
// Databases made before the board listened for changes get the triggers here; a login without
// the right to create them leaves the board on its 30-second check.
void AddChangeSignal(data::Connection &cn)
{
    QStringList present;
    try {
        auto rs = cn.Open(QStringLiteral("Select t.tgname From pg_trigger t Join pg_class c On c.oid = t.tgrelid "
                                         "Where t.tgname like 'rv\\_%\\_notify' And c.relnamespace = current_schema()::regnamespace"));
        for (; !rs.eof(); rs.moveNext())
            present << rs.value(0);
    } catch (...) {
        return;
    }
    bool functionDone = false;
    for (const auto &t : data::ChangeSignalTriggers()) {
        const QString &name = t.name;
        if (present.contains(name))
            continue;
        try {
            if (!functionDone)
                cn.Execute(data::ChangeSignalFunction());
            functionDone = true;
            cn.Execute(t.create);
            app::WriteLog(QStringLiteral("更新資料庫:新增觸發程序(") + name + QStringLiteral(")"));
        } catch (...) {
            app::WriteLog(QStringLiteral("更新資料庫:無法新增觸發程序(") + name + QStringLiteral(")"));
        }
    }
}
} // namespace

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
