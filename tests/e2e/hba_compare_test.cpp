// /cx compare on an IT adapter: one identity against the user's value, the
// verdict printed once, and an exit code that agrees with it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/hvk_host.h"

namespace {

using json = nlohmann::ordered_json;

struct CompareCase {
    const char* item;
    const char* value;
    const char* faults;  // the stand-in's fault rules, or ""
    const char* status;
    const char* description;
};

// No boot ROM version can be read back: the record lists no BIOS component.
const char* const kBootRomUnread = R"([{"kind": "mpi", "function": "0x12", "iocStatus": "0x0022"}])";

const CompareCase kCases[] = {
    {"firmware", "24.00.01.00", "", "Success", "Firmware Version check SUCCESSFUL."},
    {"firmware", "24.00.01.0", "", "Failure", "Firmware Version check FAILED."},
    {"firmware", "24.00.01.00.0", "", "Failure", "Firmware Version check FAILED."},
    {"bios", "09.47.01.00_20.00.01.00", "", "Success", "BIOS Version check SUCCESSFUL."},
    {"bios", "09.47.01.00", "", "Failure", "BIOS Version check FAILED."},
    {"bios", "09.47.01.00_20.00.01.00", kBootRomUnread, "Failure",
     "BIOS Image Component not found."},
    {"ssid", "0x1F3C:0x4110", "", "Success", "Current adapter verified for SSVID:SSDID."},
    {"ssid", "1f3c:4110", "", "Success", "Current adapter verified for SSVID:SSDID."},
    {"ssid", "1f3c::4110", "", "Success", "Current adapter verified for SSVID:SSDID."},
    // A capital X is no digit: the value is not read whole.
    {"ssid", "0X1F3C:0x4110", "", "Failure", "SSVID:SSDID Version check Failed"},
    // A missing device id counts as 0.
    {"ssid", "1f3c", "", "Failure", "SSVID:SSDID Version check Failed"},
    // Read only as far as "1f3c4110" would compare; the rest is no number.
    {"ssid", "1f3c:4110zz", "", "Failure", "SSVID:SSDID Version check Failed"},
    {"fwprodid", "0x00E6", "", "Failure", "Un-supported Command"},
};

TEST(HbaCompare, EachCheckPrintsItsVerdictAndExitsByIt) {
    for (const CompareCase& c : kCases) {
        SCOPED_TRACE(std::string(c.item) + " ver=" + c.value);
        const e2e::HvkHost host(e2e::hvkFixture("default-host"));
        if (*c.faults)
            host.faults(c.faults);
        const e2e::RunResult r =
            host.run({"/c2", "compare", c.item, std::string("ver=") + c.value, "J"});
        EXPECT_XML_OK(r);
        nlohmann::json checked;
        EXPECT_ONE_JSON(r, checked);
        const json doc = json::parse(e2e::payload(r.out), nullptr, false);
        ASSERT_TRUE(doc.is_object() && doc.contains("Controllers")) << r.out;
        const json& status = doc["Controllers"][0]["Command Status"];
        EXPECT_EQ(status.value("Status", ""), c.status) << r.out;
        EXPECT_EQ(status.value("Description", ""), c.description) << r.out;
        if (std::string(c.status) == "Success")
            EXPECT_EQ(r.exitCode, 0) << r.out;
        else
            EXPECT_NE(r.exitCode, 0) << r.out;
    }
}

}  // namespace
