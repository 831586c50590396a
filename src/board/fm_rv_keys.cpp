// The board by keyboard: the arrows move the current table across the four area grids, Enter
// books a free table or edits a booked one, Space adds a table to (or takes it from) the tables a
// booking will take, and each command button answers its function key. Alt+Z ends the program,
// asking first when a dialog or an edit of the list tab would be lost with it.
#include "board/fm_rv.h"
#include "app/dialog_registry.h"
#include "app/shared_values.h"
#include "booking/list_tab.h"
#include "data/grid.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QShortcut>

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
    struct Key { const char *button; Qt::Key key; };
    // F3 (with Ctrl+F) is the booking search's, as in most programs; the buttons go round it.
    static const Key keys[] = {{"cmdBook", Qt::Key_F2},     {"cmdCancelBook", Qt::Key_F4}, {"cmdChangeTbl", Qt::Key_F5},
                               {"cmdQry", Qt::Key_F6},      {"cmdUpdate", Qt::Key_F7},     {"cmdAsignTbl", Qt::Key_F8},
                               {"cmdPrintA", Qt::Key_F9},   {"cmdPrintList", Qt::Key_F10}, {"cmdToPOS01", Qt::Key_F11}};
    for (const Key &k : keys) {
        QPushButton *b = m_buttons.value(QLatin1String(k.button));
        if (!b)
            continue;
        const QKeySequence seq(k.key);
        b->setText(seq.toString(QKeySequence::NativeText) + b->text());
        b->setToolTip(seq.toString(QKeySequence::NativeText));
        // The board tab's own keys: the list tab and the settings tab keep theirs.
        auto *shortcut = new QShortcut(seq, m_board);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, b, [b] {
            if (b->isEnabled() && b->isVisible())
                b->click();
        });
    }
    new ExitKey(this);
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
    default:
        return false;
    }
}

void FmRV::markToCurrent()
{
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

void FmRV::moveToTable(int gi, int row)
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
    if (!grid.hasFocus())
        grid.setFocus(Qt::OtherFocusReason);
    // The status line names the booking of the table, as a click does.
    m_lastClickGrid = -1;
    fgListTbl_Click(gi);
}

} // namespace rv::board
