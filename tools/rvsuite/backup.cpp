#include "rvsuite/backup.h"

#include "rvsuite/demo.h"

#include "app/error_trail.h"
#include "data/connection.h"
#include "platform/clock.h"
#include "platform/settings_store.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QVersionNumber>

#include <algorithm>
#include <memory>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace rv::suite {
namespace {

[[noreturn]] void fail(const QString &why) { throw app::RvError(-1, why); }

QString sqlText(QString v) { return QLatin1Char('\'') + v.replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\''); }
QString pgIdent(QString v) { return QLatin1Char('"') + v.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"'); }

QString stampNow() { return platform::Clock::now().toString(QStringLiteral("yyyyMMdd-HHmmss")); }

const QRegularExpression &backupName()
{
    static const QRegularExpression re(QStringLiteral("^rv-(\\d{8}-\\d{6})(?:-(\\d+))?(\\.db|\\.dump)$"));
    return re;
}

// A new empty file only this user (and the group, reading) may open, never through a link: the
// copy goes into it, so it is closed to others from its first byte.
void createPrivateFile(const QString &path)
{
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0640);
    if (fd < 0)
        fail(QStringLiteral("cannot create %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    ::fchmod(fd, 0640);   // whatever the umask left out, nothing more than this
    ::close(fd);
#else
    QFile f(path);
    if (f.exists() || !f.open(QIODevice::WriteOnly))
        fail(QStringLiteral("cannot create ") + path);
#endif
}

// The file's bytes and its name in the folder reach the disk before the backup is said to exist.
void syncToDisk(const QString &path)
{
#ifdef Q_OS_UNIX
    for (const QString &p : {path, QFileInfo(path).absolutePath()}) {
        const int fd = ::open(QFile::encodeName(p).constData(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            ::fsync(fd);
            ::close(fd);
        }
    }
#else
    Q_UNUSED(path);
#endif
}

void makeFolder(const QString &folder)
{
    if (QFileInfo(folder).isDir())
        return;
    if (!QDir().mkpath(folder))
        fail(QStringLiteral("cannot create the backup folder ") + folder);
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                      | QFileDevice::ReadGroup | QFileDevice::ExeGroup);
}

// A free name "rv-<stamp>[-n]<suffix>" in the folder: two backups within one second both stay.
QString newBackupName(const QString &folder, const QString &suffix)
{
    const QString stamp = stampNow();
    QDir dir(folder);
    for (int n = 1;; ++n) {
        const QString name = QStringLiteral("rv-") + stamp + (n == 1 ? QString() : QStringLiteral("-%1").arg(n)) + suffix;
        if (!QFileInfo::exists(dir.filePath(name)) && !QFileInfo::exists(dir.filePath(QLatin1Char('.') + name + QStringLiteral(".partial"))))
            return dir.filePath(name);
    }
}

// The SHA-256 of a file's bytes in hex, "" when it cannot be read.
QString sha256Of(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    QCryptographicHash h(QCryptographicHash::Sha256);
    if (!h.addData(&f))
        return QString();
    return QString::fromLatin1(h.result().toHex());
}

// The checksum of a backup beside it, in sha256sum's own format, so that "sha256sum -c" in the
// backup folder checks a copy taken elsewhere as well. Written from the bytes the check read back.
void writeChecksum(const QString &partial, const QString &file)
{
    const QString sum = sha256Of(partial);
    if (sum.isEmpty())
        fail(QStringLiteral("cannot read %1 back for its checksum").arg(partial));
    const QString path = ChecksumFile(file);
    QFile::remove(path);
    createPrivateFile(path);
    QFile f(path);
    const QByteArray line = sum.toLatin1() + "  " + QFile::encodeName(QFileInfo(file).fileName()) + '\n';
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(line) != line.size() || !f.flush())
        fail(QStringLiteral("cannot write the checksum ") + path);
    f.close();
    syncToDisk(path);
}

// ---- SQLite ------------------------------------------------------------------------------

// A connection of its own on one SQLite file, closed with the object.
class SqliteFile final {
public:
    explicit SqliteFile(const QString &path, bool readOnly = false)
    {
        if (!QFileInfo(path).isFile())
            fail(QStringLiteral("no database file ") + path);
        m_cn.openDriver(QStringLiteral("QSQLITE"), path, {}, -1, {}, {},
                        readOnly ? QStringLiteral("QSQLITE_OPEN_READONLY") : QString());
    }
    ~SqliteFile() { m_cn.close(); }
    data::Connection &cn() { return m_cn; }
    QString one(const QString &sql) { return m_cn.Open(sql).value(0); }

private:
    data::Connection m_cn;
};

// "" when SQLite finds the file sound, else what it found (its first lines).
QString integrityProblem(const QString &path)
{
    try {
        SqliteFile f(path, true);
        const data::Recordset rs = f.cn().Open(QStringLiteral("PRAGMA integrity_check"));
        QStringList found;
        for (const QStringList &row : rs.rows())
            found << row.value(0);
        if (found == QStringList{QStringLiteral("ok")})
            return QString();
        return found.mid(0, 3).join(QStringLiteral("; "));
    } catch (const app::RvError &e) {
        return e.description();
    }
}

// A consistent copy of the database as it was when the copy's read began: VACUUM INTO reads in
// one transaction, so writers go on (WAL) and nothing half-written reaches the copy.
void copySqlite(const QString &from, const QString &to, bool fromBackup)
{
    createPrivateFile(to);
    // A live database is opened as its boards open it (a reader of a WAL file writes its -shm).
    SqliteFile src(from, fromBackup);
    src.cn().Execute(QStringLiteral("VACUUM INTO ") + sqlText(to));
}

BackupResult backupSqlite(const QString &database, const QString &folder)
{
    const QString file = newBackupName(folder, QStringLiteral(".db"));
    const QString partial = QFileInfo(file).dir().filePath(QLatin1Char('.') + QFileInfo(file).fileName() + QStringLiteral(".partial"));
    try {
        copySqlite(database, partial, false);
        if (const QString problem = integrityProblem(partial); !problem.isEmpty())
            fail(QStringLiteral("the copy of %1 failed its integrity check (%2); the database itself may be damaged: "
                                "run \"sqlite3 %1 'PRAGMA integrity_check'\"")
                     .arg(database, problem));
        syncToDisk(partial);
        writeChecksum(partial, file);
        if (!QFile::rename(partial, file))
            fail(QStringLiteral("cannot name the backup ") + file);
        syncToDisk(file);
    } catch (const app::RvError &e) {
        QFile::remove(partial);
        QFile::remove(ChecksumFile(file));
        fail(QStringLiteral("backup of %1 failed, nothing was kept: %2").arg(database, e.description()));
    }
    return {file, {}, database, false};
}

// ---- PostgreSQL ------------------------------------------------------------------------------

QString libpqValue(QString v)
{
    v.replace(QLatin1String("\\"), QLatin1String("\\\\")).replace(QLatin1String("'"), QLatin1String("\\'"));
    return QLatin1Char('\'') + v + QLatin1Char('\'');
}

struct Run {
    int exitCode = -1;
    QString err;
};

// Runs a PostgreSQL client program with the password in its environment only.
Run runPg(const QString &program, const QStringList &args, const DbTarget &target)
{
    const QString path = PgProgram(program);
    if (path.isEmpty())
        fail(QStringLiteral("%1 not found (looked in RV_PG_BIN, /usr/lib/postgresql/*/bin and PATH); install "
                            "postgresql-client")
                 .arg(program));
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!target.password.isEmpty())
        env.insert(QStringLiteral("PGPASSWORD"), target.password);
    env.insert(QStringLiteral("PGAPPNAME"), data::SessionName());
    p.setProcessEnvironment(env);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(path, args);
    Run r;
    if (!p.waitForStarted(30000)) {
        r.err = QStringLiteral("cannot start ") + path;
        return r;
    }
    p.closeWriteChannel();
    p.waitForFinished(-1);
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.err = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
    return r;
}

// What a failed client program said, its last lines, for one line of ours.
QString toldBy(const QString &program, const Run &r)
{
    QStringList lines = r.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (lines.size() > 3)
        lines = lines.mid(lines.size() - 3);
    return QStringLiteral("%1 failed (exit %2)%3").arg(program).arg(r.exitCode).arg(lines.isEmpty() ? QString() : QStringLiteral(": ") + lines.join(QStringLiteral(" / ")));
}

// A custom-format archive that pg_restore reads through to its end: the table of contents alone
// would list even a cut-off file.
QString archiveProblem(const QString &file, const DbTarget &target)
{
    const Run r = runPg(QStringLiteral("pg_restore"), {QStringLiteral("--file=") + QProcess::nullDevice(), file}, target);
    return r.exitCode == 0 ? QString() : toldBy(QStringLiteral("pg_restore"), r);
}

BackupResult backupPostgres(const DbTarget &given, const QString &folder)
{
    // Every program of the backup reads the one server found here, and the backup says which.
    const PinnedServer server = PinServer(given);
    const DbTarget &target = server.target;
    const QString file = newBackupName(folder, QStringLiteral(".dump"));
    const QString partial = QFileInfo(file).dir().filePath(QLatin1Char('.') + QFileInfo(file).fileName() + QStringLiteral(".partial"));
    try {
        createPrivateFile(partial);
        // pg_dump reads one snapshot: what was committed when it began, whatever is written meanwhile.
        const Run r = runPg(QStringLiteral("pg_dump"),
                            {QStringLiteral("--format=custom"), QStringLiteral("--file=") + partial,
                             QStringLiteral("--dbname=") + PgConnInfo(target)},
                            target);
        if (r.exitCode != 0)
            fail(toldBy(QStringLiteral("pg_dump"), r));
        if (const QString problem = archiveProblem(partial, target); !problem.isEmpty())
            fail(QStringLiteral("the archive does not read back: ") + problem);
        syncToDisk(partial);
        writeChecksum(partial, file);
        if (!QFile::rename(partial, file))
            fail(QStringLiteral("cannot name the backup ") + file);
        syncToDisk(file);
    } catch (const app::RvError &e) {
        QFile::remove(partial);
        QFile::remove(ChecksumFile(file));
        fail(QStringLiteral("backup of database %1 failed, nothing was kept: %2").arg(target.database, e.description()));
    }
    return {file, {}, QStringLiteral("database %1 on %2").arg(target.database, server.where), server.standby};
}

QStringList removeBeyond(const QString &folder, const QString &suffix, int keep)
{
    QStringList removed;
    QStringList files = BackupFiles(folder, suffix);
    while (files.size() > keep) {
        const QString oldest = files.takeFirst();
        if (QFile::remove(oldest)) {
            removed << oldest;
            QFile::remove(ChecksumFile(oldest));
        }
    }
    return removed;
}

} // namespace

Workstation ResolveWorkstation(const QString &arg)
{
    Workstation ws;
    const QFileInfo fi(arg);
    if (fi.isDir()) {
        ws.root = fi.absoluteFilePath();
        if (!QFileInfo::exists(RootConnectionFile(ws.root)) && !QFileInfo::exists(DemoDatabasePath(ws.root)))
            fail(QStringLiteral("%1 is no workstation root (it has no DAT/connection.txt)").arg(ws.root));
        const QString connection = RootConnectionString(ws.root);
        ws.target = ParseTarget(connection);
        // The password the login stored with this very connection, so the tools reach the
        // database as the root's boards do (standard input or libpq's ~/.pgpass still serve).
        using platform::SettingsStore;
        const QString apid = SettingsStore::get(platform::settings::Apid);
        if (ws.target.password.isEmpty() && !apid.isEmpty()
            && SettingsStore::get(platform::settings::AppConnection, platform::settings::Parts::ofKey(apid))
                   == connection)
            ws.target.password = data::Encrypt(
                SettingsStore::get(platform::settings::AppPassword, platform::settings::Parts::ofKey(apid)),
                data::PasswordKey());
    } else {
        ws.target = ParseTarget(arg);
        // A plain path names a root or a database file; one that is neither is most often a root
        // mistyped (a cron line), not a database to be made.
        const bool plainPath = ws.target.dialect() == SqlDialect::SQLite && ws.target.database == arg.trimmed();
        if (plainPath && !fi.exists())
            fail(QStringLiteral("%1 does not exist: it is no workstation root (a folder with DAT/connection.txt) and no "
                                "database file; check the path (sqlite:<file> names a database file to be made)")
                     .arg(fi.absoluteFilePath()));
    }
    if (ws.target.dialect() == SqlDialect::SQLite)
        ws.target.database = QFileInfo(ws.target.database).absoluteFilePath();
    return ws;
}

QString DefaultBackupFolder(const QString &root) { return QDir(root).filePath(QStringLiteral("BACKUP")); }

QString BoardLockPath(const QString &root) { return QDir(root).filePath(QStringLiteral("LOG/RV.lck")); }

QStringList BackupFiles(const QString &folder, const QString &suffix)
{
    struct Entry {
        QString stamp;
        int n;
        QString path;
    };
    std::vector<Entry> found;
    const QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::Files)) {
        const auto m = backupName().match(name);
        if (!m.hasMatch() || (!suffix.isEmpty() && m.captured(3) != suffix))
            continue;
        found.push_back({m.captured(1), m.captured(2).isEmpty() ? 1 : m.captured(2).toInt(), dir.absoluteFilePath(name)});
    }
    std::sort(found.begin(), found.end(), [](const Entry &a, const Entry &b) {
        return a.stamp != b.stamp ? a.stamp < b.stamp : a.n < b.n;
    });
    QStringList out;
    for (const Entry &e : found)
        out << e.path;
    return out;
}

QString PgProgram(const QString &name)
{
    const QString own = qEnvironmentVariable("RV_PG_BIN");
    if (!own.isEmpty()) {
        const QString p = QDir(own).filePath(name);
        if (QFileInfo(p).isExecutable())
            return p;
    }
    // Debian's pg_dump on PATH is a wrapper that picks the version of a local cluster, which may
    // be older than the server and then refuses it; the newest client reads every older server.
    QList<QVersionNumber> versions;
    for (const QString &v : QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (QFileInfo(QStringLiteral("/usr/lib/postgresql/%1/bin/%2").arg(v, name)).isExecutable())
            versions << QVersionNumber::fromString(v);
    if (!versions.isEmpty()) {
        std::sort(versions.begin(), versions.end());
        return QStringLiteral("/usr/lib/postgresql/%1/bin/%2").arg(versions.last().toString(), name);
    }
    return QStandardPaths::findExecutable(name);
}

QString PgConnInfo(const DbTarget &t, const QString &database)
{
    QStringList parts;
    if (!t.host.isEmpty())
        parts << QStringLiteral("host=") + libpqValue(t.host);
    if (t.port > 0)
        parts << QStringLiteral("port=%1").arg(t.port);
    if (!t.user.isEmpty())
        parts << QStringLiteral("user=") + libpqValue(t.user);
    const QString db = database.isEmpty() ? t.database : database;
    if (!db.isEmpty())
        parts << QStringLiteral("dbname=") + libpqValue(db);
    if (!t.options.isEmpty())
        parts << t.options;
    return parts.join(QLatin1Char(' '));
}

QString ChecksumFile(const QString &backup) { return backup + QStringLiteral(".sha256"); }

QString ChecksumProblem(const QString &backup)
{
    const QString path = ChecksumFile(backup);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("%1 has no checksum beside it (%2), so nothing shows that it is the copy the backup "
                              "wrote").arg(backup, QFileInfo(path).fileName());
    const QString line = QString::fromUtf8(f.readLine(4096)).trimmed();
    const QString expected = line.section(QLatin1Char(' '), 0, 0).toLower();
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{64}$"));
    if (!hex.match(expected).hasMatch())
        return QStringLiteral("the checksum file %1 is damaged (no SHA-256 in it)").arg(path);
    const QString found = sha256Of(backup);
    if (found.isEmpty())
        return QStringLiteral("%1 cannot be read").arg(backup);
    if (found != expected)
        return QStringLiteral("%1 has changed since it was written: its SHA-256 is %2, the backup wrote %3 into %4; "
                              "the file is damaged or was altered")
            .arg(backup, found, expected, QFileInfo(path).fileName());
    return QString();
}

BackupResult Backup(const Workstation &ws, const QString &folder, int keep)
{
    if (keep < 1)
        fail(QStringLiteral("--keep must be 1 or more"));
    makeFolder(folder);
    const bool pg = ws.target.dialect() == SqlDialect::PostgreSQL;
    BackupResult r = pg ? backupPostgres(ws.target, folder) : backupSqlite(ws.target.database, folder);
    r.removed = removeBeyond(folder, pg ? QStringLiteral(".dump") : QStringLiteral(".db"), keep);
    return r;
}

// ---- restore --------------------------------------------------------------------------------

namespace {

// The root's board lock, held for the whole restore so that no board of the root starts on a
// database half put back. Refused while a board holds it.
std::unique_ptr<QLockFile> takeBoardLock(const QString &root)
{
    const QString path = BoardLockPath(root);
    QDir().mkpath(QFileInfo(path).absolutePath());
    auto lock = std::make_unique<QLockFile>(path);
    lock->setStaleLockTime(0);
    if (lock->tryLock(0))
        return lock;
    qint64 pid = 0;
    QString host, app;
    lock->getLockInfo(&pid, &host, &app);
    const QString station = RootWorkstation(root);
    fail(QStringLiteral("a board of %1 is running (process %2 on %3 holds %4): close it first; nothing was restored")
             .arg(root + (station.isEmpty() ? QString() : QStringLiteral(" (workstation %1)").arg(station)))
             .arg(pid)
             .arg(host.isEmpty() ? QStringLiteral("this machine") : host, path));
}

QByteArray fileMagic(const QString &path, int n)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.read(n) : QByteArray();
}

RestoreResult restoreSqlite(const QString &backup, const Workstation &ws)
{
    const QString live = ws.target.database;
    std::unique_ptr<QLockFile> lock;
    if (!ws.root.isEmpty())
        lock = takeBoardLock(ws.root);
    if (const QString problem = integrityProblem(backup); !problem.isEmpty())
        fail(QStringLiteral("%1 is no sound SQLite database (%2); nothing was restored").arg(backup, problem));

    // Two restores within one second each keep what they replaced.
    QString stamp = stampNow();
    for (int n = 2; QFileInfo::exists(live + QStringLiteral(".before-restore-") + stamp)
                    || QFileInfo::exists(live + QStringLiteral(".restoring-") + stamp);
         ++n)
        stamp = stampNow().left(15) + QStringLiteral("-%1").arg(n);
    const QString restoring = live + QStringLiteral(".restoring-") + stamp;
    const QString kept = live + QStringLiteral(".before-restore-") + stamp;
    try {
        // The restored file is made whole beside the live one first, in the mode boards use.
        copySqlite(backup, restoring, true);
        if (const QString problem = integrityProblem(restoring); !problem.isEmpty())
            fail(QStringLiteral("the restored copy failed its integrity check: ") + problem);
        {
            // Closed as the only connection, SQLite takes its -wal and -shm away again.
            SqliteFile f(restoring);
            f.one(QStringLiteral("PRAGMA journal_mode = WAL"));
        }
        syncToDisk(restoring);
        if (!QFileInfo::exists(live)) {
            if (!QFile::rename(restoring, live))
                fail(QStringLiteral("cannot put the restored database at ") + live);
            return {};
        }
        // Every connection to a WAL database keeps a shared lock on the file while it is open, so
        // the exclusive lock is ours only when no other program has the database open; holding
        // it, no one can open it until the restored file stands in its place.
        SqliteFile cur(live);
        cur.cn().Execute(QStringLiteral("PRAGMA busy_timeout = 3000"));
        cur.one(QStringLiteral("PRAGMA locking_mode = EXCLUSIVE"));
        try {
            cur.cn().Execute(QStringLiteral("BEGIN IMMEDIATE"));
            cur.cn().Execute(QStringLiteral("COMMIT"));
        } catch (const app::RvError &) {
            fail(QStringLiteral("another program has %1 open (a board of another workstation sharing the file, "
                                "or a program of the suite): close it first; nothing was restored")
                     .arg(live));
        }
        // Everything of the -wal into the file, and out of WAL mode without a journal file: the
        // kept file then stands alone, and no -wal, -shm or -journal of it is left under the
        // names the restored file uses.
        const data::Recordset cp = cur.cn().Open(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        if (cp.value(0) != QLatin1String("0"))
            fail(QStringLiteral("the database's log could not be written back into %1; nothing was restored").arg(live));
        if (cur.one(QStringLiteral("PRAGMA journal_mode = MEMORY")).compare(QLatin1String("memory"), Qt::CaseInsensitive) != 0)
            fail(QStringLiteral("%1 could not be taken out of WAL mode; nothing was restored").arg(live));
#ifdef Q_OS_UNIX
        // The kept name first, then the restored file over the live name in one step: there is
        // never a moment without a database under the live name.
        if (::link(QFile::encodeName(live).constData(), QFile::encodeName(kept).constData()) != 0)
#endif
        {
            if (!QFile::rename(live, kept))
                fail(QStringLiteral("cannot keep the replaced database as ") + kept);
        }
#ifdef Q_OS_UNIX
        if (::rename(QFile::encodeName(restoring).constData(), QFile::encodeName(live).constData()) != 0)
#else
        if (!QFile::rename(restoring, live))
#endif
            fail(QStringLiteral("cannot put the restored database at %1; the replaced one is %2").arg(live, kept));
    } catch (const app::RvError &) {
        QFile::remove(restoring);
        throw;
    }
    syncToDisk(live);
    return {kept, QString()};
}

// ---- PostgreSQL restore ----

struct Session {
    QString pid, app, client, user;
};

// The client sessions on a database other than the asking one.
QList<Session> otherSessions(data::Connection &cn, const QString &db)
{
    const data::Recordset rs = cn.Open(
        QStringLiteral("SELECT pid, coalesce(application_name, ''), coalesce(host(client_addr), ''), coalesce(usename, '') "
                       "FROM pg_stat_activity WHERE datname = %1 AND pid <> pg_backend_pid() "
                       "AND backend_type = 'client backend' ORDER BY pid")
            .arg(sqlText(db)));
    QList<Session> out;
    for (const QStringList &row : rs.rows())
        out << Session{row.value(0), row.value(1), row.value(2), row.value(3)};
    return out;
}

QString describe(const QList<Session> &sessions)
{
    QStringList parts;
    for (const Session &s : sessions)
        parts << QStringLiteral("\"%1\" from %2 as %3 (pid %4)")
                     .arg(s.app.isEmpty() ? QStringLiteral("unnamed") : s.app,
                          s.client.isEmpty() ? QStringLiteral("a local socket") : s.client, s.user, s.pid);
    return parts.join(QStringLiteral(", "));
}

// A database name of at most 63 bytes (PostgreSQL cuts longer ones), the suffix kept whole.
QString dbName(const QString &base, const QString &suffix)
{
    QString b = base;
    while ((b + suffix).toUtf8().size() > 63)
        b.chop(1);
    return b + suffix;
}

// What the database itself carries beside its contents, which pg_restore into another database
// does not bring: owner, encoding and locale, who may connect (init-db's grants), its settings.
struct DbProperties {
    QString owner, encoding, collate, ctype;
    QStringList grants;     // GRANT statements with %1 for the database
    bool hasAcl = false;
    QStringList settings;   // ALTER DATABASE %1 SET ...
};

DbProperties readProperties(data::Connection &cn, const QString &db)
{
    DbProperties p;
    const data::Recordset d = cn.Open(
        QStringLiteral("SELECT pg_get_userbyid(datdba), pg_encoding_to_char(encoding), datcollate, datctype, "
                       "datacl IS NOT NULL FROM pg_database WHERE datname = %1")
            .arg(sqlText(db)));
    p.owner = d.value(0);
    p.encoding = d.value(1);
    p.collate = d.value(2);
    p.ctype = d.value(3);
    p.hasAcl = d.value(4) == QLatin1String("true") || d.value(4) == QLatin1String("t") || d.value(4) == QLatin1String("1");
    if (p.hasAcl) {
        const data::Recordset acl = cn.Open(
            QStringLiteral("SELECT CASE WHEN a.grantee = 0 THEN '' ELSE pg_get_userbyid(a.grantee) END, a.privilege_type "
                           "FROM pg_database d, aclexplode(d.datacl) a WHERE d.datname = %1")
                .arg(sqlText(db)));
        for (const QStringList &row : acl.rows())
            p.grants << QStringLiteral("GRANT %1 ON DATABASE %2 TO %3")
                            .arg(row.value(1), QStringLiteral("%1"), row.value(0).isEmpty() ? QStringLiteral("PUBLIC") : pgIdent(row.value(0)));
    }
    const data::Recordset s = cn.Open(
        QStringLiteral("SELECT unnest(s.setconfig) FROM pg_db_role_setting s, pg_database d "
                       "WHERE s.setdatabase = d.oid AND s.setrole = 0 AND d.datname = %1")
            .arg(sqlText(db)));
    for (const QStringList &row : s.rows()) {
        const QString name = row.value(0).section(QLatin1Char('='), 0, 0);
        const QString value = row.value(0).section(QLatin1Char('='), 1);
        // List settings are stored as the list they were given; the others as one value.
        const bool list = name == QLatin1String("search_path") || name == QLatin1String("temp_tablespaces");
        p.settings << QStringLiteral("ALTER DATABASE %1 SET ") + pgIdent(name) + QStringLiteral(" TO ")
                          + (list ? value : sqlText(value));
    }
    return p;
}

void applyProperties(data::Connection &admin, const DbProperties &p, const QString &db)
{
    const QString me = admin.Open(QStringLiteral("SELECT current_user")).value(0);
    if (p.owner != me)
        admin.Execute(QStringLiteral("ALTER DATABASE %1 OWNER TO %2").arg(pgIdent(db), pgIdent(p.owner)));
    if (p.hasAcl) {
        admin.Execute(QStringLiteral("REVOKE ALL ON DATABASE %1 FROM PUBLIC").arg(pgIdent(db)));
        for (const QString &g : p.grants)
            admin.Execute(g.arg(pgIdent(db)));
    }
    for (const QString &s : p.settings)
        admin.Execute(s.arg(pgIdent(db)));
}

// A connection to the server's maintenance database: a database cannot be renamed from inside.
void openMaintenance(const DbTarget &target, data::Connection &cn)
{
    QString last;
    for (const char *db : {"postgres", "template1"}) {
        DbTarget t = target;
        t.database = QString::fromLatin1(db);
        try {
            OpenTarget(t, cn);
            return;
        } catch (const app::RvError &e) {
            last = e.description();
        }
    }
    fail(QStringLiteral("cannot reach the server's maintenance database (postgres or template1): ") + last);
}

// Putting a database back means creating one and renaming two: the database's owner (with the
// right to create databases) or a superuser. Told in words before anything is made.
void requireOwner(data::Connection &cn, const QString &where)
{
    const data::Recordset rs = cn.Open(QStringLiteral(
        "SELECT current_database(), pg_get_userbyid(d.datdba), current_user, r.rolsuper, r.rolcreatedb, "
        "pg_has_role(current_user, d.datdba, 'MEMBER') FROM pg_database d, pg_roles r "
        "WHERE d.datname = current_database() AND r.rolname = current_user"));
    auto yes = [&](int i) {
        const QString v = rs.value(i);
        return v == QLatin1String("true") || v == QLatin1String("t") || v == QLatin1String("1");
    };
    if (yes(3) || (yes(4) && yes(5)))
        return;
    const QString db = rs.value(0), owner = rs.value(1), me = rs.value(2);
    QString why;
    if (!yes(5))
        why = QStringLiteral("the restore connects as %1, who does not own it").arg(me);
    else
        why = QStringLiteral("%1 owns it but may not create databases (CREATEDB)").arg(me);
    fail(QStringLiteral("database %1 on %2 belongs to %3 and %4: a restore makes a new database and renames both, "
                        "which only the owner with CREATEDB or a superuser may do. Run it with the owner's "
                        "connection (user=%3, --password-stdin for the password); nothing was restored")
             .arg(db, where, owner, why));
}

RestoreResult restorePostgres(const QString &backup, const Workstation &ws)
{
    std::unique_ptr<QLockFile> lock;
    if (!ws.root.isEmpty())
        lock = takeBoardLock(ws.root);
    // The new database is made on the server found here and every later step reaches that one:
    // another host of the list (a standby that has not replayed it yet) would not have it.
    const PinnedServer server = PinServer(ws.target);
    if (server.standby)
        fail(QStringLiteral("%1 is a standby (in recovery), which takes no writes: give the connection of the primary, "
                            "or target_session_attrs=read-write with every host; nothing was restored")
                 .arg(server.where));
    const DbTarget &target = server.target;
    QString db, fresh, kept;
    DbProperties props;
    {
        data::Connection cn;
        OpenTarget(target, cn);
        if (InRecovery(cn))
            fail(QStringLiteral("%1 is a standby (in recovery), which takes no writes: give the connection of the primary; "
                                "nothing was restored")
                     .arg(server.where));
        requireOwner(cn, server.where);
        db = cn.Open(QStringLiteral("SELECT current_database()")).value(0);
        if (const QList<Session> others = otherSessions(cn, db); !others.isEmpty())
            fail(QStringLiteral("database %1 is in use by %2: close those boards and programs first; nothing was restored")
                     .arg(db, describe(others)));
        props = readProperties(cn, db);
        // Two restores within one second each keep what they replaced.
        const QString base = stampNow().replace(QLatin1Char('-'), QLatin1Char('_'));
        for (int n = 1;; ++n) {
            const QString stamp = n == 1 ? base : base + QStringLiteral("_%1").arg(n);
            fresh = dbName(db, QStringLiteral("_restoring_") + stamp);
            kept = dbName(db, QStringLiteral("_before_restore_") + stamp);
            if (cn.Open(QStringLiteral("SELECT count(*) FROM pg_database WHERE datname IN (%1, %2)").arg(sqlText(fresh), sqlText(kept)))
                    .value(0)
                == QLatin1String("0"))
                break;
        }
        cn.close();
    }

    // The backup goes into a database of its own first, while the live one stays as it is; the
    // two change names only once that database is complete.
    data::Connection admin;
    openMaintenance(target, admin);
    admin.Execute(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING %2 LC_COLLATE %3 LC_CTYPE %4")
                      .arg(pgIdent(fresh), sqlText(props.encoding), sqlText(props.collate), sqlText(props.ctype)));
    bool swapped = false;
    try {
        const Run r = runPg(QStringLiteral("pg_restore"),
                            {QStringLiteral("--exit-on-error"), QStringLiteral("--single-transaction"),
                             QStringLiteral("--dbname=") + PgConnInfo(target, fresh), backup},
                            target);
        if (r.exitCode != 0)
            fail(toldBy(QStringLiteral("pg_restore"), r));
        applyProperties(admin, props, fresh);
        // No one may connect while the names change; a board that came in meanwhile is named.
        admin.Execute(QStringLiteral("ALTER DATABASE %1 ALLOW_CONNECTIONS false").arg(pgIdent(db)));
        try {
            if (const QList<Session> others = otherSessions(admin, db); !others.isEmpty())
                fail(QStringLiteral("database %1 is in use by %2: close those boards and programs first; nothing was restored")
                         .arg(db, describe(others)));
            data::Transaction tx(admin);
            admin.Execute(QStringLiteral("ALTER DATABASE %1 RENAME TO %2").arg(pgIdent(db), pgIdent(kept)));
            admin.Execute(QStringLiteral("ALTER DATABASE %1 RENAME TO %2").arg(pgIdent(fresh), pgIdent(db)));
            tx.commit();
            swapped = true;
        } catch (...) {
            admin.Execute(QStringLiteral("ALTER DATABASE %1 ALLOW_CONNECTIONS true").arg(pgIdent(db)));
            throw;
        }
        admin.Execute(QStringLiteral("ALTER DATABASE %1 ALLOW_CONNECTIONS true").arg(pgIdent(kept)));
    } catch (const app::RvError &e) {
        if (!swapped) {
            try {
                admin.Execute(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(pgIdent(fresh)));
            } catch (const app::RvError &) {
            }
            fail(QStringLiteral("restore of database %1 failed, it is left as it was: %2").arg(db, e.description()));
        }
        throw;
    }
    return {kept, QStringLiteral("database %1 on %2").arg(db, server.where)};
}

} // namespace

RestoreResult Restore(const QString &backupFile, const Workstation &ws, bool unchecked)
{
    const QString backup = QFileInfo(backupFile).absoluteFilePath();
    if (!QFileInfo(backup).isFile())
        fail(QStringLiteral("no backup file ") + backup);
    const bool pg = ws.target.dialect() == SqlDialect::PostgreSQL;
    const QByteArray magic = fileMagic(backup, 16);
    if (pg && !magic.startsWith("PGDMP"))
        fail(QStringLiteral("%1 is no PostgreSQL backup (pg_dump's custom format); nothing was restored").arg(backup));
    if (!pg && !magic.startsWith(QByteArrayLiteral("SQLite format 3")))
        fail(QStringLiteral("%1 is no SQLite backup; nothing was restored").arg(backup));
    if (!unchecked) {
        if (const QString problem = ChecksumProblem(backup); !problem.isEmpty())
            fail(problem + QStringLiteral("; nothing was restored (a backup you have checked otherwise, or one made "
                                          "before backups carried a checksum, restores with --unchecked)"));
    }
    return pg ? restorePostgres(backup, ws) : restoreSqlite(backup, ws);
}

} // namespace rv::suite
