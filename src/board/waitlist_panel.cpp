/*
 * Shows the waiting parties of one period and turns key presses and taps into writes on them.
 * reload reads the entries, remark matches them with the host's free tables, and paintLines
 * redraws the list from those cached results, also once a second. The list row, m_waiting and
 * m_seat share one index, and m_seat in turn holds positions in m_free, so these must be renewed
 * together. Writes go through command, which uses the host's frame when there is one, and the
 * lists are read again afterwards.
 */
#include "board/waitlist_panel.h"

#include "app/error_trail.h"
#include "app/shared_values.h"
#include "booking/booking_history.h"
#include "booking/table_lock.h"
#include "data/connection.h"
#include "guests/guest_notes.h"
#include "guests/no_show.h"
#include "platform/clock.h"
#include "widgets/window_helpers.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace rv::board {

namespace {
// A target a finger hits: 40 pixels at least.
constexpr int kTouch = 40;

// The object name is what findChild and style sheets can address, so it is set apart from the
// visible caption.
QPushButton *button(const char *name, const QString &caption, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setMinimumHeight(kTouch);
    b->setMinimumWidth(kTouch);
    // Reached by Tab; a tap leaves the focus where the keys work.
    b->setFocusPolicy(Qt::TabFocus);
    return b;
}

QLineEdit *field(const char *name, const QString &hint, QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setPlaceholderText(hint);
    e->setMinimumHeight(kTouch);
    return e;
}
} // namespace

// build has to come before the timer is connected, since paintLines uses the labels and the list
// without checking them for null.
WaitlistPanel::WaitlistPanel(Host host, QWidget *parent) : QFrame(parent), m_host(std::move(host))
{
    setObjectName(QStringLiteral("elaWaitlist"));
    setFrameShape(QFrame::StyledPanel);
    build();
    // The countdown moves every second without reading anything.
    m_tick = new QTimer(this);
    m_tick->setInterval(1000);
    connect(m_tick, &QTimer::timeout, this, &WaitlistPanel::paintLines);
    m_tick->start();
}

void WaitlistPanel::build()
{
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(4, 4, 4, 4);
    v->setSpacing(4);
    m_toggle = button("cmdWaitToggle", QStringLiteral("候位"), this);
    m_toggle->setCheckable(true);
    // Set before toggled is connected below, so this first check does not call setCollapsed while
    // the body is still missing.
    m_toggle->setChecked(true);
    v->addWidget(m_toggle);
    m_body = new QWidget(this);
    m_body->setObjectName(QStringLiteral("fraWaitBody"));
    auto *b = new QVBoxLayout(m_body);
    b->setContentsMargins(0, 0, 0, 0);
    b->setSpacing(4);
    m_name = field("txtWaitName", QStringLiteral("姓名"), m_body);
    m_tel = field("txtWaitTel", QStringLiteral("電話"), m_body);
    auto *nums = new QHBoxLayout;
    m_party = field("txtWaitParty", QStringLiteral("人數"), m_body);
    m_quote = field("txtWaitQuote", QStringLiteral("報候(分)"), m_body);
    for (QLineEdit *e : {m_party, m_quote}) {
        // The hint only steers on-screen keyboards and does not reject letters from a real one, so
        // the readers of the party field still test for a number below 1. The length limit caps a
        // typed value at 999.
        e->setInputMethodHints(Qt::ImhDigitsOnly);
        e->setMaxLength(3);
        nums->addWidget(e);
    }
    auto *add = button("cmdWaitAdd", QStringLiteral("加入候位"), m_body);
    nums->addWidget(add);
    b->addWidget(m_name);
    b->addWidget(m_tel);
    b->addLayout(nums);
    m_guest = new QLabel(m_body);
    m_guest->setObjectName(QStringLiteral("lblWaitGuest"));
    m_guest->setWordWrap(true);
    b->addWidget(m_guest);
    m_list = new QListWidget(m_body);
    m_list->setObjectName(QStringLiteral("lstWait"));
    // Every line whole, however narrow the panel: the table a party is marked with ends it.
    m_list->setWordWrap(true);
    m_list->setTextElideMode(Qt::ElideNone);
    m_list->setResizeMode(QListView::Adjust);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A finger's target per party.
    m_list->setStyleSheet(QStringLiteral("QListWidget::item { padding: 9px 2px; }"));
    m_list->setMinimumHeight(3 * kTouch);
    b->addWidget(m_list, 1);
    auto *acts = new QHBoxLayout;
    auto *seat = button("cmdWaitSeat", QStringLiteral("帶位"), m_body);
    auto *left = button("cmdWaitLeft", QStringLiteral("離開"), m_body);
    auto *remove = button("cmdWaitRemove", QStringLiteral("取消候位"), m_body);
    auto *up = button("cmdWaitQuoteUp", QStringLiteral("+5"), m_body);
    auto *down = button("cmdWaitQuoteDown", QStringLiteral("-5"), m_body);
    for (QPushButton *p : {seat, left, remove, up, down})
        acts->addWidget(p);
    b->addLayout(acts);
    m_figure = new QLabel(m_body);
    m_figure->setObjectName(QStringLiteral("lblWaitFigure"));
    m_figure->setWordWrap(true);
    b->addWidget(m_figure);
    v->addWidget(m_body, 1);
    setMinimumWidth(220);
    setMaximumWidth(300);

    // The button is checked while the panel is open, hence the negation. The direct call after it
    // does the first paint, when all widgets exist.
    connect(m_toggle, &QPushButton::toggled, this, [this](bool open) { setCollapsed(!open); });
    setCollapsed(false);
    connect(add, &QPushButton::clicked, this, &WaitlistPanel::addParty);
    connect(seat, &QPushButton::clicked, this, &WaitlistPanel::seatMarked);
    connect(left, &QPushButton::clicked, this, [this] { removeSelected(true); });
    connect(remove, &QPushButton::clicked, this, [this] { removeSelected(false); });
    connect(up, &QPushButton::clicked, this, [this] { changeQuote(5); });
    connect(down, &QPushButton::clicked, this, [this] { changeQuote(-5); });
    // editingFinished comes on Enter or when the focus leaves, so the quote and the guest are
    // looked up once per entry and not per digit.
    connect(m_party, &QLineEdit::editingFinished, this, &WaitlistPanel::proposeQuote);
    connect(m_tel, &QLineEdit::editingFinished, this, &WaitlistPanel::showGuest);
    // textEdited is emitted for the user's typing only, not for setText. A proposed quote
    // therefore does not count as typed, and a later change of the party size can still replace
    // it.
    connect(m_quote, &QLineEdit::textEdited, this, [this] { m_quoteTyped = true; });
    for (QWidget *w : {static_cast<QWidget *>(m_name), static_cast<QWidget *>(m_tel), static_cast<QWidget *>(m_party),
                       static_cast<QWidget *>(m_quote), static_cast<QWidget *>(m_list)})
        w->installEventFilter(this);
}

// Sees the key presses of the four fields and the list before they do. Returning true swallows the
// key; false lets the widget handle it as usual.
bool WaitlistPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QFrame::eventFilter(watched, event);
    const auto *k = static_cast<QKeyEvent *>(event);
    const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
    // The fields as every entry form of the board: Enter and Down move on, Up back; Enter in the
    // last one puts the party on the list.
    const QList<QLineEdit *> fields{m_name, m_tel, m_party, m_quote};
    const int at = static_cast<int>(fields.indexOf(qobject_cast<QLineEdit *>(watched)));
    if (at >= 0) {
        if (enter && at == fields.size() - 1) {
            addParty();
            return true;
        }
        if (enter || k->key() == Qt::Key_Down) {
            // Down in the last field stays there, because the index is capped at the end of the
            // list.
            fields.at(std::min(at + 1, static_cast<int>(fields.size()) - 1))->setFocus();
            return true;
        }
        if (k->key() == Qt::Key_Up && at > 0) {
            fields.at(at - 1)->setFocus();
            return true;
        }
        // Ordinary typing, and Up in the first field, go on to the line edit itself.
        return false;
    }
    if (watched == m_list) {
        // Enter books the marked party, Delete takes the selected one off (with Shift: it left),
        // + and - move its quote by five minutes.
        if (enter)
            seatMarked();
        else if (k->key() == Qt::Key_Delete)
            removeSelected(k->modifiers() & Qt::ShiftModifier);
        else if (k->key() == Qt::Key_Plus)
            changeQuote(5);
        else if (k->key() == Qt::Key_Minus)
            changeQuote(-5);
        else
            return QFrame::eventFilter(watched, event);
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

// Can be called by code or by the toggle, and brings the body and the button to the same state
// either way.
void WaitlistPanel::setCollapsed(bool collapsed)
{
    m_body->setVisible(!collapsed);
    // setChecked emits toggled, which enters this method once more with the same value. By then
    // the button agrees, so the test ends the recursion.
    if (m_toggle->isChecked() == collapsed)
        m_toggle->setChecked(!collapsed);
    // With its toggle placed elsewhere (the board's button row), the folded panel takes no room
    // from the area grids at all.
    if (m_toggle->parentWidget() != this)
        setVisible(!collapsed);
    paintLines();
}

bool WaitlistPanel::collapsed() const { return !m_toggle->isChecked(); }

// Replaces the cached entries, keeping only those still waiting, and then has remark renew the
// table marks that depend on their order.
void WaitlistPanel::reload()
{
    app::RunTrail(QStringLiteral("fmRV_Waitlist_Reload"), [&] {
        auto &cn = data::gCN();
        // The optional stays empty until the first answer, so the check for the history log is not
        // repeated at each refresh.
        if (!m_history)
            m_history = booking::HasHistoryLog(cn);
        const guests::PeriodWaitlist p = guests::ReadPeriodWaitlist(cn, m_host.date(), m_host.term(), *m_history);
        m_waiting.clear();
        for (const guests::WaitEntry &e : p.entries)
            if (e.state == guests::wait_state::Waiting)
                m_waiting << e;
        // The figure is taken from all entries of the period, including those no longer waiting,
        // so it must not be fed from m_waiting.
        m_figureText = guests::QuoteFigureLine(guests::QuoteFigureOf(p.entries));
        m_noShows = p.noShows;
    });
    remark();
}

// m_free and m_seat are replaced in one go, because the numbers in m_seat are positions in m_free.
// Without a freeTables callback the list is empty.
void WaitlistPanel::remark()
{
    m_free = m_host.freeTables ? m_host.freeTables() : QList<guests::FloorTable>{};
    QList<int> parties;
    for (const guests::WaitEntry &e : std::as_const(m_waiting))
        parties << e.party;
    m_seat = guests::SeatNow(m_free, parties);
    paintLines();
}

// With m_free holding A1 and B2 and m_seat holding 1 and -1, the result is "B2" and an empty
// string.
QStringList WaitlistPanel::marks() const
{
    QStringList out;
    for (int i : m_seat)
        out << (i >= 0 ? m_free.at(i).name : QString());
    return out;
}

QStringList WaitlistPanel::lines() const
{
    QStringList out;
    for (int i = 0; i < m_list->count(); ++i)
        out << m_list->item(i)->text();
    return out;
}

// Judged by the colour that paintLines gave each line, so the answer is as old as the last paint.
QList<bool> WaitlistPanel::overdue() const
{
    QList<bool> out;
    for (int i = 0; i < m_list->count(); ++i)
        out << (m_list->item(i)->foreground().color() == QColor(Qt::red));
    return out;
}

// Redraws from cached data and the clock alone, which is why it can run each second without
// touching the database.
void WaitlistPanel::paintLines()
{
    const QDateTime now = platform::Clock::now();
    // clear below drops the selection, so the row is remembered here and set again at the end if
    // it still exists.
    const int keep = m_list->currentRow();
    // The period's no-shows stay in sight with the panel folded.
    m_toggle->setText((m_waiting.isEmpty() ? QStringLiteral("候位") : QStringLiteral("候位 (%1)").arg(m_waiting.size()))
                      + (m_noShows > 0 ? QStringLiteral(" 未到%1").arg(m_noShows) : QString()));
    // Items are rebuilt only when their number changes; otherwise their text is replaced in place,
    // which leaves the selection undisturbed at each tick.
    if (m_list->count() != m_waiting.size()) {
        m_list->clear();
        for (int i = 0; i < m_waiting.size(); ++i)
            m_list->addItem(QString());
    }
    for (int i = 0; i < m_waiting.size(); ++i) {
        bool late = false;
        QString text = guests::WaitLine(m_waiting.at(i), now, &late);
        // The default of -1 covers a party for which no mark has been worked out.
        const int seat = m_seat.value(i, -1);
        if (seat >= 0)
            text += QStringLiteral(" → ") + m_free.at(seat).name;
        QListWidgetItem *item = m_list->item(i);
        item->setText(text);
        item->setForeground(late ? QColor(Qt::red) : palette().color(QPalette::Text));
        // A party a free table seats now stands out.
        QFont f = item->font();
        f.setBold(seat >= 0);
        item->setFont(f);
    }
    if (keep >= 0 && keep < m_list->count())
        m_list->setCurrentRow(keep);
    QStringList foot;
    if (!m_figureText.isEmpty())
        foot << m_figureText;
    foot << QStringLiteral("本時段未到 %1 筆").arg(m_noShows);
    m_figure->setText(foot.join(QLatin1Char('\n')));
}

// Returns -1 without a selection. The row is also checked against m_waiting, since callers use it
// directly as an index there.
int WaitlistPanel::selectedIndex() const
{
    const int r = m_list->currentRow();
    return r >= 0 && r < m_waiting.size() ? r : -1;
}

// Leaves a quote typed by the user alone, even one typed and then erased. An empty or non-numeric
// party reads as 0 and proposes nothing.
void WaitlistPanel::proposeQuote()
{
    const int party = m_party->text().toInt();
    if (party < 1 || m_quoteTyped)
        return;
    app::RunTrail(QStringLiteral("fmRV_Waitlist_Quote"), [&] {
        const int q = guests::ProposeQuote(data::gCN(), m_host.date(), m_host.term(), party, platform::Clock::now(),
                                           m_host.turn);
        // A negative proposal means there is none and leaves the field empty, which addParty
        // stores as -1.
        m_quote->setText(q < 0 ? QString() : QString::number(q));
    });
}

// The old guest line is cleared first, so a number without a usable key does not keep showing the
// previous guest.
void WaitlistPanel::showGuest()
{
    const QString tel = m_tel->text();
    m_guest->clear();
    if (guests::TelKey(tel).isEmpty())
        return;
    app::RunTrail(QStringLiteral("fmRV_Waitlist_Guest"), [&] {
        auto &cn = data::gCN();
        m_guest->setText(guests::GuestLine(guests::LoadGuestNote(cn, tel), guests::CountsForTel(cn, tel)));
    });
}

// Puts the typed party on the list. The fields are cleared only after a successful insert, so a
// failed one leaves the input in place for another try.
void WaitlistPanel::addParty()
{
    const int party = m_party->text().toInt();
    if (party < 1) {
        if (m_host.status)
            m_host.status(QStringLiteral("請輸入人數"));
        m_party->setFocus();
        return;
    }
    // A tap on the button does not move the focus, so the party field may not have finished
    // editing yet; the quote is proposed here before it is read.
    proposeQuote();
    guests::WaitEntry e;
    e.date = m_host.date();
    e.term = m_host.term();
    e.name = m_name->text().trimmed();
    e.tel = m_tel->text().trimmed();
    e.party = party;
    e.quoted = m_quote->text().trimmed().isEmpty() ? -1 : m_quote->text().toInt();
    bool added = false;
    command(QStringLiteral("fmRV_Waitlist_Add"), [&] { added = guests::AddWaitEntry(data::gCN(), e) > 0; }, false);
    if (!added)
        return;
    for (QLineEdit *f : {m_name, m_tel, m_party, m_quote})
        f->clear();
    m_guest->clear();
    // The next party starts without a typed quote, so proposals work again.
    m_quoteTyped = false;
    reload();
    m_name->setFocus();
}

// Uses the selected party if it has a table, otherwise the first in the queue that has one. With
// marks -1, 2, 0 and row 0 selected, row 1 is booked.
bool WaitlistPanel::seatMarked()
{
    int i = selectedIndex();
    if (i < 0 || m_seat.value(i, -1) < 0)
        i = static_cast<int>(
            std::distance(m_seat.cbegin(), std::find_if(m_seat.cbegin(), m_seat.cend(), [](int s) { return s >= 0; })));
    // When no party is marked, the search ends at the size of m_seat, which this range test
    // catches.
    if (i < 0 || i >= m_seat.size() || m_seat.at(i) < 0) {
        if (m_host.status)
            m_host.status(QStringLiteral("目前沒有適合候位客人的空桌"));
        return false;
    }
    // Entry and table are copied, because a refresh inside the command may replace both lists
    // before the status text is built.
    const guests::WaitEntry e = m_waiting.at(i);
    const guests::FloorTable t = m_free.at(m_seat.at(i));
    // Stays Failed when the body does not reach the booking, for instance without a booking
    // number; this method then reports no status of its own.
    guests::BookOutcome outcome = guests::BookOutcome::Failed;
    // The frame reads the board again after the booking, and the board's refresh reads the list.
    command(
        QStringLiteral("fmRV_Waitlist_Seat"),
        [&] {
            const QString bookNo = guests::TakeBookNo(e.date);
            if (bookNo.isEmpty())
                return;
            outcome = guests::BookWaitEntry(data::gCN(), e.id, {t.areaNo, t.tblNo, t.name, t.areaName}, bookNo,
                                            app::G().gsUserID, platform::Clock::now());
        },
        true);
    if (m_host.status) {
        switch (outcome) {
        case guests::BookOutcome::Booked:
            m_host.status((e.name.isEmpty() ? QString() : e.name + QLatin1Char(' ')) + QStringLiteral("已帶位 ")
                          + t.name);
            break;
        case guests::BookOutcome::Taken:
            m_host.status(QStringLiteral("所選擇的桌子，並非空桌"));
            break;
        case guests::BookOutcome::NotWaiting:
            m_host.status(QStringLiteral("此候位已由其他工作站處理"));
            break;
        case guests::BookOutcome::Failed:
            break;
        }
    }
    // Without the host's frame nothing has read the board again after the booking, so it is done
    // here.
    if (!m_host.command) {
        if (m_host.refreshBoard)
            m_host.refreshBoard();
        reload();
    }
    return outcome == guests::BookOutcome::Booked;
}

void WaitlistPanel::command(const QString &trail, const std::function<void()> &body, bool refreshBoard)
{
    if (!m_host.command) {
        app::RunTrail(trail, body);
        return;
    }
    // The pointer turns null if the widget is destroyed during the command. Focus is given back
    // only to a visible widget inside this panel, not to one elsewhere on the board.
    const QPointer<QWidget> had = QApplication::focusWidget();
    m_host.command(trail, body, refreshBoard);
    if (had && had->isVisible() && isAncestorOf(had))
        had->setFocus();
}

bool WaitlistPanel::removeSelected(bool left)
{
    const int i = selectedIndex();
    if (i < 0)
        return false;
    bool done = false;
    // The id is taken before the command, as the row may stand for another party once the list is
    // read again.
    const long long id = m_waiting.at(i).id;
    command(QStringLiteral("fmRV_Waitlist_Remove"), [&] { done = guests::CloseWaitEntry(data::gCN(), id, left); },
            false);
    reload();
    return done;
}

// Shifts the quote and stores it as a total in minutes, then selects the same row again so that
// repeated taps go on from there.
bool WaitlistPanel::changeQuote(int minutes)
{
    const int i = selectedIndex();
    if (i < 0)
        return false;
    const guests::WaitEntry &e = m_waiting.at(i);
    // A party without a quote starts from the minutes it has already waited: after 12 minutes, +5
    // gives 17. The lower limit of 0 below keeps a quote of 3 less 5 from turning negative, which
    // would read as no quote.
    const int base = e.quoted < 0 ? e.waitedMinutes(platform::Clock::now()) : e.quoted;
    bool done = false;
    const long long id = e.id;
    command(QStringLiteral("fmRV_Waitlist_Quote"),
            [&] { done = guests::SetQuote(data::gCN(), id, std::max(0, base + minutes)); }, false);
    reload();
    m_list->setCurrentRow(i);
    return done;
}

} // namespace rv::board
