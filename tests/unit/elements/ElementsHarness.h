// The element facades against the simulated RAID access library. Each case
// runs in a child process of its own (the library, the controller registry,
// the RAID managers and the element factory are process-wide) with a fresh
// state folder, detects the host's first controller and builds the facades
// of its configuration straight from the firmware records, linked as the
// configuration snapshot links them.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "libmods/PelUtil/TvTypes.h"
#include "tests/support/SimChild.h"

class Array;
class ArrayHmg;
class Controller;
class PhysicalDevice;
class Spare;
class VirtualDisk;

namespace elemtest {

using Json = nlohmann::json;

using simchild::fixture;
using SimHost = simchild::SimHost;

// What the controller's adapter answers to the questions of the space
// computation; the controller data object does not answer them itself yet.
struct AdapterAnswers {
    bool enhancedRaid1E = false;
    bool srl03 = false;
    U8 maxLdPerArray = 16;
};

// In a child: makes every adapter of this process answer `answers` (a later
// call changes the answers). Call it before anything asks for a RAID manager.
void useAdapterAnswers(const AdapterAnswers& answers);

using simchild::firstController;

// The facades of a controller's configuration, owned here. Arrays end before
// the spares they name.
struct Elements {
    Elements();
    ~Elements();
    std::vector<std::unique_ptr<PhysicalDevice>> pds;
    std::vector<std::unique_ptr<Spare>> spares;
    std::vector<std::unique_ptr<VirtualDisk>> vds;
    std::vector<std::unique_ptr<ArrayHmg>> arrays;

    PhysicalDevice* pd(U16 deviceId) const;
    VirtualDisk* vd(U16 targetId) const;
};

// In a child: the configuration of the controller built into facades; null
// when a record cannot be read.
std::unique_ptr<Elements> buildElements(Controller* ctrl);

using simchild::join;

}  // namespace elemtest
