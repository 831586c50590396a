#pragma once
#include <optional>
#include <QColor>
#include <QHash>
#include <QMainWindow>
#include <QList>
#include <QPair>
#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "app/error_trail.h"
#include "booking/seat.h"
#include "booking/shown_tables.h"
#include "booking/table_lock.h"
#include "data/link_state.h"

#include <array>
#include <functional>
#include <vector>

class QCheckBox;
class QKeyEvent;
class QSqlDriver;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTimer;
class QWidget;

namespace rv::data { class DatabaseFileWatch; class ElasticPanel; class FlexGrid; }
namespace rv::booking { class ListTab; }
namespace rv::booking { class SettingsTab; struct BookingHit; }

namespace rv::board {

class BoardSearch;
class HostStand;

// fmRV: the board, the program's only top-level window. Owns the four area grids and the hidden
// area list, the header and status strips and the board timer, and hosts the settings tab, whose
// options and colours it obeys. The board's state lives in its grids: commands read the cells the operator sees.
class FmRV final : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kAreaGrids = booking::kShownAreas;
    // Columns of an area grid.
    enum Col {
        ColTFlag = 0, ColName = 1, ColTblName = 2, ColSeats = 3, ColGuests = 4, ColBookTime = 5,
        ColSeatTime = 6, ColCustTotal = 7, ColTblNo = 8, ColAreaNo = 9, ColTel = 10, ColStatus = 11,
        ColCustNo = 12, ColCheckNo = 13, ColRNo = 14, ColBookNo = 15, ColRemark = 16, ColCount = 17
    };

    explicit FmRV(QWidget *parent = nullptr);
    ~FmRV() override;

    // Start-up of the form: version texts, status label, then InitForm. False when the operator
    // cancelled the first date and period: the program then ends.
    bool Form_Load();
    bool InitForm();
    void SetForm();
    void DispDate(const QString &date, const QString &termCode, const QString &termName, bool holiday);
    bool QryData();
    void DispTbl(const QString &areaNo, data::FlexGrid &grid, bool holiday);
    void RefershTbl(const QString &date, const QString &termCode);
    void ClearCurrentRow();
    QString ListTable(const QString &bookNo);

    // Period change ("時段", double-click on the date or period box).
    void cmdQry_Click();
    // One tick of the board timer.
    void Timer1_Timer();
    // The periodic status updates of the check: overdue bookings, parties whose bill is paid.
    void updateStatuses(const QString &date, const QString &today);
    void CalcTotalCust();
    int GetCustByOrder(const QString &date, const QString &key);
    // Tab switch; the settings tab refreshes its totals when entered and the colours when left.
    void tabPage_Switch(int oldTab, int newTab);

    // Grid events, callable from tests as the grid would raise them.
    void fgListTbl_Click(int g);
    void fgListTbl_MouseMove(int g);

    // Board commands. Booking and cancelling: board_booking.cpp; the edit command: board_edit.cpp;
    // moving and joining: board_move.cpp; hand-over to POS and the order-date repair: board_pos.cpp.
    void cmdBook_Click();
    void fgListTbl_DblClick(int g);
    void cmdAsignTbl_Click();
    void cmdCancelBook_Click();
    void cmdUpdate_Click();
    void cmdChangeTbl_Click();
    void fgListTbl_MouseDown(int g, Qt::MouseButton button);
    void fgListTbl_OLEDragDrop(int g, data::FlexGrid *source, int sourceRow, int row);
    void cmdToPOS01_Click();
    void Label2_DblClick();

    // Exit ("Z結束", Alt+Z): at once, or after "確定要結束嗎?" while a dialog or an edit of the
    // list tab is open.
    void cmdExit_Click();
    bool exitNeedsAsking() const;

    // What the commands act on: the current row of the last clicked area grid (false while there
    // is none), and every selected row of the four area grids as (grid, row) in grid order.
    bool currentTable(int &g, int &row) const;
    QList<QPair<int, int>> selectedTables() const;
    // The area grid index whose grid is this one, or -1.
    int gridIndex(const data::FlexGrid *grid) const;

    // The frame of every board command: the timer is held and the form off while the body runs
    // under its error-trail name; then the board is refreshed (unless refresh is false), the form
    // and the timer come back and the board panel gets the focus, on every path.
    template <class F>
    void runCommand(const QString &trail, F &&body, bool refresh = true);

    // The database link as the board sees it (fm_rv_link.cpp). While the link is down the board
    // keeps its last picture, says so on the status line, refuses commands and retries the
    // connection with a bounded back-off; once back it refreshes.
    bool linkDown() const { return m_linkDown; }
    // Takes note of a link the connection found lost: status line, first retry planned.
    void noteLink();
    // The link part of a timer tick: false while the link is down (a retry runs when due, and a
    // successful one refreshes the board), true when the tick may go on.
    bool linkTick();
    // Before a command: true when the database is reachable; otherwise the command is refused
    // with a message.
    bool admitCommand();
    // After a command the link was lost in: what was cut is not written; the operator is told.
    void commandCut();

    // The live board (fm_rv_live.cpp). Changes made elsewhere reach the board through the
    // database's own change signal: PostgreSQL notifications on the board channel; on SQLite
    // data_version, read when the file's events say it was written and on each tick. Such a
    // change asks for a refresh; requests are coalesced (at most one refresh every
    // kRefreshSpacingMs) and held while a command is at its own work or a drag is under way, then
    // run as soon as it ends. Behind a dialog (a command's or any other) they run, with the tables
    // on their rows. A live refresh keeps the operator's selected tables and current table.
    static constexpr int kRefreshSpacingMs = 50;
    // SQLite where the file's events do not come: data_version between ticks.
    static constexpr int kWatchPollMs = 250;
    static const QString kChangeChannel;   // the notification channel of the booking tables
    void requestRefresh();
    // Runs a held refresh when nothing is in the way and the spacing allows it; otherwise plans
    // the next try. The refresh timer's slot.
    void runPendingRefresh();
    bool refreshPending() const { return m_refreshPending; }
    // Refreshes the board now, keeping the selected tables and the current table.
    void refreshKeepingSelection();
    // The change test of a tick: SQLite reads data_version (the only statement of a quiet tick);
    // PostgreSQL only checks, without a statement, that the board still listens (a connection
    // that was opened again needs a new LISTEN, and what was missed meanwhile a refresh).
    void watchChanges();
    // A notification as the driver delivers it.
    void onChangeNotice(const QString &name, int source, const QVariant &payload);
    // Refreshes run since start (any path) and those run by the live path.
    int refreshCount() const { return m_refreshCount; }
    int liveRefreshCount() const { return m_liveRefreshCount; }
    // On SQLite: the board looks for changes every 250 ms, as no file event told of one it found.
    bool pollingForChanges() const { return m_pollForChanges; }
    // True while a refresh must wait: a command at its own work (one that waits in a dialog is
    // not), an open transaction, a popup, a drag or a held mouse button. Behind a dialog a refresh
    // keeps every table on its row: one that would move tables waits for the dialog to close.
    bool refreshBlocked() const;
    // Behind a dialog the board still learns of other workstations' changes and paints them:
    // nothing of its own is at work on the connection.
    bool liveAllowed() const;
    // While a command's dialog is open: `check` runs after each refresh that changes made
    // elsewhere brought, to tell the dialog what they did to its booking or its tables.
    class DialogWatch final {
    public:
        DialogWatch(FmRV &form, std::function<void()> check);
        ~DialogWatch();
        DialogWatch(const DialogWatch &) = delete;
        DialogWatch &operator=(const DialogWatch &) = delete;

    private:
        FmRV &m_form;
        std::function<void()> m_previous;
    };
    // The painted rows of a booking (its tables, guests, times, status), to tell a change made
    // elsewhere while its dialog is open; empty when the board shows none.
    QString paintedBooking(const QString &bookNo) const;
    // The table by area and table number on the board: (grid, row), or (-1, -1).
    QPair<int, int> tableRow(const QString &areaNo, const QString &tblNo) const;

    // Board context.
    QString boardDate() const;              // storage form of txtDate
    QString boardTerm() const;              // period code (txtTerm's tag)
    bool isHoliday() const;
    int currentArea() const { return m_currentArea; }
    int totalSeats() const { return m_totalSeats; }
    QString bookingDialogName() const { return m_bookingDialog; }
    QColor statusColor(const QString &status) const;
    int tickCount() const { return m_tick; }

    data::FlexGrid &fgListTbl(int i) const { return *m_grids.at(static_cast<size_t>(i)); }
    data::FlexGrid &fgArea() const { return *m_fgArea; }
    data::FlexGrid &fgCustList() const;
    booking::SettingsTab &settingsTab() const { return *m_settings; }
    data::ElasticPanel &elaMsg() const { return *m_elaMsg; }
    data::ElasticPanel &elaMode() const { return *m_elaMode; }
    QTabWidget &tabPage() const { return *m_tabPage; }
    QTimer &Timer1() const { return *m_timer; }
    QLineEdit &txtDate() const { return *m_txtDate; }
    QLineEdit &txtTerm() const { return *m_txtTerm; }
    QLabel &lblHoliday() const { return *m_lblHoliday; }
    QWidget &vsElastic1() const { return *m_board; }
    booking::ListTab &listTab() const { return *m_listTab; }
    BoardSearch &search() const { return *m_search; }
    HostStand &hostStand() const { return *m_hostStand; }
    // The search's jump: the booking's date and period with its tables current and selected and
    // the keyboard's mark on its first table, or its row on the booking list when it has no
    // table. Where the host stood when the search began is kept: goBack returns there (Esc on
    // the board, Alt+Left anywhere), one jump per key. searchBegins notes that place as a search
    // starts; returnFromSearch (Esc in the search) goes back to it when a jump of that search
    // moved the board, and otherwise only gives the keys back to the board.
    void showBooking(const booking::BookingHit &hit);
    void searchBegins();
    void returnFromSearch();
    bool goBack();
    bool canGoBack() const { return !m_backStack.isEmpty(); }
    // "併桌" (F12): the free tables marked with Space (or selected) join the booking of the one
    // booked table among the marked ones and the current table, each after its confirmation, as
    // a drag of the table onto the booking does.
    void cmdJoinTbl_Click();
    // "拆桌" (Alt+S): the current table leaves its joined booking; the booking's other tables of
    // the period stay. Its last table is refused: that is a cancel.
    void cmdSplitTbl_Click();
    // A booking as the board shows it: its guest, its tables in board order, and whether the POS
    // has seated or settled a party on one of them.
    struct BoardBooking {
        QString name;
        QStringList tables;
        bool seated = false;
    };
    BoardBooking boardBooking(const QString &bookNo) const;
    // "歷程" on the board (Alt+H): the history of the search list's current booking while the list
    // is open, else of the current table's booking.
    void showHistory();
    // A totals box of the settings tab by name ("txtTotalCust" ...).
    QString totalText(const QString &name) const;

    // Options of the settings tab.
    bool msgDisplayTbl() const;
    bool genCheck() const;

signals:
    // Emitted when the operator ends the program.
    void exitRequested();
    // The booking rows may have changed: the board has just read them again (after a command, a
    // change another workstation made, a reconnect, the periodic check) or heard of a change on
    // another date or period than its own. The booking list follows it.
    void bookingsChanged();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildHeader(QWidget *parent);
    QWidget *buildBoardTab();
    QWidget *buildListTab();
    void buildStatusStrip();
    void prepareAreaGrid(data::FlexGrid &grid);
    void enableTimer(bool on);
    // Gives the figures their room and the names the rest of the grid's width.
    void fitAreaColumns(data::FlexGrid &grid);
    QHash<int, QHash<QString, int>> m_textWidths;   // point size -> text -> width in pixels
    void applyBoardColour();
    void showLinkState();
    void showServerWait(bool waiting);
    QString linkDownText() const;
    bool tryReconnect();
    void watchLinkDuringCommand();
    // The end of every board command, as a refresh ends it: no table stays selected or current,
    // and the status strip drops the message that was there before the command (a message the
    // command wrote itself stays).
    void commandDone(const QString &messageBefore);
    // The right button drags the table under the mouse: it becomes the current table first.
    // False when the press is not on a table.
    bool takeTableUnderMouse(int g);
    void watchChangesOnce();
    // The board's keys (fm_rv_keys.cpp): the function keys of the buttons, and the keys of an
    // area grid; true when the key was the board's.
    void setUpKeys();
    bool boardKey(int gi, QKeyEvent *event);
    void moveToTable(int gi, int row);
    // The keyboard's mark on a table without naming its booking on the status line.
    void markKeyTable(int gi, int row);
    // The next or previous shown tab (Ctrl+Tab, Ctrl+PgDn / Ctrl+Shift+Tab, Ctrl+PgUp), the keys
    // then in its page.
    void switchTab(int step);
    void focusPage();
    // The keyboard's mark is the current table: after a refresh or a command the commands act
    // on the table the host sees marked.
    void markToCurrent();
    int m_keyGrid = 0;          // the area grid the keys last worked in
    // The mark is the keys' once the host works by keys (or a search's jump put it on a
    // booking); the mark the board shows at start does not make a table current for a tap.
    bool m_keysLive = false;
    bool m_askingExit = false;

    std::array<data::FlexGrid *, kAreaGrids> m_grids{};
    std::array<QLabel *, kAreaGrids> m_areaNames{};   // each area's name above its grid
    // A refresh composes each table's row here (its table, then its booking and colour) and
    // writes it into the grid once: an unchanged board changes no cell.
    struct StagedRow {
        QStringList texts;
        QColor back;
    };
    std::array<std::vector<StagedRow>, kAreaGrids> m_stage;
    // The grids whose texts or rows changed since their columns were last fitted.
    std::array<bool, kAreaGrids> m_fitDue{true, true, true, true};
    data::FlexGrid *m_fgArea = nullptr;
    data::ElasticPanel *m_elaHead = nullptr;
    data::ElasticPanel *m_elaMode = nullptr;
    data::ElasticPanel *m_elaMsg = nullptr;
    QString m_captionBeforeWait;   // the status line a wait on the server covers, put back after it
    bool m_serverWaitShown = false;
    QTabWidget *m_tabPage = nullptr;
    booking::ListTab *m_listTab = nullptr;
    QWidget *m_board = nullptr;
    QTimer *m_timer = nullptr;
    QLineEdit *m_txtDate = nullptr;
    QLineEdit *m_txtTerm = nullptr;
    QLabel *m_lblHoliday = nullptr;
    QLabel *m_lblHead[3] = {};
    QLabel *m_lblStatus = nullptr;
    booking::SettingsTab *m_settings = nullptr;
    QHash<QString, QPushButton *> m_buttons;    // the command buttons by name

    QString m_bookingDialog;
    int m_currentArea = -1;
    BoardSearch *m_search = nullptr;
    HostStand *m_hostStand = nullptr;
    // A place on the board: date, period, tab and the table the keyboard's mark was on.
    struct SearchReturn {
        QString date, term, termName;
        bool holiday = false;
        int tab = 0;
        int grid = -1;
        QString tblNo;
    };
    SearchReturn herePlace() const;
    void goTo(const SearchReturn &place);
    std::optional<SearchReturn> m_searchStart;   // where the running search began
    QList<SearchReturn> m_backStack;             // where each jump left from, newest last
    int m_lastClickGrid = -1;
    int m_lastClickRow = -1;
    int m_totalSeats = 0;
    int m_tick = 0;
    int m_dragGrid = -1;   // where a right-button drag started
    int m_dragRow = -1;
    bool m_linkDown = false;
    data::ReconnectPlan m_reconnect;
    // What the host typed for a booking that could not be written (the table was taken by
    // another workstation, or the database went away): offered again by the next booking of the
    // same date and period, so nothing the caller said is typed twice.
    struct BookDraft {
        QString date, term;
        booking::SeatValues values;
    };
    std::optional<BookDraft> m_bookDraft;
    bool m_draftForLink = false;   // the draft was kept because the database went away

    // Live board state.
    QTimer *m_refreshTimer = nullptr;
    QTimer *m_watchTimer = nullptr;
    QTimer *m_commandLinkTimer = nullptr;   // the link watch while a command holds the board
    // Commands and grid events hold the board timer while they run: a held tick shows the clock
    // and, behind a dialog, keeps the change watch; the 30-second check waits for the release.
    int m_timerHolds = 0;
    void runTimer();
    // A refresh behind a dialog keeps the tables on their rows (m_holdLayout); one that found
    // them moved is held (m_layoutHeld) until no command or dialog reads the rows.
    bool m_holdLayout = false;
    bool m_layoutHeld = false;
    void liveRefresh();
    std::function<void()> m_dialogWatch;
    QElapsedTimer m_sinceRefresh;        // since the last refresh of any kind
    bool m_refreshPending = false;
    bool m_dragging = false;
    int m_commandDepth = 0;
    int m_refreshCount = 0;
    int m_liveRefreshCount = 0;
    QString m_dataVersion;               // SQLite: data_version at the last tick
    QString m_quietKey;                  // SQLite: what the last refresh read (quietKey)
    // SQLite: the database's file events wake the board (watchFile); the poll runs only where
    // they do not come: no watch could be set up, or a change was found that no event announced.
    data::DatabaseFileWatch *m_fileWatch = nullptr;
    QTimer *m_fileCheckTimer = nullptr;  // one data_version read for a batch of file events
    int m_fileCheckStep = 0;             // reads left of the batch's back-off
    int m_quietProbes = 0;               // ticks since the files were last compared
    bool m_pollForChanges = false;
    void watchFile();
    void readDataVersion();
    // On SQLite, everything a refresh of the board depends on, short of reading it: the file's
    // data_version (other connections' commits), this connection's total_changes() (its own),
    // the date, period, holiday, areas and colours. Empty where that cannot be known.
    QString quietKey() const;
    void onDatabaseFileChanged();
    QPointer<QSqlDriver> m_listening;    // PostgreSQL: the driver the board listens on
    bool m_listened = false;             // it has listened before (a new LISTEN follows a gap)

    friend class CommandFrame;
};

// The checks a command's dialog runs after each refresh behind it (FmRV::DialogWatch), each
// telling `notice` what changed elsewhere: the booking's painted rows changed or went
// (BookingChangedNotice); one of the tables, free when the dialog opened, is now held by another
// booking (TablesTakenNotice, `own` being the dialog's booking, "" for a new one); both, for the
// booking and the tables typed into the 換桌 dialog (ChangeTablesNotice).
QString BookingChangedText(bool gone);
QString TablesTakenText(const QStringList &names);
std::function<void()> BookingChangedNotice(const FmRV &form, const QString &bookNo,
                                           std::function<void(const QString &)> notice);
std::function<void()> TablesTakenNotice(const FmRV &form, const QList<booking::TableRef> &tables, const QString &own,
                                        std::function<void(const QString &)> notice);
class IFmChangeTbl;
std::function<void()> ChangeTablesNotice(const FmRV &form, const QString &bookNo, IFmChangeTbl &dialog);

// Switches the board off for a command and back on when it ends (see FmRV::runCommand).
class CommandFrame final {
public:
    CommandFrame(FmRV &form, bool refresh);
    ~CommandFrame();
    CommandFrame(const CommandFrame &) = delete;
    CommandFrame &operator=(const CommandFrame &) = delete;
    void setRefresh(bool on) { m_refresh = on; }
    // False when the command was refused because the database is out of reach.
    bool admitted() const { return m_admitted; }

private:
    FmRV &m_form;
    bool m_refresh;
    bool m_admitted = false;
    QString m_message;   // the status strip when the command began
};

template <class F>
void FmRV::runCommand(const QString &trail, F &&body, bool refresh)
{
    CommandFrame frame(*this, refresh);
    if (frame.admitted())
        app::RunTrail(trail, std::forward<F>(body));
}

} // namespace rv::board
