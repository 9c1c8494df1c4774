// The configuration a simulated controller holds, read back through the
// firmware requests the tool sends for it, laid out by the tool's own records.
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "libmods/RaidLib/RaidFw/Oxu/KxConfig.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxLdInfo.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxLists.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxPdInfo.h"
#include "tests/unit/sim/SimHarness.h"

namespace simtest {
namespace {

// Reads the arrays, virtual drives, spares, drives and enclosures of simulated controllers through
// the firmware requests, and checks the answers against each other as well as against fixed
// values. Small readers wrap one DCMD each and copy the reply into the tool's records; those for
// variable-length data ask for the head first and then for the full size. Most tests start one
// fixture host and walk its configuration record, while the last one edits a valid host and
// expects each edit to be refused. State that has to outlast a session is checked by closing the
// library and starting it again on the same folder.
constexpr U32 kPdGetList = 0x02010000;
constexpr U32 kPdListQuery = 0x02010100;
constexpr U32 kPdGetInfo = 0x02020000;
constexpr U32 kPdGetAllowedOps = 0x020A0000;
constexpr U32 kPdPowerStateSet = 0x020D0200;
constexpr U32 kLdGetList = 0x03010000;    // mailbox byte 0 forced
constexpr U32 kLdListQuery = 0x03010100;  // mailbox byte 2 forced
constexpr U32 kLdGetInfo = 0x03020000;
constexpr U32 kLdGetAllowedOps = 0x030B0000;
constexpr U32 kLdSscdGetLds = 0x03100200;  // mailbox byte 4 forced
constexpr U32 kCfgRead = 0x04010000;       // mailbox byte 0 forced
constexpr U32 kEnclGetList = 0x09010000;

// The default status is not a firmware answer the tests expect, so an Answer that was never filled
// in does not look like a success.
struct Answer {
    U32 status = ~0u;
    std::vector<U8> data;
};

// The buffer has the requested length whatever the firmware delivers, and bytes it does not write
// stay zero. A caller therefore cannot learn the length of a reply from data.size().
Answer read(U32 ctrl, U32 opcode, U32 length, std::vector<U8> mbox = {}) {
    Answer a;
    a.data.assign(length, 0);
    a.status = dcmd(ctrl, opcode, QJ_DIR_READ, a.data.data(), length, std::move(mbox));
    return a;
}

// Copies instead of casting, so a record may start at an odd offset and a reply shorter than T
// leaves the remaining members zero. The offset must not exceed the number of bytes: the
// subtraction is unsigned and would wrap.
template <typename T>
T as(const std::vector<U8>& bytes, size_t offset = 0) {
    T value;
    std::memset(&value, 0, sizeof(value));
    std::memcpy(&value, bytes.data() + offset, std::min(sizeof(T), bytes.size() - offset));
    return value;
}

// The device id goes into the mailbox low byte first: 252 becomes FC 00.
std::vector<U8> mboxU16(U16 v) {
    return {static_cast<U8>(v), static_cast<U8>(v >> 8)};
}

// Without a status pointer a refused request goes unnoticed, and the record then holds whatever
// arrived in the zeroed buffer.
KX_PD_INFO pdInfo(U32 ctrl, U16 deviceId, U32* status = nullptr) {
    Answer a = read(ctrl, kPdGetInfo, sizeof(KX_PD_INFO), mboxU16(deviceId));
    if (status)
        *status = a.status;
    return as<KX_PD_INFO>(a.data);
}

// The configuration record in two passes, as the tool reads it.
std::vector<U8> configRecord(U32 ctrl) {
    // The first pass asks only for the head, whose size word tells how much the second needs. That
    // word is also compared with the size worked out from the head's counts, so a wrong count
    // fails here and not in some later section.
    Answer probe = read(ctrl, kCfgRead, sizeof(KX_CONFIG_DATA), {1});
    EXPECT_EQ(probe.status, 0u);
    const U32 size = as<KX_CONFIG_DATA>(probe.data).size;
    EXPECT_EQ(size, kxConfigDataSize(as<KX_CONFIG_DATA>(probe.data)));
    Answer full = read(ctrl, kCfgRead, size, {1});
    EXPECT_EQ(full.status, 0u);
    return full.data;
}

// The pointer looks into the vector, which has to outlive it; the tests keep the record in a named
// variable for that reason.
const KX_CONFIG_DATA* cfgOf(const std::vector<U8>& rec) {
    return reinterpret_cast<const KX_CONFIG_DATA*>(rec.data());
}

std::vector<U8> pdList(U32 ctrl, U32 opcode = kPdGetList) {
    Answer probe = read(ctrl, opcode, sizeof(KX_PD_LIST));
    EXPECT_EQ(probe.status, 0u);
    // The head's count is enough to size the second request, so a list of any length is read
    // without a fixed limit.
    const U32 count = as<KX_PD_LIST>(probe.data).count;
    Answer full = read(ctrl, opcode, static_cast<U32>(kxPdListSize(count)));
    EXPECT_EQ(full.status, 0u);
    return full.data;
}

KX_LD_LIST ldList(U32 ctrl) {
    Answer a = read(ctrl, kLdGetList, sizeof(KX_LD_LIST), {1});
    EXPECT_EQ(a.status, 0u);
    return as<KX_LD_LIST>(a.data);
}

std::string field(const U8* bytes, size_t n) {
    return std::string(reinterpret_cast<const char*>(bytes), n);
}

// The size the tool works out from a logical drive's spans.
U64 sizeFromSpans(const KX_CONFIG_DATA* cfg, const KX_LD_CONFIG& ld, bool ext) {
    // Block counts in a span are per drive, so each span adds drives times blocks less its
    // redundancy: nothing at level 0, half at 1 and 0x11, one drive at 5, two drives otherwise.
    // Four drives of 100 blocks give 400, 200, 300 and 200.
    U64 total = 0;
    const U8 prl = ld.params.PRL;
    for (U8 s = 0; s < ld.params.spanDepth; ++s) {
        U64 drives = ld.params.numDrives;
        // At level 0x11 the spans may differ in width, and the drive count of the virtual drive
        // cannot describe them, so each span's count is taken from its array. The array must be
        // held: the lookup gives -1 for an unknown reference, and that is used as an index here.
        if (prl == 0x11) {
            const int a = kxConfigFindArray(cfg, ld.span[s].arrayRef, ext);
            drives = ext ? kxConfigArrayExt(cfg, a)->numDrives : kxConfigArray(cfg, a)->numDrives;
        }
        const U64 blocks = ld.span[s].numBlocks;
        total += prl == 0                  ? drives * blocks
                 : prl == 1 || prl == 0x11 ? (drives * blocks) >> 1
                 : prl == 5                ? (drives - 1) * blocks
                                           : (drives - 2) * blocks;
    }
    return total;
}

class SimConfigTest : public SimTest {
  protected:
    // An empty name leaves the scenario variable as it is. That means the built-in host in a new
    // test, but the same scenario again after an earlier start in the same test. A failed ASSERT
    // in here ends only this helper, not the test that called it.
    void start(const std::string& scenario) {
        if (!scenario.empty())
            useScenario(fixture("config/" + scenario));
        QJ_CTRL_LIST_T list;
        ASSERT_EQ(initLib(&list), 0u);
    }
};

TEST_F(SimConfigTest, DefaultHostHasARaid5ARaid1AndAHotSpareBehindOneBackplane) {
    start("");
    const std::vector<U8> list = pdList(0);
    const KX_PD_LIST* pds = reinterpret_cast<const KX_PD_LIST*>(list.data());
    ASSERT_EQ(pds->count, 14u) << "an enclosure and 13 drives";
    EXPECT_EQ(pds->size, list.size());
    std::vector<U16> ids;
    for (U32 i = 0; i < pds->count; ++i)
        ids.push_back(kxPdListEntry(pds, i)->deviceId);
    // The later checks by position rely on this order: the enclosure, with the highest id 252,
    // comes last, and device 10 is at index 2.
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    const KX_PD_ADDRESS* encl = kxPdListEntry(pds, pds->count - 1);
    EXPECT_EQ(encl->deviceId, 252);
    EXPECT_EQ(encl->scsiDevType, 0x0D);
    // An enclosure names itself as its enclosure, whereas a drive outside any enclosure has 0xFFFF
    // there.
    EXPECT_EQ(encl->enclDeviceId, 252);
    const KX_PD_ADDRESS* ssd = kxPdListEntry(pds, 2);
    EXPECT_EQ(ssd->deviceId, 10);
    EXPECT_EQ(ssd->enclDeviceId, 252);
    EXPECT_EQ(ssd->enclIndex, 0);
    EXPECT_EQ(ssd->slotNumber, 4);
    EXPECT_EQ(kxPdListEntry(pds, 3)->enclDeviceId, 0xFFFF) << "the NVMe drive sits outside";

    const std::vector<U8> rec = configRecord(0);
    const KX_CONFIG_DATA* cfg = cfgOf(rec);
    EXPECT_EQ(cfg->arrayCount, 2);
    EXPECT_EQ(cfg->arraySize, 288);
    EXPECT_EQ(cfg->logDrvCount, 2);
    EXPECT_EQ(cfg->logDrvSize, 256);
    EXPECT_EQ(cfg->sparesCount, 1);
    EXPECT_EQ(cfg->sparesSize, 40);
    // The sections follow one another without gaps: 32 bytes of head, 576 of arrays, 512 of
    // virtual drives and 40 for the spare make 1160.
    EXPECT_EQ(rec.size(), 32u + 2 * 288 + 2 * 256 + 40);
    const KX_ARRAY* r5 = kxConfigArray(cfg, 0);
    ASSERT_EQ(r5->numDrives, 4);
    // The members are compared in array order, and each position is also the slot, so drives 8, 9,
    // 12 and 13 sit in slots 0 to 3.
    const U16 members[] = {8, 9, 12, 13};
    for (U8 k = 0; k < 4; ++k) {
        EXPECT_EQ(r5->pd[k].ref.deviceId, members[k]);
        EXPECT_EQ(r5->pd[k].fwState, KX_PD_STATE_ONLINE);
        EXPECT_EQ(r5->pd[k].encl.slot, k);
    }
    const KX_LD_CONFIG* data = kxConfigLd(cfg, 0);
    EXPECT_EQ(data->params.PRL, 5);
    EXPECT_EQ(data->params.RLQ, 3);
    // The value is a power of two counted in 512-byte blocks: 2 to the 9th is 512 blocks, which is
    // 256 KiB.
    EXPECT_EQ(data->params.stripeSize, 9) << "256 KiB";
    EXPECT_EQ(data->params.numDrives, 4);
    EXPECT_EQ(data->params.spanDepth, 1);
    EXPECT_EQ(data->params.state, KX_LD_STATE_OPTIMAL);
    EXPECT_STREQ(data->properties.name, "Data");
    EXPECT_EQ(data->span[0].numBlocks, r5->size) << "one virtual drive fills its array";
    const KX_LD_CONFIG* boot = kxConfigLd(cfg, 1);
    EXPECT_EQ(boot->params.PRL, 1);
    EXPECT_EQ(boot->span[0].arrayRef, kxConfigArray(cfg, 1)->arrayRef);
    const KX_SPARE* spare = kxConfigSpare(cfg, 0);
    EXPECT_EQ(spare->ref.deviceId, 15);
    EXPECT_EQ(spare->spareType.isDedicated, 0);

    const KX_LD_LIST lds = ldList(0);
    ASSERT_EQ(lds.ldCount, 2u);
    // The list's size is the usable capacity, while the configuration holds blocks per drive; the
    // helper turns one into the other, so the two requests check each other.
    EXPECT_EQ(lds.ldList[0].size, sizeFromSpans(cfg, *data, false));
    EXPECT_EQ(lds.ldList[1].size, sizeFromSpans(cfg, *boot, false));
    EXPECT_EQ(lds.ldList[1].ref.targetId, 1);

    // The second board is bare.
    const std::vector<U8> bare = configRecord(3);
    // The bare controller has index 3, not 1. With no arrays, virtual drives or spares, its record
    // is the 32-byte head alone.
    EXPECT_EQ(bare.size(), 32u);
    EXPECT_EQ(cfgOf(bare)->arrayCount + cfgOf(bare)->logDrvCount + cfgOf(bare)->sparesCount, 0);
    // The vector is a temporary that lives until the end of the statement, so the count has to be
    // read out within it.
    EXPECT_EQ(reinterpret_cast<const KX_PD_LIST*>(pdList(3).data())->count, 2u);
    EXPECT_EQ(ldList(3).ldCount, 0u);
    EXPECT_EQ(as<KX_ENCL_LIST>(read(3, kEnclGetList, sizeof(KX_ENCL_LIST)).data).count, 0u);
}

struct PdCase {
    U16 deviceId;
    U16 fwState;
    U8 intf;
    U8 media;
    bool inVd, spare;
    const char* vendor;
};

TEST_F(SimConfigTest, DriveInformationSaysWhatTheConfigurationMakesOfEachDrive) {
    start("");
    // One drive for each role and kind: a RAID 5 member, a RAID 1 member, the hot spare and two
    // unconfigured drives, the last of them NVMe and outside the enclosure.
    const PdCase cases[] = {
        {8, KX_PD_STATE_ONLINE, 2, KX_PD_MEDIA_TYPE_ROTATIONAL, true, false, "HGSTX   "},
        {10, KX_PD_STATE_ONLINE, 3, KX_PD_MEDIA_TYPE_SSD, true, false, "ATA     "},
        {15, KX_PD_STATE_HOT_SPARE, 2, KX_PD_MEDIA_TYPE_ROTATIONAL, false, true, "HGSTX   "},
        {16, KX_PD_STATE_UNCONFIGURED_GOOD, 2, KX_PD_MEDIA_TYPE_SSD, false, false, "TOSHIBX "},
        {11, KX_PD_STATE_UNCONFIGURED_GOOD, 5, KX_PD_MEDIA_TYPE_SSD, false, false, "NVMe    "},
    };
    for (const PdCase& c : cases) {
        SCOPED_TRACE(c.deviceId);
        U32 status = 0;
        const KX_PD_INFO info = pdInfo(0, c.deviceId, &status);
        ASSERT_EQ(status, 0u);
        EXPECT_EQ(info.ref.deviceId, c.deviceId);
        EXPECT_EQ(info.fwState, c.fwState);
        EXPECT_EQ(info.interfaceType, c.intf);
        // The interface is stored twice in the record, on its own and inside the state bits, and
        // both places must agree.
        EXPECT_EQ(info.state.intf, c.intf);
        EXPECT_EQ(info.mediaType, c.media);
        EXPECT_EQ(bool(info.state.inVD), c.inVd);
        // The built-in spare is a global one: only the global bit is set.
        EXPECT_FALSE(info.state.isSpare);
        EXPECT_EQ(bool(info.state.isGlobalSpare), c.spare);
        // In SCSI inquiry data the vendor is eight characters at byte 8, padded with spaces and
        // without a terminator, which is why the expected names carry trailing blanks. The product
        // name read further down starts at byte 16.
        EXPECT_EQ(field(info.inquiryData + 8, 8), c.vendor);
        EXPECT_EQ(info.scsiDevType, 0);
        EXPECT_EQ(info.userDataBlockSize, 512);
        // Sizes shrink in this order: raw, then non-coerced, which must be strictly smaller, then
        // coerced, which may equal it.
        EXPECT_LE(info.coercedSize, info.nonCoercedSize);
        EXPECT_LT(info.nonCoercedSize, info.rawSize);
        EXPECT_EQ(info.enclDeviceId, c.intf == 5 ? 0xFFFF : 252);
        // The allowed-operations word the drive carries is the one the firmware answers.
        Answer ops = read(0, kPdGetAllowedOps, 4, mboxU16(c.deviceId));
        EXPECT_EQ(ops.status, 0u);
        EXPECT_EQ(std::memcmp(ops.data.data(), &info.allowedOps, 4), 0);
    }
    const KX_PD_INFO online = pdInfo(0, 8);
    EXPECT_EQ(online.rawSize, 15628053168u);
    // What may be done follows from the role: a member of an array can go offline but cannot
    // become a spare, an unconfigured good drive can become one, and a spare can be released.
    EXPECT_TRUE(online.allowedOps.makeOffline);
    EXPECT_FALSE(online.allowedOps.makeSpare);
    EXPECT_TRUE(pdInfo(0, 16).allowedOps.makeSpare);
    EXPECT_TRUE(pdInfo(0, 15).allowedOps.removeSpare);
    EXPECT_TRUE(pdInfo(0, 10).properties.NCQ);

    const KX_PD_INFO encl = pdInfo(0, 252);
    EXPECT_EQ(encl.scsiDevType, 0x0D);
    EXPECT_EQ(encl.enclDeviceId, 252);
    EXPECT_EQ(encl.enclPartnerDeviceId, 0xFFFF);
    EXPECT_EQ(field(encl.inquiryData + 16, 10), "VirtualSES");

    U32 status = 0;
    pdInfo(0, 99, &status);
    // An unknown device is refused with the same status by both requests that take a device id.
    EXPECT_EQ(status, 12u) << "no device 99";
    EXPECT_EQ(read(0, kPdGetAllowedOps, 4, mboxU16(99)).status, 12u);
}

// The expected parameters of one virtual drive. stripe is the power of two of the strip in
// 512-byte blocks, so 7 means 64 KiB and 11 means 1 MiB.
struct LdCase {
    U8 targetId;
    U8 prl, rlq, spanDepth, numDrives, stripe, cache, access;
};

TEST_F(SimConfigTest, RaidLevelsBecomeTheFirmwaresLevelsSpansAndSizes) {
    start("raid_levels.json");
    const std::vector<U8> rec = configRecord(0);
    const KX_CONFIG_DATA* cfg = cfgOf(rec);
    ASSERT_EQ(cfg->logDrvCount, 7);
    EXPECT_EQ(cfg->arrayCount, 8);
    // Levels 10 and 50 have no number of their own in the record: target 5 is level 1 with two
    // spans of two drives, and target 6 is level 5 with two spans of three.
    const LdCase cases[] = {
        {0, 0, 0, 1, 2, 7, 0x05, 0}, {1, 1, 0, 1, 2, 7, 0x00, 0},  {2, 5, 3, 1, 3, 9, 0x05, 0},
        {3, 5, 3, 1, 3, 7, 0x75, 0}, {4, 6, 3, 1, 4, 11, 0x05, 0}, {5, 1, 0, 2, 2, 7, 0x05, 0},
        {6, 5, 3, 2, 3, 7, 0x05, 2},
    };
    const KX_LD_LIST lds = ldList(0);
    for (const LdCase& c : cases) {
        SCOPED_TRACE(int(c.targetId));
        // The target id serves as the position in the record, which works because this fixture
        // numbers its virtual drives from 0 without holes; the next check confirms it.
        const KX_LD_CONFIG* ld = kxConfigLd(cfg, c.targetId);
        EXPECT_EQ(ld->properties.ldRef.targetId, c.targetId);
        EXPECT_EQ(ld->params.PRL, c.prl);
        EXPECT_EQ(ld->params.RLQ, c.rlq);
        EXPECT_EQ(ld->params.spanDepth, c.spanDepth);
        EXPECT_EQ(ld->params.numDrives, c.numDrives);
        EXPECT_EQ(ld->params.stripeSize, c.stripe);
        EXPECT_EQ(ld->properties.currentCachePolicy, c.cache);
        EXPECT_EQ(ld->properties.defaultCachePolicy, c.cache);
        EXPECT_EQ(ld->params.currentAccessPolicy, c.access);
        for (U8 s = 0; s < ld->params.spanDepth; ++s) {
            EXPECT_GE(kxConfigFindArray(cfg, ld->span[s].arrayRef, false), 0);
            // A span ends on a strip boundary: with stripe 7 its blocks per drive must be a
            // multiple of 128.
            EXPECT_EQ(ld->span[s].numBlocks % (1u << c.stripe), 0u) << "whole strips";
        }
        EXPECT_EQ(lds.ldList[c.targetId].size, sizeFromSpans(cfg, *ld, false));

        Answer info = read(0, kLdGetInfo, sizeof(KX_LD_INFO), {c.targetId});
        ASSERT_EQ(info.status, 0u);
        const KX_LD_INFO ldInfo = as<KX_LD_INFO>(info.data);
        // The drive's own record embeds the configuration entry, and the comparison covers all of
        // its bytes, so a policy or span that differs between the two requests is caught.
        EXPECT_EQ(std::memcmp(&ldInfo.ldConfig, ld, sizeof(KX_LD_CONFIG)), 0);
        EXPECT_EQ(ldInfo.size, lds.ldList[c.targetId].size);
    }
    // Two virtual drives share the RAID 5: the second starts where the first ends.
    const KX_LD_CONFIG* first = kxConfigLd(cfg, 2);
    const KX_LD_CONFIG* second = kxConfigLd(cfg, 3);
    EXPECT_EQ(first->span[0].startBlock, 0u);
    // The first one starts at block 0, so its length is also the first free block of the array.
    // Both numbers are per drive.
    EXPECT_EQ(second->span[0].startBlock, first->span[0].numBlocks);
    EXPECT_LE(lds.ldList[2].size, 1000000000u);
    // Rounding down to whole strips may cost less than one strip on each of the two data drives,
    // 1024 blocks in all. A size of 1000000000 becomes 499999744 blocks per drive and 999999488 in
    // total, inside these bounds.
    EXPECT_GT(lds.ldList[2].size, 1000000000u - 2 * 512);
    const KX_ARRAY* r5 = kxConfigArray(cfg, kxConfigFindArray(cfg, first->span[0].arrayRef, false));
    // The end of the second virtual drive is compared with the array's size, which is per drive as
    // well.
    EXPECT_LE(second->span[0].startBlock + second->span[0].numBlocks, r5->size);
    EXPECT_EQ(read(0, kLdGetInfo, sizeof(KX_LD_INFO), {9}).status, 12u) << "no target id 9";
}

TEST_F(SimConfigTest, Raid1eRunsOverOneSpanOrUnevenSpans) {
    start("raid1e_layouts.json");
    const std::vector<U8> rec = configRecord(0);
    const KX_CONFIG_DATA* cfg = cfgOf(rec);
    const KX_LD_CONFIG* odd = kxConfigLd(cfg, 0);
    EXPECT_EQ(odd->params.PRL, 0x11);
    EXPECT_EQ(odd->params.numDrives, 3);
    EXPECT_EQ(odd->params.spanDepth, 1);
    const KX_LD_CONFIG* uneven = kxConfigLd(cfg, 1);
    EXPECT_EQ(uneven->params.PRL, 0x11);
    // Spans of different widths have no common drive count, so the field is 0 and the widths have
    // to be read from the arrays.
    EXPECT_EQ(uneven->params.numDrives, 0) << "spans of 3 and 2 drives";
    EXPECT_EQ(uneven->params.spanDepth, 2);
    const KX_LD_LIST lds = ldList(0);
    EXPECT_EQ(lds.ldList[0].size, (3 * odd->span[0].numBlocks) >> 1);
    EXPECT_EQ(lds.ldList[1].size, sizeFromSpans(cfg, *uneven, false));
    // Each span is halved on its own. With 1000 blocks per drive in both spans this would be 1500
    // + 1000 = 2500.
    EXPECT_EQ(lds.ldList[1].size,
              ((3 * uneven->span[0].numBlocks) >> 1) + ((2 * uneven->span[1].numBlocks) >> 1));
}

TEST_F(SimConfigTest, MissingDrivesAndArraysDegradeOrTakeTheirVirtualDrivesOffline) {
    start("missing_member_and_array.json");
    const std::vector<U8> rec = configRecord(0);
    const KX_CONFIG_DATA* cfg = cfgOf(rec);
    EXPECT_EQ(cfg->arrayCount, 3) << "the RAID 50's second array is not held";
    const KX_ARRAY* r5 = kxConfigArray(cfg, 0);
    EXPECT_EQ(r5->numDrives, 3);
    // A missing member keeps its place in the array with the device id 0xFFFF. The count stays 3
    // and the drive after it stays at index 2.
    EXPECT_EQ(r5->pd[1].ref.deviceId, 0xFFFF);
    EXPECT_EQ(r5->pd[2].ref.deviceId, 2);

    const KX_LD_CONFIG* r50 = kxConfigLd(cfg, 1);
    ASSERT_EQ(r50->params.spanDepth, 2);
    EXPECT_GE(kxConfigFindArray(cfg, r50->span[0].arrayRef, false), 0);
    // The span still refers to the array that is not held, so the lookup must be expected to fail.
    // Code that walks spans has to handle the -1 before using it as an index.
    EXPECT_EQ(kxConfigFindArray(cfg, r50->span[1].arrayRef, false), -1);

    const KX_LD_LIST lds = ldList(0);
    // One member missing from a RAID 5 leaves its data readable, so the drive is degraded; a RAID
    // 50 that lacks a whole span cannot serve its data and is offline. The state is given both in
    // the list and in the configuration.
    EXPECT_EQ(lds.ldList[0].state, KX_LD_STATE_DEGRADED);
    EXPECT_EQ(lds.ldList[1].state, KX_LD_STATE_OFFLINE);
    EXPECT_EQ(lds.ldList[2].state, KX_LD_STATE_DEGRADED) << "a member rebuilding";
    EXPECT_EQ(kxConfigLd(cfg, 0)->params.state, KX_LD_STATE_DEGRADED);
    EXPECT_EQ(pdInfo(0, 7).fwState, KX_PD_STATE_REBUILD);
    EXPECT_EQ(pdInfo(0, 8).fwState, KX_PD_STATE_UNCONFIGURED_BAD);
    EXPECT_FALSE(read(0, kLdGetAllowedOps, 4, {1}).data[0] & 0x01) << "no init when offline";
}

TEST_F(SimConfigTest, ExtendedArraysMoveTheSectionsThatFollowThem) {
    start("extended_arrays.json");
    const std::vector<U8> rec = configRecord(0);
    const KX_CONFIG_DATA* cfg = cfgOf(rec);
    ASSERT_EQ(cfg->arraySize, 544);
    ASSERT_EQ(cfg->arrayCount, 3);
    // The larger arrays push the virtual drives back: 32 + 3 * 544 = 1664. An offset worked out
    // with the standard 288 bytes would land inside the arrays.
    EXPECT_EQ(kxConfigLdOffset(*cfg, 0), 1664u);
    // The second array starts at 32 + 544 = 576 and its reference number is 12 bytes further, at
    // 588. Reading the raw bytes checks the layout without going through the accessor.
    EXPECT_EQ(as<U16>(rec, 588), 1) << "the second array's reference number";
    const KX_ARRAY_EXT* second = kxConfigArrayExt(cfg, 1);
    EXPECT_EQ(second->numDrives, 2);
    EXPECT_EQ(second->pd[1].ref.deviceId, 3);
    EXPECT_EQ(second->pd[1].encl.slot, 3);
    EXPECT_EQ(second->pd[1].fwState, KX_PD_STATE_ONLINE);
    const KX_LD_CONFIG* r10 = kxConfigLd(cfg, 0);
    EXPECT_EQ(r10->params.spanDepth, 2);
    EXPECT_EQ(r10->span[1].arrayRef, 1);
    EXPECT_EQ(ldList(0).ldList[0].size, sizeFromSpans(cfg, *r10, true));
}

TEST_F(SimConfigTest, SparesAreGlobalOrServeTheArraysOfTheirDiskGroups) {
    start("spares.json");
    const std::vector<U8> rec = configRecord(0);
    const KX_CONFIG_DATA* cfg = cfgOf(rec);
    ASSERT_EQ(cfg->sparesCount, 3);
    const KX_SPARE* global = kxConfigSpare(cfg, 0);
    EXPECT_EQ(global->ref.deviceId, 7);
    EXPECT_EQ(global->type, 0);
    EXPECT_EQ(global->arrayCount, 0);
    const KX_SPARE* one = kxConfigSpare(cfg, 1);
    EXPECT_EQ(one->ref.deviceId, 8);
    // Bit 0 marks a dedicated spare and bit 1 a revertible one; the 0x05 below combines bit 0 with
    // bit 2 for enclosure affinity. A global spare has neither a type bit nor an array.
    EXPECT_EQ(one->type, 0x03) << "dedicated, revertible";
    // The count is asserted before the references are read, because entries past it say nothing
    // about the spare.
    ASSERT_EQ(one->arrayCount, 2);
    EXPECT_EQ(one->arrayRef[0], 0);
    EXPECT_EQ(one->arrayRef[1], 1);
    const KX_SPARE* both = kxConfigSpare(cfg, 2);
    EXPECT_EQ(both->type, 0x05) << "dedicated, enclosure affinity";
    EXPECT_EQ(both->arrayCount, 3);
    EXPECT_EQ(both->arrayRef[2], 2);

    EXPECT_TRUE(pdInfo(0, 7).state.isGlobalSpare);
    const KX_PD_INFO dedicated = pdInfo(0, 8);
    // The two spare bits exclude each other: a dedicated spare sets isSpare alone, a global one
    // isGlobalSpare, though both report the hot-spare state.
    EXPECT_TRUE(dedicated.state.isSpare);
    EXPECT_FALSE(dedicated.state.isGlobalSpare);
    EXPECT_EQ(dedicated.fwState, KX_PD_STATE_HOT_SPARE);
}

TEST_F(SimConfigTest, DualPathEnclosuresNameEachOtherAndTheirSasDrivesHaveTwoPaths) {
    start("dual_path_enclosures.json");
    EXPECT_EQ(pdInfo(0, 252).enclPartnerDeviceId, 253);
    EXPECT_EQ(pdInfo(0, 253).enclPartnerDeviceId, 252);
    const KX_PD_INFO sas = pdInfo(0, 0);
    EXPECT_EQ(sas.pathInfo.count, 2);
    EXPECT_NE(sas.pathInfo.sasAddr[0], 0u);
    // The second path has the address one above the first and the other connector. The SATA drive
    // below has a single path, and its second address stays zero.
    EXPECT_EQ(sas.pathInfo.sasAddr[1], sas.pathInfo.sasAddr[0] + 1);
    EXPECT_EQ(sas.pathInfo.connectorIndex[0], 0);
    EXPECT_EQ(sas.pathInfo.connectorIndex[1], 1);
    const KX_PD_INFO sataDrive = pdInfo(0, 4);
    EXPECT_EQ(sataDrive.pathInfo.count, 1);
    EXPECT_EQ(sataDrive.pathInfo.sasAddr[1], 0u);

    const KX_ENCL_LIST list = as<KX_ENCL_LIST>(read(0, kEnclGetList, sizeof(KX_ENCL_LIST)).data);
    ASSERT_EQ(list.count, 2u);
    EXPECT_EQ(list.encl[0].pdCount, 5) << "the drives are seen through both";
    EXPECT_EQ(list.encl[1].pdCount, 5);
    EXPECT_EQ(list.encl[1].enclConnectorIndex, 1);
    // Drives seen through both enclosures are still listed once: five drives and two enclosures
    // make 7.
    EXPECT_EQ(reinterpret_cast<const KX_PD_LIST*>(pdList(0).data())->count, 7u);
}

TEST_F(SimConfigTest, MoreThan32EnclosuresFillTheStandardListAndAllOfTheExtendedOne) {
    start("forty_enclosures.json");
    const KX_ENCL_LIST list = as<KX_ENCL_LIST>(read(0, kEnclGetList, sizeof(KX_ENCL_LIST)).data);
    // The standard list stops at 32 entries and counts only those, so the count alone does not
    // reveal that there are more. The last entry is enclosure 131, index 31 counted from 100.
    EXPECT_EQ(list.count, 32u);
    EXPECT_EQ(list.encl[31].deviceId, 131);
    EXPECT_EQ(list.encl[31].pdCount, 1);
    EXPECT_EQ(list.encl[31].pdId[0], 31);

    // A 1 in the first mailbox byte asks for the extended list. This first read is only for the
    // head, which gives the full count of 40 and the size for the second read.
    Answer head = read(0, kEnclGetList, sizeof(KX_ENCL_LIST_EXT), {1});
    ASSERT_EQ(head.status, 0u);
    const KX_ENCL_LIST_EXT first = as<KX_ENCL_LIST_EXT>(head.data);
    EXPECT_EQ(first.count, 40u);
    // totalSize leaves out 8 bytes of the list, so they are added to the transfer; the check after
    // the loop confirms that the entries end exactly there.
    Answer full = read(0, kEnclGetList, first.totalSize + 8, {1});
    ASSERT_EQ(full.status, 0u);
    size_t at = offsetof(KX_ENCL_LIST_EXT, encl);
    for (U32 i = 0; i < first.count; ++i) {
        // Checked before the copy because the offset comes from the reply itself: a wrong entry
        // size could otherwise lead past the buffer, where the unsigned length would wrap.
        ASSERT_LE(at + sizeof(KX_ENCL_INFO_EXT), full.data.size());
        const KX_ENCL_INFO_EXT e = as<KX_ENCL_INFO_EXT>(full.data, at);
        EXPECT_EQ(e.deviceId, 100 + i);
        EXPECT_EQ(e.pdCount, 1);
        EXPECT_EQ(e.pdIdList[0], i);
        EXPECT_EQ(e.enclConnectorIndex, i % 2);
        // Entries vary in length, so the next one is found by the size this one states and not by
        // sizeof.
        at += e.sizeOfThisEnclInfo;
    }
    EXPECT_EQ(at, full.data.size()) << "the entries fill the list";
    EXPECT_EQ(read(0, kEnclGetList, 24, {2}).status, 2u)
        << "a controller that cannot switch drive power off has no device-power list";
    EXPECT_EQ(read(0, kEnclGetList, 40, {7}).status, 3u);
}

TEST_F(SimConfigTest, TargetIdListsNameConfiguredAndHeldIds) {
    start("stopped_drives_held_target_ids.json");
    // Byte 0 of the mailbox is the query type, and byte 2 holds the value the request always
    // carries.
    Answer all = read(0, kLdListQuery, 16, {KX_LD_QUERY_TYPE_ALL, 0, 1});
    ASSERT_EQ(all.status, 0u);
    const KX_LD_TARGETID_LIST* ids = reinterpret_cast<const KX_LD_TARGETID_LIST*>(all.data.data());
    ASSERT_EQ(ids->count, 2u);
    EXPECT_EQ(kxTargetIdAt(ids, 0), 0);
    EXPECT_EQ(kxTargetIdAt(ids, 1), 1);

    Answer probe = read(0, kLdListQuery, 16, {KX_LD_QUERY_TYPE_USED_TGT_IDS, 0, 1});
    ASSERT_EQ(probe.status, 0u);
    const KX_LD_TARGETID_LIST head = as<KX_LD_TARGETID_LIST>(probe.data);
    EXPECT_EQ(head.count, 4u);
    EXPECT_EQ(head.size, 16u);
    // The second read gives 16 bytes for each counted id, 64 here, which is more than the 16 the
    // head asks for.
    Answer used = read(0, kLdListQuery, head.count * 16, {KX_LD_QUERY_TYPE_USED_TGT_IDS, 0, 1});
    const KX_LD_TARGETID_LIST* usedIds =
        reinterpret_cast<const KX_LD_TARGETID_LIST*>(used.data.data());
    std::vector<U8> got;
    for (U32 i = 0; i < usedIds->count; ++i)
        got.push_back(kxTargetIdAt(usedIds, i));
    // Ids 0 and 1 belong to virtual drives, as the first query shows; 2 and 5 are held without one
    // and appear only in the query for used ids.
    EXPECT_EQ(got, (std::vector<U8>{0, 1, 2, 5}));
    EXPECT_EQ(read(0, kLdListQuery, 16, {1, 0, 1}).status, 3u) << "no query type 1";

    Answer sscd = read(0, kLdSscdGetLds, 16, {255, 0, 0, 0, 1});
    ASSERT_EQ(sscd.status, 0u);
    EXPECT_EQ(as<KX_LD_TARGETID_LIST>(sscd.data).count, 0u);
}

TEST_F(SimConfigTest, VirtualDriveAllowedOperationsComeInFourOrEightBytes) {
    start("stopped_drives_held_target_ids.json");
    Answer four = read(0, kLdGetAllowedOps, 4, {0});
    Answer eight = read(0, kLdGetAllowedOps, 8, {0});
    ASSERT_EQ(four.status, 0u);
    ASSERT_EQ(eight.status, 0u);
    EXPECT_TRUE(as<KX_LD_ALLOWED_OPS>(four.data).deleteLD);
    EXPECT_TRUE(as<KX_LD_ALLOWED_OPS>(four.data).startCC) << "a RAID 1 can be checked";
    EXPECT_TRUE(as<KX_LD_ALLOWED_OPS_EXT>(eight.data).setTransportReady);
    // The longer form extends the shorter one, so their first four bytes must be identical. Any
    // length between the two, such as 5, is refused and not rounded.
    EXPECT_EQ(std::memcmp(four.data.data(), eight.data.data(), 4), 0);
    EXPECT_EQ(read(0, kLdGetAllowedOps, 5, {0}).status, 3u);
    EXPECT_EQ(read(0, kLdGetAllowedOps, 4, {7}).status, 12u);
}

// Lays the list out by hand: the size word at byte 0, the count at 4 and the 16-bit ids from byte
// 10, with bytes 8 and 9 left zero. A size other than 0 replaces the true one, which lets a test
// send a list that claims more than it holds.
std::vector<U8> deviceIdList(const std::vector<U16>& ids, U32 size = 0) {
    std::vector<U8> list(kxPdDeviceIdListSize(ids.size()), 0);
    const U32 bytes = size ? size : static_cast<U32>(list.size());
    const U32 count = static_cast<U32>(ids.size());
    std::memcpy(list.data(), &bytes, 4);
    std::memcpy(list.data() + 4, &count, 4);
    std::memcpy(list.data() + 10, ids.data(), 2 * ids.size());
    return list;
}

TEST_F(SimConfigTest, PowerStateRequestsWakeDrivesAndTheStateRemembersIt) {
    start("stopped_drives_held_target_ids.json");
    EXPECT_EQ(pdInfo(0, 0).powerState, KX_PD_POWER_STATE_STOP);
    std::vector<U8> list = deviceIdList({0, 1, 3, 2});
    ASSERT_EQ(dcmd(0, kPdPowerStateSet, QJ_DIR_BOTH, list.data(), U32(list.size()), {0}), 0u);
    // The request and the answer share the buffer: the count goes out as 4 and comes back as the
    // number of drives that changed state.
    EXPECT_EQ(as<U32>(list, 4), 3u) << "drive 2 was awake already";
    for (U16 id : {0, 1, 2, 3})
        EXPECT_EQ(pdInfo(0, id).powerState, KX_PD_POWER_STATE_ACTIVE) << id;
    exitLib();

    // The scenario variable and the folder are still those of the first session, so this reopens
    // the same host. Drive 3 is stopped in the scenario, and finding it active shows that the
    // state folder wins over the file.
    start("");
    EXPECT_EQ(pdInfo(0, 3).powerState, KX_PD_POWER_STATE_ACTIVE);
    list = deviceIdList({0});
    ASSERT_EQ(dcmd(0, kPdPowerStateSet, QJ_DIR_BOTH, list.data(), U32(list.size()), {0}), 0u);
    // Drive 0 is awake already, so the request succeeds but reports no change.
    EXPECT_EQ(as<U32>(list, 4), 0u);
    // The list claims 64 bytes while the transfer covers only the real ones.
    list = deviceIdList({0, 1}, 64);
    EXPECT_EQ(dcmd(0, kPdPowerStateSet, QJ_DIR_BOTH, list.data(), U32(list.size()), {0}), 3u)
        << "a list longer than the transfer";
    list = deviceIdList({0});
    EXPECT_EQ(dcmd(0, kPdPowerStateSet, QJ_DIR_BOTH, list.data(), U32(list.size()), {9}), 3u);
}

TEST_F(SimConfigTest, ShortDataFaultsCutTheConfigurationRecord) {
    // The fault has to be in the state folder before the library starts.
    writeState("faults.json", R"([{ "opcode": "0x04010000", "shortData": 100 }])");
    start("raid_levels.json");
    std::vector<U8> buf(4096, 0xEE);
    ASSERT_EQ(dcmd(0, kCfgRead, QJ_DIR_READ, buf.data(), 4000, {1}), 0u);
    EXPECT_EQ(as<U16>(buf, 4), 8) << "the array count arrived";
    // The buffer is larger than both the cut and the transfer: of its 4096 bytes only the first
    // 100 may change, and the other 3996 must keep the 0xEE fill. The request still reports
    // success, so a caller notices the cut only by the data.
    EXPECT_EQ(std::count(buf.begin() + 100, buf.end(), 0xEE), long(buf.size() - 100));
}

// One edit to a valid controller and a part of the message it must cause. The edit receives the
// controller object itself, not the host around it.
struct Broken {
    const char* what;
    std::function<void(Json&)> change;
    const char* message;
};

TEST_F(SimConfigTest, ConfigurationsAControllerCouldNotHoldAreRefused) {
    const Json base = Json::parse(testsupport::readFile(fixture("config/raid_levels.json")));
    // Each edit starts from the same loadable host, so the refusal comes from that change.
    // Matching the message as well as the status matters because every refusal has the same
    // status, and an edit could be turned down for another reason.
    const std::vector<Broken> cases = {
        {"a drive in two disk groups", [](Json& c) { c["diskGroups"][1]["spans"][0][1] = 0; },
         "is in a disk group already"},
        {"a member that is no drive", [](Json& c) { c["diskGroups"][0]["spans"][0][1] = 250; },
         "no drive 250"},
        {"RAID 5 of two drives",
         [](Json& c) { c["diskGroups"][2]["spans"] = Json::parse("[[4, 5]]"); },
         "too few or too many drives per span"},
        {"uneven RAID 50", [](Json& c) { c["diskGroups"][5]["spans"][1].erase(2); },
         "hold as many drives each"},
        {"RAID 7", [](Json& c) { c["diskGroups"][0]["raid"] = 7; }, "not 0, 1, 5, 6"},
        {"a misspelt disk group member", [](Json& c) { c["diskGroups"][0]["level"] = 0; },
         "diskGroups[0].level: unknown member"},
        {"more virtual drives than the controller holds",
         [](Json& c) { c["limits"]["maxLDs"] = 6; }, "more virtual drives than limits.maxLDs"},
        {"a virtual drive larger than its disk group",
         [](Json& c) { c["virtualDrives"][0]["blocks"] = 100000000000000ull; },
         "more than its disk group has left"},
        {"a virtual drive starting inside the one before it",
         [](Json& c) { c["virtualDrives"][3]["startBlock"] = 1000; },
         "virtualDrives[3].startBlock: before the end of the drive before it"},
        {"a virtual drive starting past its disk group",
         [](Json& c) { c["virtualDrives"][0]["startBlock"] = 100000000000000ull; },
         "past its disk group's end"},
        {"an unknown SSD-cache kind", [](Json& c) { c["virtualDrives"][0]["ssdCache"] = "big"; },
         "not one of none, simple, elastic"},
        {"no disk group behind a virtual drive",
         [](Json& c) { c["virtualDrives"][0]["diskGroup"] = 9; }, "no disk group 9"},
        {"a strip that is no power of two", [](Json& c) { c["virtualDrives"][0]["strip"] = 48; },
         "not a power of two"},
        {"an unknown write policy", [](Json& c) { c["virtualDrives"][0]["writePolicy"] = "fast"; },
         "not one of wb, wt, awb"},
        {"a spare inside a disk group",
         [](Json& c) { c["spares"] = Json::parse(R"([{"drive": 0}])"); }, "is in a disk group"},
        {"a spare dedicated to no disk group",
         [](Json& c) {
             // A free drive is added first. Without it the spare would be refused for naming a
             // drive that does not exist or is already in use, and the missing disk group would
             // never be reached.
             c["drives"].push_back(Json::parse(R"({"deviceId": 21, "blocks": 1000000000})"));
             c["spares"] = Json::parse(R"([{"drive": 21, "dedicatedTo": [9]}])");
         },
         "names no disk group"},
        {"a member state an array does not know",
         [](Json& c) { c["drives"][0]["state"] = "hotSpare"; }, "not one of online"},
        {"two drives in one slot", [](Json& c) { c["drives"][1]["slot"] = 0; },
         "holds another drive"},
        {"a drive in an enclosure that is not there",
         [](Json& c) { c["drives"][0]["enclosure"] = 999; }, "no enclosure of this controller"},
        {"an enclosure that is its own partner",
         [](Json& c) { c["enclosures"][0]["partnerDeviceId"] = 250; }, "names no other enclosure"},
        {"an enclosure without a device id", [](Json& c) { c["enclosures"][0].erase("deviceId"); },
         "enclosures[0].deviceId: missing"},
        {"a drive past the enclosure's slots", [](Json& c) { c["enclosures"][0]["slots"] = 8; },
         "is not a slot of its enclosure"},
    };
    for (const Broken& b : cases) {
        SCOPED_TRACE(b.what);
        // The edit works on a copy, so the next case starts from the unchanged host again.
        Json host = base;
        b.change(host["controllers"][0]);
        // The file is overwritten under one name for each case, and initLib has to read it anew
        // every time.
        writeState("broken.json", host.dump());
        useScenario(dir_ + "/broken.json");
        testing::internal::CaptureStderr();
        QJ_CTRL_LIST_T list;
        EXPECT_EQ(initLib(&list), 0x8019u);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(b.message), std::string::npos) << err;
    }
}

}  // namespace
}  // namespace simtest
