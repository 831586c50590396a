#pragma once
#include <array>
#include <QColor>
#include <QList>
#include <QString>
#include <QTableWidget>

class QLineEdit;
class QMimeData;
class QTableView;

namespace rv::data {

class FlexGridDelegate;
class FixedRowsProxy;

// The grid behind every list of the program. Rows and columns are counted as the forms count
// them: row 0 is the head row, the first FixedRows rows are head rows that stay on top while the
// data rows scroll, and the first FixedCols columns are drawn as fixed cells. Widths and heights
// are in twips (1440 per inch at the screen's logical DPI). An index outside the grid raises
// app::RvError 381, which the calling procedure's error trail reports.
class FlexGrid final : public QTableWidget {
    Q_OBJECT
public:
    // A cell whose item holds true in this role draws its picture under its text instead of
    // before it (a note beneath a guest's name), so the text keeps the cell's whole width.
    static constexpr int kDecorationBelowRole = Qt::UserRole + 49;
    enum class Align { Left, Centre, Right };
    enum class Selection { Free, ByRow, ListBox };
    enum class DataType { String, Number, Date, Boolean };

    explicit FlexGrid(QWidget *parent = nullptr);
    ~FlexGrid() override;

    // Shape.
    int Rows() const { return rowCount(); }
    void setRows(int rows);   // fewer rows cuts the grid; setRows(FixedRows()) keeps only the head
    // Shapes the grid for a reload of rows rows, head rows included: as after cutting it to its
    // head rows, no row is current or selected and the view is at the top, but the cells already
    // there stay for setRowTexts to reuse. An open edit goes with its row, as on a cut.
    void reloadRows(int rows);
    int Cols() const { return columnCount(); }
    void setCols(int cols);
    int FixedRows() const { return m_fixedRows; }
    void setFixedRows(int rows);
    int FixedCols() const { return m_fixedCols; }
    void setFixedCols(int cols);

    // Format text: column entries separated by '|', optionally ended by ';' followed by
    // the texts of the fixed column, row by row, separated by '|'. An entry is an optional
    // alignment character ('<' left, '^' centre, '>' right) followed either by a width in twips
    // (digits only: "<900", the report form) or by the head text of the column ("^訂位"), whose
    // width is then fitted to that text. Sets the column count to the number of entries.
    void setFormatString(const QString &format);
    QString FormatString() const { return m_format; }

    int ColWidth(int col) const;                 // twips
    void setColWidth(int col, int twips);
    bool ColHidden(int col) const;
    void setColHidden(int col, bool hidden);
    Align ColAlignment(int col) const;           // data cells
    void setColAlignment(int col, Align align);
    Align FixedAlignment(int col) const;         // head cells (centred unless set)
    void setFixedAlignment(int col, Align align);
    DataType ColDataType(int col) const;
    void setColDataType(int col, DataType type);
    // Whether a data cell's text wider than its column ends in "…" (the others are cut off plainly).
    bool ColElided(int col) const;
    void setColElided(int col, bool elided);
    QString ColFormat(int col) const;
    void setColFormat(int col, const QString &format);
    // Fits the columns c1..c2 (c2 < 0: only c1) to the widest text of any row, head rows included.
    void AutoSize(int c1, int c2 = -1);

    int RowHeight(int row) const;                // twips
    void setRowHeight(int row, int twips);
    int RowHeightMin() const { return m_rowHeightMin; }   // twips; the height of every new row
    void setRowHeightMin(int twips);

    // Cells.
    QString TextMatrix(int row, int col) const;
    void setTextMatrix(int row, int col, const QString &text);
    void setCellBackColor(int row1, int col1, int row2, int col2, const QColor &colour);
    QColor CellBackColor(int row, int col) const;   // invalid when the cell has no colour of its own
    void setCellForeColor(int row1, int col1, int row2, int col2, const QColor &colour);
    QColor CellForeColor(int row, int col) const;
    void setCellFontBold(int row1, int col1, int row2, int col2, bool bold);
    void setCellAlignment(int row1, int col1, int row2, int col2, Align align);

    // Cursor and view. Row() is -1 while no row is current; setRow(0) moves to the head row.
    int Row() const { return m_row; }
    void setRow(int row);
    int Col() const { return m_col; }
    void setCol(int col);
    int TopRow() const;      // first data row shown at the top
    void setTopRow(int row);
    // Lets the list scroll until its last row is at the top, so a page can start at any row
    // (the pickers page by a fixed number of rows).
    void setScrollPastEnd(bool on);
    // A thick frame around one data row, drawn over its cells so their colours stay readable: the
    // row the keyboard works on, found across a room where the current row's own focus frame is
    // too faint. -1: no row. A press of the mouse (or a touch) on the grid takes it away.
    int MarkedRow() const { return m_markedRow; }
    void setMarkedRow(int row);
    int MouseRow() const { return m_mouseRow; }   // row under the mouse, -1 below the last row
    int MouseCol() const { return m_mouseCol; }

    // Many cells at once. While a CellBatch lives, cell changes reach the views as one change
    // when the outermost batch ends instead of one per cell, over the rows that changed (none
    // when nothing did, so nothing is painted again); rows and columns must not be added or
    // removed meanwhile.
    class CellBatch {
    public:
        explicit CellBatch(FlexGrid &grid);
        ~CellBatch();
        CellBatch(const CellBatch &) = delete;
        CellBatch &operator=(const CellBatch &) = delete;
    private:
        FlexGrid &m_grid;
    };
    // Writes a whole row: cell c takes texts[c] ("" past the list's end) and every cell loses its
    // own colours. Cells already there are reused.
    void setRowTexts(int row, const QStringList &texts);
    // The same with the row's background: every cell takes back (none when invalid). Only cells
    // whose text or colour differ are touched; true when a text changed.
    bool setRowTexts(int row, const QStringList &texts, const QColor &back);

    // Rows. AddItem splits the text at tabs into the cells of a new row (at the end, or at index);
    // text past the last column is dropped.
    void AddItem(const QString &text, int index = -1);
    void RemoveItem(int row);
    // Empties every cell (head rows too unless scrollableOnly) and drops cell colours.
    void Clear(bool scrollableOnly = false);

    // Selection.
    Selection SelectionMode() const { return m_selection; }
    void setSelectionMode(Selection mode);
    bool SelectedRow(int row) const;
    void setSelectedRow(int row, bool selected);
    QList<int> SelectedRows() const;   // ascending
    int SelectedRowCount() const { return static_cast<int>(SelectedRows().size()); }

    // Drawing.
    bool Redraw() const { return m_redraw; }
    void setRedraw(bool on);

    // Editing. EditText() is the editor's text while an edit runs.
    bool Editable() const { return m_editable; }
    void setEditable(bool on);
    QString EditText() const;
    void setEditText(const QString &text);
    bool isEditing() const { return m_editor != nullptr; }
    void EditCell();   // starts an edit of the current cell (BeforeEdit still decides)

    // Drag and drop between grids: OLEDrag() starts a drag of the current row; a grid accepts
    // drops when OLEDropMode is on.
    void OLEDrag();
    bool OLEDropMode() const { return m_dropMode; }
    void setOLEDropMode(bool on);
    QMimeData *dragData(int row) const;   // what OLEDrag carries (the caller owns it)

    QString ToolTipText() const { return m_toolTip; }
    void setToolTipText(const QString &text);
    QString Tag() const { return m_tag; }
    void setTag(const QString &tag) { m_tag = tag; }

    // Writes every cell, head rows and hidden columns included, as comma-separated text in the
    // ANSI code page, one line per row ended by CR LF. A cell holding a comma, a quote or a line
    // break is quoted. Raises app::RvError when the file cannot be written.
    void SaveCSV(const QString &path) const;

    // Twips and pixels at this widget's logical DPI.
    int twipsToPxX(int twips) const;
    int twipsToPxY(int twips) const;
    int pxToTwipsX(int px) const;
    int pxToTwipsY(int px) const;

    // The view that draws the head rows (for tests and screenshots).
    QTableView *headView() const;

signals:
    void Click();
    void DblClick();
    // keyCode may be set to 0 to swallow the key.
    void KeyDown(int &keyCode, Qt::KeyboardModifiers shift);
    void KeyPress(int &keyAscii);
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint pos);
    void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint pos);
    void MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers shift, QPoint pos);
    void RowColChange();
    void BeforeEdit(int row, int col, bool &cancel);
    void ValidateEdit(int row, int col, bool &cancel);
    void AfterEdit(int row, int col);
    void OLEStartDrag(int row);
    // While a dragged row moves over this grid; accept starts true.
    void OLEDragOver(rv::data::FlexGrid *source, int sourceRow, int row, bool &accept);
    void OLEDragDrop(rv::data::FlexGrid *source, int sourceRow, int row, int col);

protected:
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    void commitData(QWidget *editor) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void updateGeometries() override;
    bool viewportEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    friend class FlexGridDelegate;
    struct ColumnInfo {
        Align align = Align::Left;
        Align fixedAlign = Align::Centre;
        DataType type = DataType::String;
        QString format;
        bool elided = false;
    };

    void checkRow(int row) const;
    void checkCol(int col) const;
    void checkRange(int row1, int col1, int row2, int col2) const;
    QTableWidgetItem *cell(int row, int col);
    ColumnInfo &info(int col);
    const ColumnInfo *infoOf(int col) const;
    bool isFixedCell(int row, int col) const { return row < m_fixedRows || col < m_fixedCols; }
    void syncFixedRows();
    void syncHeadColumns();
    void placeHead();
    int headHeightPx() const;
    void trackMouse(const QPoint &viewportPos, bool inHead);
    bool decodeDrag(const QMimeData *data, FlexGrid *&source, int &sourceRow) const;
    int fitWidthPx(const QString &text) const;
    void applyCurrent(bool selectRow);

    FixedRowsProxy *m_headModel = nullptr;
    QTableView *m_head = nullptr;
    FlexGridDelegate *m_delegate = nullptr;
    QList<ColumnInfo> m_cols;
    QString m_format;
    QString m_toolTip;
    QString m_tag;
    QLineEdit *m_editor = nullptr;
    int m_editRow = -1, m_editCol = -1;
    int m_fixedRows = 1, m_fixedCols = 0;
    std::array<int, 3> m_syncedShape{-1, -1, -1};   // rows, head rows, head height at the last sync
    std::array<int, 3> syncShape() const;
    int m_row = -1, m_col = 0;
    int m_mouseRow = -1, m_mouseCol = -1;
    int m_rowHeightMin = 0;
    Selection m_selection = Selection::ByRow;
    bool m_redraw = true;
    bool m_editable = false;
    bool m_dropMode = false;
    bool m_scrollPastEnd = false;
    bool m_refuseClose = false;
    bool m_committed = false;
    bool m_pressInGrid = false;
    bool m_syncing = false;
    int m_hiddenRows = 0;
    int m_markedRow = -1;
    bool m_cellColours = false;   // some cell was ever given a colour of its own
    int m_batchDepth = 0;
    // The rows a batch changed (first > last: none); the views hear of these only.
    int m_batchFirst = 0, m_batchLast = -1;
    void noteCellChange(int row1, int row2);
};

} // namespace rv::data
