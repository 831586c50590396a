#include "support/fake_dialogs.h"
#include "support/fake_picker.h"
#include "platform/system.h"
#include "widgets/desktop.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <cstring>

namespace {
// The name of what this process runs: ctest starts one process per test case with
// --gtest_filter=<Suite.Case>, so that filter names the case; a run by hand is "all".
QString runName(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0)
            return QStringLiteral("list");
        if (std::strncmp(argv[i], "--gtest_filter=", 15) == 0) {
            QString name = QString::fromLocal8Bit(argv[i] + 15);
            name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.-]")), QStringLiteral("_"));
            if (name.size() > 150)
                name = name.left(120) + QLatin1Char('_') + QString::number(qHash(name), 16);
            return name;
        }
    }
    return QStringLiteral("all");
}

// Each test case gets its own home, settings store and program folder, made empty at its start:
// ctest runs the cases of one executable side by side, and nothing one writes (the per-user
// settings, a template beside the program, default log files) may reach another. The folder is
// kept after the run so a failure can be looked into.
void usePrivateHome(int argc, char **argv)
{
    const QString exe = QFileInfo(QString::fromLocal8Bit(argv[0])).completeBaseName();
    const QString home = QStringLiteral(RV_TEST_HOME_ROOT "/") + exe + QLatin1Char('/') + runName(argc, argv);
    QDir(home).removeRecursively();
    QDir().mkpath(home + QStringLiteral("/config"));
    QDir().mkpath(home + QStringLiteral("/bin"));
    qputenv("HOME", QFile::encodeName(home));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + QStringLiteral("/config")));
    if (qEnvironmentVariableIsEmpty("RV_TEST_SOURCE_DIR"))
        qputenv("RV_TEST_SOURCE_DIR", RV_TEST_SOURCE_DIR);
    if (qEnvironmentVariableIsEmpty("RV_TEST_BUILD_DIR"))
        qputenv("RV_TEST_BUILD_DIR", RV_TEST_BUILD_DIR);
}
// A case whose name holds "Screen<w>x<h>" runs on an offscreen screen of that size (96 DPI, the
// window frames the offscreen platform draws), so a layout test meets the screen it names.
QByteArray offscreenPlatform(int argc, char **argv)
{
    static const QRegularExpression size(QStringLiteral("Screen(\\d+)x(\\d+)"));
    const auto m = size.match(runName(argc, argv));
    if (!m.hasMatch())
        return "offscreen";
    const QString path = QString::fromLocal8Bit(qgetenv("HOME")) + QStringLiteral("/offscreen-screen.json");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return "offscreen";
    file.write(QStringLiteral(R"({"windowFrameMargins": true, "screens": [{"name": "touch", "x": 0, "y": 0,)"
                              R"( "width": %1, "height": %2, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                   .arg(m.captured(1), m.captured(2))
                   .toUtf8());
    return "offscreen:configfile=" + QFile::encodeName(path);
}
} // namespace

// Every test executable runs with a QApplication (offscreen) and the scripted dialogs installed.
int main(int argc, char **argv)
{
    // ctest lists the tests before it sets their environment; listing must work without a display.
    usePrivateHome(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || qgetenv("QT_QPA_PLATFORM") == "offscreen")
        qputenv("QT_QPA_PLATFORM", offscreenPlatform(argc, argv));
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("RV"));
    rv::platform::UseSystemBeep();
    rv::platform::SetProgramFolder(QString::fromLocal8Bit(qgetenv("HOME")) + QStringLiteral("/bin"));
    ::testing::InitGoogleTest(&argc, argv);
    rv::test::FakeDialogs::installGlobal();
    rv::test::FakePickers::installGlobal();
    return RUN_ALL_TESTS();
}
