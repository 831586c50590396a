#pragma once
#include "app/error_trail.h"
#include "data/connection_string.h"
#include "data/recordset.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

namespace rv::data {

// The dialect values derived from the connection (see SetDBType).
struct Dialect {
    QString nowSQL = QStringLiteral("getDate()");   // gsNowSQL
    QString dateQuote = QStringLiteral("'");        // gsDateQuote
    QString name = QStringLiteral("SQL_DB");        // gsDialect: SQLITE, MS_SQL, ORACLE, PG_SQL, ACCESS, SQL_DB
    QString driver;                                 // Qt driver in use: QSQLITE, QPSQL, QODBC
    Engine engine = Engine::Odbc;                   // what the driver reaches
    bool isSQLite() const { return driver == QLatin1String("QSQLITE"); }
    bool isPostgres() const { return driver == QLatin1String("QPSQL"); }
    bool isSqlServer() const { return engine == Engine::SqlServer; }
};

// A statement the server refused: the driver's native code and text, and the state code it
// reported ("40P01" for a PostgreSQL deadlock, "5" for a busy SQLite database).
class DbError : public app::RvError {
public:
    DbError(long number, const QString &description, const QString &state)
        : app::RvError(number, description), m_state(state) {}
    const QString &state() const { return m_state; }

private:
    QString m_state;
};

// One statement's answer in a batch: the rows it read (none for a statement that reads none) and
// the rows it changed.
struct BatchAnswer {
    Recordset rows;
    long long affected = 0;
};

// One database connection over Qt SQL (gCN is the main one). Execute and Open throw
// app::RvError carrying the driver's native code and text; values read back are text.
// Every statement is recorded in a trace that tests can read.
class Connection final {
public:
    Connection();
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Opens a Qt SQL connection. driver: QSQLITE, QPSQL, QODBC. For QSQLITE, database is the file.
    bool openDriver(const QString &driver, const QString &database, const QString &host = QString(),
                    int port = -1, const QString &user = QString(), const QString &password = QString(),
                    const QString &options = QString());
    void close();
    bool isOpen() const;

    // The link to the database. A statement that fails because the database is out of reach
    // (see IsLinkLost) marks the connection lost, writes one error-log entry for the outage and
    // raises an RvError with linkLost set; while lost, every statement raises the same at once,
    // without reaching the driver. reopen() opens the connection again with the parameters of
    // openDriver and the remembered session settings; true when it is back.
    bool isLost() const { return m_lost; }
    bool reopen(int connectTimeoutSeconds = 3);
    // Why the last reopen() failed when the server turned it down (authentication, the server's
    // certificate, pg_hba.conf) rather than not answering, in the operator's words; "" otherwise.
    QString refusal() const { return m_refusal; }
    // A PostgreSQL server that takes no writes (a standby in recovery, a session held read-only):
    // found after every open, and by any write the server refuses as read-only (SQLSTATE 25006),
    // which raises an RvError with linkLost set. Reads still work; reopen() then connects again
    // through the whole connection string, so libpq may pick a writable server, and is true only
    // once the server takes writes. One error-log entry for the whole read-only spell.
    bool isReadOnly() const { return m_readOnly; }
    // No write can reach the database now: lost, or read-only.
    bool isCutOff() const { return m_lost || m_readOnly; }
    // A cheap test, outside the trace, that the link still holds: the driver still connected
    // (PostgreSQL's driver drops a connection whose socket failed, without a statement being
    // run), a SQLite database whose files are still the ones on disk, and with ping a server that
    // still answers. False (and lost) when not.
    bool probe(bool ping = true);
    // The SQLite database file this connection works on, as an absolute path; "" for a server or
    // an in-memory database.
    QString localFile() const;
    // Runs a session setting (SET ...) now and again after every reopen.
    void addSessionSetting(const QString &sql);
    // PostgreSQL: the session's application_name, now and after every reopen, so the server's
    // activity view tells which program, workstation and operator hold it. A connection string
    // that names application_name itself keeps its own.
    void nameSession(const QString &name);

    // Told while a PostgreSQL statement of Execute or a COMMIT waits on the server (a synchronous
    // standby that is down, a server under load): with true once the wait has lasted
    // kServerWaitNoticeMs and about once a second after that, with false once the answer came.
    // The notice runs on this thread, in the middle of the statement, with no events processed:
    // it may paint, nothing more.
    static constexpr int kServerWaitNoticeMs = 3000;
    using ServerWaitNotice = std::function<void(bool waiting)>;
    void setServerWaitNotice(ServerWaitNotice notice) { m_serverWaitNotice = std::move(notice); }

    // What a second connection to the same database needs to open as this one did: the driver,
    // its parameters and options, the session settings and name. Taken on this connection's
    // thread, given to openLike on the other's.
    struct Target {
        QString driver, database, host, user, password, options, sessionName;
        int port = -1;
        QStringList session;
    };
    Target target() const;
    bool openLike(const Target &t);
    // Asks the statement running on this connection to stop, from any thread: PostgreSQL gets a
    // cancel request, SQLite an interrupt. The statement then fails (the connection stays good);
    // with no statement running nothing happens.
    void cancelRunning();

    long long Execute(const QString &sql);   // affected rows
    Recordset Open(const QString &sql);
    // Statements that do not wait on each other's answers, sent together in one round trip and
    // run in order (PostgreSQL: a pipeline on the driver's connection; SQL Server: one T-SQL
    // batch; SQLite: one after the other, in-process). The first that fails raises as Execute
    // would, none after it runs, and none before it stays (outside a transaction; inside one the
    // transaction decides). Each entry is one statement.
    QList<BatchAnswer> Batch(const QStringList &statements);
    // Reads that the next statements will ask for, sent ahead together in one round trip where
    // the database is a server (SQLite and other dialects: nothing is sent). Each stands alone:
    // one that fails is asked again, for real, when its turn comes. An Open of exactly such a
    // text then takes its answer without a round trip; any other statement (a write may change
    // what they read) drops what is left. Traced where they were sent. Answers already held for
    // the same texts (sent with a COMMIT) are kept and not asked again.
    void prefetch(const QStringList &reads);
    // Reads to send with the coming COMMIT, in its round trip, answered as prefetch answers
    // (what the board paints after a command). Dropped when the transaction rolls back.
    void readAfterCommit(const QStringList &reads) { m_afterCommit = reads; }
    // Answers read ahead are good only for what follows at once: a caller that is done (the
    // board's refresh, a command, the check) drops what was not asked for, and an answer older
    // than kAheadMs is never given (the board may have waited in a dialog, or on the timer).
    static constexpr int kAheadMs = 1000;
    void dropAhead() { m_ahead.clear(); }

    // Transactions. begin() takes the dialect's write lock where it has one (SQLite: BEGIN
    // IMMEDIATE), so a read inside the transaction sees what no one else can change before commit.
    // A command names its kind in the host's words ("換桌"): the database's booking history then
    // records the workstation, the operator and that kind for the transaction's writes, inside the
    // same transaction, so a command that rolls back leaves no history either.
    void begin(const QString &commandKind = QString());
    void commit();
    void rollback();
    bool inTransaction() const { return m_txDepth > 0; }
    // How long a statement of the next transactions waits for a lock another connection holds
    // before it fails as a lock wait (milliseconds; 0: the connection's normal wait). PostgreSQL
    // sets it per transaction, SQLite as its busy time-out.
    void setLockWaitSlice(int ms);

    Dialect &dialect() { return m_dialect; }
    const Dialect &dialect() const { return m_dialect; }
    QSqlDatabase &db() { return m_db; }

    // The connection string as given by the suite (password masked in anything shown or logged)
    // and the ADO provider it names.
    QString connectionString;
    QString provider;

    // Every statement of the connection, in order, and the round trips they took: a statement
    // sent alone is one, a batch is one, and so is anything the connection asks on its own
    // outside the trace (a liveness ping, the command's names on SQLite, the session's name).
    // tripOf(i) is the round trip that carried trace()[i], so statements that travelled together
    // share one number.
    const QStringList &trace() const { return m_trace; }
    int roundTrips() const { return m_roundTrips; }
    int tripOf(qsizetype i) const { return m_traceTrips.value(i, -1); }
    void clearTrace()
    {
        m_trace.clear();
        m_traceTrips.clear();
        m_roundTrips = 0;
    }

private:
    void record(const QString &sql, bool newTrip = true);
    void countTrip() { ++m_roundTrips; }
    QList<BatchAnswer> batchInTurn(const QStringList &statements);
    QList<BatchAnswer> inTurn(const QStringList &statements);
    bool batchPipelined(const QStringList &statements, QList<BatchAnswer> &answers);
    struct PipedAnswer {
        BatchAnswer answer;
        QSqlError error;
        bool aborted = false; // not run: an earlier statement of its transaction failed
    };
    bool pipeline(const QStringList &statements, bool apart, QList<PipedAnswer> &out);
    QHash<QString, Recordset> m_ahead; // prefetched answers not asked for yet
    QElapsedTimer m_aheadAge; // since they were read
    bool aheadFresh() const { return m_aheadAge.isValid() && m_aheadAge.elapsed() <= kAheadMs; }
    // PostgreSQL: a transaction's BEGIN and its settings, sent in the round trip of the
    // transaction's first statement rather than one of their own.
    QStringList m_riders;
    QStringList m_afterCommit;
    bool ride(const QString &sql, BatchAnswer *answer);
    void sendRiders(const QStringList &riders);
    void commitWithReads();
    QList<BatchAnswer> batchTsql(const QStringList &statements);
    [[noreturn]] void raise(const QSqlError &e, const QString &sql);
    [[noreturn]] void raiseLost() const;
    void markLost(const QString &why);
    void markReadOnly(const QString &why);
    bool serverReadOnly();
    QString masked(const QString &text) const;
    bool rawExec(const QString &sql, QSqlError *error = nullptr, bool newTrip = true);
    enum class Watched { NotUsed, Done, Failed };
    Watched watchedExec(const QString &sql, long long *affected, QSqlError *error, Recordset *rows = nullptr);
    void conformStrings();
    void rememberFile();
    bool sameFile() const;
    void ensureOpen();

    QSqlDatabase m_db;
    QString m_name;
    Dialect m_dialect;
    QStringList m_trace;
    QList<int> m_traceTrips; // the round trip of each traced statement
    int m_roundTrips = 0;
    void tellCommand(const QString &kind);
    static QStringList commandSettings(const QString &kind);   // PostgreSQL: the command's names as set_config calls
    int m_txDepth = 0;
    bool m_commandTold = false;     // this transaction's command was handed to the database
    bool m_hasCommandTable = false; // SQLite: rv_histctx was found in the database
    int m_lockWaitSliceMs = 0;
    bool m_lost = false;
    bool m_readOnly = false;
    // What openDriver was given, for reopen().
    QString m_driver, m_database, m_host, m_user, m_password, m_options;
    int m_port = -1;
    QString m_sessionName;            // application_name of a PostgreSQL session
    bool m_ownSessionName = false;    // the connection string names application_name itself
    QStringList m_session;
    ServerWaitNotice m_serverWaitNotice;
    QString m_refusal;
    QString m_lastLoggedRefusal;
    // The SQLite file as opened (device and inode where the system has them), so a file that was
    // replaced or removed under the open connection is noticed.
    QString m_fileKey;
    QString m_filePath;   // canonical, as the system names the files the driver holds open
    bool m_opened = false;          // openDriver succeeded and close() has not been called since
    bool m_filesReplaced = false;   // the SQLite files were found replaced under the connection
    // What cancelRunning needs, made on the connection's own thread: libpq's cancel object, or
    // the SQLite handle. Read from any thread.
    void prepareCancel();
    void dropCancel();
    std::atomic<void *> m_pgCancel{nullptr};
    std::atomic<void *> m_sqliteHandle{nullptr};
};

// Commits on commit(), rolls back when left without it (exception or early return).
class Transaction final {
public:
    explicit Transaction(Connection &cn, const QString &commandKind = QString()) : m_cn(cn) { m_cn.begin(commandKind); }
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    void commit();

private:
    Connection &m_cn;
    bool m_done = false;
};

// The main connection, open from start-up to exit.
Connection &gCN();

// The application_name of the PostgreSQL sessions this process opens from now on (at first the
// program's own name); a connection string that names one keeps its own.
void SetSessionName(const QString &name);
QString SessionName();

} // namespace rv::data
