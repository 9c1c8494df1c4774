// The HBA library's drive-to-host-disk map and its partition command, against
// the stand-in's host (the built-in host's IT adapter at minor 0).
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hbalib/src/common/source/ItHostMap.h"
#include "hbalib/src/common/source/QjItLib.h"
#include "hbalib/src/core/QjHostMap.h"
#include "libmods/DataPro/QjLibStatus.h"
#include "tests/unit/hbalib/lifecycle_isolate.h"
#include "tests/unit/hbalib/transport_fixture.h"

namespace {

using Json = nlohmann::json;
constexpr U32 kCtrl = 0x05000000u;

Json defaultHost() {
    std::ifstream in(std::string(TOVRANE_FIXTURES) + "/hvk/default-host.json");
    return Json::parse(in).at(0).at("value");
}

void start(const Json& hvk) {
    const std::string patch = Json::array({{{"op", "add"}, {"path", "/hvk"}, {"value", hvk}}}).dump();
    transport_test::startLibraryHost("hostmap", patch);
    QJ_CTRL_LIST_T list;
    ASSERT_EQ(0u, transport_test::libCmd(QJ_SYSTEM_CMD_TYPE, QJ_INIT_LIB, 0, &list, sizeof list));
    ASSERT_GE(list.count, 1);
    ASSERT_EQ(kCtrl, list.ctrlId[0]);
}

struct Map {
    U32 rc;
    QJ_DRIVE_DISTRIBUTION_T d;
};
Map driveMap(U32 size = sizeof(QJ_DRIVE_DISTRIBUTION_T)) {
    Map m{};
    std::memset(&m.d, 0xEE, sizeof m.d);
    m.rc = transport_test::libCmd(QJ_CTRL_CMD_TYPE, QJ_PD_DISTRIBUTION, kCtrl, &m.d, size);
    return m;
}

std::string nameOf(const QJ_DRIVE_DISTRIBUTION_ENTRY_T& e) {
    return std::string(reinterpret_cast<const char*>(e.osDiskName), 16);
}

U32 quietLog(U32, const char*, ...) { return 0; }

// The drives with their UIDs as the host names them: 36, 20 and 15
// characters, each kept by the 15-character rule.
void mapWithUidLengths() {
    Json hvk = defaultHost();
    const std::string u36 = "naa.6000c500a1b2c3000000000000000013";
    const std::string u15 = "mpx.vmhba1:C0:T";
    hvk["host"]["disks"]["0/0x0013"]["uid"] = u36;
    hvk["host"]["disks"]["0/0x0015"]["uid"] = u15;
    start(hvk);
    Map m = driveMap();
    ASSERT_EQ(0u, m.rc);
    std::vector<std::string> uids;
    ASSERT_EQ(0u, qjcore::QJHostUids(quietLog, "test", "vmhba1", &uids));
    // Every drive the host presents is mapped, once.
    EXPECT_EQ(int(uids.size()), m.d.mappedDevicesCount);
    std::vector<std::string> names;
    for (int i = 0; i < m.d.mappedDevicesCount; ++i) {
        names.push_back(nameOf(m.d.entries[i]));
        EXPECT_EQ(0u, m.d.entries[i].osDriveNumber);  // the first path's LUN
        EXPECT_EQ(0u, m.d.entries[i].reserved);
    }
    auto has = [&](const std::string& want) {
        for (const std::string& n : names)
            if (n == want)
                return true;
        return false;
    };
    const std::string zero(1, '\0');
    // 36: the 21st to 35th characters; 15: whole.
    EXPECT_TRUE(has(u36.substr(20, 15) + zero));
    EXPECT_TRUE(has(u15 + zero));
    // A derived UID of 20 characters: its last 16 with the final one cut.
    int twenty = 0;
    for (const std::string& u : uids)
        if (u.size() == 20) {
            ++twenty;
            EXPECT_TRUE(has(u.substr(4, 15) + zero)) << u;
        }
    EXPECT_LT(0, twenty);
}

void hiddenDriveLeavesMapWhole() {
    Json hvk = defaultHost();
    for (Json& a : hvk["adapters"])
        if (a["minor"] == 0)
            a["targets"]["0x0016"]["hidden"] = true;
    start(hvk);
    const size_t m0 = hvksim::transcript().size();
    Map m = driveMap();
    // Hidden from the host: not on it, the others all mapped, and the
    // command answers as for a whole map.
    EXPECT_EQ(0u, m.rc);
    std::vector<std::string> uids;
    ASSERT_EQ(0u, qjcore::QJHostUids(quietLog, "test", "vmhba1", &uids));
    EXPECT_EQ(int(uids.size()), m.d.mappedDevicesCount);
    EXPECT_LT(0, m.d.mappedDevicesCount);
    EXPECT_FALSE(transport_test::lines({{"kind", "invoke"}, {"callback", 23}}, m0).empty());
    std::ifstream log("corbelixdebugit.txt");
    const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(std::string::npos, text.find("isOneDriveNotExposed is 1"));
}

void mapFailuresAndRefusals() {
    start(defaultHost());
    EXPECT_EQ(U32(QJ_STATUS_INVALID_DATA_SIZE), driveMap(10803).rc);
    QJ_LIB_CMD_PARAM_T p{};
    p.cmdType = QJ_CTRL_CMD_TYPE;
    p.cmd = QJ_PD_DISTRIBUTION;
    p.ctrlId = kCtrl;
    p.dataSize = sizeof(QJ_DRIVE_DISTRIBUTION_T);
    EXPECT_EQ(U32(QJ_STATUS_INVALID_DATA_PTR), ProcessLibCommandIT(&p));
    struct Case {
        const char* what;
        const char* fault;
        U32 rc;
        bool someKept;
    };
    const Case cases[] = {
        {"adapter unknown", R"({"kind":"storage","program":"mapBusSlotFunc","errno":"EIO"})", 0xFFFFFFFFu, false},
        {"UID list", R"({"kind":"storage","program":"activeDeviceUIDs","errno":"EIO"})", 0xFFFFFFFFu, false},
        {"third host page", R"({"kind":"storage","program":"vpd83","call":3,"errno":"EIO"})", 0xFFFFFFFFu, true},
        {"paths", R"({"kind":"storage","program":"channelsTargetsLuns","errno":"EIO"})", 0xFFFFFFFFu, false},
    };
    for (const Case& c : cases) {
        hvksim::clearFaults();
        hvksim::injectFault(c.fault);
        Map m = driveMap();
        EXPECT_EQ(c.rc, m.rc) << c.what;
        EXPECT_EQ(c.someKept, m.d.mappedDevicesCount > 0) << c.what;
    }
    hvksim::clearFaults();
    // Hostile counts stay inside the room given.
    hvksim::injectFault(R"({"kind":"storage","program":"activeDeviceUIDs","hostile":true})");
    Map m = driveMap();
    EXPECT_LE(m.d.mappedDevicesCount, 300);
    hvksim::clearFaults();

    // The HBA library reads no partition table: the buffer comes back zeroed.
    std::vector<U8> buffer(200, 0xEE);
    QJ_LIB_CMD_PARAM_T q{};
    q.cmdType = QJ_SYSTEM_CMD_TYPE;
    q.cmd = QJ_GET_PARTITION_INFO;
    q.pData = buffer.data();
    q.dataSize = U32(buffer.size());
    EXPECT_EQ(U32(QJ_STATUS_INVALID_CMD), ProcessLibCommandIT(&q));
    EXPECT_EQ(std::vector<U8>(200, 0), buffer);
    q.pData = nullptr;
    EXPECT_EQ(U32(QJ_STATUS_INVALID_DATA_PTR), ProcessLibCommandIT(&q));
}

}  // namespace

// The SCSI host number of a controller found on the control node: the
// driver's /proc entry naming its instance, which discovery makes the port
// number (0 when no entry passes).
struct HostNumberCase {
    const char* what;
    Json adapter;  // members added to the control-node host's adapter
    const char* faults;
    U32 status;
    U32 hostNo;
};

Json nodeHost() {
    std::ifstream in(std::string(TOVRANE_FIXTURES) + "/hvk/node-channel.json");
    return Json::parse(in).at(0).at("value");
}

void hostNumber(const HostNumberCase& c) {
    Json hvk = nodeHost();
    for (auto it = c.adapter.begin(); it != c.adapter.end(); ++it)
        hvk["adapters"][0][it.key()] = it.value();
    start(hvk);
    if (c.faults)
        hvksim::injectFault(c.faults);
    U32 host = 0xEEEE;
    EXPECT_EQ(c.status, qjit::qj_proc_get_host_no(kCtrl, &host));
    if (c.status == 0) {
        EXPECT_EQ(c.hostNo, host);
    }
    EXPECT_EQ(c.hostNo, qjit::GetCtrl(kCtrl)->portNum) << "as discovery found it";
    EXPECT_EQ(U32(QJ_STATUS_INVALID_PARAMETER), qjit::qj_proc_get_host_no(kCtrl, nullptr));
    EXPECT_EQ(U32(QJ_STATUS_INVALID_CTRL), qjit::qj_proc_get_host_no(kCtrl + 9, &host));
}

const HostNumberCase kHostNumbers[] = {
    {"the driver's entry for instance 0", Json::object(), nullptr, 0, 1},
    {"a host number of its own", {{"scsiHost", 7}}, nullptr, 0, 7},
    {"an entry naming another instance", {{"procEntry", "ioc3: ZUQSAS0x00E6, FwRev=0h\n"}}, nullptr,
     QJ_STATUS_HOST_FILE_FAILED, 0},
    {"an entry of another driver", {{"procEntry", "ioc0: OTHER, FwRev=0h\n"}}, nullptr,
     QJ_STATUS_HOST_FILE_FAILED, 0},
    {"no number after ioc", {{"procEntry", "ioc: ZUQSAS\n"}}, nullptr, QJ_STATUS_HOST_FILE_FAILED, 0},
    {"a name that is no number", {{"scsiHost", "host1"}}, nullptr, QJ_STATUS_HOST_FILE_FAILED, 0},
};

TEST(ItHostMap, HostNumberOfTheControlNodesController) {
    for (const HostNumberCase& c : kHostNumbers) {
        SCOPED_TRACE(c.what);
        QJ_ISOLATED(hostNumber(c));
    }
}

// The /proc folder cannot be listed: the lookup fails, nothing is guessed.
void hostNumberFolderFails() {
    start(nodeHost());
    hvksim::injectFault(R"({"kind":"fs","program":"/proc/scsi/quintoscsih","errno":"EIO"})");
    U32 host = 0xEEEE;
    EXPECT_EQ(U32(QJ_STATUS_INVALID_PARAMETER), qjit::qj_proc_get_host_no(kCtrl, &host));
    EXPECT_EQ(0xEEEEu, host);
}
TEST(ItHostMap, HostNumberFolderThatCannotBeListed) { QJ_ISOLATED(hostNumberFolderFails()); }

TEST(ItHostMap, UidLengthsOfTheHost) { QJ_ISOLATED(mapWithUidLengths()); }
TEST(ItHostMap, HiddenDriveLeavesTheMapWhole) { QJ_ISOLATED(hiddenDriveLeavesMapWhole()); }
TEST(ItHostMap, FailuresAreTheCommands) { QJ_ISOLATED(mapFailuresAndRefusals()); }
