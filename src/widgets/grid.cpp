/*
 * Implements a table addressed by row and column numbers whose head rows stay in place while the
 * data scrolls. The head rows live in the same model as the data but are hidden in the main view;
 * a second view, fed through a filtering proxy, shows them over the header area. Changes of shape
 * end in syncFixedRows, which brings the two views back in line. Cell writes report their rows to
 * noteCellChange, so that a CellBatch can replace many model signals by one. Callers give sizes in
 * twips, which are converted to whole pixels for Qt.
 */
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

namespace {

constexpr int kDefaultRowTwips = 540;   // 36 px at 96 DPI: a row a finger can hit

Qt::Alignment toQt(FlexGrid::Align a)
{
    switch (a) {
    case FlexGrid::Align::Centre: return Qt::AlignHCenter | Qt::AlignVCenter;
    case FlexGrid::Align::Right: return Qt::AlignRight | Qt::AlignVCenter;
    case FlexGrid::Align::Left: break;
    }
    return Qt::AlignLeft | Qt::AlignVCenter;
}

} // namespace

namespace grid_detail {

// Grids alive in this process; a drag names its source grid by address, checked against this set.
QSet<const FlexGrid *> &liveGrids()
{
    static QSet<const FlexGrid *> grids;
    return grids;
}

// Being noreturn, it lets a caller check an index and go straight on. For example, setRows(-1)
// throws error 381 with the text "Subscript out of range (Rows -1)".
[[noreturn]] void outOfRange(const char *what, int index)
{
    throw app::RvError(381, QStringLiteral("Subscript out of range (%1 %2)").arg(QLatin1String(what)).arg(index));
}

} // namespace grid_detail

using namespace grid_detail;

// The head rows of the grid's own model: the view that keeps them on top shows only these.
class FixedRowsProxy final : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    void setFixed(int rows)
    {
        m_fixed = rows;
        // The proxy cannot see that its filter depends on m_fixed, so it must be told to run the
        // filter again.
        invalidateFilter();
    }

protected:
    // The accepted rows are the first ones of the source and are not sorted, so row r of the head
    // view is row r of the grid. The row height methods rely on this.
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
        // The grid keeps the open editor so that setTextMatrix and setRowTexts can put a new text
        // into it as well. The editor itself belongs to its parent widget.
        m_grid->m_editor = e;
        return e;
    }

protected:
    void initStyleOption(QStyleOptionViewItem *opt, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(opt, index);
        // An index from the head view carries the proxy as its model, so a differing model already
        // means a fixed cell. For the main view the row and column decide.
        const bool fixed = index.model() != m_grid->model() || m_grid->isFixedCell(index.row(), index.column());
        // An alignment set on the single cell, as setCellAlignment does, has been applied by the
        // base class and wins. Otherwise the column's setting counts, and without one fixed cells
        // are centred and data cells are left-aligned.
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
        // The picture goes under the text. The text keeps its horizontal alignment but moves to
        // the bottom of its area, so that it sits right above the picture.
        if (index.data(FlexGrid::kDecorationBelowRole).toBool()
            && (opt->features & QStyleOptionViewItem::HasDecoration)) {
            opt->decorationPosition = QStyleOptionViewItem::Bottom;
            opt->decorationAlignment = Qt::AlignLeft | Qt::AlignVCenter;
            opt->displayAlignment = (opt->displayAlignment & Qt::AlignHorizontal_Mask) | Qt::AlignBottom;
        }
        // A fixed cell with a background of its own keeps it, and the selected state is removed so
        // that a selected row does not colour its fixed cells.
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

    // The proxy needs the table's model as its source before the head view is attached. Both are
    // children of the grid and are destroyed with it.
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

    // The head view has column sections of its own. Width changes in the main header reach it
    // through this signal, so setColWidth and AutoSize set the width only once.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int col, int, int size) { m_head->setColumnWidth(col, size); });
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, m_head->horizontalScrollBar(), &QScrollBar::setValue);
    // A scroll bar clamps a value to its current range. When the range changes, the head's bar is
    // therefore given the grid's position again, or head and data could stand at different
    // columns.
    connect(horizontalScrollBar(), &QScrollBar::rangeChanged, this,
            [this](int, int) { m_head->horizontalScrollBar()->setValue(horizontalScrollBar()->value()); });
    // Only an insertion among the head rows or directly below them concerns the head view. With
    // one fixed row, an insertion at row 1 triggers the sync and one at row 2 does not.
    connect(model(), &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &, int first, int) {
        if (first <= m_fixedRows)
            syncFixedRows();
    });
    connect(model(), &QAbstractItemModel::columnsInserted, this, [this] { syncHeadColumns(); });
    setRowCount(1);
    syncFixedRows();
}

// The address must leave the set with the grid, or a drag could still name a grid that is gone.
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
    // Between here and the reset, the row count may already be smaller while m_fixedRows and m_row
    // still hold old values. With 10 rows, 2 of them fixed, and m_row 5, setRows(1) leaves 1 fixed
    // row and m_row -1; growing again later does not bring the second fixed row back.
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
    // An open in-cell editor sits on a data row. Cutting down to the head rows first makes the
    // view drop it with its row, instead of leaving it over new data. Without an editor the
    // remaining rows keep their items, which setRowTexts can then update where they differ.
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
    // m_cols may be shorter than the column count, since columns without settings need no entry.
    // Entries past the end are dropped so that a column added later does not inherit the settings
    // of a removed one.
    while (m_cols.size() > cols)
        m_cols.removeLast();
    if (m_fixedCols > cols)
        m_fixedCols = cols;
    // The current column moves to the last one left, unlike the current row, which becomes -1.
    // With m_col 4, setCols(3) gives 2.
    if (m_col >= cols)
        m_col = cols > 0 ? cols - 1 : 0;
    syncHeadColumns();
}

void FlexGrid::setFixedRows(int rows)
{
    if (rows < 0)
        outOfRange("FixedRows", rows);
    // Asking for more head rows than there are rows enlarges the grid: with 1 row, setFixedRows(3)
    // gives 3 rows, all of them head rows.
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

// The part before the semicolon describes columns, the part after it the heads of the rows.
// "<Name|^No|1200;A|B" gives a left-aligned column "Name", a centred column "No", a third column
// 1200 twips wide with an empty head, and "A" and "B" in column 0 of rows 1 and 2. An empty format
// is stored but changes nothing in the grid.
void FlexGrid::setFormatString(const QString &format)
{
    m_format = format;
    if (format.isEmpty())
        return;
    const qsizetype semi = format.indexOf(QLatin1Char(';'));
    const QString colPart = semi < 0 ? format : format.left(semi);
    const QString rowPart = semi < 0 ? QString() : format.mid(semi + 1);
    // A format that begins with the semicolon leaves the columns as they are and sets only the row
    // heads.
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
            // An entry made up of digits is a width, anything else is a head text. An empty entry
            // is not a width: it clears the head and keeps the column's present width.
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
        // Row 0 belongs to the column heads, so two row heads need at least three rows. A grid
        // that has more rows keeps them.
        if (rowCount() < heads.size() + 1)
            setRows(static_cast<int>(heads.size()) + 1);
        for (int i = 0; i < heads.size(); ++i)
            setTextMatrix(i + 1, 0, heads.at(i));
    }
}

int FlexGrid::ColWidth(int col) const
{
    checkCol(col);
    // The width is held in whole pixels, so the twips read back may differ a little from those
    // set. A hidden column reports 0.
    return pxToTwipsX(horizontalHeader()->sectionSize(col));
}

void FlexGrid::setColWidth(int col, int twips)
{
    checkCol(col);
    // A negative width asks for the default width, while 0 is a real width of nothing.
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
    // Each view keeps its own hidden columns, so both must be told, or heads and data would no
    // longer line up.
    m_head->setColumnHidden(col, hidden);
}

FlexGrid::Align FlexGrid::ColAlignment(int col) const
{
    checkCol(col);
    // infoOf may give null for a column without settings. The getters then answer with the
    // defaults: left for data, centred for fixed cells, not elided, type String and an empty
    // format.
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
    // A negative c2 means column c1 alone. A c2 smaller than c1 passes the checks but sizes
    // nothing.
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
    // -1 marks a character not measured yet. The measured advances are shared by the columns of
    // this call, since they share one font.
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
        // The count starts at row 0, so head texts widen the column as well.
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
            // With estimates 90, 80 and 80, a first text measured at 85 ends the loop after one
            // measurement. Had it measured 78, the next text would still be measured.
            if (e <= exact)
                break;
            exact = std::max(exact, fm.horizontalAdvance(it->text()));
        }
        // A column without any text shrinks to the padding alone.
        setColumnWidth(c, exact + kCellPaddingPx);
    }
}

int FlexGrid::RowHeight(int row) const
{
    checkRow(row);
    // A head row is hidden in the main view, where its size counts as 0, so its height has to come
    // from the head view.
    const int px = row < m_fixedRows ? m_head->rowHeight(row) : verticalHeader()->sectionSize(row);
    return pxToTwipsY(px);
}

void FlexGrid::setRowHeight(int row, int twips)
{
    checkRow(row);
    const int px = twipsToPxY(std::max(twips, 0));
    // The main view gets the height even for a hidden head row and has it ready should the row
    // become a data row. For a head row, the sync afterwards fits the reserved room to the new
    // total height.
    QTableWidget::setRowHeight(row, px);
    if (row < m_fixedRows) {
        m_head->setRowHeight(row, px);
        syncFixedRows();
    }
}

void FlexGrid::setRowHeightMin(int twips)
{
    // At 15 twips to the pixel (96 DPI), 60 twips are 4 pixels, the minimum section size set in
    // the constructor. Existing rows take the new height too, so heights set singly with
    // setRowHeight are lost.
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
    // An open editor on this cell must get the text too, or ending the edit could write the older
    // text back.
    if (m_editor && row == m_editRow && col == m_editCol)
        m_editor->setText(text);
    noteCellChange(row, row);
    cell(row, col)->setText(text);
}

void FlexGrid::setCellBackColor(int row1, int col1, int row2, int col2, const QColor &colour)
{
    checkRange(row1, col1, row2, col2);
    // This tells setRowTexts that cells may carry colours. Without it, a reused row would keep its
    // old ones.
    m_cellColours = true;
    // An invalid colour becomes an empty value, which removes the cell's own background. The
    // corners may come in any order: (5,2) to (3,0) covers rows 3 to 5 and columns 0 to 2.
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
            // The font starts from the grid's own, so any other font the cell had is replaced, not
            // just its weight.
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
    // Only the outermost batch blocks the signals; inner ones just count. First 0 and last -1
    // stand for "no row changed yet". Inside a batch only cell contents may change: rows or
    // columns added or removed while the model is silent would not reach the views or the head
    // proxy.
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
    // The signals must be on again before dataChanged is sent, or the views would miss it. The
    // range is cut to the rows that exist, and an empty one sends nothing.
    m->blockSignals(false);
    const int first = std::max(0, m_grid.m_batchFirst), last = std::min(m->rowCount() - 1, m_grid.m_batchLast);
    if (first <= last && m->columnCount() > 0)
        emit m->dataChanged(m->index(first, 0), m->index(last, m->columnCount() - 1));
}

void FlexGrid::noteCellChange(int row1, int row2)
{
    if (m_batchDepth == 0)
        return;   // the model tells the views itself
    // A first row above the last means the range is still empty. After that it only grows: changes
    // in row 7 and then in row 3 give 3 to 7, and the rows between are repainted with them.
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
    // The invalid colour also takes off a background left from an earlier use of the row.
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
        // Columns past the end of the list are emptied, and texts past the last column are
        // ignored. The conditional yields a temporary, which the reference keeps alive for this
        // pass of the loop.
        const QString &text = c < texts.size() ? texts.at(c) : QString();
        if (m_editor && row == m_editRow && c == m_editCol)
            m_editor->setText(text);
        QTableWidgetItem *it = item(row, c);
        if (!it) {
            // A cell that would be empty and uncoloured gets no item, which keeps sparse rows
            // cheap; reading it still gives "".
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
        // A text colour from before is dropped, so a caller who wants one must set it after this
        // call.
        if (it->data(Qt::ForegroundRole).isValid()) {
            it->setData(Qt::ForegroundRole, QVariant());
            coloured = true;
        }
    }
    if (changed || coloured)
        noteCellChange(row, row);
    // The result speaks of texts only: a row whose colours alone changed gives false.
    return changed;
}

// ---- cursor and view ---------------------------------------------------------------------------

void FlexGrid::setRow(int row)
{
    checkRow(row);
    m_row = row;
    applyCurrent(m_selection != Selection::ListBox);
    // The signal is sent even when the row was already the current one.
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
    // With no data row at the top edge, the answer is the first data row's index, which may equal
    // the row count.
    return r >= 0 ? r : m_fixedRows;
}

void FlexGrid::setTopRow(int row)
{
    checkRow(row);
    if (row < m_fixedRows)
        row = m_fixedRows;
    if (row >= rowCount())
        return;
    // A scroll bar clamps to its range, so the range must first take in the present rows.
    // Scrolling is per pixel and hidden head rows take no room, so the first data row lies at
    // position 0.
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
    // A negative index appends, and so does one equal to the row count.
    const int r = index < 0 ? rowCount() : index;
    if (r > rowCount())
        outOfRange("Row", index);
    m_syncing = true;
    insertRow(r);
    // The cursor stays with its data: with m_row 2, an insertion at row 2 makes it 3.
    if (m_row >= r)
        ++m_row;
    const QStringList parts = text.split(QLatin1Char('\t'));
    // Tab-separated parts beyond the last column are dropped, and empty parts create no item.
    const int n = std::min(static_cast<int>(parts.size()), columnCount());
    for (int c = 0; c < n; ++c) {
        if (!parts.at(c).isEmpty())
            setItem(r, c, new QTableWidgetItem(parts.at(c)));
    }
    m_syncing = false;
    // The number of head rows stays the same, so a row inserted among them pushes the last head
    // row down into the data, where it must be shown again.
    if (r < m_fixedRows)
        syncFixedRows();
}

void FlexGrid::RemoveItem(int row)
{
    checkRow(row);
    m_syncing = true;
    removeRow(row);
    // Removing a head row leaves one head row fewer; no data row moves up to replace it.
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
    // takeItem hands the item over to the caller, hence the delete. Row and column counts, widths
    // and column settings stay as they are.
    for (int r = first; r < rowCount(); ++r)
        for (int c = scrollableOnly ? m_fixedCols : 0; c < columnCount(); ++c)
            delete takeItem(r, c);
}

// ---- the head rows ----------------------------------------------------------------------------
void FlexGrid::syncFixedRows()
{
    if (!m_head)
        return;
    // Only rows that are or were head rows, and the one after them, can need a change, so the cost
    // does not grow with the data. Going from 3 head rows to 1 visits 4 rows and shows rows 1 to 3
    // again. The extra row covers a head row pushed down by an insertion.
    const int span = std::min(rowCount(), std::max(m_fixedRows, m_hiddenRows) + 1);
    for (int r = 0; r < span; ++r)
        setRowHidden(r, r < m_fixedRows);
    m_hiddenRows = std::min(m_fixedRows, rowCount());
    // The proxy must have its new row count before headHeightPx runs, because the height is added
    // up from the rows the head view shows.
    m_headModel->setFixed(m_fixedRows);
    const int h = headHeightPx();
    horizontalHeader()->setFixedHeight(h);
    horizontalHeader()->setVisible(h > 0);
    m_head->setVisible(h > 0);
    updateGeometries();
    // The head view overlaps the horizontal header and has to lie above it to be seen.
    m_head->raise();
    m_syncedShape = syncShape();
}

int FlexGrid::headHeightPx() const
{
    int h = 0;
    // The limit keeps the sum to rows the proxy really has. Two head rows of 36 pixels give 72;
    // with none the result is 0, and syncFixedRows hides both the header and the head view.
    const int n = std::min(m_fixedRows, m_headModel->rowCount());
    for (int r = 0; r < n; ++r)
        h += m_head->rowHeight(r);
    return h;
}

} // namespace rv::data
