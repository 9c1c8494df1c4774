// Texts of the older debug log, by module and index.
#pragma once

#include <string>

#include "cli/ThErrStr/ThErrorIds.h"
#include "libmods/PelUtil/TvTypes.h"

class TaskhandDebugStrings {
  public:
    // The empty text for an id outside the tables.
    static const std::string& getDebugString(U16 debugStringId);
};

#define GET_DEBUG_STRING(id) TaskhandDebugStrings::getDebugString(id)
