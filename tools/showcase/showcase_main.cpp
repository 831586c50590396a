// Opens one dialog of the program with sample content, so that anyone can look at it on a
// touch-screen sized display:  showcase --list | showcase <name> [--shot file.png]
#include "showcase.h"
#include "app/shared_values.h"
#include "booking/date_pickers.h"
#include "data/connection.h"
#include "dialogs/basic_dialogs.h"

#include <QApplication>
#include <QFont>
#include <QMap>
#include <QScreen>
#include <QTextStream>
#include <QTimer>
#include <QWidget>

namespace rv::showcase {

static QMap<QString, Opener> &entries()
{
    static QMap<QString, Opener> e;
    return e;
}

bool add(const QString &name, Opener open)
{
    entries().insert(name, std::move(open));
    return true;
}

} // namespace rv::showcase

int main(int argc, char *argv[])
{
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("RV"));
    QApplication::setFont(QFont(QStringLiteral("Noto Sans CJK TC"), 12));
    rv::dialogs::InstallProductionDialogs();
    rv::booking::InstallBookingDialogs();
    rv::app::G().gsCustName = QStringLiteral("台北信義旗艦店");
    rv::app::G().gsOPDate = QStringLiteral("2026/02/14");

    const QStringList args = QApplication::arguments();
    QTextStream out(stdout);
    auto &all = rv::showcase::entries();
    if (args.size() < 2 || args.at(1) == QLatin1String("--list") || !all.contains(args.at(1))) {
        for (auto it = all.cbegin(); it != all.cend(); ++it)
            out << it.key() << '\n';
        return args.size() < 2 || args.at(1) == QLatin1String("--list") ? 0 : 2;
    }
    QWidget *w = all.value(args.at(1))();
    if (!w)
        return 1;
    const int shot = args.indexOf(QStringLiteral("--shot"));
    if (shot > 0 && shot + 1 < args.size()) {
        const QString file = args.at(shot + 1);
        QTimer::singleShot(1500, [file] {
            QGuiApplication::primaryScreen()->grabWindow(0).save(file);
            QApplication::quit();
        });
    }
    const int rc = QApplication::exec();
    // The connection must close while Qt SQL is still there, not in a static destructor.
    rv::data::gCN().close();
    return rc;
}
