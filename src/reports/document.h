#pragma once
#include <QFont>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

#include "reports/pdf_text_layer.h"

#include <functional>

class QPainter;
class QPagedPaintDevice;

namespace rv::reports {

// The Kai face of the reports: "標楷體" where installed, else the AR PL UKai family, else the
// application's face.
QString ReportFontFamily();

// A paged document built the way report procedures write it: paragraphs and formatted tables
// laid out top to bottom in twips on A4 pages, page breaks where the next line does not fit, and
// a page frame drawn on every page when the document ends. The laid-out pages are plain lists of
// texts and lines, so the same document is previewed, printed, written to PDF and read by tests.
class Document final {
public:
    enum class Align { Left, Centre, Right };

    struct TextItem {
        QRectF rect;             // twips, page coordinates
        QString text;
        QString family;
        int pointSize = 10;
        bool bold = false;
        Align align = Align::Left;
        bool wrap = false;
        bool lines = false;      // text already broken into lines that fit rect's width
    };
    struct Page {
        QList<TextItem> texts;
        QList<QRectF> cells;     // ruled table cells
        int frameStart = -1;     // index of the first text of the page frame
    };
    // What every page receives when the document ends.
    struct Frame {
        QString shopName;
        QString title;
        QString printDate;
        QString progID;
        QImage logo;
    };

    Document();

    // Settings.
    void setTableSeparators(const QString &seps);   // column separator, row separator
    QChar colSeparator() const { return m_colSep; }
    QChar rowSeparator() const { return m_rowSep; }
    void setOrientation(int orientation);            // 0 portrait, 1 landscape
    int orientation() const { return m_landscape ? 1 : 0; }
    void setMargins(int top, int bottom, int left, int right);
    int topMargin() const { return m_top; }
    int bottomMargin() const { return m_bottom; }
    void setFontName(const QString &family) { m_family = family; }
    QString fontName() const { return m_family; }
    void setFontSize(int points) { m_pointSize = points; }
    int fontSize() const { return m_pointSize; }
    void setFontBold(bool bold) { m_bold = bold; }
    bool fontBold() const { return m_bold; }
    void setTextAlign(Align align) { m_align = align; }
    Align textAlign() const { return m_align; }
    void setFrame(const Frame &frame) { m_frame = frame; }
    // Asked for the frame when the document ends (the window's title and program ID then).
    void setFrameSource(std::function<Frame()> source) { m_frameSource = std::move(source); }

    // Building.
    void StartDoc();
    void Paragraph(const QString &text);
    int CurrentY() const { return m_y; }
    void setCurrentY(int twips);
    // format: one "<700" / "^550" / ">800" entry per column, separated by the column separator
    // and ended by the row separator. header and body: rows of cells in the same form; an empty
    // header means none. With append the rows continue the table added just before.
    void AddTable(const QString &format, const QString &header, const QString &body, bool append);
    // The same with the cells given one by one, so that a separator typed into a value is
    // printed as typed instead of splitting its row.
    void AddTableRows(const QString &format, const QList<QStringList> &header, const QList<QStringList> &body,
                      bool append);
    void EndDoc();

    // The laid-out document.
    bool isOpen() const { return m_open; }
    int PageCount() const { return int(m_pages.size()); }
    const Page &page(int index) const { return m_pages.at(index); }   // 0-based
    QSizeF pageSize() const;                                          // twips
    // The texts of a page in reading order, one line per printed line, cells joined by tabs.
    QStringList pageLines(int index) const;

    // Draws one page (0-based) onto a painter whose coordinates are device pixels of dpi.
    void renderPage(QPainter &painter, int index, double dpiX, double dpiY) const;
    // Prints pages from..to (1-based, inclusive; 0 for all) onto a printer or PDF writer.
    bool print(QPagedPaintDevice &device, int from = 0, int to = 0) const;
    // What print() draws for the same pages, text by text in drawing order.
    QList<DrawnText> drawnTexts(int from = 0, int to = 0) const;

private:
    struct Column { Align align; int width; };
    QList<Column> parseFormat(const QString &format) const;
    QList<QStringList> parseRows(const QString &rows) const;
    QFont font(int pointSize, bool bold) const;
    static QFont itemFont(const TextItem &t);
    double textHeight(const QString &text, int width, int pointSize, bool bold) const;
    struct Line { QString text; double height; };
    QList<Line> breakLines(const QString &text, int width, int pointSize, bool bold) const;
    void newPage();
    void addRow(const QStringList &cells, bool repeatOnBreak);
    int bottomLimit() const;
    int leftOf(int width) const;

    QChar m_colSep = QLatin1Char('#');
    QChar m_rowSep = QLatin1Char(';');
    bool m_landscape = false;
    int m_top = 1200, m_bottom = 1000, m_left = 720, m_right = 720;
    QString m_family;
    int m_pointSize = 10;
    bool m_bold = false;
    Align m_align = Align::Left;
    Frame m_frame;
    std::function<Frame()> m_frameSource;

    bool m_open = false;
    QList<Page> m_pages;
    int m_y = 0;
    // The table being built: its columns, left edge and the header row that repeats on a new page.
    QList<Column> m_columns;
    int m_tableLeft = 0;
    QStringList m_header;
};

} // namespace rv::reports
