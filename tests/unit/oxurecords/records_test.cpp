// The configuration, list, drive and logical-drive records: bit members land
// on the byte and bit the firmware uses (the headers pin every whole field),
// and the sections of a packed configuration record are found where its
// header puts them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "libmods/RaidLib/RaidFw/Oxu/KxConfig.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxLdInfo.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxLists.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxPdInfo.h"

namespace {

struct BitCase {
    const char* name;
    std::function<void(U8*)> set;  // on a zeroed record
    size_t size;                   // of the record
    unsigned byte;
    U8 mask;
};

template <typename Record>
BitCase bit(const char* name, void (*set)(Record&), unsigned byte, U8 mask) {
    return {name, [set](U8* r) { set(*reinterpret_cast<Record*>(r)); }, sizeof(Record), byte, mask};
}

TEST(OxuRecords, BitMembersSitWhereTheFirmwarePutsThem) {
    const BitCase cases[] = {
        bit<KX_SPAN>(
            "span.stateValid", [](KX_SPAN& s) { s.stateValid = 1; }, 18, 0x01),
        bit<KX_SPAN>(
            "span.state", [](KX_SPAN& s) { s.state = 0x7F; }, 18, 0xFE),
        bit<KX_SPARE>(
            "spare.isDedicated", [](KX_SPARE& s) { s.spareType.isDedicated = 1; }, 4, 0x01),
        bit<KX_SPARE>(
            "spare.isRevertible", [](KX_SPARE& s) { s.spareType.isRevertible = 1; }, 4, 0x02),
        bit<KX_SPARE>(
            "spare.isEnclAffinity", [](KX_SPARE& s) { s.spareType.isEnclAffinity = 1; }, 4, 0x04),
        bit<KX_LD_PROPERTIES>(
            "properties.exclusiveAccess", [](KX_LD_PROPERTIES& p) { p.exclusiveAccess = 1; }, 25,
            0x04),
        bit<KX_LD_PROPERTIES>(
            "properties.emulationType", [](KX_LD_PROPERTIES& p) { p.emulationType = 1; }, 25, 0x08),
        bit<KX_LD_PROPERTIES>(
            "properties.cacheBypassIOSize", [](KX_LD_PROPERTIES& p) { p.cacheBypassIOSize = 7; },
            28, 0x1C),
        bit<KX_LD_PROPERTIES>(
            "properties.cacheBypassMode", [](KX_LD_PROPERTIES& p) { p.cacheBypassMode = 7; }, 28,
            0xE0),
        bit<KX_LD_PARAMETERS>(
            "params.characteristics.isEPD",
            [](KX_LD_PARAMETERS& p) { p.characteristics.isEPD = 1; }, 20, 0x04),
        bit<KX_LD_PARAMETERS>(
            "params.ldCounters.rbldCounterCleared",
            [](KX_LD_PARAMETERS& p) { p.ldCounters.rbldCounterCleared = 1; }, 24, 0x01),
        bit<KX_LD_PARAMETERS>(
            "params.ldCounters.rbldCounterOverflow",
            [](KX_LD_PARAMETERS& p) { p.ldCounters.rbldCounterOverflow = 1; }, 25, 0x01),
        bit<KX_PD_INFO>(
            "pd.state.inVD", [](KX_PD_INFO& i) { i.state.inVD = 1; }, 188, 0x02),
        bit<KX_PD_INFO>(
            "pd.state.isForeign", [](KX_PD_INFO& i) { i.state.isForeign = 1; }, 188, 0x10),
        bit<KX_PD_INFO>(
            "pd.state.intf", [](KX_PD_INFO& i) { i.state.intf = 0xF; }, 189, 0xF0),
        bit<KX_PD_INFO>(
            "pd.pathInfo.isPathBroken", [](KX_PD_INFO& i) { i.pathInfo.isPathBroken = 0xF; }, 193,
            0x0F),
        bit<KX_PD_INFO>(
            "pd.pathInfo.widePortCapable", [](KX_PD_INFO& i) { i.pathInfo.widePortCapable = 1; },
            193, 0x80),
        bit<KX_PD_INFO>(
            "pd.allowedOps.prepareForRemoval",
            [](KX_PD_INFO& i) { i.allowedOps.prepareForRemoval = 1; }, 363, 0x08),
        bit<KX_PD_INFO>(
            "pd.security.needsEKM", [](KX_PD_INFO& i) { i.security.needsEKM = 1; }, 368, 0x20),
        bit<KX_PD_INFO>(
            "pd.security.blockSIDAuthStatus",
            [](KX_PD_INFO& i) { i.security.blockSIDAuthStatus = 3; }, 369, 0xC0),
        bit<KX_PD_INFO>(
            "pd.maxWidth", [](KX_PD_INFO& i) { i.maxWidth = 0xF; }, 406, 0x0F),
        bit<KX_PD_INFO>(
            "pd.negotiatedWidth", [](KX_PD_INFO& i) { i.negotiatedWidth = 0xF; }, 406, 0xF0),
        bit<KX_PD_INFO>(
            "pd.properties.isEPD", [](KX_PD_INFO& i) { i.properties.isEPD = 1; }, 409, 0x80),
        bit<KX_PD_INFO>(
            "pd.properties.sanitizeType", [](KX_PD_INFO& i) { i.properties.sanitizeType = 0x1F; },
            410, 0x3E),
        bit<KX_PD_INFO>(
            "pd.bbmErr.bbmErrCountSupported",
            [](KX_PD_INFO& i) { i.bbmErr.bbmErrCountSupported = 1; }, 424, 0x01),
        bit<KX_PD_INFO>(
            "pd.progInfo.active.sanitize", [](KX_PD_INFO& i) { i.progInfo.active.sanitize = 1; },
            260, 0x40),
        bit<KX_PD_INFO>(
            "pd.progInfo.previous.status",
            [](KX_PD_INFO& i) { i.progInfo.previous.status.status = 7; }, 282, 0x07),
        bit<KX_LD_INFO>(
            "ld.peerHasNoAccess", [](KX_LD_INFO& i) { i.peerHasNoAccess = 1; }, 303, 0x08),
        bit<KX_LD_INFO>(
            "ld.progInfo.active.locate", [](KX_LD_INFO& i) { i.progInfo.active.locate = 1; }, 264,
            0x40),
        bit<KX_LD_INFO>(
            "ld.allowedOps.atomicityChangeable",
            [](KX_LD_INFO& i) { i.allowedOps.atomicityChangeable = 1; }, 371, 0x80),
        bit<KX_LD_INFO>(
            "ld.allowedOpsExt.clearTransportReady",
            [](KX_LD_INFO& i) { i.allowedOpsExt.clearTransportReady = 1; }, 372, 0x04),
        bit<KX_LD_INFO>(
            "ld.allowedOpsExt.disableLDSetProperty",
            [](KX_LD_INFO& i) { i.allowedOpsExt.disableLDSetProperty = 1; }, 372, 0x08),
    };
    for (const BitCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<U8> record(c.size, 0);
        c.set(record.data());
        for (unsigned b = 0; b < record.size(); ++b) {
            if (b == c.byte)
                EXPECT_EQ(record[b], c.mask);
            else if (record[b] != 0)
                ADD_FAILURE() << "stray byte " << b;
        }
    }
}

TEST(OxuRecords, OverlaidViewsShareTheirBytes) {
    KX_LD_REF ld;
    ld.targetId = 0x05;
    ld.targetIdMsb = 0x01;
    ld.seqNum = 0x1234;
    EXPECT_EQ(ld.ref, 0x12340105u);
    KX_PD_REF pd;
    pd.ref = 0x00070021;
    EXPECT_EQ(pd.deviceId, 0x21);
    EXPECT_EQ(pd.seqNum, 7);

    KX_PD_ADDRESS addr;
    std::memset(&addr, 0, sizeof(addr));
    addr.enclIndex = 3;
    addr.slotNumber = 9;
    EXPECT_EQ(addr.enclPosition, 3);
    EXPECT_EQ(addr.enclConnectorIndex, 9);

    KX_SPARE spare;
    std::memset(&spare, 0, sizeof(spare));
    spare.type = 0x05;
    EXPECT_TRUE(spare.spareType.isDedicated);
    EXPECT_FALSE(spare.spareType.isRevertible);
    EXPECT_TRUE(spare.spareType.isEnclAffinity);

    // The 4-byte allowed operations are the first word of the 8-byte form.
    KX_LD_INFO info;
    std::memset(&info, 0, sizeof(info));
    info.allowedOpsExt.scsiUnmap = 1;
    EXPECT_TRUE(info.allowedOps.scsiUnmap);
}

// A packed configuration record with the given sections; entries zeroed.
std::vector<U8> configuration(U16 arrays, bool extended, U16 lds, U16 spares) {
    KX_CONFIG_DATA head;
    std::memset(&head, 0, sizeof(head));
    head.arrayCount = arrays;
    head.arraySize = extended ? sizeof(KX_ARRAY_EXT) : sizeof(KX_ARRAY);
    head.logDrvCount = lds;
    head.logDrvSize = sizeof(KX_LD_CONFIG);
    head.sparesCount = spares;
    head.sparesSize = sizeof(KX_SPARE);
    head.size = static_cast<U32>(kxConfigDataSize(head));
    std::vector<U8> rec(std::max<size_t>(head.size, sizeof(KX_CONFIG_DATA)), 0);
    std::memcpy(rec.data(), &head, KX_CONFIG_HEADER_SIZE);
    return rec;
}

TEST(OxuRecords, SectionsOfAConfigurationFollowItsHeaderNotTheDeclaredMembers) {
    // Empty: the header alone, also when held in the declared form.
    std::vector<U8> empty(sizeof(KX_CONFIG_DATA), 0);
    EXPECT_EQ(kxConfigDataSize(*reinterpret_cast<KX_CONFIG_DATA*>(empty.data())), 32u);

    std::vector<U8> twoStandard = configuration(2, false, 1, 0);
    KX_CONFIG_DATA* cfg = reinterpret_cast<KX_CONFIG_DATA*>(twoStandard.data());
    EXPECT_EQ(kxConfigLdOffset(*cfg, 0), 608u) << "not the declared 576";
    EXPECT_EQ(reinterpret_cast<U8*>(kxConfigLd(cfg, 0)) - twoStandard.data(), 608);
    EXPECT_EQ(cfg->size, 32u + 576 + 256);

    std::vector<U8> threeExtended = configuration(3, true, 2, 2);
    cfg = reinterpret_cast<KX_CONFIG_DATA*>(threeExtended.data());
    EXPECT_EQ(kxConfigLdOffset(*cfg, 0), 1664u);
    EXPECT_EQ(kxConfigLdOffset(*cfg, 1), 1920u);
    EXPECT_EQ(kxConfigSpareOffset(*cfg, 1), 32u + 3 * 544 + 2 * 256 + 40);
    kxConfigArrayExt(cfg, 1)->arrayRef = 0x0207;
    EXPECT_EQ(threeExtended[588], 0x07);
    EXPECT_EQ(threeExtended[589], 0x02);
    kxConfigArrayExt(cfg, 2)->arrayRef = 0x0207;
    EXPECT_EQ(kxConfigFindArray(cfg, 0x0207, true), 1) << "the first match";
    EXPECT_EQ(kxConfigFindArray(cfg, 0x0208, true), -1);
    kxConfigSpare(cfg, 1)->ref.deviceId = 0x33;
    EXPECT_EQ(threeExtended[kxConfigSpareOffset(*cfg, 1)], 0x33);

    // The same bytes read in the standard layout put the array elsewhere.
    std::vector<U8> oneStandard = configuration(1, false, 0, 0);
    cfg = reinterpret_cast<KX_CONFIG_DATA*>(oneStandard.data());
    kxConfigArray(cfg, 0)->arrayRef = 0x0009;
    EXPECT_EQ(oneStandard[32 + 10], 0x09);
    EXPECT_EQ(kxConfigFindArray(cfg, 9, false), 0);

    KX_SPARE spare;
    std::memset(&spare, 0, sizeof(spare));
    spare.arrayCount = 20;
    EXPECT_EQ(kxSpareArrayRefCount(spare), 16) << "a dedicated spare names at most 16";
    spare.arrayCount = 3;
    EXPECT_EQ(kxSpareArrayRefCount(spare), 3);
}

TEST(OxuRecords, VariableListsAreAsLongAsTheirCounts) {
    EXPECT_EQ(kxPdListSize(0), 8u) << "a list without entries";
    EXPECT_EQ(kxPdListSize(300), 8u + 24 * 300);
    EXPECT_EQ(kxPdListSize(0xFFFFFFFFull), 8u + 24 * 0xFFFFFFFFull) << "no 32-bit wrap";
    EXPECT_EQ(kxPdDeviceIdListSize(3), 16u);

    std::vector<U8> pds(kxPdListSize(3), 0);
    KX_PD_LIST* list = reinterpret_cast<KX_PD_LIST*>(pds.data());
    kxPdListEntry(list, 2)->deviceId = 0x1234;
    EXPECT_EQ(pds[8 + 48], 0x34);

    std::vector<U8> ids(16, 0);
    ids[11] = 7;
    ids[12] = 9;
    const KX_LD_TARGETID_LIST* targets = reinterpret_cast<const KX_LD_TARGETID_LIST*>(ids.data());
    EXPECT_EQ(kxTargetIdAt(targets, 0), 7);
    EXPECT_EQ(kxTargetIdAt(targets, 1), 9);
    EXPECT_EQ(targets->targetIdExt[0], 9) << "the 16-bit view starts one byte later";
}

}  // namespace
