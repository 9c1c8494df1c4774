// The integrated-RAID volume helpers judged by the records they send, and
// the volume row, detailed report and volume table built from scripted
// volume and drive records.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "FakeHbaLibrary.h"
#include "JsonFlat.h"
#include "cli/CpMgmt/CmdPro/drive/ITPdRow.h"
#include "cli/CpMgmt/CmdPro/shared/ITCmnDef.h"
#include "cli/CpMgmt/CmdPro/vd/ITLdRow.h"
#include "cli/CpMgmt/CmdPro/vd/ITUtilsVolumes.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxConfig.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxLdInfo.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxLists.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxPdInfo.h"

namespace {

using hbaclitest::flat;

// --- The records the helpers send ----------------------------------------------------------

struct RecordCase {
    // Becomes the test's name suffix through the generator at the instantiation, so it must be
    // unique in kRecords and hold only characters googletest accepts in a name: letters, digits
    // and, at a pinch, underscores, but no spaces.
    const char* name;
    // Runs one helper with its arguments bound. It must lead to exactly one library request, since
    // the test body looks at the first call and requires that there is no second.
    std::function<void()> call;
    U8 cmdType, cmd;
    // Bytes 8-23 (reference and parameters) as sent; every other byte but
    // ctrlId, dataSize and pData must be zero.
    std::vector<U8> refAndParams;
    // Written out as a literal in kRecords instead of a sizeof, so a change in a structure's
    // layout fails the test and does not move the expectation along with it.
    U32 dataSize;
    bool hasData;
};

// Holds no state: each instance scripts the library itself, so the cases do not depend on the
// order they run in.
class VolumeRecord : public ::testing::TestWithParam<RecordCase> {};

// The keys are offsets in the whole command record, not in the returned vector, and must lie in 8
// to 23 because `at - 8` is used as the index unchecked. For example {{10, 5}} sets element 2 of
// the sixteen bytes to 5 and leaves the rest zero.
std::vector<U8> bytes16(std::map<int, U8> set) {
    std::vector<U8> b(16, 0);
    for (const auto& [at, v] : set)
        b[at - 8] = v;
    return b;
}

// Targets for the helpers that read data. The scripted library in this test returns without
// writing, so these four serve as addresses whose contents do not matter, and sharing them between
// the cases carries nothing over.
KX_CONFIG_DATA gConfig;
KX_LD_INFO gLd;
QJ_PD_IN_LD_T gPds;
QJ_DRIVE_DISTRIBUTION_T gMap;

TEST_P(VolumeRecord, CarriesOnlyItsOwnFields) {
    const RecordCase& c = GetParam();
    // Success without touching the data buffer: the subject here is the request, not what a helper
    // makes of an answer.
    fakehba::reset([](int, QJ_LIB_CMD_PARAM_T*) -> U32 { return 0; });
    c.call();
    // An ASSERT, because the next line indexes the first call and must not run on an empty log.
    ASSERT_EQ(fakehba::calls().size(), 1u);
    const fakehba::Call& call = fakehba::calls()[0];
    EXPECT_EQ(call.library, 16);
    const QJ_LIB_CMD_PARAM_T& p = call.param;
    EXPECT_EQ(p.cmdType, c.cmdType);
    EXPECT_EQ(p.cmd, c.cmd);
    EXPECT_EQ(p.AppsSupportEXTConfig, 0);
    EXPECT_EQ(p.reserved0, 0);
    EXPECT_EQ(p.ctrlId, 7u);
    const U8* raw = reinterpret_cast<const U8*>(&p);
    // Compares the raw bytes 8 to 23 instead of named fields, so a value put into the wrong union
    // member, or a stray byte beside the right one, shows up. The end pointer raw + 24 is
    // exclusive.
    EXPECT_EQ(std::vector<U8>(raw + 8, raw + 24), c.refAndParams);
    EXPECT_EQ(p.reserved1, 0u);
    EXPECT_EQ(p.dataSize, c.dataSize);
    // The address itself cannot be predicted for helpers that allocate, so just its presence is
    // compared. The comparison also hands the macro a plain bool and not a reference into the
    // packed record.
    EXPECT_EQ(p.pData != nullptr, c.hasData);
}

// Multi-byte values are expected with the low byte first. Deleting volume 3 with sequence number
// 0xA1B2 gives 0xB2 at offset 8, 0xA1 at 9 and the volume at 10; for a spare, the drive id 0x0123
// takes offsets 8 and 9 and its sequence number 0xBEEF takes 10 and 11. A new helper needs a row
// here with its command, its bytes and its data size.
const RecordCase kRecords[] = {
    {"readConfig", [] { getConfigDataInfo(16, 7, &gConfig, 872); }, QJ_CONFIG_CMD_TYPE,
     QJ_READ_CONFIG, bytes16({}), 872, true},
    {"ldInfo", [] { getLdInfo(16, 7, 5, &gLd); }, QJ_LD_CMD_TYPE, QJ_GET_LD_INFO,
     bytes16({{10, 5}}), 384, true},
    {"pdsInLd", [] { getPDsInLd(16, 7, 0xFE, &gPds); }, QJ_LD_CMD_TYPE, QJ_GET_PD_IN_LD,
     bytes16({{10, 0xFE}}), 516, true},
    {"deleteLd", [] { deleteLD(16, 7, 3, 0xA1B2); }, QJ_LD_CMD_TYPE, QJ_DELETE_LD,
     bytes16({{8, 0xB2}, {9, 0xA1}, {10, 3}}), 0, false},
    {"startCc", [] { startCCOnVD(16, 7, 1, 2); }, QJ_LD_CMD_TYPE, QJ_START_CHECK_CONSISTENCY,
     bytes16({{8, 2}, {10, 1}}), 0, false},
    {"stopCc", [] { stopCCOnVD(16, 7, 1, 2); }, QJ_LD_CMD_TYPE, QJ_CANCEL_CHECK_CONSISTENCY,
     bytes16({{8, 2}, {10, 1}}), 0, false},
    {"clearConfig", [] { clearConfiguration(16, 7); }, QJ_CONFIG_CMD_TYPE, QJ_CLEAR_CONFIG,
     bytes16({}), 0, false},
    {"makeSpare", [] { makeHotspare(16, 7, 0x0123, 0xBEEF); }, QJ_PD_CMD_TYPE,
     QJ_MAKE_GLOBAL_HOTSPARE, bytes16({{8, 0x23}, {9, 0x01}, {10, 0xEF}, {11, 0xBE}}), 0, false},
    {"removeSpare", [] { removeHotspare(16, 7, 0x0123, 9); }, QJ_PD_CMD_TYPE, QJ_REMOVE_HOTSPARE,
     bytes16({{8, 0x23}, {9, 0x01}, {10, 9}}), 0, false},
    // The whole map's size, whether one volume or all are asked for.
    {"distributionAll", [] { getLdDistributionList(16, 7, &gMap, false, 4); }, QJ_CTRL_CMD_TYPE,
     QJ_LD_DISTRIBUTION, bytes16({}), 10804, true},
    {"distributionOne", [] { getLdDistributionList(16, 7, &gMap, true, 4); }, QJ_CTRL_CMD_TYPE,
     QJ_LD_DISTRIBUTION, bytes16({{16, 1}, {17, 4}}), 10804, true},
    {"partitionOneByte",
     [] {
         QJ_PARTITION_INFO_T* info = nullptr;
         // Volume 254 still goes out in the one-byte form: the volume fills byte 16 and byte 17
         // keeps the low half of 0x0102, which is 0x02.
         getLdPartitionInfo(16, 7, &info, 254, 0x0102);
         // The helper allocates the buffer and hands it over, so the case has to release it; free
         // also accepts the null it started with.
         std::free(info);
     },
     QJ_SYSTEM_CMD_TYPE, QJ_GET_PARTITION_INFO, bytes16({{16, 254}, {17, 0x02}}), 14344, true},
    {"partitionWide",
     [] {
         QJ_PARTITION_INFO_T* info = nullptr;
         // A volume number above one byte selects the extended command, which carries two bytes
         // for each value: 0x10FF becomes FF 10 at offsets 16 and 17, and 0x0102 becomes 02 01 at
         // 18 and 19. Here the second value keeps its high half.
         getLdPartitionInfo(16, 7, &info, 0x10FF, 0x0102);
         std::free(info);
     },
     QJ_SYSTEM_CMD_TYPE, QJ_GET_PARTITION_INFO_EXT,
     bytes16({{16, 0xFF}, {17, 0x10}, {18, 0x02}, {19, 0x01}}), 14344, true},
};
// ValuesIn copies the table's rows, and the lambda turns a row's name into the suffix, so a
// failure is reported as the helper's case and not as a bare index.
INSTANTIATE_TEST_SUITE_P(Helpers, VolumeRecord, ::testing::ValuesIn(kRecords),
                         [](const auto& info) { return std::string(info.param.name); });

// The helper must neither free the buffer nor null the pointer when the library reports a failure;
// a caller that frees after any return relies on that.
TEST(IrVolumeHelpers, PartitionBufferBelongsToTheCallerAlsoOnFailure) {
    fakehba::reset([](int, QJ_LIB_CMD_PARAM_T* p) -> U32 {
        static_cast<U8*>(p->pData)[0] = 1;  // the library wrote a GPT style
        return 0x8023;
    });
    QJ_PARTITION_INFO_T* info = nullptr;
    EXPECT_EQ(getLdPartitionInfo(16, 0, &info, 3, 0), 0x8023u);
    // Stops here on a null pointer, since the checks below read through it.
    ASSERT_NE(info, nullptr);
    void* const sent = fakehba::calls()[0].param.pData;  // read by value: the record is packed
    // The caller gets the very buffer the library wrote into, not a copy, which is why the byte
    // written before the failing status is visible through it.
    EXPECT_EQ(static_cast<void*>(info), sent);
    EXPECT_EQ(info->partitionStyle, 1u);
    std::free(info);
}

// --- Records the volume reports read -------------------------------------------------------

struct Drive {
    U16 deviceId;
    U16 blockSize;
};

// An adapter with volumes and drives; answers the volume list, the volume
// records, their drive lists and the drive records.
struct Adapter {
    // Feeds both the volume list and the single-volume records, which are matched by target id.
    // Left empty, the list is answered with a count of zero.
    std::vector<KX_LD_INFO> volumes;
    // Drive ids by target id. A volume missing from the map is answered with 0x8019, while one
    // mapped to an empty vector is answered with success and a count of zero; the tests need both.
    std::map<U8, std::vector<U16>> members;
    // Block size by drive id, and at the same time the set of readable drives: an id missing here
    // is answered with 0x820C. A value of 0 is allowed and stands for a readable drive that states
    // no block size.
    std::map<U16, U16> blockSizes;
    // Status by target id that replaces the volume record. It is consulted before `volumes`, so a
    // volume can appear in the list and still fail when it is read.
    std::map<U8, U32> ldInfoFailure;
    // Returned after the list has been filled in, so a failing status comes with whatever entries
    // `volumes` holds.
    U32 listStatus = 0;

    // The handler keeps a pointer to this object, so the Adapter has to outlive the requests, and
    // changes to its fields show in later answers. Calling it again also empties the call log.
    void install() {
        fakehba::reset([this](int, QJ_LIB_CMD_PARAM_T* p) -> U32 { return answer(p); });
        // Drive records are remembered between requests. Without this, a drive id that an earlier
        // test or loop pass has read would be answered from memory, with the old block size and
        // without a request.
        clearPdInfoList();
    }

    U32 answer(QJ_LIB_CMD_PARAM_T* p) {
        if (p->cmdType == QJ_CTRL_CMD_TYPE && p->cmd == QJ_GET_LD_LIST) {
            auto* list = static_cast<KX_LD_LIST*>(p->pData);
            list->ldCount = static_cast<U32>(volumes.size());
            for (size_t i = 0; i < volumes.size(); ++i)
                list->ldList[i].ref.targetId = volumes[i].ldConfig.properties.ldRef.targetId;
            return listStatus;
        }
        if (p->cmdType == QJ_LD_CMD_TYPE && p->cmd == QJ_GET_LD_INFO) {
            // Must come before the search below, or a volume that is both listed and marked as
            // failing would be read successfully.
            if (ldInfoFailure.count(p->ldRef.targetId))
                return ldInfoFailure[p->ldRef.targetId];
            for (const KX_LD_INFO& ld : volumes)
                if (ld.ldConfig.properties.ldRef.targetId == p->ldRef.targetId) {
                    std::memcpy(p->pData, &ld, sizeof(ld));
                    return 0;
                }
            // An id the adapter does not hold gets the same status as a volume without a drive
            // list.
            return 0x8019;
        }
        if (p->cmdType == QJ_LD_CMD_TYPE && p->cmd == QJ_GET_PD_IN_LD) {
            auto it = members.find(p->ldRef.targetId);
            if (it == members.end())
                return 0x8019;
            auto* list = static_cast<QJ_PD_IN_LD_T*>(p->pData);
            list->count = static_cast<U32>(it->second.size());
            for (size_t i = 0; i < it->second.size(); ++i)
                list->deviceId[i] = it->second[i];
            return 0;
        }
        if (p->cmdType == QJ_PD_CMD_TYPE && p->cmd == QJ_GET_PD_INFO) {
            auto it = blockSizes.find(p->pdRef.deviceId);
            if (it == blockSizes.end())
                return 0x820C;
            auto* pd = static_cast<KX_PD_INFO*>(p->pData);
            pd->ref.deviceId = p->pdRef.deviceId;
            pd->enclDeviceId = 2;
            // Takes the low byte of the id, so drive 20 sits in slot 20 and rows of different
            // drives can be told apart.
            pd->slotNumber = static_cast<U8>(p->pdRef.deviceId);
            pd->fwState = 24;
            pd->state.intf = 2;
            pd->coercedSize = 2097152;
            pd->userDataBlockSize = it->second;
            return 0;
        }
        // Other commands succeed with their buffer left as the caller passed it.
        return 0;
    }
};

// Builds a volume that prints as optimal, consistent and readable and writable. The expected rows
// rely on the fields left at zero: cache policy 0, for instance, prints as NRWTD and access policy
// 0 as RW. Tests change single fields on top of this.
KX_LD_INFO volume(U8 targetId, U8 prl, U8 drives, U64 blocks) {
    KX_LD_INFO ld;
    std::memset(&ld, 0, sizeof(ld));
    ld.ldConfig.properties.ldRef.targetId = targetId;
    std::strcpy(ld.ldConfig.properties.name, "data");
    ld.ldConfig.params.PRL = prl;
    ld.ldConfig.params.numDrives = drives;
    ld.ldConfig.params.spanDepth = 1;
    // The detailed report prints 7 as '64 KB', which is 512 bytes shifted left by seven.
    ld.ldConfig.params.stripeSize = 7;
    ld.ldConfig.params.state = KX_LD_STATE_OPTIMAL;
    ld.ldConfig.params.isConsistent = 1;
    // A count of blocks, not bytes; the size shown depends on the block size of the member drives.
    ld.size = blocks;
    return ld;
}

TEST(IrVolumeHelpers, BlockSizeOfTheFirstMemberDrive) {
    Adapter a;
    // Volume 0 is the telling one: its first drive states no block size and its second states
    // 4096. The expected 512 shows that the helper settles on its default for the first drive and
    // does not go on to the second.
    a.members = {{0, {20, 21}}, {1, {30}}, {2, {40}}, {3, {}}};
    a.blockSizes = {{20, 0}, {21, 4096}, {30, 4096}};  // 40 cannot be read
    a.install();
    EXPECT_EQ(GetUserDataBlockSizeOfPdInLD(16, 0, 0), 512);
    EXPECT_EQ(GetUserDataBlockSizeOfPdInLD(16, 0, 1), 4096);
    EXPECT_EQ(GetUserDataBlockSizeOfPdInLD(16, 0, 2), 512);
    EXPECT_EQ(GetUserDataBlockSizeOfPdInLD(16, 0, 9), 0);  // no drive list
    // An empty list names no drive: nothing is asked.
    const size_t before = fakehba::calls().size();
    EXPECT_EQ(GetUserDataBlockSizeOfPdInLD(16, 0, 3), 512);
    // The one request more is the drive list itself; no drive record read follows it.
    EXPECT_EQ(fakehba::calls().size(), before + 1);
    // A record read earlier in the run answers without a request.
    EXPECT_EQ(GetUserDataBlockSizeOfPdInLD(16, 0, 1), 4096);
    // A fresh drive record read would come after the list read and so be the last call in the log.
    EXPECT_EQ(fakehba::calls().back().param.cmd, QJ_GET_PD_IN_LD);
}

TEST(IrVolumeReport, RaidLevelText) {
    struct Case {
        U8 prl, depth, drives;
        const char* text;
    };
    // PRL 17 with one span is split by the drive count: 4 drives give RAID10, 3 give RAID1E. With
    // two spans PRL 0 becomes RAID00 and PRL 1 becomes RAID10. A span depth of 0 is treated like
    // 1, as {17, 0, 5} shows, and combinations without a name give a dash.
    const Case cases[] = {
        {0, 1, 2, "RAID0"},  {1, 1, 2, "RAID1"},  {5, 1, 3, "RAID5"},   {6, 1, 4, "RAID6"},
        {17, 1, 4, "RAID10"}, {17, 1, 3, "RAID1E"}, {0, 2, 2, "RAID00"}, {1, 2, 2, "RAID10"},
        {5, 2, 3, "-"},      {3, 1, 3, "-"},      {17, 0, 5, "RAID1E"},
    };
    for (const Case& c : cases) {
        // Filled beforehand so that a text written without its terminator would drag x characters
        // along. Eight bytes hold the longest name here, six characters and the NUL.
        char text[8] = "xxxxxxx";
        getRAIDLevel(c.prl, 0, c.depth, c.drives, text);
        // The casts make the values print as numbers; a U8 would be streamed as a character.
        EXPECT_STREQ(text, c.text) << int(c.prl) << "/" << int(c.depth) << "/" << int(c.drives);
    }
}

TEST(IrVolumeReport, RowColumns) {
    struct Case {
        const char* name;
        std::function<void(KX_LD_INFO&)> change;
        // Scales the block count into the size column: 2097152 blocks of 512 bytes and 262144
        // blocks of 4096 bytes both come to 1.000 GB.
        U16 blockSize;
        const char* row;
    };
    // The cache column joins three parts, which the bit patterns take apart. 0x0D contains 0x04
    // and 0x01 and reads R, WB, D. 0x71 is 0x01 + 0x10 + 0x60 and reads NR, AWB, C. With 0x20
    // alone the row still says D: here it takes both bits of 0x60 to make C, unlike in the
    // detailed report, where one of them is enough.
    const Case cases[] = {
        {"optimalRaid1", [](KX_LD_INFO&) {}, 512,
         "{VD='0';TYPE='RAID1';State='Optl';Access='RW';Consist='Yes';Cache='NRWTD';"
         "Size='1.000 GB';Name='data'}"},
        {"cacheReadAheadWriteBackDirect",
         [](KX_LD_INFO& ld) { ld.ldConfig.properties.currentCachePolicy = 0x0D; }, 512,
         "{VD='0';TYPE='RAID1';State='Optl';Access='RW';Consist='Yes';Cache='RWBD';"
         "Size='1.000 GB';Name='data'}"},
        {"cacheAlwaysWriteBackCached",
         [](KX_LD_INFO& ld) { ld.ldConfig.properties.currentCachePolicy = 0x71; }, 512,
         "{VD='0';TYPE='RAID1';State='Optl';Access='RW';Consist='Yes';Cache='NRAWBC';"
         "Size='1.000 GB';Name='data'}"},
        {"oneAllowBitIsDirect",
         [](KX_LD_INFO& ld) { ld.ldConfig.properties.currentCachePolicy = 0x20; }, 512,
         "{VD='0';TYPE='RAID1';State='Optl';Access='RW';Consist='Yes';Cache='NRWTD';"
         "Size='1.000 GB';Name='data'}"},
        {"degradedTransportReadyInconsistent",
         [](KX_LD_INFO& ld) {
             ld.ldConfig.params.state = KX_LD_STATE_DEGRADED;
             // Access policy 14 has no word of its own in the row and prints as RW, just as 0
             // does.
             ld.ldConfig.params.currentAccessPolicy = 14;
             ld.ldConfig.params.isConsistent = 0;
         },
         512,
         "{VD='0';TYPE='RAID1';State='Dgrd';Access='RW';Consist='No';Cache='NRWTD';"
         "Size='1.000 GB';Name='data'}"},
        {"offlineBlocked",
         [](KX_LD_INFO& ld) {
             ld.ldConfig.params.state = KX_LD_STATE_OFFLINE;
             ld.ldConfig.params.currentAccessPolicy = 3;
         },
         512,
         "{VD='0';TYPE='RAID1';State='OfLn';Access='B';Consist='Yes';Cache='NRWTD';"
         "Size='1.000 GB';Name='data'}"},
        {"partlyDegradedHidden",
         [](KX_LD_INFO& ld) {
             ld.ldConfig.params.state = KX_LD_STATE_PARTIALLY_DEGRADED;
             ld.ldConfig.params.currentAccessPolicy = 15;
         },
         512,
         "{VD='0';TYPE='RAID1';State='Pdgd';Access='HD';Consist='Yes';Cache='NRWTD';"
         "Size='1.000 GB';Name='data'}"},
        {"drivesOf4k", [](KX_LD_INFO& ld) { ld.size = 262144; }, 4096,
         "{VD='0';TYPE='RAID1';State='Optl';Access='RW';Consist='Yes';Cache='NRWTD';"
         "Size='1.000 GB';Name='data'}"},
        // Sixteen characters and no NUL: the name ends with its field.
        {"fullNameField",
         [](KX_LD_INFO& ld) {
             // Overwrites the whole field, including the terminator that volume() had put after
             // "data".
             std::memcpy(ld.ldConfig.properties.name, "ABCDEFGHIJKLMNOP", 16);
             // A printable value in a neighbouring field: if the name were read on into it, a Z
             // would follow the P in the row.
             ld.ldConfig.properties.defaultCachePolicy = 'Z';
         },
         512,
         "{VD='0';TYPE='RAID1';State='Optl';Access='RW';Consist='Yes';Cache='NRWTD';"
         "Size='1.000 GB';Name='ABCDEFGHIJKLMNOP'}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Adapter a;
        // One readable member is enough, since the row takes its block size from the first drive.
        // The RAID type comes from the volume record, not from this list.
        a.members = {{0, {20}}};
        a.blockSizes = {{20, c.blockSize}};
        a.install();
        // Built anew for each case, so one case's change does not leak into the next.
        KX_LD_INFO ld = volume(0, 1, 2, 2097152);
        c.change(ld);
        json::Object row;
        EXPECT_EQ(qjGetLdInfo(16, 0, ld, row), 0u);
        EXPECT_EQ(flat(row), c.row);
    }
}

// A volume whose drive list cannot be read is sized in halved blocks.
TEST(IrVolumeReport, UnreadableDriveListHalvesTheBlocks) {
    Adapter a;
    a.install();
    json::Object row;
    // The adapter has no drive lists, so the block size comes back as 0. 3072 blocks are then
    // halved to 1536 KB, shown as 1.500 MB.
    qjGetLdInfo(16, 0, volume(4, 0, 2, 3072), row);
    EXPECT_NE(flat(row).find("Size='1.500 MB'"), std::string::npos) << flat(row);
}

TEST(IrVolumeReport, DetailHoldsRowDrivesAndPropertiesInOrder) {
    Adapter a;
    a.members = {{2, {20, 21, 22}}};
    a.blockSizes = {{20, 512}, {21, 512}, {22, 512}};
    a.install();
    // PRL 17 with three drives, an odd count, is what makes the row say RAID1E.
    KX_LD_INFO ld = volume(2, 17, 3, 2097152);
    ld.ldConfig.properties.defaultCachePolicy = 0x0D;
    // Chosen to differ from the default policy above in the read and cache words, so a report that
    // mixed the two up would fail: 0x0D gives adaptive read ahead and direct IO, 0x21 gives no
    // read ahead and cached IO.
    ld.ldConfig.properties.currentCachePolicy = 0x21;
    ld.ldConfig.properties.diskCachePolicy = 2;
    ld.ldConfig.properties.noBGI = 1;
    ld.ldConfig.params.piType = 1;
    json::Object detail;
    // A writable array, because the helper takes a plain char pointer and a string literal would
    // not convert to it.
    char name[] = "/c3/v2";
    EXPECT_EQ(qjLdInfoDetail(16, 0, ld, name, detail), 0u);
    std::vector<std::string> members;
    // Walks the members instead of looking them up: "Legacy Message" occurs twice, and the order
    // is part of what is checked.
    for (auto it = detail.Begin(); it != detail.End(); ++it)
        members.push_back(it->name);
    const std::vector<std::string> expected = {"/c3/v2", "Legacy Message", "PDs for VD 2",
                                               "Legacy Message", "VD2 Properties"};
    EXPECT_EQ(members, expected);
    const std::string text = flat(detail);
    EXPECT_NE(text.find("/c3/v2=[{VD='2';TYPE='RAID1E';"), std::string::npos) << text;
    EXPECT_NE(text.find("DID=20"), std::string::npos);
    EXPECT_NE(text.find("DID=22"), std::string::npos);
    // The wording is matched to the letter, including the two spaces in 'Write  Back' and the
    // different spelling of the default and current policies.
    EXPECT_NE(text.find("VD2 Properties={Strip Size='64 KB';Encryption='None';"
                        "Data Protection='Enabled';Default Read Policy='Adaptive Read Ahead';"
                        "Default Write Policy='WriteBack';Default Cache Policy='Direct IO';"
                        "Current Read Policy='No Read Ahead';Current Write Policy='Write  Back';"
                        "Current Cache Policy='Cached IO';Disk Cache Policy='Disabled';"
                        "Access Policy='Read Write';Background Initialization='Disabled';"
                        "Number of Blocks='2097152';Span Depth='1';"
                        "Number of Drives Per Span='3'}"),
              std::string::npos)
        << text;
}

TEST(IrVolumeReport, DetailPropertyWords) {
    struct Case {
        std::function<void(KX_LD_INFO&)> change;
        const char* expected;
    };
    // Each row alters one field and names the words it should produce. 0x11 combines 0x01 with
    // 0x10 and gives the battery wording. 0x08 without 0x04 is no read ahead, while both together,
    // as in 0x0D, are the adaptive kind. A stripe value of 200 is far beyond any usable shift and
    // must give '0 KB', as 0 does.
    const Case cases[] = {
        {[](KX_LD_INFO& ld) { ld.ldConfig.params.stripeSize = 0; }, "Strip Size='0 KB'"},
        {[](KX_LD_INFO& ld) { ld.ldConfig.params.stripeSize = 200; }, "Strip Size='0 KB'"},
        {[](KX_LD_INFO& ld) { ld.ldConfig.params.encryptionType = 2; },
         "Encryption='Controller Based'"},
        {[](KX_LD_INFO& ld) { ld.ldConfig.properties.defaultCachePolicy = 0x11; },
         "Default Write Policy='Write caching ok if bad BBU'"},
        {[](KX_LD_INFO& ld) { ld.ldConfig.properties.currentCachePolicy = 0x11; },
         "Current Write Policy='Write caching ok if bad BBU'"},
        {[](KX_LD_INFO& ld) { ld.ldConfig.properties.currentCachePolicy = 0x44; },
         "Current Read Policy='Read Ahead';Current Write Policy='Write through';"
         "Current Cache Policy='Cached IO'"},
        {[](KX_LD_INFO& ld) { ld.ldConfig.properties.defaultCachePolicy = 0x08; },
         "Default Read Policy='No Read Ahead';Default Write Policy='WriteThrough'"},
        {[](KX_LD_INFO&) {}, "Disk Cache Policy='Disk's Default'"},
        {[](KX_LD_INFO& ld) { ld.ldConfig.properties.diskCachePolicy = 1; },
         "Disk Cache Policy='Enabled'"},
        {[](KX_LD_INFO& ld) { ld.ldConfig.params.currentAccessPolicy = 2; },
         "Access Policy='Read Only'"},
        {[](KX_LD_INFO& ld) { ld.ldConfig.params.currentAccessPolicy = 15; },
         "Access Policy='Hidden'"},
        {[](KX_LD_INFO& ld) { ld.ldConfig.params.currentAccessPolicy = 3; },
         "Access Policy='Blocked'"},
        {[](KX_LD_INFO& ld) { ld.ldConfig.params.currentAccessPolicy = 14; },
         "Access Policy='Read Write';Background Initialization='Enabled'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        Adapter a;
        // No volumes and no drives: the properties come from the record passed in, so they must
        // appear although the drive list read is answered with 0x8019.
        a.install();
        KX_LD_INFO ld = volume(1, 1, 2, 100);
        c.change(ld);
        json::Object detail;
        char name[] = "/c0/v1";
        qjLdInfoDetail(16, 0, ld, name, detail);
        // Where an expected text spans several properties, finding it as one piece also checks
        // that they follow each other in that order.
        EXPECT_NE(flat(detail).find(c.expected), std::string::npos) << flat(detail);
    }
}

// Without drive rows: no drive table and one legend only.
TEST(IrVolumeReport, DetailWithoutDriveRows) {
    Adapter a;
    a.members = {{1, {50}}};  // 50 cannot be read
    a.install();
    json::Object detail;
    char name[] = "/c0/v1";
    qjLdInfoDetail(16, 0, volume(1, 1, 2, 100), name, detail);
    std::vector<std::string> members;
    for (auto it = detail.Begin(); it != detail.End(); ++it)
        members.push_back(it->name);
    // Both the drive table and the legend that goes with it are left out, so the first legend
    // stands directly before the properties.
    const std::vector<std::string> expected = {"/c0/v1", "Legacy Message", "VD1 Properties"};
    EXPECT_EQ(members, expected);
}

// The member list's read decides the report's status: the library's answer
// of no member (0x8019) is a volume without drives, any other failure left
// the members unread and is no such volume.
TEST(IrVolumeReport, DetailFailsWhenItsMembersCannotBeRead) {
    struct Case {
        U32 membersStatus;
        U32 expected;
    };
    for (const Case& c : {Case{0x8019, 0}, Case{0x4004, 0x4004}, Case{0x8015, 0x8015}}) {
        SCOPED_TRACE(c.membersStatus);
        // Captures the loop's case by reference, which holds because the script is replaced at the
        // start of the next pass and no request is made after the loop.
        fakehba::reset([&](int, QJ_LIB_CMD_PARAM_T* p) -> U32 {
            if (p->cmdType == QJ_LD_CMD_TYPE && p->cmd == QJ_GET_PD_IN_LD)
                return c.membersStatus;
            return 0;
        });
        clearPdInfoList();
        json::Object detail;
        char name[] = "/c3/v1";
        EXPECT_EQ(qjLdInfoDetail(16, 0, volume(1, 1, 2, 100), name, detail), c.expected);
        // Holds for all three statuses: neither an empty nor an unread member list leaves an empty
        // table behind.
        EXPECT_TRUE(detail.Find("PDs for VD 1") == detail.End());
    }
}

// A hostile count in the drive list reads no further than its 256 entries.
TEST(IrVolumeReport, DriveListCountBeyondItsEntries) {
    fakehba::reset([](int, QJ_LIB_CMD_PARAM_T* p) -> U32 {
        if (p->cmdType == QJ_LD_CMD_TYPE && p->cmd == QJ_GET_PD_IN_LD) {
            // Far above the 256 ids the record can hold, with a success status, so nothing but the
            // reader's own limit stops the walk.
            static_cast<QJ_PD_IN_LD_T*>(p->pData)->count = 100000;
            return 0;
        }
        // Failing the drive reads keeps the count below meaningful: a record that was read once
        // answers later lookups without a request, and repeated ids would then go uncounted.
        return p->cmd == QJ_GET_PD_INFO ? 0x820C : 0;
    });
    clearPdInfoList();
    json::Object detail;
    char name[] = "/c0/v1";
    qjLdInfoDetail(16, 0, volume(1, 1, 2, 100), name, detail);
    size_t drives = 0;
    for (const fakehba::Call& c : fakehba::calls())
        drives += c.param.cmdType == QJ_PD_CMD_TYPE && c.param.cmd == QJ_GET_PD_INFO;
    EXPECT_EQ(drives, 257u);  // the block-size lookup, then every entry once
}

TEST(IrVolumeReport, VolumeTable) {
    Adapter a;
    a.volumes = {volume(0, 1, 2, 2097152), volume(1, 0, 2, 4194304), volume(2, 17, 4, 100)};
    // Volume 1 is in the list but its record fails. The table is expected to skip it, go on to
    // volume 2, count two rows and still return 0x8019.
    a.ldInfoFailure = {{1, 0x8019}};
    a.members = {{0, {20}}, {2, {20}}};
    a.blockSizes = {{20, 512}};
    a.install();
    json::Object response;
    EXPECT_EQ(addHbaVolumeTable(16, 0, response), 0x8019);
    // Volume 2 has 100 blocks of 512 bytes, hence its 50 KB.
    EXPECT_EQ(flat(response),
              "{Virtual Drives=2;VD LIST=[{VD='0';TYPE='RAID1';State='Optl';Access='RW';"
              "Consist='Yes';Cache='NRWTD';Size='1.000 GB';Name='data'},{VD='2';TYPE='RAID10';"
              "State='Optl';Access='RW';Consist='Yes';Cache='NRWTD';Size='50 KB';Name='data'}];"
              "Legacy Message='" +
                  getLdLegends() + "'}");

    a.volumes.clear();
    a.install();
    json::Object none;
    EXPECT_EQ(addHbaVolumeTable(16, 0, none), 0);
    // An adapter without volumes adds nothing at all, not even a count of zero, and counts as
    // success.
    EXPECT_TRUE(none.Empty());

    a.listStatus = 0x800E;
    a.install();
    // A failed list read is reported as -1 and not as the library's own status, in contrast to the
    // failed volume record above.
    EXPECT_EQ(addHbaVolumeTable(16, 0, none), -1);
    EXPECT_TRUE(none.Empty());
}

}  // namespace
