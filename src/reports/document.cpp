/*
 * Lays paragraphs and ruled tables out on A4 pages, then draws, prints or lists the result. m_y is
 * the shared cursor: Paragraph() and addRow() place content at it, move it down and call newPage()
 * when the next piece would cross bottomLimit(). Both ways of giving a table meet in
 * AddTableRows(), which feeds addRow() row by row. EndDoc() closes the layout and adds the page
 * frame, because the page numbers need the final count. After that renderPage(), drawnTexts() and
 * pageLines() read the stored pages without laying anything out again.
 */
#include "reports/document.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

namespace rv::reports {
namespace {
// A4 at 1440 twips to the inch: 210 mm / 25.4 * 1440 rounds to 11906, and 297 mm to 16838.
constexpr int kA4Width = 11906, kA4Height = 16838;   // twips
// Padding on each side of a cell, so a column 700 wide leaves 700 - 2 * 60 = 580 for its text.
constexpr int kCellPadX = 60, kCellPadY = 40;
constexpr int kPointTwips = 20;

Qt::Alignment qtAlign(Document::Align a)
{
    switch (a) {
    case Document::Align::Centre: return Qt::AlignHCenter;
    case Document::Align::Right: return Qt::AlignRight;
    case Document::Align::Left: break;
    }
    return Qt::AlignLeft;
}
} // namespace

// The face is looked up once per process, so a font installed later is not picked up until a
// restart. The Document constructor calls this, so the application object must exist before the
// first document.
QString ReportFontFamily()
{
    static const QString family = [] {
        const QStringList families = QFontDatabase::families();
        if (families.contains(QStringLiteral("標楷體")))
            return QStringLiteral("標楷體");
        // The Taiwan cut first: its forms are the ones a Big5 shop expects.
        for (const char *name : {"AR PL UKai TW", "AR PL UKai HK", "AR PL UKai CN"})
            if (families.contains(QLatin1String(name)))
                return QString::fromLatin1(name);
        for (const QString &f : families)
            if (f.startsWith(QLatin1String("AR PL UKai")))
                return f;
        return QApplication::font().family();
    }();
    return family;
}

Document::Document() : m_family(ReportFontFamily()) {}

// One character changes the column separator alone, an empty string changes nothing, and
// characters after the second are ignored.
void Document::setTableSeparators(const QString &seps)
{
    if (seps.size() >= 1)
        m_colSep = seps.at(0);
    if (seps.size() >= 2)
        m_rowSep = seps.at(1);
}

// Any value but 1 means portrait. Set it before adding content: widths and page breaks use the
// orientation of that moment, while print() picks the paper by the one in force later.
void Document::setOrientation(int orientation) { m_landscape = orientation == 1; }

void Document::setMargins(int top, int bottom, int left, int right)
{
    m_top = top;
    m_bottom = bottom;
    m_left = left;
    m_right = right;
}

QSizeF Document::pageSize() const
{
    return m_landscape ? QSizeF(kA4Height, kA4Width) : QSizeF(kA4Width, kA4Height);
}

QFont Document::font(int pointSize, bool bold) const
{
    QFont f(m_family);
    // Size 10 becomes 200 pixels. A size set in points would make the measured heights depend on
    // the device's resolution.
    f.setPixelSize(std::max(1, pointSize) * kPointTwips);   // one pixel is one twip on the page
    f.setBold(bold);
    return f;
}

// Uses the face stored with the text, so later font settings do not alter what is already placed.
QFont Document::itemFont(const TextItem &t)
{
    QFont f(t.family);
    f.setPixelSize(std::max(1, t.pointSize) * kPointTwips);
    f.setBold(t.bold);
    return f;
}

// Empty text still measures one line, so an empty Paragraph() advances the cursor like a blank
// line.
double Document::textHeight(const QString &text, int width, int pointSize, bool bold) const
{
    const QFontMetricsF fm(font(pointSize, bold));
    if (text.isEmpty())
        return fm.height();
    const QRectF r = fm.boundingRect(QRectF(0, 0, std::max(1, width), 1e6),
                                     int(Qt::TextWordWrap | Qt::TextWrapAnywhere), text);
    return std::max(r.height(), fm.height());
}

// The lowest y the body may reach: 16838 - 1000 = 15838 in portrait with the default margins.
int Document::bottomLimit() const { return int(pageSize().height()) - m_bottom; }

// Portrait with default margins leaves 11906 - 1440 = 10466, so a table 8466 wide starts at 720
// left aligned, 1720 centred and 2720 right aligned. A table too wide for the page starts at the
// left margin in each case.
int Document::leftOf(int width) const
{
    const int printable = int(pageSize().width()) - m_left - m_right;
    switch (m_align) {
    case Align::Centre: return m_left + std::max(0, (printable - width) / 2);
    case Align::Right: return m_left + std::max(0, printable - width);
    case Align::Left: break;
    }
    return m_left;
}

void Document::newPage()
{
    m_pages.append(Page{});
    m_y = m_top;
}

// Drops the pages and table state of an earlier run but keeps fonts, margins, separators and
// frame.
void Document::StartDoc()
{
    m_pages.clear();
    m_columns.clear();
    m_header.clear();
    m_open = true;
    newPage();
}

// A position below the limit is not carried over: the cursor goes to the top margin of a new page.
// Moving up is not prevented, so later content can land beside or over earlier content.
void Document::setCurrentY(int twips)
{
    if (!m_open)
        return;
    m_y = twips;
    if (m_y > bottomLimit())
        newPage();
}

void Document::Paragraph(const QString &text)
{
    if (!m_open)
        StartDoc();
    const int width = int(pageSize().width()) - m_left - m_right;
    const int h = int(std::ceil(textHeight(text, width, m_pointSize, m_bold)));
    // A paragraph moves to the next page whole and is not split. At the top margin it is placed
    // even if too tall, since another page would offer no more room.
    if (m_y + h > bottomLimit() && m_y > m_top)
        newPage();
    m_pages.last().texts.append({QRectF(m_left, m_y, width, h), text, m_family, m_pointSize, m_bold, m_align, true});
    m_y += h;
}

// With the default separators "<700#^550#>800;" gives a left column of 700, a centred one of 550
// and a right one of 800. An entry without a mark is left aligned.
QList<Document::Column> Document::parseFormat(const QString &format) const
{
    QList<Column> cols;
    QString f = format;
    if (f.endsWith(m_rowSep))
        f.chop(1);
    for (const QString &entry : f.split(m_colSep)) {
        if (entry.isEmpty())
            continue;
        Column c{Align::Left, 0};
        int start = 0;
        if (entry.at(0) == QLatin1Char('<') || entry.at(0) == QLatin1Char('^') || entry.at(0) == QLatin1Char('>')) {
            c.align = entry.at(0) == QLatin1Char('^') ? Align::Centre
                    : entry.at(0) == QLatin1Char('>') ? Align::Right : Align::Left;
            start = 1;
        }
        c.width = entry.mid(start).toInt();
        // A width that is missing, not a number or not positive becomes one inch.
        if (c.width <= 0)
            c.width = 1440;
        cols.append(c);
    }
    return cols;
}

QList<QStringList> Document::parseRows(const QString &rows) const
{
    QList<QStringList> out;
    if (rows.isEmpty())
        return out;
    QStringList parts = rows.split(m_rowSep);
    // The separator ends a row, so split() leaves an empty piece after the last one, and only that
    // piece goes: "a#b;;" still yields a blank second row.
    if (rows.endsWith(m_rowSep))
        parts.removeLast();
    for (const QString &r : parts)
        out.append(r.split(m_colSep));
    return out;
}

void Document::AddTable(const QString &format, const QString &header, const QString &body, bool append)
{
    AddTableRows(format, parseRows(header), parseRows(body), append);
}

void Document::AddTableRows(const QString &format, const QList<QStringList> &headerRows,
                            const QList<QStringList> &bodyRows, bool append)
{
    if (!m_open)
        StartDoc();
    const QList<Column> cols = parseFormat(format);
    if (cols.isEmpty())
        return;
    int width = 0;
    for (const Column &c : cols)
        width += c.width;
    // Append counts only if a table was begun since StartDoc(), which clears m_columns. A
    // continued table keeps its left edge even if the alignment has changed.
    const bool continues = append && !m_columns.isEmpty();
    if (!continues) {
        m_tableLeft = leftOf(width);
        m_header.clear();
    }
    m_columns = cols;
    // Only the last header row repeats after a page break. A continuing call does not print its
    // header rows, but they still replace the one to repeat.
    if (!headerRows.isEmpty())
        m_header = headerRows.last();
    // Header rows pass false, because one that moves to a new page would otherwise appear below a
    // copy of itself.
    if (!continues)
        for (const QStringList &r : headerRows)
            addRow(r, false);
    for (const QStringList &r : bodyRows)
        addRow(r, true);
}

// Breaks at line feeds first, then to the width. Empty text yields one empty line, so a row of
// blank cells is still one line high.
QList<Document::Line> Document::breakLines(const QString &text, int width, int pointSize, bool bold) const
{
    const QFont f = font(pointSize, bold);
    const double minHeight = QFontMetricsF(f).height();
    QList<Line> out;
    for (const QString &para : text.split(QLatin1Char('\n'))) {
        QString p = para;
        if (p.endsWith(QLatin1Char('\r')))
            p.chop(1);
        if (p.isEmpty()) {
            out.append({QString(), minHeight});
            continue;
        }
        QTextLayout layout(p, f);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine l = layout.createLine(); l.isValid(); l = layout.createLine()) {
            // The width decides how much text the line takes, so it must be set before start,
            // length and height are read.
            l.setLineWidth(std::max(1, width));
            out.append({p.mid(l.textStart(), l.textLength()), std::max(l.height(), minHeight)});
        }
        layout.endLayout();
    }
    return out;
}

void Document::addRow(const QStringList &cells, bool repeatOnBreak)
{
    // Each cell broken into the lines of its column; a row taller than what is left of the page
    // goes on over the break, so no line of a long text is ever lost below the footer.
    QList<QList<Line>> lines;
    // Cells missing from a short row count as empty; cells beyond the last column are not printed.
    for (int i = 0; i < m_columns.size(); ++i)
        lines.append(breakLines(cells.value(i), m_columns[i].width - 2 * kCellPadX, m_pointSize, m_bold));
    // The first unprinted line of each column. It outlives the page break, so a split row resumes
    // where each column stopped.
    QList<int> next(m_columns.size(), 0);
    auto heightLeft = [&](int i) {
        double h = 0;
        for (int k = next[i]; k < lines[i].size(); ++k)
            h += lines[i][k].height;
        return h;
    };
    auto startNewPage = [&] {
        newPage();
        // A table that goes on over a page break starts the page with its titles again.
        if (repeatOnBreak && !m_header.isEmpty())
            addRow(m_header, false);
    };
    for (bool first = true;; first = false) {
        double needed = 0;
        for (int i = 0; i < m_columns.size(); ++i)
            needed = std::max(needed, heightLeft(i));
        const int wholeH = int(std::ceil(needed)) + 2 * kCellPadY;
        // The move below happens on the first pass only. Under a repeated header 300 high, a row
        // of 14500 fits the 14638 of an empty page but not the remaining 14338, so the second pass
        // splits it instead of moving it again.
        const int room = bottomLimit() - m_y;
        // A row that fits on a fresh page moves there whole; only a taller one is split.
        if (first && wholeH > room && m_y > m_top && wholeH <= bottomLimit() - m_top) {
            startNewPage();
            continue;
        }
        // When the rest fits, lines are taken without measuring them singly, so rounding cannot
        // leave one behind.
        const bool fits = wholeH <= room;
        const double space = room - 2 * kCellPadY;
        QList<QStringList> part(m_columns.size());
        double partH = 0;
        bool any = false;
        for (int i = 0; i < m_columns.size(); ++i) {
            double h = 0;
            while (next[i] < lines[i].size() && (fits || h + lines[i][next[i]].height <= space)) {
                h += lines[i][next[i]].height;
                part[i].append(lines[i][next[i]].text);
                ++next[i];
                any = true;
            }
            partH = std::max(partH, h);
        }
        if (!fits && !any) {
            if (m_y <= m_top) {
                // Not one line fits an empty page (a huge font): print it anyway rather than loop.
                for (int i = 0; i < m_columns.size(); ++i)
                    if (next[i] < lines[i].size()) {
                        partH = std::max(partH, lines[i][next[i]].height);
                        part[i].append(lines[i][next[i]++].text);
                    }
            } else {
                startNewPage();
                continue;
            }
        }
        const int partRowH = int(std::ceil(partH)) + 2 * kCellPadY;
        const int rowH = fits ? partRowH : std::max(room, partRowH);   // a split row fills its page
        // Fetched only after the page breaks above: newPage() appends to m_pages, which may
        // invalidate an earlier reference.
        Page &pg = m_pages.last();
        int x = m_tableLeft;
        for (int i = 0; i < m_columns.size(); ++i) {
            const Column &c = m_columns[i];
            pg.cells.append(QRectF(x, m_y, c.width, rowH));
            TextItem t{QRectF(x + kCellPadX, m_y + kCellPadY, c.width - 2 * kCellPadX, rowH - 2 * kCellPadY),
                       part[i].join(QLatin1Char('\n')), m_family, m_pointSize, m_bold, c.align, true};
            // Makes renderPage() keep these line breaks; wrapping again with the device's metrics
            // could give more lines than the row has room for.
            t.lines = true;
            pg.texts.append(t);
            x += c.width;
        }
        m_y += rowH;
        bool done = true;
        for (int i = 0; i < m_columns.size(); ++i)
            done = done && next[i] >= lines[i].size();
        if (done)
            return;
        startNewPage();
    }
}

// Call it once per document: on a closed one StartDoc() runs first and clears the pages. A
// document never started gets one page with just the frame.
void Document::EndDoc()
{
    if (!m_open)
        StartDoc();
    m_open = false;
    if (m_frameSource)
        m_frame = m_frameSource();
    const int n = PageCount();
    const int pageW = int(pageSize().width()), pageH = int(pageSize().height());
    const int width = pageW - m_left - m_right;
    auto line = [&](int pt) { return int(std::ceil(QFontMetricsF(font(pt, false)).height())); };
    for (int p = 0; p < n; ++p) {
        Page &pg = m_pages[p];
        pg.frameStart = int(pg.texts.size());
        pg.texts.append({QRectF(m_left, 400, width, line(12)), m_frame.shopName, m_family, 12, false, Align::Centre, false});
        pg.texts.append({QRectF(m_left, 700, width, line(15)), m_frame.title, m_family, 15, true, Align::Centre, false});
        pg.texts.append({QRectF(m_left, m_top - 300, width, line(8)), QStringLiteral("列印時間: ") + m_frame.printDate,
                         m_family, 8, true, Align::Right, false});
        // By default 16838 - 1000 + 150 = 15988 in portrait, just below the body. The three footer
        // texts share one rectangle and differ in alignment.
        const int footY = pageH - m_bottom + 150;
        pg.texts.append({QRectF(m_left, footY, width, line(8)), QStringLiteral("程式編號:") + m_frame.progID,
                         m_family, 8, true, Align::Left, false});
        pg.texts.append({QRectF(m_left, footY, width, line(8)), m_frame.shopName, m_family, 8, true, Align::Centre, false});
        pg.texts.append({QRectF(m_left, footY, width, line(8)),
                         QStringLiteral("頁次:") + QString::number(p + 1) + QLatin1Char('/') + QString::number(n),
                         m_family, 8, true, Align::Right, false});
    }
}

QStringList Document::pageLines(int index) const
{
    // Texts whose tops meet form one line, left to right.
    std::map<int, std::multimap<double, QString>> lines;
    for (const TextItem &t : m_pages.at(index).texts) {
        // Empty cells that have a width stay in, so their tabs keep the columns in step.
        if (t.text.isEmpty() && t.rect.width() <= 0)
            continue;
        double x = t.rect.left();
        if (t.align == Align::Centre)
            x += 0.5;   // keeps a centred text after a left one that starts at the same edge
        else if (t.align == Align::Right)
            x += 1;
        // Tops are grouped in steps of 20 twips: 1200 and 1219 both give 60 and share a line, 1220
        // gives 61.
        lines[int(t.rect.top()) / 20].emplace(x, t.text);
    }
    QStringList out;
    for (const auto &[y, cells] : lines) {
        QStringList texts;
        for (const auto &[x, text] : cells)
            texts.append(text);
        out.append(texts.join(QLatin1Char('\t')));
    }
    return out;
}

void Document::renderPage(QPainter &painter, int index, double dpiX, double dpiY) const
{
    const Page &pg = m_pages.at(index);
    painter.save();
    // From here on units are twips: at 600 dpi one twip is 600 / 1440, about 0.42 device pixels.
    painter.scale(dpiX / 1440.0, dpiY / 1440.0);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setPen(QPen(Qt::black, 10));
    painter.setBrush(Qt::NoBrush);
    for (const QRectF &c : pg.cells)
        painter.drawRect(c);
    for (const TextItem &t : pg.texts) {
        if (t.text.isEmpty())
            continue;
        painter.setFont(itemFont(t));
        int flags = t.lines ? int(qtAlign(t.align) | Qt::AlignVCenter | Qt::TextDontClip)
                  : int(qtAlign(t.align)) | (t.wrap ? int(Qt::AlignVCenter | Qt::TextWordWrap | Qt::TextWrapAnywhere)
                                                    : int(Qt::AlignTop | Qt::TextDontClip));
        painter.drawText(t.rect, flags, t.text);
    }
    if (!m_frame.logo.isNull()) {
        const QImage &img = m_frame.logo;
        // An image without a stored resolution counts as 96 dpi, so 192 pixels are 2 inches and
        // come out 2880 twips wide.
        const double dpmX = img.dotsPerMeterX() > 0 ? img.dotsPerMeterX() : 96 / 0.0254;
        const double dpmY = img.dotsPerMeterY() > 0 ? img.dotsPerMeterY() : 96 / 0.0254;
        painter.drawImage(QRectF(800, 500, img.width() / dpmX / 0.0254 * 1440, img.height() / dpmY / 0.0254 * 1440), img);
    }
    painter.restore();
}

QList<DrawnText> Document::drawnTexts(int from, int to) const
{
    QList<DrawnText> out;
    if (m_pages.isEmpty())
        return out;
    // Keep this clamping equal to that in print(), or the list stops matching the printed pages.
    // With 3 pages, a from of 5 means page 3.
    const int first = from <= 0 ? 1 : std::min(from, PageCount());
    const int last = to <= 0 ? PageCount() : std::min(to, PageCount());
    for (int p = first; p <= last; ++p)
        for (const TextItem &t : m_pages.at(p - 1).texts)
            if (!t.text.isEmpty())
                out.append({t.text, itemFont(t)});
    return out;
}

bool Document::print(QPagedPaintDevice &device, int from, int to) const
{
    if (m_pages.isEmpty())
        return false;
    const int first = from <= 0 ? 1 : std::min(from, PageCount());
    const int last = to <= 0 ? PageCount() : std::min(to, PageCount());
    // Stored positions already include the margins, so the origin must be the corner of the paper,
    // not of the printable area.
    if (auto *printer = dynamic_cast<QPrinter *>(&device))
        printer->setFullPage(true);
    device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4),
                                     m_landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF()));
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    for (int p = first; p <= last; ++p) {
        // begin() has already opened the first page, so a page is requested only between pages.
        if (p > first)
            device.newPage();
        renderPage(painter, p - 1, device.logicalDpiX(), device.logicalDpiY());
    }
    return painter.end();
}

} // namespace rv::reports
