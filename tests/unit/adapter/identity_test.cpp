// Who the controller is, through the Adapter facade against the simulator:
// what command dispatch asks before every command (OEM code and the two
// compatibility tests), versions, names, counts and the fresh reads.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <memory>
#include <string>

#include "libmods/DataPro/KxDcmd.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidFw/Oxu/ADataOxu/AdapterDataOxu.h"
#include "tests/unit/adapter/AdapterHarness.h"

using namespace adaptertest;

namespace {

// Fault rules and request counts both use this number, so a refusal injected on it and a request
// counted for it mean the same command.
constexpr U32 kOemInfoOpcode = 0x010E8481;
// A firmware status the transport passes up unchanged.
constexpr int kRefused = 4;

// With call left at 0 the rule has no "call" key and is not tied to one request. With 1, only the
// first request is refused, and the retry tests count on the next one getting through.
Json failOn(U32 opcode, int call = 0) {
    Json rule = {{"opcode", opcode}, {"status", kRefused}};
    if (call != 0)
        rule["call"] = call;
    return rule;
}

// The scenario comes in by value, so the caller's record stays free of faults; the capability test
// builds two hosts from one constant record this way. A "faults" entry already in the scenario is
// replaced, not added to.
Json withFaults(Json scenario, Json faults) {
    scenario["faults"] = std::move(faults);
    return scenario;
}

}  // namespace

TEST(AdapterIdentity, AdapterOfADetectedControllerAnswersFromOneInformationRead) {
    SimHost host(oneController());
    // The body captures nothing and reports through the string it returns, so a single comparison
    // outside covers statuses and values together. The tests below follow the same pattern.
    const std::string out = host.run([] {
        auto adapter = firstAdapter();
        // The explicit std::string is needed: a lambda without a declared return type must return
        // the same type everywhere, and a bare literal would not match the concatenation below.
        if (!adapter)
            return std::string("no adapter");
        std::string name, package;
        U16 pds = 0, vds = 0, memory = 0;
        U8 ports = 0;
        // The OR is 0 only if all six getters return 0. The order in which they run is not fixed,
        // which does no harm because each writes its own variable.
        const int status = adapter->getProductName(name) | adapter->getPackageVersion(package) |
                           adapter->getPdCount(&pds) | adapter->getVdCount(&vds) |
                           adapter->getCtrlMemorySize(&memory) | adapter->getPortCount(&ports);
        return std::to_string(status) + "|" + name + "|" + package + "|" + std::to_string(pds) +
               " " + std::to_string(vds) + " " + std::to_string(memory) + " " +
               std::to_string(ports);
    });
    EXPECT_EQ(out, "0|KX RAID 9660-16i Tri-Mode|52.29.0-5124|3 1 8192 16");
    // The count covers the whole run, including the making of the adapter, so a getter that sent a
    // request of its own would raise it above one.
    EXPECT_EQ(host.dcmds(KX_DCMD_CTRL_GET_INFO).size(), 1u);
}

TEST(AdapterIdentity, OemCodeIsReadAtEveryCall) {
    // 0 and 255 are the ends of a byte; a code passed through a signed byte would turn 255 into
    // -1. Each code gets a new host, so the count below starts from zero each time.
    for (int code : {0, 3, 255}) {
        SimHost host(oneController({{"oem", code}}));
        const std::string out = host.run([] {
            auto adapter = firstAdapter();
            // -7 is none of the codes, so an output that was not written shows up in the text. The
            // status -100 stands for a missing adapter and keeps the null pointer from being used.
            int first = -7, second = -7;
            const int s1 = adapter ? adapter->getOem(&first) : -100;
            const int s2 = adapter ? adapter->getOem(&second) : -100;
            return std::to_string(s1) + " " + std::to_string(first) + " " + std::to_string(s2) +
                   " " + std::to_string(second);
        });
        const std::string c = std::to_string(code);
        EXPECT_EQ(out, "0 " + c + " 0 " + c);
        // Asked at both calls; nothing changed between, so one request
        // answers both.
        EXPECT_EQ(host.dcmds(kOemInfoOpcode).size(), 1u);
    }
}

TEST(AdapterIdentity, UnreadableOemCodeGivesTheStatusAndLeavesTheCode) {
    SimHost host(withFaults(oneController({{"oem", 3}}), {failOn(kOemInfoOpcode)}));
    const std::string out = host.run([] {
        auto adapter = firstAdapter();
        // The simulated code is 3, so the three possible outcomes differ: 3 if the value came
        // through, -7 if the output was left alone, anything else if it was overwritten on
        // failure.
        int oem = -7;
        const int status = adapter ? adapter->getOem(&oem) : -100;
        return std::to_string(status) + " " + std::to_string(oem);
    });
    EXPECT_EQ(out, std::to_string(kRefused) + " -7");
}

TEST(AdapterIdentity, CompatibilityLevelsOfTheFirmwareDecideTheUpdates) {
    struct Case {
        int fwd, bkwd;
        const char* expected;  // app: update fw app | fw: update fw app
    };
    // The app's own levels come out as 0 in all three cases. Forward level 2 is above that 0 and
    // asks for an app update, giving "1 2 0". Backward level 5 is also above 0 but asks for no
    // firmware update, giving "0 5 0".
    const Case cases[] = {
        {0, 0, "0 0 0 | 0 0 0"},
        {2, 0, "1 2 0 | 0 0 0"},
        {0, 5, "0 0 0 | 0 5 0"},
    };
    for (const Case& c : cases) {
        SimHost host(oneController(
            {{"api",
              {{"version", 5}, {"fwdCompatibility", c.fwd}, {"bkwdCompatibility", c.bkwd}}}}));
        const std::string out = host.run([] {
            auto adapter = firstAdapter();
            if (!adapter)
                return std::string("no adapter");
            // The flags start at true and the levels at 99, so the expected zeros must have been
            // written by the calls and cannot be leftovers.
            bool appUpdate = true, fwUpdate = true;
            U16 fwFwd = 99, appFwd = 99, fwBkwd = 99, appBkwd = 99;
            // In both calls the firmware's level is the second argument and the app's the third;
            // swapping them would turn "1 2 0" into "1 0 2".
            const int s1 = adapter->doesAppNeedToBeUpdated(&appUpdate, &fwFwd, &appFwd);
            const int s2 = adapter->doesFwNeedToBeUpdated(&fwUpdate, &fwBkwd, &appBkwd);
            if (s1 != 0 || s2 != 0)
                return "status " + std::to_string(s1) + " " + std::to_string(s2);
            return std::to_string(appUpdate) + " " + std::to_string(fwFwd) + " " +
                   std::to_string(appFwd) + " | " + std::to_string(fwUpdate) + " " +
                   std::to_string(fwBkwd) + " " + std::to_string(appBkwd);
        });
        EXPECT_EQ(out, c.expected) << c.fwd << "/" << c.bkwd;
    }
}

// The first check must be the one that meets the refusal. If making the adapter already sent this
// command, call 1 would be used up there and the first check would succeed.
TEST(AdapterIdentity, UnreadableInformationFailsTheChecksUntilARetryReadsIt) {
    SimHost host(withFaults(oneController({{"api", {{"fwdCompatibility", 2}}}}),
                            {failOn(KX_DCMD_CTRL_GET_INFO, 1)}));
    const std::string out = host.run([] {
        auto adapter = firstAdapter();
        if (!adapter)
            return std::string("no adapter");
        bool update = false;
        U16 fw = 99, app = 99;
        const int first = adapter->doesAppNeedToBeUpdated(&update, &fw, &app);
        // The first answer is turned into text before the second call, because that call writes to
        // the same three variables.
        std::string text = std::to_string(first) + " " + std::to_string(update) + " " +
                           std::to_string(fw) + " " + std::to_string(app);
        const int second = adapter->doesAppNeedToBeUpdated(&update, &fw, &app);
        return text + " | " + std::to_string(second) + " " + std::to_string(update) + " " +
               std::to_string(fw) + " " + std::to_string(app);
    });
    // The first half reads status 4, flag still false and both levels still 99, so a failed check
    // writes nothing. The second half is the normal answer for forward level 2: update needed,
    // firmware 2, app 0.
    EXPECT_EQ(out, std::to_string(kRefused) + " 0 99 99 | 0 1 2 0");
    EXPECT_EQ(host.dcmds(KX_DCMD_CTRL_GET_INFO).size(), 2u);
}

TEST(AdapterIdentity, ComponentVersionsComeFromTheFirstMatchingName) {
    struct Case {
        const char* name;
        Json components;
        const char* expected;  // app | bios | boot block
    };
    const std::string full32(32, '9');
    // A component matches when its name begins with the wanted one: "APPLE" serves as the app and
    // "BIOSX" as the BIOS, while "BIO" is passed over although it comes first. The first case
    // borrows the harness's default component list, so its expected versions change with that
    // list.
    const Case cases[] = {
        {"out of order", oneController()["controllers"][0]["firmware"]["components"],
         "0 5.290.02-3997|0 7.29.00.0_0x071D0000|0 1.16.00.0"},
        {"longer names match, shorter do not",
         Json::array({{{"name", "BIO"}, {"version", "short"}},
                      {{"name", "BIOSX"}, {"version", "long"}},
                      {{"name", "APPLE"}, {"version", "fruit"}}}),
         "0 fruit|0 long|-1 -"},
        {"no components", Json::array(), "-1 -|-1 -|-1 -"},
        // A version that fills its field is not run into the build date.
        {"full field",
         Json::array({{{"name", "APP"}, {"version", full32}, {"date", "Mar 04 2024"}}}), nullptr},
    };
    for (const Case& c : cases) {
        SimHost host(oneController({{"firmware", {{"components", c.components}}}}));
        const std::string out = host.run([] {
            auto adapter = firstAdapter();
            if (!adapter)
                return std::string("no adapter");
            // The dash marks a string the getter did not write; "-1 -" in the expected text
            // therefore says that a component not found leaves the caller's string alone.
            std::string app = "-", bios = "-", boot = "-";
            const int s1 = adapter->getFwVersion(app);
            const int s2 = adapter->getBIOSVersion(bios);
            const int s3 = adapter->getBootBlkVersion(boot);
            return std::to_string(s1) + " " + app + "|" + std::to_string(s2) + " " + bios + "|" +
                   std::to_string(s3) + " " + boot;
        });
        // The full-field case has a null expected text because its answer is built from full32 at
        // run time; the 32 nines must come back without "Mar 04 2024" behind them.
        const std::string expected =
            c.expected ? std::string(c.expected) : "0 " + full32 + "|-1 -|-1 -";
        EXPECT_EQ(out, expected) << c.name;
    }
}

TEST(AdapterIdentity, DomainIdIsTheClusterIdInLowerCaseHex) {
    SimHost host(oneController({{"clusterId", "01AB"}}));
    const std::string out = host.run([] {
        auto adapter = firstAdapter();
        std::string id;
        const int status = adapter ? adapter->getDomainId(id) : -100;
        return std::to_string(status) + " " + id;
    });
    // The four digits given are lowered and followed by 28 zeros, so the identifier is 32 digits
    // long, or 16 bytes.
    EXPECT_EQ(out, "0 01ab" + std::string(28, '0'));
}

TEST(AdapterIdentity, CapabilityAnswersNeverComeFromAFailedRead) {
    // supportAllowedOps and the write-policy bit set; the first read of each
    // kind fails. Each kind runs on a host of its own: once one answer came
    // whole, the same read of the run is answered from it.
    const Json controller = oneController(
        {{"capabilities", {{"adapterOperations", "0x00400000"}, {"ldOperations", "0x00000002"}}}});
    SimHost validation(withFaults(controller, {failOn(KX_DCMD_CTRL_GET_INFO, 1)}));
    const std::string validates = validation.run([] {
        auto adapter = firstAdapter();
        if (!adapter)
            return std::string("no adapter");
        bool validates = false;
        // Status and flag are added in separate statements on purpose. Inside one chain of + the
        // flag could be read before the call that sets it, as the order of the operands is not
        // fixed.
        std::string text = std::to_string(adapter->doesFWSupportAllowedOpValdation(&validates));
        text += " " + std::to_string(validates);
        text += " " + std::to_string(adapter->doesFWSupportAllowedOpValdation(&validates));
        return text + " " + std::to_string(validates);
    });
    SimHost policy(withFaults(controller, {failOn(KX_DCMD_CTRL_GET_INFO, 1)}));
    const std::string writePolicy = policy.run([] {
        auto adapter = firstAdapter();
        if (!adapter)
            return std::string("no adapter");
        U8 writePolicy = 0;
        // The same split into statements as above keeps each call ahead of the read of its output.
        std::string text = std::to_string(adapter->isWritePolicy(&writePolicy));
        text += " " + std::to_string(writePolicy);
        text += " " + std::to_string(adapter->isWritePolicy(&writePolicy));
        return text + " " + std::to_string(writePolicy);
    });
    const std::string refused = std::to_string(kRefused);
    // Each half reads status 4 with answer 0, then status 0 with answer 1: the refusal is reported
    // as a failure and does not stick as a "no".
    EXPECT_EQ(validates + " | " + writePolicy, refused + " 0 0 1 | " + refused + " 0 0 1");
    // The refused read is sent again, the second answer then holds.
    EXPECT_EQ(validation.dcmds(KX_DCMD_CTRL_GET_INFO).size(), 2u);
    // Counted per host, so two means the refused request and one repeat for this getter alone.
    EXPECT_EQ(policy.dcmds(KX_DCMD_CTRL_GET_INFO).size(), 2u);
}

TEST(AdapterIdentity, CapabilityBitsClearAnswerNo) {
    SimHost host(oneController());
    const std::string out = host.run([] {
        auto adapter = firstAdapter();
        if (!adapter)
            return std::string("no adapter");
        // Both outputs start at "yes", so the expected zeros prove that the getters wrote a "no".
        bool validates = true;
        U8 writePolicy = 1;
        const int s1 = adapter->doesFWSupportAllowedOpValdation(&validates);
        const int s2 = adapter->isWritePolicy(&writePolicy);
        return std::to_string(s1) + " " + std::to_string(validates) + " " + std::to_string(s2) +
               " " + std::to_string(writePolicy);
    });
    EXPECT_EQ(out, "0 0 0 0");
}

TEST(AdapterIdentity, ControllerInformationIsReadAfreshIntoTheCallersRecord) {
    SimHost host(oneController());
    const std::string out = host.run([] {
        auto adapter = firstAdapter();
        if (!adapter)
            return std::string("no adapter");
        auto info = std::make_unique<KX_CTRL_INFO>();
        std::string text;
        for (int i = 0; i < 2; ++i) {
            // Without the clearing, the name left by the first pass would satisfy the second even
            // if that call copied nothing. A call that failed would leave an empty name.
            std::memset(info.get(), 0, sizeof(*info));
            const int status = adapter->getControllerInfo(info.get());
            text += std::to_string(status) + " " + std::string(info->productName) + "|";
        }
        return text;
    });
    EXPECT_EQ(out, "0 KX RAID 9660-16i Tri-Mode|0 KX RAID 9660-16i Tri-Mode|");
    // The cleared record is filled again at the second call, from the one
    // answer the firmware gave.
    EXPECT_EQ(host.dcmds(KX_DCMD_CTRL_GET_INFO).size(), 1u);
}

TEST(AdapterIdentity, ManufacturingSerialNumberIsReadPerDevice) {
    // Both records start zeroed. That matters for the second: only three characters are copied
    // into it, and the zero after them ends the serial number.
    KX_MFC_MFG board{}, second{};
    std::memcpy(board.sn, "SKA4012345678901", 16);  // fills the field, no terminator
    std::memcpy(second.sn, "DB2", 3);
    // The plain record name answers for device 0, and the one ending in ".2" for device 2.
    SimHost host(withFaults(oneController({{"records",
                                            {{"KX_MFC_MFG", hexOf(&board, sizeof(board))},
                                             {"KX_MFC_MFG.2", hexOf(&second, sizeof(second))}}}}),
                            {failOn(KX_DCMD_CTRL_MFC_MFG_GET, 1)}));
    const std::string out = host.run([] {
        auto adapter = firstAdapter();
        if (!adapter)
            return std::string("no adapter");
        std::string text;
        // Device 0 is refused first, device 2 then answers with its own record, and device 0 asked
        // again must give its own number, not the one just read for device 2.
        for (U8 device : {0, 2, 0}) {
            std::string untouched("untouched");
            // The getter replaces the pointer itself: by null when the read fails, by a new string
            // when it succeeds. Pointing it at a local first makes a call that left it alone
            // visible as "untouched".
            std::string* sn = &untouched;
            const int status = adapter->getCtrlManfactureSno(&sn, device);
            text += std::to_string(status) + " " + (sn ? *sn : std::string("null")) + "|";
            // The caller owns the string it was given and must delete it, but never the local one.
            // Deleting the null of a failed read is harmless.
            if (sn != &untouched)
                delete sn;
        }
        return text;
    });
    EXPECT_EQ(out, std::to_string(kRefused) + " null|0 DB2|0 SKA4012345678901|");
    // The refused read is sent again.
    EXPECT_EQ(join(host.dcmds(KX_DCMD_CTRL_MFC_MFG_GET)),
              "0x010E0301/00/32/" + std::to_string(kRefused) + " 0x010E0301/02/32/0 0x010E0301/00/32/0");
}

TEST(AdapterIdentity, HostInformationGivesThePciSlot) {
    KX_HOST_INFO hostInfo{};
    hostInfo.pciSlotNumber = 5;
    SimHost host(withFaults(
        oneController({{"records", {{"KX_HOST_INFO", hexOf(&hostInfo, sizeof(hostInfo))}}}}),
        {failOn(KX_DCMD_CTRL_HOST_INFO_GET, 1)}));
    const std::string out = host.run([] {
        auto adapter = firstAdapter();
        U8 slot = 77;
        const int s1 = adapter ? adapter->getHostInfo(&slot) : -100;
        const std::string first = std::to_string(s1) + " " + std::to_string(slot);
        // Reset, so that the second answer has to be written afresh; the first must still show 77,
        // since the refused read leaves the slot alone.
        slot = 77;
        const int s2 = adapter ? adapter->getHostInfo(&slot) : -100;
        return first + " " + std::to_string(s2) + " " + std::to_string(slot);
    });
    EXPECT_EQ(out, std::to_string(kRefused) + " 77 0 5");
}

TEST(AdapterIdentity, ControllerClockIsTheHostsLocalTime) {
    SimHost host(oneController());
    const std::string out = host.run([] {
        Controller* ctrl = firstController();
        if (!ctrl)
            return std::string("no controller");
        // This goes straight to the data object under the facade, and only for the length of the
        // run.
        AdapterDataOxu data(ctrl, nullptr);
        KX_TIME_STAMP ts{};
        // The host's clock read on both sides of the controller's: the
        // controller's time is a second between them, whatever the date
        // turns to meanwhile.
        const std::time_t before = std::time(nullptr);
        const int status = data.getCtrlTime(&ts);
        const std::time_t after = std::time(nullptr);
        bool between = false;
        // With before at 100 and after at 102, the seconds 100, 101 and 102 are tried in turn; one
        // must agree in all six fields.
        for (std::time_t t = before; t <= after && !between; ++t) {
            std::tm local{};
            localtime_r(&t, &local);
            // std::tm counts years from 1900 and months from 0, while the controller's stamp holds
            // the full year and months from 1.
            between = ts.year == local.tm_year + 1900 && ts.month == local.tm_mon + 1 &&
                      ts.day == local.tm_mday && ts.hour == local.tm_hour && ts.min == local.tm_min &&
                      ts.sec == local.tm_sec;
        }
        // The time differs at every run, so the verdict is put into fixed words that can be
        // compared outside.
        return std::to_string(status) + " " + (between ? "the host's local time" : "another time");
    });
    EXPECT_EQ(out, "0 the host's local time");
}
