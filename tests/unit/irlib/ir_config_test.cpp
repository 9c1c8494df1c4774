// The integrated-RAID library's configuration commands through its entry on
// the stand-in: configurations added (each read back as the tool reads it,
// probe first), refused by the library before any change is sent or by the
// adapter with nothing changed, undone when a later volume or spare fails,
// cleared; hot spares made and removed; array information and the allowed
// configuration operations.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hbalib/src/core/QjConfigPage.h"
#include "irlib/src/IrConfig.h"
#include "libmods/DataPro/QjIrRecords.h"
#include "libmods/DataPro/QjLibStatus.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxConfig.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlAllowedOps.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxLdInfo.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxLists.h"
#include "tests/unit/irlib/ir_cache_fixture.h"

namespace {

using namespace ircache;

constexpr U8 kRaid0 = 0x00, kRaid1 = 0x01, kRaid1E = 0x11;
// Blocks of each member the test volumes take: well inside the drives.
constexpr U64 kShare = 1000000;

// ir-adapter.json's IR adapter with every drive unconfigured; `change`
// edits the adapter further.
template <typename Change>
std::string freeHost(Change change, const char* name = "ir-adapter.json") {
    Json hvk = fixtureHvk(name);
    for (Json& a : hvk["adapters"]) {
        if (a.value("family", "") != "ir")
            continue;
        a["volumes"] = Json::array();
        a["hotSpares"] = Json::array();
        change(a);
    }
    return Json{{"hvk", hvk}}.dump();
}
std::string freeHost(const char* name = "ir-adapter.json") {
    return freeHost([](Json&) {}, name);
}

U16 deviceOf(U32 ctrl, U16 handle) {
    const auto v = snapshot(ctrl);
    const QJ_IR_PD_INFO_T* e = byHandle(v, handle);
    EXPECT_NE(nullptr, e) << handle;
    return e ? e->deviceId : 0xFFFF;
}

struct Ld {
    U8 prl = kRaid0;
    U8 stripe = 7;
    U8 spanDepth = 1;
    U16 arrayRef = 0;
    U64 blocks = kShare;
    U8 rlq = 0;
    const char* name = "cfg";
    U8 piType = 0;
};

// A configuration record as the tool builds it.
std::vector<U8> record(const std::vector<std::vector<U16>>& arrays, const std::vector<Ld>& lds,
                       const std::vector<U16>& spares = {}) {
    KX_CONFIG_DATA head{};
    head.arrayCount = U16(arrays.size());
    head.arraySize = sizeof(KX_ARRAY);
    head.logDrvCount = U16(lds.size());
    head.logDrvSize = sizeof(KX_LD_CONFIG);
    head.sparesCount = U16(spares.size());
    head.sparesSize = sizeof(KX_SPARE);
    head.size = U32(kxConfigDataSize(head));
    std::vector<U8> out(head.size, 0);
    std::memcpy(out.data(), &head, KX_CONFIG_HEADER_SIZE);
    auto* cfg = reinterpret_cast<KX_CONFIG_DATA*>(out.data());
    for (size_t i = 0; i < arrays.size(); ++i) {
        KX_ARRAY* a = kxConfigArray(cfg, U32(i));
        a->arrayRef = U16(i);
        a->numDrives = U8(arrays[i].size());
        for (size_t k = 0; k < arrays[i].size() && k < 32; ++k)
            a->pd[k].ref.deviceId = arrays[i][k];
        a->size = kShare;
    }
    for (size_t i = 0; i < lds.size(); ++i) {
        KX_LD_CONFIG* ld = kxConfigLd(cfg, U32(i));
        ld->params.PRL = lds[i].prl;
        ld->params.RLQ = lds[i].rlq;
        ld->params.stripeSize = lds[i].stripe;
        ld->params.piType = lds[i].piType;
        ld->params.spanDepth = lds[i].spanDepth;
        ld->span[0].arrayRef = lds[i].arrayRef;
        ld->span[0].numBlocks = lds[i].blocks;
        if (lds[i].spanDepth > 1) {
            ld->span[1].arrayRef = U16(lds[i].arrayRef + 1);
            ld->span[1].numBlocks = lds[i].blocks;
        }
        std::memcpy(ld->properties.name, lds[i].name, std::min<size_t>(std::strlen(lds[i].name), 15));
    }
    for (size_t i = 0; i < spares.size(); ++i)
        kxConfigSpare(cfg, U32(i))->ref.deviceId = spares[i];
    return out;
}

U32 configCmd(U32 ctrl, U8 cmd, void* data, U32 size, U16 arrayRef = 0) {
    QJ_LIB_CMD_PARAM_T p{};
    p.cmdType = QJ_CONFIG_CMD_TYPE;
    p.cmd = cmd;
    p.ctrlId = ctrl;
    p.arrayRef.ref = arrayRef;
    p.pData = data;
    p.dataSize = size;
    return qjir::ProcessLibCommandIR3(&p);
}

U32 addConfig(U32 ctrl, std::vector<U8>& rec) { return configCmd(ctrl, QJ_ADD_CONFIG, rec.data(), U32(rec.size())); }

U32 pdCmd(U32 ctrl, U8 cmd, U16 deviceId) {
    QJ_LIB_CMD_PARAM_T p{};
    p.cmdType = QJ_PD_CMD_TYPE;
    p.cmd = cmd;
    p.ctrlId = ctrl;
    p.pdRef.deviceId = deviceId;
    return qjir::ProcessLibCommandIR3(&p);
}

// The configuration as the tool reads it: the 616-byte probe, then the
// size the probe's header gives.
std::vector<U8> readConfig(U32 ctrl) {
    std::vector<U8> probe(616, 0xEE);
    EXPECT_EQ(0u, configCmd(ctrl, QJ_READ_CONFIG, probe.data(), U32(probe.size())));
    U32 size = 0;
    std::memcpy(&size, probe.data(), 4);
    EXPECT_GE(size, 32u);
    std::vector<U8> whole(size, 0xEE);
    EXPECT_EQ(0u, configCmd(ctrl, QJ_READ_CONFIG, whole.data(), size));
    return whole;
}

const KX_CONFIG_DATA* cfgOf(const std::vector<U8>& bytes) {
    return reinterpret_cast<const KX_CONFIG_DATA*>(bytes.data());
}

// The changing RAID actions (create, delete, spares) sent since `from`.
std::vector<std::string> changes(size_t from) {
    std::vector<std::string> out;
    const auto all = hvksim::transcript(from);
    for (const std::string& text : all) {
        Json line = Json::parse(text, nullptr, false);
        if (!line.is_object() || line.value("function", "") != "0x15")
            continue;
        const std::string a = line.value("raidAction", "");
        if (a == "0x02" || a == "0x03" || a == "0x1D" || a == "0x1E")
            out.push_back(a);
    }
    return out;
}

Json irState() {
    Json hvk = Json::parse(hvksim::state());
    for (const Json& a : hvk["adapters"])
        if (a.value("family", "") == "ir")
            return a;
    return Json();
}

// --- adds --------------------------------------------------------------------------------------

struct AddCase {
    const char* what;
    const char* host;          // the fixture whose drives are all made free
    std::vector<U16> handles;  // of the array's drives
    Ld ld;
    const char* raidLevel;     // as the adapter keeps it
    U64 size;                  // the logical drive's size in blocks
};
Ld ldOf(U8 prl, U64 blocks = kShare, U8 piType = 0) {
    Ld ld;
    ld.prl = prl;
    ld.blocks = blocks;
    ld.piType = piType;
    return ld;
}
const AddCase kAdds[] = {
    {"RAID 0 of 2", "ir-adapter.json", {0x0A, 0x0B}, ldOf(kRaid0), "raid0", 2 * kShare},
    // 3 x 1000001 blocks rounds down to whole 128-block stripes.
    {"RAID 0 of 3, rounded", "ir-adapter.json", {0x0A, 0x0B, 0x0C}, ldOf(kRaid0, kShare + 1), "raid0",
     (3 * (kShare + 1)) / 128 * 128},
    {"RAID 1 maps 1/2", "ir-adapter.json", {0x0A, 0x0B}, ldOf(kRaid1), "raid1", kShare},
    {"RAID 1E of 3", "ir-adapter.json", {0x0A, 0x0B, 0x0C}, ldOf(kRaid1E), "raid1e", (3 * kShare / 2) / 128 * 128},
    // 64 KiB stripes of 4096-byte blocks are 16 blocks.
    {"RAID 0 of 4K drives", "ir-4k.json", {0x0A, 0x0B}, ldOf(kRaid0, kShare + 1), "raid0",
     (2 * (kShare + 1)) / 16 * 16},
    {"RAID 1 with protection information", "ir-pi.json", {0x0A, 0x0B}, ldOf(kRaid1, kShare, 8), "raid1", kShare},
};
// The case a process of its own runs (each needs a fresh library).
size_t gCase = 0;

void addCase() {
    const AddCase& c = kAdds[gCase];
    {
        SCOPED_TRACE(c.what);
        const U32 ctrl = startIr(freeHost(c.host));
        ASSERT_NE(0u, ctrl);
        std::vector<U16> ids;
        for (U16 h : c.handles)
            ids.push_back(deviceOf(ctrl, h));
        std::vector<U8> rec = record({ids}, {c.ld});
        const size_t from = hvksim::transcript().size();
        ASSERT_EQ(0u, addConfig(ctrl, rec));
        EXPECT_EQ(std::vector<std::string>{"0x02"}, changes(from));

        // The new target id goes back into the tool's record.
        const U8 target = kxConfigLd(reinterpret_cast<KX_CONFIG_DATA*>(rec.data()), 0)->properties.ldRef.targetId;
        const Json ir = irState();
        ASSERT_EQ(1u, ir["volumes"].size());
        EXPECT_EQ(c.raidLevel, ir["volumes"][0].value("raidLevel", ""));
        EXPECT_EQ(c.handles.size(), ir["volumes"][0]["members"].size());

        const std::vector<U8> whole = readConfig(ctrl);
        const KX_CONFIG_DATA* cfg = cfgOf(whole);
        EXPECT_EQ(U32(32 + 288 + 256), cfg->size);
        ASSERT_EQ(1, cfg->arrayCount);
        ASSERT_EQ(1, cfg->logDrvCount);
        EXPECT_EQ(0, cfg->sparesCount);
        const KX_ARRAY* a = kxConfigArray(cfg, 0);
        ASSERT_EQ(c.handles.size(), a->numDrives);
        for (size_t k = 0; k < ids.size(); ++k) {
            EXPECT_EQ(ids[k], a->pd[k].ref.deviceId) << k;
            EXPECT_EQ(KX_PD_STATE_ONLINE, a->pd[k].fwState) << k;
        }
        const KX_LD_CONFIG* ld = kxConfigLd(cfg, 0);
        EXPECT_EQ(target, ld->properties.ldRef.targetId);
        EXPECT_EQ(c.ld.prl, ld->params.PRL);
        EXPECT_EQ(7, ld->params.stripeSize);  // what every volume reports
        EXPECT_STREQ(c.ld.name, std::string(ld->properties.name, strnlen(ld->properties.name, 16)).c_str());

        // The volume's record and the list agree.
        KX_LD_INFO info;
        std::memset(&info, 0xEE, sizeof info);
        QJ_LIB_CMD_PARAM_T p{};
        p.cmdType = QJ_LD_CMD_TYPE;
        p.cmd = QJ_GET_LD_INFO;
        p.ctrlId = ctrl;
        p.ldRef.targetId = target;
        p.pData = &info;
        p.dataSize = sizeof info;
        ASSERT_EQ(0u, qjir::ProcessLibCommandIR3(&p));
        EXPECT_EQ(c.size, info.size);
        KX_LD_LIST list;
        std::memset(&list, 0, sizeof list);
        ASSERT_EQ(0u, irtest::libCmd(QJ_CTRL_CMD_TYPE, QJ_GET_LD_LIST, ctrl, &list, sizeof list));
        ASSERT_EQ(1u, list.ldCount);
        EXPECT_EQ(target, list.ldList[0].ref.targetId);

        // Array information: the whole array is used by its volume.
        QJ_ARRAY_INFO_T arrayInfo;
        ASSERT_EQ(0u, configCmd(ctrl, QJ_GET_ARRAY_INFO, &arrayInfo, sizeof arrayInfo, 0));
        EXPECT_EQ(a->numDrives, arrayInfo.array.numDrives);
        EXPECT_EQ(U64(a->numDrives) * a->size, arrayInfo.rawSize);
        ASSERT_EQ(1u, arrayInfo.ldCount);
        EXPECT_EQ(target, arrayInfo.entries[0].targetId);
        EXPECT_EQ(c.ld.prl, arrayInfo.entries[0].PRL);
    }
}

// RAID 1 over two spans: only span 0's array makes the volume.
void spanDepthTwo() {
    const U32 ctrl = startIr(freeHost());
    const U16 d0 = deviceOf(ctrl, 0x0A), d1 = deviceOf(ctrl, 0x0B), d2 = deviceOf(ctrl, 0x0C),
              d3 = deviceOf(ctrl, 0x0D);
    Ld ld;
    ld.prl = kRaid1;
    ld.spanDepth = 2;
    std::vector<U8> rec = record({{d0, d1}, {d2, d3}}, {ld});
    const size_t from = hvksim::transcript().size();
    ASSERT_EQ(0u, addConfig(ctrl, rec));
    EXPECT_EQ(std::vector<std::string>{"0x02"}, changes(from));
    const std::vector<U8> whole = readConfig(ctrl);
    ASSERT_EQ(1, cfgOf(whole)->arrayCount);
    const KX_ARRAY* a = kxConfigArray(cfgOf(whole), 0);
    ASSERT_EQ(2, a->numDrives);
    EXPECT_EQ(d0, a->pd[0].ref.deviceId);
    EXPECT_EQ(d1, a->pd[1].ref.deviceId);
    QJ_PD_LIST_T free;
    qjir::GetUnconfigPds(ctrl, &free);
    EXPECT_EQ(3u, free.count);  // the second span's drives and the SATA drive
}

// Two volumes of two and three members in one command, read back whole.
void twoVolumes() {
    const U32 ctrl = startIr(freeHost());
    const U16 d0 = deviceOf(ctrl, 0x0A), d1 = deviceOf(ctrl, 0x0B), d2 = deviceOf(ctrl, 0x0C),
              d3 = deviceOf(ctrl, 0x0D), d4 = deviceOf(ctrl, 0x0E);
    Ld mirror;
    mirror.prl = kRaid1;
    Ld wide;
    wide.prl = kRaid1E;
    wide.arrayRef = 1;
    std::vector<U8> rec = record({{d0, d1}, {d2, d3, d4}}, {mirror, wide});
    const size_t from = hvksim::transcript().size();
    ASSERT_EQ(0u, addConfig(ctrl, rec));
    EXPECT_EQ((std::vector<std::string>{"0x02", "0x02"}), changes(from));
    const std::vector<U8> whole = readConfig(ctrl);
    const KX_CONFIG_DATA* cfg = cfgOf(whole);
    ASSERT_EQ(2, cfg->arrayCount);
    EXPECT_EQ(2, kxConfigArray(cfg, 0)->numDrives);
    ASSERT_EQ(3, kxConfigArray(cfg, 1)->numDrives);
    EXPECT_EQ(d4, kxConfigArray(cfg, 1)->pd[2].ref.deviceId);
    EXPECT_EQ(1, kxConfigArray(cfg, 1)->arrayRef);
    EXPECT_EQ(kRaid1E, kxConfigLd(cfg, 1)->params.PRL);
}

// Deleting the last volume takes the global hot spares with it.
void deleteLastVolume() {
    const U32 ctrl = startIr(fixture("ir-adapter.json"));
    KX_LD_LIST list;
    std::memset(&list, 0, sizeof list);
    ASSERT_EQ(0u, irtest::libCmd(QJ_CTRL_CMD_TYPE, QJ_GET_LD_LIST, ctrl, &list, sizeof list));
    ASSERT_EQ(1u, list.ldCount);
    QJ_LIB_CMD_PARAM_T p{};
    p.cmdType = QJ_LD_CMD_TYPE;
    p.cmd = QJ_DELETE_LD;
    p.ctrlId = ctrl;
    p.ldRef.targetId = list.ldList[0].ref.targetId;
    const size_t from = hvksim::transcript().size();
    ASSERT_EQ(0u, qjir::ProcessLibCommandIR3(&p));
    EXPECT_EQ((std::vector<std::string>{"0x03", "0x1E"}), changes(from));
    const Json ir = irState();
    EXPECT_TRUE(ir["volumes"].empty());
    EXPECT_TRUE(ir["hotSpares"].empty());
    std::vector<U8> probe(616, 0);
    ASSERT_EQ(0u, configCmd(ctrl, QJ_READ_CONFIG, probe.data(), 616));
    EXPECT_EQ(32u, cfgOf(probe)->size);
}

// A 16-byte buffer holds the header alone; an adapter without volumes
// answers the empty header.
void readShapes() {
    const U32 ctrl = startIr(fixture("ir-adapter.json"));
    std::vector<U8> small(16, 0xEE);
    ASSERT_EQ(0u, configCmd(ctrl, QJ_READ_CONFIG, small.data(), 16));
    const auto* head = cfgOf(small);
    EXPECT_EQ(U32(32 + 288 + 256 + 40), head->size);
    EXPECT_EQ(1, head->arrayCount);
    EXPECT_EQ(1, head->sparesCount);
    EXPECT_EQ(288, head->arraySize);
    const std::vector<U8> whole = readConfig(ctrl);
    EXPECT_EQ(deviceOf(ctrl, kSpare), kxConfigSpare(cfgOf(whole), 0)->ref.deviceId);
    EXPECT_EQ(deviceOf(ctrl, kMember0), kxConfigArray(cfgOf(whole), 0)->pd[0].ref.deviceId);
    EXPECT_EQ(U32(QJ_STATUS_INVALID_DATA_SIZE), configCmd(ctrl, QJ_READ_CONFIG, small.data(), 15));
    EXPECT_EQ(U32(QJ_STATUS_INVALID_DATA_PTR), configCmd(ctrl, QJ_READ_CONFIG, nullptr, 616));
}

void readEmpty() {
    const U32 empty = startIr(freeHost());
    std::vector<U8> probe(616, 0xEE);
    ASSERT_EQ(0u, configCmd(empty, QJ_READ_CONFIG, probe.data(), 616));
    const auto* e = cfgOf(probe);
    EXPECT_EQ(32u, e->size);
    EXPECT_EQ(0, e->arrayCount + e->logDrvCount + e->sparesCount);
    EXPECT_EQ(288, e->arraySize);
    EXPECT_EQ(256, e->logDrvSize);
    EXPECT_EQ(40, e->sparesSize);
}

// --- refusals ------------------------------------------------------------------------------------

void libraryRefusals() {
    // Drive 0x0C has 4096-byte blocks.
    const std::string host = freeHost([](Json& a) { a["targets"]["0x000C"]["blockSize"] = 4096; });
    const U32 ctrl = startIr(host);
    ASSERT_NE(0u, ctrl);
    const U16 d0 = deviceOf(ctrl, 0x0A), d1 = deviceOf(ctrl, 0x0B), d4k = deviceOf(ctrl, 0x0C),
              d3 = deviceOf(ctrl, 0x0D);
    struct Case {
        const char* what;
        std::vector<U8> rec;
        U32 status;
        U32 cut = 0;  // bytes of the record given (0: all)
    };
    Ld bad;
    std::vector<Case> cases;
    cases.push_back({"more volumes than the adapter holds", record({{d0, d1}}, {Ld{}, Ld{}, Ld{}}),
                     QJ_STATUS_MAX_VOLUMES});
    bad = Ld{};
    bad.spanDepth = 3;
    cases.push_back({"span depth 3", record({{d0, d1}}, {bad}), QJ_STATUS_INVALID_SPAN_DEPTH});
    bad = Ld{};
    bad.spanDepth = 2;
    cases.push_back({"span depth 2 on RAID 0", record({{d0}, {d1}}, {bad}), QJ_STATUS_INVALID_RAID_LEVEL});
    bad = Ld{};
    bad.prl = 0x05;
    cases.push_back({"RAID 5", record({{d0, d1, d3}}, {bad}), QJ_STATUS_INVALID_RAID_LEVEL});
    cases.push_back({"more disks than the adapter takes",
                     record({{d0, d1, d3, d0, d1, d3, d0, d1, d3}}, {Ld{}}), QJ_STATUS_MAX_PDS_IN_VOLUMES});
    bad = Ld{};
    bad.arrayRef = 5;
    cases.push_back({"no array of the span's reference", record({{d0, d1}}, {bad}), QJ_STATUS_INVALID_PARAMETER});
    bad = Ld{};
    bad.stripe = 0;
    cases.push_back({"stripe code 0", record({{d0, d1}}, {bad}), QJ_STATUS_INVALID_PARAMETER});
    bad.stripe = 40;
    cases.push_back({"stripe code 40", record({{d0, d1}}, {bad}), QJ_STATUS_INVALID_PARAMETER});
    bad = Ld{};
    bad.prl = kRaid1;
    cases.push_back({"RAID 1 of 3", record({{d0, d1, d3}}, {bad}), QJ_STATUS_INVALID_PARAMETER});
    cases.push_back({"RAID 1 of 1", record({{d0}}, {bad}), QJ_STATUS_INVALID_PARAMETER});
    bad = Ld{};
    bad.prl = kRaid1E;
    bad.rlq = 1;
    cases.push_back({"RAID 1E with RLQ 1", record({{d0, d1, d3}}, {bad}), QJ_STATUS_INVALID_PARAMETER});
    cases.push_back({"empty array", record({{}}, {Ld{}}), QJ_STATUS_INVALID_PARAMETER});
    cases.push_back({"mixed sectors", record({{d0, d1, d4k}}, {Ld{}}), QJ_STATUS_MIXED_SECTOR_SIZES});
    cases.push_back({"unknown drive", record({{d0, 77}}, {Ld{}}), QJ_STATUS_DEVICE_NOT_FOUND});
    cases.push_back({"record shorter than its counts", record({{d0, d1}}, {Ld{}}), QJ_STATUS_INVALID_DATA_SIZE,
                     32 + 288 + 255});
    cases.push_back({"no header", record({{d0, d1}}, {Ld{}}), QJ_STATUS_INVALID_DATA_SIZE, 31});
    {
        std::vector<U8> r = record({{d0, d1}}, {Ld{}});
        reinterpret_cast<KX_CONFIG_DATA*>(r.data())->arraySize = 544;
        cases.push_back({"extended array records", r, QJ_STATUS_INVALID_PARAMETER});
        std::vector<U8> many = record({{d0, d1}}, {Ld{}});
        kxConfigArray(reinterpret_cast<KX_CONFIG_DATA*>(many.data()), 0)->numDrives = 33;
        cases.push_back({"33 drives in an array", many, QJ_STATUS_INVALID_DATA_SIZE});
    }
    const std::string before = irState().dump();
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t from = hvksim::transcript().size();
        const U32 size = c.cut ? c.cut : U32(c.rec.size());
        EXPECT_EQ(c.status, configCmd(ctrl, QJ_ADD_CONFIG, c.rec.data(), size));
        EXPECT_TRUE(changes(from).empty());
        EXPECT_EQ(before, irState().dump());
    }
    EXPECT_EQ(U32(QJ_STATUS_INVALID_DATA_PTR), configCmd(ctrl, QJ_ADD_CONFIG, nullptr, 616));
    EXPECT_EQ(U32(QJ_STATUS_INVALID_DATA_SIZE), configCmd(ctrl, QJ_ADD_CONFIG, cases[0].rec.data(), 15));

    // An unknown spare is found only after its volume was made, which goes again.
    std::vector<U8> spare = record({{d0, d1}}, {Ld{}}, {77});
    const size_t at = hvksim::transcript().size();
    EXPECT_EQ(U32(QJ_STATUS_DEVICE_NOT_FOUND), addConfig(ctrl, spare));
    EXPECT_EQ((std::vector<std::string>{"0x02", "0x03"}), changes(at));
    EXPECT_TRUE(irState()["volumes"].empty());

}

// A drive of a volume is not unconfigured-good.
void memberDriveRefused() {
    const U32 used = startIr(fixture("ir-adapter.json"));
    std::vector<U8> r = record({{deviceOf(used, kMember0), deviceOf(used, kFreeSas)}}, {Ld{}});
    const size_t from = hvksim::transcript().size();
    EXPECT_EQ(U32(QJ_STATUS_VOLUME_FAILED), addConfig(used, r));
    EXPECT_TRUE(changes(from).empty());
}

// The adapter's own refusals come back as 0x4000 + its status, nothing kept.
void firmwareRefusals() {
    const U32 ctrl = startIr(freeHost());
    const U16 d0 = deviceOf(ctrl, 0x0A), d1 = deviceOf(ctrl, 0x0B);
    const std::string before = irState().dump();
    // A share larger than the drives: a bad field.
    Ld huge;
    huge.blocks = U64(1) << 40;
    std::vector<U8> rec = record({{d0, d1}}, {huge});
    EXPECT_EQ(qjcore::QJ_IOC_STATUS_BASE + 0x0007, addConfig(ctrl, rec));
    EXPECT_EQ(before, irState().dump());

    // A spare made of a member: the wrong state.
    std::vector<U8> ok = record({{d0, d1}}, {Ld{}});
    ASSERT_EQ(0u, addConfig(ctrl, ok));
    const std::string withVolume = irState().dump();
    EXPECT_EQ(qjcore::QJ_IOC_STATUS_BASE + 0x0008, pdCmd(ctrl, QJ_MAKE_GLOBAL_HOTSPARE, d0));
    EXPECT_EQ(withVolume, irState().dump());
}

// A stripe code whose stripe is smaller than one 4096-byte block.
void stripeBelowOneBlock() {
    const U32 ctrl = startIr(freeHost("ir-4k.json"));
    Ld small;
    small.stripe = 2;  // 2 KiB
    std::vector<U8> rec = record({{deviceOf(ctrl, 0x0A), deviceOf(ctrl, 0x0B)}}, {small});
    const size_t from = hvksim::transcript().size();
    EXPECT_EQ(U32(QJ_STATUS_INVALID_PARAMETER), addConfig(ctrl, rec));
    EXPECT_TRUE(changes(from).empty());
}

// Protection information asked for a drive that has none: the adapter's.
void piOnPlainDrive() {
    const U32 ctrl = startIr(freeHost("ir-pi.json"));
    std::vector<U8> rec = record({{deviceOf(ctrl, 0x0D), deviceOf(ctrl, 0x0B), deviceOf(ctrl, 0x0E)}},
                                 {ldOf(kRaid0, kShare, 8)});
    // 0x0E has no protection information.
    const std::string before = irState().dump();
    EXPECT_EQ(qjcore::QJ_IOC_STATUS_BASE + 0x0007, addConfig(ctrl, rec));
    EXPECT_EQ(before, irState().dump());
    // The same drives without it are taken.
    kxConfigLd(reinterpret_cast<KX_CONFIG_DATA*>(rec.data()), 0)->params.piType = 0;
    EXPECT_EQ(0u, addConfig(ctrl, rec));
}

// --- undo ----------------------------------------------------------------------------------------

void undoAfterFailures() {
    const U32 ctrl = startIr(freeHost());
    const U16 d0 = deviceOf(ctrl, 0x0A), d1 = deviceOf(ctrl, 0x0B), d2 = deviceOf(ctrl, 0x0C),
              d3 = deviceOf(ctrl, 0x0D);
    // The second volume is refused by the adapter: the first one goes again.
    Ld second;
    second.arrayRef = 1;
    second.blocks = U64(1) << 40;
    std::vector<U8> rec = record({{d0, d1}, {d2, d3}}, {Ld{}, second});
    size_t from = hvksim::transcript().size();
    EXPECT_EQ(qjcore::QJ_IOC_STATUS_BASE + 0x0007, addConfig(ctrl, rec));
    EXPECT_EQ((std::vector<std::string>{"0x02", "0x02", "0x03"}), changes(from));
    EXPECT_TRUE(irState()["volumes"].empty());

    // A spare that fails removes every volume of the command and the
    // spares made before it.
    std::vector<U8> spares = record({{d0, d1}}, {Ld{}}, {d2, d0});
    from = hvksim::transcript().size();
    EXPECT_EQ(qjcore::QJ_IOC_STATUS_BASE + 0x0008, addConfig(ctrl, spares));
    EXPECT_EQ((std::vector<std::string>{"0x02", "0x1D", "0x1D", "0x03", "0x1E"}), changes(from));
    const Json ir = irState();
    EXPECT_TRUE(ir["volumes"].empty());
    EXPECT_TRUE(ir["hotSpares"].empty());
    std::vector<U8> probe(616, 0);
    ASSERT_EQ(0u, configCmd(ctrl, QJ_READ_CONFIG, probe.data(), 616));
    EXPECT_EQ(32u, cfgOf(probe)->size);
}

// --- clear and spares ----------------------------------------------------------------------------

void clearConfig() {
    const U32 ctrl = startIr(fixture("ir-adapter.json"));
    size_t from = hvksim::transcript().size();
    ASSERT_EQ(0u, configCmd(ctrl, QJ_CLEAR_CONFIG, nullptr, 0));
    const auto sent = changes(from);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ("0x03", sent.front());
    const Json ir = irState();
    EXPECT_TRUE(ir["volumes"].empty());
    EXPECT_TRUE(ir["hotSpares"].empty());
    std::vector<U8> probe(616, 0);
    ASSERT_EQ(0u, configCmd(ctrl, QJ_READ_CONFIG, probe.data(), 616));
    EXPECT_EQ(32u, cfgOf(probe)->size);
    // The drive records follow: the members are unconfigured again.
    QJ_PD_LIST_T free;
    EXPECT_EQ(0u, qjir::GetUnconfigPds(ctrl, &free));
    EXPECT_EQ(5u, free.count);
    // Nothing left: still 0, nothing sent.
    from = hvksim::transcript().size();
    EXPECT_EQ(0u, configCmd(ctrl, QJ_CLEAR_CONFIG, nullptr, 0));
    EXPECT_TRUE(changes(from).empty());
}

// A volume that cannot be deleted does not hide behind the spare deleted
// after it.
// The clear's steps build on each other: a refused delete ends it, and the
// spares, which go with the last volume, stay with the volume kept.
void clearStopsAtFirstFailure() {
    const U32 ctrl = startIr(fixture("ir-adapter.json"),
                             R"({"kind":"mpi","function":"0x15","call":1,"iocStatus":"0x0008"})");
    const size_t from = hvksim::transcript().size();
    EXPECT_EQ(qjcore::QJ_IOC_STATUS_BASE + 0x0008, configCmd(ctrl, QJ_CLEAR_CONFIG, nullptr, 0));
    EXPECT_EQ((std::vector<std::string>{"0x03"}), changes(from));
    const Json ir = irState();
    EXPECT_EQ(1u, ir["volumes"].size());
    EXPECT_EQ(1u, ir["hotSpares"].size());
}

void hotSpares() {
    const U32 ctrl = startIr(fixture("ir-adapter.json"));
    const U16 free = deviceOf(ctrl, kFreeSas);
    size_t from = hvksim::transcript().size();
    ASSERT_EQ(0u, pdCmd(ctrl, QJ_MAKE_GLOBAL_HOTSPARE, free));
    EXPECT_EQ(std::vector<std::string>{"0x1D"}, changes(from));
    EXPECT_EQ(2u, irState()["hotSpares"].size());
    std::vector<U8> whole = readConfig(ctrl);
    ASSERT_EQ(2, cfgOf(whole)->sparesCount);
    EXPECT_EQ(free, kxConfigSpare(cfgOf(whole), 1)->ref.deviceId);
    EXPECT_EQ(0, kxConfigSpare(cfgOf(whole), 1)->type);

    from = hvksim::transcript().size();
    ASSERT_EQ(0u, pdCmd(ctrl, QJ_REMOVE_HOTSPARE, free));
    EXPECT_EQ(std::vector<std::string>{"0x1E"}, changes(from));
    EXPECT_EQ(1u, irState()["hotSpares"].size());
    EXPECT_EQ(U32(QJ_STATUS_DEVICE_NOT_FOUND), pdCmd(ctrl, QJ_MAKE_GLOBAL_HOTSPARE, 99));
    EXPECT_EQ(U32(QJ_STATUS_DEVICE_NOT_FOUND), pdCmd(ctrl, QJ_REMOVE_HOTSPARE, 99));
}

// One drive's add or delete of a command over several: whether the drive
// cache's rebuild (every device's pages read again) follows the change.
struct SpareStepCase {
    const char* what;
    U8 cmd;
    U8 refresh;
    U8 earlierMade;
    const char* faults;  // injected after the start; "" for none
    U32 status;
    bool refreshed;
};

const SpareStepCase kSpareSteps[] = {
    {"an add with more to follow", QJ_MAKE_GLOBAL_HOTSPARE, QJ_SPARE_REFRESH_LATER, 0, "", 0, false},
    {"the last add", QJ_MAKE_GLOBAL_HOTSPARE, QJ_SPARE_REFRESH_LAST, 1, "", 0, true},
    {"a refused add after one made", QJ_MAKE_GLOBAL_HOTSPARE, QJ_SPARE_REFRESH_LATER, 1,
     R"({"kind":"mpi","function":"0x15","call":1,"iocStatus":"0x0008"})", qjcore::QJ_IOC_STATUS_BASE + 0x0008, true},
    {"a refused first add", QJ_MAKE_GLOBAL_HOTSPARE, QJ_SPARE_REFRESH_LAST, 0,
     R"({"kind":"mpi","function":"0x15","call":1,"iocStatus":"0x0008"})", qjcore::QJ_IOC_STATUS_BASE + 0x0008, false},
    {"a delete with more to follow", QJ_REMOVE_HOTSPARE, QJ_SPARE_REFRESH_LATER, 0, "", 0, false},
    {"an unknown step", QJ_MAKE_GLOBAL_HOTSPARE, 0, 0, "", U32(QJ_STATUS_INVALID_PARAMETER), false},
};

void spareStep() {
    const SpareStepCase& c = kSpareSteps[gCase];
    SCOPED_TRACE(c.what);
    const U32 ctrl = startIr(fixture("ir-adapter.json"), c.faults);
    // The add makes the free drive a spare; the delete frees the spare there.
    const U16 drive = deviceOf(ctrl, c.cmd == QJ_REMOVE_HOTSPARE ? kSpare : kFreeSas);
    QJ_SPARE_STEP_T step{};
    step.refresh = c.refresh;
    step.earlierMade = c.earlierMade;
    QJ_LIB_CMD_PARAM_T p{};
    p.cmdType = QJ_PD_CMD_TYPE;
    p.cmd = c.cmd;
    p.ctrlId = ctrl;
    p.pdRef.deviceId = drive;
    p.pData = &step;
    p.dataSize = sizeof step;
    const size_t from = hvksim::transcript().size();
    EXPECT_EQ(c.status, qjir::ProcessLibCommandIR3(&p));
    const bool refusedByTheLibrary = c.refresh == 0;
    ASSERT_EQ(refusedByTheLibrary ? 0u : 1u, changes(from).size());
    // The change itself is the first request; any request after it is the
    // rebuild's (the adapter's events are no requests).
    size_t requests = 0;
    for (const std::string& text : hvksim::transcript(from))
        if (Json::parse(text, nullptr, false).value("kind", "") == "mpi")
            ++requests;
    EXPECT_EQ(c.refreshed, requests > 1) << requests;
}

// A step record of another size is refused with nothing sent.
void spareStepOfAnotherSize() {
    const U32 ctrl = startIr(fixture("ir-adapter.json"));
    U8 bytes[8] = {QJ_SPARE_REFRESH_LAST};
    QJ_LIB_CMD_PARAM_T p{};
    p.cmdType = QJ_PD_CMD_TYPE;
    p.cmd = QJ_MAKE_GLOBAL_HOTSPARE;
    p.ctrlId = ctrl;
    p.pdRef.deviceId = deviceOf(ctrl, kFreeSas);
    p.pData = bytes;
    p.dataSize = sizeof bytes;
    const size_t from = hvksim::transcript().size();
    EXPECT_EQ(U32(QJ_STATUS_INVALID_DATA_SIZE), qjir::ProcessLibCommandIR3(&p));
    EXPECT_TRUE(hvksim::transcript(from).empty());
}

// --- allowed operations --------------------------------------------------------------------------

struct AllowedCase {
    const char* what;
    std::string host;
    bool add, clear;
};
std::vector<AllowedCase> allowedCases() {
    return {
        {"one volume, two free drives", fixture("ir-adapter.json"), true, true},
        {"no volume, five free drives", freeHost(), true, false},
        // One free drive only: the SATA drive is made a spare as well.
        {"one free drive", Json{{"hvk", [] {
                                      Json hvk = fixtureHvk("ir-adapter.json");
                                      for (Json& a : hvk["adapters"])
                                          if (a.value("family", "") == "ir")
                                              a["hotSpares"].push_back({{"handle", "0x000E"}, {"pool", 1}});
                                      return hvk;
                                  }()}}.dump(),
         false, true},
    };
}

void allowedCase() {
    const AllowedCase c = allowedCases()[gCase];
    {
        SCOPED_TRACE(c.what);
        const U32 ctrl = startIr(c.host);
        KX_CONFIG_ALLOWED_OPS ops;
        ops.w = 0xFFFFFFFF;
        ASSERT_EQ(0u, configCmd(ctrl, QJ_GET_CONFIG_ALLOWED_OPERATION, &ops, sizeof ops));
        EXPECT_EQ(c.add, bool(ops.bits.addConfig));
        EXPECT_EQ(c.clear, bool(ops.bits.clearConfig));
        EXPECT_EQ(0u, ops.w & ~3u);
        EXPECT_EQ(U32(QJ_STATUS_INVALID_DATA_SIZE), configCmd(ctrl, QJ_GET_CONFIG_ALLOWED_OPERATION, &ops, 3));
    }
}

}  // namespace

TEST(IrConfig, AddsReadBack) {
    for (gCase = 0; gCase < sizeof kAdds / sizeof kAdds[0]; ++gCase)
        IR_ISOLATED(addCase);
}
TEST(IrConfig, SpanDepthTwoUsesSpanZero) { IR_ISOLATED(spanDepthTwo); }
TEST(IrConfig, TwoVolumesReadBackWhole) { IR_ISOLATED(twoVolumes); }
TEST(IrConfig, DeleteOfTheLastVolume) { IR_ISOLATED(deleteLastVolume); }
TEST(IrConfig, ReadShapes) {
    IR_ISOLATED(readShapes);
    IR_ISOLATED(readEmpty);
}
TEST(IrConfig, LibraryRefusalsSendNothing) {
    IR_ISOLATED(libraryRefusals);
    IR_ISOLATED(memberDriveRefused);
}
TEST(IrConfig, FirmwareRefusalsChangeNothing) {
    IR_ISOLATED(firmwareRefusals);
    IR_ISOLATED(piOnPlainDrive);
}
TEST(IrConfig, StripeBelowOneBlockIsRefused) { IR_ISOLATED(stripeBelowOneBlock); }
TEST(IrConfig, UndoAfterFailures) { IR_ISOLATED(undoAfterFailures); }
TEST(IrConfig, Clear) { IR_ISOLATED(clearConfig); }
TEST(IrConfig, ClearStopsAtTheFirstFailure) { IR_ISOLATED(clearStopsAtFirstFailure); }
TEST(IrConfig, HotSpares) { IR_ISOLATED(hotSpares); }
TEST(IrConfig, SpareStepsRefreshOnlyAfterTheLastChange) {
    for (gCase = 0; gCase < std::size(kSpareSteps); ++gCase)
        IR_ISOLATED(spareStep);
    IR_ISOLATED(spareStepOfAnotherSize);
}
TEST(IrConfig, AllowedOperations) {
    for (gCase = 0; gCase < allowedCases().size(); ++gCase)
        IR_ISOLATED(allowedCase);
}

// The record reader alone: hostile counts and sizes never read past the
// buffer given, and are told apart by their status.
TEST(IrConfig, RecordReader) {
    std::vector<U8> good = record({{1, 2}}, {Ld{}}, {3});
    EXPECT_EQ(0u, qjir::CheckAddConfigRecord(good.data(), U32(good.size())));
    struct Case {
        const char* what;
        U16 arrayCount, arraySize, logDrvCount, logDrvSize, sparesCount, sparesSize;
        U32 status;
    };
    const Case cases[] = {
        {"counts beyond the buffer", 200, 288, 1, 256, 1, 40, QJ_STATUS_INVALID_DATA_SIZE},
        {"huge counts", 0xFFFF, 288, 0xFFFF, 256, 0xFFFF, 40, QJ_STATUS_INVALID_DATA_SIZE},
        {"array size 544", 1, 544, 1, 256, 1, 40, QJ_STATUS_INVALID_PARAMETER},
        {"ld size 0", 1, 288, 1, 0, 1, 40, QJ_STATUS_INVALID_PARAMETER},
        {"spare size 8", 1, 288, 1, 256, 1, 8, QJ_STATUS_INVALID_PARAMETER},
        {"no spares, any spare size", 1, 288, 1, 256, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<U8> r = good;
        auto* h = reinterpret_cast<KX_CONFIG_DATA*>(r.data());
        h->arrayCount = c.arrayCount;
        h->arraySize = c.arraySize;
        h->logDrvCount = c.logDrvCount;
        h->logDrvSize = c.logDrvSize;
        h->sparesCount = c.sparesCount;
        h->sparesSize = c.sparesSize;
        EXPECT_EQ(c.status, qjir::CheckAddConfigRecord(r.data(), U32(r.size())));
    }
    EXPECT_EQ(U32(QJ_STATUS_INVALID_DATA_PTR), qjir::CheckAddConfigRecord(nullptr, 616));
}
