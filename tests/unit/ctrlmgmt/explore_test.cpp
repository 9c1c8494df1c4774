// Exploring and detection against the simulated RAID access library and test
// doubles of the IT and IR3 libraries.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "libmods/CtrlMgmt/Cddp/ControllerDetectorDataProvider.h"
#include "libmods/CtrlMgmt/ControllerMgmt.h"
#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/CtrlMgmt/Ctrl/ZuqCtrl/ZuqSasHwrController.h"
#include "libmods/CtrlMgmt/CtrlExpl/ControllerExplorer.h"
#include "libmods/DataPro/ControllerId.h"
#include "libmods/DataPro/DPParams/OxuDPPrm/DcmdOxuDpParams.h"
#include "libmods/DataPro/DPParams/QJITDPPrm/CorbelixItDpParams.h"
#include "libmods/PelUtil/RunFlags.h"
#include "tests/unit/ctrlmgmt/FakeHbaLibraries.h"
#include "tests/unit/ctrlmgmt/Isolated.h"

namespace {

// Manufacturing-group read whose first byte is the controller's OEM code.
constexpr U32 OEM_INFO_OPCODE = 0x010E8481;

// RAID-library controllers at the given library indexes; faults as the
// simulator reads them.
std::string raidScenario(const std::vector<U32>& indexes, const std::string& faults = "[]") {
    std::string ctrls;
    for (U32 index : indexes) {
        if (!ctrls.empty())
            ctrls += ",";
        ctrls +=
            R"({"index": )" + std::to_string(index) + R"(, "oem": )" + std::to_string(index + 1) +
            R"(, "pci": {"vendorId": 4096, "deviceId": 16, "bus": )" + std::to_string(20 + index) +
            R"(, "device": 1, "function": 0, "domain": 2, "maxLinkSpeed": 3, "maxLinkWidth": 16}})";
    }
    return R"({"controllers": [)" + ctrls + R"(], "faults": )" + faults + "}";
}

FakeAdapter adapter(U32 ctrlId, U32 bus, U32 ctrlInfoStatus = QJ_STATUS_SUCCESS,
                    U32 pciStatus = QJ_STATUS_SUCCESS) {
    FakeAdapter a;
    a.ctrlId = ctrlId;
    a.bus = bus;
    a.dev = 3;
    a.func = 1;
    a.domain = 0x10005;  // wider than the id keeps
    a.ctrlInfoStatus = ctrlInfoStatus;
    a.pciStatus = pciStatus;
    return a;
}

void enableHbaLibraries() {
    fakeIt.initStatus = QJ_STATUS_SUCCESS;
    fakeIr3.initStatus = QJ_STATUS_SUCCESS;
}

ControllerMgmt* registry() {
    ControllerMgmt* mgmt = ControllerMgmt::getInstance(255);
    initCtrlMgmt();
    return mgmt;
}

std::string backendCount() {
    return std::to_string(ControllerMgmt::getRegisteredCtrls()->getCount());
}

// Both explorations in a row and the back-ends left registered after them.
std::string exploreTwice() {
    ControllerMgmt* mgmt = registry();
    std::string first = describeIds(mgmt->explore());
    std::string second = describeIds(mgmt->explore());
    return first + " | " + second + " | backends " + backendCount();
}

// The ids explored, then the type detected behind the first: "null" and the
// status kept on the id when detection fails, "-" when there is no id to
// detect.
std::string exploreAndDetectFirst() {
    ControllerMgmt* mgmt = registry();
    ArrayList<ControllerId*>* ids = mgmt->explore();
    std::string text = describeIds(ids) + " | ";
    if (ids == nullptr || ids->getCount() == 0)
        return text + "-";
    Controller* ctrl = mgmt->detect(ids->get(0));
    if (ctrl)
        return text + std::to_string(ctrl->getControllerType());
    char status[16];
    std::snprintf(status, sizeof(status), "0x%X", unsigned(ids->get(0)->getReadStatus()));
    return text + "null " + status;
}

struct ControllerDeleter {
    void operator()(Controller* c) const {
        if (c != nullptr)
            c->deleteSelf();
    }
};

}  // namespace

TEST(Explore, ListsRaidThenItThenIr3AndDetectsEach) {
    SimFolder sim(raidScenario({0, 2}));
    std::string out = runIsolated([&] {
        sim.use();
        enableHbaLibraries();
        fakeIt.adapters = {adapter(0x100, 40)};
        fakeIr3.adapters = {adapter(0x200, 50)};
        ControllerMgmt* mgmt = registry();
        ArrayList<ControllerId*>* ids = mgmt->explore();
        std::string text = describeIds(ids);
        ArrayList<Controller*>* ctrls = mgmt->detectAllControllers(ids);
        text += " | " + describeControllers(ctrls);
        for (U16 i = 0; ctrls != nullptr && i < ctrls->getCount(); ++i)
            text += " | " + ctrls->get(i)->toString();
        text += " | backends " + backendCount();
        return text;
    });
    EXPECT_EQ(out,
              "0:0:255 0:2:255 15:256:255:40.3.1.5:0x1 16:512:255:50.3.1.5:0x1"
              " | 7@0:0:255 7@0:2:255 15@15:256:255:40.3.1.5:0x1 15@16:512:255:50.3.1.5:0x1"
              " | ZUQ Sas Controller | ZUQ Sas Controller | CorbeLix IT Controller"
              " | CorbeLix IT Controller | backends 2");
    // The RAID back-end explores with the controller list alone; detection
    // reads each controller's information.
    EXPECT_EQ(join(sim.transcript()), "init:0 ctrlList:0 ctrlInfo:0 ctrlInfo:2");
}

TEST(Explore, ControllersReachTheirLibraryThroughTheAttachedProvider) {
    SimFolder sim(raidScenario({0, 3}));
    std::string out = runIsolated([&] {
        sim.use();
        enableHbaLibraries();
        fakeIt.adapters = {adapter(0x100, 40), adapter(0x101, 41)};
        ControllerMgmt* mgmt = registry();
        std::unique_ptr<ArrayList<ControllerId*>, void (*)(ArrayList<ControllerId*>*)> ids(
            mgmt->explore(), &deleteControllerIdList);
        std::unique_ptr<Controller, ControllerDeleter> raid(mgmt->detect(ids->get(1)));
        std::unique_ptr<Controller, ControllerDeleter> it(mgmt->detect(ids->get(3)));
        if (!raid || !it)
            return std::string("not detected");

        U8 oem[24] = {};
        DcmdOxuDpParams oemRead(OEM_INFO_OPCODE, 0, 0, 0, oem, 0, 0, 0, sizeof(oem));
        int status = raid->execute(&oemRead);
        std::string text = "raid dcmd " + std::to_string(status) + " oem " + std::to_string(oem[0]);

        // A firmware command has no road to an IT controller.
        fakeIt.calls.clear();
        DcmdOxuDpParams toIt(OEM_INFO_OPCODE, 0, 0, 0, oem, 0, 0, 0, sizeof(oem));
        int itStatus = it->execute(&toIt);
        text += " | it dcmd " + std::to_string(itStatus) + " calls " +
                std::to_string(fakeIt.calls.size());

        // DREL commands go to the first controller of the IT library's list.
        QJ_LIB_CMD_PARAM_T drel = {};
        drel.cmdType = QJ_DREL_CMD_TYPE;
        drel.ctrlId = 0x101;
        CorbelixItDpParams drelParams(&drel);
        it->execute(&drelParams);
        text += " | drel " + fakeIt.callText();

        KX_DRV_PCI_INFORMATION pci;
        std::memset(&pci, 0xEE, sizeof(pci));
        int pciStatus = raid->getPciInfo(&pci);
        text += " | pci " + std::to_string(pciStatus) + " " + std::to_string(pci.busNumber) + "." +
                std::to_string(pci.deviceNumber) + "." + std::to_string(pci.functionNumber) + "." +
                std::to_string(pci.domainID) + " irq " + std::to_string(pci.interruptVector) +
                " link " + std::to_string(pci.capability.linkCapability);
        return text;
    });
    EXPECT_EQ(
        out,
        "raid dcmd 0 oem 4 | it dcmd -1 calls 0 | drel other:256 | pci 0 23.1.0.2 irq 0 link 259");
    // The firmware command went to the library index of the controller it was
    // sent to.
    EXPECT_EQ(join(sim.transcript()), "init:0 ctrlList:0 ctrlInfo:3 dcmd:3 pciInfo:3");
}

TEST(Explore, ARaidLibraryWithoutControllersIsNotAskedAgain) {
    SimFolder sim(raidScenario({}));
    std::string out = runIsolated([&] {
        sim.use();
        enableHbaLibraries();
        fakeIt.adapters = {adapter(7, 40)};
        return exploreTwice();
    });
    EXPECT_EQ(out, "15:7:255:40.3.1.5:0x1 | 15:7:255:40.3.1.5:0x1 | backends 1");
    EXPECT_EQ(join(sim.transcript()), "init:0 ctrlList:0");
}

TEST(Explore, NoControllerAnywhereGivesNoListAndEmptiesTheRegistry) {
    SimFolder sim(raidScenario({}));
    std::string out = runIsolated([&] {
        sim.use();
        fakeIt.initStatus = QJ_STATUS_SUCCESS;
        fakeIr3.initStatus = QJ_STATUS_SUCCESS;
        std::string explored = exploreTwice();
        return explored + " | it " + fakeIt.callText();
    });
    EXPECT_EQ(out, "null | null | backends 0 | it init:0 ctrlList:0");
    EXPECT_EQ(join(sim.transcript()), "init:0 ctrlList:0");
}

// Ways in which the RAID library, there, offers no controller list: how many
// controllers it has is unknown, so no controller after them can be numbered
// and none is listed, the failure is kept as the list's; the IT library is
// started and asked all the same.
TEST(Explore, RaidLibraryFailuresLeaveNoControllerNumbered) {
    struct Case {
        const char* name;
        std::string faults;
        const char* failure;
    } cases[] = {
        {"failing controller list", R"([{"cmdType": 0, "cmd": 3, "status": 32791}])", "0x8017"},
        {"busy controller list", R"([{"cmdType": 0, "cmd": 3, "busy": true}])", "0x8046"},
        // The start's own status, not the list's "not initialised".
        {"failing init", R"([{"cmdType": 0, "cmd": 0, "status": 32791}])", "0x8017"},
        // Answered, but not whole: the second entry was never written, or
        // the count names more controllers than the entries do.
        {"list cut short", R"([{"cmdType": 0, "cmd": 3, "shortData": 8}])", "0xFFFFFFFF"},
        {"count past the entries", R"([{"cmdType": 0, "cmd": 3, "listCount": 3}])", "0xFFFFFFFF"},
        // Entries written past the count: the count is not the list's.
        {"count short of the entries", R"([{"cmdType": 0, "cmd": 3, "listCount": 1}])", "0xFFFFFFFF"},
        {"count 0 over two entries", R"([{"cmdType": 0, "cmd": 3, "listCount": 0}])", "0xFFFFFFFF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimFolder sim(raidScenario({0, 1}, c.faults));
        std::string out = runIsolated([&] {
            sim.use();
            enableHbaLibraries();
            fakeIt.adapters = {adapter(9, 40)};
            std::string ids = describeIds(registry()->explore());
            char failure[16];
            std::snprintf(failure, sizeof failure, "0x%X", unsigned(ControllerMgmt::getListFailure()));
            return ids + " | backends " + backendCount() + " | failure " + failure + " | it " +
                   fakeIt.callText();
        });
        EXPECT_EQ(out, std::string("null | backends 1 | failure ") + c.failure +
                           " | it init:0 ctrlList:0 pciInfo:9 ctrlInfo:9");
    }
}

TEST(Explore, NeverReadsPastTheSixtyFourEntriesOfAControllerList) {
    // 64 RAID controllers, every entry the list holds written.
    std::vector<U32> all;
    for (U32 index = 0; index < 64; ++index)
        all.push_back(index);
    SimFolder sim(raidScenario(all, R"([{"cmdType": 0, "cmd": 3, "listCount": 300}])"));
    std::string out = runIsolated([&] {
        sim.use();
        enableHbaLibraries();
        fakeIt.adapters = {adapter(5, 40)};
        fakeIt.reportedCount = 1000;
        fakeIr3.adapters = {adapter(6, 50)};
        fakeIr3.reportedCount = 65535;
        ArrayList<ControllerId*>* ids = registry()->explore();
        if (ids == nullptr)
            return std::string("null");
        int raid = 0, it = 0, ir3 = 0;
        for (U16 i = 0; i < ids->getCount(); ++i) {
            U8 kind = ids->get(i)->getControllerType();
            (kind == 0 ? raid : kind == 15 ? it : ir3)++;
        }
        return std::to_string(raid) + " " + std::to_string(it) + " " + std::to_string(ir3);
    });
    // Entries beyond the real controllers are zero; the fakes answer them as
    // invalid controllers, so only the real IT and IR3 adapters are listed.
    EXPECT_EQ(out, "64 1 1");
}

TEST(Explore, ItAdapterStatesDecideListingAndDetection) {
    struct Case {
        const char* name;
        U32 ctrlInfoStatus;
        U32 pciStatus;
        bool recoveryVerb;
        const char* listed;
        const char* detected;
    } cases[] = {
        {"good", 0, 0, false, "15:1:255:40.3.1.5:0x1", "15"},
        {"good, PCI info failing", 0, 0x800A, false, "15:1:255:0.0.0.0:0x1", "15"},
        {"recoverable", 0x8135, 0, false, "15:1:255:40.3.1.5:0x8135", "null 0x8135"},
        {"recoverable, download running", 0x8135, 0, true, "15:1:255:40.3.1.5:0x1", "15"},
        {"tampered", 0x8161, 0, false, "15:1:255:40.3.1.5:0x8161", "null 0x8161"},
        {"tampered, download running", 0x8161, 0, true, "15:1:255:40.3.1.5:0x8161", "null 0x8161"},
        // The library does not know the index: nothing is there.
        {"invalid controller", 0x800A, 0, false, "null", "-"},
        // An adapter whose information cannot be read keeps its place.
        {"other failure", 0x8017, 0, true, "15:1:255:40.3.1.5:0x8017", "null 0x8017"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimFolder sim(raidScenario({}));
        std::string out = runIsolated([&] {
            sim.use();
            isFWDownload = c.recoveryVerb;
            enableHbaLibraries();
            fakeIt.adapters = {adapter(1, 40, c.ctrlInfoStatus, c.pciStatus)};
            return exploreAndDetectFirst();
        });
        EXPECT_EQ(out, std::string(c.listed) + " | " + c.detected);
    }
}

TEST(Explore, RecoveryVerbsAreDownloadEraseSetAndGet) {
    bool* flags[] = {&isFWDownload, &isEraseCommand, &isGetCommand};
    for (bool* flag : flags) {
        SimFolder sim(raidScenario({}));
        std::string out = runIsolated([&] {
            sim.use();
            *flag = true;
            enableHbaLibraries();
            fakeIt.adapters = {adapter(1, 40, 0x8135)};
            return exploreAndDetectFirst();
        });
        EXPECT_EQ(out, "15:1:255:40.3.1.5:0x1 | 15");
    }
}

TEST(Explore, Ir3AdaptersAreListedByTheirPciAnswer) {
    struct Case {
        const char* name;
        U32 ctrlInfoStatus;
        U32 pciStatus;
        bool recoveryVerb;
        const char* listed;
    } cases[] = {
        {"good", 0, 0, false, "16:2:255:50.3.1.5:0x1"},
        {"controller info failing", 0x8017, 0, false, "16:2:255:50.3.1.5:0x8017"},
        {"recoverable", 0, 0x8135, false, "16:2:255:0.0.0.0:0x8135"},
        {"recoverable, controller info failing", 0x8017, 0x8135, false, "16:2:255:0.0.0.0:0x8135"},
        {"recoverable, erase running", 0, 0x8135, true, "16:2:255:50.3.1.5:0x1"},
        // As for an IT adapter: listed without a location.
        {"PCI info failing", 0, 0x8017, false, "16:2:255:0.0.0.0:0x1"},
        {"both failing", 0x8017, 0x8017, false, "16:2:255:0.0.0.0:0x8017"},
        {"tampered PCI answer", 0, 0x8161, true, "16:2:255:0.0.0.0:0x8161"},
        {"invalid controller", 0x800A, 0, false, ""},
        {"invalid controller, PCI info failing", 0x800A, 0x8017, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimFolder sim(raidScenario({}));
        std::string out = runIsolated([&] {
            sim.use();
            isEraseCommand = c.recoveryVerb;
            enableHbaLibraries();
            fakeIr3.adapters = {adapter(2, 50, c.ctrlInfoStatus, c.pciStatus)};
            // The back-end's own answer: the IR3 library reported a
            // controller, so a list comes back even when it is empty.
            return describeIds(QjItControllerExplorer::getInstance()->explore(nullptr));
        });
        EXPECT_EQ(out, c.listed);
    }
}

// Its information answers, but exploring was told the adapter is tampered.
TEST(Detect, ATamperedIr3AdapterIsNotDetected) {
    SimFolder sim(raidScenario({}));
    std::string out = runIsolated([&] {
        sim.use();
        isEraseCommand = true;
        enableHbaLibraries();
        fakeIr3.adapters = {adapter(2, 50, 0, 0x8161)};
        return exploreAndDetectFirst();
    });
    EXPECT_EQ(out, "16:2:255:0.0.0.0:0x8161 | null 0x8161");
}

TEST(Explore, Ir3AdaptersAreAskedForTheirInformationBeforeTheirLocation) {
    SimFolder sim(raidScenario({}));
    std::string out = runIsolated([&] {
        sim.use();
        enableHbaLibraries();
        fakeIr3.adapters = {adapter(2, 50), adapter(4, 51)};
        fakeIt.adapters = {adapter(8, 40)};
        std::string ids = describeIds(registry()->explore());
        return ids + " | ir3 " + fakeIr3.callText() + " | it " + fakeIt.callText();
    });
    EXPECT_EQ(out,
              "15:8:255:40.3.1.5:0x1 16:2:255:50.3.1.5:0x1 16:4:255:51.3.1.5:0x1"
              " | ir3 init:0 ctrlList:0 ctrlInfo:2 ctrlInfo:4 pciInfo:2 pciInfo:4"
              " | it init:0 ctrlList:0 pciInfo:8 ctrlInfo:8");
}

// Either HBA library missing takes the other with it; the RAID library's
// controllers are still found. A library that failed to start is the
// list's failure (no adapter number is known past the RAID controllers),
// unless it is not on its platform, which is a host without adapters.
TEST(Explore, AnUnavailableHbaLibraryDropsTheWholeHbaBackEnd) {
    struct Case {
        const char* name;
        U32 itInit;
        U32 ir3Init;
        bool kxOnly;
        const char* itCalls;
        U32 listFailure;
    } cases[] = {
        {"IR3 init failing", 0, 0x8017, false, "", 0x8017},
        {"IT init failing", 0x8017, 0, false, "init:0", 0x8017},
        {"IR3 not on its platform", 0, 0x8002, false, "", 0},
        {"IT not on its platform", 0x8002, 0, false, "init:0", 0},
        {"RAID library only", 0, 0, true, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimFolder sim(raidScenario({1}));
        std::string out = runIsolated([&] {
            sim.use();
            isKXOnly = c.kxOnly;
            fakeIt.initStatus = c.itInit;
            fakeIr3.initStatus = c.ir3Init;
            fakeIt.adapters = {adapter(1, 40)};
            fakeIr3.adapters = {adapter(2, 50)};
            ControllerMgmt* mgmt = registry();
            std::string ids = describeIds(mgmt->explore());
            return ids + " | backends " + backendCount() + " | it " + fakeIt.callText() + " | list " +
                   std::to_string(ControllerMgmt::getListFailure());
        });
        EXPECT_EQ(out, std::string("0:1:255 | backends 1 | it ") + c.itCalls + " | list " +
                           std::to_string(c.listFailure));
    }
}

TEST(Detect, InvalidOrSilentRaidControllersAreNotDetected) {
    SimFolder sim(
        raidScenario({0, 1}, R"([{"cmdType": 1, "cmd": 0, "ctrlId": 1, "status": 32791}])"));
    std::string out = runIsolated([&] {
        sim.use();
        ControllerMgmt* mgmt = registry();
        ArrayList<ControllerId*>* ids = mgmt->explore();
        std::string text = describeIds(ids);
        // The controller whose information read fails stays listed but is not
        // detected.
        text += " | " + describeControllers(mgmt->detectAllControllers(ids));
        QjCtrlId missing(5, 255);
        text += std::string(" | missing ") + (mgmt->detect(&missing) ? "detected" : "null");
        KX_DRV_PCI_INFORMATION pci = {};
        pci.busNumber = 99;
        int missingStatus = QjCddp::getInstance()->getPciInfo(&missing, &pci);
        text += " | pci " + std::to_string(missingStatus) + " bus " + std::to_string(pci.busNumber);
        // A controller whose library index went away leaves the caller's
        // record untouched.
        std::unique_ptr<Controller, ControllerDeleter> stale(ZuqSasHwrController::create(&missing));
        std::memset(&pci, 0xEE, sizeof(pci));
        int staleStatus = stale->getPciInfo(&pci);
        text += " | stale " + std::to_string(staleStatus) + " " + std::to_string(pci.deviceNumber);
        text += std::string(" | none ") + (mgmt->detect(nullptr) ? "detected" : "null");
        ArrayList<ControllerId*> empty(0);
        text += " | empty " + describeControllers(mgmt->detectAllControllers(&empty));
        return text;
    });
    EXPECT_EQ(out,
              "0:0:255 0:1:255 | 7@0:0:255 | missing null | pci 32778 bus 99 | stale 32778 238"
              " | none null"
              " | empty null");
}

TEST(Registration, WiresTheFamiliesOnceAndTheHbaCreatorWins) {
    SimFolder sim(raidScenario({0}));
    std::string out = runIsolated([&] {
        sim.use();
        enableHbaLibraries();
        fakeIt.adapters = {adapter(1, 40)};
        ControllerMgmt* mgmt = registry();
        std::string text = "devices " + std::to_string(ControllerMgmt::getVdIdList()->getCount());
        // A second registry lookup registers the classes no second time.
        ControllerMgmt::getInstance(0);
        text += " " + std::to_string(ControllerMgmt::getVdIdList()->getCount());

        ArrayList<ControllerId*>* ids = mgmt->explore();
        ArrayList<Controller*>* ctrls = mgmt->detectAllControllers(ids);
        for (U16 i = 0; i < ctrls->getCount(); ++i) {
            const ControllerTypeList& types = ctrls->get(i)->getControllerTypeList();
            text += " |";
            for (U16 t = 0; t < types.getCount(); ++t)
                text += " " + std::to_string(types.getControllerType(t));
        }

        ControllerMgmt::deregisterVdIdList();
        ControllerMgmt::deregisterVdIdList();
        text += std::string(" | after ") + (ControllerMgmt::getVdIdList() ? "list" : "none");
        return text;
    });
    // IT controllers are made by the HBA back-end's creator, not by the SAS
    // level registered with the classes.
    EXPECT_EQ(out, "devices 17 17 | 0 1 4 2 5 10 11 7 | 0 1 15 | after none");
}
