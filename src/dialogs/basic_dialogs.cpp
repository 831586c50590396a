#include "dialogs/basic_dialogs.h"
#include "app/message.h"
#include "widgets/window_helpers.h"
#include "dialogs/keypad_form.h"
#include "dialogs/name_pad_form.h"
#include "dialogs/message_form.h"
#include "dialogs/picker_form.h"

#include <QApplication>
#include <QHash>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>

#include <algorithm>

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

// Qt's own words on standard buttons and edit menus, for workstations without Qt's translation
// files: the operator reads Traditional Chinese only.
class QtWordsInChinese final : public QTranslator {
public:
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        static const QHash<QByteArray, QString> words = {
            {"OK", QStringLiteral("確定")},       {"Cancel", QStringLiteral("取消")},
            {"&Yes", QStringLiteral("是")},       {"&No", QStringLiteral("否")},
            {"Yes to &All", QStringLiteral("全部皆是")}, {"N&o to All", QStringLiteral("全部皆否")},
            {"Save", QStringLiteral("存檔")},     {"Save All", QStringLiteral("全部存檔")},
            {"Open", QStringLiteral("開啟")},     {"Close", QStringLiteral("關閉")},
            {"Abort", QStringLiteral("中止")},    {"Retry", QStringLiteral("重試")},
            {"Ignore", QStringLiteral("略過")},   {"Discard", QStringLiteral("放棄")},
            {"Help", QStringLiteral("說明")},     {"Apply", QStringLiteral("套用")},
            {"Reset", QStringLiteral("重設")},    {"Restore Defaults", QStringLiteral("還原預設值")},
            {"&Undo", QStringLiteral("復原")},    {"&Redo", QStringLiteral("取消復原")},
            {"Cu&t", QStringLiteral("剪下")},     {"&Copy", QStringLiteral("複製")},
            {"&Paste", QStringLiteral("貼上")},   {"Delete", QStringLiteral("刪除")},
            {"Select All", QStringLiteral("全選")}, {"Show Details...", QStringLiteral("顯示詳細資料...")},
            {"Hide Details...", QStringLiteral("隱藏詳細資料...")},
        };
        static const QByteArray contexts[] = {"QPlatformTheme", "QMessageBox", "QDialogButtonBox", "QLineEdit",
                                              "QWidgetTextControl", "QFileDialog"};
        if (!context || !sourceText || std::find(std::begin(contexts), std::end(contexts), context) == std::end(contexts))
            return {};
        return words.value(QByteArray(sourceText));
    }
    bool isEmpty() const override { return false; }
};

} // namespace

bool InstallQtTranslations()
{
    static const bool catalogue = [] {
        // The translator installed last is asked first. The short list keeps its few button and
        // edit-menu words as the suite writes them (no Latin mnemonics); Qt's catalogue answers
        // everything else, and the list stands alone where the catalogue is missing.
        static auto *qtCatalogue = new QTranslator;
        const bool loaded = qtCatalogue->load(QStringLiteral("qtbase_zh_TW"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
        if (loaded)
            QCoreApplication::installTranslator(qtCatalogue);
        static auto *words = new QtWordsInChinese;
        QCoreApplication::installTranslator(words);
        return loaded;
    }();
    return catalogue;
}

void InstallProductionDialogs()
{
    InstallQtTranslations();
    // Single instances for the whole run, as every caller shares one form of each kind. The forms
    // are never deleted: widgets must not outlive QApplication in static destructors.
    static SysMsgBox sysBox;
    static FrmMsg msg;
    static auto *sure = new FrmSure;
    static auto *numKey = new FrmNumKey;
    static auto *aNumKey = new FrmANumKey;
    static auto *namePad = new FrmNamePad;
    app::DialogRegistry::install<app::ISysMsgBox>(&sysBox);
    app::DialogRegistry::install<app::IFrmMsg>(&msg);
    app::DialogRegistry::install<app::IFrmSure>(sure);
    app::DialogRegistry::install<IFrmNumKey>(numKey);
    app::DialogRegistry::install<IFrmANumKey>(aNumKey);
    app::DialogRegistry::install<IFrmNamePad>(namePad);
    InstallProductionPickers();
}

} // namespace rv::dialogs
