#include "support/fake_dialogs.h"
#include "support/fake_pickers.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {
// Each test executable gets its own home and config folder, so the settings store it writes is
// never the user's.
void usePrivateHome(const char *argv0)
{
    const QString exe = QFileInfo(QString::fromLocal8Bit(argv0)).completeBaseName();
    const QString home = QStringLiteral(RV_TEST_HOME_ROOT "/") + exe;
    QDir().mkpath(home + QStringLiteral("/config"));
    qputenv("HOME", QFile::encodeName(home));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + QStringLiteral("/config")));
    if (qEnvironmentVariableIsEmpty("RV_TEST_SOURCE_DIR"))
        qputenv("RV_TEST_SOURCE_DIR", RV_TEST_SOURCE_DIR);
}
} // namespace

// Every test executable runs with a QApplication (offscreen) and the scripted dialogs installed.
int main(int argc, char **argv)
{
    // ctest lists the tests before it sets their environment; listing must work without a display.
    usePrivateHome(argv[0]);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("RV"));
    ::testing::InitGoogleTest(&argc, argv);
    rv::test::FakeDialogs::installGlobal();
    rv::test::FakePickers::installGlobal();
    return RUN_ALL_TESTS();
}
