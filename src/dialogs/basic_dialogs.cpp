#include "dialogs/basic_dialogs.h"
#include "app/dialog_registry.h"
#include "app/window_helpers.h"
#include "dialogs/keypad_forms.h"
#include "dialogs/message_forms.h"
#include "dialogs/pickers.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace rv::dialogs {
namespace {

using app::ISysMsgBox;

// The operator reads Traditional Chinese only: the platform box's buttons get the suite's words.
void chineseButtons(QMessageBox &box)
{
    const std::pair<QMessageBox::StandardButton, const char *> texts[] = {
        {QMessageBox::Ok, "確定"}, {QMessageBox::Yes, "是"}, {QMessageBox::No, "否"}, {QMessageBox::Cancel, "取消"}};
    for (const auto &[which, text] : texts)
        if (QAbstractButton *b = box.button(which))
            b->setText(QString::fromUtf8(text));
}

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
        QMessageBox box(i, title, text, QMessageBox::Ok);
        chineseButtons(box);
        app::ExecAbove(&box);
        return 1;
    }
    bool ask(const QString &text, const QString &title) override
    {
        QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No);
        chineseButtons(box);
        app::ExecAbove(&box);
        return box.clickedButton() == box.button(QMessageBox::Yes);
    }
};

} // namespace

void InstallProductionDialogs()
{
    // Single instances for the whole run, as every caller shares one form of each kind. The forms
    // are never deleted: widgets must not outlive QApplication in static destructors.
    static SysMsgBox sysBox;
    static FrmMsg msg;
    static auto *sure = new FrmSure;
    static auto *numKey = new FrmNumKey;
    static auto *aNumKey = new FrmANumKey;
    app::DialogRegistry::install<app::ISysMsgBox>(&sysBox);
    app::DialogRegistry::install<app::IFrmMsg>(&msg);
    app::DialogRegistry::install<app::IFrmSure>(sure);
    app::DialogRegistry::install<IFrmNumKey>(numKey);
    app::DialogRegistry::install<IFrmANumKey>(aNumKey);
    InstallProductionPickers();
}

} // namespace rv::dialogs
