#pragma once
#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <utility>

class QSocketNotifier;

namespace rv::data {

// Wakes the live board when a SQLite database file changes on this machine: the kernel's file
// events (inotify) on the database's folder, filtered to the database, its -wal and its -journal.
// Only the folder is watched, by name: no descriptor of the database's files is opened, so the
// locks SQLite holds on them are never touched, and a -wal that is removed and made again stays
// watched. A file on a network file system is reported as not local: writers on other machines
// make no events here, so the board keeps polling for them.
class DatabaseFileWatch final : public QObject {
    Q_OBJECT
public:
    explicit DatabaseFileWatch(const QString &databaseFile, QObject *parent = nullptr);
    ~DatabaseFileWatch() override;

    const QString &file() const { return m_file; }
    // The events are coming: the watch was set up on a local file system.
    bool active() const { return m_fd >= 0; }
    // An event about the database came within the last ms milliseconds. A commit's writes
    // come before it is visible to readers (in WAL mode by the time its log is synced), so a
    // change read long after the last event was made where these events do not reach.
    bool heardWithin(qint64 ms) const { return m_lastEvent.isValid() && m_lastEvent.elapsed() <= ms; }
    // One of the database's files (or the folder) was removed, renamed or made since the last
    // call, or events were lost: the files may no longer be the ones SQLite holds open.
    bool takeFilesMoved() { return std::exchange(m_moved, false); }

    // Reads the events the kernel holds now (the notifier reads them in the event loop); true
    // when one was about the database.
    bool takeEvents();

    // False for a folder on a network file system (NFS, SMB/CIFS, FUSE mounts and the like).
    static bool isLocalFileSystem(const QString &folder);

signals:
    // One or more writes to the database's files since the last signal (one signal per batch of
    // events the kernel delivered together).
    void changed();

private:

    QString m_file;
    QByteArray m_base, m_wal, m_shm, m_journal;
    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
    QElapsedTimer m_lastEvent;
    bool m_moved = false;
};

} // namespace rv::data
