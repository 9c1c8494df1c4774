// The foreign-configuration helpers judged by the records they send and by
// the tables they build from scripted configuration records: missing
// drives, drives whose record cannot be read, spares, and headers whose
// counts or sizes the record does not hold.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "FakeHbaLibrary.h"
#include "JsonFlat.h"
#include "cli/CpMgmt/CmdPro/foreign/ITUtilsForeign.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxConfig.h"

namespace {

using hbaclitest::flat;

constexpr U16 kMissing = 0xFFFF;

// A configuration record: `arrays` arrays of the given drive ids, the
// volumes and the spares, laid out as the library lays them.
std::vector<U8> record(const std::vector<std::vector<U16>>& arrays,
                       const std::vector<KX_LD_CONFIG>& volumes, const std::vector<U16>& spares) {
    std::vector<U8> bytes(KX_CONFIG_HEADER_SIZE + arrays.size() * sizeof(KX_ARRAY) +
                              volumes.size() * sizeof(KX_LD_CONFIG) +
                              spares.size() * sizeof(KX_SPARE),
                          0);
    auto* head = reinterpret_cast<KX_CONFIG_DATA*>(bytes.data());
    head->size = static_cast<U32>(bytes.size());
    head->arrayCount = static_cast<U16>(arrays.size());
    head->arraySize = sizeof(KX_ARRAY);
    head->logDrvCount = static_cast<U16>(volumes.size());
    head->logDrvSize = sizeof(KX_LD_CONFIG);
    head->sparesCount = static_cast<U16>(spares.size());
    head->sparesSize = sizeof(KX_SPARE);
    size_t at = KX_CONFIG_HEADER_SIZE;
    for (const auto& drives : arrays) {
        auto* array = reinterpret_cast<KX_ARRAY*>(bytes.data() + at);
        array->numDrives = static_cast<U8>(drives.size());
        for (size_t i = 0; i < drives.size(); ++i)
            array->pd[i].ref.deviceId = drives[i];
        at += sizeof(KX_ARRAY);
    }
    for (const KX_LD_CONFIG& ld : volumes) {
        std::memcpy(bytes.data() + at, &ld, sizeof(ld));
        at += sizeof(KX_LD_CONFIG);
    }
    for (U16 id : spares) {
        reinterpret_cast<KX_SPARE*>(bytes.data() + at)->ref.deviceId = id;
        at += sizeof(KX_SPARE);
    }
    return bytes;
}

KX_LD_CONFIG raid1(U8 targetId, const char* name, U8 cache) {
    KX_LD_CONFIG ld;
    std::memset(&ld, 0, sizeof(ld));
    ld.properties.ldRef.targetId = targetId;
    std::strncpy(reinterpret_cast<char*>(ld.properties.name), name, sizeof(ld.properties.name));
    ld.properties.currentCachePolicy = cache;
    ld.params.PRL = 1;
    ld.params.numDrives = 2;
    ld.params.spanDepth = 1;
    ld.params.state = KX_LD_STATE_OPTIMAL;
    return ld;
}

// Answers the configuration reads with `cfg` (its header whatever the
// size, the whole only when it fits) and fails every drive record read.
void scriptReads(const std::vector<U8>& cfg) {
    fakehba::reset([cfg](int, QJ_LIB_CMD_PARAM_T* p) -> U32 {
        if (p->cmdType == QJ_CONFIG_CMD_TYPE &&
            (p->cmd == QJ_READ_FOREIGN_CONFIG || p->cmd == QJ_READ_CONFIG_AFTER_IMPORT)) {
            const size_t n = p->dataSize >= cfg.size() ? cfg.size() : KX_CONFIG_HEADER_SIZE;
            std::memcpy(p->pData, cfg.data(), n);
            return 0;
        }
        return 0x820C;
    });
}

std::vector<std::string> memberNames(const json::Object& o) {
    std::vector<std::string> names;
    for (auto it = o.Begin(); it != o.End(); ++it)
        names.push_back(it->name);
    return names;
}

size_t callsOf(U8 cmdType, U8 cmd) {
    size_t n = 0;
    for (const fakehba::Call& c : fakehba::calls())
        n += c.param.cmdType == cmdType && c.param.cmd == cmd;
    return n;
}

TEST(ForeignHelperRecords, ImportAndClearCarryTheIndexAndNoData) {
    struct Case {
        U32 (*send)(int, U32, U8);
        U8 cmd;
    };
    for (const Case& c : {Case{importForeignCfg, QJ_IMPORT_FOREIGN_CONFIG},
                          Case{clearForeignCfg, QJ_CLEAR_FOREIGN_CONFIG}}) {
        fakehba::reset([](int, QJ_LIB_CMD_PARAM_T*) -> U32 { return 0x8019; });
        EXPECT_EQ(c.send(16, 3, 1), 0x8019u);
        ASSERT_EQ(fakehba::calls().size(), 1u);
        const QJ_LIB_CMD_PARAM_T& p = fakehba::calls()[0].param;
        EXPECT_EQ(p.cmdType, QJ_CONFIG_CMD_TYPE);
        EXPECT_EQ(p.cmd, c.cmd);
        EXPECT_EQ(p.ctrlId, 3u);
        EXPECT_EQ(p.configGUIDRef.GUIDIndex, 1);
        EXPECT_EQ(p.dataSize, 0u);
        void* const data = p.pData;  // read by value: the record is packed
        EXPECT_EQ(data, nullptr);
    }
}

TEST(ForeignHelperRecords, AFailedScanLeavesTheCountAsItWas) {
    KX_FOREIGN_CFG_GUIDS guids;
    std::memset(&guids, 0, sizeof(guids));
    U16 count = 7;
    fakehba::reset([](int, QJ_LIB_CMD_PARAM_T* p) -> U32 {
        static_cast<KX_FOREIGN_CFG_GUIDS*>(p->pData)->count = 2;
        return 0x8015;
    });
    EXPECT_EQ(getForeignCfgCount(16, 0, count, &guids), 0x8015u);
    EXPECT_EQ(count, 7);
    EXPECT_EQ(fakehba::calls()[0].param.dataSize, kItForeignGuidsBytes);
    fakehba::reset([](int, QJ_LIB_CMD_PARAM_T* p) -> U32 {
        static_cast<KX_FOREIGN_CFG_GUIDS*>(p->pData)->count = 2;
        return 0;
    });
    EXPECT_EQ(getForeignCfgCount(16, 0, count, &guids), 0u);
    EXPECT_EQ(count, 2);
}

TEST(ForeignHelperReport, AMissingDriveGetsItsRowAndAnUnreadableDriveNone) {
    // A RAID 1 whose first drive's record cannot be read and whose second
    // is missing.
    const std::vector<U8> cfg = record({{0x0050, kMissing}}, {raid1(1, "fv0", 0x0D)}, {});
    scriptReads(cfg);
    json::Object out;
    EXPECT_EQ(readForeignConfig(16, 0, out, QJ_READ_FOREIGN_CONFIG, true), 0u);
    EXPECT_EQ(memberNames(out), (std::vector<std::string>{"Foreign VD List", "Legacy Message",
                                                          "Foreign Drive List", "Legacy Message"}));
    const std::string text = flat(out);
    EXPECT_NE(text.find("Foreign VD List=[{VD='1';TYPE='RAID1';State='Optl';Access='RW';"
                        "Consist='No';Cache='RWBD';Name='fv0'}]"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Foreign Drive List=[{EID:Slt='-:-';DID=65535;State='Missing';DG='-';"
                        "Size='-';Intf='-';Med='-';SED='-';PI='-';SeSz='-';Model='-';Sp='-'}]"),
              std::string::npos)
        << text;
    // The probe of the declared record, then the whole of it.
    ASSERT_EQ(callsOf(QJ_CONFIG_CMD_TYPE, QJ_READ_FOREIGN_CONFIG), 2u);
    EXPECT_EQ(fakehba::calls()[0].param.dataSize, 872u);
    EXPECT_EQ(fakehba::calls()[1].param.dataSize, cfg.size());
    EXPECT_EQ(callsOf(QJ_PD_CMD_TYPE, QJ_GET_PD_INFO), 1u);

    json::Object plain;
    scriptReads(cfg);
    EXPECT_EQ(readForeignConfig(16, 0, plain, QJ_READ_CONFIG_AFTER_IMPORT, false), 0u);
    EXPECT_EQ(memberNames(plain), (std::vector<std::string>{"Foreign VD List", "Legacy Message"}));
}

TEST(ForeignHelperReport, ASpareOnlyConfigurationHasNoVolumeList) {
    scriptReads(record({}, {}, {0x0061}));
    json::Object out;
    EXPECT_EQ(readForeignConfig(16, 0, out, QJ_READ_FOREIGN_CONFIG, true), 0u);
    EXPECT_TRUE(out.Empty());
    ASSERT_EQ(callsOf(QJ_PD_CMD_TYPE, QJ_GET_PD_INFO), 1u);
    for (const fakehba::Call& c : fakehba::calls()) {
        if (c.param.cmdType == QJ_PD_CMD_TYPE) {
            EXPECT_EQ(c.param.pdRef.deviceId, 0x0061);
        }
    }
}

// The library's header is its word only: counts beyond the record are not
// walked, and a size no configuration has is not read at all.
TEST(ForeignHelperReport, HeadersTheRecordDoesNotHoldAreNotBelieved) {
    std::vector<U8> cfg = record({{kMissing, kMissing}}, {raid1(0, "a", 0)}, {});
    auto* head = reinterpret_cast<KX_CONFIG_DATA*>(cfg.data());
    head->logDrvCount = 900;
    head->arrayCount = 1;
    json::Object out;
    printForeignConfigDataIn(16, 0, head, static_cast<U32>(cfg.size()), out, true);
    // The one volume inside the record, not 900; and the array's drives.
    const std::string text = flat(out);
    size_t rows = 0;
    for (size_t at = text.find("{VD="); at != std::string::npos; at = text.find("{VD=", at + 1))
        ++rows;
    EXPECT_EQ(rows, 1u) << text;
    EXPECT_NE(text.find("Foreign Drive List=[{EID:Slt='-:-'"), std::string::npos) << text;

    struct Size {
        U32 claimed;
    };
    for (const Size s : {Size{4}, Size{U32(64) << 20}}) {
        fakehba::reset([s](int, QJ_LIB_CMD_PARAM_T* p) -> U32 {
            static_cast<KX_CONFIG_DATA*>(p->pData)->size = s.claimed;
            return 0;
        });
        json::Object none;
        EXPECT_EQ(readForeignConfig(16, 0, none, QJ_READ_FOREIGN_CONFIG, true), U32(-1));
        EXPECT_EQ(fakehba::calls().size(), 1u);
        EXPECT_TRUE(none.Empty());
    }
}

}  // namespace
