// Serves the event registrations (ItAenRegistration.cpp) and the sources
// (ItAenDelivery.cpp) with the library's part of the core's registrations:
// its lines, records, notification path and rules.
#pragma once

#include "hbalib/src/common/source/ItEvents.h"
#include "hbalib/src/core/QjAen.h"

namespace qjit {

const qjcore::QJAenProfile& ItAenProfile();

}  // namespace qjit
