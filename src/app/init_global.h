#pragma once
#include <QString>

namespace rv::app {

// Sets the settings-file and log paths, trims the logs and reads the workstation settings
// (section "PARAM" of the settings file) into the shared values. With a folder, the settings
// file and both logs lie directly in it; otherwise in ..\DAT and ..\LOG beside the program folder.
void InitGlobal(const QString &iniName = QStringLiteral("IDPARAM.INI"), const QString &folder = QString());

// A key of section "PARAM" of the settings file chosen by InitGlobal ("" when missing).
QString IniParam(const QString &key);

} // namespace rv::app
