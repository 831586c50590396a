#pragma once
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QSqlDriver;
class QTimer;

namespace rv::data {

class DatabaseFileWatch;

// How the board hears that another workstation (or another program of the suite) changed the
// bookings or the tables, whatever the engine: PostgreSQL's notifications on the board channel;
// on SQLite the file's data_version, read when the kernel's file events say the database was
// written, and every kPollMs between ticks where those events do not come (a file on a share,
// or a change found that no event announced). Each change found is one changed() signal; what
// to do about it (refresh now, hold, or only tell the booking list) is the listener's.
//
// The watch runs on the process's connection (gCN). It is driven by the board's tick (tick());
// between ticks its own timers read data_version only when the gate says the board may read.
class ChangeWatch final : public QObject {
    Q_OBJECT
public:
    // The notification channel the change triggers of the booking tables announce on.
    static const QString kChannel;
    // SQLite where the file's events do not come: data_version between ticks.
    static constexpr int kPollMs = 250;

    // What the board allows a read between its ticks: now, a little later (the board is at its
    // own work and will read what it needs), or not at all (the board timer is off, the link is
    // down: the next tick reads).
    enum class Gate { Read, Later, Skip };
    explicit ChangeWatch(std::function<Gate()> gate, QObject *parent = nullptr);
    ~ChangeWatch() override;

    // The change test of a board tick: SQLite reads data_version (the only statement of a quiet
    // tick) and checks that the files are still the ones the connection holds; PostgreSQL only
    // checks, without a statement, that the board still listens (a connection that was opened
    // again needs a new LISTEN, and what was missed meanwhile is one change). A failure is left
    // to the next tick.
    void tick();
    // On SQLite: changes are looked for every kPollMs, as no file event told of one that was found.
    bool pollingForChanges() const { return m_pollForChanges; }

signals:
    // Something the board shows may have changed. `what` is the notification's payload where
    // the engine names it ("TblBook|date|period", "TblBook", "TblInfo"); empty when unknown.
    void changed(const QString &what);

private:
    void tickOnce();
    void watchFile();
    void readDataVersion();
    void readBetweenTicks();
    void onFileChanged();
    void onNotice(const QString &name, int source, const QVariant &payload);

    std::function<Gate()> m_gate;
    QTimer *m_pollTimer = nullptr; // SQLite without file events: data_version every kPollMs
    QString m_dataVersion; // SQLite: data_version at the last read
    // SQLite: the database's file events wake the board; the poll runs only where they do not
    // come: no watch could be set up, or a change was found that no event announced.
    DatabaseFileWatch *m_fileWatch = nullptr;
    QTimer *m_fileCheckTimer = nullptr; // one data_version read for a batch of file events
    int m_fileCheckStep = 0; // reads left of the batch's back-off
    int m_quietProbes = 0; // ticks since the files were last compared
    bool m_pollForChanges = false;
    QPointer<QSqlDriver> m_listening; // PostgreSQL: the driver the board listens on
    bool m_listened = false; // it has listened before (a new LISTEN follows a gap)
};

} // namespace rv::data
