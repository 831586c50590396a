#include "rvsuite/login.h"

#include "rvsuite/demo.h"

#include "app/error_trail.h"
#include "app/text_helpers.h"
#include "data/connection.h"
#include "data/connection_string.h"
#include "data/link_state.h"
#include "platform/settings_store.h"
#include "platform/system.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QVersionNumber>

#ifndef Q_OS_WIN
#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <cstring>
#include <cstdio>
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
    QString station = r.workstation.isEmpty() ? RootWorkstation(r.root) : r.workstation;
    if (station.isEmpty())
        station = DefaultWorkstationName(r.root);
    if (const QString problem = WorkstationNameProblem(station); !problem.isEmpty())
        throw app::RvError(-1, problem);
    // The root's own files first: backup, restore and doctor read them, and they must name what
    // the boards started from here use.
    if (!r.connection.isEmpty() && r.connection != RootConnectionString(r.root))
        WriteRootConnection(r.root, r.connection);
    if (station != RootWorkstation(r.root))
        WriteRootWorkstation(r.root, station);
    const QString cnt = r.connection.isEmpty() ? RootConnectionString(r.root) : r.connection;
    const QString menu = r.menuConnection.isEmpty() ? cnt : r.menuConnection;

    namespace settings = platform::settings;
    SettingsStore::save(settings::AppConnection, settings::Parts::ofKey(apid), cnt);
    SettingsStore::save(settings::AppPassword, settings::Parts::ofKey(apid),
                        data::Encrypt(r.password, data::PasswordKey()));
    SettingsStore::save(settings::Apid, apid);
    SettingsStore::save(settings::PosId, station);
    // The report user stays for every later report; a board's one-start hand-over is not touched.
    SettingsStore::save(r.keep ? settings::ReportMenu : settings::HandOverMenu, menu);
    SettingsStore::save(r.keep ? settings::ReportGroup : settings::HandOverGroup, r.group);
    SettingsStore::save(r.keep ? settings::ReportUser : settings::HandOverUser, r.user);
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
        // Only a server that did not answer is "out of reach"; one that answered with a refusal
        // RV would meet at every start, whether or not its words are known here.
        out.refusal = data::PgRefusal(e.description());
        if (out.refusal.isEmpty()) {
            const data::PgFailure f = data::DescribePgFailure(e.description());
            out.warning = f.reason.isEmpty() ? QStringLiteral("目前無法連上資料庫") : f.reason;
        }
    }
    return out;
}

QString LoginUserProblem(const LoginRequest &r)
{
    const QString main = r.connection.isEmpty() ? RootConnectionString(r.root) : r.connection;
    const QString menu = r.menuConnection.isEmpty() ? main : r.menuConnection;
    // The board gives the menu connection the workstation's password only for the same database
    // and user; the check reads with what the board will have.
    const bool samePassword = data::SameDatabaseAndUser(menu, main);
    const data::DriverSpec s = data::MapConnectionString(samePassword ? data::AppendPassword(menu, r.password) : menu);
    if (!s.error.isEmpty() || (s.driver != QLatin1String("QSQLITE") && s.driver != QLatin1String("QPSQL")))
        return QString();
    QString options = s.options;
    if (s.driver == QLatin1String("QSQLITE")) {
        // Never made by a check: a file that is not there is the board's own message to give.
        if (!QFileInfo(s.database).isFile())
            return QString();
        options = QStringLiteral("QSQLITE_OPEN_READONLY");
    }
    data::Connection cn;
    try {
        cn.openDriver(s.driver, s.database, s.host, s.port, s.user, s.password, options);
    } catch (const app::RvError &) {
        return QString();   // out of reach now: told by the connection check
    }
    try {
        if (cn.Open(QStringLiteral("Select UserID from ID_User Where UserID = ") + app::SQLStr(r.user)).rows().isEmpty())
            return QStringLiteral("there is no user \"%1\" in the users of the database (ID_User), so the board would stop "
                                  "at its start: give --user of an existing user; nothing was stored")
                .arg(r.user);
        if (!r.keep
            && cn.Open(QStringLiteral("Select GrpID from ID_Right Where GrpID = ") + app::SQLStr(r.group)
                       + QStringLiteral(" And APID = ") + app::SQLStr(r.apid.trimmed())
                       + QStringLiteral(" And ProgID = 'RV'"))
                   .rows()
                   .isEmpty())
            return QStringLiteral("the group \"%1\" has no right to run RV under the application ID %2 (ID_Right), so the "
                                  "board would stop at its start: give --group and --apid of a group with that right; "
                                  "nothing was stored")
                .arg(r.group, r.apid.trimmed());
    } catch (const app::RvError &) {
        // A database without the menu program's tables: the board says so itself.
    }
    return QString();
}

namespace {

QString versionOf(const QString &program)
{
    QProcess p;
    p.start(program, {QStringLiteral("--version")});
    if (!p.waitForFinished(10000))
        return QStringLiteral("?");
    const QString out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    return out.section(QLatin1Char(' '), 1).isEmpty() ? QStringLiteral("?") : out.section(QLatin1Char(' '), 1);
}

QByteArray contentsOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

bool RvVersionLater(const QString &a, const QString &b)
{
    // "<project version>[+<commits>.g<commit>]"
    static const QRegularExpression re(QStringLiteral("^(\\d+(?:\\.\\d+)*)(?:\\+(\\d+)(?:\\.g[0-9a-f]+)?)?$"));
    const auto ma = re.match(a.trimmed()), mb = re.match(b.trimmed());
    if (!ma.hasMatch())
        return false;
    if (!mb.hasMatch())
        return true;
    const int byProject = QVersionNumber::compare(QVersionNumber::fromString(ma.captured(1)),
                                                  QVersionNumber::fromString(mb.captured(1)));
    if (byProject != 0)
        return byProject > 0;
    return ma.captured(2).toULongLong() > mb.captured(2).toULongLong();
}

QString RefreshRootProgram(const QString &root, const QString &installed)
{
    const QString copy = RvProgramPath(root);
    const QFileInfo from(installed), to(copy);
    if (!from.isExecutable() || !to.exists() || from.canonicalFilePath() == to.canonicalFilePath())
        return QString();
    const QByteArray bytes = contentsOf(installed);
    if (bytes.isEmpty() || bytes == contentsOf(copy))
        return QString();
    // Decided by the versions, never by the files' times: dpkg gives the installed program the
    // package's build time, which may be older than a root made before the upgrade. A copy of
    // the same version or a later one is the root's own (a build put there) and stays.
    const QString before = versionOf(copy);
    if (!RvVersionLater(versionOf(installed), before))
        return QString();
    const QString next = QFileInfo(copy).dir().filePath(QStringLiteral(".RV.new"));
    QFile::remove(next);
    QFile out(next);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.flush())
        throw app::RvError(-1, QStringLiteral("cannot bring %1 up to the installed %2 (writing %3 failed)").arg(copy, installed, next));
    out.close();
    // Closed to other users like everything else in the root.
    QFile::setPermissions(next, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                    | QFileDevice::ReadGroup | QFileDevice::ExeGroup);
#ifdef Q_OS_WIN
    const bool replaced = QFile::remove(copy) && QFile::rename(next, copy);
#else
    // One step: the root never is without its RV, and a board running the old one keeps it.
    const bool replaced = ::rename(QFile::encodeName(next).constData(), QFile::encodeName(copy).constData()) == 0;
#endif
    if (!replaced) {
        QFile::remove(next);
        throw app::RvError(-1, QStringLiteral("cannot replace %1 by the installed %2").arg(copy, installed));
    }
    return QStringLiteral("%1 (RV %2) brought up to the installed RV %3").arg(copy, before, versionOf(copy));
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
    // A login from cron, su or a plain console has no runtime folder, which Qt complains of.
    platform::EnsureRuntimeDir();
    const QByteArray path = QFile::encodeName(program);
    char *const argv[] = {const_cast<char *>(path.constData()), nullptr};
    ::execv(path.constData(), argv);
    return QStringLiteral("Cannot start ") + program + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
#endif
}

} // namespace rv::suite
