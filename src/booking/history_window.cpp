#include "booking/history_window.h"
#include "app/error_trail.h"
#include "booking/booking_history.h"
#include "data/connection.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace rv::booking {

HistoryWindow::HistoryWindow(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmHistory"));
    setWindowTitle(QStringLiteral("歷程"));
    auto *v = new QVBoxLayout(this);
    m_caption = new QLabel(this);
    m_caption->setObjectName(QStringLiteral("lblBooking"));
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("lstHistory"));
    auto *close = new QPushButton(QStringLiteral("關閉"), this);
    close->setObjectName(QStringLiteral("cmdClose"));
    connect(close, &QPushButton::clicked, this, &QDialog::hide);
    v->addWidget(m_caption);
    v->addWidget(m_list, 1);
    v->addWidget(close, 0, Qt::AlignRight);
    resize(560, 320);
}

void HistoryWindow::showBooking(const QString &bookNo, const QString &caption)
{
    m_caption->setText(caption);
    m_list->clear();
    app::RunTrail(QStringLiteral("fmRV_History"), [&] {
        const auto entries = BookingHistory(data::gCN(), bookNo);
        for (const HistoryEntry &e : entries)
            m_list->addItem(HistoryLine(e));
        if (entries.isEmpty())
            m_list->addItem(QStringLiteral("沒有歷程記錄"));
    });
    show();
    raise();
    activateWindow();
}

} // namespace rv::booking
