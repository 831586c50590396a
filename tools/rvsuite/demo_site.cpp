#include "rvsuite/demo_site.h"

#include "rvsuite/demo.h"
#include "rvsuite/target.h"

#include "app/error_trail.h"
#include "app/text_helpers.h"
#include "data/connection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace rv::suite {
namespace {

const SiteBooking kSiteBookings[] = {
    {"陳志明", "C"}, {"李家豪", "B"}, {"王美玲", "Y"}, {"謝宜蓁", "BC"},
};

// A word for a POSIX shell, whatever it holds.
QString shellWord(const QString &s)
{
    QString q = s;
    q.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

} // namespace

QString SiteTicketProgram(const QString &root)
{
    return QDir(QFileInfo(root).absoluteFilePath()).filePath(QStringLiteral("CTK/CTK"));
}

void MakeSiteDemo(const QString &rootIn, const QString &rvsuiteProgram, const QString &connection)
{
    const QString root = QFileInfo(rootIn).absoluteFilePath();
    // The script names the root's connection, which never holds a password.
    const QString database = RootConnectionString(root);
    data::Connection cn;
    OpenTarget(ParseTarget(connection.isEmpty() ? database : connection), cn);
    cn.Execute(QStringLiteral("Update xxPARAM Set ParamValue = 'ZAVQ' Where ParamID = 'CustApp'"));
    // The standard edition's count flag means nothing here: the site keeps reason tags in CFlag.
    // (The kind goes into CustMark, a column RV adds at its first start; the demo's bookings
    // start without one.)
    cn.Execute(QStringLiteral("Update TblBook Set CFlag = ''"));
    for (const SiteBooking &b : kSiteBookings)
        cn.Execute(QStringLiteral("Update TblBook Set CFlag = ") + app::SQLStr(QString::fromLatin1(b.tags))
                   + QStringLiteral(" Where CustName = ") + app::SQLStr(QString::fromUtf8(b.name)));
    cn.close();

    // The exchange folder and the program RV starts when it finds no ticket program running.
    const QString program = SiteTicketProgram(root);
    const QString folder = QFileInfo(program).absolutePath();
    if (!QDir().mkpath(folder))
        throw app::RvError(-1, QStringLiteral("Cannot create ") + folder);
    QFile f(program);
    // The shell stays as the stand-in's parent (no exec): RV recognises a running ticket program
    // by its path, and this script's path is what the shell's command line shows.
    const QByteArray script = QStringLiteral("#!/bin/sh\n"
                                             "# The stand-in ticket and membership program of the site demo; options\n"
                                             "# given here go to it (rvsuite ticket --help).\n"
                                             "%1 ticket %2 %3 \"$@\"\n")
                                  .arg(shellWord(QFileInfo(rvsuiteProgram).absoluteFilePath()), shellWord(folder),
                                       shellWord(database))
                                  .toUtf8();
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(script) != script.size())
        throw app::RvError(-1, QStringLiteral("Cannot write ") + program);
    f.close();
    f.setPermissions(f.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther);
}

} // namespace rv::suite
