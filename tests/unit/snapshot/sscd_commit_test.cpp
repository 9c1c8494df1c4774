// SSD-cache drives against the simulated firmware: which cache drives it
// takes (a controller with an SSD cache, SSDs of their own, a level the cache
// takes, no more than the cache may hold), the cache size it then reports,
// and the pool of a cache drive, read by its target id and replaced whole.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidElem/PhysicalDevice.h"
#include "libmods/RaidLib/RaidElem/UnCfgdVdOnFreshPd.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxLists.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"
#include "tests/unit/snapshot/SnapshotHarness.h"

using namespace snaptest;

namespace {

const char* kCacheBoard = "addvd/ssd_cache.json";
const char* kCacheInUse = "addvd/ssd_cache_in_use.json";
constexpr U64 kGb = 1ULL << 21;

// Commits a cache drive of the drives (device ids) at the level, `size`
// blocks or all that the drives hold; "status target-id".
std::string commitCacheDrive(U8 level, const std::vector<U16>& drives, U64 size) {
    int status = 0;
    RaidManager* rm = snapshot(&status);
    if (!rm)
        return "no snapshot " + std::to_string(status);
    std::unique_ptr<UnCfgdVdOnFreshPd> req(UnCfgdVdOnFreshPd::create(rm->getController()));
    if (!req)
        return "no request";
    req->setRaidLevel(level);
    auto span = std::make_unique<PdList>(4);
    for (U16 id : drives)
        span->add(rm->getPd(id));
    auto spans = std::make_unique<PdListList>(4);
    spans->add(span.get());
    *req->getPdListList() = spans.get();
    req->setPdPerSpan(static_cast<U8>(drives.size()));
    U64 available = 0;
    req->getAvailableVdSize(&available);
    req->setSize(size ? size : available);
    req->setSSCD(1);
    status = rm->commitConfig(*req);
    *req->getPdListList() = nullptr;
    VdId* id = nullptr;
    req->getVdId(&id);
    return std::to_string(status) + " " + std::to_string(id ? id->getTargetId() : 999);
}

// The pool read with the target id: "status: ids".
std::string poolOf(U8 targetId) {
    int status = 0;
    RaidManager* rm = snapshot(&status);
    Adapter* adapter = nullptr;
    if (!rm || rm->getAdapter(&adapter) != 0 || !adapter)
        return "no adapter";
    KX_LD_TARGETID_LIST* list = nullptr;
    status = adapter->getSscdTargetIds(&list, targetId);
    std::string text = std::to_string(status) + ":";
    for (U32 i = 0; list && i < list->count; ++i)
        text += " " + std::to_string(kxTargetIdAt(list, i));
    delete[] reinterpret_cast<U8*>(list);
    return text;
}

int setPool(const std::vector<U8>& ids) {
    int status = 0;
    RaidManager* rm = snapshot(&status);
    Adapter* adapter = nullptr;
    if (!rm || rm->getAdapter(&adapter) != 0 || !adapter)
        return -100;
    std::vector<U8> bytes(16 + ids.size(), 0);
    const U32 head[2] = {static_cast<U32>(bytes.size()), static_cast<U32>(ids.size())};
    std::memcpy(bytes.data(), head, sizeof(head));
    std::copy(ids.begin(), ids.end(), bytes.begin() + 11);
    return adapter->setSscdTargetIds(reinterpret_cast<KX_LD_TARGETID_LIST*>(bytes.data()));
}

}  // namespace

TEST(SsdCacheDrive, KeptAndCountedInTheCacheSize) {
    SimHost host(fixture(kCacheBoard));
    EXPECT_EQ(host.run([] { return commitCacheDrive(RAID_1, {16, 17}, 200 * kGb); }), "0 2");
    const Json ctrl = host.state()["controllers"][0];
    const Json& vd = ctrl["virtualDrives"].back();
    EXPECT_EQ(vd["ssdCache"], "simple");
    EXPECT_EQ(vd["blocks"], 200 * kGb);
    // A cache drive holds no data to initialise in the background.
    EXPECT_FALSE(vd.contains("operations")) << vd.dump();
    // The controller and the configuration tell the cache's size.
    EXPECT_EQ(host.run([] {
        int status = 0;
        RaidManager* rm = snapshot(&status);
        Adapter* adapter = nullptr;
        rm->getAdapter(&adapter);
        U16 gb = 0;
        U64 blocks = 0;
        // Judged by what it leaves: a failed read keeps the value set before.
        (void)adapter->getCurrentSSCSize(&gb);
        (void)adapter->getCurrentConfigSSCSize(&blocks);
        return std::to_string(gb) + " " + std::to_string(blocks / kGb);
    }),
              "200 200");
}

TEST(SsdCacheDrive, FirmwareRefusesWhatTheCacheCannotTake) {
    struct Case {
        const char* name;
        const char* capKey;  // a capability word to change, or null
        const char* capValue;
        U64 maxGb;  // sizing.maxConfigurableSSCSize
        U8 level;
        std::vector<U16> drives;
        U64 size;
        const char* expected;
    };
    const Case cases[] = {
        {"a hard disk", nullptr, nullptr, 512, RAID_0, {12}, 10 * kGb, "38"},
        {"RAID 5 the cache does not take",
         "raidLevels",
         "0x000020F7",
         512,
         RAID_5,
         {16, 17, 18},
         10 * kGb,
         "30"},
        {"larger than the cache may be", nullptr, nullptr, 512, RAID_0, {16}, 513 * kGb, "13"},
        {"no SSD cache on the controller", nullptr, nullptr, 0, RAID_0, {16}, 10 * kGb, "3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Json sc = fixture(kCacheBoard);
        if (c.capKey)
            sc["controllers"][0]["capabilities"][c.capKey] = c.capValue;
        sc["controllers"][0]["sizing"]["maxConfigurableSSCSize"] = c.maxGb;
        SimHost host(sc);
        host.run([] { return firstController() ? "" : "no controller"; });
        const Json before = host.state();
        // The status alone: the request may keep the id it was given.
        const std::string got =
            host.run([c] { return commitCacheDrive(c.level, c.drives, c.size); });
        EXPECT_EQ(got.substr(0, got.find(' ')), c.expected);
        EXPECT_EQ(host.state(), before) << "a refused cache drive changes nothing";
    }
}

TEST(SsdCacheDrive, PoolReadByTheCacheDriveAndReplacedWhole) {
    SimHost host(fixture(kCacheInUse));
    // The cache drive's own id answers its pool; another drive's id answers
    // whether that drive is served.
    EXPECT_EQ(host.run([] { return poolOf(2) + " | " + poolOf(0) + " | " + poolOf(1); }),
              "0: 0 | 0: 0 | 0:");
    // A cache drive never joins a pool; nothing changes.
    EXPECT_EQ(host.run([] { return std::to_string(setPool({0, 2})); }), "3");
    EXPECT_EQ(host.state()["controllers"][0]["sscd"]["targetIds"], Json::parse("[0]"));
    EXPECT_EQ(host.run([] { return std::to_string(setPool({1, 0})); }), "0");
    EXPECT_EQ(host.state()["controllers"][0]["sscd"]["targetIds"], Json::parse("[1,0]"));
}
