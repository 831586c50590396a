#include "rvsuite/login.h"

#include "rvsuite/demo.h"

#include "app/error_trail.h"
#include "data/connection_string.h"
#include "platform/settings_store.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#ifndef Q_OS_WIN
#include <cerrno>
#include <cstring>
#include <unistd.h>
#endif

namespace rv::suite {

void WriteLogin(const LoginRequest &r)
{
    using platform::SettingsStore;
    if (r.apid.trimmed().isEmpty())
        throw app::RvError(-1, QStringLiteral("No application ID given"));
    const QString apid = r.apid.trimmed();
    const QString cnt = r.connection.isEmpty() ? RootConnectionString(r.root) : r.connection;
    const QString menu = r.menuConnection.isEmpty() ? cnt : r.menuConnection;

    SettingsStore::save(QStringLiteral("DI_DIZ"), QStringLiteral("ADOCntStr"), apid, cnt);
    SettingsStore::save(QStringLiteral("DI_DIZ"), QStringLiteral("DBPWD"), apid,
                        data::Encrypt(r.password, data::PasswordKey()));
    SettingsStore::save(QStringLiteral("SYS"), QStringLiteral("ID"), QStringLiteral("APID"), apid);
    // The report user stays for every later report; a board's one-start hand-over is not touched.
    const QString app = r.keep ? QStringLiteral("RV") : QStringLiteral("SYS");
    const QString section = r.keep ? QStringLiteral("Report") : QStringLiteral("ID");
    SettingsStore::save(app, section, QStringLiteral("IDMENUCNTSTR"), menu);
    SettingsStore::save(app, section, QStringLiteral("GrpID"), r.group);
    SettingsStore::save(app, section, QStringLiteral("UserID"), r.user);
}

QString RvProgramPath(const QString &root)
{
#ifdef Q_OS_WIN
    const QString name = QStringLiteral("bin/RV.exe");
#else
    const QString name = QStringLiteral("bin/RV");
#endif
    return QDir(QFileInfo(root).absoluteFilePath()).filePath(name);
}

QString StartRv(const QString &root)
{
    const QString program = RvProgramPath(root);
    if (!QFileInfo(program).isExecutable())
        return QStringLiteral("RV is not installed: ") + program;
#ifdef Q_OS_WIN
    if (!QProcess::startDetached(program, {}, QFileInfo(program).absolutePath()))
        return QStringLiteral("Cannot start ") + program;
    return QString();
#else
    const QByteArray path = QFile::encodeName(program);
    char *const argv[] = {const_cast<char *>(path.constData()), nullptr};
    ::execv(path.constData(), argv);
    return QStringLiteral("Cannot start ") + program + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
#endif
}

} // namespace rv::suite
