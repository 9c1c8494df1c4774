// Error strings by module and index, and the status-code descriptions.
#pragma once

#include <string>

#include "cli/ThErrStr/ThErrorIds.h"
#include "libmods/PelUtil/TvTypes.h"

enum MWStatusMessageId : S32 {
#include "cli/ThErrStr/gen/gMWStatusMessages_enum.inc"
};

class TaskhandErrorStrings {
  public:
    // The table text of an error number; the empty text for one outside the
    // tables.
    static const std::string& getErrorString(S16 errorNumber);
    // The description of a status code ("None" when it has none); the caller
    // deletes it.
    static std::string* getStatusMsgString(int statusCode);
};
