#include "rvsuite/login.h"

#include "rvsuite/demo.h"

#include "app/error_trail.h"
#include "data/connection.h"
#include "data/connection_string.h"
#include "platform/settings_store.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#ifndef Q_OS_WIN
#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <cstring>
#include <unistd.h>
#endif

namespace rv::suite {
namespace {

// The menu program reads the password through the suite's cipher, which keeps only characters
// of the ANSI code page whose enciphered codes are characters too: anything else would reach
// the server altered, and every start would fail on a password that looks right.
const char *const kCipherRefusal = "the database password cannot be stored: the suite's password cipher (the menu "
                                   "program's) does not give back some of its characters as typed; ASCII characters "
                                   "always are";

} // namespace

void WriteLogin(const LoginRequest &r)
{
    using platform::SettingsStore;
    if (r.apid.trimmed().isEmpty())
        throw app::RvError(-1, QStringLiteral("No application ID given"));
    const QString apid = r.apid.trimmed();
    if (!data::CipherKeeps(r.password, data::PasswordKey()))
        throw app::RvError(-1, QString::fromUtf8(kCipherRefusal));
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

ConnectionCheck CheckConnection(const QString &connection, const QString &password)
{
    ConnectionCheck out;
    // Told before the server is asked: it would only say the password is wrong.
    if (!data::CipherKeeps(password, data::PasswordKey())) {
        out.refusal = QString::fromUtf8(kCipherRefusal);
        return out;
    }
    const data::DriverSpec s = data::MapConnectionString(data::AppendPassword(connection, password));
    if (s.engine != data::Engine::Postgres)
        return out;
    if (!s.error.isEmpty()) {
        out.refusal = s.error;
        return out;
    }
    data::Connection cn;
    try {
        cn.openDriver(s.driver, s.database, s.host, s.port, s.user, s.password, s.options);
    } catch (const app::RvError &e) {
        const data::PgFailure f = data::DescribePgFailure(e.description());
        if (f.kind == data::PgFailureKind::Refused)
            out.refusal = f.reason;
        else
            out.warning = f.reason.isEmpty() ? QStringLiteral("目前無法連上資料庫") : f.reason;
    }
    return out;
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
    // Qt wants a private runtime folder and complains at every start without one (a login from
    // cron, su or a plain console has none): give RV one of its own, the user's alone.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QByteArray tmp = QFile::encodeName(QDir::tempPath());
        QByteArray dir = tmp + "/rv-runtime-" + QByteArray::number(::getuid());
        struct stat st {};
        const bool ours = ::mkdir(dir.constData(), 0700) == 0
                          || (::lstat(dir.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid()
                              && (st.st_mode & 077) == 0);
        if (!ours) {
            // Someone else's, or open to others: one of our own beside it.
            dir = tmp + "/rv-runtime-XXXXXX";
            if (!::mkdtemp(dir.data()))
                dir.clear();
        }
        if (!dir.isEmpty())
            qputenv("XDG_RUNTIME_DIR", dir);
    }
    const QByteArray path = QFile::encodeName(program);
    char *const argv[] = {const_cast<char *>(path.constData()), nullptr};
    ::execv(path.constData(), argv);
    return QStringLiteral("Cannot start ") + program + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
#endif
}

} // namespace rv::suite
