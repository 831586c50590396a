#pragma once
#include "finder/suggest.h"

#include <QDialog>
#include <QList>
#include <QString>

class QLabel;
class QPushButton;

namespace rv::data {
class FlexGrid;
} // namespace rv::data

namespace rv::booking {

// "全部排桌": the booking list's bookings of a date and period that have no table, each with the
// tables the finder proposes (largest parties first, each taking what the larger ones left), for
// the host to accept or leave. A tap or Space on a row takes it in or out; 確定 gives each
// accepted booking its tables, one transaction each, the booking and its tables locked and read
// again first, so a table another workstation took meanwhile refuses that booking alone; the
// refused ones stay listed with their reason. Rows without a proposal cannot be taken in.
class AssignAllForm final : public QDialog {
    Q_OBJECT
public:
    AssignAllForm(const QString &date, const QString &term, bool holiday, QWidget *parent = nullptr);

    // Reads the bookings, the floor and the groups, and proposes. False when there is nothing to place.
    bool load();
    // Takes row `row` of the grid in or out.
    void toggle(int row);
    // 確定: writes the accepted rows; closes when every one was written.
    void accept() override;

    data::FlexGrid &fgAssign() const { return *m_grid; }
    QLabel &lblMsg() const { return *m_msg; }
    int placedCount() const { return m_placed; }

    enum Col { ColTake = 0, ColBookNo, ColName, ColGuests, ColTime, ColTables, ColCount };

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Gives one booking its tables; "" when written, else why not.
    QString place(const finder::Placement &p);
    QString m_date, m_term;
    bool m_holiday = false;
    QList<finder::Placement> m_rows;
    QList<bool> m_take;
    data::FlexGrid *m_grid = nullptr;
    QLabel *m_msg = nullptr;
    int m_placed = 0;
};

} // namespace rv::booking
