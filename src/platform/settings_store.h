#pragma once
#include "platform/settings_keys.h"

#include <QString>

namespace rv::platform {

// The per-user settings store of application / section / key values that the suite's programs
// share. Windows: the registry key the suite's programs use; elsewhere one INI file per
// application under the user's config folder ($XDG_CONFIG_HOME/rvsuite/<application>.ini).
class SettingsStore final {
public:
    static QString get(const QString &app, const QString &section, const QString &key,
                       const QString &defaultValue = QString());
    static void save(const QString &app, const QString &section, const QString &key,
                     const QString &value);
    // Removes one key, or the whole section when key is empty.
    static void remove(const QString &app, const QString &section, const QString &key = QString());
    // The same by a setting of the table; a placeholder section or key takes the part given.
    static QString get(const settings::Setting &s, const settings::Parts &parts = {});
    static void save(const settings::Setting &s, const QString &value) { save(s, {}, value); }
    static void save(const settings::Setting &s, const settings::Parts &parts, const QString &value);
    static void remove(const settings::Setting &s, const settings::Parts &parts = {});
    // The file or registry path that holds an application's settings (for tests and the tools).
    static QString location(const QString &app);
};

} // namespace rv::platform
