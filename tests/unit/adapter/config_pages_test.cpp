// MPI configuration pages against the simulator: SAS PHY page 1 in both
// addressing forms, the extended manufacturing and security pages, page
// headers and any page after its header with its length in words, and
// manufacturing page 8 read in one or two passes and written to the current
// or the non-volatile copy.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "libmods/DataPro/KxDcmd.h"
#include "libmods/DataPro/KxMpiPages.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxSasConfig.h"
#include "tests/unit/adapter/PeriphSupport.h"

using namespace periphtest;

namespace {

constexpr const char* kPlatformSec = "0x40000000";  // adapterOperations5.supportPlatformSec


// PHY n counts n invalid dwords, 100 + n disparity errors.
Json sixteenPhys() {
    Json counters = Json::array();
    for (int n = 0; n < 16; ++n)
        counters.push_back({{"invalidDword", n}, {"disparityErrors", 100 + n}});
    return adaptertest::oneController({{"records", phyTable(16)}, {"mpiPages", {{"sasPhy1", counters}}}});
}

std::string device(int n) {
    const U8 id = static_cast<U8>(n);
    return adaptertest::hexOf(&id, 1) + std::string(38, '0');
}

Json mfg8(int devices, int firstDevice = 0xA0) {
    Json list = Json::array();
    for (int i = 0; i < devices; ++i)
        list.push_back(device(firstDevice + i));
    return {{"version", 2}, {"controllerInfo", {"0x11223344", 0, 0}}, {"devices", list}};
}

Json pagesController(const Json& m8) {
    return adaptertest::oneController(
        {{"capabilities", {{"adapterOperations5", kPlatformSec}}},
         {"records", phyTable(8)},
         {"mpiPages",
          {{"sasPhy1", {Json::object(), Json::object(), {{"lossDwordSync", 5}}}},
           {"manufacturing8", m8},
           {"extManufacturing", {{"49", "0102030405060708"}}}}},
         {"platformSecurity",
          {{"slotGroups", 3},
           {"slots", 4},
           {"algorithms", {{{"asym", 16}, {"hash", 2}}, Json::object(), {{"asym", 128}, {"hash", 4}}}},
           {"certificates", {{{"slotGroup", 2}, {"slot", 3}, {"chain", "30820102aabb"}}}}}}});
}

std::string hexText(const U8* bytes, size_t n) {
    return adaptertest::hexOf(bytes, n);
}

}  // namespace

TEST(AdapterConfigPages, SasPhyPageOneAddressesEachPhyInBothForms) {
    struct Case {
        U32 phy;
        bool mpi2;
    };
    SimHost host(sixteenPhys());
    const std::string out = host.run([] {
        auto data = dataObject();
        if (!data)
            return std::string("no controller");
        std::string text;
        for (const Case c : {Case{9, false}, Case{9, true}, Case{3, false}, Case{15, false}}) {
            MPI2_CONFIG_PAGE_SAS_PHY_1 page;
            std::memset(&page, 0, sizeof(page));
            const int status = c.mpi2 ? data->getConfigPageInfoMPI2(c.phy, &page)
                                      : data->getConfigPageInfo(c.phy, &page);
            text += std::to_string(status) + ":" + std::to_string(page.InvalidDwordCount) + "/" +
                    std::to_string(page.RunningDisparityErrorCount) + "/" +
                    std::to_string(page.Header.ExtPageLength) + " ";
        }
        return text;
    });
    // The second chip's PHYs are answered from the first chip's numbering
    // in the older form and by their own number in the MPI 2 form.
    EXPECT_EQ(out, "0:9/109/7 0:9/109/7 0:3/103/7 0:15/115/7 ");
    EXPECT_EQ(sent(host, KX_DCMD_SAS_CONFIG_PAGE_PASSTHROUGH),
              std::vector<std::string>(4, "000000000000000000000000 both 59 0"));
}

TEST(AdapterConfigPages, SasPhyPageOfAPhyTheControllerLacksIsNotAsked) {
    struct Case {
        U32 phys;
        U32 phy;
        Json faults;
        int expected;
    };
    const Case cases[] = {
        {16, 16, Json::array(), -1},
        {0, 0, Json::array(), -1},
        {16, 2, failOn(KX_DCMD_SAS_CONFIG_GET_PHY_CONNECTIONS, 0), 4},
    };
    for (const Case& c : cases) {
        SimHost host(withFaults(adaptertest::oneController({{"records", phyTable(c.phys)}}), c.faults));
        const std::string out = host.run([&c] {
            auto data = dataObject();
            MPI2_CONFIG_PAGE_SAS_PHY_1 page;
            return data ? std::to_string(data->getConfigPageInfo(c.phy, &page)) + " " +
                              std::to_string(data->getConfigPageInfoMPI2(c.phy, &page))
                        : std::string("no controller");
        });
        EXPECT_EQ(out, std::to_string(c.expected) + " " + std::to_string(c.expected));
        EXPECT_TRUE(sent(host, KX_DCMD_SAS_CONFIG_PAGE_PASSTHROUGH).empty());
    }
}

TEST(AdapterConfigPages, ExtendedManufacturingAndSecurityPages) {
    SimHost host(pagesController(mfg8(1)));
    const std::string out = host.run([] {
        auto data = dataObject();
        if (!data)
            return std::string("no controller");
        std::string text;
        U8 page49[16] = {};
        text += std::to_string(data->getMfgExtPage(page49, 49, sizeof(page49)));
        text += " " + hexText(page49, sizeof(page49)) + "\n";
        U8 page50[176] = {};
        text += std::to_string(data->getMfgExtPage(page50, 50, sizeof(page50)));
        text += " groups " + std::to_string(page50[8]) + " slots " + std::to_string(page50[9]) +
                " algos " + hexText(page50 + 16, 8) + "\n";
        U8 security[4264] = {};
        text += std::to_string(data->getSecurityPage0(2, 3, sizeof(security), security));
        text += " " + hexText(security + 8, 16) + " " + hexText(security + 168, 8) + "\n";
        U8 empty[4264] = {};
        text += std::to_string(data->getSecurityPage0(1, 0, sizeof(empty), empty)) + "\n";
        U8 unknown[16] = {};
        text += std::to_string(data->getMfgExtPage(unknown, 60, sizeof(unknown))) + "\n";
        return text;
    });
    EXPECT_EQ(out,
              "0 0000310f04001a000102030405060708\n"
              "0 groups 3 slots 4 algos 1000000002000000\n"
              "0 02030600040000008000000004000000 30820102aabb0000\n"
              "170\n"
              "3\n");
    // The extended pages go through the controller's page read, 31 bytes of
    // head before the page.
    EXPECT_EQ(sent(host, KX_DCMD_CTRL_CONFIG_PAGE_GET),
              (std::vector<std::string>{"000000000000000000000000 both 47 0",
                                        "000000000000000000000000 both 207 0",
                                        "000000000000000000000000 both 4295 0",
                                        "000000000000000000000000 both 4295 170",
                                        "000000000000000000000000 both 47 3"}));
}

TEST(AdapterConfigPages, AnyPageIsReadWholeAfterItsHeader) {
    SimHost host(pagesController(mfg8(3)));
    const std::string out = host.run([] {
        auto data = dataObject();
        if (!data)
            return std::string("no controller");
        std::string text;
        MPI2_CONFIG_PAGE_HEADER hdr;
        std::memset(&hdr, 0, sizeof(hdr));
        text += std::to_string(data->getConfigPageHeader(9, 0, 8, 0, &hdr));
        text += " " + hexText(reinterpret_cast<U8*>(&hdr), sizeof(hdr)) + "\n";
        struct Ask {
            U32 type, ext, number, address;
        };
        for (const Ask a : {Ask{9, 0, 8, 0}, Ask{15, 19, 1, 2}}) {
            U8* page = nullptr;
            int size = 0;
            const int status =
                data->getConfigPageGeneric(a.type, a.ext, a.number, a.address, false, &page, &size);
            text += std::to_string(status) + " " + std::to_string(size) + " " +
                    (page ? hexText(page, 8) : std::string("-")) + "\n";
            delete[] page;
        }
        U8* page = nullptr;
        int size = 0;
        text += std::to_string(data->getConfigPageGeneric(9, 0, 7, 0, false, &page, &size));
        text += " " + std::to_string(size) + "\n";
        return text;
    });
    // Page 8 with three devices is 88 bytes, 22 words; the PHY page gives its
    // 7 words in the extended header.
    EXPECT_EQ(out,
              "0 02160809\n"
              "0 88 0216080944332211\n"
              "0 28 0000010f07001300\n"
              "-1 0\n");
    EXPECT_EQ(sent(host, KX_DCMD_SAS_CONFIG_PAGE_PASSTHROUGH),
              (std::vector<std::string>{
                  "000000000000000000000000 both 35 0", "000000000000000000000000 both 35 0",
                  "000000000000000000000000 both 119 0", "000000000000000000000000 both 35 0",
                  "000000000000000000000000 both 59 0", "000000000000000000000000 both 35 3"}));
}

TEST(AdapterConfigPages, ManufacturingPageEightIsReadInOneOrTwoPasses) {
    struct Case {
        int devices;
        int size;
        std::vector<int> lengths;
    };
    const Case cases[] = {{0, 48, {79}}, {1, 48, {79}}, {3, 88, {79, 119}}, {49, 1008, {79, 1039}}};
    for (const Case& c : cases) {
        SimHost host(pagesController(mfg8(c.devices)));
        const std::string out = host.run([] {
            auto data = dataObject();
            U8* page = nullptr;
            int size = 0;
            const int status = data ? data->readManufacturingPage(9, 0, 8, 0, true, &page, &size) : -2;
            const std::string text = std::to_string(status) + " " + std::to_string(size) + " " +
                                     (page ? std::to_string(page[24]) + " " + std::to_string(page[1])
                                           : std::string("-"));
            delete[] page;
            return text;
        });
        EXPECT_EQ(out, "0 " + std::to_string(c.size) + " " + std::to_string(c.devices) + " " +
                           std::to_string(c.size / 4));
        std::vector<std::string> expected;
        for (int l : c.lengths)
            expected.push_back("000000000000000000000000 both " + std::to_string(l) + " 0");
        EXPECT_EQ(sent(host, KX_DCMD_SAS_CONFIG_PAGE_PASSTHROUGH), expected) << c.devices;
    }
}

TEST(AdapterConfigPages, ManufacturingPageEightWritesKeepTheCopyTheyName) {
    // The current copy changes at once; the non-volatile one only when
    // written persistently, and a later read of either tells which it holds.
    struct Case {
        bool persistent;
        int currentFirst, nvramFirst;
    };
    for (const Case c : {Case{false, 0xB0, 0xA0}, Case{true, 0xA0, 0xB0}}) {
        SimHost host(pagesController(mfg8(2)));
        const std::string out = host.run([&c] {
            auto data = dataObject();
            if (!data)
                return std::string("no controller");
            U8* page = nullptr;
            int size = 0;
            std::string text = std::to_string(data->readManufacturingPage(9, 0, 8, 0, false, &page, &size));
            page[28] = 0xB0;
            text += " " + std::to_string(data->writeManufacturingPage(9, 0, 8, 0, c.persistent, &page, &size));
            delete[] page;
            for (bool persistent : {false, true}) {
                page = nullptr;
                data->readManufacturingPage(9, 0, 8, 0, persistent, &page, &size);
                text += " " + std::to_string(page ? page[28] : -1);
                delete[] page;
            }
            return text;
        });
        EXPECT_EQ(out, "0 0 " + std::to_string(c.currentFirst) + " " + std::to_string(c.nvramFirst));
        const Json m8 = liveController(host.state())["mpiPages"]["manufacturing8"];
        EXPECT_EQ(m8["devices"][0].get<std::string>().substr(0, 2), c.persistent ? "b0" : "a0");
        EXPECT_EQ(m8["current"]["devices"][0].get<std::string>().substr(0, 2), c.persistent ? "a0" : "b0");
        // 68 bytes of page and 31 of head.
        EXPECT_EQ(sent(host, KX_DCMD_SAS_CONFIG_PAGE_PASSTHROUGH)[2], "000000000000000000000000 both 99 0");
    }
}

TEST(AdapterConfigPages, ManufacturingPageWritesThePageCannotHoldAreRefused) {
    struct Case {
        const char* name;
        U32 type, number;
        int size;
        int devices;  // claimed in the page
        int expected;
        size_t writes;
    };
    const Case cases[] = {
        {"not a whole number of words", 9, 8, 70, 2, -1, 0},
        {"longer than a byte of words", 9, 8, 1028, 50, -1, 0},
        {"another page", 9, 7, 68, 2, -1, 0},
        {"device count the length does not hold", 9, 8, 68, 3, 3, 1},
    };
    for (const Case& c : cases) {
        SimHost host(pagesController(mfg8(2)));
        const std::string out = host.run([&c] {
            auto data = dataObject();
            if (!data)
                return std::string("no controller");
            std::vector<U8> bytes(static_cast<size_t>(c.size), 0);
            bytes[0] = 2;
            bytes[1] = static_cast<U8>(c.size / 4);
            bytes[2] = 8;
            bytes[3] = 9;
            bytes[24] = static_cast<U8>(c.devices);
            U8* page = bytes.data();
            int size = c.size;
            return std::to_string(data->writeManufacturingPage(c.type, 0, c.number, 0, true, &page, &size));
        });
        EXPECT_EQ(out, std::to_string(c.expected)) << c.name;
        EXPECT_EQ(sent(host, KX_DCMD_SAS_CONFIG_PAGE_PASSTHROUGH).size(), c.writes) << c.name;
        EXPECT_EQ(liveController(host.state())["mpiPages"]["manufacturing8"], mfg8(2)) << c.name;
    }
}
