#pragma once
#include <QDialog>

class QLabel;
class QListWidget;

namespace rv::booking {

// "歷程": a window listing one booking's history, newest first, in words a host reads. It
// takes the width its longest line needs, within the screen; a line longer than that wraps.
// Not modal, so the board stays usable beside it; one instance is reused for each booking.
class HistoryWindow final : public QDialog {
    Q_OBJECT
public:
    explicit HistoryWindow(QWidget *parent = nullptr);

    // Reads the booking's history and shows the window in front.
    void showBooking(const QString &bookNo, const QString &caption);

    QListWidget &lstHistory() const { return *m_list; }
    QLabel &lblBooking() const { return *m_caption; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Gives each line the height its words need at the list's width.
    void fitLines();

    QLabel *m_caption = nullptr;
    QListWidget *m_list = nullptr;
};

} // namespace rv::booking
