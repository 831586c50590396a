/*
 * The preprocessor keeps one constant return, fixing the answer at compile time.
 */
#include "data/dev_mode.h"

namespace rv::data {

bool ChkIDE()
{
#ifdef RV_DEVELOPMENT_BUILD
    return true;
#else
    return false;
#endif
}

} // namespace rv::data
