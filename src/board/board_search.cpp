#include "board/board_search.h"

#include "app/error_trail.h"
#include "app/text_helpers.h"
#include "board/fm_rv.h"
#include "booking/history_window.h"
#include "booking/list_tab.h"
#include "data/connection.h"
#include "dialogs/keypad.h"
#include "platform/clock.h"
#include "widgets/grid.h"
#include "widgets/status_panel.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>

namespace rv::board {
using data::FlexGrid;

namespace {

const QString kMore = QStringLiteral("更多…");

// Text that is not a valid yyyy/MM/dd day comes back unchanged. Qt counts Monday as 1 and Sunday
// as 7, hence the minus one: a Wednesday gives 3, index 2, and the character 三.
QString dayWithWeekday(const QString &storage)
{
    static const QString weekdays = QStringLiteral("一二三四五六日");
    const QDate d = QDate::fromString(storage, QStringLiteral("yyyy/MM/dd"));
    if (!d.isValid())
        return storage;
    return app::DBDateDisp(storage) + QStringLiteral(" (") + weekdays.at(d.dayOfWeek() - 1) + QLatin1Char(')');
}

} // namespace

BoardSearch::BoardSearch(FmRV &form, QWidget *parent) : QWidget(parent), m_form(form)
{
    setObjectName(QStringLiteral("elaSearch"));
    auto *h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    m_txtSearch = new QLineEdit(this);
    m_txtSearch->setObjectName(QStringLiteral("txtSearch"));
    m_txtSearch->setPlaceholderText(QStringLiteral("姓名 / 電話末碼 / 訂位單號"));
    m_txtSearch->setClearButtonEnabled(true);
    m_txtSearch->setFixedWidth(150);
    m_txtSearch->installEventFilter(this);
    m_chkCancelled = new QCheckBox(QStringLiteral("含已取消"), this);
    m_chkCancelled->setObjectName(QStringLiteral("chkSearchCancelled"));
    m_cmdSearch = new QPushButton(QStringLiteral("查詢"), this);
    m_cmdSearch->setObjectName(QStringLiteral("cmdSearch"));
    h->addWidget(m_txtSearch);
    h->addWidget(m_chkCancelled);
    m_cmdHistory = new QPushButton(QStringLiteral("歷程"), this);
    m_cmdHistory->setObjectName(QStringLiteral("cmdHistory"));
    m_cmdHistory->setToolTip(QStringLiteral("Alt+H"));
    // Reached by Tab after the field, not taken by a tap: a tap leaves the focus where it was.
    for (QWidget *w : std::initializer_list<QWidget *>{m_chkCancelled, m_cmdSearch, m_cmdHistory}) {
        w->setFocusPolicy(Qt::TabFocus);
        w->installEventFilter(this);
    }
    setTabOrder(m_txtSearch, m_chkCancelled);
    setTabOrder(m_chkCancelled, m_cmdSearch);
    setTabOrder(m_cmdSearch, m_cmdHistory);
    // The header already holds the date, the period and the title: the search keeps to what its
    // words need, so the board still fits a 1024-pixel screen.
    for (QPushButton *b : {m_cmdSearch, m_cmdHistory})
        b->setMaximumWidth(b->fontMetrics().horizontalAdvance(b->text()) + 20);
    h->addWidget(m_cmdSearch);
    h->addWidget(m_cmdHistory);
    m_history = new booking::HistoryWindow(&form);

    // The list floats over the board under the field, as wide as its columns need.
    m_list = new QTableWidget(0, 8, &form);
    m_list->setObjectName(QStringLiteral("lstSearch"));
    m_list->setHorizontalHeaderLabels({QStringLiteral("日期"), QStringLiteral("時段"), QStringLiteral("時間"),
                                       QStringLiteral("桌號"), QStringLiteral("姓名"), QStringLiteral("電話"),
                                       QStringLiteral("人數"), QStringLiteral("狀態")});
    m_list->verticalHeader()->hide();
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setFrameShape(QFrame::Box);
    m_list->installEventFilter(this);
    m_list->hide();

    m_pause = new QTimer(this);
    m_pause->setSingleShot(true);
    m_pause->setInterval(kPauseMs);
    connect(m_pause, &QTimer::timeout, this, [this] { runSearch(false); });
    m_runner = new booking::SearchRunner(data::gCN(), this);
    connect(m_runner, &booking::SearchRunner::answered, this, [this](quint64 number) {
        if (number == m_wanted && number == m_runner->newest())
            take(m_runner->latest());
    });
    connect(m_txtSearch, &QLineEdit::textEdited, this, [this] {
        m_limit = kPage;
        m_pause->start();
    });
    connect(m_chkCancelled, &QCheckBox::toggled, this, [this] {
        if (!m_txtSearch->text().trimmed().isEmpty())
            runSearch();
    });
    connect(m_cmdSearch, &QPushButton::clicked, this, &BoardSearch::cmdSearch_Click);
    // With no list open the button shows the current table's booking, as Alt+H does.
    connect(m_cmdHistory, &QPushButton::clicked, this, [this] { m_form.showHistory(false); });
    connect(m_list, &QTableWidget::cellClicked, this, [this](int row, int) { activate(row); });

    for (const QKeySequence &k : {QKeySequence(Qt::CTRL | Qt::Key_F), QKeySequence(Qt::Key_F3)}) {
        auto *s = new QShortcut(k, &form);
        s->setContext(Qt::WindowShortcut);
        connect(s, &QShortcut::activated, this, &BoardSearch::focusField);
    }
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { focusMoved(now); });
}

// The list is tested separately because it is a child of the form, not of this widget. Its inner
// widgets count too, and null gives false.
bool BoardSearch::isSearchWidget(const QWidget *w) const
{
    return w && (w == m_list || m_list->isAncestorOf(w) || w == this || isAncestorOf(w));
}

void BoardSearch::focusMoved(QWidget *now)
{
    // Another window (a keypad, a message) taking the focus neither begins nor ends the search.
    if (!now || now->window() != m_form.window())
        return;
    // Going from the field to the list stays inside, so the place saved on entry is not
    // overwritten. The board's place is taken again after the focus has been outside the search.
    const bool inside = isSearchWidget(now);
    if (inside && !m_searching)
        m_form.searchBegins();
    m_searching = inside;
}

void BoardSearch::focusField()
{
    m_txtSearch->setFocus(Qt::ShortcutFocusReason);
    m_txtSearch->selectAll();
    // Results kept from the last search are shown again without a new query, for example after a
    // jump has hidden the list. A search that found nothing leaves the list as it is.
    if (!m_found.hits.isEmpty())
        placeList();
}

void BoardSearch::cmdSearch_Click()
{
    QString text;
    // When the keypad returns false, the text, the limit and the results stay as they were.
    if (!dialogs::frmANumKey().ShowInput2(text, QStringLiteral("查詢訂位"), m_txtSearch->text()))
        return;
    m_txtSearch->setText(text.trimmed());
    m_limit = kPage;
    runSearch();
    // Blank text makes fill hide the list, and the focus then stays where it is.
    if (m_list->isVisible() && m_list->rowCount() > 0) {
        m_list->setFocus();
        m_list->selectRow(0);
    }
}

void BoardSearch::cmdHistory_Click()
{
    // Without a current row the first result is meant. The rows \"更多…\" and \"查無訂位\" have no
    // booking behind them: with 50 hits, row 50 fails the size test and nothing opens.
    const int row = m_list->currentRow() >= 0 ? m_list->currentRow() : 0;
    if (!m_list->isVisible() || row >= m_found.hits.size())
        return;
    const booking::BookingHit &h = m_found.hits.at(row);
    m_history->showBooking(h.bookNo, h.bookNo + QStringLiteral("  ") + h.custName + QStringLiteral("  ")
                                         + app::DBDateDisp(h.opDate) + QLatin1Char(' ')
                                         + (h.termName.isEmpty() ? h.bookTerm : h.termName));
}

void BoardSearch::runSearch(bool wait)
{
    m_pause->stop();
    m_wanted = 0;
    // While the link is down the board says so; typing does not stack error boxes on it.
    if (m_txtSearch->text().trimmed().isEmpty() || data::gCN().isLost()) {
        m_found = {};
        fill();
        return;
    }
    const booking::SearchRunner::Question q{m_txtSearch->text(), platform::Clock::today(), m_chkCancelled->isChecked(),
                                            m_limit};
    // An in-memory database has no second connection to it: the search runs on the board's.
    if (data::gCN().dialect().isSQLite() && data::gCN().localFile().isEmpty()) {
        booking::SearchRunner::Answer a;
        try {
            a.found = booking::FindBookings(data::gCN(), q.typed, q.today, q.includeCancelled, q.limit);
        } catch (...) {
            a.error = std::current_exception();
        }
        take(a);
        return;
    }
    m_wanted = m_runner->ask(q);
    if (wait)
        take(m_runner->wait(m_wanted));
}

void BoardSearch::take(const booking::SearchRunner::Answer &a)
{
    m_wanted = 0;
    m_found = {};
    if (a.error) {
        // The search's own connection losing the server says what the board's status line says
        // already: it goes to the error log, not into a box at every keystroke.
        bool lost = false;
        try {
            std::rethrow_exception(a.error);
        } catch (const app::RvError &e) {
            lost = e.linkLost();
        } catch (...) {}
        app::RunTrail(
            QStringLiteral("fmRV_Search"), [&] { std::rethrow_exception(a.error); },
            lost ? app::Trail::Silent : app::Trail::Show);
    } else {
        m_found = a.found;
    }
    fill();
}

void BoardSearch::fill()
{
    // Rows that survive setRowCount keep their items. Without this, the single cell of the
    // \"查無訂位\" row would stand beside the old first result's time, name and telephone.
    m_list->clearContents();
    if (m_txtSearch->text().trimmed().isEmpty()) {
        m_list->setRowCount(0);
        m_list->hide();
        return;
    }
    const int rows = static_cast<int>(m_found.hits.size());
    // One extra row offers more results, or says that there are none: 50 hits with more to come
    // give 51 rows, no hits give one.
    m_list->setRowCount(rows + (m_found.more ? 1 : 0) + (rows == 0 ? 1 : 0));
    if (rows == 0)
        m_list->setItem(0, 0, new QTableWidgetItem(QStringLiteral("查無訂位")));
    for (int r = 0; r < rows; ++r) {
        const booking::BookingHit &h = m_found.hits.at(r);
        // The order must follow the header labels. Column 7, the state, is addressed by number
        // below, and so are columns 3 to 5 for their width.
        const QStringList cells{dayWithWeekday(h.opDate),
                                h.termName.isEmpty() ? h.bookTerm : h.termName,
                                h.bookTime,
                                h.tables.join(QLatin1Char(',')),
                                h.custName,
                                h.tel,
                                h.bookCust,
                                booking::StatusWords(h.status)};
        for (int c = 0; c < cells.size(); ++c)
            m_list->setItem(r, c, new QTableWidgetItem(cells.at(c)));
        // A state without a valid colour keeps the list's own background; the red text of a
        // cancelled booking does not depend on it.
        const QColor colour = m_form.statusColor(h.status);
        if (colour.isValid())
            m_list->item(r, 7)->setBackground(colour);
        if (booking::IsCancelledStatus(h.status))
            m_list->item(r, 7)->setForeground(Qt::red);
    }
    // This row stands directly after the hits, at index rows, which is how activate tells it from
    // a booking.
    if (m_found.more)
        m_list->setItem(rows, 0, new QTableWidgetItem(kMore));
    m_list->resizeColumnsToContents();
    // A long table list, name or telephone keeps to a column of ten characters, so the date, time
    // and state stay in sight; the cell shows its text elided, and whole as its tool tip.
    const QFontMetrics fm(m_list->font());
    // The 12 is margin around the text: with characters 16 pixels wide the column stops at 172,
    // and a text wider than 160 gets the tool tip.
    const int most = fm.horizontalAdvance(QString(10, QChar(0x570B))) + 12;
    for (int c : {3, 4, 5}) {
        if (m_list->columnWidth(c) <= most)
            continue;
        m_list->setColumnWidth(c, most);
        for (int r = 0; r < rows; ++r)
            if (QTableWidgetItem *item = m_list->item(r, c); item && fm.horizontalAdvance(item->text()) > most - 12)
                item->setToolTip(item->text());
    }
    placeList();
}

// Sizes the list to its contents and puts it two pixels under the field, in the form's
// coordinates. It relies on column widths already set, so fill calls it last.
void BoardSearch::placeList()
{
    const QPoint below = m_txtSearch->mapTo(&m_form, QPoint(0, m_txtSearch->height() + 2));
    int width = m_list->frameWidth() * 2;
    for (int c = 0; c < m_list->columnCount(); ++c)
        width += m_list->columnWidth(c);
    width = std::max(width + 20, 480);
    // At most twelve rows are in view; a longer list scrolls.
    const int rowsShown = std::min(m_list->rowCount(), 12);
    int height = m_list->horizontalHeader()->height() + rowsShown * m_list->verticalHeader()->defaultSectionSize()
                 + m_list->frameWidth() * 2 + 4;
    // Columns wider than the window scroll sideways, with room kept for their scroll bar.
    if (width > m_form.width())
        height += m_list->horizontalScrollBar()->sizeHint().height();
    // Moves the list left when it would pass the form's right edge: a field at 700, a list 622
    // wide and a form of 1024 give x = 402. A list wider than the form starts at 0 and is cut to
    // the form's width.
    const int x = std::max(0, std::min(below.x(), m_form.width() - width));
    m_list->setGeometry(x, below.y(), std::min(width, m_form.width()), height);
    m_list->horizontalScrollBar()->setValue(0);
    m_list->show();
    // Puts the list above its sibling widgets, which share the form as parent and could otherwise
    // cover it.
    m_list->raise();
}

void BoardSearch::activate(int row)
{
    // Also catches -1, which the table reports when it has no current row.
    if (row < 0 || row >= m_list->rowCount())
        return;
    if (row >= m_found.hits.size()) {
        if (!m_found.more)
            return;
        // The search runs again from the start with a larger limit, not just for the next page.
        // After 50 hits the \"更多…\" row was 50; with the limit at 100 the same index is the first
        // added booking, so it is selected. The row is capped in case fewer come back.
        m_limit += kPage;
        runSearch();
        m_list->setFocus();
        m_list->selectRow(std::min(row, m_list->rowCount() - 1));
        return;
    }
    // A copy, so the jump keeps its booking even if a new search replaces m_found meanwhile.
    const booking::BookingHit hit = m_found.hits.at(row);
    m_list->hide();
    m_form.showBooking(hit);
}

void BoardSearch::closeList()
{
    m_pause->stop();
    m_wanted = 0;
    m_list->hide();
}

void BoardSearch::leave()
{
    m_pause->stop();
    m_wanted = 0;
    m_list->hide();
    m_txtSearch->clear();
    m_found = {};
    m_form.returnFromSearch();
}

bool BoardSearch::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent *>(event)->key();
    // Esc works alike in the field, the check box, the buttons and the list, as all of them have
    // this filter.
    if (key == Qt::Key_Escape) {
        leave();
        return true;
    }
    // The header's buttons answer Enter as well as Space.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && (watched == m_cmdSearch || watched == m_cmdHistory)) {
        static_cast<QPushButton *>(watched)->click();
        return true;
    }
    if (watched == m_txtSearch) {
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter searches first while the pause is running or no list is shown, so it cannot
            // jump to a result of older text. Once the list is up to date, the next Enter opens
            // its current row, or the first.
            if (m_pause->isActive() || !m_list->isVisible())
                runSearch();
            else
                activate(m_list->currentRow() >= 0 ? m_list->currentRow() : 0);
            return true;
        }
        if (key == Qt::Key_Down && m_list->isVisible() && m_list->rowCount() > 0) {
            // The pending search runs now, so that the row selected below belongs to the text as
            // typed.
            if (m_pause->isActive())
                runSearch();
            m_list->setFocus();
            m_list->selectRow(0);
            return true;
        }
    } else if (watched == m_list) {
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            activate(m_list->currentRow());
            return true;
        }
        if (key == Qt::Key_H && (static_cast<QKeyEvent *>(event)->modifiers() & Qt::ControlModifier)) {
            cmdHistory_Click();
            return true;
        }
        // Up on the first row, or with no current row, goes back to the field; from other rows the
        // table handles the key itself.
        if (key == Qt::Key_Up && m_list->currentRow() <= 0) {
            m_txtSearch->setFocus();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The board's side of the search: the jump and the way back.

FmRV::SearchReturn FmRV::herePlace() const
{
    SearchReturn p{boardDate(), boardTerm(), m_txtTerm->text(), isHoliday(), m_tabPage->currentIndex(), -1, QString()};
    for (int i = 0; i < kAreaGrids; ++i) {
        const FlexGrid &g = fgListTbl(i);
        if (const int m = g.MarkedRow(); m >= 1 && m < g.Rows()) {
            p.grid = i;
            p.tblNo = g.TextMatrix(m, ColTblNo);
            return p;
        }
    }
    int gi = -1, row = -1;
    if (currentTable(gi, row)) {
        p.grid = gi;
        p.tblNo = fgListTbl(gi).TextMatrix(row, ColTblNo);
    }
    return p;
}

void FmRV::searchBegins() { m_searchStart = herePlace(); }

void FmRV::goTo(const SearchReturn &place)
{
    enableTimer(false);
    // The refresh timer stays off while the place is rebuilt and comes back on when this object
    // goes out of scope, early returns included.
    app::Finally timerOn([&] { enableTimer(true); });
    app::RunTrail(QStringLiteral("fmRV_returnFromSearch"), [&] {
        // The board is read again only if the date, period or holiday flag differs; a search given
        // up without a jump just restores the tab and the mark.
        if (place.date != boardDate() || place.term != boardTerm() || place.holiday != isHoliday()) {
            DispDate(place.date, place.term, place.termName, place.holiday);
            QryData();
        }
        m_tabPage->setCurrentIndex(place.tab);
        for (auto *g : m_grids)
            g->clearSelection();
        ClearCurrentRow();
        int row = -1;
        if (place.grid >= 0 && place.grid < kAreaGrids) {
            const FlexGrid &g = fgListTbl(place.grid);
            for (int r = 1; r < g.Rows() && row < 0; ++r)
                if (g.TextMatrix(r, ColTblNo) == place.tblNo)
                    row = r;
        }
        // If the table is no longer in its grid, or none was saved, the marks are removed so that
        // no other table appears chosen.
        if (row >= 1)
            markKeyTable(place.grid, row);
        else
            for (auto *g : m_grids)
                g->setMarkedRow(-1);
        m_elaMsg->setCaption(QString());
        if (row >= 1) {
            m_lastClickGrid = -1;
            fgListTbl_Click(place.grid);
        }
        focusPage();
    });
}

void FmRV::showBooking(const booking::BookingHit &hit)
{
    m_backStack.append(m_searchStart ? *m_searchStart : herePlace());
    constexpr int kBackSteps = 20;
    while (m_backStack.size() > kBackSteps)
        m_backStack.removeFirst();
    m_searchStart.reset();
    enableTimer(false);
    app::Finally timerOn([&] { enableTimer(true); });
    app::RunTrail(QStringLiteral("fmRV_showBooking"), [&] {
        const auto showOnList = [&] {
            m_listTab->InitList(hit.opDate, hit.bookTerm);
            data::FlexGrid &list = m_listTab->fgList();
            m_tabPage->setCurrentIndex(1);
            for (int r = list.FixedRows(); r < list.Rows(); ++r)
                if (list.TextMatrix(r, booking::ListTab::ColBookNo) == hit.bookNo) {
                    list.setRow(r);
                    list.setTopRow(r);
                    break;
                }
            list.setFocus();
        };
        if (hit.tables.isEmpty()) {
            // A booking without a table lives on the booking list.
            showOnList();
            return;
        }
        // Another day is shown with its own holiday flag, as the period picker would give it: a
        // Saturday's holiday tables are on Saturday's board.
        const bool holiday = hit.opDate == boardDate() ? isHoliday() : booking::IsHolidayDate(hit.opDate);
        DispDate(hit.opDate, hit.bookTerm, hit.termName.isEmpty() ? hit.bookTerm : hit.termName, holiday);
        m_tabPage->setCurrentIndex(0);
        QryData();
        ClearCurrentRow();
        for (auto *g : m_grids)
            for (int r : g->SelectedRows())
                g->setSelectedRow(r, false);
        int first = -1, firstRow = -1;
        for (int i = 0; i < kAreaGrids; ++i) {
            data::FlexGrid &g = fgListTbl(i);
            for (int r = 1; r < g.Rows(); ++r) {
                const QPair<int, int> key(g.TextMatrix(r, ColAreaNo).toInt(), g.TextMatrix(r, ColTblNo).toInt());
                if (!hit.tableKeys.contains(key))
                    continue;
                if (first < 0) {
                    first = i;
                    firstRow = r;
                }
                g.setSelectedRow(r, true);
            }
        }
        if (first < 0) {
            // None of its tables is on the board of its day (a holiday-only table on an ordinary
            // day, a table of an area the board does not show): the host reads why, and finds the
            // booking on the list, where its table can be changed.
            QStringList reasons;
            for (qsizetype i = 0; i < hit.tables.size(); ++i) {
                const QPair<int, int> key = hit.tableKeys.value(i);
                const booking::TableRef table{
                    QString::number(key.first), QString::number(key.second), hit.tables.at(i), {}};
                if (const QString why = booking::HiddenTableReason(data::gCN(), table, isHoliday()); !why.isEmpty())
                    reasons << why;
            }
            showOnList();
            // Nothing about the tables may keep them off (an area set up after this board
            // opened): then there is no reason to give, and no colon before it.
            data::DispElaMsg(
                *m_elaMsg,
                QStringLiteral("此訂位的桌子不在桌況上")
                    + (reasons.isEmpty() ? QString() : QStringLiteral("：") + reasons.join(QStringLiteral("；")))
                    + QStringLiteral("（已在批次輸入列出）"));
            return;
        }
        // The keyboard's mark goes with the booking: the commands that follow (an edit, a
        // cancel) act on it, and so do the keys after their refresh.
        markKeyTable(first, firstRow);
        fgListTbl(first).setTopRow(firstRow);
        m_lastClickGrid = -1;
        fgListTbl_Click(first);
        m_lastClickGrid = first;
        m_lastClickRow = firstRow;
        fgListTbl(first).setFocus();
    });
}

void FmRV::returnFromSearch()
{
    // Copied and cleared before goTo, so the saved place serves one return. Without one, the board
    // stays as it is and just gets the focus.
    const std::optional<SearchReturn> start = m_searchStart;
    m_searchStart.reset();
    if (start) {
        goTo(*start);
        return;
    }
    focusPage();
}

bool FmRV::goBack()
{
    if (m_backStack.isEmpty())
        return false;
    // The latest place comes first: after jumps to A and then B, the first call returns to where B
    // was searched from, the second to where A was. False means there was nowhere to go.
    const SearchReturn back = m_backStack.takeLast();
    m_searchStart.reset();
    goTo(back);
    return true;
}

} // namespace rv::board
