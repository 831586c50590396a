/*
 * Shows code lists in three modal windows and hands the chosen row back to the caller. Each form
 * is reused, so a call first fills the grid and resets the result members, then runs the window,
 * and reads the result once hide has ended the modal loop. FrmCombo and FrmSelect store the cells
 * at the moment of the pick, while FrmPickF2 only notes that there was one and reads the grid's
 * current row afterwards. Results start as "not picked", so closing a window in some other way
 * leaves the caller with false.
 */
#include "dialogs/picker_form.h"

#include "app/error_trail.h"
#include "app/message.h"
#include "app/shared_values.h"
#include "widgets/touch.h"
#include "widgets/window_helpers.h"
#include "data/connection.h"
#include "dialogs/file_dialog_form.h"
#include "widgets/grid_load.h"
#include "platform/system.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace rv::dialogs {

namespace {

// The height of FrmCombo's grid, the first view set in Begin and the step of PageDown all rest on
// this number.
constexpr int kPageRows = 7;

QFont FormFont(int points)
{
    return QFont(QStringLiteral("Noto Sans CJK TC"), points);
}

QPushButton *TouchButton(const QString &name, const QString &caption, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setFont(FormFont(14));
    b->setMinimumSize(110, 52);
    b->setAutoDefault(false);
    // The grid keeps the focus after a tap on a button, so Enter and Escape still reach its
    // KeyDown handler.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

data::FlexGrid *PickerGrid(QWidget *parent)
{
    auto *g = new data::FlexGrid(parent);
    g->setObjectName(QStringLiteral("fgCode"));
    g->setSelectionMode(data::FlexGrid::Selection::ByRow);
    g->setFormatString(QStringLiteral("代碼|說明"));
    widgets::TouchRows(g);
    return g;
}

// Turns away head rows as well as numbers outside the grid. With one head row and four rows in
// all, rows 1 to 3 pass.
bool IsDataRow(const data::FlexGrid &g, int row) { return row >= g.FixedRows() && row < g.Rows(); }

// The row a box's value names: the first whose first column is the value, else whose second is
// (a box may show the description of a code); the first data row when none is or the value is
// empty. The grid has at least one data row.
int RowOfValue(const data::FlexGrid &g, const QString &value)
{
    const QString v = value.trimmed();
    if (!v.isEmpty()) {
        // Columns are the outer loop, so a code anywhere in the list wins over a description
        // higher up: if "A" is the description in row 1 and the code in row 3, the result is 3.
        // The min keeps a one-column grid from being read past its end.
        for (int c = 0; c < std::min(2, g.Cols()); ++c)
            for (int r = g.FixedRows(); r < g.Rows(); ++r)
                if (g.TextMatrix(r, c).trimmed() == v)
                    return r;
    }
    return g.FixedRows();
}

bool IsEnterOrSpace(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space; }

} // namespace

// ---- frmCombo ----------------------------------------------------------------------------------

FrmCombo::FrmCombo(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmCombo"));
    setWindowTitle(QStringLiteral("選取項目輔助視窗"));
    setFont(FormFont(12));
    m_grid = PickerGrid(this);
    // Lets the last, shorter page start at its own first row instead of being pulled up to fill
    // the view.
    m_grid->setScrollPastEnd(true);
    // m_pageDown moves through the list in place of a scroll bar.
    m_grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->setColWidth(0, 1500);

    m_pageDown = new QToolButton(this);
    m_pageDown->setObjectName(QStringLiteral("cmdPageDown"));
    m_pageDown->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    m_pageDown->setIconSize(QSize(32, 32));
    m_pageDown->setMinimumSize(72, 52);
    m_pageDown->setFocusPolicy(Qt::NoFocus);
    m_exit = TouchButton(QStringLiteral("cmdExit"), QStringLiteral("離開"), this);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_pageDown);
    buttons->addStretch();
    buttons->addWidget(m_exit);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);
    // The head row and seven rows of a page.
    const int rowPx = m_grid->twipsToPxY(m_grid->RowHeightMin());
    // Eight row heights, plus the frame at the top and at the bottom. Fewer pixels would cut off
    // the seventh data row, and PageDown would then skip what the user could not see.
    m_grid->setFixedHeight(rowPx * (kPageRows + 1) + 2 * m_grid->frameWidth());
    // Below the grid there is room for the 52 pixel buttons and three gaps of 8: above the grid,
    // between grid and buttons, and at the bottom.
    setFixedSize(380, m_grid->height() + 52 + 8 * 3);

    connect(m_grid, &data::FlexGrid::Click, this, &FrmCombo::onClick);
    // The key comes by reference; setting it to 0 marks it as used, in the manner of VB's KeyDown.
    connect(m_grid, &data::FlexGrid::KeyDown, this, [this](int &key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_Escape) {
            key = 0;
            hide();
        } else if (IsEnterOrSpace(key)) {
            key = 0;
            pickRow(m_grid->Row());
        }
    });
    connect(m_pageDown, &QToolButton::clicked, this, &FrmCombo::PageDown);
    connect(m_exit, &QPushButton::clicked, this, &QWidget::hide);
}

void FrmCombo::LoadRST(data::Recordset &rs, const QString &label1, const QString &label2)
{
    m_grid->setRedraw(false);
    // Turns drawing on again when the function is left, so no way out needs to remember it.
    app::Finally redraw([this] { m_grid->setRedraw(true); });
    // Drops the rows of the last list and keeps the head row.
    m_grid->setRows(1);
    // PickItem may have left the grid with another number of columns, depending on its query.
    if (m_grid->Cols() != 2)
        m_grid->setCols(2);
    // Reads from the current record on, without going back to the first, and leaves the record set
    // at its end. The tab parts the two cells of a row.
    for (; !rs.eof(); rs.moveNext())
        m_grid->AddItem(rs.value(0) + QLatin1Char('\t') + rs.value(1));
    m_grid->setColWidth(0, 1500);
    // Heads of an earlier list (a caller's labels or heading) do not carry over to this one.
    m_grid->setTextMatrix(0, 0, label1.isEmpty() ? QStringLiteral("代碼") : label1);
    m_grid->setTextMatrix(0, 1, label2.isEmpty() ? QStringLiteral("說明") : label2);
}

void FrmCombo::SetList(const QString &heading, const QStringList &items)
{
    m_grid->setRedraw(false);
    app::Finally redraw([this] { m_grid->setRedraw(true); });
    m_grid->setRows(1);
    // Makes sure there is a head cell for the heading; otherwise the columns of the earlier list
    // stay, and the loop below blanks their heads.
    if (m_grid->Cols() < 1)
        m_grid->setCols(2);
    m_grid->setTextMatrix(0, 0, heading);
    // A head of an earlier list (a table list's "座位 / 狀態") never stands over this one.
    for (int c = 1; c < m_grid->Cols(); ++c)
        m_grid->setTextMatrix(0, c, QString());
    for (const QString &item : items)
        m_grid->AddItem(item);
}

void FrmCombo::Begin(const QString &current)
{
    // The result of the last call must go first: runModal returns m_picked even if the user only
    // closes the window.
    m_picked = false;
    m_item.clear();
    m_f2.clear();
    if (m_grid->Rows() > m_grid->FixedRows()) {
        // The box's item is current, else the first: Enter picks it, Down goes to the next.
        const int r = RowOfValue(*m_grid, current);
        // With one head row, a value in rows 1 to 7 leaves the list at its top, as the first page
        // shows it anyway. A value in row 8 or later becomes the top row itself.
        m_grid->setTopRow(r < m_grid->FixedRows() + kPageRows ? m_grid->FixedRows() : r);
        m_grid->setRow(r);
    }
    m_grid->setFocus();
    app::CornerForm(this);
}

// The list must be loaded before this call, since only the result and the current row are set
// here.
bool FrmCombo::runModal(const QString &current)
{
    Begin(current);
    app::ExecAbove(this);
    return m_picked;
}

bool FrmCombo::PickRST(data::Recordset &pRST, QString &pvItem, QString *pvF2, const QString &pvLabel1,
                       const QString &pvLabel2)
{
    bool picked = false;
    app::RunTrail(QStringLiteral("PickRST"), [&] {
        LoadRST(pRST, pvLabel1, pvLabel2);
        // pvItem is both input and output: here it is the value to open on, and it is overwritten
        // only after a pick.
        picked = runModal(pvItem);
        if (picked) {
            pvItem = m_item;
            if (pvF2)
                *pvF2 = m_f2;
        }
    });
    return picked;
}

bool FrmCombo::PickItem(const QString &pvSQL, QString &pvItem)
{
    bool picked = false;
    app::RunTrail(QStringLiteral("PickItem"), [&] {
        // The loaded rows stay in the grid after the window closes, so a later SelectItem can show
        // them without a new query.
        data::FGLoad(*m_grid, pvSQL);
        picked = runModal(pvItem);
        if (picked)
            pvItem = m_item;
    });
    return picked;
}

bool FrmCombo::SelectItem(QString &pvItem)
{
    bool picked = false;
    app::RunTrail(QStringLiteral("frmCombo_SelectItem"), [&] {
        // Loads nothing: the grid still holds what SetList, PickItem or PickRST put there last.
        picked = runModal(pvItem);
        if (picked)
            pvItem = m_item;
    });
    return picked;
}

void FrmCombo::onClick()
{
    // MouseRow is the row under the tap, while Row would be the current one even if the tap fell
    // elsewhere.
    app::RunTrail(QStringLiteral("fgCode_Click"), [&] { pickRow(m_grid->MouseRow()); });
}

// Shared by tap and keyboard. The window closes in either case, but only a data row sets m_picked;
// a tap on the head row therefore ends the call without a pick.
void FrmCombo::pickRow(int r)
{
    if (IsDataRow(*m_grid, r)) {
        m_picked = true;
        m_item = m_grid->TextMatrix(r, 0);
        m_f2 = m_grid->Cols() > 1 ? m_grid->TextMatrix(r, 1) : QString();
    }
    hide();
}

// The window frame is known only once the form is shown; place it again with the frame.
void FrmCombo::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    app::CornerForm(this);
}

void FrmCombo::PageDown()
{
    app::RunTrail(QStringLiteral("frmCombo_cmdPageDown_Click"), [&] {
        // With 15 items and the head row there are 16 rows: the top row goes 1, 8, 15, and then
        // back to 1, because 22 is past the end. A list with only its head row stays as it is.
        const int next = m_grid->TopRow() + kPageRows;
        if (next < m_grid->Rows())
            m_grid->setTopRow(next);
        else if (m_grid->Rows() > 1)
            m_grid->setTopRow(1);
    });
}

// ---- frmPickF2 ---------------------------------------------------------------------------------

FrmPickF2::FrmPickF2(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmPickF2"));
    setWindowTitle(QStringLiteral("代碼輸入輔助視窗"));
    setFont(FormFont(12));
    m_grid = PickerGrid(this);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_cancel = TouchButton(QStringLiteral("cmdCancel"), QStringLiteral("取消"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);
    setFixedSize(420, 480);

    connect(m_grid, &data::FlexGrid::Click, this, [this] {
        app::RunTrail(QStringLiteral("fgCode_Click"), [&] {
            // A tap on the head row is ignored and the window stays open. Finish later reads Row,
            // not MouseRow, so this relies on the click having made the tapped row current.
            if (m_grid->MouseRow() > 0 && m_grid->MouseRow() < m_grid->Rows())
                pick();
        });
    });
    connect(m_grid, &data::FlexGrid::KeyDown, this, [this](int &key, Qt::KeyboardModifiers) {
        app::RunTrail(QStringLiteral("fgCode_KeyDown"), [&] {
            if (IsEnterOrSpace(key)) {
                key = 0;
                if (IsDataRow(*m_grid, m_grid->Row()))
                    pick();
            } else if (key == Qt::Key_Escape) {
                key = 0;
                hide();
            }
        });
    });
    // Hiding is enough: m_cancelled is still true from Load.
    connect(m_cancel, &QPushButton::clicked, this, &QWidget::hide);
}

void FrmPickF2::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Load places the window before it has a frame; this places it again now that it is being
    // shown.
    app::CornerForm(this);
}

// Only records that a choice was made. Code and description are fetched by Finish once the modal
// loop has ended, so the current row must not change in between.
void FrmPickF2::pick()
{
    m_cancelled = false;
    hide();
}

void FrmPickF2::Load(data::Recordset &rs, const QString &head1, const QString &head2, const QString &current)
{
    m_code.clear();
    app::CornerForm(this);
    // Cancelled until pick says otherwise, which covers the button, Escape and the window's close
    // box alike.
    m_cancelled = true;
    data::FGLoadRST(*m_grid, rs);
    // The number of columns comes from the record set, so each head is written only if its column
    // exists.
    if (m_grid->Cols() > 0)
        m_grid->setTextMatrix(0, 0, head1.isEmpty() ? QStringLiteral("代碼") : head1);
    if (m_grid->Cols() > 1)
        m_grid->setTextMatrix(0, 1, head2.isEmpty() ? QStringLiteral("說明") : head2);
    // Sizes the code and description columns only: five columns give the range 0 to 1, a single
    // one gives 0 to 0.
    if (m_grid->Cols() > 0)
        m_grid->AutoSize(0, std::min(1, m_grid->Cols() - 1));
    // The box's code is current, else the first: Enter picks it, Down goes to the next.
    if (m_grid->Rows() > m_grid->FixedRows()) {
        const int r = RowOfValue(*m_grid, current);
        m_grid->setRow(r);
        // A row further down would otherwise be current but out of sight.
        m_grid->scrollToItem(m_grid->item(r, 0));
    }
    m_grid->setFocus();
}

// To be called after the window has closed. It checks the row once more, so a grid without data
// rows gives false, and m_code and m_dscp change only on success.
bool FrmPickF2::Finish()
{
    if (m_cancelled)
        return false;
    const int r = m_grid->Row();
    if (!IsDataRow(*m_grid, r))
        return false;
    m_code = m_grid->TextMatrix(r, 0);
    m_dscp = m_grid->Cols() > 1 ? m_grid->TextMatrix(r, 1) : QString();
    return true;
}

bool FrmPickF2::PickRST(data::Recordset &pRST, const QString &pvColHead1, const QString &pvColHead2,
                        const QString &current)
{
    bool picked = false;
    app::RunTrail(QStringLiteral("fmCode_PickCode"), [&] {
        // The order is fixed: Load resets the flag, the modal loop may clear it through pick, and
        // Finish judges it.
        Load(pRST, pvColHead1, pvColHead2, current);
        app::ExecAbove(this);
        picked = Finish();
    });
    return picked;
}

// ---- frmSelect ---------------------------------------------------------------------------------

FrmSelect::FrmSelect(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSelect"));
    setWindowTitle(QStringLiteral("輔助輸入視窗"));
    setFont(FormFont(12));
    m_grid = PickerGrid(this);
    m_save = TouchButton(QStringLiteral("cmdSave"), QStringLiteral("存檔"), this);
    m_ok = TouchButton(QStringLiteral("cmdOK"), QStringLiteral("確定"), this);
    m_cancel = TouchButton(QStringLiteral("cmdCancel"), QStringLiteral("取消"), this);
    m_all = new QCheckBox(QStringLiteral("全選"), this);
    m_all->setObjectName(QStringLiteral("chkAll"));
    m_all->hide();
    // What 存檔 does, in sight: a touch screen shows no tool tip.
    auto *saveHint = new QLabel(QStringLiteral("將此清單存成 CSV 檔"), this);
    saveHint->setObjectName(QStringLiteral("lblSaveHint"));
    m_save->setToolTip(saveHint->text());
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_save);
    buttons->addWidget(saveHint);
    buttons->addWidget(m_all);
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);
    // Its size where the screen has room; a small screen gets it narrower, the list scrolling.
    setMinimumSize(480, 320);
    resize(880, 560);

    // Button, double click and Enter or Space all end in ok; each passes its own name for the
    // trail.
    connect(m_ok, &QPushButton::clicked, this, [this] { ok(QStringLiteral("frmSelect_cmdOK_Click")); });
    connect(m_grid, &data::FlexGrid::DblClick, this, [this] { ok(QStringLiteral("frmSelect_fgCode_DblClick")); });
    connect(m_grid, &data::FlexGrid::KeyDown, this, [this](int &key, Qt::KeyboardModifiers) {
        if (IsEnterOrSpace(key)) {
            key = 0;
            ok(QStringLiteral("fgCode_KeyDown"));
        } else if (key == Qt::Key_Escape) {
            key = 0;
            hide();
        }
    });
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        // The cells are emptied along with the cancel, so PickCode and PickDscp give nothing
        // afterwards. m_cancelled is not touched and remains true from Load.
        m_code.clear();
        m_dscp.clear();
        hide();
    });
    connect(m_save, &QPushButton::clicked, this, &FrmSelect::save);
}

void FrmSelect::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    app::CenterForm(this);
}

bool FrmSelect::Load(data::Recordset &rs, const QString &head, const QString &title, bool singleButton)
{
    m_code.clear();
    app::CenterForm(this);
    m_cancelled = true;
    // Leaves before title and buttons are changed; PickRST then returns false without opening the
    // window.
    if (!data::FGLoadRST(*m_grid, rs))
        return false;
    // The caller's heads go in before AutoSize, so the widths are worked out with them in place.
    if (!head.isEmpty())
        m_grid->setFormatString(head);
    // Set on every load, as the title of the previous caller would otherwise remain on the reused
    // form.
    setWindowTitle(title.isEmpty() ? QStringLiteral("輔助輸入視窗") : title);
    if (m_grid->Cols() > 0)
        m_grid->AutoSize(0, m_grid->Cols() - 1);
    // Called for both cases, so that OK comes back after a list that was shown without it.
    m_ok->setVisible(!singleButton);
    return true;
}

bool FrmSelect::PickRST(data::Recordset &pRST, const QString &pvHead, const QString &pvTitle, bool pbSingleButton)
{
    bool picked = false;
    app::RunTrail(QStringLiteral("fmCode_PickRST"), [&] {
        // The return leaves only the lambda; picked is still false when the function ends.
        if (!Load(pRST, pvHead, pvTitle, pbSingleButton))
            return;
        app::ExecAbove(this);
        picked = !m_cancelled;
    });
    return picked;
}

// Stores the cells right away, before hiding, so nothing has to be read from the grid later.
// Without a data row it shows a message and leaves the window open for another try.
void FrmSelect::ok(const QString &trail)
{
    app::RunTrail(trail, [&] {
        const int r = m_grid->Row();
        if (IsDataRow(*m_grid, r)) {
            m_cancelled = false;
            m_code = m_grid->TextMatrix(r, 0);
            m_dscp = m_grid->Cols() > 1 ? m_grid->TextMatrix(r, 1) : QString();
            hide();
            return;
        }
        app::G().gvMsg = QStringLiteral("請選擇一筆資料, 或按[取消]");
        app::frmSure().SHOWMSG(app::G().gvMsg, QStringLiteral("訊息視窗"), QStringLiteral("N"));
    });
}

void FrmSelect::save()
{
    app::RunTrail(QStringLiteral("frmSelect_cmdSave_Click"), [&] {
        // cleanPath resolves the ".." in the text of the path: a program folder /app/bin gives
        // /app/DAT.
        const QString folder = QDir::cleanPath(platform::ProgramFolder() + QStringLiteral("/../DAT"));
        QString path;
        // A cancelled dialog writes nothing.
        if (!FileDialog().SaveFileName(path, folder, QStringLiteral("csv檔案(*.csv)|*.csv|All Files (*.*)|*.*|"),
                                       QStringLiteral("查詢明細") + QStringLiteral(".CSV")))
            return;
        // Writes the list that is in the grid, without running a query again. The window stays
        // open, so the user can still pick a row.
        m_grid->SaveCSV(path);
    });
}

// Needs a running QApplication, since it creates widgets. The statics are made on the first call
// only; calling again registers the same objects. As every caller gets these same forms, each call
// has to reset what the last one left behind.
void InstallProductionPickers()
{
    // The forms live until the process ends; widgets must not outlive QApplication's teardown
    // in static destructors, so they are never deleted.
    static auto *combo = new FrmCombo;
    static auto *pickF2 = new FrmPickF2;
    static auto *select = new FrmSelect;
    static QtFileDialog files;
    app::DialogRegistry::install<IFrmCombo>(combo);
    app::DialogRegistry::install<IFrmPickF2>(pickF2);
    app::DialogRegistry::install<IFrmSelect>(select);
    app::DialogRegistry::install<IFileDialog>(&files);
}

} // namespace rv::dialogs
