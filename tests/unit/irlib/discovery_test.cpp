// Discovery of the integrated-RAID library over the stand-in: which driver
// instances it opens and keeps, the ids it gives them, the protocol IOC
// page 6 decides, and the controller-table limit.
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "hbalib/src/core/QjDriverChannel.h"
#include "irlib/src/IrLib.h"
#include "irlib/src/QjIrLib.h"
#include "tests/unit/irlib/irlib_fixture.h"

using irtest::Json;

TEST(IrDiscovery, SignatureCarriesTheIrVersionWordAndElevenCallbacks) {
    const qjcore::QJDriverProfile& profile = qjir::IrDriverProfile();
    struct Case {
        U32 minor;
        U32 version;
    } cases[] = {{0, 0xFA000000u}, {1, 0xFA010000u}, {257, 0xFA010000u}, {1023, 0xFAFF0000u}};
    for (const Case& c : cases) {
        const hvk::HvkMgmtSignature sig = qjcore::QJMakeSignature(profile, c.minor);
        EXPECT_EQ(c.version, sig.version) << c.minor;
        EXPECT_EQ(11u, sig.numCallbacks);
        EXPECT_EQ("msgptIoctlInterface" + std::to_string(c.minor), std::string(sig.name.string));
    }
    // The last entry is the library's own new-event callback; no diagnostic
    // callback is declared.
    EXPECT_EQ(hvk::HVK_CALLBACK_IN_LIBRARY, profile.callbacks[10].location);
    EXPECT_EQ(U64(KX_DRV_CB_NEW_EVENTS), profile.callbacks[10].callbackId);
    for (U32 i = 0; i < profile.numCallbacks; ++i)
        EXPECT_FALSE(profile.callbacks[i].callbackId == 28 ||
                     (profile.callbacks[i].callbackId >= 30 && profile.callbacks[i].callbackId <= 35));
}

namespace {
void nativeInstancesOfEveryTypeGetIdsByPosition() {
    // Minor 257 opens with the version word of its low byte; the IT
    // instance answers only its own family and is not opened here.
    irtest::startHost(irtest::host(
        Json::array({irtest::irAdapter(0), irtest::itAdapter(1), irtest::irAdapter(2, 3),
                     irtest::irAdapter(257)})));
    QJ_CTRL_LIST_T list;
    ASSERT_EQ(0u, irtest::initLib(&list));
    ASSERT_EQ(3, list.count);
    EXPECT_EQ(0x04000000u, list.ctrlId[0]);
    EXPECT_EQ(0x04000001u, list.ctrlId[1]);
    EXPECT_EQ(0x04000002u, list.ctrlId[2]);
    EXPECT_EQ(0u, list.ctrlId[3]);
    EXPECT_EQ(3, qjir::GetCtrl(0x04000001u)->adapterType);  // type 3 kept natively
    EXPECT_EQ(257u, qjir::GetCtrl(0x04000002u)->handle);
    bool saw257 = false;
    for (const Json& l : irtest::lines({{"kind", "mgmtInit"}, {"name", "msgptIoctlInterface257"}}))
        saw257 = saw257 || l.value("version", "") == "0xfa010000" || l.value("version", "") == "0xFA010000";
    EXPECT_TRUE(saw257);
    // The list command answers the same list.
    QJ_CTRL_LIST_T again;
    std::memset(&again, 0xEE, sizeof again);
    EXPECT_EQ(0u, irtest::libCmd(QJ_SYSTEM_CMD_TYPE, QJ_GET_CTRL_LIST, 0, &again, sizeof again));
    EXPECT_EQ(0, std::memcmp(&list, &again, sizeof list));
    EXPECT_EQ(0u, irtest::libCmd(QJ_SYSTEM_CMD_TYPE, QJ_EXIT_LIB));
}
}  // namespace

TEST(IrDiscovery, NativeInstancesOfEveryTypeGetIdsByPosition) { IR_ISOLATED(nativeInstancesOfEveryTypeGetIdsByPosition); }

namespace {
void controlNodeKeepsOnlyAdapterType6() {
    irtest::startHost(irtest::host(
        Json::array({irtest::irAdapter(0, 3), irtest::irAdapter(1, 6), irtest::irAdapter(2, 7)}), false));
    QJ_CTRL_LIST_T list;
    ASSERT_EQ(0u, irtest::initLib(&list));
    ASSERT_EQ(1, list.count);
    EXPECT_EQ(0x04000000u, list.ctrlId[0]);
    EXPECT_EQ(6, qjir::GetCtrl(0x04000000u)->adapterType);
    EXPECT_EQ(1u, qjir::GetCtrl(0x04000000u)->handle);
    EXPECT_EQ(0u, irtest::libCmd(QJ_SYSTEM_CMD_TYPE, QJ_EXIT_LIB));
}
}  // namespace

TEST(IrDiscovery, ControlNodeKeepsOnlyAdapterType6) { IR_ISOLATED(controlNodeKeepsOnlyAdapterType6); }

namespace {
// The control node's adapter information is logged field by field, as the
// HBA library logs it.
void controlNodeAdapterInformationIsLogged() {
    irtest::startHost(irtest::host(Json::array({irtest::irAdapter(0, 6)}), false), "DEBUGLEVEL=1\n");
    QJ_CTRL_LIST_T list;
    ASSERT_EQ(0u, irtest::initLib(&list));
    ASSERT_EQ(1, list.count);
    std::ifstream in("corbelixdebugir-3.txt");
    std::stringstream s;
    s << in.rdbuf();
    const std::string log = s.str();
    size_t at = 0;
    for (const char* line :
         {":GetAdapterInfo: Entry \n", ":GetAdapterInfoCommon: Entry\n", ":GetAdapterInfoCommon: Unknown Adapter Type.\n",
          ":GetAdapterInfoCommon: MPI Version - ", ":GetAdapterInfoCommon: Driver Version - ",
          ":GetAdapterInfoCommon: [Bus:Device:Function] [0x", ":GetAdapterInfoCommon: Exit rval 0x0\n"}) {
        at = log.find(line, at);
        ASSERT_NE(std::string::npos, at) << line << "\n" << log;
    }
    EXPECT_EQ(0u, irtest::libCmd(QJ_SYSTEM_CMD_TYPE, QJ_EXIT_LIB));
}
}  // namespace

TEST(IrDiscovery, ControlNodeAdapterInformationIsLogged) { IR_ISOLATED(controlNodeAdapterInformationIsLogged); }

namespace {
void tableStopsAt64Controllers() {
    Json adapters = Json::array();
    for (int m = 0; m < 66; ++m)
        adapters.push_back(irtest::irAdapter(m));
    irtest::startHost(irtest::host(adapters));
    QJ_CTRL_LIST_T list;
    ASSERT_EQ(0u, irtest::initLib(&list));
    EXPECT_EQ(64, list.count);
    EXPECT_EQ(0x0400003Fu, list.ctrlId[63]);
    // The 65th instance is never opened.
    EXPECT_TRUE(irtest::lines({{"kind", "mgmtInit"}, {"name", "msgptIoctlInterface64"}}).empty());
    EXPECT_EQ(0u, irtest::libCmd(QJ_SYSTEM_CMD_TYPE, QJ_EXIT_LIB));
}
}  // namespace

TEST(IrDiscovery, TableStopsAt64Controllers) { IR_ISOLATED(tableStopsAt64Controllers); }

namespace {

void protocolsOfThreeAdapters() {
        irtest::startHost(irtest::host(Json::array({irtest::irAdapter(0, 6, 2), irtest::irAdapter(1, 6, 0),
                                                    irtest::irAdapter(2, 6, 2, false)})));
        QJ_CTRL_LIST_T list;
        ASSERT_EQ(0u, irtest::initLib(&list));
        ASSERT_EQ(3, list.count);
        struct Case {
            U32 id;
            U8 protocol;
            U8 maxVolumes;
            U8 isIt;
        } cases[] = {
            {0x04000000u, 3, 2, 0},  // integrated RAID with volumes
            {0x04000001u, 2, 0, 1},  // MaxVolumes 0: IT rules
            {0x04000002u, 2, 0, 1},  // IT firmware: page 6 not read
        };
        for (const Case& c : cases) {
            const qjir::CQJCtrl* ctrl = qjir::GetCtrl(c.id);
            ASSERT_NE(nullptr, ctrl);
            EXPECT_EQ(c.protocol, ctrl->protocol) << std::hex << c.id;
            EXPECT_EQ(c.maxVolumes, ctrl->maxVolumes) << std::hex << c.id;
            EXPECT_EQ(c.isIt, qjir::IsCtrlIT(c.id)) << std::hex << c.id;
        }
        EXPECT_EQ(8, qjir::GetCtrl(0x04000000u)->maxPhysDisks);
        EXPECT_EQ(0x2Bu, qjir::GetCtrl(0x04000000u)->capabilitiesFlags);
        EXPECT_EQ(0u, qjir::IsCtrlIT(0x04000009u));  // unknown controller
        // IOC page 6 was asked of the IR firmware only.
        std::set<int> askedPage6;
        for (const Json& l : irtest::lines({{"kind", "mpi"}, {"function", "0x04"}}))
            if (l.value("pageType", -1) == 1 && l.value("pageNumber", -1) == 6)
                askedPage6.insert(l.value("adapter", -1));
        EXPECT_EQ((std::set<int>{0, 1}), askedPage6);
        EXPECT_EQ(0u, irtest::libCmd(QJ_SYSTEM_CMD_TYPE, QJ_EXIT_LIB));
    }

}  // namespace

TEST(IrDiscovery, IocPage6DecidesTheProtocol) { IR_ISOLATED(protocolsOfThreeAdapters); }

namespace {
void defaultHostsIrInstance() {
    hvksim::startSession(irtest::runFolder(), TOVRANE_FIXTURES "/hvk/default-host.json");
    // The tool's entry is the library's: it opens the one instance of the IR
    // family (minor 1), whose IOC page 6 gives it volumes, so it runs by
    // integrated-RAID rules.
    QJ_CTRL_LIST_T list;
    std::memset(&list, 0xEE, sizeof list);
    QJ_LIB_CMD_PARAM_T p{};
    p.cmdType = QJ_SYSTEM_CMD_TYPE;
    p.cmd = QJ_INIT_LIB;
    p.pData = &list;
    p.dataSize = sizeof list;
    ASSERT_EQ(0u, ProcessLibCommandIR3(&p));
    ASSERT_EQ(1, list.count);
    EXPECT_EQ(0x04000000u, list.ctrlId[0]);
    EXPECT_EQ(1u, qjir::GetCtrl(0x04000000u)->handle);
    EXPECT_EQ(0, qjir::IsCtrlIT(0x04000000u));
    EXPECT_EQ(0u, irtest::libCmd(QJ_SYSTEM_CMD_TYPE, QJ_EXIT_LIB));
}
}  // namespace

TEST(IrDiscovery, DefaultHostsIrInstance) { IR_ISOLATED(defaultHostsIrInstance); }
