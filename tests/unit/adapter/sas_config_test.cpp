// Connectors, PHYs, lanes, multiplexers and the controller's SAS address
// through the Adapter facade against the simulated firmware: what the boards
// report, what each setter writes and the next run reads, what the firmware
// refuses, and PHY numbers beyond the table.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/DataPro/DPParams/OxuDPPrm/DcmdOxuDpParams.h"
#include "libmods/DataPro/KxDcmd.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidFw/Oxu/ADataOxu/AdapterDataOxu.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxSasConfig.h"
#include "tests/unit/adapter/AdapterHarness.h"

using namespace adaptertest;

namespace {

constexpr int kRefused = 4;
constexpr int kInvalidDcmd = 2;
constexpr int kInvalidParameter = 3;

std::string s(long long v) {
    return std::to_string(v);
}

std::string hex(unsigned long long v) {
    char text[24];
    std::snprintf(text, sizeof(text), "%llx", v);
    return text;
}

Json withFaults(Json scenario, Json faults) {
    scenario["faults"] = std::move(faults);
    return scenario;
}

Json failOn(U32 opcode, int status = kRefused) {
    return {{"opcode", opcode}, {"status", status}, {"call", 1}};
}

// The mailboxes (24 hex digits, byte 0 first) of the DCMDs of `opcode` the
// host served.
std::vector<std::string> mailboxes(const SimHost& host, U32 opcode) {
    std::vector<std::string> out;
    char want[16];
    std::snprintf(want, sizeof(want), "0x%08X", opcode);
    std::ifstream in(host.dir() + "/state/transcript.jsonl");
    std::string line;
    while (std::getline(in, line)) {
        const Json j = Json::parse(line);
        if (j.value("kind", "") == "dcmd" && j.value("opcode", "") == want)
            out.push_back(j["mbox"].get<std::string>());
    }
    return out;
}

// A controller whose SAS records are the given bytes.
template <typename Record>
Json presetRecord(const char* name, const Record& r, Json patch = Json::object()) {
    patch["records"][name] = hexOf(&r, sizeof(r));
    return oneController(patch);
}

// Eight PHYs on two connectors: PHY 1 limited to 6G, PHY 2 fixed by the
// board, PHY 3 on no connector.
Json twoConnectors(Json extra = Json::object()) {
    Json patch = {
        {"connectors", {{{"name", "Port A"}}, {{"name", "Port B"}, {"location", "external"}}}},
        {"phys",
         {{{"connector", 0}, {"drive", 8}, {"port", 0}, {"currentSpeed", "12G"}},
          {{"connector", 0}, {"drive", 10}, {"linkSpeed", "6G"}, {"currentSpeed", "6G"}},
          {{"connector", 1}, {"speedControlDisabled", true}},
          {{"disabled", true}}}},
    };
    patch.merge_patch(extra);
    return oneController(patch);
}

// Asks twice, the first time failing: both statuses and what the output
// held after each (77 before anything was written).
template <typename T>
std::string askTwice(const std::function<int(T*)>& get) {
    T value = 77;
    const int first = get(&value);
    const std::string before = s(static_cast<long long>(value));
    const int second = get(&value);
    return s(first) + " " + before + " " + s(second) + " " + s(static_cast<long long>(value));
}

std::string indexTwice(Adapter& a, const std::string& name) {
    const int first = a.getConnectorIndexByName(name);
    return s(first) + " " + s(a.getConnectorIndexByName(name));
}

}  // namespace

TEST(AdapterSasConfig, BuiltInTriModeBoardReportsItsConnectorsPhysAndLanes) {
    SimHost host(nullptr);
    const std::string out = host.run([] {
        auto adapter = firstAdapter();
        if (!adapter)
            return std::string("no adapter");
        std::string text;
        U8 count = 0;
        const int counted = adapter->getConnectorCount(&count);
        text += s(counted) + " " + s(count);
        for (U8 i = 0; i < count; ++i) {
            std::string* name = nullptr;
            U8 location = 0;
            // Judged by what it leaves: a failed read keeps the value set before.
            (void)adapter->getConnectorName(i, &name);
            (void)adapter->getConnectorLocation(i, &location);
            text += "|" + (name ? *name : "-") + " @" + s(location);
            delete name;
        }
        KX_SAS_CONNECTORS all{};
        // Judged by what it leaves: a failed read keeps the value set before.
        (void)adapter->getConnectorsValue(&all);
        text += "|map " + hex(all.connectors[0].quadPhyMap[0]) + "," +
                hex(all.connectors[0].quadPhyMap[1]) + " " + hex(all.connectors[1].quadPhyMap[0]) +
                "," + hex(all.connectors[1].quadPhyMap[1]);
        U32 phys = 0;
        const int phyCount = adapter->getPhyCount(&phys);
        text += "|" + s(phyCount) + " " + s(phys);
        for (int phy : {0, 4, 9, 12}) {
            U64 address = 0;
            U32 port = 0, valid = 0, speed = 0;
            U8 connector = 0;
            bool off = true;
            // Judged by what it leaves: a failed read keeps the value set before.
            (void)adapter->getSASAddress(phy, &address);
            (void)adapter->getSASPortNumber(phy, &port);
            (void)adapter->getSASPortNumberValid(phy, &valid);
            (void)adapter->getConnectorIndex(phy, &connector);
            (void)adapter->getLinkSpeed(phy, &speed);
            (void)adapter->isPhyDisable(phy, &off);
            KX_SAS_PHY_CONNECTION entry{};
            // Judged by what it leaves: a failed read keeps the value set before.
            (void)adapter->getPhyConnection(reinterpret_cast<U8*>(&entry), static_cast<U8>(phy));
            text += "|" + s(phy) + ": " + hex(address) + " port " + s(port) + "/" + s(valid) +
                    " conn " + s(connector) + " set " + s(speed) + " now " +
                    s(entry.attached.currentSpeed) + " sata " + s(entry.attached.deviceIsSata) +
                    " off " + s(off);
        }
        KX_PCIE_LANE_CONNECTION lane{};
        const int laneStatus = adapter->getLaneConnectionInfo(reinterpret_cast<U8*>(&lane), 13);
        text += "|lane " + s(laneStatus);
        text += " " + hex(lane.wwid) + " type " + s(lane.deviceType) + " link " +
                s(lane.pcieLinkNumber) + "/" + s(lane.linkNumberValid) + " speeds " +
                hex(lane.supportedLaneSpeed) + " now " + s(lane.currentSpeed);
        return text;
    });
    EXPECT_EQ(out,
              "0 2|C0 & C1 @2|C2 & C3 @2|map ff,0 0,ff|0 16"
              "|0: 5000c50000000080 port 0/1 conn 0 set 0 now 8 sata 0 off 0"
              "|4: 5000c500000000a0 port 4/1 conn 0 set 0 now 4 sata 1 off 0"
              "|9: 5000c50000000120 port 9/1 conn 1 set 4 now 4 sata 1 off 0"
              "|12: 0 port 0/0 conn 1 set 0 now 255 sata 0 off 0"
              "|lane 0 2538b801a1c3d4 type 3 link 0/1 speeds f now 8");
    // Each held record is read once however many questions are asked.
    EXPECT_EQ(host.dcmds(KX_DCMD_SAS_CONFIG_GET_CONNECTORS).size(), 1u);
    EXPECT_EQ(host.dcmds(KX_DCMD_SAS_CONFIG_GET_PHY_CONNECTIONS).size(), 1u);
}

TEST(AdapterSasConfig, ConnectorQueriesTestTheEightEntriesNotTheCount) {
    // Count 2, yet entries 3 and 5 carry the same name; entry 5's name fills
    // all 16 bytes.
    KX_SAS_CONNECTORS c{};
    c.count = 2;
    std::strcpy(c.connectors[0].name, "C0");
    std::strcpy(c.connectors[3].name, "Shared");
    c.connectors[3].location = 3;
    std::strcpy(c.connectors[5].name, "Shared");
    std::memcpy(c.connectors[6].name, "SixteenCharsLong", 16);
    SimHost host(presetRecord("KX_SAS_CONNECTORS", c));
    const std::string out = host.run([] {
        auto adapter = firstAdapter();
        if (!adapter)
            return std::string("no adapter");
        std::string text;
        for (const char* name : {"Shared", "shared", "C0", "SixteenCharsLong", ""})
            text += s(adapter->getConnectorIndexByName(name)) + " ";
        std::string* name = nullptr;
        int status = adapter->getConnectorName(6, &name);
        text += "|" + s(status) + " " + (name ? *name : "-");
        delete name;
        name = reinterpret_cast<std::string*>(&text);  // must come back null
        status = adapter->getConnectorName(8, &name);
        text += "|" + s(status) + (name ? " set" : " null");
        U8 location = 77;
        status = adapter->getConnectorLocation(3, &location);
        text += "|" + s(status) + " " + s(location);
        status = adapter->getConnectorLocation(8, &location);
        text += " " + s(status) + " " + s(location);
        return text;
    });
    // The empty name matches the first unnamed entry, 1.
    EXPECT_EQ(out, "3 255 0 6 1 |0 SixteenCharsLong|-1 null|0 3 -1 3");
}

TEST(AdapterSasConfig, PhyFieldsComeFromTheirBitsAndAPhyOnNoConnectorIsOutOfUse) {
    KX_SAS_PHY_CONNECTIONS phys{};
    phys.count = 2;
    // Word at entry byte 12 with bits 11, 12, 13 and 17: port 7, valid.
    const U32 word = 1u << 11 | 1u << 12 | 1u << 13 | 1u << 17;
    std::memcpy(reinterpret_cast<U8*>(&phys.phy[0]) + 12, &word, sizeof(word));
    phys.phy[0].connectorIndex = 0xFF;
    phys.phy[1].connectorIndex = 2;
    phys.phy[1].attached.disabled = 1;
    // Beyond the count, still read.
    phys.phy[23].sasAddr = 0x5000C500DEADBEEFULL;
    phys.phy[23].connectorIndex = 1;
    SimHost host(presetRecord("KX_SAS_PHY_CONNECTIONS", phys));
    const std::string out = host.run([] {
        auto adapter = firstAdapter();
        if (!adapter)
            return std::string("no adapter");
        U32 port = 0, valid = 0;
        bool off0 = false, off1 = true;
        U64 far = 0;
        const int status = adapter->getSASPortNumber(0, &port) |
                           adapter->getSASPortNumberValid(0, &valid) |
                           adapter->isPhyDisable(0, &off0) | adapter->isPhyDisable(1, &off1) |
                           adapter->getSASAddress(23, &far);
        return s(status) + " " + s(port) + " " + s(valid) + " " + s(off0) + " " + s(off1) + " " +
               hex(far);
    });
    EXPECT_EQ(out, "0 7 1 1 0 5000c500deadbeef");
}

// A PHY number beyond the 24 entries used to read and copy past the record.
TEST(AdapterSasConfig, PhyNumbersBeyondTheTableAreRefusedAndWriteNothing) {
    struct Op {
        const char* name;
        std::function<int(Adapter&, int, U8*)> call;
    };
    const Op ops[] = {
        {"isPhyDisable", [](Adapter& a, int n,
                            U8* out) { return a.isPhyDisable(n, reinterpret_cast<bool*>(out)); }},
        {"getPhyConnection",
         [](Adapter& a, int n, U8* out) { return a.getPhyConnection(out, static_cast<U8>(n)); }},
        {"getSASAddress", [](Adapter& a, int n,
                             U8* out) { return a.getSASAddress(n, reinterpret_cast<U64*>(out)); }},
        {"getSASPortNumber",
         [](Adapter& a, int n, U8* out) {
             return a.getSASPortNumber(n, reinterpret_cast<U32*>(out));
         }},
        {"getSASPortNumberValid",
         [](Adapter& a, int n, U8* out) {
             return a.getSASPortNumberValid(n, reinterpret_cast<U32*>(out));
         }},
        {"getConnectorIndex",
         [](Adapter& a, int n, U8* out) { return a.getConnectorIndex(n, out); }},
        {"getLinkSpeed",
         [](Adapter& a, int n, U8* out) { return a.getLinkSpeed(n, reinterpret_cast<U32*>(out)); }},
    };
    SimHost host(twoConnectors());
    const std::string out = host.run([&] {
        auto adapter = firstAdapter();
        if (!adapter)
            return std::string("no adapter");
        std::string text;
        for (const Op& op : ops) {
            for (int phy : {-1, 24, 255, 1000}) {
                alignas(8) U8 buffer[32];
                std::memset(buffer, 0xA5, sizeof(buffer));
                const int status = op.call(*adapter, phy, buffer);
                bool untouched = true;
                for (U8 b : buffer)
                    untouched = untouched && b == 0xA5;
                text += std::string(op.name) + "(" + s(phy) + ")=" + s(status) +
                        (untouched ? "" : " wrote") + " ";
            }
        }
        text += "|setLinkSpeed";
        for (int phy : {-1, 24, 256})
            text += " " + s(adapter->setLinkSpeed(phy, KX_SAS_PHY_LINK_SPEED_6G));
        return text;
    });
    std::string expected;
    for (const Op& op : ops) {
        // getPhyConnection takes the low byte: 255 and 232 are beyond the table too.
        for (int phy : {-1, 24, 255, 1000})
            expected += std::string(op.name) + "(" + s(phy) + ")=-1 ";
    }
    EXPECT_EQ(out, expected + "|setLinkSpeed -1 -1 -1");
    EXPECT_TRUE(host.dcmds(KX_DCMD_SAS_CONFIG_SET_LINK_SPEED).empty());
}

TEST(AdapterSasConfig, AFailedReadAnswersItsStatusAndIsTriedAgain) {
    struct Case {
        const char* name;
        U32 opcode;
        int status;
        std::function<std::string(Adapter&)> ask;
        const char* expected;
    };
    const Case cases[] = {
        {"phys", KX_DCMD_SAS_CONFIG_GET_PHY_CONNECTIONS, kRefused,
         [](Adapter& a) { return askTwice<U32>([&](U32* v) { return a.getPhyCount(v); }); },
         "4 77 0 4"},
        {"connectors", KX_DCMD_SAS_CONFIG_GET_CONNECTORS, kRefused,
         [](Adapter& a) { return askTwice<U8>([&](U8* v) { return a.getConnectorCount(v); }); },
         "4 77 0 2"},
        // A status that would read as connector index 3 answers "none".
        {"index by name, status like an index", KX_DCMD_SAS_CONFIG_GET_CONNECTORS,
         kInvalidParameter, [](Adapter& a) { return indexTwice(a, "Port B"); }, "255 1"},
        {"index by name, library status", KX_DCMD_SAS_CONFIG_GET_CONNECTORS, 0x8017,
         [](Adapter& a) { return indexTwice(a, "Port B"); }, "32791 1"},
        {"mux list", KX_DCMD_SAS_CONFIG_MUX_MODE_GET_LIST, kRefused,
         [](Adapter& a) { return askTwice<U8>([&](U8* v) { return a.getMuxMode(v, 0); }); },
         "4 77 0 1"},
        {"lanes", KX_DCMD_PCIE_CONFIG_GET_LANE_CONNECTIONS, kRefused,
         [](Adapter& a) {
             return askTwice<U64>([&](U64* wwid) {
                 KX_PCIE_LANE_CONNECTION lane{};
                 lane.wwid = *wwid;
                 const int status = a.getLaneConnectionInfo(reinterpret_cast<U8*>(&lane), 0);
                 *wwid = lane.wwid;
                 return status;
             });
         },
         "4 77 0 151552"},
    };
    for (const Case& c : cases) {
        SimHost host(
            withFaults(twoConnectors({{"muxes", {"internal"}}, {"lanes", {{{"wwid", "0x25000"}}}}}),
                       {failOn(c.opcode, c.status)}));
        const std::string out = host.run([&] {
            auto adapter = firstAdapter();
            if (!adapter)
                return std::string("no adapter");
            return c.ask(*adapter);
        });
        EXPECT_EQ(out, c.expected) << c.name;
        EXPECT_EQ(host.dcmds(c.opcode).size(), 2u) << c.name;
    }
}

TEST(AdapterSasConfig, LanesAreReadAfreshAndOnlyReturnedLanesAreCopied) {
    Json lanes = Json::array();
    for (int i = 0; i < 4; ++i)
        lanes.push_back({{"wwid", 0x100 + i}, {"device", "nvme"}, {"clockMode", 2}});
    SimHost host(oneController({{"lanes", lanes}}));
    const std::string out = host.run([] {
        auto adapter = firstAdapter();
        if (!adapter)
            return std::string("no adapter");
        std::string text;
        for (U8 id : {2, 4, 5, 23, 24}) {
            KX_PCIE_LANE_CONNECTION lane{};
            lane.wwid = 7;
            const int status = adapter->getLaneConnectionInfo(reinterpret_cast<U8*>(&lane), id);
            text +=
                s(id) + ":" + s(status) + "/" + hex(lane.wwid) + "/" + s(lane.currentClkMode) + " ";
        }
        auto all = std::make_unique<KX_PCIE_LANE_CONNECTIONS>();
        const int whole = adapter->getAllLaneConnectionInfo(reinterpret_cast<U8*>(all.get()));
        text += "| " + s(whole) + " " + s(all->count);
        text += " " + s(adapter->getAllLaneConnectionInfo(nullptr));
        return text;
    });
    EXPECT_EQ(out, "2:0/102/2 4:0/7/0 5:0/7/0 23:0/7/0 24:0/7/0 | 0 4 -1");
    // Every call asks for the whole record, with its length; with nothing
    // changed between, the one answer serves them all.
    const auto sent = host.dcmds(KX_DCMD_PCIE_CONFIG_GET_LANE_CONNECTIONS);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], "0x0C010000/00/392/0");
}

TEST(AdapterSasConfig, PhyCapabilitiesFollowTheirBits) {
    struct Case {
        const char* name;
        Json capabilities;
        const char* expected;  // more than 8, more than 16, set link speed, PHY state, SMP port
    };
    const Case cases[] = {
        {"none", Json::object(), "0 0 0 0 0"},
        {"more than 8 PHYs", {{"adapterOperations", "0x00040000"}}, "1 0 0 0 0"},
        {"more than 16 PHYs", {{"adapterOperations3", "0x04000000"}}, "0 1 0 0 0"},
        {"set link speed", {{"adapterOperations2", "0x00000200"}}, "0 0 1 0 0"},
        {"PHY state control", {{"adapterOperations6", "0x02000000"}}, "0 0 0 1 0"},
        {"SMP port number", {{"adapterOperations6", "0x00000010"}}, "0 0 0 0 1"},
    };
    for (const Case& c : cases) {
        SimHost host(oneController({{"capabilities", c.capabilities}}));
        const std::string out = host.run([] {
            auto adapter = firstAdapter();
            if (!adapter)
                return std::string("no adapter");
            bool more8 = true, more16 = true;
            U8 setSpeed = 7;
            const int status = adapter->moreThan8Phys(&more8) | adapter->moreThan16Phys(&more16) |
                               adapter->isSetLinkSpeedSupported(&setSpeed);
            if (status != 0)
                return "status " + s(status);
            return s(more8) + " " + s(more16) + " " + s(setSpeed) + " " +
                   s(adapter->isPhyStateControlSupported()) + " " +
                   s(adapter->doesControllerSupportPortNumInSmp());
        });
        EXPECT_EQ(out, c.expected) << c.name;
    }
}

// The one-byte SMP port answer shares its values with statuses: a failed read
// whose status ends in 0x00 or 0x01 used to read as "no" or "yes".
TEST(AdapterSasConfig, FailedControllerInfoReadsAreNoAnswerToThePhyCapabilities) {
    struct Case {
        int status;
        const char* expected;  // the status queries, PHY state, SMP port
    };
    const Case cases[] = {{kRefused, "4 4 4 untouched 0 4"},
                          {1, "1 1 1 untouched 0 255"},
                          {0x8100, "33024 33024 33024 untouched 0 255"},
                          {0x8017, "32791 32791 32791 untouched 0 23"}};
    for (const Case& c : cases) {
        SimHost host(
            withFaults(oneController({{"capabilities", {{"adapterOperations6", "0x02000010"}}}}),
                       {{{"opcode", KX_DCMD_CTRL_GET_INFO}, {"status", c.status}}}));
        const std::string out = host.run([] {
            auto adapter = firstAdapter();
            if (!adapter)
                return std::string("no adapter");
            bool more8 = true, more16 = true;
            U8 setSpeed = 7;
            const std::string a = s(adapter->moreThan8Phys(&more8));
            const std::string b = s(adapter->moreThan16Phys(&more16));
            const std::string d = s(adapter->isSetLinkSpeedSupported(&setSpeed));
            const bool untouched = more8 && more16 && setSpeed == 7;
            return a + " " + b + " " + d + (untouched ? " untouched " : " written ") +
                   s(adapter->isPhyStateControlSupported()) + " " +
                   s(adapter->doesControllerSupportPortNumInSmp());
        });
        EXPECT_EQ(out, c.expected) << c.status;
    }
}

TEST(AdapterSasConfig, LinkSpeedTextsCoverEveryCode) {
    AdapterDataOxu data(nullptr, nullptr);
    std::string listed;
    int others = 0;
    for (int code = 0; code < 256; ++code) {
        const std::string text = data.GetSASPhyLinkSpeed(static_cast<U8>(code));
        if (text == "N/A")
            ++others;
        else
            listed += s(code) + "=" + text + " ";
    }
    EXPECT_EQ(listed, "0=No limit 1=1.5 Gbps 2=3.0 Gbps 4=6.0 Gbps 8=12.0 Gbps 16=22.5 Gbps ");
    EXPECT_EQ(others, 250);
}

TEST(AdapterSasConfig, ALinkSpeedSetGoesOutAtOnceAndTheNextRunReadsIt) {
    struct Case {
        int phy;
        U32 speed;
        const char* mbox;
        const char* nextRun;  // setting and current speed
        const char* state;
    };
    const Case cases[] = {
        // Raising the limit leaves the link as it runs.
        {1, KX_SAS_PHY_LINK_SPEED_12G, "010800000000000000000000", "8 4", "12G 6G"},
        // A limit below the running rate brings the link up again at it.
        {0, KX_SAS_PHY_LINK_SPEED_3G, "000200000000000000000000", "2 2", "3G 3G"},
        {0, KX_SAS_PHY_LINK_SPEED_NO_LIMIT, "000000000000000000000000", "0 8", "noLimit 12G"},
    };
    for (const Case& c : cases) {
        SimHost host(twoConnectors({{"capabilities", {{"adapterOperations2", "0x00000200"}}}}));
        const std::string first = host.run([&] {
            auto adapter = firstAdapter();
            if (!adapter)
                return std::string("no adapter");
            U32 before = 99, after = 99;
            // Judged by what it leaves: a failed read keeps the value set before.
            (void)adapter->getLinkSpeed(c.phy, &before);
            const int status = adapter->setLinkSpeed(c.phy, c.speed);
            // The held table keeps what was read until the next object.
            // Judged by what it leaves: a failed read keeps the value set before.
            (void)adapter->getLinkSpeed(c.phy, &after);
            return s(status) + " " + s(before == after);
        });
        EXPECT_EQ(first, "0 1") << c.phy << "/" << c.speed;
        EXPECT_EQ(mailboxes(host, KX_DCMD_SAS_CONFIG_SET_LINK_SPEED),
                  std::vector<std::string>{c.mbox});
        const std::string next = host.run([&] {
            auto adapter = firstAdapter();
            if (!adapter)
                return std::string("no adapter");
            U32 speed = 99;
            KX_SAS_PHY_CONNECTION entry{};
            // Judged by what it leaves: a failed read keeps the value set before.
            (void)adapter->getLinkSpeed(c.phy, &speed);
            (void)adapter->getPhyConnection(reinterpret_cast<U8*>(&entry), static_cast<U8>(c.phy));
            return s(speed) + " " + s(entry.attached.currentSpeed);
        });
        EXPECT_EQ(next, c.nextRun) << c.phy << "/" << c.speed;
        const Json phy = host.state()["controllers"][0]["phys"][c.phy];
        EXPECT_EQ(
            phy["linkSpeed"].get<std::string>() + " " + phy["currentSpeed"].get<std::string>(),
            c.state);
    }
}

TEST(AdapterSasConfig, LinkSpeedsTheFirmwareRefusesLeaveThePhyAsItWas) {
    struct Case {
        const char* name;
        const char* ops2;
        int phy;
        U32 speed;
        int status;
    };
    const Case cases[] = {
        {"not announced", "0x00000000", 1, KX_SAS_PHY_LINK_SPEED_12G, kInvalidDcmd},
        {"no such code", "0x00000200", 1, 3, kInvalidParameter},
        {"unknown is no setting", "0x00000200", 1, KX_SAS_PHY_LINK_SPEED_UNKNOWN,
         kInvalidParameter},
        {"fixed by the board", "0x00000200", 2, KX_SAS_PHY_LINK_SPEED_12G, kInvalidParameter},
        {"beyond the PHY count", "0x00000200", 4, KX_SAS_PHY_LINK_SPEED_12G, kInvalidParameter},
    };
    for (const Case& c : cases) {
        const Json scenario = twoConnectors({{"capabilities", {{"adapterOperations2", c.ops2}}}});
        SimHost host(scenario);
        const std::string out = host.run([&] {
            auto adapter = firstAdapter();
            if (!adapter)
                return std::string("no adapter");
            return s(adapter->setLinkSpeed(c.phy, c.speed));
        });
        EXPECT_EQ(out, s(c.status)) << c.name;
        EXPECT_EQ(host.state()["controllers"][0]["phys"], scenario["controllers"][0]["phys"])
            << c.name;
    }
}

TEST(AdapterSasConfig, MuxModesAreHeldUntilTheEndCallAndTheNextRunReadsThem) {
    SimHost host(twoConnectors({{"muxes", {"internal", "internal"}}}));
    const std::string first = host.run([] {
        auto adapter = firstAdapter();
        if (!adapter)
            return std::string("no adapter");
        // Nothing may be set before the list is read.
        std::string text = s(adapter->setMuxMode(SAS_MUX_EXTERNAL, 1));
        text += " " + s(adapter->beginMuxModeUpdate());
        text += " " + s(adapter->setMuxMode(SAS_MUX_EXTERNAL, 1));
        U8 mode = 0, count = 0;
        // Judged by what it leaves: a failed read keeps the value set before.
        (void)adapter->getMuxCount(&count);
        (void)adapter->getMuxMode(&mode, 1);
        return text + " " + s(count) + " " + s(mode);
    });
    EXPECT_EQ(first, "-1 0 0 2 2");
    // The change was never ended: nothing reached the controller.
    EXPECT_TRUE(host.dcmds(KX_DCMD_SAS_CONFIG_MUX_MODE_SET_LIST).empty());

    const std::string second = host.run([] {
        auto adapter = firstAdapter();
        if (!adapter)
            return std::string("no adapter");
        std::string text = s(adapter->beginMuxModeUpdate());
        text += " " + s(adapter->setMuxMode(SAS_MUX_AUTO, 0));
        text += " " + s(adapter->setMuxMode(SAS_MUX_EXTERNAL, 1));
        text += " " + s(adapter->endMuxModeUpdate());
        text += " " + s(adapter->endMuxModeUpdate());
        return text;
    });
    EXPECT_EQ(second, "0 0 0 0 0");
    EXPECT_EQ(join(host.dcmds(KX_DCMD_SAS_CONFIG_MUX_MODE_SET_LIST)), "0x07020200/00/5/0");
    EXPECT_EQ(host.state()["controllers"][0]["muxes"], Json({"auto", "external"}));

    const std::string third = host.run([] {
        auto adapter = firstAdapter();
        if (!adapter)
            return std::string("no adapter");
        U8 m0 = 0, m1 = 0;
        const int status = adapter->getMuxMode(&m0, 0) | adapter->getMuxMode(&m1, 1);
        return s(status) + " " + s(m0) + " " + s(m1);
    });
    EXPECT_EQ(third, "0 3 2");
}

TEST(AdapterSasConfig, MuxModesOutsideTheListAreRefused) {
    struct Case {
        const char* name;
        U8 mode, mux;
    };
    const Case cases[] = {
        {"no mode", SAS_MUX_NO_MUX, 0},
        {"position without a mux", SAS_MUX_EXTERNAL, 1},
        {"beyond the count", SAS_MUX_EXTERNAL, 2},
        {"beyond the list", SAS_MUX_EXTERNAL, 4},
    };
    SimHost host(oneController({{"muxes", {"internal", "none"}}}));
    const std::string out = host.run([&] {
        auto adapter = firstAdapter();
        if (!adapter)
            return std::string("no adapter");
        std::string text = s(adapter->beginMuxModeUpdate());
        for (const Case& c : cases) {
            U8 mode = 77;
            const int set = adapter->setMuxMode(c.mode, c.mux);
            const int got = adapter->getMuxMode(&mode, c.mux);
            text += std::string(" ") + c.name + ":" + s(set) + "/" + s(got) + "/" + s(mode);
        }
        // Nothing raised the flag: the end call sends nothing.
        return text + " " + s(adapter->endMuxModeUpdate());
    });
    EXPECT_EQ(out,
              "0 no mode:-1/0/1 position without a mux:-1/0/0 beyond the count:-1/-1/77 "
              "beyond the list:-1/-1/77 0");
    EXPECT_TRUE(host.dcmds(KX_DCMD_SAS_CONFIG_MUX_MODE_SET_LIST).empty());
}

// A refused mux write used to stay in the held list, so later reads of the
// run showed a mode the controller never took.
TEST(AdapterSasConfig, ARefusedMuxWriteLeavesControllerAndCacheAsTheyWere) {
    SimHost host(withFaults(oneController({{"muxes", {"internal", "internal"}}}),
                            {failOn(KX_DCMD_SAS_CONFIG_MUX_MODE_SET_LIST)}));
    const std::string out = host.run([] {
        auto adapter = firstAdapter();
        if (!adapter)
            return std::string("no adapter");
        std::string text = s(adapter->beginMuxModeUpdate());
        text += " " + s(adapter->setMuxMode(SAS_MUX_EXTERNAL, 1));
        text += " " + s(adapter->endMuxModeUpdate());
        U8 mode = 0;
        const int got = adapter->getMuxMode(&mode, 1);
        text += " " + s(got) + "/" + s(mode);
        text += " " + s(adapter->endMuxModeUpdate());
        return text;
    });
    EXPECT_EQ(out, "0 0 4 0/1 0");
    EXPECT_EQ(host.dcmds(KX_DCMD_SAS_CONFIG_MUX_MODE_SET_LIST).size(), 1u);
    // The list was read back from the controller after the refusal.
    EXPECT_EQ(host.dcmds(KX_DCMD_SAS_CONFIG_MUX_MODE_GET_LIST).size(), 2u);
    EXPECT_EQ(host.state()["controllers"][0]["muxes"], Json({"internal", "internal"}));
}

TEST(AdapterSasConfig, SimulatedFirmwareJudgesMuxListsByTheBoardsMultiplexers) {
    struct Case {
        const char* name;
        KX_SAS_MUX_LIST list;
        int status;
    };
    const Case cases[] = {
        {"other count", {3, {1, 0, 0, 0}}, kInvalidParameter},
        {"mux taken away", {2, {0, 0, 0, 0}}, kInvalidParameter},
        {"mode out of range", {2, {4, 0, 0, 0}}, kInvalidParameter},
        {"mux added", {2, {1, 2, 0, 0}}, kInvalidParameter},
        {"mode beyond the count", {2, {1, 0, 1, 0}}, kInvalidParameter},
        {"auto", {2, {3, 0, 0, 0}}, 0},
    };
    for (const Case& c : cases) {
        SimHost host(oneController({{"muxes", {"internal", "none"}}}));
        const std::string out = host.run([&] {
            Controller* ctrl = firstController();
            if (!ctrl)
                return std::string("no controller");
            KX_SAS_MUX_LIST list = c.list;
            DcmdOxuDpParams request(KX_DCMD_SAS_CONFIG_MUX_MODE_SET_LIST, 0, 0, 0,
                                    reinterpret_cast<U8*>(&list), 0, 0, 0, sizeof(list));
            return s(ctrl->execute(&request));
        });
        EXPECT_EQ(out, s(c.status)) << c.name;
        EXPECT_EQ(host.state()["controllers"][0]["muxes"],
                  c.status == 0 ? Json({"auto", "none"}) : Json({"internal", "none"}))
            << c.name;
    }
}

TEST(AdapterSasConfig, TheControllerSasAddressIsSetEitherWayAndTheNextRunReadsIt) {
    struct Case {
        bool gen2;
        U32 opcode;
        const char* mbox;
    };
    const Case cases[] = {
        {true, KX_DCMD_CTRL_MFC_DEFAULTS_SASADDR_SET, "b2620050d0c01a0000000000"},
        {false, KX_DCMD_CTRL_MFC_DEFAULTS_SET, "000000000000000000000000"},
    };
    const U64 address = 0x500062B2001AC0D0ULL;
    for (const Case& c : cases) {
        SimHost host(oneController());
        const std::string first = host.run([&] {
            auto adapter = firstAdapter();
            if (!adapter)
                return std::string("no adapter");
            U64 before = 0, after = 0;
            const int s1 = adapter->getAdpSASAddress(&before);
            const int set = adapter->adpSetSASAdd(address, c.gen2);
            const int s2 = adapter->getAdpSASAddress(&after);
            return s(s1) + " " + hex(before) + " " + s(set) + " " + s(s2) + " " + hex(after);
        });
        // Only the record route changes the held copy in this run.
        EXPECT_EQ(first, std::string("0 500062b2001a4c80 0 0 ") +
                             (c.gen2 ? "500062b2001a4c80" : "500062b2001ac0d0"))
            << c.gen2;
        EXPECT_EQ(mailboxes(host, c.opcode), std::vector<std::string>{c.mbox}) << c.gen2;
        const std::string next = host.run([] {
            auto adapter = firstAdapter();
            if (!adapter)
                return std::string("no adapter");
            U64 now = 0;
            const int status = adapter->getAdpSASAddress(&now);
            return s(status) + " " + hex(now);
        });
        EXPECT_EQ(next, "0 500062b2001ac0d0") << c.gen2;
        EXPECT_EQ(host.state()["controllers"][0]["sasAddress"], "0x500062B2001AC0D0") << c.gen2;
    }
}

// A refused write of the defaults used to leave the new address in the held
// record, so the rest of the run reported an address the controller refused.
TEST(AdapterSasConfig, ARefusedSasAddressLeavesControllerAndCacheAsTheyWere) {
    struct Case {
        const char* name;
        bool gen2;
        U64 address;
        Json faults;
        int status;
    };
    const Case cases[] = {
        {"not a SAS address, defaults", false, 0x200062B2001AC0D0ULL, Json::array(),
         kInvalidParameter},
        {"not a SAS address, direct", true, 0x0ULL, Json::array(), kInvalidParameter},
        {"write refused",
         false,
         0x500062B2001AC0D0ULL,
         {failOn(KX_DCMD_CTRL_MFC_DEFAULTS_SET)},
         kRefused},
    };
    for (const Case& c : cases) {
        SimHost host(withFaults(oneController(), c.faults));
        const std::string out = host.run([&] {
            auto adapter = firstAdapter();
            if (!adapter)
                return std::string("no adapter");
            U64 before = 0, after = 0;
            // Judged by what it leaves: a failed read keeps the value set before.
            (void)adapter->getAdpSASAddress(&before);
            const int set = adapter->adpSetSASAdd(c.address, c.gen2);
            // Judged by what it leaves: a failed read keeps the value set before.
            (void)adapter->getAdpSASAddress(&after);
            return s(set) + " " + s(before == after);
        });
        EXPECT_EQ(out, s(c.status) + " 1") << c.name;
        EXPECT_EQ(host.state()["controllers"][0]["sasAddress"], "0x500062B2001A4C80") << c.name;
    }
}

TEST(AdapterSasConfig, SimulatedFirmwareTakesOnlyTheAddressOfTheDefaults) {
    SimHost host(oneController());
    const std::string out = host.run([] {
        Controller* ctrl = firstController();
        if (!ctrl)
            return std::string("no controller");
        KX_MFC_DEFAULTS mfc{};
        DcmdOxuDpParams get(KX_DCMD_CTRL_MFC_DEFAULTS_GET, 0, 0, 0, reinterpret_cast<U8*>(&mfc), 0,
                            0, 0, sizeof(mfc));
        std::string text = s(ctrl->execute(&get));
        mfc.sasAddr = 0x500062B2001AC0D0ULL;
        mfc.stripeSize = static_cast<U8>(mfc.stripeSize + 1);
        DcmdOxuDpParams changed(KX_DCMD_CTRL_MFC_DEFAULTS_SET, 0, 0, 0, reinterpret_cast<U8*>(&mfc),
                                0, 0, 0, sizeof(mfc));
        text += " " + s(ctrl->execute(&changed));
        DcmdOxuDpParams tooShort(KX_DCMD_CTRL_MFC_DEFAULTS_SET, 0, 0, 0,
                                 reinterpret_cast<U8*>(&mfc), 64, 0, 0, sizeof(mfc));
        text += " " + s(ctrl->execute(&tooShort));
        return text;
    });
    EXPECT_EQ(out, "0 3 3");
    EXPECT_EQ(host.state()["controllers"][0]["sasAddress"], "0x500062B2001A4C80");
}

TEST(AdapterSasConfig, ExpanderPhyCountComesFromReportGeneral) {
    struct Case {
        const char* name;
        U64 address;
        const char* expected;
    };
    const Case cases[] = {
        {"expander", 0x500605B0000272BFULL, "0 28"},
        // An enclosure without PHYs answers the function as unknown.
        {"not an expander", 0x500605B0000272FFULL, "0 0"},
        {"nothing there", 0x5000000000000001ULL, "12 0"},
    };
    Json enclosures = {
        {{"deviceId", 60}, {"sasAddress", "0x500605B0000272BF"}, {"phyCount", 28}},
        {{"deviceId", 61}, {"sasAddress", "0x500605B0000272FF"}},
    };
    for (const Case& c : cases) {
        SimHost host(oneController({{"enclosures", enclosures}}));
        const std::string out = host.run([&] {
            auto adapter = firstAdapter();
            if (!adapter)
                return std::string("no adapter");
            U8 phys = 77;
            const int status = adapter->GetExpanderNumPhy(c.address, &phys);
            return s(status) + " " + s(phys);
        });
        EXPECT_EQ(out, c.expected) << c.name;
    }
}

TEST(AdapterSasConfig, ScenarioMembersThatNameNothingAreRefused) {
    struct Case {
        const char* name;
        Json patch;
        U32 opcode;
    };
    const Case cases[] = {
        {"PHY on a missing connector",
         {{"phys", {{{"connector", 1}}}}},
         KX_DCMD_SAS_CONFIG_GET_PHY_CONNECTIONS},
        {"PHY with a missing drive",
         {{"phys", {{{"drive", 99}}}}},
         KX_DCMD_SAS_CONFIG_GET_PHY_CONNECTIONS},
        {"lane on a missing connector",
         {{"lanes", {{{"connector", 0}}}}},
         KX_DCMD_PCIE_CONFIG_GET_LANE_CONNECTIONS},
    };
    for (const Case& c : cases) {
        SimHost host(oneController(c.patch));
        const std::string out = host.run([&] {
            Controller* ctrl = firstController();
            if (!ctrl)
                return std::string("no controller");
            std::vector<U8> record(392, 0);
            DcmdOxuDpParams get(c.opcode, 0, 0, 0, record.data(), 0, 0, 0,
                                static_cast<U32>(record.size()));
            return s(ctrl->execute(&get));
        });
        EXPECT_EQ(out, s(0x8017)) << c.name;
    }
}

TEST(AdapterSasConfig, ScenarioMembersOutsideTheirRangeDoNotLoad) {
    const Json patches[] = {
        {{"connectors", Json::array({{{"name", "A connector name too long"}}})}},
        {{"connectors", Json::array({{{"location", "inside"}}})}},
        {{"connectors", Json::array({{{"mux", 4}}})}},
        {{"connectors", Json::array({1, 2, 3, 4, 5, 6, 7, 8, 9})}},
        {{"phys", Json::array({{{"linkSpeed", "7G"}}})}},
        {{"phys", Json::array({{{"port", 64}}})}},
        {{"phys", Json::array({{{"protocols", {"sasTarget"}}}})}},
        {{"phys", Json::array({{{"speed", "6G"}}})}},
        {{"lanes", Json::array({{{"clockMode", 4}}})}},
        {{"lanes", Json::array({{{"supportedSpeeds", {"32GT"}}}})}},
        {{"muxes", Json::array({"internal", "sideways"})}},
        {{"muxes", "internal"}},
    };
    for (const Json& patch : patches) {
        SimHost host(oneController(patch));
        const std::string out =
            host.run([] { return std::string(firstController() ? "loaded" : "refused"); });
        EXPECT_EQ(out, "refused") << patch.dump();
    }
}
