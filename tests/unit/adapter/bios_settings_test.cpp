// BIOS settings and boot device against the simulated controller: every
// setter reaches the controller only through the end call, and what it set is
// read by the next command; a write the controller refuses leaves neither the
// controller nor the held copy changed.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/DataPro/DPParams/OxuDPPrm/DcmdOxuDpParams.h"
#include "libmods/DataPro/KxDcmd.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidElem/PhysicalDevice.h"
#include "libmods/RaidLib/RaidElem/RaidElementId.h"
#include "libmods/RaidLib/RaidElem/VirtualDisk.h"
#include "libmods/RaidLib/RaidFw/Oxu/ADataOxu/AdapterDataOxu.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxBiosData.h"
#include "libmods/RaidLib/RaidFw/Oxu/OxuIds.h"
#include "libmods/RaidLib/RaidFw/Oxu/PdDataOxu.h"
#include "libmods/RaidLib/RaidFw/Oxu/VdDataOxu.h"
#include "tests/unit/adapter/AdapterHarness.h"

using namespace adaptertest;

namespace {

// The status the fault rules below make the simulator answer with.
constexpr int kRefused = 4;
// What the simulator itself answers when a written boot mode is out of range.
constexpr int kInvalidParameter = 3;
// What setBootVd returns for a drive that is not behind the controller.
constexpr int kDeviceNotFound = 12;
const std::string kBiosGet = "0x010C0100";
// The write's opcode as the joined request log spells it; the last field after it is the status
// the request got.
const std::string kBiosSet = "0x010C0200";

std::string s(int v) {
    return std::to_string(v);
}

// The statuses of calls made in order (a braced list is evaluated left to
// right), joined without a separator.
std::string seq(std::initializer_list<int> statuses) {
    std::string text;
    for (int st : statuses)
        text += s(st);
    return text;
}

// The BIOS settings the controller holds before a case: boot virtual drive 1,
// pause on errors, four devices exposed, automatic boot choice on.
const Json kBios = {{"bootTargetId", 1},
                    {"continueOnError", 1},
                    {"exposeAllDrives", 4},
                    {"autoSelectBootLd", 1}};

// The BIOS record the controller holds, as a fresh command reads it.
KX_BIOS_DATA heldRecord(const SimHost& host) {
    // A failure message from the child is not hex, so std::stoul throws on its first two
    // characters and the test fails instead of comparing a zeroed record.
    KX_BIOS_DATA b{};
    const std::string out = host.run([] {
        Controller* ctrl = firstController();
        if (!ctrl)
            return std::string("no controller");
        KX_BIOS_DATA r{};
        // The request goes straight to the controller, past the adapter's data object and its held
        // copy, so the bytes are what the controller itself answers.
        DcmdOxuDpParams request(KX_DCMD_CTRL_BIOS_DATA_GET, 0, 0, 0, reinterpret_cast<U8*>(&r),
                                0, 0, 0, sizeof(r));
        if (ctrl->execute(&request) != 0)
            return std::string("read failed");
        return hexOf(&r, sizeof(r));
    });
    // Two digits make one byte: "0A1F" gives 0x0A, then 0x1F. The bounds skip a lone last digit
    // and keep the writes inside the record.
    for (size_t i = 0; i + 1 < out.size() && i / 2 < sizeof(b); i += 2)
        reinterpret_cast<U8*>(&b)[i / 2] = static_cast<U8>(std::stoul(out.substr(i, 2), nullptr, 16));
    return b;
}

// The sum wraps at 256, so 0xF0 + 0x10 gives 0. The cases expect 0 over the whole record, which
// holds only if its bytes were balanced again after a field changed.
U8 byteSum(const KX_BIOS_DATA& b) {
    U8 sum = 0;
    for (size_t i = 0; i < sizeof(b); ++i)
        sum = static_cast<U8>(sum + reinterpret_cast<const U8*>(&b)[i]);
    return sum;
}

// Every BIOS getter's answer, in one line.
std::string biosAnswers(Adapter& a) {
    U8 status = 0, abs = 0, exposure = 0, mode = 0, soe = 0, be = 0, hcoe = 0, hsm = 0;
    // The statuses are ORed, so st is 0 only when all eight getters succeeded; the order in which
    // they run does not matter.
    const int st = a.getbiosStatus(&status) | a.getbiosABS(&abs) |
                   a.getbiosDeviceExposure(&exposure) | a.getBIOSBootMode(&mode) |
                   a.getbiosSOEStatus(&soe) | a.getbiosBEStatus(&be) |
                   a.getbiosHCOEStatus(&hcoe) | a.getbiosHSMStatus(&hsm);
    if (st != 0)
        return "getter failed";
    return "bios " + s(status) + " abs " + s(abs) + " exp " + s(exposure) + " mode " + s(mode) +
           " soe " + s(soe) + " be " + s(be) + " hcoe " + s(hcoe) + " hsm " + s(hsm);
}

}  // namespace

// Setting and reading run in two child processes over the same host. The second has no held copy
// from the first, so its answers can only come from what the controller kept.
TEST(AdapterBiosSettings, EachSetterRoundTripsThroughTheController) {
    struct Case {
        const char* name;
        std::function<int(Adapter&)> set;
        const char* expected;  // the getters in the next command
    };
    // The last four getters are views of the one mode value. Mode 0 reads as all zero, 1 as soe 1
    // and be 1, 2 as be 1 and hcoe 2, 3 as be 1 and hsm 3. The setters do not share one sense: 0
    // pauses through setbiosSOEStatus but stops through setbiosBEStatus, and 1 stops through the
    // soe, hcoe and hsm setters. setbiosStatus(5) reads back as 1.
    const Case cases[] = {
        {"as held", [](Adapter&) { return 0; },
         "bios 1 abs 1 exp 4 mode 1 soe 1 be 1 hcoe 0 hsm 0"},
        {"bios off", [](Adapter& a) { return a.setbiosStatus(0); },
         "bios 0 abs 1 exp 4 mode 1 soe 1 be 1 hcoe 0 hsm 0"},
        {"bios on", [](Adapter& a) { return a.setbiosStatus(5); },
         "bios 1 abs 1 exp 4 mode 1 soe 1 be 1 hcoe 0 hsm 0"},
        // The property command passes 0 to switch the automatic choice on.
        {"abs 1", [](Adapter& a) { return a.setbiosABS(1); },
         "bios 1 abs 0 exp 4 mode 1 soe 1 be 1 hcoe 0 hsm 0"},
        {"abs 0", [](Adapter& a) { return a.setbiosABS(0); },
         "bios 1 abs 1 exp 4 mode 1 soe 1 be 1 hcoe 0 hsm 0"},
        {"exposure", [](Adapter& a) { return a.setbiosDeviceExposure(9); },
         "bios 1 abs 1 exp 9 mode 1 soe 1 be 1 hcoe 0 hsm 0"},
        {"boot mode 3", [](Adapter& a) { return a.setBIOSBootMode(3); },
         "bios 1 abs 1 exp 4 mode 3 soe 0 be 1 hcoe 0 hsm 3"},
        {"soe 1 stops", [](Adapter& a) { return a.setbiosSOEStatus(1); },
         "bios 1 abs 1 exp 4 mode 0 soe 0 be 0 hcoe 0 hsm 0"},
        {"soe 0 pauses", [](Adapter& a) { return a.setbiosSOEStatus(0); },
         "bios 1 abs 1 exp 4 mode 1 soe 1 be 1 hcoe 0 hsm 0"},
        {"be 0 stops", [](Adapter& a) { return a.setbiosBEStatus(0); },
         "bios 1 abs 1 exp 4 mode 0 soe 0 be 0 hcoe 0 hsm 0"},
        {"be 7 pauses", [](Adapter& a) { return a.setbiosBEStatus(7); },
         "bios 1 abs 1 exp 4 mode 1 soe 1 be 1 hcoe 0 hsm 0"},
        {"hcoe 2 ignores", [](Adapter& a) { return a.setbiosHCOEStatus(2); },
         "bios 1 abs 1 exp 4 mode 2 soe 0 be 1 hcoe 2 hsm 0"},
        {"hcoe 1 stops", [](Adapter& a) { return a.setbiosHCOEStatus(1); },
         "bios 1 abs 1 exp 4 mode 0 soe 0 be 0 hcoe 0 hsm 0"},
        {"hsm 3 safe mode", [](Adapter& a) { return a.setbiosHSMStatus(3); },
         "bios 1 abs 1 exp 4 mode 3 soe 0 be 1 hcoe 0 hsm 3"},
        {"hsm 1 stops", [](Adapter& a) { return a.setbiosHSMStatus(1); },
         "bios 1 abs 1 exp 4 mode 0 soe 0 be 0 hcoe 0 hsm 0"},
    };
    for (const Case& c : cases) {
        // A new host for each case, so each starts from kBios and not from what the case before it
        // wrote.
        SimHost host(oneController({{"bios", kBios}}));
        const std::string set = host.run([&] {
            auto a = firstAdapter();
            if (!a)
                return std::string("no adapter");
            // The braced list fixes the order begin, set, end; three successes read "000".
            return seq({a->beginBIOSDataUpdate(), c.set(*a), a->endBIOSDataUpdate()});
        });
        EXPECT_EQ(set, "000") << c.name;
        const std::string next = host.run([] {
            auto a = firstAdapter();
            return a ? biosAnswers(*a) : std::string("no adapter");
        });
        EXPECT_EQ(next, c.expected) << c.name;
        // Checked for the "as held" case as well, so the record must balance even where no setter
        // ran.
        EXPECT_EQ(byteSum(heldRecord(host)), 0) << c.name;
    }
}

// No begin call is made here: the setters load the record themselves and gather their changes in
// the held copy until the end call writes them together.
TEST(AdapterBiosSettings, SettersWaitForTheEndCallAndSendOnce) {
    SimHost host(oneController({{"bios", kBios}}));
    const std::string out = host.run([&] {
        auto a = firstAdapter();
        if (!a)
            return std::string("no adapter");
        std::string text =
            seq({a->setbiosDeviceExposure(2), a->setBIOSBootMode(2), a->setbiosABS(1)});
        // The held copy answers at once; the controller has seen nothing.
        U8 mode = 0;
        // Read before the end call, so the 2 can only come from the held copy, as the controller
        // still has mode 1.
        const int got = a->getBIOSBootMode(&mode);
        text += " " + s(got) + ":" + s(mode);
        // The second end call finds nothing pending: it returns 0 and sends no request, which the
        // single log entry below confirms.
        text += " " + seq({a->endBIOSDataUpdate(), a->endBIOSDataUpdate()});
        return text;
    });
    EXPECT_EQ(out, "000 0:2 00");
    EXPECT_EQ(join(host.dcmds(KX_DCMD_CTRL_BIOS_DATA_SET)), kBiosSet + "/00/64/0");
    const KX_BIOS_DATA held = heldRecord(host);
    // All three changes arrived in the one write.
    EXPECT_EQ(held.exposeAllDrives, 2);
    EXPECT_EQ(held.continueOnError, 2);
    // setbiosABS(1) is stored as 0, because the setter's sense is the reverse of the field's.
    EXPECT_EQ(held.autoSelectBootLd, 0);
    // A field that no setter touched goes back to the controller with the value it was loaded
    // with.
    EXPECT_EQ(held.bootTargetId, 1);
}

TEST(AdapterBiosSettings, AFailedLoadChangesNothingAndRaisesNoFlag) {
    Json scenario = oneController({{"bios", kBios}});
    // With "call" 1 only the first read is refused: the setter's load fails, while the getter's
    // later load goes through.
    scenario["faults"] =
        Json::array({{{"opcode", KX_DCMD_CTRL_BIOS_DATA_GET}, {"status", kRefused}, {"call", 1}}});
    SimHost host(scenario);
    const std::string out = host.run([&] {
        auto a = firstAdapter();
        if (!a)
            return std::string("no adapter");
        // Starts at a value no boot mode here uses, so a getter that wrote nothing would show as
        // 170.
        U8 mode = 0xAA;
        const int set = a->setBIOSBootMode(3);
        // Returns 0 although the setter failed: the setter left nothing pending, so there is
        // nothing to send.
        const int end = a->endBIOSDataUpdate();
        const int got = a->getBIOSBootMode(&mode);
        std::string text = s(set) + " " + s(end) + " " + s(got) + ":" + s(mode);
        return text;
    });
    // The second read is a fresh load: nothing of the failed setter is held.
    EXPECT_EQ(out, s(kRefused) + " 0 0:1");
    EXPECT_TRUE(host.dcmds(KX_DCMD_CTRL_BIOS_DATA_SET).empty());
}

// A refused write used to stay in the held copy, so a later getter of the
// same command reported the refused value as set.
TEST(AdapterBiosSettings, ARefusedWriteLeavesControllerAndHeldCopyAsTheyWere) {
    struct Case {
        const char* name;
        Json faults;
        std::function<int(Adapter&)> set;
        int status;
    };
    // Two kinds of refusal: mode 7 is turned down by the simulator's own check with no fault rule,
    // while the second case sends a valid mode and a rule without "call" refuses every write.
    const Case cases[] = {
        // A boot mode the firmware does not know.
        {"out of range", Json::array(), [](Adapter& a) { return a.setBIOSBootMode(7); },
         kInvalidParameter},
        {"refused", Json::array({{{"opcode", KX_DCMD_CTRL_BIOS_DATA_SET}, {"status", kRefused}}}),
         [](Adapter& a) { return a.setBIOSBootMode(3); }, kRefused},
    };
    for (const Case& c : cases) {
        Json scenario = oneController({{"bios", kBios}});
        scenario["faults"] = c.faults;
        SimHost host(scenario);
        const std::string out = host.run([&] {
            auto a = firstAdapter();
            if (!a)
                return std::string("no adapter");
            // The setter returns 0 even for mode 7, as it only changes the held copy; the refusal
            // shows first in the status of the end call.
            const int set = c.set(*a);
            const int end = a->endBIOSDataUpdate();
            U8 mode = 0xAA;
            // Must give 1, the controller's mode, and neither 7 nor 3 from the refused write.
            const int got = a->getBIOSBootMode(&mode);
            std::string text = s(set) + " " + s(end) + " " + s(got) + ":" + s(mode);
            // The flag went down with the refused write.
            text += " " + s(a->endBIOSDataUpdate());
            return text;
        });
        // Setter, end call, getter status with mode, second end call: "0 3 0:1 0" when out of
        // range, "0 4 0:1 0" when refused.
        EXPECT_EQ(out, "0 " + s(c.status) + " 0:1 0") << c.name;
        // One entry only, so the second end call did not send the refused write again.
        EXPECT_EQ(join(host.dcmds(KX_DCMD_CTRL_BIOS_DATA_SET)), kBiosSet + "/00/64/" + s(c.status)) << c.name;
        EXPECT_EQ(heldRecord(host).continueOnError, 1) << c.name;
        // The refused write must not leave a saved record under the controller in the simulator's
        // state either.
        EXPECT_FALSE(host.state()["controllers"][0].contains("records")) << c.name;
    }
}

// The three child runs share one host and build on each other: virtual drive 5 is chosen first,
// physical drive 0x12 replaces it, and then the choice is removed. Their order matters, since each
// step must also clear what the step before it set.
TEST(AdapterBiosSettings, BootDeviceIsAVirtualDriveOrADriveNeverBoth) {
    SimHost host(oneController({{"bios", kBios},
                                {"drives", {{{"deviceId", 8}}, {{"deviceId", 0x12}}}}}));
    // The boot ids are asked of the data object itself: the facade does not
    // offer them.
    auto bootIds = [](AdapterData& a) {
        // Starts as a non-null dummy, so "null" in the text proves that the getter wrote it. The
        // getter has to write the pointer in all three runs, because unique_ptr deletes whatever
        // it holds; a returned id belongs to the caller.
        VdId* vd = reinterpret_cast<VdId*>(1);
        // Starts at 0, so the 65535 (0xFFFF) that stands for no drive must come from the getter.
        U16 pd = 0;
        const int s1 = a.getBootVdId(&vd);
        const int s2 = a.getBootPdDevId(&pd);
        std::unique_ptr<VdId> owned(vd);
        return s(s1) + s(s2) + " vd " + (vd ? s(vd->getTargetId()) : "null") + " pd " + s(pd);
    };
    const std::string vd = host.run([&] {
        Controller* ctrl = firstController();
        if (!ctrl)
            return std::string("no controller");
        AdapterDataOxu data(ctrl, nullptr);
        AdapterData* a = &data;
        std::unique_ptr<VirtualDisk> disk(static_cast<VirtualDisk*>(
            VirtualDisk::create(new VdDataOxu(ctrl, new VdIdOxu(5, 5, 1)), ctrl)));
        const std::string text = seq({a->setBootVd(disk.get()), a->endBIOSDataUpdate()});
        return text + " " + bootIds(*a);
    });
    // The text comes from the data object that did the writing; the record read next shows that
    // the controller has the same.
    EXPECT_EQ(vd, "00 00 vd 5 pd 65535");
    KX_BIOS_DATA held = heldRecord(host);
    EXPECT_EQ(held.bootTargetId, 5);
    EXPECT_EQ(held.bootDeviceIsPD, 0);
    EXPECT_EQ(byteSum(held), 0);

    const std::string pd = host.run([&] {
        Controller* ctrl = firstController();
        if (!ctrl)
            return std::string("no controller");
        AdapterDataOxu data(ctrl, nullptr);
        AdapterData* a = &data;
        // 0x12 is the device id, one of the two drives in the scenario; it prints as 18 below.
        std::unique_ptr<PhysicalDevice> drive(static_cast<PhysicalDevice*>(PhysicalDevice::create(
            new PdDataOxu(ctrl, new PdIdOxu(0, 0, 0x12, 0xFFFF)), ctrl)));
        const std::string text = seq({a->setBootVd(drive.get()), a->endBIOSDataUpdate()});
        return text + " " + bootIds(*a);
    });
    EXPECT_EQ(pd, "00 00 vd null pd 18");
    held = heldRecord(host);
    // bootTargetId serves both kinds of device, a virtual drive's target or a physical drive's
    // device id, and bootDeviceIsPD tells which one it holds.
    EXPECT_EQ(held.bootTargetId, 0x12);
    EXPECT_EQ(held.bootDeviceIsPD, 1);

    const std::string none = host.run([&] {
        Controller* ctrl = firstController();
        if (!ctrl)
            return std::string("no controller");
        AdapterDataOxu data(ctrl, nullptr);
        AdapterData* a = &data;
        // Removes a physical drive's choice, so bootDeviceIsPD has to fall back to 0 along with
        // the id.
        const std::string text = seq({a->unsetBootVd(), a->endBIOSDataUpdate()});
        return text + " " + bootIds(*a);
    });
    EXPECT_EQ(none, "00 00 vd null pd 65535");
    held = heldRecord(host);
    // 0xFFFF in the record means no boot device, and both getters then report none.
    EXPECT_EQ(held.bootTargetId, 0xFFFF);
    EXPECT_EQ(held.bootDeviceIsPD, 0);
}

TEST(AdapterBiosSettings, ADriveWhoseIdCannotBeReadIsNotMadeTheBootDevice) {
    SimHost host(oneController({{"bios", kBios}}));
    const std::string out = host.run([&] {
        Controller* ctrl = firstController();
        auto a = firstAdapter();
        if (!a || !ctrl)
            return std::string("no adapter");
        // No drive 44 behind the controller.
        std::unique_ptr<PhysicalDevice> drive(static_cast<PhysicalDevice*>(PhysicalDevice::create(
            new PdDataOxu(ctrl, new PdIdOxu(0, 0, 44, 0xFFFF)), ctrl)));
        // The drive's id is settled before the BIOS record is loaded, so the failure comes back
        // with no BIOS request sent.
        const int set = a->setBootVd(drive.get());
        return s(set) + " " + s(a->endBIOSDataUpdate());
    });
    // The end call still returns 0, because the failed setter left no change pending.
    EXPECT_EQ(out, s(kDeviceNotFound) + " 0");
    // The BIOS record was not even read.
    EXPECT_TRUE(host.dcmds(KX_DCMD_CTRL_BIOS_DATA_GET).empty());
    EXPECT_TRUE(host.dcmds(KX_DCMD_CTRL_BIOS_DATA_SET).empty());
}
