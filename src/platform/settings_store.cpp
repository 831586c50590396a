#include "platform/settings_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <memory>

namespace rv::platform {
namespace {

#ifdef Q_OS_WIN
// The key under which the suite's programs keep their application/section/key settings.
const QString kRegistryRoot = QStringLiteral("HKEY_CURRENT_USER\\Software\\VB and VBA Program Settings\\");
#endif

// QSettings treats '/' and '\' in keys as group separators; the suite's names contain neither,
// but a stray one must not move a value into another section.
QString clean(QString s)
{
    s.replace(QLatin1Char('/'), QLatin1Char('_'));
    s.replace(QLatin1Char('\\'), QLatin1Char('_'));
    return s;
}

std::unique_ptr<QSettings> open(const QString &app)
{
#ifdef Q_OS_WIN
    return std::make_unique<QSettings>(kRegistryRoot + clean(app), QSettings::NativeFormat);
#else
    return std::make_unique<QSettings>(SettingsStore::location(app), QSettings::IniFormat);
#endif
}

// The settings hold the enciphered database password and the hand-over: the folder and every file
// are the user's alone (0700, 0600), whatever the file-creation mask. The folder is closed before
// the first file is written into it; a file left readable by an older version is closed at its next
// save.
void keepPrivate(const QString &app)
{
#ifndef Q_OS_WIN
    const QString file = SettingsStore::location(app);
    const QString dir = QFileInfo(file).absolutePath();
    QDir().mkpath(dir);
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (QFileInfo::exists(file))
        QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
#else
    Q_UNUSED(app)
#endif
}
} // namespace

QString SettingsStore::location(const QString &app)
{
#ifdef Q_OS_WIN
    return kRegistryRoot + clean(app);
#else
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/rvsuite/") + clean(app) + QStringLiteral(".ini");
#endif
}

QString SettingsStore::get(const QString &app, const QString &section, const QString &key,
                           const QString &defaultValue)
{
    auto s = open(app);
    const QVariant v = s->value(clean(section) + QLatin1Char('/') + clean(key));
    if (!v.isValid())
        return defaultValue;
    // An INI value with unquoted commas (a hand-edited file) reads as a list; keep its text.
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList().join(QLatin1Char(','));
    return v.toString();
}

void SettingsStore::save(const QString &app, const QString &section, const QString &key,
                         const QString &value)
{
    keepPrivate(app);
    auto s = open(app);
    s->setValue(clean(section) + QLatin1Char('/') + clean(key), value);
    s->sync();
    keepPrivate(app);
}

void SettingsStore::remove(const QString &app, const QString &section, const QString &key)
{
    keepPrivate(app);
    auto s = open(app);
    s->remove(key.isEmpty() ? clean(section) : clean(section) + QLatin1Char('/') + clean(key));
    s->sync();
    keepPrivate(app);
}

QString SettingsStore::get(const settings::Setting &s, const settings::Parts &parts)
{
    const settings::Name n = settings::NameOf(s, parts);
    return get(n.app, n.section, n.key);
}

void SettingsStore::save(const settings::Setting &s, const settings::Parts &parts, const QString &value)
{
    const settings::Name n = settings::NameOf(s, parts);
    save(n.app, n.section, n.key, value);
}

void SettingsStore::remove(const settings::Setting &s, const settings::Parts &parts)
{
    const settings::Name n = settings::NameOf(s, parts);
    remove(n.app, n.section, n.key);
}

} // namespace rv::platform
