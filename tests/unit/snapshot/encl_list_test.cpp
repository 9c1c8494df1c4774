// The enclosure list: the complete list and the folded one of dual-path
// enclosures, from the standard and the extended firmware list, on the
// simulated controller and on records the simulator does not make.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/DataPro/ControllerId.h"
#include "libmods/DataPro/KxDcmd.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidElem/EnclList.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxLists.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxPdInfo.h"
#include "libmods/RaidLib/RaidFw/Oxu/RmDataOxu.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"
#include "libmods/System/System.h"
#include "tests/unit/snapshot/SnapshotHarness.h"

using namespace snaptest;

namespace {

std::string recordText(const CLI_ENCL_INFO& e) {
    return std::to_string(e.deviceId) + "/c" + std::to_string(e.enclConnectorIndex) + "/s" +
           std::to_string(e.slotCount) + "/d" + std::to_string(e.pdCount) + "/t" +
           std::to_string(e.type) + "/st" + std::to_string(e.subtype) + "/i" +
           std::to_string(e.index) + "/o" + std::to_string(e.slotOffset) + "/p" +
           std::to_string(e.pdId[0]) + "/f" + std::to_string(e.isFault);
}

std::string completeList(ExtEnclList* list) {
    std::string text;
    for (int i = 0; i < list->getAllEnclosureCount(); ++i) {
        U16 id = 0;
        list->getCompEnclDeviceId(static_cast<U8>(i), &id);
        text += (i ? " " : "") + std::to_string(id);
    }
    return text.empty() ? "-" : text;
}

std::string foldedList(ExtEnclList* list) {
    std::string text;
    for (int i = 0; i < list->getEnclosureCount(); ++i) {
        U16 id = 0;
        list->getEnclDeviceId(static_cast<U8>(i), &id);
        text += (i ? " " : "") + std::to_string(id);
    }
    return text.empty() ? "-" : text;
}

// Both lists built for the first controller: "status complete | status folded".
std::string bothLists(bool phyErrorCounters) {
    Controller* ctrl = firstController();
    ExtEnclList* list = ExtEnclList::getInstance(ctrl);
    const int cs = list->EnclosureCompleteList(ctrl);
    const std::string complete = completeList(list);
    const int fs = list->extractEnclosureList(ctrl, phyErrorCounters);
    return std::to_string(cs) + " " + complete + " | " + std::to_string(fs) + " " +
           foldedList(list);
}

Json dualPath(int connector252, int connector253) {
    Json scenario = fixture("config/dual_path_enclosures.json");
    scenario["controllers"][0]["enclosures"][0]["connector"] = connector252;
    scenario["controllers"][0]["enclosures"][1]["connector"] = connector253;
    return scenario;
}

}  // namespace

TEST(EnclosureList, FoldingOfDualPathPartners) {
    struct Case {
        const char* name;
        Json scenario;
        Caps caps;
        bool phyErrorCounters;
        const char* expected;
    };
    Caps partners;
    partners.partnerIds = true;
    Caps partnersExt = partners;
    partnersExt.extendedEnclList = true;
    const std::vector<Case> cases = {
        {"the entry on connector 0 stays", dualPath(0, 1), partners, false, "0 252 253 | 0 252"},
        {"the later entry stays when it is on the lower connector", dualPath(1, 0), partners, false,
         "0 252 253 | 0 253"},
        {"equal connectors: the smaller device id stays", dualPath(1, 1), partners, false,
         "0 252 253 | 0 252"},
        {"the same from the extended list", dualPath(1, 0), partnersExt, false,
         "0 252 253 | 0 253"},
        {"PHY error counters fold nothing", dualPath(1, 0), partners, true,
         "0 252 253 | 0 252 253"},
        {"no partner ids reported: nothing folded", dualPath(1, 0), Caps(), false,
         "0 252 253 | 0 252 253"},
        {"an enclosure alone is kept", fixture("config/raid_levels.json"), partners, false,
         "0 250 | 0 250"},
        {"no enclosures", fixture("config/no_virtual_drives_one_spare.json"), partners, false,
         "0 - | 0 -"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimHost host(c.scenario);
        const Caps caps = c.caps;
        const bool phy = c.phyErrorCounters;
        EXPECT_EQ(host.run([caps, phy] {
            useCaps(caps);
            return bothLists(phy);
        }),
                  c.expected);
    }
}

TEST(EnclosureList, MoreThan32EnclosuresAreCutTo32) {
    std::string first32;
    for (int i = 0; i < 32; ++i)
        first32 += (i ? " " : "") + std::to_string(100 + i);
    for (bool extended : {false, true}) {
        SCOPED_TRACE(extended ? "extended list" : "standard list");
        SimHost host(fixture("config/forty_enclosures.json"));
        EXPECT_EQ(host.run([extended] {
            Caps caps;
            caps.extendedEnclList = extended;
            useCaps(caps);
            return bothLists(false);
        }),
                  "0 " + first32 + " | 0 " + first32);
        if (extended) {
            // The head for the size, then the whole list: 40 entries of one
            // drive each (32 bytes) and the 8-byte head. Both lists ask for
            // them; the first list's answers serve the second.
            EXPECT_EQ(join(host.dcmds(KX_DCMD_ENCL_GET_LIST)),
                      "0x09010000/01/40/0 0x09010000/01/1288/0");
        } else {
            EXPECT_EQ(join(host.dcmds(KX_DCMD_ENCL_GET_LIST)), "0x09010000/00/4616/0");
        }
    }
}

TEST(EnclosureList, RecordsOfEachListForm) {
    Json scenario = dualPath(0, 1);
    Json& first = scenario["controllers"][0]["enclosures"][0];
    first["subtype"] = 3;
    first["fans"] = 6;
    for (bool extended : {false, true}) {
        SCOPED_TRACE(extended ? "extended list" : "standard list");
        SimHost host(scenario);
        EXPECT_EQ(host.run([extended] {
            Caps caps;
            caps.extendedEnclList = extended;
            caps.partnerIds = true;
            useCaps(caps);
            Controller* ctrl = firstController();
            ExtEnclList* list = ExtEnclList::getInstance(ctrl);
            list->EnclosureCompleteList(ctrl);
            list->extractEnclosureList(ctrl, false);
            CLI_ENCL_INFO* complete = nullptr;
            CLI_ENCL_INFO* folded = nullptr;
            if (list->getCompEnclExtInfo(0, &complete) != 0 ||
                list->getEnclExtInfo(0, &folded) != 0)
                return std::string("no records");
            CLI_ENCL_INFO* past = nullptr;
            U16 id = 7;
            // Positions past the count are refused.
            const int pastStatus = list->getEnclExtInfo(1, &past) + list->getEnclDeviceId(1, &id);
            return recordText(*complete) + " " + recordText(*folded) + " fans " +
                   std::to_string(folded->fanCount) + " past " + std::to_string(pastStatus) + " " +
                   std::to_string(id);
        }),
                  // Index, slot offset and drive ids are never filled; the
                  // subtype comes with the extended list only.
                  extended ? "252/c0/s12/d5/t2/st3/i0/o0/p0/f0 252/c0/s12/d5/t2/st3/i0/o0/p0/f0 "
                             "fans 6 past -2 7"
                           : "252/c0/s12/d5/t2/st0/i0/o0/p0/f0 252/c0/s12/d5/t2/st0/i0/o0/p0/f0 "
                             "fans 6 past -2 7");
    }
}

TEST(EnclosureList, AFaultyEnclosureIsRememberedForTheProcess) {
    Json scenario = fixture("config/raid_levels.json");
    scenario["controllers"][0]["enclosures"][0]["fault"] = true;
    Json second = fixture("config/no_virtual_drives_one_spare.json")["controllers"][0];
    second["index"] = 3;
    second["enclosures"] = Json::array({{{"deviceId", 90}, {"slots", 12}}});
    for (Json& drive : second["drives"])
        drive["enclosure"] = 90;
    scenario["controllers"].push_back(second);
    SimHost host(scenario);
    EXPECT_EQ(host.run([] {
        useCaps(Caps());
        std::vector<Controller*> ctrls = allControllers();
        if (ctrls.size() != 2)
            return std::string("controllers ") + std::to_string(ctrls.size());
        ExtEnclList* list = ExtEnclList::getInstance(ctrls[0]);
        std::string text = list->isAllEnclosuresOK() ? "ok " : "faulty ";
        list->EnclosureCompleteList(ctrls[0]);
        text += list->isAllEnclosuresOK() ? "ok " : "faulty ";
        list->extractEnclosureList(ctrls[1], false);
        list->EnclosureCompleteList(ctrls[1]);
        text += std::string(list->isAllEnclosuresOK() ? "ok " : "faulty ") + foldedList(list) +
                " " + completeList(list) + (list->isEnclFaulty(0) ? " faulty0" : " sound0");
        return text;
    }),
              "ok faulty faulty 90 90 sound0");
}

TEST(EnclosureList, FailedReadsKeepOrEmptyTheLists) {
    struct Case {
        const char* name;
        Json faults;
        const char* expected;
    };
    const std::vector<Case> cases = {
        // The second build's list reads fail (the first build sends one, its
        // second ask is answered from it): the complete list is left empty,
        // the enclosure list as it was.
        {"list read",
         Json::array({{{"opcode", KX_DCMD_ENCL_GET_LIST}, {"call", 2}, {"status", 4}},
                      {{"opcode", KX_DCMD_ENCL_GET_LIST}, {"call", 3}, {"status", 4}}}),
         "0 0 | 4 - 4 252"},
        {"device record of the second build",
         Json::array({{{"opcode", KX_DCMD_PD_GET_INFO}, {"call", 2}, {"status", 12}}}),
         "0 0 | 0 252 253 12 252"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Json scenario = dualPath(0, 1);
        scenario["faults"] = c.faults;
        SimHost host(scenario);
        EXPECT_EQ(host.run([] {
            Caps caps;
            caps.partnerIds = true;
            useCaps(caps);
            Controller* ctrl = firstController();
            ExtEnclList* list = ExtEnclList::getInstance(ctrl);
            const int c1 = list->EnclosureCompleteList(ctrl);
            const int f1 = list->extractEnclosureList(ctrl, false);
            // After a wait the second build reads afresh.
            System::getInstance()->sysSleep(0);
            const int c2 = list->EnclosureCompleteList(ctrl);
            const std::string complete = completeList(list);
            const int f2 = list->extractEnclosureList(ctrl, false);
            return std::to_string(c1) + " " + std::to_string(f1) + " | " + std::to_string(c2) +
                   " " + complete + " " + std::to_string(f2) + " " + foldedList(list);
        }),
                  c.expected);
    }
}

TEST(EnclosureList, AFailedPartnerQuestionGivesMinusOne) {
    SimHost host(dualPath(0, 1));
    EXPECT_EQ(host.run([] {
        Caps caps;
        caps.partnerIds = true;
        useCaps(caps);
        Controller* ctrl = firstController();
        ExtEnclList* list = ExtEnclList::getInstance(ctrl);
        const int first = list->extractEnclosureList(ctrl, false);
        caps.partnerIdsStatus = 4;
        setCaps(caps);
        const int second = list->extractEnclosureList(ctrl, false);
        return std::to_string(first) + " " + std::to_string(second) + " " + foldedList(list);
    }),
              "0 -1 252");
}

namespace {

// Enclosure records the simulator never sends: a controller whose data object
// answers with prepared lists.
class LooseController : public Controller {
  public:
    LooseController() : Controller(new QjCtrlId(9, 255)), id_(controllerIdPtr_) {}
    ~LooseController() override { delete id_; }
    const std::string& toString() override { return name_; }
    U8 getStartDisplayId() override { return 0; }
    std::string getOemName() override { return std::string(); }

  private:
    ControllerId* id_;
    std::string name_ = "prepared";
};

std::string gAsked;

class PreparedEnclData : public RmDataOxu {
  public:
    explicit PreparedEnclData(Controller* ctrl) : RmDataOxu(ctrl) {}

    int createAdapter(Adapter** adpPtrP) override {
        *adpPtrP = makeCapAdapter(controllerPtr_);
        return 0;
    }
    int getEnclListInfo(KX_ENCL_LIST* list) override {
        std::memset(list, 0, sizeof(*list));
        const U16 ids[3] = {10, 0xFFFF, 11};
        list->count = 3;
        for (int i = 0; i < 3; ++i) {
            list->encl[i].deviceId = ids[i];
            list->encl[i].slotCount = 8;
        }
        return 0;
    }
    int getKxExtEnclList(KX_ENCL_LIST_EXT** listPtrP) override {
        // Four entries reported; the third claims less than an entry's fixed
        // part, which still lies inside the list.
        const U32 sizes[3] = {34, 32, 20};
        const U32 total = 34 + 32 + 32;
        U8* buffer = new U8[total + 8]();
        KX_ENCL_LIST_EXT* list = reinterpret_cast<KX_ENCL_LIST_EXT*>(buffer);
        list->totalSize = total;
        list->count = 4;
        U32 offset = 8;
        for (int i = 0; i < 3; ++i) {
            KX_ENCL_INFO_EXT* e = reinterpret_cast<KX_ENCL_INFO_EXT*>(buffer + offset);
            e->sizeOfThisEnclInfo = sizes[i];
            e->deviceId = static_cast<U16>(20 + i);
            e->slotCount = 300;
            e->subtype = 1;
            offset += sizes[i];
        }
        *listPtrP = list;
        return 0;
    }
    int getEnclPDInfo(U16 deviceId, KX_PD_INFO* info) override {
        std::memset(info, 0, sizeof(*info));
        info->enclPartnerDeviceId = 0xFFFF;
        gAsked += std::to_string(deviceId) + " ";
        return 0;
    }
};

RmData* preparedCreator(Controller* ctrl) {
    return dynamic_cast<LooseController*>(ctrl) ? new PreparedEnclData(ctrl) : nullptr;
}

}  // namespace

TEST(EnclosureList, EntriesTheSimulatorNeverSends) {
    for (bool extended : {false, true}) {
        SCOPED_TRACE(extended ? "extended list" : "standard list");
        SimHost host(Json::object());
        EXPECT_EQ(host.run([extended] {
            Caps caps;
            caps.partnerIds = true;
            caps.extendedEnclList = extended;
            setCaps(caps);
            RmDataFactory::getInstance()->registerCreateMethod(
                makeFunctor(static_cast<RmDataCreateMethod*>(nullptr), &preparedCreator));
            LooseController ctrl;
            ExtEnclList* list = ExtEnclList::create(&ctrl);
            const int cs = list->EnclosureCompleteList(&ctrl);
            std::string text = std::to_string(cs) + " " + completeList(list);
            CLI_ENCL_INFO* rec = nullptr;
            list->getCompEnclExtInfo(1, &rec);
            text += " s" + std::to_string(rec->slotCount);
            const int fs = list->extractEnclosureList(&ctrl, false);
            text += " | " + std::to_string(fs) + " " + foldedList(list) + " asked " + gAsked;
            delete list;
            RaidManager::freeRmList();
            return text;
        }),
                  // A firmware entry without device is copied into the
                  // complete list only; past a malformed extended entry the
                  // reported count is kept in zeroed records.
                  extended ? "0 20 21 0 0 s300 | 0 20 21 asked 20 21 "
                           : "0 10 65535 11 s8 | 0 10 11 asked 10 11 ");
    }
}
