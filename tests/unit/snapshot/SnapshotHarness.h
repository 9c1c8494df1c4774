// The RAID manager's snapshot against the simulated RAID access library: each
// case runs in a child process of its own (the library, the manager table, the
// element factory and the drive-mix table are process-wide) with a fresh state
// folder, detects the host's first controller as command dispatch does and
// takes the snapshot the way every command does.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "libmods/PelUtil/TvTypes.h"
#include "tests/support/SimChild.h"

class Adapter;
class Controller;
class RaidManager;
class RmDataOxu;

namespace snaptest {

using Json = nlohmann::json;

using simchild::fixture;
using SimHost = simchild::SimHost;

// What the controller's Adapter answers to the capability questions the
// snapshot asks; a test that sets none sees the real controller data object.
struct Caps {
    bool extendedArrays = false;
    bool enhancedRaid1E = false;
    bool extendedEnclList = false;
    bool partnerIds = false;
    int partnerIdsStatus = 0;  // non-zero: the partner question fails so
    bool newForeignApi = false;
};

// In a child: the first RAID controller of the host, detected; null on failure.
Controller* firstController();
// In a child: the host's RAID controllers, in the order the library lists them.
std::vector<Controller*> allControllers();
// In a child, before any manager exists: the configuration data of every
// manager made from now on answers with an Adapter over these capabilities.
void useCaps(const Caps& caps);
// Changes the answers of the Adapters made over useCaps from now on.
void setCaps(const Caps& caps);
// The configuration data object of the last manager made over useCaps.
RmDataOxu* capData();
// A new Adapter over those answers (the caller owns it).
Adapter* makeCapAdapter(Controller* controller);
// In a child: the first controller's manager with its snapshot taken (the
// status in *status); null when there is none.
RaidManager* snapshot(int* status);

std::string join(const std::vector<std::string>& parts, const char* sep = " ");

}  // namespace snaptest
