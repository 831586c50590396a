/*
 * Shows a report on screen and turns it into paper, PDF, CSV or Excel. Two stores feed the
 * outputs: preview, printer and PDF replay m_doc, while CSV and Excel read the hidden grid through
 * exportRows(), so a line put into just one of them is missing from the other outputs. A report
 * starts with ResetPage(), fills the document and, for exports, the grid, then calls showReport().
 * The print and export handlers run inside app::RunTrail, and an export asks chooseFile() for its
 * path before it writes.
 */
#include "reports/print_form.h"
#include "reports/export_csv.h"
#include "reports/export_xlsx.h"
#include "reports/pdf_text_layer.h"

#include "app/message.h"
#include "app/error_trail.h"
#include "app/shared_values.h"
#include "app/text_helpers.h"
#include "widgets/window_helpers.h"
#include "widgets/grid.h"
#include "dialogs/file_dialog.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/settings_store.h"
#include "platform/system.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QGraphicsView>
#include <QLabel>
#include <QScrollBar>
#include <QTimer>
#include <QPrinterInfo>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QToolButton>
#include <QVBoxLayout>

namespace rv::reports {
namespace {
const QString kMsgTitle = QStringLiteral("訊息視窗");
// Where the last export went, per user, beside the board's own options.

// The pointer shows the hourglass while a scope runs.
struct WaitCursor {
    // Qt keeps override cursors on a stack, so this push needs exactly one pop. The destructor
    // does it on early returns too, and when an exception leaves the scope, as it can in
    // printPages().
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};
} // namespace

FrmPrint::FrmPrint(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmPrint"));
    setWindowTitle(QStringLiteral("報表預覽畫面"));
    setWindowFlags(Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);

    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    m_toolbar = new QWidget(this);
    m_toolbar->setObjectName(QStringLiteral("tbrMain"));
    // eventFilter() sees just the events of the strip itself; a press on a button goes to that
    // button.
    m_toolbar->installEventFilter(this);
    auto *h = new QHBoxLayout(m_toolbar);
    h->setContentsMargins(6, 4, 6, 4);
    v->addWidget(m_toolbar);

    // The preview widget draws into this printer without owning it, so the form has to keep it for
    // as long as the preview is used.
    m_previewPrinter = std::make_unique<QPrinter>(QPrinter::ScreenResolution);
    m_preview = new QPrintPreviewWidget(m_previewPrinter.get(), this);
    m_preview->setObjectName(QStringLiteral("vsp"));
    v->addWidget(m_preview, 1);
    // The preview holds no content of its own: each update emits paintRequested, and the document
    // is then replayed into the preview's printer.
    connect(m_preview, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter *p) { m_doc.print(*p); });

    // With no fixed rows or columns, row 0 and column 0 hold report data like the rest, which is
    // why AddFGLine() and exportRows() count from 0.
    m_fg = new data::FlexGrid(this);
    m_fg->setObjectName(QStringLiteral("fg"));
    m_fg->setFixedRows(0);
    m_fg->setFixedCols(0);
    m_fg->hide();

    // The order of these calls is the order of the buttons from left to right. The names are also
    // the keys of m_buttons, by which ResetPage() finds the two grid exports.
    auto *setup = addButton("cmdSetupPrinter", QStringLiteral("指定印表機"));
    auto *first = addButton("cmdFirst", QStringLiteral("|<"), QStringLiteral("第一頁"));
    auto *previous = addButton("cmdPrevious", QStringLiteral("<"), QStringLiteral("上一頁"));
    auto *next = addButton("cmdNext", QStringLiteral(">"), QStringLiteral("下一頁"));
    auto *last = addButton("cmdLast", QStringLiteral(">|"), QStringLiteral("最後一頁"));
    // The exports answer Alt with their underlined letter, as "&P 列印" does.
    auto *xls = addButton("cmdSaveXLS", QStringLiteral("存檔&XLS"));
    auto *csv = addButton("cmdSaveDoc", QStringLiteral("存檔&CSV"));
    auto *pdf = addButton("cmdSavePDF", QStringLiteral("存檔P&DF"));
    auto *page = addButton("cmdPrintPage", QStringLiteral("列印本頁"));
    auto *print = addButton("cmdPrint", QStringLiteral("&P 列印"));
    auto *exit = addButton("cmdExit", QStringLiteral("離開"));
    m_status = new QLabel(m_toolbar);
    m_status->setObjectName(QStringLiteral("lblStatus"));
    m_status->setAttribute(Qt::WA_TransparentForMouseEvents);   // a click there is one on the strip
    h->addWidget(m_status, 1);

    connect(setup, &QAbstractButton::clicked, this, [this] {
        app::RunTrail(QStringLiteral("frmPrint_cmdSetupPrinter_Click"), [&] {
            if (m_doc.PageCount() == 0)
                return;
            // This printer lives for one click, so the choice made in the dialog applies to this
            // job alone; cmdPrint builds its own.
            QPrinter printer(QPrinter::HighResolution);
            QPrintDialog dlg(&printer, this);
            dlg.setObjectName(QStringLiteral("dlgPrint"));
            if (dlg.exec() == QDialog::Accepted)
                printPages(printer, 0, 0);
        });
    });
    // Pages count from 1. A target outside the document is ignored, so "previous" on page 1 asks
    // for page 0 and nothing moves. The connections below copy this lambda, because a reference to
    // it would dangle once the constructor returns.
    auto go = [this](int page) {
        app::RunTrail(QStringLiteral("frmPrint_Paging"), [&] {
            if (page >= 1 && page <= m_preview->pageCount())
                m_preview->setCurrentPage(page);
        });
    };
    connect(first, &QAbstractButton::clicked, this, [go] { go(1); });
    connect(previous, &QAbstractButton::clicked, this, [this, go] { go(currentPage() - 1); });
    connect(next, &QAbstractButton::clicked, this, [this, go] { go(currentPage() + 1); });
    connect(last, &QAbstractButton::clicked, this, [this, go] { go(m_preview->pageCount()); });
    connect(xls, &QAbstractButton::clicked, this, &FrmPrint::cmdSaveXLS_Click);
    connect(csv, &QAbstractButton::clicked, this, &FrmPrint::cmdSaveDoc_Click);
    connect(pdf, &QAbstractButton::clicked, this, &FrmPrint::cmdSavePDF_Click);
    connect(page, &QAbstractButton::clicked, this, [this] {
        app::RunTrail(QStringLiteral("frmPrint_cmdPrintPage_Click"), [&] {
            QPrinter printer(QPrinter::HighResolution);
            // The same number twice prints a single page: on page 3 the range is 3 to 3, where
            // cmdPrint passes 0 and 0 for the whole document.
            printPages(printer, currentPage(), currentPage());
        });
    });
    connect(print, &QAbstractButton::clicked, this, [this, print] {
        app::RunTrail(QStringLiteral("frmPrint_cmdPrint_Click"), [&] {
            print->setEnabled(false);
            // The guard enables the button again even when printPages() throws; without it one
            // printer error would leave the button dead until the window is rebuilt.
            const app::Finally enable([print] { print->setEnabled(true); });
            QPrinter printer(QPrinter::HighResolution);
            printPages(printer, 0, 0);
        });
    });
    connect(exit, &QAbstractButton::clicked, this, &QDialog::reject);

    // The callback reads the title, program ID and date at the moment the document asks for them,
    // so a report may set fvHeader and fvProgID after construction, and the logo loaded just below
    // is still picked up.
    m_doc.setFrameSource([this] {
        return Document::Frame{app::G().gsCustName, fvHeader, app::DBDateDisp(platform::Clock::today()), fvProgID, m_logo};
    });
    const QString logo = app::G().gsLogoFile;
    if (!logo.isEmpty() && QFileInfo(logo).isFile())
        m_logo.load(logo);
    // Has to come last: it uses the grid, the status label and the two export buttons, and
    // m_buttons.value() would give a null pointer for a button not yet added.
    ResetPage();
}

FrmPrint::~FrmPrint() = default;

QAbstractButton *FrmPrint::addButton(const char *name, const QString &caption, const QString &tip)
{
    QAbstractButton *b = nullptr;
    // A tip selects the compact tool button, used for the paging signs that need explaining;
    // captions that speak for themselves become push buttons.
    if (tip.isEmpty()) {
        b = new QPushButton(caption, m_toolbar);
    } else {
        auto *t = new QToolButton(m_toolbar);
        t->setText(caption);
        b = t;
    }
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(tip);
    // Clicking a button leaves the keyboard focus where it was, so Tab does not stop on the
    // toolbar either; Alt with the underlined letter still works.
    b->setFocusPolicy(Qt::NoFocus);
    b->setMinimumHeight(32);
    m_toolbar->layout()->addWidget(b);
    m_buttons.insert(b->objectName(), b);
    return b;
}

void FrmPrint::ResetPage(std::optional<int> pvFGCols)
{
    // AddFGLine() reads both separators back from the document, so a change here also changes how
    // lines are cut into grid cells.
    m_doc.setTableSeparators(QStringLiteral("#;"));
    m_doc.setMargins(1200, 1000, 720, 720);
    m_doc.setFontName(ReportFontFamily());
    m_doc.setFontSize(10);
    m_doc.setFontBold(false);
    m_doc.setTextAlign(Document::Align::Left);
    m_doc.setOrientation(0);
    m_doc.StartDoc();
    m_doc.EndDoc();
    setZoomMode(false);
    setStatus(QString());
    m_fg->setRows(0);
    // The column count is a hard limit: with 3 columns, a line of five cells keeps its first three
    // and loses the others without a message.
    m_fg->setCols(pvFGCols.value_or(100));
    m_buttons.value(QStringLiteral("cmdSaveXLS"))->setVisible(pvFGCols.has_value());
    m_buttons.value(QStringLiteral("cmdSaveDoc"))->setVisible(pvFGCols.has_value());
}

void FrmPrint::AddFGLine(const QString &pvLine)
{
    // One closing row separator is cut off, otherwise it would end up in the text of the last
    // cell. A line holding nothing else becomes empty.
    QString line = pvLine;
    if (!line.isEmpty() && line.endsWith(m_doc.rowSeparator()))
        line.chop(1);
    // The row is added before the test for an empty line, so a blank line of the report stays a
    // blank row in the export.
    const int r = m_fg->Rows();
    m_fg->setRows(r + 1);
    if (line.isEmpty())
        return;
    // Empty parts are kept by split(), so two separators in a row give an empty cell and the cells
    // after it stay in their own columns.
    const QStringList cells = line.split(m_doc.colSeparator());
    for (int c = 0; c < cells.size() && c < m_fg->Cols(); ++c)
        m_fg->setTextMatrix(r, c, cells.at(c));
}

void FrmPrint::AddFGRow(const QStringList &cells)
{
    const int r = m_fg->Rows();
    m_fg->setRows(r + 1);
    for (int c = 0; c < cells.size() && c < m_fg->Cols(); ++c)
        m_fg->setTextMatrix(r, c, cells.at(c));
}

QList<QStringList> FrmPrint::exportRows() const
{
    // The result is rectangular: each row has exactly Cols() cells, however few were filled, which
    // matches the column count cmdSaveXLS_Click() hands to WriteXlsx().
    QList<QStringList> rows;
    for (int r = 0; r < m_fg->Rows(); ++r) {
        QStringList cells;
        for (int c = 0; c < m_fg->Cols(); ++c)
            cells.append(m_fg->TextMatrix(r, c));
        rows.append(cells);
    }
    return rows;
}

int FrmPrint::currentPage() const { return m_preview->currentPage(); }

void FrmPrint::setZoomMode(bool percent)
{
    // Remembered because eventFilter() flips between the two modes by negating it.
    m_percentZoom = percent;
    if (percent) {
        m_preview->setZoomMode(QPrintPreviewWidget::CustomZoom);
        m_preview->setZoomFactor(0.8);
    } else {
        m_preview->setZoomMode(QPrintPreviewWidget::FitToWidth);
    }
}

void FrmPrint::refreshPreview()
{
    // Must run before showTop(): the update replays the document and so settles the page count
    // that showTop() tests.
    m_preview->updatePreview();
    showTop();
}

void FrmPrint::showTop()
{
    // The preview scrolls only when the page number changes; a report that is again on page 1
    // would open where the last one was left.
    if (m_preview->pageCount() > 0)
        m_preview->setCurrentPage(1);
    // The preview widget offers no access to its scroll position, so its inner view is looked up
    // among the children; if none is found, the scrolling is skipped.
    if (auto *view = m_preview->findChild<QGraphicsView *>()) {
        view->verticalScrollBar()->setValue(view->verticalScrollBar()->minimum());
        view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->minimum());
    }
}

void FrmPrint::setStatus(const QString &text)
{
    m_status->setText(text);
}

QString FrmPrint::statusText() const { return m_status->text(); }

void FrmPrint::showReport(bool modal)
{
    // Taken before this window comes to the front. When no other window is found, the earlier
    // caller is kept. The QPointer turns null if that window is destroyed, which hideEvent()
    // checks.
    if (QWidget *caller = app::CallerWindow(this); caller && caller != this)
        m_caller = caller;
    refreshPreview();
    // A window left open by a modeless report takes the new modality only when shown again.
    if (isVisible() && isModal() != modal)
        hide();
    // When the window was hidden just above, hideEvent() has already raised the caller; showing
    // and activating below brings this window back in front.
    setWindowModality(modal ? Qt::ApplicationModal : Qt::NonModal);
    // The whole screen even where no window manager maximises windows.
    if (QScreen *s = screen())
        setGeometry(s->availableGeometry());
    // Showing fits the pages to the new width, which moves the view again.
    if (modal) {
        setWindowState(windowState() | Qt::WindowMaximized);
        // exec() blocks until the window is left, so the second showTop() is queued and runs
        // inside exec()'s own event loop, after the window is shown. The modeless branch can
        // simply call it after showMaximized().
        QTimer::singleShot(0, this, [this] { showTop(); });
        exec();
        return;
    }
    showMaximized();
    showTop();
    raise();
    activateWindow();
}

// A printer set to PDF is accepted once it has a file name, since that is how "print to file"
// arrives from the dialog; a native one needs a name and must be valid.
bool FrmPrint::printerMissing(const QPrinter &printer) const
{
    // Without any printer Qt falls back to writing PDF, to a file nobody named.
    if (printer.outputFormat() != QPrinter::NativeFormat)
        return printer.outputFileName().isEmpty();
    return QPrinterInfo::availablePrinters().isEmpty() || printer.printerName().isEmpty() || !printer.isValid();
}

void FrmPrint::printPages(QPrinter &printer, int from, int to)
{
    // Tested before the hourglass is set, so the message appears with the normal pointer. It
    // returns instead of throwing, so a missing printer is not treated as an error.
    if (printerMissing(printer)) {
        // A workstation without a printer still has the PDF export; the preview stays open.
        app::G().gvMsg = QStringLiteral("找不到印表機，可改用存檔PDF");
        app::frmSure().SHOWMSG(app::G().gvMsg, kMsgTitle, QStringLiteral("N"));
        return;
    }
    const WaitCursor wait;
    // The exception is meant for the app::RunTrail around the calling handler, so this method must
    // not be called outside one.
    if (!m_doc.print(printer, from, to))
        throw app::RvError(482, QStringLiteral("Printer error"));
    // The print dialog's "print to file" writes a PDF as well.
    if (printer.outputFormat() == QPrinter::PdfFormat)
        completePdf(printer.outputFileName(), from, to);
}

void FrmPrint::completePdf(const QString &path, int from, int to) const
{
    // The range has to be the one just printed: glyphs are matched to texts in drawing order, and
    // texts of other pages would throw the matching out of step.
    const TextLayerResult r = CompleteTextLayer(path, m_doc.drawnTexts(from, to));
    // A log entry rather than a box: the file is written and every other character is in it.
    if (!r.undrawable.isEmpty())
        app::WriteErr(QStringLiteral("frmPrint_SavePDF"),
                      {0, QStringLiteral("沒有字型可以顯示下列字元, PDF中以空框代替: ") + CodePointNames(r.undrawable)
                              + QStringLiteral(" (") + QFileInfo(path).fileName() + QLatin1Char(')')});
    // When the file could not be read back, the list of skipped faces is not used and a fixed
    // reason is logged in its place.
    if (!r.skipped.isEmpty() || !r.ok)
        app::WriteErr(QStringLiteral("frmPrint_SavePDF"),
                      {0, QStringLiteral("PDF文字層未能補上U+FFFF以上的字元: ")
                              + (r.ok ? r.skipped.join(QStringLiteral("; ")) : QStringLiteral("the file could not be read back"))
                              + QStringLiteral(" (") + QFileInfo(path).fileName() + QLatin1Char(')')});
}

QString FrmPrint::defaultFileName() const
{
    return fvHeader.isEmpty() ? QStringLiteral("報表輸出") + platform::ExeBaseName() : fvHeader;
}

bool FrmPrint::chooseFile(QString &path, const QString &filter, const QString &extension) const
{
    // The dialog opens where the operator saved last, else in the documents folder (else home):
    // the current folder is the program's, no place for a report.
    const QString section = platform::ExeBaseName();
    // The folder is stored under the program's own base name, so programs of different names
    // remember different folders.
    QString folder = platform::SettingsStore::get(platform::settings::SaveFolder,
                                                  platform::settings::Parts::ofSection(section));
    // The first candidate that exists as a folder wins, so a saved folder that has since been
    // deleted falls through to the documents folder. The list holds copies, which makes it fine to
    // assign to folder inside the loop. If none exists, folder ends as the home path.
    for (const QString &candidate : {folder, QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
                                     QDir::homePath()}) {
        folder = candidate;
        if (!candidate.isEmpty() && QFileInfo(candidate).isDir())
            break;
    }
    // A cancelled dialog writes nothing.
    if (!dialogs::FileDialog().SaveFileName(path, folder, filter, defaultFileName() + extension))
        return false;
    // Sets the working folder back to the program's, wherever the operator browsed to, so relative
    // paths keep their meaning.
    QDir::setCurrent(platform::ProgramFolder());
    if (path.isEmpty())
        return false;
    // Saved before the export is written, so the folder is remembered even if the writing then
    // fails.
    platform::SettingsStore::save(platform::settings::SaveFolder, platform::settings::Parts::ofSection(section),
                                  QFileInfo(path).absolutePath());
    return true;
}

void FrmPrint::cannotWrite(const QString &path) const
{
    app::G().gvMsg = QStringLiteral("無法開啟輸出檔:") + path;
    app::frmSure().SHOWMSG(app::G().gvMsg, kMsgTitle, QStringLiteral("N"));
}

void FrmPrint::cmdSaveDoc_Click()
{
    app::RunTrail(QStringLiteral("frmPrint_cmdSaveDoc_Click"), [&] {
        QString path;
        // The code page first: the suite's other programs read it. The second type is for
        // spreadsheet programs and keeps every character.
        if (!chooseFile(path, QStringLiteral("csv檔案(*.csv)|*.csv|csv檔案 UTF-8(*.csv)|*.csv|所有檔案|*.*|"),
                        QStringLiteral(".csv")))
            return;
        // File types count from 0, so 1 is the UTF-8 entry; 2, all files, writes the code page
        // like 0. It is asked straight after chooseFile(), before another dialog can change the
        // answer.
        const bool utf8 = dialogs::FileDialog().SelectedFilter() == 1;
        QList<LossyRow> lossy;
        if (!WriteCsv(exportRows(), path, utf8, &lossy)) {
            cannotWrite(path);
            return;
        }
        setStatus(QString());
        if (lossy.isEmpty())
            return;
        // Written all the same (the other programs need the code page), but never silently short.
        constexpr int kShown = 10;
        // With 13 lossy rows the box lists ten and closes with "…共13列"; with exactly ten there is
        // no closing line.
        QStringList lines;
        for (int i = 0; i < lossy.size() && i < kShown; ++i)
            lines.append(QStringLiteral("第%1列: %2").arg(lossy[i].line).arg(lossy[i].text));
        if (lossy.size() > kShown)
            lines.append(QStringLiteral("…共%1列").arg(lossy.size()));
        const QString cp = platform::CodePage::name();
        // The count stays on the status line after the box is closed, until the next export or
        // ResetPage() replaces it.
        setStatus(QStringLiteral("%1列含有無法轉成%2的字元").arg(lossy.size()).arg(cp));
        app::G().gvMsg = QStringLiteral("下列資料含有無法轉成%1的字元: \n").arg(cp) + lines.join(QLatin1Char('\n'))
                       + QStringLiteral("\n這些字元已變成「?」; 請改選存檔類型「csv檔案 UTF-8」再存一次");
        app::frmSure().SHOWMSG(app::G().gvMsg, kMsgTitle, QStringLiteral("N"));
    });
}

QString FrmPrint::TemplatePath() { return platform::ProgramFolder() + QStringLiteral("/Report.xlsx"); }

void FrmPrint::cmdSaveXLS_Click()
{
    app::RunTrail(QStringLiteral("frmPrint_cmdSaveXLS_Click"), [&] {
        QString path;
        if (!chooseFile(path, QStringLiteral("xlsx檔案(*.xlsx)|*.xlsx|所有檔案|*.*|"), QStringLiteral(".xlsx")))
            return;
        const WaitCursor wait;
        if (!WriteXlsx(exportRows(), m_fg->Cols(), path, TemplatePath())) {
            cannotWrite(path);
            return;
        }
        // A workbook of the old binary format cannot be filled faithfully here; say so rather
        // than pass it over.
        const QString xls = platform::ProgramFolder() + QStringLiteral("/Report.xls");
        if (QFileInfo(xls).isFile())
            setStatus(QFileInfo(TemplatePath()).isFile()
                          ? QStringLiteral("已用範本Report.xlsx; Report.xls不使用 (只使用Report.xlsx範本)")
                          : QStringLiteral("Report.xls不使用 (只使用Report.xlsx範本), 已另建新活頁簿"));
        else
            setStatus(QString());
    });
}

bool FrmPrint::SavePDF(const QString &path) const
{
    // An empty document gives false without any message; telling the operator is left to the
    // caller, as cmdSavePDF_Click() does.
    if (m_doc.PageCount() == 0)
        return false;
    QPrinter printer(QPrinter::HighResolution);
    // Set explicitly so that a chosen name without the .pdf ending still produces a PDF.
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setDocName(defaultFileName());
    printer.setCreator(platform::ExeBaseName());
    if (!m_doc.print(printer) || QFileInfo(path).size() <= 0)
        return false;
    // Needs the finished file, so it follows the size test. Trouble with the text layer is only
    // logged and the result stays true.
    completePdf(path, 0, 0);
    return true;
}

void FrmPrint::cmdSavePDF_Click()
{
    app::RunTrail(QStringLiteral("frmPrint_cmdSavePDF_Click"), [&] {
        QString path;
        if (!chooseFile(path, QStringLiteral("pdf檔案(*.pdf)|*.pdf|所有檔案|*.*|"), QStringLiteral(".pdf")))
            return;
        const WaitCursor wait;
        if (!SavePDF(path))
            cannotWrite(path);
    });
}

void FrmPrint::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    // A minimised caller is left minimised, and one that is hidden or already destroyed is not
    // touched.
    if (m_caller && m_caller->isVisible() && !m_caller->isMinimized()) {
        m_caller->raise();
        m_caller->activateWindow();
    }
}

bool FrmPrint::eventFilter(QObject *watched, QEvent *event)
{
    // A click on the toolbar strip itself switches between the page view and 80 percent.
    if (watched == m_toolbar && event->type() == QEvent::MouseButtonPress)
        setZoomMode(!m_percentZoom);
    // The press is not swallowed: the base class decides, and the strip still handles the event as
    // usual.
    return QDialog::eventFilter(watched, event);
}

} // namespace rv::reports
