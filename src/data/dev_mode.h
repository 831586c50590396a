#pragma once

namespace rv::data {

// True when the program runs in development mode: connection from the settings file's "GCNT"
// key and no rights check. Only a development build (CMake option RV_DEVELOPMENT_BUILD) has
// this mode; a release build has no switch of any kind that turns it on.
bool ChkIDE();

} // namespace rv::data
