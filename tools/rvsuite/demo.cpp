/*
 * Builds a demo workstation folder and fills its database with a restaurant's tables, members,
 * orders and bookings. CreateDemoRoot drives the work: it makes its checks before it writes, lays
 * out bin, DAT and LOG, and then either prepares a shared database or builds a local SQLite file.
 * Both paths use the same FillDatabase, which expects the schema to be there already and leaves
 * the commit to its caller. Booking times are relative to the current clock, so a new demo looks
 * like a service in progress. The small text files under DAT record the root's connection and
 * workstation name, and the remaining functions read, check or replace them.
 */
#include "rvsuite/demo.h"

#include "rvsuite/schema.h"
#include "rvsuite/target.h"

#include "app/error_trail.h"
#include "app/text_helpers.h"
#include "data/connection.h"
#include "platform/clock.h"
#include "platform/settings_store.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringEncoder>
#include <QSysInfo>

#include <optional>
#include <vector>

namespace rv::suite {
namespace {

using data::Connection;

// S, N and D each turn a value into SQL literal text, because Insert joins its values into the
// statement as they are. A raw string passed to Insert without S would be read as SQL.
QString S(const QString &v) { return app::SQLStr(v); }
QString N(long long v) { return QString::number(v); }
// An invalid QDateTime becomes NULL. FillDatabase relies on this for the bill time of an order
// that is not settled yet.
QString D(const QDateTime &v) { return v.isValid() ? app::QuotDate(v) : QStringLiteral("NULL"); }

// Columns and values pair up by position, so both lists must have the same length and order. The
// values must be finished SQL literals; nothing is quoted or bound here.
void Insert(Connection &cn, const QString &table, const QStringList &columns, const QStringList &values)
{
    cn.Execute(QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + columns.join(QStringLiteral(", "))
               + QStringLiteral(") VALUES (") + values.join(QStringLiteral(", ")) + QStringLiteral(")"));
}

struct Area {
    int no;
    const char *name;
};
const Area kAreas[] = {
    {1, "大廳"}, {2, "包廂"}, {3, "宴會廳"}, {4, "露台"}, {5, "二樓雅座"}, {6, "VIP室"}, {90, "外帶區"},
};

// Area and number together are what a booking row stores for its table, while the bookings below
// refer to a table by name. Names must therefore stay unique across areas, since FindTable returns
// the first match.
struct Table {
    int area;
    int no;
    const char *name;
    int seats;
    const char *remark;   // "H": holiday only; a number: the seats on holidays
};
// Fifty tables; the board shows the first four areas.
const Table kTables[] = {
    {1, 1, "A01", 4, ""},  {1, 2, "A02", 4, ""},  {1, 3, "A03", 4, ""},   {1, 4, "A04", 4, ""},
    {1, 5, "A05", 6, ""},  {1, 6, "A06", 6, ""},  {1, 7, "A07", 4, ""},   {1, 8, "A08", 4, ""},
    {1, 9, "A09", 2, ""},  {1, 10, "A10", 2, ""}, {1, 11, "A11", 4, "6"}, {1, 12, "A12", 4, "6"},
    {1, 13, "A13", 4, "H"}, {1, 14, "A14", 4, "H"},
    {2, 1, "梅廳", 10, ""}, {2, 2, "蘭廳", 10, ""}, {2, 3, "竹廳", 12, ""}, {2, 4, "菊廳", 12, ""},
    {2, 5, "松廳", 8, ""},  {2, 6, "柏廳", 8, "10"}, {2, 7, "桂廳", 16, ""}, {2, 8, "牡丹廳", 20, "H"},
    {3, 1, "B01", 10, ""}, {3, 2, "B02", 10, ""}, {3, 3, "B03", 10, ""}, {3, 4, "B04", 10, ""},
    {3, 5, "B05", 10, ""}, {3, 6, "B06", 10, ""}, {3, 7, "B07", 12, "12"}, {3, 8, "B08", 12, "12"},
    {3, 9, "B09", 10, ""}, {3, 10, "B10", 10, ""}, {3, 11, "B11", 10, "H"}, {3, 12, "B12", 10, "H"},
    {4, 1, "T01", 2, ""}, {4, 2, "T02", 2, ""}, {4, 3, "T03", 2, ""}, {4, 4, "T04", 4, ""},
    {4, 5, "T05", 4, ""}, {4, 6, "T06", 4, ""}, {4, 7, "T07", 4, ""}, {4, 8, "T08", 4, "H"},
    {4, 9, "T09", 4, "H"}, {4, 10, "T10", 6, "H"},
    {5, 1, "C01", 4, ""}, {5, 2, "C02", 4, ""}, {5, 3, "C03", 6, ""}, {6, 1, "V01", 8, ""},
    {90, 1, "外帶1", 0, ""}, {90, 2, "外帶2", 0, ""},
};

// Looks a table up by its UTF-8 name. The result is nullptr for an unknown name, and also for the
// empty name that a booking without a table carries; the booking loop then writes area 0, number 0
// and an empty table name.
const Table *FindTable(const QString &name)
{
    for (const Table &t : kTables)
        if (QString::fromUtf8(t.name) == name)
            return &t;
    return nullptr;
}

struct Period {
    const char *code;
    const char *name;
};
// The order matters: FillDatabase uses 0, 1 and 2 as indexes into this array and stores the code
// found there, so index 1 becomes code "2".
const Period kPeriods[] = {{"1", "午餐"}, {"2", "晚餐"}, {"3", "宵夜"}};

// The name phrases of the booking dialog: each button adds its phrase to the booking name, so
// they are what follows a guest's or a company's name, never a request (a high chair or a
// vegetarian meal belongs in the special-note box or a flag) nor an occasion (a birthday or a
// year-end party is not part of anybody's name). More than one page of thirty, so the demo
// shows the paging.
const char *const kPhrases[] = {
    "先生", "小姐", "太太", "女士", "老闆", "老闆娘", "經理", "總經理", "副總", "董事長",
    "協理", "主任", "老師", "教授", "校長", "醫師", "律師", "會計師", "建築師", "議員",
    "處長", "科長", "課長", "院長", "公司", "家族", "全家", "夫婦", "同事", "團體",
    "協會", "學會", "事務所", "工作室",
};

// The telephone number serves as CustNo, as Tel1 and as the VIPNo of checks, which is how a
// member's visits and bookings find their way back to the member row. The points also decide how
// many past visits FillDatabase creates.
struct Member {
    const char *tel;   // the member number is the telephone number
    const char *name;
    const char *dept;
    const char *title;
    const char *bno;
    int points;
    double disc;
};
const Member kMembers[] = {
    {"0912345678", "陳志明", "台積電", "經理", "22099131", 1250, 0.95},
    {"0922876543", "林怡君", "", "", "", 320, 0},
    {"0933112233", "黃建宏", "宏碁電腦", "業務協理", "23141209", 4800, 0.9},
    {"0955667788", "張淑芬", "", "", "", 90, 0},
    {"0987654321", "李家豪", "家豪建設", "董事長", "53827112", 15200, 0.85},
    {"0921333444", "王美玲", "", "", "", 0, 0},
    {"0910223344", "吳宗翰", "台大醫院", "主治醫師", "", 2100, 0.95},
    {"0226581234", "劉雅婷", "雅婷設計工作室", "負責人", "42918273", 600, 0},
};

struct Dish {
    const char *name;
    int qty;
};

// One booking of the demo: a status on one or more tables of one period.
struct Booking {
    // Becomes the last part of the booking number, padded to three digits: 4 gives "yyyyMMdd-004".
    // The highest one sets the day's next free number.
    int seq;                // booking number within the day
    const char *status;
    int period;             // 0: the current period, 1: the next one, 2: the one after
    // One TblBook row is written for each entry. A booking with no table yet holds one empty name
    // rather than an empty list, since an empty list would write no row at all.
    std::vector<const char *> tables;
    const char *name;
    const char *tel;
    bool member;
    int bookCust;
    // Guests actually present; it stays 0 in the data for parties not seated yet, while bookCust
    // holds the number booked. The order lines and the check amount are computed from this one.
    int custTotal;
    int bookMinutes;        // booked time relative to now
    bool seated;
    bool left;
    // A short number padded to three digits within the order key, so "2" gives "O" + date + "002".
    // It must be unique within the day because the check number is derived from it too.
    const char *order;      // order key; "" when none
    bool settled;
    bool carried;           // rows in the next period too
    const char *remark;
    const char *tflag;
    const char *cflag;
};

// Gives the time of day that lies the given minutes from now, held within today because the column
// has no date. At 23:00, +120 gives "23:59" and not "01:00"; at 01:00, -110 gives "00:00" and not
// "23:10" of the day before.
QString Hhmm(const QDateTime &now, int minutes)
{
    QDateTime t = now.addSecs(minutes * 60LL);
    if (t.date() < now.date())
        return QStringLiteral("00:00");
    if (t.date() > now.date())
        return QStringLiteral("23:59");
    return t.toString(QStringLiteral("HH:mm"));
}

// Writes the settings file with CRLF line ends and in Big5, so the restaurant's name is stored in
// that code page and not in UTF-8. Throws app::RvError when Qt offers no Big5 encoder or when the
// file cannot be written in full.
void WriteIni(const QString &path)
{
    const QString text = QStringLiteral("[PARAM]\r\n"
                                        "CustName=福園台菜海鮮餐廳\r\n"
                                        "Calendar=YYYY/MM/DD\r\n"
                                        "DateSep=/\r\n"
                                        "IDMSG=IDMSG.MDB\r\n");
    QStringEncoder big5("Big5");
    // Tested before the file is opened, so a missing encoder does not leave a truncated file
    // behind.
    if (!big5.isValid())
        throw app::RvError(-1, QStringLiteral("The Big5 code page is not available"));
    const QByteArray bytes = big5.encode(text);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        throw app::RvError(-1, QStringLiteral("Cannot write ") + path);
}

// Inserts the whole demo data set through plain INSERTs. The tables must exist and be empty, as
// nothing here looks for earlier rows. It neither begins nor commits a transaction: both callers
// wrap it in one, so a failure halfway does not leave a partly filled database committed.
void FillDatabase(Connection &cn)
{
    // Read once and used for the date, the booking times and the file dates below, so the rows
    // agree with one another even when filling takes a while.
    const QDateTime now = platform::Clock::now();
    const QDate today = now.date();
    const QDateTime day(today, QTime(0, 0));
    const QString group = today.toString(QStringLiteral("yyyyMMdd"));
    // Index into kPeriods of the period running now: 0 for code "1", otherwise 1. The third period
    // is never the current one, which leaves at least one later period for bookings that lie
    // ahead.
    const int current = DemoCurrentPeriod() == QLatin1String("1") ? 0 : 1;
    // Already an SQL literal, so it goes into the value lists without another D or S.
    const QString fileDate = D(now);

    for (const Area &a : kAreas)
        Insert(cn, QStringLiteral("TblArea"), {QStringLiteral("AreaNo"), QStringLiteral("AreaName")},
               {N(a.no), S(QString::fromUtf8(a.name))});
    for (const Table &t : kTables)
        Insert(cn, QStringLiteral("TblInfo"),
               {QStringLiteral("AreaNo"), QStringLiteral("TblNo"), QStringLiteral("TblName"), QStringLiteral("TblSeat"),
                QStringLiteral("Remark"), QStringLiteral("SeqCount")},
               {N(t.area), N(t.no), S(QString::fromUtf8(t.name)), N(t.seats), S(QString::fromUtf8(t.remark)), N(0)});

    // One table holds three lists kept apart by CodeType: the periods (RVTerm), the name phrases
    // (RVSEAT) and the payment types (PayType).
    const QStringList codeCols = {QStringLiteral("CodeType"), QStringLiteral("Code"), QStringLiteral("Dscp"),
                                  QStringLiteral("Remark")};
    for (const Period &p : kPeriods)
        Insert(cn, QStringLiteral("xxCODE"), codeCols,
               {S(QStringLiteral("RVTerm")), S(QString::fromLatin1(p.code)), S(QString::fromUtf8(p.name)), S(QString())});
    // Phrases are numbered from "001" in array order. The zero padding keeps that order when the
    // codes are sorted as text, where "10" would otherwise come before "2".
    int code = 0;
    for (const char *phrase : kPhrases)
        Insert(cn, QStringLiteral("xxCODE"), codeCols,
               {S(QStringLiteral("RVSEAT")), S(QStringLiteral("%1").arg(++code, 3, 10, QLatin1Char('0'))),
                S(QString::fromUtf8(phrase)), S(QString())});
    const char *const payTypes[][2] = {{"1", "現金"}, {"2", "信用卡"}, {"3", "悠遊卡"}, {"4", "禮券"}};
    for (const auto &p : payTypes)
        Insert(cn, QStringLiteral("xxCODE"), codeCols,
               {S(QStringLiteral("PayType")), S(QString::fromLatin1(p[0])), S(QString::fromUtf8(p[1])), S(QString())});

    const QStringList paramCols = {QStringLiteral("ParamID"), QStringLiteral("ParamValue"), QStringLiteral("FileDate")};
    // The business date is stored as text in the year/month/day form that WriteIni names under
    // Calendar.
    Insert(cn, QStringLiteral("xxPARAM"), paramCols,
           {S(QStringLiteral("OPDATE")), S(today.toString(QStringLiteral("yyyy/MM/dd"))), fileDate});
    Insert(cn, QStringLiteral("xxPARAM"), paramCols, {S(QStringLiteral("CustApp")), S(QString()), fileDate});
    Insert(cn, QStringLiteral("xxPARAM"), paramCols, {S(QStringLiteral("StoreID")), S(QStringLiteral("S001")), fileDate});

    const QString apid = QString::fromLatin1(kDemoApid);
    Insert(cn, QStringLiteral("ID_User"), {QStringLiteral("UserID"), QStringLiteral("UserName"), QStringLiteral("GrpID")},
           {S(QString::fromLatin1(kDemoManager)), S(QStringLiteral("王店長")), S(QString::fromLatin1(kDemoManagerGroup))});
    Insert(cn, QStringLiteral("ID_User"), {QStringLiteral("UserID"), QStringLiteral("UserName"), QStringLiteral("GrpID")},
           {S(QString::fromLatin1(kDemoClerk)), S(QStringLiteral("林小美")), S(QString::fromLatin1(kDemoClerkGroup))});
    // Rights belong to groups, not users: a user reaches a row here through the GrpID of ID_User.
    // The flags in each row below follow this column order, so the clerk group lacks DFlag and
    // PFlag while the manager group has all six.
    const QStringList rightCols = {QStringLiteral("GrpID"), QStringLiteral("APID"),  QStringLiteral("ProgID"),
                                   QStringLiteral("RFlag"), QStringLiteral("AFlag"), QStringLiteral("DFlag"),
                                   QStringLiteral("UFlag"), QStringLiteral("QFlag"), QStringLiteral("PFlag")};
    const QString y = S(QStringLiteral("Y")), no = S(QStringLiteral("N"));
    Insert(cn, QStringLiteral("ID_Right"), rightCols,
           {S(QString::fromLatin1(kDemoManagerGroup)), S(apid), S(QStringLiteral("RV")), y, y, y, y, y, y});
    Insert(cn, QStringLiteral("ID_Right"), rightCols,
           {S(QString::fromLatin1(kDemoClerkGroup)), S(apid), S(QStringLiteral("RV")), y, y, no, y, y, no});

    for (const Member &m : kMembers)
        Insert(cn, QStringLiteral("Cust"),
               {QStringLiteral("CustNo"), QStringLiteral("CustName"), QStringLiteral("Tel1"), QStringLiteral("Dept"),
                QStringLiteral("Title"), QStringLiteral("BNo"), QStringLiteral("TPoint"), QStringLiteral("DiscRate"),
                QStringLiteral("FileDate")},
               {S(QString::fromLatin1(m.tel)), S(QString::fromUtf8(m.name)), S(QString::fromLatin1(m.tel)),
                S(QString::fromUtf8(m.dept)), S(QString::fromUtf8(m.title)), S(QString::fromLatin1(m.bno)), N(m.points),
                QString::number(m.disc), fileDate});

    // Past visits of members: closed checks of earlier business days.
    int pastSeq = 0;
    for (const Member &m : kMembers) {
        // More than 1000 points gives three past visits, 1 to 1000 gives one, and none gives none.
        // The member with 1250 points gets three and the one with 90 gets one.
        const int visits = m.points > 1000 ? 3 : (m.points > 0 ? 1 : 0);
        for (int v = 1; v <= visits; ++v) {
            // Visits lie a week apart, shifted by up to four days so that members do not all share
            // the same dates. The counter still has its old value here: the first visit overall
            // falls 7 days back, and the second, with v = 2 and a counter of 1, falls 15 days
            // back.
            const QDateTime when(today.addDays(-7 * v - pastSeq % 5), QTime(19, 30));
            // The counter is raised inside the check number, and a braced list is evaluated from
            // left to right, so the amount already sees the new value. The first check ends in
            // "001" and amounts to 1200 + 380 * 7 = 3860; the second gives 1200 + 380 * 3 = 2340.
            Insert(cn, QStringLiteral("OCHECK"),
                   {QStringLiteral("CheckNo"), QStringLiteral("OPDate"), QStringLiteral("BillTime"),
                    QStringLiteral("VIPNo"), QStringLiteral("CheckAmt")},
                   {S(QStringLiteral("C%1%2").arg(when.date().toString(QStringLiteral("yyyyMMdd"))).arg(++pastSeq, 3, 10, QLatin1Char('0'))),
                    D(QDateTime(when.date(), QTime(0, 0))), D(when), S(QString::fromLatin1(m.tel)),
                    N(1200 + 380 * ((pastSeq * 7) % 11))});
        }
    }
    // Yesterday's closed order whose lines still lack their order date (the repair fills them).
    {
        const QDate y1 = today.addDays(-1);
        const QString key = QStringLiteral("O%1001").arg(y1.toString(QStringLiteral("yyyyMMdd")));
        Insert(cn, QStringLiteral("ORDERH"),
               {QStringLiteral("OrderPID"), QStringLiteral("OPDate"), QStringLiteral("OrderDate"), QStringLiteral("BillTime")},
               {S(key), D(QDateTime(y1, QTime(0, 0))), D(QDateTime(y1, QTime(18, 10))), D(QDateTime(y1, QTime(20, 5)))});
        const Dish lines[] = {{"成人", 4}, {"紅蟳米糕", 1}, {"清蒸石斑", 1}};
        int seq = 0;
        for (const Dish &d : lines)
            Insert(cn, QStringLiteral("ORDERI"),
                   {QStringLiteral("OrderPID"), QStringLiteral("SeqNo"), QStringLiteral("RefCheckNo"),
                    QStringLiteral("ItemName"), QStringLiteral("Qty"), QStringLiteral("RefKPType"),
                    QStringLiteral("OrderDate"), QStringLiteral("OPDate")},
                   {S(key), N(++seq), S(key + QStringLiteral("01")), S(QString::fromUtf8(d.name)), N(d.qty),
                    S(seq == 1 ? QStringLiteral("A") : QStringLiteral("K")), QStringLiteral("NULL"),
                    D(QDateTime(y1, QTime(0, 0)))});
    }

    // Covers each status next to the cases that need special rows: joined tables, no table yet, a
    // party that has left, parties carried into the next period, and later periods. Here the
    // seated bookings are the ones with an order and a guest total, and the settled ones all have
    // an order; keep that so when adding entries, because the loop below does not check it.
    const std::vector<Booking> bookings = {
        {1, "1", 0, {"A01"}, "陳志明", "0912345678", true, 4, 0, 60, false, false, "", false, false, "大人-3,小孩-1", "", ""},
        {2, "1", 0, {"梅廳", "蘭廳"}, "林怡君", "0922876543", true, 18, 0, 90, false, false, "", false, false, "公司聚餐", "", "Y"},
        {3, "4", 0, {"A03"}, "黃建宏", "0933112233", true, 2, 0, -20, false, false, "", false, false, "", "", ""},
        {4, "2", 0, {"A05"}, "張淑芬", "0955667788", true, 5, 5, -50, true, false, "1", false, false, "大人-4,小孩-1", "", ""},
        {5, "3", 0, {"B01"}, "李家豪", "0987654321", true, 8, 9, -110, true, false, "2", true, false, "生日宴", "", ""},
        {6, "5", 0, {"竹廳"}, "王美玲", "0921333444", true, 10, 11, -150, true, false, "3", false, true, "", "", ""},
        {7, "7", 0, {"T04"}, "吳宗翰", "0910223344", true, 3, 3, -170, true, false, "4", true, true, "", "", ""},
        {8, "", 0, {"A07"}, "劉雅婷", "0226581234", true, 4, 4, -180, true, true, "5", true, false, "", "", ""},
        {9, "6", 0, {"A08"}, "蔡明哲", "0935246810", false, 4, 0, 30, false, false, "", false, false, "", "", ""},
        {10, "1", 0, {"T02"}, "楊佩珊", "0978123456", false, 2, 0, 120, false, false, "", false, false, "靠窗", "Y", ""},
        {11, "2", 0, {"B03", "B04"}, "許文彬", "0963555777", false, 18, 20, -40, true, false, "6", false, false, "同學會", "", ""},
        {12, "1", 0, {""}, "鄭惠如", "0916888999", false, 6, 0, 150, false, false, "", false, false, "", "", ""},
        {13, "預定", 0, {""}, "周俊傑", "0227001234", false, 12, 0, 180, false, false, "", false, false, "尾牙", "", ""},
        {14, "1", 1, {"菊廳"}, "謝宜蓁", "0952468013", false, 12, 0, 300, false, false, "", false, false, "謝師宴", "", ""},
        {15, "1", 2, {"A02"}, "洪國華", "0918642097", false, 4, 0, 420, false, false, "", false, false, "", "", ""},
    };

    // Today's bookings and tomorrow's single booking both use this list, so a column added or
    // moved here needs the same change in both value lists.
    const QStringList bookCols = {
        QStringLiteral("OPDate"),   QStringLiteral("BookNo"),    QStringLiteral("AreaNo"),   QStringLiteral("TblNo"),
        QStringLiteral("TblName"),  QStringLiteral("BookTerm"),  QStringLiteral("BookTime"), QStringLiteral("LeaveTime"),
        QStringLiteral("SeatTime"), QStringLiteral("CheckNo"),   QStringLiteral("CustNo"),   QStringLiteral("CustName"),
        QStringLiteral("Tel"),      QStringLiteral("CustTotal"), QStringLiteral("Status"),   QStringLiteral("Remark"),
        QStringLiteral("UserID"),   QStringLiteral("BookCust"),  QStringLiteral("CFlag"),    QStringLiteral("TFlag"),
        QStringLiteral("JFlag"),    QStringLiteral("FileDate")};
    const Dish dishes[] = {{"三杯雞", 1}, {"宮保蝦仁", 1}, {"麻婆豆腐", 1}, {"炒青菜", 2}, {"酸辣湯", 1}, {"珍珠奶茶", 2}};
    int maxSeq = 0;
    for (const Booking &b : bookings) {
        maxSeq = std::max(maxSeq, b.seq);
        const QString bookNo = group + QStringLiteral("-%1").arg(b.seq, 3, 10, QLatin1Char('0'));
        QString orderKey;
        // Only parties with an order get ORDERH, ORDERI and OCHECK rows. For the others orderKey
        // stays empty and ends up as an empty CheckNo in TblBook.
        if (*b.order) {
            orderKey = QStringLiteral("O%1%2").arg(group, QString::fromLatin1(b.order).rightJustified(3, QLatin1Char('0')));
            const QDateTime seatedAt = now.addSecs(b.bookMinutes * 60LL);
            // Settled parties paid ten minutes ago. For the rest the date is invalid, which D
            // writes as NULL, so the order and its check stay open.
            const QDateTime billAt = b.settled ? now.addSecs(-10 * 60) : QDateTime();
            Insert(cn, QStringLiteral("ORDERH"),
                   {QStringLiteral("OrderPID"), QStringLiteral("OPDate"), QStringLiteral("OrderDate"), QStringLiteral("BillTime")},
                   {S(orderKey), QStringLiteral("NULL"), D(seatedAt), D(billAt)});
            // TblBook carries the order key, while the order lines and OCHECK carry this longer
            // number: order "O" + date + "002" has check "O" + date + "00201".
            const QString check = orderKey + QStringLiteral("01");
            int seq = 0;
            // Adds one order line. It holds seq by reference, so the line numbers run on from the
            // guests to the dishes.
            auto line = [&](const QString &item, int qty, const char *kp) {
                Insert(cn, QStringLiteral("ORDERI"),
                       {QStringLiteral("OrderPID"), QStringLiteral("SeqNo"), QStringLiteral("RefCheckNo"),
                        QStringLiteral("ItemName"), QStringLiteral("Qty"), QStringLiteral("RefKPType"),
                        QStringLiteral("OrderDate"), QStringLiteral("OPDate")},
                       {S(orderKey), N(++seq), S(check), S(item), N(qty), S(QString::fromLatin1(kp)), D(seatedAt),
                        QStringLiteral("NULL")});
            };
            // From five guests up, one is counted as a child and taken off the adults, so the
            // lines still add up to custTotal: 5 guests become 4 adults and 1 child, 3 guests
            // become 3 adults and no child line.
            const int children = b.custTotal >= 5 ? 1 : 0;
            line(QStringLiteral("成人"), b.custTotal - children, "A");
            if (children > 0)
                line(QStringLiteral("兒童"), children, "A");
            for (int i = 0; i < 3; ++i) {
                // Three neighbouring dishes, starting at a place that depends on the booking
                // number and wrapping round at the end. Booking 4 takes indexes 4, 5 and 0 of the
                // six, so orders differ while staying the same from run to run.
                const Dish &d = dishes[(b.seq + i) % std::size(dishes)];
                line(QString::fromUtf8(d.name), d.qty, "K");
            }
            // An open check is written too, with amount 0 and no bill time. A settled one costs
            // 880 a head, so 9 guests give 7920. The member number is filled in only for members.
            Insert(cn, QStringLiteral("OCHECK"),
                   {QStringLiteral("CheckNo"), QStringLiteral("OPDate"), QStringLiteral("BillTime"),
                    QStringLiteral("VIPNo"), QStringLiteral("CheckAmt")},
                   {S(check), QStringLiteral("NULL"), D(billAt), S(b.member ? QString::fromLatin1(b.tel) : QString()),
                    N(b.settled ? 880 * b.custTotal : 0)});
        }
        // The offset is capped at the last period, as kPeriods has no index 3. At lunch the
        // offsets 0, 1 and 2 give three different periods; in the evening both 1 and 2 end in the
        // last one.
        std::vector<int> periods = {std::min(current + b.period, 2)};
        if (b.carried && periods.front() < 2)
            periods.push_back(periods.front() + 1);
        // A carried party keeps its rows, in the same status, in both periods.
    for (const int p : periods) {
            // Starts afresh in each period: the first table's row has an empty JFlag and the
            // further tables of the party get "Y". Booking 2 thus has one plain row and one
            // flagged row under the same booking number.
            bool first = true;
            for (const char *tableName : b.tables) {
                const Table *t = FindTable(QString::fromUtf8(tableName));
                const QString status = QString::fromUtf8(b.status);
                // The rows of a party repeat everything except the table, the period and JFlag;
                // BookNo is what ties them together.
                Insert(cn, QStringLiteral("TblBook"), bookCols,
                       {D(day), S(bookNo), N(t ? t->area : 0), N(t ? t->no : 0),
                        S(t ? QString::fromUtf8(t->name) : QString()), S(QString::fromLatin1(kPeriods[p].code)),
                        S(Hhmm(now, b.bookMinutes)), S(b.left ? Hhmm(now, -15) : QString()),
                        S(b.seated ? Hhmm(now, b.bookMinutes + 5) : QString()),
                        S(orderKey), S(b.member ? QString::fromLatin1(b.tel) : QString()),
                        S(QString::fromUtf8(b.name)), S(QString::fromLatin1(b.tel)), N(b.custTotal), S(status),
                        S(QString::fromUtf8(b.remark)), S(QString::fromLatin1(kDemoManager)), N(b.bookCust),
                        S(QString::fromLatin1(b.cflag)), S(QString::fromLatin1(b.tflag)),
                        S(first ? QString() : QStringLiteral("Y")), fileDate});
                first = false;
            }
        }
    }
    // The counter continues after the demo's own booking numbers.
    Insert(cn, QStringLiteral("xxNO"),
           {QStringLiteral("NoCode"), QStringLiteral("NoBy"), QStringLiteral("NoNext"), QStringLiteral("FileDate"),
            QStringLiteral("UpdDate")},
           {S(QStringLiteral("RV")), S(group), N(maxSeq + 1), fileDate, fileDate});

    // A booking of tomorrow, so the date picker has something to show on another day.
    const QDate tomorrow = today.addDays(1);
    // The result is used below without a null test, so this name must stay in kTables.
    const Table *t = FindTable(QStringLiteral("桂廳"));
    Insert(cn, QStringLiteral("TblBook"), bookCols,
           {D(QDateTime(tomorrow, QTime(0, 0))), S(tomorrow.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("-001")),
            N(t->area), N(t->no), S(QString::fromUtf8(t->name)), S(QStringLiteral("2")), S(QStringLiteral("18:30")),
            S(QString()), S(QString()), S(QString()), S(QString()), S(QStringLiteral("林董")), S(QStringLiteral("0937010203")),
            N(0), S(QStringLiteral("1")), S(QStringLiteral("喜宴試菜")), S(QString::fromLatin1(kDemoManager)), N(14),
            S(QString()), S(QString()), S(QString()), fileDate});
    // The counter is kept per day. Number 001 of tomorrow is used by the row above, so the next
    // one handed out is 2.
    Insert(cn, QStringLiteral("xxNO"),
           {QStringLiteral("NoCode"), QStringLiteral("NoBy"), QStringLiteral("NoNext"), QStringLiteral("FileDate"),
            QStringLiteral("UpdDate")},
           {S(QStringLiteral("RV")), S(tomorrow.toString(QStringLiteral("yyyyMMdd"))), N(2), fileDate, fileDate});

    // The two tables RV upgrades at start-up carry a few rows, as a live database would.
    Insert(cn, QStringLiteral("MATLIST"), {QStringLiteral("MatNo"), QStringLiteral("MatName"), QStringLiteral("MatType")},
           {S(QStringLiteral("M001")), S(QStringLiteral("石斑魚")), S(QStringLiteral("海鮮"))});
    // Matches the first past visit created above: the same member, seven days ago at 19:30.
    Insert(cn, QStringLiteral("VIPPointI"),
           {QStringLiteral("VIPNo"), QStringLiteral("PointDate"), QStringLiteral("Point"), QStringLiteral("Remark")},
           {S(QStringLiteral("0912345678")), D(QDateTime(today.addDays(-7), QTime(19, 30))), N(120), S(QStringLiteral("消費累點"))});
}

// The board's colour of every booking state, each its own, so the demo board tells them apart
// (&HBBGGRR; the suite's defaults paint four of them white like a free table). A colour the user
// has set already is kept.
void StoreBoardColours(const QString &program)
{
    namespace settings = platform::settings;
    // Blue is the high byte and red the low one: 0x60A0FF means red FF, green A0 and blue 60,
    // which is orange. Written as RGB the colours would come out with red and blue swapped.
    const struct {
        const settings::Setting &setting;
        quint32 bgr;
    } colours[] = {
        {settings::BookColor, 0xC0FFFF}, // light yellow
        {settings::NotSeatColor, 0x60A0FF}, // orange
        {settings::SeatColor, 0xA0E8A0}, // light green
        {settings::CheckColor, 0xD0D0D0}, // grey
        {settings::ContinueColor, 0xFFB0D8}, // lavender
        {settings::PayContinueColor, 0xE0E0A0}, // teal
    };
    for (const auto &c : colours) {
        const QString v =
            platform::SettingsStore::get(c.setting, platform::settings::Parts::ofSection(program)).trimmed();
        // A value counts as unset when it is empty, or when it reads as the number 0 without the
        // &H prefix; text that is not a number also reads as 0. So "0" is replaced, while
        // "16777215" and any &H value are kept. New values are stored in decimal: 0xC0FFFF becomes
        // "12648447".
        if (v.isEmpty() || (v.toLongLong() == 0 && !v.startsWith(QLatin1String("&H"), Qt::CaseInsensitive)))
            platform::SettingsStore::save(c.setting, platform::settings::Parts::ofSection(program),
                                          QString::number(c.bgr));
    }
}

} // namespace

// The comparison looks at the whole hour, so 15:59 still gives "1" and 16:00 gives "2". Hours
// after midnight count as "1", and "3" is never returned.
QString DemoCurrentPeriod()
{
    return platform::Clock::now().time().hour() <= 15 ? QStringLiteral("1") : QStringLiteral("2");
}

// The root is made absolute first, so the path, and the connection string built from it, does not
// depend on the directory a program is later started in.
QString DemoDatabasePath(const QString &root)
{
    return QDir(QFileInfo(root).absoluteFilePath()).filePath(QStringLiteral("DAT/demo.db"));
}

QString DemoConnectionString(const QString &root)
{
    return QStringLiteral("Provider=SQLite3;Data Source=") + QDir::toNativeSeparators(DemoDatabasePath(root))
           + QStringLiteral(";");
}

// Builds the message table as an SQLite database, whatever extension the file name has. The old
// file is removed first because CREATE TABLE would fail on a catalogue that already has the table;
// the messages are therefore always rebuilt, and changes made to the old file are lost.
void CreateMessageCatalogue(const QString &file)
{
    QFile::remove(file);
    Connection cn;
    cn.openDriver(QStringLiteral("QSQLITE"), file);
    cn.Execute(QStringLiteral("CREATE TABLE Msg (MsgID varchar(30) NOT NULL PRIMARY KEY, MsgText nvarchar(255) NULL)"));
    const char *const messages[][2] = {
        {"ProgStopRun", "程式停止執行!"},
        {"Connect_IDMENU_Fail", "無法連接主選單資料庫!"},
        {"ErrorNoUserRec", "查無此使用者資料, 請由主選單重新登入!"},
        {"ErrorNoRightRec", "查無此程式的使用權限, 請洽系統管理人員!"},
        {"ErrorNoRunRight", "您沒有執行此程式的權限!"},
        {"ErrorNoPrintRight", "您沒有列印報表的權限!"},
    };
    for (const auto &m : messages)
        Insert(cn, QStringLiteral("Msg"), {QStringLiteral("MsgID"), QStringLiteral("MsgText")},
               {S(QString::fromLatin1(m[0])), S(QString::fromUtf8(m[1]))});
    cn.close();
}

QString RootConnectionFile(const QString &root)
{
    return QDir(QFileInfo(root).absoluteFilePath()).filePath(QStringLiteral("DAT/connection.txt"));
}

// Falls back to the root's own demo database when the connection file cannot be opened. The trim
// takes off the newline that WriteLine adds. A file that exists but is empty gives an empty
// string, not the fallback.
QString RootConnectionString(const QString &root)
{
    QFile f(RootConnectionFile(root));
    if (!f.open(QIODevice::ReadOnly))
        return DemoConnectionString(root);
    return QString::fromUtf8(f.readAll()).trimmed();
}

namespace {

// One line, replaced whole: a reader never sees half of it.
void WriteLine(const QString &path, const QString &line)
{
    // The result is not tested here: if the folder could not be made, opening the file below fails
    // and throws.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile f(path);
    // QSaveFile writes to a temporary file and puts it in place of the old one in commit(). When
    // any step fails, the previous file stays as it was.
    if (!f.open(QIODevice::WriteOnly) || f.write(line.toUtf8() + '\n') < 0 || !f.commit())
        throw app::RvError(-1, QStringLiteral("Cannot write ") + path);
}

void WriteConnectionFile(const QString &root, const QString &cs) { WriteLine(RootConnectionFile(root), cs); }

} // namespace

// Stores the string as given, without parsing it, and replaces any earlier connection of the root.
// Throws app::RvError when the file cannot be written.
void WriteRootConnection(const QString &root, const QString &connection) { WriteConnectionFile(root, connection); }

QString RootWorkstationFile(const QString &root)
{
    return QDir(QFileInfo(root).absoluteFilePath()).filePath(QStringLiteral("DAT/workstation.txt"));
}

// Returns an empty string when no name is stored. Only the first line is read, up to 1024 bytes; a
// name accepted by WorkstationNameProblem comes back unchanged, since it has no line break and no
// blanks at its ends.
QString RootWorkstation(const QString &root)
{
    QFile f(RootWorkstationFile(root));
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readLine(1024)).trimmed();
}

// Returns "" for a usable name, otherwise one phrase for the first rule broken. Callers put the
// phrase into an app::RvError or go on when it is empty.
QString WorkstationNameProblem(const QString &name)
{
    if (name.isEmpty())
        return QStringLiteral("the workstation name is empty");
    // The length is counted in UTF-16 units, so a Chinese character of the basic plane counts as
    // one and a character outside it as two.
    if (name.size() > 20)
        return QStringLiteral("the workstation name \"%1\" is longer than 20 characters, which the booking history keeps")
            .arg(name);
    if (name != name.trimmed())
        return QStringLiteral("the workstation name \"%1\" begins or ends with a blank").arg(name);
    // Format characters are refused along with control characters: a zero-width one is invisible,
    // so two names could look the same and still differ.
    for (const QChar c : name)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            return QStringLiteral("the workstation name holds a control character");
    return QString();
}

void WriteRootWorkstation(const QString &root, const QString &name)
{
    if (const QString problem = WorkstationNameProblem(name); !problem.isEmpty())
        throw app::RvError(-1, problem);
    WriteLine(RootWorkstationFile(root), name);
}

// Derives a name from the machine and the root's path, so asking again for the same root on the
// same machine gives the same name, and two roots on one machine will normally differ. A host
// "till-3.shop.local" gives "till-3-" and four hex digits.
QString DefaultWorkstationName(const QString &root)
{
    QString host;
    // Keeps the part before the first dot and in it only ASCII letters, digits and hyphens, so the
    // result passes WorkstationNameProblem. A host name with none of these becomes "ws".
    for (const QChar c : QSysInfo::machineHostName().section(QLatin1Char('.'), 0, 0))
        if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-'))
            host += c;
    if (host.isEmpty())
        host = QStringLiteral("ws");
    const QByteArray path = QFileInfo(root).absoluteFilePath().toUtf8();
    const QString tag = QString::fromLatin1(QCryptographicHash::hash(path, QCryptographicHash::Sha1).toHex().left(4));
    // 15 characters, a hyphen and 4 hex digits make at most 20, the limit in
    // WorkstationNameProblem. Changing one of these lengths means changing the others.
    return host.left(15) + QLatin1Char('-') + tag;
}

namespace {

// Asks for no rows, so only the table's existence is tested and not its contents. TblInfo stands
// for the whole schema, and any app::RvError from the query counts as tables missing.
bool HasSuiteTables(Connection &cn)
{
    try {
        cn.Open(QStringLiteral("Select * From TblInfo Where 1 <> 1"));
        return true;
    } catch (const app::RvError &) {
        return false;
    }
}

// Creates the tables when missing and fills an empty database; a filled one is left alone.
DemoDatabase PrepareSharedDatabase(const DbTarget &target)
{
    Connection cn;
    OpenTarget(target, cn);
    if (!HasSuiteTables(cn))
        ApplySchema(cn, target.dialect());
    // Covers the table lock, the count and the filling, so that they take effect as one step. The
    // schema is applied before it begins.
    data::Transaction tx(cn);
    // Taking the table lock first makes a second demo on the same server wait for this one and
    // then find the tables filled, instead of filling them twice.
    if (target.dialect() == SqlDialect::PostgreSQL)
        cn.Execute(QStringLiteral("LOCK TABLE TblInfo IN EXCLUSIVE MODE"));
    // Must come after the lock: a second demo that waited there then counts the rows the first one
    // committed. Any row in TblInfo marks the database as filled, and the function returns without
    // writing data.
    if (cn.Open(QStringLiteral("Select count(*) From TblInfo")).value(0).toInt() > 0)
        return DemoDatabase::Reused;
    FillDatabase(cn);
    tx.commit();
    cn.close();
    return DemoDatabase::Filled;
}

} // namespace

// Throws app::RvError when the name is unusable, the root is in use already or a step fails. An
// empty connection means a local SQLite database, an empty workstation means the derived name, and
// an empty rvProgram skips the copy. The connection file is written only once the database is
// ready, so a run that fails while filling it can be repeated on the same folder.
DemoDatabase CreateDemoRoot(const QString &rootIn, const QString &rvProgram, const QString &connection,
                            const QString &workstation)
{
    const QDir root(QFileInfo(rootIn).absoluteFilePath());
    const QString station = workstation.isEmpty() ? DefaultWorkstationName(root.path()) : workstation;
    if (const QString problem = WorkstationNameProblem(station); !problem.isEmpty())
        throw app::RvError(-1, problem);
    const QString dbPath = DemoDatabasePath(root.path());
    if (QFileInfo::exists(dbPath))
        throw app::RvError(-1, QStringLiteral("A demo database exists already: ") + dbPath);
    // A root on a shared database has no DAT/demo.db, so the test above would not notice it; its
    // connection file does.
    if (QFileInfo::exists(RootConnectionFile(root.path())))
        throw app::RvError(-1, QStringLiteral("The folder is a workstation already: ") + root.path());
    // Read before anything is written, so a connection that cannot be used leaves no folders.
    std::optional<DbTarget> shared;
    if (!connection.isEmpty())
        shared = ParseTarget(connection);

    // mkpath also creates the root itself when it is missing, and succeeds for folders that exist
    // already.
    for (const char *sub : {"bin", "DAT", "LOG"})
        if (!root.mkpath(QString::fromLatin1(sub)))
            throw app::RvError(-1, QStringLiteral("Cannot create ") + root.filePath(QString::fromLatin1(sub)));

    if (!rvProgram.isEmpty()) {
        const QString target = root.filePath(QStringLiteral("bin/") + QFileInfo(rvProgram).fileName());
        // QFile::copy does not overwrite, so a program left by an earlier attempt has to go first.
        QFile::remove(target);
        if (!QFile::copy(rvProgram, target))
            throw app::RvError(-1, QStringLiteral("Cannot copy ") + rvProgram);
        // The copy keeps the source's mode (0755 for an installed program): the root's files are
        // closed to other users like everything else in it.
        QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                          | QFileDevice::ReadGroup | QFileDevice::ExeGroup);
    }
    CreateMessageCatalogue(root.filePath(QStringLiteral("bin/IDMSG.MDB")));
    WriteIni(root.filePath(QStringLiteral("DAT/") + QLatin1String(platform::settings::kWorkstationFile)));
    WriteRootWorkstation(root.path(), station);

    if (shared) {
        const DemoDatabase result = PrepareSharedDatabase(*shared);
        // Stores a string built from the parsed target, not the text the caller passed in.
        WriteConnectionFile(root.path(), SuiteConnectionString(*shared));
        // The colours are stored under the program's file name without its last extension, so
        // "RV.exe" uses the section "RV"; that is also the name used when no program was given.
        StoreBoardColours(rvProgram.isEmpty() ? QStringLiteral("RV") : QFileInfo(rvProgram).completeBaseName());
        return result;
    }

    // Built under a temporary name so that a failure never leaves a half-filled demo database.
    const QString building = dbPath + QStringLiteral(".new");
    // A failed run can leave its unfinished file here, and ApplySchema needs to start from an
    // empty database.
    QFile::remove(building);
    {
        Connection cn;
        cn.openDriver(QStringLiteral("QSQLITE"), building);
        ApplySchema(cn, SqlDialect::SQLite);
        data::Transaction tx(cn);
        FillDatabase(cn);
        tx.commit();
        // The connection is closed before the rename below, so the file is complete and no longer
        // open when it gets its final name.
        cn.close();
    }
    if (!QFile::rename(building, dbPath))
        throw app::RvError(-1, QStringLiteral("Cannot create ") + dbPath);
    // RootConnectionString would find this database even without the file, but the file also marks
    // the folder as a workstation for the check at the top.
    WriteConnectionFile(root.path(), DemoConnectionString(root.path()));
    StoreBoardColours(rvProgram.isEmpty() ? QStringLiteral("RV") : QFileInfo(rvProgram).completeBaseName());
    return DemoDatabase::Filled;
}

} // namespace rv::suite
