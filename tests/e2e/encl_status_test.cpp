// The enclosure properties and SES element status reports against the
// simulated host: the built-in enclosure, enclosures whose elements fail,
// an enclosure whose device id is above 255 beside the one its low 8 bits
// name, SES pages longer than the usual buffers, failed page reads, and an
// outside SES decoder reading the same element states from the same bytes.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/DataPro/QjLibRequest.h"
#include "tests/e2e/sim_runs.h"

namespace {

using nlohmann::json;

std::string fixture(const std::string& name) {
    return std::string(TOVRANE_FIXTURES) + "/sim/enclstatus/" + name;
}

const std::string kFailing = "failing_elements.json";
const std::string kOversize = "oversize_pages.json";

e2e::RunResult runOn(const std::vector<std::string>& args, const std::string& scenario = "",
                     const json& faults = json(), std::string* simDir = nullptr) {
    const std::string path =
        scenario.empty() || scenario[0] == '/' ? scenario : fixture(scenario);
    return e2e::runOnHost(args, path, faults, simDir);
}

json blockOf(const e2e::RunResult& r) {
    json block;
    FIRST_JSON_BLOCK(r, block);
    return block;
}

// The SCSI requests of a run: target and CDB of each, in order.
std::vector<std::pair<int, std::string>> scsiRequests(const std::string& simDir) {
    std::vector<std::pair<int, std::string>> out;
    // Records of other kinds are skipped but the order is kept. A request that lacks a target or a
    // CDB is still listed, as -1 or an empty text, so counts stay true and a comparison fails
    // visibly.
    for (const json& j : e2e::transcriptOf(simDir))
        if (j.value("kind", "") == "scsi")
            out.emplace_back(j.value("target", -1), j.value("cdb", ""));
    return out;
}

// The statuses of a status-report section, by row.
std::vector<std::string> statusesOf(const json& section) {
    std::vector<std::string> out;
    // Precondition: each row has a Status, because a const json lookup does not check for a
    // missing key.
    for (const json& row : section)
        out.push_back(row["Status"]);
    return out;
}

}  // namespace

TEST(EnclStatus, ReportsMatchTheirGoldenFiles) {
    struct Case {
        const char* golden;
        // A full path here, not a bare fixture name: these cases go straight to expectGoldenRuns
        // and skip the lookup in runOn. Empty selects the built-in host.
        std::string scenario;
        std::vector<std::string> args;
        int exitCode;
    };
    const Case cases[] = {
        {"default_e252_show_all", "", {"/c0/e252", "show", "all"}, 0},
        {"default_eall_show_status", "", {"/c0/eall", "show", "status"}, 0},
        {"default_eall_show_status_extended", "", {"/c0/eall", "show", "status", "extended"}, 0},
        {"failing_e252_show_all", fixture(kFailing), {"/c0/e252", "show", "all"}, 0},
        {"failing_e252_300_show_status", fixture(kFailing), {"/c0/e252,300", "show", "status"}, 0},
        {"failing_e252_300_show_status_extended",
         fixture(kFailing),
         {"/c0/e252,300", "show", "status", "extended"},
         0},
        // The SGPIO backplane has no SES processor: its status row fails the command.
        {"failing_eall_show_status", fixture(kFailing), {"/c0/eall", "show", "status"}, 1},
    };
    for (const Case& c : cases)
        e2e::expectGoldenRuns(std::string("enclstatus/") + c.golden, c.args, c.scenario,
                              c.exitCode);
}

TEST(EnclStatus, FailingElementsShowTheirStates) {
    auto r = runOn({"/c0/e252", "show", "status", "J"}, kFailing);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    const json b = blockOf(r);
    // The section key ends in a blank, here and in the other tests; without it the lookup finds
    // nothing.
    const json& s = b["Response Data"]["Enclosure /c0/e252 "];
    // Comparing the whole list pins the number and order of the rows too: twelve slots, with index
    // 1 failed and indexes 2 and 4 to 11 empty.
    EXPECT_EQ(statusesOf(s["Slot Info"]),
              (std::vector<std::string>{"OK", "Critical", "Missing", "OK", "Missing", "Missing",
                                        "Missing", "Missing", "Missing", "Missing", "Missing",
                                        "Missing"}));
    EXPECT_EQ(s["Power Supply Info"][0]["State"], "OK");
    // AC and DC both failed: the later condition is the one shown.
    EXPECT_EQ(s["Power Supply Info"][1]["State"], "AC Failed");
    EXPECT_EQ(s["Power Supply Info"][1]["Status"], "Critical");
    EXPECT_EQ(s["Fan Info"][0]["Fan Speed"], "High Speed");
    // A stopped fan and a fan at speed code 3 have no speed text.
    EXPECT_FALSE(s["Fan Info"][1].contains("Fan Speed"));
    EXPECT_EQ(s["Fan Info"][1]["Status"], "Critical");
    EXPECT_FALSE(s["Fan Info"][2].contains("Fan Speed"));
    // The same 71 degrees is looked for in the sg_ses output by the last test, so a change to this
    // sensor in the fixture affects both.
    EXPECT_EQ(s["Temperature Sensor Info"][1]["Temperature"], 71);
    EXPECT_EQ(s["Temperature Sensor Info"][1]["Status"], "Critical");
    EXPECT_EQ(s["Alarm Info"][0]["State"], "Alarm Muted");
    EXPECT_EQ(s["SIM Info"][0]["Report Set"], "Yes");
    // A flag that is not set drops its key; there is no "No" to compare with.
    EXPECT_FALSE(s["SIM Info"][1].contains("Report Set"));
    EXPECT_EQ(s["SIM Info"][1]["Status"], "Non Critical");
    // The legend belongs to the text report, so the command runs again without J.
    auto text = runOn({"/c0/e252", "show", "status"}, kFailing);
    EXPECT_NE(text.out.find("Slot=Slot Index | Temperature=Temperature in Degree Celsius\n"),
              std::string::npos)
        << text.out;

    auto x = runOn({"/c0/e252", "show", "status", "extended", "J"}, kFailing);
    EXPECT_EQ(x.exitCode, 0) << x.out;
    // A copy, not a reference: blockOf returns a temporary, and a reference into it would dangle
    // after this statement.
    const json e = blockOf(x)["Response Data"]["Enclosure /c0/e252 "];
    // The voltage is a JSON string while the temperature above is a number. Comparison keeps the
    // types apart, so a plain 12000 would not match.
    EXPECT_EQ(e["Voltage Sensor Info"][0]["Voltage(in mV)"], "12000");
    EXPECT_FALSE(e["Voltage Sensor Info"][0].contains("State"));
    EXPECT_EQ(e["Voltage Sensor Info"][1]["State"], "Crit Under");
    EXPECT_EQ(e["Voltage Sensor Info"][1]["Voltage(in mV)"], "4700");
    // No condition: no state at all in the extended report.
    EXPECT_FALSE(e["Power Supply Info"][0].contains("State"));
    EXPECT_EQ(e["Chassis Info"].size(), 1u);
    // The blank at the end of this key is part of the extended report's wording.
    EXPECT_TRUE(e["Alarm Info"][0].contains("Alarm "));
    EXPECT_FALSE(e.contains("Slot Info"));
}

// Device 300's requests go to device 300, not to 44, which its low 8 bits
// would name; each enclosure shows its own elements.
TEST(EnclStatus, EnclosureIdsAboveTwoFiftyFiveAreAddressedWhole) {
    std::string dir;
    auto r = runOn({"/c0/e300,44", "show", "status", "J"}, kFailing, json(), &dir);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    const json data = blockOf(r)["Response Data"];
    // The two enclosures differ in their number of fans, 2 against 6, so a reply from the wrong
    // device shows up here even before the requests are checked.
    EXPECT_EQ(data["Enclosure /c0/e300 "]["Slot Info"].size(), 24u);
    EXPECT_EQ(data["Enclosure /c0/e300 "]["Fan Info"].size(), 2u);
    EXPECT_EQ(data["Enclosure /c0/e44 "]["Fan Info"].size(), 6u);
    const auto requests = scsiRequests(dir);
    // Two pages for each of two enclosures, in the order they were named. This is an ASSERT
    // because the lines below index into the list.
    ASSERT_EQ(requests.size(), 4u);
    // Byte 2 of the CDB is the page and bytes 3 and 4 are the allocation length, high byte first:
    // page 1 with 0x03f0 = 1008 bytes, then page 2 with 0x0800 = 2048.
    EXPECT_EQ(requests[0], std::make_pair(300, std::string("1c010103f000")));
    EXPECT_EQ(requests[1], std::make_pair(300, std::string("1c0102080000")));
    EXPECT_EQ(requests[2].first, 44);

    auto all = runOn({"/c0/e300", "show", "all", "J"}, kFailing);
    EXPECT_EQ(all.exitCode, 0) << all.out;
    const json info = blockOf(all)["Response Data"]["Enclosure /c0/e300 "]["Information"];
    EXPECT_EQ(info["Device ID"], 300);
    EXPECT_EQ(info["EnclLogicalID"], "0x500062B2001A5CB0");
}

// A status page longer than 2048 bytes is read again with the length it
// gives, and records longer than the usual buffer are read with the room
// they need: the last fan's failure is shown, no element left at a zero
// status.
TEST(EnclStatus, PagesLongerThanTheBufferAreReadWhole) {
    // Both forms of the report are run, since each has to cope with the long page; the slot checks
    // apply to the plain form alone, as the extended one has no Slot Info.
    for (bool extended : {false, true}) {
        SCOPED_TRACE(extended ? "extended" : "plain");
        std::vector<std::string> args = {"/c0/e252", "show", "status"};
        if (extended)
            args.push_back("extended");
        args.push_back("J");
        std::string dir;
        auto r = runOn(args, kOversize, json(), &dir);
        EXPECT_EQ(r.exitCode, 0) << r.out;
        const json s = blockOf(r)["Response Data"]["Enclosure /c0/e252 "];
        const json& fans = s["Fan Info"];
        ASSERT_EQ(fans.size(), 255u);
        EXPECT_EQ(fans[254]["Status"], "Critical");
        // ASSERT stops at the first wrong fan, so a status page cut short gives one message with
        // its index instead of hundreds.
        for (size_t i = 0; i < 254; ++i)
            ASSERT_EQ(fans[i]["Status"], "OK") << i;
        if (!extended) {
            ASSERT_EQ(s["Slot Info"].size(), 255u);
            EXPECT_EQ(s["Slot Info"][0]["Status"], "OK");
            EXPECT_EQ(s["Slot Info"][254]["Status"], "Missing");
        }
        // The configuration is read again for the larger record; the
        // status page is 8 + 4 x (6 types + 255 + 2 + 255 + 1 + 1 + 1) bytes.
        const auto requests = scsiRequests(dir);
        ASSERT_EQ(requests.size(), 4u);
        EXPECT_EQ(requests[0].second, "1c010103f000");
        // The repeated configuration read asks for the same 1008 bytes; unlike the status page,
        // its CDB does not change.
        EXPECT_EQ(requests[1].second, "1c010103f000");
        EXPECT_EQ(requests[2].second, "1c0102080000");
        // The sum is 8 + 4 x 521 = 2092 = 0x082c, which is 44 bytes more than the 2048 asked for
        // first. A change to the element counts in the fixture changes this CDB.
        EXPECT_EQ(requests[3].second, "1c0102082c00");
    }
}

TEST(EnclStatus, FailedPageReadsFailTheCommand) {
    struct Case {
        // Which SCSI pass-through request of the run fails, counted from 1: the configuration page
        // is the first and the status page the second.
        int call;
        bool extended;
        const char* description;
    };
    // The plain and extended reports word a failure of page 2 differently, hence a case for each.
    // The texts are compared exactly, with their closing newline, and 0xC is the injected status
    // 12.
    const Case cases[] = {
        {1, false, "Receive Diagnostic for page code 1 failed!!! Encl Dev Id 252, rval 0xC\n"},
        {2, false,
         "GetEnclStatusFunc: Receive Diagnostic for page code 2 failed!!! Encl Dev Id 252, rval "
         "0xC\n"},
        {2, true, "Receive Diagnostic for page code 2 failed!!! Encl Dev Id 252, rval 0xC\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        const json faults = json::array({{{"cmdType", 6}, {"cmd", 0}, {"call", c.call}, {"status", 12}}});
        std::vector<std::string> args = {"/c0/e252", "show", "status"};
        if (c.extended)
            args.push_back("extended");
        args.push_back("J");
        auto r = runOn(args, kFailing, faults);
        const json b = blockOf(r);
        EXPECT_NE(r.exitCode, 0) << r.out;
        EXPECT_EQ(b["Command Status"]["Status"], "Failure");
        EXPECT_EQ(b["Command Status"]["Description"], c.description);
        // The contains call has to come first: it guards the lookup on its right when the reply
        // has no Response Data.
        EXPECT_FALSE(b.contains("Response Data") &&
                     b["Response Data"].contains("Enclosure /c0/e252 "));
    }
}

TEST(EnclStatus, StatusIsRefusedWhereItCannotBeServed) {
    // An enclosure on no connector has no SES processor to ask.
    auto r = runOn({"/c0/e242,252", "show", "status", "J"}, kFailing);
    const json b = blockOf(r);
    EXPECT_EQ(r.exitCode, 1) << r.out;
    // The whole list is compared, so this also shows that enclosure 252, which was served, adds no
    // row of its own.
    EXPECT_EQ(b["Command Status"]["Detailed Status"],
              json::parse(R"([{"Ctrl":0,"EID":242,"Status":"Failed","ErrCd":255,
                              "ErrMsg":"Invalid command for requested device type"}])"));
    EXPECT_TRUE(b["Response Data"].contains("Enclosure /c0/e252 "));
    // A status row leaves out the status legend.
    auto text = runOn({"/c0/e242,252", "show", "status"}, kFailing);
    EXPECT_NE(text.out.find("Fan Info"), std::string::npos) << text.out;
    EXPECT_EQ(text.out.find("Slot=Slot Index"), std::string::npos) << text.out;

    // The variant takes the path of its base file, so fixture() is applied here by hand.
    const std::string oem2 = e2e::scenarioVariant(fixture(kFailing), [](json& doc) {
        doc["controllers"][0]["oem"] = 2;
    });
    auto o = runOn({"/c0/eall", "show", "status", "J"}, oem2);
    const json ob = blockOf(o);
    // Here the command as a whole is refused with 255, whereas one unsuitable enclosure above
    // gives a status row and exit code 1.
    EXPECT_EQ(o.exitCode, 255) << o.out;
    EXPECT_EQ(ob["Command Status"]["Description"], "Unsupported command");
}

TEST(EnclStatus, ShowAllNamesTheEnclosuresIdentity) {
    auto r = runOn({"/c0/e252,242", "show", "all", "J"}, kFailing);
    // The backplane that makes show status fail is acceptable to show all, so naming it leaves the
    // exit code at 0.
    EXPECT_EQ(r.exitCode, 0) << r.out;
    const json data = blockOf(r)["Response Data"];
    const json& ses = data["Enclosure /c0/e252 "];
    EXPECT_EQ(ses["Information"]["PSOC Version"], "12345.07.3");
    // Fields without a value keep their key and show a placeholder text, unlike the backplane's
    // PSOC Version below, which is left out.
    EXPECT_EQ(ses["Information"]["Enclosure Serial Number"], "N/A");
    EXPECT_EQ(ses["Information"]["Partner Device ID"], "Unavailable");
    EXPECT_EQ(ses["Inquiry Data"]["Product Identification"], "JBOD 12G");
    EXPECT_EQ(ses["EnclSasAddress"][0]["SAS address"], "0x500062B2001A5CA0");
    EXPECT_EQ(ses["Properties"][0]["EID"], 252);
    // The SGPIO backplane on no connector.
    const json& bp = data["Enclosure /c0/e242 "]["Information"];
    EXPECT_EQ(bp["Connector Name"], "N/A");
    EXPECT_EQ(bp["Device Type"], "Backplane");
    EXPECT_EQ(bp["Enclosure Type"], "SGPIO");
    EXPECT_FALSE(bp.contains("PSOC Version"));
}

// ---- sg_ses reads the simulated enclosure's own bytes ----

namespace {

// Error output is merged into the result so that a caller can search it for messages. A command
// that cannot be started gives an empty text, which the sg_ses lookup takes as not installed.
std::string shell(const std::string& command) {
    std::string out;
    FILE* p = ::popen((command + " 2>&1").c_str(), "r");
    if (!p)
        return out;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0)
        out.append(buf.data(), n);
    ::pclose(p);
    return out;
}

// The SES pages of one enclosure, read straight from the simulated library
// in a child (the library keeps its session in the process that loads it).
std::vector<U8> sesPage(const std::string& simDir, const std::string& scenario, U16 deviceId,
                        U8 page) {
    // The child shares no memory with the test after the fork, so it hands the page back through
    // this file, in a fresh directory for each call.
    const std::string out = e2e::makeTempDir() + "/page.bin";
    const pid_t child = ::fork();
    // Every path through the child ends in _exit, so it does not return into the test runner or
    // run the parent's exit handlers a second time.
    if (child == 0) {
        ::setenv("TOVRANE_SIM_DIR", simDir.c_str(), 1);
        ::setenv("TOVRANE_SIM_SCENARIO", scenario.c_str(), 1);
        // The library is looked up beside the running test binary, so the two have to be in the
        // same directory.
        const std::string lib =
            (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "libcorbelix.so")
                .string();
        void* handle = ::dlopen(lib.c_str(), RTLD_NOW | RTLD_LOCAL);
        auto entry = handle ? reinterpret_cast<PROCESSLIBCOMMANDPTR>(
                                  ::dlsym(handle, "ProcessLibCommand"))
                            : nullptr;
        if (!entry)
            ::_exit(2);
        QJ_CTRL_LIST_T list;
        QJ_LIB_CMD_PARAM_T init = qjInitLibRequest(list);
        // Initialisation has to precede the pass-through request, which takes its controller from
        // list.ctrlId[0].
        if (entry(&init) != 0)
            ::_exit(3);
        const U32 length = 4096;
        // One block holds the request header followed by room for the reply; the page is read back
        // from just behind the header.
        std::vector<U8> area(sizeof(QJ_SCSI_PASSTHRU_T) + length, 0);
        QJ_SCSI_PASSTHRU_T head;
        std::memset(&head, 0, sizeof(head));
        head.targetId = deviceId;
        head.cmd = QJ_CMD_OP_PD_SCSI;
        head.dir = 2;
        head.cdbLength = 6;
        // The length 4096 = 0x1000 is split into 0x10 and 0x00. It has to remain a compile-time
        // constant, as the braces would otherwise reject the narrowing to U8.
        const U8 cdb[6] = {0x1C, 0x01, page, length >> 8, length & 0xFF, 0};
        std::memcpy(head.cdb, cdb, sizeof(cdb));
        head.dataSize = length;
        std::memcpy(area.data(), &head, sizeof(head));
        QJ_LIB_CMD_PARAM_T p = qjLibRequest(QJ_PASSTHRU_CMD_TYPE, QJ_SCSI_PASSTHRU, list.ctrlId[0],
                                            area.data(), static_cast<U32>(area.size()));
        const U32 status = entry(&p);
        // The session is closed before the status is looked at, so a failed read closes it too.
        QJ_LIB_CMD_PARAM_T exit = qjLibRequest(QJ_SYSTEM_CMD_TYPE, QJ_EXIT_LIB, 0, nullptr, 0);
        entry(&exit);
        if (status != 0)
            ::_exit(4);
        const U8* data = area.data() + sizeof(QJ_SCSI_PASSTHRU_T);
        // The length in bytes 2 and 3 does not count the 4 bytes up to and including itself:
        // 0x0120 there means 4 + 288 = 292 bytes in use.
        const size_t used = 4 + (size_t(data[2]) << 8 | data[3]);
        // The unused zeros are left out because the caller joins several pages end to end. The
        // unnamed stream is flushed and closed at the end of this statement; _exit would not flush
        // one that was still open.
        std::ofstream(out, std::ios::binary)
            .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(used));
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    const std::string bytes = e2e::fileText(out);
    return std::vector<U8>(bytes.begin(), bytes.end());
}

void writeHex(const std::string& path, const std::vector<U8>& bytes) {
    std::ofstream out(path);
    char cell[4];
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(cell, sizeof(cell), "%02x", bytes[i]);
        // The sixteenth byte of a row (i = 15, 31 and so on) is followed by a newline instead of a
        // blank.
        out << cell << ((i % 16 == 15) ? "\n" : " ");
    }
    out << "\n";
}

}  // namespace

TEST(EnclStatus, SgSesReadsTheStatesTheToolReports) {
    if (shell("command -v sg_ses").find("sg_ses") == std::string::npos)
        GTEST_SKIP() << "sg_ses is not installed (tools/ensure-deps.sh installs sg3-utils)";
    std::string dir;
    auto r = runOn({"/c0/e252", "show", "status", "J"}, kFailing, json(), &dir);
    ASSERT_EQ(r.exitCode, 0) << r.out;
    const json tool = blockOf(r)["Response Data"]["Enclosure /c0/e252 "];

    const std::string hex = e2e::makeTempDir() + "/ses.hex";
    std::vector<U8> pages;
    // The status page is bare without the other two: page 1 gives the layout of the elements and
    // page 7 the names they are looked up by below. All are read from the directory of the tool's
    // own run.
    for (U8 page : {1, 2, 7}) {
        const std::vector<U8> bytes = sesPage(dir, fixture(kFailing), 252, page);
        ASSERT_GT(bytes.size(), 8u) << int(page);
        pages.insert(pages.end(), bytes.begin(), bytes.end());
    }
    writeHex(hex, pages);
    const std::string decoded = shell("sg_ses --inhex=" + hex + " --status --join");
    // Leaving off the first letter matches both "Error" and "error".
    ASSERT_EQ(decoded.find("rror"), std::string::npos) << decoded;

    // sg_ses names each element by its descriptor and prints its status:
    // every element must read as the tool shows it.
    const std::map<std::string, std::string> toolNames = {
        {"OK", "OK"}, {"Critical", "Critical"}, {"Non Critical", "Noncritical"},
        {"Missing", "Not installed"}};
    struct Group {
        const char* section;
        const char* descriptor;
    };
    // Indexes count from 0 and only slots are padded: k = 3 gives "Slot 03" but "Fan 3".
    const Group groups[] = {{"Slot Info", "Slot %02zu"},
                            {"Power Supply Info", "Power Supply %zu"},
                            {"Fan Info", "Fan %zu"},
                            {"Temperature Sensor Info", "Temperature Sensor %zu"},
                            {"Alarm Info", "Alarm %zu"},
                            {"SIM Info", "ESC %zu"}};
    size_t checked = 0;
    for (const Group& g : groups) {
        const json& rows = tool[g.section];
        for (size_t k = 0; k < rows.size(); ++k) {
            char name[48];
            std::snprintf(name, sizeof(name), g.descriptor, k);
            // The newline and the bracket pin the whole name, so "Fan 1" cannot match "Fan 10" or
            // a mention in the middle of a line.
            const size_t at = decoded.find(std::string("\n") + name + " [");
            ASSERT_NE(at, std::string::npos) << name << "\n" << decoded;
            const size_t statusAt = decoded.find("status: ", at);
            ASSERT_NE(statusAt, std::string::npos) << name;
            const std::string line = decoded.substr(statusAt, decoded.find('\n', statusAt) - statusAt);
            // A status missing from the map makes at() throw, which fails the test instead of
            // passing over the element.
            const std::string expected = toolNames.at(rows[k]["Status"].get<std::string>());
            // The "status: " prefix keeps "Critical" from matching inside a longer word.
            EXPECT_NE(line.find("status: " + expected), std::string::npos)
                << name << ": " << line << " vs " << rows[k]["Status"];
            ++checked;
        }
    }
    // Slots, power supplies, fans, temperature sensors, alarm and SIMs add up to 22. Without this
    // count an empty section would pass, as its loop would compare nothing.
    EXPECT_EQ(checked, 12u + 2 + 3 + 2 + 1 + 2);
    // The temperature the tool shows is the one sg_ses reads.
    EXPECT_NE(decoded.find("Temperature=71 C"), std::string::npos) << decoded;
}
