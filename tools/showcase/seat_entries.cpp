// Showcase entries of the booking dialog.
#include "showcase.h"

#include "booking/date_picker_forms.h"
#include "booking/seat_form.h"
#include "data/connection.h"

#include <QApplication>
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
    booking::SaveBoardSetting(QStringLiteral("TFlag"), flags ? QStringLiteral("特殊備註(T)：素食") : QString());
    booking::SaveBoardSetting(QStringLiteral("JFlag"), flags ? QStringLiteral("特殊備註(J)：壽星") : QString());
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
    f->custCntLeft();
});

} // namespace
