#pragma once
#include "platform/settings_keys.h"

#include <QString>

namespace rv::app {

// Sets the settings-file and log paths, trims the logs and reads the workstation settings
// (section "PARAM" of the settings file) into the shared values. With a folder, the settings
// file and both logs lie directly in it; otherwise in ..\DAT and ..\LOG beside the program folder.
void InitGlobal(const QString &iniName = QString::fromLatin1(platform::settings::kWorkstationFile),
                const QString &folder = QString());

// A workstation-file setting of the table, from the file chosen by InitGlobal ("" when missing).
QString IniParam(const platform::settings::Setting &s);

} // namespace rv::app
