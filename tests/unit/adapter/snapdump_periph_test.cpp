// Snapdump settings and stored snapdumps, the firmware debug attribute, the
// out-of-band method, the certificate slots and the NVMe devices that failed
// initialisation, against the simulator: what each request carries, what the
// controller keeps and what it refuses.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "libmods/DataPro/KxDcmd.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlPsec.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxNvmeInitError.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxSnapdump.h"
#include "tests/unit/adapter/PeriphSupport.h"

using namespace periphtest;

namespace {

// The mask sets 0x100 (bit 8) and 0x20000000 (bit 29). The snapdump and NVMe repair fixtures share
// it, so dropping either bit changes the controller that both groups of tests run against.
constexpr const char* kSnapdumpAndRepair = "0x20000100";  // adapterOperations5 bits 8, 29
constexpr const char* kPtbToggle = "0x00000001";          // adapterOperations6 bit 0

// Builds a controller that holds two snapdumps and lets a test override single settings. An empty
// object keeps these defaults. The values matter to the tests: 98304 bytes leaves room to read a
// full chunk at offset 65536, and maxSaveCount 4 is the limit that the settings cases reach and
// pass.
Json snapdumpController(const Json& settings) {
    Json sd = {{"saveCount", 2},
               {"maxSaveCount", 4},
               {"delayOcr", 10},
               {"dumps",
                {{{"id", 1}, {"time", "2024-03-11 02:14:09"}, {"size", 1000}},
                 {{"id", 2}, {"trigger", "onDemand"}, {"format", "text"}, {"size", 98304}}}}};
    // A JSON merge patch replaces members by key and leaves the others alone, so {"readOnly":
    // true} keeps saveCount 2. Arrays are not merged item by item: a "dumps" in the settings would
    // replace both entries, and a null would remove its key.
    sd.merge_patch(settings);
    return adaptertest::oneController(
        {{"capabilities", {{"adapterOperations5", kSnapdumpAndRepair}, {"adapterOperations6", kPtbToggle}}},
         {"snapdump", sd}});
}

}  // namespace

// Reads snapdump 2 from the middle, so that the number, the offset and the length can each be told
// apart in both the request and the reply.
TEST(AdapterSnapdump, DataChunkComesFromItsOffset) {
    SimHost host(snapdumpController(Json::object()));
    const std::string out = host.run([] {
        auto data = dataObject();
        if (!data)
            return std::string("no controller");
        std::vector<U8> buffer(32768, 0);
        // The caller's buffer holds a head of three 32-bit words followed by the data. The third
        // word, at byte 8, says how much data fits after the head: 32768 - 12 = 32756. It is
        // filled in before the call, and the reply's third word is checked against the same
        // number.
        const U32 room = 32768 - KX_SNAPDUMP_DATA_HEAD;
        std::memcpy(buffer.data() + 8, &room, sizeof(room));
        const int status = data->getSnapDumpData(buffer.data(), 2, 65536, 32768);
        U32 head[3];
        std::memcpy(head, buffer.data(), sizeof(head));
        // Snapdump 2 reads as byte i = i * 31 + 2.
        const U8 first = static_cast<U8>(65536 * 31 + 2);
        // The first data byte sits at index 12, just behind the head. 65536 * 31 + 2 is 2031618,
        // whose low byte is 2. The offset the data came from is checked through the second head
        // word.
        return std::to_string(status) + " " + std::to_string(head[0]) + " " + std::to_string(head[1]) +
               " " + std::to_string(head[2]) + " " + (buffer[12] == first ? "match" : "differs");
    });
    EXPECT_EQ(out, "0 2 65536 32756 match");
    // Mailbox byte 0 is 2 for data, where the header request below has 1; byte 1 is the snapdump
    // number; bytes 4 to 7 are the offset, low byte first, so 00 00 01 00 is 65536. After it come
    // the direction, the transfer length and the status.
    EXPECT_EQ(sent(host, KX_DCMD_CTRL_SNAPDUMP_GET),
              (std::vector<std::string>{"020200000000010000000000 read 32768 0"}));
}

TEST(AdapterSnapdump, HeaderListsTheStoredSnapdumps) {
    SimHost host(snapdumpController(Json::object()));
    const std::string out = host.run([] {
        auto data = dataObject();
        if (!data)
            return std::string("no controller");
        // An 8-byte head plus two 32-byte entries makes 72 bytes, which is also the transfer
        // length expected in the request.
        U8 buffer[8 + 2 * 32] = {};
        const int status = data->getSnapDumpHDR(buffer, sizeof(buffer));
        KX_SNAPDUMP_HDR second;
        // Copying the entry out gives a properly aligned record; casting a pointer into the byte
        // buffer would not guarantee that.
        std::memcpy(&second, buffer + 8 + 32, sizeof(second));
        // The first entry starts at byte 8 and its year is 8 bytes further in, low byte first:
        // 0xE8 | 0x07 << 8 is 232 + 1792 = 2024. The shift binds tighter than the or, so no
        // parentheses are needed.
        return std::to_string(status) + " count " + std::to_string(buffer[0]) + " id " +
               std::to_string(buffer[8]) + " year " + std::to_string(buffer[8 + 8] | buffer[8 + 9] << 8) +
               " second " + std::to_string(second.snapDumpNum) + " " +
               std::to_string(second.snapDumpTriggerType) + " " +
               std::to_string(second.snapDumpDataFormat) + " " + std::to_string(second.snapDumpSizeBytes);
    });
    // The trigger "onDemand" reads back as 2 and the format "text" as 1.
    EXPECT_EQ(out, "0 count 2 id 1 year 2024 second 2 2 1 98304");
    EXPECT_EQ(sent(host, KX_DCMD_CTRL_SNAPDUMP_GET),
              (std::vector<std::string>{"010000000000000000000000 read 72 0"}));
}

// Each case sets the properties once on a fresh controller, then compares the status and what the
// controller kept. Refused changes must leave the old values, 2 and 10, in place.
TEST(AdapterSnapdump, SettingsChangeOnlyWhatTheHostMaySet) {
    struct Case {
        const char* name;
        Json settings;
        U8 saveCount, delay;
        bool ptb;
        int expected;
        Json kept;  // the controller's snapdump settings afterwards
    };
    const Case cases[] = {
        {"save count, delay and preboot trace", Json::object(), 4, 30, true, 0,
         {{"saveCount", 4}, {"delayOcr", 30}, {"prebootTraceOff", true}}},
        // The read-only flag bits go back as they were read.
        {"fixed save count kept", {{"saveCountFixed", true}}, 2, 30, false, 0,
         {{"saveCount", 2}, {"delayOcr", 30}, {"prebootTraceOff", false}}},
        {"save count above the largest", Json::object(), 5, 30, false, 3,
         {{"saveCount", 2}, {"delayOcr", 10}}},
        {"read-only settings", {{"readOnly", true}}, 3, 10, false, 50, {{"saveCount", 2}, {"delayOcr", 10}}},
    };
    for (const Case& c : cases) {
        SimHost host(snapdumpController(c.settings));
        const std::string out = host.run([&c] {
            auto data = dataObject();
            return data ? std::to_string(data->setSnapDumpInfo(c.saveCount, c.delay, c.ptb))
                        : std::string("no controller");
        });
        EXPECT_EQ(out, std::to_string(c.expected)) << c.name;
        const Json sd = liveController(host.state())["snapdump"];
        // Checks the keys a case lists and no others, so a setting left out of "kept" can change
        // without failing the test.
        for (auto it = c.kept.begin(); it != c.kept.end(); ++it)
            EXPECT_EQ(sd[it.key()], it.value()) << c.name << " " << it.key();
        // One write is expected even for the refused cases: statuses 3 and 50 are answers to a
        // request that was sent, not the result of a check made beforehand.
        EXPECT_EQ(sent(host, KX_DCMD_CTRL_SNAPDUMP_SET_PROPERTIES).size(), 1u) << c.name;
    }
}

// setSnapDumpInfo reads the properties before it writes them, because the write carries back flags
// the caller does not supply. When that first read fails, its status 4 is returned and no write
// may follow.
TEST(AdapterSnapdump, SettingsAreNotWrittenWhenTheyCannotBeRead) {
    SimHost host(withFaults(snapdumpController(Json::object()),
                            {failOn(KX_DCMD_CTRL_SNAPDUMP_GET_PROPERTIES, 1)}));
    EXPECT_EQ(host.run([] {
        auto data = dataObject();
        return data ? std::to_string(data->setSnapDumpInfo(4, 30, true)) : std::string("-");
    }),
              "4");
    EXPECT_TRUE(sent(host, KX_DCMD_CTRL_SNAPDUMP_SET_PROPERTIES).empty());
}

// The plain controller gets none of the snapdump capabilities or settings from the fixture above,
// and both the read and the change come back as 2.
TEST(AdapterSnapdump, ControllerWithoutSnapdumpsRefusesThem) {
    SimHost host(adaptertest::oneController());
    EXPECT_EQ(host.run([] {
        auto data = dataObject();
        KX_SNAPDUMP_PROPERTIES prop;
        if (!data)
            return std::string("-");
        const int get = data->getSnapDumpInfo(&prop);
        return std::to_string(get) + " " + std::to_string(data->setSnapDumpInfo(1, 1, false));
    }),
              "2 2");
}

TEST(AdapterFirmwareDebug, AttributeIsKeptByItsIndex) {
    SimHost host(adaptertest::oneController());
    EXPECT_EQ(host.run([] {
        auto data = dataObject();
        if (!data)
            return std::string("-");
        // Both calls use index 5, so the second must replace the first instead of adding an entry.
        // Its argument, 0xFFFFFFFFFF, is 2^40 - 1 = 1099511627775, which would be cut short if it
        // passed through 32 bits anywhere on the way.
        const int first = data->setFirmwareDebug(5, 2, 7);
        return std::to_string(first) + " " +
               std::to_string(data->setFirmwareDebug(5, 3, 0xFFFFFFFFFFull));
    }),
              "0 0");
    EXPECT_EQ(liveController(host.state())["firmwareDebug"],
              Json::parse(R"([{"index":5,"option":3,"args":["1099511627775"]}])"));
    // The mailbox stays all zero for both requests, so index, option and argument travel in the
    // 80-byte record.
    EXPECT_EQ(sent(host, KX_DCMD_CTRL_SET_DEBUG_ATTRIBUTES),
              std::vector<std::string>(2, "000000000000000000000000 write 80 0"));
}

TEST(AdapterOutOfBand, CurrentAndDefaultSettingsAndTheirChange) {
    SimHost host(withFaults(
        adaptertest::oneController(
            {{"outOfBand",
              {{"mode", "pcie"},
               {"maxPayloadSize", 64},
               {"maxPacketSize", 128},
               {"defaults", {{"mode", "i2c"}, {"maxPayloadSize", 32}, {"maxPacketSize", 48}}}}}}),
        {failOn(KX_DCMD_OOB_METHOD_GET, 1)}));
    const std::string out = host.run([] {
        auto data = dataObject();
        if (!data)
            return std::string("no controller");
        std::string text;
        // Reads current, default, then current settings again. The outputs start at 9, a value
        // none of the configured settings has, so an output that was not written shows up as 9.
        // The fault hits the first request, hence 4:9/9/9.
        for (bool dflt : {false, true, false}) {
            U8 mode = 9;
            U16 payload = 9, packet = 9;
            const int status = data->getOOBInfo(&mode, &payload, &packet, dflt);
            text += std::to_string(status) + ":" + std::to_string(mode) + "/" +
                    std::to_string(payload) + "/" + std::to_string(packet) + " ";
        }
        // Mode 0 is "i2c" and is accepted. The second call repeats the sizes with mode 1 and gets
        // 3, so the mode still being "i2c" afterwards shows that the refused call changed nothing.
        text += std::to_string(data->setOOBInfo(0, 256, 512)) + " ";
        text += std::to_string(data->setOOBInfo(1, 256, 512));
        return text;
    });
    // The first read is refused and leaves the outputs alone, and is sent
    // again; mode 1 is no transport of a RAID controller.
    EXPECT_EQ(out, "4:9/9/9 0:0/32/48 0:2/64/128 0 3");
    const Json oob = liveController(host.state())["outOfBand"];
    EXPECT_EQ(oob["mode"], "i2c");
    EXPECT_EQ(oob["maxPayloadSize"], 256);
    EXPECT_EQ(oob["maxPacketSize"], 512);
    // Mailbox byte 0 selects the settings: 0 for the current ones, 1 for the defaults. The last
    // number is the status, 4 for the request that was made to fail.
    EXPECT_EQ(sent(host, KX_DCMD_OOB_METHOD_GET),
              (std::vector<std::string>{"000000000000000000000000 read 8 4",
                                        "010000000000000000000000 read 8 0",
                                        "000000000000000000000000 read 8 0"}));
}

namespace {

// Two slot groups of four slots, so valid slots run from 0 to 3. Slot 0.0 starts with a sealed
// chain that the tests expect to stay put; the slots of group 1 start empty and are free to be
// filled.
Json securityController() {
    return adaptertest::oneController(
        {{"capabilities", {{"adapterOperations5", "0x40000000"}}},
         {"platformSecurity",
          {{"slotGroups", 2},
           {"slots", 4},
           {"algorithms", {{{"asym", 16}, {"hash", 2}}, {{"asym", 128}, {"hash", 4}}}},
           {"certificates", {{{"slotGroup", 0}, {"slot", 0}, {"chain", "3082aa"}, {"sealed", true}}}}}}});
}

}  // namespace

// Walks one slot through its life in a fixed order: export a request for 1.2, import a chain
// there, then invalidate it. Slot 0.0 is tried in between with the same records.
TEST(AdapterPlatformSecurity, CsrExportChainImportAndInvalidation) {
    SimHost host(securityController());
    const std::string out = host.run([] {
        auto data = dataObject();
        if (!data)
            return std::string("no controller");
        std::string text;
        auto csr = std::make_unique<KX_CTRL_PSEC_CSR_REQ_RES>();
        std::memset(csr.get(), 0, sizeof(*csr));
        csr->slotGroup = 1;
        csr->slot = 2;
        csr->csrReq.rBaseAsymAlgo = 128;
        const char subject[] = "CN=host1";
        std::memcpy(csr->csrReq.rSubName, subject, sizeof(subject));
        // sizeof counts the terminating zero, so the length sent is 9 for the eight characters of
        // CN=host1.
        csr->csrReq.rSubNameLen = sizeof(subject);
        text += std::to_string(data->exportCSR(*csr));
        // Skips the first 36 characters and takes the 16 of "subject=CN=host1". substr throws if
        // the returned length is below 36, so a failed export that returns no data ends in an
        // exception, not a text mismatch.
        text += " " + std::string(reinterpret_cast<const char*>(csr->csrRes.csrData), csr->csrRes.csrDataLen)
                    .substr(36, 16) + "\n";
        auto chain = std::make_unique<KX_CTRL_PSEC_CER_CHAIN_REQ>();
        std::memset(chain.get(), 0, sizeof(*chain));
        chain->slotGroup = 1;
        chain->slot = 2;
        chain->cerChainData[0] = 0x30;
        chain->cerChainData[1] = 0x82;
        text += std::to_string(data->importCSR(*chain));
        chain->slotGroup = 0;
        chain->slot = 0;
        text += " " + std::to_string(data->importCSR(*chain));
        KX_CTRL_PSEC_SLOT_MGMT_REQ req;
        std::memset(&req, 0, sizeof(req));
        req.slotGroup = 0;
        req.action = KX_PSEC_SLOT_INVALIDATE;
        text += " " + std::to_string(data->setInvalidateSlot(req));
        req.slotGroup = 1;
        req.slot = 2;
        text += " " + std::to_string(data->setInvalidateSlot(req));
        req.slot = 4;
        text += " " + std::to_string(data->setInvalidateSlot(req));
        return text;
    });
    // Sealed slot 0.0 refuses both the import and the invalidation; slot 4
    // is past the group's four.
    EXPECT_EQ(out, "0 subject=CN=host1\n0 50 50 0 3");
    // The chain imported into 1.2 was invalidated again, so the sealed one remains alone and
    // unchanged.
    EXPECT_EQ(liveController(host.state())["platformSecurity"]["certificates"],
              Json::parse(R"([{"slotGroup":0,"slot":0,"chain":"3082aa","sealed":true}])"));
    EXPECT_EQ(sent(host, KX_DCMD_CTRL_PSEC_EXPORT_CSR),
              (std::vector<std::string>{"000000000000000000000000 both 1312 0"}));
    EXPECT_EQ(sent(host, KX_DCMD_CTRL_PSEC_IMPORT_CER),
              (std::vector<std::string>{"000000000000000000000000 write 4104 0",
                                        "000000000000000000000000 write 4104 50"}));
}

// Reads the page of slot 1.3 before and after the import: 170 while the slot is empty, 0 once it
// holds a chain.
TEST(AdapterPlatformSecurity, ImportedChainShowsInTheSlotsSecurityPage) {
    SimHost host(securityController());
    const std::string out = host.run([] {
        auto data = dataObject();
        if (!data)
            return std::string("no controller");
        auto chain = std::make_unique<KX_CTRL_PSEC_CER_CHAIN_REQ>();
        std::memset(chain.get(), 0, sizeof(*chain));
        chain->slotGroup = 1;
        chain->slot = 3;
        chain->flags.sealed = 1;
        chain->cerChainData[0] = 0x30;
        // A non-zero byte behind three zeros shows that the chain is not cut at its first zero:
        // the page must give back 30 00 00 00 01 00.
        chain->cerChainData[4] = 0x01;
        std::vector<U8> page(4264, 0);
        std::string text = std::to_string(data->getSecurityPage0(1, 3, 4264, page.data()));
        text += " " + std::to_string(data->importCSR(*chain));
        text += " " + std::to_string(data->getSecurityPage0(1, 3, 4264, page.data()));
        // The eight bytes from offset 8 begin with the slot group and the slot, 01 03; the chain
        // itself starts at offset 168.
        return text + " " + adaptertest::hexOf(page.data() + 8, 8) + " " +
               adaptertest::hexOf(page.data() + 168, 6);
    });
    EXPECT_EQ(out, "170 0 0 0103050005000000 300000000100");
}

namespace {

// Two failed devices that differ in whether they can be repaired: 65535:4 can, while 252:7 does
// not say so and reads back as 0. An "nvmeInitErrors" in extra would replace the whole array;
// other keys are added beside it.
Json nvmeController(const Json& extra = Json::object()) {
    Json patch = {{"capabilities", {{"adapterOperations5", kSnapdumpAndRepair}}},
                  {"nvmeInitErrors",
                   {{{"enclosure", 65535}, {"slot", 4}, {"error", 1}, {"repairPossible", true}},
                    {{"enclosure", 252}, {"slot", 7}, {"error", 9}, {"connector", 2}}}}};
    patch.merge_patch(extra);
    return adaptertest::oneController(patch);
}

// Fetches the list and renders it as text. Without a list the text is the bare status, so a test
// comparing against "4" also proves that the pointer stayed null.
std::string errorList(const SimHost& host) {
    return host.run([] {
        auto data = dataObject();
        if (!data)
            return std::string("no controller");
        KX_PCIE_NVME_INIT_ERROR_LIST* list = nullptr;
        const int status = data->getNVMEErrorList(&list);
        std::string text = std::to_string(status);
        if (list) {
            text += " size " + std::to_string(list->size) + " count " + std::to_string(list->count);
            // Entries start 16 bytes into the block and take 16 bytes each, so two of them give
            // the size 48.
            const auto* devices = reinterpret_cast<const KX_PCIE_NVME_INIT_ERROR_DEVICE*>(
                reinterpret_cast<const U8*>(list) + 16);
            // The loop trusts the count in the list, so getNVMEErrorList has to hold that count to
            // the entries present before it returns.
            for (U16 i = 0; i < list->count; ++i)
                text += " " + std::to_string(devices[i].enclId) + ":" + std::to_string(devices[i].slotId) +
                        "/" + std::to_string(devices[i].errorCode) + "/" +
                        std::to_string(devices[i].flags.isRepairPossible);
            // The caller owns the list and must free it as the U8 array it was allocated as, not
            // through the list type.
            delete[] reinterpret_cast<U8*>(list);
        }
        return text;
    });
}

}  // namespace

TEST(AdapterNvmeRepair, ErrorListIsReadInTwoPasses) {
    SimHost host(nvmeController());
    EXPECT_EQ(errorList(host), "0 size 48 count 2 65535:4/1/1 252:7/9/0");
    // The first pass asks for 32 bytes, the head and one entry, and learns the full size from it;
    // the second asks for exactly 48.
    EXPECT_EQ(sent(host, KX_DCMD_PCIE_NVME_INIT_ERROR_GET_LIST),
              (std::vector<std::string>{"000000000000000000000000 read 32 0",
                                        "000000000000000000000000 read 48 0"}));
}

TEST(AdapterNvmeRepair, ListDeliveredEmptyIsIncompleteNotAnEmptyList) {
    // Nothing delivered leaves the size unwritten: the list is asked once
    // more and, still unwritten, is the incomplete-record failure (0x8FFE),
    // never a list of no devices.
    SimHost host(withFaults(nvmeController(),
                            {{{"opcode", KX_DCMD_PCIE_NVME_INIT_ERROR_GET_LIST}, {"shortData", 0}}}));
    EXPECT_EQ(errorList(host), std::to_string(0x8FFE));
    EXPECT_EQ(sent(host, KX_DCMD_PCIE_NVME_INIT_ERROR_GET_LIST).size(), 2u);
}

TEST(AdapterNvmeRepair, CountIsHeldToTheEntriesTheListCarries) {
    // The head claims 4000 devices; the 48 bytes read carry two.
    SimHost host(nvmeController({{"nvmeInitErrorCount", 4000}}));
    // The 48 bytes less the 16-byte head leave 32, room for two entries, so the count handed out
    // is 2 and not 4000.
    EXPECT_EQ(errorList(host), "0 size 48 count 2 65535:4/1/1 252:7/9/0");
}

// The first pass has succeeded and delivered part of the list by the time the second fails. The
// result must still be the status alone, with no half-read list.
TEST(AdapterNvmeRepair, SecondPassFailureHandsOutNothing) {
    SimHost host(withFaults(nvmeController(), {failOn(KX_DCMD_PCIE_NVME_INIT_ERROR_GET_LIST, 2)}));
    EXPECT_EQ(errorList(host), "4");
}

TEST(AdapterNvmeRepair, RepairStartsShowsAndStops) {
    SimHost host(nvmeController());
    const std::string out = host.run([] {
        auto data = dataObject();
        if (!data)
            return std::string("no controller");
        std::string text;
        struct Step {
            U16 encl, slot;
            U8 op;
        };
        // The order matters, as each step depends on the repair state left by those before it.
        // Operation 1 starts a repair, 2 asks about it and 3 stops it.
        for (const Step s : {Step{65535, 4, 2}, Step{65535, 4, 1}, Step{65535, 4, 1}, Step{65535, 4, 2},
                             Step{252, 7, 1}, Step{252, 8, 1}, Step{65535, 4, 4}, Step{65535, 4, 3},
                             Step{65535, 4, 3}})
            text += std::to_string(data->sendNVMeRepairRequest(s.encl, s.slot, s.op)) + " ";
        return text;
    });
    // Not running, started, already running, running; 252:7 cannot be
    // repaired, 252:8 failed nothing; 4 is no operation; stopped, not running.
    EXPECT_EQ(out, "163 0 162 162 50 12 3 0 163 ");
    // Index 1 is the first start, since the query before it was sent as well. Mailbox byte 0
    // carries the operation, 1.
    EXPECT_EQ(sent(host, KX_DCMD_PCIE_NVME_REPAIR)[1], "010000000000000000000000 write 16 0");
    EXPECT_EQ(liveController(host.state())["nvmeInitErrors"][0]["repairInProgress"], false);
}

// Passes no controller description, so the answers come from the simulator's built-in host. One
// call or two per area shows that each has something to report there.
TEST(AdapterPeriphery, BuiltInHostAnswersEachArea) {
    SimHost host(nullptr);
    const std::string out = host.run([] {
        auto data = dataObject();
        if (!data)
            return std::string("no controller");
        std::string text;
        json::Array tests;
        int status = data->startDiag(10, &tests);
        text += "diag " + std::to_string(status) + " " + std::to_string(tests.Size()) + "\n";
        json::Array phys;
        bool passed = false;
        status = data->startDiagPhyLoopBackTest(10, &phys, &passed);
        text += "loopback " + std::to_string(status) + " " + std::to_string(phys.Size()) +
                (passed ? " passed\n" : " failed\n");
        // readManufacturingPage hands back an allocated page that the caller frees. Starting from
        // null keeps the delete[] harmless if the call fails.
        U8* page = nullptr;
        int size = 0;
        status = data->readManufacturingPage(9, 0, 8, 0, true, &page, &size);
        text += "page 8 " + std::to_string(status) + " " + std::to_string(size) + "\n";
        delete[] page;
        // 40 bytes hold the head and one 32-byte entry, yet the count read is 2: it tells how many
        // snapdumps are stored, not how many fit in the buffer.
        U8 info[40] = {};
        status = data->getSnapDumpHDR(info, sizeof(info));
        text += "snapdumps " + std::to_string(status) + " " + std::to_string(info[0]) + "\n";
        std::vector<U8> security(4264, 0);
        status = data->getSecurityPage0(0, 0, 4264, security.data());
        text += "slot 0.0 " + std::to_string(status) + " flags " + std::to_string(security[12]) + "\n";
        KX_PCIE_NVME_INIT_ERROR_LIST* list = nullptr;
        status = data->getNVMEErrorList(&list);
        // 99 stands for a missing list, so a null pointer shows up as a mismatch instead of a
        // crash; delete[] on null does nothing.
        text += "nvme " + std::to_string(status) + " " + std::to_string(list ? list->count : 99) + "\n";
        delete[] reinterpret_cast<U8*>(list);
        return text;
    });
    EXPECT_EQ(out,
              "diag 0 5\nloopback 0 12 passed\npage 8 0 68\nsnapdumps 0 2\n"
              "slot 0.0 0 flags 5\nnvme 0 1\n");
}
