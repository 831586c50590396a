// The board while the database is out of reach, or reached on a server that takes no writes (a
// standby): one plain state on the status line, commands refused, the connection retried through
// the whole connection string with a bounded back-off, a refresh once a writable server is back.
#include "board/link_watch.h"

#include "app/message.h"
#include "app/shared_values.h"
#include "data/connection.h"
#include "platform/clock.h"
#include "widgets/status_panel.h"

namespace rv::board {
namespace {
const QString kLinkDown = QStringLiteral("資料庫連線中斷，重新連線中…");
const QString kLinkBack = QStringLiteral("資料庫連線已恢復");
const QString kRefused = QStringLiteral("資料庫連線中斷，暫時無法作業，請待連線恢復後再試");
const QString kCut = QStringLiteral("資料庫連線中斷，本次作業未完成，資料沒有寫入");
const QString kReadOnly = QStringLiteral("資料庫為唯讀(備援伺服器)，暫時無法作業，正在尋找可寫入的伺服器…");
const QString kReadOnlyRefused = QStringLiteral("資料庫為唯讀(備援伺服器)，暫時無法作業，請待可寫入的伺服器恢復後再試");
const QString kReadOnlyCut = QStringLiteral("資料庫為唯讀(備援伺服器)，本次作業未完成，資料沒有寫入");
const QString kServerWait = QStringLiteral("等待資料庫回應…");
const QString kDraftKeptForLink = QStringLiteral("訂位資料已保留，連線恢復後於同一桌按F2即可帶回");

bool readOnlyNow() { return data::gCN().isReadOnly() && !data::gCN().isLost(); }
bool linkBad() { return data::gCN().isLost() || data::gCN().isReadOnly(); }
const QColor kLinkDownFlood(170, 30, 30); // the panel writes white over its flood
} // namespace

void LinkWatch::show()
{
    if (m_down) {
        m_host.msg.setFloodColor(kLinkDownFlood);
        m_host.msg.setFloodPercent(100);
        m_host.msg.setCaption(downText());
    } else {
        m_host.msg.setFloodPercent(0);
        m_host.msg.setCaption(
            m_host.draftKept() && m_draftForLink ? kLinkBack + QStringLiteral("；") + kDraftKeptForLink : kLinkBack);
        m_draftForLink = false;
    }
}

QString LinkWatch::downText() const
{
    if (readOnlyNow())
        return kReadOnly;
    // A server that answers but turns the board away (a password changed, a certificate that no
    // longer verifies) is no outage that waiting cures: the line names it, for whoever must act.
    QString down = kLinkDown;
    if (const QString why = data::gCN().refusal(); !why.isEmpty())
        down += QStringLiteral("（原因：") + why + QStringLiteral("）");
    return m_host.draftKept() && m_draftForLink ? down + QStringLiteral("；") + kDraftKeptForLink : down;
}

void LinkWatch::note()
{
    if (m_down || !linkBad())
        return;
    m_down = true;
    m_plan.start(platform::Clock::now());
    show();
}

bool LinkWatch::reconnect()
{
    const bool wasLost = data::gCN().isLost();
    if (!data::gCN().reopen()) {
        m_plan.failed(platform::Clock::now());
        if (m_host.msg.Caption() != downText())
            show();
        // Back on a server that only reads: the board shows what it holds now.
        if (wasLost && readOnlyNow() && !m_host.commandRunning())
            m_host.repaint();
        return false;
    }
    m_down = false;
    show();
    return true;
}

LinkWatch::LinkWatch(Host host) : m_host(std::move(host)) {}

LinkWatch::Tick LinkWatch::tick()
{
    note();
    if (!m_down)
        return Tick::Up;
    // A click on a table may have cleared the line meanwhile.
    if (m_host.msg.Caption() != downText())
        show();
    if (!m_plan.due(platform::Clock::now()) || !reconnect())
        return Tick::Down;
    return Tick::Back;
}

bool LinkWatch::admit()
{
    note();
    // No ping first: a server that stopped answering fails the command's own first statement,
    // and the command is cut there, as one lost in the middle is.
    if (!m_down && data::gCN().probe(false))
        return true;
    note();
    // The operator's command is a good moment for an early retry. The board is not refreshed
    // here: that would drop the selection the command is about to read.
    if (reconnect())
        return true;
    app::G().gvMsg = readOnlyNow() ? kReadOnlyRefused : kRefused;
    app::frmMsg().SHOWMSG(app::G().gvMsg);
    return false;
}

void LinkWatch::cut()
{
    note();
    app::G().gvMsg = readOnlyNow() ? kReadOnlyCut : kCut;
    // What the host typed waits on the board; the status line says how to get it back.
    m_draftForLink = m_host.draftKept();
    app::frmMsg().SHOWMSG(app::G().gvMsg);
    show();
}

// Called in the middle of a statement that waits on the server (see Connection::
// setServerWaitNotice): nothing runs but this, so the status line and the clock are painted at
// once, and the operator sees that the board waits on the database rather than hangs.
void LinkWatch::showServerWait(bool waiting)
{
    if (waiting) {
        if (!m_serverWaitShown) {
            m_serverWaitShown = true;
            m_captionBeforeWait = m_host.msg.Caption();
            m_host.msg.setCaption(kServerWait);
            m_host.msg.repaint();
        }
        m_host.clock.setCaption(platform::Clock::now().toString(QStringLiteral("HH:mm:ss")));
        m_host.clock.repaint();
        return;
    }
    if (!m_serverWaitShown)
        return;
    m_serverWaitShown = false;
    if (m_host.msg.Caption() == kServerWait)
        m_host.msg.setCaption(m_captionBeforeWait);
}

// While a command holds the board (a dialog open over it), the board's timer is off: this watch
// still notices a server that went away (the driver drops a connection whose socket failed, and
// a SQLite file replaced under the board), and says so on the status line behind the dialog. It
// sends nothing: a statement a second would cost a round trip a second on a far server, and
// would freeze the dialog while a link that no longer answers times out. The command's own
// first statement tells the rest. It only looks; reconnecting waits until the command is over.
void LinkWatch::watchDuringCommand()
{
    if (!m_host.commandRunning() || m_down)
        return;
    auto &cn = data::gCN();
    cn.probe(false);
    note();
}

} // namespace rv::board
