#include "data/connection.h"

#include "app/error_trail.h"
#include "app/logs.h"
#include "app/shared_values.h"
#include "app/text_helpers.h"
#include "data/connection_string.h"
#include "data/link_state.h"
#include "data/pg_wire.h"
#include "platform/system.h"

#include <QAtomicInt>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <libpq-fe.h>

#ifdef Q_OS_UNIX
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <dirent.h>
#endif

namespace rv::data {

namespace detail {
// SQLite's prepared statements of a command's names (connection_tx.cpp), dropped before the
// connection closes.
void dropCommandQueries(const Connection *cn);
} // namespace detail
using detail::dropCommandQueries;

namespace {
QAtomicInt g_counter;

// The error number of the message every refused statement carries while the link is lost.
constexpr long kLinkLostNumber = -2147467259;
const QString kLinkLostText = QStringLiteral("The database connection is lost.");

// The identity of a file: device and inode where the system has them, else its path.
QString fileKey(const QString &path)
{
#ifdef Q_OS_UNIX
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return QString();
    return QStringLiteral("%1:%2").arg(static_cast<qulonglong>(st.st_dev)).arg(static_cast<qulonglong>(st.st_ino));
#else
    return QFileInfo(path).isFile() ? QFileInfo(path).absoluteFilePath() : QString();
#endif
}

// Whether every descriptor this process holds on the database file, its -wal or its -shm still
// names the file on disk. Another process that believes it is the last one on a WAL database
// checkpoints it and deletes the -wal and -shm; a connection still writing into the deleted
// ones shares nothing with anyone from then on. Linux names each descriptor's file under
// /proc/self/fd; elsewhere only the main file is compared (by the caller).
bool openFilesStillOnDisk(const QString &dbPath)
{
#ifdef Q_OS_LINUX
    if (dbPath.isEmpty())
        return true;
    const QByteArray main = QFile::encodeName(dbPath);
    const QByteArray wal = main + "-wal", shm = main + "-shm";
    const QByteArray deleted(" (deleted)");
    DIR *dir = ::opendir("/proc/self/fd");
    if (!dir)
        return true;
    bool same = true;
    const int dirFd = ::dirfd(dir);
    while (const dirent *e = ::readdir(dir)) {
        if (e->d_name[0] == '.')
            continue;
        const int fd = atoi(e->d_name);
        if (fd == dirFd)
            continue;
        char buf[4096];
        const QByteArray link = QByteArrayLiteral("/proc/self/fd/") + e->d_name;
        const ssize_t n = ::readlink(link.constData(), buf, sizeof buf - 1);
        if (n <= 0)
            continue;
        QByteArray target(buf, static_cast<qsizetype>(n));
        const bool gone = target.endsWith(deleted);
        if (gone)
            target.chop(deleted.size());
        if (target != main && target != wal && target != shm)
            continue;
        struct stat held {}, onDisk {};
        if (gone || ::fstat(fd, &held) != 0 || ::stat(target.constData(), &onDisk) != 0 || held.st_ino != onDisk.st_ino
            || held.st_dev != onDisk.st_dev) {
            same = false;
            break;
        }
    }
    ::closedir(dir);
    return same;
#else
    Q_UNUSED(dbPath);
    return true;
#endif
}

// A connection whose -wal was deleted under it must not copy what it still holds there into a
// database file that others have written since: SQLite is told not to checkpoint when it closes.
void noCheckpointOnClose(QSqlDatabase &db)
{
#ifdef Q_OS_UNIX
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return;
    void *sqlite = *static_cast<void *const *>(handle.data());
    if (!sqlite)
        return;
    // The driver plugin brought the library in; it is not linked into the program itself.
    void *lib = ::dlopen("libsqlite3.so.0", RTLD_LAZY | RTLD_NOLOAD);
    if (!lib)
        return;
    using DbConfig = int (*)(void *, int, ...);
    constexpr int kNoCheckpointOnClose = 1010;   // SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE
    if (auto config = reinterpret_cast<DbConfig>(::dlsym(lib, "sqlite3_db_config")))
        config(sqlite, kNoCheckpointOnClose, 1, static_cast<int *>(nullptr));
    ::dlclose(lib);
#else
    Q_UNUSED(db);
#endif
}

QString optionsWith(const QString &opts, const QString &key, const QString &value)
{
    if (opts.contains(key))
        return opts;
    return opts + (opts.isEmpty() ? QString() : QStringLiteral(";")) + key + QLatin1Char('=') + value;
}

QString g_sessionName;

bool namesSession(const QString &options) { return PgOptionsName(options, QStringLiteral("application_name")); }

// QPSQL's options as libpq takes them: the connection's own, a connect time-out unless they set
// one (as a keyword: a value that mentions it sets nothing), and the session's name unless they
// name one.
QString pgOptions(const QString &options, int connectTimeout, bool ownName, QString name)
{
    QString opts = options;
    if (!PgOptionsName(options, QStringLiteral("connect_timeout")))
        opts += (opts.isEmpty() ? QString() : QStringLiteral(";")) + QStringLiteral("connect_timeout=") + QString::number(connectTimeout);
    if (ownName)
        return opts;
    name.replace(QLatin1String("\\"), QLatin1String("\\\\")).replace(QLatin1String("'"), QLatin1String("\\'"));
    return opts + QStringLiteral(";application_name='") + name + QLatin1Char('\'');
}
} // namespace

void SetSessionName(const QString &name) { g_sessionName = name; }

QString SessionName() { return g_sessionName.isEmpty() ? platform::ExeBaseName() : g_sessionName; }

namespace {
long errorNumber(const QSqlError &e)
{
    bool ok = false;
    const long code = e.nativeErrorCode().toLong(&ok);
    return ok ? code : -2147217900;   // the provider's generic "command failed" number
}
} // namespace

void Connection::raise(const QSqlError &e, const QString &sql)
{
    const long code = errorNumber(e);
    QString text = e.text().trimmed();
    if (!sql.isEmpty())
        text += QStringLiteral(" [") + sql.simplified().left(500) + QLatin1Char(']');
    if (IsLinkLost(m_dialect.driver, e)) {
        markLost(QStringLiteral("%1: %2").arg(code).arg(text));
        throw app::RvError(code, masked(text), true);
    }
    if (IsReadOnlyRefusal(m_dialect.driver, e)) {
        markReadOnly(QStringLiteral("%1: %2").arg(code).arg(text));
        throw app::RvError(code, masked(text), true);
    }
    throw DbError(code, text, e.nativeErrorCode());
}

void Connection::raiseLost() const { throw app::RvError(kLinkLostNumber, kLinkLostText, true); }

QString Connection::masked(const QString &text) const
{
    QString out = MaskPassword(text);
    if (!m_password.isEmpty())
        out.replace(m_password, QStringLiteral("***"));
    return out;
}

// The first failure of an outage is the one entry it leaves in the error log; everything that
// fails after it, until the link is back, stays out of the log and out of the operator's way.
void Connection::markLost(const QString &why)
{
    if (m_lost)
        return;
    m_lost = true;
    m_ahead.clear();
    m_riders.clear();
    m_afterCommit.clear();
    m_txDepth = 0;   // the server has ended the transaction, or will when it sees the socket close
    const QString where = connectionString.isEmpty() ? m_host + QLatin1Char('/') + m_database : connectionString;
    app::WriteErr(QStringLiteral("basADODB_LinkLost:") + masked(where), {kLinkLostNumber, masked(why)});
    app::WriteLog(QStringLiteral("資料庫連線中斷"));
}

void Connection::markReadOnly(const QString &why)
{
    if (m_readOnly)
        return;
    m_readOnly = true;
    const QString where = connectionString.isEmpty() ? m_host + QLatin1Char('/') + m_database : connectionString;
    app::WriteErr(QStringLiteral("basADODB_ReadOnly:") + masked(where), {kLinkLostNumber, masked(why)});
    app::WriteLog(QStringLiteral("資料庫為唯讀(備援伺服器)"));
}

// Whether the server this session reached takes no writes. Asked outside the trace, right after
// connecting; a server that cannot be asked is taken as it was.
bool Connection::serverReadOnly()
{
    if (!m_dialect.isPostgres() || !isOpen())
        return false;
    // Servers since 14 report both as the session begins: no round trip to ask.
    const QString standby = pg::reported(m_db, "in_hot_standby"),
                  held = pg::reported(m_db, "default_transaction_read_only");
    if (!standby.isNull() && !held.isNull())
        return standby == QLatin1String("on") || held == QLatin1String("on");
    countTrip();
    QSqlQuery q(m_db);
    if (!q.exec(QStringLiteral("SHOW transaction_read_only")) || !q.next())
        return m_readOnly;
    return q.value(0).toString() == QLatin1String("on");
}

// The trace serves tests and diagnosis; a program that runs for days keeps only the recent part.
void Connection::record(const QString &sql, bool newTrip)
{
    constexpr qsizetype kKeep = 5000;
    if (m_trace.size() >= kKeep) {
        m_trace.remove(0, kKeep / 5);
        m_traceTrips.remove(0, kKeep / 5);
    }
    if (newTrip || m_trace.isEmpty())
        ++m_roundTrips;
    m_trace << sql;
    m_traceTrips << m_roundTrips;
}

Connection::Connection()
    : m_name(QStringLiteral("rv_cn_%1").arg(g_counter.fetchAndAddRelaxed(1)))
{
}

Connection::~Connection() { close(); }

bool Connection::openDriver(const QString &driver, const QString &database, const QString &host, int port,
                            const QString &user, const QString &password, const QString &options)
{
    close();
    clearTrace();
    m_hasCommandTable = false;
    m_db = QSqlDatabase::addDatabase(driver, m_name);
    m_db.setDatabaseName(database);
    if (!host.isEmpty())
        m_db.setHostName(host);
    if (port > 0)
        m_db.setPort(port);
    if (!user.isEmpty())
        m_db.setUserName(user);
    if (!password.isEmpty())
        m_db.setPassword(password);
    QString opts = options;
    if (driver == QLatin1String("QSQLITE"))
        opts = optionsWith(opts, QStringLiteral("QSQLITE_BUSY_TIMEOUT"), QStringLiteral("10000"));
    m_driver = driver;
    m_database = database;
    m_host = host;
    m_port = port;
    m_user = user;
    m_password = password;
    m_options = opts;
    m_session.clear();
    m_ownSessionName = namesSession(opts);
    m_sessionName = SessionName();
    if (driver == QLatin1String("QPSQL"))
        opts = pgOptions(opts, 9, m_ownSessionName, m_sessionName);
    m_db.setConnectOptions(opts);
    m_dialect.driver = driver;
    if (driver == QLatin1String("QSQLITE"))
        m_dialect.engine = Engine::SQLite;
    else if (driver == QLatin1String("QPSQL"))
        m_dialect.engine = Engine::Postgres;
    if (!m_db.open())
        throw app::RvError(errorNumber(m_db.lastError()), masked(m_db.lastError().text().trimmed()));
    if (driver == QLatin1String("QPSQL"))
        conformStrings();
    if (driver == QLatin1String("QSQLITE"))
        addSessionSetting(QStringLiteral("PRAGMA foreign_keys = OFF"));
    m_opened = true;
    m_readOnly = false;
    if (serverReadOnly())
        markReadOnly(QStringLiteral("transaction_read_only = on"));
    rememberFile();
    // The trace starts with the connection's first statement of its own; the round trips of
    // opening it stay counted.
    m_trace.clear();
    m_traceTrips.clear();
    return true;
}

// A backslash must not be able to end a quoted literal. The server reports the setting as the
// session begins; it costs a statement only on a server (or a role) that has it off, and is
// asked again after every reopen, which may reach another server.
void Connection::conformStrings()
{
    if (pg::reported(m_db, "standard_conforming_strings") == QLatin1String("on"))
        return;
    QSqlError e;
    if (!rawExec(QStringLiteral("SET standard_conforming_strings = on"), &e))
        raise(e, QStringLiteral("SET standard_conforming_strings = on"));
}

void Connection::addSessionSetting(const QString &sql)
{
    Execute(sql);
    m_session << sql;
}

void Connection::nameSession(const QString &name)
{
    if (!m_dialect.isPostgres() || m_ownSessionName || name == m_sessionName)
        return;
    m_sessionName = name;   // a reopen connects under it
    if (isOpen() && !m_lost)
        rawExec(QStringLiteral("SELECT set_config('application_name', %1, false)").arg(app::SQLStr(name)));
}

void Connection::rememberFile()
{
    const bool file = m_dialect.isSQLite() && QFileInfo(m_database).isFile();
    m_fileKey = file ? fileKey(m_database) : QString();
    m_filePath = file ? QFileInfo(m_database).canonicalFilePath() : QString();
    m_filesReplaced = false;
}

QString Connection::localFile() const { return m_filePath; }

bool Connection::sameFile() const
{
    if (m_fileKey.isEmpty())
        return true;   // an in-memory database, or one whose identity could not be read
    const QFileInfo fi(m_database);
    return fi.isFile() && fi.isReadable() && fileKey(m_database) == m_fileKey && openFilesStillOnDisk(m_filePath);
}

// PostgreSQL's driver ends a connection by itself when the socket it watches for notifications
// fails: the next statement then finds it closed, which is a lost link, not a closed object.
void Connection::ensureOpen()
{
    if (isOpen())
        return;
    if (m_opened) {
        markLost(QStringLiteral("The driver closed the connection: ") + m_db.lastError().text().trimmed());
        raiseLost();
    }
    throw app::RvError(3704, QStringLiteral("Operation is not allowed when the object is closed."));
}

bool Connection::rawExec(const QString &sql, QSqlError *error, bool newTrip)
{
    // What SQLite runs stays in the process: only a server's answers cost a round trip.
    if (newTrip && !m_dialect.isSQLite())
        countTrip();
    QSqlQuery q(m_db);
    if (q.exec(sql))
        return true;
    if (error)
        *error = q.lastError();
    return false;
}

bool Connection::probe(bool ping)
{
    if (m_lost)
        return false;
    if (!m_opened)
        return true;   // never opened: statements report that themselves
    if (!isOpen()) {
        markLost(QStringLiteral("The driver closed the connection: ") + m_db.lastError().text().trimmed());
        return false;
    }
    if (m_dialect.isSQLite()) {
        if (!sameFile()) {
            m_filesReplaced = true;
            markLost(QStringLiteral("The database file is missing, unreadable or was replaced: ") + m_database);
        }
        return !m_lost;
    }
    if (!ping)
        return true;
    QSqlError e;
    if (!rawExec(QStringLiteral("SELECT 1"), &e) && IsLinkLost(m_dialect.driver, e))
        markLost(e.text().trimmed());
    return !m_lost;
}

bool Connection::reopen(int connectTimeoutSeconds)
{
    if (!m_lost && !m_readOnly)
        return true;
    if (m_driver.isEmpty() || !m_db.isValid())
        return false;
    // Qt's SQLite driver would create a missing file: only the suite's own file may come back.
    if (m_driver == QLatin1String("QSQLITE") && !QFileInfo(m_database).isFile())
        return false;
    if (m_filesReplaced && m_db.isOpen())
        noCheckpointOnClose(m_db);
    dropCommandQueries(this);
    m_db.close();
    QString opts = m_options;
    if (m_driver == QLatin1String("QPSQL"))
        opts = pgOptions(opts, qMax(2, connectTimeoutSeconds), m_ownSessionName, m_sessionName);
    m_db.setConnectOptions(opts);
    // A read-only session given up for another try is an outage until a server answers again.
    m_refusal.clear();
    const auto failed = [this] {
        const QString why = m_db.lastError().text().trimmed();
        if (!m_lost)
            markLost(QStringLiteral("No server answered: ") + why);
        if (m_driver == QLatin1String("QPSQL")) {
            const QString refusal = PgRefusal(masked(why));
            // Said once in the log when it begins, not at every retry.
            if (!refusal.isEmpty() && refusal != m_lastLoggedRefusal)
                app::WriteLog(QStringLiteral("資料庫拒絕連線: ") + refusal);
            if (!refusal.isEmpty())
                m_lastLoggedRefusal = refusal;
            m_refusal = refusal;
        }
        return false;
    };
    if (!m_db.open())
        return failed();
    for (const QString &sql : std::as_const(m_session))
        if (!rawExec(sql)) {
            m_db.close();
            return failed();
        }
    if (m_driver == QLatin1String("QPSQL") && pg::reported(m_db, "standard_conforming_strings") != QLatin1String("on")
        && !rawExec(QStringLiteral("SET standard_conforming_strings = on"))) {
        m_db.close();
        return failed();
    }
    // A file that is there but no database (or not this suite's) fails here, not in the board.
    if (m_driver == QLatin1String("QSQLITE") && !rawExec(QStringLiteral("SELECT count(*) FROM sqlite_master"))) {
        m_db.close();
        return false;
    }
    m_lost = false;
    m_txDepth = 0;
    rememberFile();
    // A standby (or a floating address that now reaches one) keeps the board reading, not writing.
    if (serverReadOnly()) {
        markReadOnly(QStringLiteral("transaction_read_only = on"));
        return false;
    }
    m_readOnly = false;
    m_lastLoggedRefusal.clear();
    if (m_pgCancel || m_sqliteHandle) {
        dropCancel();
        prepareCancel();
    }
    app::WriteLog(QStringLiteral("資料庫連線已恢復"));
    return true;
}

void Connection::close()
{
    m_ahead.clear();
    m_riders.clear();
    m_afterCommit.clear();
    dropCancel();
    dropCommandQueries(this);
    if (m_db.isValid()) {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
    m_txDepth = 0;
    m_lost = false;
    m_readOnly = false;
    m_refusal.clear();
    m_lastLoggedRefusal.clear();
    m_opened = false;
    m_fileKey.clear();
    m_filePath.clear();
    m_filesReplaced = false;
}

bool Connection::isOpen() const { return m_db.isValid() && m_db.isOpen(); }

long long Connection::Execute(const QString &sql)
{
    m_ahead.clear();
    record(sql, m_riders.isEmpty());
    if (m_lost)
        raiseLost();
    ensureOpen();
    if (BatchAnswer a; ride(sql, &a))
        return a.affected;
    long long affected = 0;
    QSqlError error;
    switch (watchedExec(sql, &affected, &error)) {
    case Watched::Done:
        return affected;
    case Watched::Failed:
        raise(error, sql);
    case Watched::NotUsed:
        break;
    }
    QSqlQuery q(m_db);
    if (!q.exec(sql))
        raise(q.lastError(), sql);
    return q.numRowsAffected();
}

Recordset Connection::Open(const QString &sql)
{
    if (!m_ahead.isEmpty()) {
        if (auto it = m_ahead.find(sql); it != m_ahead.end() && m_txDepth == 0 && !m_lost && aheadFresh()) {
            Recordset rows = it.value();
            m_ahead.erase(it);
            return rows;
        }
        m_ahead.clear();
    }
    record(sql, m_riders.isEmpty());
    if (m_lost)
        raiseLost();
    ensureOpen();
    if (BatchAnswer a; ride(sql, &a))
        return a.rows.isOpen() ? a.rows : Recordset(QStringList(), {});
    // Outside a transaction a statement commits by itself, and a commit may wait on the server
    // (a synchronous standby): such a read is awaited where the wait can be told.
    if (m_txDepth == 0) {
        long long affected = 0;
        QSqlError error;
        Recordset rows;
        switch (watchedExec(sql, &affected, &error, &rows)) {
        case Watched::Done:
            return rows.isOpen() ? rows : Recordset(QStringList(), {});
        case Watched::Failed:
            raise(error, sql);
        case Watched::NotUsed:
            break;
        }
    }
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    if (!q.exec(sql))
        raise(q.lastError(), sql);
    const QSqlRecord rec = q.record();
    QStringList fields;
    fields.reserve(rec.count());
    for (int i = 0; i < rec.count(); ++i)
        fields << rec.fieldName(i);
    QList<QStringList> rows;
    while (q.next()) {
        QStringList row;
        row.reserve(rec.count());
        for (int i = 0; i < rec.count(); ++i) {
            const QVariant v = q.value(i);
            row << (v.isNull() ? QString() : v.toString());
        }
        rows << row;
    }
    if (q.lastError().isValid())
        raise(q.lastError(), sql);
    return Recordset(fields, rows);
}

void Connection::setLockWaitSlice(int ms)
{
    if (ms == m_lockWaitSliceMs)
        return;
    m_lockWaitSliceMs = ms;
    // SQLite waits in BEGIN IMMEDIATE; its busy time-out is the connection's, so it is set here
    // and put back afterwards. Outside the trace: it is no statement of a command.
    if (m_dialect.isSQLite() && isOpen() && !m_lost) {
        const int wait = ms > 0 ? ms : m_options.section(QStringLiteral("QSQLITE_BUSY_TIMEOUT="), 1).section(QLatin1Char(';'), 0, 0).toInt();
        rawExec(QStringLiteral("PRAGMA busy_timeout = ") + QString::number(wait > 0 ? wait : 10000));
    }
}

Connection::Target Connection::target() const
{
    Target t;
    t.driver = m_driver;
    t.database = m_database;
    t.host = m_host;
    t.port = m_port;
    t.user = m_user;
    t.password = m_password;
    t.options = m_options;
    t.sessionName = m_sessionName;
    t.session = m_session;
    return t;
}

bool Connection::openLike(const Target &t)
{
    openDriver(t.driver, t.database, t.host, t.port, t.user, t.password, t.options);
    for (const QString &sql : t.session)
        if (!m_session.contains(sql))
            addSessionSetting(sql);
    if (!t.sessionName.isEmpty())
        nameSession(t.sessionName);
    prepareCancel();
    return true;
}

void Connection::prepareCancel()
{
    if (m_dialect.isPostgres()) {
        if (PGconn *pg = pg::handle(m_db))
            m_pgCancel = PQgetCancel(pg);
    } else if (m_dialect.isSQLite()) {
        const QVariant handle = m_db.driver() ? m_db.driver()->handle() : QVariant();
        if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
            m_sqliteHandle = *static_cast<void *const *>(handle.data());
    }
}

void Connection::dropCancel()
{
    if (void *c = m_pgCancel.exchange(nullptr))
        PQfreeCancel(static_cast<PGcancel *>(c));
    m_sqliteHandle = nullptr;
}

void Connection::cancelRunning()
{
    if (void *c = m_pgCancel.load()) {
        char why[256];
        PQcancel(static_cast<PGcancel *>(c), why, sizeof why);
        return;
    }
    void *sqlite = m_sqliteHandle.load();
    if (!sqlite)
        return;
    // The driver plugin brought the library in; it is not linked into the program itself.
    static const auto interrupt = [] {
        void *lib = ::dlopen("libsqlite3.so.0", RTLD_LAZY | RTLD_NOLOAD);
        return lib ? reinterpret_cast<void (*)(void *)>(::dlsym(lib, "sqlite3_interrupt")) : nullptr;
    }();
    if (interrupt)
        interrupt(sqlite);
}

Connection &gCN()
{
    static Connection cn;
    return cn;
}

} // namespace rv::data
