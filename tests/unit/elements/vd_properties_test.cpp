// The deferred property write of a virtual drive: what the setters leave in
// the record, and the one write that carries them.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "libmods/DataPro/KxDcmd.h"
#include "libmods/RaidLib/RaidFw/Oxu/VdDataOxu.h"
#include "tests/support/SimChild.h"

namespace {

using simchild::Json;
using simchild::SimHost;

// The template of a new drive holds a properties record of its own.
std::unique_ptr<VdDataOxu> templateVd() {
    return std::make_unique<VdDataOxu>(nullptr, new VdIdOxu(255, 255, 0xFFFF), 5, 7, 0, 0, 0, 0);
}

const U8* recordOf(VdDataOxu& vd) {
    char* name = nullptr;
    vd.getName(&name);
    return reinterpret_cast<const U8*>(name) - offsetof(KX_LD_PROPERTIES, name);
}

TEST(VdProperties, NameIsCutAndEnded) {
    const std::pair<const char*, const char*> cases[] = {
        {"TwentyCharacterName!", "TwentyCharacter"},
        {"abc", "abc"},
    };
    for (const auto& c : cases) {
        auto vd = templateVd();
        vd->setName("previously-long");
        EXPECT_EQ(vd->setName(c.first), 0);
        const U8* name = recordOf(*vd) + offsetof(KX_LD_PROPERTIES, name);
        char want[16] = {0};
        std::strncpy(want, c.second, 15);
        EXPECT_EQ(std::memcmp(name, want, 16), 0) << c.first;
    }
}

// The flag setters take bit 0 of the value and keep their neighbours.
TEST(VdProperties, FlagBitsKeepTheirNeighbours) {
    auto vd = templateVd();
    U8* record = const_cast<U8*>(recordOf(*vd));
    record[25] = 0x43;  // autoSnapshot, disableAutoDeleteOldestPIT, SSCWriteBuferMode
    record[28] = 0x02;  // an atomicity type
    vd->setNonShared(3);
    vd->setScsiUnmap(2);  // bit 0 clear: off
    vd->setEmulationType(1);
    vd->setForceEmulation(1);
    vd->setCbbypass(7, 7);
    EXPECT_EQ(record[25], 0x43 | 0x04 | 0x08 | 0x20);
    EXPECT_EQ(record[28], 0xFE);
    vd->setCbbypass(0x0A, 0);  // only bits 0-2 count
    U8 size = 0, mode = 9;
    vd->getCachebypassType(&size, &mode);
    EXPECT_EQ(size, 2);
    EXPECT_EQ(mode, 0);
}

// Two settings of one field before the write: one write with the last, after
// a fetch of the firmware's current record.
TEST(VdProperties, OneWriteCarriesTheLastValue) {
    SimHost host(Json{});
    const std::string out = host.run([] {
        Controller* ctrl = simchild::firstController();
        if (!ctrl)
            return std::string("no controller");
        VdDataOxu vd(ctrl, new VdIdOxu(0, 1, 1));
        std::string t = std::to_string(vd.beginUpdate());
        t += std::to_string(vd.setdefaultCachePolicy(KX_LD_CACHE_WRITE_BACK));
        t += std::to_string(vd.setdefaultCachePolicy(KX_LD_CACHE_READ_AHEAD));
        t += std::to_string(vd.endUpdate());
        return t + std::to_string(vd.endUpdate());
    });
    EXPECT_EQ(out, "00000");
    EXPECT_EQ(host.dcmds(KX_DCMD_LD_GET_INFO).size(), 1u);
    EXPECT_EQ(host.dcmds(KX_DCMD_LD_SET_PROPERTIES).size(), 1u);
    const Json vd = host.state()["controllers"][0]["virtualDrives"][1];
    EXPECT_EQ(vd["readPolicy"], "ra");
    EXPECT_EQ(vd["writePolicy"], "wt");
}

}  // namespace
