#include "board/change_tbl.h"
#include "board/fm_rv.h"
#include "booking/date_picker.h"
#include "dialogs/basic_dialogs.h"
#include "dialogs/color_dialog_form.h"
#include "platform/system.h"
#include "startup/report_command.h"
#include "startup/startup.h"
#include "widgets/desktop.h"

#include <QApplication>
#include <QFont>

#include <cstdio>
#include <cstring>

int main(int argc, char *argv[])
{
    // Answered before anything starts: no display, settings or database are needed for it.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("RV %s\n", RV_VERSION);
        return 0;
    }
    // Logs, exports and reports name guests and their telephone numbers.
    rv::platform::RestrictNewFiles();
    // The headless report needs no display.
    const bool report = rv::startup::IsReportCommand(argc, argv);
    if (report) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // Run from cron, with no session: Qt's warning about it would be mailed every night.
        rv::platform::EnsureRuntimeDir();
    }
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("RV"));
    QApplication::setApplicationVersion(QStringLiteral(RV_VERSION));
    QApplication::setFont(QFont(QStringLiteral("Noto Sans CJK TC"), 11));
    rv::platform::UseSystemBeep();
    if (report)
        return rv::startup::RunReportCommand(QApplication::arguments());
    rv::dialogs::InstallProductionDialogs();
    rv::dialogs::InstallProductionColorDialog();
    rv::booking::InstallBookingDialogs();
    rv::board::InstallBoardDialogs();

    rv::startup::MainOptions options;
    options.createBoard = []() -> std::unique_ptr<QWidget> {
        auto board = std::make_unique<rv::board::FmRV>();
        QObject::connect(board.get(), &rv::board::FmRV::exitRequested, qApp, &QApplication::quit);
        return board;
    };
    // The board loads when the rights check first touches it, so it shows the handed-over user.
    options.loadBoard = [](QWidget *board) { return static_cast<rv::board::FmRV *>(board)->Form_Load(); };
    rv::startup::Startup startup(options);
    if (!startup.Main())
        return 0;
    return QApplication::exec();
}
