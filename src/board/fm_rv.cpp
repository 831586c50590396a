#include "board/fm_rv.h"

#include "app/error_trail.h"
#include "app/message.h"
#include "app/shared_values.h"
#include "app/text_helpers.h"
#include "board/board_fit.h"
#include "board/board_legend.h"
#include "board/board_search.h"
#include "board/guest_stand.h"
#include "board/host_stand.h"
#include "board/refresh_reads.h"
#include "booking/booking_row.h"
#include "booking/booking_store.h"
#include "booking/date_picker.h"
#include "booking/date_picker_form.h"
#include "booking/list_tab.h"
#include "booking/settings_tab.h"
#include "data/change_watch.h"
#include "data/connection.h"
#include "data/dialect_sql.h"
#include "data/retry.h"
#include "platform/clock.h"
#include "platform/system.h"
#include "reports/booking_reports.h"
#include "widgets/grid.h"
#include "widgets/grid_load.h"
#include "widgets/status_panel.h"
#include "widgets/window_helpers.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSet>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <optional>

namespace rv::board {
using namespace rv::booking;

using app::SQLStr;
using data::FlexGrid;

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
    m_hostStand = new HostStand(*this);
    v->addWidget(&m_hostStand->bar());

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
    m_link = std::make_unique<LinkWatch>(LinkWatch::Host{*m_elaMsg, *m_elaMode,
                                                         [this] { return m_bookDraft.has_value(); },
                                                         [this] { return m_commandDepth > 0; }, [this] { QryData(); }});
    m_listTab->setStatusLine(m_elaMsg);
    setUpKeys();

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("Timer1"));
    connect(m_timer, &QTimer::timeout, this, &FmRV::Timer1_Timer);
    m_refresh = std::make_unique<RefreshPlan>(
        this, [this] { return refreshBlocked(); }, [this] { liveRefresh(); });
    // Changes made elsewhere: one signal whatever the engine (data/change_watch.h). Between the
    // board's ticks the watch reads only while the board timer runs and nothing of the board's
    // own is at work on the connection.
    m_changeWatch = new data::ChangeWatch(
        [this] {
            using Gate = data::ChangeWatch::Gate;
            if (!m_timer->isActive() || m_link->down() || data::gCN().isLost())
                return Gate::Skip;
            return liveAllowed() ? Gate::Read : Gate::Later;
        },
        this);
    connect(m_changeWatch, &data::ChangeWatch::changed, this, &FmRV::changeHeard);
    m_commandLinkTimer = new QTimer(this);
    m_commandLinkTimer->setObjectName(QStringLiteral("commandLinkTimer"));
    m_commandLinkTimer->setInterval(1000);
    connect(m_commandLinkTimer, &QTimer::timeout, this, [this] { m_link->watchDuringCommand(); });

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

    data::gCN().setServerWaitNotice([this](bool waiting) { m_link->showServerWait(waiting); });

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
        if (QScreen *screen = QGuiApplication::primaryScreen()) {
            setGeometry(screen->availableGeometry());
            setProperty("rvFillsScreen", true); // board_fit keeps it to the screen
        }

        m_settings->LoadOption(platform::settings::MsgDisplayTbl);
        m_settings->LoadOption(platform::settings::GenCheck);
        m_timer->setInterval(1000);
        m_changeWatch->tick(); // on SQLite it also starts the poll where file events cannot wake the board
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
        if (changed && !m_link->down())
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
        m_refresh->noted();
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
                    m_snapshot.clearArea(i);
                }
                if (g.isHidden() == shown)
                    g.setVisible(shown);
                if (name.isHidden() == shown)
                    name.setVisible(shown);
            }
            if (m_layoutHeld) {
                // Tables came or went behind a dialog: the whole refresh follows once it closes.
                m_totalSeats = seatsBefore;
                m_refresh->keepPending();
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
    // What was read ahead and not asked for is not kept for a later refresh.
    data::gCN().dropAhead();
    if (ok) {
        m_hostStand->paint();
        emit bookingsChanged();
    }
    return ok;
}

void FmRV::DispTbl(const QString &areaNo, FlexGrid &grid, bool holiday)
{
    app::RunTrail(QStringLiteral("fmRV_DispTbl"), [&] {
        // The grid keeps its rows and cells; the texts are read into the snapshot and written
        // with the bookings (RefershTbl), each row once.
        const int gi = gridIndex(&grid);
        m_totalSeats += m_snapshot.readTables(gi, areaNo, holiday);
        const auto &stage = m_snapshot.rows(gi);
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
        QList<BoardSnapshot::Area> areas;
        for (int i = 0; i < m_fgArea->Rows() && i < kAreaGrids; ++i)
            areas.append({m_fgArea->TextMatrix(i, 0), m_fgArea->TextMatrix(i, 1)});
        m_snapshot.readBookings(date, termCode, areas, [this](const QString &st) { return statusColor(st); });
        // Each row into its grid, once; the views hear of each grid once.
        for (int i = 0; i < kAreaGrids && i < m_fgArea->Rows(); ++i) {
            FlexGrid &g = *m_grids[static_cast<size_t>(i)];
            const auto &stage = m_snapshot.rows(i);
            FlexGrid::CellBatch batch(g);
            const int rows = std::min(static_cast<int>(stage.size()), g.Rows() - 1);
            bool changed = false;
            for (int r = 1; r <= rows; ++r) {
                const BoardRow &row = stage[static_cast<size_t>(r - 1)];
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
        if (!bookNo.isEmpty() && !again)
            if (const QString guest = GuestStandText(*this, g, r); !guest.isEmpty())
                msg += (msg.isEmpty() ? QString() : QStringLiteral("    ")) + guest;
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
        if (const QString guest = GuestStandText(*this, g, r); !guest.isEmpty())
            tip = tip.isEmpty() ? guest : tip + QLatin1Char('\n') + guest;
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
    m_admitted = m_form.m_link->admit();
    // The refresh that follows the command's writes (the frame's or the command's own) travels
    // with their COMMIT.
    if (m_admitted)
        data::gCN().readAfterCommit(RefreshReads(m_form));
}

CommandFrame::~CommandFrame()
{
    data::gCN().readAfterCommit({});
    if (m_form.m_commandDepth == 1)
        m_form.m_commandLinkTimer->stop();
    if (m_admitted && data::gCN().isCutOff())
        m_form.m_link->cut();
    else if (m_admitted && m_refresh)
        m_form.QryData();
    m_form.commandDone(m_message);
    if (m_form.linkDown())
        m_form.m_link->show(); // the outage stays on the status line
    m_form.setEnabled(true);
    m_form.enableTimer(true);
    m_form.m_board->setFocus();
    // A change announced during the command and not read by its refresh follows now.
    if (--m_form.m_commandDepth == 0 && m_form.m_refresh->pending())
        m_form.m_refresh->retrySoon();
    data::gCN().dropAhead();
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
