// A Friday night, replayed: a scripted dinner service of a 200-cover restaurant (bench/
// friday_night.scenario) played by eight workstation processes, each the real board on the
// offscreen platform with its own timers running, on one SQLite file and on one PostgreSQL
// database. This program is the POS beside them (it seats parties, takes their bills and clears
// their tables) and the referee: it checks the rows while the night runs and afterwards.
//
// Per database it prints the commands by kind and how they ended; the time from the host's
// confirm until the command's own board is repainted with the change, and until every other
// board is (p50/p99/max, beside one refresh of a quiet board); the violations (a table held
// twice, a booking half-written, a board that disagrees with the database once quiet); and each
// board's CPU seconds and resident memory at the start and the end of the night, with the CPU an
// idle board spends a minute afterwards.
//
//   build/bench/friday_night [--speed N] [--from HH:MM] [--minutes N] [--db sqlite|pg|all]
//                            [--scenario file] [--idle-seconds N]
// PostgreSQL runs when RV_TEST_PG names a server. Exit code 1 on a violation or a failed command.
#include "app/shared_values.h"
#include "bench_util.h"
#include "board/fm_rv.h"
#include "booking/booking_row.h"
#include "data/change_watch.h"
#include "data/params.h"
#include "data/retry.h"
#include "platform/clock.h"
#include "support/fake_change_tbl.h"
#include "support/fake_date_picker.h"
#include "support/fake_picker.h"
#include "support/fake_seat.h"
#include "widgets/grid.h"

#include <QAbstractItemModel>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

using namespace rv;

namespace {

// Wall-clock time, because the stamps are compared between processes: the confirm comes from one
// workstation's log and the moment of showing from another's. A clock counted from a process's own
// start would not line up.
qint64 nowUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

double cpuSeconds()
{
    // User plus system time of the whole process, all its threads included.
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double rssMb()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    // The second field of statm is the resident size in pages: 25,600 pages of 4,096 bytes give
    // 100 MB. Where the file cannot be read the figure is 0.
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts.at(1).toLongLong() * sysconf(_SC_PAGESIZE) / 1048576.0 : 0;
}

// Returns minutes, so callers multiply by 60 to get seconds of the night: 18:30 gives 1110.
// Without a colon the minutes count as 0.
int minutesOf(const QString &hhmm) { return hhmm.section(QLatin1Char(':'), 0, 0).toInt() * 60 + hhmm.section(QLatin1Char(':'), 1, 1).toInt(); }
// Takes seconds, not minutes: 66600 gives 18:30. Odd seconds are cut off and the hour wraps at 24.
QString hhmm(int seconds) { return QStringLiteral("%1:%2").arg(seconds / 3600 % 24, 2, 10, QLatin1Char('0')).arg(seconds / 60 % 60, 2, 10, QLatin1Char('0')); }

// ---- the scenario ---------------------------------------------------------------------------------

struct Table {
    int area = 0, no = 0, seats = 0;
    // The name is the area's letter and the number within the area (B4); areaName is what the
    // database stores beside it.
    QString name, areaName;
};

// The members' initial values are the defaults; read() overwrites those its file mentions, and
// main and the workers then put the command line's window and speed on top.
struct Scenario {
    QString date = QStringLiteral("2026/03/05"), term = QStringLiteral("2"), termName = QStringLiteral("晚餐");
    std::vector<Table> tables;
    std::vector<std::pair<int, int>> covers;   // half hour start (seconds of the night), guests
    std::vector<std::pair<int, int>> party;    // size, weight
    double booked = 0.6, list = 0.2, noShow = 0.05, late = 0.2, cancel = 0.05, edit = 0.1, move = 0.1, join = 0.05;
    // Minutes, except for phone (calls per half hour), workstations and handover (both counts).
    int listAssign = 30, lateFrom = 10, lateTo = 30, stayFrom = 60, stayTo = 100, phone = 6, workstations = 8,
        handover = 1;
    QString journal = QStringLiteral("wal");
    // playFrom is in seconds since midnight, while the length beside it is in minutes.
    int playFrom = 18 * 3600, playMinutes = 25;
    double speed = 10;

    bool read(const QString &path)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
            return false;
        QTextStream in(&f);
        while (!in.atEnd()) {
            // Everything after a # is dropped and the rest is split at spaces, so no value can
            // contain one. A missing word reads as empty or 0, and a line with an unknown keyword
            // is passed over silently.
            const QStringList w = in.readLine().section(QLatin1Char('#'), 0, 0).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (w.isEmpty())
                continue;
            const QString &k = w.at(0);
            const auto d = [&](int i) { return w.value(i).toDouble(); };
            const auto n = [&](int i) { return w.value(i).toInt(); };
            if (k == QLatin1String("date"))
                date = w.value(1);
            else if (k == QLatin1String("period")) {
                term = w.value(1);
                termName = w.value(2);
            } else if (k == QLatin1String("area")) {
                int no = 0;
                // Numbers run on across the sizes of an area: "area 2 Hall 4x3 6x2" gives B1 to B3
                // with 4 seats and B4 and B5 with 6.
                for (const QString &sx : w.mid(3)) {
                    const int seats = sx.section(QLatin1Char('x'), 0, 0).toInt(), count = sx.section(QLatin1Char('x'), 1).toInt();
                    for (int i = 0; i < count; ++i) {
                        ++no;
                        tables.push_back({n(1), no, seats, QStringLiteral("%1%2").arg(QChar(u'A' + n(1) - 1)).arg(no), w.value(2)});
                    }
                }
            } else if (k == QLatin1String("covers"))
                covers.emplace_back(minutesOf(w.value(1)) * 60, n(2));
            else if (k == QLatin1String("party")) {
                // Each word is size:weight. The weights need not add up to 100, as makeScript
                // draws against their sum.
                for (const QString &sw : w.mid(1))
                    party.emplace_back(sw.section(QLatin1Char(':'), 0, 0).toInt(), sw.section(QLatin1Char(':'), 1).toInt());
            } else if (k == QLatin1String("booked")) booked = d(1);
            else if (k == QLatin1String("list")) list = d(1);
            else if (k == QLatin1String("list_assign")) listAssign = n(1);
            else if (k == QLatin1String("no_show")) noShow = d(1);
            else if (k == QLatin1String("late")) { late = d(1); lateFrom = n(2); lateTo = n(3); }
            else if (k == QLatin1String("cancel")) cancel = d(1);
            else if (k == QLatin1String("edit")) edit = d(1);
            else if (k == QLatin1String("move")) move = d(1);
            else if (k == QLatin1String("join")) join = d(1);
            else if (k == QLatin1String("stay")) { stayFrom = n(1); stayTo = n(2); }
            else if (k == QLatin1String("phone")) phone = n(1);
            else if (k == QLatin1String("workstations")) workstations = n(1);
            else if (k == QLatin1String("handover")) handover = n(1);
            else if (k == QLatin1String("sqlite_journal")) journal = w.value(1);
            else if (k == QLatin1String("play")) { playFrom = minutesOf(w.value(1)) * 60; playMinutes = n(2); }
            else if (k == QLatin1String("speed")) speed = d(1);
        }
        // Without tables, covers and party sizes there is nothing to draw from. makeScript relies
        // on this, since it takes the first element of covers and party unchecked.
        return !tables.empty() && !covers.empty() && !party.empty();
    }
};

// One scripted step: at a second of the night, a workstation (or the POS, ws -1) does something
// to a party, named as the host knows it.
struct Event {
    int at = 0;
    int ws = -1;
    QString kind;
    // By kind: walkin has name, size, time; seat has name, party id, size; assign, move, change
    // and join have name, size; edit has name, new name, new size, time; cancel has the name; pay
    // and leave have the party id; phone has name and days ahead; handover has nothing.
    QStringList args;
};

struct Party {
    // arrive and bookTime are seconds since midnight and stay is a length in seconds, although the
    // scenario gives stays in minutes.
    int id = 0, size = 2, arrive = 0, bookTime = 0, stay = 0;
    bool booked = false, list = false, noShow = false, late = false, cancel = false, edit = false, move = false,
         join = false;
    // An index into Scenario::tables, or -1 for walk-ins and for bookings still on the list.
    int table = -1;   // a table booked ahead
    QString name;
};

// The night's script: the bookings that exist before it starts (written by setup) and the
// events, in time order.
struct Script {
    std::vector<Party> parties;
    std::vector<Event> events;
};

// The referee and every workstation build the script for themselves, so the same scenario, window
// and seed must give the same events everywhere. All draws come from one generator in a fixed
// order: adding, dropping or moving one changes everything after it.
Script makeScript(const Scenario &s, quint32 seed)
{
    QRandomGenerator rng(seed);
    const auto chance = [&](double p) { return rng.generateDouble() < p; };
    // Both ends are included. If b lies below a, the bound is held at 1 and the result is a.
    const auto between = [&](int a, int b) { return a + static_cast<int>(rng.bounded(static_cast<quint32>(std::max(1, b - a + 1)))); };
    const auto ws = [&] { return static_cast<int>(rng.bounded(static_cast<quint32>(s.workstations))); };
    int weights = 0;
    for (const auto &[size, w] : s.party)
        weights += w;
    Script out;
    std::vector<bool> taken(s.tables.size(), false);
    int id = 0;
    for (const auto &[slot, guests] : s.covers) {
        // Parties are drawn until the slot's guests are used up. The last one may overshoot: with
        // 1 guest left, a party of 4 still comes whole.
        for (int left = guests; left > 0;) {
            int r = static_cast<int>(rng.bounded(static_cast<quint32>(weights))), size = s.party.front().first;
            // A draw by weight: each weight not reached is taken off r. With 2:50, 4:30 and 6:20
            // and r = 65, the first leaves 15, which is below 30, so the size is 4.
            for (const auto &[sz, w] : s.party) {
                if (r < w) { size = sz; break; }
                r -= w;
            }
            Party p;
            p.id = ++id;
            p.size = size;
            p.arrive = slot + between(0, 29 * 60);
            // Booked times fall on the quarter hour at or before the arrival: 18:22 becomes 18:15.
            p.bookTime = p.arrive / 900 * 900;
            p.stay = between(s.stayFrom, s.stayTo) * 60;
            p.name = QStringLiteral("P%1").arg(p.id, 3, 10, QLatin1Char('0'));
            p.booked = chance(s.booked);
            if (p.booked) {
                p.list = chance(s.list);
                if (!p.list) {
                    // The smallest free table that seats them, booked for the whole period.
                    int best = -1;
                    // The strict comparison keeps the first of equally small tables. A table once
                    // taken is never given back, so each carries at most one booking made ahead,
                    // and a party that finds none goes to the list.
                    for (size_t t = 0; t < s.tables.size(); ++t)
                        if (!taken[t] && s.tables[t].seats >= size && (best < 0 || s.tables[t].seats < s.tables[static_cast<size_t>(best)].seats))
                            best = static_cast<int>(t);
                    if (best < 0)
                        p.list = true;
                    else {
                        taken[static_cast<size_t>(best)] = true;
                        p.table = best;
                    }
                }
                p.noShow = chance(s.noShow);
                // A no-show already ends in a cancel event of its own, so the two are kept apart
                // and a party is not cancelled twice.
                p.cancel = !p.noShow && chance(s.cancel);
                p.late = chance(s.late);
                p.edit = chance(s.edit);
                p.move = chance(s.move);
                p.join = chance(s.join);
                // A late party's arrival is counted from its booked time and replaces the one
                // drawn above; with 10 to 30 minutes, a 19:00 booking arrives between 19:10 and
                // 19:30.
                if (p.late)
                    p.arrive = p.bookTime + between(s.lateFrom, s.lateTo) * 60;
            }
            left -= size;
            out.parties.push_back(p);
        }
    }
    auto &ev = out.events;
    for (Party &p : out.parties) {
        // The name later events must use. It differs from the party's own name once an edit has
        // been scripted.
        QString name = p.name;
        const QString sz = QString::number(p.size);
        if (!p.booked) {
            ev.push_back({p.arrive, ws(), QStringLiteral("walkin"), {name, sz, hhmm(p.arrive)}});
            // The POS seats a walk-in one minute of the night after the host has booked it, which
            // at 10x leaves 6 real seconds for the booking to be written.
            ev.push_back({p.arrive + 60, -1, QStringLiteral("seat"), {name, QString::number(p.id), sz}});
        } else {
            if (p.list)
                ev.push_back({p.bookTime - s.listAssign * 60, ws(), QStringLiteral("assign"), {name, sz}});
            // The earliest moment a host touches the booking, 50 minutes ahead. After an edit it
            // moves to a minute past the edit, so that a cancel or move looks for the new name
            // only once it should exist. The latest edit is 5 minutes ahead, which still leaves
            // room before the ranges below end.
            int firstTouch = p.bookTime - 50 * 60;
            if (p.edit) {
                const int at = between(firstTouch, p.bookTime - 5 * 60);
                ev.push_back({at, ws(), QStringLiteral("edit"), {name, name + QStringLiteral("改"), QString::number(std::max(1, p.size + (rng.bounded(2) ? 1 : -1))), hhmm(p.bookTime)}});
                name += QStringLiteral("改");
                firstTouch = at + 60;
            }
            if (p.cancel) {
                ev.push_back({between(firstTouch, p.bookTime - 2 * 60), ws(), QStringLiteral("cancel"), {name}});
                // A cancelled party never arrives, so it gets no seat, pay or leave event; the
                // no-show below stops the same way.
                continue;
            }
            if (p.move)
                ev.push_back({between(firstTouch, p.bookTime - 60), ws(), rng.bounded(2) ? QStringLiteral("move") : QStringLiteral("change"), {name, sz}});
            if (p.noShow) {
                ev.push_back({p.bookTime + 20 * 60, ws(), QStringLiteral("cancel"), {name}});
                continue;
            }
            ev.push_back({p.arrive, -1, QStringLiteral("seat"), {name, QString::number(p.id), sz}});
            if (p.join)
                ev.push_back({p.arrive + 90, ws(), QStringLiteral("join"), {name, sz}});
        }
        // Walk-ins and booked parties both come here: the bill is paid five minutes before the
        // table is cleared. The party's id, not its name, links these steps to the check opened
        // when it was seated.
        ev.push_back({p.arrive + p.stay - 5 * 60, -1, QStringLiteral("pay"), {QString::number(p.id)}});
        ev.push_back({p.arrive + p.stay, -1, QStringLiteral("leave"), {QString::number(p.id)}});
    }
    // The phone rings for later nights all service long; the list takes those calls.
    const int first = s.covers.front().first, last = s.covers.back().first + 1800;
    // Takes in the whole last half hour, since last lies 1800 s past its start. The covers must be
    // listed in time order, because only the first and last entries are read.
    for (int slot = first; slot < last; slot += 1800)
        for (int i = 0; i < s.phone; ++i)
            ev.push_back({slot + between(0, 1799), ws(), QStringLiteral("phone"), {QStringLiteral("電話%1-%2").arg(slot / 1800).arg(i), QString::number(between(1, 14))}});
    // Workstation 0 hands over one minute into the played window and then every ten minutes of the
    // night. These times hang on playFrom, so a worker has to set that before it builds the
    // script.
    for (int h = 0; h < s.handover; ++h)
        ev.push_back({s.playFrom + 60 + h * 600, 0, QStringLiteral("handover"), {}});
    // Stable, so that events of the same second keep the order they were made in, in every
    // process.
    std::stable_sort(ev.begin(), ev.end(), [](const Event &a, const Event &b) { return a.at < b.at; });
    return out;
}

// ---- what a board shows ------------------------------------------------------------------------

// A table's line on a board: what a host reads off it.
QString lineOf(const data::FlexGrid &g, int r)
{
    using F = board::FmRV;
    return g.TextMatrix(r, F::ColName) + QLatin1Char('|') + g.TextMatrix(r, F::ColStatus) + QLatin1Char('|')
           + g.TextMatrix(r, F::ColGuests) + QLatin1Char('|') + g.TextMatrix(r, F::ColBookTime) + QLatin1Char('|')
           + g.TextMatrix(r, F::ColBookNo);
}
// Area and number, as in 2-4, because table numbers start again in each area. The log's fields are
// separated by spaces, and the key contains none.
QString keyOf(const data::FlexGrid &g, int r)
{
    return g.TextMatrix(r, board::FmRV::ColAreaNo) + QLatin1Char('-') + g.TextMatrix(r, board::FmRV::ColTblNo);
}
// Takes what the board holds now, without reading the database; row 0 of each grid is its heading.
QHash<QString, QString> boardLines(board::FmRV &f)
{
    QHash<QString, QString> out;
    for (int i = 0; i < board::FmRV::kAreaGrids; ++i) {
        const auto &g = f.fgListTbl(i);
        for (int r = 1; r < g.Rows(); ++r)
            out.insert(keyOf(g, r), lineOf(g, r));
    }
    return out;
}

// ---- one workstation ----------------------------------------------------------------------------

class Workstation final : public QObject {
public:
    Workstation(board::FmRV &form, const Scenario &s, int me, FILE *log) : m_form(form), m_s(s), m_me(me), m_log(log)
    {
        for (int i = 0; i < board::FmRV::kAreaGrids; ++i) {
            auto &g = form.fgListTbl(i);
            // A scrolling view paints on its viewport, so the filter has to sit there and not on
            // the grid to meet the paint events.
            g.viewport()->installEventFilter(this);
            // A change counts as shown once the board holds it, whether or not its row is
            // scrolled into view: the lines are read when the grid's writing is over (the event
            // loop's next turn), even where no paint follows.
            QAbstractItemModel *m = g.model();
            const auto held = [this] { scanSoon(); };
            connect(m, &QAbstractItemModel::dataChanged, this, held);
            connect(m, &QAbstractItemModel::rowsInserted, this, held);
            connect(m, &QAbstractItemModel::rowsRemoved, this, held);
            connect(m, &QAbstractItemModel::modelReset, this, held);
        }
    }

    // Runs one scripted event.
    void run(const Event &e)
    {
        auto &dialogs = test::FakeDialogs::instance();
        // Handed to the fakes, which run it when the host's answer falls due, so that the latency
        // leaves out what the command did before asking. It stays 0 if nothing was asked, and the
        // log then uses the start.
        const auto stamp = [this] { m_confirm = nowUs(); };
        m_confirm = 0;
        const qint64 start = nowUs();
        // Taken before anything is clicked: only tables whose line differs afterwards count as
        // changed by the command.
        const QHash<QString, QString> before = boardLines(m_form);
        QStringList names{e.args.value(0)};
        QSet<QString> touched;
        QString outcome = QStringLiteral("ok");
        Cell c{}, d{};
        const QString &k = e.kind;
        const int size = e.args.value(1).toInt();
        if (k == QLatin1String("walkin")) {
            if (!free(size, c)) { outcome = QStringLiteral("full"); }
            else {
                // A selection left from an earlier command in any of the grids is dropped, so that
                // only the chosen table is selected for the booking.
                clearSelection();
                m_form.fgListTbl(c.g).setSelectedRow(c.row, true);
                touched << key(c);
                booking::SeatValues v;
                v.pvCustName = e.args.value(0);
                v.pvBookTime = e.args.value(2).remove(QLatin1Char(':'));
                v.pvBookCust = e.args.value(1);
                // The dialog's answer is queued first because the click below opens the dialog and
                // returns only when the command is over.
                test::FakeSeat::instance().confirmAfter(stamp, v);
                m_form.cmdBook_Click();
            }
        } else if (k == QLatin1String("assign")) {
            // List bookings are on no table, so the number comes from the database and not from
            // the board. No row, for instance because the party was cancelled or renamed
            // meanwhile, ends the step as skipped.
            const QString no = data::gCN().Open(QStringLiteral("Select BookNo From TblBook Where CustName = '") + e.args.value(0)
                                                + QStringLiteral("' And TblName = '' And BookTerm = '") + m_s.term + QLatin1Char('\'')).value(0);
            if (no.isEmpty()) { outcome = QStringLiteral("skipped"); }
            else if (!free(size, c)) { outcome = QStringLiteral("full"); }
            else {
                click(c);
                touched << key(c);
                test::FakePickers::instance().pickSelect(no);
                stamp();   // the pick is the host's confirm
                m_form.cmdAsignTbl_Click();
            }
        } else if (k == QLatin1String("cancel") || k == QLatin1String("edit")) {
            // The host acts on what this board shows: a party that is not on it is skipped, even
            // if the database has it.
            if (!find(e.args.value(0), c)) { outcome = QStringLiteral("skipped"); }
            else {
                click(c);
                touched << key(c);
                if (k == QLatin1String("cancel")) {
                    dialogs.duringNextQuestion(stamp);
                    dialogs.answer(-1);
                    m_form.cmdCancelBook_Click();
                } else {
                    // The rows change from the old name to the new one, so both are needed to find
                    // the tables this edit touched.
                    names << e.args.value(1);
                    booking::SeatValues v;
                    v.pvCustName = e.args.value(1);
                    v.pvBookCust = e.args.value(2);
                    v.pvBookTime = e.args.value(3).remove(QLatin1Char(':'));
                    test::FakeSeat::instance().confirmAfter(stamp, v);
                    m_form.cmdUpdate_Click();
                }
            }
        } else if (k == QLatin1String("move") || k == QLatin1String("change") || k == QLatin1String("join")) {
            if (!find(e.args.value(0), c)) { outcome = QStringLiteral("skipped"); }
            else if (!free(k == QLatin1String("join") ? 1 : size, d)) { outcome = QStringLiteral("full"); }
            else {
                touched << key(c) << key(d);
                dialogs.duringNextQuestion(stamp);
                dialogs.answer(-1);
                if (k == QLatin1String("move")) {
                    // A move drags the party's row onto the free table. The join below goes the
                    // other way and drags the free table onto the party's, which is why any free
                    // table will do there and the size asked for is 1.
                    m_form.fgListTbl_OLEDragDrop(d.g, &m_form.fgListTbl(c.g), c.row, d.row);
                } else if (k == QLatin1String("join")) {
                    m_form.fgListTbl_OLEDragDrop(c.g, &m_form.fgListTbl(d.g), d.row, c.row);
                } else {
                    click(c);
                    test::FakeChangeTbl::instance().ok({m_form.fgListTbl(d.g).TextMatrix(d.row, board::FmRV::ColTblName)});
                    test::FakeChangeTbl::instance().cancel();
                    m_form.cmdChangeTbl_Click();
                }
            }
        } else if (k == QLatin1String("phone")) {
            // A booking for a later night on the list, as its "新增" writes it.
            booking::TblBookRecord rec;
            // Counted from the scenario's date and not from today's, so a replay writes the same
            // dates whenever it is run.
            rec.OPDate = QDate::fromString(m_s.date, QStringLiteral("yyyy/MM/dd")).addDays(e.args.value(1).toInt()).toString(QStringLiteral("yyyy/MM/dd"));
            rec.BookTerm = m_s.term;
            rec.CustName = e.args.value(0);
            rec.BookTime = QStringLiteral("19:00");
            rec.BookCust = QStringLiteral("4");
            rec.CustTotal = QStringLiteral("0");
            rec.Status = QStringLiteral("預定");
            rec.AreaNo = QStringLiteral("0");
            rec.TblNo = QStringLiteral("0");
            long long number = 0;
            // No form is involved in this step, so the moment is stamped by hand; taking the
            // number then counts as part of the command.
            stamp();
            try {
                if (data::getXXNo(QStringLiteral("RV"), QString(rec.OPDate).remove(QLatin1Char('/')), number, rec.BookNo))
                    booking::ADD_TblBook(rec, data::gCN());
            } catch (const std::exception &x) {
                outcome = QStringLiteral("failed");
                m_failText = QString::fromUtf8(x.what()).left(120);
            }
        } else if (k == QLatin1String("handover")) {
            dialogs.duringNextQuestion(stamp);
            dialogs.answer(-1);
            m_form.cmdToPOS01_Click();
        }
        m_form.Timer1().start();   // a command leaves the board timer as it found it: running
        QCoreApplication::processEvents();   // the repaint the command asked for
        const qint64 end = nowUs();

        // Skipped and full ran no command, and a failed phone booking already has its text, so
        // only the rest are judged by the messages shown.
        if (outcome == QLatin1String("ok"))
            classify(outcome);
        const QHash<QString, QString> after = boardLines(m_form);
        // Adds every table that showed one of the names before or after, such as the other tables
        // of the same booking. Comparing up to the bar keeps P012 from matching the renamed P012改.
        for (auto it = after.cbegin(); it != after.cend(); ++it)
            for (const QString &n : names)
                if (!n.isEmpty() && (it.value().startsWith(n + QLatin1Char('|')) || before.value(it.key()).startsWith(n + QLatin1Char('|'))))
                    touched << it.key();
        ++m_serial;
        // The fields are board, serial, kind, start, confirm, end, outcome and text. The referee
        // splits at spaces, so those in the text, and its line breaks, become underscores.
        std::fprintf(m_log, "CMD %d %d %s %lld %lld %lld %s %s\n", m_me, m_serial, qPrintable(k), static_cast<long long>(start),
                     static_cast<long long>(m_confirm ? m_confirm : start), static_cast<long long>(end), qPrintable(outcome),
                     qPrintable(QString(m_failText).replace(QLatin1Char(' '), QLatin1Char('_')).replace(QLatin1Char('\n'), QLatin1Char('_'))));
        // What the other boards must come to show, taken from this board after its repaint. Tables
        // whose line did not change are left out, so a command without a visible effect is not
        // measured.
        if (outcome == QLatin1String("ok"))
            for (const QString &t : touched)
                if (after.value(t) != before.value(t))
                    std::fprintf(m_log, "EXPECT %d %d %s %s\n", m_me, m_serial, qPrintable(t), qPrintable(after.value(t)));
        m_failText.clear();
        // An answer the command did not use must not be left for the next one to pick up.
        resetFakes();
    }

    // Sets the starting point: later scans log only lines that differ from it, so the board's
    // first filling is not reported as news.
    void snapshotNow() { m_lines = boardLines(m_form); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            // The grid is about to draw what the host will see: the moment each line shows.
            for (int i = 0; i < board::FmRV::kAreaGrids; ++i)
                if (m_form.fgListTbl(i).viewport() == watched)
                    scan(i);
        }
        // The event is only watched; returning true would swallow the paint and leave the grid
        // undrawn.
        return false;
    }

private:
    void scan(int i)
    {
        const auto &g = m_form.fgListTbl(i);
        // One time for the whole grid, read before the comparing and logging so that their cost
        // does not enter the figure.
        const qint64 t = nowUs();
        for (int r = 1; r < g.Rows(); ++r) {
            const QString key = keyOf(g, r), line = lineOf(g, r);
            // Paint events and model changes both lead here and share m_lines, so a new line is
            // logged once, by whichever comes first.
            auto it = m_lines.find(key);
            if (it == m_lines.end() || it.value() != line) {
                m_lines.insert(key, line);
                std::fprintf(m_log, "SEEN %d %lld %s %s\n", m_me, static_cast<long long>(t), qPrintable(key),
                             qPrintable(line));
            }
        }
    }
    void scanSoon()
    {
        // One refresh sends many model signals. The first plans a single scan for the event loop's
        // next turn and the rest are ignored; the flag is cleared before scanning, so that later
        // changes can plan another.
        if (m_scanPlanned)
            return;
        m_scanPlanned = true;
        QTimer::singleShot(0, this, [this] {
            m_scanPlanned = false;
            for (int i = 0; i < board::FmRV::kAreaGrids; ++i)
                scan(i);
        });
    }
    bool m_scanPlanned = false;
    // A position on the board, not a table: it is good only while the grid keeps its rows as they
    // are.
    struct Cell { int g = 0, row = 0; };
    QString key(const Cell &c) const { return keyOf(m_form.fgListTbl(c.g), c.row); }
    void clearSelection()
    {
        for (int g = 0; g < board::FmRV::kAreaGrids; ++g)
            m_form.fgListTbl(g).clearSelection();
    }
    void click(const Cell &c)
    {
        m_form.fgListTbl(c.g).setRow(c.row);
        m_form.fgListTbl_Click(c.g);
    }
    // A free table seating size, as the host picks it off the board: among the smallest that fit.
    bool free(int size, Cell &out)
    {
        // A row without a BookNo counts as free. The choice is random among tables up to 2 seats
        // larger than the smallest that fits: a party of 3 facing tables of 4, 4, 6 and 8 gets one
        // of the first three.
        std::vector<std::pair<int, Cell>> all;
        for (int g = 0; g < board::FmRV::kAreaGrids; ++g) {
            const auto &grid = m_form.fgListTbl(g);
            for (int r = 1; r < grid.Rows(); ++r)
                if (grid.TextMatrix(r, board::FmRV::ColBookNo).isEmpty())
                    all.push_back({grid.TextMatrix(r, board::FmRV::ColSeats).toInt(), {g, r}});
        }
        std::vector<Cell> fit;
        int best = 1 << 30;
        for (const auto &[seats, c] : all)
            if (seats >= size)
                best = std::min(best, seats);
        for (const auto &[seats, c] : all)
            if (seats >= size && seats <= best + 2)
                fit.push_back(c);
        // Nothing seats the party; out is left untouched and the caller reports full.
        if (fit.empty())
            return false;
        out = fit.at(m_rng.bounded(static_cast<quint32>(fit.size())));
        return true;
    }
    bool find(const QString &name, Cell &out)
    {
        // Gives the first match in grid order; for a party on several tables that is one of them,
        // and the commands start from that row.
        for (int g = 0; g < board::FmRV::kAreaGrids; ++g) {
            const auto &grid = m_form.fgListTbl(g);
            for (int r = 1; r < grid.Rows(); ++r)
                if (grid.TextMatrix(r, board::FmRV::ColName) == name) {
                    out = {g, r};
                    return true;
                }
        }
        return false;
    }
    // How the command ended, from what the host was shown: an error box or the busy message is
    // a failed command; a message a refusal (the table was taken meanwhile ...). A notice in a
    // confirmation box is how a command reports what it did.
    void classify(QString &outcome)
    {
        // An error or busy message settles the outcome at once, while after a refusal the search
        // goes on, so a later failure in the same command still wins. Taking the prompts also
        // removes them from the fake.
        for (const auto &p : test::FakeDialogs::instance().takePrompts()) {
            const QString text = p.text.section(QLatin1Char('\n'), 0, 1).simplified().left(80);
            if (p.form == QLatin1String("SysMsgBox") || p.text == data::BusyMessage()) {
                outcome = QStringLiteral("failed");
                m_failText = text;
                return;
            }
            if (p.form == QLatin1String("frmMsg")) {
                outcome = QStringLiteral("refused");
                m_failText = text;
            }
        }
    }
    void resetFakes()
    {
        test::FakeDialogs::instance().reset();
        test::FakeSeat::instance().reset();
        test::FakeChangeTbl::instance().reset();
        test::FakePickers::instance().reset();
    }

    board::FmRV &m_form;
    const Scenario &m_s;
    int m_me;
    FILE *m_log;
    int m_serial = 0;
    qint64 m_confirm = 0;
    QString m_failText;
    QHash<QString, QString> m_lines;
    // Seeded from the clock, unlike the script: the events are the same in every run, but which
    // free table a host picks is not.
    QRandomGenerator m_rng{static_cast<quint32>(QDateTime::currentMSecsSinceEpoch())};
};

struct Timing {
    qint64 t0Ms = 0;   // the real moment the played window starts
    int night0 = 0;    // its second of the night
    double speed = 10;
    // With a start at 18:00 and 10x, 18:10 falls 600 / 10 = 60 real seconds after t0Ms. Going by
    // the shared wall clock, the processes keep step without talking to each other.
    qint64 realMs(int nightSecond) const { return t0Ms + static_cast<qint64>((nightSecond - night0) * 1000.0 / speed); }
    // The reverse of realMs. Before t0Ms it gives a time earlier than night0.
    int nightNow() const { return night0 + static_cast<int>((QDateTime::currentMSecsSinceEpoch() - t0Ms) * speed / 1000.0); }
};

int runWorkstation(const QStringList &args)
{
    // Takes the word after the name, so each option asked for here has to be passed; runNight
    // passes them all.
    const auto arg = [&](const char *name) { return args.value(args.indexOf(QLatin1String(name)) + 1); };
    const int me = arg("--worker").toInt();
    Scenario s;
    if (!s.read(arg("--scenario")))
        return 2;
    // The file is read again here, so the window chosen on the referee's command line is put over
    // it, as seconds and not HH:MM. This must come before makeScript, which places the hand-overs
    // by playFrom.
    s.playFrom = arg("--from").toInt();
    s.playMinutes = arg("--minutes").toInt();
    Timing tm{arg("--t0").toLongLong(), s.playFrom, arg("--speed").toDouble()};
    const int idleSeconds = arg("--idle-seconds").toInt();
    const Script script = makeScript(s, arg("--seed").toUInt());
    QTemporaryDir dir;
    // Each process writes its error file and log into a directory of its own, which is removed
    // when it ends.
    app::G().gsErrFile = dir.filePath(QStringLiteral("RV.ERR"));
    app::G().gsLogFile = dir.filePath(QStringLiteral("RV.LOG"));
    app::G().gsUserID = QStringLiteral("W%1").arg(me);
    app::G().gsLoginWS = QStringLiteral("WS%1").arg(me);
    app::G().gsOPDate = s.date;
    const QDate day = QDate::fromString(s.date, QStringLiteral("yyyy/MM/dd"));
    const auto setClock = [&] { platform::Clock::set(QDateTime(day, QTime(0, 0).addSecs(std::max(0, tm.nightNow())))); };
    // The board is loaded with its clock at the start of the window; the timer below moves it only
    // once an event loop runs.
    platform::Clock::set(QDateTime(day, QTime(0, 0).addSecs(s.playFrom)));
    const QString cs = arg("--cs");
    if (!data::ConnectADO(cs, data::gCN()))
        return 3;
    data::SetDBType(&data::gCN(), cs);
    FILE *log = stdout;
    board::FmRV form;
    test::FakeDatePickers::instance().choosePeriod(s.date, s.term, s.termName, false);
    if (!form.Form_Load())
        return 4;
    form.setWindowState(Qt::WindowNoState);
    form.show();
    // All the boards get the same size, so that their painting costs can be compared.
    form.setGeometry(0, 0, 1024, 768);
    QCoreApplication::processEvents();
    Workstation w(form, s, me, log);
    w.snapshotNow();

    QTimer clock;
    QObject::connect(&clock, &QTimer::timeout, setClock);
    // Five steps a real second: at 10x the board's clock moves on 2 seconds of the night each
    // time.
    clock.start(200);
    double cpu0 = 0, rss0 = 0;
    // The first figures are taken when the window opens, so cpu0 holds the cost of starting and
    // loading, and the night itself is the difference from cpu1.
    QTimer::singleShot(std::max<qint64>(0, tm.t0Ms - QDateTime::currentMSecsSinceEpoch()), [&] {
        cpu0 = cpuSeconds();
        rss0 = rssMb();
    });
    const int end = s.playFrom + s.playMinutes * 60;
    // Each process picks out its own events by number. An event whose time has already passed gets
    // a delay of 0 and runs as soon as the loop starts.
    for (const Event &e : script.events)
        if (e.ws == me && e.at >= s.playFrom && e.at < end)
            QTimer::singleShot(std::max<qint64>(0, tm.realMs(e.at) - QDateTime::currentMSecsSinceEpoch()), &w, [&w, e] { w.run(e); });
    QEventLoop night;
    // The night ends; the board stays on while everything settles (3 s), then is compared with
    // a fresh read of the database.
    QTimer::singleShot(std::max<qint64>(0, tm.realMs(end) + 3000 - QDateTime::currentMSecsSinceEpoch()), &night, &QEventLoop::quit);
    night.exec();
    // Read before the comparison below, so that its extra refresh is not charged to the night.
    const double cpu1 = cpuSeconds(), rss1 = rssMb();
    // The lines must be copied before QryData replaces them with what the database holds; a
    // difference means that the board had missed a change.
    const QHash<QString, QString> shown = boardLines(form);
    form.QryData();
    QCoreApplication::processEvents();
    const QHash<QString, QString> fresh = boardLines(form);
    int stale = 0;
    for (auto it = fresh.cbegin(); it != fresh.cend(); ++it)
        if (shown.value(it.key()) != it.value()) {
            ++stale;
            std::fprintf(log, "STALEROW %d %s %s -> %s\n", me, qPrintable(it.key()), qPrintable(shown.value(it.key())), qPrintable(it.value()));
        }
    // The referee compares these between boards, which after a fresh read should all agree.
    for (auto it = fresh.cbegin(); it != fresh.cend(); ++it)
        std::fprintf(log, "FINAL %d %s %s\n", me, qPrintable(it.key()), qPrintable(it.value()));
    // The idle board: its own timers, nothing happening (the night's clock stands still, so no
    // booking turns overdue meanwhile).
    clock.stop();
    const double idle0 = cpuSeconds();
    QTimer::singleShot(idleSeconds * 1000, &night, &QEventLoop::quit);
    night.exec();
    // Scaled to a minute: 0.05 CPU seconds over 10 s of waiting give 300 ms a minute.
    const double idleMsMin = (cpuSeconds() - idle0) * 1000.0 * 60.0 / idleSeconds;
    // The fields are board, CPU at start and end, memory at start and end, idle CPU, stale rows
    // and whether the board polls. The referee reads them by position.
    std::fprintf(log, "BOARD %d %.2f %.2f %.1f %.1f %.1f %d %d\n", me, cpu0, cpu1, rss0, rss1, idleMsMin, stale,
                 form.changeWatch().pollingForChanges() ? 1 : 0);
    std::fflush(log);
    data::gCN().close();
    return 0;
}

// ---- the POS and the referee --------------------------------------------------------------------

void setUp(data::Connection &cn, const Scenario &s, const Script &script)
{
    // One transaction for the whole room and its bookings, so a failure part way leaves none of it
    // behind.
    data::Transaction tx(cn);
    cn.Execute(QStringLiteral("Delete From xxCODE Where CodeType = 'RVTerm'"));
    cn.Execute(QStringLiteral("Insert Into xxCODE (CodeType, Code, Dscp) Values ('RVTerm', '1', '午餐')"));
    cn.Execute(QStringLiteral("Insert Into xxCODE (CodeType, Code, Dscp) Values ('RVTerm', '%1', '%2')").arg(s.term, s.termName));
    QSet<int> areas;
    for (const Table &t : s.tables) {
        // The area is written when its first table comes up, because the scenario keeps the area's
        // name only on its tables.
        if (!areas.contains(t.area)) {
            areas.insert(t.area);
            cn.Execute(QStringLiteral("Insert Into TblArea (AreaNo, AreaName) Values (%1, '%2')").arg(t.area).arg(t.areaName));
        }
        cn.Execute(QStringLiteral("Insert Into TblInfo (AreaNo, TblNo, TblName, TblSeat, Remark, SeqCount) "
                                  "Values (%1, %2, '%3', %4, '', 0)").arg(t.area).arg(t.no).arg(t.name).arg(t.seats));
    }
    // The bookings taken by phone before the night, on their tables or on the list.
    const QString day = s.date;
    for (const Party &p : script.parties) {
        // Walk-ins are not known before the night; their rows come from their own events.
        if (!p.booked)
            continue;
        booking::TblBookRecord r;
        r.OPDate = day;
        r.BookNo = QStringLiteral("%1-%2").arg(QString(day).remove(QLatin1Char('/'))).arg(p.id, 4, 10, QLatin1Char('0'));
        r.BookTerm = s.term;
        r.BookTime = hhmm(p.bookTime);
        r.CustName = p.name;
        r.BookCust = QString::number(p.size);
        r.CustTotal = QStringLiteral("0");
        r.Status = QStringLiteral("1");
        r.UserID = QStringLiteral("PHONE");
        // A booking without a table gets area and table 0 and no TblName. The assign step later
        // finds it by that empty name.
        if (p.table >= 0) {
            const Table &t = s.tables[static_cast<size_t>(p.table)];
            r.AreaNo = QString::number(t.area);
            r.TblNo = QString::number(t.no);
            r.TblName = t.name;
            r.AreaName = t.areaName;
        } else {
            r.AreaNo = QStringLiteral("0");
            r.TblNo = QStringLiteral("0");
        }
        booking::ADD_TblBook(r, cn);
    }
    tx.commit();
}

// What happened before the played window, written as it would stand: the arrived parties seated
// (walk-ins on the smallest free table), the departed gone, cancellations done, lists assigned.
void playBefore(data::Connection &cn, const Scenario &s, const Script &script, std::function<void(const Event &)> pos)
{
    for (const Event &e : script.events) {
        // The events are in time order, so the first one inside the window ends the work.
        if (e.at >= s.playFrom)
            break;
        // Works on the rows directly, without a board. Moves, changes, joins, phone calls and
        // hand-overs from before the window are not replayed.
        const QString &k = e.kind;
        const QString where = QStringLiteral(" Where CustName = '%1' And BookTerm = '%2' And Status <> ''").arg(e.args.value(0), s.term);
        if (k == QLatin1String("cancel"))
            cn.Execute(QStringLiteral("Update TblBook Set Status = ''") + where);
        else if (k == QLatin1String("edit"))
            cn.Execute(QStringLiteral("Update TblBook Set CustName = '%1', BookCust = '%2'").arg(e.args.value(1), e.args.value(2)) + where);
        else if (k == QLatin1String("walkin") || k == QLatin1String("assign")) {
            // The smallest table no row holds.
            QSet<QString> held;
            // Read afresh for each event, since the one before it may have taken or freed a table.
            // The condition matches the one check() uses for a table that is held.
            auto rs = cn.Open(QStringLiteral("Select AreaNo, TblNo From TblBook Where BookTerm = '%1' And Status <> '' And Status <> '6' And TblName <> ''").arg(s.term));
            for (; !rs.eof(); rs.moveNext())
                held << rs.value(0) + QLatin1Char('-') + rs.value(1);
            const Table *best = nullptr;
            for (const Table &t : s.tables)
                if (!held.contains(QStringLiteral("%1-%2").arg(t.area).arg(t.no)) && t.seats >= e.args.value(1).toInt()
                    && (!best || t.seats < best->seats))
                    best = &t;
            // With no table large enough the step is dropped: the walk-in gets no row, or the
            // booking stays on the list.
            if (!best)
                continue;
            if (k == QLatin1String("assign")) {
                cn.Execute(QStringLiteral("Update TblBook Set AreaNo = %1, TblNo = %2, TblName = '%3', AreaName = '%4'")
                               .arg(best->area).arg(best->no).arg(best->name, best->areaName) + where);
            } else {
                booking::TblBookRecord r;
                r.OPDate = s.date;
                r.BookNo = QStringLiteral("W-") + e.args.value(0);
                r.BookTerm = s.term;
                r.BookTime = e.args.value(2);
                r.CustName = e.args.value(0);
                r.BookCust = e.args.value(1);
                r.CustTotal = QStringLiteral("0");
                r.Status = QStringLiteral("1");
                r.AreaNo = QString::number(best->area);
                r.TblNo = QString::number(best->no);
                r.TblName = best->name;
                r.AreaName = best->areaName;
                booking::ADD_TblBook(r, cn);
            }
        } else if (e.ws < 0)
            pos(e);
    }
}

// The POS: seats a party (its check opened), takes the bill, clears the table.
void posStep(data::Connection &cn, const Scenario &s, const Event &e)
{
    // The check is named after the party's id, which a seat event carries second and the others
    // first: party 12 has C12 from its seating to its leaving.
    const QString check = QStringLiteral("C%1").arg(e.args.value(e.kind == QLatin1String("seat") ? 1 : 0));
    if (e.kind == QLatin1String("seat")) {
        // The rows and the check they point to are committed together, so that no board reads a
        // seated party whose check does not exist yet.
        data::Transaction tx(cn);
        // Finds the party by name and only in Status 1 or 4, so a cancelled party or one already
        // seated is left as it is.
        cn.Execute(QStringLiteral("Update TblBook Set Status = '2', CheckNo = '%1', CustTotal = '%2', SeatTime = '%3' "
                                  "Where CustName = '%4' And BookTerm = '%5' And Status In ('1', '4')")
                       .arg(check, e.args.value(2), hhmm(e.at), e.args.value(0), s.term));
        cn.Execute(QStringLiteral("Insert Into OrderH (OrderPID, OPDate, OrderDate, BillTime) Values ('%1', NULL, NULL, NULL)").arg(check));
        tx.commit();
    } else if (e.kind == QLatin1String("pay")) {
        cn.Execute(QStringLiteral("Update OrderH Set BillTime = %1 Where OrderPID = '%2'").arg(cn.dialect().nowSQL, check));
    } else if (e.kind == QLatin1String("leave")) {
        // Goes by the check and not by a table, so a party spread over several tables leaves all
        // the rows that carry it at once.
        cn.Execute(QStringLiteral("Update TblBook Set Status = '' Where CheckNo = '%1' And BookTerm = '%2'").arg(check, s.term));
    }
}

// The positions are the keys of the violation maps: check() fills 0 and 1, and runNight adds 2
// from the workstations' logs.
const char *const kViolations[] = {"table held twice", "booking half-written", "board disagrees once quiet"};

QMap<int, QSet<QString>> check(data::Connection &cn, const Scenario &s)
{
    // Sets of texts, so a violation that is still there a second later is counted once.
    QMap<int, QSet<QString>> out;
    const QString holding = QStringLiteral(" Status <> '' And Status <> '6' And TblName <> '' ");
    // Two live rows for one table on one day and in one period are a violation. Rows with an empty
    // Status, with Status 6 or without a table name hold nothing.
    auto rs = cn.Open(QStringLiteral("Select AreaNo, TblNo From TblBook Where BookTerm = '") + s.term + QStringLiteral("' And") + holding
                      + QStringLiteral("Group By OPDate, AreaNo, TblNo Having Count(*) > 1"));
    for (; !rs.eof(); rs.moveNext())
        out[0] << QStringLiteral("table %1-%2").arg(rs.value(0), rs.value(1));
    // The rows of one booking are written together: one name, one time, one party.
    rs = cn.Open(QStringLiteral("Select BookNo From TblBook Where Status <> '' Group By BookNo, BookTerm "
                                "Having Count(Distinct CustName) > 1 Or Count(Distinct BookTime) > 1 Or Count(Distinct BookCust) > 1"));
    for (; !rs.eof(); rs.moveNext())
        out[1] << rs.value(0);
    return out;
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    // The nearest rank, with no averaging: of 10 values p50 is the 5th smallest and p99 the 10th.
    // p must be above 0.
    const size_t i = std::min(v.size() - 1, static_cast<size_t>(std::ceil(p * static_cast<double>(v.size())) - 1));
    return v[i];
}

int runNight(const std::string &kind, const Scenario &s, const QString &scenarioPath, quint32 seed, int idleSeconds,
             const QString &self)
{
    test::SuiteDb db(kind);
    auto &cn = data::gCN();
    app::G().gsOPDate = s.date;
    booking::UpdateDB(cn);
    // Set before the workers connect. SQLite keeps WAL mode in the file itself, so their
    // connections then find it in place.
    if (kind == "sqlite" && !s.journal.isEmpty())
        cn.Execute(QStringLiteral("PRAGMA journal_mode = ") + s.journal);
    const Script script = makeScript(s, seed);
    setUp(cn, s, script);
    playBefore(cn, s, script, [&](const Event &e) { posStep(cn, s, e); });
    if (kind == "pg")
        bench::analyzeBookings(cn);

    // Eight workstations start and open their boards; the window starts when all had time to.
    Timing tm{QDateTime::currentMSecsSinceEpoch() + 2000LL * s.workstations, s.playFrom, s.speed};
    QList<QProcess *> procs;
    // They are all started against one agreed wall-clock moment, t0, which lies 2 seconds per
    // workstation ahead: 16 s for eight.
    for (int w = 0; w < s.workstations; ++w) {
        auto *p = new QProcess;
        // Standard output is the log parsed below; keeping errors on a channel of their own stops
        // them from breaking into its lines.
        p->setProcessChannelMode(QProcess::SeparateChannels);
        QStringList args{QStringLiteral("--worker"), QString::number(w), QStringLiteral("--cs"), db.connString(),
                         QStringLiteral("--scenario"), scenarioPath, QStringLiteral("--seed"), QString::number(seed),
                         QStringLiteral("--from"), QString::number(s.playFrom), QStringLiteral("--minutes"),
                         QString::number(s.playMinutes), QStringLiteral("--speed"), QString::number(s.speed),
                         QStringLiteral("--t0"), QString::number(tm.t0Ms), QStringLiteral("--idle-seconds"),
                         QString::number(idleSeconds)};
        // A profiler for the first board: RV_BENCH_BOARD0_PREFIX="valgrind --tool=callgrind ..."
        QString program = self;
        if (const QStringList prefix = qEnvironmentVariable("RV_BENCH_BOARD0_PREFIX").split(QLatin1Char(' '), Qt::SkipEmptyParts);
            w == 0 && !prefix.isEmpty()) {
            // The profiler becomes the program and this benchmark its argument: "valgrind
            // --tool=callgrind" runs valgrind with --tool=callgrind, then this program's path and
            // the worker's options.
            args = prefix.mid(1) + QStringList{self} + args;
            program = prefix.first();
        }
        p->start(program, args);
        procs << p;
    }
    // The POS's steps on their times, and the rules checked every second while it runs.
    const int end = s.playFrom + s.playMinutes * 60;
    QMap<int, QSet<QString>> seen;
    QMap<QString, int> posSteps;
    QEventLoop night;
    std::vector<const Event *> pos;
    // Pointers into script.events stay good because the script is const and outlives the event
    // loop that uses them.
    for (const Event &e : script.events)
        if (e.ws < 0 && e.at >= s.playFrom && e.at < end)
            pos.push_back(&e);
    int posFailed = 0;
    for (const Event *e : pos)
        QTimer::singleShot(std::max<qint64>(0, tm.realMs(e->at) - QDateTime::currentMSecsSinceEpoch()), &night, [&, e] {
            // A step that still throws after the retries is counted and reported, but the night
            // goes on; the count turns the exit code to 1 at the end.
            try {
                data::RunRetried(cn, [&] { posStep(cn, s, *e); });
                ++posSteps[e->kind];
            } catch (const std::exception &x) {
                ++posFailed;
                std::fprintf(stderr, "POS %s: %s\n", qPrintable(e->kind), x.what());
            }
        });
    QTimer referee;
    QObject::connect(&referee, &QTimer::timeout, &night, [&] {
        try {
            const auto found = check(cn, s);
            // The findings of each second are added up, so a violation that cleared itself before
            // the end is still reported.
            for (auto it = found.cbegin(); it != found.cend(); ++it)
                seen[it.key()] += it.value();
        } catch (...) {
            // A busy file now; checked again in a second.
        }
    });
    referee.start(1000);
    // Ends with the window itself; the workers go on for their 3 s of settling and their idle
    // measurement, and are waited for below.
    QTimer::singleShot(std::max<qint64>(0, tm.realMs(end) - QDateTime::currentMSecsSinceEpoch()), &night, &QEventLoop::quit);
    night.exec();
    referee.stop();

    // The workstations' logs.
    struct Cmd { int ws; QString kind, outcome, text; qint64 confirm = 0, start = 0, end = 0; };
    // Keyed by workstation and serial, the pair that joins a CMD line to its EXPECT lines.
    std::map<std::pair<int, int>, Cmd> cmds;
    std::map<std::pair<int, int>, QHash<QString, QString>> expects;
    std::map<int, std::vector<std::tuple<qint64, QString, QString>>> seenBy;   // board -> (time, table, line)
    struct Board { double cpu0, cpu1, rss0, rss1, idle; int stale; bool polling; };
    std::map<int, Board> boards;
    std::map<int, QHash<QString, QString>> finals;
    bool crashed = false;
    for (QProcess *p : procs) {
        p->waitForFinished(120000 + idleSeconds * 1000);
        if (p->exitCode() != 0 || p->exitStatus() != QProcess::NormalExit) {
            crashed = true;
            std::printf("  a workstation exited with %d: %s\n", p->exitCode(), p->readAllStandardError().right(400).constData());
        }
        const QStringList lines = QString::fromUtf8(p->readAllStandardOutput()).split(QLatin1Char('\n'));
        for (const QString &line : lines) {
            // Read by position, so a table's line must arrive as a single word; whatever followed
            // a space in it would be cut off.
            const QStringList w = line.split(QLatin1Char(' '));
            const QString &k = w.value(0);
            if (k == QLatin1String("CMD"))
                cmds[{w.value(1).toInt(), w.value(2).toInt()}] = {w.value(1).toInt(), w.value(3), w.value(7), w.value(8), w.value(5).toLongLong(),
                                                                  w.value(4).toLongLong(), w.value(6).toLongLong()};
            else if (k == QLatin1String("EXPECT"))
                expects[{w.value(1).toInt(), w.value(2).toInt()}].insert(w.value(3), w.value(4));
            else if (k == QLatin1String("SEEN"))
                seenBy[w.value(1).toInt()].emplace_back(w.value(2).toLongLong(), w.value(3), w.value(4));
            else if (k == QLatin1String("FINAL"))
                finals[w.value(1).toInt()].insert(w.value(2), w.value(3));
            else if (k == QLatin1String("BOARD"))
                boards[w.value(1).toInt()] = {w.value(2).toDouble(), w.value(3).toDouble(), w.value(4).toDouble(), w.value(5).toDouble(),
                                              w.value(6).toDouble(), w.value(7).toInt(), w.value(8) == QLatin1String("1")};
            else if (k == QLatin1String("STALEROW"))
                seen[2] << line.section(QLatin1Char(' '), 1);
        }
        delete p;
    }
    // Checked once more after the workstations have been waited for, which catches what was
    // written after the last check on the timer.
    const auto found = check(cn, s);
    for (auto it = found.cbegin(); it != found.cend(); ++it)
        seen[it.key()] += it.value();
    // Every board ends showing the same as every other.
    for (const auto &[b, lines] : finals)
        if (!finals.empty() && lines != finals.begin()->second)
            seen[2] << QStringLiteral("board %1 differs from board %2 after a fresh read").arg(b).arg(finals.begin()->first);

    // Latencies: the first paint on each board, after the confirm, that shows every table the
    // command changed as its own board showed it.
    std::vector<double> own, others;
    QStringList slow;
    int superseded = 0;
    for (const auto &[id, exp] : expects) {
        const Cmd &c = cmds[id];
        for (const auto &[b, events] : seenBy) {
            // A command counts as shown when the last of its tables is, so the latest of their
            // times is kept. One table that was never shown as expected leaves the pair out.
            qint64 latest = 0;
            bool all = true;
            for (auto it = exp.cbegin(); it != exp.cend() && all; ++it) {
                qint64 at = 0;
                // A board that already held the line when the host confirmed (a refresh inside
                // the command, before its question, brought it) shows it from that moment.
                QString heldAtConfirm;
                // The events of a board stand in the order it logged them, which is time order.
                // With a confirm at 100, a matching line seen at 130 gives 130; one seen at 90 and
                // still there at 100 gives 100, even if it was replaced at 120.
                for (const auto &[t, table, line] : events) {
                    if (table != it.key())
                        continue;
                    if (t < c.confirm) {
                        heldAtConfirm = line;
                        continue;
                    }
                    if (heldAtConfirm == it.value()) {
                        at = c.confirm;
                        break;
                    }
                    if (line == it.value()) {
                        at = t;
                        break;
                    }
                }
                // No later event settled it: the board kept the expected line from before the
                // confirm. An empty text means that this board never logged the table, which does
                // not count.
                if (!at && heldAtConfirm == it.value() && !heldAtConfirm.isEmpty())
                    at = c.confirm;
                if (!at)
                    all = false;
                latest = std::max(latest, at);
            }
            if (!all) {
                ++superseded;
                continue;
            }
            // Microseconds to milliseconds. The board that ran the command goes into the first row
            // of the table, the rest into the second.
            const double ms = (latest - c.confirm) / 1000.0;
            (b == c.ws ? own : others).push_back(ms);
            if (ms > 100) {
                // What the late board was doing meanwhile: its own commands hold a refresh.
                qint64 busy = 0;
                // Adds up the overlap of that board's commands with the wait: a command from 10 to
                // 50 against a wait from 30 to 80 counts 20.
                for (const auto &[oid, o] : cmds)
                    if (o.ws == b && o.end > c.confirm && o.start < latest)
                        busy += std::min(o.end, latest) - std::max(o.start, c.confirm);
                slow.push_back(QStringLiteral("%1 by board %2, shown on board %3 after %4 ms (that board ran its own commands for %5 ms of it)")
                                   .arg(c.kind).arg(c.ws).arg(b).arg(ms, 0, 'f', 1).arg(busy / 1000.0, 0, 'f', 1));
            }
        }
    }

    QMap<QString, int> byKind, byOutcome;
    QMap<QString, int> failTexts, refuseTexts;
    for (const auto &[id, c] : cmds) {
        ++byKind[c.kind];
        ++byOutcome[c.outcome];
        if (c.outcome == QLatin1String("failed"))
            ++failTexts[c.kind + QStringLiteral(": ") + c.text];
        else if (c.outcome == QLatin1String("refused"))
            ++refuseTexts[c.kind + QStringLiteral(": ") + c.text];
    }
    // One refresh of a board on the night's end state, with the workstations gone: what any
    // board needs at least to show a change, on a machine that does nothing else.
    double floor = 0;
    {
        // The referee opens a board itself, so the period has to be queued for it as well. The
        // timer is stopped so that no tick falls into the 15 measured refreshes; if the board does
        // not load, the figure stays 0.
        test::FakeDatePickers::instance().choosePeriod(s.date, s.term, s.termName, false);
        board::FmRV form;
        if (form.Form_Load()) {
            form.Timer1().stop();
            form.setWindowState(Qt::WindowNoState);
            form.show();
            form.setGeometry(0, 0, 1024, 768);
            QCoreApplication::processEvents();
            floor = bench::medianMs([&] {
                form.QryData();
                QCoreApplication::processEvents();
            }, 15);
        }
    }

    std::printf("== %s: %d boards, the night's %s-%s at %gx (%.0f s)\n", kind.c_str(), s.workstations,
                qPrintable(hhmm(s.playFrom)), qPrintable(hhmm(end)), s.speed, s.playMinutes * 60 / s.speed);
    QStringList parts;
    int total = 0;
    for (auto it = byKind.cbegin(); it != byKind.cend(); ++it) {
        parts << QStringLiteral("%1 %2").arg(it.key()).arg(it.value());
        total += it.value();
    }
    std::printf("commands %d: %s\n", total, qPrintable(parts.join(QStringLiteral(", "))));
    parts.clear();
    for (auto it = byOutcome.cbegin(); it != byOutcome.cend(); ++it)
        parts << QStringLiteral("%1 %2").arg(it.key()).arg(it.value());
    std::printf("  ended: %s (skipped: the party was not on the board; full: no free table fits)\n", qPrintable(parts.join(QStringLiteral(", "))));
    for (auto it = refuseTexts.cbegin(); it != refuseTexts.cend(); ++it)
        std::printf("  refused %dx  %s\n", it.value(), qPrintable(it.key()));
    for (auto it = failTexts.cbegin(); it != failTexts.cend(); ++it)
        std::printf("  FAILED %dx  %s\n", it.value(), qPrintable(it.key()));
    parts.clear();
    for (auto it = posSteps.cbegin(); it != posSteps.cend(); ++it)
        parts << QStringLiteral("%1 %2").arg(it.key()).arg(it.value());
    std::printf("POS steps: %s; %d failed\n", qPrintable(parts.join(QStringLiteral(", "))), posFailed);
    // The target of 100 ms is only printed beside the figures. Slow boards are listed below but do
    // not change the exit code.
    std::printf("%-34s %6s %8s %8s %8s %8s %18s\n", "after the host's confirm (ms)", "n", "p50", "p99", "max", "target", "one quiet refresh");
    std::printf("%-34s %6zu %8.1f %8.1f %8.1f %8s %18.1f\n", "(a) its own board repainted", own.size(), percentile(own, 0.5),
                percentile(own, 0.99), percentile(own, 1.0), "100", floor);
    std::printf("%-34s %6zu %8.1f %8.1f %8.1f %8s %18.1f\n", "(b) every other board shows it", others.size(),
                percentile(others, 0.5), percentile(others, 0.99), percentile(others, 1.0), "100", floor);
    std::printf("  (%d board/command pairs not measured: the change was overwritten before that board showed it)\n", superseded);
    for (const QString &one : slow)
        std::printf("  over 100 ms: %s\n", qPrintable(one));
    int violations = 0;
    for (int k = 0; k < 3; ++k) {
        // Every distinct finding counts, but at most six of each kind are printed.
        const QSet<QString> &v = seen.value(k);
        violations += static_cast<int>(v.size());
        std::printf("violations: %-28s %lld\n", kViolations[k], static_cast<long long>(v.size()));
        int shown = 0;
        for (const QString &one : v)
            if (shown++ < 6)
                std::printf("      %s\n", qPrintable(one));
    }
    // "polls": a SQLite board that took a change for one no file event announced and went back to
    // the 250 ms poll (right for a writer on another machine, a fault on one machine).
    std::printf("%-6s %10s %10s %10s %10s %16s %8s\n", "board", "CPU s 0", "CPU s end", "RSS MB 0", "RSS MB end", "idle CPU ms/min",
                "wakes by");
    for (const auto &[b, x] : boards)
        std::printf("%-6d %10.2f %10.2f %10.1f %10.1f %16.1f %8s\n", b, x.cpu0, x.cpu1, x.rss0, x.rss1, x.idle,
                    kind == "sqlite" ? (x.polling ? "poll" : "events") : "notice");
    std::fflush(stdout);
    // Commands and POS steps that failed weigh the same. Refused, skipped and full are normal
    // endings of a busy night and are not counted; a night without a single logged command is a
    // failure too, since it showed nothing.
    const int failed = byOutcome.value(QStringLiteral("failed")) + posFailed;
    return violations > 0 || failed > 0 || crashed || total == 0 ? 1 : 0;
}

} // namespace

int main(int argc, char **argv)
{
    bench::App app(argc, argv);
    test::FakePickers::installGlobal();
    const QStringList args = QCoreApplication::arguments();
    // The workstations are this same program, so the worker's mode is settled before any of the
    // referee's options are read.
    if (args.contains(QStringLiteral("--worker")))
        return runWorkstation(args);
    const auto arg = [&](const QString &name, const QString &fallback) {
        const qsizetype i = args.indexOf(name);
        return i >= 0 && i + 1 < args.size() ? args.at(i + 1) : fallback;
    };
    // The default path is compiled in through a macro that the build has to define.
    const QString scenarioPath = arg(QStringLiteral("--scenario"), QStringLiteral(RV_FRIDAY_NIGHT_SCENARIO));
    Scenario s;
    if (!s.read(scenarioPath)) {
        std::fprintf(stderr, "cannot read the scenario %s\n", qPrintable(scenarioPath));
        return 2;
    }
    // The command line wins over the scenario file; an option that is not given keeps the file's
    // value.
    s.speed = arg(QStringLiteral("--speed"), QString::number(s.speed)).toDouble();
    if (args.contains(QStringLiteral("--from")))
        s.playFrom = minutesOf(arg(QStringLiteral("--from"), {})) * 60;
    s.playMinutes = arg(QStringLiteral("--minutes"), QString::number(s.playMinutes)).toInt();
    // At least 2 seconds, which also keeps the division by this number in the idle figure from
    // meeting a zero.
    const int idleSeconds = std::max(2, arg(QStringLiteral("--idle-seconds"), QStringLiteral("10")).toInt());
    const QString which = arg(QStringLiteral("--db"), QStringLiteral("all"));
    // Uses the same seed as the real run, so the list is the script that run would play. It ends
    // before any database is opened.
    if (args.contains(QStringLiteral("--dump"))) {
        // The script as the workstations and the POS will play it.
        for (const Event &e : makeScript(s, 20260305u).events)
            std::printf("%s %2d %-8s %s\n", qPrintable(hhmm(e.at)), e.ws, qPrintable(e.kind), qPrintable(e.args.join(QLatin1Char(' '))));
        return 0;
    }
    // The workstations' settings go to a home of their own, never the user's.
    QTemporaryDir home;
    // Set before any workstation starts, because a child process takes over the environment as it
    // stands at that moment.
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
    std::printf("A Friday night (%s): %zu tables, the night's %s-%s played at %gx; an idle board measured for %d s after it\n",
                qPrintable(QFileInfo(scenarioPath).fileName()), s.tables.size(), qPrintable(hhmm(s.playFrom)),
                qPrintable(hhmm(s.playFrom + s.playMinutes * 60)), s.speed, idleSeconds);
    int rc = 0;
    // A bad night on one database does not keep the other from running; the exit code is 1 if
    // either had one.
    for (const std::string &kind : test::DatabaseKinds())
        if (which == QLatin1String("all") || which == QString::fromStdString(kind))
            rc |= runNight(kind, s, scenarioPath, 20260305u, idleSeconds, QCoreApplication::applicationFilePath());
    return rc;
}
