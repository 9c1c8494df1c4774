// Changing the properties of virtual drives on simulated hosts: each change
// followed by the drive's report that shows it, the refusals that leave the
// host as it was, the one row per drive and property in ascending drive
// number, and the statuses and exit codes a mixed outcome ends with.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/sim_host.h"

namespace {

using e2e::SimHost;
using e2e::controllerBlock;
using nlohmann::json;

// Reads a volume's properties. The last test counts these requests and makes them fail, to see how
// write-back is judged.
constexpr const char* kGetProperties = "0x03030000";
// Writes a volume's properties. Several changes can travel in one such request, so the tests count
// them to see what was really sent.
constexpr const char* kSetProperties = "0x03040000";
// The hidden setting has its own request, separate from the properties write, and its status is
// judged by a stricter rule.
constexpr const char* kSetHidden = "0x03040020";

// Takes the list by value, so the caller's arguments stay as they were and can be used again for
// the text run. J goes at the end.
std::vector<std::string> withJ(std::vector<std::string> args) {
    args.push_back("J");
    return args;
}

// Gives an empty list when the block has no detailed status, so callers can loop over the result
// or take its size without asking first. The block itself must have a "Command Status".
json rowsOf(const json& block) {
    return block["Command Status"].value("Detailed Status", json::array());
}

// "VD/Property/Value/Status/ErrCd" of each row, for compact comparisons.
std::vector<std::string> rowSummary(const json& block) {
    // Switching off AutoBGI on drive 1 gives "1/AutoBGI/Off/Success/0". The message is left out
    // and has to be checked separately where it matters. An absent number shows as -1, so it
    // cannot be taken for drive 0.
    std::vector<std::string> out;
    for (const json& row : rowsOf(block))
        out.push_back(std::to_string(row.value("VD", -1)) + "/" + row.value("Property", "") +
                      "/" + row.value("Value", "") + "/" + row.value("Status", "") + "/" +
                      std::to_string(row.value("ErrCd", 0)));
    return out;
}

// Finds a volume in the stored state by its target id and not by its place in the list, so the
// result does not depend on the order in which the host keeps its volumes.
json vdDocOf(const json& state, int controller, int targetId) {
    for (const json& vd : state["controllers"][controller]["virtualDrives"])
        if (vd.value("targetId", -1) == targetId)
            return vd;
    // An empty object makes later value() calls fall back to their default. Callers pick a default
    // that differs from what they expect, so a volume that is not found fails the check.
    return json::object();
}

// The run of a set command in text and in J on two hosts alike; returns the
// J block and adds the text payload to `golden`.
json setBoth(const std::vector<std::string>& args, int exitCode, std::string& golden,
             const SimHost& jsonHost, const SimHost& textHost) {
    // Two hosts are needed because the command changes the state: a second run on the same host
    // would start from the result of the first. Both hosts must have gone through the same
    // commands before.
    const e2e::RunResult text = textHost.run(args);
    EXPECT_XML_OK(text);
    EXPECT_EQ(text.exitCode, exitCode) << text.out;
    std::string line;
    for (const std::string& a : args)
        line += (line.empty() ? "" : " ") + a;
    // Only the text output is added. The string grows over the whole table, so the order of the
    // entries is also the order of the golden file.
    golden += "== " + line + "\n" + e2e::hostIndependentPayload(text.out);
    const e2e::RunResult j = jsonHost.run(withJ(args));
    EXPECT_EQ(j.exitCode, exitCode) << j.out;
    return controllerBlock(j);
}

struct Change {
    // The arguments after "set"; the test puts the drive and the verb in front of them.
    std::vector<std::string> set;
    const char* section;  // "row" for the drive's summary row, else a key of "VD0 Properties"
    const char* key;
    // Looked up in the JSON report at the given place, and also searched for anywhere in the text
    // report.
    const char* shown;
};

TEST(VdProps, EachChangeShowsInTheDrivesReport) {
    // Each entry starts from a new host, so a value shows one change against the defaults. The
    // Cache column joins three policies: from RWBD, rdcache=nora turns R into NR, wrcache=awb
    // turns WB into AWB, and iopolicy=cached turns D into C. The last entry sets three policies in
    // one command and gets NRWTC, which shows that none of them overwrites another.
    const std::vector<Change> changes = {
        {{"wrcache=wt"}, "VD0 Properties", "Write Cache(initial setting)", "WriteThrough"},
        {{"wrcache=awb"}, "row", "Cache", "RAWBD"},
        {{"rdcache=nora"}, "row", "Cache", "NRWBD"},
        {{"iopolicy=cached"}, "row", "Cache", "RWBC"},
        {{"accesspolicy=ro"}, "row", "Access", "RO"},
        {{"accesspolicy=blocked"}, "row", "Access", "B"},
        {{"pdcache=on"}, "VD0 Properties", "Disk Cache Policy", "Enabled"},
        {{"pdcache=off"}, "VD0 Properties", "Disk Cache Policy", "Disabled"},
        {{"name=Fifteen_chars_"}, "row", "Name", "Fifteen_chars_"},
        {{"unmap=on"}, "VD0 Properties", "Unmap Enabled", "Yes"},
        {{"cbsize=1", "cbmode=1"}, "VD0 Properties", "Cachebypass size", "Cachebypass-128k"},
        {{"cbsize=2", "cbmode=7"}, "VD0 Properties", "Cachebypass Mode", "Cachebypass Disable"},
        {{"hidden=on"}, "row", "Access", "HD"},
        {{"wrcache=wt", "rdcache=nora", "iopolicy=cached"}, "row", "Cache", "NRWTC"},
    };
    std::string golden;
    for (const Change& c : changes) {
        std::vector<std::string> args = {"/c0/v0", "set"};
        args.insert(args.end(), c.set.begin(), c.set.end());
        SCOPED_TRACE(args.back());
        // Declared inside the loop, so that "pdcache=off", for example, is not tested on a host
        // where the entry before it switched the cache on.
        SimHost jsonHost, textHost;
        const json block = setBoth(args, 0, golden, jsonHost, textHost);
        EXPECT_EQ(block["Command Status"].value("Status", ""), "Success");
        // One row per property, except that cbsize and cbmode share one. The comparison yields 1
        // when the first argument starts with cbsize, so two arguments give 2 - 1 = 1 row, while
        // three cache policies give 3 - 0 = 3. This relies on cbsize being first in its entry.
        EXPECT_EQ(rowsOf(block).size(), c.set.size() - (c.set[0].rfind("cbsize", 0) == 0));
        for (const json& row : rowsOf(block))
            EXPECT_EQ(row.value("Status", ""), "Success") << row.dump();

        // Both hosts are asked, which proves that the command has the same effect with and without
        // J.
        for (const SimHost* host : {&jsonHost, &textHost}) {
            const e2e::RunResult shown = host->run({"/c0/v0", "show", "all", "J"});
            EXPECT_EQ(shown.exitCode, 0);
            const json data = controllerBlock(shown)["Response Data"];
            // The summary row is the first element of a list under the drive's path, while the
            // properties form an object. The two places therefore need different lookups.
            const json value = std::string(c.section) == "row" ? data["/c0/v0"][0][c.key]
                                                               : data[c.section][c.key];
            EXPECT_EQ(value, c.shown) << data.dump(1);
            const e2e::RunResult text = host->run({"/c0/v0", "show", "all"});
            EXPECT_XML_OK(text);
            EXPECT_NE(text.out.find(c.shown), std::string::npos);
        }
    }
    // Compared once after the loop, since the file covers all entries together.
    EXPECT_GOLDEN("vdprops/changes.txt", golden);
}

TEST(VdProps, SettingsWithoutAReportColumnAreKept) {
    SimHost host;
    const e2e::RunResult r =
        host.run({"/c0/v1", "set", "autobgi=off", "emulationtype=1", "bootdrive=on", "J"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    // Rows follow the order in which the properties were typed.
    EXPECT_EQ(rowSummary(controllerBlock(r)),
              (std::vector<std::string>{"1/AutoBGI/Off/Success/0",
                                        "1/Emulation Type/1/Success/0",
                                        "1/Boot Drive/On/Success/0"}));
    // The report has no column for these settings, so the host's stored state is the place to see
    // that they arrived.
    const json vd = vdDocOf(host.state(), 0, 1);
    EXPECT_EQ(vd.value("noBgi", false), true);
    EXPECT_EQ(vd.value("emulationDisabled", false), true);
    const e2e::RunResult bgi = host.run({"/c0/v1", "show", "autobgi", "J"});
    EXPECT_NE(bgi.out.find("OFF"), std::string::npos) << bgi.out;
    // The boot drive is the BIOS record's first word: target id 1.
    const std::string bios =
        host.state()["controllers"][0]["records"].value("KX_BIOS_DATA", std::string());
    // The word is stored with its low byte first, so target id 1 reads "0100".
    EXPECT_EQ(bios.substr(0, 4), "0100");

    const e2e::RunResult off = host.run({"/c0/v1", "set", "bootdrive=off", "autobgi=on"});
    EXPECT_EQ(off.exitCode, 0) << off.out;
    // With no boot drive the word is all ones. Zero could not serve for that, since it is the id
    // of the first volume.
    EXPECT_EQ(host.state()["controllers"][0]["records"].value("KX_BIOS_DATA", std::string())
                  .substr(0, 4),
              "ffff");
    // The default is true where false is expected, the reverse of the earlier check, so a missing
    // field cannot pass in either direction.
    EXPECT_EQ(vdDocOf(host.state(), 0, 1).value("noBgi", true), false);
}

struct Refusal {
    std::vector<std::string> args;
    int exitCode;
    const char* description;  // of the status block
    // In the form that rowSummary gives, and in the order of the output. Empty when the command is
    // refused, or ends, before any drive is looked at.
    std::vector<std::string> rows;
};

TEST(VdProps, BadValuesAreRefusedAndChangeNothing) {
    // Options that the tool cannot accept for any drive end with 255 and a description; values
    // judged for a drive end with 1 and a row. In its low byte 258 is 2, so the entry makes sure
    // that the number is judged before it is cut to a byte. The last entry is no refusal: a
    // controller without volumes has nothing to change and reports success.
    const std::vector<Refusal> refusals = {
        {{"/c0/v0", "set", "wrcache=fwb"}, 255, "Unsupported writecache option", {}},
        {{"/c0/vall", "set", "bootdrive=on"}, 255, "Only one VD can be set as Boot Drive.", {}},
        {{"/c0/v0,1", "set", "bootdrive=on"}, 255, "Only one VD can be set as Boot Drive.", {}},
        {{"/c0/v0", "set", "name=Sixteen_chars_xx"}, 1, "None", {"0/Name/-/Failed/255"}},
        // A name the field cannot show as typed: not printable ASCII.
        {{"/c0/v0", "set", "name=Gr\xC3\xB6"}, 1, "None", {"0/Name/-/Failed/255"}},
        {{"/c0/v0", "set", "name=ab\x01"}, 1, "None", {"0/Name/-/Failed/255"}},
        {{"/c0/v0", "set", "names=a,b"}, 255, "None", {"0/Name/b/Failed/255"}},
        {{"/c0/v0", "set", "emulationtype=3"}, 1, "None", {"0/Emulation Type/3/Failed/255"}},
        {{"/c0/v0", "set", "emulationtype=258"}, 1, "None", {"0/Emulation Type/258/Failed/255"}},
        {{"/c0/v0", "set", "emulationtype=0"}, 1, "None", {"0/Emulation Type/0/Failed/255"}},
        {{"/c0/v0", "set", "cbsize=3", "cbmode=1"}, 1, "None", {"0/Cachebypass/3/Failed/255"}},
        // The mode is judged first, and the drive's later properties wait.
        {{"/c0/v0", "set", "cbsize=3", "cbmode=8", "rdcache=nora"},
         1,
         "None",
         {"0/Cachebypass/3/Failed/255"}},
        {{"/c0/v0", "set", "security=on"}, 1, "None", {"0/Security/-/Failed/255"}},
        {{"/c0/v0", "set", "security=off"}, 1, "None", {"0/Security/-/Failed/255"}},
        {{"/c0/v0", "set", "hostaccess=sharedaccess"}, 1, "None", {"0/HostAccess/-/Failed/255"}},
        {{"/c0/v0", "set", "accesspolicy=rmvblkd"}, 1, "None", {"0/AccPolicy/RmvBlkd/Failed/255"}},
        {{"/c0/v0", "set", "ssdcaching=on"}, 1, "None", {"0/SSDCaching/On/Failed/255"}},
        // The firmware's own refusal: the drive has no protection information.
        {{"/c0/v0", "set", "pi=off"}, 1, "None", {"0/Data Protection/Off/Failed/100"}},
        {{"/c0/v7", "set", "rdcache=nora"}, 1, "None", {"7/-/-/Failed/255"}},
        {{"/c1/vall", "set", "rdcache=nora"}, 0, "No VD's have been configured.", {}},
    };
    std::string golden;
    for (const Refusal& c : refusals) {
        // The third argument is the first property, which tells the entries apart better than the
        // drive does.
        SCOPED_TRACE(c.args[2]);
        SimHost jsonHost, textHost;
        // Both hosts get the same first command, so that the state is compared after a command has
        // already run and the hosts stay alike.
        for (const SimHost* host : {&jsonHost, &textHost})
            EXPECT_EQ(host->run({"/c0/vall", "show"}).exitCode, 0);
        // Taken from one host and used for both. This works because the two were built alike and
        // have run the same command.
        const std::string before = jsonHost.stateText();
        const json block = setBoth(c.args, c.exitCode, golden, jsonHost, textHost);
        EXPECT_EQ(block["Command Status"].value("Description", ""), c.description);
        // The entry with exit code 0 is the one that expects Success; all others must report
        // Failure.
        EXPECT_EQ(block["Command Status"].value("Status", ""),
                  c.exitCode == 0 ? "Success" : "Failure");
        EXPECT_EQ(rowSummary(block), c.rows);
        EXPECT_EQ(jsonHost.stateText(), before);
        EXPECT_EQ(textHost.stateText(), before);
        // Holds for pi=off as well, although the firmware itself refuses that one: protection
        // information is not changed through the properties write.
        EXPECT_TRUE(jsonHost.mailboxes(kSetProperties).empty());
    }
    EXPECT_GOLDEN("vdprops/refusals.txt", golden);
}

TEST(VdProps, EachAttributeGoesToItsOwnHandlerOnce) {
    SimHost host;
    // Boot drive and protection information each take only their own
    // attribute; the cache-bypass mode is read with its size.
    e2e::RunResult r = host.run({"/c0/v1", "set", "cbsize=1", "cbmode=2", "bootdrive=off",
                                 "pi=off", "rdcache=nora", "J"});
    // One failed property is enough for exit code 1, even though the other three rows report
    // success.
    EXPECT_EQ(r.exitCode, 1) << r.out;
    EXPECT_EQ(rowSummary(controllerBlock(r)),
              (std::vector<std::string>{"1/Cachebypass/-/Success/0", "1/Boot Drive/Off/Success/0",
                                        "1/Data Protection/Off/Failed/100",
                                        "1/rdCache/NoRA/Success/0"}));
    // The refused protection setting does not undo what was accepted in the same command: size and
    // mode are both stored.
    const json vd = vdDocOf(host.state(), 0, 1);
    EXPECT_EQ(vd["cacheBypass"], (json{{"size", 1}, {"mode", 2}}));

    // A property named twice is set with each value in turn.
    r = host.run({"/c0/v1", "set", "wrcache=wb", "wrcache=wt", "J"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(rowSummary(controllerBlock(r)), (std::vector<std::string>{"1/wrCache/WB/Success/0",
                                                                "1/wrCache/WT/Success/0"}));
    // One write of the record per volume and command, whatever it carries:
    // cbsize with rdcache, then the two write caches.
    EXPECT_EQ(host.mailboxes(kSetProperties).size(), 2u);
    const e2e::RunResult shown = host.run({"/c0/v1", "show", "all", "J"});
    // The later of the two values stays, so write caches named twice end with WriteThrough.
    EXPECT_EQ(controllerBlock(shown)["Response Data"]["VD1 Properties"]
                  .value("Write Cache(initial setting)", ""),
              "WriteThrough");
}

TEST(VdProps, DrivesAreHandledInAscendingNumberAndARefusalChangesNone) {
    SimHost host;
    // A number that names no volume is foretold: no volume is changed, and
    // each row says why.
    host.run({"/c0", "show"});
    // Taken after a show, so that the comparison starts from a state that a command has already
    // passed through.
    const json before = host.state();
    e2e::RunResult r = host.run({"/c0/v5,1,0", "set", "rdcache=nora", "name=Both", "J"});
    EXPECT_EQ(r.exitCode, 1) << r.out;
    json block = controllerBlock(r);
    EXPECT_EQ(block["Command Status"].value("Status", ""), "Failure");
    // A drive held back gets one row with "-" for property and value, not one per property,
    // because no property was tried. The rows follow the drive number although the command said
    // 5,1,0.
    EXPECT_EQ(rowSummary(block), (std::vector<std::string>{"0/-/-/Failed/255", "1/-/-/Failed/255",
                                                           "5/-/-/Failed/255"}));
    EXPECT_EQ(rowsOf(block)[0].value("ErrMsg", ""),
              "Not changed: another virtual drive is refused.");
    EXPECT_EQ(rowsOf(block)[2].value("ErrMsg", ""), "Invalid VD number");
    EXPECT_EQ(host.state()["controllers"], before["controllers"]);

    r = host.run({"/c0/v1,0", "set", "rdcache=nora", "name=Both", "J"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    // The same command without the unknown number goes through. Rows are grouped by drive first,
    // and within a drive they keep the typed order of the properties.
    EXPECT_EQ(rowSummary(controllerBlock(r)),
              (std::vector<std::string>{"0/rdCache/NoRA/Success/0", "0/Name/Both/Success/0",
                                        "1/rdCache/NoRA/Success/0", "1/Name/Both/Success/0"}));
    for (int target : {0, 1})
        EXPECT_EQ(vdDocOf(host.state(), 0, target).value("name", ""), "Both");

    r = host.run({"/c0/vall", "set", "iopolicy=direct", "J"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(rowSummary(controllerBlock(r)), (std::vector<std::string>{"0/IoPolicy/Direct/Success/0",
                                                                "1/IoPolicy/Direct/Success/0"}));
}

TEST(VdProps, FirmwareStatusesAreJudgedWhole) {
    {
        // A refused write: a failed row with the firmware's text, nothing kept.
        SimHost host;
        // Without json::array the nested braces could be read as an object; the host expects a
        // list of faults, even for a single one.
        host.faults(json::array({{{"opcode", kSetProperties}, {"status", 3}}}));
        const e2e::RunResult r = host.run({"/c0/v0", "set", "name=Kept", "J"});
        EXPECT_EQ(r.exitCode, 1) << r.out;
        const json rows = rowsOf(controllerBlock(r));
        // An assertion, because the lines below index the first row and must not do so on an empty
        // list.
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].value("ErrCd", 0), 3);
        EXPECT_EQ(rows[0].value("Status", ""), "Failed");
        // The name the volume had before. The refused write must leave the stored one alone.
        EXPECT_EQ(vdDocOf(host.state(), 0, 0).value("name", ""), "Data");
    }
    {
        // A library status is a failure whatever its low byte.
        SimHost host;
        host.faults(json::array({{{"opcode", kSetProperties}, {"status", 0x8100}}}));
        const e2e::RunResult r = host.run({"/c0/v0", "set", "rdcache=nora", "J"});
        // The low byte of 0x8100 is 0, so a status cut to eight bits would end the command as a
        // success.
        EXPECT_NE(r.exitCode, 0) << r.out;
        const json rows = rowsOf(controllerBlock(r));
        ASSERT_EQ(rows.size(), 1u);
        // The row keeps the full status, 33024 in decimal, so the cause is not lost even though
        // the exit code cannot hold it.
        EXPECT_EQ(rows[0].value("ErrCd", 0), 0x8100);
        EXPECT_EQ(rows[0].value("Status", ""), "Failed");
        EXPECT_EQ(rows[0].value("ErrMsg", ""), "Failed to set Cache Policy");
    }
    {
        // Success with a reboot to follow: the write is taken and said so.
        SimHost host;
        host.faults(json::array({{{"opcode", kSetProperties}, {"status", 116}}}));
        const e2e::RunResult r = host.run({"/c0/v0", "set", "accesspolicy=ro", "J"});
        // For the properties write 116 counts as success: the exit code is 0, and the status
        // appears both in the row and as the description of the block.
        EXPECT_EQ(r.exitCode, 0) << r.out;
        const json block = controllerBlock(r);
        EXPECT_EQ(block["Command Status"].value("Description", ""),
                  "Status ok and reboot is required to take effect");
        EXPECT_EQ(rowSummary(block), (std::vector<std::string>{"0/AccPolicy/RO/Success/116"}));
    }
    {
        // A direct operation counts any status but 0 as a failure.
        SimHost host;
        host.faults(json::array({{{"opcode", kSetHidden}, {"status", 116}}}));
        const e2e::RunResult r = host.run({"/c0/v0", "set", "hidden=on", "J"});
        // The same 116 as in the block above, but on the request for the hidden setting, where it
        // makes the command fail.
        EXPECT_EQ(r.exitCode, 1) << r.out;
        const json block = controllerBlock(r);
        EXPECT_EQ(block["Command Status"].value("Status", ""), "Failure");
        // The row still reads Success with code 116, while the exit code and the block report the
        // failure. Scripts have to go by those two and not by the row.
        EXPECT_EQ(rowSummary(block), (std::vector<std::string>{"0/Hidden/On/Success/116"}));
    }
}

TEST(VdProps, WriteBackThatRunsWriteThroughIsNoted) {
    SimHost host;
    e2e::RunResult r = host.run({"/c0/v0", "set", "wrcache=wb", "J"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    // No note, because the policy in force could be read and was not write-through.
    EXPECT_EQ(controllerBlock(r)["Command Status"].value("Description", ""), "None");
    // One read, for volume 0. It has to be checked before the next command, which would add a read
    // of its own.
    EXPECT_EQ(host.mailboxes(kGetProperties),
              (std::vector<std::string>{"000000000000000000000000"}));

    // The policy in force cannot be read back: it counts as write-through.
    host.faults(json::array({{{"opcode", kGetProperties}, {"status", 3}}}));
    r = host.run({"/c0/v1", "set", "wrcache=wb", "J"});
    // The note is information and not an error: the setting itself was accepted, so the exit code
    // stays 0 even though the read failed.
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(controllerBlock(r)["Command Status"].value("Description", ""),
              "VD is currently operating in WT mode.\n");
}

}  // namespace
