// Bit members of the controller records land on the byte and bit the
// firmware uses; the header asserts cover the whole-byte fields.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "libmods/RaidLib/RaidFw/Oxu/KxBbu.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlAllowedOps.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxMfcDefaults.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxSasConfig.h"

namespace {

// One row describes one member. `set` gets a raw pointer to a zeroed buffer of `size` bytes,
// `byte` is an offset from the start of the record, and `mask` is the whole value that byte must
// then hold, not just some of its bits.
struct BitCase {
    const char* name;
    size_t size;
    std::function<void(void*)> set;
    unsigned byte;
    U8 mask;
};

// The bytes that setting the member changes, as offset:mask pairs.
std::vector<std::pair<unsigned, U8>> changed(const BitCase& c) {
    // The buffer starts as zeros, so a byte that is not zero can only come from the setter. A
    // setter must therefore store a value other than zero, or its member would not show up at all.
    std::vector<U8> bytes(c.size, 0);
    c.set(bytes.data());
    std::vector<std::pair<unsigned, U8>> out;
    for (unsigned i = 0; i < bytes.size(); ++i)
        if (bytes[i] != 0)
            out.emplace_back(i, bytes[i]);
    return out;
}

// Wrapping the typed setter hides the record type, so rows for different records fit in one array.
// The type has to be written out, as in on<Phy>, because it cannot be deduced from a lambda. The
// cast is unchecked: the `size` beside it must be that of the same record.
template <typename Record>
std::function<void(void*)> on(std::function<void(Record&)> set) {
    return [set](void* p) { set(*static_cast<Record*>(p)); };
}

}  // namespace

TEST(ControllerRecordBits, BitMembersSitWhereTheFirmwarePutsThem) {
    using Phy = KX_SAS_PHY_CONNECTION;
    using Lane = KX_PCIE_LANE_CONNECTION;
    using Mfc = KX_MFC_DEFAULTS;
    // A member that crosses a byte boundary takes one row for each byte. Port number 0x1F fills
    // bits 3 to 7 of byte 13 (0x1F << 3 is 0xF8) and 0x20 is bit 0 of byte 14. Likewise
    // autoCfgOption 1 is bit 7 of byte 66, while 0xE gives 0xE >> 1, or 0x07, in byte 67.
    const BitCase cases[] = {
        {"phy disabled", sizeof(Phy), on<Phy>([](Phy& p) { p.attached.disabled = 1; }), 13, 0x04},
        {"phy port number low bits", sizeof(Phy),
         on<Phy>([](Phy& p) { p.attached.sasPortNumber = 0x1F; }), 13, 0xF8},
        {"phy port number high bit", sizeof(Phy),
         on<Phy>([](Phy& p) { p.attached.sasPortNumber = 0x20; }), 14, 0x01},
        {"phy port number valid", sizeof(Phy),
         on<Phy>([](Phy& p) { p.attached.sasPortNumberValid = 1; }), 14, 0x02},
        {"phy link speed control", sizeof(Phy),
         on<Phy>([](Phy& p) { p.attached.linkSpeedControl = 0x3F; }), 14, 0xFC},
        {"phy current speed", sizeof(Phy), on<Phy>([](Phy& p) { p.attached.currentSpeed = 0xFF; }),
         15, 0xFF},
        {"phy speed control off", sizeof(Phy),
         on<Phy>([](Phy& p) { p.options.disableSASLinkSpeedControl = 1; }), 9, 0x01},
        {"lane clock mode", sizeof(Lane), on<Lane>([](Lane& l) { l.currentClkMode = 3; }), 10,
         0x03},
        {"lane device type", sizeof(Lane), on<Lane>([](Lane& l) { l.deviceType = 0xF; }), 10,
         0x3C},
        {"lane disabled", sizeof(Lane), on<Lane>([](Lane& l) { l.disabled = 1; }), 13, 0x01},
        {"lane link number", sizeof(Lane), on<Lane>([](Lane& l) { l.pcieLinkNumber = 0x3F; }), 13,
         0x7E},
        {"lane link number valid", sizeof(Lane), on<Lane>([](Lane& l) { l.linkNumberValid = 1; }),
         13, 0x80},
        {"mfc join mirror off", sizeof(Mfc),
         on<Mfc>([](Mfc& m) { m.mfcOnOff.disableJoinMirror = 1; }), 64, 0x10},
        {"mfc 512e", sizeof(Mfc), on<Mfc>([](Mfc& m) { m.mfcOnOff.enable512eSupport = 1; }), 66,
         0x04},
        {"mfc auto-configuration low bit", sizeof(Mfc),
         on<Mfc>([](Mfc& m) { m.mfcOnOff.autoCfgOption = 1; }), 66, 0x80},
        {"mfc auto-configuration high bits", sizeof(Mfc),
         on<Mfc>([](Mfc& m) { m.mfcOnOff.autoCfgOption = 0xE; }), 67, 0x07},
        {"mfc virtual-drive limit", sizeof(Mfc), on<Mfc>([](Mfc& m) { m.mfcOnOff.maxLDs = 0xF; }),
         67, 0x78},
        {"mfc parity read bypass", sizeof(Mfc),
         on<Mfc>([](Mfc& m) { m.mfcOnOff2.parityReadCacheBypass = 1; }), 75, 0x40},
        {"bbu cable failure", sizeof(KX_BBU_STATUS),
         on<KX_BBU_STATUS>([](KX_BBU_STATUS& b) { b.fwStatus.bits.batteryCableFailure = 1; }), 10,
         0x08},
        {"bbu design year", sizeof(KX_BBU_DESIGN_INFO),
         on<KX_BBU_DESIGN_INFO>([](KX_BBU_DESIGN_INFO& d) { d.mfgDate.year = 0x8000; }), 3, 0x01},
        {"allowed make EPD", sizeof(KX_CONFIG_ALLOWED_OPS),
         on<KX_CONFIG_ALLOWED_OPS>([](KX_CONFIG_ALLOWED_OPS& a) { a.bits.makeEPD = 1; }), 0, 0x08},
    };
    for (const BitCase& c : cases) {
        const auto bytes = changed(c);
        // This has to stop the test, since the next two checks index the first entry and an empty
        // list has none.
        ASSERT_EQ(bytes.size(), 1u) << c.name;
        EXPECT_EQ(bytes[0].first, c.byte) << c.name;
        EXPECT_EQ(bytes[0].second, c.mask) << c.name;
    }
}
