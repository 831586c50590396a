#include "rvsuite/ticket.h"
#include "rvsuite/target.h"

#include "app/error_trail.h"
#include "app/text_helpers.h"
#include "data/connection.h"
#include "platform/codepage.h"
#include "platform/system.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

#include <csignal>
#include <iostream>
#include <memory>

namespace rv::suite {

namespace {

struct Options {
    QString folder;
    QString database;
    int delayMs = 0;
    bool never = false;
    bool shortLine = false;
    bool gotk = false;
    QString points;
    int piecesMs = -1;        // below 0: the reply appears whole
    bool bare = false;        // no line end after the reply
    bool stale = false;
    bool refuseUnknown = false;
    int idleSeconds = 60;
};

volatile std::sig_atomic_t g_stop = 0;
extern "C" void onStopSignal(int) { g_stop = 1; }

// The request, once its line is complete (the requester writes it with its line end).
bool takeRequest(const QString &inFile, QString &line)
{
    QFile f(inFile);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QByteArray bytes = f.readAll();
    f.close();
    if (!bytes.endsWith("\r\n"))
        return false;
    QFile::remove(inFile);
    bytes.chop(2);
    line = platform::CodePage::toUnicode(bytes);
    return true;
}

QString reply(const Options &o, data::Connection &cn, const QString &request)
{
    const QString service = request.left(4);
    const QString action = request.mid(4, 8).trimmed();
    const QString data = request.mid(16);
    if (o.gotk)
        return QStringLiteral("GOTK") + app::PadB(action, 8) + QStringLiteral("0000") + QStringLiteral("點數:") + o.points;
    if (service != QLatin1String("MOHT") || action != QLatin1String("QUERY"))
        return app::PadB(service, 4) + app::PadB(action, 8) + QStringLiteral("0099") + QStringLiteral("不支援的服務");
    const QString head = QStringLiteral("MOHT") + app::PadB(action, 8);
    // A telephone number in Taiwan begins with 0; the ticket system checks that much itself.
    if (!data.startsWith(QLatin1Char('0')))
        return head + QStringLiteral("0002") + QStringLiteral("電話號碼不正確:") + data;
    const data::Recordset rs = cn.Open(QStringLiteral("Select CustNo , CustName From Cust Where Tel1 = ")
                                       + app::SQLStr(data) + QStringLiteral(" Order by CustNo"));
    if (rs.eof()) {
        if (o.refuseUnknown)
            return head + QStringLiteral("0001") + QStringLiteral("查無此電話的會員:") + data;
        // A caller who is no member: found nothing, no name and no member number.
        return head + QStringLiteral("0000:");
    }
    return head + QStringLiteral("0000") + rs.value(1) + QLatin1Char(':') + rs.value(0);
}

QString outFile(const QString &folder) { return QDir(folder).filePath(QStringLiteral("OUT.txt")); }

// The reply appears whole: written beside and renamed, so a reader never sees half a line.
// With pieces it is written into OUT.txt itself, the first half, a pause, then the rest, as a
// program that writes as it goes would.
void writeReply(const Options &o, const QString &line)
{
    const QByteArray bytes = platform::CodePage::fromUnicode(line + (o.bare ? QString() : QStringLiteral("\r\n")));
    if (o.piecesMs >= 0) {
        // Cut between characters, never inside one.
        const QByteArray first = platform::CodePage::fromUnicode(line.left((line.size() + 1) / 2));
        QFile f(outFile(o.folder));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw app::RvError(75, QStringLiteral("cannot write ") + f.fileName());
        f.write(first);
        f.flush();
        std::cout << "ticket: first piece written" << std::endl;
        platform::SleepMs(o.piecesMs);
        f.write(bytes.mid(first.size()));
        f.close();
        return;
    }
    const QDir dir(o.folder);
    const QString part = dir.filePath(QStringLiteral("OUT.part"));
    QFile f(part);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw app::RvError(75, QStringLiteral("cannot write ") + part);
    f.write(bytes);
    f.close();
    QFile::remove(outFile(o.folder));
    if (!QFile::rename(part, outFile(o.folder))) {
        QFile::remove(part);
        throw app::RvError(75, QStringLiteral("cannot replace ") + outFile(o.folder));
    }
}

// An old reply that cannot be removed: the file is made immutable where the system allows it
// (Linux, as root), read-only otherwise. Undone when the stand-in ends.
class StaleReply {
public:
    explicit StaleReply(const QString &folder) : m_file(outFile(folder))
    {
        QFile f(m_file);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw app::RvError(75, QStringLiteral("cannot write ") + m_file);
        f.write(platform::CodePage::fromUnicode(QStringLiteral("MOHTQUERY   0000舊的回覆:C000\r\n")));
        f.close();
        m_immutable = setImmutable(true);
        QFile::setPermissions(m_file, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
        std::cout << "ticket: stale reply left in " << m_file.toStdString()
                  << (m_immutable ? " (immutable)" : " (read-only)") << std::endl;
    }
    ~StaleReply()
    {
        if (m_immutable)
            setImmutable(false);
        QFile::setPermissions(m_file, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                          | QFileDevice::ReadOther);
        QFile::remove(m_file);
    }

private:
    bool setImmutable(bool on)
    {
#ifdef Q_OS_LINUX
        const int fd = ::open(QFile::encodeName(m_file).constData(), O_RDONLY);
        if (fd < 0)
            return false;
        int flags = 0;
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (ok) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return ok;
#else
        Q_UNUSED(on);
        return false;
#endif
    }

    QString m_file;
    bool m_immutable = false;
};

} // namespace

int RunTicket(const QStringList &args)
{
    Options o;
    QStringList plain;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        const bool hasValue = i + 1 < args.size();
        bool ok = true;
        if (a == QLatin1String("--delay") && hasValue)
            o.delayMs = args.at(++i).toInt(&ok);
        else if (a == QLatin1String("--never"))
            o.never = true;
        else if (a == QLatin1String("--short"))
            o.shortLine = true;
        else if (a == QLatin1String("--gotk") && hasValue) {
            o.gotk = true;
            o.points = args.at(++i);
        } else if (a == QLatin1String("--idle") && hasValue)
            o.idleSeconds = args.at(++i).toInt(&ok);
        else if (a == QLatin1String("--pieces") && hasValue)
            o.piecesMs = args.at(++i).toInt(&ok);
        else if (a == QLatin1String("--bare"))
            o.bare = true;
        else if (a == QLatin1String("--stale"))
            o.stale = true;
        else if (a == QLatin1String("--refuse-unknown"))
            o.refuseUnknown = true;
        else if (a.startsWith(QLatin1String("--")))
            ok = false;
        else
            plain << a;
        if (!ok) {
            std::cerr << "rvsuite: ticket: bad option " << a.toStdString() << "\nusage:\n" << kTicketUsage;
            return 2;
        }
    }
    if (plain.size() != 2) {
        std::cerr << "usage:\n" << kTicketUsage;
        return 2;
    }
    o.folder = plain.at(0);
    o.database = plain.at(1);
    if (!QFileInfo(o.folder).isDir()) {
        std::cerr << "rvsuite: ticket: no folder " << o.folder.toStdString() << "\n";
        return 1;
    }
    // One stand-in per folder: a second one started meanwhile leaves the work to the first.
    QLockFile lock(QDir(o.folder).filePath(QStringLiteral("ticket.lock")));
    if (!lock.tryLock(0)) {
        qint64 pid = 0;
        QString host, app;
        lock.getLockInfo(&pid, &host, &app);
        std::cout << "ticket: another stand-in (process " << pid << ") serves " << o.folder.toStdString()
                  << "; stop it to start one with other options\n";
        return 0;
    }
    std::signal(SIGINT, onStopSignal);
    std::signal(SIGTERM, onStopSignal);
    data::Connection cn;
    OpenTarget(ParseTarget(o.database), cn);

    const QString inFile = QDir(o.folder).filePath(QStringLiteral("IN.txt"));
    std::unique_ptr<StaleReply> stale;
    if (o.stale)
        stale = std::make_unique<StaleReply>(o.folder);
    QElapsedTimer idle;
    idle.start();
    while (!g_stop && QFileInfo(o.folder).isDir() && idle.elapsed() < static_cast<qint64>(o.idleSeconds) * 1000) {
        QString request;
        if (!takeRequest(inFile, request)) {
            platform::SleepMs(20);
            continue;
        }
        idle.restart();
        std::cout << "ticket: request " << request.toStdString() << std::endl;
        if (o.never)
            continue;
        QString line = reply(o, cn, request);
        if (o.shortLine)
            line = line.left(15);
        if (o.delayMs > 0)
            platform::SleepMs(o.delayMs);
        try {
            writeReply(o, line);
            std::cout << "ticket: reply " << line.toStdString() << std::endl;
        } catch (const app::RvError &e) {
            // The stale reply, say, stays in the way: the requester has to notice that alone.
            std::cout << "ticket: no reply, " << e.description().toStdString() << std::endl;
        }
        idle.restart();
    }
    // A folder removed under us took the lock file with it: the lock's own clean-up then only
    // notes that the file is gone.
    return 0;
}

} // namespace rv::suite
