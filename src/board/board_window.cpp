// The board's window: the header, the area grids with their buttons, the status strip, and the
// fitting of the area grids' columns to their texts.
#include "app/shared_values.h"
#include "board/guest_stand.h"
#include "board/board_search.h"
#include "board/fm_rv.h"
#include "booking/list_tab.h"
#include "booking/settings_tab.h"
#include "reports/booking_reports.h"
#include "widgets/grid.h"
#include "widgets/status_panel.h"
#include "widgets/window_helpers.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSet>
#include <QStyle>
#include <QVBoxLayout>

namespace rv::board {
using data::FlexGrid;

namespace {
const QString kAreaFormat = QStringLiteral(
    "|訂位|桌名|人|客|訂位|入座|客數|桌號|區號|電話|狀態|客戶編號|帳單號|RNO|訂席編號|備註");
const int kAreaWidths[] = {300, 950, 850, 270, 350, 500, 350};
// The area grids' text: the first size that lets every shown column keep its text.
const int kAreaPointSizes[] = {10, 9};

} // namespace

void FmRV::buildHeader(QWidget *parent)
{
    m_elaHead = new data::ElasticPanel(parent);
    m_elaHead->setObjectName(QStringLiteral("elaHead"));
    auto *h = new QHBoxLayout(m_elaHead);
    h->setContentsMargins(8, 4, 8, 4);
    auto *label2 = new QLabel(QStringLiteral("日期"), m_elaHead);
    label2->setObjectName(QStringLiteral("Label2"));
    label2->installEventFilter(this);
    m_txtDate = new QLineEdit(m_elaHead);
    m_txtDate->setObjectName(QStringLiteral("txtDate"));
    m_txtDate->setReadOnly(true);
    m_txtDate->setFixedWidth(130);
    m_txtDate->installEventFilter(this);
    auto *lblTerm = new QLabel(QStringLiteral("時段"), m_elaHead);
    lblTerm->setObjectName(QStringLiteral("Label3"));
    m_txtTerm = new QLineEdit(m_elaHead);
    m_txtTerm->setObjectName(QStringLiteral("txtTerm"));
    m_txtTerm->setReadOnly(true);
    m_txtTerm->setFixedWidth(110);
    m_txtTerm->installEventFilter(this);
    m_lblHoliday = new QLabel(QStringLiteral("假日"), m_elaHead);
    m_lblHoliday->setObjectName(QStringLiteral("lblHoliday"));
    m_lblHoliday->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    m_lblHoliday->hide();
    for (int i = 0; i < 3; ++i) {
        m_lblHead[i] = new QLabel(m_elaHead);
        m_lblHead[i]->setObjectName(QStringLiteral("lblHead_%1").arg(i));
    }
    m_lblHead[0]->hide();
    m_lblHead[1]->setText(app::kProgramTitle);
    QFont big = m_lblHead[1]->font();
    big.setPointSize(16);
    big.setBold(true);
    m_lblHead[1]->setFont(big);
    h->addWidget(label2);
    h->addWidget(m_txtDate);
    h->addSpacing(8);
    h->addWidget(lblTerm);
    h->addWidget(m_txtTerm);
    h->addSpacing(8);
    h->addWidget(m_lblHoliday);
    h->addSpacing(8);
    m_search = new BoardSearch(*this, m_elaHead);
    h->addWidget(m_search);
    h->addStretch(1);
    h->addWidget(m_lblHead[1]);
    h->addStretch(1);
    h->addWidget(m_lblHead[2]);
    h->addWidget(m_lblHead[0]);
}

QWidget *FmRV::buildBoardTab()
{
    m_board = new QWidget;
    m_board->setObjectName(QStringLiteral("vsElastic1"));
    m_board->setAutoFillBackground(true);
    auto *v = new QVBoxLayout(m_board);
    v->setContentsMargins(8, 8, 8, 8);
    auto *grids = new QHBoxLayout;
    grids->setSpacing(8);
    for (int i = 0; i < kAreaGrids; ++i) {
        auto *column = new QVBoxLayout;
        column->setSpacing(2);
        auto *name = new QLabel(m_board);
        name->setObjectName(QStringLiteral("lblArea_%1").arg(i));
        name->setAlignment(Qt::AlignCenter);
        QFont nf = name->font();
        nf.setBold(true);
        name->setFont(nf);
        m_areaNames[static_cast<size_t>(i)] = name;
        auto *g = new FlexGrid(m_board);
        g->setObjectName(QStringLiteral("fgListTbl_%1").arg(i));
        m_grids[static_cast<size_t>(i)] = g;
        prepareAreaGrid(*g);
        column->addWidget(name);
        column->addWidget(g, 1);
        grids->addLayout(column, 1);
        g->installEventFilter(this);
        connect(g, &FlexGrid::Click, this, [this, i] { fgListTbl_Click(i); });
        connect(g, &FlexGrid::MouseMove, this,
                [this, i](Qt::MouseButtons, Qt::KeyboardModifiers, QPoint) { fgListTbl_MouseMove(i); });
        connect(g, &FlexGrid::DblClick, this, [this, i, g] {
            // The first press of a double-click toggles the row's selection: the table that was
            // double-clicked is booked whatever that press left.
            const int r = g->MouseRow();
            if (r >= 1 && r < g->Rows())
                g->setSelectedRow(r, true);
            fgListTbl_DblClick(i);
        });
        connect(g, &FlexGrid::MouseDown, this, [this, i](Qt::MouseButton b, Qt::KeyboardModifiers, QPoint) {
            // The mouse (or a touch) takes over from the keys: no grid keeps the keyboard's mark.
            for (auto *other : m_grids)
                other->setMarkedRow(-1);
            if (b == Qt::RightButton && !takeTableUnderMouse(i))
                return;
            // A drag runs its own event loop until the drop: no refresh may move the rows.
            m_dragging = true;
            app::Finally dragEnd([&] { m_dragging = false; });
            fgListTbl_MouseDown(i, b);
        });
        connect(g, &FlexGrid::OLEDragDrop, this, [this, i](FlexGrid *source, int sourceRow, int row, int) {
            fgListTbl_OLEDragDrop(i, source, sourceRow, row);
        });
    }
    v->addLayout(grids, 1);

    m_fgArea = new FlexGrid(m_board);
    m_fgArea->setObjectName(QStringLiteral("fgArea"));
    m_fgArea->setFixedRows(0);
    m_fgArea->setCols(2);
    m_fgArea->setRows(0);
    m_fgArea->hide();

    struct Btn {
        const char *name;
        const char *caption;
    };
    static const Btn buttons[] = {
        {"cmdBook", "訂位"},         {"cmdCancelBook", "取消"}, {"cmdChangeTbl", "換桌"},
        {"cmdQry", "時段"},          {"cmdUpdate", "修正"},     {"cmdAsignTbl", "轉入批次資料"},
        {"cmdPrintA", "訂位明細表"}, {"cmdPrintList", "列印"},  {"cmdToPOS01", "轉入POS桌況畫面"},
        {"cmdJoinTbl", "併桌"},      {"cmdSplitTbl", "拆桌"},   {"cmdNoShow", "未到"}};
    auto *row = new QHBoxLayout;
    row->setSpacing(6);
    for (const auto &b : buttons) {
        auto *btn = new QPushButton(QString::fromUtf8(b.caption), m_board);
        btn->setObjectName(QString::fromLatin1(b.name));
        btn->setMinimumHeight(app::TwipsToPixelsY(720));
        // Reached by Tab, not taken by a click: a tap leaves the focus in the grids.
        btn->setFocusPolicy(Qt::TabFocus);
        row->addWidget(btn, 1);
        m_buttons.insert(btn->objectName(), btn);
    }
    v->addLayout(row);
    AttachGuestStand(*this, *grids, *row);
    connect(m_buttons.value(QStringLiteral("cmdBook")), &QPushButton::clicked, this, &FmRV::cmdBook_Click);
    connect(m_buttons.value(QStringLiteral("cmdCancelBook")), &QPushButton::clicked, this, &FmRV::cmdCancelBook_Click);
    connect(m_buttons.value(QStringLiteral("cmdChangeTbl")), &QPushButton::clicked, this, &FmRV::cmdChangeTbl_Click);
    connect(m_buttons.value(QStringLiteral("cmdQry")), &QPushButton::clicked, this, &FmRV::cmdQry_Click);
    connect(m_buttons.value(QStringLiteral("cmdUpdate")), &QPushButton::clicked, this, &FmRV::cmdUpdate_Click);
    connect(m_buttons.value(QStringLiteral("cmdAsignTbl")), &QPushButton::clicked, this, [this] {
        // This command runs outside the command frame; it ends the same way.
        const QString before = m_elaMsg->Caption();
        cmdAsignTbl_Click();
        commandDone(before);
    });
    connect(m_buttons.value(QStringLiteral("cmdToPOS01")), &QPushButton::clicked, this, &FmRV::cmdToPOS01_Click);
    connect(m_buttons.value(QStringLiteral("cmdJoinTbl")), &QPushButton::clicked, this, &FmRV::cmdJoinTbl_Click);
    connect(m_buttons.value(QStringLiteral("cmdSplitTbl")), &QPushButton::clicked, this, &FmRV::cmdSplitTbl_Click);
    connect(m_buttons.value(QStringLiteral("cmdNoShow")), &QPushButton::clicked, this, [this] { CmdNoShow(*this); });
    reports::ConnectBookingReports(this, m_buttons.value(QStringLiteral("cmdPrintList")),
                                   m_buttons.value(QStringLiteral("cmdPrintA")), [this] {
                                       return reports::BoardPeriod{m_txtDate->text(), boardTerm(), m_txtTerm->text()};
                                   });
    // The board panel passes the focus on to the grid the keys last worked in.
    m_board->installEventFilter(this);
    return m_board;
}

void FmRV::fitAreaColumns(FlexGrid &g)
{
    if (const int gi = gridIndex(&g); gi >= 0)
        m_fitDue[static_cast<size_t>(gi)] = false;
    // Every shown column is fitted to its widest text; the customer's name always has the room
    // of five characters. What is left goes to the names in the proportion of their design
    // widths. When the grid is too narrow for that (four areas on a 1024-pixel screen), the
    // grid's text steps down a point; below that a name longer than five characters gives way
    // (the grid shows it elided, its whole text is the tool tip), on to two characters; the
    // times never do. Only what cannot fit even then scrolls sideways: one long name never widens
    // a column past its grid. A tall screen tries larger text first.
    const int pad = 2 * (g.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &g) + 1) + 1;
    // The scroll bar's room is kept only when the area's tables are more than the grid shows.
    // Measured from the grid itself: its viewport is laid out only after the grid's resize event.
    const QHeaderView *head = g.horizontalHeader();
    const int rowsRoom = g.height() - 2 * g.frameWidth() - (head->isHidden() ? 0 : head->height());
    const bool scrolls = g.verticalHeader()->length() > rowsRoom;
    const int avail = g.width() - 2 * g.frameWidth() - (scrolls ? g.verticalScrollBar()->sizeHint().width() : 0);
    const QString fiveChars(5, QChar(0x570B));
    // A name up to this long still steps the text down to stay whole; a longer one is elided.
    const QString tenChars(10, QChar(0x570B));

    // Each column's distinct texts are measured once per point size (many cells repeat).
    std::array<QSet<QString>, ColCustTotal> texts;
    for (int c = 0; c < ColCustTotal; ++c) {
        for (int r = 0; r < g.Rows(); ++r)
            texts[static_cast<size_t>(c)].insert(g.TextMatrix(r, c));
    }
    int width[ColCustTotal] = {};
    int nameWhole = 0; // the widest name at the chosen size
    int nameFloor = 0;
    // A tall screen has rows to spare (see FitBoardToScreen): its text is tried a size larger
    // for every 90 pixels above 800 first.
    const QScreen *screen = g.screen();
    const int tall = screen ? std::max(0, (screen->availableGeometry().height() - 800) / 90) : 0;
    const int sizes[] = {kAreaPointSizes[0] + tall, kAreaPointSizes[0], kAreaPointSizes[1]};
    int pointSize = sizes[0];
    for (int pt : sizes) {
        pointSize = pt;
        QFont f = g.font();
        f.setPointSize(pt);
        const QFontMetrics fm(f);
        // Widths are remembered across refreshes: most names and times are on the board again.
        QHash<QString, int> &known = m_textWidths[pt];
        if (known.size() > 20000)
            known.clear();
        for (int c = 0; c < ColCustTotal; ++c) {
            int w = 0;
            for (const QString &t : texts[static_cast<size_t>(c)]) {
                auto it = known.constFind(t);
                if (it == known.constEnd())
                    it = known.insert(t, fm.horizontalAdvance(t));
                w = std::max(w, *it);
            }
            width[c] = w + pad;
        }
        width[ColTFlag] = std::max(width[ColTFlag], g.twipsToPxX(kAreaWidths[ColTFlag]));
        nameFloor = fm.horizontalAdvance(fiveChars) + pad;
        nameWhole = std::max(width[ColName], nameFloor);
        width[ColName] = std::min(nameWhole, fm.horizontalAdvance(tenChars) + pad);
        width[ColName] = std::max(width[ColName], nameFloor);
        int sum = 0;
        for (int w : width)
            sum += w;
        if (sum <= avail)
            break;
    }
    if (g.font().pointSize() != pointSize) {
        QFont f = g.font();
        f.setPointSize(pointSize);
        g.setFont(f);
    }
    int used = 0;
    for (int w : width)
        used += w;
    int spare = avail - used;
    // A name past five characters gives way first: one long name must not cost every booking of
    // the area its times.
    if (spare < 0) {
        const int give = std::min(-spare, width[ColName] - nameFloor);
        width[ColName] -= give;
        spare += give;
    }
    // The times stay whole ("19:1" is no time): a name gives way on to two characters instead.
    if (spare < 0) {
        const int twoChars = g.fontMetrics().horizontalAdvance(QString(2, QChar(0x570B))) + pad;
        const int give = std::min(-spare, std::max(0, width[ColName] - twoChars));
        width[ColName] -= give;
        spare += give;
    }
    if (spare > 0) {
        // A name wider than its column takes what it lacks first.
        const int toWhole = std::min(spare, nameWhole - width[ColName]);
        width[ColName] += std::max(toWhole, 0);
        spare -= std::max(toWhole, 0);
        const int toName = spare * kAreaWidths[ColName] / (kAreaWidths[ColName] + kAreaWidths[ColTblName]);
        width[ColName] += toName;
        width[ColTblName] += spare - toName;
    }
    for (int c = 0; c < ColCustTotal; ++c)
        g.setColumnWidth(c, width[c]);
    // Whatever still does not fit is reached by scrolling, never pushed out of sight.
    g.horizontalScrollBar()->setValue(0);
}

void FmRV::prepareAreaGrid(FlexGrid &g)
{
    QFont f = g.font();
    f.setPointSize(kAreaPointSizes[0]);
    g.setFont(f);
    g.setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    g.setSelectionMode(FlexGrid::Selection::ListBox);
    g.setFormatString(kAreaFormat);
    g.setRows(1);
    for (int c = 0; c < ColCount; ++c) {
        if (c < 7)
            g.setColWidth(c, kAreaWidths[c]);
        else
            g.setColHidden(c, true);
        g.setFixedAlignment(c, FlexGrid::Align::Centre);
        g.setColAlignment(c, c == ColSeats ? FlexGrid::Align::Right : FlexGrid::Align::Left);
    }
    // A name longer than its column's room ends in "…" (see fitAreaColumns).
    g.setColElided(ColName, true);
    g.setOLEDropMode(true);
}

QWidget *FmRV::buildListTab()
{
    m_listTab = new booking::ListTab;
    return m_listTab;
}

void FmRV::buildStatusStrip()
{
    auto *strip = new QWidget(this);
    strip->setObjectName(QStringLiteral("statusStrip"));
    auto *h = new QHBoxLayout(strip);
    h->setContentsMargins(4, 2, 4, 2);
    m_elaMode = new data::ElasticPanel(strip);
    m_elaMode->setObjectName(QStringLiteral("elaMode"));
    m_elaMode->setMinimumWidth(app::TwipsToPixelsY(1400));
    m_elaMode->setCaptionAlignment(Qt::AlignCenter);
    connect(m_elaMode, &data::ElasticPanel::Click, this, &FmRV::ClearCurrentRow);
    m_elaMsg = new data::ElasticPanel(strip);
    m_elaMsg->setObjectName(QStringLiteral("elaMsg"));
    m_lblStatus = new QLabel(strip);
    m_lblStatus->setObjectName(QStringLiteral("lblStatus"));
    m_lblStatus->setMinimumWidth(app::TwipsToPixelsY(1200));
    auto *exit = new QPushButton(QStringLiteral("&Z結束"), strip);
    exit->setObjectName(QStringLiteral("cmdExit"));
    exit->setMinimumHeight(app::TwipsToPixelsY(540));
    connect(exit, &QPushButton::clicked, this, &FmRV::cmdExit_Click);
    h->addWidget(m_elaMode);
    h->addWidget(m_elaMsg, 1);
    h->addWidget(m_lblStatus);
    h->addWidget(exit);
    setStatusBar(nullptr);
    auto *central = centralWidget();
    if (auto *layout = qobject_cast<QVBoxLayout *>(central->layout()))
        layout->addWidget(strip);
}

} // namespace rv::board
