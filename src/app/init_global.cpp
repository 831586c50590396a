/*
 * Prepares the shared values at start-up: first the settings and log paths, then the log size
 * checks, then the workstation settings. The order matters, because the size checks and IniParam
 * take their paths from the shared values filled just before. The body runs under RunTrail, so an
 * exception is reported and the values not yet reached keep what they had.
 */
#include "app/init_global.h"
#include "app/error_trail.h"
#include "app/logs.h"
#include "app/shared_values.h"
#include "platform/ini_reader.h"
#include "platform/system.h"

#include <QDir>

namespace rv::app {

QString IniParam(const platform::settings::Setting &s)
{
    return platform::ReadIniValue(G().gsIniFile, QString::fromUtf8(s.section), QString::fromUtf8(s.key));
}

void InitGlobal(const QString &iniName, const QString &folder)
{
    RunTrail(QStringLiteral("InitGlobal"), [&] {
        auto &g = G();
        const QString prog = platform::ProgramFolder();
        QDir::setCurrent(prog);
        const QString base = platform::ExeBaseName();
        if (folder.isEmpty()) {
            // cleanPath folds the "..": a program folder C:/RV/BIN gives C:/RV/DAT/ plus iniName.
            g.gsIniFile = QDir::cleanPath(prog + QStringLiteral("/../DAT/") + iniName);
            g.gsLogFile = QDir::cleanPath(prog + QStringLiteral("/../LOG/") + base + QStringLiteral(".LOG"));
            g.gsErrFile = QDir::cleanPath(prog + QStringLiteral("/../LOG/") + base + QStringLiteral(".ERR"));
        } else {
            g.gsIniFile = QDir::cleanPath(folder + QLatin1Char('/') + iniName);
            g.gsLogFile = QDir::cleanPath(folder + QLatin1Char('/') + base + QStringLiteral(".LOG"));
            g.gsErrFile = QDir::cleanPath(folder + QLatin1Char('/') + base + QStringLiteral(".ERR"));
        }
        // 1000 KB is 1,024,000 bytes, ten times the default limit of both checks.
        CheckLogSize(1000);
        CheckErrSize(1000);

        namespace settings = platform::settings;
        g.gsCustName = IniParam(settings::CustName);
        g.gsCalendar = IniParam(settings::Calendar);
        // A missing key reads as "" and has just overwritten the built-in value, so the default
        // must be put back.
        if (g.gsCalendar.isEmpty())
            g.gsCalendar = settings::Default(settings::Calendar);
        g.gsDateSep = IniParam(settings::DateSep);
        if (g.gsDateSep.isEmpty())
            g.gsDateSep = settings::Default(settings::DateSep);
        g.gsLogoFile = IniParam(settings::LogoFile);
        g.gsUserID = IniParam(settings::DefUserID);
        // Without a configured user the system's user name stands in, cut to 20 characters.
        if (g.gsUserID.isEmpty())
            g.gsUserID = platform::UserName().left(20);
        g.gsLoginWS = platform::ComputerName();
        g.gsDateQuote = QStringLiteral("'");
    });
}

} // namespace rv::app
