#pragma once
#include "board/change_tbl.h"

#include <QDialog>
#include <array>

class QLineEdit;
class QPushButton;

namespace rv::data { class ElasticPanel; }

namespace rv::board {

// fmChangeTbl: the booking's current tables, its guest count and sixteen boxes for the tables
// that replace them. Keeps the booking number, date and period it was opened with. prepare() +
// show() drive it without a modal loop; ShowForm() runs it modally.
class FmChangeTbl final : public QDialog, public IFmChangeTbl {
    Q_OBJECT
public:
    static constexpr int kNewTables = 16;

    explicit FmChangeTbl(QWidget *parent = nullptr);

    void ShowForm(const QString &pvTblList, const QString &pvBookNo, const QString &pvCustCnt,
                  const QString &pvDate, const QString &pvTerm) override;
    void setNotice(const QString &text) override;
    QStringList typedTables() const override;
    void setBookedParty(const QString &bookCust) override { m_bookedParty = bookCust; }

    void prepare(const QString &pvTblList, const QString &pvBookNo, const QString &pvCustCnt,
                 const QString &pvDate, const QString &pvTerm);
    // "確定": closes the dialog when the tables were changed.
    void cmdOK_Click();
    // A tap on new-table box i: the free tables of the date and period with their seats, the
    // picked one written into the box. The tables typed into the other boxes are left out.
    void pickFreeTable(int i);
    // A tap on the count: the numeric keypad.
    void custCntTapped();

    QLineEdit &txtTblList() const { return *m_txtTblList; }
    QLineEdit &txtCustCnt() const { return *m_txtCustCnt; }
    QLineEdit &txtNewTbl(int i) const { return *m_txtNewTbl.at(static_cast<size_t>(i)); }
    QPushButton &cmdOK() const { return *m_cmdOK; }
    QPushButton &cmdCancel() const { return *m_cmdCancel; }
    data::ElasticPanel &elaMsg() const { return *m_elaMsg; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    int newTblIndex(const QObject *box) const;
    void placeBelow();

    QLineEdit *m_txtTblList;
    QLineEdit *m_txtCustCnt;
    std::array<QLineEdit *, kNewTables> m_txtNewTbl{};
    QPushButton *m_cmdOK;
    QPushButton *m_cmdCancel;
    data::ElasticPanel *m_elaMsg;
    QString m_bookNo;
    QString m_date;
    QString m_term;
    QObject *m_pressed = nullptr;   // the box a mouse press went to, while it is held
    QString m_bookedParty;          // given for the next opening only
    QString m_countGiven;           // the count the caller gave, when the party stands in for it
    QString m_countShown;
};

} // namespace rv::board
