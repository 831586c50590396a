#pragma once
#include <QString>

class QWidget;

namespace rv::data {

// Whether the user handed over by the menu program may run the program (ReadRights); hides the
// buttons of the form (by objectName) for the actions the user's group may not perform. The
// hand-over settings are cleared before the menu database is tried, so they serve one start only.
bool SetRight(const QString &progID, QString &message, QWidget *form);

} // namespace rv::data
