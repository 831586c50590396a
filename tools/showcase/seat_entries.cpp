// Showcase entries of the booking dialog.
#include "showcase.h"

#include "booking/date_picker_form.h"
#include "booking/seat_form.h"
#include "booking/seat_zavq_form.h"
#include "data/connection.h"

#include <QApplication>
#include <QTimer>
#include <QTemporaryDir>

namespace {

using namespace rv;
using rv::showcase::Registrar;

// A throwaway database with name phrases for the menu, and a settings store of its own for the
// flag captions, so that the operator's own settings are never touched.
void openSampleData(bool flags)
{
    static QTemporaryDir dir;
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toLocal8Bit());
    booking::SaveBoardSetting(platform::settings::TFlag, flags ? QStringLiteral("特殊備註(T)：素食") : QString());
    booking::SaveBoardSetting(platform::settings::JFlag, flags ? QStringLiteral("特殊備註(J)：壽星") : QString());
    data::gCN().openDriver(QStringLiteral("QSQLITE"), dir.filePath(QStringLiteral("showcase.db")));
    data::gCN().Execute(QStringLiteral("CREATE TABLE IF NOT EXISTS xxCODE (CodeType varchar(10), Code varchar(10), Dscp varchar(20))"));
    const char *phrases[] = {"先生", "小姐", "太太", "公司", "尾牙", "春酒", "慶生", "家庭聚餐", "同學會",
                             "喜宴", "滿月", "謝師宴", "商務", "VIP", "包場"};
    int code = 1;
    for (const char *p : phrases) {
        data::gCN().Execute(QStringLiteral("INSERT INTO xxCODE VALUES ('RVSEAT', '%1', '%2')")
                                .arg(code, 3, 10, QLatin1Char('0'))
                                .arg(QString::fromUtf8(p)));
        code += code == 12 ? 20 : 1;   // a second page from 033 on
    }
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] { data::gCN().close(); });
}

// The figures belong together: 12 guests are the 10 adults and 2 children of the remark, and they
// exceed the 10 seats, which the warning entry relies on.
booking::SeatValues sampleBooking()
{
    booking::SeatValues v;
    v.pvCustName = QStringLiteral("王小明先生");
    v.pvBookTime = QStringLiteral("18:30");
    v.pvTel = QStringLiteral("0912-345-678");
    v.pvBookCust = QStringLiteral("12");
    v.pvRemark = QStringLiteral("大人-10,小孩-2");
    v.pvTFlag = QStringLiteral("Y");
    v.pvTotalSeat = QStringLiteral("10");
    v.pvCustMark = QStringLiteral("靠窗，需要兒童椅兩張");
    v.pvContact = QStringLiteral("王太太");
    v.pvPAmtNote = QStringLiteral("已收訂金 2000 元");
    v.pvSalesRep = QStringLiteral("李經理");
    return v;
}

// Opens the data before creating the form, so the phrases and captions are there whenever the form
// reads them, and sets the table list before the booking. The form is returned so that an entry
// can go on working with it.
booking::FmSeat *showSeat(bool flags)
{
    openSampleData(flags);
    auto *f = new booking::FmSeat;
    f->setTblList(QStringLiteral("A1 ,A2 ,A3"));
    f->prepare(sampleBooking());
    f->show();
    return f;
}

Registrar seat("fmSeat", "booking dialog with both flag boxes and a full phrase page", [] { showSeat(true); });

Registrar seatWarn("fmSeat_warning", "booking dialog without flag captions, the count above the tables' seats", [] {
    booking::FmSeat *f = showSeat(false);
    // Called directly, so the warning appears without anyone having to leave the count box: 12
    // guests against 10 seats.
    f->custCntLeft();
});

// The site layout on the same throwaway database, with a member and her checks.
booking::FmSeatZAVQ *showSiteSeat()
{
    openSampleData(true);
    // Run in order, tables before rows. The member and her checks are linked by one number,
    // 0912345678, which is CustNo, VIPNo and the booking's telephone below. The three checks come
    // to 3280 + 1960 + 4500 = 9740. OR REPLACE works on the primary keys, so running the list
    // again adds no duplicates.
    const char *setup[] = {
        "CREATE TABLE IF NOT EXISTS Cust (CustNo varchar(20) PRIMARY KEY, CustName nvarchar(40), Tel1 varchar(30), "
        "Dept nvarchar(40), Title nvarchar(20), BNo varchar(10), TPoint integer, DiscRate real, FileDate datetime)",
        "CREATE TABLE IF NOT EXISTS OCHECK (CheckNo varchar(20) PRIMARY KEY, OPDate datetime, BillTime datetime, "
        "VIPNo varchar(20), CheckAmt integer)",
        "INSERT OR REPLACE INTO Cust (CustNo, CustName, Tel1, Dept, Title, TPoint, DiscRate) VALUES "
        "('0912345678', '林美華', '02-2700-1111', '大安建設 業務部', '經理', 1520, 0.9)",
        "INSERT OR REPLACE INTO OCHECK (CheckNo, VIPNo, CheckAmt) VALUES ('C0001', '0912345678', 3280)",
        "INSERT OR REPLACE INTO OCHECK (CheckNo, VIPNo, CheckAmt) VALUES ('C0002', '0912345678', 1960)",
        "INSERT OR REPLACE INTO OCHECK (CheckNo, VIPNo, CheckAmt) VALUES ('C0003', '0912345678', 4500)",
    };
    for (const char *sql : setup)
        data::gCN().Execute(QString::fromUtf8(sql));
    auto *f = new booking::FmSeatZAVQ;
    f->setTblList(QStringLiteral("A1 ,A2"));
    // The customer name is left unset on purpose of the member entry, which shows it being filled
    // in. 8 guests on 8 seats stay within the tables' capacity.
    booking::SeatValues v;
    v.pvTel = QStringLiteral("0912345678");
    v.pvBookCust = QStringLiteral("8");
    v.pvBookTime = QStringLiteral("19:00");
    v.pvTotalSeat = QStringLiteral("8");
    v.pvCFlag = QStringLiteral("BC");
    v.pvCustMark = QStringLiteral("VIP");
    v.pvRemark = QStringLiteral("蛋糕自備，需冷藏");
    v.pvTFlag = QStringLiteral("Y");
    v.pvContact = QStringLiteral("林小姐");
    v.pvSalesRep = QStringLiteral("李經理");
    f->prepare(v);
    f->show();
    return f;
}

Registrar seatSite("fmSeat_ZAVQ", "site booking dialog: reason boxes, kind options, free remark", [] { showSiteSeat(); });

Registrar seatSiteMember("fmSeat_ZAVQ_member", "site booking dialog with a member's figures over it", [] {
    booking::FmSeatZAVQ *f = showSiteSeat();
    // As when the telephone box is left: the member's message box, the name filled in.
    QTimer::singleShot(300, f, [f] { f->telLeft(); });
});

} // namespace
