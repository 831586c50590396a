#include "showcase.h"

#include "app/shared_values.h"
#include "dialogs/basic_dialogs.h"
#include "dialogs/picker_form.h"
#include "widgets/desktop.h"

#include <QApplication>
#include <QFont>
#include <QTextStream>

#include <algorithm>

namespace rv::showcase {

std::vector<Entry> &Entries()
{
    // A function-local static is built on first use, so registrars in other files can append in
    // whatever order their statics are initialised.
    static std::vector<Entry> entries;
    return entries;
}

Registrar::Registrar(const char *name, const char *description, std::function<void()> show)
{
    Entries().push_back({QString::fromUtf8(name), QString::fromUtf8(description), std::move(show)});
}

} // namespace rv::showcase

// showcase --list      names of all entries
// showcase NAME        shows one entry until its window is closed
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("RV"));
    QApplication::setFont(QFont(QStringLiteral("Noto Sans CJK TC"), 12));
    rv::platform::UseSystemBeep();
    rv::dialogs::InstallProductionDialogs();
    rv::dialogs::InstallProductionPickers();
    rv::app::G().gsCustName = QStringLiteral("示範餐廳");

    auto &entries = rv::showcase::Entries();
    std::sort(entries.begin(), entries.end(), [](const auto &a, const auto &b) { return a.name < b.name; });
    QTextStream out(stdout);
    const QStringList args = QApplication::arguments().mid(1);
    if (args.isEmpty() || args.first() == QLatin1String("--list")) {
        for (const auto &e : entries)
            out << e.name << (args.isEmpty() ? QStringLiteral("\t") + e.description : QString()) << '\n';
        return 0;
    }
    for (const auto &e : entries) {
        if (e.name == args.first()) {
            e.show();
            return QApplication::exec();
        }
    }
    QTextStream(stderr) << "unknown entry: " << args.first() << '\n';
    return 2;
}
