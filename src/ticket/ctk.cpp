#include "ticket/ctk.h"
#include "widgets/window_helpers.h"
#include "app/message.h"
#include "app/error_trail.h"
#include "app/logs.h"
#include "app/shared_values.h"
#include "app/system_helpers.h"
#include "app/text_helpers.h"
#include "data/suite_connection.h"
#include "platform/codepage.h"
#include "platform/settings_store.h"
#include "platform/system.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>

namespace rv::ticket {

namespace {

const QString kTitle = QStringLiteral("訊息視窗");

QString workstationRoot()
{
    return QDir::cleanPath(platform::ProgramFolder() + QStringLiteral("/.."));
}

QString defaultFolder()
{
#ifdef Q_OS_WIN
    return QStringLiteral("C:\\CTK");
#else
    return workstationRoot() + QStringLiteral("/CTK");
#endif
}

QString inFolder(const QString &name) { return QDir(CtkFolder()).filePath(name); }

// The first line of the bytes that holds more than blanks, decoded from the ANSI code page;
// complete tells whether it ended with CR LF. False when there is no such line.
bool firstLineOf(const QByteArray &all, QString &line, bool *complete = nullptr)
{
    qsizetype from = 0;
    while (from < all.size()) {
        const qsizetype lf = all.indexOf('\n', from);
        const qsizetype end = lf < 0 ? all.size() : lf + 1;
        QByteArray bytes = all.mid(from, end - from);
        const bool ended = bytes.endsWith("\r\n");
        while (bytes.endsWith('\n') || bytes.endsWith('\r'))
            bytes.chop(1);
        const QString text = platform::CodePage::toUnicode(bytes);
        if (!text.trimmed().isEmpty()) {
            line = text;
            if (complete)
                *complete = ended;
            return true;
        }
        from = end;
    }
    return false;
}

// The same for a file, which is closed on return; false when it cannot be opened.
bool firstLine(const QString &path, QString &line)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    return firstLineOf(f.readAll(), line);
}

// The small modal window of a running exchange: what is going on, the seconds waited so far and
// a way out. Being modal, it keeps the operator's clicks and keys away from the other windows
// (Qt drops them) while paints and timers go on.
class WaitWindow final : public QDialog {
public:
    explicit WaitWindow(const QElapsedTimer &clock) : m_clock(clock)
    {
        setObjectName(QLatin1String(kCtkWaitWindow));
        setWindowTitle(kTitle);
        setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        setWindowModality(Qt::ApplicationModal);
        auto *v = new QVBoxLayout(this);
        v->setContentsMargins(24, 18, 24, 14);
        auto *text = new QLabel(QStringLiteral("查詢票券系統中…"), this);
        text->setObjectName(QStringLiteral("lblCtkWait"));
        m_seconds = new QLabel(this);
        m_seconds->setObjectName(QStringLiteral("lblCtkSeconds"));
        auto *cancel = new QPushButton(QStringLiteral("取消"), this);
        cancel->setObjectName(QStringLiteral("cmdCtkCancel"));
        cancel->setAutoDefault(false);
        app::EnterPressesButtons(this);
        cancel->setMinimumSize(90, 36);
        v->addWidget(text);
        v->addWidget(m_seconds);
        auto *row = new QHBoxLayout;
        row->addStretch(1);
        row->addWidget(cancel);
        v->addLayout(row);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        m_tick.setInterval(250);
        connect(&m_tick, &QTimer::timeout, this, &WaitWindow::showSeconds);
        showSeconds();
        m_tick.start();
    }
    void showSeconds()
    {
        m_seconds->setText(QStringLiteral("已等待 %1 秒").arg(m_clock.elapsed() / 1000));
    }

private:
    const QElapsedTimer &m_clock;
    QLabel *m_seconds = nullptr;
    QTimer m_tick;
};

// The waits of one exchange. The window appears at the first wait, so a reply that is there at
// once shows none, and goes away on every path out of the exchange.
class Waiter {
public:
    Waiter() { m_clock.start(); }
    ~Waiter() { close(); }

    // Lets window messages run for up to ms; a change in the exchange folder ends the wait early.
    // False when the operator gave up the exchange.
    bool wait(int ms, QFileSystemWatcher *watcher)
    {
        if (m_cancelled)
            return false;
        if (ms <= 0)
            return true;
        if (!QCoreApplication::instance()) {
            platform::SleepMs(ms);
            return true;
        }
        if (!m_window && qobject_cast<QApplication *>(QCoreApplication::instance()))
            open();
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        if (watcher) {
            QObject::connect(watcher, &QFileSystemWatcher::directoryChanged, &loop, &QEventLoop::quit);
            QObject::connect(watcher, &QFileSystemWatcher::fileChanged, &loop, &QEventLoop::quit);
        }
        if (m_window)
            QObject::connect(m_window.get(), &QDialog::rejected, &loop, &QEventLoop::quit);
        timer.start(ms);
        loop.exec();
        return !m_cancelled;
    }
    void close()
    {
        if (!m_window)
            return;
        m_window->disconnect(this->m_guard.get());
        m_window->hide();
        m_window.reset();
    }

private:
    void open()
    {
        m_window = std::make_unique<WaitWindow>(m_clock);
        m_guard = std::make_unique<QObject>();
        QObject::connect(m_window.get(), &QDialog::rejected, m_guard.get(), [this] { m_cancelled = true; });
        m_window->adjustSize();
        m_window->resize(std::max(m_window->width(), 280), m_window->height());
        if (QWidget *over = QApplication::activeWindow()) {
            m_window->move(over->frameGeometry().center() - m_window->rect().center());
        } else if (QScreen *screen = QGuiApplication::primaryScreen()) {
            m_window->move(screen->availableGeometry().center() - m_window->rect().center());
        }
        m_window->show();
        m_window->raise();
        m_window->activateWindow();
    }

    QElapsedTimer m_clock;
    std::unique_ptr<QObject> m_guard;
    std::unique_ptr<WaitWindow> m_window;
    bool m_cancelled = false;
};

// What the last looks at the reply file found, for a line that came without its line end.
struct ReplyLook {
    bool partial = false;
    QByteArray bytes;
    QDateTime modified;
    QElapsedTimer unchanged;
};

ReplyLook &replyLook()
{
    static ReplyLook look;
    return look;
}

enum class Reply { None, Partial, Complete };

// An exchange the operator gave up: its reply may still come and must not answer the next one.
struct Outstanding {
    bool active = false;
    QString request;
    QElapsedTimer since;
};

Outstanding &outstanding()
{
    static Outstanding o;
    return o;
}

void logBoth(const QString &text)
{
    app::WriteLog(text);
    data::WriteAPLog(platform::ExeBaseName(), QStringLiteral("CTK"), text);
}

} // namespace

QString CtkFolder()
{
    const QString v = platform::SettingsStore::get(platform::settings::CtkFolder);
    return v.trimmed().isEmpty() ? defaultFolder() : v.trimmed();
}

QString CtkProgram()
{
    const QString v = platform::SettingsStore::get(platform::settings::CtkProgram);
    if (!v.trimmed().isEmpty())
        return v.trimmed();
#ifdef Q_OS_WIN
    return QStringLiteral("C:\\CTK\\CTK.EXE");
#else
    return workstationRoot() + QStringLiteral("/CTK/CTK");
#endif
}

QString CtkInFile() { return inFolder(QStringLiteral("IN.txt")); }
QString CtkOutFile() { return inFolder(QStringLiteral("OUT.txt")); }
QString CtkOutCopy() { return inFolder(QStringLiteral("OUT_2.txt")); }

namespace {
CtkCalls defaultCalls()
{
    CtkCalls c;
    // The suite's name test, and the configured program's path: a script or a program started
    // through a link runs under another name.
    c.isRunning = [](const QString &program) {
        return app::IsProcessRunning(QFileInfo(program).fileName()) || platform::IsProgramRunning(program);
    };
    // Hidden window; a program that is not there fails silently and the wait runs out.
    c.start = [](const QString &program, const QString &folder) { platform::ShellOpen(program, 0, QString(), folder); };
    return c;
}
} // namespace

CtkCalls &CtkCalls::current()
{
    static CtkCalls calls = defaultCalls();
    return calls;
}

void CtkCalls::reset()
{
    current() = defaultCalls();
    outstanding() = Outstanding();
    replyLook() = ReplyLook();
}

QString CtkRequestLine(const CTKRec &rec)
{
    const bool volk = rec.ServiceCode == QLatin1String("VOLK");
    return app::PadB(rec.ServiceCode, 4) + app::PadB(rec.Action, 8) + QStringLiteral("0000")
           + (volk ? rec.VolkData : rec.InData);
}

bool WriteCTK_IN(CTKRec &rec)
{
    bool ok = false;
    QString line;
    rec.RMsg.clear();
    app::RunTrail(QStringLiteral("basCTK_WriteCTK_IN"), [&] {
        // A reply left from an earlier exchange must never be read as this one's: when it cannot
        // go, no request goes out either.
        replyLook() = ReplyLook();
        QFile::remove(CtkInFile());
        QFile::remove(CtkOutFile());
        line = CtkRequestLine(rec);
        if (QFileInfo::exists(CtkOutFile())) {
            const QFileInfo folder(CtkFolder());
            rec.RMsg = folder.isWritable() ? QStringLiteral("檔案唯讀或使用中") : QStringLiteral("資料夾沒有寫入權限");
            throw app::RvError(75, QStringLiteral("Path/File access error: ") + CtkOutFile());
        }
        // Appending to a request that stayed would make a second line the program never reads.
        if (QFileInfo::exists(CtkInFile()))
            throw app::RvError(75, QStringLiteral("Path/File access error: ") + CtkInFile());
        if (!app::AppendAnsi(CtkInFile(), line + QStringLiteral("\r\n")))
            throw app::RvError(75, QStringLiteral("Path/File access error: ") + CtkInFile());
        ok = true;
    }, app::Trail::Silent);
    app::WriteLog(QStringLiteral("WriteSVC: ") + line);
    return ok;
}

namespace {

// One look at the reply file through its copy. A first line that ends with CR LF is complete; one
// without its line end becomes complete once the file has stayed the same for the settling time.
Reply lookAtReply()
{
    Reply seen = Reply::None;
    ReplyLook &look = replyLook();
    app::RunTrail(QStringLiteral("basCTK_CheckCTKOUT"), [&] {
        const QString out = CtkOutFile();
        if (!QFileInfo(out).isFile()) {
            look.partial = false;
            return;
        }
        // The copy leaves the ticket program free to keep its own file open.
        const QString copy = CtkOutCopy();
        QFile::remove(copy);
        if (!QFile::copy(out, copy))
            throw app::RvError(75, QStringLiteral("Path/File access error: ") + copy);
        QFile f(copy);
        if (!f.open(QIODevice::ReadOnly))
            throw app::RvError(75, QStringLiteral("Path/File access error: ") + copy);
        const QByteArray bytes = f.readAll();
        f.close();
        QString line;
        bool ended = false;
        if (!firstLineOf(bytes, line, &ended)) {
            look.partial = false;
            return;
        }
        if (ended) {
            look.partial = false;
            seen = Reply::Complete;
            return;
        }
        const QDateTime modified = QFileInfo(out).lastModified();
        if (!look.partial || look.bytes != bytes || look.modified != modified) {
            look.partial = true;
            look.bytes = bytes;
            look.modified = modified;
            look.unchanged.start();
            seen = Reply::Partial;
            return;
        }
        seen = look.unchanged.elapsed() >= CtkCalls::current().settleMs ? Reply::Complete : Reply::Partial;
    }, app::Trail::Silent);
    return seen;
}

} // namespace

bool CheckCTKOUT() { return lookAtReply() == Reply::Complete; }

bool ReadCTK_Out(CTKRec &rec)
{
    auto &g = app::G();
    const auto fail = [&](const QString &reason) {
        rec.RMsg = reason;
        g.gvMsg = reason;
        app::WriteLog(reason);
        return false;
    };
    const QString out = CtkOutFile();
    if (!QFileInfo(out).isFile())
        return fail(g.gsPOSID + QStringLiteral(" : 找不到檔案") + out);
    QString line;
    if (!firstLine(out, line))
        return fail(g.gsPOSID + QStringLiteral(" : 讀不到資料"));
    if (line.size() < 16)
        return fail(g.gsPOSID + QStringLiteral(" : 資料錯誤長度小於16"));
    rec.ServiceCode = line.left(4);
    rec.Action = line.mid(4, 8).trimmed();
    rec.RCode = line.mid(12, 4);
    rec.RMsg = line.mid(16);
    rec.RLine = line;
    rec.RPoints = 0;
    const qsizetype colon = rec.RMsg.indexOf(QLatin1Char(':'));
    if (rec.ServiceCode == QLatin1String("GOTK") && colon >= 0)
        rec.RPoints = std::abs(app::LeadingValue(rec.RMsg.mid(colon + 1)));
    return true;
}

namespace {

void abandon(const QString &request, const QString &why)
{
    Outstanding &o = outstanding();
    o.active = true;
    o.request = request;
    o.since.start();
    app::WriteLog(QStringLiteral("票券系統查詢未完成(") + why + QStringLiteral("): ") + request);
}

// Before a new request: a reply to an exchange the operator gave up is awaited (as long as the
// ticket program runs, at most one polling time) and discarded, so that it cannot answer this
// request. False when the operator gives up meanwhile.
bool settleOutstanding(Waiter &waiter, QFileSystemWatcher &watcher, const CtkCalls &calls, const QString &program,
                       qint64 budget)
{
    Outstanding &o = outstanding();
    const QString out = CtkOutFile();
    while (o.active) {
        const bool late = o.since.elapsed() >= budget;
        if (lookAtReply() == Reply::Complete || (late && QFileInfo(out).isFile())) {
            QString line;
            firstLine(out, line);
            app::WriteLog(QStringLiteral("票券系統逾時回覆已捨棄: ") + line + QStringLiteral(" (查詢: ") + o.request
                          + QLatin1Char(')'));
            QFile::remove(out);
            o.active = false;
        } else if (late) {
            app::WriteLog(QStringLiteral("票券系統未回覆查詢: ") + o.request);
            o.active = false;
        } else if (!calls.isRunning(program)) {
            app::WriteLog(QStringLiteral("票券系統已結束，不會回覆查詢: ") + o.request);
            o.active = false;
        } else {
            if (QFileInfo(out).isFile() && !watcher.files().contains(out))
                watcher.addPath(out);
            if (!waiter.wait(static_cast<int>(std::min<qint64>(calls.pollMs, budget - o.since.elapsed())), &watcher))
                return false;
        }
    }
    return true;
}

} // namespace

bool ProcCTK(CTKRec &rec)
{
    auto &g = app::G();
    QString step;
    Waiter waiter;
    try {
        const CtkCalls &calls = CtkCalls::current();
        const QString folder = CtkFolder();
        const QString program = CtkProgram();
        const QString request = CtkRequestLine(rec);
        // The wait is bounded by the polling time; the watcher only ends a pause early.
        const qint64 budget = static_cast<qint64>(calls.polls) * calls.pollMs;
        QFileSystemWatcher watcher;
        if (QFileInfo(folder).isDir())
            watcher.addPath(folder);

        if (!settleOutstanding(waiter, watcher, calls, program, budget)) {
            app::WriteLog(QStringLiteral("票券系統查詢已取消: ") + request);
            return false;
        }
        if (!WriteCTK_IN(rec)) {
            waiter.close();
            if (!rec.RMsg.isEmpty()) {
                g.gvMsg = QStringLiteral("票券系統回覆檔無法刪除: ") + CtkOutFile() + QStringLiteral("\r\n") + rec.RMsg;
                logBoth(g.gvMsg);
                app::frmSure().SHOWMSG(g.gvMsg, kTitle, QStringLiteral("N"));
                return false;
            }
            app::frmSure().SHOWMSG(QStringLiteral("寫入票券系統資料檔失敗"), kTitle, QStringLiteral("N"));
            app::WriteLog(QStringLiteral("寫入IN.txt失敗"));
            return false;
        }
        step = QStringLiteral("WriteCTK_IN OK");
        rec.RMsg.clear();
        rec.RCode.clear();

        // The old reply went before the request was written: whatever lands in OUT.txt from now on
        // answers this request and stays until it is read.
        if (calls.isRunning(program)) {
            if (!waiter.wait(calls.runningWaitMs, nullptr)) {
                abandon(request, QStringLiteral("取消"));
                return false;
            }
        } else {
            calls.start(program, folder);
        }

        step = QStringLiteral("CheckCTKOUT");
        QElapsedTimer elapsed;
        elapsed.start();
        bool replied = false;
        for (;;) {
            const Reply seen = lookAtReply();
            if (seen == Reply::Complete) {
                replied = true;
                break;
            }
            qint64 left = budget - elapsed.elapsed();
            if (left <= 0) {
                // A line still coming in gets its settling time beyond the polling time.
                if (seen != Reply::Partial || elapsed.elapsed() >= budget + calls.settleMs)
                    break;
                left = calls.pollMs;
            }
            if (QFileInfo(CtkOutFile()).isFile() && !watcher.files().contains(CtkOutFile()))
                watcher.addPath(CtkOutFile());
            if (!waiter.wait(static_cast<int>(std::min<qint64>(calls.pollMs, left)), &watcher)) {
                abandon(request, QStringLiteral("取消"));
                return false;
            }
        }
        waiter.close();

        step = QStringLiteral("CheckCTKOUT 2");
        if (!replied && !CheckCTKOUT()) {
            g.gvMsg = QStringLiteral("呼叫票券系統失敗.");
            if (!rec.RMsg.isEmpty())
                g.gvMsg += rec.RMsg;
            logBoth(g.gvMsg);
            if (app::frmSure().SHOWMSG(g.gvMsg, kTitle, QStringLiteral("Y")) == 0) {
                abandon(request, QStringLiteral("無回覆"));
                return false;
            }
            // The operator's one answer is all he hears of a reply that has still not come.
            if (!CheckCTKOUT()) {
                abandon(request, QStringLiteral("無回覆"));
                return false;
            }
        }

        step = QStringLiteral("CheckCTKOUT Done");
        if (!ReadCTK_Out(rec)) {
            g.gvMsg = QStringLiteral("CTK資料讀取有問題: ") + rec.RMsg;
            logBoth(g.gvMsg);
            app::frmSure().SHOWMSG(g.gvMsg, kTitle, QStringLiteral("N"));
            return false;
        }

        step = QStringLiteral("CTK_RCode: ") + rec.RCode;
        if (rec.RCode == QLatin1String("0000"))
            return true;
        rec.ErrText = QStringLiteral("主機回傳錯誤碼:") + rec.RCode + QLatin1Char(',') + rec.RMsg;
        logBoth(rec.ErrText);
        return false;
    } catch (...) {
        waiter.close();
        app::ShowErr(QStringLiteral("basCTK_ProcCTK:") + step, app::ErrorFrom(std::current_exception()));
        return false;
    }
}

} // namespace rv::ticket
