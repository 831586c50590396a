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

#include <iostream>
#include <memory>

namespace rv::suite {

namespace {

const char *const kTicketUsage =
    "usage: rvsuite ticket <folder> <database> [--delay MS] [--never] [--short] [--gotk POINTS]\n"
    "                      [--idle SECONDS]\n"
    "  answers each request written to <folder>/IN.txt in <folder>/OUT.txt:\n"
    "  \"MOHT\"/\"QUERY\" with a telephone number gives return code 0000 and \"<name>:<member number>\"\n"
    "  for a member of Cust, or 0001 and an error text for an unknown number.\n"
    "  --delay MS     waits MS milliseconds before answering\n"
    "  --never        reads requests but never answers\n"
    "  --short        answers with the first 15 characters of the reply only\n"
    "  --gotk POINTS  answers every request with a \"GOTK\" points reply\n"
    "  --idle SECONDS ends after that long without a request (default 60)\n";

struct Options {
    QString folder;
    QString database;
    int delayMs = 0;
    bool never = false;
    bool shortLine = false;
    bool gotk = false;
    QString points;
    int idleSeconds = 60;
};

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
    const data::Recordset rs = cn.Open(QStringLiteral("Select CustNo , CustName From Cust Where Tel1 = ")
                                       + app::SQLStr(data) + QStringLiteral(" Order by CustNo"));
    if (rs.eof())
        return QStringLiteral("MOHT") + app::PadB(action, 8) + QStringLiteral("0001") + QStringLiteral("查無此電話的會員:") + data;
    return QStringLiteral("MOHT") + app::PadB(action, 8) + QStringLiteral("0000") + rs.value(1) + QLatin1Char(':')
           + rs.value(0);
}

// The reply appears whole: written beside and renamed, so a reader never sees half a line.
void writeReply(const QString &folder, const QString &line)
{
    const QDir dir(folder);
    const QString part = dir.filePath(QStringLiteral("OUT.part"));
    QFile f(part);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw app::RvError(75, QStringLiteral("cannot write ") + part);
    f.write(platform::CodePage::fromUnicode(line + QStringLiteral("\r\n")));
    f.close();
    QFile::remove(dir.filePath(QStringLiteral("OUT.txt")));
    QFile::rename(part, dir.filePath(QStringLiteral("OUT.txt")));
}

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
        else if (a.startsWith(QLatin1String("--")))
            ok = false;
        else
            plain << a;
        if (!ok) {
            std::cerr << "rvsuite: ticket: bad option " << a.toStdString() << "\n" << kTicketUsage;
            return 2;
        }
    }
    if (plain.size() != 2) {
        std::cerr << kTicketUsage;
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
        std::cout << "ticket: another stand-in serves " << o.folder.toStdString() << "\n";
        return 0;
    }
    data::Connection cn;
    OpenTarget(ParseTarget(o.database), cn);

    const QString inFile = QDir(o.folder).filePath(QStringLiteral("IN.txt"));
    QElapsedTimer idle;
    idle.start();
    while (QFileInfo(o.folder).isDir() && idle.elapsed() < static_cast<qint64>(o.idleSeconds) * 1000) {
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
        writeReply(o.folder, line);
        std::cout << "ticket: reply " << line.toStdString() << std::endl;
        idle.restart();
    }
    // A folder removed under us took the lock file with it: the lock's own clean-up then only
    // notes that the file is gone.
    return 0;
}

} // namespace rv::suite
