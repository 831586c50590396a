// The host stand's headless faces, run as a script or IT runs them: rvsuite waitlist, guest and
// no-show on a demo workstation root, on both databases.
#include "support/run_program.h"
#include "support/scratch_db.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace rv;

namespace {

// Each test gets a fresh fixture, so its scratch database and workstation root start out new.
// Within a test, the steps share state only through those two: what one run of a face writes, the
// next run reads back.
class HostFaces : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override
    {
        m_sdb = std::make_unique<test::ScratchDatabase>(GetParam());
        m_root = m_dir.filePath(QStringLiteral("ws"));
        // Only a PostgreSQL scratch database is named through --connection; for the other kind the
        // demo gets nothing but the root. The final two-argument arg() fills %3 and %4 in one
        // pass, so a percent sign in the database name is not taken for a placeholder.
        QStringList args{QStringLiteral("demo"), m_root};
        if (m_sdb->isPostgres())
            args << QStringLiteral("--connection")
                 << QStringLiteral("host=%1 port=%2 dbname=%3 user=%4")
                        .arg(m_sdb->pgHost())
                        .arg(m_sdb->pgPort())
                        .arg(m_sdb->database(), m_sdb->pgUser());
        const test::Outcome r = test::RunSuite(args);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no face runs on a root
        // that was not set up.
        ASSERT_EQ(r.exitCode, 0) << test::Told(r);
    }
    // One face on the root, on a day of its own so the demo's bookings leave every table free.
    test::Outcome face(const QString &verb, QStringList args, const QString &day = QStringLiteral("2031/01/06"))
    {
        // The root goes in first and the verb ahead of it, so {"add"} becomes {"waitlist", root,
        // "add"}. The guest face gets no day or term, since it looks up by telephone.
        args.prepend(m_root);
        args.prepend(verb);
        if (verb != QLatin1String("guest"))
            args << QStringLiteral("--date") << day << QStringLiteral("--term") << QStringLiteral("2");
        return test::RunSuite(args);
    }
    // Declared before the database, so destroyed after it.
    QTemporaryDir m_dir;
    std::unique_ptr<test::ScratchDatabase> m_sdb;
    QString m_root;
};

std::string std_(const QString &s) { return s.toStdString(); }
std::string str_(const char *s) { return s; }

// What the faces print, with the times of day taken out (they read the workstation's clock).
QString timeless(QString text)
{
    // A booking number is eight digits, a dash and three digits, so 20310106-001 becomes BOOKNO,
    // while the telephone 0912-000-111 stays because only four digits precede its dash.
    return text.replace(QRegularExpression(QStringLiteral("\\b\\d\\d:\\d\\d\\b")), QStringLiteral("HH:MM"))
        .replace(QRegularExpression(QStringLiteral("\\d{8}-\\d{3}")), QStringLiteral("BOOKNO"));
}

TEST_P(HostFaces, AddListBookAndRemoveAsTheBoardShowsThem)
{
    test::Outcome r = face(QStringLiteral("waitlist"),
                           {QStringLiteral("add"), QStringLiteral("--party"), QStringLiteral("4"),
                            QStringLiteral("--name"), QStringLiteral("王先生"), QStringLiteral("--tel"),
                            QStringLiteral("0912-000-111"), QStringLiteral("--note"), QStringLiteral("靠窗")});
    ASSERT_EQ(r.exitCode, 0) << test::Told(r);
    EXPECT_EQ(std_(r.out), str_("added #1, quoted 0 min\n"));
    // A party too big for the tables is still added, only without a quote; the quote given by hand
    // next is what the list then shows.
    r = face(QStringLiteral("waitlist"), {QStringLiteral("add"), QStringLiteral("--party"), QStringLiteral("40")});
    EXPECT_EQ(std_(r.out), str_("added #2, quoted none (no table seats the party)\n")) << test::Told(r);
    r = face(QStringLiteral("waitlist"), {QStringLiteral("quote"), QStringLiteral("2"), QStringLiteral("45")});
    EXPECT_EQ(std_(r.out), str_("#2 quoted 45 min\n")) << test::Told(r);
    r = face(QStringLiteral("waitlist"), {QStringLiteral("list")});
    EXPECT_EQ(std_(timeless(r.out)), str_("候位 2031/01/06 2: 2 組\n"
                                          "#1 王先生 0912-000-111 4位 HH:MM 報0分 還有0分 靠窗 → A01\n"
                                          "#2 40位 HH:MM 報45分 還有45分\n"))
        << test::Told(r);

    // Two workstations book the same party at once: one booking, the other told it no longer waits.
    QProcess a, b;
    // The arguments are spelled out because face() returns only once its run has ended, and these
    // two runs must overlap.
    const QStringList book{QStringLiteral("waitlist"), m_root,
                           QStringLiteral("book"),     QStringLiteral("1"),
                           QStringLiteral("--date"),   QStringLiteral("2031/01/06"),
                           QStringLiteral("--term"),   QStringLiteral("2")};
    const QString program = qEnvironmentVariable("RV_TEST_BUILD_DIR") + QStringLiteral("/bin/rvsuite");
    a.start(program, book);
    b.start(program, book);
    ASSERT_TRUE(a.waitForFinished(60000) && b.waitForFinished(60000));
    // Either process may win, so both output streams are gathered from each.
    QStringList said{QString::fromUtf8(a.readAllStandardOutput() + a.readAllStandardError()),
                     QString::fromUtf8(b.readAllStandardOutput() + b.readAllStandardError())};
    // '#' sorts before 'r', so the winner's line comes first whichever process printed it. The
    // no-show step at the end takes the booking number from that first line.
    said.sort();
    // One success (0) and one refusal (1), in either order.
    EXPECT_EQ(a.exitCode() + b.exitCode(), 1);
    EXPECT_EQ(std_(timeless(said.join(QString()))), str_("#1 booked on A01 as BOOKNO\nrvsuite: #1 is not waiting\n"));

    r = face(QStringLiteral("waitlist"), {QStringLiteral("remove"), QStringLiteral("2"), QStringLiteral("--left")});
    EXPECT_EQ(std_(r.out), str_("#2 已離開\n")) << test::Told(r);
    // A party can be removed once; the repeat is refused with exit code 1 and a message on the
    // error stream.
    r = face(QStringLiteral("waitlist"), {QStringLiteral("remove"), QStringLiteral("2")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(std_(r.err), str_("rvsuite: #2 is not waiting\n"));
    r = face(QStringLiteral("waitlist"), {QStringLiteral("list"), QStringLiteral("--all")});
    // With --all, parties that were booked or have left are listed too. The closing line counts
    // just the one that got a table, so #2's 45 minutes do not enter it.
    EXPECT_EQ(std_(timeless(r.out)), str_("候位 2031/01/06 2: 2 組\n"
                                          "#1 王先生 0912-000-111 4位 HH:MM 已帶位 BOOKNO 靠窗\n"
                                          "#2 40位 HH:MM 已離開\n"
                                          "候位入座 1 組：報 0 分，實 0 分\n"))
        << test::Told(r);
    // The booking is not due yet on its future day: no no-show.
    r = face(QStringLiteral("no-show"), {said.first().split(QLatin1Char(' ')).last().trimmed()});
    // The refusal exits with 1 but is told on standard output, along with the period's unchanged
    // count.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(std_(r.out), str_("尚未過訂位時間，不能記為未到\n未到 0 筆\n")) << test::Told(r);
}

TEST_P(HostFaces, AGuestsNotesAndCountsByTelephone)
{
    test::Outcome r = test::RunSuite({QStringLiteral("guest"), m_root, QStringLiteral("--tel"),
                                      QStringLiteral("0912 000 222"), QStringLiteral("--set"), QStringLiteral("--vip"),
                                      QStringLiteral("--allergy"), QStringLiteral("蝦"),
                                      QStringLiteral("--high-chair")});
    ASSERT_EQ(r.exitCode, 0) << test::Told(r);
    // The number typed with spaces comes back as digits alone, which is how the later steps give
    // it.
    EXPECT_EQ(std_(r.out),
              str_("guest 0912000222\nnotes: VIP；過敏:蝦；兒童椅\nvisits 0, late 0, no-shows 0, cancels 0\n"));
    // A party of the guest waits on a past day, is given a table, and never comes: a no-show.
    const QString past = QStringLiteral("2020/01/06");
    // A day long past makes the booking overdue whatever the clock reads, which the no-show needs.
    // Adding by telephone also prints the guest's notes.
    r = face(QStringLiteral("waitlist"),
             {QStringLiteral("add"), QStringLiteral("--party"), QStringLiteral("2"), QStringLiteral("--tel"),
              QStringLiteral("0912000222")},
             past);
    EXPECT_EQ(std_(r.out), str_("added #1, quoted 0 min\nguest: VIP；過敏:蝦；兒童椅\n")) << test::Told(r);
    r = face(QStringLiteral("waitlist"),
             {QStringLiteral("book"), QStringLiteral("1"), QStringLiteral("--table"), QStringLiteral("A09")}, past);
    ASSERT_EQ(r.exitCode, 0) << test::Told(r);
    const QString bookNo = r.out.trimmed().split(QLatin1Char(' ')).last();
    // The same past day must be passed again, or face() would look on its default day in 2031.
    r = face(QStringLiteral("no-show"), {bookNo}, past);
    EXPECT_EQ(std_(r.out), str_("已記為未到\n未到 1 筆\n")) << test::Told(r);
    r = test::RunSuite({QStringLiteral("guest"), m_root, QStringLiteral("--tel"), QStringLiteral("0912000222")});
    // The party was never seated, so only the no-shows go from 0 to 1.
    EXPECT_EQ(std_(r.out),
              str_("guest 0912000222\nnotes: VIP；過敏:蝦；兒童椅\nvisits 0, late 0, no-shows 1, cancels 0\n"));
    r = test::RunSuite({QStringLiteral("guest"), m_root, QStringLiteral("--tel"), QStringLiteral("0912000222"),
                        QStringLiteral("--clear")});
    // Clearing empties the notes but leaves the counts, which come from bookings and their
    // history.
    EXPECT_EQ(std_(r.out), str_("guest 0912000222\nnotes: (none)\nvisits 0, late 0, no-shows 1, cancels 0\n"));
    // A telephone without digits exits with 2, apart from the 1 of a refused step.
    r = test::RunSuite({QStringLiteral("guest"), m_root, QStringLiteral("--tel"), QStringLiteral("none")});
    EXPECT_EQ(r.exitCode, 2);
}

INSTANTIATE_TEST_SUITE_P(Db, HostFaces, ::testing::ValuesIn(rv::test::DatabaseKinds()));

} // namespace
