#pragma once
#include "rvsuite/target.h"

#include <QString>
#include <QStringList>

namespace rv::suite {

// What a backup, a restore or a check works on: a workstation root (its database is the one the
// root's connection file names) or a database named directly.
struct Workstation {
    QString root;   // absolute; "" when a connection was given
    DbTarget target;
};

// A folder is a workstation root; anything else is read as a connection (ParseTarget's forms).
// A root's password is the one the login stored with the root's connection, when it did.
// Throws app::RvError for a folder that is no workstation root.
Workstation ResolveWorkstation(const QString &rootOrConnection);

// <root>/BACKUP: where backups of a root go, and where the check looks for them, unless told.
QString DefaultBackupFolder(const QString &root);

// <root>/LOG/RV.lck: the lock a running board of the root holds (see startup::Startup::LockPath).
QString BoardLockPath(const QString &root);

inline constexpr int kDefaultKeep = 14;

// The backups in a folder ("rv-YYYYMMDD-HHMMSS[-n].db" or ".dump"), oldest first, as absolute
// paths; only those of the given suffix (".db", ".dump") when one is given.
QStringList BackupFiles(const QString &folder, const QString &suffix = QString());

struct BackupResult {
    QString file;          // the backup written
    QStringList removed;   // older backups the keep rule removed
    QString source;        // what was read: the SQLite file, or "database <db> on <host>:<port>"
    bool standby = false;  // PostgreSQL: that server was a standby in recovery
};

// <backup>.sha256: the backup's SHA-256 written when it was made, in sha256sum's format.
QString ChecksumFile(const QString &backup);

// "" when the backup's bytes match the checksum written beside it; otherwise what is wrong (no
// checksum, a damaged checksum file, or a backup whose bytes changed), in one sentence.
QString ChecksumProblem(const QString &backup);

// Copies the database into a new backup (and its checksum beside it) in folder (made 0750 when missing; the file is 0640)
// while boards keep working: SQLite through VACUUM INTO, a consistent snapshot read beside the
// writers, checked with PRAGMA integrity_check; PostgreSQL through the server's pg_dump in its
// custom format, read back whole by pg_restore before it counts. A copy that fails is removed.
// Then removes the oldest backups of the kind beyond keep. Throws app::RvError.
BackupResult Backup(const Workstation &ws, const QString &folder, int keep);

struct RestoreResult {
    QString kept;     // where the replaced database now is (a file, or a PostgreSQL database name)
    QString server;   // PostgreSQL: "database <db> on <host>:<port>", the server it was put back on
};

// Puts a backup back in place of the workstation's database. Refuses (app::RvError, saying
// which) while a board or any other program is connected: the root's board lock, an SQLite file
// another connection holds, other sessions on the PostgreSQL database. The replaced database is
// kept beside the restored one: SQLite "<file>.before-restore-<stamp>", PostgreSQL
// "<db>_before_restore_<stamp>".
// The backup's checksum is checked first; unchecked skips that (a backup without one).
RestoreResult Restore(const QString &backupFile, const Workstation &ws, bool unchecked = false);

// A PostgreSQL client program: from the folder RV_PG_BIN names, else the newest
// /usr/lib/postgresql/<version>/bin, else PATH. "" when none is found.
QString PgProgram(const QString &name);

// libpq keywords reaching the target's server and the given database, without the password
// (which goes to the client programs through PGPASSWORD, never on their command line). An empty
// database keeps what the target names (its dbname, or its service's).
QString PgConnInfo(const DbTarget &target, const QString &database = QString());

} // namespace rv::suite
