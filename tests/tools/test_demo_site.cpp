/*
 * Builds a demo root, turns it into the site edition, and checks the database first and the
 * generated ticket script afterwards. The script is examined as text, then run against a shell
 * script that prints its arguments, then run with the built rvsuite program behind it. All phases
 * share one root, and each MakeSiteDemo call names another program path, so every phase works on
 * what the latest call left. Ticket requests and replies pass through IN.txt and OUT.txt in the
 * script's own folder.
 */
#include "rvsuite/demo.h"
#include "rvsuite/demo_site.h"
#include "rvsuite/target.h"
#include "data/connection.h"
#include "platform/codepage.h"
#include "platform/system.h"
#include "ticket/ctk.h"
#include "support/build_programs.h"
#include "support/test_util.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <QProcess>
#include <QTemporaryDir>

using namespace rv;

namespace {

QString One(data::Connection &cn, const QString &sql)
{
    auto rs = cn.Open(sql);
    return rs.eof() ? QStringLiteral("<none>") : rs.value(0);
}

TEST(SiteDemo, SiteEditionWithMembersChecksAndTheStandInTicketProgram)
{
    QTemporaryDir dir;
    // A folder name a shell would split or expand: the script must keep it whole.
    const QString root = dir.filePath(QStringLiteral("site ws's $HOME"));
    suite::CreateDemoRoot(root);
    suite::MakeSiteDemo(root, QStringLiteral("/opt/suite tools/rvsuite"));

    data::Connection cn;
    suite::OpenTarget(suite::ParseTarget(suite::DemoConnectionString(root)), cn);
    EXPECT_EQ(One(cn, QStringLiteral("Select ParamValue From xxPARAM Where ParamID = 'CustApp'")), QStringLiteral("ZAVQ"));
    // Members, and checks under their numbers for the visit figures.
    EXPECT_EQ(One(cn, QStringLiteral("Select CustName From Cust Where CustNo = '0912345678'")), QStringLiteral("陳志明"));
    EXPECT_GT(One(cn, QStringLiteral("Select Count(*) From OCHECK Where VIPNo = '0912345678'")).toInt(), 0);
    // Counts the checks that carry a member number with no row in Cust. Checks without a number
    // are left out first, as they would match no member either.
    EXPECT_EQ(One(cn, QStringLiteral("Select Count(*) From OCHECK o Where VIPNo <> '' And Not Exists "
                                     "(Select * From Cust c Where c.CustNo = o.VIPNo)")),
              QStringLiteral("0"));
    // Reason tags instead of the standard edition's count flag.
    EXPECT_EQ(One(cn, QStringLiteral("Select Distinct CFlag From TblBook Where CustName = '李家豪'")), QStringLiteral("B"));
    EXPECT_EQ(One(cn, QStringLiteral("Select Count(*) From TblBook Where CFlag = 'Y' And CustName <> '王美玲'")),
              QStringLiteral("0"));
    cn.close();

    const QString program = suite::SiteTicketProgram(root);
    EXPECT_EQ(program, QFileInfo(root).absoluteFilePath() + QStringLiteral("/CTK/CTK"));
    const QFileInfo fi(program);
    ASSERT_TRUE(fi.exists());
    EXPECT_TRUE(fi.isExecutable());
    const QString script = QString::fromUtf8(test::ReadBytes(program));
    const QString folder = fi.absolutePath();
    // Inside single quotes a shell expands nothing, and a quote itself has to be written as '\''
    // (close, escaped quote, reopen). The folder "site ws's $HOME/CTK" thus becomes 'site ws'\''s
    // $HOME/CTK'.
    const QString quotedFolder = QStringLiteral("'") + QString(folder).replace(QStringLiteral("'"), QStringLiteral("'\\''"))
                                 + QStringLiteral("'");
    EXPECT_TRUE(script.startsWith(QStringLiteral("#!/bin/sh\n")));
    // The newline in front ties the command to the start of a line, and the space after the folder
    // shows that the quoted argument ends there.
    EXPECT_TRUE(script.contains(QStringLiteral("\n'/opt/suite tools/rvsuite' ticket ") + quotedFolder + QLatin1Char(' ')))
        << script.toStdString();

    // Run through a shell, the script hands the stand-in the folder and the database unsplit.
    QFile echo(dir.filePath(QStringLiteral("args.sh")));
    ASSERT_TRUE(echo.open(QIODevice::WriteOnly));
    // Brackets around each argument make its borders visible: a folder split at its blanks would
    // print as several bracketed lines.
    echo.write("#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done\n");
    echo.close();
    echo.setPermissions(echo.permissions() | QFileDevice::ExeOwner);
    // With the earlier script gone, the one that is run next can only come from the call below.
    QFile::remove(program);
    suite::MakeSiteDemo(root, echo.fileName());
    QProcess p;
    p.start(program, {QStringLiteral("--short")});
    ASSERT_TRUE(p.waitForFinished(10000));
    // Gives the argument order as well: the word ticket, the folder, the root's connection string,
    // and last what the caller of the script added.
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()),
              QStringLiteral("[ticket]\n[") + folder + QStringLiteral("]\n[") + suite::RootConnectionString(root)
                  + QStringLiteral("]\n[--short]\n"));

    // With the real stand-in: a member's number comes back with the name, another number with an
    // empty name, a number that is no telephone number with a refusal. Meanwhile the running
    // program is recognisable by its path, as RV looks for it.
    suite::MakeSiteDemo(root, rv::test::BuildProgram("bin/rvsuite"));
    QProcess ticketProgram;
    ticketProgram.start(program, {QStringLiteral("--idle"), QStringLiteral("5")});
    ASSERT_TRUE(ticketProgram.waitForStarted());
    // A reply is the service, the action filled up to eight characters, four digits and then the
    // data, so QUERY is followed by three blanks before 0000 or 0002.
    struct Case {
        const char *tel;
        QString reply;
    } cases[] = {
        {"0912345678", QStringLiteral("MOHTQUERY   0000陳志明:0912345678\r\n")},
        {"0955000111", QStringLiteral("MOHTQUERY   0000:\r\n")},
        {"1234567890", QStringLiteral("MOHTQUERY   0002電話號碼不正確:1234567890\r\n")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tel);
        ticket::CTKRec rec;
        rec.ServiceCode = QStringLiteral("MOHT");
        rec.Action = QStringLiteral("QUERY");
        rec.InData = QString::fromLatin1(c.tel);
        // The reply of the case before must go before the new request is written, or the wait
        // below would end at once on the old file.
        QFile::remove(folder + QStringLiteral("/OUT.txt"));
        test::WriteBytes(folder + QStringLiteral("/IN.txt"), ticket::CtkRequestLine(rec).toLatin1() + "\r\n");
        QElapsedTimer t;
        t.start();
        // After 20 seconds the loop just ends, and the missing reply shows up in the comparison
        // below.
        while (!QFileInfo::exists(folder + QStringLiteral("/OUT.txt")) && t.elapsed() < 20000)
            QThread::msleep(20);
        EXPECT_TRUE(platform::IsProgramRunning(program));
        EXPECT_EQ(platform::CodePage::toUnicode(test::ReadBytes(folder + QStringLiteral("/OUT.txt"))), c.reply);
    }
    // Nothing stops the program from here: it has to end by itself within 30 seconds, and the
    // check after it needs it gone.
    ASSERT_TRUE(ticketProgram.waitForFinished(30000));
    EXPECT_FALSE(platform::IsProgramRunning(program));
}

} // namespace
