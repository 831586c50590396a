#pragma once
#include "booking/seat.h"

#include <QDialog>
#include <QList>

class QCheckBox;
class QGridLayout;
class QLayout;
class QVBoxLayout;
class QLabel;
class QLineEdit;
class QScrollArea;
class QPushButton;

namespace rv::data {
class ElasticPanel;
}

namespace rv::booking {
class HistoryWindow;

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
// day, also written "HH:mm" as the board shows it (digits and blanks of an IME read as typed).
// Returns the status-line message for a bad one, "" when it is acceptable.
QString TimeFieldError(const QString &text);
// The four digits "HHmm" of an acceptable typed time; "" for an empty or a bad one.
QString TypedTime(const QString &text);

// A guest count as the operator types it: empty, or a whole number 0..999 in digits. Returns the
// message that refuses a bad one, "" when it is acceptable.
QString CountFieldError(const QString &text);

// What both layouts of the booking dialog share: the fields and flag boxes, the checks as the
// focus leaves a field, the keyboard flow, the flag captions, the opening and closing steps
// common to both, and "確定"/"取消". prepare() runs the opening steps, show() and the buttons
// then drive it without a modal loop, answer() writes the fields back and tells the result.
class SeatFormBase : public QDialog {
    Q_OBJECT
public:
    static constexpr int kMenuItems = 30;
    static constexpr int kMenuColumns = 6;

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
    // A tap (a click released where it was pressed) on a field: its keypad, so that a host
    // without a keyboard fills every field. The name takes the surname pad with the phrases.
    void fieldTapped(QLineEdit *field);

    void okClicked();
    void cancelClicked();
    // "歷程" (Alt+H), offered while an existing booking is edited: its history beside the dialog.
    void historyClicked();
    QPushButton &cmdHistory() const { return *m_cmdHistory; }
    HistoryWindow *historyWindow() const { return m_history; }

    QString statusText() const;
    // A change made elsewhere to the booking or tables the dialog is open for.
    void showNotice(const QString &text);
    QLineEdit *field(const QString &name) const;
    QPushButton *menuButton(int index) const { return m_menu.at(index - 1); }

protected:
    // formName is the dialog's name in the error trail ("fmSeat", "fmSeat_ZAVQ").
    SeatFormBase(const QString &formName, QWidget *parent);

    // The opening and closing steps of one layout, run after the shared ones.
    virtual void openLayout(const SeatValues &values) = 0;
    virtual void answerLayout(SeatValues &values) const = 0;
    // Runs on "確定" once every field is storable; false keeps the dialog open, unconfirmed.
    virtual bool confirmLayout() { return true; }
    // A field without a shared check was left (the checks' message boxes are kept from nesting).
    virtual void otherFieldLeft(QLineEdit *) {}

    // The entry fields of a layout, placed row by row in reading order: each field behind its
    // caption (right-aligned), alone across both field columns or two short ones side by side.
    class FieldGrid {
    public:
        explicit FieldGrid(SeatFormBase *form);
        void wide(const QString &text, QLineEdit *field);
        void pair(const QString &text1, QLineEdit *field1, const QString &text2, QLineEdit *field2);
        // A row of boxes across both field columns, without a caption.
        void wide(QLayout *boxes);
        QGridLayout *layout() const { return m_grid; }

    private:
        void caption(const QString &text, int column);
        SeatFormBase *m_form;
        QGridLayout *m_grid;
        int m_row = 0;
    };

    QString trailName(const char *procedure) const;
    QLineEdit *addField(const QString &name);
    // Takes Enter and the arrows in a flag box or option of the layout.
    void useFlagKeys(QWidget *control);
    QVBoxLayout *sideColumn();   // "確定", "取消" and the two flag boxes
    QLayout *phraseMenu();     // the 30 phrase buttons and the paging buttons
    void finishLayout(QLayout *fields, QLayout *below);
    data::ElasticPanel &statusLine() const { return *m_elaMsg; }

    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void refuseLeaving(QLineEdit *field, const QString &message);
    bool isCountField(const QLineEdit *field) const;
    bool isTimeField(const QLineEdit *field) const;
    bool checkLeaving(QLineEdit *field);
    void checkAfterLeaving(QLineEdit *field, bool takeBackFocus);
    void focusField(QLineEdit *field);
    void applyColumnLimits();
    void takeWholeSize();

    QString m_formName;
    QList<QLineEdit *> m_fields;   // every entry field, filled while the fields are made

protected:
    QLineEdit *m_txtTblList;
    QLineEdit *m_txtCustName;
    QLineEdit *m_txtCustCnt;
    QLineEdit *m_txtBookTime;
    QLineEdit *m_txtTel;
    QLineEdit *m_txtContact;
    QLineEdit *m_txtSalesRep;
    QLineEdit *m_txtPAmtNote;
    QLineEdit *m_txtCustMark;
    QLineEdit *m_txtRemark;
    QLineEdit *m_txtCust[3];
    QLineEdit *m_txtSeatTime;
    QLineEdit *m_txtVIPNo;
    QCheckBox *m_chkTFlag;
    QCheckBox *m_chkJFlag;
    QPushButton *m_cmdOK;
    QPushButton *m_cmdCancel;
    QPushButton *m_cmdHistory;
    QPushButton *m_cmdMenuUP;
    QPushButton *m_cmdMenuDown;
    QList<QPushButton *> m_menu;

private:
    data::ElasticPanel *m_elaMsg;
    HistoryWindow *m_history = nullptr;   // made on first use, a child so it works beside the modal dialog
    QString m_bookNo;
    QString m_totalSeat;
    bool m_confirmed = false;
    int m_upTarget = 0;
    int m_downTarget = 0;
    bool m_checking = false;   // a field check is running (its message box moves the focus)
    QScrollArea *m_body = nullptr;   // the fields and phrases
    QSize m_fullSize;          // the size that shows every field and phrase unscrolled
    QLineEdit *m_pressed = nullptr;   // the field a mouse press went to, while it is held
    QPoint m_pressedAt;
    QLineEdit *m_tapped = nullptr;    // the field the last tap opened a pad for
    bool m_afterDoubleClick = false;  // the release that ends a double-click opens nothing more
    // The field a whole booking time moved the focus on to: the Enter a host types after the
    // time out of habit stays there.
    QWidget *m_movedOnTo = nullptr;
};

// fmSeat: the standard layout: a count flag box, the special note, the guest breakdown kept in
// the remark and the name phrase menu.
class FmSeat final : public SeatFormBase, public IFmSeat {
    Q_OBJECT
public:
    explicit FmSeat(QWidget *parent = nullptr);

    void setTblList(const QString &tables) override;
    bool ShowForm(SeatValues &values) override;
    void setNotice(const QString &text) override { showNotice(text); }

protected:
    void openLayout(const SeatValues &values) override;
    void answerLayout(SeatValues &values) const override;

private:
    QCheckBox *m_chkCFlag;
};

} // namespace rv::booking
