#include "libmods/Logger/PellandroLog.h"

PellandroLog* PellandroLog::getInstance() {
    static PellandroLog instance;
    return &instance;
}

PellandroLog::PellandroLog()
    : moduleNames_{"Pellandro Monitor", "Controller Mgmt", "Quintolib Wrapper", "Taskhand",
                   "Pellandro Log",     "Popup Log",       "Email Log",         "Unknown Module"},
      levelNames_{"Debug", "Info", "Warning", "Error", "Fatal"} {}

const std::string& PellandroLog::getModuleName(U8 moduleId) {
    return moduleNames_[moduleId < 8 ? moduleId : 7];
}

const std::string& PellandroLog::getLevelName(U8 logLevel) {
    return levelNames_[logLevel < 5 ? logLevel : 4];
}
