// The grid's selection and redraw, in-cell editing, drag and drop, export, events and internal helpers.
#include "widgets/grid.h"

#include "widgets/grid_detail.h"
#include "app/error_trail.h"
#include "platform/codepage.h"

#include <QApplication>
#include <algorithm>
#include <array>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QHash>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSet>
#include <QSortFilterProxyModel>
#include <QStyledItemDelegate>
#include <QToolTip>

namespace rv::data {

using namespace grid_detail;

// ---- selection ---------------------------------------------------------------------------------

void FlexGrid::setSelectionMode(Selection mode)
{
    // The grid's enum hides the base's setter of the same name, hence the qualified calls below.
    // Each mode sets two Qt properties together: what one click takes (a cell or a whole row) and
    // how many may be taken.
    m_selection = mode;
    switch (mode) {
    case Selection::Free:
        setSelectionBehavior(SelectItems);
        QAbstractItemView::setSelectionMode(ExtendedSelection);
        break;
    case Selection::ByRow:
        setSelectionBehavior(SelectRows);
        QAbstractItemView::setSelectionMode(SingleSelection);
        break;
    case Selection::ListBox:
        setSelectionBehavior(SelectRows);
        QAbstractItemView::setSelectionMode(MultiSelection);
        break;
    }
}

// Column 0 speaks for the whole row. In the two row modes all its cells are selected together; in
// Free mode a row whose selected cells start at column 1 does not count. Head rows give false, but
// an index outside the grid still raises.
bool FlexGrid::SelectedRow(int row) const
{
    checkRow(row);
    if (row < m_fixedRows || columnCount() == 0)
        return false;
    return selectionModel()->isSelected(model()->index(row, 0));
}

void FlexGrid::setSelectedRow(int row, bool selected)
{
    checkRow(row);
    if (row < m_fixedRows || columnCount() == 0)
        return;
    // Goes to the selection model directly: no clear flag is passed, so the other rows keep their
    // state, and the current row does not move. The Rows flag widens the one index to the full
    // row.
    selectionModel()->select(model()->index(row, 0),
                             (selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect)
                                 | QItemSelectionModel::Rows);
}

QList<int> FlexGrid::SelectedRows() const
{
    QList<int> rows;
    // Starting after the head rows keeps the result to data rows, and counting upwards gives the
    // ascending order callers rely on.
    for (int r = m_fixedRows; r < rowCount(); ++r)
        if (columnCount() > 0 && selectionModel()->isSelected(model()->index(r, 0)))
            rows.append(r);
    return rows;
}

// ---- drawing -----------------------------------------------------------------------------------

void FlexGrid::setRedraw(bool on)
{
    // A plain flag, not a counter: the first setRedraw(true) ends the pause however many
    // setRedraw(false) calls came before it.
    m_redraw = on;
    setUpdatesEnabled(on);
    m_head->setUpdatesEnabled(on);
    if (on) {
        // The head rows are laid out again only when the rows or the head changed meanwhile.
        if (m_syncedShape != syncShape())
            syncFixedRows();
        viewport()->update();
    }
}

// ---- editing -----------------------------------------------------------------------------------

void FlexGrid::setEditable(bool on)
{
    // Only keys start an edit by themselves, not a click or a double click. m_editable is kept as
    // well because EditCell() passes a trigger that edit() accepts whatever the trigger settings
    // are.
    m_editable = on;
    QTableWidget::setEditTriggers(on ? (AnyKeyPressed | EditKeyPressed) : NoEditTriggers);
}

QString FlexGrid::EditText() const { return m_editor ? m_editor->text() : QString(); }

void FlexGrid::setEditText(const QString &text)
{
    if (m_editor)
        m_editor->setText(text);
}

// With no data row current (Row() is -1 or a head row) this returns quietly instead of raising an
// error. A current cell in a fixed column gets past this test and is refused in edit().
void FlexGrid::EditCell()
{
    if (m_row < m_fixedRows || m_row >= rowCount() || m_col < 0 || m_col >= columnCount())
        return;
    edit(model()->index(m_row, m_col), AllEditTriggers, nullptr);
}

// Qt calls this for many reasons that start no edit, so the cases are sorted first and BeforeEdit
// is asked only for a data cell in an editable grid, under a trigger that applies. Returning false
// leaves the cell as it was.
bool FlexGrid::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    if (state() == EditingState || !index.isValid())
        return QTableWidget::edit(index, trigger, event);
    const bool wanted = trigger == AllEditTriggers || (editTriggers() & trigger);
    // With the key triggers of setEditable(true), a mouse click ends here: the base turns it down
    // itself and the form is not bothered with a BeforeEdit.
    if (!wanted)
        return QTableWidget::edit(index, trigger, event);
    if (!m_editable || isFixedCell(index.row(), index.column()))
        return false;
    bool cancel = false;
    emit BeforeEdit(index.row(), index.column(), cancel);
    if (cancel)
        return false;
    // Noted before the base call, which opens the editor. ValidateEdit and AfterEdit later name
    // the cell from these two fields, not from the cursor, which may have moved by then.
    m_editRow = index.row();
    m_editCol = index.column();
    m_committed = false;
    const bool started = QTableWidget::edit(index, trigger, event);
    if (!started) {
        m_editor = nullptr;
        m_editRow = m_editCol = -1;
    }
    return started;
}

void FlexGrid::commitData(QWidget *editor)
{
    if (editor && editor == m_editor) {
        // ValidateEdit comes before the text is stored, so a handler can compare EditText() with
        // the old TextMatrix(). On a cancel nothing is written, and m_refuseClose tells the
        // closeEditor() call that follows to keep the editor open.
        bool cancel = false;
        emit ValidateEdit(m_editRow, m_editCol, cancel);
        if (cancel) {
            m_refuseClose = true;
            return;
        }
        // closeEditor() also runs when an edit is given up; this flag is how it knows that a text
        // was accepted and AfterEdit is due.
        m_committed = true;
    }
    QTableWidget::commitData(editor);
}

void FlexGrid::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    if (m_refuseClose) {
        // A refusal holds for one close only. Escape arrives with the RevertModelCache hint and
        // closes the editor even after a refused text; without that exception the user could not
        // leave a cell whose text is never accepted.
        m_refuseClose = false;
        if (editor && hint != QAbstractItemDelegate::RevertModelCache) {
            editor->setFocus();
            return;
        }
    }
    // The cell is copied and the fields are cleared before the base call, because a hint such as
    // EditNextItem makes the base start the next edit inside it, which fills the same fields
    // again. Clearing them afterwards would wipe out that new edit.
    const bool committed = editor == m_editor && m_committed;
    const int r = m_editRow, c = m_editCol;
    if (editor == m_editor) {
        m_editor = nullptr;
        m_editRow = m_editCol = -1;
        m_committed = false;
    }
    QTableWidget::closeEditor(editor, hint);
    // Last of all, so the text is already in the cell when the handler runs. An edit of row 5,
    // column 2 gives BeforeEdit(5,2), ValidateEdit(5,2), then AfterEdit(5,2).
    if (committed)
        emit AfterEdit(r, c);
}

// ---- drag and drop -----------------------------------------------------------------------------

QMimeData *FlexGrid::dragData(int row) const
{
    auto *data = new QMimeData;
    // The payload is "address:row" in decimal, such as "4096:7" for row 7. The address means
    // something only inside this process, which is why decodeDrag() looks it up before using it.
    data->setData(QLatin1String(kDragMime),
                  QByteArray::number(reinterpret_cast<quintptr>(this)) + ':' + QByteArray::number(row));
    return data;
}

void FlexGrid::OLEDrag()
{
    // The signal goes first and m_row is read again below, so a handler that moves the cursor also
    // changes which row is dragged. exec() returns only when the drag is over.
    emit OLEStartDrag(m_row);
    auto *drag = new QDrag(this);
    drag->setMimeData(dragData(m_row));
    drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
}

void FlexGrid::setOLEDropMode(bool on)
{
    m_dropMode = on;
    setAcceptDrops(on);
    // Drag events of a scroll area arrive at its viewport, so the viewport needs the flag too.
    viewport()->setAcceptDrops(on);
}

// Gives true only for a payload of two numbers whose address belongs to a living grid. On false,
// source is untouched but sourceRow may already have been written, so callers must look at
// neither.
bool FlexGrid::decodeDrag(const QMimeData *data, FlexGrid *&source, int &sourceRow) const
{
    if (!m_dropMode || !data || !data->hasFormat(QLatin1String(kDragMime)))
        return false;
    const QList<QByteArray> parts = data->data(QLatin1String(kDragMime)).split(':');
    if (parts.size() != 2)
        return false;
    bool ok1 = false, ok2 = false;
    const auto addr = static_cast<quintptr>(parts.at(0).toULongLong(&ok1));
    sourceRow = parts.at(1).toInt(&ok2);
    // The number is compared with known grids and never turned into a pointer itself. A source
    // grid destroyed during the drag is no longer found, and the drop is refused.
    for (const FlexGrid *g : std::as_const(liveGrids())) {
        if (reinterpret_cast<quintptr>(g) == addr) {
            source = const_cast<FlexGrid *>(g);
            return ok1 && ok2;
        }
    }
    return false;
}

void FlexGrid::dragEnterEvent(QDragEnterEvent *event)
{
    FlexGrid *src = nullptr;
    int srcRow = -1;
    if (decodeDrag(event->mimeData(), src, srcRow))
        event->acceptProposedAction();
    else
        event->ignore();
}

void FlexGrid::dragMoveEvent(QDragMoveEvent *event)
{
    FlexGrid *src = nullptr;
    int srcRow = -1;
    if (!decodeDrag(event->mimeData(), src, srcRow)) {
        event->ignore();
        return;
    }
    // Must come before the signal, which passes m_mouseRow. With no handler connected accept stays
    // true, and every row takes the drop.
    trackMouse(event->position().toPoint(), false);
    bool accept = true;
    emit OLEDragOver(src, srcRow, m_mouseRow, accept);
    if (accept)
        event->acceptProposedAction();
    else
        event->ignore();
}

void FlexGrid::dropEvent(QDropEvent *event)
{
    FlexGrid *src = nullptr;
    int srcRow = -1;
    if (!decodeDrag(event->mimeData(), src, srcRow)) {
        event->ignore();
        return;
    }
    trackMouse(event->position().toPoint(), false);
    // Accepted before the handler runs, so a drop can only be refused earlier, in OLEDragOver. The
    // base is not called: Qt moves no cells, and what a drop does is left to the OLEDragDrop
    // handler.
    event->acceptProposedAction();
    emit OLEDragDrop(src, srcRow, m_mouseRow, m_mouseCol);
}

// ---- tool tip and export -----------------------------------------------------------------------

void FlexGrid::setToolTipText(const QString &text)
{
    m_toolTip = text;
    // Takes down a tip already on screen; a new text shows at the next tool tip event.
    if (text.isEmpty() && QToolTip::isVisible())
        QToolTip::hideText();
}

void FlexGrid::SaveCSV(const QString &path) const
{
    QString out;
    for (int r = 0; r < rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < columnCount(); ++c) {
            QString t = TextMatrix(r, c);
            // Quotes inside are doubled and the whole is wrapped: a,"b" becomes "a,""b""". Other
            // texts are written bare.
            if (t.contains(QLatin1Char(',')) || t.contains(QLatin1Char('"')) || t.contains(QLatin1Char('\n'))
                || t.contains(QLatin1Char('\r')))
                t = QLatin1Char('"') + t.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
            cells.append(t);
        }
        out += cells.join(QLatin1Char(',')) + QLatin1String("\r\n");
    }
    QFile f(path);
    const QByteArray bytes = platform::CodePage::fromUnicode(out);
    // An existing file is replaced. A short write counts as a failure just like a failed open.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        throw app::RvError(75, QStringLiteral("Path/File access error: ") + path);
}

// ---- units -------------------------------------------------------------------------------------

int FlexGrid::twipsToPxX(int twips) const { return qRound(twips * logicalDpiX() / 1440.0); }
// At 96 DPI a pixel is 15 twips, so 300 twips give 20 pixels.
int FlexGrid::twipsToPxY(int twips) const { return qRound(twips * logicalDpiY() / 1440.0); }
// Rounding makes the way there and back inexact: at 96 DPI 100 twips become 7 pixels, and those
// come back as 105 twips.
int FlexGrid::pxToTwipsX(int px) const { return qRound(px * 1440.0 / logicalDpiX()); }
int FlexGrid::pxToTwipsY(int px) const { return qRound(px * 1440.0 / logicalDpiY()); }

QTableView *FlexGrid::headView() const { return m_head; }

// ---- events ------------------------------------------------------------------------------------

void FlexGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableWidget::currentChanged(current, previous);
    // m_syncing marks moves the grid makes itself. An invalid index is ignored too: m_row may
    // stand on a head row, for which Qt has no current index, and must not be lost.
    if (m_syncing || !current.isValid())
        return;
    m_row = current.row();
    m_col = current.column();
    emit RowColChange();
}

void FlexGrid::updateGeometries()
{
    // The base clamps the scroll position to its own range; a page that starts past it survives.
    const int keep = verticalScrollBar()->value();
    QTableWidget::updateGeometries();
    if (!m_head)
        return;
    // A list that fits the view (maximum 0) is not stretched. Otherwise the range grows to the top
    // of the last row: 1000 pixels of 20-pixel rows in a 400-pixel view scroll to 600 by default,
    // and to 980 here.
    if (m_scrollPastEnd && verticalScrollBar()->maximum() > 0 && rowCount() > m_fixedRows) {
        const int last = verticalHeader()->sectionPosition(rowCount() - 1);
        if (last > verticalScrollBar()->maximum())
            verticalScrollBar()->setRange(0, last);
        if (keep <= verticalScrollBar()->maximum())
            verticalScrollBar()->setValue(keep);
    }
    // One step is one row of minimum height; the floor of 1 covers a minimum height of 0. The head
    // view is then laid exactly over the horizontal header's place.
    verticalScrollBar()->setSingleStep(std::max(1, twipsToPxY(m_rowHeightMin)));
    m_head->setGeometry(horizontalHeader()->geometry());
}

void FlexGrid::setMarkedRow(int row)
{
    if (row == m_markedRow)
        return;
    // The row is not checked here: paintEvent() skips a mark that is on no visible data row, so a
    // mark may outlast a cut of the grid.
    m_markedRow = row;
    viewport()->update();
}

void FlexGrid::paintEvent(QPaintEvent *event)
{
    // The cells come first, so the frame lies on top of them.
    QTableWidget::paintEvent(event);
    if (m_markedRow < m_fixedRows || m_markedRow >= rowCount() || isRowHidden(m_markedRow))
        return;
    QRect band;
    // Joins the rectangles of the visible columns; the band stays empty when all of them are
    // hidden.
    for (int c = 0; c < columnCount(); ++c)
        if (!isColumnHidden(c))
            band |= visualRect(model()->index(m_markedRow, c));
    if (band.isEmpty())
        return;
    // Dark on the row's edge (half over the neighbouring rows' borders, so it takes little of
    // the row's own room), a white line inside: seen on every status colour and on the selection.
    QPainter p(viewport());
    p.setBrush(Qt::NoBrush);
    // drawRect() covers one pixel more than the rectangle's width and height, so a band of 100 by
    // 20 is drawn as 99 by 19. The 4-pixel pen lies half inside the edge, and the white line is
    // set in by 2 to meet it.
    const QRect edge = band.adjusted(0, 0, -1, -1);
    p.setPen(QPen(QColor(0x10, 0x10, 0x60), 4, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.drawRect(edge);
    p.setPen(QPen(Qt::white, 1));
    p.drawRect(edge.adjusted(2, 2, -2, -2));
}

bool FlexGrid::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *he = static_cast<QHelpEvent *>(event);
        if (m_toolTip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(he->globalPos(), m_toolTip, viewport());
        // Handled here in all cases, so the tool tips of single cells do not appear: the grid has
        // one text for its whole area.
        return true;
    }
    return QTableWidget::viewportEvent(event);
}

bool FlexGrid::eventFilter(QObject *watched, QEvent *event)
{
    // The head rows are a separate view, so their mouse events are turned into the grid's own
    // signals here. Returning true keeps them from the head view, which would otherwise select
    // cells. Positions are in the head viewport's coordinates.
    if (m_head && watched == m_head->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto *me = static_cast<QMouseEvent *>(event);
            trackMouse(me->position().toPoint(), true);
            if (me->button() == Qt::LeftButton)
                m_pressInGrid = true;
            emit MouseDown(me->button(), me->modifiers(), me->position().toPoint());
            return true;
        }
        case QEvent::MouseButtonRelease: {
            auto *me = static_cast<QMouseEvent *>(event);
            trackMouse(me->position().toPoint(), true);
            emit MouseUp(me->button(), me->modifiers(), me->position().toPoint());
            if (me->button() == Qt::LeftButton && m_pressInGrid) {
                m_pressInGrid = false;
                emit Click();
            }
            return true;
        }
        // A double click in the head gives Click once and then DblClick: the first release cleared
        // m_pressInGrid and this event does not set it, so the second release sends only MouseUp.
        case QEvent::MouseButtonDblClick: {
            auto *me = static_cast<QMouseEvent *>(event);
            trackMouse(me->position().toPoint(), true);
            emit DblClick();
            return true;
        }
        case QEvent::MouseMove: {
            auto *me = static_cast<QMouseEvent *>(event);
            trackMouse(me->position().toPoint(), true);
            emit MouseMove(me->buttons(), me->modifiers(), me->position().toPoint());
            return true;
        }
        case QEvent::ToolTip: {
            auto *he = static_cast<QHelpEvent *>(event);
            if (m_toolTip.isEmpty())
                QToolTip::hideText();
            else
                QToolTip::showText(he->globalPos(), m_toolTip, m_head->viewport());
            return true;
        }
        default:
            break;
        }
    }
    return QTableWidget::eventFilter(watched, event);
}

void FlexGrid::keyPressEvent(QKeyEvent *event)
{
    int key = event->key();
    // Order: KeyDown, then KeyPress for keys that carry text (arrow keys carry none), then the
    // base, which moves the cursor or starts an edit. Only 0 has an effect; with any other value
    // the base still gets the original event.
    emit KeyDown(key, event->modifiers());
    if (key == 0) {
        event->accept();
        return;
    }
    if (!event->text().isEmpty()) {
        int ascii = event->text().at(0).unicode();
        emit KeyPress(ascii);
        if (ascii == 0) {
            event->accept();
            return;
        }
    }
    QTableWidget::keyPressEvent(event);
}

void FlexGrid::mousePressEvent(QMouseEvent *event)
{
    setMarkedRow(-1);
    // Tracked before the signal, so MouseRow() and MouseCol() are right in the handler. Row()
    // still holds the old row in MouseDown, since the base moves the cursor only afterwards; Click
    // comes after that move.
    trackMouse(event->position().toPoint(), false);
    emit MouseDown(event->button(), event->modifiers(), event->position().toPoint());
    // The right button drags rows between grids; it must not change the cursor or the selection.
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    if (event->button() == Qt::LeftButton)
        m_pressInGrid = true;
    QTableWidget::mousePressEvent(event);
}

void FlexGrid::mouseReleaseEvent(QMouseEvent *event)
{
    trackMouse(event->position().toPoint(), false);
    // The base never saw the right button's press, so its release is kept from it as well.
    if (event->button() != Qt::RightButton)
        QTableWidget::mouseReleaseEvent(event);
    emit MouseUp(event->button(), event->modifiers(), event->position().toPoint());
    if (event->button() == Qt::LeftButton && m_pressInGrid) {
        m_pressInGrid = false;
        emit Click();
    }
}

void FlexGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    trackMouse(event->position().toPoint(), false);
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    QTableWidget::mouseDoubleClickEvent(event);
    emit DblClick();
}

void FlexGrid::mouseMoveEvent(QMouseEvent *event)
{
    trackMouse(event->position().toPoint(), false);
    emit MouseMove(event->buttons(), event->modifiers(), event->position().toPoint());
    // With the right button held the base must not see the move, or it could change the selection
    // during a row drag.
    if (!(event->buttons() & Qt::RightButton))
        QTableWidget::mouseMoveEvent(event);
}

void FlexGrid::focusInEvent(QFocusEvent *event)
{
    // Taking the focus must not make a row current by itself: "no row chosen" stays visible to
    // the forms that refuse to go on without one.
    const bool hadCurrent = currentIndex().isValid();
    // With no current index the base picks one itself on focus. The flag keeps m_row and
    // RowColChange out of that, and the index is then taken back without touching the selection.
    m_syncing = true;
    QTableWidget::focusInEvent(event);
    if (!hadCurrent && currentIndex().isValid())
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    m_syncing = false;
}

// ---- helpers -----------------------------------------------------------------------------------

void FlexGrid::checkRow(int row) const
{
    // Head rows are valid here. outOfRange() does not return, so code after a check can rely on
    // the index.
    if (row < 0 || row >= rowCount())
        outOfRange("Row", row);
}

void FlexGrid::checkCol(int col) const
{
    if (col < 0 || col >= columnCount())
        outOfRange("Col", col);
}

void FlexGrid::checkRange(int row1, int col1, int row2, int col2) const
{
    // Checks the corners only, not that row1 <= row2 or col1 <= col2.
    checkRow(row1);
    checkRow(row2);
    checkCol(col1);
    checkCol(col2);
}

QTableWidgetItem *FlexGrid::cell(int row, int col)
{
    QTableWidgetItem *it = item(row, col);
    // A cell without an item is a normal empty cell, so one is made on first use; setItem() hands
    // it to the table, which deletes it. Row and column must be inside the grid.
    if (!it) {
        it = new QTableWidgetItem;
        setItem(row, col, it);
    }
    return it;
}

FlexGrid::ColumnInfo &FlexGrid::info(int col)
{
    // Grows the list up to col with default entries. The reference holds only until the list grows
    // again, and col must not be negative.
    while (m_cols.size() <= col)
        m_cols.append(ColumnInfo{});
    return m_cols[col];
}

const FlexGrid::ColumnInfo *FlexGrid::infoOf(int col) const
{
    // The reading counterpart of info(): adds nothing, and null means the column still has its
    // defaults.
    return col >= 0 && col < m_cols.size() ? &m_cols.at(col) : nullptr;
}

// Carries m_row and m_col over to Qt's current index without a RowColChange. A head row or -1
// becomes "no current index" while m_row keeps its value. The column is clamped for the index
// only; m_col stays as it is.
void FlexGrid::applyCurrent(bool selectRow)
{
    m_syncing = true;
    if (m_row >= m_fixedRows && m_row < rowCount() && columnCount() > 0) {
        const QModelIndex idx = model()->index(m_row, std::clamp(m_col, 0, columnCount() - 1));
        selectionModel()->setCurrentIndex(idx, selectRow ? QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows
                                                         : QItemSelectionModel::NoUpdate);
    } else {
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        if (selectRow)
            selectionModel()->clearSelection();
    }
    m_syncing = false;
}


std::array<int, 3> FlexGrid::syncShape() const
{
    return {rowCount(), m_fixedRows, headHeightPx()};
}

void FlexGrid::syncHeadColumns()
{
    if (!m_head)
        return;
    for (int c = 0; c < columnCount(); ++c) {
        // A hidden column has section size 0; the head then keeps its own width instead of taking
        // the 0.
        m_head->setColumnWidth(c, horizontalHeader()->sectionSize(c) > 0 ? horizontalHeader()->sectionSize(c)
                                                                          : m_head->columnWidth(c));
        m_head->setColumnHidden(c, isColumnHidden(c));
    }
}


void FlexGrid::trackMouse(const QPoint &pos, bool inHead)
{
    if (inHead) {
        // The head's row numbers are used as they are, since the head rows are the grid's first
        // rows. Outside any row or column both views give -1.
        m_mouseRow = m_head->rowAt(pos.y());
        m_mouseCol = m_head->columnAt(pos.x());
    } else {
        m_mouseRow = rowAt(pos.y());
        m_mouseCol = columnAt(pos.x());
    }
}

int FlexGrid::fitWidthPx(const QString &text) const
{
    // Measured in the grid's own font, not a cell's: a text 60 pixels wide needs 74.
    return fontMetrics().horizontalAdvance(text) + kCellPaddingPx;
}

} // namespace rv::data
