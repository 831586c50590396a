// Several workstations (processes of this program) run random board commands against one
// database for a bounded time, through the real command code with scripted dialogs: book, cancel,
// edit, change tables, move and join by drag, release one table of a booking, the hand-over to the POS, list bookings added (as the list tab writes them)
// and given a table by "轉入批次資料", and the board's 30-second check with its status updates,
// each on a board that is sometimes refreshed and sometimes as old as an operator's. The rows are checked while they run and at the end:
//
//   table held twice      two rows in a date and period hold one table
//   number shared         one booking number carries rows of two booking commands
//   cancelled holds table a booking that a workstation cancelled holds a table again
//   two names             the rows of one booking carry different names
//   error box             a command ended in an error box (driver text) instead of a plain message
//   error logged          a workstation wrote its error log (a retried conflict never reaches it)
//
// Usage: soak_commands [--seconds N] [--workers N] [--db sqlite|pg|all]
// PostgreSQL runs when RV_TEST_PG names a server. Exit code 1 when any check failed.
#include "board/fm_rv.h"
#include "booking/booking_row.h"
#include "widgets/grid.h"
#include "data/params.h"
#include "data/retry.h"
#include "data/suite_db.h"
#include "support/fake_change_tbl.h"
#include "support/fake_date_picker.h"
#include "support/fake_picker.h"
#include "platform/clock.h"
#include "widgets/desktop.h"
#include "support/fake_seat.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QStringDecoder>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QThread>
#include <QTimer>
#include <QTemporaryDir>

#include <cstdio>

using namespace rv;

namespace {

const QString kDate = QStringLiteral("2026/03/05");
const QString kTerm = QStringLiteral("2");
constexpr int kAreas = 4;
constexpr int kTablesPerArea = 6;

QString tableName(int area, int no) { return QStringLiteral("%1%2").arg(QChar(u'A' + area - 1)).arg(no); }

void fill(data::Connection &cn)
{
    data::Transaction tx(cn);
    cn.Execute(QStringLiteral("Delete From xxCODE Where CodeType = 'RVTerm'"));
    cn.Execute(QStringLiteral("Insert Into xxCODE (CodeType, Code, Dscp) Values ('RVTerm', '1', '午餐')"));
    cn.Execute(QStringLiteral("Insert Into xxCODE (CodeType, Code, Dscp) Values ('RVTerm', '2', '晚餐')"));
    for (int a = 1; a <= kAreas; ++a) {
        cn.Execute(QStringLiteral("Insert Into TblArea (AreaNo, AreaName) Values (%1, '區%1')").arg(a));
        for (int t = 1; t <= kTablesPerArea; ++t)
            cn.Execute(QStringLiteral("Insert Into TblInfo (AreaNo, TblNo, TblName, TblSeat, Remark, SeqCount) "
                                      "Values (%1, %2, '%3', 4, '', 0)").arg(a).arg(t).arg(tableName(a, t)));
    }
    tx.commit();
}

// ---- the checks -----------------------------------------------------------------------------------

const char *const kKinds[] = {"table held twice", "number shared", "cancelled holds table", "two names", "error box",
                               "error logged"};

// Violations found now, by kind (index into kKinds), each as a short description.
QMap<int, QStringList> check(data::Connection &cn, const QStringList &cancelled)
{
    QMap<int, QStringList> out;
    const QString holding = QStringLiteral(" Status <> '' And Status <> '6' And TblName <> '' ");
    auto rs = cn.Open(QStringLiteral("Select OPDate, BookTerm, AreaNo, TblNo From TblBook Where") + holding
                      + QStringLiteral("Group By OPDate, BookTerm, AreaNo, TblNo Having Count(*) > 1"));
    for (; !rs.eof(); rs.moveNext())
        out[0] << QStringLiteral("%1/%2 table %3-%4").arg(rs.value(0), rs.value(1), rs.value(2), rs.value(3));
    // Each booking command writes a token of its own into Remark; the edit leaves it alone.
    rs = cn.Open(QStringLiteral("Select BookNo From TblBook Group By BookNo Having Count(Distinct Remark) > 1"));
    for (; !rs.eof(); rs.moveNext())
        out[1] << rs.value(0);
    for (const QString &no : cancelled) {
        rs = cn.Open(QStringLiteral("Select Count(*) From TblBook Where BookNo = '") + no + QStringLiteral("' And")
                     + holding);
        if (rs.value(0).toInt() > 0)
            out[2] << no;
    }
    rs = cn.Open(QStringLiteral("Select BookNo From TblBook Group By BookNo Having Count(Distinct CustName) > 1"));
    for (; !rs.eof(); rs.moveNext())
        out[3] << rs.value(0);
    return out;
}

// ---- one workstation --------------------------------------------------------------------------------

struct Worker {
    board::FmRV &form;
    QRandomGenerator rng;
    int me;
    int serial = 0;

    struct Cell { int g; int row; };
    QList<Cell> cells(bool booked)
    {
        QList<Cell> out;
        for (int g = 0; g < kAreas; ++g) {
            auto &grid = form.fgListTbl(g);
            for (int r = 1; r < grid.Rows(); ++r)
                if (grid.TextMatrix(r, board::FmRV::ColBookNo).isEmpty() != booked)
                    out.append({g, r});
        }
        return out;
    }
    bool pick(bool booked, Cell &c)
    {
        const auto all = cells(booked);
        if (all.isEmpty())
            return false;
        c = all.at(static_cast<qsizetype>(rng.bounded(static_cast<quint32>(all.size()))));
        return true;
    }
    void click(const Cell &c)
    {
        form.fgListTbl(c.g).setRow(c.row);
        form.fgListTbl_Click(c.g);
    }
    QString bookNoAt(const Cell &c) { return form.fgListTbl(c.g).TextMatrix(c.row, board::FmRV::ColBookNo); }
    QString randomTable() { return tableName(1 + rng.bounded(kAreas), 1 + rng.bounded(kTablesPerArea)); }

    // Runs one random command; for a cancel, the booking it meant to cancel.
    QString step(QString &what)
    {
        auto &dialogs = test::FakeDialogs::instance();
        ++serial;
        Cell c{}, d{};
        switch (rng.bounded(11)) {
        case 10:
            // "轉入POS桌況畫面": the period's tables marked for the POS, so the commands beside it
            // move and clear the marks.
            what = QStringLiteral("handover");
            dialogs.answer(-1);
            form.cmdToPOS01_Click();
            break;
        case 9:
            // "拆桌": one table of a booking given up (refused for its last table).
            what = QStringLiteral("release");
            if (!pick(true, c))
                return {};
            click(c);
            dialogs.answer(-1);
            form.cmdSplitTbl_Click();
            break;
        case 6: {
            // A telephone booking without a table, as the list tab's "新增" writes it.
            what = QStringLiteral("listadd");
            booking::TblBookRecord rec;
            rec.OPDate = kDate;
            rec.BookTerm = kTerm;
            rec.CustName = QStringLiteral("L%1-%2").arg(me).arg(serial);
            rec.Remark = QStringLiteral("T%1.%2").arg(me).arg(serial);
            rec.BookTime = QStringLiteral("17:%1").arg(rng.bounded(60), 2, 10, QLatin1Char('0'));
            rec.BookCust = QStringLiteral("0");
            rec.CustTotal = QStringLiteral("0");
            rec.Status = QStringLiteral("1");
            rec.AreaNo = QStringLiteral("0");
            rec.TblNo = QStringLiteral("0");
            long long number = 0;
            if (data::getXXNo(QStringLiteral("RV"), QStringLiteral("20260305"), number, rec.BookNo))
                booking::ADD_TblBook(rec, data::gCN());
            break;
        }
        case 7: {
            // "轉入批次資料": a list booking given the current free table.
            what = QStringLiteral("assign");
            if (!pick(false, c))
                return {};
            auto list = data::gCN().Open(QStringLiteral("Select BookNo From TblBook Where OPDate = '2026/03/05' "
                                                              "And BookTerm = '2' And TblName = '' Order by BookNo"));
            QStringList nos;
            for (; !list.eof(); list.moveNext())
                nos << list.value(0);
            if (nos.isEmpty())
                return {};
            click(c);
            test::FakePickers::instance().pickSelect(nos.at(static_cast<qsizetype>(rng.bounded(static_cast<quint32>(nos.size())))));
            form.cmdAsignTbl_Click();
            break;
        }
        case 8:
            // The 30-second check: overdue bookings and paid parties updated beside the commands.
            what = QStringLiteral("timer");
            for (int i = 0; i < 30; ++i)
                form.Timer1_Timer();
            break;
        case 0: {
            what = QStringLiteral("book");
            for (int g = 0; g < kAreas; ++g)
                form.fgListTbl(g).clearSelection();
            const int n = 1 + rng.bounded(3);
            for (int i = 0; i < n; ++i)
                if (pick(false, c))
                    form.fgListTbl(c.g).setSelectedRow(c.row, true);
            booking::SeatValues v;
            v.pvCustName = QStringLiteral("W%1-%2").arg(me).arg(serial);
            v.pvRemark = QStringLiteral("T%1.%2").arg(me).arg(serial);
            test::FakeSeat::instance().confirm(v);
            test::FakeSeat::instance().cancel();
            form.cmdBook_Click();
            break;
        }
        case 1: {
            what = QStringLiteral("cancel");
            if (!pick(true, c))
                return {};
            const QString no = bookNoAt(c);
            click(c);
            dialogs.answer(-1);
            form.cmdCancelBook_Click();
            return no;
        }
        case 2: {
            what = QStringLiteral("edit");
            if (!pick(true, c))
                return {};
            click(c);
            booking::SeatValues v;
            v.pvCustName = QStringLiteral("E%1-%2").arg(me).arg(serial);
            test::FakeSeat::instance().confirm(v);
            test::FakeSeat::instance().cancel();
            form.cmdUpdate_Click();
            break;
        }
        case 3: {
            what = QStringLiteral("change");
            if (!pick(true, c))
                return {};
            click(c);
            QStringList names{randomTable()};
            if (rng.bounded(2))
                names << randomTable();
            test::FakeChangeTbl::instance().ok(names);
            test::FakeChangeTbl::instance().cancel();
            dialogs.answer(-1);
            form.cmdChangeTbl_Click();
            break;
        }
        case 4:
            what = QStringLiteral("move");
            if (!pick(true, c) || !pick(false, d))
                return {};
            dialogs.answer(-1);
            form.fgListTbl_OLEDragDrop(d.g, &form.fgListTbl(c.g), c.row, d.row);
            break;
        default:
            what = QStringLiteral("join");
            if (!pick(false, c) || !pick(true, d))
                return {};
            dialogs.answer(-1);
            form.fgListTbl_OLEDragDrop(d.g, &form.fgListTbl(c.g), c.row, d.row);
            break;
        }
        return {};
    }
};

int runWorker(const QString &cs, int me, qint64 until)
{
    QTemporaryDir dir;
    app::G().gsErrFile = dir.filePath(QStringLiteral("RV.ERR"));
    app::G().gsLogFile = dir.filePath(QStringLiteral("RV.LOG"));
    app::G().gsUserID = QStringLiteral("W%1").arg(me);
    app::G().gsOPDate = kDate;
    // The business day is today for the board, so its check marks overdue bookings as it runs.
    platform::Clock::set(QDateTime(QDate(2026, 3, 5), QTime(18, 0, 0)));
    if (!data::ConnectADO(cs, data::gCN()))
        return 2;
    data::SetDBType(&data::gCN(), cs);
    board::FmRV form;
    test::FakeDatePickers::instance().choosePeriod(kDate, kTerm, QStringLiteral("晚餐"), false);
    if (!form.Form_Load())
        return 2;
    form.Timer1().stop();
    Worker w{form, QRandomGenerator(static_cast<quint32>(me * 7919 + QDateTime::currentMSecsSinceEpoch())), me};
    QMap<QString, int> commands, errors;
    int busy = 0, refused = 0;
    while (QDateTime::currentMSecsSinceEpoch() < until) {
        // Half the time the board is as fresh as a refresh makes it, otherwise as old as it is.
        if (w.rng.bounded(2))
            form.QryData();
        QString what;
        const QString cancelled = w.step(what);
        form.Timer1().stop();
        ++commands[what];
        const auto prompts = test::FakeDialogs::instance().takePrompts();
        // A cancel is done when its question was the only thing the operator saw.
        if (!cancelled.isEmpty() && prompts.size() == 1 && prompts[0].text.startsWith(QStringLiteral("要取消 ")))
            std::printf("CANCELLED %s\n", qPrintable(cancelled));
        for (const auto &p : prompts) {
            if (p.form == QLatin1String("SysMsgBox"))
                ++errors[what + QStringLiteral(": ") + p.text.section(QLatin1Char('\n'), 0, 1).simplified().left(120)];
            else if (p.text == data::BusyMessage())
                ++busy;
            else if (p.form == QLatin1String("frmMsg"))
                ++refused;
        }
        test::FakeDialogs::instance().reset();
        test::FakeSeat::instance().reset();
        test::FakeChangeTbl::instance().reset();
        test::FakePickers::instance().reset();
    }
    for (auto it = commands.cbegin(); it != commands.cend(); ++it)
        std::printf("COMMANDS %s %d\n", qPrintable(it.key()), it.value());
    std::printf("REFUSED %d\nBUSY %d\n", refused, busy);
    for (auto it = errors.cbegin(); it != errors.cend(); ++it)
        std::printf("ERRORBOX %d %s\n", it.value(), qPrintable(it.key()));
    // The log of this workstation: each entry opens with its time, then names its procedure.
    QFile err(app::G().gsErrFile);
    if (err.open(QIODevice::ReadOnly)) {
        QStringDecoder big5("Big5");
        const QStringList lines = QString(big5.decode(err.readAll())).split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < lines.size(); ++i)
            if (lines.at(i).startsWith(QLatin1String("**")))
                std::printf("LOGGED %s\n", qPrintable(lines.value(i + 1).simplified().left(160)));
    }
    std::fflush(stdout);
    data::gCN().close();
    return 0;
}

// ---- the soak -------------------------------------------------------------------------------------

int runSoak(const std::string &kind, int workers, int seconds, const QString &self)
{
    test::SuiteDb db(kind);
    auto &cn = data::gCN();
    app::G().gsOPDate = kDate;
    booking::UpdateDB(cn);
    fill(cn);
    const qint64 until = QDateTime::currentMSecsSinceEpoch() + seconds * 1000LL;
    QList<QProcess *> procs;
    for (int w = 0; w < workers; ++w) {
        auto *p = new QProcess;
        p->start(self, {QStringLiteral("--worker"), QString::number(w), QStringLiteral("--cs"), db.connString(),
                        QStringLiteral("--until"), QString::number(until)});
        procs << p;
    }
    // Checked while they run: a committed state must never break a rule.
    QMap<int, QSet<QString>> seen;
    while (QDateTime::currentMSecsSinceEpoch() < until) {
        QThread::msleep(500);
        const auto found = check(cn, {});
        for (auto it = found.cbegin(); it != found.cend(); ++it)
            for (const QString &s : it.value())
                seen[it.key()].insert(s);
    }
    QStringList cancelled;
    QMap<QString, int> commands;
    int errorBoxes = 0, busy = 0, refused = 0;
    for (QProcess *p : procs) {
        p->waitForFinished(120000 + seconds * 1000);
        if (p->exitCode() != 0)
            std::printf("  worker exited with %d: %s\n", p->exitCode(), p->readAllStandardError().constData());
        for (const QString &line : QString::fromUtf8(p->readAllStandardOutput()).split(QLatin1Char('\n'))) {
            const QString key = line.section(QLatin1Char(' '), 0, 0);
            if (key == QLatin1String("CANCELLED"))
                cancelled << line.section(QLatin1Char(' '), 1);
            else if (key == QLatin1String("COMMANDS"))
                commands[line.section(QLatin1Char(' '), 1, 1)] += line.section(QLatin1Char(' '), 2).toInt();
            else if (key == QLatin1String("BUSY"))
                busy += line.section(QLatin1Char(' '), 1).toInt();
            else if (key == QLatin1String("REFUSED"))
                refused += line.section(QLatin1Char(' '), 1).toInt();
            else if (key == QLatin1String("LOGGED"))
                seen[5].insert(QStringLiteral("W%1: ").arg(procs.indexOf(p)) + line.section(QLatin1Char(' '), 1));
            else if (key == QLatin1String("ERRORBOX")) {
                errorBoxes += line.section(QLatin1Char(' '), 1, 1).toInt();
                seen[4].insert(line.section(QLatin1Char(' '), 2));
            }
        }
        delete p;
    }
    const auto found = check(cn, cancelled);
    for (auto it = found.cbegin(); it != found.cend(); ++it)
        for (const QString &s : it.value())
            seen[it.key()].insert(s);

    int total = 0;
    QStringList parts;
    for (auto it = commands.cbegin(); it != commands.cend(); ++it) {
        total += it.value();
        parts << QStringLiteral("%1 %2").arg(it.key()).arg(it.value());
    }
    std::printf("%s: %d workers, %d s, %d commands (%s), %d refused, %d busy, %d error boxes\n", kind.c_str(), workers,
                seconds, total, qPrintable(parts.join(QStringLiteral(", "))), refused, busy, errorBoxes);
    bool failed = total == 0;
    for (int k = 0; k < static_cast<int>(std::size(kKinds)); ++k) {
        const QSet<QString> &s = seen.value(k);
        std::printf("  %-22s %lld\n", kKinds[k], static_cast<long long>(s.size()));
        for (const QString &one : s)
            std::printf("      %s\n", qPrintable(one));
        failed = failed || !s.isEmpty();
    }
    return failed ? 1 : 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    platform::UseSystemBeep();
    test::FakeDialogs::installGlobal();
    test::FakePickers::installGlobal();
    const QStringList args = QApplication::arguments();
    const auto arg = [&](const QString &name, const QString &fallback) {
        const qsizetype i = args.indexOf(name);
        return i >= 0 && i + 1 < args.size() ? args.at(i + 1) : fallback;
    };
    if (args.contains(QStringLiteral("--worker")))
        return runWorker(arg(QStringLiteral("--cs"), {}), arg(QStringLiteral("--worker"), {}).toInt(),
                         arg(QStringLiteral("--until"), {}).toLongLong());

    // The workstations' settings go to a home of their own, never the user's.
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
    const int seconds = std::max(1, arg(QStringLiteral("--seconds"), QStringLiteral("60")).toInt());
    const int workers = std::max(2, arg(QStringLiteral("--workers"), QStringLiteral("4")).toInt());
    const QString db = arg(QStringLiteral("--db"), QStringLiteral("all"));
    int rc = 0;
    for (const std::string &kind : test::DatabaseKinds())
        if (db == QLatin1String("all") || db == QString::fromStdString(kind))
            rc |= runSoak(kind, workers, seconds, QApplication::applicationFilePath());
    return rc;
}
