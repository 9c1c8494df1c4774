// The deferred property write of a virtual drive: what the setters leave in
// the record, and the one write that carries them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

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

namespace {

using Setter = std::function<int(VdDataOxu&)>;

// Built-in host, with `change` made to its first controller.
Json builtIn(const std::function<void(Json&)>& change) {
    SimHost host(Json{});
    host.run([] { return std::string(simchild::firstController() ? "" : "no controller"); });
    Json state = host.state();
    if (change)
        change(state["controllers"][0]);
    return state;
}

// One property command on the RAID 1 drive: its status and, read back by a
// fresh process, the drive's properties record.
std::string write(const SimHost& host, const Setter& set) {
    return host.run([&set] {
        Controller* ctrl = simchild::firstController();
        if (!ctrl)
            return std::string("no controller");
        VdDataOxu vd(ctrl, new VdIdOxu(0, 1, 1));
        int status = vd.beginUpdate();
        if (status == 0)
            status = set(vd);
        if (status == 0)
            status = vd.endUpdate();
        return std::to_string(status);
    });
}

std::vector<U8> readBack(const SimHost& host) {
    const std::string hex = host.run([] {
        Controller* ctrl = simchild::firstController();
        if (!ctrl)
            return std::string("no controller");
        VdDataOxu vd(ctrl, new VdIdOxu(0, 1, 1));
        if (vd.beginUpdate() != 0)
            return std::string("no record");
        std::string t;
        char b[3];
        for (size_t i = 0; i < sizeof(KX_LD_PROPERTIES); ++i) {
            std::snprintf(b, sizeof(b), "%02x", recordOf(vd)[i]);
            t += b;
        }
        return t;
    });
    std::vector<U8> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<U8>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return out;
}

}  // namespace

// Every field a user may change is kept and read back by a fresh process as
// written.
TEST(VdPropertyWrite, ChangesReadBackByAFreshSnapshot) {
    struct Case {
        const char* name;
        Setter set;
        size_t offset;  // in the properties record
        U8 want;
        const char* key;  // in the drive's scenario entry
        Json keyValue;
    };
    const std::vector<Case> cases = {
        {"adaptive read-ahead and write-back",
         [](VdDataOxu& v) { return v.setdefaultCachePolicy(0x0D); }, 20, 0x0D, "readPolicy",
         "adaptive"},
        {"the policy in force follows the default",
         [](VdDataOxu& v) { return v.setdefaultCachePolicy(0x00); }, 23, 0x00, "writePolicy", "wt"},
        {"the policy in force set on its own",
         [](VdDataOxu& v) { return v.setCurrentCachePolicy(0x04); }, 23, 0x04, "currentCache",
         Json{{"readPolicy", "ra"}, {"writePolicy", "wt"}, {"ioPolicy", "direct"}}},
        {"read only", [](VdDataOxu& v) { return v.setAccessPolicy(2); }, 21, 2, "access", "ro"},
        {"drive cache off", [](VdDataOxu& v) { return v.setDiskCachePolicy(2); }, 22, 2,
         "diskCache", "off"},
        {"no background initialisation", [](VdDataOxu& v) { return v.setNoBgi(1); }, 24, 1,
         "noBgi", true},
        {"emulation off", [](VdDataOxu& v) { return v.setEmulationType(1); }, 25, 0x08,
         "emulationDisabled", true},
        {"unmap", [](VdDataOxu& v) { return v.setScsiUnmap(1); }, 25, 0x10, "unmap", true},
        {"power saving", [](VdDataOxu& v) { return v.setPowerPolicy(1); }, 26, 1, "powerPolicy",
         "auto"},
        {"cache bypass", [](VdDataOxu& v) { return v.setCbbypass(3, 2); }, 28, 3 << 2 | 2 << 5,
         "cacheBypass", Json{{"size", 3}, {"mode", 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimHost host(Json{});
        ASSERT_EQ(write(host, c.set), "0");
        const std::vector<U8> record = readBack(host);
        ASSERT_EQ(record.size(), sizeof(KX_LD_PROPERTIES));
        EXPECT_EQ(record[c.offset], c.want);
        EXPECT_EQ(host.state()["controllers"][0]["virtualDrives"][1][c.key], c.keyValue);
    }
    // The name comes back as it was written, and the policy in force with it.
    SimHost host(Json{});
    ASSERT_EQ(write(host, [](VdDataOxu& v) { return v.setName("archive"); }), "0");
    const std::vector<U8> record = readBack(host);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.data() + 4)), "archive");
}

// What the firmware refuses of a properties record: a value out of its
// field's range, or a change the controller does not let users make; the
// drive stays as it was.
TEST(VdPropertyWrite, RefusalsChangeNothing) {
    struct Case {
        const char* name;
        std::function<void(Json&)> scenario;
        Setter set;
    };
    auto raw = [](size_t offset, U8 value) -> Setter {
        return [offset, value](VdDataOxu& v) {
            const_cast<U8*>(recordOf(v))[offset] = value;
            return v.setNoBgi(0);  // marks the record for the write
        };
    };
    const std::vector<Case> cases = {
        {"name not printable", nullptr, [](VdDataOxu& v) { return v.setName("ab\x01"); }},
        {"adaptive write", nullptr, [](VdDataOxu& v) { return v.setdefaultCachePolicy(0x02); }},
        {"bad-BBU bit without write-back", nullptr,
         [](VdDataOxu& v) { return v.setdefaultCachePolicy(0x10); }},
        {"half of the cached I/O", nullptr,
         [](VdDataOxu& v) { return v.setdefaultCachePolicy(0x20); }},
        {"unknown access", nullptr, [](VdDataOxu& v) { return v.setAccessPolicy(5); }},
        {"unknown drive cache", nullptr, [](VdDataOxu& v) { return v.setDiskCachePolicy(3); }},
        {"background initialisation flag", nullptr, [](VdDataOxu& v) { return v.setNoBgi(2); }},
        {"unknown power policy", nullptr, [](VdDataOxu& v) { return v.setPowerPolicy(3); }},
        {"maximum saving with cache", nullptr, [](VdDataOxu& v) { return v.setPowerPolicy(2); }},
        {"reserved flag", nullptr, raw(25, 0x80)},
        {"reserved bytes", nullptr, raw(29, 1)},
        {"non-shared without a peer", nullptr, [](VdDataOxu& v) { return v.setNonShared(1); }},
        {"forced emulation not announced", nullptr,
         [](VdDataOxu& v) { return v.setForceEmulation(1); }},
        {"atomicity not announced", nullptr, raw(28, 0x01)},
        {"snapshots not announced", nullptr, raw(25, 0x01)},
        {"read policy not changeable",
         [](Json& c) { c["capabilities"]["ldOperations"] = "0x0214533E"; },
         [](VdDataOxu& v) { return v.setdefaultCachePolicy(0x01); }},
        {"properties not changeable",
         [](Json& c) { c["capabilities"]["ldOperations"] = "0x0314533F"; },
         [](VdDataOxu& v) { return v.setName("other"); }},
        {"write-back without cache memory",
         [](Json& c) {
             c["capabilities"]["hwPresent"] = "0x00000C2D";
             c["virtualDrives"][1]["writePolicy"] = "wt";
         },
         [](VdDataOxu& v) { return v.setdefaultCachePolicy(0x05); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimHost host(builtIn(c.scenario));
        host.run([] { return std::string(simchild::firstController() ? "" : "no controller"); });
        const Json before = host.state()["controllers"][0]["virtualDrives"];
        EXPECT_EQ(write(host, c.set), "3");
        EXPECT_EQ(host.state()["controllers"][0]["virtualDrives"], before);
    }
}
