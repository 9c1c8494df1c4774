#include "libmods/RaidLib/RaidElem/CfgLookup.h"

namespace {

// Constant-initialised, so an install made while the program loads is never
// overwritten by this room's own start-up.
CfgLookup::Source gSource = nullptr;

}  // namespace

void CfgLookup::install(Source source) {
    gSource = source;
}

CfgLookup* CfgLookup::of(Controller* controllerPtr) {
    return gSource ? gSource(controllerPtr) : nullptr;
}
