// The controller summary and the Basics, Version, Bus and Pending Images
// sections of the controller report, built by the controller data object
// against the simulator: the built-in host's two boards as golden files,
// then the rows that depend on the records and the failures of each read.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "libmods/DataPro/KxDcmd.h"
#include "libmods/PelUtil/RunFlags.h"
#include "libmods/PelUtil/json/elements.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidFw/Oxu/ADataOxu/AdapterDataOxuReport.h"
#include "tests/support/Golden.h"
#include "tests/unit/adapter/AdapterHarness.h"
#include "tests/unit/adapter/ReportDump.h"
#include "tests/unit/adapter/SectionBuild.h"

using namespace adaptertest;

namespace {

// A library status whose low byte is 0: still a failure.
constexpr int kLibraryFailure = 0x8100;
constexpr int kPciInfoCmd = 11;        // QJ_GET_PCI_INFO, command type 1
constexpr int kDriverVersionCmd = 19;  // QJ_GET_DRIVER_VER, command type 1

// Rows fill this by position: {true} sets only the flag and keeps UTC, while a row that needs
// another time zone has to give the flag as well. The order of the two members therefore matters.
struct Options {
    bool oemZr = false;
    const char* tz = "UTC";
};

// Runs one builder in a child over the host, in the time zone and under the
// flag `opt` gives and without choosing object words: what `view` makes of the
// status and the object.
std::string build(const SimHost& host, Builder builder, const View& view, Options opt = {}) {
    // Everything is captured by value for the child. The time zone and the flag are set in there,
    // before the adapter is made and the builder runs, so one case does not change the next.
    return host.run([=] {
        ::setenv("TZ", opt.tz, 1);
        ::tzset();
        isOEMzr = opt.oemZr;
        auto adapter = firstAdapter();
        return viewBuilt(adapter.get(), builder, view);
    });
}

// `call` counts the requests of this command from 1. The default status, 0x8100, is 33024 in
// decimal, the form the expected strings hold; code that kept only its low byte would see 0, a
// success.
Json failLibrary(int cmd, int call, int status = kLibraryFailure) {
    return {{"cmdType", 1}, {"cmd", cmd}, {"call", call}, {"status", status}};
}

// Every section of the report this data object builds, as the report asks
// for them, clocks masked.
std::string allSections() {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    // The order here is the order of the sections in the golden files, so moving a row changes
    // both of them.
    static const std::vector<Section> sections = {
        {"Summary", &Adapter::getBasicCtrlInfo},
        {"Basics", &Adapter::getShowBasic},
        {"Version", &Adapter::getShowVersion},
        {"Dual images", &Adapter::getShowDualImages},
        {"Bus", &Adapter::getShowBus},
        {"Pending Images in Flash", &Adapter::getShowPendingImages},
    };
    return firstAdapterSections(sections, dumpWithoutClocks);
}

// Does every line of `lines` occur in `text`, in order each?
::testing::AssertionResult holds(const std::string& text, const std::vector<std::string>& lines) {
    // Each entry is searched for from the start of the text, so the order of the entries is not
    // tested. An entry that contains line breaks does test that its rows follow each other
    // directly.
    for (const std::string& line : lines) {
        if (text.find(line) == std::string::npos)
            return ::testing::AssertionFailure() << "missing: " << line << "\nin:\n" << text;
    }
    return ::testing::AssertionSuccess();
}

}  // namespace

TEST(AdapterReportSections, BuiltInFirstBoard) {
    // A null scenario makes the simulator use its built-in host, which the next test fetches as a
    // value in order to edit it.
    SimHost host(Json(nullptr));
    EXPECT_FIXTURE_GOLDEN("adapter/report_sections_builtin_ctrl0.txt", host.run(allSections));
}

TEST(AdapterReportSections, BuiltInSecondBoard) {
    // The built-in host without its first board: the second is then the first.
    Json scenario = builtInHost();
    // Stops the test before the indexing below, which needs an object.
    ASSERT_TRUE(scenario.is_object());
    scenario["controllers"].erase(0);
    SimHost host(scenario);
    EXPECT_FIXTURE_GOLDEN("adapter/report_sections_builtin_ctrl3.txt", host.run(allSections));
}

TEST(AdapterReportSections, SummaryRowsFollowTheRecords) {
    // The two APP entries lie on either side of BIOS and have different versions. That separates
    // value from place: the row must show "second" and still stand before the BIOS row.
    const Json threeComponents = Json::array({{{"name", "APP"}, {"version", "first"}},
                                              {{"name", "BIOS"}, {"version", "7.29"}},
                                              {{"name", "APP"}, {"version", "second"}}});
    struct Case {
        const char* name;
        Json patch;
        Options opt;
        std::vector<std::string> lines;  // present in the dump, each in one piece
        std::vector<std::string> absent;
    };
    // Several rows exist in pairs with and without a capability bit. In adapterOperations4, 0x0800
    // takes the version rows out and 0x0400 lets the slot be read from the host information; in
    // adapterOperations3, 0x1 brings the personality row. Host information with no capability bit
    // must not produce a slot.
    const Case cases[] = {
        {"SAS address with a leading blank",
         {{"sasAddress", "0xABC"}},
         {},
         {"SAS Address = \" abc\""},
         {}},
        {"no SAS address", {{"sasAddress", 0}}, {}, {"SAS Address = \"N/A\""}, {}},
        {"PCI address",
         {{"pci", {{"domain", 0}, {"bus", "0x3B"}, {"device", 0}, {"function", 0}}}},
         {},
         {"PCI Address = \"00:3b:00:00\""},
         {}},
        {"manufacturing date and a 16-character serial number",
         {{"manufacturing", {{"date", "2021-03-07"}, {"serialNumber", "BRD0123456789ABC"}}}},
         {},
         {"Mfg. Date = \"03/07/21\"", "Serial Number = \"BRD0123456789ABC\""},
         {}},
        {"OEM code 3 shows the controller's serial number",
         {{"manufacturing", {{"serialNumber", "BRD0001"}}}},
         {true},
         {"Serial Number = \"SKA4012345\""},
         {}},
        {"controller clock",
         {{"controllerTime", "2024-01-05 09:04:03"}},
         {},
         {"Controller Time = \"01/05/2024 09:04:03\""},
         {}},
        {"running image: the last APP entry in the first APP place",
         {{"firmware", {{"components", threeComponents}}}},
         {},
         {"FW Package Build = \"52.29.0-5124\"\n  FW Version = \"second\"\n  BIOS Version = "
          "\"7.29\"\n  Driver Name = \"kx_raid\"\n  Driver Version = \"7.728.02.00\""},
         {}},
        {"controllers with component lists leave the versions to them",
         {{"capabilities", {{"adapterOperations4", "0x0800"}}}},
         {},
         {},
         {"FW Package Build", "FW Version", "BIOS Version"}},
        {"slot of a controller told by its host",
         {{"capabilities", {{"adapterOperations4", "0x0400"}}}, {"hostInfo", {{"pciSlot", 5}}}},
         {},
         {"Serial Number = \"\"\n  PCI Slot Number = 5\n  SAS Address"},
         {}},
        {"no slot without host information",
         {{"hostInfo", {{"pciSlot", 5}}}},
         {},
         {},
         {"PCI Slot Number"}},
        {"personality",
         {{"capabilities", {{"adapterOperations3", "0x1"}}},
          {"personality", {{"current", {"RAID", "JBOD"}}}}},
         {},
         {"Current Personality = \"RAID-Mode JBOD-Mode \"\n  Vendor Id"},
         {}},
        {"personality of OEM code 2",
         {{"oem", 2},
          {"capabilities", {{"adapterOperations3", "0x1"}}},
          {"personality", {{"current", {"RAID", "JBOD"}}}}},
         {},
         {"Current Personality = \"RAID-Mode eHBA-Mode\""},
         {}},
        {"no personality in force",
         {{"capabilities", {{"adapterOperations3", "0x1"}}},
          {"personality", {{"current", Json::array()}}}},
         {},
         {"Current Personality = \"\""},
         {}},
        {"no personality change", Json::object(), {}, {}, {"Current Personality"}},
    };
    for (const Case& c : cases) {
        SimHost host(oneController(c.patch));
        const std::string out = build(host, &Adapter::getBasicCtrlInfo, statusAndDump, c.opt);
        // The dump begins with the status on a line of its own, so a failed builder is reported
        // here together with its text, before the searches for single rows.
        EXPECT_EQ(out.substr(0, 2), "0\n") << c.name << "\n" << out;
        EXPECT_TRUE(holds(out, c.lines)) << c.name;
        // With " =" added, the key is found only where it is printed as a member, and not where
        // the same words occur inside a value.
        for (const std::string& key : c.absent)
            EXPECT_EQ(out.find(key + " ="), std::string::npos) << c.name << ": " << key;
    }
}

TEST(AdapterReportSections, SummaryFailures) {
    const Json hostInfo = {{"capabilities", {{"adapterOperations4", "0x0400"}}},
                           {"hostInfo", {{"pciSlot", 5}}}};
    // The names are cut into groups in the order the builder adds them. A row joins the groups
    // that were built before the failure, so the expected text shows how far the builder came and
    // which rows were left out.
    const std::string identity = "Product Name,Serial Number";
    const std::string upToDate = identity + ",SAS Address,PCI Address,System Time,Mfg. Date";
    const std::string versions = ",FW Package Build,BIOS Version,FW Version";
    const std::string bus =
        ",Vendor Id,Device Id,SubVendor Id,SubDevice Id,Host Interface,Device Interface";
    const std::string location = ",Bus Number,Device Number,Function Number,Domain ID";
    const std::string drivers = ",Driver Name,Driver Version";
    struct Case {
        const char* name;
        Json patch;
        Json faults;
        std::string expected;  // status | member names
    };
    // Failures end in three ways. Controller information and both manufacturing records stop the
    // summary before any row, with status 4. Host information and the driver name stop it partway
    // and keep the rows built so far. The clock, the personality and the PCI location do not stop
    // it, and the status stays 0.
    const Case cases[] = {
        {"controller information", Json::object(), {failDcmd(KX_DCMD_CTRL_GET_INFO)}, "4|"},
        {"manufacturing record", Json::object(), {failDcmd(KX_DCMD_CTRL_MFC_MFG_GET)}, "4|"},
        {"manufacturing defaults", Json::object(), {failDcmd(KX_DCMD_CTRL_MFC_DEFAULTS_GET)}, "4|"},
        {"host information", hostInfo, {failDcmd(KX_DCMD_CTRL_HOST_INFO_GET)}, "4|" + identity},
        {"PCI location of the summary: NA and on",
         Json::object(),
         {failLibrary(kPciInfoCmd, 1)},
         "0|" + upToDate + ",Controller Time" + versions + drivers + bus + location},
        {"controller clock: left out",
         Json::object(),
         {failDcmd(KX_DCMD_CTRL_TIME_GET)},
         "0|" + upToDate + versions + drivers + bus + location},
        {"driver name",
         Json::object(),
         {failLibrary(kDriverVersionCmd, 1)},
         std::to_string(kLibraryFailure) + "|" + upToDate + ",Controller Time" + versions},
        // The version row asks for the record the name row read: answered
        // from that read, a second request is never sent.
        {"driver version: the name's answer",
         Json::object(),
         {failLibrary(kDriverVersionCmd, 2)},
         "0|" + upToDate + ",Controller Time" + versions + drivers + bus + location},
        {"personality: left out",
         {{"capabilities", {{"adapterOperations3", "0x1"}}}},
         {failDcmd(KX_DCMD_CTRL_PERSONALITY_GET)},
         "0|" + upToDate + ",Controller Time" + versions + drivers + bus + location},
        // Likewise the bus rows' PCI location is the summary's.
        {"PCI location of the bus rows: the summary's answer",
         Json::object(),
         {failLibrary(kPciInfoCmd, 2)},
         "0|" + upToDate + ",Controller Time" + versions + drivers + bus + location},
    };
    for (const Case& c : cases) {
        // Only names are compared here, because the values are covered by the other tests. The PCI
        // Address row is present even when its read fails, so this loop cannot tell NA from an
        // address.
        SimHost host(withFaults(oneController(c.patch), c.faults));
        EXPECT_EQ(build(host, &Adapter::getBasicCtrlInfo, memberNames), c.expected) << c.name;
    }
    // A failed PCI location reads NA, whatever its low byte.
    SimHost host(withFaults(oneController(), {failLibrary(kPciInfoCmd, 1)}));
    // Looks at the value itself, which the names above do not show. The status must stay 0
    // although the library reported 0x8100.
    EXPECT_EQ(build(host, &Adapter::getBasicCtrlInfo, pick({"PCI Address"})),
              "0|PCI Address=\"NA\"");
}

TEST(AdapterReportSections, BasicsRowsFollowTheRecords) {
    struct Case {
        const char* name;
        Json patch;
        Options opt;
        // The members to print, in this order. Each comes out as name=value behind the status, and
        // picking a few keeps a row free of the current system time, which changes with each run.
        std::vector<std::string> keys;
        const char* expected;
    };
    // Two rows share a time zone whose summer time runs from March to November. 12:00 on 15
    // January stays 12:00, while 12:00 on 1 July lies in summer time and is shown as 11:00. The
    // address 0xABC is printed here as "abc", where the summary has " abc".
    const Case cases[] = {
        {"SAS address without a blank",
         {{"sasAddress", "0xABC"}},
         {},
         {"SAS Address"},
         "0|SAS Address=\"abc\""},
        {"firmware clock at its epoch",
         {{"controllerTime", "2000-01-01 00:00:00"}},
         {},
         {"Current Controller Date/Time"},
         "0|Current Controller Date/Time=\"01/01/2000, 00:00:00\""},
        {"a winter moment is shown as it is",
         {{"controllerTime", "2024-01-15 12:00:00"}},
         {false, "EST5EDT,M3.2.0,M11.1.0"},
         {"Current Controller Date/Time"},
         "0|Current Controller Date/Time=\"01/15/2024, 12:00:00\""},
        {"a summer moment is shown one shift earlier",
         {{"controllerTime", "2024-07-01 12:00:00"}},
         {false, "EST5EDT,M3.2.0,M11.1.0"},
         {"Current Controller Date/Time"},
         "0|Current Controller Date/Time=\"07/01/2024, 11:00:00\""},
        {"manufacturing record",
         {{"manufacturing",
           {{"serialNumber", "BRD0001"},
            {"date", "2023-12-04"},
            {"reworkDate", "2024-02-06"},
            {"revision", "REV12345"}}}},
         {},
         {"Serial Number", "Mfg Date", "Rework Date", "Revision No"},
         "0|Serial Number=\"BRD0001\"|Mfg Date=\"12/04/23\"|Rework Date=\"02/06/24\"|Revision "
         "No=\"REV12345\""},
        {"OEM code 3",
         {{"manufacturing", {{"serialNumber", "BRD0001"}}}},
         {true},
         {"Serial Number"},
         "0|Serial Number=\"SKA4012345\""},
    };
    for (const Case& c : cases) {
        SimHost host(oneController(c.patch));
        EXPECT_EQ(build(host, &Adapter::getShowBasic, pick(c.keys), c.opt), c.expected) << c.name;
    }
}

TEST(AdapterReportSections, BasicsFailures) {
    const Json hostInfo = {{"capabilities", {{"adapterOperations4", "0x0400"}}},
                           {"hostInfo", {{"pciSlot", 5}}}};
    // The full list of members in the order they are built. The row for the manufacturing defaults
    // is the same list without SAS Address, so the two must be changed together.
    const std::string all =
        "Model,Serial Number,Current Controller Date/Time,Current System Date/time,SAS "
        "Address,PCI Address,Mfg Date,Rework Date,Revision No";
    struct Case {
        const char* name;
        Json patch;
        Json faults;
        std::string expected;
    };
    // Two reads are handled unlike in the summary. Failed manufacturing defaults only drop the SAS
    // address here, where the summary stops with 4. A failed PCI location makes the status 33024
    // here although all rows are built, where the summary shows NA and returns 0.
    const Case cases[] = {
        {"controller information", Json::object(), {failDcmd(KX_DCMD_CTRL_GET_INFO)}, "4|"},
        {"manufacturing record", Json::object(), {failDcmd(KX_DCMD_CTRL_MFC_MFG_GET)}, "4|"},
        {"host information",
         hostInfo,
         {failDcmd(KX_DCMD_CTRL_HOST_INFO_GET)},
         "4|Model,Serial Number"},
        {"manufacturing defaults: no SAS address, no failure",
         Json::object(),
         {failDcmd(KX_DCMD_CTRL_MFC_DEFAULTS_GET)},
         "0|Model,Serial Number,Current Controller Date/Time,Current System Date/time,PCI "
         "Address,Mfg Date,Rework Date,Revision No"},
        {"PCI location: every row, and its status whole",
         Json::object(),
         {failLibrary(kPciInfoCmd, 1)},
         std::to_string(kLibraryFailure) + "|" + all},
    };
    for (const Case& c : cases) {
        SimHost host(withFaults(oneController(c.patch), c.faults));
        EXPECT_EQ(build(host, &Adapter::getShowBasic, memberNames), c.expected) << c.name;
    }
}

TEST(AdapterReportSections, VersionMembers) {
    // The CPLD row needs the bits of the first two words together. 0x2400 is 0x2000 plus 0x0400,
    // so that word switches on both the PSoC version and the part number.
    const Json caps = {{"hwPresent", "0x4000"},               // upgradableCPLD
                       {"adapterOperations3", "0x00200000"},  // supportCPLDUpdate
                       {"adapterOperations6", "0x2400"}};     // PSoC version and part
    const Json board = {
        {"cpld", {{"userCode", "CPLD-0x0E"}}},
        {"psoc",
         {{"firmwareVersion", "0x1A"}, {"hardwareVersion", 3}, {"partNumber", "CY8C4245LQI-483"}}}};
    // `base` is a copy, so the shared board and capabilities stay unchanged for the next row.
    // Nested objects are merged key by key: adding adapterOperations4 to the capabilities keeps
    // the three words already there.
    auto patch = [](Json base, Json more) {
        base.merge_patch(more);
        return base;
    };
    // This ends with the closing brace, so comparing the whole dump also proves that no row
    // follows the driver version.
    const std::string drivers =
        "  Driver Name = \"kx_raid\"\n  Driver Version = \"7.728.02.00\"\n}\n";
    struct Case {
        const char* name;
        Json patch;
        std::string expected;
    };
    // A row that sets adapterOperations4 to 0x0800 gets no package, firmware or BIOS row, which
    // leaves the rows under test alone. The PSoC numbers are padded to four hex digits: 0x1A is
    // shown as 0x001A and 3 as 0x0003. The last row has the board data and hwPresent but no update
    // bit, so only the driver rows remain.
    const Case cases[] = {
        {"package and running components; an unknown one adds nothing",
         {{"firmware",
           {{"components", Json::array({{{"name", "APP"}, {"version", "5.290.02-3997"}},
                                        {{"name", "BIOS"}, {"version", "7.29.00.0"}},
                                        {{"name", "XYZ1"}, {"version", "1.0"}}})}}}},
         "0\n{\n  Firmware Package Build = \"52.29.0-5124\"\n  Firmware Version = "
         "\"5.290.02-3997\"\n  Bios Version = \"7.29.00.0\"\n" +
             drivers},
        {"without APP the package names the firmware",
         {{"firmware", {{"components", Json::array({{{"name", "BTBL"}, {"version", "1.16"}}})}}}},
         "0\n{\n  Firmware Package Build = \"52.29.0-5124\"\n  Firmware Version = "
         "\"52.29.0-5124\"\n  Boot Block Version = \"1.16\"\n" +
             drivers},
        {"component lists leave CPLD, PSoC and driver",
         patch(board, {{"capabilities", patch(caps, {{"adapterOperations4", "0x0800"}})}}),
         "0\n{\n  CPLD Version = \"CPLD-0x0E\"\n  PSOC FW Version = \"0x001A\"\n  PSOC Hardware "
         "Version = \"0x0003\"\n  PSOC Part Number = \"CY8C4245LQI-483\"\n" +
             drivers},
        {"CPLD needs both bits",
         patch(board,
               {{"capabilities", {{"hwPresent", "0x4000"}, {"adapterOperations4", "0x0800"}}}}),
         "0\n{\n" + drivers},
    };
    for (const Case& c : cases) {
        SimHost host(oneController(c.patch));
        EXPECT_EQ(build(host, &Adapter::getShowVersion, statusAndDump), c.expected) << c.name;
    }
}

TEST(AdapterReportSections, VersionFailures) {
    // What the simulator's default controller gives when no components are patched in. The driver
    // rows come after these, so a failed driver read still leaves all four.
    const std::string firmware =
        "Firmware Package Build,Firmware Version,Bios Version,Boot Block Version";
    struct Case {
        const char* name;
        Json faults;
        std::string expected;
    };
    // The failed controller information gives no row at all. The failed driver name keeps the
    // firmware rows and returns the library's status uncut, 33024.
    const Case cases[] = {
        {"controller information", {failDcmd(KX_DCMD_CTRL_GET_INFO)}, "4|"},
        {"driver name",
         {failLibrary(kDriverVersionCmd, 1)},
         std::to_string(kLibraryFailure) + "|" + firmware},
        // The version row asks for the record the name row read: answered
        // from that read, a second request is never sent.
        {"driver version: the name's answer",
         {failLibrary(kDriverVersionCmd, 2)},
         "0|" + firmware + ",Driver Name,Driver Version"},
    };
    for (const Case& c : cases) {
        SimHost host(withFaults(oneController(), c.faults));
        EXPECT_EQ(build(host, &Adapter::getShowVersion, memberNames), c.expected) << c.name;
    }
}

TEST(AdapterReportSections, PendingImagesFromTheControllerInformation) {
    // 32 characters fill the version field to its last byte, which leaves no room for a
    // terminator. The builder must stop at the end of the field; reading on would add whatever
    // lies behind it to the expected text.
    const std::string full(32, '5');
    auto pending = [](Json list) { return Json{{"firmware", {{"pendingComponents", list}}}}; };
    // Names are given with four characters, and "CBB " has a blank to fill the last one. The tests
    // use that fourth character to show which names are matched by their first three.
    auto entry = [](const char* name, const std::string& version) {
        return Json{{"name", name}, {"version", version}};
    };
    struct Case {
        const char* name;
        Json patch;
        std::string expected;  // the dump without its braces' lines
    };
    // No pending components and none that is known are different results: the first gives one "No
    // pending images" row, the second a Details list that is empty. Matched entries keep the order
    // of the firmware's list, and names with the same label are not merged: PSOC and PBLP give two
    // PSOC Version entries.
    const Case cases[] = {
        {"none", Json::object(), "  Image name = \"No pending images\"\n"},
        {"unknown names add nothing",
         pending(Json::array({entry("APP", "5.300"), entry("BIOS", "7.30"), entry("XYZ1", "1")})),
         "  Details = [\n    {\n      Name = \"Firmware Version\"\n      Version = \"5.300\"\n    "
         "}\n    {\n      Name = \"Bios Version\"\n      Version = \"7.30\"\n    }\n  ]\n"},
        {"prefixes of three characters, two PSoC entries",
         pending(Json::array({entry("APPL", "a"), entry("CBB ", "b"), entry("CBBX", "c"),
                              entry("PSOC", "d"), entry("PBLP", "e")})),
         "  Details = [\n    {\n      Name = \"Firmware Version\"\n      Version = \"a\"\n    }\n"
         "    {\n      Name = \"CBB Version\"\n      Version = \"b\"\n    }\n"
         "    {\n      Name = \"CBB Version\"\n      Version = \"c\"\n    }\n"
         "    {\n      Name = \"PSOC Version\"\n      Version = \"d\"\n    }\n"
         "    {\n      Name = \"PSOC Version\"\n      Version = \"e\"\n    }\n  ]\n"},
        {"nothing matches: an empty list", pending(Json::array({entry("XYZ1", "1")})),
         "  Details = [\n  ]\n"},
        {"a version filling its field", pending(Json::array({entry("HIIA", full)})),
         "  Details = [\n    {\n      Name = \"HIIA Version\"\n      Version = \"" + full +
             "\"\n    }\n  ]\n"},
    };
    for (const Case& c : cases) {
        SimHost host(oneController(c.patch));
        EXPECT_EQ(build(host, &Adapter::getShowPendingImages, statusAndDump),
                  "0\n{\n" + c.expected + "}\n")
            << c.name;
    }
    // A failed read gives no member at all, so a refused request cannot be taken for a controller
    // without pending images.
    SimHost failing(withFaults(oneController(), {failDcmd(KX_DCMD_CTRL_GET_INFO)}));
    EXPECT_EQ(build(failing, &Adapter::getShowPendingImages, memberNames), "4|");
}

TEST(AdapterReportSections, BusRowsFollowTheInterfaces) {
    // This is bit 18 of ldOperations. The link rows are built only where it is set, so the rate
    // rows all carry it and one row leaves it out.
    const char* zephrunWB = "0x00040000";
    struct Case {
        const char* name;
        Json patch;
        std::vector<std::string> keys;
        const char* expected;
    };
    const std::vector<std::string> link = {"PCIe Link Rate", "PCIe Link Width"};
    // A member that was not built prints as "-". Flags 0x60 offer two SAS and SATA interfaces and
    // the faster is named, but a drive-side PCIe link speed comes before both. The identity
    // numbers are printed in hexadecimal and the location in decimal, so bus 0x3B reads 59. The
    // widths are X0 because the patches set a speed only.
    const Case cases[] = {
        {"identity numbers in hexadecimal",
         {{"pci", {{"vendorId", "0x1F3C"}, {"deviceId", "0xE2"}}}},
         {"Vendor Id", "Device Id", "Host Interface"},
         "0|Vendor Id=0x1F3C|Device Id=0xE2|Host Interface=\"PCI-E\""},
        {"link rate 3",
         {{"pci", {{"linkSpeed", 3}}}, {"capabilities", {{"ldOperations", zephrunWB}}}},
         link,
         "0|PCIe Link Rate=\"0x03 (8GT/s)\"|PCIe Link Width=\"X0 Lane(s)\""},
        {"link rate 0 is the default rate",
         {{"pci", {{"linkSpeed", 0}}}, {"capabilities", {{"ldOperations", zephrunWB}}}},
         link,
         "0|PCIe Link Rate=\"0x00 (16GT/s)\"|PCIe Link Width=\"X0 Lane(s)\""},
        {"an unknown link rate",
         {{"pci", {{"linkSpeed", 9}}}, {"capabilities", {{"ldOperations", zephrunWB}}}},
         link,
         "0|PCIe Link Rate=\"0x09 (Unrecognized Link Rate)\"|PCIe Link Width=\"X0 Lane(s)\""},
        {"no link rows without write-back support",
         {{"pci", {{"linkSpeed", 3}}}},
         link,
         "0|PCIe Link Rate=-|PCIe Link Width=-"},
        {"SAS-12G before SATA-6G",
         {{"deviceInterface", {{"flags", "0x60"}}}},
         {"Device Interface"},
         "0|Device Interface=\"SAS-12G\""},
        {"no drive-side interface",
         {{"deviceInterface", {{"flags", 0}}}},
         {"Device Interface"},
         "0|Device Interface=-"},
        {"a PCIe drive side",
         {{"deviceInterface", {{"flags", "0x60"}, {"maxLinkSpeed", 3}}}},
         {"Device Interface"},
         "0|Device Interface=\"PCIe-8GT/s\""},
        {"an unknown PCIe drive side",
         {{"deviceInterface", {{"maxLinkSpeed", 7}}}},
         {"Device Interface"},
         "0|Device Interface=\"UNKNOWN\""},
        {"PCI location",
         {{"pci", {{"bus", "0x3B"}, {"device", 2}, {"function", 1}, {"domain", 4}}}},
         {"Bus Number", "Device Number", "Function Number", "Domain ID"},
         "0|Bus Number=59|Device Number=2|Function Number=1|Domain ID=4"},
    };
    for (const Case& c : cases) {
        SimHost host(oneController(c.patch));
        EXPECT_EQ(build(host, &Adapter::getShowBus, pick(c.keys)), c.expected) << c.name;
    }
}

TEST(AdapterReportSections, BusFailures) {
    // The section starts from the controller information, so without it there is no row and the
    // firmware's status comes back.
    SimHost noInfo(withFaults(oneController(), {failDcmd(KX_DCMD_CTRL_GET_INFO)}));
    EXPECT_EQ(build(noInfo, &Adapter::getShowBus, memberNames), "4|");
    // The status is the library's whole, not its low byte (which is 0).
    SimHost noPci(withFaults(oneController(), {failLibrary(kPciInfoCmd, 1)}));
    // The six rows built before the PCI location is read are kept, and the four location rows are
    // missing. The summary treats the same failure as harmless and returns 0.
    EXPECT_EQ(build(noPci, &Adapter::getShowBus, memberNames),
              std::to_string(kLibraryFailure) +
                  "|Vendor Id,Device Id,SubVendor Id,SubDevice Id,Host Interface,Device Interface");
}

TEST(AdapterReportSections, LinkWidthIsCountedInDecimalLanes) {
    struct Case {
        // The raw link capability word, with the number of lanes in bits 4 to 9. 8u << 4 | 4 is
        // 0x84: dropping the low four bits leaves 8, so the text is "X8 Lane(s)".
        U32 capability;
        const char* expected;
    };
    // Bits 0-3 are the speed and take no part.
    const Case cases[] = {{8u << 4 | 4, "X8 Lane(s)"},
                          {16u << 4 | 4, "X16 Lane(s)"},
                          {0x3Fu << 4 | 0xF, "X63 Lane(s)"},
                          {0, "X0 Lane(s)"}};
    // The rows cover the ends of the range as well. 0x3FF has all six width bits set and gives 63,
    // and 0 gives X0 instead of an empty text. The row with 16 lanes tells the number bases apart,
    // since hexadecimal would print X10.
    for (const Case& c : cases)
        EXPECT_EQ(adapterreport::linkWidthText(c.capability), c.expected) << c.capability;
}
