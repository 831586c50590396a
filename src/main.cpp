#include "app/init_global.h"
#include "app/shared_values.h"
#include "booking/date_pickers.h"
#include "dialogs/basic_dialogs.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("RV"));
    rv::dialogs::InstallProductionDialogs();
    rv::booking::InstallBookingDialogs();
    rv::app::InitGlobal();

    QMainWindow board;
    board.setObjectName(QStringLiteral("fmRV"));
    board.setWindowTitle(QStringLiteral("RV"));
    auto *label = new QLabel(rv::app::kProgramTitle, &board);
    label->setAlignment(Qt::AlignCenter);
    board.setCentralWidget(label);
    board.showMaximized();
    return QApplication::exec();
}
