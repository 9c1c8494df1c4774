// The bit members of the property records land on the byte and bit the
// firmware uses; the header asserts cover the whole-byte fields.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlInfo.h"

namespace {

// Setting a member to all ones changes exactly these bits of the record
// (first byte and mask, the mask spanning into the next byte when wider).
struct BitCase {
    // The macros fill this from the member path as written, so a failed comparison names the
    // member.
    const char* name;
    // Copies a whole record into the buffer, which must therefore be at least as large as that
    // record.
    std::function<void(U8*)> set;
    // Offset from the start of the record, not from the start of the member's word.
    unsigned byte;
    unsigned mask;  // little-endian over two bytes from `byte`
};

// Lists each nonzero byte as "offset:value " in rising order, over the whole record, so a member
// that spills into a neighbour shows up as well. The size must be that of the record the setter
// writes; a smaller buffer would be overrun.
std::string changed(const BitCase& c, size_t size) {
    std::vector<U8> bytes(size, 0);
    c.set(bytes.data());
    std::string out;
    for (size_t i = 0; i < bytes.size(); ++i)
        if (bytes[i] != 0)
            out += std::to_string(i) + ":" + std::to_string(bytes[i]) + " ";
    return out;
}

// Writes the same format as changed(), including the space after each entry. Byte 36 with mask
// 0x0E00 has nothing in its low half, so only "37:14 " comes out.
std::string expected(const BitCase& c) {
    std::string out;
    for (unsigned i = 0; i < 2; ++i) {
        // The low eight bits belong to the named byte and the next eight to the byte after it;
        // anything above 16 bits would be dropped.
        const unsigned part = (c.mask >> (8 * i)) & 0xFF;
        if (part)
            out += std::to_string(c.byte + i) + ":" + std::to_string(part) + " ";
    }
    return out;
}

// The member set to all ones; the ones are not a constant, so the
// truncation to the member's width is the point, not a slip.
#define ON(R, path)                                                            \
    [](U8* b) {                                                                \
        R r;                                                                   \
        std::memset(&r, 0, sizeof(r));                                         \
        U64 ones;                                                              \
        std::memset(&ones, 0xFF, sizeof(ones));                                \
        r.path = static_cast<std::remove_reference_t<decltype(r.path)>>(ones); \
        std::memcpy(b, &r, sizeof(r));                                         \
    }

}  // namespace

TEST(ControllerPropertyBits, EverySwitchOfTheFirstWordSitsAtItsBit) {
// Turns a bit number of the word at byte 32 into byte and mask. Bit 13 gives 32 + 13 / 8 = 33 and
// 1 << 5, so "33:32 " is expected; bit 31 gives "35:128 ".
#define SWITCH(field, bit)                                                                 \
    BitCase {                                                                              \
#field, ON(KX_CTRL_PROP, OnOffProperties.field), 32 + (bit) / 8, 1u << ((bit) % 8) \
    }
    const BitCase cases[] = {
        SWITCH(copyBackDisabled, 0),
        SWITCH(SMARTerEnabled, 1),
        SWITCH(prCorrectUnconfiguredAreas, 2),
        SWITCH(useFdeOnly, 3),
        SWITCH(disableNCQ, 4),
        SWITCH(SSDSMARTerEnabled, 5),
        SWITCH(SSDPatrolReadEnabled, 6),
        SWITCH(enableSpinDownUnconfigured, 7),
        SWITCH(autoEnhancedImport, 8),
        SWITCH(enableSecretKeyControl, 9),
        SWITCH(disableOnlineCtrlReset, 10),
        SWITCH(allowBootWithPinnedCache, 11),
        SWITCH(disableSpinDownHS, 12),
        SWITCH(enableJBOD, 13),
        SWITCH(disableCacheBypass, 14),
        SWITCH(useDiskActivityForLocate, 15),
        SWITCH(enablePI, 16),
        SWITCH(preventPIImport, 17),
        SWITCH(useGlobalSparesForEmergency, 18),
        SWITCH(useUnconfGoodForEmergency, 19),
        SWITCH(useEmergencySparesforSMARTer, 20),
        SWITCH(forceSGPIOForQuadOnly, 21),
        SWITCH(enableConfigAutoBalance, 22),
        SWITCH(failPDOnSMARTErr, 23),
        SWITCH(enableWriteVerifyDuringCacheFlush, 24),
        SWITCH(disableImmediateIO, 25),
        SWITCH(disableT10RebuildAssist, 26),
        SWITCH(ignore64ldRestriction, 27),
        SWITCH(enableSwZone, 28),
        SWITCH(limitMaxRateSATA3G, 29),
        SWITCH(driveActivityLED, 30),
        SWITCH(disableSESMonitoring, 31),
    };
#undef SWITCH
    // Two switches that changed places would fail under both names, since each is set alone in a
    // zeroed record.
    for (const BitCase& c : cases)
        EXPECT_EQ(changed(c, sizeof(KX_CTRL_PROP)), expected(c)) << c.name;
}

TEST(ControllerPropertyBits, TheOtherBitMembersSitWhereTheFirmwarePutsThem) {
    struct Case {
        BitCase bits;
        // Kept with each case because the table mixes two records of their own sizes.
        size_t size;
    };
    // Each size has to go with the record type named in the same macro below, as the setter copies
    // that whole type into a buffer of this size.
    constexpr size_t kProp = sizeof(KX_CTRL_PROP);
    constexpr size_t kProp2 = sizeof(KX_CTRL_PROP_2);
// The path may run through nested members and array elements; it is used both as the printed name
// and as the member to set.
#define P(path, byte, mask)                                       \
    Case {                                                        \
        BitCase{#path, ON(KX_CTRL_PROP, path), byte, mask}, kProp \
    }
// The same for the second record, whose offsets count from its own start.
#define Q(path, byte, mask)                                          \
    Case {                                                           \
        BitCase{#path, ON(KX_CTRL_PROP_2, path), byte, mask}, kProp2 \
    }
    // Some members share storage: viewSpace and autoSnapVDSpace cover byte 36 together with the
    // first eight switches, and pdDegradedMediaProperties covers byte 61 with its three options.
    // Wider members show all their bits, so VFQDMode with mask 0x1E expects "62:30 ".
    const Case cases[] = {
        P(OnOffProperties2.enableLargeIOSupport, 36, 0x0001),
        P(OnOffProperties2.enableLargeQD, 36, 0x0002),
        P(OnOffProperties2.SESVPDAssociationTypeInMultiPathCfg, 36, 0x0004),
        P(OnOffProperties2.activeFWImageSelect, 36, 0x0008),
        P(OnOffProperties2.enableSnapDump, 36, 0x0010),
        P(OnOffProperties2.disableScsiUnmap, 36, 0x0020),
        P(OnOffProperties2.enableFwDevOrder, 36, 0x0040),
        P(OnOffProperties2.parityReadCacheBypass, 36, 0x0080),
        P(OnOffProperties2.overrideSlowArrayThresholds, 36, 0x0100),
        P(OnOffProperties2.pcieRefClkOverride, 36, 0x0E00),
        P(OnOffProperties2.pciePERSTOverride, 36, 0x7000),
        P(OnOffProperties2.captureSODPLLogs, 36, 0x8000),
        P(viewSpace, 36, 0x00FF),
        P(autoSnapVDSpace, 36, 0x00FF),
        P(perfTuners.mode, 47, 0x03),
        P(perfTunerValues[2].maxFlushLines, 52, 0xFF),
        P(perfTunerValues[2].maxPdLatencyMsBeforeIssuingOrderedTag, 53, 0xFF),
        P(pdDegradedMediaOptions.detectionType, 61, 0x03),
        P(pdDegradedMediaOptions.correctiveAction, 61, 0x04),
        P(pdDegradedMediaOptions.errorThreshold, 61, 0x30),
        P(pdDegradedMediaProperties, 61, 0xFF),
        P(sriovOptions.sriovEnabled, 62, 0x01),
        P(sriovOptions.VFQDMode, 62, 0x1E),
        Q(OnOffProperties.enableInactivityPrint, 4, 0x01),
        Q(OnOffProperties.disableAutoSelectBootDrive, 4, 0x02),
        Q(OnOffProperties.enableShieldState, 4, 0x04),
        Q(OnOffProperties.enableBlockSIDAuth, 4, 0x08),
    };
#undef Q
#undef P
    // Each case starts from a cleared record, so members that overlap do not disturb one another's
    // result.
    for (const Case& c : cases)
        EXPECT_EQ(changed(c.bits, c.size), expected(c.bits)) << c.bits.name;
}
