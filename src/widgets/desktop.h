#pragma once
#include <QString>

// The desktop services that need the widget toolkit. They keep the platform namespace their
// callers have always used; the layers below widgets reach the beep through platform::Beep().
namespace rv::platform {

// Makes platform::Beep() sound the system beep (QApplication::beep) from now on. Called once by
// each program that has a QApplication, right after creating it.
void UseSystemBeep();

// The system clipboard; "" and nothing without a GUI application (a headless run).
QString ClipboardText();
void SetClipboardText(const QString &text);

} // namespace rv::platform
