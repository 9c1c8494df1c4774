// What the manager adds to the data object's foreign-configuration and delete
// operations: the cached count, the test of the new interface, and a snapshot
// that keeps a deleted virtual drive until it is taken again.
#include <gtest/gtest.h>

#include <string>

#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidElem/VirtualDisk.h"
#include "libmods/RaidLib/RaidFw/Oxu/OxuIds.h"
#include "libmods/RaidLib/RaidFw/Oxu/RmDataOxu.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"
#include "tests/unit/snapshot/SnapshotHarness.h"

using namespace snaptest;

namespace {

std::string gCalls;
int gCounts[2] = {-1, 2};
int gCountCall = 0;

// The firmware-interface data object, with the foreign-configuration and
// delete requests answered here.
class CountingData : public RmDataOxu {
  public:
    explicit CountingData(Controller* ctrl) : RmDataOxu(ctrl) {}

    int createAdapter(Adapter** adpPtrP) override {
        *adpPtrP = makeCapAdapter(controllerPtr_);
        return 0;
    }
    int getFrnCfgCount(U8* retCode) override {
        gCalls += "count ";
        if (retCode)
            *retCode = static_cast<U8>(40 + gCountCall);
        return gCounts[gCountCall++ < 1 ? 0 : 1];
    }
    int getFrnRmCfg(RmCfg**, U8 index, U8 flag) override {
        gCalls += "read" + std::to_string(index) + "/" + std::to_string(flag) + " ";
        return 0;
    }
    int importFrnCfg(U8 index) override {
        gCalls += "import" + std::to_string(index) + " ";
        return 0;
    }
    int deleteVd(VdId*, U8, U8, U8) override {
        gCalls += "delete ";
        return 0;
    }
};

RmData* countingCreator(Controller* ctrl) {
    return ctrl ? new CountingData(ctrl) : nullptr;
}

void useCounting(bool newForeignApi) {
    Caps caps;
    caps.newForeignApi = newForeignApi;
    setCaps(caps);
    RmDataFactory::getInstance()->registerCreateMethod(
        makeFunctor(static_cast<RmDataCreateMethod*>(nullptr), &countingCreator));
}

}  // namespace

TEST(ManagerForwards, ForeignCountIsReadOnceAFailedReadAgain) {
    SimHost host(fixture("config/spares.json"));
    EXPECT_EQ(host.run([] {
        useCounting(false);
        int status = -100;
        RaidManager* rm = snapshot(&status);
        std::string text;
        for (int i = 0; i < 3; ++i) {
            U8 code = 0;
            const int count = rm->getFrnCfgCount(&code);
            text += std::to_string(count) + "/" + std::to_string(code) + " ";
        }
        // A new snapshot keeps the count.
        rm->initialize();
        U8 code = 0;
        text += std::to_string(rm->getFrnCfgCount(&code)) + "/" + std::to_string(code);
        return text + " | " + gCalls;
    }),
              "-1/40 2/41 2/0 2/0 | count count ");
}

TEST(ManagerForwards, AllForeignConfigurationsNeedTheNewInterface) {
    for (bool newApi : {false, true}) {
        SCOPED_TRACE(newApi ? "new interface" : "old interface");
        SimHost host(fixture("config/spares.json"));
        EXPECT_EQ(host.run([newApi] {
            useCounting(newApi);
            int status = -100;
            RaidManager* rm = snapshot(&status);
            RmCfg* cfg = nullptr;
            std::string text;
            text += std::to_string(rm->getFrnRmCfg(&cfg, 255, 1)) + " ";
            text += std::to_string(rm->getFrnRmCfg(&cfg, 255, 0)) + " ";
            text += std::to_string(rm->getFrnRmCfg(&cfg, 1, 1)) + " ";
            text += std::to_string(rm->importFrnCfg(255)) + " ";
            text += std::to_string(rm->importFrnCfg(0)) + " | ";
            return text + gCalls;
        }),
                  newApi ? "0 0 0 0 0 | read255/1 read255/0 read1/1 import255 import0 "
                         : "-1 0 0 -1 0 | read255/0 read1/1 import0 ");
    }
}

TEST(ManagerForwards, ADeletedVirtualDriveStaysInTheSnapshot) {
    SimHost host(fixture("config/spares.json"));
    EXPECT_EQ(host.run([] {
        useCounting(false);
        int status = -100;
        RaidManager* rm = snapshot(&status);
        VdIdOxu id(1, 1, 0xFFFF);
        const int deleted = rm->deleteVd(&id, 0, 0, 0);
        VdList* vds = nullptr;
        rm->getVdList(&vds);
        VirtualDisk* vd = nullptr;
        const int found = rm->getVd(&id, &vd);
        return std::to_string(deleted) + " " + std::to_string(found) +
               (vd == vds->get(1) ? " snapshot" : " other") + " | " + gCalls;
    }),
              "0 0 snapshot | delete ");
}
