// Showcase entries of the keypads, the notice and confirmation boxes and the date pickers.
#include "showcase.h"

#include "app/message.h"
#include "app/shared_values.h"
#include "booking/date_picker_form.h"
#include "data/connection.h"
#include "dialogs/keypad_form.h"
#include "dialogs/message_form.h"

#include <QApplication>
#include <QTemporaryDir>

namespace {

using namespace rv;
using rv::showcase::Registrar;

// A throwaway database with the meal periods, for the period picker. The connection is closed
// before the program ends, while Qt SQL is still there.
void openSampleDatabase()
{
    // Static, so the folder outlives this function and the database file stays usable while the
    // picker is open. The folder goes with the static objects at program end, which comes after
    // aboutToQuit has closed the connection to the file in it.
    static QTemporaryDir dir;
    data::gCN().openDriver(QStringLiteral("QSQLITE"), dir.filePath(QStringLiteral("showcase.db")));
    data::gCN().Execute(QStringLiteral("CREATE TABLE IF NOT EXISTS xxCODE (CodeType varchar(10), Code varchar(10), Dscp varchar(20))"));
    data::gCN().Execute(QStringLiteral("INSERT INTO xxCODE VALUES ('RVTerm', '1', '午餐'), ('RVTerm', '2', '晚餐'), ('RVTerm', '3', '宵夜')"));
    // aboutToQuit fires as the event loop ends, while the application object still exists; waiting
    // for static destruction would leave the order against Qt SQL's own teardown open.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] { data::gCN().close(); });
}

// Shared by the four frmSure entries, which differ just in the arguments passed through. The
// notice passes "N" as ret and the questions pass "Y"; list may be null, and when it is given it
// must stay valid after this call returns, because show() does not wait for an answer.
void sure(const QString &msg, const QString &ret, const app::SureList *list, bool shortSize, const QString &option)
{
    auto *f = new dialogs::FrmSure;
    f->prepare(msg, QStringLiteral("訊息視窗"), ret, list, QStringLiteral("確定"), QStringLiteral("取消"), shortSize,
               option);
    f->show();
}

Registrar numKey("frmNumKey", "numeric keypad in the bottom-right corner (ShowInput2 with a head)", [] {
    auto *f = new dialogs::FrmNumKey;
    f->prepareInput2(QStringLiteral("請輸入來客人數"), QStringLiteral("12"));
    f->show();
});

Registrar aNumKey("frmANumKey", "letter and digit keypad in the bottom-right corner", [] {
    auto *f = new dialogs::FrmANumKey;
    f->prepareInput2(QStringLiteral("請輸入會員卡號或刷卡"), QStringLiteral("VIP0012345"));
    f->show();
});

Registrar msg("frmMsg", "self-closing notice (kept open for the picture)", [] {
    // Set before the form is created, so that whatever the form reads from the shared values is
    // already in place.
    app::G().gsCustName = QStringLiteral("台北信義旗艦店");
    auto *f = new dialogs::FrmMsgForm;
    f->start(QStringLiteral("訂位資料已存檔。\n桌號 A12、A13 已保留至 18:30，請準時帶位。"), 600);
    f->show();
});

Registrar sureNotice("frmSure_notice", "notice: OK alone, centred", [] {
    sure(QStringLiteral("此桌已有訂位, 不可再訂位!"), QStringLiteral("N"), nullptr, false, {});
});

Registrar sureQuestion("frmSure_question", "question: OK and cancel with equal gaps", [] {
    sure(QStringLiteral("確定要取消 王先生 於 2026/02/14 晚餐 的訂位嗎?\n取消後桌位將釋出給其他客人。"),
         QStringLiteral("Y"), nullptr, false, {});
});

Registrar sureShort("frmSure_short", "question in the short form (4200 twips)", [] {
    sure(QStringLiteral("資料已變更, 是否存檔?"), QStringLiteral("Y"), nullptr, true, {});
});

Registrar sureList("frmSure_option_list", "question with the option button and a record list", [] {
    // Static because the entry returns while the dialog is still on screen: the pointer handed on
    // by sure() must not refer to a local that is gone. The four headings match the four cells of
    // each row by position.
    static const app::SureList list{
        {QStringLiteral("訂單編號"), QStringLiteral("聯絡人"), QStringLiteral("電話"), QStringLiteral("訂位時間")},
        {{QStringLiteral("R150214001"), QStringLiteral("王大明"), QStringLiteral("0912-345-678"), QStringLiteral("18:30")},
         {QStringLiteral("R150214007"), QStringLiteral("林美惠"), QStringLiteral("02-2345-6789"), QStringLiteral("19:00")}}};
    sure(QStringLiteral("下列訂位使用同一桌, 請選擇處理方式:"), QStringLiteral("Y"), &list, false, QStringLiteral("併桌"));
});

Registrar selectTime("fmSelectTime", "date and period picker on a Saturday business date", [] {
    // The business date and the open database both have to be ready before the picker is built and
    // prepared. 14 February 2026 is a Saturday, which is the case this entry shows.
    app::G().gsOPDate = QStringLiteral("2026/02/14");
    openSampleDatabase();
    // Installs the booking dialogs just when no calendar is registered yet, so an existing
    // registration is left as it is.
    if (!app::DialogRegistry::has<booking::IFrmFgDate>())
        booking::InstallBookingDialogs();   // a double-click on the date opens the calendar
    auto *f = new booking::FmSelectTime;
    f->prepare(false);
    f->show();
});

Registrar fgDate("frmFgDate", "month calendar of May 2026 (six week rows)", [] {
    auto *f = new booking::FrmFgDate;
    // 1 May 2026 is a Friday. With weeks starting on Sunday, five cells come before it, and 5 + 31
    // = 36 cells no longer fit into five rows of seven, so a sixth is needed.
    f->prepare(QStringLiteral("2026/05/14"));
    f->show();
});

} // namespace
