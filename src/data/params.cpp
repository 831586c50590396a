/*
 * Reads and writes suite parameters and hands out serial numbers on the shared connection gCN.
 * getXXNo asks pathFor which of three ways the dialect needs, runs getNoNext, getNoPG or getNoMDB,
 * and on failure leaves a message in gvMsg and the log. The work runs inside RunTrail with an ok
 * that starts false and turns true once the result is in hand, so work broken off by an error
 * counts as failed. The PostgreSQL and counter paths also set a shared flag when the database
 * stays busy, which getXXNo clears at its start and NumberingWasBusy reads afterwards.
 */
#include "data/params.h"
#include "app/error_trail.h"
#include "app/shared_values.h"
#include "app/text_helpers.h"
#include "data/connection.h"
#include "data/retry.h"
#include "data/suite_connection.h"
#include "platform/clock.h"
#include "platform/system.h"

#include <QSqlError>
#include <QSqlQuery>

namespace rv::data {
namespace {
// Set by getNoPG and getNoMDB alone; the getNoNext path leaves it false, whatever made it fail.
bool g_numberingBusy = false;
enum class NoPath { Procedure, Counter, Function };

// The SQL for the current time tells the engines apart: without now() it is SQLite or SQL Server;
// with it, # around dates marks Access, and the rest is PostgreSQL.
NoPath pathFor(const Dialect &d)
{
    if (d.nowSQL != QLatin1String("now()"))
        // SQLite has no stored procedures: it keeps the counter in the program, under its write lock.
        return d.isSQLite() ? NoPath::Counter : NoPath::Procedure;
    return d.dateQuote == QLatin1String("#") ? NoPath::Counter : NoPath::Function;
}
} // namespace

QString NumberText(const QString &group, long long number)
{
    // For group A, 7 gives "A-007" and 1000 gives "A1000": the dash yields its place to the fourth
    // digit, so the text keeps its length up to 9999.
    if (number <= 999)
        return group + QLatin1Char('-') + QStringLiteral("%1").arg(number, 3, 10, QLatin1Char('0'));
    return group + QStringLiteral("%1").arg(number, 4, 10, QLatin1Char('0'));
}

QString ParamSQL(const QString &id)
{
    QString sql = QStringLiteral("Select * ") + QStringLiteral(" from xxPARAM");
    // PostgreSQL compares text with regard to case, so both sides are put in upper case there.
    if (gCN().dialect().name == QLatin1String("PG_SQL"))
        sql += QStringLiteral(" WHERE upper(ParamID) = ") + app::SQLStr(id.toUpper());
    else
        sql += QStringLiteral(" WHERE ParamID = ") + app::SQLStr(id);
    return sql;
}

bool getParamValue(const QString &id, QString &value)
{
    bool ok = false;
    app::RunTrail(
        QStringLiteral("getParamValue"),
        [&] {
            const Recordset rs = gCN().Open(ParamSQL(id));
            if (!rs.eof()) {
                value = rs.value(QStringLiteral("ParamValue"));
                ok = !value.isEmpty();
            }
        },
        app::Trail::Silent);
    return ok;
}

bool SetParamValue(const QString &id, const QString &value)
{
    bool ok = false;
    app::RunTrail(QStringLiteral("SetParamValue"), [&] {
        auto &cn = gCN();
        const QString now = cn.dialect().nowSQL;
        // The row count of the update decides: an existing row gets a new UpdDate, and only when
        // none was changed is a row inserted, with FileDate instead. now is an SQL expression for
        // the database to evaluate, so it goes in unquoted.
        if (cn.Execute(QStringLiteral("Update xxPARAM ") + QStringLiteral(" Set ParamValue = ") + app::SQLStr(value)
                       + QStringLiteral(" , UpdDate = ") + now + QStringLiteral(" WHERE ParamID = ") + app::SQLStr(id)) > 0) {
            ok = true;
            return;
        }
        ok = cn.Execute(QStringLiteral("INSERT INTO xxPARAM (ParamID, ParamValue, FileDate) ") + QStringLiteral(" VALUES ( ")
                        + app::SQLStr(id) + QStringLiteral(" , ") + app::SQLStr(value) + QStringLiteral(" , ") + now
                        + QStringLiteral(")")) > 0;
    });
    return ok;
}

bool getNoNext(const QString &code, const QString &group, QString &text, long long *number)
{
    bool ok = false;
    app::RunTrail(QStringLiteral("getNoNext"), [&] {
        // Output parameters by name, inputs by position, as the procedure declares them.
        const QString sql = QStringLiteral("SET NOCOUNT ON; DECLARE @pNoStr varchar(40), @pNoNext int; "
                                           "EXEC getNoNext ") + app::SQLStr(code) + QStringLiteral(", ") + app::SQLStr(group)
            + QStringLiteral(", @pNoStr = @pNoStr OUTPUT, @pNoNext = @pNoNext OUTPUT; "
                             "SELECT @pNoNext AS pNoNext, @pNoStr AS pNoStr");
        // SET NOCOUNT ON keeps row counts from arriving ahead of the final SELECT, whose single
        // row brings back both output variables. A row with an empty number text counts as
        // failure.
        const Recordset rs = gCN().Open(sql);
        if (rs.eof() || rs.value(QStringLiteral("pNoStr")).isEmpty())
            return;
        text = rs.value(QStringLiteral("pNoStr"));
        if (number)
            *number = rs.value(QStringLiteral("pNoNext")).toLongLong();
        ok = true;
    }, app::Trail::Silent);
    return ok;
}

bool getNoPG(const QString &code, const QString &group, long long &number, QString &text)
{
    bool ok = false;
    app::RunTrail(QStringLiteral("getNo_PGSQL"), [&] {
        const QString sql = QStringLiteral("Select * From getnonext( ") + app::SQLStr(code) + QStringLiteral(", ")
                            + app::SQLStr(group) + QStringLiteral(" )");
        Recordset rs;
        try {
            rs = RunRetried(gCN(), [&] { return gCN().Open(sql); });
        } catch (const BusyError &) {
            // The flag is set before rethrowing, so the error still reaches the trail while
            // callers can tell a busy database from a fault.
            g_numberingBusy = true;
            throw;
        }
        if (rs.eof())
            return;
        number = rs.value(QStringLiteral("pnonext")).toLongLong();
        text = rs.value(QStringLiteral("pnonextstr"));
        ok = true;
    }, app::Trail::Silent);
    return ok;
}

bool getNoMDB(const QString &code, const QString &group, long long &number, QString *text)
{
    bool ok = false;
    app::RunTrail(QStringLiteral("getNoMDB"), [&] {
        auto &cn = gCN();
        const QString where = QStringLiteral(" Where NoCode = ") + app::SQLStr(code) + QStringLiteral("   And NoBy = ")
            + app::SQLStr(group);
        const QString stamp = app::QuotDate(platform::Clock::now());
        // The write lock is taken before the read, so no other workstation can take the same
        // number between reading NoNext and storing the next one.
        long long n = 1;
        try {
            // A retry runs the whole block again with a new transaction and a fresh read, so it
            // does not store a number worked out in an earlier attempt.
            n = RunRetried(cn, [&] {
                Transaction tx(cn);
                const Recordset rs = cn.Open(QStringLiteral("Select * From xxNO") + where);
                long long next = 1;
                if (!rs.eof()) {
                    // NoNext holds the number to hand out now: when it is 7, 8 is stored and 7
                    // returned.
                    next = rs.value(QStringLiteral("NoNext")).toLongLong();
                    // The NoNext condition makes a concurrent taker that slipped past a missing lock
                    // fail instead of handing out the same number twice.
                    if (cn.Execute(QStringLiteral("Update xxNO Set NoNext = ") + QString::number(next + 1)
                                   + QStringLiteral(", UpdDate = ") + stamp + where
                                   + QStringLiteral(" And NoNext = ") + QString::number(next)) != 1)
                        throw app::RvError(-2147217864, QStringLiteral("The counter row was changed by another user."));
                } else {
                    // The first taker gets 1, so the new row starts with 2 as its next number.
                    cn.Execute(QStringLiteral("INSERT INTO xxNO (NoCode, NoBy, NoNext, FileDate, UpdDate) VALUES ( ")
                               + app::SQLStr(code) + QStringLiteral(", ") + app::SQLStr(group) + QStringLiteral(", 2, ")
                               + stamp + QStringLiteral(", ") + stamp + QStringLiteral(")"));
                }
                tx.commit();
                return next;
            });
        } catch (const BusyError &) {
            g_numberingBusy = true;
            throw;
        }
        // Reached only after the commit, so a number is handed out once the counter has moved past
        // it.
        number = n;
        if (text)
            *text = NumberText(group, n);
        ok = true;
    }, app::Trail::Silent);
    return ok;
}

bool NumberingWasBusy() { return g_numberingBusy; }

bool getXXNo(const QString &code, const QString &group, long long &number, QString &text)
{
    g_numberingBusy = false;
    bool ok = false;
    app::RunTrail(QStringLiteral("basADODB_getXXNo"), [&] {
        auto &g = app::G();
        const QString pair = QStringLiteral("NoCode:") + code + QStringLiteral("/NoBy:") + group;
        QString action, msg;
        switch (pathFor(gCN().dialect())) {
        case NoPath::Procedure:
            ok = getNoNext(code, group, text, &number);
            msg = QStringLiteral("SQL編號程序錯誤-") + pair;
            action = QStringLiteral("getNoNext");
            break;
        case NoPath::Counter:
            ok = getNoMDB(code, group, number, &text);
            msg = QStringLiteral("編號程序錯誤-") + pair;
            action = QStringLiteral("getNoMDB");
            break;
        case NoPath::Function:
            ok = getNoPG(code, group, number, text);
            msg = QStringLiteral("編號程序錯誤-") + pair;
            action = QStringLiteral("getNo_PGSQL");
            break;
        }
        // msg and action were set by the path taken, so the log names the function that failed
        // along with the code and group.
        if (!ok) {
            g.gvMsg = msg;
            WriteAPLog(platform::ExeBaseName(), action, g.gvMsg);
        }
    }, app::Trail::Silent);
    return ok;
}

} // namespace rv::data
