#include "booking/date_pickers.h"
#include "dialogs/basic_dialogs.h"
#include "startup/startup.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("RV"));
    rv::dialogs::InstallProductionDialogs();
    rv::booking::InstallBookingDialogs();

    rv::startup::Startup startup;
    if (!startup.Main())
        return 0;
    return QApplication::exec();
}
