/*
 * Works from the board's painted grids: it writes a clock note beside each busy table, sums up the
 * period on one line, proposes tables for a party and questions a doubtful booking. floorOfBoard()
 * turns the grid rows into the Floor that paint(), propose() and confirmBooking() share, so the
 * grids must be filled before any of them runs. propose() alone swaps the holders for rows read
 * from the database. Notes go through NameMarks into the name cell, where noteOf() reads them
 * back.
 */
#include "board/host_stand.h"

#include "app/message.h"
#include "app/text_helpers.h"
#include "board/fm_rv.h"
#include "board/link_watch.h"
#include "board/name_marks.h"
#include "booking/finder_settings.h"
#include "booking/seat.h"
#include "data/connection.h"
#include "dialogs/keypad.h"
#include "finder/suggest.h"
#include "finder/table_clock.h"
#include "finder/turn_times_keeper.h"
#include "platform/clock.h"
#include "widgets/grid.h"
#include "widgets/status_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>

namespace rv::board {

namespace {


// A row with one of these codes is clocked from its seat time, one with a code in bookedLike()
// from its booking time. The two sets do not overlap, and a row with any other code gets no note.
bool seatedLike(const QString &s)
{
    return s == QLatin1String("2") || s == QLatin1String("3") || s == QLatin1String("5") || s == QLatin1String("7");
}
bool bookedLike(const QString &s) { return s == QLatin1String("1") || s == QLatin1String("4"); }

} // namespace

HostStand::HostStand(FmRV &form) : QObject(&form), m_form(form)
{
    setObjectName(QStringLiteral("hostStand"));
    // The period line, and at its end the suggestion's button: the command row below the grids
    // is full on a 1024-pixel screen.
    m_bar = new QWidget;
    m_bar->setObjectName(QStringLiteral("fraHostStand"));
    auto *h = new QHBoxLayout(m_bar);
    h->setContentsMargins(4, 0, 4, 0);
    m_line = new QLabel(m_bar);
    m_line->setObjectName(QStringLiteral("lblPeriodLine"));
    m_line->setTextInteractionFlags(Qt::NoTextInteraction);
    // A long evening of quarter hours must not widen the window: the line gives way, whole in
    // its tool tip.
    m_line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    h->addWidget(m_line, 1);
    m_button = new QPushButton(QStringLiteral("Alt+G帶位建議"), m_bar);
    m_button->setObjectName(QStringLiteral("cmdSuggest"));
    m_button->setMinimumHeight(40);
    m_button->setFocusPolicy(Qt::TabFocus); // a tap leaves the focus in the grids
    m_button->setToolTip(QStringLiteral("Alt+G"));
    h->addWidget(m_button);
    connect(m_button, &QPushButton::clicked, this, &HostStand::cmdSuggest_Click);
    auto *key = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_G), &form);
    key->setContext(Qt::WindowShortcut);
    // Heard on the board tab only, as the command buttons are.
    connect(key, &QShortcut::activated, this, [this] {
        // click() on a hidden button would still emit clicked, so the visibility test is what
        // keeps the key silent while another tab covers the bar.
        if (m_button->isVisible() && m_button->isEnabled())
            m_button->click();
    });
}

// Minutes since midnight, so 18:30 gives 1110; the count starts at 0 again when the day changes.
int HostStand::nowMinute() const
{
    const QTime t = platform::Clock::now().time();
    return t.hour() * 60 + t.minute();
}

const finder::TurnTimes &HostStand::turnTimes()
{
    // Reached from the clock's tick: the recompute of a new day runs beside the board.
    if (!m_turnTimes)
        m_turnTimes = new finder::TurnTimesKeeper(this);
    return m_turnTimes->current(data::gCN(), platform::Clock::today());
}

// Each grid row below row 0 becomes a table, taken or not; only a row with both a booking number
// and a status also becomes a holder. The holder repeats the area and name of its table, read from
// the same row, and is given the board's period.
finder::Floor HostStand::floorOfBoard() const
{
    finder::Floor floor;
    const QString term = m_form.boardTerm().trimmed();
    for (int gi = 0; gi < FmRV::kAreaGrids; ++gi) {
        const data::FlexGrid &g = m_form.fgListTbl(gi);
        for (int r = 1; r < g.Rows(); ++r) {
            const QString area = QString::number(app::LeadingInteger(g.TextMatrix(r, FmRV::ColAreaNo)));
            const QString name = g.TextMatrix(r, FmRV::ColTblName).trimmed();
            floor.tables << finder::FloorTable{
                area, QString::number(app::LeadingInteger(g.TextMatrix(r, FmRV::ColTblNo))), name, QString(),
                static_cast<int>(app::LeadingInteger(g.TextMatrix(r, FmRV::ColSeats)))};
            const QString status = g.TextMatrix(r, FmRV::ColStatus).trimmed();
            if (g.TextMatrix(r, FmRV::ColBookNo).isEmpty() || status.isEmpty())
                continue;
            const int guests = static_cast<int>(app::LeadingInteger(g.TextMatrix(r, FmRV::ColGuests)));
            floor.holders << finder::Holder{area,
                                            name,
                                            g.TextMatrix(r, FmRV::ColBookNo),
                                            term,
                                            status,
                                            g.TextMatrix(r, FmRV::ColBookTime).trimmed(),
                                            g.TextMatrix(r, FmRV::ColSeatTime).trimmed(),
                                            guests,
                                            guests};
        }
    }
    return floor;
}

QString HostStand::noteOf(int gi, int row) const
{
    const data::FlexGrid &g = m_form.fgListTbl(gi);
    if (row < 1 || row >= g.Rows())
        return {};
    const auto *it = g.item(row, FmRV::ColName);
    return it ? NameMarks::clock(*it) : QString();
}

void HostStand::paint()
{
    app::RunTrail(QStringLiteral("fmRV_HostStand"), [&] {
        // Compared as text, so the board's date has to be in this same yyyy/MM/dd form. On another
        // day each note stays empty, and setClock() below then wipes what was painted before.
        const bool today = m_form.boardDate() == platform::Clock::today().toString(QStringLiteral("yyyy/MM/dd"));
        const int now = nowMinute();
        const QString term = m_form.boardTerm().trimmed();
        const auto day = app::ParseDate(m_form.boardDate());
        // 1 for Monday to 7 for Sunday, or 0 when the board's date cannot be read.
        const int weekday = day ? day->date().dayOfWeek() : 0;
        const finder::TurnTimes &turns = turnTimes();
        for (int gi = 0; gi < FmRV::kAreaGrids; ++gi) {
            data::FlexGrid &g = m_form.fgListTbl(gi);
            for (int r = 1; r < g.Rows(); ++r) {
                QString note;
                bool warn = false;
                const QString status = g.TextMatrix(r, FmRV::ColStatus).trimmed();
                if (today && !g.TextMatrix(r, FmRV::ColBookNo).isEmpty()) {
                    if (seatedLike(status)) {
                        // A guest count of 0 or less is looked up as a party of one.
                        const int guests = std::max<int>(
                            1, static_cast<int>(app::LeadingInteger(g.TextMatrix(r, FmRV::ColGuests))));
                        note = finder::SeatedNote(g.TextMatrix(r, FmRV::ColSeatTime), now,
                                                  turns.expectedMinutes(guests, term, weekday));
                        // The colour hangs on the note's last characters, so a change of wording
                        // in SeatedNote() has to be matched here.
                        warn = note.endsWith(QStringLiteral("超時"));
                    } else if (bookedLike(status)) {
                        note = finder::LateNote(g.TextMatrix(r, FmRV::ColBookTime), now);
                        warn = !note.isEmpty();
                    }
                }
                QTableWidgetItem *it = g.item(r, FmRV::ColName);
                if (!it) {
                    // With no item and no note there is nothing to clear. With a note, writing an
                    // empty text is what gives the cell an item for setClock() to mark.
                    if (note.isEmpty())
                        continue;
                    g.setTextMatrix(r, FmRV::ColName, QString());
                    it = g.item(r, FmRV::ColName);
                }
                NameMarks::setClock(g, *it, note, warn);
            }
        }
        const finder::Floor floor = floorOfBoard();
        const int cap = booking::FinderSettings::PacingCap();
        const QString line = finder::PeriodLine(finder::CountPeriod(floor, term),
                                                finder::PacingLine(finder::CoversPerSlot(floor, term), cap));
        if (m_line->text() != line) {
            m_line->setText(line);
            m_line->setToolTip(line);
        }
    });
}

void HostStand::cmdSuggest_Click()
{
    if (!m_form.link().admit())
        return;
    app::RunTrail(QStringLiteral("fmRV_cmdSuggest_Click"), [&] {
        QString typed;
        // Leaving the keypad without an answer ends here, before anything is cleared, so the
        // earlier selection and suggestion remain.
        if (!dialogs::frmNumKey().ShowInput2(typed, QStringLiteral("帶位建議：幾位?")))
            return;
        // The clamp comes before the narrowing to int: 1200 typed becomes 999, and a negative
        // number becomes 0.
        const int party = static_cast<int>(std::clamp<long long>(app::LeadingInteger(typed), 0, 999));
        const finder::Outcome o = propose(party, QString());
        // The old marks go whether or not tables are found, so after a failed search no row of the
        // area grids is selected and suggested() is empty.
        m_suggested.clear();
        for (int gi = 0; gi < FmRV::kAreaGrids; ++gi)
            for (int row : m_form.fgListTbl(gi).SelectedRows())
                m_form.fgListTbl(gi).setSelectedRow(row, false);
        if (!o.best) {
            app::frmMsg().SHOWMSG(o.reason);
            return;
        }
        int firstGrid = -1, firstRow = -1;
        for (const finder::FloorTable &t : o.best->tables) {
            // A proposed table that the grids do not show gives a negative grid index and is
            // passed over; the others are still marked.
            const QPair<int, int> at = m_form.tableRow(t.areaNo, t.tblNo);
            if (at.first < 0)
                continue;
            m_form.fgListTbl(at.first).setSelectedRow(at.second, true);
            if (firstGrid < 0) {
                firstGrid = at.first;
                firstRow = at.second;
            }
        }
        m_suggested = o.best->text();
        if (firstGrid >= 0) {
            m_form.fgListTbl(firstGrid).setTopRow(firstRow);
            m_form.fgListTbl(firstGrid).setFocus();
        }
        data::DispElaMsg(m_form.elaMsg(),
                         QStringLiteral("建議 %1（%2 位，約 %3 分鐘）：按 F2 訂位")
                             .arg(m_suggested)
                             .arg(o.best->seats)
                             .arg(o.minutes),
                         0);
    });
}

finder::Outcome HostStand::propose(int party, const QString &time)
{
    finder::Request r;
    r.party = party;
    r.date = m_form.boardDate();
    r.term = m_form.boardTerm();
    r.time = time;
    // Only today's board falls back to the clock, for example "18:05"; on another date an empty
    // time stays empty and Rank() gets just the date and period.
    if (r.time.isEmpty() && r.date == platform::Clock::today().toString(QStringLiteral("yyyy/MM/dd")))
        r.time = platform::Clock::now().toString(QStringLiteral("HH:mm"));
    r.areaPreference = booking::FinderSettings::SuggestAreas();
    // The tables are the board's own; who holds them is read now, as another workstation
    // may have taken one since the board was painted.
    finder::Floor floor = floorOfBoard();
    floor.holders = finder::ReadHolders(data::gCN(), r.date);
    return finder::Rank(r, floor, finder::LoadCombos(data::gCN()), turnTimes());
}

// Both checks are gathered first and put as one question, so the host answers once. Without a
// warning nothing is asked.
bool HostStand::confirmBooking(const booking::SeatValues &v, long long seats)
{
    const long long guests = app::LeadingInteger(v.pvBookCust);
    QStringList warnings;
    // Six guests on 4 seats give a warning, four on 4 do not. A seats value of 0 or less skips the
    // check.
    if (seats > 0 && guests > seats)
        warnings << QStringLiteral("訂位人數 %1 位超過所選桌位的 %2 個座位").arg(guests).arg(seats);
    const QString time = app::ReadTime(v.pvBookTime).value_or(QString());
    // The covers come from the painted grids, not from a new read, so a booking made elsewhere
    // since the last paint is not counted.
    const finder::Floor floor = floorOfBoard();
    const QString pace = finder::PacingWarning(finder::CoversPerSlot(floor, m_form.boardTerm()),
                                               booking::FinderSettings::PacingCap(), time, static_cast<int>(guests));
    if (!pace.isEmpty())
        warnings << pace;
    if (warnings.isEmpty())
        return true;
    // Just -1 means go on; any other answer returns false, and the booking is not to be written.
    return app::frmSure().SHOWMSG(warnings.join(QStringLiteral("\n")) + QStringLiteral("\n仍要訂位嗎?"), QString(),
                                  QStringLiteral("Y"), nullptr, QStringLiteral("仍要訂位"), QStringLiteral("返回修改"))
           == -1;
}

} // namespace rv::board
