// The object selections of a command: what is found, the rows for what is
// not, and the small helpers they stand on.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/CpMgmt/CmdPro/MWCliRootCp.h"
#include "cli/Parser/PrsdObj/CmdObject.h"
#include "cli/Parser/PrsdObj/KeyValue.h"
#include "cli/Parser/PrsdObj/KeyValueAdapter.h"
#include "cli/TknZer/TokenIds.h"
#include "cli/ThUtil/ThPrint.h"
#include "libmods/PelUtil/json/writer.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxLists.h"
#include "tests/support/CaptureFd.h"
#include "tests/support/XmlText.h"

namespace {

using Json = nlohmann::json;

// A command whose attributes are the given key/value pairs, in order.
struct Command {
    explicit Command(const std::vector<std::pair<int, std::string>>& attrs) {
        for (const auto& [key, value] : attrs) {
            owned.emplace_back(new KeyValue(static_cast<U16>(key), value));
            cmd.getAttributeList()->add(owned.back().get());
        }
    }
    CmdObject cmd;
    std::vector<std::unique_ptr<KeyValue>> owned;
};

// The run's writers and result objects exist before any processor binds them.
struct WritersFirst {
    WritersFirst() { gConstructor(); }
};

class Probe : private WritersFirst, public MWCliRootCp {
  public:
    Probe() { arrStat.Clear(); }
    using MWCliRootCp::pdDataVal;
    Json rows() {
        g_lCtMgmtCtrlCnt = g_lCtMgmtCtrlCntIndex = 1;
        json::WriterFactory::setWriterType(json::JSONWriter);
        json::Object all;
        all["rows"] = arrStat;
        testsupport::FdCapture out(1);
        json::Writer::Write(all);
        json::Writer::endDocument();
        json::WriterFactory::setWriterType(json::LegacyWriter);
        return Json::parse(testsupport::xmlUnescape(out.finish()))["Controllers"][0]["rows"];
    }
};

class Selection : public ::testing::Test {
  protected:
    void SetUp() override {
        gConstructor();
        ThPrint::getInstance()->setDisplayValue(1);
    }
};

TEST_F(Selection, HexadecimalTexts) {
    struct Case {
        const char* text;
        unsigned long value;
    };
    const Case cases[] = {{" 0x1F", 31}, {"ff", 255}, {"12g4", 18}, {"", 0}, {"0X", 0},
                          {"zz", 0},     {"  00a", 10}};
    for (const Case& c : cases)
        EXPECT_EQ(atoh(c.text), c.value) << c.text;
    EXPECT_EQ(atoh(nullptr), 0u);
}

TEST_F(Selection, StatusRowsCarryPathStatusCodeAndText) {
    Probe p;
    char drive[] = "/c0/e252/s3";
    char vd[] = "/c0/v7";
    char notFound[] = "Drive not found";
    char ok[] = "done";
    p.buildDrvCmdStatus(drive, notFound, -1);
    p.buildVdCmdStatus(vd, ok, 0);
    Json rows = p.rows();
    ASSERT_EQ(rows.size(), 2u);
    // The writers show every negative number as 255.
    EXPECT_EQ(rows[0], Json({{"Drive", "/c0/e252/s3"}, {"Status", "Failure"}, {"ErrCd", 255},
                             {"ErrMsg", "Drive not found"}}));
    EXPECT_EQ(rows[1], Json({{"VD", "/c0/v7"}, {"Status", "Success"}, {"ErrCd", 0},
                             {"ErrMsg", "done"}}));
}

TEST_F(Selection, DiskGroupMembershipHasNoAllCase) {
    Probe p;
    Command c({{TOKEN_OBJ_DG, "2"}, {TOKEN_OBJ_DG, "5"}});
    KeyValueAdapter kv(*c.cmd.getAttributeList());
    EXPECT_EQ(p.isDgInGivenDgList(5, kv), 1);
    EXPECT_EQ(p.isDgInGivenDgList(3, kv), 0);
    Command all({{TOKEN_OBJ_DG, "499"}});
    KeyValueAdapter kvAll(*all.cmd.getAttributeList());
    EXPECT_EQ(p.isDgInGivenDgList(0, kvAll), 0);
}

TEST_F(Selection, HbaDriveTableIsSortedByEnclosureThenSlot) {
    struct Entry {
        U16 device, encl;
        U8 slot;
    };
    const Entry entries[] = {{10, 9, 3}, {11, 2, 7}, {12, 9, 1}, {13, 0xFFFF, 0}, {14, 2, 0}};
    std::vector<U8> buffer(kxPdListSize(5), 0);
    auto* list = reinterpret_cast<KX_PD_LIST*>(buffer.data());
    list->count = 5;
    for (U32 i = 0; i < 5; ++i) {
        KX_PD_ADDRESS* a = kxPdListEntry(list, i);
        a->deviceId = entries[i].device;
        a->enclDeviceId = entries[i].encl;
        a->slotNumber = entries[i].slot;
        a->sasAddr[0] = 0x5000 + i;
    }
    Probe p;
    EXPECT_EQ(p.createSortedPdData(&list), 0);
    const U16 order[] = {14, 11, 12, 10, 13};
    for (U32 i = 0; i < 5; ++i) {
        EXPECT_EQ(p.pdDataVal[i].deviceId, order[i]) << i;
        EXPECT_EQ(p.pdDataVal[i].enclDevID, p.pdDataVal[i].enclId);
    }
    EXPECT_EQ(p.pdDataVal[1].sasAddr, 0x5001u);
}

}  // namespace

// ---- against a configuration snapshot of the simulated host -----------------

#include "cli/CpMgmt/CpCtMgmt/CpController.h"
#include "libmods/RaidLib/RaidElem/PhysicalDevice.h"
#include "libmods/RaidLib/RaidElem/RaidElementId.h"
#include "libmods/RaidLib/RaidElem/VirtualDisk.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"
#include "tests/support/SimChild.h"

namespace {

// A processor over the first controller's snapshot, as the root run sets it up.
class OnController : public Probe {
  public:
    bool start() {
        gConstructor();
        ThPrint::getInstance()->setDisplayValue(1);
        controller_ = simchild::firstController();
        if (!controller_)
            return false;
        rmPtr_ = RaidManager::getInstance(controller_);
        if (!rmPtr_ || rmPtr_->initialize() != 0)
            return false;
        ctrlId = 0;
        NoCtrlCase = false;
        errorHandled = false;
        wrapper_ = std::make_unique<CpController>(controller_, nullptr);
        return true;
    }
    CpController* wrapper() { return wrapper_.get(); }
    RaidManager* rm() { return rmPtr_; }

  private:
    Controller* controller_ = nullptr;
    std::unique_ptr<CpController> wrapper_;
};

U16 deviceIdOf(PhysicalDevice* pd) {
    U16 id = 0xFFFF;
    pd->getDeviceId(&id);
    return id;
}

std::string devices(const ArrayList<PhysicalDevice*>& list) {
    std::vector<std::string> out;
    for (U16 i = 0; i < list.getCount(); ++i)
        out.push_back(std::to_string(deviceIdOf(list.get(i))));
    return simchild::join(out);
}

std::string rowsText(OnController& p) {
    std::vector<std::string> out;
    for (const Json& r : p.rows())
        out.push_back(r["Drive"].get<std::string>() + "=" + r["ErrMsg"].get<std::string>());
    return simchild::join(out);
}

using Attrs = std::vector<std::pair<int, std::string>>;

// Runs the RAID drive selection for one set of attributes on the default host:
// "rc | selected device ids | rows | printed result".
std::string driveSelection(const Attrs& attrs, bool withPairs = false,
                           const simchild::Json& scenario = nullptr) {
    simchild::SimHost host(scenario);
    return host.run([&] {
        OnController p;
        if (!p.start())
            return std::string("no snapshot");
        Command c(attrs);
        ArrayList<PhysicalDevice*> chosen(4);
        ArrayList<EnclSlotId*> pairs(4);
        testsupport::FdCapture out(1);
        const int rc = p.extractDriveList(p.wrapper(), &c.cmd, &chosen, withPairs ? &pairs : nullptr);
        const std::string printed = out.finish();
        std::string text = std::to_string(rc) + " | " + devices(chosen) + " | " + rowsText(p);
        for (U16 i = 0; i < pairs.getCount(); ++i)
            text += " pair " + std::to_string(pairs.get(i)->getEnclId()) + ":" +
                    std::to_string(pairs.get(i)->getSlotNumber());
        if (printed.find("No drive found!") != std::string::npos)
            text += " | No drive found!";
        return text;
    });
}

TEST(SelectionOnSnapshot, RaidDriveSelection) {
    struct Case {
        const char* what;
        Attrs attrs;
        bool pairs;
        std::string expected;
    };
    const int E = TOKEN_OBJ_ENCLOSURE, S = TOKEN_OBJ_SLOT;
    const Case cases[] = {
        {"one drive", {{E, "252"}, {S, "3"}}, false, "0 | 13 | "},
        {"slots come back sorted", {{E, "252"}, {S, "5"}, {S, "2"}}, false, "0 | 12 14 | "},
        {"every slot of an enclosure", {{E, "252"}, {S, "499"}}, false,
         "0 | 8 9 12 13 10 14 15 16 17 18 19 20 | "},
        {"an empty slot", {{E, "252"}, {S, "20"}}, false,
         "-1 |  | /c0/e252/s20=Drive not found | No drive found!"},
        {"a missing enclosure", {{E, "9"}, {S, "0"}}, false,
         "-1 |  | /c0/e9/s0=Enclosure 9 not found | No drive found!"},
        {"every slot of a missing enclosure", {{E, "9"}, {S, "499"}}, false,
         "-1 |  | /c0/e9/sALL=Enclosure 9 not found | No drive found!"},
        {"every enclosure", {{E, "499"}, {S, "4"}}, false, "0 | 10 | "},
        {"a drive without enclosure", {{E, "65535"}, {S, "0"}}, false, "0 | 11 | "},
        {"an empty direct slot", {{E, "65535"}, {S, "3"}}, false,
         "-1 |  | /c0/s3=Drive not found | No drive found!"},
        {"error counters collect the missing pairs",
         {{E, "252"}, {S, "20"}, {S, "1"}, {TOKEN_ERRORCOUNTERS, "1"}}, true,
         "-1 | 9 |  pair 252:20"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(driveSelection(c.attrs, c.pairs), c.expected) << c.what;
}

TEST(SelectionOnSnapshot, AMissingSlotOfADualPathEnclosureIsReportedOnce) {
    const auto dual = simchild::fixture("config/dual_path_enclosures.json");
    const int E = TOKEN_OBJ_ENCLOSURE, S = TOKEN_OBJ_SLOT;
    // The enclosure is listed once, under the first of its two device ids; a
    // slot named through the other id is the same slot again and gets no row.
    EXPECT_EQ(driveSelection({{E, "252"}, {S, "9"}}, false, dual),
              "-1 |  | /c0/e252/s9=Drive not found | No drive found!");
    EXPECT_EQ(driveSelection({{E, "253"}, {S, "9"}}, false, dual), "-1 |  |  | No drive found!");
}

TEST(SelectionOnSnapshot, GivenDrivesMustExist) {
    simchild::SimHost host(nullptr);
    const std::string got = host.run([] {
        OnController p;
        if (!p.start())
            return std::string("no snapshot");
        auto check = [&](const Attrs& attrs) {
            Command c(attrs);
            KeyValueAdapter kv(*c.cmd.getAttributeList());
            return std::to_string(p.GivenPdsValid(kv));
        };
        const int E = TOKEN_OBJ_ENCLOSURE, P = TOKEN_OBJ_PD;
        return simchild::join({check({{E, "252"}, {P, "3"}, {E, "252"}, {P, "11"}}),
                               check({{E, "252"}, {P, "3"}, {E, "252"}, {P, "30"}}),
                               check({{P, "499"}}), check({})});
    });
    EXPECT_EQ(got, "1 0 1 1");
}

TEST(SelectionOnSnapshot, DiskGroupMembership) {
    simchild::SimHost host(nullptr);
    const std::string got = host.run([] {
        OnController p;
        if (!p.start())
            return std::string("no snapshot");
        VdList* vds = nullptr;
        if (p.rm()->getVdList(&vds) != 0 || !vds || vds->getCount() < 2)
            return std::string("no virtual drives");
        auto vdWithTarget = [&](U16 target) -> VirtualDisk* {
            for (U16 i = 0; i < vds->getCount(); ++i) {
                auto* id = dynamic_cast<VdId*>(vds->get(i)->getId());
                if (id && id->getTargetId() == target)
                    return vds->get(i);
            }
            return nullptr;
        };
        auto inDg = [&](const char* dg, VirtualDisk* vd) {
            Command c({{TOKEN_OBJ_DG, dg}});
            KeyValueAdapter kv(*c.cmd.getAttributeList());
            return std::to_string(p.isVdInGivenDgList(vd, kv));
        };
        auto pdInDg = [&](const char* dg, U16 device) {
            Command c({{TOKEN_OBJ_DG, dg}});
            KeyValueAdapter kv(*c.cmd.getAttributeList());
            return std::to_string(p.isPdInGivenDgList(p.rm()->getPd(device), kv));
        };
        auto inUser = [&](const char* v, VirtualDisk* vd) {
            Command c({{TOKEN_OBJ_VD, v}});
            KeyValueAdapter kv(*c.cmd.getAttributeList());
            return std::to_string(p.isVdInUsrList(vd, kv));
        };
        VirtualDisk* data = vdWithTarget(0);
        VirtualDisk* boot = vdWithTarget(1);
        if (!data || !boot)
            return std::string("missing virtual drive");
        return simchild::join({inDg("0", data), inDg("1", data), inDg("1", boot), inDg("499", boot),
                               inDg("7", data), pdInDg("0", 8), pdInDg("0", 10), pdInDg("1", 10),
                               pdInDg("499", 14), pdInDg("499", 16), inUser("1", boot),
                               inUser("0", boot)});
    });
    EXPECT_EQ(got, "1 0 1 1 0 1 0 1 1 0 1 0");
}

TEST(SelectionOnSnapshot, AllVirtualDrivesOnAControllerWithoutAny) {
    simchild::SimHost host(simchild::fixture("single_controller.json"));
    const std::string got = host.run([] {
        OnController p;
        if (!p.start())
            return std::string("no snapshot");
        Command c({{TOKEN_OBJ_VD, "499"}});
        KeyValueAdapter kv(*c.cmd.getAttributeList());
        bool isVD = false, all = false;
        char op[] = "Show";
        json::WriterFactory::setWriterType(json::LegacyWriter);
        testsupport::FdCapture out(1);
        const int rc = p.validateVDorEPDList(p.wrapper(), kv, op, isVD, all);
        const std::string printed = testsupport::xmlUnescape(out.finish());
        return std::to_string(rc) + (isVD ? " vd" : "") + (all ? " all" : "") +
               (printed.find("Status = Success") != std::string::npos ? " success" : "") +
               (printed.find("have been configured.") != std::string::npos ? " message" : "");
    });
    EXPECT_EQ(got, "0 vd all success message");
}

}  // namespace
