// /cx show all, /cx show linkconfig and /cx show gf against the simulated
// host: the reports in text and with J against golden files on the built-in
// host and on hosts that reach their other branches (OEM code 3, no energy
// pack, foreign configurations, link configurations of each kind of support,
// the power-saving variants), the order of the report's sections, and the
// rules of single sections (scheduled tasks, automatic configuration, platform
// security, strip sizes, failures of one section or of one controller).
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <sstream>

#include "tests/e2e/harness.h"
#include "tests/e2e/sim_runs.h"

namespace {

using nlohmann::json;
using ordered = nlohmann::ordered_json;

// Schedules and the controller clock stand still at this moment.
const char* const kNow = "2024-06-15 03:04:05";

// The name is a path below the sim fixture directory and may hold a subdirectory, as in
// "showall/power_saving_variants.json". The result is handed on as a scenario, the same way as the
// paths that builtInHostWith returns.
std::string fixture(const std::string& name) {
    return std::string(TOVRANE_FIXTURES) + "/sim/" + name;
}

// The clock stands still, so a report that takes a second longer reads the same.
e2e::FreshHost onHost(const std::string& scenario, const json& faults = json()) {
    // The zone is pinned together with the clock: a stopped clock alone would still let a local
    // time print differently from one machine to the next, and the golden files compare text.
    return {scenario, faults, "UTC", e2e::clockStoppedAt(kNow)};
}

// Tests here go through this wrapper or through onHost, so that they share the stopped clock. A
// null json means no faults. simDir, when given, receives the directory that e2e::transcriptOf
// reads, which is how a test sees the requests a run sent and not just its output.
e2e::RunResult runOn(const std::vector<std::string>& args, const std::string& scenario = "",
                     const json& faults = json(), std::string* simDir = nullptr) {
    return e2e::runOnHost(args, onHost(scenario, faults), simDir);
}

// The built-in host as a scenario, changed by `change`.
std::string builtInHostWith(const std::string& name, const std::function<void(json&)>& change) {
    // `change` gets the scenario document by reference and edits it in place; whatever it leaves
    // alone stays as on the built-in host. The return value is a scenario path for runOn or
    // onHost.
    return e2e::builtInHostWith(name, change, {"/c0", "show", "gf"}, onHost(""));
}

// The built-in host with its second board's energy pack taken out.
const std::string& noPackHost() {
    // The static builds the scenario on the first call and keeps it for the rest of the process,
    // so the returned reference stays valid and later calls cost nothing.
    static const std::string path = builtInHostWith("nopack", [](json& doc) {
        // The board is picked by its "index" field, not by its place in the array. That field is
        // not the number on the command line: the board with index 3 is the one the golden case
        // below addresses as /c1.
        for (json& c : doc["controllers"])
            if (c.value("index", 0) == 3)
                c.erase("energyPacks");
    });
    return path;
}

// The built-in host with its first board reporting OEM code 3.
const std::string& oemHost() {
    // Here the board is picked by array position; entry 0 is the one the tests address as /c0.
    static const std::string path =
        builtInHostWith("oem3", [](json& doc) { doc["controllers"][0]["oem"] = 3; });
    return path;
}

// The result blocks of a J run, their members in the order printed.
std::vector<ordered> blocks(const e2e::RunResult& r) {
    EXPECT_XML_OK(r);
    // The type must be ordered_json: it keeps members in the order parsed, while plain json sorts
    // them by key, which would make the section order test compare alphabetical lists.
    std::vector<ordered> out;
    try {
        // parse throws on text that is not one JSON document, and at() throws when "Controllers"
        // is absent. Both end in the handler below, which records a test failure but does not stop
        // the test, so callers may get an empty vector and have to cope with it.
        const ordered doc = ordered::parse(e2e::payload(r.out));
        for (const ordered& b : doc.at("Controllers"))
            out.push_back(b);
    } catch (const std::exception& ex) {
        ADD_FAILURE() << "payload is not one JSON document: " << ex.what() << "\n" << r.out;
    }
    return out;
}

ordered firstBlock(const e2e::RunResult& r) {
    const auto b = blocks(r);
    // With no block there is no b[0] to read, so an empty object is returned instead. The block is
    // copied out because the vector dies with this function.
    return b.empty() ? ordered::object() : b[0];
}

// Gives the keys in stored order, hence the ordered parameter. A null value iterates as empty and
// yields an empty list, so a missing "Response Data" shows up as a list mismatch and not as an
// exception.
std::vector<std::string> keysOf(const ordered& obj) {
    std::vector<std::string> keys;
    for (auto it = obj.begin(); it != obj.end(); ++it)
        keys.push_back(it.key());
    return keys;
}

// Transcript lines of library commands may carry no opcode; the default makes them compare unequal
// instead of throwing. The match is on text, so the opcode has to be spelled as in the transcript,
// upper-case hex digits included.
int countOpcode(const std::vector<json>& lines, const std::string& opcode) {
    int n = 0;
    for (const json& l : lines)
        n += l.value("opcode", "") == opcode ? 1 : 0;
    return n;
}

}  // namespace

TEST(CtrlShowAll, ReportsMatchTheirGoldenFilesInTextAndJson) {
    struct Case {
        const char* golden;
        std::vector<std::string> args;
        // Scenario path for onHost. The built-in host is used where no path is given.
        std::string host;
        int exitCode;
    };
    const std::string foreign = fixture("foreign/whole_group_and_spare.json");
    const std::string links = fixture("showall/linkconfig_support_codes.json");
    const std::string power = fixture("showall/power_saving_variants.json");
    // /call show all of the RAID boards alone: the built-in host without its
    // IT adapter.
    const std::string raidOnly = fixture("raid_only.json");
    // The arguments leave out J because the golden pair covers both the text and the J form.
    // noPackHost() and oemHost() are evaluated while this table is built, so their scenarios exist
    // before the first case runs. OEM code 3 appears twice: once as a change to the built-in host,
    // once as a fixture of its own.
    const Case cases[] = {
        {"c0_show_all", {"/c0", "show", "all"}, "", 0},
        {"c1_show_all", {"/c1", "show", "all"}, "", 0},
        {"no_pack_show_all", {"/c1", "show", "all"}, noPackHost(), 0},
        {"call_show_all", {"/call", "show", "all"}, raidOnly, 0},
        {"foreign_show_all", {"/c0", "show", "all"}, foreign, 0},
        {"foreign_show_all_noforeign", {"/c0", "show", "all", "noforeign"}, foreign, 0},
        {"oem3_show_all", {"/c0", "show", "all"}, oemHost(), 0},
        {"oem3_bare_show_all", {"/c0", "show", "all"}, fixture("oem_code_3.json"), 0},
        {"c0_show_linkconfig", {"/c0", "show", "linkconfig"}, "", 0},
        {"linkconfig_support_codes", {"/call", "show", "linkconfig"}, links, 255},
        {"c0_show_gf", {"/c0", "show", "gf"}, "", 0},
        {"power_saving_variants", {"/call", "show", "glowfade"}, power, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        // Each case gets a new host object, so nothing set up for one golden file reaches the
        // next. The expected exit code is part of the case: two of the /call reports are expected
        // to end with 255 and still have golden output.
        e2e::expectGoldenPair(std::string("showall/") + c.golden + ".txt", c.args, onHost(c.host),
                              c.exitCode);
    }
}

TEST(CtrlShowAll, SectionsComeInTheOrderOfTheReport) {
    // These 17 sections are common to both hosts below. The lists are compared whole, so a section
    // that is added, dropped or moved in the report fails this test until the lists are changed
    // with it.
    const std::vector<std::string> head = {
        "Basics", "Version", "Bus", "Status", "Supported Adapter Operations",
        "Enterprise Key management", "Supported PD Operations", "Supported VD Operations",
        "HwCfg", "Policies", "Boot", "High Availability", "Defaults", "Capabilities",
        "Scheduled Tasks", "Security Protocol properties", "AutoConfig Information"};
    const std::vector<std::string> tables = {"Drive Groups",    "TOPOLOGY",    "Virtual Drives",
                                             "VD LIST",         "Physical Drives", "PD LIST",
                                             "Enclosures",      "Enclosure LIST"};
    // The expected list is the 17 head sections, the 8 table keys and one closing key, 26 in all.
    std::vector<std::string> builtIn = head;
    builtIn.insert(builtIn.end(), tables.begin(), tables.end());
    builtIn.push_back("Hollowmere_Info");
    EXPECT_EQ(keysOf(firstBlock(runOn({"/c0", "show", "all", "J"}))["Response Data"]), builtIn);

    // A board without dual images lists its pending images after the bus;
    // the foreign configurations come between the sections and the tables.
    std::vector<std::string> withForeign = head;
    // begin() + 3 is the place between "Bus" (position 2) and "Status" (position 3). With the two
    // foreign keys and the 8 tables this list has 28 entries, and it does not end with the closing
    // key of the built-in list.
    withForeign.insert(withForeign.begin() + 3, "Pending Images in Flash");
    withForeign.push_back("FOREIGN CONFIGURATION");
    withForeign.push_back("Total foreign Drive Groups");
    withForeign.insert(withForeign.end(), tables.begin(), tables.end());
    const auto r = runOn({"/c0", "show", "all", "J"}, fixture("foreign/whole_group_and_spare.json"));
    EXPECT_EQ(keysOf(firstBlock(r)["Response Data"]), withForeign);
}

TEST(CtrlShowAll, TheLongRunWarningIsPrintedForTextOnly) {
    const char* warning = "Generating detailed summary of the adapter, it may take a while";
    const auto text = runOn({"/c0", "show", "all"});
    // Position 0 is required, so the warning has to be the first thing in the payload and not
    // merely somewhere in it.
    EXPECT_EQ(e2e::payload(text.out).find(warning), 0u) << text.out;
    const auto js = runOn({"/c0", "show", "all", "J"});
    // The raw output is searched here, not the payload, so a warning printed outside the JSON
    // document would be noticed too.
    EXPECT_EQ(js.out.find(warning), std::string::npos);
    json doc;
    EXPECT_ONE_JSON(js, doc);
}

TEST(CtrlShowAll, NoforeignNeverAsksForForeignConfigurations) {
    const std::string host = fixture("foreign/whole_group_and_spare.json");
    std::string withDir, withoutDir;
    const auto with = runOn({"/c0", "show", "all", "J"}, host, json(), &withDir);
    const auto without = runOn({"/c0", "show", "all", "noforeign", "J"}, host, json(), &withoutDir);
    // This check on the first run gives the second its meaning: it proves that the host has
    // foreign configurations to show, so their absence below comes from the noforeign word.
    EXPECT_TRUE(firstBlock(with)["Response Data"].contains("FOREIGN CONFIGURATION"));
    const ordered data = firstBlock(without)["Response Data"];
    EXPECT_FALSE(data.contains("FOREIGN CONFIGURATION"));
    EXPECT_FALSE(data.contains("Total foreign Drive Groups"));
    EXPECT_EQ(without.exitCode, 0);
    // The foreign scan is the foreign step's alone.
    EXPECT_GT(countOpcode(e2e::transcriptOf(withDir), "0x04060100"), 0);
    EXPECT_EQ(countOpcode(e2e::transcriptOf(withoutDir), "0x04060100"), 0);
}

TEST(CtrlShowAll, SecurityProtocolIsNoneWithoutPlatformSecurity) {
    const ordered b = firstBlock(runOn({"/c1", "show", "all", "J"}));
    // The whole section is compared, so it must hold this one member and no record counts or
    // algorithm lists beside it.
    EXPECT_EQ(b["Response Data"]["Security Protocol properties"],
              ordered({{"Security Protocol", "None"}}));
}

// Faults on single sections: what the section then shows, and whether the
// command fails.
TEST(CtrlShowAll, SingleSectionRulesUnderFaults) {
    // `check` looks at the response data alone; `fails` is the expected result of the whole
    // command. The two are separate because a section may be missing while the command still
    // succeeds, as in the automatic configuration case.
    struct Case {
        const char* name;
        json faults;
        std::function<void(const ordered& data)> check;
        bool fails;
    };
    // A rule without "call" applies to every sending of its request; "call" 2 lets the first
    // sending through and fails the second. The two schedule cases differ in the status alone: 2
    // gives "NA" and success, 3 drops the section and fails the command. The bus case keeps its
    // section and the later "PD LIST", which shows that the report goes on after a failed read.
    const Case cases[] = {
        {"schedule read unknown to the firmware",
         json::array({{{"opcode", "0x01140200"}, {"status", 2}}}),
         [](const ordered& d) { EXPECT_EQ(d["Scheduled Tasks"], "NA"); }, false},
        {"schedule read refused",
         json::array({{{"opcode", "0x01140200"}, {"status", 3}}}),
         [](const ordered& d) { EXPECT_FALSE(d.contains("Scheduled Tasks")); }, true},
        {"automatic configuration in force not read",
         json::array({{{"opcode", "0x04070100"}, {"call", 2}, {"status", 3}}}),
         [](const ordered& d) { EXPECT_FALSE(d.contains("AutoConfig Information")); }, false},
        {"platform security page not read",
         json::array({{{"opcode", "0x01400100"}, {"status", 3}}}),
         [](const ordered& d) { EXPECT_FALSE(d.contains("Security Protocol properties")); },
         true},
        {"bus read failed",
         json::array({{{"cmdType", 1}, {"cmd", 11}, {"status", "0x8100"}}}),
         [](const ordered& d) {
             EXPECT_TRUE(d.contains("Bus"));
             EXPECT_TRUE(d.contains("PD LIST"));
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = runOn({"/c0", "show", "all", "J"}, "", c.faults);
        const ordered b = firstBlock(r);
        c.check(b["Response Data"]);
        EXPECT_EQ(b["Command Status"]["Status"], c.fails ? "Failure" : "Success");
        if (c.fails)
            EXPECT_NE(r.exitCode, 0);
        else
            EXPECT_EQ(r.exitCode, 0);
    }
}

// The bus read fails first, the enclosure list last (enclosure 252's record
// failing on every sending): only the last failure is shown.
TEST(CtrlShowAll, TheDetailedStatusShowsTheLastFailureOnly) {
    // The mailbox value "fc00" narrows the second rule to one enclosure: its first byte 0xFC is
    // 252, low byte first. Records of other devices are still read. The two statuses differ, 3 and
    // 12, so that the code shown below tells which failure was kept.
    const json faults =
        json::array({{{"cmdType", 1}, {"cmd", 11}, {"status", 3}},
                     {{"opcode", "0x02020000"}, {"mbox", "fc00"}, {"status", 12}}});
    const auto r = runOn({"/c0", "show", "all", "J"}, "", faults);
    const ordered b = firstBlock(r);
    EXPECT_EQ(b["Command Status"]["Status"], "Failure");
    const ordered& detail = b["Command Status"]["Detailed Status"];
    ASSERT_EQ(detail.size(), 1u) << b["Command Status"];
    EXPECT_EQ(detail[0]["ErrCd"], 12);
    EXPECT_TRUE(b["Response Data"].contains("Bus"));
    EXPECT_FALSE(b["Response Data"].contains("Enclosures"));
    // The exit code follows the same failure as the detailed status: 12, not the 3 of the earlier
    // bus read.
    EXPECT_EQ(r.exitCode, 12);
}

// An enclosure list that cannot be read is no controller without enclosures.
TEST(CtrlShowAll, AnUnreadEnclosureListFailsTheReport) {
    const json faults =
        json::array({{{"opcode", "0x02020000"}, {"mbox", "fc00"}, {"status", 12}}});
    // Both forms of the report are run with the same fault, since both print the enclosure list.
    // The short form has no third word, so nothing is pushed for it, and J comes last in either
    // case.
    for (const char* all : {"", "all"}) {
        SCOPED_TRACE(all);
        std::vector<std::string> args = {"/c0", "show"};
        if (*all)
            args.push_back(all);
        args.push_back("J");
        const auto r = runOn(args, "", faults);
        const ordered b = firstBlock(r);
        EXPECT_EQ(b["Command Status"]["Status"], "Failure");
        EXPECT_FALSE(b["Response Data"].contains("Enclosures"));
        EXPECT_TRUE(b["Response Data"].contains("PD LIST"));
        // The status of the failed record read comes through as the exit code in both forms, while
        // the drive list above is still printed.
        EXPECT_EQ(r.exitCode, 12);
    }
}

TEST(CtrlShowAll, OneControllersFailureDoesNotCarryOverToTheNext) {
    // "ctrlId" limits the rule to the first controller; without it the second would fail as well
    // and the test could not tell a carried-over failure from a real one.
    const json faults =
        json::array({{{"cmdType", 1}, {"cmd", 11}, {"ctrlId", 0}, {"status", "0x8100"}}});
    const auto r = runOn({"/call", "show", "all", "J"}, fixture("raid_only.json"), faults);
    const auto b = blocks(r);
    // An assertion, not an expectation, because b[1] is read below and must exist.
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(b[0]["Command Status"]["Status"], "Failure");
    EXPECT_EQ(b[0]["Command Status"]["Detailed Status"][0]["ErrMsg"],
              "Failed to get Bus Information");
    EXPECT_EQ(b[0]["Command Status"]["Detailed Status"][0]["ErrCd"], 0x8100);
    EXPECT_EQ(b[1]["Command Status"]["Status"], "Success");
    EXPECT_FALSE(b[1]["Command Status"].contains("Detailed Status"));
    // Only a nonzero code is asked for. The status 0x8100 has a low byte of 0, so an exit code cut
    // down to 8 bits from it would be 0 and would pass for success, although the first controller
    // failed.
    EXPECT_NE(r.exitCode, 0);
}

TEST(CtrlShowAll, StripSizeOptionZeroIsHalfAKilobyte) {
    const std::string host = builtInHostWith("strip0", [](json& doc) {
        // Only the minimum is changed, so the maximum expected below is still that of the built-in
        // board. The value 0 is a real option and must print as 512 bytes, not as an absent limit.
        doc["controllers"][0]["limits"]["stripeSizeMin"] = 0;
    });
    const ordered caps = firstBlock(runOn({"/c0", "show", "all", "J"}, host))["Response Data"]
                                         ["Capabilities"];
    EXPECT_EQ(caps["Min Strip Size"], "512Bytes");
    EXPECT_EQ(caps["Max Strip Size"], "1.000 MB");
}

TEST(CtrlShowAll, AutomaticConfigurationShowsWhatTheControllerOffers) {
    struct Case {
        const char* name;
        json autoConfig;
        int oem;
        ordered expected;
    };
    // An option number is also its bit in allowedOptions. 0x15 has bits 0, 2 and 4, listed as
    // NONE, R0 and "-", since option 4 has no name; 0x61 has bits 0, 5 and 6, listed as NONE, EPD
    // and JBOD. "Support R0 Immediate" is Yes in the cases with bit 2 set. The last case sets
    // flags and epdParams too, so that the missing settings there come from the rule and not from
    // missing input.
    const Case cases[] = {
        {"option without a name",
         {{"option", 4}, {"allowedOptions", "0x15"}},
         0,
         {{"AutoConfig", ""},
          {"Supported Auto Configure Behaviors", "NONE R0 -"},
          {"Support R0 Immediate", "Yes"}}},
        // The behaviour settings are only shown with several behaviours; the
        // flags carry the SED and SES settings, the EPD settings low latency,
        // the SMART mode 2, multipath and extended copy.
        {"several behaviours",
         {{"option", 0}, {"allowedOptions", "0x61"}, {"flags", "0x000E"},
          {"epdParams", "0x00000341"}},
         0,
         {{"AutoConfig", "NONE"},
          {"Supported Auto Configure Behaviors", "NONE EPD JBOD"},
          {"Support R0 Immediate", "No"},
          {"SES Management", "OFF"},
          {"Secure SED", "ON"},
          {"Multipath", "ON"},
          {"Low Latency", "LOW"},
          {"SMART Mode", "2"},
          {"Extended copy", "ON"}}},
        {"several behaviours, OEM code 2",
         {{"option", 0}, {"allowedOptions", "0x05"}, {"flags", "0x000A"}},
         2,
         {{"AutoConfig", "NONE"},
          {"Supported Auto Configure Behaviors", "NONE R0"},
          {"Support R0 Immediate", "Yes"},
          {"Auto Secure JBOD SED", "ON"}}},
        {"one behaviour",
         {{"option", 6}, {"allowedOptions", "0x41"}, {"flags", "0x0006"},
          {"epdParams", "0x00000341"}},
         0,
         {{"AutoConfig", "JBOD"},
          {"Supported Auto Configure Behaviors", "NONE JBOD"},
          {"Support R0 Immediate", "No"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string host = builtInHostWith("autocfg", [&](json& doc) {
            // The whole object is replaced, not merged, so a field the case leaves out, such as
            // flags in the first one, cannot be inherited from the built-in board.
            doc["controllers"][0]["autoConfig"] = c.autoConfig;
            // A code of 0 leaves the board's own OEM code as it is.
            if (c.oem)
                doc["controllers"][0]["oem"] = c.oem;
        });
        const auto r = runOn({"/c0", "show", "all", "J"}, host);
        // Comparing ordered objects takes the order of the members into account, so this also
        // fixes the order in which the settings are printed.
        EXPECT_EQ(firstBlock(r)["Response Data"]["AutoConfig Information"], c.expected);
        EXPECT_EQ(r.exitCode, 0);
    }
}

TEST(CtrlShowAll, PlatformSecurityShowsTheRecordsItRead) {
    struct Case {
        const char* name;
        std::string page49, page51;
        json algorithms;
        const char* protocol;
        // The printed record count and the number of entries listed are kept apart because they
        // may differ: the last case counts 3 measurement records and lists 1.
        int measurementCount;
        size_t measurementsListed;
        size_t certificatesListed;
    };
    const Case cases[] = {
        // Both protocol bits: SPDM, with its version from page 52.
        {"both protocols", "0600000000000000",
         "010000000000000001000000040000000000000000000000",
         json::array({{{"asym", "0x10"}, {"hash", "0x02"}}}), "SPDM-1.02.00", 1, 1, 1},
        {"CERBERUS without versions", "0200000000000000",
         "000000000000000000000000000000000000000000000000", json::array(), "CERBERUS", 0, 0, 0},
        // Three measurement records counted, one held by the page as read.
        {"no protocol", "0000000000000000",
         "030000000000000000000000FF0000000000000000000000",
         json::array({{{"asym", "0x3FF"}, {"hash", "0xFF"}}, {{"asym", "0x01"}, {"hash", "0x01"}}}),
         "", 3, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string host = builtInHostWith("psec", [&](json& doc) {
            json& ctrl = doc["controllers"][0];
            // The pages are keyed by their decimal number as text and hold their bytes as a hex
            // string. The certificate algorithms are set apart from the pages, in the board's
            // "platformSecurity" entry.
            ctrl["mpiPages"]["extManufacturing"]["49"] = c.page49;
            ctrl["mpiPages"]["extManufacturing"]["51"] = c.page51;
            ctrl["platformSecurity"]["algorithms"] = c.algorithms;
        });
        const ordered p = firstBlock(runOn({"/c0", "show", "all", "J"}, host))["Response Data"]
                                          ["Security Protocol properties"];
        EXPECT_EQ(p["Security Protocol"], c.protocol);
        EXPECT_EQ(p["Number of Measurement Algorithm Records"], c.measurementCount);
        EXPECT_EQ(p["Measurement Algorithms"].size(), c.measurementsListed);
        EXPECT_EQ(p["Number of Certificate algorithm records"], c.algorithms.size());
        EXPECT_EQ(p["Certificate Algorithms"].size(), c.certificatesListed);
        // The names are checked in detail for this case alone, as it has the widest masks. The
        // conversion to std::string makes this a comparison of text; two char pointers would be
        // compared by address.
        if (std::string(c.name) == "no protocol") {
            EXPECT_EQ(p["Measurement Algorithms"][0]["Specification"], "-");
            EXPECT_EQ(p["Measurement Algorithms"][0]["Algorithm"],
                      "TPM_ALG_RSASSA_2048, TPM_ALG_SHA_256, TPM_ALG_SHA_384, TPM_ALG_SHA_512, "
                      "TPM_ALG_SHA3_256, TPM_ALG_SHA3_384, TPM_ALG_SHA3_512, Unknown");
            // The hash mask 0xFF has 8 bits set and gives 8 names: six known algorithms and
            // "Unknown" for each of the two left over. A bit without a name is printed, not
            // dropped.
            EXPECT_EQ(p["Certificate Algorithms"][0]["Hash Algorithm"],
                      "TPM_ALG_SHA_256, TPM_ALG_SHA_384, TPM_ALG_SHA_512, TPM_ALG_SHA3_256, "
                      "TPM_ALG_SHA3_384, TPM_ALG_SHA3_512, Unknown, Unknown");
            // Slot groups count from 0, so the second certificate record is group 1. Its asym mask
            // 0x01 has the lowest bit alone and gives a single name.
            EXPECT_EQ(p["Certificate Algorithms"][1]["SlotGroup No"], 1);
            EXPECT_EQ(p["Certificate Algorithms"][1]["Base Algorithm"], "TPM_ALG_RSASSA_2048");
        }
    }
}

// The link-configuration reads: a failed one prints its own failure and
// nothing of the report.
TEST(CtrlShowAll, LinkConfigurationReadFailures) {
    struct Case {
        const char* name;
        json faults;
        const char* description;
    };
    // The record is read twice with the same opcode, and "call" picks which read fails. The
    // position matters: the first read has a description of its own, while the second shares its
    // text with the lane table. The descriptions are compared character for character.
    const Case cases[] = {
        {"first record read",
         json::array({{{"opcode", "0x0C020000"}, {"call", 1}, {"status", 3}}}),
         "Failed to retrieve link config information"},
        {"second record read",
         json::array({{{"opcode", "0x0C020000"}, {"call", 2}, {"status", "0x8100"}}}),
         "Failed to connect with Adatpter"},
        {"lane table",
         json::array({{{"opcode", "0x0C010000"}, {"status", 3}}}),
         "Failed to connect with Adatpter"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = runOn({"/c0", "show", "linkconfig", "J"}, "", c.faults);
        const auto b = blocks(r);
        // Exactly one block is required before b[0] is read, so a failed read may not add a second
        // block either.
        ASSERT_EQ(b.size(), 1u);
        EXPECT_EQ(b[0]["Command Status"]["Status"], "Failure");
        EXPECT_EQ(b[0]["Command Status"]["Description"], c.description);
        EXPECT_FALSE(b[0].contains("Response Data"));
        EXPECT_NE(r.exitCode, 0);
    }
}

// A failed power-saving read leaves its row and fails the command, also when
// a later read succeeds.
TEST(CtrlShowAll, PowerSavingReadFailures) {
    struct Case {
        const char* name;
        json faults;
        const char* row;
        int errCd;
    };
    // Each fault names the property row expected to carry it, because the two reads supply
    // different rows of the report.
    const Case cases[] = {
        {"manufacturing defaults", json::array({{{"opcode", "0x010E0201"}, {"status", 3}}}),
         "DsblLDPS", 3},
        {"controller properties", json::array({{{"opcode", "0x01020100"}, {"status", "0x8100"}}}),
         "SpnDwnUncDrv", 0x8100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = runOn({"/c0", "show", "gf", "J"}, "", c.faults);
        const ordered b = firstBlock(r);
        EXPECT_EQ(b["Command Status"]["Status"], "Failure");
        const ordered& detail = b["Command Status"]["Detailed Status"];
        // Stops here on an empty list, as detail[0] is read next. Unlike the show all tests, this
        // one does not limit the list to one entry; it checks the first.
        ASSERT_FALSE(detail.empty());
        EXPECT_EQ(detail[0]["Ctrl_Prop"], c.row);
        // The status is expected whole, 0x8100 and not its low byte, which is 0.
        EXPECT_EQ(detail[0]["ErrCd"], c.errCd);
        EXPECT_NE(r.exitCode, 0);
    }
}
