// The document surface and the preview window: layout in twips, page breaks with the titles
// repeated, the page frame on every page, the export grid and the toolbar.
#include "support/test_util.h"

#include "app/shared_values.h"
#include "widgets/grid.h"
#include "platform/clock.h"
#include "reports/document.h"
#include "reports/print_form.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGraphicsView>
#include <QPrintPreviewWidget>
#include <QPrinterInfo>
#include <QScrollBar>
#include <QTest>

using namespace rv;
using reports::Document;
using reports::FrmPrint;

namespace {

// Drives a real preview form and its document surface, then reads back page lines, cell
// rectangles, export rows, button states and the zoom mode. The fixture gives each test fresh
// shared values, a known customer name and a fixed clock, because these end up in the printed
// text. Paging and window tests fill the form through buildPages, show it and work it with
// simulated clicks; the layout and export tests feed it directly. The document is built between
// StartDoc and EndDoc, after ResetPage where the export grid matters.
class PrintFormTest : public test::RvTest {
protected:
    void SetUp() override
    {
        // Comes before the name is set, since a later reset would discard it.
        app::SharedValues::reset();
        app::G().gsCustName = QStringLiteral("好吃餐廳");
        // Fixes the day that the page frame prints, so the expected text 2026/03/05 holds whenever
        // the test runs.
        platform::Clock::set(QDateTime(QDate(2026, 3, 5), QTime(18, 0)));
    }
    void TearDown() override
    {
        platform::Clock::reset();
        app::SharedValues::reset();
        test::RvTest::TearDown();
    }
    // A two-column table that runs over to exactly `pages` pages.
    void buildPages(FrmPrint &f, int pages)
    {
        f.fvHeader = QStringLiteral("測試報表");
        f.fvProgID = QStringLiteral("RV");
        f.ResetPage(2);
        Document &d = f.vsp();
        d.setTableSeparators(QStringLiteral("|;"));
        d.StartDoc();
        d.Paragraph(QStringLiteral("標題"));
        d.AddTable(QStringLiteral("<2000|>1000;"), QString(), QStringLiteral("名稱|數量;"), true);
        // Adds one row per table until a row opens the wanted last page, so that page holds a
        // single data row. The titles go along as the heading of each call but print only where a
        // page starts. With pages = 1 the loop adds nothing and m_rows keeps its former value.
        for (int i = 1; d.PageCount() < pages; ++i) {
            d.AddTable(QStringLiteral("<2000|>1000;"), QStringLiteral("名稱|數量;"),
                       QStringLiteral("品項%1|%1;").arg(i), true);
            m_rows = i;
        }
        d.EndDoc();
    }
    void click(FrmPrint &f, const char *name)
    {
        QAbstractButton *b = f.button(QLatin1String(name));
        // A fatal assertion leaves only this helper, not the calling test: a missing button is
        // reported by name, the click is skipped and the test goes on.
        ASSERT_NE(b, nullptr) << name;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    int m_rows = 0;
};

TEST_F(PrintFormTest, EveryPageHasTheFrameAndAContinuedTableRepeatsItsTitles)
{
    FrmPrint f;
    buildPages(f, 3);
    const Document &d = f.vsp();
    ASSERT_EQ(d.PageCount(), 3);
    int dataRows = 0;
    for (int p = 0; p < 3; ++p) {
        SCOPED_TRACE(p);
        const QStringList lines = d.pageLines(p);
        // Guards the fixed indexes below, the highest being lines[4] on the first page.
        ASSERT_GE(lines.size(), 5);
        EXPECT_EQ(lines[0], QStringLiteral("好吃餐廳"));
        EXPECT_EQ(lines[1], QStringLiteral("測試報表"));
        EXPECT_EQ(lines[2], QStringLiteral("列印時間: 2026/03/05"));
        // The total must be right on page 1 too, although it is settled only once the last row has
        // been added.
        EXPECT_EQ(lines.last(), QStringLiteral("程式編號:RV\t好吃餐廳\t頁次:%1/3").arg(p + 1));
        // The titles head every page once: page 1 after its paragraph, later pages at the top.
        EXPECT_EQ(lines.count(QStringLiteral("名稱\t數量")), 1);
        // Three frame lines come first. On page 1 the paragraph takes index 3 and pushes the
        // titles to 4; later pages have them at 3.
        EXPECT_EQ(lines[p == 0 ? 4 : 3], QStringLiteral("名稱\t數量"));
        for (const QString &l : lines)
            dataRows += l.startsWith(QStringLiteral("品項")) ? 1 : 0;
    }
    EXPECT_EQ(d.pageLines(0)[3], QStringLiteral("標題"));
    EXPECT_EQ(dataRows, m_rows) << "no row is lost or doubled at a page break";
    // Nothing is printed into the bottom margin.
    for (int p = 0; p < 3; ++p)
        for (const QRectF &c : d.page(p).cells)
            EXPECT_LE(c.bottom(), d.pageSize().height() - d.bottomMargin());
}

TEST_F(PrintFormTest, FormatStringGivesWidthsAlignmentsAndTablePosition)
{
    struct Case { Document::Align textAlign; double left; };
    // Page width less both side margins: 11906 - 1440 = 10466. The three columns total 700 + 550 +
    // 800 = 2050, so the table starts at 720 on the left, 720 + 8416 / 2 = 4928 centred and 9136
    // on the right.
    const double printable = 11906 - 720 - 720;
    const Case cases[] = {{Document::Align::Left, 720}, {Document::Align::Centre, 720 + (printable - 2050) / 2},
                          {Document::Align::Right, 720 + printable - 2050}};
    for (const Case &c : cases) {
        FrmPrint f;
        Document &d = f.vsp();
        d.setTableSeparators(QStringLiteral("|;"));
        d.StartDoc();
        // Places the table as a whole; the text inside the cells follows the marks <, ^ and > of
        // the format string, which is why the alignments expected below are the same in all three
        // cases.
        d.setTextAlign(c.textAlign);
        d.AddTable(QStringLiteral("<700|^550|>800;"), QString(), QStringLiteral("甲|乙|丙;"), false);
        d.EndDoc();
        const auto &cells = d.page(0).cells;
        ASSERT_EQ(cells.size(), 3);
        EXPECT_DOUBLE_EQ(cells[0].left(), c.left);
        EXPECT_EQ(cells[0].width(), 700);
        EXPECT_EQ(cells[1].width(), 550);
        EXPECT_EQ(cells[2].width(), 800);
        const auto &texts = d.page(0).texts;
        EXPECT_EQ(texts[0].align, Document::Align::Left);
        EXPECT_EQ(texts[1].align, Document::Align::Centre);
        EXPECT_EQ(texts[2].align, Document::Align::Right);
        EXPECT_EQ(texts[1].text, QStringLiteral("乙"));
    }
}

TEST_F(PrintFormTest, AddFGLineSplitsAtTheSurfaceSeparators)
{
    struct Case { const char *line; QStringList cells; };
    // Only a closing row separator is dropped: "a;b;" keeps its inner one as text. An empty line,
    // or a lone ";", still adds a row of blank cells.
    const Case cases[] = {
        {"甲|乙;", {QStringLiteral("甲"), QStringLiteral("乙")}},
        {"", {}},
        {"甲|乙", {QStringLiteral("甲"), QStringLiteral("乙")}},
        {";", {}},
        {"訂位明細表", {QStringLiteral("訂位明細表")}},
        {"a;b;", {QStringLiteral("a;b")}},
    };
    FrmPrint f;
    f.ResetPage(4);
    f.vsp().setTableSeparators(QStringLiteral("|;"));
    for (const Case &c : cases)
        f.AddFGLine(QString::fromUtf8(c.line));
    const QList<QStringList> rows = f.exportRows();
    // Must hold before the loop, which uses the row number as an index into cases.
    ASSERT_EQ(rows.size(), int(std::size(cases)));
    for (int i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(cases[i].line);
        QStringList expected = cases[i].cells;
        // Rows come back as wide as the column count given to ResetPage, here 4, so "甲|乙;" yields
        // two texts and two empty strings.
        while (expected.size() < 4)
            expected.append(QString());
        EXPECT_EQ(rows[i], expected);
    }
    // ResetPage empties the grid; under the default separators "|" is just text.
    f.ResetPage(2);
    // Here "#" splits the columns, so ResetPage has also undone the "|;" set earlier on the same
    // form.
    f.AddFGLine(QStringLiteral("x|y#z;"));
    EXPECT_EQ(f.exportRows(), (QList<QStringList>{{QStringLiteral("x|y"), QStringLiteral("z")}}));
}

TEST_F(PrintFormTest, SaveButtonsOnlyWithAnExportColumnCount)
{
    FrmPrint f;
    struct Case { std::optional<int> cols; int gridCols; bool shown; };
    // One form runs through all three cases, so buttons hidden by the first must come back in the
    // second. Without a count the grid falls back to 100 columns.
    for (const Case &c : {Case{std::nullopt, 100, false}, Case{10, 10, true}, Case{16, 16, true}}) {
        f.ResetPage(c.cols);
        EXPECT_EQ(f.exportGrid().Cols(), c.gridCols);
        // Asks isHidden because the form is never shown here; isVisible would be false for every
        // button.
        EXPECT_EQ(!f.button(QStringLiteral("cmdSaveXLS"))->isHidden(), c.shown);
        EXPECT_EQ(!f.button(QStringLiteral("cmdSaveDoc"))->isHidden(), c.shown);
        EXPECT_FALSE(f.button(QStringLiteral("cmdSavePDF"))->isHidden());
    }
}

TEST_F(PrintFormTest, WindowPagesZoomsAndLeavesOnEscape)
{
    FrmPrint f;
    buildPages(f, 3);
    f.showReport(false);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    EXPECT_EQ(f.windowTitle(), QStringLiteral("報表預覽畫面"));
    EXPECT_TRUE(f.windowState() & Qt::WindowMaximized);
    ASSERT_EQ(f.preview().pageCount(), 3);
    EXPECT_EQ(f.button(QStringLiteral("cmdFirst"))->toolTip(), QStringLiteral("第一頁"));
    EXPECT_EQ(f.button(QStringLiteral("cmdPrint"))->text(), QStringLiteral("&P 列印"));

    struct Step { const char *button; int page; };
    // Pages count from 1 and stop at both ends: Previous on page 1 stays there, as does a further
    // Next on page 3.
    const Step steps[] = {{"cmdPrevious", 1}, {"cmdNext", 2}, {"cmdNext", 3}, {"cmdNext", 3},
                          {"cmdFirst", 1}, {"cmdLast", 3}, {"cmdPrevious", 2}};
    EXPECT_EQ(f.currentPage(), 1);
    for (const Step &s : steps) {
        click(f, s.button);
        EXPECT_EQ(f.currentPage(), s.page) << s.button;
    }

    QWidget *strip = f.findChild<QWidget *>(QStringLiteral("tbrMain"));
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(f.preview().zoomMode(), QPrintPreviewWidget::FitToWidth);
    // Clicks the strip itself, 5 pixels from its right edge. The first click leaves fit-to-width
    // for 80 percent and the next one returns to it.
    QTest::mouseClick(strip, Qt::LeftButton, {}, QPoint(strip->width() - 5, strip->height() / 2));
    EXPECT_EQ(f.preview().zoomMode(), QPrintPreviewWidget::CustomZoom);
    EXPECT_NEAR(f.preview().zoomFactor(), 0.8, 1e-9);
    QTest::mouseClick(strip, Qt::LeftButton, {}, QPoint(strip->width() - 5, strip->height() / 2));
    EXPECT_EQ(f.preview().zoomMode(), QPrintPreviewWidget::FitToWidth);

    f.activateWindow();
    // Escape goes to whichever widget has the focus, so it must work from inside the preview as
    // well; the form is the fallback when nothing is focused.
    QWidget *focus = QApplication::focusWidget() ? QApplication::focusWidget() : &f;
    QTest::keyClick(focus, Qt::Key_Escape);
    EXPECT_FALSE(f.isVisible());
    // The document stays until the next report replaces it.
    EXPECT_EQ(f.vsp().PageCount(), 3);
}

TEST_F(PrintFormTest, EveryReportOpensAtTheTopOfPageOneFittedToTheWidth)
{
    FrmPrint f;
    buildPages(f, 3);
    f.showReport(false);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    // The preview widget offers no scrolling interface of its own, so the test reaches for the
    // graphics view inside it.
    auto *view = f.preview().findChild<QGraphicsView *>();
    ASSERT_NE(view, nullptr);
    QScrollBar *bar = view->verticalScrollBar();
    // The host reads down page 1 (still page 1) and switches to the percentage zoom.
    bar->setValue(bar->minimum() + (bar->maximum() - bar->minimum()) / 6);
    QApplication::processEvents();
    ASSERT_EQ(f.currentPage(), 1);
    // Without a real scroll offset the later check for the top position would prove nothing.
    ASSERT_GT(bar->value(), bar->minimum());
    QWidget *strip = f.findChild<QWidget *>(QStringLiteral("tbrMain"));
    QTest::mouseClick(strip, Qt::LeftButton, {}, QPoint(strip->width() - 5, strip->height() / 2));
    ASSERT_EQ(f.preview().zoomMode(), QPrintPreviewWidget::CustomZoom);

    // Both reports are shorter than the three pages before them and load into the window that is
    // already open.
    for (int pages : {2, 1}) {
        SCOPED_TRACE(pages);
        buildPages(f, pages);
        f.showReport(false);
        QApplication::processEvents();
        EXPECT_EQ(f.currentPage(), 1);
        EXPECT_EQ(f.preview().zoomMode(), QPrintPreviewWidget::FitToWidth);
        EXPECT_EQ(view->verticalScrollBar()->value(), view->verticalScrollBar()->minimum()) << "the headings are in view";
        // Scrolls away from the top again so the next pass has a position to reset. The zoom is
        // not changed again, so that pass only shows that fit-to-width is kept.
        bar->setValue(bar->maximum() / 3);
    }
}

TEST_F(PrintFormTest, WithoutAPrinterPrintingSaysSoAndThePreviewStays)
{
    // The notice depends on the machine having no printer; with one, the clicks below could start
    // a real print job.
    if (!QPrinterInfo::availablePrinters().isEmpty())
        GTEST_SKIP() << "this machine has a printer";
    FrmPrint f;
    buildPages(f, 2);
    f.showReport(false);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    for (const char *button : {"cmdPrintPage", "cmdPrint"}) {
        SCOPED_TRACE(button);
        click(f, button);
        // Exactly one notice per click, so nothing may be left over from the button before.
        EXPECT_EQ(dialogs().takePrompts(), QList<test::Prompt>{test::SureNotice(QStringLiteral("找不到印表機，可改用存檔PDF"))});
        EXPECT_TRUE(f.isVisible());
        EXPECT_TRUE(f.button(QLatin1String(button))->isEnabled());
        // A null pointer means no application-wide cursor is in force, so a failed print leaves no
        // wait cursor behind.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
}

} // namespace
