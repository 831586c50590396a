#include "support/fake_dialogs.h"
#include "support/fake_pickers.h"

#include <QApplication>
#include <gtest/gtest.h>

// Every test executable runs with a QApplication (offscreen) and the scripted dialogs installed.
int main(int argc, char **argv)
{
    // ctest lists the tests before it sets their environment; listing must work without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("RV"));
    ::testing::InitGoogleTest(&argc, argv);
    rv::test::FakeDialogs::installGlobal();
    rv::test::FakePickers::installGlobal();
    return RUN_ALL_TESTS();
}
