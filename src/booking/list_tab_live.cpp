// The booking list following the board's change signal: a change another workstation, this
// board or a reconnect brings is read again while the list is shown, without moving the host.
#include "booking/list_tab.h"
#include "app/error_trail.h"
#include "booking/shown_tables.h"
#include "data/connection.h"
#include "widgets/grid.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

namespace rv::booking {

namespace {
// While a live refresh waits for the host, how often it looks whether the way is clear again.
constexpr int kHeldPollMs = 50;
} // namespace

void ListTab::setBoardDay(const QString &date, bool holiday)
{
    m_boardDate = date;
    m_boardHoliday = holiday;
}

bool ListTab::holidayOf(const QString &date) const
{
    // The host may have set the board's flag against the calendar: on the board's own date the
    // list offers what the board shows.
    if (!m_boardDate.isEmpty() && date == m_boardDate)
        return m_boardHoliday;
    return IsHolidayDate(date);
}

void ListTab::noteChange()
{
    if (!m_loaded)
        return;
    m_stale = true;
    if (!m_liveTimer->isActive())
        m_liveTimer->start(0);
}

void ListTab::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_stale && !m_liveTimer->isActive())
        m_liveTimer->start(0);
}

void ListTab::runLiveRefresh()
{
    if (!m_stale || !isVisible())
        return;   // a list not shown is read when it is shown again
    // Never under the host's hands: an open cell editor, a picker or box of a tap, a pressed
    // button, or an action that still holds its row numbers. The refresh follows once they end.
    if (m_busy > 0 || m_grid->isEditing() || QApplication::activeModalWidget() || QApplication::activePopupWidget()
        || QGuiApplication::mouseButtons() != Qt::NoButton) {
        m_liveTimer->start(kHeldPollMs);
        return;
    }
    // While the link is down the board's reconnect refresh brings the next change notice.
    if (data::gCN().isCutOff())
        return;
    ++m_liveRefreshes;
    app::RunTrail(QStringLiteral("fmRV_fgList_Refresh"), [&] { reloadKeepingPlace(); }, app::Trail::Silent);
}

void ListTab::reloadKeepingPlace()
{
    // The host's place is kept by the rows' keys: rows may come and go above it.
    const auto keyOf = [this](int r) {
        return r >= 1 && r < m_grid->Rows() ? m_grid->TextMatrix(r, ColRNo) : QString();
    };
    const int row = m_grid->Row(), col = m_grid->Col();
    const QString current = keyOf(row);
    const QString top = keyOf(m_grid->TopRow());
    const int vScroll = m_grid->verticalScrollBar()->value();
    const int hScroll = m_grid->horizontalScrollBar()->value();
    const auto rowOf = [this](const QString &key) {
        if (key.isEmpty())
            return -1;
        for (int r = 1; r < m_grid->Rows(); ++r)
            if (m_grid->TextMatrix(r, ColRNo) == key)
                return r;
        return -1;
    };

    try {
        query(m_shownDate, m_shownTerm, true);
    } catch (...) {
        m_stale = true;   // read again with the next change (a reconnect brings one)
        throw;
    }

    if (row >= 1 && m_grid->Rows() > 1) {
        const int r = rowOf(current);
        m_grid->setRow(r > 0 ? r : std::min(row, m_grid->Rows() - 1));
        m_grid->setCol(col);
    }
    if (const int t = rowOf(top); t > 0)
        m_grid->setTopRow(t);
    else
        m_grid->verticalScrollBar()->setValue(vScroll);
    m_grid->horizontalScrollBar()->setValue(hScroll);
}

} // namespace rv::booking
