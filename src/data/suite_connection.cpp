/*
 * Opens the main connection of the run and keeps the values that belong to it. InitGCNT gets the
 * connection string, ConnectADO turns it into driver settings and opens the connection, and
 * SetDBType then picks the SQL fragments for the engine, one of which WriteAPLog uses as its time
 * stamp. ConnectADO has to come before SetDBType, which may read the string and provider stored on
 * the connection. The functions share DV() and gCN(), and report failure through flags set inside
 * RunTrail.
 */
#include "data/suite_connection.h"
#include "app/message.h"
#include "app/error_trail.h"
#include "app/init_global.h"
#include "app/shared_values.h"
#include "app/text_helpers.h"
#include "data/connection_string.h"
#include "data/dev_mode.h"
#include "platform/settings_store.h"
#include "platform/system.h"

#include <QFileInfo>

namespace rv::data {
namespace {
// reset() assigns over this object instead of replacing it, so a reference taken from DV() stays
// valid and sees the cleared values.
DataValues g_values;
const QString kCrLf = QStringLiteral("\r\n");

// kind is compared with an upper-case text that is at most seven characters long when it comes
// from the provider, so a longer or lower-case entry would not match one.
struct DialectRow {
    const char *kind, *nowSQL, *dateQuote, *name;
};

// The dialect values by detected kind; the last row is the fallback.
constexpr DialectRow kDialects[] = {
    {"SQLITE3", "strftime('%Y-%m-%d %H:%M:%S' , 'now', 'localtime')", "'", "SQLITE"},
    {"SQLOLED", "getDate()", "'", "MS_SQL"},
    {"MSDAORA", "SYSDATE", "TO_DATE", "ORACLE"},
    {"MSDASQL", "now()", "'", "PG_SQL"},
    {"MICROSO", "now()", "#", "ACCESS"},
    {"POSTGRE", "now()", "'", "PG_SQL"},
    {"", "getDate()", "'", "SQL_DB"},
};
} // namespace

DataValues &DV() { return g_values; }
void DataValues::reset() { g_values = DataValues(); }

bool ConnectADO(const QString &cs, Connection &cn, int commandTimeout, QString *reason)
{
    // Both results live outside the lambda because a thrown error ends only the lambda. ok turns
    // true as its last step, so a throw anywhere before that gives false.
    bool ok = false;
    QString refused;
    app::RunTrail(QStringLiteral("ConnectADO:") + MaskPassword(cs), [&] {
        // The old connection goes first, so even a string that is refused below leaves cn closed.
        cn.close();
        const DriverSpec s = MapConnectionString(cs);
        if (!s.error.isEmpty()) {
            // A PostgreSQL string's refusals name the keyword in the operator's words.
            if (s.engine == Engine::Postgres)
                refused = s.error;
            throw app::RvError(3706, s.error);
        }
        // Qt's SQLite driver would create a missing file: a mistyped path must not become a new,
        // empty suite database.
        if (s.engine == Engine::SQLite && !QFileInfo(s.database).isFile())
            throw app::RvError(-2147467259, QStringLiteral("The database file does not exist: ") + s.database);
        try {
            cn.openDriver(s.driver, s.database, s.host, s.port, s.user, s.password, s.options);
        } catch (const app::RvError &e) {
            // Only a PostgreSQL failure classed as Refused gives the caller a reason. The error is
            // then thrown on unchanged, so the trail still records it.
            if (s.engine == Engine::Postgres) {
                const PgFailure f = DescribePgFailure(e.description());
                if (f.kind == PgFailureKind::Refused)
                    refused = f.reason;
            }
            throw;
        }
        // These are stored only once the driver is open; SetDBType falls back on them when it gets
        // no string.
        cn.connectionString = cs;
        cn.provider = s.provider;
        cn.dialect().engine = s.engine;
        // PostgreSQL counts this setting in milliseconds: a commandTimeout of 30 becomes 30000.
        // With zero or less no setting is added.
        if (commandTimeout > 0 && s.engine == Engine::Postgres)
            cn.addSessionSetting(QStringLiteral("SET statement_timeout = %1").arg(commandTimeout * 1000));
        cn.clearTrace();
        ok = true;
    }, app::Trail::Silent);
    // An error after openDriver would otherwise leave a half-prepared connection open behind a
    // false result.
    if (!ok)
        cn.close();
    if (reason)
        *reason = ok ? QString() : refused;
    return ok;
}

void SetDBType(Connection *cn, const QString &cs)
{
    app::RunTrail(QStringLiteral("basADODB_SetDBType"), [&] {
        Connection &c = cn ? *cn : gCN();
        const QString str = cs.isEmpty() ? c.connectionString : cs;
        QString kind;
        // A driver named in the string decides before the provider does. The search starts at
        // index 1, so a name at the very beginning of the string is left to the provider.
        if (str.indexOf(QLatin1String("PostgreSQL"), 1, Qt::CaseInsensitive) >= 1)
            kind = QStringLiteral("POSTGRE");
        else if (str.indexOf(QLatin1String("SQLite3"), 1, Qt::CaseInsensitive) >= 1)
            kind = QStringLiteral("SQLITE3");
        else
            kind = c.provider.left(7).toUpper();
        // Starts on the fallback row, which an unknown kind keeps. A provider "SQLOLEDB.1" is cut
        // to "SQLOLED" and finds the MS_SQL row.
        const DialectRow *row = &kDialects[std::size(kDialects) - 1];
        for (const auto &r : kDialects)
            if (kind == QLatin1String(r.kind)) {
                row = &r;
                break;
            }
        Dialect &d = c.dialect();
        d.nowSQL = QString::fromUtf8(row->nowSQL);
        d.dateQuote = QString::fromUtf8(row->dateQuote);
        d.name = QString::fromUtf8(row->name);
        // The shared quote follows the connection handled last, even when that is not gCN().
        app::G().gsDateQuote = d.dateQuote;
    });
}

bool InitGCNT(const std::optional<QString> &apid, const QString &timeout)
{
    bool ok = false;
    app::RunTrail(QStringLiteral("basADODB_InitGCNT"), [&] {
        auto &d = DV();
        auto &g = app::G();
        // In development mode the string is used as configured: apid and timeout have no effect,
        // and gsDBPwd is not set.
        if (ChkIDE()) {
            d.gsGCNT = app::IniParam(platform::settings::DevConnection);
            if (!ConnectADO(d.gsGCNT, gCN())) {
                app::SysMsgBox().show(QStringLiteral("連線失敗!") + kCrLf + MaskPassword(d.gsGCNT),
                                      app::kProgramTitle, app::ISysMsgBox::Icon::Information);
                return;
            }
            SetDBType(&gCN(), d.gsGCNT);
            d.gsAPID = QStringLiteral("QN");
            ok = true;
            return;
        }
        // The application ID comes first because it selects the two settings read below. An apid
        // that is given wins over the stored one, even when it is empty.
        d.gsAPID = apid ? *apid : platform::SettingsStore::get(platform::settings::Apid);
        d.gsGCNT = platform::SettingsStore::get(platform::settings::AppConnection,
                                                platform::settings::Parts::ofKey(d.gsAPID));
        const QString stored = platform::SettingsStore::get(platform::settings::AppPassword,
                                                            platform::settings::Parts::ofKey(d.gsAPID));
        // The password is also kept apart from the string, because MenuConnectionString adds it to
        // the menu connection later.
        d.gsDBPwd = Encrypt(stored, PasswordKey());
        // Tested before the password is appended, so that the test sees the setting itself.
        if (d.gsGCNT.isEmpty()) {
            g.gvMsg = QStringLiteral("未設定連線字串!") + kCrLf + QStringLiteral("請系統管理人員檢查主選單系統設定");
            app::SysMsgBox().show(g.gvMsg, app::kProgramTitle, app::ISysMsgBox::Icon::Critical);
            return;
        }
        d.gsGCNT = AppendPassword(d.gsGCNT, d.gsDBPwd);
        QString reason;
        // Empty or non-numeric text converts to 0, which sets no time limit; "30.9" is cut to 30.
        if (ConnectADO(d.gsGCNT, gCN(), static_cast<int>(timeout.toDouble()), &reason)) {
            SetDBType(&gCN(), d.gsGCNT);
            ok = true;
            return;
        }
        if (!reason.isEmpty()) {
            // Refused, not unreachable: the string or the server must change, whatever the network does.
            g.gvMsg = QStringLiteral("連線失敗!") + kCrLf + MaskPassword(d.gsGCNT) + kCrLf + QStringLiteral("[原因]") + reason;
            app::SysMsgBox().show(g.gvMsg, app::kProgramTitle, app::ISysMsgBox::Icon::Critical);
        } else if (platform::IsNetworkAlive()) {
            // The box names the string so the operator can report it, never the password.
            g.gvMsg = QStringLiteral("連線失敗!") + kCrLf + MaskPassword(d.gsGCNT) + kCrLf;
            app::SysMsgBox().show(g.gvMsg, app::kProgramTitle, app::ISysMsgBox::Icon::Critical);
        } else {
            g.gvMsg = QStringLiteral("連線失敗!") + kCrLf + QStringLiteral("[原因]網路已斷線, 請檢查集線器/路由器!!");
            app::frmSure().SHOWMSG(g.gvMsg, QStringLiteral("訊息視窗"), QStringLiteral("N"));
        }
    });
    return ok;
}

void WriteAPLog(const QString &progID, const QString &actionID, const QString &logMsg,
                const std::optional<QString> &remark)
{
    app::RunTrail(QStringLiteral("WriteAPLog"), [&] {
        const auto &g = app::G();
        QString cols = QStringLiteral("UserID, LoginWS, ProgID, ActionID, LogMsg");
        // Columns and values are matched by position, so cols and vals must grow in the same
        // order.
        QStringList vals{app::SQLStr(g.gsUserID), app::SQLStr(g.gsLoginWS), app::SQLStr(progID),
                         app::SQLStr(actionID), app::SQLStr(logMsg)};
        // An empty remark still writes the column; only nullopt leaves it out.
        if (remark) {
            cols += QStringLiteral(", Remark");
            vals << app::SQLStr(*remark);
        }
        cols += QStringLiteral(", FileDate");
        // nowSQL is an expression for the database to evaluate, so it goes in without SQLStr.
        // SetDBType must have run on gCN() before.
        vals << gCN().dialect().nowSQL;
        gCN().Execute(QStringLiteral("INSERT INTO xxAPLOG ( ") + cols + QStringLiteral(" ) VALUES ( ")
                      + vals.join(QStringLiteral(", ")) + QStringLiteral(") "));
    }, app::Trail::Silent);
}

} // namespace rv::data
