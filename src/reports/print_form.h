#pragma once
#include "reports/document.h"

#include <QDialog>
#include <QHash>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class QAbstractButton;
class QLabel;
class QPrintPreviewWidget;
class QPrinter;
class QWidget;

namespace rv::data {
class FlexGrid;
}

namespace rv::reports {

// frmPrint: the print-preview window of every report. A report writes its document into vsp(),
// mirrors its lines into the hidden export grid with AddFGLine and shows the window, which pages
// through the preview, prints, and saves the mirrored lines as CSV or Excel, or the document as PDF.
class FrmPrint final : public QDialog {
    Q_OBJECT
public:
    explicit FrmPrint(QWidget *parent = nullptr);
    ~FrmPrint() override;

    QString fvHeader;    // report title: on every page and the exports' file name
    QString fvProgID;    // program ID in every page footer

    Document &vsp() { return m_doc; }
    // Returns the surface to its defaults and empties the export grid; with a column count the
    // grid gets that many columns and the CSV and Excel buttons are shown, else 100 and hidden.
    void ResetPage(std::optional<int> pvFGCols = std::nullopt);
    void AddFGLine(const QString &pvLine);
    // Appends one export-grid row with the cells as given: what the host typed stays whole even
    // where it holds a separator.
    void AddFGRow(const QStringList &cells);

    data::FlexGrid &exportGrid() const { return *m_fg; }
    QList<QStringList> exportRows() const;
    QAbstractButton *button(const QString &name) const { return m_buttons.value(name); }
    QPrintPreviewWidget &preview() const { return *m_preview; }
    int currentPage() const;

    // Shows the finished document maximised; modal waits until the window is left.
    void showReport(bool modal);

    // The exports as the buttons run them (save dialog, then the file).
    void cmdSaveDoc_Click();
    void cmdSaveXLS_Click();
    void cmdSavePDF_Click();
    // Writes the document as PDF; false when the file cannot be written.
    bool SavePDF(const QString &path) const;
    // The template of the Excel export in the program folder.
    static QString TemplatePath();
    // The words of the window's status line (what the last export or print did not do).
    QString statusText() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // The window that showed the report gets the keys back: without a window manager nobody
    // else gives them.
    void hideEvent(QHideEvent *event) override;

private:
    QAbstractButton *addButton(const char *name, const QString &caption, const QString &tip = QString());
    void refreshPreview();
    void printPages(QPrinter &printer, int from, int to);
    QString defaultFileName() const;
    bool chooseFile(QString &path, const QString &filter, const QString &extension) const;
    void cannotWrite(const QString &path) const;
    void setZoomMode(bool percent);
    void showTop();
    bool printerMissing(const QPrinter &printer) const;
    // After a PDF of pages from..to is written: the text layer completed, faces missing logged.
    void completePdf(const QString &path, int from, int to) const;
    void setStatus(const QString &text);

    Document m_doc;
    QImage m_logo;
    QWidget *m_toolbar = nullptr;
    QLabel *m_status = nullptr;
    QPrintPreviewWidget *m_preview = nullptr;
    std::unique_ptr<QPrinter> m_previewPrinter;
    data::FlexGrid *m_fg = nullptr;
    QHash<QString, QAbstractButton *> m_buttons;
    bool m_percentZoom = false;
    QPointer<QWidget> m_caller;   // the window the report was shown from
};

} // namespace rv::reports
