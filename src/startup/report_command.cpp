/*
 * Writes one booking report to a PDF from the command line, using the program's normal start-up
 * but no visible window. RunReportCommand parses the arguments, sends the dialogs to standard
 * error and hands Startup a set of hooks. Startup::Main connects, checks the right through
 * checkReportRight and then calls the loadBoard hook, where writeReport builds and saves the
 * report. The exit code travels back through a captured variable, because that hook returns false
 * even after a written report. The dialogs must be installed before Main, which can raise boxes
 * while it runs.
 */
#include "startup/report_command.h"
#include "startup/startup.h"

#include "app/message.h"
#include "app/error_trail.h"
#include "app/shared_values.h"
#include "app/text_helpers.h"
#include "data/connection.h"
#include "data/connection_string.h"
#include "data/dev_mode.h"
#include "data/suite_connection.h"
#include "platform/settings_store.h"
#include "platform/system.h"
#include "data/message_catalogue.h"
#include "data/rights.h"
#include "widgets/form_rights.h"
#include "reports/booking_reports.h"
#include "reports/print_form.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <iostream>

namespace rv::startup {
namespace {

const char *const kUsage =
    "usage: RV --report list|detail --date YYYY/MM/DD [--term CODE] --pdf FILE\n"
    "  list:   the bookings of one date and meal period (--term is needed)\n"
    "  detail: every booking of one date\n"
    "exit code 0 when the file was written, 1 when it was not, 2 for wrong arguments,\n"
    "3 when the user's group may not print\n";

void toStderr(const QString &text) { std::cerr << "RV: " << text.toStdString() << std::endl; }

// Without a window every box becomes a line on standard error; questions get "no".
class ConsoleDialogs final : public app::ISysMsgBox, public app::IFrmMsg, public app::IFrmSure {
public:
    int show(const QString &text, const QString &, Icon) override { toStderr(text); return 1; }
    bool ask(const QString &text, const QString &) override { toStderr(text); return false; }
    void SHOWMSG(const QString &pvMsg, int) override { toStderr(pvMsg); }
    int SHOWMSG(const QString &pvMsg, const QString &, const QString &, const app::SureList *, const QString &,
                const QString &, bool, const QString &) override
    {
        toStderr(pvMsg);
        return 0;
    }
    bool BUTTONOPTION() const override { return false; }
};

// The workstation's lasting report user ("rvsuite login <root> --keep"), checked against the
// rights tables as the menu program's hand-over is, but read without being used up: a nightly
// script needs no login before each report, and a running board keeps its own hand-over.
// Without one stored, the hand-over serves as before.
bool checkReportRight(QWidget *board, QString &message)
{
    using platform::SettingsStore;
    namespace settings = platform::settings;
    const QString menuCnt = SettingsStore::get(settings::ReportMenu);
    if (menuCnt.isEmpty() || data::ChkIDE())
        return data::SetRight(platform::ExeBaseName(), message, board);
    // Stays false until the last step has passed, so an early return or an error on the way counts
    // as a refusal.
    bool ok = false;
    app::RunTrail(QStringLiteral("SetRight"), [&] {
        auto &d = data::DV();
        message.clear();
        d.gsMenuCntStr = menuCnt;
        d.gsGrpID = SettingsStore::get(settings::ReportGroup);
        app::G().gsUserID = SettingsStore::get(settings::ReportUser);
        data::Connection menu;
        if (!data::ConnectADO(data::MenuConnectionString(menuCnt), menu)) {
            // Startup::Main puts this message into a box, which here means standard error, hence
            // the masked password in the connection string.
            message = data::IDMSG(QStringLiteral("Connect_IDMENU_Fail")) + QStringLiteral("\r\n") + data::MaskPassword(menuCnt);
            return;
        }
        if (!data::ReadRights(menu, platform::ExeBaseName(), message))
            return;
        ok = true;
    });
    return ok;
}

int writeReport(const ReportCommand &cmd)
{
    // Printing is a right of its own: a user allowed to start the program can still end here with
    // exit code 3, while a refused start does not reach this function and exits with 1.
    if (!reports::HasPrintRight()) {
        // The catalogue's wording where it has one; the same words where it has not.
        QString text = data::LocalMsg(QStringLiteral("ErrorNoPrintRight"));
        if (text.isEmpty() || text == QLatin1String("ErrorNoPrintRight"))
            text = QStringLiteral("您沒有列印報表的權限!");
        toStderr(text);
        return kReportRefused;
    }
    reports::FrmPrint f;
    const QString dateText = app::DBDateDisp(cmd.date);
    bool built = false;
    if (cmd.kind == QLatin1String("list")) {
        QString termName;
        // A failed query ends here; a query that succeeds without a matching row leaves termName
        // empty and gets the message below. Both exit with 1.
        if (!app::RunTrail(QStringLiteral("RV_Report"), [&] {
                termName = data::gCN()
                               .Open(QStringLiteral("Select Dscp From xxCODE Where CodeType = 'RVTerm' And Code = ")
                                     + app::SQLStr(cmd.term))
                               .value(QStringLiteral("Dscp"));
            }))
            return kReportFailed;
        if (termName.isEmpty()) {
            toStderr(QStringLiteral("no meal period ") + cmd.term);
            return kReportFailed;
        }
        built = reports::BuildBookingList(f, {dateText, cmd.term, termName});
    } else {
        built = reports::BuildBookingDetail(f, dateText);
    }
    if (!built)
        return kReportFailed;
    if (!f.SavePDF(cmd.pdf)) {
        toStderr(QStringLiteral("無法開啟輸出檔:") + cmd.pdf);
        return kReportFailed;
    }
    return kReportWritten;
}

} // namespace

// Works on the raw arguments, so no Qt application object is needed. Only the exact word counts:
// --report=list is not recognised.
bool IsReportCommand(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--report") == 0)
            return true;
    return false;
}

// Reads name and value pairs after the program name. A wrong pair ends the reading at once; the
// checks after the loop form one chain, so error holds the first thing found wrong. Callers must
// test error before using the other fields, which may be half filled.
ReportCommand ParseReportCommand(const QStringList &arguments)
{
    ReportCommand c;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &a = arguments.at(i);
        QString *target = a == QLatin1String("--report") ? &c.kind
                        : a == QLatin1String("--date")   ? &c.date
                        : a == QLatin1String("--term")   ? &c.term
                        : a == QLatin1String("--pdf")    ? &c.pdf : nullptr;
        if (!target) {
            c.error = QStringLiteral("unknown argument ") + a;
            return c;
        }
        // A filled field means the option came before. The value is taken as it stands, even if it
        // looks like an option: in --date --pdf x.pdf the date becomes --pdf, and x.pdf is then an
        // unknown argument.
        if (i + 1 >= arguments.size() || !target->isEmpty()) {
            c.error = QStringLiteral("no value or a second value for ") + a;
            return c;
        }
        *target = arguments.at(++i);
    }
    // The date must exist in the calendar: 2023/02/29 has the right shape and still fails. The
    // length limit on the term applies to detail as well, although only list uses the term.
    if (c.kind != QLatin1String("list") && c.kind != QLatin1String("detail"))
        c.error = QStringLiteral("--report is list or detail");
    else if (!QDate::fromString(c.date, QStringLiteral("yyyy/MM/dd")).isValid())
        c.error = QStringLiteral("--date is a date YYYY/MM/DD");
    else if (c.kind == QLatin1String("list") && c.term.trimmed().isEmpty())
        c.error = QStringLiteral("list needs --term");
    else if (c.term.size() > 10)   // TblBook.BookTerm
        c.error = QStringLiteral("--term is a period code of up to 10 characters");
    else if (c.pdf.isEmpty())
        c.error = QStringLiteral("--pdf names the file to write");
    return c;
}

int RunReportCommand(const QStringList &arguments)
{
    ReportCommand cmd = ParseReportCommand(arguments);
    if (!cmd.error.isEmpty()) {
        toStderr(cmd.error);
        std::cerr << kUsage;
        return kReportUsage;
    }
    // Start-up moves into the program folder; a relative name means the caller's folder.
    cmd.pdf = QFileInfo(cmd.pdf).absoluteFilePath();
    // Static because the registry is given only the address, so the object has to outlive this
    // call.
    static ConsoleDialogs console;
    app::DialogRegistry::install<app::ISysMsgBox>(&console);
    app::DialogRegistry::install<app::IFrmMsg>(&console);
    app::DialogRegistry::install<app::IFrmSure>(&console);

    // The value for runs in which Main stops before loadBoard, for example on a missing connection
    // or a refused right.
    int code = kReportFailed;
    MainOptions options;
    options.singleInstance = false;
    options.ensureSchema = false;
    options.checkRight = checkReportRight;
    options.createBoard = [] {
        auto w = std::make_unique<QWidget>();
        w->setObjectName(QStringLiteral("fmRV"));
        return w;
    };
    // Start-up has checked the right when it loads the board; the report runs there and the
    // board is never shown.
    options.loadBoard = [&](QWidget *) {
        code = writeReport(cmd);
        return false;
    };
    Startup startup(options);
    // Main's result is ignored: it is false here even when the PDF was written.
    startup.Main();
    return code;
}

} // namespace rv::startup
