#include "dialogs/basic_dialogs.h"
#include "app/dialog_registry.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace rv::dialogs {
namespace {

using app::ISysMsgBox;

class SysMsgBox final : public ISysMsgBox {
public:
    int show(const QString &text, const QString &title, Icon icon) override
    {
        QMessageBox::Icon i = QMessageBox::Information;
        switch (icon) {
        case Icon::Warning: i = QMessageBox::Warning; break;
        case Icon::Critical: i = QMessageBox::Critical; break;
        case Icon::Question: i = QMessageBox::Question; break;
        case Icon::Information: break;
        }
        QMessageBox box(i, title, text, QMessageBox::Ok, QApplication::activeWindow());
        box.exec();
        return 1;
    }
};

// Stand-ins for the touch forms: plain message boxes with the same answers.
class PlainFrmMsg final : public app::IFrmMsg {
public:
    void SHOWMSG(const QString &pvMsg, int pvSeconds) override
    {
        QMessageBox box(QMessageBox::Information, QString(), pvMsg, QMessageBox::NoButton,
                        QApplication::activeWindow());
        QTimer::singleShot(std::max(1, pvSeconds) * 1000, &box, &QMessageBox::accept);
        box.exec();
    }
};

class PlainFrmSure final : public app::IFrmSure {
public:
    int SHOWMSG(const QString &pvMsg, const QString &pvTitle, const QString &pvReturn,
                const app::SureList *, const QString &ok, const QString &cancel, bool,
                const QString &option) override
    {
        m_option = false;
        QMessageBox box(QMessageBox::NoIcon, pvTitle, pvMsg, QMessageBox::NoButton,
                        QApplication::activeWindow());
        QPushButton *okBtn = box.addButton(ok, QMessageBox::AcceptRole);
        QPushButton *cancelBtn = nullptr;
        QPushButton *optBtn = nullptr;
        if (pvReturn.compare(QStringLiteral("N"), Qt::CaseInsensitive) != 0)
            cancelBtn = box.addButton(cancel, QMessageBox::RejectRole);
        if (!option.isEmpty())
            optBtn = box.addButton(option, QMessageBox::ActionRole);
        box.setEscapeButton(cancelBtn ? cancelBtn : okBtn);
        box.exec();
        if (optBtn && box.clickedButton() == optBtn) {
            m_option = true;
            return -1;
        }
        return box.clickedButton() == okBtn ? -1 : 0;
    }
    bool BUTTONOPTION() const override { return m_option; }

private:
    bool m_option = false;
};

} // namespace

void InstallProductionDialogs()
{
    static SysMsgBox sysBox;
    static PlainFrmMsg msg;
    static PlainFrmSure sure;
    app::DialogRegistry::install<app::ISysMsgBox>(&sysBox);
    app::DialogRegistry::install<app::IFrmMsg>(&msg);
    app::DialogRegistry::install<app::IFrmSure>(&sure);
}

} // namespace rv::dialogs
