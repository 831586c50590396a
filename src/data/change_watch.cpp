#include "data/change_watch.h"

#include "data/connection.h"
#include "data/file_watch.h"

#include <QSqlDriver>
#include <QTimer>

#include <iterator>

namespace rv::data {

const QString ChangeWatch::kChannel = QStringLiteral("rv_board");

namespace {
// While the board is at its own work, how soon a held read is tried again.
constexpr int kHeldPollMs = 50;
// After a batch of file events, when data_version is read: a writer's last write comes a moment
// before its commit is visible (a WAL commit syncs the log, then publishes it in the -shm), so
// the reads back off until the version moves. The board's own commits end here too, unchanged.
constexpr int kFileCheckMs[] = {2, 20, 60, 200};
// A change read this long after the last file event was made where the events do not reach. The
// back-off's reads end 282 ms after an event; the rest is room for a commit whose log is synced
// slowly after its last write.
constexpr qint64 kAnnouncedWithinMs = 1000;
// With the folder's events, the ticks between two comparisons of the database's files.
constexpr int kProbeEveryTicks = 10;
} // namespace

ChangeWatch::ChangeWatch(std::function<Gate()> gate, QObject *parent) : QObject(parent), m_gate(std::move(gate))
{
    m_pollTimer = new QTimer(this);
    m_pollTimer->setObjectName(QStringLiteral("watchTimer"));
    m_pollTimer->setInterval(kPollMs);
    connect(m_pollTimer, &QTimer::timeout, this, [this] {
        if (m_gate() == Gate::Read)
            tick();
    });
}

ChangeWatch::~ChangeWatch() = default;

void ChangeWatch::tick()
{
    try {
        tickOnce();
    } catch (const std::exception &) {
        // The test runs again on the next tick; the 30-second check refreshes in any case.
    }
}

void ChangeWatch::tickOnce()
{
    auto &cn = gCN();
    // A server connection the driver dropped, or SQLite files deleted or replaced under the
    // board, is a lost link: noticed here, within a second, not at the next write. Where the
    // folder's events come, a file can only be removed, renamed or made under the board with
    // an event, so the files are compared when one came (and every tenth tick besides) instead
    // of at each tick.
    const bool heard = cn.dialect().isSQLite() && m_fileWatch && m_fileWatch->active() && !m_pollForChanges
                       && m_fileWatch->file() == cn.localFile();
    if (heard)
        m_fileWatch->takeEvents();
    if (!heard || m_fileWatch->takeFilesMoved() || ++m_quietProbes >= kProbeEveryTicks) {
        m_quietProbes = 0;
        if (!cn.probe(false))
            return;
    }
    // A standby takes no LISTEN: the board listens once it is on a writable server.
    if (!cn.isOpen() || cn.isReadOnly())
        return;
    const auto &d = cn.dialect();
    if (d.isSQLite()) {
        watchFile();
        readDataVersion();
        if (m_pollForChanges && !m_pollTimer->isActive())
            m_pollTimer->start();
        else if (!m_pollForChanges)
            m_pollTimer->stop();
        return;
    }
    if (!d.isPostgres())
        return; // other servers: the 30-second check
    QSqlDriver *driver = cn.db().driver();
    if (!driver)
        return;
    if (m_listening == driver && driver->subscribedToNotifications().contains(kChannel))
        return;
    if (!driver->subscribeToNotification(kChannel))
        return; // tried again on the next tick
    if (m_listening != driver)
        connect(driver, &QSqlDriver::notification, this,
                [this](const QString &name, QSqlDriver::NotificationSource source, const QVariant &payload) {
                    onNotice(name, static_cast<int>(source), payload);
                });
    m_listening = driver;
    // Whatever changed while the board was not listening is not announced again.
    if (m_listened)
        emit changed(QString());
    m_listened = true;
}

void ChangeWatch::readDataVersion()
{
    // Events the kernel already holds are taken first: a change they announce is not one found
    // without an event.
    m_fileWatch->takeEvents();
    // data_version moves when another connection commits to the file; our own commits refresh
    // through their commands.
    const QString version = gCN().Open(QStringLiteral("PRAGMA data_version")).value(0);
    const bool moved = !m_dataVersion.isEmpty() && version != m_dataVersion;
    m_dataVersion = version;
    if (!moved)
        return;
    m_fileCheckStep = 0;
    // Written where this machine's file events do not reach (another machine over a share):
    // from now on the poll looks between the ticks. Which commit an event belonged to is not
    // known (writers overlap: one's writes may be read before an earlier one's commit is
    // visible), so a change counts as announced when any event came shortly before it.
    if (!m_fileWatch->heardWithin(kAnnouncedWithinMs))
        m_pollForChanges = true;
    emit changed(QString());
}

void ChangeWatch::watchFile()
{
    const QString file = gCN().localFile();
    if (m_fileWatch && m_fileWatch->file() == file)
        return;
    delete m_fileWatch;
    m_fileWatch = new DatabaseFileWatch(file, this);
    connect(m_fileWatch, &DatabaseFileWatch::changed, this, &ChangeWatch::onFileChanged);
    if (!m_fileCheckTimer) {
        m_fileCheckTimer = new QTimer(this);
        m_fileCheckTimer->setObjectName(QStringLiteral("fileCheckTimer"));
        m_fileCheckTimer->setSingleShot(true);
        connect(m_fileCheckTimer, &QTimer::timeout, this, &ChangeWatch::readBetweenTicks);
    }
    m_pollForChanges = !m_fileWatch->active();
}

void ChangeWatch::readBetweenTicks()
{
    switch (m_gate()) {
    case Gate::Skip:
        return;
    case Gate::Later:
        // The board at its own work: its refresh may read the change already, and what came
        // after is read once it waits for the host or ends.
        m_fileCheckTimer->start(kHeldPollMs);
        return;
    case Gate::Read:
        break;
    }
    // The file's identity is the tick's to check; between ticks only the version is read.
    const QString before = m_dataVersion;
    try {
        readDataVersion();
    } catch (const std::exception &) {
        return; // the tick reads again
    }
    if (m_dataVersion == before && ++m_fileCheckStep < static_cast<int>(std::size(kFileCheckMs)))
        m_fileCheckTimer->start(kFileCheckMs[m_fileCheckStep]);
}

void ChangeWatch::onFileChanged()
{
    m_fileCheckStep = 0;
    if (!m_fileCheckTimer->isActive() || m_fileCheckTimer->remainingTime() > kFileCheckMs[0])
        m_fileCheckTimer->start(kFileCheckMs[0]);
}

void ChangeWatch::onNotice(const QString &name, int source, const QVariant &payload)
{
    if (name != kChannel || source == static_cast<int>(QSqlDriver::SelfSource))
        return; // the board's own commands refresh when they end
    emit changed(payload.toString());
}

} // namespace rv::data
