/*
 * Opens the message catalogue, looks texts up in it and applies a user's rights to a form.
 * InitMsgDB fills one shared catalogue, which LocalMsg and IDMSG read through lookUp until
 * CloseMsgDB. SetRight takes the hand-over from the settings store, connects to the menu database,
 * lets ReadRights check the user and load the flags into DV(), and hides the buttons the flags do
 * not grant. Refusal texts are looked up in the catalogue, so InitMsgDB has to run first.
 */
#include "data/rights.h"
#include "app/dialog_registry.h"
#include "app/error_trail.h"
#include "app/init_global.h"
#include "app/shared_values.h"
#include "app/text_helpers.h"
#include "data/connection.h"
#include "data/connection_string.h"
#include "data/dev_mode.h"
#include "data/suite_connection.h"
#include "platform/settings_store.h"
#include "platform/system.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QWidget>

#include <memory>

namespace rv::data {
namespace {
const QString kCrLf = QStringLiteral("\r\n");

// gMsgCN and its prepared query, open for the whole run.
struct MsgCatalogue {
    Connection cn;
    // Declared after cn so that it is destroyed first, since the query must not outlive its
    // connection.
    std::unique_ptr<QSqlQuery> cmd;
};

MsgCatalogue &catalogue()
{
    static MsgCatalogue m;
    return m;
}

// Goes by the file's first 16 bytes, because the name, .MDB by default, does not tell the format.
// The length is given since the signature ends in a NUL that a plain C string would lose.
bool isSQLiteFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) && f.read(16) == QByteArray("SQLite format 3\0", 16);
}

// An unknown id comes back as its own text, whereas a closed catalogue or failed query leaves the
// result empty. A placeholder is filled only when the earlier ones are given too: "%%1 of %%2"
// with 3 and 10 becomes "3 of 10", but without p1 the value of p2 is ignored.
QString lookUp(const QString &trail, const QString &id, const std::optional<QString> &p1,
               const std::optional<QString> &p2, const std::optional<QString> &p3)
{
    QString result;
    app::RunTrail(trail, [&] {
        auto &m = catalogue();
        if (!m.cmd || !m.cn.isOpen())
            throw app::RvError(3704, QStringLiteral("The message catalogue is not open."));
        m.cmd->bindValue(0, id.left(30));
        if (!m.cmd->exec())
            throw app::RvError(m.cmd->lastError().nativeErrorCode().toLong(), m.cmd->lastError().text());
        if (!m.cmd->next()) {
            // Ends the read so the one prepared query can be bound and run again for the next
            // look-up.
            m.cmd->finish();
            result = id;
            return;
        }
        const QVariant v = m.cmd->value(QStringLiteral("MsgText"));
        m.cmd->finish();
        QString text = v.isNull() ? QString() : v.toString();
        if (p1) {
            text.replace(QLatin1String("%%1"), *p1);
            if (p2) {
                text.replace(QLatin1String("%%2"), *p2);
                if (p3)
                    text.replace(QLatin1String("%%3"), *p3);
            }
        }
        result = text;
    }, app::Trail::Silent);
    return result;
}

// Everything but an exact Y hides, an empty flag included. The search covers nested children and
// every widget of that name, and nothing is shown again here.
void hideIfNot(QWidget *form, const QString &flag, std::initializer_list<const char *> names)
{
    if (flag == QLatin1String("Y"))
        return;
    for (const char *n : names)
        for (QWidget *w : form->findChildren<QWidget *>(QLatin1String(n)))
            w->setVisible(false);
}
} // namespace

bool InitMsgDB(const QString &folder)
{
    bool ok = false;
    app::RunTrail(QStringLiteral("InitMsgDB"), [&] {
        QString name = app::IniParam(QStringLiteral("IDMSG"));
        if (name.isEmpty())
            name = QStringLiteral("IDMSG.MDB");
        const QString path = (folder.isEmpty() ? platform::ProgramFolder() : folder) + QLatin1Char('/') + name;
        if (!platform::FileExists(path)) {
            auto &g = app::G();
            g.gvMsg = QStringLiteral("Error Open MSGDB") + QStringLiteral(":") + path;
            app::SysMsgBox().show(g.gvMsg, app::kProgramTitle, app::ISysMsgBox::Icon::Information);
            return;
        }
        auto &m = catalogue();
        // The old query goes before openDriver() is called on the connection it was made on.
        m.cmd.reset();
        if (isSQLiteFile(path)) {
            m.cn.openDriver(QStringLiteral("QSQLITE"), path, QString(), -1, QString(), QString(),
                            QStringLiteral("QSQLITE_OPEN_READONLY"));
        } else {
            const DriverSpec s = MapConnectionString(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;data source=") + path
                                                     + QStringLiteral(";"));
            if (!s.error.isEmpty())
                throw app::RvError(3706, s.error);
            m.cn.openDriver(s.driver, s.database, s.host, s.port, s.user, s.password, s.options);
        }
        m.cmd = std::make_unique<QSqlQuery>(m.cn.db());
        if (!m.cmd->prepare(QStringLiteral("Select * From Msg Where MsgID = ?")))
            throw app::RvError(m.cmd->lastError().nativeErrorCode().toLong(), m.cmd->lastError().text());
        ok = true;
    });
    return ok;
}

void CloseMsgDB()
{
    auto &m = catalogue();
    m.cmd.reset();
    m.cn.close();
}

QString LocalMsg(const QString &id, const std::optional<QString> &p1, const std::optional<QString> &p2,
                 const std::optional<QString> &p3)
{
    return lookUp(QStringLiteral("LocalMsg"), id, p1, p2, p3);
}

QString IDMSG(const QString &id, const std::optional<QString> &p1, const std::optional<QString> &p2,
              const std::optional<QString> &p3)
{
    return lookUp(QStringLiteral("IDMSG"), id, p1, p2, p3);
}

// Checks in order that the user exists, that a stored group matches the handed-over one, that the
// group has a row for this program, and that the row does not say N. The first failure sets
// message and returns, so the flags in DV() change only after all have passed.
bool ReadRights(Connection &menu, const QString &progID, QString &message)
{
    auto &d = DV();
    const Recordset user =
        menu.Open(QStringLiteral("Select * from ID_User ") + QStringLiteral(" Where UserID = ") + app::SQLStr(app::G().gsUserID));
    if (user.eof()) {
        message = LocalMsg(QStringLiteral("ErrorNoUserRec"));
        return false;
    }
    const QString storedGroup = user.value(QStringLiteral("GrpID")).trimmed();
    if (!storedGroup.isEmpty() && storedGroup.compare(d.gsGrpID.trimmed(), Qt::CaseInsensitive) != 0) {
        message = QString::fromUtf8(kGroupMismatchMessage);
        app::WriteErr(QStringLiteral("SetRight"),
                      {-1, QStringLiteral("The hand-over names group %1 for user %2, whose group is %3; refused")
                               .arg(d.gsGrpID, app::G().gsUserID, storedGroup)});
        return false;
    }
    const Recordset rs = menu.Open(QStringLiteral("Select * from ID_Right ") + QStringLiteral(" Where GrpID = ")
                                   + app::SQLStr(d.gsGrpID) + QStringLiteral(" And APID = ") + app::SQLStr(d.gsAPID)
                                   + QStringLiteral(" And ProgID = ") + app::SQLStr(progID).toUpper());
    if (rs.eof()) {
        message = LocalMsg(QStringLiteral("ErrorNoRightRec"));
        return false;
    }
    // Only N refuses here, so an empty RFlag lets the program run, unlike the button flags, where
    // anything but Y hides.
    if (rs.value(QStringLiteral("RFlag")) == QLatin1String("N")) {
        message = LocalMsg(QStringLiteral("ErrorNoRunRight"));
        return false;
    }
    d.gsAFlag = rs.value(QStringLiteral("AFlag"));
    d.gsDFlag = rs.value(QStringLiteral("DFlag"));
    d.gsUFlag = rs.value(QStringLiteral("UFlag"));
    d.gsQFlag = rs.value(QStringLiteral("QFlag"));
    d.gsPFlag = rs.value(QStringLiteral("PFlag"));
    return true;
}

QString MenuConnectionString(const QString &menuCnt)
{
    const auto &d = DV();
    // gsDBPwd is added only where the string has no password and names the same database and user
    // as gsGCNT, because it belongs to that login.
    if (d.gsDBPwd.isEmpty() || !MapConnectionString(menuCnt).password.isEmpty()
        || !SameDatabaseAndUser(menuCnt, d.gsGCNT))
        return menuCnt;
    return AppendPassword(menuCnt, d.gsDBPwd);
}

// A refusal by ReadRights comes back in message, while a failed connection is shown in a box and
// leaves message empty.
bool SetRight(const QString &progID, QString &message, QWidget *form)
{
    bool ok = false;
    app::RunTrail(QStringLiteral("SetRight"), [&] {
        using platform::SettingsStore;
        const QString sys = QStringLiteral("SYS"), id = QStringLiteral("ID");
        auto &d = DV();
        auto &g = app::G();
        message.clear();
        d.gsMenuCntStr = SettingsStore::get(sys, id, QStringLiteral("IDMENUCNTSTR"));
        // Succeeds here before the group and user are read or cleared, with no menu connection, no
        // flags loaded and no buttons hidden.
        if (ChkIDE()) {
            d.gsGrpID = QStringLiteral("DIDIZ");
            g.gsUserID = QStringLiteral("DIDIZ");
            ok = true;
            return;
        }
        d.gsGrpID = SettingsStore::get(sys, id, QStringLiteral("GrpID"));
        g.gsUserID = SettingsStore::get(sys, id, QStringLiteral("UserID"));
        // The hand-over serves one start: it is blanked as soon as it has been read, even if the
        // connection then fails.
        SettingsStore::save(sys, id, QStringLiteral("IDMENUCNTSTR"), QString());
        SettingsStore::save(sys, id, QStringLiteral("GrpID"), QString());
        SettingsStore::save(sys, id, QStringLiteral("UserID"), QString());

        Connection menu;
        if (!ConnectADO(MenuConnectionString(d.gsMenuCntStr), menu)) {
            g.gvMsg = IDMSG(QStringLiteral("Connect_IDMENU_Fail")) + kCrLf + MaskPassword(d.gsMenuCntStr);
            app::SysMsgBox().show(g.gvMsg, app::kProgramTitle, app::ISysMsgBox::Icon::Critical);
            return;
        }
        if (!ReadRights(menu, progID, message))
            return;
        if (form) {
            hideIfNot(form, d.gsAFlag, {"cmdAddNew"});
            hideIfNot(form, d.gsQFlag, {"cmdQuery", "cmdBrowse"});
            hideIfNot(form, d.gsUFlag, {"cmdUpdate"});
            hideIfNot(form, d.gsDFlag, {"cmdDelete"});
            hideIfNot(form, d.gsPFlag, {"cmdPrint"});
        }
        ok = true;
    });
    return ok;
}

} // namespace rv::data
