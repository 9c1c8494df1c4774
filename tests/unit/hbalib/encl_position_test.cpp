// The enclosure position both libraries take from an enclosure page: which
// field is taken for each set of flags, and what a pending level that is
// read again after the settle pause gives, including a pause cut short and
// a page that cannot be read again.
#include <cstddef>

#include <gtest/gtest.h>

#include "hbalib/src/core/QjBytes.h"
#include "hbalib/src/core/QjPdWalk.h"
#include "libmods/DataPro/KxMpiPages.h"

namespace {

using From = qjcore::QJEnclPositionFrom;
using P = MPI2_CONFIG_PAGE_SAS_ENCLOSURE_0;

struct Page {
    U8 bytes[sizeof(P)] = {};
    Page(U16 flags, U8 chassisSlot, U8 level, U8 oemrd) {
        qjcore::PutField<U16>(bytes, offsetof(P, Flags), flags);
        bytes[offsetof(P, ChassisSlot)] = chassisSlot;
        bytes[offsetof(P, EnclosureLevel)] = level;
        bytes[offsetof(P, OEMRD)] = oemrd;
    }
};

struct PositionCase {
    const char* what;
    U16 flags;
    bool cutShort;   // the pause ends early
    int againFlags;  // the page read again (-1: cannot be read)
    From from;
    U8 position;     // 0xEE: left as it was
    int pauses;      // how often the pause ran
};

TEST(EnclPosition, EachFlagSetTakesItsField) {
    // The first page: chassis slot 1, level 3, OEM value 9; the page read
    // again: chassis slot 2, level 4, OEM value 8.
    const PositionCase cases[] = {
        {"chassis slot valid wins over all", 0x00E1, false, -1, From::ChassisSlot, 1, 0},
        {"no pending value: the level", 0x0041, false, -1, From::Level, 3, 0},
        {"pending, level not valid: the OEM value", 0x0081, false, -1, From::Oemrd, 9, 0},
        {"pending level still valid after the pause", 0x00C1, false, 0x0041, From::SettledLevel, 4, 1},
        {"pending level no longer valid: the new OEM value", 0x00C1, false, 0x0001, From::SettledOemrd, 8, 1},
        {"the page cannot be read again", 0x00C1, false, -1, From::Unread, 0xEE, 1},
        {"the pause is cut short: nothing read again", 0x00C1, true, 0x0041, From::Unread, 0xEE, 1},
    };
    for (const PositionCase& c : cases) {
        SCOPED_TRACE(c.what);
        const Page first(c.flags, 1, 3, 9);
        const Page again(c.againFlags < 0 ? 0 : U16(c.againFlags), 2, 4, 8);
        int pauses = 0;
        int rereads = 0;
        U8 position = 0xEE;
        const From from = qjcore::QJEnclPosition(
            first.bytes, &position,
            [&] {
                ++pauses;
                return c.cutShort;
            },
            [&]() -> const U8* {
                ++rereads;
                return c.againFlags < 0 ? nullptr : again.bytes;
            });
        EXPECT_EQ(from, c.from);
        EXPECT_EQ(position, c.position);
        EXPECT_EQ(pauses, c.pauses);
        EXPECT_EQ(rereads, c.pauses == 1 && !c.cutShort ? 1 : 0) << "read again only after a whole pause";
    }
}

}  // namespace
