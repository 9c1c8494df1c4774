// The HBA library's lifecycle against the platform stand-in: discovery and
// the controller list on the hosts that matter, the library-level commands,
// and exit. Each case runs in a process of its own (lifecycle_isolate.h).
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "hbalib/src/common/source/ItLifecycle.h"
#include "hbalib/src/common/source/ItThreads.h"
#include "hbalib/src/common/source/QjItLib.h"
#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/DataPro/QjLibStatus.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlInfo.h"
#include "sim/hvk/HvkSimTest.h"
#include "tests/unit/hbalib/lib_fixture.h"
#include "tests/unit/hbalib/lifecycle_isolate.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// A run's own folder, the working directory of the library, whose settings
// file sends the library's log there.
std::string runFolder() {
    // scratchFolder empties and recreates the folder named after the kind, the process and the
    // test, so a second call in the same process and test deletes what the first one left. Tests
    // that need the path later therefore call this once and keep the result.
    const fs::path dir = qjtest::scratchFolder("qjlife");
    // The stream is a temporary, closed at the end of this statement, so the settings are on disk
    // before the library looks for them. libraryParameters reads back both values: level 2 and
    // this folder.
    std::ofstream(dir / "corbelixconfit.ini") << "DEBUGLEVEL=2\nDEBUGDIR=" << dir.string() << "\n";
    fs::current_path(dir);
    return dir.string();
}

// The standing pages come along because an adapter without them fails its discovery. A test
// changes a case by overwriting members of the returned object; assigning "pages" replaces the
// whole set rather than adding to it.
json itAdapter(int minor) {
    return {{"minor", minor}, {"family", "it"}, {"type", 7}, {"pages", qjlibtest::standingAdapterPages()}};
}

// A host of the hypervisor platform with these adapters on the native channel.
json host(json adapters, json platform = json::object(), json driver = json::object()) {
    // These are defaults that the caller's platform members replace one by one: {{"nativeChannel",
    // false}} turns off that channel and leaves "brisan" true.
    json p = {{"brisan", true}, {"nativeChannel", true}, {"controlNode", false}};
    for (auto it = platform.begin(); it != platform.end(); ++it)
        p[it.key()] = it.value();
    json h = {{"hvk", {{"platform", p}, {"adapters", adapters}}}};
    if (!driver.empty())
        h["hvk"]["driver"] = driver;
    return h;
}

// The folder is made and entered before the session starts. The host goes in as JSON text here,
// while startUpReport passes the path of a fixture file in the same place.
void startHost(const json& h) { hvksim::startSession(runFolder(), h.dump()); }

U32 libCmd(U8 type, U8 cmd, U32 ctrlId = 0, void* data = nullptr, U32 size = 0, U8 param0 = 0) {
    // Value-initialisation zeroes the whole block, so members a test does not set are 0 and
    // nothing carries over from an earlier command.
    QJ_LIB_CMD_PARAM_T p{};
    p.cmdType = type;
    p.cmd = cmd;
    p.ctrlId = ctrlId;
    p.pData = data;
    p.dataSize = size;
    p.cmdParam_1b[0] = param0;
    return ProcessLibCommandIT(&p);
}

// The list is filled with 0xEE first, so a zero that a test finds in it must have been written by
// the library. After a failed initialisation the list may still hold that pattern, and its count
// means nothing then.
U32 initLib(QJ_CTRL_LIST_T* list) {
    std::memset(list, 0xEE, sizeof *list);
    return libCmd(QJ_SYSTEM_CMD_TYPE, QJ_INIT_LIB, 0, list, sizeof *list);
}

// Counts the transcript lines of one kind. `extra` is looked for in the raw text and not in the
// parsed members, so it has to match the transcript's own spelling, quotes and spacing included.
size_t countLines(const std::string& kind, const std::string& extra = "") {
    size_t n = 0;
    for (const std::string& line : hvksim::transcript()) {
        // With exceptions off, a line that is not valid JSON parses to a discarded value, which is
        // no object and is passed over.
        json j = json::parse(line, nullptr, false);
        if (j.is_object() && j.value("kind", "") == kind &&
            (extra.empty() || line.find(extra) != std::string::npos))
            ++n;
    }
    return n;
}

// The steps share one library instance and build on each other: the first list is the reference
// for the later ones, and the exit comes last because nothing can be initialised after it.
void listsManagedAdapters() {
    std::vector<json> adapters;
    for (int m = 0; m < 3; ++m)
        adapters.push_back(itAdapter(m));
    startHost(host(adapters));
    QJ_CTRL_LIST_T list;
    ASSERT_EQ(0u, initLib(&list));
    // An ASSERT leaves just this function. QJ_ISOLATED still prints the failures afterwards and
    // ends the child with status 1, which is how the parent learns of them.
    ASSERT_EQ(3, list.count);
    EXPECT_EQ(0, list.flags);
    // A controller's id is its position in the list with 0x05 in the top byte, so the third
    // adapter is 0x05000002.
    for (U32 i = 0; i < 3; ++i)
        EXPECT_EQ(0x05000000u | i, list.ctrlId[i]);
    // The unused slots must have been cleared by the library, as initLib left 0xEE in them.
    for (U32 i = 3; i < 64; ++i)
        EXPECT_EQ(0u, list.ctrlId[i]);
    for (U32 i = 0; i < 3; ++i)
        EXPECT_EQ(1, qjit::IsCtrlIT(0x05000000u | i));

    // A second init refills the list from the table without rediscovery.
    const size_t opens = countLines("mgmtInit");
    QJ_CTRL_LIST_T again;
    EXPECT_EQ(0u, initLib(&again));
    // Comparing whole records works because initLib gave both the same fill, so bytes the library
    // leaves alone are equal too.
    EXPECT_EQ(0, std::memcmp(&list, &again, sizeof list));
    EXPECT_EQ(opens, countLines("mgmtInit"));

    // The list command, and its size rule.
    QJ_CTRL_LIST_T fetched;
    EXPECT_EQ(0u, libCmd(QJ_SYSTEM_CMD_TYPE, QJ_GET_CTRL_LIST, 0, &fetched, sizeof fetched));
    EXPECT_EQ(0, std::memcmp(&list, &fetched, sizeof list));
    // The count is two bytes, so an untouched one reads 0x5A5A. The size passed next is one byte
    // short, which must be refused before anything is copied.
    std::memset(&fetched, 0x5A, sizeof fetched);
    EXPECT_EQ(U32(QJ_STATUS_INVALID_DATA_SIZE),
              libCmd(QJ_SYSTEM_CMD_TYPE, QJ_GET_CTRL_LIST, 0, &fetched, sizeof fetched - 1));
    EXPECT_EQ(0x5A5A, fetched.count) << "the caller's buffer is left untouched";

    // Controller commands: served types lock, unserved ones answer 0x800E;
    // the position without the library byte is no controller.
    EXPECT_EQ(U32(QJ_STATUS_INVALID_CMD), libCmd(QJ_LD_CMD_TYPE, 0, 0x05000001));
    // Position 7 has no adapter. The same command on position 1 gets as far as INVALID_CMD, so the
    // two statuses tell a missing controller from a command that is not served.
    EXPECT_EQ(U32(QJ_STATUS_INVALID_CTRL), libCmd(QJ_LD_CMD_TYPE, 0, 0x05000007));
    EXPECT_EQ(U32(QJ_STATUS_INVALID_CMD), libCmd(QJ_OOB_CMD_TYPE, 0, 0x05000001));
    EXPECT_EQ(U32(QJ_STATUS_INVALID_CTRL), libCmd(QJ_OOB_CMD_TYPE, 0, 0x05000009));
    EXPECT_EQ(U32(QJ_STATUS_INVALID_CTRL), libCmd(QJ_CTRL_CMD_TYPE, QJ_GET_PCI_INFO, 0x00000000));
    KX_DRV_PCI_INFORMATION pci;
    EXPECT_EQ(U32(QJ_STATUS_INVALID_DATA_SIZE),
              libCmd(QJ_CTRL_CMD_TYPE, QJ_GET_PCI_INFO, 0x05000000, &pci, sizeof pci - 1));
    EXPECT_EQ(U32(QJ_STATUS_INVALID_CMD), libCmd(QJ_CTRL_CMD_TYPE, 2, 0x05000000));
    EXPECT_EQ(U32(QJ_STATUS_INVALID_CMD), libCmd(QJ_PD_CMD_TYPE, 1, 0x05000000));

    // The controller information cut to the caller's size, with the fill's
    // status either way.
    std::vector<U8> whole(sizeof(KX_CTRL_INFO), 0x77), part(sizeof(KX_CTRL_INFO), 0x77);
    // The status is kept and compared rather than expected to be 0: what matters is that the short
    // call gives the same answer as the full one.
    const U32 full = libCmd(QJ_CTRL_CMD_TYPE, QJ_GET_CTRL_INFO, 0x05000000, whole.data(), U32(whole.size()));
    EXPECT_EQ(full, libCmd(QJ_CTRL_CMD_TYPE, QJ_GET_CTRL_INFO, 0x05000000, part.data(), 100));
    EXPECT_EQ(0, std::memcmp(whole.data(), part.data(), 100));
    // The second buffer is full-sized although 100 bytes were announced, so a copy running past
    // the limit would land in byte 100 and change its 0x77.
    EXPECT_EQ(0x77, part[100]);
    EXPECT_EQ(U32(QJ_STATUS_INVALID_DATA_PTR), libCmd(QJ_CTRL_CMD_TYPE, QJ_GET_CTRL_INFO, 0x05000000, nullptr, 100));

    // Exit: the gate closes, a second exit does nothing.
    EXPECT_EQ(0u, libCmd(QJ_SYSTEM_CMD_TYPE, QJ_EXIT_LIB));
    // The count is taken after the first exit and compared again after the second, so a channel
    // closed twice would show as a fourth line.
    const size_t destroys = countLines("destroy");
    EXPECT_EQ(3u, destroys) << "each channel closed once";
    EXPECT_EQ(0u, libCmd(QJ_SYSTEM_CMD_TYPE, QJ_EXIT_LIB));
    EXPECT_EQ(destroys, countLines("destroy"));
    EXPECT_EQ(U32(QJ_STATUS_LIB_NOT_INITIALIZED),
              libCmd(QJ_SYSTEM_CMD_TYPE, QJ_GET_CTRL_LIST, 0, &fetched, sizeof fetched));
    EXPECT_EQ(U32(QJ_STATUS_LIB_NOT_INITIALIZED), libCmd(QJ_CTRL_CMD_TYPE, 5, 0x05000000));
    // Exit is final: initialising afterwards is refused. An initialisation that failed is
    // different and may be repeated, as failedInitStartsAgain shows.
    EXPECT_EQ(U32(QJ_STATUS_LIB_NOT_INITIALIZED), initLib(&again));
}

TEST(LifecycleTest, ListsManagedAdaptersAndExits) { QJ_ISOLATED(listsManagedAdapters()); }

// The start-up report after the library's version: the operating system and
// the driver of the first adapter, then each adapter with its images.
void startUpReport() {
    hvksim::startSession(runFolder(), TOVRANE_FIXTURES "/hvk/default-host.json");
    QJ_CTRL_LIST_T list;
    ASSERT_EQ(0u, initLib(&list));
    // The log is opened by its bare name because runFolder made its folder the working directory.
    // If the file is missing the text is empty, and the search for the version line fails.
    const std::string log = [] {
        std::ifstream in("corbelixdebugit.txt");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    const size_t library = log.find("PrintVersions: Library version :07.3808.0200.0000");
    ASSERT_NE(std::string::npos, library) << log;
    const std::string report = log.substr(library);
    // Each search starts where the last match was found, which checks the order of the lines as
    // well as their presence. A missing line leaves the position alone, so the lines after it are
    // still looked for.
    size_t at = 0;
    for (const char* line : {"PrintVersions: OS Name : ",
                             "PrintVersions: Driver Name : quinto3   Driver Version : 43.100.00.00",
                             "PrintVersions: Controller 0x5000000",
                             "PrintVersions: ImageComponent[0x0] => Name : APP     Version : 24.00.01.00",
                             "PrintVersions: ImageComponent[0x1] => Name : BIOS    Version : "}) {
        const size_t found = report.find(line, at);
        EXPECT_NE(std::string::npos, found) << line << "\n" << report;
        if (found != std::string::npos)
            at = found;
    }
}
TEST(LifecycleTest, StartUpReportNamesTheDriverAndEachAdaptersImages) { QJ_ISOLATED(startUpReport()); }

// Each row gives a host, the status of initialisation, the expected number of controllers and
// whether the library counts as initialised. The last is separate from the count: a host without a
// driver initialises with an empty list, while one without the platform directory does not
// initialise.
void hostCases() {
    struct Case {
        const char* what;
        json host;
        U32 status;
        int count;
        bool initialised;
    };
    json sw = itAdapter(1);
    sw["portFacts"] = {{"portType", 0x31}};
    // Parsing throws if the file cannot be read, so a missing fixture stops the run instead of
    // passing as an empty host.
    auto fixture = [](const char* name) {
        return json::parse(std::ifstream(std::string(TOVRANE_FIXTURES "/hvk/") + name));
    };
    // The 65-adapter row expects 64, the number of ids the list has room for. In the row with `sw`
    // in the middle, three adapters go in and two are listed.
    const Case cases[] = {
        {"no platform directory", fixture("no-brisan.json"), QJ_STATUS_NOT_PLATFORM, 0, false},
        {"no driver", fixture("no-driver.json"), 0, 0, true},
        {"no native channel and no node", host(json::array(), {{"nativeChannel", false}}), 0, 0, true},
        // Native discovery ends with 0x8043, which initialisation only logs.
        {"no 64-bit support", fixture("no-64bit-driver.json"), 0, 0, true},
        {"no 64-bit support, two adapters", host({itAdapter(0), itAdapter(1)}, {}, {{"support64Bit", false}}),
         0, 0, true},
        {"65 adapters", fixture("adapters-65.json"), 0, 64, true},
        {"IR firmware in the HBA family", fixture("ir-firmware-hba-family.json"), 0, 2, true},
        {"unmanaged adapter between managed ones", fixture("unmanaged-minor2.json"), 0, 2, true},
        {"a switch is removed", fixture("pcie-switch.json"), 0, 1, true},
        {"a switch gives its number to the next", host({itAdapter(0), sw, itAdapter(2)}), 0, 2, true},
        {"the control node without a native channel", fixture("node-channel.json"), 0, 1, true},
        {"the default host: the IR adapter answers its own family only", fixture("default-host.json"), 0, 1,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One library per process: each case in a child of its own.
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The scratch folder's name contains the process id, so this call in the child gives
            // each case a folder and transcript of its own.
            startHost(c.host);
            QJ_CTRL_LIST_T list;
            U32 rc = initLib(&list);
            // Results are gathered in a flag because a failure recorded by the test framework here
            // would stay in the child's memory. The exit status carries the verdict to the parent,
            // and the message on standard error explains it.
            bool ok = rc == c.status;
            if (c.initialised)
                ok = ok && list.count == c.count;
            QJ_CTRL_LIST_T fetched;
            U32 gate = libCmd(QJ_SYSTEM_CMD_TYPE, QJ_GET_CTRL_LIST, 0, &fetched, sizeof fetched);
            ok = ok && (c.initialised ? gate == 0 : gate == QJ_STATUS_LIB_NOT_INITIALIZED);
            // The exit has to come before the counting, since channels kept for listed controllers
            // are still open until then.
            libCmd(QJ_SYSTEM_CMD_TYPE, QJ_EXIT_LIB);
            // Every channel that was begun is destroyed exactly once, kept or not.
            const size_t begun = countLines("begin");
            const size_t destroyed = countLines("destroy");
            ok = ok && begun == destroyed;
            if (!ok)
                fprintf(stderr, "%s: rc 0x%x count %d gate 0x%x begun %zu destroyed %zu\n", c.what, rc,
                        list.count, gate, begun, destroyed);
            // The session is ended by hand because _exit runs no exit handlers, neither the
            // library's nor those the child inherited through fork.
            hvksim::endSession();
            _exit(ok ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(child, waitpid(child, &status, 0));
        // WIFEXITED comes first because the exit status has a meaning only for a child that ended
        // normally; one killed by a signal fails here as well.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
}

TEST(LifecycleTest, DiscoveryOnTheHostsThatMatter) { QJ_ISOLATED(hostCases()); }

// Adapter 1 differs from adapter 0 by its iocFacts. Both are listed, but adapter 1 keeps protocol
// 0 while adapter 0 gets 2, and IsCtrlIT answers 1 for either.
void irAdapterKeepsProtocolZero() {
    json withIr = itAdapter(1);
    withIr["iocFacts"] = {{"iocCapabilities", 0x1000}};
    startHost(host({itAdapter(0), withIr}));
    QJ_CTRL_LIST_T list;
    ASSERT_EQ(0u, initLib(&list));
    ASSERT_EQ(2, list.count);
    qjit::QJ_CTRL* ir = qjit::GetCtrl(0x05000001);
    ASSERT_NE(nullptr, ir);
    EXPECT_EQ(0, ir->protocol);
    EXPECT_EQ(1, qjit::IsCtrlIT(0x05000001)) << "a protocol not set up counts as IT";
    EXPECT_EQ(2, qjit::GetCtrl(0x05000000)->protocol);
    // 0x3F is position 63, the last the list could hold, and this host has nothing there.
    EXPECT_EQ(1, qjit::IsCtrlIT(0x0500003F)) << "an unknown controller counts as IT";
    libCmd(QJ_SYSTEM_CMD_TYPE, QJ_EXIT_LIB);
}

TEST(LifecycleTest, IrFirmwareIsListedWithProtocolZero) { QJ_ISOLATED(irAdapterKeepsProtocolZero()); }

void libraryParameters() {
    // The path is kept because the test compares it with the library's answer, builds a missing
    // folder from it and looks for the log in it.
    const std::string dir = runFolder();
    hvksim::startSession(dir, host({itAdapter(0)}).dump());
    QJ_CTRL_LIST_T list;
    ASSERT_EQ(0u, initLib(&list));
    QJ_LIB_PARAMETERS_T params;
    ASSERT_EQ(0u, libCmd(QJ_SYSTEM_CMD_TYPE, QJ_GET_LIB_PARAMETERS, 0, &params, sizeof params));
    EXPECT_EQ(2, params.debugLevel);
    EXPECT_EQ(dir, std::string(params.debugDirPath));
    EXPECT_EQ(0, params.flags & QJ_LIB_PARAM_FLAG_OVERWRITE);

    // Each rejected record starts as a copy of the one just read, so the members changed here are
    // the sole reason for the refusal.
    QJ_LIB_PARAMETERS_T bad = params;
    bad.debugLevel = 3;
    EXPECT_EQ(U32(QJ_STATUS_INVALID_PARAMETER),
              libCmd(QJ_SYSTEM_CMD_TYPE, QJ_SET_LIB_PARAMETERS, 0, &bad, sizeof bad));
    bad = params;
    // Level 1 and the overwrite flag are acceptable by themselves; the folder is what does not
    // exist. The checks that follow show that a refused record is not applied in part: the level
    // stays 2 and the log stays in append mode.
    bad.debugLevel = 1;
    bad.flags = QJ_LIB_PARAM_FLAG_OVERWRITE;
    std::strcpy(bad.debugDirPath, (dir + "/absent").c_str());
    EXPECT_EQ(U32(QJ_STATUS_INVALID_PARAMETER),
              libCmd(QJ_SYSTEM_CMD_TYPE, QJ_SET_LIB_PARAMETERS, 0, &bad, sizeof bad));
    EXPECT_EQ(2, qjcore::CQJDebug_GetLevel(&qjit::gQJDebugIT)) << "level kept";
    EXPECT_TRUE(qjcore::CQJDebug_IsAppend(&qjit::gQJDebugIT)) << "append switch kept";
    EXPECT_EQ(U32(QJ_STATUS_INVALID_DATA_SIZE),
              libCmd(QJ_SYSTEM_CMD_TYPE, QJ_SET_LIB_PARAMETERS, 0, &params, sizeof params - 1));

    QJ_LIB_PARAMETERS_T polling = params;
    // An interval of 5 is raised to 10, not refused. The new value is written to the caller's
    // record and also kept by the library, which the second read confirms.
    polling.enclPollingInterval = 5;
    EXPECT_EQ(0u, libCmd(QJ_SYSTEM_CMD_TYPE, QJ_SET_LIB_PARAMETERS, 0, &polling, sizeof polling));
    EXPECT_EQ(10, S16(polling.enclPollingInterval)) << "raised in the caller's record too";
    QJ_LIB_PARAMETERS_T stored;
    ASSERT_EQ(0u, libCmd(QJ_SYSTEM_CMD_TYPE, QJ_GET_LIB_PARAMETERS, 0, &stored, sizeof stored));
    EXPECT_EQ(10, S16(stored.enclPollingInterval));
    libCmd(QJ_SYSTEM_CMD_TYPE, QJ_EXIT_LIB);

    // The library's log went where the settings file said.
    EXPECT_TRUE(fs::exists(fs::path(dir) / "corbelixdebugit.txt"));
}

TEST(LifecycleTest, LibraryParameters) { QJ_ISOLATED(libraryParameters()); }

void pciInformation() {
    // A capability list whose PCI Express entry is the last one.
    std::vector<U8> space(256, 0);
    // The list starts at the pointer in 0x34 and runs 0x40, 0x50, 0x70. The second byte of each
    // entry is the offset of the next, and 0 ends it. The PCI Express entry has id 0x10, so a
    // search that stopped early would miss it.
    space[0] = 0x3C;
    space[1] = 0x1F;
    space[0x34] = 0x40;
    space[0x3C] = 0x0B;  // interrupt line
    space[0x40] = 0x01;
    space[0x41] = 0x50;
    space[0x50] = 0x05;
    space[0x51] = 0x70;
    space[0x70] = 0x10;
    space[0x71] = 0x00;
    const U32 linkCap = 0x11223344, linkStatus = 0x77885566;
    // The two values go to 0x7C and 0x82, relative to the entry at 0x70. The second is four bytes
    // long but not on a four-byte boundary, hence memcpy.
    std::memcpy(&space[0x70 + 0x0C], &linkCap, 4);
    std::memcpy(&space[0x70 + 0x12], &linkStatus, 4);
    std::string hex;
    char cell[3];
    for (U8 b : space) {
        std::snprintf(cell, sizeof cell, "%02X", b);
        hex += cell;
    }
    json a = itAdapter(0);
    a["configSpace"] = hex;
    // The four numbers all differ, so a mix-up between bus, device, function and segment would
    // show in the checks below.
    a["pci"] = {{"bus", 0x83}, {"device", 4}, {"function", 1}, {"segment", 2}};
    startHost(host({a}));
    QJ_CTRL_LIST_T list;
    ASSERT_EQ(0u, initLib(&list));
    KX_DRV_PCI_INFORMATION pci;
    // The fill keeps a member the library did not write from matching by chance.
    std::memset(&pci, 0xEE, sizeof pci);
    ASSERT_EQ(0u, libCmd(QJ_CTRL_CMD_TYPE, QJ_GET_PCI_INFO, 0x05000000, &pci, sizeof pci));
    EXPECT_EQ(0, std::memcmp(pci.pciHeaderInfo, space.data(), 64));
    EXPECT_EQ(linkCap, pci.capability.linkCapability);
    EXPECT_EQ(linkStatus, pci.capability.linkStatusCapability);
    EXPECT_EQ(0x0B, pci.interruptVector);
    EXPECT_EQ(0x83u, pci.busNumber);
    EXPECT_EQ(4, pci.deviceNumber);
    EXPECT_EQ(1, pci.functionNumber);
    EXPECT_EQ(2u, pci.domainID);
    libCmd(QJ_SYSTEM_CMD_TYPE, QJ_EXIT_LIB);
}

TEST(LifecycleTest, PciInformationFromTheLastCapability) { QJ_ISOLATED(pciInformation()); }

std::string hexOf(const std::vector<U8>& bytes) {
    std::string hex;
    char cell[3];
    for (U8 b : bytes) {
        std::snprintf(cell, sizeof cell, "%02X", b);
        hex += cell;
    }
    return hex;
}

// Copies the value in the machine's byte order to any offset, aligned or not: the device page's
// 8-byte address sits at 12. There is no bounds check, so offset plus size must fit in the vector.
template <typename T>
void put(std::vector<U8>& bytes, size_t offset, T value) {
    std::memcpy(&bytes[offset], &value, sizeof value);
}

void sasAddresses() {
    // 30 phys: 0 an initiator, 1 target only, 2 disabled, 3 a virtual
    // initiator, 24-29 initiators beyond the 24 the table holds.
    const U8 numPhys = 30;
    // The page is a 16-byte head followed by 20 bytes for each phy, so the entry of phy n starts
    // at 16 + 20 * n, and 30 phys take 616 bytes.
    std::vector<U8> unit(16 + 20 * numPhys, 0);
    unit[12] = numPhys;
    json phyPages = json::object(), devPages = json::object();
    // Lays the trail from a phy to its address: a flag in the phy's entry, a phy page holding a
    // device handle, and a device page under that handle holding the address. Phy 3 has its entry
    // at 76 and handle 0x13, so its device page is stored under the decimal key "19".
    auto initiator = [&](int phy, U16 handle, U64 address, bool isVirtual) {
        const size_t e = 16 + 20 * size_t(phy);
        put<U32>(unit, e + 4, 0x10);  // SSP initiator in the controller's phy device info
        std::vector<U8> phyPage(32, 0);
        put<U16>(phyPage, 12, handle);
        put<U32>(phyPage, 24, isVirtual ? 1u << 12 : 0u);
        phyPages[std::to_string(phy)] = {{"current", hexOf(phyPage)}};
        std::vector<U8> dev(56, 0);
        put<U64>(dev, 12, address);
        devPages[std::to_string(handle)] = {{"current", hexOf(dev)}};
    };
    initiator(0, 0x11, 0x5000000000000011ULL, false);
    // Phy 2 gets no phy page or device page; the disabled bit at byte 58 must keep its address at
    // 0 despite the initiator flag at byte 60.
    unit[16 + 20 * 2 + 2] = 0x08;  // phy 2 disabled ...
    put<U32>(unit, 16 + 20 * 2 + 4, 0x10);  // ... although an initiator
    initiator(3, 0x13, 0x5000000000000013ULL, true);
    // These phys have complete pages, so their absence from the table is due to the limit and not
    // to missing data. The first is 24, or 0x18, the page address that must not turn up in the
    // transcript.
    for (int phy = 24; phy < 30; ++phy)
        initiator(phy, U16(0x40 + phy), 0x5000000000000040ULL + U64(phy), false);
    json a = itAdapter(0);
    a["pages"] = {{"15/0x10/0", {{"current", hexOf(unit)}}},
                  {"15/0x13/0", {{"instances", phyPages}}},
                  {"15/0x12/0", {{"instances", devPages}}}};
    startHost(host({a}));
    QJ_CTRL_LIST_T list;
    ASSERT_EQ(0u, initLib(&list));
    qjit::QJ_CTRL* c = qjit::GetCtrl(0x05000000);
    ASSERT_NE(nullptr, c);
    EXPECT_EQ(0x5000000000000011ULL, c->sasAddr[0]);
    EXPECT_EQ(0u, c->sasAddr[1]) << "a target-only phy keeps address 0";
    EXPECT_EQ(0u, c->sasAddr[2]) << "a disabled phy keeps address 0";
    EXPECT_EQ(0x5000000000000013ULL, c->sasAddr[3]);
    // 30 phys less the virtual one make 29: the port count takes in the disabled phy and those
    // past the 24 table entries.
    EXPECT_EQ(numPhys - 1, c->portCount) << "the virtual phy is not a port";
    // Phys past the table are never asked for.
    EXPECT_EQ(0u, countLines("mpi", "\"pageAddress\":\"0x00000018\""));
    libCmd(QJ_SYSTEM_CMD_TYPE, QJ_EXIT_LIB);
    const std::string log = [] {
        std::ifstream in("corbelixdebugit.txt");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    EXPECT_NE(std::string::npos, log.find("SetSASAddresses: Firmware reported NumPhys (30) exceeds max (24). Clamping."));
}

TEST(LifecycleTest, SasAddressTableOfTheInitiatorPhys) { QJ_ISOLATED(sasAddresses()); }

void exitHookCleansUp() {
    // The folder is made before the fork because the parent reads the child's transcript from it
    // afterwards.
    const std::string dir = runFolder();
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        hvksim::startSession(dir, host({itAdapter(0), itAdapter(1)}).dump());
        QJ_CTRL_LIST_T list;
        // A failed set-up leaves with status 3 through _exit, which skips the exit hook and is
        // easy to tell from a failing hook. The event thread waits without a time limit, so it
        // ends when its token is told to stop.
        if (initLib(&list) != 0 || qjit::SetupAenHandler() != 0 ||
            qjit::QJCreateEventThread([](qjcore::QJStopToken& token) { token.waitUntil(UINT64_MAX); }) != 0)
            _exit(3);
        // No QJ_EXIT_LIB: the process's exit hook must stop, join and close.
        std::exit(0);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
    // The counts come from the transcript file, as the child's memory is gone, and are taken after
    // waitpid because the closing lines are written while the child exits.
    size_t begun = 0, destroyed = 0;
    std::ifstream in(fs::path(dir) / "hvk-transcript.jsonl");
    for (std::string line; std::getline(in, line);) {
        json j = json::parse(line, nullptr, false);
        if (!j.is_object())
            continue;
        // Each comparison adds 1 for a matching line and 0 otherwise.
        begun += j.value("kind", "") == "begin";
        destroyed += j.value("kind", "") == "destroy";
    }
    EXPECT_EQ(2u, begun);
    EXPECT_EQ(2u, destroyed);
}

TEST(LifecycleTest, ExitHookStopsThreadsAndClosesChannels) { QJ_ISOLATED(exitHookCleansUp()); }

void commandsSerialisePerController() {
    startHost(host({itAdapter(0), itAdapter(1)}));
    QJ_CTRL_LIST_T list;
    ASSERT_EQ(0u, initLib(&list));
    qjit::QJ_CTRL* first = qjit::GetCtrl(0x05000000);
    ASSERT_NE(nullptr, first);
    // Another command holds the first controller.
    ASSERT_EQ(0u, qjcore::QJAcquireMutex(&first->ctrlMutex));
    std::atomic<bool> firstDone{false};
    std::thread blocked([&] {
        libCmd(QJ_LD_CMD_TYPE, 0, 0x05000000);
        firstDone = true;
    });
    // A command for the other controller runs meanwhile.
    std::atomic<U32> other{0};
    // The thread is joined at once. With one lock shared by all controllers, this command could
    // wait behind the blocked one and the join would not return.
    std::thread([&] { other = libCmd(QJ_LD_CMD_TYPE, 0, 0x05000001); }).join();
    EXPECT_EQ(U32(QJ_STATUS_INVALID_CMD), other.load());
    // The pause gives the blocked thread time to finish wrongly. A slow machine can hide such an
    // error but cannot make a correct run fail.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(firstDone.load()) << "a command for a held controller waits";
    // The mutex is released by the thread that took it, and the join comes before the last check,
    // so the flag has been set by then.
    qjcore::QJReleaseMutex(&first->ctrlMutex);
    blocked.join();
    EXPECT_TRUE(firstDone.load());
    libCmd(QJ_SYSTEM_CMD_TYPE, QJ_EXIT_LIB);
}

TEST(LifecycleTest, CommandsForOneControllerRunOneAtATime) { QJ_ISOLATED(commandsSerialisePerController()); }

void failedInitStartsAgain() {
    const std::string dir = runFolder();
    // Both sessions use the same folder, so the settings file written by runFolder also serves the
    // second attempt; calling runFolder again would wipe the folder.
    hvksim::startSession(dir, host({itAdapter(0)}, {{"brisan", false}}).dump());
    QJ_CTRL_LIST_T list;
    EXPECT_EQ(U32(QJ_STATUS_NOT_PLATFORM), initLib(&list));
    EXPECT_EQ(U32(QJ_STATUS_LIB_NOT_INITIALIZED), libCmd(QJ_SYSTEM_CMD_TYPE, QJ_GET_CTRL_LIST, 0, &list, sizeof list));
    // The same process on the platform: the whole sequence runs again.
    hvksim::startSession(dir, host({itAdapter(0), itAdapter(1)}).dump());
    EXPECT_EQ(0u, initLib(&list));
    EXPECT_EQ(2, list.count);
    EXPECT_EQ(0u, libCmd(QJ_SYSTEM_CMD_TYPE, QJ_EXIT_LIB));
}

TEST(LifecycleTest, AFailedInitialisationStartsAgain) { QJ_ISOLATED(failedInitStartsAgain()); }

}  // namespace
