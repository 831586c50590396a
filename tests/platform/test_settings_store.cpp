/*
 * Exercises a store of texts addressed by application, section and key, together with the file
 * behind it. The fixture derives an application name from the running test and deletes that
 * application's file, so every test starts with nothing stored. The tests then cover where the
 * file lies, saving, defaults, deletion of a key or a section, and a file written by hand.
 */
#include "platform/settings_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using rv::platform::SettingsStore;

namespace {

// ctest runs the tests of one executable side by side: each test has its own application.
class SettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_app = QStringLiteral("T_") + QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Values left by an earlier run would break the lookups that expect nothing stored. When
        // there is no file, remove() just returns false.
        QFile::remove(SettingsStore::location(m_app));
    }
    QString m_app;
};

TEST_F(SettingsStoreTest, LivesUnderThePrivateConfigFolder)
{
    // The test main gives every test case its own config folder, never the user's nor another test's.
    const QString own = QStringLiteral("/testhome/platform_test_settings_store/")
                        + QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name())
                        + QLatin1Char('.')
                        + QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name())
                        + QStringLiteral("/config/rvsuite/T_");
    const QString all = QStringLiteral("/testhome/platform_test_settings_store/all/config/rvsuite/T_");
    // Either folder passes: the one named after this suite and test, or the one named all.
    EXPECT_TRUE(SettingsStore::location(m_app).contains(own) || SettingsStore::location(m_app).contains(all))
        << SettingsStore::location(m_app).toStdString();
}

TEST_F(SettingsStoreTest, RoundTripDefaultsAndDelete)
{
    // Nothing is saved yet, so the result is the default, or an empty string where none is given.
    EXPECT_EQ(SettingsStore::get(m_app, QStringLiteral("SYS"), QStringLiteral("POSID")), QString());
    EXPECT_EQ(SettingsStore::get(m_app, QStringLiteral("SYS"), QStringLiteral("POSID"), QStringLiteral("WS01")),
              QStringLiteral("WS01"));

    // The values hold what an INI file could misread: Chinese text, semicolons, equals signs, a
    // comma, and nothing at all.
    const struct { const char *section, *key; QString value; } values[] = {
        {"SYS", "POSID", QStringLiteral("WS02")},
        {"SYS", "UserID", QStringLiteral("王小明")},
        {"ADOCntStr", "RV", QStringLiteral("Provider=SQLOLEDB;Data Source=srv,1433;Initial Catalog=POS")},
        {"CD", "CDport", QString()},
    };
    for (const auto &v : values)
        SettingsStore::save(m_app, QString::fromLatin1(v.section), QString::fromLatin1(v.key), v.value);
    // Each lookup passes a default, so CDport must come back empty and not as "default": a saved
    // empty value counts as present.
    for (const auto &v : values)
        EXPECT_EQ(SettingsStore::get(m_app, QString::fromLatin1(v.section), QString::fromLatin1(v.key),
                                     QStringLiteral("default")), v.value) << v.key;

    SettingsStore::remove(m_app, QStringLiteral("SYS"), QStringLiteral("UserID"));
    EXPECT_EQ(SettingsStore::get(m_app, QStringLiteral("SYS"), QStringLiteral("UserID")), QString());
    EXPECT_EQ(SettingsStore::get(m_app, QStringLiteral("SYS"), QStringLiteral("POSID")), QStringLiteral("WS02"));

    // Without a key the whole section goes, including the POSID that the removal of UserID had
    // left.
    SettingsStore::remove(m_app, QStringLiteral("SYS"));
    EXPECT_EQ(SettingsStore::get(m_app, QStringLiteral("SYS"), QStringLiteral("POSID")), QString());
    EXPECT_EQ(SettingsStore::get(m_app, QStringLiteral("ADOCntStr"), QStringLiteral("RV")), values[2].value)
        << "deleting a section leaves the others";
}

TEST_F(SettingsStoreTest, HandEditedValueWithCommasKeepsItsText)
{
    const QString path = SettingsStore::location(m_app);
    // Written by hand, before the store has made its folder.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // To an INI reader such as QSettings an unquoted comma separates list items; the store must
    // still return COM3,2400 as one text.
    f.write("[CD]\nCDport=COM3,2400\n");
    f.close();
    EXPECT_EQ(SettingsStore::get(m_app, QStringLiteral("CD"), QStringLiteral("CDport")), QStringLiteral("COM3,2400"));
}

} // namespace
