// The board while the database is out of reach: one plain state on the status line, commands
// refused, the connection retried with a bounded back-off, a refresh once it is back.
#include "board/fm_rv.h"
#include "app/dialog_registry.h"
#include "app/shared_values.h"
#include "data/connection.h"
#include "data/status_panel.h"
#include "platform/clock.h"

namespace rv::board {
namespace {
const QString kLinkDown = QStringLiteral("資料庫連線中斷，重新連線中…");
const QString kLinkBack = QStringLiteral("資料庫連線已恢復");
const QString kRefused = QStringLiteral("資料庫連線中斷，暫時無法作業，請待連線恢復後再試");
const QString kCut = QStringLiteral("資料庫連線中斷，本次作業未完成，資料沒有寫入");
const QColor kLinkDownFlood(170, 30, 30);   // the panel writes white over its flood
} // namespace

void FmRV::showLinkState()
{
    if (m_linkDown) {
        m_elaMsg->setFloodColor(kLinkDownFlood);
        m_elaMsg->setFloodPercent(100);
        m_elaMsg->setCaption(kLinkDown);
    } else {
        m_elaMsg->setFloodPercent(0);
        m_elaMsg->setCaption(kLinkBack);
    }
}

void FmRV::noteLink()
{
    if (m_linkDown || !data::gCN().isLost())
        return;
    m_linkDown = true;
    m_reconnect.start(platform::Clock::now());
    showLinkState();
}

bool FmRV::tryReconnect()
{
    if (!data::gCN().reopen()) {
        m_reconnect.failed(platform::Clock::now());
        return false;
    }
    m_linkDown = false;
    showLinkState();
    return true;
}

bool FmRV::linkTick()
{
    noteLink();
    if (!m_linkDown)
        return true;
    // A click on a table may have cleared the line meanwhile.
    if (m_elaMsg->Caption() != kLinkDown)
        showLinkState();
    if (!m_reconnect.due(platform::Clock::now()) || !tryReconnect())
        return false;
    m_tick = 0;
    QryData();
    noteLink();   // lost again during the refresh
    return false;
}

bool FmRV::admitCommand()
{
    noteLink();
    if (!m_linkDown && data::gCN().probe())
        return true;
    noteLink();
    // The operator's command is a good moment for an early retry. The board is not refreshed
    // here: that would drop the selection the command is about to read.
    if (tryReconnect())
        return true;
    app::G().gvMsg = kRefused;
    app::frmMsg().SHOWMSG(app::G().gvMsg);
    return false;
}

void FmRV::commandCut()
{
    noteLink();
    app::G().gvMsg = kCut;
    app::frmMsg().SHOWMSG(app::G().gvMsg);
}

} // namespace rv::board
