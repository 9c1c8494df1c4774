// /c2 set of the IT adapter's manufacturing and I/O-unit settings: each
// accepted value lands in the NVRAM copy of its page (the bytes asserted in
// the stand-in's kept state) and becomes current only at /c2 restart; each
// refused value leaves every page as it was and nothing is written. The host
// is the IT fixture, most tests with a manufacturing page 2 whose NVRAM copy
// differs from the current one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/system_views.h"

namespace {

using e2e::blockOf;
using e2e::hostNeutral;
using nlohmann::json;

// A fixed path in the fixture tree that is only ever read. Tests that need different pages write a
// changed copy through itHostWith.
const std::string kItHost = std::string(TOVRANE_FIXTURES) + "/hvk/default-host.json";

// Page 2: header, chip id, hardware settings; the NVRAM copy differs in one
// byte of the settings.
const char* const kMan2Current = "00000000 e6000000 01020304 05060708 090a0b0c";
// Only the last of the 20 bytes differs, 0x0d here against 0x0c in the current copy. The sbr cases
// rest on that: with equal copies the command has nothing to update, and the check of byte 19 in
// kAccepted expects this 0x0d.
const char* const kMan2Nvram = "00000000 e6000000 01020304 05060708 090a0b0d";

// The IT fixture as a scenario file, its adapter at minor 0 changed by
// `change`.
std::string itHostWith(void (*change)(json& pages)) {
    std::ifstream in(kItHost);
    json patch = json::parse(in);
    for (json& op : patch)
        if (op.value("path", "") == "/hvk")
            for (json& adapter : op["value"]["adapters"])
                if (adapter.value("minor", -1) == 0)
                    change(adapter["pages"]);
    const std::string path = e2e::makeTempDir() + "/settings-host.json";
    // The stream is a temporary that is flushed and closed at the end of this statement, so the
    // file is complete before its path reaches a run. Each call writes to a new folder, and
    // scenarios of different tests can't overwrite one another.
    std::ofstream(path) << patch.dump(1);
    return path;
}

void persistentManufacturingPages(json& pages) {
    // Pages 9/0 and 9/5 keep the fixture's bytes and change only their attribute, while 9/2 is
    // replaced whole, so nothing the fixture may say of it survives.
    pages["9/0"]["attribute"] = "persistent";
    pages["9/5"]["attribute"] = "persistent";
    pages["9/2"] = {{"attribute", "persistent"}, {"current", kMan2Current}, {"nvram", kMan2Nvram}};
}

void sbrInStep(json& pages) {
    // Must come first: it sets page 9/2 with differing copies, and the next line then makes the
    // NVRAM copy equal to the current one. In the other order the difference would be back.
    persistentManufacturingPages(pages);
    pages["9/2"]["nvram"] = kMan2Current;
}

// One state folder, run after run, as on one machine.
struct Host {
    // Tests build a Host as Host{scenario}, which leaves simDir to its initializer: each new
    // object gets a state folder of its own and starts from the scenario. Keep the scenario first
    // for that form. A copied Host would share the folder with its source.
    std::string scenario;
    std::string simDir = e2e::makeTempDir();

    // The state folder stays the same from run to run, which is how a restart or a repeated set
    // sees what an earlier command left. The working folder is new each time, so files a run
    // leaves there don't reach the next. The method is const because a run changes files on disk
    // and no member.
    e2e::RunResult run(std::vector<std::string> args) const {
        e2e::RunOptions options;
        options.env["TOVRANE_SIM_DIR"] = simDir;
        options.env["TOVRANE_SIM_SCENARIO"] = scenario;
        options.workDir = e2e::makeTempDir();
        options.files["corbelixconfit.ini"] = "DEBUGDIR=" + options.workDir + "\n";
        return e2e::run(args, options);
    }
    // The IT adapter's kept pages.
    json pages() const {
        // A missing state file is recorded as a test failure, then an empty object is returned so
        // that the caller can go on. Two such empty results would compare equal, and the recorded
        // failure is what keeps a before-and-after check from passing then.
        std::ifstream in(simDir + "/hvk-state.json");
        if (!in) {
            ADD_FAILURE() << "no state kept in " << simDir;
            return json::object();
        }
        const json state = json::parse(in);
        if (state.contains("adapters"))
            for (const json& a : state["adapters"])
                if (a.value("minor", -1) == 0)
                    return a["pages"];
        ADD_FAILURE() << "no adapter at minor 0 in " << simDir;
        return json::object();
    }
    // NVRAM writes (CONFIG action 4) in the transcript.
    int nvramWrites() const {
        // The count covers the whole life of the state folder, not the last run: two set commands
        // on one Host give 2. Refused writes that were sent count too, and records of either
        // adapter are counted, as the minor is not looked at. With no transcript the loop does not
        // start and the result is 0.
        std::ifstream in(simDir + "/hvk-transcript.jsonl");
        int writes = 0;
        for (std::string line; std::getline(in, line);) {
            const json l = json::parse(line);
            // Other records in the transcript may lack these keys, and reading a missing key of a
            // const json is not allowed, so both are looked up before the action is compared.
            if (l.contains("action") && l.contains("pageType") && l["action"] == 4)
                ++writes;
        }
        return writes;
    }
};

// The page bytes of a kept image (hex, blanks allowed).
std::vector<unsigned> bytesOf(const json& holder, const char* which) {
    // The blanks go first so that the pairs line up: "00000000 e6000000" becomes eight bytes with
    // 0xe6 at index 4. A missing image gives an empty vector and an odd last digit is dropped.
    // `holder` must be an object, since value() throws on a null page.
    std::string hex;
    for (char c : holder.value(which, ""))
        if (c != ' ')
            hex += c;
    std::vector<unsigned> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<unsigned>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// Little endian: bytes 00 08 give 0x0800, or 2048. Past the end it returns a number no 16-bit
// field can hold, so a page that is too short fails the comparison instead of being read out of
// bounds. Cut down to a three-bit field that number reads 7, which the refclk and perst checks
// don't expect either.
unsigned le16(const std::vector<unsigned>& b, size_t at) {
    return at + 1 < b.size() ? b[at] | b[at + 1] << 8 : 0xFFFFFFFFu;
}

// Takes up to n bytes and keeps NULs, so the caller compares the padding of a field as well as its
// text. A page that ends early gives a shorter string, which then differs from the expected one.
std::string textAt(const std::vector<unsigned>& b, size_t at, size_t n) {
    std::string s;
    for (size_t i = at; i < at + n && i < b.size(); ++i)
        s += static_cast<char>(b[i]);
    return s;
}

// Ties the printed status to the exit code in both directions. Whatever is not exactly "Success",
// a missing status included, must come with a nonzero exit.
void expectHonestExit(const e2e::RunResult& r, const json& block) {
    if (block["Command Status"].value("Status", "") == "Success")
        EXPECT_EQ(r.exitCode, 0) << r.out;
    else
        EXPECT_NE(r.exitCode, 0) << r.out;
}

// One accepted command with everything expected of it. `args` leaves out J, which the tests
// append, and `page` is the key under the adapter's "pages". Null `rows` mean that the response
// must have no data part at all.
struct Accepted {
    std::vector<std::string> args;
    const char* page;
    json rows;  // the response's "Controller Properties"
    const char* description;
    // What the NVRAM copy must hold after the command.
    std::function<void(const std::vector<unsigned>& nvram)> check;
};

// Manufacturing page 11's host trace buffer sizes, in KB.
void expectSizes(const std::vector<unsigned>& b, unsigned max, unsigned min, unsigned dec) {
    // The two sizes are 16-bit fields at bytes 80 and 82, the decrement a single byte at 78, which
    // is why 255 is its largest accepted value. at() throws on a page shorter than 79 bytes, and
    // that fails the test.
    EXPECT_EQ(le16(b, 80), max);
    EXPECT_EQ(le16(b, 82), min);
    EXPECT_EQ(b.at(78), dec);
}

// Builds the command, the expected rows and the byte check from the same three numbers, so they
// can't drift apart. The check captures the numbers by value because it runs long after this
// function has returned.
Accepted htbSizes(unsigned max, unsigned min, unsigned dec) {
    auto kb = [](unsigned size) { return std::to_string(size) + "KB"; };
    return {{"/c2", "set", "htbparams", "maxsize=" + std::to_string(max),
             "minsize=" + std::to_string(min), "decrementsize=" + std::to_string(dec)},
            "9/11",
            json::array({{{"Ctrl_Prop", "Host Trace Buffer Maximum Size"}, {"Value", kb(max)}},
                         {{"Ctrl_Prop", "Host Trace Buffer Minimum Size"}, {"Value", kb(min)}},
                         {{"Ctrl_Prop", "Host Trace Buffer Decrement Size"}, {"Value", kb(dec)}}}),
            "Host Trace Buffer parameters successfully programmed on this controller. Please "
            "reboot the system for the changes to take effect.",
            [=](const std::vector<unsigned>& b) { expectSizes(b, max, min, dec); }};
}

// Two tests walk this table: one expects each value to land, the other cuts reads of the same
// page. A new entry must therefore set a value whose page differs from the current copy, and its
// command must read the page before writing it. The last two field checks share the word at bytes
// 8-9: refclk is bits 9-11, so 1 is stored as 0x0200, and perst is bits 12-14, so 2 is stored as
// 0x2000.
const Accepted kAccepted[] = {
    {{"/c2", "set", "assemblynumber=A12345"},
     "9/0",
     json::parse(R"([{"Ctrl_Prop": "Assembly Number", "Value": "A12345"}])"),
     "None",
     [](const std::vector<unsigned>& b) {
         // The field is 16 bytes wide. Six characters must be followed by ten NULs, so a remainder
         // of a longer, older number would be noticed.
         EXPECT_EQ(textAt(b, 44, 16), std::string("A12345") + std::string(10, '\0'));
     }},
    {{"/c2", "set", "tracernumber=T0123456789ABCDE"},  // 16 characters fill the field
     "9/0",
     json::parse(R"([{"Ctrl_Prop": "Tracer Number", "Value": "T0123456789ABCDE"}])"),
     "None",
     [](const std::vector<unsigned>& b) { EXPECT_EQ(textAt(b, 60, 16), "T0123456789ABCDE"); }},
    htbSizes(2048, 1024, 64),
    htbSizes(128, 0, 255),  // the bounds
    {{"/c2", "set", "htbparams=off"},
     "9/11",
     json(),
     "Host Trace Buffer disabled successfully on this controller. Please reboot the system for "
     "the changes to take effect.",
     [](const std::vector<unsigned>& b) { expectSizes(b, 0, 0, 0); }},
    {{"/c2", "set", "refclk=1"},
     "15/0x1B/1",
     json::parse(R"([{"Ctrl_Prop": "PCIe Reference Clock",
                      "Value": "Please reboot the system for the changes to take effect"}])"),
     "None",
     [](const std::vector<unsigned>& b) { EXPECT_EQ(le16(b, 8) >> 9 & 7, 1u); }},
    {{"/c2", "set", "perst=2"},
     "15/0x1B/1",
     json::parse(R"([{"Ctrl_Prop": "PERST",
                      "Value": "Please reboot the system for the changes to take effect"}])"),
     "None",
     [](const std::vector<unsigned>& b) { EXPECT_EQ(le16(b, 8) >> 12 & 7, 2u); }},
    {{"/c2", "set", "sbr"},
     "9/2",
     json::parse(R"([{"Ctrl_Prop": "SBR",
                      "Value": "SBR has been updated.Please reset the adapter."}])"),
     "None",
     [](const std::vector<unsigned>& b) { EXPECT_EQ(b.at(19), 0x0Du); }},
};

TEST(HbaSettings, AnAcceptedValueLandsInNvramAndIsCurrentAfterRestart) {
    const std::string scenario = itHostWith(persistentManufacturingPages);
    for (const Accepted& c : kAccepted) {
        std::string name;
        for (const std::string& a : c.args)
            name += a + " ";
        SCOPED_TRACE(name);
        // A new Host for each case keeps settings from piling up and lets the write count below be
        // exactly 1. The scenario file can be shared because it is the same input for all of them.
        Host host{scenario};
        std::vector<std::string> args = c.args;
        args.push_back("J");
        const e2e::RunResult r = host.run(args);
        const json block = blockOf(r);
        const json& status = block["Command Status"];
        EXPECT_EQ(status["Status"], "Success") << r.out;
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(status["Description"], c.description);
        // A null entry asks for the absence of the whole response part, as with htbparams=off, and
        // not for an empty list.
        if (c.rows.is_null())
            EXPECT_FALSE(block.contains("Response Data")) << r.out;
        else
            EXPECT_EQ(block["Response Data"]["Controller Properties"], c.rows) << r.out;
        EXPECT_EQ(host.nvramWrites(), 1);

        // Taken before the restart and kept as a copy. The NVRAM bytes read from it are the
        // yardstick for the current bytes afterwards.
        const json page = host.pages()[c.page];
        const std::vector<unsigned> nvram = bytesOf(page, "nvram");
        c.check(nvram);
        // Current until the adapter is reset.
        EXPECT_NE(bytesOf(page, "current"), nvram);
        // Runs on the same Host, so the adapter comes up with the page just written. A failed
        // restart ends the test here, since the comparison after it would then say nothing about
        // the setting.
        const e2e::RunResult restart = host.run({"/c2", "restart"});
        ASSERT_EQ(restart.exitCode, 0) << restart.out;
        EXPECT_EQ(bytesOf(host.pages()[c.page], "current"), nvram);
    }
}

// A refused command. The description is compared whole, down to a trailing blank and newline where
// there is one, and `detailed` is compared as a whole array.
struct Refused {
    std::vector<std::string> args;
    const char* description;
    json detailed;  // null: no detailed status
};

json rangeRow(const char* prop, const char* msg) {
    // A list of exactly one row, so an additional row in the output fails the comparison too. The
    // order of the keys does not matter, as this json type keeps objects sorted. Despite the
    // function's name the read-only test uses it as well, for a row that has nothing to do with a
    // range.
    return json::array({{{"Ctrl", 0},
                         {"Status", "Failed"},
                         {"Ctrl_Prop", prop},
                         {"Value", "-"},
                         {"ErrMsg", msg},
                         {"ErrCd", 255}}});  // the writer prints a negative code as 255
}

TEST(HbaSettings, ARefusedValueChangesNoPage) {
    const std::string scenario = itHostWith(persistentManufacturingPages);
    const char* const maxRange = "valid range of Host trace buffer max size is 128<=val<=65535 KB";
    const char* const decRange =
        "valid range of Host trace buffer decrement size is 0<=val<=255 KB";
    // The values sit just past a limit: 17 characters for a 16-byte field, 127 under the minimum
    // of 128, 256 for a one-byte decrement. 65536 would become 0 in 16 bits, a valid refclk, perst
    // or minimum size, so those cases show that the check comes before any narrowing. With
    // maxsize=150, a minsize of 65536 is out of range and also above the maximum, and the range
    // message is the one expected; 200 breaks only the second rule.
    const Refused cases[] = {
        {{"/c2", "set", "assemblynumber=A1234567890123456"}, "Invalid Assembly Number. \n", json()},
        {{"/c2", "set", "tracernumber=T1234567890123456"}, "Invalid Tracer Number. \n", json()},
        {{"/c2", "set", "refclk=3"},
         "None",
         rangeRow("PCIe Reference Clock", "Valid range for reference clock is from 0 to 2")},
        {{"/c2", "set", "refclk=65536"},
         "None",
         rangeRow("PCIe Reference Clock", "Valid range for reference clock is from 0 to 2")},
        {{"/c2", "set", "perst=3"},
         "None",
         rangeRow("PERST", "Valid range for PERST is from 0 to 2")},
        {{"/c2", "set", "perst=65536"},
         "None",
         rangeRow("PERST", "Valid range for PERST is from 0 to 2")},
        {{"/c2", "set", "htbparams", "maxsize=127", "minsize=0", "decrementsize=0"},
         "None",
         rangeRow("Host Trace Buffer maximum size", maxRange)},
        {{"/c2", "set", "htbparams", "maxsize=65536", "minsize=0", "decrementsize=0"},
         "None",
         rangeRow("Host Trace Buffer maximum size", maxRange)},
        {{"/c2", "set", "htbparams", "maxsize=150", "minsize=200", "decrementsize=0"},
         "None",
         rangeRow("Host Trace Buffer minimum size",
                  "Minimum trace buffer size is greater than maximum size")},
        {{"/c2", "set", "htbparams", "maxsize=150", "minsize=65536", "decrementsize=0"},
         "None",
         rangeRow("Host Trace Buffer minimum size",
                  "valid range of Host trace buffer min size is 0<=val<=65535 KB")},
        {{"/c2", "set", "htbparams", "maxsize=150", "minsize=100", "decrementsize=256"},
         "None",
         rangeRow("Host Trace Buffer decrement size", decRange)},
    };
    for (const Refused& c : cases) {
        std::string name;
        for (const std::string& a : c.args)
            name += a + " ";
        SCOPED_TRACE(name);
        Host host{scenario};
        // The state file exists only after a run, so a harmless show creates it. Without this line
        // there would be nothing to compare with after the refusal.
        host.run({"/c2", "show"});  // the pages as kept before
        const json before = host.pages();
        std::vector<std::string> args = c.args;
        args.push_back("J");
        const e2e::RunResult r = host.run(args);
        const json block = blockOf(r);
        const json& status = block["Command Status"];
        EXPECT_EQ(status["Status"], "Failure") << r.out;
        expectHonestExit(r, block);
        EXPECT_EQ(status["Description"], c.description);
        if (c.detailed.is_null())
            EXPECT_FALSE(status.contains("Detailed Status")) << r.out;
        else
            EXPECT_EQ(status["Detailed Status"], c.detailed) << r.out;
        EXPECT_FALSE(block.contains("Response Data")) << r.out;
        // Nothing may even be sent. This is stricter than comparing pages, since a write that the
        // adapter refuses also leaves them alike but is counted.
        EXPECT_EQ(host.nvramWrites(), 0);
        EXPECT_EQ(host.pages(), before);
    }
}

// Firmware judges the write: a page the adapter holds read-only is refused
// and stays as it was.
void readOnlyManufacturingPage0(json& pages) {
    pages["9/0"]["attribute"] = "readOnly";
}

TEST(HbaSettings, AReadOnlyPageRefusesTheWrite) {
    // Both runs below use this one Host, so the write count at the end is the sum of the two: one
    // attempt for the text form and one for the J form.
    Host host{itHostWith(readOnlyManufacturingPage0)};
    const e2e::RunResult text = host.run({"/c2", "set", "assemblynumber=A12345"});
    EXPECT_XML_OK(text);
    EXPECT_NE(text.out.find("Adapter 2: Operation failed."), std::string::npos) << text.out;
    // With J the console line stays out of the document.
    const e2e::RunResult r = host.run({"/c2", "set", "assemblynumber=A12345", "J"});
    EXPECT_NE(r.err.find("Adapter 2: Operation failed."), std::string::npos) << r.err;
    const json status = blockOf(r)["Command Status"];
    EXPECT_EQ(status["Status"], "Failure");
    EXPECT_EQ(status["Description"], "None");
    EXPECT_EQ(status["Detailed Status"],
              rangeRow("Assembly Number", "Failed to programmed Assembly Number"));
    EXPECT_NE(r.exitCode, 0);
    EXPECT_EQ(host.nvramWrites(), 2);  // sent, and refused
    const json page = host.pages()["9/0"];
    // Where the page keeps an NVRAM copy, it must still equal the current bytes. Where it has
    // none, the fallback puts the current bytes on both sides and the line holds by itself.
    EXPECT_EQ(page.value("nvram", page.value("current", "")), page.value("current", ""));
}

TEST(HbaSettings, NothingIsWrittenWhenTheValueIsInPlace) {
    {
        SCOPED_TRACE("sbr");
        // Needs the scenario with equal copies. In the usual one the last byte of page 9/2 differs
        // and sbr would write.
        Host host{itHostWith(sbrInStep)};
        const e2e::RunResult r = host.run({"/c2", "set", "sbr", "J"});
        const json block = blockOf(r);
        EXPECT_EQ(r.exitCode, 0) << r.out;
        EXPECT_EQ(block["Response Data"]["Controller Properties"],
                  json::parse(R"([{"Ctrl_Prop": "SBR", "Value": "SBR update is not required."}])"));
        EXPECT_EQ(host.nvramWrites(), 0);
    }
    {
        // PERST as the NVRAM copy has it is current only after the reset:
        // before it the write is repeated, after it there is nothing to do.
        SCOPED_TRACE("perst");
        Host host{itHostWith(persistentManufacturingPages)};
        ASSERT_EQ(host.run({"/c2", "set", "perst=1"}).exitCode, 0);
        // The same value again, before any restart. The current copy still has the old setting, so
        // this is a second real write and the count reaches 2.
        ASSERT_EQ(host.run({"/c2", "set", "perst=1"}).exitCode, 0);
        EXPECT_EQ(host.nvramWrites(), 2);
        ASSERT_EQ(host.run({"/c2", "restart"}).exitCode, 0);
        const e2e::RunResult r = host.run({"/c2", "set", "perst=1", "J"});
        const json block = blockOf(r);
        EXPECT_EQ(r.exitCode, 0) << r.out;
        EXPECT_EQ(
            block["Response Data"]["Controller Properties"],
            json::parse(R"([{"Ctrl_Prop": "PERST", "Value": "Requested value is already set."}])"));
        // Still the two writes from before the restart: the count is never reset, so an unchanged
        // number shows that the third set sent nothing.
        EXPECT_EQ(host.nvramWrites(), 2);
    }
}

// Runs `args` (J added) with one fault rule: the status block of a run that
// must fail, its failure and failing exit checked.
template <typename H>
json failedStatus(const H& host, const json& rule, std::vector<std::string> args) {
    // The file is closed at the end of this statement, before the run starts. It replaces earlier
    // rules and is not removed here, so callers use a Host of their own for each case and take
    // their "before" pages first, while no rule is in place.
    std::ofstream(host.simDir + "/hvk-faults.json") << json::array({rule}).dump();
    args.push_back("J");
    const e2e::RunResult r = host.run(args);
    const json status = blockOf(r)["Command Status"];
    EXPECT_EQ(status["Status"], "Failure") << r.out;
    EXPECT_NE(r.exitCode, 0);
    return status;
}

// A page request the adapter fails: a failure row, a failing exit and no
// page changed.
TEST(HbaSettings, AFailedPageRequestIsAFailureRow) {
    struct Case {
        std::vector<std::string> args;
        const char* pageKey;
        int action;
        const char* prop;
        const char* msg;
    };
    // The same command is stopped at successive steps of its page access: action 0 asks for the
    // header, 1 reads the current copy, 6 reads the NVRAM copy and 4 writes it. For refclk the
    // message tells the steps apart, "Failed to get" for the read and "Failed to set" for the
    // write, while sbr has one message for all three.
    const Case cases[] = {
        {{"/c2", "set", "sbr"}, "9/2", 0, "SBR", "Failed to update the SBR."},
        {{"/c2", "set", "sbr"}, "9/2", 6, "SBR", "Failed to update the SBR."},
        {{"/c2", "set", "sbr"}, "9/2", 4, "SBR", "Failed to update the SBR."},
        {{"/c2", "set", "tracernumber=T1"},
         "9/0",
         4,
         "Tracer Number",
         "Failed to programmed Tracer Number "},
        {{"/c2", "set", "htbparams=off"},
         "9/11",
         0,
         "Host Trace Buffer parameters",
         "man page 11 is not supported."},
        {{"/c2", "set", "refclk=2"},
         "15/0x1B/1",
         1,
         "PCIe Reference Clock",
         "Failed to get PcieIo Unit Page1"},
        {{"/c2", "set", "refclk=2"},
         "15/0x1B/1",
         4,
         "PCIe Reference Clock",
         "Failed to set Reference clock "},
        {{"/c2", "set", "perst=1"}, "15/0x1B/1", 4, "PERST", "Failed to set PERST "},
    };
    const std::string scenario = itHostWith(persistentManufacturingPages);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[2] + " action " + std::to_string(c.action));
        Host host{scenario};
        host.run({"/c2", "show"});
        const json before = host.pages();
        const json status = failedStatus(host,
                                         {{"kind", "mpi"},
                                          {"function", "0x04"},
                                          {"pageKey", c.pageKey},
                                          {"action", c.action},
                                          {"iocStatus", "0x0022"}},
                                         c.args);
        // Stops here when the part is missing, because the next line indexes into a const json,
        // where a missing key must not be read.
        ASSERT_TRUE(status.contains("Detailed Status")) << status;
        const json row = status["Detailed Status"][0];
        EXPECT_EQ(row["Ctrl_Prop"], c.prop);
        EXPECT_EQ(row["ErrMsg"], c.msg);
        EXPECT_EQ(row["Status"], "Failed");
        EXPECT_EQ(host.pages(), before);
    }
}

// PCIe IO unit page 1 whose phy count disagrees with the phys it holds is
// not whole: nothing goes back from it, and the failure names the page.
TEST(HbaSettings, AnIoUnitPageCountingOtherPhysWritesNothingBack) {
    const std::string scenario = itHostWith(persistentManufacturingPages);
    // JSON has no number written +1, so the signed counts go in as strings and zero as a plain
    // number. Both commands are tried because they change different bits of the same page.
    for (const char* words : {"perst=1", "refclk=2"})
        for (const json& count : {json("-1"), json("+1"), json(0)}) {
            SCOPED_TRACE(std::string(words) + " count " + count.dump());
            Host host{scenario};
            host.run({"/c2", "show"});
            const json before = host.pages();
            const json status = failedStatus(host,
                                             {{"kind", "mpi"},
                                              {"function", "0x04"},
                                              {"pageKey", "15/0x1B/1"},
                                              {"listCount", count}},
                                             {"/c2", "set", words});
            ASSERT_TRUE(status.contains("Detailed Status")) << status;
            // The same message as for a read that failed outright in the test above: the page is
            // rejected at the reading step, before any write is built from it.
            EXPECT_EQ(status["Detailed Status"][0]["ErrMsg"], "Failed to get PcieIo Unit Page1");
            EXPECT_EQ(host.pages(), before);
        }
}

// A setting whose page comes back cut (empty, inside its header, at 8
// bytes, at half) writes nothing back from it: a failure that names the page,
// a failing exit, every page as it was and no NVRAM write.
TEST(HbaSettings, APageReadCutShortWritesNothingBack) {
    const std::string scenario = itHostWith(persistentManufacturingPages);
    for (const Accepted& c : kAccepted) {
        // A separate Host, without rules, whose only job is to tell the page's length. The cut at
        // half then follows the fixture: the 20 bytes of page 9/2 give cuts at 0, 3, 8 and 10.
        Host probe{scenario};
        probe.run({"/c2", "show"});
        const size_t length = bytesOf(probe.pages()[c.page], "current").size();
        // The explicit size_t values give the braced list one element type, which the loop needs
        // to compile next to `length / 2`.
        for (const size_t cut : {size_t(0), size_t(3), size_t(8), length / 2}) {
            SCOPED_TRACE(c.args[2] + " " + c.page + " cut at " + std::to_string(cut));
            Host host{scenario};
            host.run({"/c2", "show"});
            const json before = host.pages();
            // Every read of the page delivers at most `cut` bytes; the
            // header request carries no data.
            const json status = failedStatus(
                host, {{"kind", "mpi"}, {"adapter", 0}, {"function", "0x04"}, {"pageKey", c.page}, {"shortData", cut}},
                c.args);
            // Here the page is named in the description, by the same key as in the table, for
            // example "page 9/2 was not read whole". Only that part is matched, so other text
            // around it may vary.
            EXPECT_NE(status.value("Description", "").find(std::string("page ") + c.page + " was not read whole"),
                      std::string::npos)
                << status;
            EXPECT_EQ(host.nvramWrites(), 0);
            EXPECT_EQ(host.pages(), before);
        }
    }
}

std::string joined(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& w : words)
        text += (text.empty() ? "" : " ") + w;
    return text;
}

// Both adapters' kept pages.
json keptPages(const std::string& simDir) {
    // Unlike Host::pages this reports no failure when the file is missing and returns an empty
    // object. The result is keyed by minor number as text, so one comparison covers both adapters
    // and also catches a setting that lands on the wrong one.
    std::ifstream in(simDir + "/hvk-state.json");
    json pages = json::object();
    if (!in)
        return pages;
    const json state = json::parse(in);
    for (const json& a : state.value("adapters", json::array()))
        pages[std::to_string(a.value("minor", -1))] = a["pages"];
    return pages;
}

// The options a command may end with (nolog, logfile, J) say how the run
// prints and logs; they are no property of the adapter. Each setting form of
// both adapters, followed by them, must change both adapters' pages exactly
// as the same form alone does, with as many NVRAM writes.
TEST(HbaSettings, RunOptionsAfterASettingChangeNothingOfIt) {
    // The htbparams, refclk, perst and sbr forms appear for /c2 only. The split address is the
    // same one as the whole: 5a1b2c3 and d4e5f6070, seven and nine digits, join to
    // 5a1b2c3d4e5f6070.
    const std::vector<std::vector<std::string>> forms = {
        {"/c2", "set", "assemblynumber=A12345"},
        {"/c2", "set", "tracernumber=T7"},
        {"/c2", "set", "htbparams", "maxsize=2048", "minsize=1024", "decrementsize=64"},
        {"/c2", "set", "htbparams=off"},
        {"/c2", "set", "refclk=1"},
        {"/c2", "set", "perst=2"},
        {"/c2", "set", "sbr"},
        {"/c2", "set", "sasadd=5a1b2c3d4e5f6070"},
        {"/c2", "set", "sasaddhi=5a1b2c3", "sasaddlow=d4e5f6070"},
        {"/c2", "set", "sasadd=5a1b2c3d4e5f6070", "methodport"},
        {"/c2", "set", "sasadd=5a1b2c3d4e5f6070", "devicename"},
        {"/c3", "set", "assemblynumber=A9"},
        {"/c3", "set", "tracernumber=T2"},
        {"/c3", "set", "sasadd=5a1b2c3d4e5f6070"},
        {"/c3", "set", "sasaddhi=5a1b2c3", "sasaddlow=d4e5f6070"},
        {"/c3", "set", "sasadd=5a1b2c3d4e5f6070", "methodport"},
        {"/c3", "set", "sasadd=5a1b2c3d4e5f6070", "devicename"},
    };
    // J comes alone with nolog and logfile without J, so both output styles are covered. The words
    // are put after the form, where a parser could take them for part of the setting.
    const std::vector<std::vector<std::string>> tails = {
        {"nolog"}, {"J", "nolog"}, {"nolog", "logfile=run.txt"}};
    const std::string scenario = itHostWith(persistentManufacturingPages);
    json initial;
    {
        Host host{scenario};
        host.run({"/c2", "show"});
        // The pages after a mere show, the baseline for telling whether a form did anything.
        initial = keptPages(host.simDir);
    }
    for (const std::vector<std::string>& form : forms) {
        SCOPED_TRACE(joined(form));
        Host clean{scenario};
        const e2e::RunResult done = clean.run(form);
        ASSERT_EQ(done.exitCode, 0) << done.out;
        // The reference for the tails below. The check that follows demands a changed page or at
        // least one write; without it a form that silently did nothing would agree with its tails
        // and pass.
        const json changed = keptPages(clean.simDir);
        // The serial boot ROM is rebuilt from the NVRAM copy as it stands:
        // its write leaves the same bytes.
        ASSERT_TRUE(changed != initial || clean.nvramWrites() > 0);
        for (const std::vector<std::string>& tail : tails) {
            std::vector<std::string> args = form;
            args.insert(args.end(), tail.begin(), tail.end());
            SCOPED_TRACE(joined(args));
            // Starts from the same scenario as the reference run, not from its result. On the
            // already changed state an ignored setting would look like a successful one.
            Host host{scenario};
            const e2e::RunResult r = host.run(args);
            EXPECT_XML_OK(r);
            EXPECT_EQ(r.exitCode, 0) << r.out;
            EXPECT_EQ(keptPages(host.simDir), changed);
            EXPECT_EQ(host.nvramWrites(), clean.nvramWrites());
        }
    }
}

TEST(HbaSettings, OutputsMatchTheirGoldenFiles) {
    const std::string scenario = itHostWith(persistentManufacturingPages);
    // Both accepted and refused commands are listed, the 17-character number and refclk=65536
    // among the latter, so the loop below asserts no particular exit code.
    const std::vector<std::pair<std::vector<std::string>, std::string>> runs = {
        {{"/c2", "set", "assemblynumber=A12345"}, "settings_assembly.txt"},
        {{"/c2", "set", "assemblynumber=A12345", "J"}, "settings_assembly_J.txt"},
        {{"/c2", "set", "assemblynumber=A1234567890123456"}, "settings_assembly_17.txt"},
        {{"/c2", "set", "htbparams", "maxsize=2048", "minsize=1024", "decrementsize=64"},
         "settings_htb.txt"},
        {{"/c2", "set", "htbparams=off"}, "settings_htb_off.txt"},
        {{"/c2", "set", "refclk=65536"}, "settings_refclk_range.txt"},
        {{"/c2", "set", "refclk=65536", "J"}, "settings_refclk_range_J.txt"},
        {{"/c2", "set", "sbr"}, "settings_sbr_updated.txt"},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.second);
        // Each output starts from the untouched scenario, so the order of the list has no
        // influence on the golden files.
        Host host{scenario};
        const e2e::RunResult r = host.run(run.first);
        EXPECT_XML_OK(r);
        EXPECT_GOLDEN("hba/" + run.second, hostNeutral(r));
    }
}

}  // namespace
