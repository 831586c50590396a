// rvsuite: what the rest of the suite provides for RV on a fresh machine (schema, demo
// workstation, the menu program's login hand-over).
#include "rvsuite/demo.h"
#include "rvsuite/demo_site.h"
#include "rvsuite/login.h"
#include "rvsuite/schema.h"
#include "rvsuite/target.h"
#include "rvsuite/ticket.h"

#include "app/error_trail.h"
#include "data/connection.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

#include <iostream>
#include <string>

namespace {

const char *const kUsage =
    "usage:\n"
    "  rvsuite init-db <connection>\n"
    "      creates the suite tables and the numbering function on an empty database.\n"
    "      <connection>: an SQLite file, sqlite:<file>, postgresql:<libpq keywords>,\n"
    "      \"host=... port=... dbname=... user=...\", or a suite connection string\n"
    "      (\"Provider=SQLite3;Data Source=<file>;\", or one naming PostgreSQL).\n"
    "  rvsuite demo <root> [--rv <RV program>] [--site]\n"
    "      builds a demo workstation root with a filled SQLite database; --site makes it the\n"
    "      site edition (CustApp ZAVQ, <root>/CTK/CTK runs the stand-in ticket program).\n"
    "  rvsuite login <root> [--user U] [--group G] [--apid ID] [--connection C]\n"
    "                [--menu-connection C] [--password-stdin] [--no-start]\n"
    "      stores the connection and the hand-over as the menu program does, then starts\n"
    "      <root>/bin/RV (not with --no-start).\n";

int Fail(const QString &text)
{
    std::cerr << "rvsuite: " << text.toStdString() << "\n";
    return 1;
}

int InitDb(const QString &spec)
{
    const rv::suite::DbTarget target = rv::suite::ParseTarget(spec);
    rv::data::Connection cn;
    rv::suite::OpenTarget(target, cn);
    rv::suite::ApplySchema(cn, target.dialect());
    std::cout << "suite tables created in " << target.database.toStdString() << "\n";
    return 0;
}

int Demo(const QStringList &args)
{
    if (args.isEmpty())
        return Fail(QStringLiteral("demo needs a root folder"));
    const QString root = args.at(0);
    QString rv;
    bool site = false;
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--rv") && i + 1 < args.size())
            rv = args.at(++i);
        else if (args.at(i) == QLatin1String("--site"))
            site = true;
        else
            return Fail(QStringLiteral("unknown option ") + args.at(i));
    }
    if (rv.isEmpty()) {
        const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("RV"));
        if (QFileInfo(beside).isExecutable())
            rv = beside;
    }
    rv::suite::CreateDemoRoot(root, rv);
    if (site)
        rv::suite::MakeSiteDemo(root, QCoreApplication::applicationFilePath());
    std::cout << "demo workstation ready in " << QFileInfo(root).absoluteFilePath().toStdString() << "\n";
    return 0;
}

int Login(const QStringList &args)
{
    if (args.isEmpty())
        return Fail(QStringLiteral("login needs a root folder"));
    rv::suite::LoginRequest r;
    r.root = args.at(0);
    r.user = QString::fromLatin1(rv::suite::kDemoManager);
    r.group = QString::fromLatin1(rv::suite::kDemoManagerGroup);
    r.apid = QString::fromLatin1(rv::suite::kDemoApid);
    bool start = true;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString &a = args.at(i);
        const bool hasValue = i + 1 < args.size();
        if (a == QLatin1String("--user") && hasValue)
            r.user = args.at(++i);
        else if (a == QLatin1String("--group") && hasValue)
            r.group = args.at(++i);
        else if (a == QLatin1String("--apid") && hasValue)
            r.apid = args.at(++i);
        else if (a == QLatin1String("--connection") && hasValue)
            r.connection = args.at(++i);
        else if (a == QLatin1String("--menu-connection") && hasValue)
            r.menuConnection = args.at(++i);
        else if (a == QLatin1String("--password-stdin")) {
            // Read from standard input, never from the command line where others can see it.
            std::string line;
            std::getline(std::cin, line);
            r.password = QString::fromStdString(line);
        } else if (a == QLatin1String("--no-start"))
            start = false;
        else
            return Fail(QStringLiteral("unknown option ") + a);
    }
    // A hand-over that no RV reads would be taken by the next start instead.
    if (start && !QFileInfo(rv::suite::RvProgramPath(r.root)).isExecutable())
        return Fail(QStringLiteral("RV is not installed: ") + rv::suite::RvProgramPath(r.root));
    rv::suite::WriteLogin(r);
    if (!start)
        return 0;
    return Fail(rv::suite::StartRv(r.root));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty() || args.at(0) == QLatin1String("--help") || args.at(0) == QLatin1String("-h")) {
        std::cout << kUsage;
        return args.isEmpty() ? 2 : 0;
    }
    const QString command = args.takeFirst();
    try {
        if (command == QLatin1String("init-db")) {
            if (args.size() != 1)
                return Fail(QStringLiteral("init-db needs one connection"));
            return InitDb(args.at(0));
        }
        if (command == QLatin1String("demo"))
            return Demo(args);
        if (command == QLatin1String("login"))
            return Login(args);
        if (command == QLatin1String("ticket"))
            return rv::suite::RunTicket(args);
    } catch (const rv::app::RvError &e) {
        return Fail(e.description());
    } catch (const std::exception &e) {
        return Fail(QString::fromLocal8Bit(e.what()));
    }
    std::cerr << kUsage;
    return 2;
}
