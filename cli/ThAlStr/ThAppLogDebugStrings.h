// Texts of the older application log, by module and index.
#pragma once

#include <string>

#include "cli/ThErrStr/ThErrorIds.h"
#include "libmods/PelUtil/TvTypes.h"

class ThAppLogDebugStrings {
  public:
    // The empty text for an id outside the tables.
    static const std::string& getDebugString(U16 appLogStringId);
};

#define GET_APPLOG_DEBUG_STRING(id) ThAppLogDebugStrings::getDebugString(id)
