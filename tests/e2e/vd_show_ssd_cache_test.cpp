// /c0/vall show all on a controller with an SSD-cache virtual drive: the
// cache drive's block names the drives it serves, read from the controller's
// cache list, and the list's memory goes back the way it came (a sanitizer
// build stops the run otherwise).
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/harness.h"
#include "tests/e2e/sim_host.h"
#include "tests/e2e/sim_runs.h"

namespace {

using nlohmann::json;

const std::string kScenario = std::string(TOVRANE_FIXTURES) + "/sim/dgfree/ssd_cache.json";

TEST(VdShowSsdCache, TheCacheDriveNamesTheDrivesItServes) {
    const e2e::RunResult text = e2e::runOnHost({"/c0/vall", "show", "all"}, kScenario);
    EXPECT_XML_OK(text);
    EXPECT_EQ(text.exitCode, 0) << text.err;
    EXPECT_EQ(text.err.find("Sanitizer"), std::string::npos) << text.err;
    EXPECT_NE(e2e::payload(text.out).find("Target ID of associated VDs = 0\n"), std::string::npos)
        << text.out;

    const e2e::RunResult js = e2e::runOnHost({"/c0/vall", "show", "all", "J"}, kScenario);
    EXPECT_EQ(js.exitCode, 0) << js.err;
    const json data = e2e::responseDataOf(js);
    // Only the cache drive (target id 2) carries the line.
    int carried = 0;
    for (const auto& item : data.items()) {
        if (!item.value().is_object() || !item.value().contains("Target ID of associated VDs"))
            continue;
        ++carried;
        EXPECT_EQ(item.value()["Target ID of associated VDs"], "0") << item.key();
        EXPECT_EQ(item.key(), "VD2 Properties");
    }
    EXPECT_EQ(carried, 1) << data.dump(1);
}

}  // namespace
