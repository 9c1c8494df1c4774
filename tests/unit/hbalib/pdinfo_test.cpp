// The drive list through the library's entry, from the device cache of a
// small adapter (each case in a process of its own: the library's exit is
// final).
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "libmods/DataPro/QjLibStatus.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxLists.h"
#include "tests/unit/hbalib/cache_fixture.h"
#include "tests/unit/hbalib/lifecycle_isolate.h"

using namespace cache_test;

namespace {

// Manufacturing page 7 with two connector entries of these receptacle ids.
std::vector<U8> man7(U8 first, U8 second) {
    std::vector<U8> b(36 + 2 * 28, 0);
    b[32] = 2;
    std::memcpy(b.data() + 36 + 4, "C0", 2);
    b[36 + 21] = first;
    std::memcpy(b.data() + 36 + 28 + 4, "C1", 2);
    b[36 + 28 + 21] = second;
    return b;
}

struct ListCase {
    const char* name;
    bool withMan7;
    U8 receptacle;  // of the first connector entry
    U32 room;       // the caller's bytes
    U32 status;
    U8 sepEnclIndex;  // the SEP's enclIndex byte: its enclosure handle or position
};

void listCase(const ListCase& c) {
    extraPages() = Json::object();
    if (c.withMan7)
        extraPages()["9/7"] = {{"current", hex(man7(c.receptacle, 0))}};
    startAndInit(baseDevices());
    std::vector<U8> buf(c.room, 0xAB);
    EXPECT_EQ(libCmd(QJ_CTRL_CMD_TYPE, QJ_GET_PD_LIST, kCtrl0, buf.data(), c.room), c.status)
        << c.name;
    std::vector<U8> whole(24 * 4 + 32, 0xAB);
    std::memcpy(whole.data(), buf.data(), std::min<size_t>(c.room, whole.size()));
    const auto* list = reinterpret_cast<const KX_PD_LIST*>(whole.data());
    EXPECT_EQ(list->size, 24u * 4 + 32) << "size and count describe the whole list";
    EXPECT_EQ(list->count, 4u);
    if (c.room < 8 + 24 * 4) {
        EXPECT_EQ(whole[c.room], 0xAB) << "nothing past the caller's room";
        return endIsolatedCase();
    }
    const KX_PD_ADDRESS& sep = list->addr[0];
    EXPECT_EQ(sep.deviceId, 0);
    EXPECT_EQ(sep.enclDeviceId, 0);
    EXPECT_EQ(sep.enclIndex, c.sepEnclIndex) << c.name;
    EXPECT_EQ(sep.scsiDevType, 0x0D);
    const KX_PD_ADDRESS& dual = list->addr[1];
    EXPECT_EQ(dual.deviceId, 1);
    EXPECT_EQ(dual.enclIndex, 2);
    EXPECT_EQ(dual.slotNumber, 0);
    EXPECT_EQ(dual.sasAddr[0], 0x5000C500A1B2C301ULL);
    EXPECT_EQ(dual.sasAddr[1], 0x5000C500A1B2C302ULL);
    EXPECT_EQ(dual.connectedPortBitmap, 0);
    EXPECT_EQ(list->addr[3].slotNumber, 8);
    endIsolatedCase();
}

TEST(PdInfoTest, DriveListFromTheCache) {
    // The SEP's enclosure level is 3 (see the fixture's enclosure page).
    const ListCase cases[] = {
        {"page 7 with a receptacle: the SEP reports its position", true, 1, 4096, 0, 3},
        {"page 7 without a valid receptacle id", true, 9, 4096, 0, 2},
        {"page 7 unreadable: the list is filled, the page's status returned", false, 0, 4096,
         0x4022, 2},
        {"a short buffer receives the list's first bytes", true, 1, 40, 0, 0},
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.name);
        QJ_ISOLATED(listCase(c));
    }
}

void emptyList() {
    startAndInit({});
    std::vector<U8> buf(64, 0xAB);
    EXPECT_EQ(libCmd(QJ_CTRL_CMD_TYPE, QJ_GET_PD_LIST, kCtrl0, buf.data(), 64), 0u);
    EXPECT_EQ(buf, std::vector<U8>(64, 0xAB)) << "no cached device leaves the record untouched";
    EXPECT_EQ(libCmd(QJ_CTRL_CMD_TYPE, QJ_GET_PD_LIST, 0x05000007, buf.data(), 64),
              U32(QJ_STATUS_INVALID_CTRL));
    endIsolatedCase();
}
TEST(PdInfoTest, DriveListOfNoDevicesAndOfAnUnknownController) {
    QJ_ISOLATED(emptyList());
}

}  // namespace
