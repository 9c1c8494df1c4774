// A simulated host with one RAID controller, and the configuration snapshot of
// that controller as command dispatch takes it. Each case runs in a child
// process of its own (the access library, the controller registry, the RAID
// managers and the drive-mix table are process-wide) with a fresh state folder.
#pragma once

#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/RaidLib/RaidElem/DiskGroup.h"
#include "libmods/RaidLib/RaidElem/PhysicalDevice.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"
#include "tests/support/SimChild.h"

namespace snaptest {

using Json = nlohmann::json;

// A scenario of tests/fixtures/sim/rules/, with `patch` merged into its
// controller (JSON merge patch).
inline Json scenario(const std::string& name, const Json& patch = Json::object()) {
    std::ifstream in(std::string(TOVRANE_FIXTURES) + "/sim/rules/" + name + ".json");
    Json doc = Json::parse(in);
    doc["controllers"][0].merge_patch(patch);
    return doc;
}

using SimHost = simchild::SimHost;
using simchild::firstController;

// In a child: the manager of the first controller with its snapshot taken;
// null when there is none or the snapshot fails.
inline RaidManager* snapshot() {
    Controller* ctrl = firstController();
    RaidManager* rm = ctrl ? RaidManager::getInstance(ctrl) : nullptr;
    if (!rm || rm->initialize() != 0)
        return nullptr;
    return rm;
}

// The snapshot's disk group at that position, or null.
inline DiskGroup* diskGroup(RaidManager* rm, U16 index) {
    DgList* dgs = nullptr;
    if (rm->getDgList(&dgs) != 0 || !dgs || index >= dgs->getCount())
        return nullptr;
    return dgs->get(index);
}

using simchild::join;

}  // namespace snaptest
