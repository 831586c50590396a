#include "reports/booking_reports.h"
#include "booking/booking_store.h"
#include "reports/print_form.h"

#include "app/error_trail.h"
#include "app/text_helpers.h"
#include "data/connection.h"
#include "data/dev_mode.h"
#include "data/dialect_sql.h"
#include "data/suite_connection.h"
#include "guests/guest_notes.h"
#include "platform/system.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QHash>
#include <QPointer>

#include <memory>

namespace rv::reports {
namespace {
// Format, titles and the row built in BuildBookingList must agree in number and order of columns,
// ten here; the detail report has nine. The ";" ends the row.
const QString kListFormat = QStringLiteral("<700|<700|<700|<2200|^550|<1100|<1100|<1400|<800|<1200;");
const QString kListTitles = QStringLiteral("區別|桌|時間|訂位名稱(客戶)|人數|連絡人|接桌人|連絡電話|訂金|接訂日期;");
const QString kDetailFormat = QStringLiteral("<900|^800|<1200|^800|<1000|<1100|<1100|<1100|<1500;");
const QString kDetailTitles = QStringLiteral("桌名|時間|客戶名稱|人數|接桌人|電話|接訂日期|特殊需求|備註;");

// The numeric value of a text, as the grid shows numbers: "" and non-numbers give 0.
double val(const QString &text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok ? v : 0;
}

// Fifteen significant digits hide binary rounding: a sum of 0.1 and 0.2 prints as "0.3", and a
// whole head count has no decimals.
QString number(double v) { return QString::number(v, 'g', 15); }

// A value that is no date gives an empty cell.
QString formatDate(const QString &value, const QString &format)
{
    const auto d = app::ParseDate(value);
    return d ? d->toString(format) : QString();
}

// The standing notes of the rows' guests by their telephone's digits, read in one statement; the
// rows are read again from their first. A database without RV's guest table prints none.
QHash<QString, QString> guestNotes(data::Recordset &rs)
{
    QStringList tels;
    for (; !rs.eof(); rs.moveNext())
        tels << rs.value(QStringLiteral("Tel"));
    rs.moveFirst();
    QHash<QString, QString> out;
    try {
        for (const guests::GuestNote &n : guests::LoadGuestNotes(data::gCN(), tels))
            out.insert(n.tel, n.words());
    } catch (const app::RvError &) {
    }
    return out;
}

// The titles as the cells of one row.
QStringList titleCells(const QString &titles)
{
    QString t = titles;
    // Removes the closing ";", which would otherwise stick to the last title. The text passed in
    // has to end with it.
    t.chop(1);
    return t.split(QLatin1Char('|'));
}

// The board side of the two buttons: the preview window and the visibility by right.
class BoardReports final : public QObject {
public:
    // The board is the QObject parent and so deletes this object. The period is kept as a function
    // and asked at the click, so a report follows what the board shows at that moment.
    BoardReports(QWidget *board, QAbstractButton *list, QAbstractButton *detail, std::function<BoardPeriod()> period)
        : QObject(board), m_board(board), m_list(list), m_detail(detail), m_period(std::move(period))
    {
        board->installEventFilter(this);
        connect(list, &QAbstractButton::clicked, this, &BoardReports::printList);
        connect(detail, &QAbstractButton::clicked, this, &BoardReports::printDetail);
        applyRight();
    }
    ~BoardReports() override { m_print.reset(); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The right is known once start-up has checked it, before the board is first shown.
        if (watched == m_board && event->type() == QEvent::Show)
            applyRight();
        // The event is only observed; the base class returns false and the board still receives
        // it.
        return QObject::eventFilter(watched, event);
    }

private:
    void applyRight()
    {
        const bool allowed = HasPrintRight();
        m_list->setEnabled(allowed);
        m_detail->setEnabled(allowed);
        m_list->setVisible(allowed);
        m_detail->setVisible(allowed);
    }
    // Created at the first report and then reused by both buttons, which is why the builders begin
    // by resetting the page.
    FrmPrint &form()
    {
        // Its own window, so that disabling the board does not disable the preview.
        if (!m_print)
            m_print = std::make_unique<FrmPrint>();
        return *m_print;
    }
    void printList()
    {
        // Asked again at the click, since the buttons reflect the right as it was when the board
        // was last shown.
        if (!HasPrintRight())
            return;
        // Becomes null if the board is destroyed before the clean-up below runs, which then leaves
        // it alone.
        QPointer<QWidget> board(m_board);
        app::RunTrail(QStringLiteral("fmRV_cmdPrintList_Click"), [&] {
            board->setEnabled(false);
            QApplication::setOverrideCursor(Qt::WaitCursor);
            const app::Finally restore([board] {
                if (board)
                    board->setEnabled(true);
                QApplication::restoreOverrideCursor();
            });
            const BoardPeriod p = m_period();
            FrmPrint &f = form();
            if (!BuildBookingList(f, p))
                return;
            // Override cursors form a stack. The wait cursor is taken off before the arrow is put
            // on, so one entry is left for the clean-up, just as after the early return above.
            QApplication::restoreOverrideCursor();
            QApplication::setOverrideCursor(Qt::ArrowCursor);
            f.showReport(true);
        });
    }
    // Unlike the list, this report takes only the date from the board and covers all meal periods
    // of that day.
    void printDetail()
    {
        if (!HasPrintRight())
            return;
        app::RunTrail(QStringLiteral("fmRV_cmdPrintA_Click"), [&] {
            FrmPrint &f = form();
            if (BuildBookingDetail(f, m_period().dateText))
                f.showReport(false);
        });
    }

    QWidget *m_board;
    QAbstractButton *m_list, *m_detail;
    std::function<BoardPeriod()> m_period;
    std::unique_ptr<FrmPrint> m_print;
};
} // namespace

bool HasPrintRight()
{
    // The flag must be exactly "Y"; an empty value or a lower-case "y" gives no right.
    return data::ChkIDE() || data::DV().gsPFlag == QLatin1String("Y");
}

bool BuildBookingList(FrmPrint &f, const BoardPeriod &period)
{
    return app::RunTrail(QStringLiteral("fmRV_cmdPrintList_Click"), [&] {
        f.fvHeader = QStringLiteral("訂位明細表");
        f.fvProgID = platform::ExeBaseName();
        f.ResetPage(10);
        Document &vsp = f.vsp();
        vsp.setTableSeparators(QStringLiteral("|;"));
        vsp.setOrientation(0);
        vsp.StartDoc();
        vsp.setFontSize(12);
        vsp.setTextAlign(Document::Align::Left);
        const QString dateLine = QStringLiteral("訂位日期:") + period.dateText;
        vsp.Paragraph(dateLine);
        f.AddFGRow({dateLine});
        const QString termLine = QStringLiteral("餐別:") + period.termName;
        vsp.Paragraph(termLine);
        f.AddFGRow({termLine});   // a period name is typed text too
        vsp.setCurrentY(vsp.CurrentY() + 150);
        vsp.setFontSize(10);
        vsp.setTextAlign(Document::Align::Centre);
        vsp.AddTable(kListFormat, QString(), kListTitles, true);

        // The date as shown is in the display calendar; the query needs its storage form.
        data::Recordset rs = data::gCN().Open(
            booking::PeriodReportRows(data::gCN().dialect(), app::DBDateSave(period.dateText), period.termCode));
        for (; !rs.eof(); rs.moveNext()) {
            auto v = [&](const char *col) { return rs.value(QLatin1String(col)); };
            // The cells travel as a list: a "|" or ";" the host typed is printed and exported as typed.
            const QStringList row({v("AreaName"), v("TblName"), v("BookTime"), v("CustName"), number(val(v("BookCust"))),
                                         v("Contact"), v("SalesRep"), v("Tel"), v("PAmtNote"),
                                         formatDate(v("FileDate"), QStringLiteral("yyyy/MM/dd"))});
            vsp.AddTableRows(kListFormat, {titleCells(kListTitles)}, {row}, true);
            f.AddFGRow(row);
        }
        vsp.EndDoc();
    });
}

bool BuildBookingDetail(FrmPrint &f, const QString &dateText)
{
    return app::RunTrail(QStringLiteral("fmRV_cmdPrintA_Click"), [&] {
        f.fvProgID = platform::ExeBaseName() + QStringLiteral("(A)");
        f.ResetPage(16);
        f.AddFGLine(QStringLiteral("訂位明細表"));
        const QString date = app::DBDateSave(dateText);
        f.fvHeader = QStringLiteral("訂位明細表");
        Document &vsp = f.vsp();
        vsp.setTableSeparators(QStringLiteral("|;"));
        vsp.setOrientation(0);
        vsp.StartDoc();
        vsp.setCurrentY(vsp.CurrentY() + 200);
        vsp.setTextAlign(Document::Align::Centre);
        const QString periodLine = QStringLiteral("統計期間: ") + date;
        vsp.Paragraph(periodLine);
        f.AddFGLine(periodLine);
        vsp.setCurrentY(vsp.CurrentY() + 200);
        vsp.setFontSize(9);
        vsp.setTextAlign(Document::Align::Centre);
        vsp.AddTable(kDetailFormat, QString(), kDetailTitles, true);
        f.AddFGLine(kDetailTitles);

        data::Recordset rs = data::gCN().Open(booking::DayReportRows(data::gCN().dialect(), date));
        const QHash<QString, QString> notes = guestNotes(rs);
        for (; !rs.eof(); rs.moveNext()) {
            auto v = [&](const char *col) { return rs.value(QLatin1String(col)); };
            QString special = v("CustMark") + QLatin1Char('/') + v("CFlag");
            if (special == QLatin1String("/"))
                special.clear();
            // The guest's standing notes (an allergy above all) travel with every booking of theirs.
            const QString guest = notes.value(guests::TelKey(v("Tel")));
            if (!guest.isEmpty())
                special += (special.isEmpty() ? QString() : QStringLiteral("；")) + guest;
            const QStringList row({v("TblName"), v("BookTime"), v("CustName"), number(val(v("CustTotal")) + val(v("BookCust"))),
                                         v("SalesRep"), v("Tel"), formatDate(v("FileDate"), QStringLiteral("MM/dd")), special,
                                         v("Remark")});
            vsp.AddTableRows(kDetailFormat, {titleCells(kDetailTitles)}, {row}, true);
            f.AddFGRow(row);
        }
        vsp.setFontBold(false);
        vsp.EndDoc();
    });
}

void ConnectBookingReports(QWidget *board, QAbstractButton *cmdPrintList, QAbstractButton *cmdPrintA,
                           std::function<BoardPeriod()> period)
{
    // No pointer is kept because the board owns the object. All three widgets are used at once in
    // the constructor, so none may be null.
    new BoardReports(board, cmdPrintList, cmdPrintA, std::move(period));
}

} // namespace rv::reports
