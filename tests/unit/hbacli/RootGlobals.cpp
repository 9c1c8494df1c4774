// The processors bind the run's shared result objects when they are made, as
// the tool's own start-up makes them before main: this program makes them the
// same way, once, before any test runs.
#include "libmods/PelUtil/json/writer.h"

namespace {

struct RootGlobals {
    RootGlobals() { gConstructor(); }
};

const RootGlobals kRootGlobals;

}  // namespace
