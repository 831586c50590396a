#pragma once
#include "app/error_trail.h"
#include "board/board_snapshot.h"
#include "board/link_watch.h"
#include "board/refresh_plan.h"
#include "booking/seat.h"
#include "booking/shown_tables.h"
#include "booking/table_lock.h"

#include <QColor>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>
#include <functional>
#include <memory>
#include <optional>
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

namespace rv::data {
class ChangeWatch;
class ElasticPanel;
class FlexGrid;
} // namespace rv::data
namespace rv::booking { class ListTab; }
namespace rv::booking { class SettingsTab; struct BookingHit; }

namespace rv::board {

class BoardSearch;
class HostStand;

// fmRV: the board, the program's only top-level window. Owns the four area grids and the hidden
// area list, the header and status strips and the board timer, and hosts the settings tab, whose
// options and colours it obeys. The board's state lives in its grids: commands read the cells the operator sees.
//
// Its rooms: what the board shows is read without widgets into a BoardSnapshot
// (board_snapshot.h); changes made elsewhere are heard by a data::ChangeWatch
// (data/change_watch.h); the database link's outage, retries and status texts are a LinkWatch's
// (link_watch.h), which the CommandFrame asks before and after each command. The commands are in
// board_booking, board_edit, board_move, board_pos and board_release; the keys in fm_rv_keys; the
// timer and the check in fm_rv_timer; the live refresh in fm_rv_live.
//
// The one refresh path. Every read of the board is QryData: it reads the snapshot area by area
// (DispTbl: the area's tables; RefershTbl: the period's bookings laid on them) and paints each
// changed row into its grid once, then fits the columns where a text changed and emits
// bookingsChanged. What asks for it:
//   - a change made elsewhere: ChangeWatch::changed -> changeHeard (a change of another date or
//     period only tells the booking list) -> requestRefresh; the list tab's own writes ->
//     requestRefresh. requestRefresh only marks the refresh pending; the RefreshPlan
//     (refresh_plan.h) runs it when refreshBlocked() allows and kRefreshSpacingMs has passed, as
//     liveRefresh -> refreshKeepingSelection -> QryData, keeping the host's tables and mark;
//   - the 30-second check (Timer1_Timer): liveRefresh, or requestRefresh while blocked;
//   - the end of a command (CommandFrame), a period change (cmdQry_Click), a link that came back
//     (LinkWatch::tick): QryData directly, as the host then expects a board without a selection.
// A new figure in the header goes in buildHeader; a panel beside the area grids in buildBoardTab;
// a new command is a button in buildBoardTab's list, its key in fm_rv_keys (setUpKeys) and its body
// run through runCommand; a mark on a row is read into the snapshot's BoardRow and painted in
// RefershTbl's loop, the row's one write.
class FmRV final : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kAreaGrids = booking::kShownAreas;
    // Columns of an area grid (board_snapshot.h).
    using enum BoardCol;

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

    // The database link as the board sees it (link_watch.h): while it is down the board keeps
    // its last picture and refuses commands.
    bool linkDown() const { return m_link->down(); }
    LinkWatch &link() const { return *m_link; }

    // The live board (fm_rv_live.cpp). Changes made elsewhere reach the board through the
    // database's own change signal: PostgreSQL notifications on the board channel; on SQLite
    // data_version, read when the file's events say it was written and on each tick. Such a
    // change asks for a refresh; requests are coalesced (at most one refresh every
    // kRefreshSpacingMs) and held while a command is at its own work or a drag is under way, then
    // run as soon as it ends. Behind a dialog (a command's or any other) they run, with the tables
    // on their rows. A live refresh keeps the operator's selected tables and current table.
    static constexpr int kRefreshSpacingMs = RefreshPlan::kSpacingMs;
    void requestRefresh() { m_refresh->request(); }
    bool refreshPending() const { return m_refresh->pending(); }
    // Refreshes the board now, keeping the selected tables and the current table.
    void refreshKeepingSelection();
    // Refreshes run since start (any path) and those run by the live path.
    int refreshCount() const { return m_refresh->count(); }
    int liveRefreshCount() const { return m_refresh->liveCount(); }
    // How the board hears of changes made elsewhere (data/change_watch.h).
    data::ChangeWatch &changeWatch() const { return *m_changeWatch; }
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
    // is open, else of the current table's booking. The header's button takes it too, without
    // the key's move to the keyboard's marked table: a tap already made its table current.
    void showHistory(bool byKey = true);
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
    // The end of every board command, as a refresh ends it: no table stays selected or current,
    // and the status strip drops the message that was there before the command (a message the
    // command wrote itself stays).
    void commandDone(const QString &messageBefore);
    // The right button drags the table under the mouse: it becomes the current table first.
    // False when the press is not on a table.
    bool takeTableUnderMouse(int g);
    // A change the watch heard of: a refresh, or only a word to the booking list when it names
    // another date or period.
    void changeHeard(const QString &what);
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
    // A refresh reads each table's row here (its table, then its booking and colour) and writes
    // it into the grid once: an unchanged board changes no cell.
    BoardSnapshot m_snapshot;
    // The grids whose texts or rows changed since their columns were last fitted.
    std::array<bool, kAreaGrids> m_fitDue{true, true, true, true};
    data::FlexGrid *m_fgArea = nullptr;
    data::ElasticPanel *m_elaHead = nullptr;
    data::ElasticPanel *m_elaMode = nullptr;
    data::ElasticPanel *m_elaMsg = nullptr;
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
    std::unique_ptr<LinkWatch> m_link;
    // What the host typed for a booking that could not be written (the table was taken by
    // another workstation, or the database went away): offered again by the next booking of the
    // same date and period, so nothing the caller said is typed twice.
    struct BookDraft {
        QString date, term;
        booking::SeatValues values;
    };
    std::optional<BookDraft> m_bookDraft;

    // Live board state.
    std::unique_ptr<RefreshPlan> m_refresh;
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
    bool m_dragging = false;
    int m_commandDepth = 0;
    QString m_quietKey;                  // SQLite: what the last refresh read (quietKey)
    data::ChangeWatch *m_changeWatch = nullptr;
    // On SQLite, everything a refresh of the board depends on, short of reading it: the file's
    // data_version (other connections' commits), this connection's total_changes() (its own),
    // the date, period, holiday, areas and colours. Empty where that cannot be known.
    QString quietKey() const;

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
