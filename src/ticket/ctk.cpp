#include "ticket/ctk.h"
#include "app/dialog_registry.h"
#include "app/error_trail.h"
#include "app/logs.h"
#include "app/shared_values.h"
#include "app/system_helpers.h"
#include "app/text_helpers.h"
#include "data/suite_connection.h"
#include "platform/codepage.h"
#include "platform/settings_store.h"
#include "platform/system.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace rv::ticket {

namespace {

const QString kTitle = QStringLiteral("訊息視窗");
const QString kSettingsApp = QStringLiteral("SYS");
const QString kSettingsSection = QStringLiteral("CTK");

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

// The first line of the file that holds more than blanks, decoded from the ANSI code page;
// false when the file cannot be opened or has no such line. The file is closed on return.
bool firstLine(const QString &path, QString &line)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    while (!f.atEnd()) {
        QByteArray bytes = f.readLine();
        while (bytes.endsWith('\n') || bytes.endsWith('\r'))
            bytes.chop(1);
        const QString text = platform::CodePage::toUnicode(bytes);
        if (!text.trimmed().isEmpty()) {
            line = text;
            return true;
        }
    }
    return false;
}

// Leading number of a text as the suite reads numbers: blanks skipped, an optional sign, digits
// and one decimal point; 0 when nothing numeric leads.
double leadingValue(const QString &text)
{
    const QString t = text.trimmed();
    int i = 0;
    if (i < t.size() && (t.at(i) == QLatin1Char('-') || t.at(i) == QLatin1Char('+')))
        ++i;
    bool dot = false;
    while (i < t.size() && (t.at(i).isDigit() || (!dot && t.at(i) == QLatin1Char('.')))) {
        dot = dot || t.at(i) == QLatin1Char('.');
        ++i;
    }
    bool ok = false;
    const double v = t.left(i).toDouble(&ok);
    return ok ? v : 0;
}

// Lets window messages (paints, timers) run for up to ms; a change in the exchange folder ends
// the wait early. Input stays queued: the exchange runs inside an operator's command.
void waitAwhile(int ms, QFileSystemWatcher *watcher)
{
    if (ms <= 0)
        return;
    if (!QCoreApplication::instance()) {
        platform::SleepMs(ms);
        return;
    }
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    if (watcher) {
        QObject::connect(watcher, &QFileSystemWatcher::directoryChanged, &loop, &QEventLoop::quit);
        QObject::connect(watcher, &QFileSystemWatcher::fileChanged, &loop, &QEventLoop::quit);
    }
    timer.start(ms);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

void logBoth(const QString &text)
{
    app::WriteLog(text);
    data::WriteAPLog(platform::ExeBaseName(), QStringLiteral("CTK"), text);
}

} // namespace

QString CtkFolder()
{
    const QString v = platform::SettingsStore::get(kSettingsApp, kSettingsSection, QStringLiteral("Folder"));
    return v.trimmed().isEmpty() ? defaultFolder() : v.trimmed();
}

QString CtkProgram()
{
    const QString v = platform::SettingsStore::get(kSettingsApp, kSettingsSection, QStringLiteral("Program"));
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
    c.isRunning = [](const QString &file) { return app::IsProcessRunning(file); };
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

void CtkCalls::reset() { current() = defaultCalls(); }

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
    app::RunTrail(QStringLiteral("basCTK_WriteCTK_IN"), [&] {
        // A reply left from an earlier exchange must never be read as this one's.
        QFile::remove(CtkInFile());
        QFile::remove(CtkOutFile());
        line = CtkRequestLine(rec);
        if (!app::AppendAnsi(CtkInFile(), line + QStringLiteral("\r\n")))
            throw app::RvError(75, QStringLiteral("Path/File access error: ") + CtkInFile());
        ok = true;
    }, app::Trail::Silent);
    app::WriteLog(QStringLiteral("WriteSVC: ") + line);
    return ok;
}

bool CheckCTKOUT()
{
    bool found = false;
    app::RunTrail(QStringLiteral("basCTK_CheckCTKOUT"), [&] {
        const QString out = CtkOutFile();
        if (!QFileInfo(out).isFile())
            return;
        // The copy leaves the ticket program free to keep its own file open.
        const QString copy = CtkOutCopy();
        QFile::remove(copy);
        if (!QFile::copy(out, copy))
            throw app::RvError(75, QStringLiteral("Path/File access error: ") + copy);
        QString line;
        found = firstLine(copy, line);
    }, app::Trail::Silent);
    return found;
}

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
        rec.RPoints = std::abs(leadingValue(rec.RMsg.mid(colon + 1)));
    return true;
}

bool ProcCTK(CTKRec &rec)
{
    auto &g = app::G();
    QString step;
    try {
        if (!WriteCTK_IN(rec)) {
            app::frmSure().SHOWMSG(QStringLiteral("寫入票券系統資料檔失敗"), kTitle, QStringLiteral("N"));
            app::WriteLog(QStringLiteral("寫入IN.txt失敗"));
            return false;
        }
        step = QStringLiteral("WriteCTK_IN OK");
        rec.RMsg.clear();
        rec.RCode.clear();

        const CtkCalls &calls = CtkCalls::current();
        const QString folder = CtkFolder();
        QFileSystemWatcher watcher;
        if (QFileInfo(folder).isDir())
            watcher.addPath(folder);
        const QString program = CtkProgram();
        if (calls.isRunning(QFileInfo(program).fileName())) {
            waitAwhile(calls.runningWaitMs, nullptr);
        } else {
            QFile::remove(CtkOutFile());
            calls.start(program, folder);
        }

        step = QStringLiteral("CheckCTKOUT");
        // The wait is bounded by the polling time; the watcher only ends a pause early.
        const qint64 budget = static_cast<qint64>(calls.polls) * calls.pollMs;
        QElapsedTimer elapsed;
        elapsed.start();
        bool replied = false;
        for (;;) {
            if (CheckCTKOUT()) {
                replied = true;
                break;
            }
            const qint64 left = budget - elapsed.elapsed();
            if (left <= 0)
                break;
            if (QFileInfo(CtkOutFile()).isFile() && !watcher.files().contains(CtkOutFile()))
                watcher.addPath(CtkOutFile());
            waitAwhile(static_cast<int>(std::min<qint64>(calls.pollMs, left)), &watcher);
        }

        step = QStringLiteral("CheckCTKOUT 2");
        if (!replied && !CheckCTKOUT()) {
            g.gvMsg = QStringLiteral("呼叫票券系統失敗.");
            if (!rec.RMsg.isEmpty())
                g.gvMsg += rec.RMsg;
            logBoth(g.gvMsg);
            if (app::frmSure().SHOWMSG(g.gvMsg, kTitle, QStringLiteral("Y")) == 0)
                return false;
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
        app::ShowErr(QStringLiteral("basCTK_ProcCTK:") + step, app::ErrorFrom(std::current_exception()));
        return false;
    }
}

} // namespace rv::ticket
