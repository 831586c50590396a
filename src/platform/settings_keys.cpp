/*
 * Resolves a row of the settings table to the names it is stored under, and gathers the rows'
 * addresses in table order.
 */
#include "platform/settings_keys.h"

namespace rv::platform::settings {
namespace {
bool isPlaceholder(const char *part) { return part[0] == '<'; }

QString partOf(const char *stored, const QString &given)
{
    return isPlaceholder(stored) ? given : QString::fromUtf8(stored);
}

#define RV_SETTING_ADDRESS(name, app, section, key, def, purpose) &name,
// Inline constants have one address program-wide, so an entry equals &settings::CodePage taken in
// another file.
const Setting *const kAll[] = {RV_SETTINGS(RV_SETTING_ADDRESS)};
#undef RV_SETTING_ADDRESS
} // namespace

Name NameOf(const Setting &s, const Parts &parts)
{
    return {QString::fromUtf8(s.app), partOf(s.section, parts.section), partOf(s.key, parts.key)};
}

QString Default(const Setting &s) { return QString::fromUtf8(s.defaultValue); }

std::span<const Setting *const> All() { return kAll; }

} // namespace rv::platform::settings
