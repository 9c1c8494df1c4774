// Text views of a snapshot's lists, so that a case compares one line with
// what the configuration should give.
#pragma once

#include <string>

#include "libmods/RaidLib/RaidMgmt/RaidManager.h"

namespace snaptest {

// Device ids of the drives, in list order; "-" for an empty list, "null" for
// none.
std::string deviceIds(PdList* list);
// "targetId/displayId" of each virtual drive.
std::string vdIds(VdList* list);
// "ref[dev dev ...]" of each array; "ref[missing]" for a missing one.
std::string arrays(ReArrayList* list);
// "dgN:ref,ref" of each disk group.
std::string diskGroups(DgList* list);
// Device ids of the spares' drives.
std::string spareDrives(SpareList* list);

}  // namespace snaptest

namespace json {
class Array;
class Object;
}  // namespace json

namespace snaptest {

// "name=value" of every member, in order, blank-separated.
std::string rowText(const json::Object& row);
// One row per line.
std::string rowsText(const json::Array& rows);

}  // namespace snaptest
