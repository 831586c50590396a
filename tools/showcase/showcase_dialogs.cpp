// Sample openings of the keypads, the notice and confirmation boxes and the date pickers.
#include "showcase.h"
#include "app/dialog_registry.h"
#include "booking/date_picker_forms.h"
#include "data/connection.h"
#include "dialogs/keypad_forms.h"
#include "dialogs/message_forms.h"

#include <QDir>
#include <QTemporaryDir>

namespace {

using namespace rv;

// A throwaway database with the meal periods, for the period picker.
void openSampleDatabase()
{
    // Static so that the folder, and the database file in it, outlast this call; the form reads
    // the periods while the event loop is running.
    static QTemporaryDir dir;
    // Nothing here closes the connection: main() does that after the event loop has ended.
    data::gCN().openDriver(QStringLiteral("QSQLITE"), dir.filePath(QStringLiteral("showcase.db")));
    data::gCN().Execute(QStringLiteral("CREATE TABLE IF NOT EXISTS xxCODE (CodeType varchar(10), Code varchar(10), Dscp varchar(20))"));
    data::gCN().Execute(QStringLiteral("INSERT INTO xxCODE VALUES ('RVTerm', '1', '午餐'), ('RVTerm', '2', '晚餐'), ('RVTerm', '3', '宵夜')"));
}

// Returns the box so that each opener can pass it on to main(), which needs a widget. The list is
// handed over by address and has to stay valid while the box is open.
dialogs::FrmSure *sure(const QString &msg, const QString &ret, const app::SureList *list, bool shortSize,
                       const QString &option)
{
    auto *f = new dialogs::FrmSure;
    f->prepare(msg, QStringLiteral("訊息視窗"), ret, list, QStringLiteral("確定"), QStringLiteral("取消"),
               shortSize, option);
    f->show();
    return f;
}

// Initialising this constant runs the lambda before main(), and that is how the entries get
// registered; the value itself carries no information. The openers are only stored at that point,
// because no widget may be created before QApplication exists. add() inserts into a map, so a name
// used twice keeps only the later opener.
const bool registered = [] {
    showcase::add(QStringLiteral("frmNumKey"), [] {
        auto *f = new dialogs::FrmNumKey;
        f->prepareInput2(QStringLiteral("請輸入來客人數"), QStringLiteral("12"));
        f->show();
        // The opener hands back a plain QWidget pointer. main() ends with exit code 1 when it is
        // null and otherwise enters the event loop.
        return static_cast<QWidget *>(f);
    });
    showcase::add(QStringLiteral("frmANumKey"), [] {
        auto *f = new dialogs::FrmANumKey;
        f->prepareInput2(QStringLiteral("請輸入會員卡號或刷卡"), QStringLiteral("VIP0012345"));
        f->show();
        return static_cast<QWidget *>(f);
    });
    showcase::add(QStringLiteral("frmMsg"), [] {
        auto *f = new dialogs::FrmMsgForm;
        f->start(QStringLiteral("訂位資料已存檔。\n桌號 A12、A13 已保留至 18:30，請準時帶位。"), 600);
        f->show();
        return static_cast<QWidget *>(f);
    });
    showcase::add(QStringLiteral("frmSure-notice"), [] {
        // "N" goes with a notice that has only OK to press; the questions below pass "Y".
        return static_cast<QWidget *>(sure(QStringLiteral("此桌已有訂位, 不可再訂位!"), QStringLiteral("N"), nullptr, false, {}));
    });
    showcase::add(QStringLiteral("frmSure-question"), [] {
        return static_cast<QWidget *>(sure(QStringLiteral("確定要取消 王先生 於 2026/02/14 晚餐 的訂位嗎?\n取消後桌位將釋出給其他客人。"),
                                           QStringLiteral("Y"), nullptr, false, {}));
    });
    showcase::add(QStringLiteral("frmSure-short"), [] {
        // The only entry that passes true for shortSize, which selects the narrow form of the box.
        return static_cast<QWidget *>(sure(QStringLiteral("資料已變更, 是否存檔?"), QStringLiteral("Y"), nullptr, true, {}));
    });
    showcase::add(QStringLiteral("frmSure-option-list"), [] {
        // Static because the box stays open after this opener returns, while sure() was given only
        // the list's address.
        static const app::SureList list{
            {QStringLiteral("訂單編號"), QStringLiteral("聯絡人"), QStringLiteral("電話"), QStringLiteral("訂位時間")},
            {{QStringLiteral("R150214001"), QStringLiteral("王大明"), QStringLiteral("0912-345-678"), QStringLiteral("18:30")},
             {QStringLiteral("R150214007"), QStringLiteral("林美惠"), QStringLiteral("02-2345-6789"), QStringLiteral("19:00")}}};
        return static_cast<QWidget *>(sure(QStringLiteral("下列訂位使用同一桌, 請選擇處理方式:"), QStringLiteral("Y"), &list, false,
                                           QStringLiteral("併桌")));
    });
    showcase::add(QStringLiteral("fmSelectTime"), [] {
        // The periods have to be in the database before the form is created. The business date and
        // the calendar dialog need no set-up here, since main() provides both before it calls an
        // opener.
        openSampleDatabase();
        auto *f = new booking::FmSelectTime;
        f->prepare(false);
        f->show();
        return static_cast<QWidget *>(f);
    });
    showcase::add(QStringLiteral("frmFgDate"), [] {
        auto *f = new booking::FrmFgDate;
        // 31 May 2026 is a Sunday, so in a Sunday-first calendar it stands alone in a sixth row,
        // which makes this month a test of the tallest layout.
        f->prepare(QStringLiteral("2026/05/14"));
        f->show();
        return static_cast<QWidget *>(f);
    });
    return true;
}();

} // namespace
