// A record of the RAID controller /c0 that comes back empty or cut short is
// a failure of the command that needs it, with a text that names the record,
// and nothing is written back from it: the virtual drive's settings, a
// delete, a new virtual drive. Before, "/c0/v0 set wrcache=wt" with the
// drive's information cut at 8 bytes wrote back a record that erased its name
// and turned read-ahead off, and said Success. The controller's own
// settings (properties, schedules, manufacturing defaults, the energy pack's
// properties) are read, changed and written back the same way. A failed
// controller information read names itself and its status instead of
// calling the controller busy.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/e2e/sim_host.h"

namespace {

using json = nlohmann::json;

json cut(const char* opcode, unsigned bytes) {
    return json::array({{{"opcode", opcode}, {"ctrlId", 0}, {"shortData", bytes}}});
}

json refused(const char* opcode, unsigned status) {
    return json::array({{{"opcode", opcode}, {"ctrlId", 0}, {"status", status}}});
}

// Every text of the result block, rows included, one after the other.
std::string textsOf(const json& block) {
    std::string out;
    const json status = block.value("Command Status", json::object());
    out += status.value("Description", "");
    for (const json& row : status.value("Detailed Status", json::array()))
        out += " | " + row.value("ErrMsg", "");
    return out;
}

// The library's own records, asked by command rather than opcode.
json libraryCut(unsigned cmd, unsigned bytes) {
    return json::array(
        {{{"cmdType", 1}, {"cmd", cmd}, {"ctrlId", 0}, {"shortData", bytes}}});
}

struct Case {
    const char* fault;
    json rules;
    std::vector<std::string> command;
    const char* text;  // what the failure's texts hold
};

TEST(RaidRecordWhole, ACutRecordFailsTheCommandWithItsNameAndChangesNothing) {
    const char* vdInfo = "Incomplete virtual drive information received from the controller";
    const char* ctrlInfo = "Incomplete controller information received from the controller";
    const std::vector<Case> cases = {
        {"vd information empty", cut("0x03020000", 0), {"/c0/v0", "set", "wrcache=wt"}, vdInfo},
        {"vd information cut at 8", cut("0x03020000", 8), {"/c0/v0", "set", "wrcache=wt"}, vdInfo},
        {"vd information cut at 8", cut("0x03020000", 8), {"/c0/v0", "set", "rdcache=nora"}, vdInfo},
        {"vd information cut at 8", cut("0x03020000", 8), {"/c0/v1", "set", "pdcache=off"}, vdInfo},
        {"vd information empty", cut("0x03020000", 0), {"/c0/v1", "set", "name=Other"}, vdInfo},
        {"controller information empty", cut("0x01010000", 0), {"/c0", "show"}, ctrlInfo},
        {"controller information cut at 8", cut("0x01010000", 8), {"/c0/v1", "del", "force"},
         ctrlInfo},
        {"controller information refused", refused("0x01010000", 3), {"/c0/v1", "del", "force"},
         "Failed to get controller information (status 0x3)."},
        {"drive list cut at 8", cut("0x02010000", 8),
         {"/c0", "add", "vd", "r1", "drives=252:7,8"}, "Incomplete drive list"},
        {"virtual drive list cut at 8", cut("0x03010000", 8), {"/c0/v1", "del", "force"},
         "Incomplete virtual drive list"},
        {"drive information cut at 8", cut("0x02020000", 8),
         {"/c0", "add", "vd", "r1", "drives=252:7,8"}, "Incomplete drive information"},
        {"the library's controller record cut at 8", libraryCut(0, 8), {"/c0/v1", "del", "force"},
         ctrlInfo},
        {"the library's PCI record cut at 8", libraryCut(11, 8), {"/c0", "show"},
         "Incomplete PCI information"},
        // The controller's settings are read, changed and written back whole.
        {"controller properties cut at 8", cut("0x01020100", 8), {"/c0", "set", "rebuildrate=60"},
         "Incomplete controller properties"},
        {"patrol read properties cut at 8", cut("0x01070200", 8),
         {"/c0", "set", "patrolread=on", "mode=manual"}, "Incomplete patrol read properties"},
        {"consistency check schedule cut at 8", cut("0x01140200", 8), {"/c0", "set", "cc=conc"},
         "Incomplete consistency check schedule"},
        {"manufacturing defaults cut at 8", cut("0x010E0201", 8),
         {"/c0", "set", "directpdmapping=on"}, "Incomplete manufacturing defaults"},
        {"energy pack properties cut at 8", cut("0x05050100", 8),
         {"/c0/bbu", "set", "learnDelayInterval=1"}, "Incomplete energy pack properties"},
        {"preserved cache list empty", cut("0x030D0000", 0),
         {"/c0/vall", "delete", "preservedcache"}, "Incomplete preserved cache list"},
        // The second drive's check, cut on both askings: the first drive
        // must not have started blinking.
        {"second drive's allowed operations empty",
         json::array({{{"opcode", "0x020A0000"}, {"ctrlId", 0}, {"call", 2}, {"shortData", 0}},
                      {{"opcode", "0x020A0000"}, {"ctrlId", 0}, {"call", 3}, {"shortData", 0}}}),
         {"/c0/e252/s2,4", "start", "locate"}, "Incomplete drive's allowed operations"},
        // Records that declare their own length in their header.
        {"profile list cut at 8", cut("0x011C0300", 8), {"/c0", "show", "profile"},
         "Incomplete profile list"},
        {"link configuration cut at 8", cut("0x0C020000", 8),
         {"/c0", "set", "linkconfig", "configid=3"}, "Incomplete PCIe link configuration"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fault) + ": " + e2e::joinedArgs(c.command));
        const e2e::SimHost host;
        ASSERT_EQ(host.run({"/c0", "show"}).exitCode, 0);
        const std::string state = host.stateText();
        host.faults(c.rules);
        const e2e::RunResult r = host.run(e2e::withJ(c.command));
        EXPECT_NE(r.exitCode, 0) << r.out;
        const json block = e2e::controllerBlock(r);
        EXPECT_EQ(block.value("Command Status", json::object()).value("Status", ""), "Failure")
            << r.out;
        EXPECT_NE(textsOf(block).find(c.text), std::string::npos) << r.out;
        EXPECT_EQ(host.stateText(), state);
    }
}

// The logs and records that a show or a get reads into an area the record
// does not fill, or whose length the request gives, and the configuration
// pages that follow the caller's request head: whole, the command runs
// as it always did at no extra request; empty, cut at 8 bytes or at half, it
// fails naming the record, and no file is written from it.
TEST(RaidRecordWhole, LogsAndRecordsReadIntoTheirRoomFailWhenCut) {
    struct Read {
        const char* opcode;
        unsigned half;  // half of the record the command reads
        std::string scenario;
        std::vector<std::string> command;
        const char* file;  // what the command writes, or null
        const char* text;
        const char* mbox = nullptr;  // the one form of the request cut
    };
    const std::string raidOnly = std::string(TOVRANE_FIXTURES) + "/sim/raid_only.json";
    const std::string dpm = std::string(TOVRANE_FIXTURES) + "/sim/sweep/dpm_supported.json";
    const std::vector<Read> reads = {
        {"0x01090200", 40, raidOnly, {"/c0", "show", "termlog"}, nullptr,
         "Incomplete terminal log"},
        {"0x01090200", 96, raidOnly, {"/c0", "show", "dequeuelog", "file=dequeue.txt"},
         "dequeue.txt", "Incomplete debug queue header"},
        {"0x01090200", 2048, raidOnly, {"/c0", "show", "dequeuelog", "file=dequeue.txt"},
         "dequeue.txt", "Incomplete debug queue log", "0000000002"},
        {"0x010E0384", 128, raidOnly, {"/c0", "get", "vpd", "file=vpd.bin"}, "vpd.bin",
         "Incomplete manufacturing VPD"},
        {"0x010EE100", 20, raidOnly, {"/c0", "show", "sbr"}, nullptr, "Incomplete SBR record"},
        {"0x010EE100", 4, std::string(TOVRANE_FIXTURES) + "/sim/bbu/battery.json",
         {"/c0/bbu", "show", "gasgauge", "Offset=0x10", "Numbytes=2"}, nullptr,
         "Incomplete energy pack gas gauge data"},
        {"0x01200300", 36, raidOnly, {"/c0", "get", "snapdump", "id=2", "file=two.bin"},
         "two.bin", "Incomplete snapdump list"},
        {"0x01200300", 50, raidOnly, {"/c0", "get", "snapdump", "id=2", "file=two.bin"},
         "two.bin", "Incomplete snapdump data", "02"},
        {"0x02020200", 258, raidOnly, {"/c0/e252/s0-3", "show", "errorcounters"}, nullptr,
         "Incomplete drive error statistics"},
        {"0x030E0200", 131076, raidOnly, {"/c0/vall", "show", "bbmt"}, nullptr,
         "Incomplete bad-block log list"},
        {"0x0A020000", 400, dpm, {"/c0/e252/s0", "show", "dpmstat", "type=hist"}, nullptr,
         "Incomplete drive performance statistics"},
        // Configuration pages after the request's head: the certificate
        // slot's security page, and the manufacturing pages of the overview.
        {"0x01400100", 2000, raidOnly,
         {"/c0", "get", "security", "spdm", "slotgroup=0", "slot=0", "file=got.der"}, "got.der",
         "Incomplete configuration page"},
        {"0x01400100", 40, raidOnly, {"/c0", "show", "all"}, nullptr,
         "Incomplete configuration page"},
        // Reads whose requests go both ways.
        {"0x04070100", 8, "", {"/c0", "show", "autoconfig"}, nullptr,
         "Incomplete automatic configuration parameters"},
        // The settings the controller supports, read first.
        {"0x04070100", 8, "", {"/c0", "show", "autoconfig"}, nullptr,
         "Incomplete automatic configuration parameters", "030000000000000000000000"},
        {"0x010F0600", 12, "", {"/c0", "show", "badblocks"}, nullptr,
         "Incomplete NV cache block counts"},
    };
    for (const Read& c : reads) {
        for (const unsigned bytes : {0u, 8u, c.half}) {
            SCOPED_TRACE(std::string(c.opcode) + " cut at " + std::to_string(bytes) + ": " +
                         e2e::joinedArgs(c.command));
            const e2e::SimHost host(c.scenario);
            e2e::RunOptions options;
            options.workDir = e2e::makeTempDir();
            const e2e::RunResult whole = host.runWith(e2e::withJ(c.command), options);
            EXPECT_EQ(whole.exitCode, 0) << whole.out;
            if (c.file) {
                EXPECT_EQ(whole.files.count(c.file), 1u);
            }
            json rules = cut(c.opcode, bytes);
            if (c.mbox)
                rules[0]["mbox"] = c.mbox;
            host.faults(rules);
            options.workDir = e2e::makeTempDir();
            const e2e::RunResult r = host.runWith(e2e::withJ(c.command), options);
            EXPECT_NE(r.exitCode, 0) << r.out;
            const json block = e2e::controllerBlock(r);
            EXPECT_EQ(block.value("Command Status", json::object()).value("Status", ""),
                      "Failure")
                << r.out;
            EXPECT_NE(textsOf(block).find(c.text), std::string::npos) << r.out;
            if (c.file) {
                EXPECT_EQ(r.files.count(c.file), 0u);
            }
        }
    }
}

}  // namespace
