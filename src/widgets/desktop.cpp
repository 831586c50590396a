#include "widgets/desktop.h"
#include "platform/system.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>

namespace rv::platform {

void UseSystemBeep()
{
    SetBeepSound([] {
        // A headless run (a QCoreApplication) or the time after the application has gone stays silent.
        if (qobject_cast<QApplication *>(QCoreApplication::instance()))
            QApplication::beep();
    });
}

QString ClipboardText()
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return {};
    return QGuiApplication::clipboard()->text();
}

void SetClipboardText(const QString &text)
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    QGuiApplication::clipboard()->setText(text);
}

} // namespace rv::platform
