/*
 * Turns inotify events on a database's folder into at most one changed() signal per drain of the
 * queue. The constructor either completes the watch or leaves m_fd at -1, and then takeEvents()
 * returns false at once. The notifier calls takeEvents() from the event loop; a direct call
 * empties the same queue, so whichever runs first gets the events. A drain also sets m_moved,
 * which takeFilesMoved() clears, and restarts the timer behind heardWithin().
 */
#include "data/file_watch.h"

#include <QFileInfo>
#include <QSocketNotifier>

#if defined(Q_OS_LINUX)
#include <sys/inotify.h>
#include <sys/vfs.h>
#include <unistd.h>
#endif

namespace rv::data {

DatabaseFileWatch::DatabaseFileWatch(const QString &databaseFile, QObject *parent)
    : QObject(parent), m_file(databaseFile)
{
#if defined(Q_OS_LINUX)
    const QFileInfo info(databaseFile);
    const QString folder = info.absolutePath();
    if (databaseFile.isEmpty() || !isLocalFileSystem(folder))
        return;
    // Events carry bare, encoded file names, so the names to compare are kept in that form:
    // board.db, board.db-wal, board.db-shm and board.db-journal.
    m_base = QFile::encodeName(info.fileName());
    m_wal = m_base + "-wal";
    m_shm = m_base + "-shm";
    m_journal = m_base + "-journal";
    // Nonblocking, so that the read loop in takeEvents() ends when the queue is empty instead of
    // stalling the event loop.
    m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0)
        return;
    // A commit writes the -wal (WAL mode) or the file and then removes the -journal (rollback
    // journal mode); a checkpoint writes the file. The -shm is written through a memory map,
    // which makes no events.
    if (inotify_add_watch(m_fd, QFile::encodeName(folder).constData(),
                          IN_MODIFY | IN_CLOSE_WRITE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CREATE
                              | IN_DELETE_SELF | IN_MOVE_SELF) < 0) {
        ::close(m_fd);
        m_fd = -1;
        return;
    }
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] { takeEvents(); });
#endif
}

DatabaseFileWatch::~DatabaseFileWatch()
{
#if defined(Q_OS_LINUX)
    // Deleted by hand because the notifier must be gone before its descriptor is closed; the
    // QObject base would delete it only afterwards.
    delete m_notifier;
    if (m_fd >= 0)
        ::close(m_fd);
#endif
}

bool DatabaseFileWatch::isLocalFileSystem(const QString &folder)
{
#if defined(Q_OS_LINUX)
    struct statfs fs {};
    if (statfs(QFile::encodeName(folder).constData(), &fs) != 0)
        return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0x6969UL:       // NFS
    case 0x517BUL:       // SMB
    case 0xFF534D42UL:   // CIFS
    case 0xFE534D42UL:   // SMB2
    case 0x65735546UL:   // FUSE (sshfs and other user-space mounts)
    case 0x73757245UL:   // Coda
    case 0x5346414FUL:   // AFS
    case 0x01021997UL:   // 9P (virtual machine shares)
    case 0x00C36400UL:   // Ceph
    case 0x47504653UL:   // GPFS
    case 0x013111A8UL:   // IBRIX
    case 0x0BD00BD0UL:   // Lustre
        return false;
    default:
        return true;
    }
#else
    Q_UNUSED(folder);
    return false;
#endif
}

bool DatabaseFileWatch::takeEvents()
{
#if defined(Q_OS_LINUX)
    if (m_fd < 0)
        return false;
    alignas(inotify_event) char buffer[4096];
    bool ours = false;
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        for (ssize_t at = 0; at < n;) {
            const auto *e = reinterpret_cast<const inotify_event *>(buffer + at);
            constexpr uint32_t moves = IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CREATE;
            // These concern the folder or the queue itself, not a named file, so the database is
            // taken as affected.
            if (e->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_Q_OVERFLOW | IN_UNMOUNT)) {
                m_moved = true;
                ours = true;
            } else if (e->len > 0) {
                const QByteArray name(e->name);
                const bool file = name == m_base || name == m_wal || name == m_journal;
                // A -shm event can set m_moved, but alone it sends no signal and leaves the timer
                // as it was.
                if (file || name == m_shm)
                    m_moved = m_moved || (e->mask & moves);
                ours = ours || file;
            }
            // len includes the padding after the name: a 16 byte header with len 16 puts the next
            // event 32 bytes on.
            at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
        }
    }
    if (ours) {
        m_lastEvent.start();
        emit changed();
    }
    return ours;
#else
    return false;
#endif
}

} // namespace rv::data
