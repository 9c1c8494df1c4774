// Names of the modules and levels written by the older file loggers.
#pragma once

#include <string>

#include "libmods/PelUtil/TvTypes.h"

class PellandroLog {
  public:
    static PellandroLog* getInstance();

    // "Unknown Module" for an id without a name.
    const std::string& getModuleName(U8 moduleId);
    // "Fatal" for 4 and every level above.
    const std::string& getLevelName(U8 logLevel);

  private:
    PellandroLog();

    std::string moduleNames_[8];
    std::string levelNames_[5];
};
