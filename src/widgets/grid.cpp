#include "widgets/grid.h"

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

namespace {

constexpr auto kDragMime = "application/x-rv-flexgrid-row";
constexpr int kDefaultRowTwips = 540;   // 36 px at 96 DPI: a row a finger can hit
constexpr int kCellPaddingPx = 14;

// Grids alive in this process; a drag names its source grid by address, checked against this set.
QSet<const FlexGrid *> &liveGrids()
{
    static QSet<const FlexGrid *> grids;
    return grids;
}

Qt::Alignment toQt(FlexGrid::Align a)
{
    switch (a) {
    case FlexGrid::Align::Centre: return Qt::AlignHCenter | Qt::AlignVCenter;
    case FlexGrid::Align::Right: return Qt::AlignRight | Qt::AlignVCenter;
    case FlexGrid::Align::Left: break;
    }
    return Qt::AlignLeft | Qt::AlignVCenter;
}

[[noreturn]] void outOfRange(const char *what, int index)
{
    throw app::RvError(381, QStringLiteral("Subscript out of range (%1 %2)").arg(QLatin1String(what)).arg(index));
}

} // namespace

// The head rows of the grid's own model: the view that keeps them on top shows only these.
class FixedRowsProxy final : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    void setFixed(int rows)
    {
        m_fixed = rows;
        invalidateFilter();
    }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &) const override { return sourceRow < m_fixed; }

private:
    int m_fixed = 1;
};

// Draws fixed cells in the head colour with the fixed alignment, data cells with the column's
// alignment, and hands the grid the line editor of an in-cell edit.
class FlexGridDelegate final : public QStyledItemDelegate {
public:
    explicit FlexGridDelegate(FlexGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        auto *e = new QLineEdit(parent);
        e->setFrame(false);
        e->setFont(m_grid->font());
        if (const auto *ci = m_grid->infoOf(index.column()))
            e->setAlignment(toQt(ci->align));
        m_grid->m_editor = e;
        return e;
    }

protected:
    void initStyleOption(QStyleOptionViewItem *opt, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(opt, index);
        const bool fixed = index.model() != m_grid->model() || m_grid->isFixedCell(index.row(), index.column());
        if (!index.data(Qt::TextAlignmentRole).isValid()) {
            const auto *ci = m_grid->infoOf(index.column());
            const FlexGrid::Align a = ci ? (fixed ? ci->fixedAlign : ci->align)
                                         : (fixed ? FlexGrid::Align::Centre : FlexGrid::Align::Left);
            opt->displayAlignment = toQt(a);
        }
        if (!fixed) {
            const auto *ci = m_grid->infoOf(index.column());
            opt->textElideMode = ci && ci->elided ? Qt::ElideRight : Qt::ElideNone;
        }
        if (fixed) {
            if (!index.data(Qt::BackgroundRole).isValid())
                opt->backgroundBrush = m_grid->palette().color(QPalette::Button);
            opt->state &= ~QStyle::State_Selected;
        }
    }

private:
    FlexGrid *m_grid;
};

FlexGrid::FlexGrid(QWidget *parent) : QTableWidget(parent)
{
    liveGrids().insert(this);
    setFont(QFont(QStringLiteral("Noto Sans CJK TC"), 12));
    m_rowHeightMin = kDefaultRowTwips;
    m_delegate = new FlexGridDelegate(this);
    setItemDelegate(m_delegate);
    setWordWrap(false);
    setTextElideMode(Qt::ElideNone);
    setVerticalScrollMode(ScrollPerPixel);
    setHorizontalScrollMode(ScrollPerPixel);
    QTableWidget::setEditTriggers(NoEditTriggers);
    setSelectionBehavior(SelectRows);
    QAbstractItemView::setSelectionMode(SingleSelection);
    setMouseTracking(true);
    verticalHeader()->hide();
    verticalHeader()->setMinimumSectionSize(4);
    verticalHeader()->setDefaultSectionSize(twipsToPxY(m_rowHeightMin));
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The horizontal header only reserves the room above the data rows; the head view covers it.
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setMinimumSectionSize(0);

    m_headModel = new FixedRowsProxy(this);
    m_headModel->setSourceModel(model());
    m_head = new QTableView(this);
    m_head->setObjectName(QStringLiteral("headRows"));
    m_head->setModel(m_headModel);
    m_head->setItemDelegate(new FlexGridDelegate(this));
    m_head->setFont(font());
    m_head->setFocusPolicy(Qt::NoFocus);
    m_head->setSelectionMode(NoSelection);
    m_head->setEditTriggers(NoEditTriggers);
    m_head->setFrameShape(QFrame::NoFrame);
    m_head->setWordWrap(false);
    m_head->setTextElideMode(Qt::ElideNone);
    m_head->setHorizontalScrollMode(ScrollPerPixel);
    m_head->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_head->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_head->horizontalHeader()->hide();
    m_head->horizontalHeader()->setMinimumSectionSize(0);
    m_head->verticalHeader()->hide();
    m_head->verticalHeader()->setMinimumSectionSize(4);
    m_head->verticalHeader()->setDefaultSectionSize(twipsToPxY(m_rowHeightMin));
    m_head->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_head->viewport()->setMouseTracking(true);
    m_head->viewport()->installEventFilter(this);

    connect(horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int col, int, int size) { m_head->setColumnWidth(col, size); });
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, m_head->horizontalScrollBar(), &QScrollBar::setValue);
    connect(horizontalScrollBar(), &QScrollBar::rangeChanged, this,
            [this](int, int) { m_head->horizontalScrollBar()->setValue(horizontalScrollBar()->value()); });
    connect(model(), &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &, int first, int) {
        if (first <= m_fixedRows)
            syncFixedRows();
    });
    connect(model(), &QAbstractItemModel::columnsInserted, this, [this] { syncHeadColumns(); });
    setRowCount(1);
    syncFixedRows();
}

FlexGrid::~FlexGrid() { liveGrids().remove(this); }

// ---- shape -------------------------------------------------------------------------------------

void FlexGrid::setRows(int rows)
{
    if (rows < 0)
        outOfRange("Rows", rows);
    if (rows == rowCount()) {
        applyCurrent(false);   // the same rows: the head and the hidden rows are as they were
        return;
    }
    m_syncing = true;
    setRowCount(rows);
    if (m_fixedRows > rows)
        m_fixedRows = rows;
    if (m_row >= rows)
        m_row = -1;
    m_syncing = false;
    syncFixedRows();
    applyCurrent(false);
}

void FlexGrid::reloadRows(int rows)
{
    if (rows < 0)
        outOfRange("Rows", rows);
    if (m_editor)
        setRows(std::min(m_fixedRows, rows));
    m_row = -1;
    applyCurrent(true);   // before the cut, or the view makes a row of what is left current
    setRows(rows);
    scrollToTop();
}

void FlexGrid::setCols(int cols)
{
    if (cols < 0)
        outOfRange("Cols", cols);
    setColumnCount(cols);
    while (m_cols.size() > cols)
        m_cols.removeLast();
    if (m_fixedCols > cols)
        m_fixedCols = cols;
    if (m_col >= cols)
        m_col = cols > 0 ? cols - 1 : 0;
    syncHeadColumns();
}

void FlexGrid::setFixedRows(int rows)
{
    if (rows < 0)
        outOfRange("FixedRows", rows);
    if (rows > rowCount())
        setRows(rows);
    m_fixedRows = rows;
    syncFixedRows();
}

void FlexGrid::setFixedCols(int cols)
{
    if (cols < 0)
        outOfRange("FixedCols", cols);
    if (cols > columnCount())
        setCols(cols);
    m_fixedCols = cols;
    viewport()->update();
}

void FlexGrid::setFormatString(const QString &format)
{
    m_format = format;
    if (format.isEmpty())
        return;
    const qsizetype semi = format.indexOf(QLatin1Char(';'));
    const QString colPart = semi < 0 ? format : format.left(semi);
    const QString rowPart = semi < 0 ? QString() : format.mid(semi + 1);
    if (semi != 0) {
        const QStringList entries = colPart.split(QLatin1Char('|'));
        setCols(static_cast<int>(entries.size()));
        if (rowCount() < 1)
            setRows(1);
        for (int c = 0; c < entries.size(); ++c) {
            QString s = entries.at(c);
            if (!s.isEmpty() && QStringLiteral("<^>").contains(s.at(0))) {
                const QChar a = s.at(0);
                setColAlignment(c, a == QLatin1Char('<') ? Align::Left : a == QLatin1Char('^') ? Align::Centre : Align::Right);
                s.remove(0, 1);
            }
            bool isWidth = !s.isEmpty();
            for (const QChar ch : std::as_const(s))
                isWidth = isWidth && ch.isDigit();
            if (isWidth) {
                setColWidth(c, s.toInt());
                setTextMatrix(0, c, QString());
            } else {
                setTextMatrix(0, c, s);
                if (!s.isEmpty())
                    setColumnWidth(c, fitWidthPx(s));
            }
        }
    }
    if (!rowPart.isEmpty()) {
        const QStringList heads = rowPart.split(QLatin1Char('|'));
        if (columnCount() < 1)
            setCols(1);
        if (rowCount() < heads.size() + 1)
            setRows(static_cast<int>(heads.size()) + 1);
        for (int i = 0; i < heads.size(); ++i)
            setTextMatrix(i + 1, 0, heads.at(i));
    }
}

int FlexGrid::ColWidth(int col) const
{
    checkCol(col);
    return pxToTwipsX(horizontalHeader()->sectionSize(col));
}

void FlexGrid::setColWidth(int col, int twips)
{
    checkCol(col);
    setColumnWidth(col, twips < 0 ? horizontalHeader()->defaultSectionSize() : twipsToPxX(twips));
}

bool FlexGrid::ColHidden(int col) const
{
    checkCol(col);
    return isColumnHidden(col);
}

void FlexGrid::setColHidden(int col, bool hidden)
{
    checkCol(col);
    setColumnHidden(col, hidden);
    m_head->setColumnHidden(col, hidden);
}

FlexGrid::Align FlexGrid::ColAlignment(int col) const
{
    checkCol(col);
    const auto *ci = infoOf(col);
    return ci ? ci->align : Align::Left;
}

void FlexGrid::setColAlignment(int col, Align align)
{
    checkCol(col);
    info(col).align = align;
    viewport()->update();
}

bool FlexGrid::ColElided(int col) const
{
    checkCol(col);
    const auto *ci = infoOf(col);
    return ci && ci->elided;
}

void FlexGrid::setColElided(int col, bool elided)
{
    checkCol(col);
    info(col).elided = elided;
    viewport()->update();
}

FlexGrid::Align FlexGrid::FixedAlignment(int col) const
{
    checkCol(col);
    const auto *ci = infoOf(col);
    return ci ? ci->fixedAlign : Align::Centre;
}

void FlexGrid::setFixedAlignment(int col, Align align)
{
    checkCol(col);
    info(col).fixedAlign = align;
    viewport()->update();
    m_head->viewport()->update();
}

FlexGrid::DataType FlexGrid::ColDataType(int col) const
{
    checkCol(col);
    const auto *ci = infoOf(col);
    return ci ? ci->type : DataType::String;
}

void FlexGrid::setColDataType(int col, DataType type)
{
    checkCol(col);
    info(col).type = type;
}

QString FlexGrid::ColFormat(int col) const
{
    checkCol(col);
    const auto *ci = infoOf(col);
    return ci ? ci->format : QString();
}

void FlexGrid::setColFormat(int col, const QString &format)
{
    checkCol(col);
    info(col).format = format;
}

void FlexGrid::AutoSize(int c1, int c2)
{
    if (c2 < 0)
        c2 = c1;
    checkCol(c1);
    checkCol(c2);
    // Shaping a text is the expensive part, and a column of hundreds of rows has one widest text:
    // each text is first estimated from the advances of its characters (the width it has when
    // shaping joins no two of them; kerning only takes a little off), and texts are measured whole
    // from the widest estimate down only while one could still be wider than the widest measured.
    // A text whose estimate is no wider than that cannot be: so of many texts of one estimate
    // (booking numbers, telephone numbers, names of one length) one is measured, not all. Texts
    // the sum cannot estimate (surrogate pairs, combining marks) are measured whole at once.
    const QFontMetrics fm = fontMetrics();
    const QFontMetricsF fmf(font(), this);
    QHash<char16_t, qreal> advance;
    std::array<qreal, 128> ascii;
    ascii.fill(-1);
    const auto estimate = [&](const QString &t) {
        qreal sum = 0;
        for (const QChar ch : t) {
            const char16_t u = ch.unicode();
            if (u < 128) {
                qreal &a = ascii[u];
                if (a < 0)
                    a = fmf.horizontalAdvance(ch);
                sum += a;
                continue;
            }
            if (ch.isSurrogate() || ch.isMark())
                return -1;
            auto it = advance.constFind(u);
            if (it == advance.constEnd())
                it = advance.insert(u, fmf.horizontalAdvance(ch));
            sum += *it;
        }
        return qRound(sum);
    };
    QList<QPair<int, const QTableWidgetItem *>> estimated;
    for (int c = c1; c <= c2; ++c) {
        int exact = 0;
        estimated.clear();
        estimated.reserve(rowCount());
        for (int r = 0; r < rowCount(); ++r) {
            const auto *it = item(r, c);
            if (!it)
                continue;
            const QString t = it->text();
            if (t.isEmpty())
                continue;
            const int e = estimate(t);
            if (e < 0) {
                exact = std::max(exact, fm.horizontalAdvance(t));
                continue;
            }
            estimated.append({e, it});
        }
        std::sort(estimated.begin(), estimated.end(),
                  [](const auto &a, const auto &b) { return a.first > b.first; });
        for (const auto &[e, it] : std::as_const(estimated)) {
            if (e <= exact)
                break;
            exact = std::max(exact, fm.horizontalAdvance(it->text()));
        }
        setColumnWidth(c, exact + kCellPaddingPx);
    }
}

int FlexGrid::RowHeight(int row) const
{
    checkRow(row);
    const int px = row < m_fixedRows ? m_head->rowHeight(row) : verticalHeader()->sectionSize(row);
    return pxToTwipsY(px);
}

void FlexGrid::setRowHeight(int row, int twips)
{
    checkRow(row);
    const int px = twipsToPxY(std::max(twips, 0));
    QTableWidget::setRowHeight(row, px);
    if (row < m_fixedRows) {
        m_head->setRowHeight(row, px);
        syncFixedRows();
    }
}

void FlexGrid::setRowHeightMin(int twips)
{
    m_rowHeightMin = std::max(twips, 60);
    const int px = twipsToPxY(m_rowHeightMin);
    verticalHeader()->setDefaultSectionSize(px);
    m_head->verticalHeader()->setDefaultSectionSize(px);
    for (int r = 0; r < rowCount(); ++r) {
        if (r >= m_fixedRows)
            QTableWidget::setRowHeight(r, px);
        else
            m_head->setRowHeight(r, px);
    }
    syncFixedRows();
}

// ---- cells -------------------------------------------------------------------------------------

QString FlexGrid::TextMatrix(int row, int col) const
{
    checkRow(row);
    checkCol(col);
    const auto *it = item(row, col);
    return it ? it->text() : QString();
}

void FlexGrid::setTextMatrix(int row, int col, const QString &text)
{
    checkRow(row);
    checkCol(col);
    if (m_editor && row == m_editRow && col == m_editCol)
        m_editor->setText(text);
    noteCellChange(row, row);
    cell(row, col)->setText(text);
}

void FlexGrid::setCellBackColor(int row1, int col1, int row2, int col2, const QColor &colour)
{
    checkRange(row1, col1, row2, col2);
    m_cellColours = true;
    const QVariant brush = colour.isValid() ? QVariant(QBrush(colour)) : QVariant();
    noteCellChange(std::min(row1, row2), std::max(row1, row2));
    for (int r = std::min(row1, row2); r <= std::max(row1, row2); ++r)
        for (int c = std::min(col1, col2); c <= std::max(col1, col2); ++c)
            cell(r, c)->setData(Qt::BackgroundRole, brush);
}

QColor FlexGrid::CellBackColor(int row, int col) const
{
    checkRow(row);
    checkCol(col);
    const auto *it = item(row, col);
    const QVariant v = it ? it->data(Qt::BackgroundRole) : QVariant();
    return v.isValid() ? v.value<QBrush>().color() : QColor();
}

void FlexGrid::setCellForeColor(int row1, int col1, int row2, int col2, const QColor &colour)
{
    checkRange(row1, col1, row2, col2);
    m_cellColours = true;
    const QVariant brush = colour.isValid() ? QVariant(QBrush(colour)) : QVariant();
    noteCellChange(std::min(row1, row2), std::max(row1, row2));
    for (int r = std::min(row1, row2); r <= std::max(row1, row2); ++r)
        for (int c = std::min(col1, col2); c <= std::max(col1, col2); ++c)
            cell(r, c)->setData(Qt::ForegroundRole, brush);
}

QColor FlexGrid::CellForeColor(int row, int col) const
{
    checkRow(row);
    checkCol(col);
    const auto *it = item(row, col);
    const QVariant v = it ? it->data(Qt::ForegroundRole) : QVariant();
    return v.isValid() ? v.value<QBrush>().color() : QColor();
}

void FlexGrid::setCellFontBold(int row1, int col1, int row2, int col2, bool bold)
{
    checkRange(row1, col1, row2, col2);
    noteCellChange(std::min(row1, row2), std::max(row1, row2));
    for (int r = std::min(row1, row2); r <= std::max(row1, row2); ++r)
        for (int c = std::min(col1, col2); c <= std::max(col1, col2); ++c) {
            QFont f = font();
            f.setBold(bold);
            cell(r, c)->setFont(f);
        }
}

void FlexGrid::setCellAlignment(int row1, int col1, int row2, int col2, Align align)
{
    checkRange(row1, col1, row2, col2);
    noteCellChange(std::min(row1, row2), std::max(row1, row2));
    for (int r = std::min(row1, row2); r <= std::max(row1, row2); ++r)
        for (int c = std::min(col1, col2); c <= std::max(col1, col2); ++c)
            cell(r, c)->setTextAlignment(toQt(align));
}

FlexGrid::CellBatch::CellBatch(FlexGrid &grid) : m_grid(grid)
{
    if (m_grid.m_batchDepth++ == 0) {
        m_grid.m_batchFirst = 0;
        m_grid.m_batchLast = -1;
        m_grid.model()->blockSignals(true);
    }
}

FlexGrid::CellBatch::~CellBatch()
{
    if (--m_grid.m_batchDepth > 0)
        return;
    QAbstractItemModel *m = m_grid.model();
    m->blockSignals(false);
    const int first = std::max(0, m_grid.m_batchFirst), last = std::min(m->rowCount() - 1, m_grid.m_batchLast);
    if (first <= last && m->columnCount() > 0)
        emit m->dataChanged(m->index(first, 0), m->index(last, m->columnCount() - 1));
}

void FlexGrid::noteCellChange(int row1, int row2)
{
    if (m_batchDepth == 0)
        return;   // the model tells the views itself
    if (m_batchFirst > m_batchLast) {
        m_batchFirst = row1;
        m_batchLast = row2;
    } else {
        m_batchFirst = std::min(m_batchFirst, row1);
        m_batchLast = std::max(m_batchLast, row2);
    }
}

void FlexGrid::setRowTexts(int row, const QStringList &texts)
{
    setRowTexts(row, texts, QColor());
}

bool FlexGrid::setRowTexts(int row, const QStringList &texts, const QColor &back)
{
    checkRow(row);
    if (back.isValid())
        m_cellColours = true;
    const QVariant brush = back.isValid() ? QVariant(QBrush(back)) : QVariant();
    bool changed = false, coloured = false;
    const int n = columnCount();
    for (int c = 0; c < n; ++c) {
        const QString &text = c < texts.size() ? texts.at(c) : QString();
        if (m_editor && row == m_editRow && c == m_editCol)
            m_editor->setText(text);
        QTableWidgetItem *it = item(row, c);
        if (!it) {
            if (text.isEmpty() && !brush.isValid())
                continue;
            changed = changed || !text.isEmpty();
            coloured = coloured || brush.isValid();
            it = new QTableWidgetItem(text);
            if (brush.isValid())
                it->setData(Qt::BackgroundRole, brush);
            setItem(row, c, it);
            continue;
        }
        if (it->text() != text) {
            it->setText(text);
            changed = true;
        }
        // A grid that never coloured a cell has no colour to look for.
        if (!m_cellColours)
            continue;
        if (it->data(Qt::BackgroundRole) != brush) {
            it->setData(Qt::BackgroundRole, brush);
            coloured = true;
        }
        if (it->data(Qt::ForegroundRole).isValid()) {
            it->setData(Qt::ForegroundRole, QVariant());
            coloured = true;
        }
    }
    if (changed || coloured)
        noteCellChange(row, row);
    return changed;
}

// ---- cursor and view ---------------------------------------------------------------------------

void FlexGrid::setRow(int row)
{
    checkRow(row);
    m_row = row;
    applyCurrent(m_selection != Selection::ListBox);
    emit RowColChange();
}

void FlexGrid::setCol(int col)
{
    checkCol(col);
    m_col = col;
    applyCurrent(false);
    emit RowColChange();
}

int FlexGrid::TopRow() const
{
    const int r = rowAt(0);
    return r >= 0 ? r : m_fixedRows;
}

void FlexGrid::setTopRow(int row)
{
    checkRow(row);
    if (row < m_fixedRows)
        row = m_fixedRows;
    if (row >= rowCount())
        return;
    updateGeometries();
    verticalScrollBar()->setValue(verticalHeader()->sectionPosition(row));
}

void FlexGrid::setScrollPastEnd(bool on)
{
    m_scrollPastEnd = on;
    updateGeometries();
}

// ---- rows --------------------------------------------------------------------------------------

void FlexGrid::AddItem(const QString &text, int index)
{
    const int r = index < 0 ? rowCount() : index;
    if (r > rowCount())
        outOfRange("Row", index);
    m_syncing = true;
    insertRow(r);
    if (m_row >= r)
        ++m_row;
    const QStringList parts = text.split(QLatin1Char('\t'));
    const int n = std::min(static_cast<int>(parts.size()), columnCount());
    for (int c = 0; c < n; ++c) {
        if (!parts.at(c).isEmpty())
            setItem(r, c, new QTableWidgetItem(parts.at(c)));
    }
    m_syncing = false;
    if (r < m_fixedRows)
        syncFixedRows();
}

void FlexGrid::RemoveItem(int row)
{
    checkRow(row);
    m_syncing = true;
    removeRow(row);
    if (row < m_fixedRows)
        --m_fixedRows;
    if (m_row == row)
        m_row = -1;
    else if (m_row > row)
        --m_row;
    m_syncing = false;
    syncFixedRows();
    applyCurrent(false);
}

void FlexGrid::Clear(bool scrollableOnly)
{
    const int first = scrollableOnly ? m_fixedRows : 0;
    for (int r = first; r < rowCount(); ++r)
        for (int c = scrollableOnly ? m_fixedCols : 0; c < columnCount(); ++c)
            delete takeItem(r, c);
}

// ---- selection ---------------------------------------------------------------------------------

void FlexGrid::setSelectionMode(Selection mode)
{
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
    selectionModel()->select(model()->index(row, 0),
                             (selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect)
                                 | QItemSelectionModel::Rows);
}

QList<int> FlexGrid::SelectedRows() const
{
    QList<int> rows;
    for (int r = m_fixedRows; r < rowCount(); ++r)
        if (columnCount() > 0 && selectionModel()->isSelected(model()->index(r, 0)))
            rows.append(r);
    return rows;
}

// ---- drawing -----------------------------------------------------------------------------------

void FlexGrid::setRedraw(bool on)
{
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
    m_editable = on;
    QTableWidget::setEditTriggers(on ? (AnyKeyPressed | EditKeyPressed) : NoEditTriggers);
}

QString FlexGrid::EditText() const { return m_editor ? m_editor->text() : QString(); }

void FlexGrid::setEditText(const QString &text)
{
    if (m_editor)
        m_editor->setText(text);
}

void FlexGrid::EditCell()
{
    if (m_row < m_fixedRows || m_row >= rowCount() || m_col < 0 || m_col >= columnCount())
        return;
    edit(model()->index(m_row, m_col), AllEditTriggers, nullptr);
}

bool FlexGrid::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    if (state() == EditingState || !index.isValid())
        return QTableWidget::edit(index, trigger, event);
    const bool wanted = trigger == AllEditTriggers || (editTriggers() & trigger);
    if (!wanted)
        return QTableWidget::edit(index, trigger, event);
    if (!m_editable || isFixedCell(index.row(), index.column()))
        return false;
    bool cancel = false;
    emit BeforeEdit(index.row(), index.column(), cancel);
    if (cancel)
        return false;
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
        bool cancel = false;
        emit ValidateEdit(m_editRow, m_editCol, cancel);
        if (cancel) {
            m_refuseClose = true;
            return;
        }
        m_committed = true;
    }
    QTableWidget::commitData(editor);
}

void FlexGrid::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    if (m_refuseClose) {
        m_refuseClose = false;
        if (editor && hint != QAbstractItemDelegate::RevertModelCache) {
            editor->setFocus();
            return;
        }
    }
    const bool committed = editor == m_editor && m_committed;
    const int r = m_editRow, c = m_editCol;
    if (editor == m_editor) {
        m_editor = nullptr;
        m_editRow = m_editCol = -1;
        m_committed = false;
    }
    QTableWidget::closeEditor(editor, hint);
    if (committed)
        emit AfterEdit(r, c);
}

// ---- drag and drop -----------------------------------------------------------------------------

QMimeData *FlexGrid::dragData(int row) const
{
    auto *data = new QMimeData;
    data->setData(QLatin1String(kDragMime),
                  QByteArray::number(reinterpret_cast<quintptr>(this)) + ':' + QByteArray::number(row));
    return data;
}

void FlexGrid::OLEDrag()
{
    emit OLEStartDrag(m_row);
    auto *drag = new QDrag(this);
    drag->setMimeData(dragData(m_row));
    drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
}

void FlexGrid::setOLEDropMode(bool on)
{
    m_dropMode = on;
    setAcceptDrops(on);
    viewport()->setAcceptDrops(on);
}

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
    event->acceptProposedAction();
    emit OLEDragDrop(src, srcRow, m_mouseRow, m_mouseCol);
}

// ---- tool tip and export -----------------------------------------------------------------------

void FlexGrid::setToolTipText(const QString &text)
{
    m_toolTip = text;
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
            if (t.contains(QLatin1Char(',')) || t.contains(QLatin1Char('"')) || t.contains(QLatin1Char('\n'))
                || t.contains(QLatin1Char('\r')))
                t = QLatin1Char('"') + t.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
            cells.append(t);
        }
        out += cells.join(QLatin1Char(',')) + QLatin1String("\r\n");
    }
    QFile f(path);
    const QByteArray bytes = platform::CodePage::fromUnicode(out);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        throw app::RvError(75, QStringLiteral("Path/File access error: ") + path);
}

// ---- units -------------------------------------------------------------------------------------

int FlexGrid::twipsToPxX(int twips) const { return qRound(twips * logicalDpiX() / 1440.0); }
int FlexGrid::twipsToPxY(int twips) const { return qRound(twips * logicalDpiY() / 1440.0); }
int FlexGrid::pxToTwipsX(int px) const { return qRound(px * 1440.0 / logicalDpiX()); }
int FlexGrid::pxToTwipsY(int px) const { return qRound(px * 1440.0 / logicalDpiY()); }

QTableView *FlexGrid::headView() const { return m_head; }

// ---- events ------------------------------------------------------------------------------------

void FlexGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableWidget::currentChanged(current, previous);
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
    if (m_scrollPastEnd && verticalScrollBar()->maximum() > 0 && rowCount() > m_fixedRows) {
        const int last = verticalHeader()->sectionPosition(rowCount() - 1);
        if (last > verticalScrollBar()->maximum())
            verticalScrollBar()->setRange(0, last);
        if (keep <= verticalScrollBar()->maximum())
            verticalScrollBar()->setValue(keep);
    }
    verticalScrollBar()->setSingleStep(std::max(1, twipsToPxY(m_rowHeightMin)));
    m_head->setGeometry(horizontalHeader()->geometry());
}

void FlexGrid::setMarkedRow(int row)
{
    if (row == m_markedRow)
        return;
    m_markedRow = row;
    viewport()->update();
}

void FlexGrid::paintEvent(QPaintEvent *event)
{
    QTableWidget::paintEvent(event);
    if (m_markedRow < m_fixedRows || m_markedRow >= rowCount() || isRowHidden(m_markedRow))
        return;
    QRect band;
    for (int c = 0; c < columnCount(); ++c)
        if (!isColumnHidden(c))
            band |= visualRect(model()->index(m_markedRow, c));
    if (band.isEmpty())
        return;
    // Dark on the row's edge (half over the neighbouring rows' borders, so it takes little of
    // the row's own room), a white line inside: seen on every status colour and on the selection.
    QPainter p(viewport());
    p.setBrush(Qt::NoBrush);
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
        return true;
    }
    return QTableWidget::viewportEvent(event);
}

bool FlexGrid::eventFilter(QObject *watched, QEvent *event)
{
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
    if (!(event->buttons() & Qt::RightButton))
        QTableWidget::mouseMoveEvent(event);
}

void FlexGrid::focusInEvent(QFocusEvent *event)
{
    // Taking the focus must not make a row current by itself: "no row chosen" stays visible to
    // the forms that refuse to go on without one.
    const bool hadCurrent = currentIndex().isValid();
    m_syncing = true;
    QTableWidget::focusInEvent(event);
    if (!hadCurrent && currentIndex().isValid())
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    m_syncing = false;
}

// ---- helpers -----------------------------------------------------------------------------------

void FlexGrid::checkRow(int row) const
{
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
    checkRow(row1);
    checkRow(row2);
    checkCol(col1);
    checkCol(col2);
}

QTableWidgetItem *FlexGrid::cell(int row, int col)
{
    QTableWidgetItem *it = item(row, col);
    if (!it) {
        it = new QTableWidgetItem;
        setItem(row, col, it);
    }
    return it;
}

FlexGrid::ColumnInfo &FlexGrid::info(int col)
{
    while (m_cols.size() <= col)
        m_cols.append(ColumnInfo{});
    return m_cols[col];
}

const FlexGrid::ColumnInfo *FlexGrid::infoOf(int col) const
{
    return col >= 0 && col < m_cols.size() ? &m_cols.at(col) : nullptr;
}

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

void FlexGrid::syncFixedRows()
{
    if (!m_head)
        return;
    const int span = std::min(rowCount(), std::max(m_fixedRows, m_hiddenRows) + 1);
    for (int r = 0; r < span; ++r)
        setRowHidden(r, r < m_fixedRows);
    m_hiddenRows = std::min(m_fixedRows, rowCount());
    m_headModel->setFixed(m_fixedRows);
    const int h = headHeightPx();
    horizontalHeader()->setFixedHeight(h);
    horizontalHeader()->setVisible(h > 0);
    m_head->setVisible(h > 0);
    updateGeometries();
    m_head->raise();
    m_syncedShape = syncShape();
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
        m_head->setColumnWidth(c, horizontalHeader()->sectionSize(c) > 0 ? horizontalHeader()->sectionSize(c)
                                                                          : m_head->columnWidth(c));
        m_head->setColumnHidden(c, isColumnHidden(c));
    }
}

int FlexGrid::headHeightPx() const
{
    int h = 0;
    const int n = std::min(m_fixedRows, m_headModel->rowCount());
    for (int r = 0; r < n; ++r)
        h += m_head->rowHeight(r);
    return h;
}

void FlexGrid::trackMouse(const QPoint &pos, bool inHead)
{
    if (inHead) {
        m_mouseRow = m_head->rowAt(pos.y());
        m_mouseCol = m_head->columnAt(pos.x());
    } else {
        m_mouseRow = rowAt(pos.y());
        m_mouseCol = columnAt(pos.x());
    }
}

int FlexGrid::fitWidthPx(const QString &text) const
{
    return fontMetrics().horizontalAdvance(text) + kCellPaddingPx;
}

} // namespace rv::data
