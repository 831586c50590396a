#pragma once
#include "dialogs/name_pad.h"

#include <QDialog>
#include <QList>

class QLabel;
class QLineEdit;
class QPushButton;
class QGridLayout;

namespace rv::dialogs {

// frmNamePad: a display the keyboard can type into as well, the surname keys, up to
// kPhraseKeys phrase keys, and "←", "清除", "離開", "確定". prepare() + show() drive it without
// a modal loop (tests); ShowNames runs it modally.
class FrmNamePad final : public QDialog, public IFrmNamePad {
    Q_OBJECT
public:
    static constexpr int kSurnameColumns = 8;
    static constexpr int kPhraseKeys = 12;

    explicit FrmNamePad(QWidget *parent = nullptr);
    bool ShowNames(QString &pvText, const QString &pvHead, const QStringList &pvPhrases) override;
    void prepare(const QString &pvText, const QString &pvHead, const QStringList &pvPhrases);
    bool answer(QString &pvText) const;
    QString text() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QPushButton *makeKey(const QString &caption, const QString &name);
    void append(const QString &s);

    QLineEdit *m_display;
    QLabel *m_head;
    QList<QPushButton *> m_phrases;
    bool m_confirmed = false;
};

} // namespace rv::dialogs
