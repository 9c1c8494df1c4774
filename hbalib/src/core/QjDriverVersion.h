// Serves the driver version record of both access libraries: the driver's
// version text ("name-version-rest") split into the record's fields.
#pragma once

#include <cstddef>

#include "libmods/System/KxDrvDriverVersion.h"

namespace qjcore {

// driverName: the text before the first '-'; driverVersion: the text after
// it up to the next '-'; each cut to its field and terminated. The text
// need not be terminated within textSize.
void QJSplitDriverVersion(const char* text, size_t textSize, KX_DRV_DRIVER_VERSION* record);

}  // namespace qjcore
