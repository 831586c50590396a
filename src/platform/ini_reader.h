#pragma once
#include <QString>

namespace rv::platform {

// Reads one value of a workstation INI file the way the platform's private-profile reader does:
// section and key names are case-insensitive, a value is at most 255 characters, a missing file,
// section or key reads as "". The file is decoded from the ANSI code page.
QString ReadIniValue(const QString &path, const QString &section, const QString &key);

} // namespace rv::platform
