#pragma once
#include "booking/date_picker.h"
#include "platform/settings_keys.h"

#include <QDialog>
#include <QList>
#include <QPair>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace rv::data {
class FlexGrid;
}

namespace rv::booking {

// frmFgDate: the month calendar (a 7 x 7 grid, row 0 the week-day heads). It keeps the month it
// showed last for the next call without a start date. prepare() + show() drive it without a
// modal loop; answer() reads the pick.
class FrmFgDate final : public QDialog, public IFrmFgDate {
    Q_OBJECT
public:
    // Size of the calendar grid and its head row, in twips.
    static constexpr int kGridWidth = 6720;
    static constexpr int kGridHeight = 4950;
    static constexpr int kHeadHeight = 450;

    explicit FrmFgDate(QWidget *parent = nullptr);

    bool PickDate(const std::optional<QString> &pvDate = std::nullopt) override;
    QDate DATEPICKED() const override { return m_picked; }

    void prepare(const std::optional<QString> &pvDate);
    bool answer();
    // Draws the month around d and makes d's day the current cell.
    void drawMonth(const QDate &d);
    void prevMonth();
    void nextMonth();
    void clickCell(int row, int col);

    data::FlexGrid *grid() const { return m_grid; }
    QString shownMonth() const;   // the grid's tag, "YYYY/MM"
    QString dateText() const;     // lblDate
    QString title() const;        // Label1

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void sizeRows();

    QLabel *m_title;
    QToolButton *m_prev;
    QToolButton *m_next;
    QLabel *m_lblDate;
    data::FlexGrid *m_grid;
    QPushButton *m_exit;
    QString m_chosen;
    QDate m_picked;
    bool m_drawn = false;
    bool m_sixRows = false;
};

// fmSelectTime: business date, meal period and holiday flag of the board. prepare() runs the
// opening steps (and the enter-today rule); show() + the buttons then drive it without a modal
// loop; answer() reads the result.
class FmSelectTime final : public QDialog, public IFmSelectTime {
    Q_OBJECT
public:
    explicit FmSelectTime(QWidget *parent = nullptr);

    bool ShowForm(QString &pvDate, QString &pvTerm, QString &pvTermName, bool &pbHoliday,
                  bool pvEnterToday) override;

    // True when the result is already confirmed (enter today): the dialog need not be shown.
    bool prepare(bool pvEnterToday);
    bool answer(QString &pvDate, QString &pvTerm, QString &pvTermName, bool &pbHoliday) const;

    void dateDoubleClicked();
    void termDoubleClicked();
    void okClicked();

    QString termCode() const { return m_termCode; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void holidayChanged(bool ticked);
    void setHoliday(bool ticked);

    QLineEdit *m_txtDate;
    QLineEdit *m_txtTerm;
    QCheckBox *m_chkHoliday;
    QPushButton *m_ok;
    QPushButton *m_cancel;
    QString m_termCode;
    bool m_confirmed = false;
};

// The meal periods ("RVTerm" codes in code order) as (code, name) pairs.
QList<QPair<QString, QString>> LoadPeriods();

// Reads and writes of the per-user board settings of this program ("DO35" / program name): by a
// setting of the table (key: the part of a placeholder key, a date's holiday flag), or by the
// stored key itself.
QString BoardSetting(const platform::settings::Setting &s, const QString &key = QString());
void SaveBoardSetting(const platform::settings::Setting &s, const QString &value);
void SaveBoardSetting(const platform::settings::Setting &s, const QString &key, const QString &value);
void DeleteBoardSetting(const platform::settings::Setting &s, const QString &key);
QString BoardSetting(const QString &key);
void SaveBoardSetting(const QString &key, const QString &value);
void DeleteBoardSetting(const QString &key);

} // namespace rv::booking
