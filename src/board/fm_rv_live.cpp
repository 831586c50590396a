// The live board: changes made by other workstations (and by the suite's other programs) reach
// the board through the database's own change signal, and the refresh they ask for waits for the
// operator: never in the middle of a command's own work or a drag, never moving the tables under
// an open dialog, and never losing a selection.
#include "board/fm_rv.h"

#include "app/error_trail.h"
#include "board/change_tbl.h"
#include "data/change_watch.h"
#include "data/connection.h"
#include "widgets/grid.h"

#include <QApplication>
#include <QGuiApplication>
#include <QTimer>

namespace rv::board {
using data::FlexGrid;

bool FmRV::liveAllowed() const
{
    // A transaction of a command (or of the check) is open: whatever runs now would run inside it.
    if (data::gCN().inTransaction())
        return false;
    // A command or a handler of the board at its own work: it reads the grids, and nothing but its
    // own code runs until it waits for the host. Waiting in a dialog, it reads what it had read.
    const bool busy = m_commandDepth > 0 || m_timerHolds > 0 || !isEnabled();
    return !busy || QApplication::activeModalWidget() != nullptr;
}

bool FmRV::refreshBlocked() const
{
    if (m_dragging || QApplication::activePopupWidget())
        return true;
    if (data::gCN().inTransaction())
        return true;
    const bool dialog = QApplication::activeModalWidget() != nullptr;
    if ((m_commandDepth > 0 || !isEnabled()) && !dialog)
        return true;
    // Tables came or went: they move on the board only once no dialog's command reads the rows.
    if (m_layoutHeld && (dialog || m_commandDepth > 0))
        return true;
    // A press that may become a click, a selection sweep or a drag.
    return QGuiApplication::mouseButtons() != Qt::NoButton;
}

void FmRV::liveRefresh()
{
    const bool behind = QApplication::activeModalWidget() != nullptr || m_commandDepth > 0;
    m_holdLayout = behind;
    app::Finally done([&] { m_holdLayout = false; });
    refreshKeepingSelection();
    if (m_layoutHeld) {
        m_refresh->retrySoon(RefreshPlan::kHeldPollMs); // runs whole once the way is clear
        return;
    }
    // What the change did to the open dialog's booking or tables, said in the dialog.
    if (behind && m_dialogWatch)
        m_dialogWatch();
}

FmRV::DialogWatch::DialogWatch(FmRV &form, std::function<void()> check)
    : m_form(form), m_previous(std::move(form.m_dialogWatch))
{
    m_form.m_dialogWatch = std::move(check);
}

FmRV::DialogWatch::~DialogWatch() { m_form.m_dialogWatch = std::move(m_previous); }

QString FmRV::paintedBooking(const QString &bookNo) const
{
    QStringList out;
    if (bookNo.isEmpty())
        return {};
    for (int gi = 0; gi < kAreaGrids; ++gi) {
        const FlexGrid &g = fgListTbl(gi);
        for (int r = 1; r < g.Rows(); ++r) {
            if (g.TextMatrix(r, ColBookNo) != bookNo)
                continue;
            QStringList row;
            for (int c : {ColName, ColTblName, ColGuests, ColBookTime, ColSeatTime, ColCustTotal, ColTblNo, ColAreaNo,
                          ColTel, ColCustNo, ColCheckNo, ColRemark})
                row << g.TextMatrix(r, c);
            // Overdue and back is the checks' own doing as the clock moves, not a change of the booking.
            const QString st = g.TextMatrix(r, ColStatus);
            row << (st == QLatin1String("4") ? QStringLiteral("1") : st);
            out << row.join(QLatin1Char('\t'));
        }
    }
    return out.join(QLatin1Char('\n'));
}

QPair<int, int> FmRV::tableRow(const QString &areaNo, const QString &tblNo) const
{
    const auto num = [](const QString &v) { return v.trimmed().toLongLong(); };
    for (int gi = 0; gi < kAreaGrids; ++gi) {
        const FlexGrid &g = fgListTbl(gi);
        for (int r = 1; r < g.Rows(); ++r)
            if (num(g.TextMatrix(r, ColAreaNo)) == num(areaNo) && num(g.TextMatrix(r, ColTblNo)) == num(tblNo))
                return {gi, r};
    }
    return {-1, -1};
}

void FmRV::refreshKeepingSelection()
{
    // Tables are kept by their number within their area: the rows may move when tables are
    // added or removed meanwhile.
    struct Kept { int grid; QString tblNo; };
    QList<Kept> selected;
    std::array<int, kAreaGrids> top{};
    for (int i = 0; i < kAreaGrids; ++i) {
        FlexGrid &g = fgListTbl(i);
        top[static_cast<size_t>(i)] = g.Rows() > 1 ? g.TopRow() : 1;
        for (int r : g.SelectedRows())
            if (r >= 1)
                selected.append({i, g.TextMatrix(r, ColTblNo)});
    }
    const auto tblAt = [&](int gi, int r) {
        if (gi < 0 || gi >= kAreaGrids)
            return QString();
        const FlexGrid &g = fgListTbl(gi);
        return r >= 1 && r < g.Rows() ? g.TextMatrix(r, ColTblNo) : QString();
    };
    const int currentGrid = m_currentArea;
    const QString currentTbl = currentGrid >= 0 ? tblAt(currentGrid, fgListTbl(currentGrid).Row()) : QString();
    const int lastGrid = m_lastClickGrid;
    const QString lastTbl = tblAt(m_lastClickGrid, m_lastClickRow);

    QryData();

    const auto rowOf = [&](int gi, const QString &tblNo) {
        const FlexGrid &g = fgListTbl(gi);
        for (int r = 1; r < g.Rows(); ++r)
            if (g.TextMatrix(r, ColTblNo) == tblNo)
                return r;
        return -1;
    };
    for (int i = 0; i < kAreaGrids; ++i) {
        FlexGrid &g = fgListTbl(i);
        const int t = top[static_cast<size_t>(i)];
        if (t > 1 && t < g.Rows())
            g.setTopRow(t);
    }
    if (!currentTbl.isEmpty()) {
        const int r = rowOf(currentGrid, currentTbl);
        if (r > 0) {
            fgListTbl(currentGrid).setRow(r);
            m_currentArea = currentGrid;
        }
    }
    // After the current row: in list-box mode moving the current row leaves the selection alone,
    // but the selection is the operator's and is put back last.
    for (const Kept &k : selected) {
        const int r = rowOf(k.grid, k.tblNo);
        if (r > 0)
            fgListTbl(k.grid).setSelectedRow(r, true);
    }
    if (!lastTbl.isEmpty()) {
        const int r = rowOf(lastGrid, lastTbl);
        m_lastClickRow = r;
        m_lastClickGrid = r > 0 ? lastGrid : -1;
    }
}

QString FmRV::quietKey() const
{
    auto &cn = data::gCN();
    if (!cn.dialect().isSQLite() || !cn.isOpen() || cn.isLost())
        return {};
    try {
        QStringList key{cn.Open(QStringLiteral("PRAGMA data_version")).value(0),
                        cn.Open(QStringLiteral("Select total_changes()")).value(0), boardDate(), boardTerm(),
                        isHoliday() ? QStringLiteral("H") : QString()};
        for (const char *st : {"1", "2", "3", "4", "5", "7"})
            key << statusColor(QLatin1String(st)).name();
        for (int i = 0; i < m_fgArea->Rows(); ++i)
            key << m_fgArea->TextMatrix(i, 0) << m_fgArea->TextMatrix(i, 1);
        return key.join(QLatin1Char('|'));
    } catch (const std::exception &) {
        return {};
    }
}

void FmRV::changeHeard(const QString &what)
{
    // "TblBook|date|period" for a booking row, "TblBook" or "TblInfo" for a whole table.
    const QStringList parts = what.split(QLatin1Char('|'));
    if (parts.size() >= 3 && parts.at(0) == QLatin1String("TblBook")
        && (parts.at(1) != boardDate() || parts.at(2) != boardTerm())) {
        emit bookingsChanged();   // the booking list may show that date or period
        return;
    }
    requestRefresh();
}

} // namespace rv::board

namespace rv::board {

QString BookingChangedText(bool gone)
{
    return gone ? QStringLiteral("此訂位已被其他工作站取消或移走") : QStringLiteral("此訂位已被其他工作站修改");
}

QString TablesTakenText(const QStringList &names)
{
    return QStringLiteral("此桌已被其他工作站訂位(") + names.join(QLatin1Char(',')) + QLatin1Char(')');
}

namespace {
// Who holds each table of the board, by table name.
QHash<QString, QString> holdersByName(const FmRV &form)
{
    QHash<QString, QString> out;
    for (int gi = 0; gi < FmRV::kAreaGrids; ++gi) {
        const FlexGrid &g = form.fgListTbl(gi);
        for (int r = 1; r < g.Rows(); ++r)
            out.insert(g.TextMatrix(r, FmRV::ColTblName).trimmed().toUpper(), g.TextMatrix(r, FmRV::ColBookNo));
    }
    return out;
}
} // namespace

std::function<void()> BookingChangedNotice(const FmRV &form, const QString &bookNo,
                                           std::function<void(const QString &)> notice)
{
    return [&form, bookNo, painted = form.paintedBooking(bookNo), notice = std::move(notice)] {
        const QString now = form.paintedBooking(bookNo);
        if (now != painted)
            notice(BookingChangedText(now.isEmpty()));
    };
}

std::function<void()> TablesTakenNotice(const FmRV &form, const QList<booking::TableRef> &tables, const QString &own,
                                        std::function<void(const QString &)> notice)
{
    const auto holder = [&form](const booking::TableRef &t) {
        const auto [gi, r] = form.tableRow(t.areaNo, t.tblNo);
        return gi < 0 ? QString() : form.fgListTbl(gi).TextMatrix(r, FmRV::ColBookNo);
    };
    QStringList before;
    for (const booking::TableRef &t : tables)
        before << holder(t);
    return [tables, own, before, holder, notice = std::move(notice)] {
        QStringList taken;
        for (qsizetype i = 0; i < tables.size(); ++i) {
            const QString now = holder(tables.at(i));
            if (!now.isEmpty() && now != own && now != before.at(i))
                taken << tables.at(i).tblName;
        }
        if (!taken.isEmpty())
            notice(TablesTakenText(taken));
    };
}

std::function<void()> ChangeTablesNotice(const FmRV &form, const QString &bookNo, IFmChangeTbl &dialog)
{
    auto booking = BookingChangedNotice(form, bookNo, [&dialog](const QString &t) { dialog.setNotice(t); });
    return [&form, &dialog, bookNo, booking = std::move(booking), before = holdersByName(form),
            painted = form.paintedBooking(bookNo)] {
        if (form.paintedBooking(bookNo) != painted) {
            booking();
            return;
        }
        // A table typed into the dialog that another booking took after it opened.
        const auto now = holdersByName(form);
        QStringList taken;
        for (const QString &name : dialog.typedTables()) {
            const QString holder = now.value(name);
            if (!holder.isEmpty() && holder != bookNo && holder != before.value(name))
                taken << name;
        }
        if (!taken.isEmpty())
            dialog.setNotice(TablesTakenText(taken));
    };
}

} // namespace rv::board
