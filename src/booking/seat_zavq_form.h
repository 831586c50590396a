#pragma once
#include "booking/seat_form.h"

#include <QStringList>

class QButtonGroup;
class QRadioButton;

namespace rv::booking {

// The member figures shown when a telephone number is a member number: the message lines, or
// an empty list for a number that is no member (name receives the member's name then).
struct MemberLookup {
    bool found = false;
    QString name;
    QStringList lines;
};
// Reads the member and the visit figures of checks paid under the number (trimmed).
MemberLookup LookupMember(const QString &tel);
// True when the member number is in Cust.
bool MemberExists(const QString &tel);

// fmSeat_ZAVQ: the site layout. Reason boxes and a kind option group take the place of the count
// flag and the special note, the remark is a free text box, and the telephone number is looked up
// as a member number; "確定" offers to register an unknown number as a new member.
class FmSeatZAVQ final : public SeatFormBase, public IFmSeatZAVQ {
    Q_OBJECT
public:
    static constexpr int kReasons = 3;
    static constexpr int kKinds = 4;

    explicit FmSeatZAVQ(QWidget *parent = nullptr);

    void setTblList(const QString &tables) override;
    bool ShowForm(SeatValues &values) override;
    void setNotice(const QString &text) override { showNotice(text); }

    // Leaving a non-empty telephone box: the member's figures in a message, or the status line.
    void telLeft();
    QCheckBox *reasonBox(int index) const { return m_chkCFlag[index]; }
    QRadioButton *kindOption(int index) const { return m_optCustMark[index]; }

protected:
    void openLayout(const SeatValues &values) override;
    void answerLayout(SeatValues &values) const override;
    bool confirmLayout() override;
    void otherFieldLeft(QLineEdit *field) override;

private:
    QCheckBox *m_chkCFlag[kReasons];
    QRadioButton *m_optCustMark[kKinds];
    QButtonGroup *m_kinds;
};

} // namespace rv::booking
