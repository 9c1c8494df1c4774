// The upload command over the stand-in's other flash regions: the running
// firmware, the backup firmware, the manufacturing region and the dump
// region walked component by component (each case in a process of its own).
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/DataPro/QjLibStatus.h"
#include "tests/unit/hbalib/lifecycle_isolate.h"
#include "tests/unit/hbalib/transport_fixture.h"

using namespace transport_test;

namespace {

constexpr U32 kCtrl0 = 0x05000000;

void startWith(const Json& images, const Json& pages = Json()) {
    Json a = itAdapter(0);
    a["images"] = images;
    if (pages.is_object()) {
        // Only the manufacturing pages the case gives.
        for (int n = 0; n < 16; ++n)
            a["pages"].erase("9/" + std::to_string(n));
        for (auto it = pages.begin(); it != pages.end(); ++it)
            a["pages"][it.key()] = it.value();
    }
    startLibraryHost("upload-regions", host(Json::array({a})));
    QJ_CTRL_LIST_T list{};
    ASSERT_EQ(libCmd(QJ_SYSTEM_CMD_TYPE, QJ_INIT_LIB, 0, &list, sizeof list), 0u);
    ASSERT_EQ(list.count, 1u);
}

// The size query, then the region into a buffer of that size.
U32 upload(U8 type, std::vector<U8>& out) {
    QJ_LIB_CMD_PARAM_T p{};
    p.cmdType = QJ_CTRL_CMD_TYPE;
    p.cmd = QJ_UPLOAD_CTRL_FLASH_IMAGES;
    p.ctrlId = kCtrl0;
    p.cmdParam_1b[0] = type;
    U32 rc = ProcessLibCommandIT(&p);
    if (rc != 0)
        return rc;
    out.assign(p.dataSize, 0xCC);
    p.pData = out.data();
    return ProcessLibCommandIT(&p);
}

U32 le32(const std::vector<U8>& b, size_t at) {
    U32 v = 0;
    std::memcpy(&v, &b[at], 4);
    return v;
}

void regions() {
    startWith({{"firmware", {{"version", "24.00.01.00"}, {"bytes", 150000}}},
               {"backup", {{"version", "23.00.00.00"}, {"bytes", 140000}}}},
              {{"9/0", {{"current", "00000009 01020304"}, {"nvram", "00000009 0a0b0c0d"}}},
               {"9/3", {{"current", "00000309 11223344 55667788"}}}});
    std::vector<U8> running, flash, backup, mpb;
    ASSERT_EQ(upload(0, running), 0u);
    ASSERT_EQ(upload(1, flash), 0u);
    EXPECT_EQ(running, flash) << "no other firmware waits for activation";
    ASSERT_EQ(upload(5, backup), 0u);
    ASSERT_EQ(backup.size(), 140000u);
    EXPECT_EQ(le32(backup, 0x10000 + 20), 0x17000000u) << "the backup's own version";
    // Page 0's NVRAM image, then page 3's current one (it has no NVRAM
    // image), each with the header the adapter keeps (its length in words).
    ASSERT_EQ(upload(6, mpb), 0u);
    const std::vector<U8> expected = {0, 2, 0,    9,    0x0a, 0x0b, 0x0c, 0x0d, 0,    3,
                                      3, 9, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
    EXPECT_EQ(mpb, expected);
    endIsolatedCase();
}
TEST(UploadRegions, RunningBackupAndManufacturing) {
    QJ_ISOLATED(regions());
}

void dumpWalk() {
    startWith({{"dump", {{"components", Json::array({1024, 600, 4096})}}}});
    std::vector<U8> dump;
    ASSERT_EQ(upload(0x17, dump), 0u);
    ASSERT_EQ(dump.size(), 1024u + 600u + 4096u);
    const size_t starts[] = {0, 1024, 1624};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(le32(dump, starts[i]), 0xEB000042u);
        EXPECT_EQ(le32(dump, starts[i] + 16), 0x504D5544u);
        EXPECT_EQ(le32(dump, starts[i] + 48), 0x50584546u);
        EXPECT_EQ(dump[starts[i] + 512], static_cast<U8>(0x40 * i + 512)) << "the body was read";
    }
    EXPECT_EQ(dump.back(), static_cast<U8>(0x40 * 2 + 4095));
    endIsolatedCase();
}
TEST(UploadRegions, DumpRegionIsWalkedComponentByComponent) {
    QJ_ISOLATED(dumpWalk());
}

}  // namespace
