/*
 * Examines a workstation root, the database it points at and the machine around them, and gathers
 * a finding for each check: ok, wrong with what to do about it, or not checked with the reason.
 * CheckWorkstation runs the checks in a fixed order and repairs nothing itself. The look at an
 * SQLite -wal has to come before the database is opened, since opening and closing it could remove
 * what is being looked for. After that the database checks share one connection, and when it
 * cannot be made they report themselves as not checked while the checks of disk, fonts,
 * translations and backups still run. FindingLine turns a finding into its printed line.
 */
#include "rvsuite/doctor.h"

#include "app/error_trail.h"
#include "data/connection.h"
#include "platform/clock.h"
#include "schema/schema.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QProcess>
#include <QStorageInfo>

#include <algorithm>
#include <cmath>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace rv::suite {
namespace {

using State = Finding::State;

Finding ok(const QString &check, const QString &text = QString()) { return {State::Ok, check, text}; }
Finding wrong(const QString &check, const QString &text) { return {State::Wrong, check, text}; }
Finding notChecked(const QString &check, const QString &why) { return {State::NotChecked, check, why}; }

// At least three octal digits after the leading 0, so 0040 keeps its width; a mode with special
// bits simply grows longer, as in 04755.
QString octal(unsigned mode) { return QStringLiteral("0%1").arg(mode, 3, 8, QLatin1Char('0')); }

// Folders 0750 and files 0640 at most (a program's owner and group may run it): nothing for
// other users, nothing the group may change. Links are not followed.
Finding rootModes(const QString &root)
{
    const QString check = QStringLiteral("file modes of the root");
#ifdef Q_OS_UNIX
    QStringList loose;
    // Adds path to loose when its mode goes too far. An entry that lstat cannot read, such as a
    // file deleted during the walk, is passed over. Links are skipped because lstat gives the
    // link's own mode, commonly 0777, which says nothing about the file it leads to.
    auto look = [&](const QString &path) {
        struct stat st {};
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || S_ISLNK(st.st_mode))
            return;
        // Keeps the permission bits with setuid, setgid and sticky, and drops the file type. The
        // mask 027 is group write (020) plus everything for others (007): 0750 and 0640 give 0 and
        // pass, 0755 leaves 05 and 0664 leaves 024, so both are listed.
        const unsigned mode = st.st_mode & 07777;
        if ((mode & 027) != 0)
            loose << octal(mode) + QLatin1Char(' ') + (path == root ? QStringLiteral(".") : QDir(root).relativeFilePath(path));
    };
    // The iterator yields only what lies below the root, so the root itself is looked at first; it
    // is listed as ".". Hidden entries are asked for too, since a dot file can be just as open.
    look(root);
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        look(it.next());
    if (loose.isEmpty())
        return ok(check, QStringLiteral("folders 0750, files 0640 at most"));
    // The text starts with the mode, so sorting groups equal modes and makes the list the same
    // from run to run. Five entries are shown: with seven, more is 2 and the text ends "and 2
    // more"; with five or fewer it is zero or negative and nothing is added.
    loose.sort();
    const int more = int(loose.size()) - 5;
    QString list = loose.mid(0, 5).join(QStringLiteral(", "));
    if (more > 0)
        list += QStringLiteral(" and %1 more").arg(more);
    // The suggested chmod clears exactly the bits of the 027 mask, so 0664 becomes 0640 and 0755
    // becomes 0750, and a program stays runnable for its owner and group.
    return wrong(check, QStringLiteral("open to other users or writable by the group: %1 (the database and logs name guests); "
                                       "run: chmod -R g-w,o-rwx %2")
                            .arg(list, root));
#else
    return notChecked(check, QStringLiteral("POSIX modes only"));
#endif
}

// Whether another process has the SQLite file open: every connection to a WAL database holds a
// shared lock on the file while it is open. Asked of the kernel, before this process has any
// connection of its own on the file, so closing the descriptor drops no lock of ours.
bool sqliteFileHeld(const QString &path)
{
#ifdef Q_OS_UNIX
    // A file that cannot be opened counts as not held, so a filled -wal beside it is then taken as
    // left behind and the database is opened read-only.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // F_GETLK places no lock; it asks whether this one could be placed. It has to ask for a write
    // lock, because a read lock would not conflict with the shared locks being looked for. With a
    // lock in the way the kernel overwrites fl with that lock, so l_type becomes F_RDLCK, for
    // example; with none it sets F_UNLCK. The range runs over bytes 1073741826 to 1073742335, and
    // a lock on one byte of it is enough.
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0x40000000 + 2;   // SQLite's shared lock range (after its pending and reserved bytes)
    fl.l_len = 510;
    const bool held = ::fcntl(fd, F_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
    ::close(fd);
    return held;
#else
    // Without this lock query the file counts as held, so the caller does not report a -wal as
    // left behind on such a platform.
    Q_UNUSED(path);
    return true;
#endif
}

Finding rvObjects(data::Connection &cn, bool pg, const QString &connection)
{
    const QString check = QStringLiteral("RV's objects");
    // An empty list means everything is there. The connection string is used only in the text, to
    // complete the init-db command the user can run.
    const QStringList missing = schema::Check(cn);
    if (missing.isEmpty())
        return ok(check, QStringLiteral("booking history, search notes%1 in place").arg(pg ? QStringLiteral(" and change signal") : QString()));
    return wrong(check, QStringLiteral("missing %1 (another program may have rebuilt TblBook): start a board of this root, whose "
                                       "start-up makes what is missing, or run: rvsuite init-db \"%2\"")
                            .arg(missing.join(QStringLiteral(", ")), connection));
}

// A write that changes nothing, inside a transaction that is rolled back: refused the same way a
// booking would be on a read-only file, a standby, or a login without the right to write.
Finding writable(data::Connection &cn, bool pg)
{
    const QString check = QStringLiteral("database writable");
    if (pg) {
        // Recovery is tested before the read-only setting because a standby also reports its
        // transactions as read-only, and would otherwise get the advice to change a database
        // default, which does not help there. Both text forms of the boolean, "true" and "t", are
        // accepted.
        const data::Recordset rs = cn.Open(QStringLiteral("SELECT pg_is_in_recovery(), current_setting('transaction_read_only')"));
        const QString recovery = rs.value(0);
        if (recovery == QLatin1String("true") || recovery == QLatin1String("t"))
            return wrong(check, QStringLiteral("the server is a read-only standby (in recovery): point the root's connection at the "
                                               "primary (target_session_attrs=read-write)"));
        if (rs.value(1) == QLatin1String("on"))
            return wrong(check, QStringLiteral("sessions on this database are read-only (default_transaction_read_only is on): as its "
                                               "owner run ALTER DATABASE ... SET default_transaction_read_only = off, or point the "
                                               "root at a database that takes writes"));
    }
    try {
        cn.Execute(QStringLiteral("BEGIN"));
        // The inner try ends the transaction before the error goes on to the outer catch, which
        // makes the finding. Without that ROLLBACK the connection would stay inside the failed
        // transaction, and PostgreSQL would refuse the later checks that use the same connection.
        try {
            cn.Execute(QStringLiteral("UPDATE TblBook SET Status = Status WHERE 1 = 0"));
        } catch (...) {
            cn.Execute(QStringLiteral("ROLLBACK"));
            throw;
        }
        cn.Execute(QStringLiteral("ROLLBACK"));
    } catch (const app::RvError &e) {
        return wrong(check, QStringLiteral("a write to TblBook is refused (%1): give the workstation's login the right to write, "
                                           "or make the database file writable for it")
                                .arg(e.description().simplified()));
    }
    return ok(check);
}

Finding clock(data::Connection *cn, bool pg)
{
    const QString check = QStringLiteral("clock");
    if (!pg)
        return notChecked(check, QStringLiteral("SQLite keeps no clock of its own; the boards stamp history and times with this machine's clock"));
    if (!cn)
        return notChecked(check, QStringLiteral("the database is out of reach"));
    // clock_timestamp() is the server's time at the moment of the call, in seconds with a
    // fraction. The local clock is read once the answer is back, so the difference includes that
    // short delay, which is small against the 60 seconds allowed.
    const double server = cn->Open(QStringLiteral("SELECT extract(epoch FROM clock_timestamp())")).value(0).toDouble();
    const double local = double(platform::Clock::now().toMSecsSinceEpoch()) / 1000.0;
    // Negative when this machine is behind: local 1000 and server 1090 give -90, reported as "90 s
    // behind". A difference of exactly 60 still passes.
    const double off = local - server;
    if (std::fabs(off) <= 60)
        return ok(check, QStringLiteral("within %1 s of the database server's").arg(std::lround(std::fabs(off))));
    return wrong(check, QStringLiteral("this machine's clock is %1 s %2 the database server's; bookings are stamped by both: "
                                       "keep both in time (systemd-timesyncd or chrony)")
                            .arg(std::lround(std::fabs(off)))
                            .arg(off < 0 ? QStringLiteral("behind") : QStringLiteral("ahead of")));
}

Finding diskSpace(const QString &root, qint64 databaseBytes)
{
    const QString check = QStringLiteral("free disk space");
    const QStorageInfo storage(root);
    if (!storage.isValid())
        return notChecked(check, QStringLiteral("the file system of the root cannot be read"));
    constexpr qint64 kMiB = 1024 * 1024;
    // Room for a backup and a restore of the database beside it, and for the logs.
    const qint64 need = std::max<qint64>(1024 * kMiB, 3 * databaseBytes);
    const qint64 free = storage.bytesAvailable();
    const QString have = QStringLiteral("%1 MiB free on %2").arg(free / kMiB).arg(storage.rootPath());
    if (free >= need)
        return ok(check, have);
    // arg() belongs to the literal after the plus sign only, so a percent sign in the mount path
    // inside have is left alone.
    return wrong(check, have + QStringLiteral(", less than the %1 MiB a backup and a restore need: free space there, or "
                                              "send backups elsewhere (rvsuite backup --to)")
                                   .arg(need / kMiB));
}

// Families fontconfig knows, each name of each face.
QStringList fontFamilies(QString *error)
{
    // Sets error only when fc-list does not start within 10 seconds or finish within 30. If it
    // runs but lists nothing, the result is an empty list without an error, and faces() reports
    // the faces as missing.
    QProcess p;
    p.start(QStringLiteral("fc-list"), {QStringLiteral(":"), QStringLiteral("family")});
    if (!p.waitForStarted(10000) || !p.waitForFinished(30000)) {
        *error = QStringLiteral("fc-list cannot be run (apt-get install fontconfig)");
        return {};
    }
    QStringList out;
    // A line can hold several names of one face separated by commas, often in different languages.
    // Each becomes an entry of its own, so faces() can find a face by whichever name it looks for.
    for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        for (const QString &family : line.split(QLatin1Char(',')))
            out << family.trimmed();
    return out;
}

Finding faces()
{
    const QString check = QStringLiteral("faces");
    QString error;
    const QStringList families = fontFamilies(&error);
    if (!error.isEmpty())
        return wrong(check, error);
    QStringList missing;
    // RV_DOCTOR_FACE replaces the usual report face and must equal a family name exactly. Without
    // it either 標楷體 or a family beginning with AR PL UKai will do, so "AR PL UKai TW" counts. The
    // screen face is required in both cases.
    const QString wanted = qEnvironmentVariable("RV_DOCTOR_FACE");
    if (!wanted.isEmpty()) {
        if (!families.contains(wanted))
            missing << QStringLiteral("the report face \"%1\" (install its fonts package)").arg(wanted);
    } else if (!families.contains(QStringLiteral("標楷體"))
               && !std::any_of(families.cbegin(), families.cend(), [](const QString &f) { return f.startsWith(QLatin1String("AR PL UKai")); })) {
        missing << QStringLiteral("the report face AR PL UKai (apt-get install fonts-arphic-ukai)");
    }
    if (!families.contains(QStringLiteral("Noto Sans CJK TC")))
        missing << QStringLiteral("the screen face Noto Sans CJK TC (apt-get install fonts-noto-cjk)");
    if (missing.isEmpty())
        return ok(check, QStringLiteral("report and screen faces installed"));
    return wrong(check, QStringLiteral("missing ") + missing.join(QStringLiteral(", ")) + QStringLiteral("; reports print in another face until then"));
}

Finding qtCatalogue()
{
    const QString check = QStringLiteral("Qt's zh_TW catalogue");
    // Looks in the translations folder of the Qt this program runs with, and only for the file's
    // presence; the catalogue is not loaded.
    const QString file = QDir(QLibraryInfo::path(QLibraryInfo::TranslationsPath)).filePath(QStringLiteral("qtbase_zh_TW.qm"));
    if (QFileInfo(file).isFile())
        return ok(check, file);
    return wrong(check, QStringLiteral("%1 is missing, so Qt's file, print and colour dialogs speak English: "
                                       "apt-get install qt6-translations-l10n")
                            .arg(file));
}

Finding newestBackup(const QString &folder)
{
    const QString check = QStringLiteral("backups");
    // An empty QFileInfo does not exist, so the first file is taken whatever its time, and a later
    // one replaces it only when strictly newer. If it is still empty after the loop, the folder
    // held no backup.
    QFileInfo newest;
    for (const QString &f : BackupFiles(folder)) {
        const QFileInfo fi(f);
        if (!newest.exists() || fi.lastModified() > newest.lastModified())
            newest = fi;
    }
    if (!newest.exists())
        return wrong(check, QStringLiteral("no backup in %1: schedule \"rvsuite backup\" nightly (README, Backups)").arg(folder));
    // Whole hours, rounded down: 26 hours 59 minutes gives 26 and passes, 27 hours is the first
    // age reported. Age comes before the checksum, so a backup that is too old is reported for
    // that alone and its checksum is not examined.
    const qint64 hours = newest.lastModified().secsTo(platform::Clock::now()) / 3600;
    if (hours > 26)
        return wrong(check, QStringLiteral("the newest backup, %1, is %2 hours old: is the nightly \"rvsuite backup\" running? "
                                           "(systemctl --user status rv-backup.timer, or the crontab)")
                                .arg(newest.absoluteFilePath())
                                .arg(hours));
    if (const QString problem = ChecksumProblem(newest.absoluteFilePath()); !problem.isEmpty())
        return wrong(check, QStringLiteral("the newest backup cannot be trusted: %1; make a new one (rvsuite backup) and keep "
                                           "this one aside")
                                .arg(problem));
    return ok(check, QStringLiteral("newest %1, %2 hours old, its checksum matches").arg(newest.fileName()).arg(hours));
}

} // namespace

// The findings come back in the order the checks ran, ten for SQLite and nine for PostgreSQL,
// which has no journal check. An unreachable database does not shorten the list, since its checks
// then add a not-checked finding.
QList<Finding> CheckWorkstation(const Workstation &ws, const QString &backupFolder)
{
    QList<Finding> out;
    out << rootModes(ws.root);
    const bool pg = ws.target.dialect() == SqlDialect::PostgreSQL;
    const QString connection = pg ? PgConnInfo(ws.target) : QStringLiteral("sqlite:") + ws.target.database;

    // The -wal is looked at before this process opens the database: SQLite removes it when its
    // last connection closes.
    bool strayWal = false;
    const QString db = ws.target.database;
    if (!pg) {
        const QFileInfo wal(db + QStringLiteral("-wal"));
        // True only when the database file exists, its -wal has content and no other process holds
        // the database. An empty -wal has no writes to lose, and a filled one is normal while a
        // board is running.
        strayWal = QFileInfo(db).isFile() && wal.isFile() && wal.size() > 0 && !sqliteFileHeld(db);
    }

    data::Connection cn;
    bool reached = false;
    QString where = pg ? QStringLiteral("database %1").arg(ws.target.database) : db;
    // Tested before connecting because SQLite by default creates a missing file on opening, which
    // would leave an empty database where the user should be told to restore one.
    if (!pg && !QFileInfo(db).isFile()) {
        out << wrong(QStringLiteral("database reachable"),
                     QStringLiteral("%1 does not exist: restore a backup (rvsuite restore) or fix DAT/connection.txt").arg(db));
    } else {
        try {
            // Works on a copy, so the read-only option and the pinned server apply to this
            // connection and ws.target stays unchanged. Read-only matters for a left-behind -wal:
            // an ordinary connection would write it back and remove it on closing.
            DbTarget t = ws.target;
            if (strayWal)
                t.options = QStringLiteral("QSQLITE_OPEN_READONLY");
            if (pg) {
                // The server the boards' string reaches, named, and libpq's own words when none does:
                // this check speaks to IT, in English like the rest of the tool.
                const PinnedServer server = PinServer(t, true);
                t = server.target;
                where += QStringLiteral(" on %1%2").arg(server.where, server.standby ? QStringLiteral(" (a standby)") : QString());
            }
            cn.openDriver(t.driver, t.database, t.host, t.port, t.user, t.password, t.options);
            // Opening alone proves little, as SQLite may not read the file until the first query.
            // Counting the bookings also shows that the file is a database and has TblBook;
            // reached is set only after that.
            cn.Open(QStringLiteral("SELECT count(*) FROM TblBook"));
            reached = true;
            out << ok(QStringLiteral("database reachable"), where);
        } catch (const app::RvError &e) {
            out << wrong(QStringLiteral("database reachable"),
                         QStringLiteral("%1: %2: check the server, the root's connection (rvsuite login <root> "
                                        "--connection ..., kept in DAT/connection.txt) and the password")
                             .arg(where, e.description().simplified()));
        }
    }
    const QString unreached = QStringLiteral("the database is out of reach");
    if (!reached)
        out << notChecked(QStringLiteral("database writable"), unreached);
    else if (strayWal)
        out << notChecked(QStringLiteral("database writable"), QStringLiteral("opened read-only to leave the -wal in place"));
    else
        out << writable(cn, pg);
    out << (reached ? rvObjects(cn, pg, connection) : notChecked(QStringLiteral("RV's objects"), unreached));

    if (!pg) {
        const QString check = QStringLiteral("SQLite journal");
        if (!reached) {
            out << notChecked(check, unreached);
        } else {
            const QString mode = cn.Open(QStringLiteral("PRAGMA journal_mode")).value(0).toLower();
            if (strayWal)
                out << wrong(check, QStringLiteral("%1-wal holds writes but no program has the database open (a board or program "
                                                   "ended without closing it): never copy or move %1 without it; start a board of "
                                                   "this root, which writes it back into the file")
                                        .arg(db));
            else if (mode != QLatin1String("wal"))
                out << wrong(check, QStringLiteral("%1 is in %2 mode, so boards wait for each other's writes: with every board "
                                                   "closed run: sqlite3 %1 'PRAGMA journal_mode=WAL'")
                                        .arg(db, mode));
            else
                out << ok(check, QStringLiteral("WAL"));
        }
    }
    // clock() takes a pointer so that null can stand for an unreachable server; SQLite is answered
    // before the pointer is looked at.
    out << clock(reached ? &cn : nullptr, pg);
    out << diskSpace(ws.root, pg ? 0 : QFileInfo(db).size());
    out << faces();
    out << qtCatalogue();
    out << newestBackup(backupFolder);
    cn.close();
    return out;
}

QString FindingLine(const Finding &f)
{
    // The tags are all six characters wide so the check names line up. A finding without text gets
    // no colon, as in "ok    database writable".
    const char *tag = f.state == State::Ok ? "ok    " : f.state == State::Wrong ? "WRONG " : "--    ";
    return QLatin1String(tag) + f.check + (f.text.isEmpty() ? QString() : QStringLiteral(": ") + f.text);
}

} // namespace rv::suite
