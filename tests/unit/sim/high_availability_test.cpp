// The simulated firmware's high-availability, FRU and memory-error members:
// what no controller could report does not load.
#include <string>

#include "tests/unit/sim/SimHarness.h"

namespace simtest {
namespace {

// Every patch here describes a cluster, FRU or memory-error state that has to be refused while the
// host loads, so each case goes through expectNotLoaded and no request is sent to a running
// controller.
TEST_F(SimTest, HighAvailabilityMembersThatNoControllerCouldHoldDoNotLoad) {
    struct Case {
        const char* patch;
        const char* named;
    };
    // The cluster members depend on maxNodes: peer and passive need 2 or more, clusterActive is
    // taken only below 2. Cases about another rule therefore set maxNodes to 2 first, so that mode
    // 2 fails on its range. Mode 0 is within that range but is refused because its patch sets no
    // maxNodes. The plain limits are tried one step over, 256 against 255 and 65536 against 65535.
    const Case cases[] = {
        {R"({"highAvailability": {"maxNodes": 256}})",
         "highAvailability.maxNodes: 256 is above 255"},
        {R"({"highAvailability": {"maxNodes": 1, "peer": {"present": true}}})",
         "highAvailability.peer: needs maxNodes of 2 or more"},
        {R"({"highAvailability": {"maxNodes": 1, "passive": true}})",
         "highAvailability.passive: needs maxNodes of 2 or more"},
        {R"({"highAvailability": {"maxNodes": 2, "clusterActive": true}})",
         "highAvailability.clusterActive: only below 2 nodes"},
        {R"({"highAvailability": {"maxNodes": 2, "mode": 2}})",
         "highAvailability.mode: 2 is above 1"},
        {R"({"highAvailability": {"mode": 0}})",
         "highAvailability.mode: the board permits no cluster"},
        {R"({"highAvailability": {"maxNodes": 2, "peer": {"reasons": ["cabling"]}}})",
         "highAvailability.peer.reasons: \"cabling\" is not hardware"},
        {R"({"highAvailability": {"maxNodes": 2, "peer": {"online": true}}})",
         "highAvailability.peer.online: unknown member"},
        {R"({"highAvailability": "on"})", "highAvailability: not an object"},
        {R"({"fru": {"energyPack": "123456789"}})", "fru.energyPack"},
        {R"({"fru": {"battery": "1"}})", "fru.battery: unknown member"},
        {R"({"memoryErrors": {"correctable": 65536}})",
         "memoryErrors.correctable: 65536 is above 65535"},
    };
    for (const Case& c : cases)
        expectNotLoaded(oneControllerHost(Json::parse(c.patch)), c.named);
}

}  // namespace
}  // namespace simtest
