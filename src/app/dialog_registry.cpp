/*
 * Ends the program with a fatal message when a requested form was never installed.
 */
#include "app/dialog_registry.h"

#include <QtGlobal>

namespace rv::app {

void DialogRegistry::missing(const char *name)
{
    qFatal("No form installed for interface %s", name);
}

} // namespace rv::app
