/*
 * Holds the single instance behind G(); reset() assigns defaults in place, so references already
 * taken stay valid.
 */
#include "app/shared_values.h"

namespace rv::app {
namespace {
SharedValues g_values;
}

SharedValues &G() { return g_values; }
void SharedValues::reset() { g_values = SharedValues(); }

} // namespace rv::app
