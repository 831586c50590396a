/*
 * Opens a table of message texts and looks them up by ID through one query, prepared at opening
 * and run again for each lookup. InitMsgDB finds the file, opens it as SQLite or through the
 * driver mapped for an Access file, and prepares the query; LocalMsg and IDMSG then share lookUp,
 * which fills in the arguments. Connection and query live in one static object, and the query must
 * go before its connection is reopened or closed.
 */
#include "data/message_catalogue.h"

#include "app/message.h"
#include "app/error_trail.h"
#include "app/init_global.h"
#include "app/shared_values.h"
#include "data/connection.h"
#include "data/connection_string.h"
#include "platform/settings_keys.h"
#include "platform/system.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

#include <memory>

namespace rv::data {
namespace {
// gMsgCN and its prepared query, open for the whole run.
struct MsgCatalogue {
    // Members are destroyed in reverse order, so cn stands first to outlive the query that uses
    // it.
    Connection cn;
    std::unique_ptr<QSqlQuery> cmd;
};

MsgCatalogue &catalogue()
{
    static MsgCatalogue m;
    return m;
}

bool isSQLiteFile(const QString &path)
{
    // The 16 bytes include the header's closing NUL, hence the explicit length; a file that is
    // shorter or cannot be opened goes the Access way.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) && f.read(16) == QByteArray("SQLite format 3\0", 16);
}

QString lookUp(const QString &trail, const QString &id, const std::optional<QString> &p1,
               const std::optional<QString> &p2, const std::optional<QString> &p3)
{
    QString result;
    app::RunTrail(trail, [&] {
        auto &m = catalogue();
        if (!m.cmd || !m.cn.isOpen())
            throw app::RvError(3704, QStringLiteral("The message catalogue is not open."));
        // Only the first 30 characters are searched for, yet a miss returns the ID in full.
        m.cmd->bindValue(0, id.left(30));
        if (!m.cmd->exec())
            throw app::RvError(m.cmd->lastError().nativeErrorCode().toLong(), m.cmd->lastError().text());
        if (!m.cmd->next()) {
            m.cmd->finish();
            result = id;
            return;
        }
        const QVariant v = m.cmd->value(QStringLiteral("MsgText"));
        // The value is read out before finish(), which ends the result but leaves the statement
        // prepared for the next bind.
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
} // namespace

bool InitMsgDB(const QString &folder)
{
    bool ok = false;
    app::RunTrail(QStringLiteral("InitMsgDB"), [&] {
        QString name = app::IniParam(platform::settings::MessageDb);
        if (name.isEmpty())
            name = platform::settings::Default(platform::settings::MessageDb);
        const QString path = (folder.isEmpty() ? platform::ProgramFolder() : folder) + QLatin1Char('/') + name;
        if (!platform::FileExists(path)) {
            auto &g = app::G();
            g.gvMsg = QStringLiteral("Error Open MSGDB") + QStringLiteral(":") + path;
            app::SysMsgBox().show(g.gvMsg, app::kProgramTitle, app::ISysMsgBox::Icon::Information);
            return;
        }
        auto &m = catalogue();
        // The old query must not outlive the connection it was made on. A missing file has already
        // returned above, so a catalogue opened earlier stays in use.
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
    // From here on lookups find no query and give "" until InitMsgDB has run again.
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
    // Differs from LocalMsg only in the name given to the trail.
    return lookUp(QStringLiteral("IDMSG"), id, p1, p2, p3);
}

} // namespace rv::data
