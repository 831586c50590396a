// Showcase entries of the report preview and of Qt's own dialogs it and the settings tab open
// (save, print, colour), which take their words from Qt's Traditional Chinese catalogue.
#include "showcase.h"

#include "dialogs/color_dialog_form.h"
#include "dialogs/file_dialog.h"
#include "reports/print_form.h"

#include <QApplication>
#include <QDir>
#include <QPrintDialog>
#include <QPrinter>
#include <QTimer>

namespace {

using namespace rv;
using rv::showcase::Registrar;

// Modal dialogs run once the event loop is there; closing one ends the program.
void later(std::function<void()> run)
{
    // The timer can fire only once main() has entered exec(). Running the dialog directly would
    // call quit() before that loop exists, where it has no effect, and the program would then stay
    // open.
    QTimer::singleShot(0, qApp, [run = std::move(run)] {
        run();
        // run() blocks until its modal dialog is closed, so this line then ends the outer loop.
        QApplication::quit();
    });
}

Registrar save("dlgSave", "the save dialog of the CSV export, with its two file types", [] {
    later([] {
        QString path;
        // Captions and patterns alternate between the bars. The first two types share the pattern
        // *.csv, so the file extension cannot tell which was picked. The chosen path is not used
        // afterwards.
        dialogs::FileDialog().SaveFileName(path, QDir::homePath(),
                                           QStringLiteral("csv檔案(*.csv)|*.csv|csv檔案 UTF-8(*.csv)|*.csv|所有檔案|*.*|"),
                                           QStringLiteral("訂位明細表.csv"));
    });
});

Registrar print("dlgPrint", "the printer dialog of 指定印表機", [] {
    later([] {
        QPrinter printer(QPrinter::HighResolution);
        QPrintDialog dlg(&printer);
        dlg.exec();
    });
});

Registrar colour("dlgColor", "the colour dialog of the settings tab", [] {
    later([] {
        // main() does not install the colour dialog, so it has to be done here, before
        // ColorDialog() is used.
        dialogs::InstallProductionColorDialog();
        QColor c(0x33, 0x99, 0xcc);
        dialogs::ColorDialog().ChooseColor(c);
    });
});

Registrar preview("frmPrint", "the report preview with a detail list and a long remark", [] {
    auto *f = new reports::FrmPrint;
    f->fvHeader = QStringLiteral("訂位明細表");
    f->fvProgID = QStringLiteral("RV(A)");
    f->ResetPage(16);
    reports::Document &d = f->vsp();
    d.StartDoc();
    d.setCurrentY(d.CurrentY() + 200);
    d.setTextAlign(reports::Document::Align::Centre);
    d.Paragraph(QStringLiteral("統計期間: 2026/03/05"));
    d.setCurrentY(d.CurrentY() + 200);
    d.setFontSize(9);
    // One entry per column: nine here, matching the nine titles and the nine cells of each row
    // below. All three have to change together.
    const QString format = QStringLiteral("<900#^800#<1200#^800#<1000#<1100#<1100#<1100#<1500;");
    const QStringList titles{QStringLiteral("桌名"), QStringLiteral("時間"), QStringLiteral("客戶名稱"), QStringLiteral("人數"),
                             QStringLiteral("接桌人"), QStringLiteral("電話"), QStringLiteral("接訂日期"),
                             QStringLiteral("特殊需求"), QStringLiteral("備註")};
    d.AddTableRows(format, {}, {titles}, true);
    // The first row has "|" and ";" inside its cells, the same characters that divide the format
    // string, to show how such text comes out. The second repeats its remark four times so that it
    // is far too long for one line of its column.
    const QList<QStringList> rows = {
        {"A1", "18:00", "A|B 公司", "4", "小李", "100;200", "03/04", "VIP/", "靠窗;大人|2"},
        {"B2", "19:30", "王小明", "12", "小王", "0912345678", "03/01", "", QString(QStringLiteral("生日蛋糕, 需要兒童椅兩張, 上菜前請先確認過敏食材。")).repeated(4)},
    };
    for (const QStringList &r : rows)
        d.AddTableRows(format, {titles}, {r}, true);
    // Everything is drawn between StartDoc() and EndDoc(), and the document is finished before the
    // preview opens.
    d.EndDoc();
    f->showReport(false);
});

} // namespace
