// A drive's connector text, the connector and position of its enclosure and
// the trimming of inquiry texts.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidFw/Oxu/PdDataOxu.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"
#include "libmods/RaidLib/RaidElem/PhysicalDevice.h"
#include "tests/unit/elements/ElementsHarness.h"

namespace {

using elemtest::Json;

struct JoinCase {
    const char* path0;
    const char* path1;
    const char* want;
};

TEST(DriveConnectors, PathTextsJoin) {
    const JoinCase cases[] = {
        // Both texts carry a start and an end number: the lower start first.
        {"C10 x4", "C2 x4", "C2 x4 & C10 x4"},
        {"C2 x4", "C10 x4", "C2 x4 & C10 x4"},
        // Expander enclosures add no width: one number each, byte order.
        {"C10 ", "C2 ", "C10  & C2 "},
        {"C2 ", "C10 ", "C10  & C2 "},
        {"C1 x4", "", "C1 x4"},
        {"", "C3 x2", "C3 x2"},
        {"", "", "untouched"},
        // Equal numbers on both ends are not a range.
        {"C4 x4", "C0 x8", "C0 x8 & C4 x4"},
    };
    PdDataOxu data(nullptr, new PdIdOxu(255, 255, 8, 0xFFFF));
    for (const JoinCase& c : cases) {
        char a[50], b[50], out[104] = "untouched";
        std::snprintf(a, sizeof(a), "%s", c.path0);
        std::snprintf(b, sizeof(b), "%s", c.path1);
        EXPECT_EQ(data.sortConName(a, b, out), 0);
        EXPECT_STREQ(out, c.want) << c.path0 << " | " << c.path1;
    }
}

struct SplitCase {
    const char* text;
    int result, start, end;
};

TEST(DriveConnectors, PathTextSplits) {
    const SplitCase cases[] = {
        {"C10 x4", 0, 10, 4}, {"C0 - 3", 0, 0, 3}, {"C4 x4", 1, -1, -1},
        {"C10 ", 1, -1, -1},  {"", 1, -1, -1},     {"C1 x4 y", 1, -1, -1},
        {"C1 x4 2", 1, -1, -1},
    };
    PdDataOxu data(nullptr, new PdIdOxu(255, 255, 8, 0xFFFF));
    for (const SplitCase& c : cases) {
        int start = 7, end = 7;
        EXPECT_EQ(data.splitConnectorName(c.text, &start, &end), c.result) << c.text;
        EXPECT_EQ(start, c.start) << c.text;
        EXPECT_EQ(end, c.end) << c.text;
    }
}

TEST(DriveConnectors, Trim) {
    const char* cases[][2] = {
        {"Orvex   ", "Orvex"}, {"  Orvex", "Orvex"}, {" a b ", "a b"}, {"", ""}, {"   ", ""},
        {"x", "x"},
    };
    for (auto& c : cases) {
        char text[16];
        std::snprintf(text, sizeof(text), "%s", c[0]);
        EXPECT_STREQ(PdDataOxu::trim(text), c[1]) << "'" << c[0] << "'";
    }
    EXPECT_EQ(PdDataOxu::trim(nullptr), nullptr);
}

// The enclosure answers for itself; a drive in it asks the enclosure; a
// drive outside any enclosure has neither a connector nor a location.
TEST(DriveConnectors, EnclosureConnectorAndPosition) {
    elemtest::SimHost host(Json{});
    const std::string out = host.run([] {
        Controller* ctrl = elemtest::firstController();
        RaidManager* rm = ctrl ? RaidManager::getInstance(ctrl) : nullptr;
        if (!rm || rm->initialize() != 0)
            return std::string("no snapshot");
        std::string text;
        for (U16 id : {252, 8, 11}) {
            PhysicalDevice* pd = rm->getPd(id);
            if (!pd) {
                text += std::to_string(id) + " none\n";
                continue;
            }
            U8 index = 0xEE, location = 0xEE, position = 0xEE, backplane = 0xEE;
            const int s1 = pd->getEnclosureConnectorIndex(&index, false);
            const int s2 = pd->getEnclosureConnectorLocation(&location);
            const int s3 = pd->getEnclosurePosition(&position, false);
            const int s4 = pd->getEnclosureConnectorIndex(&backplane, true);
            U8 c0 = 0, c1 = 0;
            pd->getPDConnectorIndexes(&c0, &c1);
            U16 partner = 0xEEEE;
            const int s5 = pd->getEnclPartnerDevId(&partner);
            text += "partner " + std::to_string(s5) + "/" + std::to_string(partner) + " ";
            text += std::to_string(id) + " in " + std::to_string(pd->isPdInEnclosure()) +
                    " index " + std::to_string(s1) + "/" + std::to_string(index) + " location " +
                    std::to_string(s2) + "/" + std::to_string(location) + " position " +
                    std::to_string(s3) + "/" + std::to_string(position) + " backplane " +
                    std::to_string(s4) + "/" + std::to_string(backplane) + " paths " +
                    std::to_string(c0) + "," + std::to_string(c1) + "\n";
        }
        return text;
    });
    EXPECT_EQ(out,
              "partner 0/65535 252 in 1 index 0/0 location 0/2 position 0/1 backplane 0/0 paths 0,255\n"
              "partner 0/65535 8 in 1 index 0/0 location 0/2 position 0/1 backplane 0/0 paths 0,255\n"
              "partner 0/65535 11 in 0 index -1/238 location -1/238 position -1/238 backplane -1/238 paths "
              "0,255\n");
}


std::string enclosureCheck(const Json& scenario, const Json& faults = Json()) {
    elemtest::SimHost host(scenario);
    if (!faults.is_null())
        host.setFaults(faults);
    return host.run([] {
        Controller* ctrl = elemtest::firstController();
        if (!ctrl)
            return std::string("no controller");
        PdDataOxu data(ctrl, new PdIdOxu(255, 255, 252, 252));
        bool zelmor = true;
        U8 serial[29] = {}, part[3] = {}, fru[8] = {}, esm[6] = {}, zoning[4] = {1, 1, 1, 1};
        // The check reads only a record the object already holds.
        const int before = data.checkifZELMOREnclosure(&zelmor, serial, part, fru, esm, zoning);
        U8 id = 0;
        data.getEnclIndex(&id);
        const int status = data.checkifZELMOREnclosure(&zelmor, serial, part, fru, esm, zoning);
        return std::to_string(before) + " " + std::to_string(status) + " " +
               std::to_string(zelmor) + " '" + reinterpret_cast<char*>(serial) + "' " +
               std::to_string(zoning[0]);
    });
}

// An enclosure whose first inquiry fails: its status comes back and nothing
// is written.
TEST(EnclosureIdentity, FailedInquiryIsReturned) {
    const Json failedScsi = Json::array({{{"cmdType", 6}, {"cmd", 0}, {"status", 12}}});
    EXPECT_EQ(enclosureCheck(Json{}, failedScsi), "-1 12 0 '' 1");
}

TEST(EnclosureIdentity, NullArgumentsAndBridgeStatus) {
    elemtest::SimHost host(Json{});
    const std::string out = host.run([] {
        Controller* ctrl = elemtest::firstController();
        if (!ctrl)
            return std::string("no controller");
        PdDataOxu data(ctrl, new PdIdOxu(255, 255, 8, 0xFFFF));
        U8 buf[158] = {};
        bool flag = true;
        const int nulls = data.checkifZELMOREnclosure(nullptr, buf, buf, buf, buf, buf) +
                          data.checkifZELMORdrive(nullptr, buf) * 10;
        // A drive whose record is not held yet is not judged.
        const int unloaded = data.checkifZELMORdrive(&flag, buf);
        // The drive has no bridge version page: the whole status comes back.
        const int bridge = data.getSasSataBridgeVersion(buf, 8);
        return std::to_string(nulls) + " " + std::to_string(unloaded) + " " +
               std::to_string(flag) + " " + std::to_string(bridge);
    });
    EXPECT_EQ(out, "-11 -1 0 45");
}


// Path texts from the controller's PHY, lane and connector tables.
std::string connectorTexts(const Json& scenario) {
    elemtest::SimHost host(scenario);
    return host.run([] {
        Controller* ctrl = elemtest::firstController();
        RaidManager* rm = ctrl ? RaidManager::getInstance(ctrl) : nullptr;
        if (!rm || rm->initialize() != 0)
            return std::string("no snapshot");
        std::string text;
        for (U16 id : {0, 1, 2, 3}) {
            PhysicalDevice* pd = rm->getPd(id);
            char name[104] = "untouched";
            const int status = pd ? pd->getPDConnectorName(name) : -9;
            text += std::to_string(id) + " " + std::to_string(status) + " '" + name + "'\n";
        }
        return text;
    });
}

TEST(DriveConnectors, ConnectorTextsFromTheControllerTables) {
    Json scenario = elemtest::fixture("drives/connectors_24_phys.json");
    EXPECT_EQ(connectorTexts(scenario),
              "0 0 'C2 x4 & C10 x4'\n"
              "1 0 'C10  & C2 '\n"
              "2 0 'C1 & C3 x2'\n"
              "3 0 'C1 x4'\n");
    // A controller of at most 8 PHYs names no port: the text stays as it was.
    Json& caps = scenario["controllers"][0]["capabilities"];
    caps["adapterOperations"] = "0x15705FBF";
    caps["adapterOperations3"] = "0";
    Json& phys = scenario["controllers"][0]["phys"];
    phys.erase(phys.begin() + 8, phys.end());
    EXPECT_EQ(connectorTexts(scenario),
              "0 0 'untouched'\n1 0 'untouched'\n2 0 'untouched'\n3 0 'untouched'\n");
}

// The controller's PHY table as it answers it, in hex: the count, the
// reserved word and the 24 entries.
std::string phyTableHex(const Json& scenario, const char* count) {
    elemtest::SimHost host(scenario);
    const std::string entries = host.run([] {
        Controller* ctrl = elemtest::firstController();
        RaidManager* rm = ctrl ? RaidManager::getInstance(ctrl) : nullptr;
        Adapter* adapter = nullptr;
        if (!rm || rm->getAdapter(&adapter) != 0 || !adapter)
            return std::string("no adapter");
        std::string hex;
        for (U8 phy = 0; phy < 24; ++phy) {
            U8 entry[16] = {};
            // Judged by what it leaves: a failed read keeps the value set before.
            (void)adapter->getPhyConnection(entry, phy);
            for (U8 b : entry) {
                char two[3];
                std::snprintf(two, sizeof(two), "%02X", b);
                hex += two;
            }
        }
        return hex;
    });
    return std::string(count) + "00000000" + entries;
}

TEST(DriveConnectors, APhyCountPastTheTableIsHeldToItsEntries) {
    // A controller whose PHY table claims 4294967295 PHYs: the connector
    // texts come from the 24 entries it holds, and the walk ends there.
    Json scenario = elemtest::fixture("drives/connectors_24_phys.json");
    const std::string table = phyTableHex(scenario, "FFFFFFFF");
    ASSERT_EQ(table.size(), 2u * 392);
    scenario["controllers"][0]["records"]["KX_SAS_PHY_CONNECTIONS"] = table;
    elemtest::SimHost host(scenario);
    EXPECT_EQ(host.run([] {
        Controller* ctrl = elemtest::firstController();
        RaidManager* rm = ctrl ? RaidManager::getInstance(ctrl) : nullptr;
        Adapter* adapter = nullptr;
        U32 count = 0;
        if (!rm || rm->getAdapter(&adapter) != 0 || !adapter || adapter->getPhyCount(&count) != 0)
            return std::string("no count");
        return std::to_string(count);
    }),
              "4294967295");
    EXPECT_EQ(connectorTexts(scenario),
              "0 0 'C2 x4 & C10 x4'\n"
              "1 0 'C10  & C2 '\n"
              "2 0 'C1 & C3 x2'\n"
              "3 0 'C1 x4'\n");
}

}  // namespace
