#pragma once
#include "booking/seat_dialog.h"

#include <QDialog>
#include <QList>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace rv::data {
class ElasticPanel;
}

namespace rv::booking {

// The guest breakdown kept in a booking's remark ("大人-4,小孩-2"), parsed into the three
// counts and rebuilt from them.
struct GuestBreakdown {
    QString adults;
    QString children;
    QString seniors;
    bool operator==(const GuestBreakdown &) const = default;
};
GuestBreakdown ParseBreakdown(const QString &remark);
QString BuildBreakdown(const GuestBreakdown &b);

// A booking or seating time as the operator types it: empty, or four digits "HHmm" within the
// day. Returns the status-line message for a bad one, "" when it is acceptable.
QString TimeFieldError(const QString &text);

// A guest count as the operator types it: empty, or a whole number 0..999 in digits. Returns the
// message that refuses a bad one, "" when it is acceptable.
QString CountFieldError(const QString &text);

// fmSeat: the standard booking dialog. prepare() runs the opening steps, show() and the buttons
// then drive it without a modal loop, answer() writes the fields back and tells the result.
class FmSeat final : public QDialog, public IFmSeat {
    Q_OBJECT
public:
    static constexpr int kMenuItems = 30;
    static constexpr int kMenuColumns = 6;

    explicit FmSeat(QWidget *parent = nullptr);

    void setTblList(const QString &tables) override;
    bool ShowForm(SeatValues &values) override;

    void prepare(const SeatValues &values);
    bool answer(SeatValues &values) const;

    // Fills the name phrase menu with one page of the "RVSEAT" codes.
    void DispMENUITEM(int pvPage);
    int menuUpTarget() const { return m_upTarget; }
    int menuDownTarget() const { return m_downTarget; }
    void menuItemClicked(int index);   // 1..30
    void menuUpClicked();
    void menuDownClicked();

    // The checks run as the focus leaves a field; false when the field keeps the focus.
    bool timeFieldLeft(QLineEdit *field);
    bool custCntLeft();
    bool breakdownFieldLeft(QLineEdit *field);
    // Every field "確定" stores is checked again: false, with the field's message shown and the
    // focus in the field, when one of them cannot be stored.
    bool fieldsConfirmable();
    // Double-click on a time field: the numeric keypad.
    void timeFieldDoubleClicked(QLineEdit *field);

    void okClicked();
    void cancelClicked();

    QString statusText() const;
    QLineEdit *field(const QString &name) const;
    QPushButton *menuButton(int index) const { return m_menu.at(index - 1); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QLineEdit *addField(const QString &name);
    void refuseLeaving(QLineEdit *field, const QString &message);
    bool isCountField(const QLineEdit *field) const;
    bool isTimeField(const QLineEdit *field) const;
    bool checkLeaving(QLineEdit *field);
    void checkAfterLeaving(QLineEdit *field, bool takeBackFocus);
    void focusField(QLineEdit *field);
    void applyColumnLimits();

    QList<QLineEdit *> m_fields;   // every entry field, filled while the fields are made
    QLineEdit *m_txtTblList;
    QLineEdit *m_txtCustName;
    QLineEdit *m_txtCustCnt;
    QLineEdit *m_txtBookTime;
    QLineEdit *m_txtTel;
    QLineEdit *m_txtContact;
    QLineEdit *m_txtSalesRep;
    QLineEdit *m_txtPAmtNote;
    QLineEdit *m_txtCustMark;
    QLineEdit *m_txtCust[3];
    QLineEdit *m_txtSeatTime;
    QLineEdit *m_txtVIPNo;
    QCheckBox *m_chkCFlag;
    QCheckBox *m_chkTFlag;
    QCheckBox *m_chkJFlag;
    QPushButton *m_cmdOK;
    QPushButton *m_cmdCancel;
    QPushButton *m_cmdMenuUP;
    QPushButton *m_cmdMenuDown;
    QList<QPushButton *> m_menu;
    data::ElasticPanel *m_elaMsg;

    QString m_totalSeat;
    bool m_confirmed = false;
    int m_upTarget = 0;
    int m_downTarget = 0;
    bool m_checking = false;   // a field check is running (its message box moves the focus)
};

} // namespace rv::booking
