/*
 * Decides whether a start of a program is allowed and trims its form to match. The settings handed
 * over by the menu are read into shared values and then blanked, a connection to the menu database
 * is chosen, and ReadRights gives the verdict. Only after a granted right are buttons hidden, one
 * flag per kind of action.
 */
#include "widgets/form_rights.h"
#include "app/message.h"
#include "app/error_trail.h"
#include "app/shared_values.h"
#include "data/connection.h"
#include "data/connection_string.h"
#include "data/dev_mode.h"
#include "data/message_catalogue.h"
#include "data/rights.h"
#include "data/suite_connection.h"
#include "platform/settings_store.h"

#include <QWidget>

namespace rv::data {
namespace {
const QString kCrLf = QStringLiteral("\r\n");

void hideIfNot(QWidget *form, const QString &flag, std::initializer_list<const char *> names)
{
    // Only an exact "Y" keeps the buttons; an empty flag or "y" hides them.
    if (flag == QLatin1String("Y"))
        return;
    // The search goes through nested children too, and a name the form lacks simply matches
    // nothing.
    for (const char *n : names)
        for (QWidget *w : form->findChildren<QWidget *>(QLatin1String(n)))
            w->setVisible(false);
}
} // namespace

bool SetRight(const QString &progID, QString &message, QWidget *form)
{
    // The returns below leave only the lambda, so ok carries the verdict out and stays false on
    // each failure path.
    bool ok = false;
    app::RunTrail(QStringLiteral("SetRight"), [&] {
        using platform::SettingsStore;
        namespace settings = platform::settings;
        auto &d = DV();
        auto &g = app::G();
        message.clear();
        d.gsMenuCntStr = SettingsStore::get(settings::HandOverMenu);
        // This branch grants the right without a database and leaves the hand-over settings and
        // the form's buttons untouched.
        if (ChkIDE()) {
            d.gsGrpID = QStringLiteral("DIDIZ");
            g.gsUserID = QStringLiteral("DIDIZ");
            ok = true;
            return;
        }
        d.gsGrpID = SettingsStore::get(settings::HandOverGroup);
        g.gsUserID = SettingsStore::get(settings::HandOverUser);
        SettingsStore::save(settings::HandOverMenu, QString());
        SettingsStore::save(settings::HandOverGroup, QString());
        SettingsStore::save(settings::HandOverUser, QString());

        // The menu database is most often the board's own, under the same login: the right is
        // read there, without a second connection and its handshakes at every start.
        Connection menu;
        Connection *rights = &menu;
        if (!d.gsMenuCntStr.trimmed().isEmpty() && gCN().isOpen() && !gCN().isCutOff()
            && SameDatabaseAndUser(MenuConnectionString(d.gsMenuCntStr), d.gsGCNT)) {
            // The local connection stays unopened here, and the board's own is only borrowed.
            rights = &gCN();
        } else if (!ConnectADO(MenuConnectionString(d.gsMenuCntStr), menu)) {
            g.gvMsg = IDMSG(QStringLiteral("Connect_IDMENU_Fail")) + kCrLf + MaskPassword(d.gsMenuCntStr);
            app::SysMsgBox().show(g.gvMsg, app::kProgramTitle, app::ISysMsgBox::Icon::Critical);
            return;
        }
        // A refusal leaves the form as it was; the caller gets false.
        if (!ReadRights(*rights, progID, message))
            return;
        if (form) {
            hideIfNot(form, d.gsAFlag, {"cmdAddNew"});
            hideIfNot(form, d.gsQFlag, {"cmdQuery", "cmdBrowse"});
            hideIfNot(form, d.gsUFlag, {"cmdUpdate"});
            hideIfNot(form, d.gsDFlag, {"cmdDelete"});
            hideIfNot(form, d.gsPFlag, {"cmdPrint"});
        }
        ok = true;
    });
    return ok;
}

} // namespace rv::data
