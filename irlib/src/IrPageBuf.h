// Serves the integrated-RAID library's page readers with the core's page
// buffer under the library's names.
#pragma once

#include "hbalib/src/core/QjPageBuf.h"

namespace qjir {

using qjcore::newPage;
using qjcore::PageBuf;
using qjcore::readInto;
using qjcore::viewOf;

}  // namespace qjir
