// The file exchange with the ticket program: the request bytes, the reply's reading, and whole
// exchanges against the stand-in ticket program (rvsuite ticket) on a suite database.
#include "app/message.h"
#include "app/error_trail.h"
#include "app/shared_values.h"
#include "data/connection.h"
#include "data/suite_db.h"
#include "platform/codepage.h"
#include "platform/settings_store.h"
#include "platform/system.h"
#include "ticket/ctk.h"
#include "support/build_programs.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

#include <memory>

namespace rv::test {
namespace {

using ticket::CTKRec;

// Encodes with the program's own code page, the encoding the exchange files use, so expected bytes
// and written bytes can be compared directly.
QByteArray big5(const QString &s) { return platform::CodePage::fromUnicode(s); }

// Fills just the request side of the record. volk matters for the service VOLK, whose request line
// carries VolkData in the place where the other services carry InData.
CTKRec request(const QString &service, const QString &action, const QString &in, const QString &volk = QString())
{
    CTKRec r;
    r.ServiceCode = service;
    r.Action = action;
    r.InData = in;
    r.VolkData = volk;
    return r;
}

// A workstation with its exchange folder; the suite database is there for the application log.
class CtkTest : public RvTest, public ::testing::WithParamInterface<std::string> {
protected:
    void SetUp() override
    {
        m_db = std::make_unique<SuiteDb>(GetParam());
        app::G().gsPOSID = QStringLiteral("POS01");
        newFolder();
        ticket::CtkCalls::reset();
        auto &c = ticket::CtkCalls::current();
        // The waiting budget is polls times pollMs, here 8 x 250 ms. Tests whose program answers
        // later raise polls, for example 40 for ten seconds, and the reset in TearDown() takes
        // such changes back.
        c.polls = 8;
        c.pollMs = 250;   // two seconds of waiting instead of thirty
        c.runningWaitMs = 100;
        data::gCN().Execute(QStringLiteral("Insert Into Cust (CustNo, CustName, Tel1) Values ('C001', '王小明', '0912345678')"));
    }
    void TearDown() override
    {
        dropFolder();
        ticket::CtkCalls::reset();
        m_db.reset();
        RvTest::TearDown();
    }

    // A fresh exchange folder, named in the settings, with the program inside it.
    void newFolder()
    {
        m_folder = m_dir.filePath(QStringLiteral("CTK%1").arg(++m_folders));
        QDir().mkpath(m_folder);
        platform::SettingsStore::save(QStringLiteral("SYS"), QStringLiteral("CTK"), QStringLiteral("Folder"), m_folder);
        platform::SettingsStore::save(QStringLiteral("SYS"), QStringLiteral("CTK"), QStringLiteral("Program"),
                                      QDir(m_folder).filePath(QStringLiteral("CTK.EXE")));
    }
    // A stand-in ends once its folder is gone.
    void dropFolder() { QDir(m_folder).removeRecursively(); }
    QString file(const char *name) const { return QDir(m_folder).filePath(QLatin1String(name)); }
    QString log() const { return platform::CodePage::toUnicode(ReadBytes(app::G().gsLogFile)); }
    QString errLog() const { return platform::CodePage::toUnicode(ReadBytes(app::G().gsErrFile)); }
    QStringList apLog()
    {
        QStringList rows;
        // Each row becomes one string in the form ProgID|ActionID|LogMsg, the same form apRow()
        // builds for the expected value.
        auto rs = data::gCN().Open(QStringLiteral("Select ProgID , ActionID , LogMsg From xxAPLOG"));
        for (; !rs.eof(); rs.moveNext())
            rows << rs.value(0) + QLatin1Char('|') + rs.value(1) + QLatin1Char('|') + rs.value(2);
        return rows;
    }
    // The program name logged is that of the running executable, which here is the test program,
    // so it is asked for and not written out.
    QString apRow(const QString &msg) const { return platform::ExeBaseName() + QStringLiteral("|CTK|") + msg; }

    // Installs the stand-in as the ticket program, started by the exchange itself.
    void installStandIn(const QStringList &options)
    {
        // The script lies where the settings name the program, so the exchange starts it like the
        // real one. exec replaces the shell with rvsuite, leaving one process. The single quotes
        // keep the folder and the connection string whole as one argument each, even when the
        // latter is a list of keywords separated by spaces.
        QString script = QStringLiteral("#!/bin/sh\nexec '") + rv::test::BuildProgram("bin/rvsuite") + QStringLiteral("' ticket '")
                         + m_folder + QStringLiteral("' '") + m_db->connString() + QStringLiteral("' --idle 30");
        for (const QString &o : options)
            script += QStringLiteral(" '") + o + QLatin1Char('\'');
        script += QLatin1Char('\n');
        const QString program = file("CTK.EXE");
        WriteBytes(program, script.toUtf8());
        // A freshly written file is not executable; without the owner's execute permission the
        // exchange could not start it.
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    void writeReply(const QString &line) { WriteBytes(file("OUT.txt"), big5(line)); }

    // One step of a scripted ticket program's answer: a pause, then bytes appended to OUT.txt.
    struct Step {
        // The pause comes before the bytes of the same step, and 0 means none. Two steps with a
        // pause between them make a reply that arrives in pieces.
        int pauseMs;
        QByteArray bytes;
    };
    // Installs a scripted ticket program (a shell script) as the configured one: it counts its
    // starts, serves the folder alone, and answers the n-th request it takes with the n-th
    // schedule (requests beyond them get no answer).
    void installScripted(const QList<QList<Step>> &schedules)
    {
        // Every byte goes into the script as a three-digit octal escape: 'M' is 77, so it becomes
        // \115, and a carriage return becomes \015. That way neither the shell nor printf can take
        // a quote, a percent sign or a backslash, which can be the second byte of a Big5
        // character, for syntax. The cast to unsigned keeps bytes above 127 from turning negative.
        const auto octal = [](const QByteArray &bytes) {
            QString out;
            for (const char c : bytes)
                out += QStringLiteral("\\%1").arg(static_cast<unsigned char>(c), 3, 8, QLatin1Char('0'));
            return out;
        };
        QString cases;
        for (qsizetype n = 0; n < schedules.size(); ++n) {
            // Branches are numbered from 1 because the script raises n before its case statement.
            cases += QStringLiteral("    %1)").arg(n + 1);
            for (const Step &st : schedules.at(n)) {
                // The shell's sleep takes seconds, so 1500 ms is written as "sleep 1.500".
                if (st.pauseMs > 0)
                    cases += QStringLiteral(" sleep %1;").arg(st.pauseMs / 1000.0, 0, 'f', 3);
                if (!st.bytes.isEmpty())
                    cases += QStringLiteral(" printf '%1' >> \"$d/OUT.txt\";").arg(octal(st.bytes));
            }
            cases += QStringLiteral(" ;;\n");
        }
        // Each launch adds a line to starts.log before anything else, so a surplus start is
        // counted even though it ends at once: mkdir succeeds for one process and the others exit.
        // The loop moves each request to requests.log, removes IN.txt and then answers. It answers
        // one request at a time, so a pause in the first answer also delays the second. It ends
        // when the folder is gone or after 600 idle rounds of 0.05 seconds, about half a minute.
        const QString script = QStringLiteral(
            "#!/bin/sh\n"
            "d='%1'\n"
            "echo started >> \"$d/starts.log\"\n"
            "mkdir \"$d/helper.lock\" 2>/dev/null || exit 0\n"
            "n=0; idle=0\n"
            "while [ -d \"$d\" ] && [ $idle -lt 600 ]; do\n"
            "  if [ -s \"$d/IN.txt\" ]; then\n"
            "    cat \"$d/IN.txt\" >> \"$d/requests.log\"; rm -f \"$d/IN.txt\"; n=$((n+1)); idle=0\n"
            "    case $n in\n%2    esac\n"
            "  fi\n"
            "  sleep 0.05; idle=$((idle+1))\n"
            "done\n").arg(m_folder, cases);
        const QString program = file("CTK.EXE");
        WriteBytes(program, script.toUtf8());
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // Counts launches, including those that ended at the lock. A missing log reads as empty and
    // gives 0.
    int starts() const { return int(ReadBytes(file("starts.log")).count('\n')); }
    // The head of a reply has sixteen characters: four for the service, eight for the action
    // padded with blanks, and four for the return code, 0000 meaning success. The message follows
    // without a separator.
    static QByteArray reply(const QString &msg) { return big5(QStringLiteral("MOHTQUERY   0000") + msg); }

    std::unique_ptr<SuiteDb> m_db;
    QTemporaryDir m_dir;
    QString m_folder;
    int m_folders = 0;
};

TEST_P(CtkTest, RequestLineIsWrittenByteForByteAndStaleFilesGo)
{
    // The cases pin the fixed columns of the request. The action is cut or padded to eight
    // characters, so ADDPOINTS9 goes out as ADDPOINT, and the service is padded to four, so MO
    // with an empty action is followed by ten blanks before 0000.
    struct Case {
        CTKRec rec;
        QByteArray bytes;
    } cases[] = {
        {request(QStringLiteral("MOHT"), QStringLiteral("QUERY"), QStringLiteral("0912345678")),
         "MOHTQUERY   00000912345678\r\n"},
        {request(QStringLiteral("GOTK"), QStringLiteral("ADDPOINTS9"), QStringLiteral("C001")), "GOTKADDPOINT0000C001\r\n"},
        {request(QStringLiteral("VOLK"), QStringLiteral("QUERY"), QStringLiteral("ignored"), QStringLiteral("V-77")),
         "VOLKQUERY   0000V-77\r\n"},
        {request(QStringLiteral("MO"), QString(), QStringLiteral("王小明")), "MO          0000" + big5(QStringLiteral("王小明")) + "\r\n"},
    };
    for (auto &c : cases) {
        // Both files exist beforehand. The old reply has to go, because it could be read as the
        // answer to the new request, and the old request has to be replaced, not added to.
        WriteBytes(file("OUT.txt"), "MOHTQUERY   0000stale:1\r\n");
        WriteBytes(file("IN.txt"), "old request\r\n");
        EXPECT_TRUE(ticket::WriteCTK_IN(c.rec));
        EXPECT_EQ(ReadBytes(file("IN.txt")), c.bytes);
        EXPECT_FALSE(QFileInfo::exists(file("OUT.txt")));
        QString line = platform::CodePage::toUnicode(c.bytes);
        line.chop(2);
        EXPECT_TRUE(log().contains(QStringLiteral(" => WriteSVC: ") + line + QStringLiteral("\r\n")));
    }
}

TEST_P(CtkTest, ReplyIsReadFromItsFirstNonEmptyLine)
{
    // Each case gives the raw bytes of OUT.txt and the fields expected from them. Sixteen
    // characters are the shortest valid line, so sixteen pass with an empty message and fifteen
    // are refused. RPoints is filled for the service GOTK alone and carries no sign: 點數:-120 gives
    // 120, and text without digits gives 0.
    struct Case {
        const char *what;
        std::optional<QByteArray> file;   // nullopt: no OUT.txt
        bool ok;
        QString service, action, rcode, rmsg;
        double points;
    } cases[] = {
        {"member", big5(QStringLiteral("\r\n  \r\nMOHTQUERY   0000王小明:C001\r\nnext\r\n")), true, QStringLiteral("MOHT"),
         QStringLiteral("QUERY"), QStringLiteral("0000"), QStringLiteral("王小明:C001"), 0},
        {"points", big5(QStringLiteral("GOTKQUERY   0000點數:-120\r\n")), true, QStringLiteral("GOTK"), QStringLiteral("QUERY"),
         QStringLiteral("0000"), QStringLiteral("點數:-120"), 120},
        {"points without number", big5(QStringLiteral("GOTKQUERY   0000點數:abc\r\n")), true, QStringLiteral("GOTK"),
         QStringLiteral("QUERY"), QStringLiteral("0000"), QStringLiteral("點數:abc"), 0},
        // The ticket program's points read as the digits a person sees, full-width or not.
        {"full-width digit after the points", big5(QStringLiteral("GOTKQUERY   0000點數:120３\r\n")), true,
         QStringLiteral("GOTK"), QStringLiteral("QUERY"), QStringLiteral("0000"), QStringLiteral("點數:120３"), 1203},
        {"full-width points", big5(QStringLiteral("GOTKQUERY   0000點數:　１２０\r\n")), true, QStringLiteral("GOTK"),
         QStringLiteral("QUERY"), QStringLiteral("0000"), QStringLiteral("點數:　１２０"), 120},
        {"points only for GOTK", big5(QStringLiteral("MOHTQUERY   0000點數:50\r\n")), true, QStringLiteral("MOHT"),
         QStringLiteral("QUERY"), QStringLiteral("0000"), QStringLiteral("點數:50"), 0},
        {"exactly sixteen", QByteArray("MOHTQUERY   0001"), true, QStringLiteral("MOHT"), QStringLiteral("QUERY"),
         QStringLiteral("0001"), QString(), 0},
        {"fifteen", QByteArray("MOHTQUERY   000\r\n"), false, {}, {}, {}, QStringLiteral("POS01 : 資料錯誤長度小於16"), 0},
        {"blank lines only", QByteArray("\r\n \r\n"), false, {}, {}, {}, QStringLiteral("POS01 : 讀不到資料"), 0},
        {"missing", std::nullopt, false, {}, {}, {}, QStringLiteral("POS01 : 找不到檔案") + file("OUT.txt"), 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The case without a file needs the previous case's reply out of the way.
        QFile::remove(file("OUT.txt"));
        if (c.file)
            WriteBytes(file("OUT.txt"), *c.file);
        // Cleared so that a message left by an earlier case cannot satisfy the check on gvMsg
        // below.
        app::G().gvMsg.clear();
        CTKRec r;
        EXPECT_EQ(ticket::ReadCTK_Out(r), c.ok);
        EXPECT_EQ(r.RMsg, c.rmsg);
        if (c.ok) {
            EXPECT_EQ(r.ServiceCode, c.service);
            EXPECT_EQ(r.Action, c.action);
            EXPECT_EQ(r.RCode, c.rcode);
            EXPECT_EQ(r.RPoints, c.points);
            // trimmed() drops the leading blank lines, so the file's first sixteen characters are
            // then those of its first non-empty line, which RLine must start with.
            EXPECT_EQ(r.RLine.left(16), platform::CodePage::toUnicode(*c.file).trimmed().left(16));
        } else {
            EXPECT_EQ(app::G().gvMsg, c.rmsg);
            EXPECT_TRUE(log().contains(QStringLiteral(" => ") + c.rmsg + QStringLiteral("\r\n")));
        }
        // CheckCTKOUT sees the same reply through its copy; a line without its line end is not
        // complete at the first look.
        const bool ended = c.file && c.file->trimmed().size() < c.file->size();
        EXPECT_EQ(ticket::CheckCTKOUT(), (c.ok || c.rmsg.contains(QStringLiteral("16"))) && ended);
        // The copy must exist exactly when there was a reply to copy. It is removed afterwards so
        // the next case cannot find this one's.
        EXPECT_EQ(QFileInfo::exists(file("OUT_2.txt")), c.file.has_value());
        QFile::remove(file("OUT_2.txt"));
    }
}

// The stand-in ticket program answers, each case checking what the operator saw and what was
// logged.
TEST_P(CtkTest, ExchangesWithTheStandInProgram)
{
    struct Case {
        const char *what;
        QStringList options;
        QString tel;
        bool ok;
        QString rmsgStart;
        QString errText;
        double points;
    } cases[] = {
        {"member found", {}, QStringLiteral("0912345678"), true, QStringLiteral("王小明:"), QString(), 0},
        {"unknown number", {}, QStringLiteral("0900000000"), true, QStringLiteral(":"), QString(), 0},
        {"unknown number refused", {QStringLiteral("--refuse-unknown")}, QStringLiteral("0900000000"), false, QString(),
         QStringLiteral("主機回傳錯誤碼:0001,查無此電話的會員:0900000000"), 0},
        {"no telephone number", {}, QStringLiteral("1234567890"), false, QString(),
         QStringLiteral("主機回傳錯誤碼:0002,電話號碼不正確:1234567890"), 0},
        {"points reply", {QStringLiteral("--gotk"), QStringLiteral("-120")}, QStringLiteral("0912345678"), true,
         QStringLiteral("點數:-120"), QString(), 120},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs a program started with its own options, so the script is written anew
        // before the exchange starts it.
        installStandIn(c.options);
        CTKRec r = request(QStringLiteral("MOHT"), QStringLiteral("QUERY"), c.tel);
        EXPECT_EQ(ticket::ProcCTK(r), c.ok);
        EXPECT_TRUE(r.RMsg.startsWith(c.rmsgStart)) << r.RMsg.toStdString();
        EXPECT_EQ(r.ErrText, c.errText);
        EXPECT_EQ(r.RPoints, c.points);
        EXPECT_TRUE(dialogs().takePrompts().isEmpty());
        EXPECT_TRUE(log().contains(QStringLiteral("WriteSVC: MOHTQUERY   0000") + c.tel));
        // When the host refuses, ErrText joins the return code and the host's message, and the
        // same text must stand in the log file and as the single row of xxAPLOG. A successful
        // query leaves that table empty.
        if (!c.errText.isEmpty()) {
            EXPECT_TRUE(log().contains(QStringLiteral(" => ") + c.errText + QStringLiteral("\r\n")));
            EXPECT_EQ(apLog(), QStringList{apRow(c.errText)});
        } else {
            EXPECT_TRUE(apLog().isEmpty());
        }
        // A refusal by the host is an answer, not a program error, so the error file stays empty
        // in every case.
        EXPECT_EQ(errLog(), QString());
        // The next case starts its own stand-in on a fresh folder.
        dropFolder();
        newFolder();
        // The checks compare the complete table, so a row from this case would make the next one
        // fail.
        data::gCN().Execute(QStringLiteral("Delete From xxAPLOG"));
    }
}

TEST_P(CtkTest, ShortReplyIsRefusedWithANotice)
{
    installStandIn({QStringLiteral("--short")});
    CTKRec r = request(QStringLiteral("MOHT"), QStringLiteral("QUERY"), QStringLiteral("0912345678"));
    EXPECT_FALSE(ticket::ProcCTK(r));
    const QString msg = QStringLiteral("CTK資料讀取有問題: POS01 : 資料錯誤長度小於16");
    EXPECT_EQ(dialogs().takePrompts(), QList<Prompt>{SureNotice(msg)});
    // The text is expected twice: reading the reply logs it, and the exchange logs it again within
    // its longer message.
    EXPECT_EQ(log().count(QStringLiteral("資料錯誤長度小於16")), 2);
    EXPECT_EQ(apLog(), QStringList{apRow(msg)});
}

// Answers a question the way an operator does who looks up only after the reply has landed.
class PatientOperator final : public app::IFrmSure {
public:
    // waitFor is the path of the file that has to appear before the question is answered.
    explicit PatientOperator(QString waitFor) : m_file(std::move(waitFor)) {}
    int SHOWMSG(const QString &msg, const QString &title, const QString &ret, const app::SureList *list,
                const QString &ok, const QString &cancel, bool shortSize, const QString &option) override
    {
        // Holds the answer back until the reply file exists, for at most 20 seconds, and then
        // passes the question on to the scripted dialogs, which record it and give the queued
        // answer. This fixes the order the test needs: first the reply lands, then the operator
        // decides.
        QElapsedTimer t;
        t.start();
        while (!QFileInfo::exists(m_file) && t.elapsed() < 20000)
            platform::SleepMs(20);
        return FakeDialogs::instance().SHOWMSG(msg, title, ret, list, ok, cancel, shortSize, option);
    }
    bool BUTTONOPTION() const override { return false; }

private:
    QString m_file;
};

TEST_P(CtkTest, LateReplyIsTakenAfterTheQuestion)
{
    // The reply comes after 3000 ms while the polls cover 8 x 250 = 2000 ms, so the exchange runs
    // into its question before the reply is there.
    installStandIn({QStringLiteral("--delay"), QStringLiteral("3000")});
    PatientOperator patient(file("OUT.txt"));
    app::DialogRegistry::install<app::IFrmSure>(&patient);
    // In these tests -1 is the answer that goes on and 0 the one that gives up.
    dialogs().answer(-1);
    CTKRec r = request(QStringLiteral("MOHT"), QStringLiteral("QUERY"), QStringLiteral("0912345678"));
    const bool ok = ticket::ProcCTK(r);
    // The scripted dialogs go back into the registry before the checks, because patient is a local
    // object and the registry would point to a dead one after this test.
    app::DialogRegistry::install<app::IFrmSure>(&FakeDialogs::instance());
    EXPECT_TRUE(ok);
    EXPECT_TRUE(r.RMsg.startsWith(QStringLiteral("王小明:")));
    EXPECT_EQ(dialogs().takePrompts(), QList<Prompt>{SureQuestion(QStringLiteral("呼叫票券系統失敗."))});
    // The question stays on record in the log and in xxAPLOG although the exchange succeeded in
    // the end.
    EXPECT_TRUE(log().contains(QStringLiteral(" => 呼叫票券系統失敗.\r\n")));
    EXPECT_EQ(apLog(), QStringList{apRow(QStringLiteral("呼叫票券系統失敗."))});
}

TEST_P(CtkTest, NoProgramEndsInTheQuestion)
{
    // No program at the configured path: the start fails silently and the polls run out.
    dialogs().answer(0);
    // Nothing was installed in the new folder, so the configured path names a file that does not
    // exist.
    CTKRec r = request(QStringLiteral("MOHT"), QStringLiteral("QUERY"), QStringLiteral("0912345678"));
    EXPECT_FALSE(ticket::ProcCTK(r));
    EXPECT_EQ(dialogs().takePrompts(), QList<Prompt>{SureQuestion(QStringLiteral("呼叫票券系統失敗."))});
    EXPECT_EQ(apLog(), QStringList{apRow(QStringLiteral("呼叫票券系統失敗."))});

    // Going on after the question finds still nothing: that one question is all the operator hears.
    dialogs().answer(-1);
    EXPECT_FALSE(ticket::ProcCTK(r));
    EXPECT_EQ(dialogs().takePrompts(), QList<Prompt>{SureQuestion(QStringLiteral("呼叫票券系統失敗."))});
    // Each of the two exchanges adds one row. The second finds nothing after the operator goes on,
    // and it returns false without a further prompt or a further row.
    EXPECT_EQ(apLog().size(), 2);
    EXPECT_EQ(apLog().last(), apRow(QStringLiteral("呼叫票券系統失敗.")));
    EXPECT_TRUE(log().contains(QStringLiteral("票券系統查詢未完成(無回覆): MOHTQUERY   00000912345678")));
}

TEST_P(CtkTest, NoReplyFromTheRunningProgramThenCancel)
{
    // Here the program runs and takes the request but gives no answer. The operator sees the same
    // question as without a program; what tells the two apart is that IN.txt is gone at the end.
    installStandIn({QStringLiteral("--never")});
    dialogs().answer(0);
    CTKRec r = request(QStringLiteral("MOHT"), QStringLiteral("QUERY"), QStringLiteral("0912345678"));
    EXPECT_FALSE(ticket::ProcCTK(r));
    EXPECT_EQ(dialogs().takePrompts(), QList<Prompt>{SureQuestion(QStringLiteral("呼叫票券系統失敗."))});
    // The stand-in took the request.
    EXPECT_FALSE(QFileInfo::exists(file("IN.txt")));
}

TEST_P(CtkTest, ARunningProgramIsNotStartedAgain)
{
    installStandIn({});
    QProcess running;
    running.start(file("CTK.EXE"), {});
    ASSERT_TRUE(running.waitForStarted());
    auto &c = ticket::CtkCalls::current();
    QStringList asked;
    int starts = 0;
    // Both hooks are replaced: this one claims the program is running and notes what it was asked,
    // the next counts starts and launches nothing. The exchange must ask once, with the full
    // configured path, and then leave the start hook alone.
    c.isRunning = [&](const QString &name) { asked << name; return true; };
    c.start = [&](const QString &, const QString &) { ++starts; };
    CTKRec r = request(QStringLiteral("MOHT"), QStringLiteral("QUERY"), QStringLiteral("0912345678"));
    EXPECT_TRUE(ticket::ProcCTK(r));
    EXPECT_EQ(asked, QStringList{file("CTK.EXE")});
    EXPECT_EQ(starts, 0);
    dropFolder();
    EXPECT_TRUE(running.waitForFinished(10000));
}

TEST_P(CtkTest, FailuresOutsideTheProtocol)
{
    // The request cannot be written: the folder is gone.
    dropFolder();
    // With the folder gone, writing IN.txt fails. The operator gets one notice, the error file
    // names the writing step, and the log still holds the request line that could not be sent.
    CTKRec r = request(QStringLiteral("MOHT"), QStringLiteral("QUERY"), QStringLiteral("0912345678"));
    EXPECT_FALSE(ticket::ProcCTK(r));
    EXPECT_EQ(dialogs().takePrompts(), QList<Prompt>{SureNotice(QStringLiteral("寫入票券系統資料檔失敗"))});
    EXPECT_TRUE(log().contains(QStringLiteral(" => 寫入IN.txt失敗\r\n")));
    EXPECT_TRUE(log().contains(QStringLiteral(" => WriteSVC: MOHTQUERY   00000912345678\r\n")));
    EXPECT_TRUE(errLog().contains(QStringLiteral("basCTK_WriteCTK_IN")));

    // An unexpected error names the step the exchange had reached.
    QDir().mkpath(m_folder);
    ticket::CtkCalls::current().start = [](const QString &, const QString &) {
        throw app::RvError(53, QStringLiteral("File not found"));
    };
    EXPECT_FALSE(ticket::ProcCTK(r));
    const auto prompts = dialogs().takePrompts();
    // Has to stop the test on a wrong count, since prompts[0] is read right after it.
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(prompts[0].form, QStringLiteral("SysMsgBox"));
    EXPECT_TRUE(prompts[0].text.contains(QStringLiteral("basCTK_ProcCTK:WriteCTK_IN OK"))) << prompts[0].text.toStdString();
    EXPECT_TRUE(errLog().contains(QStringLiteral("basCTK_ProcCTK:WriteCTK_IN OK")));
}

// The configured program runs as a script (its process is the shell): the exchange must see it
// running by its path, leave it alone, and keep the reply it writes at once.
TEST_P(CtkTest, ARunningProgramIsRecognisedByItsPathAndItsReplyKept)
{
    // One schedule with one step and no pause: the reply is written as soon as the request is
    // taken.
    installScripted({{{0, reply(QStringLiteral("王小明:C001\r\n"))}}});
    QProcess running;
    running.start(file("CTK.EXE"), {});
    ASSERT_TRUE(running.waitForStarted());
    QElapsedTimer t;
    t.start();
    // The lock folder shows that the script itself is running and has become the one that serves.
    // waitForStarted() alone promises just the process.
    while (!QFileInfo::exists(file("helper.lock")) && t.elapsed() < 10000)
        QTest::qWait(20);
    ASSERT_TRUE(platform::IsProgramRunning(file("CTK.EXE")));
    // Another name in the same folder must not count as running, so the whole path decides.
    EXPECT_FALSE(platform::IsProgramRunning(file("OTHER.EXE")));

    CTKRec r = request(QStringLiteral("MOHT"), QStringLiteral("QUERY"), QStringLiteral("0912345678"));
    EXPECT_TRUE(ticket::ProcCTK(r));
    EXPECT_EQ(r.RMsg, QStringLiteral("王小明:C001"));
    // The one start is the test's own. A second launch by the exchange would have added a line to
    // starts.log even though the lock turned it away.
    EXPECT_EQ(starts(), 1);
    EXPECT_TRUE(dialogs().takePrompts().isEmpty());
    dropFolder();
    EXPECT_TRUE(running.waitForFinished(10000));
}

TEST_P(CtkTest, AReplyLineIsTakenOnlyWhenComplete)
{
    // The settling time is well above the pause between the pieces: a loaded machine (the
    // sanitizer pass beside every other test) can stretch the stand-in's half-second pause past
    // a settling time close to it, and the first piece would then be taken as the whole line.
    ticket::CtkCalls::current().settleMs = 4000;
    // A wide budget: a loaded machine (the sanitizer pass) may start the stand-in seconds late,
    // and a complete reply ends the wait at once anyway.
    ticket::CtkCalls::current().polls = 120;
    // Both replies are cut after 陳志, so one taken too early would show that shorter name. In the
    // first case the line end completes the reply. In the second none comes, and the text counts
    // as complete once the file has stayed unchanged for settleMs, roughly 0.5 + 4 seconds after
    // the first piece.
    struct Case {
        const char *what;
        QList<Step> steps;
    } cases[] = {
        {"second piece ends the line", {{0, reply(QStringLiteral("陳志"))}, {500, big5(QStringLiteral("明:C002\r\n"))}}},
        {"no line end at all", {{0, reply(QStringLiteral("陳志"))}, {500, big5(QStringLiteral("明:C002"))}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        installScripted({c.steps});
        CTKRec r = request(QStringLiteral("MOHT"), QStringLiteral("QUERY"), QStringLiteral("0912345678"));
        EXPECT_TRUE(ticket::ProcCTK(r));
        EXPECT_EQ(r.RMsg, QStringLiteral("陳志明:C002"));
        EXPECT_TRUE(dialogs().takePrompts().isEmpty());
        // A new folder has no lock and no earlier requests, so the next script serves it and
        // counts from 1 again.
        dropFolder();
        newFolder();
    }
}

// Clicks the wait window's "取消" once it shows; records what it showed.
struct WaitWindowWatch {
    // These hold what the latest look() found. seen stays false when the window was not up at that
    // moment, and the texts then keep their former values.
    bool seen = false;
    bool modal = false;
    QString text, seconds;
    void cancelSoon(int ms)
    {
        // ProcCTK() does not return while it waits, so the click has to come from a timer that
        // fires inside that wait. The lambda uses this object, which therefore must outlive the
        // timer.
        QTimer::singleShot(ms, [this] {
            look();
            if (auto *w = window())
                QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("cmdCtkCancel")), Qt::LeftButton);
        });
    }
    static QWidget *window()
    {
        // The window is found by its object name and has to be visible, so a null result after an
        // exchange shows that the wait window has gone from the screen.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String(ticket::kCtkWaitWindow) && w->isVisible())
                return w;
        return nullptr;
    }
    void look()
    {
        QWidget *w = window();
        seen = w != nullptr;
        if (!w)
            return;
        // Being the active modal widget is what keeps the operator's input away from the program's
        // other windows.
        modal = QApplication::activeModalWidget() == w;
        text = w->findChild<QLabel *>(QStringLiteral("lblCtkWait"))->text();
        seconds = w->findChild<QLabel *>(QStringLiteral("lblCtkSeconds"))->text();
    }
};

TEST_P(CtkTest, AReplyToAGivenUpExchangeNeverAnswersTheNext)
{
    ticket::CtkCalls::current().polls = 40;
    // The first answer comes 1500 ms after its request is taken, but the operator cancels at about
    // 400 ms, so it lands while nobody waits for it any more or while the second query is under
    // way. Both replies begin with MOHTQUERY   0000, so the head alone does not tell whose answer
    // a line is.
    installScripted({{{1500, reply(QStringLiteral("甲先生:C1\r\n"))}}, {{0, reply(QStringLiteral("乙小姐:C2\r\n"))}}});
    WaitWindowWatch watch;
    watch.cancelSoon(400);
    CTKRec a = request(QStringLiteral("MOHT"), QStringLiteral("QUERY"), QStringLiteral("0911111111"));
    EXPECT_FALSE(ticket::ProcCTK(a));
    EXPECT_TRUE(watch.seen);
    EXPECT_TRUE(watch.modal);
    EXPECT_EQ(watch.text, QStringLiteral("查詢票券系統中…"));
    EXPECT_TRUE(watch.seconds.startsWith(QStringLiteral("已等待 "))) << watch.seconds.toStdString();
    EXPECT_EQ(WaitWindowWatch::window(), nullptr);
    // Cancelling is the operator's own decision, so no question or notice may follow it; the log
    // line below is its trace.
    EXPECT_TRUE(dialogs().takePrompts().isEmpty());
    EXPECT_TRUE(log().contains(QStringLiteral("票券系統查詢未完成(取消): MOHTQUERY   00000911111111")));

    CTKRec b = request(QStringLiteral("MOHT"), QStringLiteral("QUERY"), QStringLiteral("0922222222"));
    EXPECT_TRUE(ticket::ProcCTK(b));
    // Had the late reply been accepted, this would read 甲先生:C1, another person's data.
    EXPECT_EQ(b.RMsg, QStringLiteral("乙小姐:C2"));
    EXPECT_TRUE(dialogs().takePrompts().isEmpty());
    // The discarded line is logged together with the query it belonged to, so it can still be
    // traced.
    EXPECT_TRUE(log().contains(QStringLiteral("票券系統逾時回覆已捨棄: MOHTQUERY   0000甲先生:C1 (查詢: MOHTQUERY   00000911111111)")));
    // The same program took both requests in order, which with the single start below shows that
    // the cancel neither ended it nor led to a second launch.
    EXPECT_EQ(ReadBytes(file("requests.log")), QByteArray("MOHTQUERY   00000911111111\r\nMOHTQUERY   00000922222222\r\n"));
    EXPECT_EQ(starts(), 1);
}

#ifdef Q_OS_LINUX
// Makes a file impossible to remove: immutable where allowed (root), else its folder read-only.
// Returns the reason the exchange is expected to give, "" when neither works here.
QString pinFile(const QString &path, bool pin)
{
    // Read access is enough to query and set the flags. If the file cannot be opened, fd is -1 and
    // the function goes on to the folder's permissions.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    int flags = 0;
    bool immutable = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (immutable) {
        // Changes the one bit and writes the other flags back as they were read.
        flags = pin ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        // Setting the flag takes a privilege that ordinary users lack, and some file systems do
        // not support it; failure here leads to the second way.
        immutable = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    if (fd >= 0)
        ::close(fd);
    if (immutable)
        return QStringLiteral("檔案唯讀或使用中");
    // Removing a file needs write permission on its folder, not on the file itself, so taking that
    // away protects the file.
    const QString folder = QFileInfo(path).absolutePath();
    QFile::setPermissions(folder, pin ? QFile::ReadOwner | QFile::ExeOwner
                                      : QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Permission bits do not bind root, so the folder may still be writable after the change. The
    // empty result then tells the caller that the file is not protected.
    return pin && !QFileInfo(folder).isWritable() ? QStringLiteral("資料夾沒有寫入權限") : QString();
}

TEST_P(CtkTest, AReplyFileThatCannotBeRemovedIsNeverTheAnswer)
{
    // The program would give a proper answer if it were asked, so the failure expected below can
    // come only from the old reply file.
    installScripted({{{0, reply(QStringLiteral("王小明:C001\r\n"))}}});
    writeReply(QStringLiteral("MOHTQUERY   0000舊名字:C9\r\n"));
    const QString reason = pinFile(file("OUT.txt"), true);
    if (reason.isEmpty())
        GTEST_SKIP() << "no way to make a file undeletable here";
    CTKRec r = request(QStringLiteral("MOHT"), QStringLiteral("QUERY"), QStringLiteral("0912345678"));
    const bool ok = ticket::ProcCTK(r);
    // Undone before the checks, so that the folder can be removed in TearDown() whatever they
    // find.
    pinFile(file("OUT.txt"), false);
    EXPECT_FALSE(ok);
    // The old reply has a valid form and would pass as an answer to this very query, which is why
    // an exchange that cannot remove it has to stop.
    EXPECT_FALSE(r.RMsg.startsWith(QStringLiteral("舊名字")));
    const QString msg = QStringLiteral("票券系統回覆檔無法刪除: ") + file("OUT.txt") + QStringLiteral("\r\n") + reason;
    EXPECT_EQ(dialogs().takePrompts(), QList<Prompt>{SureNotice(msg)});
    EXPECT_EQ(apLog(), QStringList{apRow(msg)});
    // No request went out beside it.
    EXPECT_FALSE(QFileInfo::exists(file("IN.txt")));
    // The exchange gave up before both the request and the start of the program.
    EXPECT_EQ(starts(), 0);
}
#endif

// The operator's clicks on another window during the wait go nowhere, now or afterwards, while
// that window's timers keep running.
TEST_P(CtkTest, TheWaitKeepsInputFromOtherWindowsAndTimersRunning)
{
    ticket::CtkCalls::current().polls = 40;
    // The reply after 1200 ms leaves room for the timer below, which fires at about 400 ms in the
    // middle of the wait.
    installScripted({{{1200, reply(QStringLiteral("王小明:C001\r\n"))}}});
    QWidget board;
    board.setObjectName(QStringLiteral("board"));
    auto *button = new QPushButton(QStringLiteral("午餐"), &board);
    button->setGeometry(10, 10, 120, 40);
    board.resize(300, 200);
    board.show();
    // The clicks are posted to the native window, so it has to be on the screen first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&board));
    int clicks = 0, ticks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    QTimer clock;
    QObject::connect(&clock, &QTimer::timeout, [&] { ++ticks; });
    clock.start(100);
    // Stays -1 if the timer below does not fire during the test, and the check for more than 0
    // then fails.
    int ticksBefore = -1;

    WaitWindowWatch watch;
    // Runs inside the wait of ProcCTK(), the one moment at which the wait window can be examined
    // and the board clicked.
    QTimer::singleShot(400, [&] {
        watch.look();
        ticksBefore = ticks;
        // Two clicks on the button as the window system delivers them: to the window.
        const QPoint at = button->geometry().center();
        // The point is relative to the board, the button's parent: the geometry 10, 10, 120, 40
        // has its centre at (69, 29). A release reports no button as still held, hence NoButton
        // there. postEvent() takes ownership of the events, so they are not deleted here.
        for (int i = 0; i < 2; ++i) {
            for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
                QCoreApplication::postEvent(board.windowHandle(),
                                            new QMouseEvent(type, QPointF(at), board.mapToGlobal(QPointF(at)),
                                                            Qt::LeftButton,
                                                            type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                                            Qt::NoModifier));
        }
    });
    CTKRec r = request(QStringLiteral("MOHT"), QStringLiteral("QUERY"), QStringLiteral("0912345678"));
    EXPECT_TRUE(ticket::ProcCTK(r));
    // Read before the extra waiting, because ticks counted there would hide a clock that stood
    // still during the exchange.
    const int ticksAfter = ticks;
    // Gives clicks that were merely held back time to arrive; the count must still be 0
    // afterwards.
    QTest::qWait(200);
    EXPECT_TRUE(watch.seen);
    EXPECT_TRUE(watch.modal);
    EXPECT_EQ(clicks, 0);
    EXPECT_GT(ticksAfter, ticksBefore);
    EXPECT_GT(ticksBefore, 0);
    EXPECT_EQ(WaitWindowWatch::window(), nullptr);
    // The window itself still takes clicks once the wait is over.
    QTest::mouseClick(button, Qt::LeftButton);
    // Shows that the zero above came from the wait and not from a button that could not be clicked
    // at all.
    EXPECT_EQ(clicks, 1);
}

// Each TEST_P above runs once for every name DatabaseKinds() returns, and SetUp() receives that
// name through GetParam().
INSTANTIATE_TEST_SUITE_P(Db, CtkTest, ::testing::ValuesIn(DatabaseKinds()));

TEST(CtkSettings, FolderAndProgramDefaultBesideTheWorkstation)
{
    // With the whole section removed, the paths fall back to their defaults. This is a plain TEST
    // without the fixture, so no exchange folder has been put into the settings.
    platform::SettingsStore::remove(QStringLiteral("SYS"), QStringLiteral("CTK"));
    // The defaults lie beside the program folder, not in it: with the program in /h/bin the
    // exchange folder is /h/CTK. cleanPath() resolves the "..", since the paths are compared as
    // text.
    const QString root = QDir::cleanPath(platform::ProgramFolder() + QStringLiteral("/.."));
    EXPECT_EQ(ticket::CtkFolder(), root + QStringLiteral("/CTK"));
    EXPECT_EQ(ticket::CtkProgram(), root + QStringLiteral("/CTK/CTK"));
    EXPECT_EQ(ticket::CtkInFile(), root + QStringLiteral("/CTK/IN.txt"));
    EXPECT_EQ(ticket::CtkOutFile(), root + QStringLiteral("/CTK/OUT.txt"));
    EXPECT_EQ(ticket::CtkOutCopy(), root + QStringLiteral("/CTK/OUT_2.txt"));
}

} // namespace
} // namespace rv::test
