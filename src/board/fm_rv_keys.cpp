// The board by keyboard: the arrows move the current table across the four area grids, Enter
// books a free table or edits a booked one, Space adds a table to (or takes it from) the tables a
// command will take, and each command button answers its function key wherever the focus is on
// the board. Esc (on the board) and Alt+Left go back to where a search's jump left from, Alt+H
// shows the history of a booking, Ctrl+Tab and Ctrl+PgDn walk the tabs. Alt+Z ends the program,
// asking first when a dialog or an edit of the list tab would be lost with it.
#include "board/fm_rv.h"
#include "app/message.h"
#include "app/shared_values.h"
#include "app/error_trail.h"
#include "widgets/window_helpers.h"
#include "board/board_search.h"
#include "booking/history_window.h"
#include "booking/list_tab.h"
#include "booking/settings_tab.h"
#include "widgets/grid.h"
#include "widgets/status_panel.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>
#include <QTableWidget>

namespace rv::board {
using data::FlexGrid;

namespace {

// Watches every key of the program for Alt+Z, which must be heard inside a modal dialog too,
// where the board's own button cannot take it.
class ExitKey final : public QObject {
public:
    explicit ExitKey(FmRV *form) : QObject(form), m_form(form) { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        const auto type = event->type();
        if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != Qt::Key_Z
            || (key->modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::ShiftModifier)) != Qt::AltModifier)
            return false;
        // Taken here wherever the focus is, a dialog above the board included; the override is
        // claimed so that no mnemonic acts on it as well.
        if (!m_form->isVisible())
            return false;
        if (type == QEvent::KeyPress)
            m_form->cmdExit_Click();
        event->accept();
        return true;
    }

private:
    FmRV *m_form;
};

} // namespace

void FmRV::setUpKeys()
{
    struct Key { const char *button; QKeyCombination key; };
    // F3 (with Ctrl+F) is the booking search's, as in most programs; the buttons go round it.
    // The function keys are all taken (F1 stays help's): "拆桌" beside "併桌" takes Alt+S.
    static const Key keys[] = {{"cmdBook", Qt::Key_F2},     {"cmdCancelBook", Qt::Key_F4}, {"cmdChangeTbl", Qt::Key_F5},
                               {"cmdQry", Qt::Key_F6},      {"cmdUpdate", Qt::Key_F7},     {"cmdAsignTbl", Qt::Key_F8},
                               {"cmdPrintA", Qt::Key_F9},   {"cmdPrintList", Qt::Key_F10}, {"cmdToPOS01", Qt::Key_F11},
                               {"cmdJoinTbl", Qt::Key_F12}, {"cmdSplitTbl", Qt::ALT | Qt::Key_S},
                               {"cmdNoShow", Qt::ALT | Qt::Key_N}};
    for (const Key &k : keys) {
        QPushButton *b = m_buttons.value(QLatin1String(k.button));
        if (!b)
            continue;
        const QKeySequence seq(k.key);
        b->setText(seq.toString(QKeySequence::NativeText) + b->text());
        b->setToolTip(seq.toString(QKeySequence::NativeText));
        // A button needs room for its caption, not the style's wide default: the whole row then
        // fits a 1024-pixel touch screen, and each button stays a touch target.
        b->setMinimumWidth(std::max(app::TwipsToPixelsX(720), b->fontMetrics().horizontalAdvance(b->text()) + 16));
        // Heard wherever the focus is in the board's window (the header, the status strip); a
        // button of the board tab is hidden while another tab shows, so the list tab and the
        // settings tab keep their own keys.
        auto *shortcut = new QShortcut(seq, this);
        shortcut->setContext(Qt::WindowShortcut);
        const bool book = k.key == QKeyCombination(Qt::Key_F2);
        connect(shortcut, &QShortcut::activated, b, [this, b, book] {
            if (!b->isEnabled() || !b->isVisible())
                return;
            // The keys act on the table the host sees marked.
            m_keysLive = true;
            markToCurrent();
            int g = -1, row = -1;
            // Booking by key takes the marked free table when no table was chosen with Space.
            if (book && selectedTables().isEmpty() && currentTable(g, row)
                && fgListTbl(g).TextMatrix(row, ColBookNo).isEmpty())
                fgListTbl(g).setSelectedRow(row, true);
            b->click();
        });
    }
    const auto onKey = [this](const QKeySequence &seq, auto slot) {
        auto *shortcut = new QShortcut(seq, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, slot);
    };
    onKey(QKeySequence(Qt::ALT | Qt::Key_Left), [this] { goBack(); });
    onKey(QKeySequence(Qt::ALT | Qt::Key_H), [this] { showHistory(); });
    onKey(QKeySequence(Qt::CTRL | Qt::Key_Tab), [this] { switchTab(1); });
    onKey(QKeySequence(Qt::CTRL | Qt::Key_PageDown), [this] { switchTab(1); });
    onKey(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), [this] { switchTab(-1); });
    onKey(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), [this] { switchTab(-1); });
    onKey(QKeySequence(Qt::CTRL | Qt::Key_PageUp), [this] { switchTab(-1); });
    new ExitKey(this);
}

void FmRV::switchTab(int step)
{
    const int n = m_tabPage->count();
    int i = m_tabPage->currentIndex();
    for (int tries = 0; tries < n; ++tries) {
        i = (i + step + n) % n;
        if (m_tabPage->isTabVisible(i) && m_tabPage->isTabEnabled(i))
            break;
    }
    m_tabPage->setCurrentIndex(i);
    focusPage();
}

void FmRV::focusPage()
{
    switch (m_tabPage->currentIndex()) {
    case 0:
        fgListTbl(std::clamp(m_keyGrid, 0, kAreaGrids - 1)).setFocus(Qt::OtherFocusReason);
        break;
    case 1:
        m_listTab->fgList().setFocus(Qt::OtherFocusReason);
        break;
    default:
        if (QWidget *page = m_tabPage->currentWidget()) {
            // The page's first control that takes the keys.
            QWidget *first = page;
            for (QWidget *w = page->nextInFocusChain(); w && w != page; w = w->nextInFocusChain())
                if (page->isAncestorOf(w) && w->isVisibleTo(page) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
                    first = w;
                    break;
                }
            first->setFocus(Qt::TabFocusReason);
        }
        break;
    }
}

void FmRV::showHistory(bool byKey)
{
    if (m_search->lstSearch().isVisible() && !m_search->results().hits.isEmpty()) {
        m_search->cmdHistory_Click();
        return;
    }
    if (m_tabPage->currentIndex() != 0)
        return;
    if (byKey) {
        m_keysLive = true;
        markToCurrent();
    }
    int g = -1, row = -1;
    if (!currentTable(g, row))
        return;
    const FlexGrid &grid = fgListTbl(g);
    const QString bookNo = grid.TextMatrix(row, ColBookNo);
    if (bookNo.isEmpty()) {
        data::DispElaMsg(*m_elaMsg, QStringLiteral("此桌為空桌"));
        return;
    }
    m_search->historyWindow().showBooking(bookNo, bookNo + QStringLiteral("  ") + grid.TextMatrix(row, ColName)
                                                      + QStringLiteral("  ") + m_txtDate->text() + QLatin1Char(' ')
                                                      + m_txtTerm->text());
}

void FmRV::cmdJoinTbl_Click()
{
    app::RunTrail(QStringLiteral("fmRV_cmdJoinTbl_Click"), [&] {
        if (!m_link->admit())
            return;
        markToCurrent();
        QList<QPair<int, int>> tables = selectedTables();
        int cg = -1, crow = -1;
        if (currentTable(cg, crow) && !tables.contains(qMakePair(cg, crow)))
            tables.append({cg, crow});
        QStringList bookings;
        QPair<int, int> target(-1, -1);
        QList<QPair<int, int>> free;
        for (const auto &t : std::as_const(tables)) {
            const QString bookNo = fgListTbl(t.first).TextMatrix(t.second, ColBookNo);
            if (bookNo.isEmpty()) {
                free.append(t);
            } else if (!bookings.contains(bookNo)) {
                bookings.append(bookNo);
                target = t;
            }
        }
        QString refusal;
        if (bookings.isEmpty())
            refusal = QStringLiteral("要選擇有人坐或有訂位的桌子");
        else if (bookings.size() > 1)
            refusal = QStringLiteral("只能併入一組訂位的桌子");
        else if (free.isEmpty())
            refusal = QStringLiteral("請先點選(或按空白鍵選擇)要併入的空桌");
        if (!refusal.isEmpty()) {
            app::frmMsg().SHOWMSG(refusal);
            return;
        }
        // Each table joins as if it were dragged onto the booking: the same checks, confirmation
        // and write. The board refreshes between them, and tables added or removed meanwhile move
        // the rows: each table is found again by its number before its turn.
        const QString bookNo = bookings.first();
        const auto tblNo = [&](const QPair<int, int> &t) { return fgListTbl(t.first).TextMatrix(t.second, ColTblNo); };
        const auto rowNow = [&](int gi, const QString &no) {
            const FlexGrid &g = fgListTbl(gi);
            for (int r = 1; r < g.Rows(); ++r)
                if (g.TextMatrix(r, ColTblNo) == no)
                    return r;
            return -1;
        };
        const QString targetNo = tblNo(target);
        QList<QPair<int, QString>> joining;
        for (const auto &t : std::as_const(free))
            joining.append({t.first, tblNo(t)});
        for (const auto &[gi, no] : std::as_const(joining)) {
            const int targetRow = rowNow(target.first, targetNo);
            const int row = rowNow(gi, no);
            if (targetRow < 0 || row < 0 || fgListTbl(target.first).TextMatrix(targetRow, ColBookNo) != bookNo)
                break;
            fgListTbl_OLEDragDrop(target.first, &fgListTbl(gi), row, targetRow);
        }
    });
}

bool FmRV::exitNeedsAsking() const
{
    return QApplication::activeModalWidget() != nullptr || m_listTab->fgList().isEditing();
}

void FmRV::cmdExit_Click()
{
    if (m_askingExit)
        return;
    if (exitNeedsAsking()) {
        m_askingExit = true;
        app::G().gvMsg = QStringLiteral("確定要結束嗎?");
        const int answer = app::frmSure().SHOWMSG(app::G().gvMsg, QStringLiteral("訊息視窗"), QStringLiteral("Y"),
                                                  nullptr, QStringLiteral("確定"), QStringLiteral("取消"));
        m_askingExit = false;
        if (answer == 0)
            return;
    }
    close();
}

bool FmRV::boardKey(int gi, QKeyEvent *event)
{
    if (event->modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::ShiftModifier | Qt::MetaModifier))
        return false;
    m_keysLive = true;
    FlexGrid &grid = fgListTbl(gi);
    int row = grid.Row();
    // A refresh puts the current row back on the head; the keys go on from the marked table.
    if (const int marked = grid.MarkedRow(); marked >= 1 && marked < grid.Rows() && marked != row) {
        grid.setRow(marked);
        row = marked;
    }
    const auto usable = [&](int j) { return !fgListTbl(j).isHidden() && fgListTbl(j).Rows() > 1; };
    switch (event->key()) {
    case Qt::Key_Up:
        moveToTable(gi, row <= 1 ? 1 : row - 1);
        return true;
    case Qt::Key_Down:
        moveToTable(gi, row < 1 ? 1 : row + 1);
        return true;
    case Qt::Key_Left:
    case Qt::Key_Right: {
        const int step = event->key() == Qt::Key_Left ? -1 : 1;
        int j = gi + step;
        while (j >= 0 && j < kAreaGrids && !usable(j))
            j += step;
        if (j < 0 || j >= kAreaGrids)
            j = gi;   // the edge of the board: the table stays
        moveToTable(j, row < 1 ? 1 : row);
        return true;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        if (row < 1 || row >= grid.Rows())
            return true;
        m_currentArea = gi;
        if (grid.TextMatrix(row, ColBookNo).isEmpty()) {
            grid.setSelectedRow(row, true);
            cmdBook_Click();
        } else {
            cmdUpdate_Click();
        }
        return true;
    }
    case Qt::Key_Space:
        if (row >= 1 && row < grid.Rows())
            grid.setSelectedRow(row, !grid.SelectedRows().contains(row));
        return true;
    case Qt::Key_Escape:
        goBack();
        return true;
    default:
        return false;
    }
}

void FmRV::markToCurrent()
{
    if (!m_keysLive)
        return;
    for (int i = 0; i < kAreaGrids; ++i) {
        FlexGrid &grid = fgListTbl(i);
        const int marked = grid.MarkedRow();
        if (marked < 1 || marked >= grid.Rows() || grid.isHidden())
            continue;
        grid.setRow(marked);
        m_currentArea = i;
        m_keyGrid = i;
        return;
    }
}

void FmRV::markKeyTable(int gi, int row)
{
    FlexGrid &grid = fgListTbl(gi);
    if (grid.Rows() <= 1)
        return;
    row = std::clamp(row, 1, grid.Rows() - 1);
    grid.setRow(row);
    grid.scrollTo(grid.model()->index(row, ColTblName));
    for (int j = 0; j < kAreaGrids; ++j)
        fgListTbl(j).setMarkedRow(j == gi ? row : -1);
    m_keyGrid = gi;
    m_currentArea = gi;
    m_keysLive = true;
}

void FmRV::moveToTable(int gi, int row)
{
    FlexGrid &grid = fgListTbl(gi);
    if (grid.Rows() <= 1)
        return;
    markKeyTable(gi, row);
    if (!grid.hasFocus())
        grid.setFocus(Qt::OtherFocusReason);
    // The status line names the booking of the table, as a click does.
    m_lastClickGrid = -1;
    fgListTbl_Click(gi);
}

} // namespace rv::board
