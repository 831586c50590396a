#pragma once
#include <QDialog>

class QLabel;
class QListWidget;

namespace rv::booking {

// "歷程": a small window listing one booking's history, newest first, in words a host reads.
// Not modal, so the board stays usable beside it; one instance is reused for each booking.
class HistoryWindow final : public QDialog {
    Q_OBJECT
public:
    explicit HistoryWindow(QWidget *parent = nullptr);

    // Reads the booking's history and shows the window in front.
    void showBooking(const QString &bookNo, const QString &caption);

    QListWidget &lstHistory() const { return *m_list; }
    QLabel &lblBooking() const { return *m_caption; }

private:
    QLabel *m_caption = nullptr;
    QListWidget *m_list = nullptr;
};

} // namespace rv::booking
