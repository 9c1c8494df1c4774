// Serves the start-up version report of both access libraries: the driver
// and operating system the first controller runs under, then each
// controller's image components, written in the library's own lines.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "hbalib/src/core/QjDebug.h"
#include "libmods/PelUtil/TvTypes.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlInfo.h"
#include "libmods/System/KxDrvDriverVersion.h"

namespace qjcore {

// One controller's image components (name, version) as its information
// record holds them, each text cut at its field.
struct QJCtrlComponents {
    U32 ctrlId = 0;
    std::vector<std::pair<std::string, std::string>> components;
};
QJCtrlComponents QJComponentsOf(U32 ctrlId, const KX_CTRL_INFO& info);

// The formats of the report's lines, one per kind, and the level they are
// written at.
struct QJVersionLines {
    U32 level;
    const char* os;          // the operating system's name and version (two texts)
    const char* driver;      // the driver's name and version (two texts)
    const char* controller;  // the controller id (unsigned)
    const char* component;   // the component's index (unsigned), name and version (texts)
};

// Writes the operating-system and driver lines of the record, then per
// controller its line and one line per component.
void QJLogVersions(CQJDebug* d, const QJVersionLines& lines, const KX_DRV_DRIVER_VERSION& driver,
                   const std::vector<QJCtrlComponents>& ctrls);

}  // namespace qjcore
