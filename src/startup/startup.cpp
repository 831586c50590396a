/*
 * Takes the program from launch to a shown board, or ends it on the way. Startup::Main runs the
 * stages in a fixed order: lock, working folder and globals, message catalogue, connection,
 * read-ahead, InitQN3, rights check, schema, board. Stages pass results on through the shared
 * values of app::G() and data::DV() and the shared connection gCN(), so moving one can break those
 * after it. InitQN3 turns settings and database parameters into shared values and fills in a
 * missing business date or POS ID. The Startup object owns lock and board and closes the
 * connections when it goes.
 */
#include "startup/startup.h"

#include "app/error_trail.h"
#include "app/init_global.h"
#include "app/logs.h"
#include "app/message.h"
#include "app/shared_values.h"
#include "app/text_helpers.h"
#include "data/connection.h"
#include "data/connection_string.h"
#include "data/dev_mode.h"
#include "data/message_catalogue.h"
#include "data/params.h"
#include "data/rights.h"
#include "data/suite_connection.h"
#include "platform/clock.h"
#include "platform/settings_store.h"
#include "platform/system.h"
#include "schema/schema.h"
#include "widgets/form_rights.h"

#include <QDir>
#include <QLockFile>
#include <QMainWindow>

namespace rv::startup {
namespace {
const QString kCrLf = QStringLiteral("\r\n");
const QString kMsgTitle = QStringLiteral("訊息視窗");

QString setting(const platform::settings::Setting &s) { return platform::SettingsStore::get(s); }

void notice(const QString &text)
{
    app::G().gvMsg = text;
    app::frmSure().SHOWMSG(text, kMsgTitle, QStringLiteral("N"));
}

// Whether the read succeeded is not passed on; v starts empty, and callers treat empty as not set.
// LogoFile needs the difference, so InitQN3 calls getParamValue for it directly.
QString param(const char *id)
{
    QString v;
    data::getParamValue(QLatin1String(id), v);
    return v;
}

bool PortReady(const QString &port) { return platform::OpenPortProbe(port.toUpper()); }

void ResetComPort(const QString &port, const QString &baud = QStringLiteral("9600"))
{
    const QStringList cmd = platform::SerialModeCommand(port, baud);
    if (!cmd.isEmpty())
        platform::RunWait(cmd.first(), cmd.mid(1));
}

// readAhead and InitQN3 both take the statement from here, so what is prefetched is what is later
// opened. PostgreSQL compares text by case, hence upper() in its form.
QString payTypeSQL(bool pg)
{
    return QStringLiteral(" Select * From xxCode ")
           + (pg ? QStringLiteral(" WHERE upper(CodeType) = 'PAYTYPE' ")
                 : QStringLiteral(" WHERE CodeType = 'PayType' "))
           + QStringLiteral(" And Dscp = '悠遊卡' ");
}

// Start-up's reads do not wait on each other's answers: on a server they go out together, in one
// round trip, before the code that asks for them runs as it always did. The rights are read
// ahead only where they are read on the board's own connection.
void readAhead(bool ensureSchema)
{
    auto &cn = data::gCN();
    QStringList reads;
    // The list follows the order in which InitQN3 asks. A read added or reworded there has to be
    // changed here too, or it costs its own round trip.
    for (const char *id : {"UseInvE", "OPDATE", "LogoFile"})
        reads << data::ParamSQL(QLatin1String(id));
    reads << payTypeSQL(cn.dialect().name == QLatin1String("PG_SQL"));
    for (const char *id : {"UseNatecCard", "CustApp"})
        reads << data::ParamSQL(QLatin1String(id));
    reads << schema::SuiteUpgradeReads(cn);
    const auto &d = data::DV();
    namespace settings = platform::settings;
    const QString menu = platform::SettingsStore::get(settings::HandOverMenu);
    if (!menu.trimmed().isEmpty() && !data::ChkIDE()
        && data::SameDatabaseAndUser(data::MenuConnectionString(menu), d.gsGCNT))
        reads << data::RightsSQL(platform::ExeBaseName(), platform::SettingsStore::get(settings::HandOverUser),
                                 platform::SettingsStore::get(settings::HandOverGroup), d.gsAPID);
    if (ensureSchema)
        reads << QStringLiteral("Select Name, Version From ") + schema::kVersionTable;
    cn.prefetch(reads);
}

std::unique_ptr<QWidget> emptyBoard()
{
    auto w = std::make_unique<QMainWindow>();
    w->setObjectName(QStringLiteral("fmRV"));
    w->setWindowTitle(QStringLiteral("RV"));
    return w;
}
} // namespace

QString MLInvoiceFolder()
{
    const QString f = setting(platform::settings::MLInvoiceFolder);
    return f.isEmpty() ? platform::settings::Default(platform::settings::MLInvoiceFolder) : f;
}

void InitQN3()
{
    app::RunTrail(QStringLiteral("fdQN3_InitQN3"), [&] {
        auto &g = app::G();
        auto &cn = data::gCN();
        const bool pg = cn.dialect().name == QLatin1String("PG_SQL");

        // Electronic invoices.
        const QString useInvE = param("UseInvE").toUpper();
        // An empty mode means electronic invoices are off, and N is stored that way. Print type
        // ML01 overrides the mode: N with ML01 first becomes empty and then ML.
        QString inv = setting(platform::settings::InvoiceMode).toUpper();
        if (inv == QLatin1String("N"))
            inv.clear();
        if (setting(platform::settings::InvoicePrintType) == QLatin1String("ML01")) {
            inv = QStringLiteral("ML");
            const QString folder = MLInvoiceFolder();
            if (!platform::IsFolder(folder))
                notice(QStringLiteral("盟立電子發票資料夾") + folder + QStringLiteral("找不到!"));
        }
        g.gsInvEMode = inv;
        if ((inv == QLatin1String("Y") || inv == QLatin1String("ML")) && useInvE != QLatin1String("Y"))
            data::SetParamValue(QStringLiteral("UseInvE"), QStringLiteral("Y"));

        // Customer display.
        QString cdType = setting(platform::settings::CustomerDisplayType).trimmed();
        QString cdPort = setting(platform::settings::CustomerDisplayPort).trimmed();
        // Type and port end up both set or both empty. SCREEN supplies its own port; LED8N without
        // a port, or COM3 without a type, clears the pair.
        if (cdType == QLatin1String("SCREEN"))
            cdPort = QStringLiteral("SCREEN");
        if (cdPort.isEmpty())
            cdType.clear();
        if (cdType.isEmpty())
            cdPort.clear();
        g.gsCDType = cdType;
        g.gsCDPort = cdPort;
        // SCREEN skips the serial set-up. A port that cannot be opened is only logged and stays in
        // gsCDPort; one that opens is set to 2400 for LED8N and 9600 for other types.
        if (cdPort.startsWith(QLatin1String("COM"))) {
            if (!PortReady(cdPort))
                app::WriteLog(QStringLiteral("CD連接埠:") + cdPort + QStringLiteral("無法開啟"));
            else if (cdType == QLatin1String("LED8N"))
                ResetComPort(cdPort, QStringLiteral("2400"));
            else
                ResetComPort(cdPort);
        }

        // Business date.
        const auto opDate = app::ParseDate(param("OPDATE"));
        // A readable date is brought into the form yyyy/MM/dd. Otherwise today is used and written
        // back, so that the next start finds a valid date.
        if (opDate) {
            g.gsOPDate = opDate->date().toString(QStringLiteral("yyyy/MM/dd"));
        } else {
            g.gsOPDate = platform::Clock::today().toString(QStringLiteral("yyyy/MM/dd"));
            data::SetParamValue(QStringLiteral("OPDATE"), g.gsOPDate);
            g.gvMsg = QStringLiteral("營業日期設定錯誤") + kCrLf + QStringLiteral("重設為: ") + g.gsOPDate;
            app::SysMsgBox().show(g.gvMsg, app::kProgramTitle, app::ISysMsgBox::Icon::Warning);
        }

        // POS ID of the workstation.
        g.gsPOSID = setting(platform::settings::PosId);
        if (g.gsPOSID.isEmpty()) {
            g.gsPOSID = platform::settings::Default(platform::settings::PosId);
            platform::SettingsStore::save(platform::settings::PosId, g.gsPOSID);
        }

        QString logo;
        if (data::getParamValue(QStringLiteral("LogoFile"), logo))
            g.gsLogoFile = platform::ProgramFolder() + QStringLiteral("/../DAT/") + logo;

        // Card payment type.
        const data::Recordset pay = cn.Open(payTypeSQL(pg));
        const QString payCode = pay.value(QStringLiteral("Code"));
        if (!QStringList{QString(), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")}.contains(payCode))
            notice(QStringLiteral("悠遊卡付款別設定錯誤!") + kCrLf + QStringLiteral("需設為1/2/3/4(主要付款別)"));

        if (param("UseNatecCard") == QLatin1String("FLM"))
            notice(QStringLiteral("UseNatecCard參數已不再支援!"));

        g.gsCustApp = param("CustApp").toUpper();

        // Two suite tables that the suite's older databases have narrower or without a column.
        schema::UpgradeSuiteTables(cn);
    });
}

Startup::Startup(MainOptions options) : m_options(std::move(options)) {}

Startup::~Startup()
{
    // The run's connections end with the instance that opened them, while Qt is still up.
    if (m_started) {
        // The board goes first, as it may still use the connections. m_started is false for an
        // instance that did not get the lock, which leaves them untouched. The lock itself is
        // released after this body, once the connections are closed.
        m_board.reset();
        data::gCN().close();
        data::CloseMsgDB();
    }
}

QString Startup::LockPath(const MainOptions &options)
{
    const QString dir = options.folder.isEmpty() ? QDir::cleanPath(platform::ProgramFolder() + QStringLiteral("/../LOG"))
                                                 : options.folder;
    return dir + QLatin1Char('/') + platform::ExeBaseName() + QStringLiteral(".lck");
}

bool Startup::Main()
{
    bool run = false;
    app::RunTrail(QStringLiteral("sub_Main"), [&] {
        // One instance per workstation root; a second one ends without a word.
        if (m_options.singleInstance) {
            const QString lockPath = LockPath(m_options);
            QDir().mkpath(QFileInfo(lockPath).absolutePath());
            auto lock = std::make_unique<QLockFile>(lockPath);
            // With 0 a lock does not go stale by age alone, so a board left open for days keeps
            // it. tryLock(0) below does not wait.
            lock->setStaleLockTime(0);
            if (!lock->tryLock(0))
                return;
            // Kept in the member because a QLockFile gives up its lock when destroyed, which for
            // the local would be the end of this block.
            m_lock = std::move(lock);
        }
        // Set before the first connection opens, so the destructor also closes up after a run that
        // fails later on.
        m_started = true;

        // The option moves only the message catalogue; the working folder is ProgramFolder() in
        // either case.
        const QString programFolder = m_options.programFolder.isEmpty() ? platform::ProgramFolder() : m_options.programFolder;
        QDir::setCurrent(platform::ProgramFolder());
        app::InitGlobal(QString::fromLatin1(platform::settings::kWorkstationFile), m_options.folder);
        data::InitMsgDB(programFolder);
        if (!data::InitGCNT())
            return;
        readAhead(m_options.ensureSchema);
        InitQN3();
        m_board = m_options.createBoard ? m_options.createBoard() : emptyBoard();
        auto &g = app::G();
        const bool allowed = m_options.checkRight ? m_options.checkRight(m_board.get(), g.gvMsg)
                                                  : data::SetRight(platform::ExeBaseName(), g.gvMsg, m_board.get());
        if (!allowed) {
            g.gvMsg = g.gvMsg + kCrLf + data::LocalMsg(QStringLiteral("ProgStopRun"));
            app::SysMsgBox().show(g.gvMsg, app::kProgramTitle, app::ISysMsgBox::Icon::Critical);
            return;
        }
        // From here the server's activity view tells which board, and whose, holds a session.
        const QString session = QStringLiteral("RV %1 %2").arg(g.gsPOSID, g.gsUserID);
        // The name needs the POS ID from InitQN3 and the user known from the rights check: 01 and
        // ann give RV 01 ann.
        data::SetSessionName(session);
        data::gCN().nameSession(session);
        // Placed after the rights check, so Ensure creates nothing for a refused user.
        if (m_options.ensureSchema)
            schema::Ensure(data::gCN());
        if (m_options.loadBoard && !m_options.loadBoard(m_board.get()))
            return;   // the board could not start (the first date was not chosen)
        m_board->show();
        // The period picker before it had the keyboard; without a window manager (a kiosk
        // workstation) nobody hands it back, and a host working by keyboard would have to tap first.
        m_board->raise();
        m_board->activateWindow();
        // Reached only once the board is shown; the earlier returns, and an error that ends the
        // trail, leave false.
        run = true;
    });
    return run;
}

} // namespace rv::startup
