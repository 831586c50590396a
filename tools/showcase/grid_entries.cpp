// Showcase entries of the grid layer, the status panel and the pick lists.
#include "showcase.h"

#include "widgets/grid.h"
#include "widgets/status_panel.h"
#include "dialogs/picker_form.h"

#include <QHBoxLayout>
#include <QTextStream>
#include <QVBoxLayout>
#include <QWidget>

namespace {

using rv::data::FlexGrid;
using rv::data::Recordset;
using rv::showcase::Registrar;

// Ten periods, more than one page of frmCombo holds, so the paging entry below has a second page
// to go to. Code comes first and the name second, the order in which the callers give their
// headings.
Recordset Periods()
{
    return Recordset({"Code", "Dscp"}, {{"1", "早餐"}, {"2", "午餐"}, {"3", "下午茶"}, {"4", "晚餐"}, {"5", "宵夜"},
                                        {"6", "外燴"}, {"7", "包場"}, {"8", "員工餐"}, {"9", "試菜"}, {"10", "其他"}});
}

Registrar board("grid_board", "an area grid of the board: head row, colours, list-box selection", [] {
    auto *w = new QWidget;
    w->setWindowTitle(QStringLiteral("fgListTbl"));
    auto *g = new FlexGrid(w);
    g->setObjectName(QStringLiteral("fgListTbl_0"));
    // Sixteen bars make seventeen columns, 0 to 16, the first without a heading. The width loop
    // covers 0 to 6 and the hiding loop 7 to 16, so a column added here needs both loops adjusted.
    g->setFormatString(QStringLiteral("|訂位|桌名|人|客|訂位|入座|客數|桌號|區號|電話|狀態|客戶編號|帳單號|RNO|訂席編號|備註"));
    // The widths add up to 3570, just under the 3615 twips given to the whole grid below, so the
    // visible columns fit without sideways scrolling.
    const int widths[] = {300, 950, 850, 270, 350, 500, 350};
    for (int c = 0; c < 7; ++c)
        g->setColWidth(c, widths[c]);
    for (int c = 7; c < 17; ++c)
        g->setColHidden(c, true);
    g->setColAlignment(3, FlexGrid::Align::Right);
    g->setSelectionMode(FlexGrid::Selection::ListBox);
    // Cells are separated by tabs in column order: the first row puts the mark in column 0, the
    // name in 1, the table A01 in 2, the two counts in 3 and 4 and 18:30 in 5.
    const char *rows[] = {"●\t王小明\tA01\t4\t4\t18:30\t\t", "\t\tA02\t4\t\t\t\t", "\t陳大文\tA03\t6\t5\t19:00\t19:05\t",
                          "\t\tA05\t2\t\t\t\t", "\t林先生\tB01\t8\t8\t18:00\t\t", "\t\tB02\t8\t\t\t\t",
                          "\t張小姐\tB03\t10\t12\t20:00\t\t", "\t\tC01\t12\t\t\t\t", "\t\tC02\t4\t\t\t\t",
                          "\t\tC03\t4\t\t\t\t", "\t\tVIP1\t16\t\t\t\t", "\t\tVIP2\t20\t\t\t\t", "\t\tD01\t2\t\t\t\t",
                          "\t\tD02\t2\t\t\t\t"};
    for (const char *r : rows)
        g->AddItem(QString::fromUtf8(r));
    // The original notation stores blue first, so &HC0FFFF is blue C0, green FF, red FF, and the
    // bytes are turned round for QColor: a pale yellow.
    const QColor booked(0xFF, 0xFF, 0xC0);   // &HC0FFFF
    // Row 0 is the head row, so the first added item is row 1. Rows 1, 3, 5 and 7 are the tables
    // A01, A03, B01 and B03, the ones with a name.
    for (int r : {1, 3, 5, 7})
        g->setCellBackColor(r, 0, r, g->Cols() - 1, booked);
    // Two separate rows, the free tables A02 and A05, are selected together to show the list-box
    // mode; row 4 then also becomes the current row.
    g->setSelectedRow(2, true);
    g->setSelectedRow(4, true);
    g->setRow(4);
    // The position is in pixels while the size is converted from twips. The window takes its size
    // from the result, with 10 pixels on each side, so this must come first.
    g->setGeometry(10, 10, g->twipsToPxX(3615), g->twipsToPxY(8130));
    w->resize(g->width() + 20, g->height() + 20);
    w->move(20, 20);
    w->show();
});

Registrar panel("elaStatus", "the status panel while DispElaMsg flashes a message", [] {
    auto *w = new QWidget;
    auto *layout = new QVBoxLayout(w);
    auto *p1 = new rv::data::ElasticPanel(w);
    p1->setObjectName(QStringLiteral("elaStatus"));
    p1->setCaption(QStringLiteral("此欄位不可修改"));
    // A full flood here, none set on the second panel and 40 percent on the third put the three
    // looks side by side.
    p1->setFloodPercent(100);
    auto *p2 = new rv::data::ElasticPanel(w);
    p2->setCaption(QStringLiteral("訂位時間輸入四碼數字"));
    auto *p3 = new rv::data::ElasticPanel(w);
    p3->setCaption(QStringLiteral("2026/05/01 午餐 18:30:05"));
    p3->setFloodPercent(40);
    layout->addWidget(p1);
    layout->addWidget(p2);
    layout->addWidget(p3);
    w->resize(420, 160);
    w->move(20, 20);
    w->show();
});

Registrar combo("frmCombo", "frmCombo with ten periods, bottom-right corner", [] {
    auto *f = new rv::dialogs::FrmCombo;
    Recordset rs = Periods();
    f->LoadRST(rs, QStringLiteral("時段代碼"), QStringLiteral("時段名稱"));
    f->Begin();
    f->show();
});

Registrar pickF2("frmPickF2", "frmPickF2 with the periods, bottom-right corner", [] {
    auto *f = new rv::dialogs::FrmPickF2;
    Recordset rs = Periods();
    f->Load(rs, QStringLiteral("時段代碼"), QStringLiteral("時段名稱"));
    f->show();
});

Registrar select("frmSelect", "frmSelect listing bookings, centred", [] {
    auto *f = new rv::dialogs::FrmSelect;
    // The seven fields pair by position with the seven headings passed to Load, so both lists must
    // keep the same order and length. Each row has a different CFlag letter.
    Recordset rs({"BookNo", "Contact", "Tel", "BookTime", "CFlag", "CustMark", "Status"},
                 {{"RV20260501001", "王小明", "0912345678", "18:30", "B", "一般訂位", "預定"},
                  {"RV20260501002", "陳大文", "0223456789", "19:00", "Y", "VIP", "異動"},
                  {"RV20260501003", "林先生", "0987654321", "12:00", "I", "指定", "預定"},
                  {"RV20260501004", "張小姐", "0911222333", "20:00", "C", "其他", "取消"}});
    f->Load(rs, QStringLiteral("訂單編號|聯絡人|電話|訂位時間|來店原因|訂位種類|目前狀態"));
    f->show();
});

} // namespace

namespace {

rv::showcase::Registrar comboPage("frmCombo_page2", "frmCombo after one page-down: row 8 on top", [] {
    auto *f = new rv::dialogs::FrmCombo;
    Recordset rs = Periods();
    f->LoadRST(rs);
    f->Begin();
    f->show();
    // Paging comes after the list is loaded, begun and shown. One page is seven rows, so the top
    // moves from row 1 to row 1 + 7 = 8, leaving rows 8 to 10 to show.
    f->PageDown();
});

} // namespace

namespace {

// Two area grids: a right-button drag from a row of one onto a row of the other reports the
// drop in the panel below (and on standard output, for scripted checks).
rv::showcase::Registrar drag("grid_drag", "right-button drag of a row between two grids", [] {
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("dragDemo"));
    auto *layout = new QVBoxLayout(w);
    auto *row = new QHBoxLayout;
    // Created before the grids because their drop handlers capture it, though it is placed in the
    // layout after them.
    auto *status = new rv::data::ElasticPanel(w);
    status->setObjectName(QStringLiteral("elaStatus"));
    for (int i = 0; i < 2; ++i) {
        auto *g = new FlexGrid(w);
        g->setObjectName(QStringLiteral("fgListTbl_%1").arg(i));
        g->setFormatString(QStringLiteral("桌名|訂位"));
        // Grid 0 gets A1 to A6 and grid 1 gets B1 to B6. Odd rows carry a name and even rows an
        // empty cell, so both booked and free tables can be dragged.
        for (int r = 1; r <= 6; ++r)
            g->AddItem(QStringLiteral("%1%2\t%3").arg(QChar(u'A' + i)).arg(r).arg(r % 2 ? QStringLiteral("王小明") : QString()));
        g->setSelectionMode(FlexGrid::Selection::ListBox);
        g->setOLEDropMode(true);
        QObject::connect(g, &FlexGrid::MouseDown, g, [g](Qt::MouseButton b, Qt::KeyboardModifiers, QPoint) {
            if (b == Qt::RightButton)
                g->OLEDrag();
        });
        // The handler belongs to the grid that receives the drop: g is the target and src the
        // origin. Dragging row 2 of the first grid onto row 5 of the second gives "drop
        // fgListTbl_0:2 -> fgListTbl_1:5".
        QObject::connect(g, &FlexGrid::OLEDragDrop, g, [g, status](FlexGrid *src, int srcRow, int r, int) {
            const QString text = QStringLiteral("drop %1:%2 -> %3:%4")
                                     .arg(src->objectName()).arg(srcRow).arg(g->objectName()).arg(r);
            status->setCaption(text);
            // Qt::endl also flushes, so a script reading the output through a pipe gets the line
            // at once.
            QTextStream(stdout) << text << Qt::endl;
        });
        row->addWidget(g);
    }
    layout->addLayout(row);
    layout->addWidget(status);
    w->setGeometry(0, 0, 600, 400);
    w->show();
});

} // namespace
