#pragma once
#include "dialogs/keypad.h"

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QKeyEvent;

namespace rv::dialogs {

// What the two keypads share: the display, the status panel, the confirmed flag and the way
// they are shown. prepare() + show() drive a keypad without a modal loop (tests, tools);
// the Show* methods of the interfaces run it modally.
class KeypadForm : public QDialog {
    Q_OBJECT
public:
    // The opening steps of ShowInput / ShowInput2, without the modal display.
    virtual void prepareInput(const QString &pvDefault) = 0;
    virtual void prepareInput2(const QString &pvHead, const QString &pvDefault) = 0;
    // After the form closed: true with the display's text when the operator confirmed.
    bool answer(QString &pvInputText) const;
    bool confirmed() const { return m_confirmed; }
    QString text() const;
    QString statusText() const;

protected:
    explicit KeypadForm(QWidget *parent);
    void showEvent(QShowEvent *event) override;
    // Sets title, status text and initial text, clears the confirmed flag, places the form.
    void prepare(const QString &title, const QString &status, const QString &text, bool stripSentinels);
    QPushButton *makeKey(const QString &caption, const QString &name);
    void buildStatus();
    void confirm();
    void leave();
    void backSpace();
    // Runs an opening, the modal display and the answer under one trail name.
    template <class Prepare> bool run(const char *trail, Prepare prepareStep, QString &pvInputText);

    QLineEdit *m_display = nullptr;
    QLabel *m_status = nullptr;
    bool m_confirmed = false;
    bool m_strip = false;
};

// frmNumKey: digits, "00" and "."; the display is read-only and every key goes through the form.
class FrmNumKey final : public KeypadForm, public IFrmNumKey {
    Q_OBJECT
public:
    explicit FrmNumKey(QWidget *parent = nullptr);
    bool ShowInput(QString &pvInputText, const QString &pvDefault = QString()) override;
    bool ShowInput2(QString &pvInputText, const QString &pvHead,
                    const QString &pvDefault = QString()) override;
    void prepareInput(const QString &pvDefault) override;
    void prepareInput2(const QString &pvHead, const QString &pvDefault) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void handleKey(QKeyEvent *event);
    void append(const QString &s, bool focusEnter);
    QPushButton *m_enter = nullptr;
};

// frmANumKey: letters, signs and digits; the display is editable, so a keyboard types into it.
class FrmANumKey final : public KeypadForm, public IFrmANumKey {
    Q_OBJECT
public:
    explicit FrmANumKey(QWidget *parent = nullptr);
    bool ShowInput(QString &pvInputText, const QString &pvDefault = QString()) override;
    bool ShowInput2(QString &pvInputText, const QString &pvHeader,
                    const QString &pvDefault = QString()) override;
    void prepareInput(const QString &pvDefault) override;
    void prepareInput2(const QString &pvHeader, const QString &pvDefault) override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void append(const QString &s);
    void caretToEnd();
};

} // namespace rv::dialogs
