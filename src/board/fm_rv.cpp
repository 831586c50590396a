#include "board/fm_rv.h"
#include "board/board_fit.h"
#include "board/board_legend.h"
#include "booking/booking_store.h"
#include "board/board_search.h"
#include "app/message.h"
#include "app/error_trail.h"
#include "app/shared_values.h"
#include "app/text_helpers.h"
#include "widgets/window_helpers.h"
#include "booking/booking_row.h"
#include "booking/date_picker_form.h"
#include "booking/date_picker.h"
#include "booking/list_tab.h"
#include "booking/settings_tab.h"
#include "data/connection.h"
#include "data/retry.h"
#include "data/dialect_sql.h"
#include "widgets/grid.h"
#include "widgets/grid_load.h"
#include "widgets/status_panel.h"
#include "platform/clock.h"
#include "platform/system.h"
#include "reports/booking_reports.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QHeaderView>
#include <QScrollBar>
#include <QSet>
#include <QStyle>
#include <QCheckBox>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <optional>
#include <QVBoxLayout>

namespace rv::board {
using namespace rv::booking;

using app::SQLStr;
using data::FlexGrid;

namespace {
const QString kAreaFormat = QStringLiteral("|訂位|桌名|人|客|訂位|入座|客數|桌號|區號|電話|狀態|客戶編號|帳單號|RNO|訂席編號|備註");
const int kAreaWidths[] = {300, 950, 850, 270, 350, 500, 350};
// The area grids' text: the first size that lets every shown column keep its text.
const int kAreaPointSizes[] = {10, 9};

} // namespace

FmRV::FmRV(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("fmRV"));
    setWindowTitle(QStringLiteral("RV"));
    setWindowState(Qt::WindowMaximized);
    QFont f(QStringLiteral("Noto Sans CJK TC"));
    f.setPointSize(11);
    setFont(f);

    auto *central = new QWidget(this);
    auto *v = new QVBoxLayout(central);
    v->setContentsMargins(4, 4, 4, 0);
    v->setSpacing(4);
    buildHeader(central);
    v->addWidget(m_elaHead);

    m_tabPage = new QTabWidget(central);
    m_tabPage->setObjectName(QStringLiteral("tabPage"));
    m_tabPage->addTab(buildBoardTab(), QStringLiteral("訂位入座"));
    m_tabPage->addTab(buildListTab(), QStringLiteral(" 批次輸入"));
    m_settings = new booking::SettingsTab;
    m_tabPage->addTab(m_settings, QStringLiteral("設定"));
    auto *reports = new QWidget;
    reports->setObjectName(QStringLiteral("tabReports"));
    m_tabPage->addTab(reports, QStringLiteral("報表"));
    m_tabPage->setTabVisible(3, false);
    v->addWidget(m_tabPage, 1);
    setCentralWidget(central);
    buildStatusStrip();
    FitBoardToScreen(this);
    ShowBoardLegend(this);
    m_listTab->setStatusLine(m_elaMsg);
    setUpKeys();

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("Timer1"));
    connect(m_timer, &QTimer::timeout, this, &FmRV::Timer1_Timer);
    m_refreshTimer = new QTimer(this);
    m_refreshTimer->setObjectName(QStringLiteral("refreshTimer"));
    m_refreshTimer->setSingleShot(true);
    connect(m_refreshTimer, &QTimer::timeout, this, &FmRV::runPendingRefresh);
    // SQLite has no change signal: the file's events wake the board (fm_rv_live.cpp); where they
    // cannot, its change counter is read between the board's ticks too, so a change shows well
    // within a second. The poll runs only while the board timer runs.
    m_watchTimer = new QTimer(this);
    m_watchTimer->setObjectName(QStringLiteral("watchTimer"));
    m_watchTimer->setInterval(kWatchPollMs);
    connect(m_watchTimer, &QTimer::timeout, this, [this] {
        if (m_timer->isActive() && !m_linkDown && !data::gCN().isLost() && liveAllowed())
            watchChanges();
    });
    m_commandLinkTimer = new QTimer(this);
    m_commandLinkTimer->setObjectName(QStringLiteral("commandLinkTimer"));
    m_commandLinkTimer->setInterval(1000);
    connect(m_commandLinkTimer, &QTimer::timeout, this, &FmRV::watchLinkDuringCommand);

    // A command that waits for another workstation's lock says so after the first slice of the
    // wait, with a busy cursor, instead of a window that looks frozen.
    data::SetWaitNotice([this](bool waiting) {
        if (waiting) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            m_elaMsg->setCaption(data::WaitingMessage());
            m_elaMsg->repaint();
        } else {
            QApplication::restoreOverrideCursor();
            if (m_elaMsg->Caption() == data::WaitingMessage())
                m_elaMsg->setCaption(QString());
        }
    });

    data::gCN().setServerWaitNotice([this](bool waiting) { showServerWait(waiting); });

    // The list tab writes on this workstation's connection, which neither SQLite's data_version
    // nor a notification of our own reports: it asks for the refresh itself.
    connect(m_listTab, &booking::ListTab::rowsChanged, this, &FmRV::requestRefresh);
    // The list follows every change the board hears of or reads (it refreshes itself only while shown).
    connect(this, &FmRV::bookingsChanged, m_listTab, &booking::ListTab::noteChange);

    int previousTab = 0;
    connect(m_tabPage, &QTabWidget::currentChanged, this, [this, previousTab](int now) mutable {
        m_search->closeList();
        tabPage_Switch(previousTab, now);
        previousTab = now;
    });
}

FmRV::~FmRV()
{
    data::SetWaitNotice({});
    data::gCN().setServerWaitNotice({});
}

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
        connect(g, &FlexGrid::MouseMove, this, [this, i](Qt::MouseButtons, Qt::KeyboardModifiers, QPoint) {
            fgListTbl_MouseMove(i);
        });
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

    struct Btn { const char *name; const char *caption; };
    static const Btn buttons[] = {
        {"cmdBook", "訂位"}, {"cmdCancelBook", "取消"}, {"cmdChangeTbl", "換桌"}, {"cmdQry", "時段"},
        {"cmdUpdate", "修正"}, {"cmdAsignTbl", "轉入批次資料"}, {"cmdPrintA", "訂位明細表"},
        {"cmdPrintList", "列印"}, {"cmdToPOS01", "轉入POS桌況畫面"}, {"cmdJoinTbl", "併桌"},
        {"cmdSplitTbl", "拆桌"}};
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
    reports::ConnectBookingReports(this, m_buttons.value(QStringLiteral("cmdPrintList")), m_buttons.value(QStringLiteral("cmdPrintA")),
                                   [this] { return reports::BoardPeriod{m_txtDate->text(), boardTerm(), m_txtTerm->text()}; });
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
    // (the grid shows it elided, its whole text is the tool tip), then the seat time, then the
    // booking time. Only what cannot fit even then scrolls sideways: one long name never widens a
    // column past its grid.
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
    int nameWhole = 0;    // the widest name at the chosen size
    int nameFloor = 0;
    int pointSize = kAreaPointSizes[0];
    for (int pt : kAreaPointSizes) {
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
    for (int c : {int(ColSeatTime), int(ColBookTime)}) {
        if (spare >= 0)
            break;
        const int give = std::min(-spare, width[c] - pad);
        width[c] -= give;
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

bool FmRV::Form_Load()
{
    bool ok = false;
    app::RunTrail(QStringLiteral("fmRV_Form_Load"), [&] {
        const QFileInfo exe(QCoreApplication::applicationFilePath());
        if (exe.exists())
            m_lblHead[0]->setToolTip(QStringLiteral("檔案日期:") + exe.lastModified().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")));
        // The build's own suffix ("+320.g1a2b3c4") is for IT's --version, not the operator's caption.
        const QStringList v = QCoreApplication::applicationVersion().section(QLatin1Char('+'), 0, 0).split(QLatin1Char('.'));
        const auto part = [&](int i) { return i < v.size() ? v.at(i) : QStringLiteral("0"); };
        m_lblHead[1]->setToolTip(QStringLiteral("V") + part(0) + QLatin1Char('.') + part(1) + QLatin1Char('.') + part(2));
        m_lblHead[2]->setText(app::DBDateDisp(platform::Clock::today()));
        m_lblStatus->setText(app::G().gsUserID);
        // The data source names the database file or server; the connection string (and its
        // password) is never shown.
        const auto &db = data::gCN().db();
        m_lblStatus->setToolTip(db.isValid() ? (db.hostName().isEmpty() ? db.databaseName()
                                                                         : db.hostName() + QLatin1Char('/') + db.databaseName())
                                             : QString());
        m_elaMode->setCaption(QString());
        m_elaMsg->setCaption(QStringLiteral("V") + part(0) + part(1) + QStringLiteral("版"));
        QCoreApplication::processEvents();
        ok = InitForm();
    });
    return ok;
}

bool FmRV::InitForm()
{
    bool ok = false;
    app::RunTrail(QStringLiteral("fmRV_InitForm"), [&] {
        // RV's objects in the database are start-up's (schema::Ensure), made before the board loads.
        m_settings->LoadFlagCaptions();
        m_bookingDialog = app::G().gsCustApp == QLatin1String("ZAVQ") ? QStringLiteral("fmSeat_ZAVQ")
                                                                       : QStringLiteral("fmSeat");

        m_settings->PrepareCustList();

        for (auto *g : m_grids)
            prepareAreaGrid(*g);
        m_fgArea->setRows(0);
        data::FGLoad(*m_fgArea, booking::ShownAreasSql());

        m_settings->LoadOption(platform::settings::EnterToday);
        QString date, term, termName;
        bool holiday = false;
        const bool enterToday = m_settings->enterToday();
        if (!booking::fmSelectTime().ShowForm(date, term, termName, holiday, enterToday) && !enterToday) {
            app::G().gvMsg = QStringLiteral("請先選擇一個日期才能作業");
            app::frmSure().SHOWMSG(app::G().gvMsg, QStringLiteral("訊息視窗"), QStringLiteral("N"));
            return;
        }
        SetForm();
        DispDate(date, term, termName, holiday);
        QryData();
        m_listTab->InitList(boardDate(), boardTerm());
        // The board fills the screen (a window manager maximises it; without one it is sized here).
        if (QScreen *screen = QGuiApplication::primaryScreen())
            setGeometry(screen->availableGeometry());

        m_settings->LoadOption(platform::settings::MsgDisplayTbl);
        m_settings->LoadOption(platform::settings::GenCheck);
        m_timer->setInterval(1000);
        watchChanges();   // on SQLite it also starts the poll where file events cannot wake the board
        m_tabPage->setCurrentIndex(0);
        m_tabPage->setTabVisible(3, false);
        // The keys start on the first table of the first area that has tables.
        for (int i = 0; i < kAreaGrids; ++i)
            if (!fgListTbl(i).isHidden() && fgListTbl(i).Rows() > 1) {
                fgListTbl(i).setMarkedRow(1);
                m_keyGrid = i;
                break;
            }
        m_board->setFocus();
        ok = true;
    });
    return ok;
}

void FmRV::SetForm()
{
    app::RunTrail(QStringLiteral("fmRV_SetForm"), [&] { m_settings->LoadColours(); });
    // Started, not released: SetForm also runs inside commands that hold the timer.
    runTimer();
}

QColor FmRV::statusColor(const QString &status) const
{
    namespace settings = platform::settings;
    static const QHash<QString, QString> keys{{QStringLiteral("1"), QLatin1String(settings::BookColor.key)},
                                              {QStringLiteral("2"), QLatin1String(settings::SeatColor.key)},
                                              {QStringLiteral("3"), QLatin1String(settings::CheckColor.key)},
                                              {QStringLiteral("4"), QLatin1String(settings::NotSeatColor.key)},
                                              {QStringLiteral("5"), QLatin1String(settings::ContinueColor.key)},
                                              {QStringLiteral("7"), QLatin1String(settings::PayContinueColor.key)}};
    const QString key = keys.value(status);
    if (key.isEmpty())
        return {};
    return m_settings->colour(key);
}

void FmRV::applyBoardColour()
{
    const QString key = QLatin1String(isHoliday() ? platform::settings::HolidayColor.key
                                                  : platform::settings::NormalDayColor.key);
    QPalette p = m_board->palette();
    p.setColor(QPalette::Window, m_settings->colour(key));
    m_board->setPalette(p);
}

void FmRV::DispDate(const QString &date, const QString &termCode, const QString &termName, bool holiday)
{
    app::RunTrail(QStringLiteral("fmRV_DispDate"), [&] {
        // What the status line said of a guest belongs to the date and period it was said on.
        const bool changed = !m_txtDate->text().isEmpty() && (date != boardDate() || termCode != boardTerm());
        if (changed && !m_linkDown)
            m_elaMsg->setCaption(QString());
        m_txtDate->setText(app::DBDateDisp(date));
        m_txtTerm->setText(termName);
        m_txtTerm->setProperty("tag", termCode);
        m_lblHoliday->setVisible(holiday);
        m_listTab->setBoardDay(date, holiday);
        applyBoardColour();
    });
}

QString FmRV::boardDate() const { return app::DBDateSave(m_txtDate->text()); }
QString FmRV::boardTerm() const { return m_txtTerm->property("tag").toString(); }
bool FmRV::isHoliday() const { return !m_lblHoliday->isHidden(); }

bool FmRV::QryData()
{
    bool ok = false;
    if (data::gCN().isLost())
        return ok;   // the board keeps its last picture until the link is back
    app::RunTrail(QStringLiteral("fmRV_QryData"), [&] {
        // Whatever a change asked for is read by this refresh.
        m_refreshPending = false;
        ++m_refreshCount;
        m_sinceRefresh.start();
        // Taken before the rows are read: a commit in between makes the next check refresh again.
        m_quietKey = quietKey();
        const QString date = boardDate();
        const QString term = boardTerm();
        const int seatsBefore = m_totalSeats;
        m_totalSeats = 0;
        m_layoutHeld = false;
        // The keyboard's mark follows its table, not its row number, when tables come or go.
        int markGrid = -1;
        QString markTbl;
        for (int i = 0; i < kAreaGrids && markGrid < 0; ++i) {
            const FlexGrid &g = *m_grids[static_cast<size_t>(i)];
            if (const int m = g.MarkedRow(); m >= 1 && m < g.Rows()) {
                markGrid = i;
                markTbl = g.TextMatrix(m, ColTblNo);
            }
        }
        {
            // The grids are painted from the event loop once the whole refresh is in, and only
            // where a cell or the selection changed: turning their updates off and on again would
            // paint every cell of every area at every refresh, the 30-second check's included.
            // Each grid's visibility is set once: hiding and showing them all would lay the board
            // out again at every refresh.
            for (int i = 0; i < kAreaGrids; ++i) {
                FlexGrid &g = *m_grids[static_cast<size_t>(i)];
                QLabel &name = *m_areaNames[static_cast<size_t>(i)];
                const bool shown = i < m_fgArea->Rows();
                if (shown) {
                    g.setTag(m_fgArea->TextMatrix(i, 1));
                    DispTbl(m_fgArea->TextMatrix(i, 0), g, isHoliday());
                    if (m_layoutHeld)
                        break;
                    if (name.text() != g.Tag())
                        name.setText(g.Tag());
                } else {
                    m_stage[static_cast<size_t>(i)].clear();
                }
                if (g.isHidden() == shown)
                    g.setVisible(shown);
                if (name.isHidden() == shown)
                    name.setVisible(shown);
            }
            if (m_layoutHeld) {
                // Tables came or went behind a dialog: the whole refresh follows once it closes.
                m_totalSeats = seatsBefore;
                m_refreshPending = true;
                m_quietKey.clear();
                return;
            }
            ClearCurrentRow();
            m_currentArea = -1;
            RefershTbl(date, term);
            if (markGrid >= 0) {
                FlexGrid &g = *m_grids[static_cast<size_t>(markGrid)];
                int row = -1;
                for (int r = 1; r < g.Rows() && row < 0; ++r)
                    if (g.TextMatrix(r, ColTblNo) == markTbl)
                        row = r;
                g.setMarkedRow(row);
                markToCurrent();
            }
        }
        // Columns are fitted again only where a text or the number of tables changed (a resize
        // fits them on its own).
        for (int i = 0; i < kAreaGrids; ++i)
            if (m_fitDue[static_cast<size_t>(i)])
                fitAreaColumns(*m_grids[static_cast<size_t>(i)]);
        ok = true;
    });
    if (ok)
        emit bookingsChanged();
    return ok;
}

void FmRV::DispTbl(const QString &areaNo, FlexGrid &grid, bool holiday)
{
    app::RunTrail(QStringLiteral("fmRV_DispTbl"), [&] {
        const auto &d = data::gCN().dialect();
        QString sql = QStringLiteral("Select AreaNo , TblNo , TblName , TblSeat , Remark From TblInfo ")
                      + QStringLiteral(" Where Areano = ") + SqlNum(areaNo) + booking::HolidayTablesFilter(d, holiday);
        sql += QStringLiteral("   Order by TblNo ");
        auto rs = data::gCN().Open(sql);
        // The grid keeps its rows and cells; the texts are staged here and written with the
        // bookings (RefershTbl), each row once.
        const int gi = gridIndex(&grid);
        auto &stage = m_stage[static_cast<size_t>(gi)];
        const int count = rs.recordCount();
        stage.resize(static_cast<size_t>(count));
        const int fArea = rs.fieldIndex(QStringLiteral("AreaNo")), fTblNo = rs.fieldIndex(QStringLiteral("TblNo")),
                  fName = rs.fieldIndex(QStringLiteral("TblName")), fSeat = rs.fieldIndex(QStringLiteral("TblSeat")),
                  fRemark = rs.fieldIndex(QStringLiteral("Remark"));
        size_t i = 0;
        for (; !rs.eof() && i < stage.size(); rs.moveNext(), ++i) {
            const long long seats = booking::ShownSeats(rs.value(fSeat), rs.value(fRemark), holiday);
            StagedRow &row = stage[i];
            row.texts.fill(QString(), ColCount);
            row.texts[ColTblName] = rs.value(fName);
            row.texts[ColSeats] = QString::number(seats);
            row.texts[ColTblNo] = rs.value(fTblNo);
            row.texts[ColAreaNo] = rs.value(fArea);
            row.back = QColor();
            m_totalSeats += static_cast<int>(seats);
        }
        stage.resize(i);
        if (m_holdLayout) {
            // Behind a dialog the rows stay the tables they were: a command reads them by row.
            bool same = grid.Rows() == 1 + static_cast<int>(stage.size());
            for (int r = 1; same && r < grid.Rows(); ++r)
                same = grid.TextMatrix(r, ColTblNo) == stage[static_cast<size_t>(r - 1)].texts.at(ColTblNo)
                       && grid.TextMatrix(r, ColAreaNo) == stage[static_cast<size_t>(r - 1)].texts.at(ColAreaNo);
            if (!same) {
                m_layoutHeld = true;
                return;
            }
        }
        grid.clearSelection();
        if (grid.Rows() != 1 + static_cast<int>(stage.size()))
            m_fitDue[static_cast<size_t>(gi)] = true;
        grid.setRows(1 + static_cast<int>(stage.size()));
    });
}

void FmRV::RefershTbl(const QString &date, const QString &termCode)
{
    app::RunTrail(QStringLiteral("fmRV_RefershTbl"), [&] {
        auto rs = data::gCN().Open(BoardRows(data::gCN().dialect(), date, termCode));
        // Where each row goes: the area's grid (the last area of a number wins, as before) and
        // the first row of the table's name in it.
        QHash<QString, int> gridOfArea;
        for (int i = 0; i < m_fgArea->Rows() && i < kAreaGrids; ++i)
            gridOfArea.insert(m_fgArea->TextMatrix(i, 0), i);
        std::array<QHash<QString, int>, kAreaGrids> rowOfTable;
        for (int i = 0; i < kAreaGrids; ++i) {
            const auto &stage = m_stage[static_cast<size_t>(i)];
            auto &rows = rowOfTable[static_cast<size_t>(i)];
            rows.reserve(static_cast<qsizetype>(stage.size()));
            for (int r = static_cast<int>(stage.size()); r >= 1; --r)
                rows.insert(stage[static_cast<size_t>(r - 1)].texts.at(ColTblName), r);
        }
        const auto field = [&](const char *name) { return rs.fieldIndex(QString::fromLatin1(name)); };
        const int fArea = field("AreaNo"), fTblName = field("TblName"), fBookNo = field("BookNo"),
                  fStatus = field("Status"), fBookCust = field("BookCust"), fCustTotal = field("CustTotal"),
                  fCustName = field("CustName"), fTFlag = field("TFlag"), fBookTime = field("BookTime"),
                  fTel = field("Tel"), fCustNo = field("CustNo"), fCheckNo = field("CheckNo"), fRNo = field("RNo"),
                  fSeatTime = field("SeatTime"), fRemark = field("Remark");
        QString previous;
        for (; !rs.eof(); rs.moveNext()) {
            const int gi = gridOfArea.value(rs.value(fArea), -1);
            if (gi < 0)
                continue;
            const int r = rowOfTable[static_cast<size_t>(gi)].value(rs.value(fTblName), -1);
            if (r < 0)
                continue;
            StagedRow &row = m_stage[static_cast<size_t>(gi)][static_cast<size_t>(r - 1)];
            QStringList &t = row.texts;
            const QString bookNo = rs.value(fBookNo);
            const QString st = rs.value(fStatus);
            if (!previous.isEmpty() && bookNo == previous) {
                t[ColGuests] = QString();
            } else {
                // A booking made on the list tab keeps its own words for the state ("預定" ...)
                // and its adults and children apart: the board shows the whole party for it.
                const long long guests = status::isBookedLike(st)   ? LeadingNumber(rs.value(fBookCust))
                                         : status::isBoardCode(st) ? LeadingNumber(rs.value(fCustTotal))
                                                                   : LeadingNumber(rs.value(fBookCust))
                                                                         + LeadingNumber(rs.value(fCustTotal));
                t[ColGuests] = QString::number(guests);
                t[ColName] = rs.value(fCustName);
            }
            t[ColTFlag] = rs.value(fTFlag) == QLatin1String("Y") ? QStringLiteral("●") : QString();
            t[ColBookTime] = rs.value(fBookTime);
            t[ColCustTotal] = rs.value(fCustTotal);
            t[ColTel] = rs.value(fTel);
            t[ColStatus] = st;
            t[ColCustNo] = rs.value(fCustNo);
            t[ColCheckNo] = rs.value(fCheckNo);
            t[ColRNo] = rs.value(fRNo);
            t[ColBookNo] = bookNo;
            t[ColSeatTime] = rs.value(fSeatTime);
            t[ColRemark] = rs.value(fRemark);
            if (const QColor c = statusColor(st); c.isValid())
                row.back = c;
            previous = bookNo;
        }
        // Each staged row into its grid, once; the views hear of each grid once.
        for (int i = 0; i < kAreaGrids && i < m_fgArea->Rows(); ++i) {
            FlexGrid &g = *m_grids[static_cast<size_t>(i)];
            const auto &stage = m_stage[static_cast<size_t>(i)];
            FlexGrid::CellBatch batch(g);
            const int rows = std::min(static_cast<int>(stage.size()), g.Rows() - 1);
            bool changed = false;
            for (int r = 1; r <= rows; ++r) {
                const StagedRow &row = stage[static_cast<size_t>(r - 1)];
                changed = g.setRowTexts(r, row.texts, row.back) || changed;
            }
            if (changed)
                m_fitDue[static_cast<size_t>(i)] = true;
        }
    });
}

void FmRV::ClearCurrentRow()
{
    app::RunTrail(QStringLiteral("fmRV_ClearCurrentRow"), [&] {
        for (auto *g : m_grids)
            g->setRow(0);
        m_currentArea = -1;
    });
}

QString FmRV::ListTable(const QString &bookNo)
{
    QString out;
    app::RunTrail(QStringLiteral("fmRV_ListTable"), [&] {
        auto rs = data::gCN().Open(TableNamesOf(data::gCN().dialect(), bookNo, boardDate(), boardTerm()));
        for (; !rs.eof(); rs.moveNext())
            out += rs.value(0) + QStringLiteral(" ,");
        if (!out.isEmpty())
            out.chop(1);
    });
    return out;
}

void FmRV::enableTimer(bool on)
{
    // The timer is held, not stopped: behind a command's dialog the clock goes on and other
    // workstations' changes keep reaching the board (Timer1_Timer).
    if (!on) {
        ++m_timerHolds;
        return;
    }
    if (m_timerHolds > 0)
        --m_timerHolds;
    runTimer();
}

void FmRV::runTimer()
{
    if (!m_timer->isActive())
        m_timer->start(m_timer->interval() > 0 ? m_timer->interval() : 1000);
}

bool FmRV::msgDisplayTbl() const { return m_settings->msgDisplayTbl(); }
bool FmRV::genCheck() const { return m_settings->genCheck(); }
QString FmRV::totalText(const QString &name) const { return m_settings->totalText(name); }
FlexGrid &FmRV::fgCustList() const { return m_settings->fgCustList(); }

void FmRV::fgListTbl_Click(int g)
{
    enableTimer(false);
    app::Finally timerOn([&] { enableTimer(true); });
    app::RunTrail(QStringLiteral("fmRV_fgListTbl_Click"), [&] {
        m_currentArea = g;
        FlexGrid &grid = fgListTbl(g);
        const int r = grid.Row();
        QString msg;
        const bool again = g == m_lastClickGrid && r == m_lastClickRow;
        m_lastClickGrid = g;
        m_lastClickRow = r;
        const QString bookNo = (r >= 1 && r < grid.Rows()) ? grid.TextMatrix(r, ColBookNo) : QString();
        if (r >= 1 && r < grid.Rows() && !again && !bookNo.isEmpty()) {
            const auto &d = data::gCN().dialect();
            auto rs = data::gCN().Open(GuestOfBooking(d, bookNo, boardDate(), boardTerm()));
            if (!rs.eof()) {
                const QString name = rs.value(QStringLiteral("CustName"));
                if (msgDisplayTbl()) {
                    if (!name.isEmpty())
                        msg = QStringLiteral("客戶：") + name + QStringLiteral("    ");
                    msg += QStringLiteral("桌次：") + ListTable(bookNo);
                } else {
                    msg = name;
                    const QString five = QStringLiteral("     ");
                    const QString tel = rs.value(QStringLiteral("TEL"));
                    const long long booked = LeadingNumber(rs.value(QStringLiteral("BookCust")));
                    const long long seated = LeadingNumber(rs.value(QStringLiteral("CustTotal")));
                    if (!tel.isEmpty())
                        msg += five + QStringLiteral("TEL:") + tel;
                    if (booked != 0)
                        msg += five + QStringLiteral("訂位:") + QString::number(booked);
                    if (seated != 0)
                        msg += five + QStringLiteral("入座:") + QString::number(seated);
                    if (!rs.value(QStringLiteral("Remark")).isEmpty())
                        msg += five + rs.value(QStringLiteral("Remark"));
                    if (!rs.value(QStringLiteral("CustMark")).isEmpty())
                        msg += five + rs.value(QStringLiteral("CustMark"));
                }
            }
        }
        m_elaMsg->setCaption(msg);
    });
}

void FmRV::fgListTbl_MouseMove(int g)
{
    enableTimer(false);
    app::Finally timerOn([&] { enableTimer(true); });
    app::RunTrail(QStringLiteral("fmRV_fgListTbl_MouseMove"), [&] {
        FlexGrid &grid = fgListTbl(g);
        const int r = grid.MouseRow();
        QString tip;
        const QString bookNo = (r >= 1 && r < grid.Rows()) ? grid.TextMatrix(r, ColBookNo).trimmed() : QString();
        if (!bookNo.isEmpty()) {
            const auto &d = data::gCN().dialect();
            auto rs = data::gCN().Open(GuestOfBookingInTerm(d, bookNo, boardTerm()));
            if (!rs.eof()) {
                if (!msgDisplayTbl()) {
                    tip = ListTable(bookNo);
                } else {
                    const QString four = QStringLiteral("    ");
                    const auto item = [&](const QString &label, const QString &value) {
                        if (!value.isEmpty())
                            tip += label + value + four;
                    };
                    item(QStringLiteral("客戶名稱："), rs.value(QStringLiteral("CustName")));
                    item(QStringLiteral("電話："), rs.value(QStringLiteral("Tel")));
                    const long long booked = LeadingNumber(rs.value(QStringLiteral("BookCust")));
                    const long long seated = LeadingNumber(rs.value(QStringLiteral("CustTotal")));
                    if (booked != 0)
                        item(QStringLiteral("訂位："), QString::number(booked));
                    if (seated != 0)
                        item(QStringLiteral("入座："), QString::number(seated));
                    item(QStringLiteral("備註："), rs.value(QStringLiteral("Remark")));
                    item(QStringLiteral("特殊："), rs.value(QStringLiteral("custmark")));
                }
            }
        }
        // A text its column shows cut short is shown whole.
        const int c = grid.MouseCol();
        if (r >= 1 && r < grid.Rows() && c >= 0 && c < ColCustTotal && !grid.isColumnHidden(c)) {
            const QString whole = grid.TextMatrix(r, c).trimmed();
            const int room = grid.columnWidth(c) - 2 * (grid.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &grid) + 1);
            if (!whole.isEmpty() && grid.fontMetrics().horizontalAdvance(whole) > room && !tip.contains(whole))
                tip = tip.isEmpty() ? whole : whole + QLatin1Char('\n') + tip;
        }
        grid.setToolTipText(tip);
    });
}

void FmRV::cmdQry_Click()
{
    enableTimer(false);
    app::Finally closing([&] {
        // The message named a table as the board showed it before: it goes with every answer.
        commandDone(m_elaMsg->Caption());
        enableTimer(true);
        focusPage();
    });
    app::RunTrail(QStringLiteral("fmRV_cmdQry_Click"), [&] {
        QString date, term, termName;
        bool holiday = false;
        if (!booking::fmSelectTime().ShowForm(date, term, termName, holiday, false))
            return;
        SetForm();
        DispDate(date, term, termName, holiday);
        QryData();
    });
}

void FmRV::tabPage_Switch(int oldTab, int newTab)
{
    app::RunTrail(QStringLiteral("fmRV_tabPage_Switch"), [&] {
        // The settings tab holds the colour boxes and the totals these refresh.
        constexpr int kSettingsTab = 2;
        if (oldTab == kSettingsTab) {
            DispDate(boardDate(), boardTerm(), m_txtTerm->text(), isHoliday());
            SetForm();
            // Colours picked on the tab show on the board at once, not only from its next refresh.
            for (auto *g : m_grids)
                for (int r = 1; r < g->Rows(); ++r) {
                    const QColor c = statusColor(g->TextMatrix(r, ColStatus));
                    if (c.isValid())
                        g->setCellBackColor(r, 0, r, g->Cols() - 1, c);
                }
        }
        if (newTab == kSettingsTab) {
            m_settings->setTotal(QStringLiteral("txtTotalTblSeat"), m_totalSeats);
            CalcTotalCust();
        }
    });
}

bool FmRV::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int gi = gridIndex(qobject_cast<const FlexGrid *>(watched));
        if (gi >= 0 && !fgListTbl(gi).isEditing() && boardKey(gi, static_cast<QKeyEvent *>(event)))
            return true;
    }
    if (event->type() == QEvent::FocusIn && watched == m_board) {
        fgListTbl(std::clamp(m_keyGrid, 0, kAreaGrids - 1)).setFocus(Qt::OtherFocusReason);
        return false;
    }
    if (event->type() == QEvent::Resize) {
        for (auto *g : m_grids)
            if (watched == g)
                fitAreaColumns(*g);
    }
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == m_txtDate || watched == m_txtTerm) {
            cmdQry_Click();
            return true;
        }
        if (watched->objectName() == QLatin1String("Label2")) {
            Label2_DblClick();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

bool FmRV::currentTable(int &g, int &row) const
{
    if (m_currentArea < 0 || m_currentArea >= kAreaGrids)
        return false;
    const FlexGrid &grid = fgListTbl(m_currentArea);
    if (grid.Row() < 1 || grid.Row() >= grid.Rows())
        return false;
    g = m_currentArea;
    row = grid.Row();
    return true;
}

QList<QPair<int, int>> FmRV::selectedTables() const
{
    QList<QPair<int, int>> out;
    for (int i = 0; i < kAreaGrids; ++i) {
        const FlexGrid &grid = fgListTbl(i);
        if (grid.isHidden())
            continue;
        for (int r : grid.SelectedRows())
            if (r >= 1)
                out.append({i, r});
    }
    return out;
}

int FmRV::gridIndex(const FlexGrid *grid) const
{
    for (int i = 0; i < kAreaGrids; ++i)
        if (m_grids[static_cast<size_t>(i)] == grid)
            return i;
    return -1;
}

CommandFrame::CommandFrame(FmRV &form, bool refresh)
    : m_form(form), m_refresh(refresh), m_message(form.m_elaMsg->Caption())
{
    m_form.enableTimer(false);
    m_form.setEnabled(false);
    if (++m_form.m_commandDepth == 1)
        m_form.m_commandLinkTimer->start();
    m_admitted = m_form.admitCommand();
}

CommandFrame::~CommandFrame()
{
    if (m_form.m_commandDepth == 1)
        m_form.m_commandLinkTimer->stop();
    if (m_admitted && data::gCN().isCutOff())
        m_form.commandCut();
    else if (m_admitted && m_refresh)
        m_form.QryData();
    m_form.commandDone(m_message);
    if (m_form.linkDown())
        m_form.showLinkState();   // the outage stays on the status line
    m_form.setEnabled(true);
    m_form.enableTimer(true);
    m_form.m_board->setFocus();
    // A change announced during the command and not read by its refresh follows now.
    if (--m_form.m_commandDepth == 0 && m_form.m_refreshPending)
        m_form.m_refreshTimer->start(0);
}

void FmRV::commandDone(const QString &messageBefore)
{
    for (auto *g : m_grids)
        g->clearSelection();
    ClearCurrentRow();
    m_lastClickGrid = -1;
    m_lastClickRow = -1;
    markToCurrent();
    if (m_elaMsg->Caption() == messageBefore)
        m_elaMsg->setCaption(QString());
}

bool FmRV::takeTableUnderMouse(int g)
{
    FlexGrid &grid = fgListTbl(g);
    const int r = grid.MouseRow();
    if (r < 1 || r >= grid.Rows())
        return false;
    grid.setRow(r);
    m_currentArea = g;
    return true;
}

void FmRV::closeEvent(QCloseEvent *event)
{
    m_timer->stop();
    emit exitRequested();
    event->accept();
}

} // namespace rv::board
