#pragma once
#include "app/message.h"

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;
class QScrollArea;
class QTableWidget;
class QTextEdit;
class QTimer;
class QWidget;

namespace rv::dialogs {

// frmMsg's window: a frameless notice that closes itself when its one-second timer has ticked
// the given number of seconds, or at once on any key or click. start() + show() drive it
// without a modal loop.
class FrmMsgForm final : public QDialog {
    Q_OBJECT
public:
    explicit FrmMsgForm(QWidget *parent = nullptr);
    void start(const QString &pvMsg, int pvSeconds);
    // One timer step: counts a second, closes when the count reaches the seconds.
    void tick();
    QTimer *timer() const { return m_timer; }
    QString message() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QTimer *m_timer;
    QLabel *m_custName;
    QLabel *m_version;
    QTextEdit *m_text;
    int m_seconds = 3;
    int m_counter = 0;
};

// The production frmMsg: a new window for every notice, destroyed when it closes.
class FrmMsg final : public app::IFrmMsg {
public:
    void SHOWMSG(const QString &pvMsg, int pvSeconds = 3) override;
};

// frmSure: the notice / question box. prepare() + show() drive it without a modal loop;
// answer() reads the result after a button hid it. The window's close box and Escape answer 0.
class FrmSure final : public QDialog, public app::IFrmSure {
    Q_OBJECT
public:
    // Sizes of the form in twips.
    static constexpr int kWidth = 7500;
    static constexpr int kHeight = 5910;
    static constexpr int kShortHeight = 4200;
    static constexpr int kButtonWidth = 1500;
    static constexpr int kButtonHeight = 700;
    static constexpr int kBarHeight = 900;
    static constexpr int kListHeight = 1900;

    explicit FrmSure(QWidget *parent = nullptr);

    int SHOWMSG(const QString &pvMsg, const QString &pvTitle = QString(),
                const QString &pvReturn = QStringLiteral("Y"), const app::SureList *pRST = nullptr,
                const QString &pvButtonOKTitle = QStringLiteral("確定"),
                const QString &pvButtonCancelTitle = QStringLiteral("取消"),
                bool pbShortSize = false, const QString &pvButtonOptionTitle = QString()) override;
    bool BUTTONOPTION() const override { return m_option; }

    void prepare(const QString &pvMsg, const QString &pvTitle, const QString &pvReturn,
                 const app::SureList *pRST, const QString &pvButtonOKTitle,
                 const QString &pvButtonCancelTitle, bool pbShortSize,
                 const QString &pvButtonOptionTitle);
    int answer() const { return m_result; }

public slots:
    void reject() override;

private:
    void fillList(const app::SureList *pRST);
    void finish(int result, bool option);

    QScrollArea *m_msg;
    QLabel *m_msgText;
    QTableWidget *m_list;
    QWidget *m_bar;
    QPushButton *m_ok;
    QPushButton *m_cancel;
    QPushButton *m_optionBtn;
    int m_result = 0;
    bool m_option = false;
};

} // namespace rv::dialogs
