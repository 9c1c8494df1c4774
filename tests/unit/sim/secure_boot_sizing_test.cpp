// The simulated firmware's secure-boot and sizing members: what no controller
// could report does not load.
#include <string>

#include "tests/unit/sim/SimHarness.h"

namespace simtest {
namespace {

// Each patch breaks one secure-boot or sizing rule, and the load must be refused with the member's
// path in the message.
TEST_F(SimTest, SecureBootAndSizingMembersThatNoControllerCouldHoldDoNotLoad) {
    struct Case {
        const char* patch;
        const char* named;
    };
    // The limits are tried one step over: 256 for a maximum of 255, 65536 for 65535, and 0x10000,
    // which is 65536 again, written as a hex string. A 1 does not stand in for true in `enabled`,
    // and maxSSCSize is refused as unknown rather than ignored, so a misspelt member cannot go
    // unnoticed.
    const Case cases[] = {
        {R"({"secureBoot": {"keySlotsRemaining": 256}})",
         "secureBoot.keySlotsRemaining: 256 is above 255"},
        {R"({"secureBoot": {"enabled": 1}})", "secureBoot.enabled"},
        {R"({"secureBoot": {"locked": true}})", "secureBoot.locked: unknown member"},
        {R"({"secureBoot": true})", "secureBoot: not an object"},
        {R"({"sizing": {"maxDAPdCountSpinup60": 256}})",
         "sizing.maxDAPdCountSpinup60: 256 is above 255"},
        {R"({"sizing": {"maxTransportableVDs": 65536}})",
         "sizing.maxTransportableVDs: 65536 is above 65535"},
        {R"({"sizing": {"maxConfigurableSSCSize": "0x10000"}})",
         "sizing.maxConfigurableSSCSize"},
        {R"({"sizing": {"maxSSCSize": 1}})", "sizing.maxSSCSize: unknown member"},
    };
    for (const Case& c : cases)
        expectNotLoaded(oneControllerHost(Json::parse(c.patch)), c.named);
}

}  // namespace
}  // namespace simtest
