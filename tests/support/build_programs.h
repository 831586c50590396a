#pragma once

#include <QString>
#include <QtGlobal>

namespace rv::test {

// A program of this build that a test starts (rvsuite, RV, the foreign SQLite writer), by its path
// under the build folder. Only the test main is compiled with that folder and exports it as
// RV_TEST_BUILD_DIR: a test's object that names no clone's folder comes from the compiler cache in
// any clone.
inline QString BuildProgram(const char *pathInBuild)
{
    return qEnvironmentVariable("RV_TEST_BUILD_DIR") + QLatin1Char('/') + QLatin1String(pathInBuild);
}

} // namespace rv::test
