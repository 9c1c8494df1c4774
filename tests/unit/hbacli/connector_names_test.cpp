// The connector names of an HBA drive, from scripted connector, PHY and lane
// tables: which connectors a path names, in which order, with which width,
// and how far a table that claims more than it holds is believed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "FakeHbaLibrary.h"
#include "cli/CpMgmt/CmdPro/drive/ITConnector.h"
#include "cli/CpMgmt/CmdPro/shared/ITCmnDef.h"
#include "libmods/CtrlMgmt/Ctrl/QjItCtrl/QjItController.h"
#include "libmods/DataPro/ControllerId.h"
#include "libmods/DataPro/KxDcmd.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxLists.h"

namespace {

// An adapter's three tables and its enclosure list; a table can be made to
// fail.
struct Tables {
    // Value-initialised, so an entry no test fills has its valid flag at 0 and is not mistaken for
    // one on port or link 0.
    KX_SAS_CONNECTORS connectors{};
    KX_SAS_PHY_CONNECTIONS phys{};
    KX_PCIE_LANE_CONNECTIONS lanes{};
    KX_ENCL_LIST encls{};
    // A nonzero status is returned in place of the table, and the caller's buffer is then left
    // untouched.
    U32 connectorStatus = 0, phyStatus = 0, laneStatus = 0, enclStatus = 0;

    // Fills the 16-byte field as a record holds it: shorter names are padded with NULs, a
    // 16-character name has none. The count only grows, so names may be set in any order, and
    // skipped indexes below it count as connectors with empty names. The index must be below 8.
    void name(unsigned index, const char* text) {
        char* field = connectors.connectors[index].name;
        std::memset(field, 0, 16);
        std::memcpy(field, text, std::min<size_t>(16, std::strlen(text)));
        connectors.count = std::max<U32>(connectors.count, index + 1);
    }
    // PHYs `count` from `first` on port `port`, leading to `connector`.
    void phy(unsigned first, unsigned count, unsigned port, U8 connector) {
        for (unsigned i = first; i < first + count; ++i) {
            phys.phy[i].connectorIndex = connector;
            phys.phy[i].attached.sasPortNumber = port;
            phys.phy[i].attached.sasPortNumberValid = 1;
        }
        phys.count = std::max<U32>(phys.count, first + count);
    }
    // The lane counterpart of phy(): `count` lanes from `first` on PCIe link `link`, leading to
    // `connector`. Later calls may overwrite earlier entries, and the count stays at the highest
    // lane reached.
    void lane(unsigned first, unsigned count, unsigned link, U8 connector) {
        for (unsigned i = first; i < first + count; ++i) {
            lanes.lane[i].connectorIndex = connector;
            lanes.lane[i].pcieLinkNumber = link;
            lanes.lane[i].linkNumberValid = 1;
        }
        lanes.count = std::max<U32>(lanes.count, first + count);
    }
    // Appends an entry, so a test that wants another type for the first enclosure edits encl[0]
    // instead of calling this again.
    void enclosure(U16 deviceId, U8 type) {
        KX_ENCL_INFO& e = encls.encl[encls.count++];
        e.deviceId = deviceId;
        e.type = type;
        e.enclConnectorIndex = 255;
    }

    // The handler keeps a pointer to this object, so the tables must outlive the calls made
    // through it. It reads them at call time, so a table changed after install is what the next
    // call gets.
    void install() {
        fakehba::reset([this](int, QJ_LIB_CMD_PARAM_T* p) -> U32 {
            if (p->cmdType == QJ_CTRL_CMD_TYPE && p->cmd == QJ_GET_CTRL_INFO)
                return 0;
            if (p->cmdType == QJ_CTRL_CMD_TYPE && p->cmd == QJ_GET_ENCL_LIST) {
                // The copy is cut to the smaller of the caller's buffer and the list, so a short
                // buffer is not overrun.
                if (enclStatus == 0)
                    std::memcpy(p->pData, &encls, std::min<size_t>(p->dataSize, sizeof(encls)));
                return enclStatus;
            }
            if (p->cmdType == QJ_PASSTHRU_CMD_TYPE && p->cmd == QJ_DCMD_PASSTHRU) {
                auto* in = static_cast<QJ_DCMD_INPUT_T*>(p->pData);
                // Shared by the three table reads: each must ask for the whole record, in the read
                // direction. A wrong length fails the test but does not stop the copy, which still
                // writes `size` bytes.
                auto give = [&](const void* table, size_t size, U32 status) {
                    EXPECT_EQ(in->dataTransferLength, size);
                    EXPECT_EQ(in->flags, QJ_DIR_READ);
                    if (status == 0)
                        std::memcpy(in->pData, table, size);
                    return status;
                };
                switch (in->opCode) {
                    case KX_DCMD_SAS_CONFIG_GET_CONNECTORS:
                        return give(&connectors, sizeof(connectors), connectorStatus);
                    case KX_DCMD_SAS_CONFIG_GET_PHY_CONNECTIONS:
                        return give(&phys, sizeof(phys), phyStatus);
                    case KX_DCMD_PCIE_CONFIG_GET_LANE_CONNECTIONS:
                        return give(&lanes, sizeof(lanes), laneStatus);
                }
            }
            // Also reached by a pass-through with an opcode the switch does not list, so a request
            // no test expects is reported instead of quietly refused.
            ADD_FAILURE() << "unexpected command " << int(p->cmdType) << "/" << int(p->cmd);
            return 0x800E;
        });
        KX_CTRL_INFO info;
        getQjCtrlInfo(15, 0, &info, true);
    }
};

// A drive in enclosure 2 with interface type 2; the NVMe tests change that to 5. Both connector
// indexes are 255, meaning none, and both SAS addresses are zero, so a whole-drive test must set
// an address for each path it wants named.
KX_PD_INFO sasDrive() {
    KX_PD_INFO pd;
    std::memset(&pd, 0, sizeof(pd));
    pd.ref.deviceId = 9;
    pd.enclDeviceId = 2;
    pd.interfaceType = 2;
    pd.pathInfo.connectorIndex[0] = 255;
    pd.pathInfo.connectorIndex[1] = 255;
    return pd;
}

// Installs the tables anew and names a single path of controller 0. The text starts empty, so an
// empty result means that nothing was added.
std::string onePath(Tables& t, const KX_CTRL_INFO& ctrl, const KX_PD_INFO& pd, U8 port,
                    bool isEnclosure, int expectStatus = 0) {
    t.install();
    std::string text;
    EXPECT_EQ(getConnectorName(15, 0, ctrl, pd, port, text, isEnclosure), expectStatus);
    return text;
}

TEST(ConnectorNames, WidePortNamesItsConnectorAndWidth) {
    Tables t;
    t.name(0, "C0.0");
    t.name(1, "C0.1");
    // PHYs 0 to 3 form port 2 on connector 1, and PHYs 4 to 7 form port 3 on connector 0. Asking
    // for port 2 must therefore give the second name and count four PHYs, not eight.
    t.phy(0, 4, 2, 1);
    t.phy(4, 4, 3, 0);
    KX_CTRL_INFO ctrl{};
    EXPECT_EQ(onePath(t, ctrl, sasDrive(), 2, false), "C0.1 x4");
    // Inside an enclosure the width is the enclosure's, not told.
    EXPECT_EQ(onePath(t, ctrl, sasDrive(), 2, true), "C0.1 ");
    // A port no PHY leads to names nothing.
    EXPECT_EQ(onePath(t, ctrl, sasDrive(), 5, false), "");
}

TEST(ConnectorNames, ConnectorsComeInIndexOrderEachOnce) {
    Tables t;
    t.name(0, "A");
    t.name(1, "C1");
    t.name(2, "B");
    t.name(3, "C3");
    // Port 0 reaches connectors 3, 1, 3 and 255. The names come out as 1 then 3, with 3 named
    // once, but the width counts all four PHYs, including the one that leads to no connector.
    t.phy(0, 1, 0, 3);
    t.phy(1, 1, 0, 1);
    t.phy(2, 1, 0, 3);
    t.phy(3, 1, 0, 255);  // belongs to the port, leads to no connector
    KX_CTRL_INFO ctrl{};
    EXPECT_EQ(onePath(t, ctrl, sasDrive(), 0, false), "C1 & C3 x4");
}

TEST(ConnectorNames, NvmeWidthComesFromTheNegotiatedCode) {
    struct Case {
        unsigned code;
        bool widths;
        const char* text;
    };
    // With the width capability set, code 3 means 4 lanes, code 0 leaves the width out, and code
    // 6, which has no lane count, prints x0. Without the capability the code is ignored and the
    // lanes of the link are counted: lanes 0 and 1 give x2.
    const Case cases[] = {
        {3, true, "P2 x4"}, {0, true, "P2 "}, {6, true, "P2 x0"}, {3, false, "P2 x2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Tables t;
        t.name(2, "P2");
        t.lane(0, 2, 1, 2);
        // Lanes of another link and connector, which must add neither a name nor width to link 1.
        t.lane(2, 2, 0, 0);
        KX_CTRL_INFO ctrl{};
        ctrl.adapterOperationExt.adapterOperations5.supportNvmeWidths = c.widths;
        KX_PD_INFO pd = sasDrive();
        pd.interfaceType = 5;
        pd.negotiatedWidth = c.code;
        EXPECT_EQ(onePath(t, ctrl, pd, 1, false), c.text);
    }
}

TEST(ConnectorNames, FailedReadsEndThePathOnlyForConnectorsAndPhys) {
    Tables t;
    t.name(0, "C0");
    t.phy(0, 2, 0, 0);
    t.lane(0, 2, 0, 0);
    KX_CTRL_INFO ctrl{};
    // The two failures use different codes, so the status that comes back shows which read ended
    // the path. Each is cleared before the next is set.
    t.phyStatus = 0x8004;
    EXPECT_EQ(onePath(t, ctrl, sasDrive(), 0, false, 0x8004), "");
    t.phyStatus = 0;
    t.connectorStatus = 0x8005;
    EXPECT_EQ(onePath(t, ctrl, sasDrive(), 0, false, 0x8005), "");
    t.connectorStatus = 0;
    // The integrated-RAID library refuses the lane table: no connector, no
    // width, no failure.
    t.laneStatus = 0x800E;
    KX_PD_INFO nvme = sasDrive();
    nvme.interfaceType = 5;
    EXPECT_EQ(onePath(t, ctrl, nvme, 0, false), "");
}

// Counts past the records (a hostile or broken table) are cut to what the
// records hold: 8 connectors, 24 PHYs or lanes.
TEST(ConnectorNames, CountsPastTheRecordsAreCut) {
    Tables t;
    for (unsigned i = 0; i < 8; ++i)
        t.name(i, ("C" + std::to_string(i)).c_str());
    // 200 is past the 8 names the record holds; believing it would read beyond the array.
    t.connectors.count = 0xC8;  // low 8 bits 200
    // Each connector is reached by three PHYs, so eight names and a width of 24 show that every
    // record was used and none beyond.
    for (unsigned i = 0; i < 24; ++i)
        t.phy(i, 1, 0, static_cast<U8>(i % 8));
    t.phys.count = 100000;
    KX_CTRL_INFO ctrl{};
    EXPECT_EQ(onePath(t, ctrl, sasDrive(), 0, false),
              "C0 & C1 & C2 & C3 & C4 & C5 & C6 & C7 x24");
    KX_PD_INFO nvme = sasDrive();
    nvme.interfaceType = 5;
    for (unsigned i = 0; i < 24; ++i)
        t.lane(i, 1, 0, static_cast<U8>(i % 8));
    // The largest unsigned count, which would be -1 if taken as signed. The controller record is
    // zeroed, so the width is the number of lanes counted and not a negotiated code.
    t.lanes.count = 0xFFFFFFFF;
    EXPECT_EQ(onePath(t, ctrl, nvme, 0, false), "C0 & C1 & C2 & C3 & C4 & C5 & C6 & C7 x24");
    // getConnectors hands back an allocated table that the caller releases with free. The raw
    // count in it may still be too large, so readers go through connectorCount.
    KX_SAS_CONNECTORS* read = nullptr;
    t.install();
    ASSERT_EQ(getConnectors(15, 0, &read), 0);
    EXPECT_EQ(connectorCount(*read), 8u);
    std::free(read);
}

TEST(ConnectorNames, NameOfAConnectorPastTheCountIsNone) {
    Tables t;
    t.name(0, "C0");
    t.name(1, "SIXTEENCHARSLONG");  // a full field has no NUL
    t.install();
    // On success the caller owns the string and deletes it.
    std::string* name = nullptr;
    ASSERT_EQ(getConnectorNameStr(15, 0, 1, &name), 0);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(*name, "SIXTEENCHARSLONG");
    delete name;
    // A non-null start value shows that the failing call itself clears the pointer. Two connectors
    // are named, so index 2 is the first one past the count.
    name = reinterpret_cast<std::string*>(1);
    EXPECT_EQ(getConnectorNameStr(15, 0, 2, &name), -1);
    EXPECT_EQ(name, nullptr);
}

TEST(ConnectorNames, SplitFindsTwoDifferentNumbersOnly) {
    struct Case {
        const char* text;
        int result, start, end;
    };
    // The outputs are written on refusal too: start is then -1, while end may hold a number, as
    // "C0.0" gives -1 and 0. Equal numbers, a trailing space or a third number are refused, and a
    // number too large for an int is held at 0x7FFFFFFF.
    const Case cases[] = {
        {"C0.1", 0, 0, 1},     {"C0.0", 1, -1, 0},  {"C0.1 ", 1, -1, 1}, {"Port 4-7", 0, 4, 7},
        {"C12", 1, -1, -1},    {"", 1, -1, -1},     {"x4", 1, -1, -1},   {"C0.1.2", 1, -1, 1},
        {"99999999999.1", 0, 0x7FFFFFFF, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        int start = 5, end = 5;
        EXPECT_EQ(splitConnectorName(c.text, &start, &end), c.result);
        EXPECT_EQ(start, c.start);
        EXPECT_EQ(end, c.end);
    }
}

TEST(ConnectorNames, TwoPathTextsJoinInAFixedOrder) {
    struct Case {
        const char* one;
        const char* two;
        const char* joined;
    };
    // The order does not depend on which argument comes first. A trailing space stays with its
    // text, hence the two spaces in "C0  & C1 ". One empty text yields the other alone, and two
    // empty ones leave the output as it was.
    const Case cases[] = {
        {"C1 x4", "C0 x4", "C0 x4 & C1 x4"}, {"C0 ", "C1 ", "C0  & C1 "},
        {"C2.3", "C0.1", "C0.1 & C2.3"},     {"C0.1", "C0.2", "C0.1 & C0.2"},
        {"", "C1 ", "C1 "},                  {"C0 ", "", "C0 "},
        {"", "", "kept"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.one) + "|" + c.two);
        std::string text = "kept";
        EXPECT_EQ(sortConnectorName(c.one, c.two, text), 0);
        EXPECT_EQ(text, c.joined);
    }
}

TEST(ConnectorNames, NvmeWidthCodes) {
    // Codes 1 to 4 stand for 1, 2, 4 and 8 lanes; codes outside that range, negative ones
    // included, give 0.
    const int lanes[] = {0, 1, 2, 4, 8, 0, 0};
    for (int code = 0; code < 7; ++code)
        EXPECT_EQ(getNVMeMaxWidth(code), lanes[code]) << code;
    EXPECT_EQ(getNVMeMaxWidth(-1), 0);
}

// The whole text of a drive, with the controller wrapped as the reports
// pass it.
class DriveText : public ::testing::Test {
  protected:
    // Controllers are released through deleteSelf, so the unique_ptr must not use its default
    // delete.
    struct Deleter {
        void operator()(Controller* c) const { c->deleteSelf(); }
    };
    DriveText() : id(0, 0, 0, 0, 0, QjItCtrlId::ADAPTER_GOOD, 2) {
        id.setControllerType(15);
        controller.reset(QjItController::create(&id));
        t.name(0, "C0");
        t.name(1, "C1");
        // Port 1 leads to C1 and port 3 to C0, two PHYs each, so port order and name order differ
        // and a mix-up of ports shows in the text.
        t.phy(0, 2, 1, 1);
        t.phy(2, 2, 3, 0);
        t.enclosure(2, 3);  // an SGPIO backplane: drives cabled one by one
    }
    // The output starts as "kept", which tells text left alone apart from text that was cleared.
    std::string text(const KX_CTRL_INFO& ctrl, const KX_PD_INFO& pd, int expect = 0) {
        t.install();
        std::string out = "kept";
        EXPECT_EQ(getPDConnectorName(controller.get(), ctrl, pd, out), expect);
        return out;
    }
    QjItCtrlId id;
    std::unique_ptr<Controller, Deleter> controller;
    Tables t;
};

TEST_F(DriveText, PortsComeFromTheCapabilityTheControllerSets) {
    KX_PD_INFO pd = sasDrive();
    pd.pathInfo.sasAddr[0] = 0x5000C500AAAA0001ULL;
    // One port number per four bits: the low half, 1, is path 0 and the high half, 3, is path 1.
    pd.connectedPortNumbers = 0x31;  // path 0 on port 1, path 1 on port 3
    pd.pathInfo.connectedPortNumbers[0] = 3;
    KX_CTRL_INFO ctrl{};
    EXPECT_EQ(text(ctrl, pd), "kept");  // neither PHY-count capability
    ctrl.adapterOperations.supportMoreThan8Phys = 1;
    EXPECT_EQ(text(ctrl, pd), "C1 x2");
    // With both capabilities set, the per-path array wins over the packed byte: path 0 moves from
    // port 1 to port 3, and so from C1 to C0.
    ctrl.adapterOperations3.supportMoreThan16Phys = 1;
    EXPECT_EQ(text(ctrl, pd), "C0 x2");
    // Both paths: the smaller text first, whichever path it is.
    pd.pathInfo.sasAddr[1] = 0x5000C500AAAA0002ULL;
    pd.pathInfo.connectedPortNumbers[1] = 1;
    EXPECT_EQ(text(ctrl, pd), "C0 x2 & C1 x2");
}

TEST_F(DriveText, AnEnclosureDropsTheWidth) {
    t.encls.encl[0].type = 2;  // SES
    KX_PD_INFO pd = sasDrive();
    pd.pathInfo.sasAddr[0] = 1;
    pd.connectedPortNumbers = 1;
    // A connector index on a path is what makes the SES enclosure count here; the port still picks
    // the connector.
    pd.pathInfo.connectorIndex[0] = 1;
    KX_CTRL_INFO ctrl{};
    ctrl.adapterOperations.supportMoreThan8Phys = 1;
    EXPECT_EQ(text(ctrl, pd), "C1 ");
    // No connector index on either path: the width is told again.
    pd.pathInfo.connectorIndex[0] = 255;
    EXPECT_EQ(text(ctrl, pd), "C1 x2");
}

TEST_F(DriveText, NoEnclosureListLeavesTheTextAlone) {
    KX_PD_INFO pd = sasDrive();
    pd.enclDeviceId = 0xFFFF;
    pd.pathInfo.sasAddr[0] = 1;
    KX_CTRL_INFO ctrl{};
    ctrl.adapterOperations.supportMoreThan8Phys = 1;
    t.encls.count = 0;
    EXPECT_EQ(text(ctrl, pd, -1), "kept");
    // The list is filled again first, so this second refusal comes from the failing read and not
    // from an empty list.
    t.enclosure(2, 3);
    t.enclStatus = 0x8004;
    EXPECT_EQ(text(ctrl, pd, -1), "kept");
}

}  // namespace
