// Every number the command language takes, at the edge of the field it is
// sent in: the largest value the command takes goes through its check (on
// to the controller, or to a later answer of its own), while the next one,
// and one that cut down to the field would land back inside it, is refused
// with the command's text, exits non-zero and sends nothing that changes
// anything. The RAID controllers /c0 and /c1, the HBA /c2 and the
// integrated-RAID adapter /c3 of the built-in host.
#include <gtest/gtest.h>

#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/changing_requests.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/sim_host.h"
#include "tests/e2e/sim_runs.h"
#include "tests/support/TestFwImage.h"

namespace {

using nlohmann::json;

const char* const kInvalidValue = "Invalid value";
const char* const kRangeOrCount = "Invalid object range or count";
const char* const kUnsupported = "Un-supported command";

// The first RAID board announcing what the settings below need: performance
// tuning, the drive-failure event options, the PCIe clock and PERST
// overrides.
const std::string& capableHost() {
    static const std::string path = e2e::builtInHostWith(
        "numbers-capable",
        [](json& doc) {
            json& caps = doc["controllers"][0]["capabilities"];
            e2e::addCapabilityBits(caps, "adapterOperations2", 0x20000000ul | 1ul << 13);
            e2e::addCapabilityBits(caps, "adapterOperations3", 0x00002008);
            e2e::addCapabilityBits(caps, "adapterOperations6", 0x209AC080);
            e2e::addCapabilityBits(caps, "pdOperations", 0x00010000);
        },
        {"/c0", "show"});
    return path;
}

// The same board under OEM code 2, which tunes by drive latency.
const std::string& latencyTunedHost() {
    static const std::string path = e2e::scenarioVariant(
        capableHost(), [](json& doc) { doc["controllers"][0]["oem"] = 2; });
    return path;
}

// The built-in host whose first board keeps the write caches of SSDs as they
// are: volume 1 of it has SSD members.
const std::string& ssdCachesKeptHost() {
    static const std::string path = e2e::builtInHostWith(
        "numbers-ssd-caches-kept",
        [](json& doc) {
            e2e::addCapabilityBits(doc["controllers"][0]["capabilities"], "adapterOperations2",
                                   1ul << 6);
        },
        {"/c0", "show"});
    return path;
}

std::vector<std::string> words(const std::string& text) {
    std::istringstream in(text);
    return {std::istream_iterator<std::string>(in), std::istream_iterator<std::string>()};
}

// The built-in host whose first board has an alarm.
const std::string& alarmHost() {
    static const std::string path = e2e::builtInHostWith(
        "numbers-alarm",
        [](json& doc) {
            e2e::addCapabilityBits(doc["controllers"][0]["capabilities"], "hwPresent", 0x2);
        },
        {"/c0", "show"});
    return path;
}

std::string simFixture(const std::string& name) {
    return std::string(TOVRANE_FIXTURES) + "/sim/" + name;
}

// The integrated-RAID adapter /c3 with unconfigured drives of one kind.
std::string irUnconfigured() {
    return std::string(TOVRANE_FIXTURES) + "/hvk/ir-unconfigured.json";
}

// Every run of the tables that judge the state sees the same stopped
// clock, so that a run changes the state only by what it does.
const char* const kNow = "2026-06-01 12:00:00";

// Both stand-ins' state files of a host.
struct StateFiles {
    std::string raid;
    std::string adapters;
};

StateFiles stateFilesOf(const e2e::SimHost& host) {
    return {e2e::fileText(host.dir() + "/state.json"),
            e2e::fileText(host.dir() + "/hvk-state.json")};
}

// A fresh host from the scenario, shown once so that both state files exist.
StateFiles shownOnce(const e2e::SimHost& host) {
    EXPECT_EQ(host.run({"show"}, kNow).exitCode, 0);
    const StateFiles files = stateFilesOf(host);
    EXPECT_FALSE(files.raid.empty());
    EXPECT_FALSE(files.adapters.empty());
    return files;
}

// The command runs whole on a fresh host: Success, exit 0, and the state
// of the controller it names (the adapters' for /c2 and /c3) changed.
void expectCleanChange(const std::string& scenario, const std::string& command) {
    SCOPED_TRACE("clean: " + command);
    const e2e::SimHost host(scenario);
    const StateFiles before = shownOnce(host);
    const e2e::RunResult r = host.run(words(command), kNow);
    EXPECT_XML_OK(r);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find("Status = Success"), std::string::npos) << r.out;
    const StateFiles after = stateFilesOf(host);
    const bool adapter = command.rfind("/c2", 0) == 0 || command.rfind("/c3", 0) == 0;
    if (adapter)
        EXPECT_NE(after.adapters, before.adapters) << "the clean run changed no adapter";
    else
        EXPECT_NE(after.raid, before.raid) << "the clean run changed no RAID controller";
}

// The command is refused for its own reason on a fresh host: a failure with
// that text, a non-zero exit and both state files byte for byte as before.
void expectRefusedUnchanged(const std::string& scenario, const std::string& command,
                            const std::string& refusal) {
    SCOPED_TRACE("refused: " + command);
    const e2e::SimHost host(scenario);
    const StateFiles before = shownOnce(host);
    const e2e::RunResult r = host.run(words(command), kNow);
    EXPECT_XML_OK(r);
    EXPECT_NE(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find("Failure"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(refusal), std::string::npos) << r.out;
    const std::vector<json> changing = e2e::changingRequests(host.dir());
    EXPECT_TRUE(changing.empty()) << changing.front().dump();
    const StateFiles after = stateFilesOf(host);
    EXPECT_EQ(after.raid, before.raid);
    EXPECT_EQ(after.adapters, before.adapters);
}

struct Case {
    std::string host;                  // a scenario, "" for the built-in host
    std::string command;               // "#" stands for the number
    std::string taken;                 // the largest value the command takes
    std::vector<std::string> refused;  // the next, and one that would wrap into range
    std::string refusal;               // the command's text for them
};

std::string filled(const std::string& command, const std::string& number) {
    std::string out = command;
    out.replace(out.find('#'), 1, number);
    return out;
}

e2e::RunResult runOn(const Case& c, const std::string& number, std::string* simDir) {
    const e2e::SimHost host(c.host);
    e2e::RunOptions options;
    options.files["fw.bin"] = testfw::image("0400");
    const e2e::RunResult r = host.runWith(words(filled(c.command, number)), options);
    *simDir = host.dir();
    return r;
}

void expectEdges(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        std::string simDir;
        {
            SCOPED_TRACE(c.taken);
            const e2e::RunResult r = runOn(c, c.taken, &simDir);
            EXPECT_XML_OK(r);
            EXPECT_EQ(r.out.find(c.refusal), std::string::npos) << r.out;
        }
        for (const std::string& number : c.refused) {
            SCOPED_TRACE(number);
            const e2e::RunResult r = runOn(c, number, &simDir);
            EXPECT_XML_OK(r);
            EXPECT_NE(r.exitCode, 0) << r.out;
            EXPECT_NE(r.out.find(c.refusal), std::string::npos) << r.out;
            const std::vector<json> changing = e2e::changingRequests(simDir);
            EXPECT_TRUE(changing.empty()) << changing.front().dump();
        }
    }
}

// The edges of fields that a command writes: the value taken runs whole
// and changes the host; each refused one is refused for its own reason and
// leaves both state files as they were.
void expectFixedFields(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        expectCleanChange(c.host, filled(c.command, c.taken));
        for (const std::string& value : c.refused)
            expectRefusedUnchanged(c.host, filled(c.command, value), c.refusal);
    }
}

// Object numbers: a number past its field names no object, never the one
// its low bits would.
TEST(NumberFields, ObjectNumbers) {
    expectEdges({
        {"", "/c# show", "255", {"256"}, kRangeOrCount},
        {"", "/c0/v# show", "254", {"255"}, kRangeOrCount},
        {"", "/c0/f# show", "255", {"256"}, kRangeOrCount},
        {"", "/c0/e# show", "65535", {"65536"}, kRangeOrCount},
        {"", "/c0/e252/s# show", "255", {"256"}, kRangeOrCount},
        {"", "/c0/jbod# show", "254", {"255"}, kRangeOrCount},
        {"", "/c0/m# show", "1", {"2", "256"}, "Invalid  Connector Mode Number."},
        {"", "/c0/p# show", "15", {"16", "256"}, "Either PhyNo is Invalid"},
        {"", "/c0/ln# show", "15", {"16", "256"}, "Either LaneNo is Invalid"},
        {"", "/c0/d# show", "1", {"2", "256"}, "Some of the mentioned Drive Groups do not exist"},
        {"", "/c0/d# set security=on", "0", {"2", "256"}, "Drive Group does not exist"},
        {"", "/c0/d# add mirror src=0", "0", {"2", "256"}, "Drive Group not Found"},
        {"", "/c2/p# show", "15", {"16", "256"}, "Invalid phy"},
        {"", "/c2/ln# show", "15", {"16", "256"}, "Either LaneNo is Invalid"},
        {"", "/c3/v# show", "0", {"255"}, kRangeOrCount},
        {"", "/c3/e5/s# show", "4", {"256"}, kRangeOrCount},
        // The bus of i2c is the digit in its name, and only 2 is one.
        {"", "/c0 set oob mode=i#c maxpayloadsize=1 maxpacketsize=1", "2", {"3"}, kRangeOrCount},
        // Drive lists and copyback targets: enclosure 16 bits, slot 8.
        {"", "/c0 add vd r0 drives=252:#", "7", {"256", "263"}, "Invalid PDs specified"},
        {"", "/c0 add vd r0 drives=#:7", "252", {"65536", "65788"}, "Invalid PDs specified"},
        {"", "/c0/e252/s6 start copyback target=252:#", "255", {"256", "263"},
         "Invalid PDs specified"},
        {"", "/c3 add vd r1 drives=5:3,#", "4", {"256", "260"}, "Invalid PDs specified"},
    });
}

// Controller properties of the RAID path, each judged whole against its
// range (or its field where it has none).
TEST(NumberFields, RaidControllerSettings) {
    const std::string& capable = capableHost();
    expectEdges({
        {"", "/c0 set rebuildrate=#", "100", {"101", "256"}, "Valid range for Rebuild rate"},
        {"", "/c0 set prrate=#", "100", {"101", "256"}, "Valid range for Patrol read rate"},
        {"", "/c0 set bgirate=#", "100", {"101", "256"},
         "Valid range for Background initialization rate"},
        {"", "/c0 set ccrate=#", "100", {"101", "256"}, "Valid range for Check Consistency"},
        {"", "/c0 set reconrate=#", "100", {"101", "256"}, "Valid range for Reconstruction rate"},
        {"", "/c0 set eccbucketsize=#", "255", {"256"}, "Valid range for ECC Bucket size"},
        {"", "/c0 set eccbucketleakrate=#", "65535", {"65536"},
         "Valid range for ECC Bucket Leak"},
        {"", "/c0 set cacheflushint=#", "255", {"256"}, "Valid range for Cache flush interval"},
        {"", "/c0 set spinupdelay=#", "255", {"256"}, "Valid range for Spin up delay"},
        {"", "/c0 set spinupdrivecount=#", "240", {"241", "256"},
         "Valid range for spinup drive count"},
        {"", "/c0 set coercion=#", "2", {"3", "258"}, "Valid range for Coercion mode"},
        {"", "/c0 set smartpollinterval=#", "65535", {"65536", "-1"},
         "Valid range for SmartPollInterval"},
        {"", "/c0 set nvmethermalpollinterval=#", "65535", {"65536", "65537"},
         "Valid range for NVMe ThermalPollInterval"},
        {"", "/c0 set backplane mode=#", "3", {"4", "256"}, "Accetped value are 0,1,2 and 3"},
        {"", "/c0 set bios deviceexposure=#", "240", {"256", "257"},
         "Valid range for  Maximum device is from 0 to 255"},
        {capable, "/c0 set refclk=#", "2", {"3", "65536"},
         "Valid range for PCIe reference clock setting is from 0 to 2"},
        {capable, "/c0 set perst=#", "2", {"3", "65537"},
         "Valid range for PERST setting is from 0 to 2"},
        {capable, "/c0 set perfmode=#", "1", {"2", "257"},
         "Valid range for Performance tuning parameter is from 0 to 1"},
        {capable, "/c0 set perfmode=1 maxflushlines=#", "255", {"256", "264"}, kInvalidValue},
        {capable, "/c0 set perfmode=1 numiostoorder=#", "255", {"256", "276"}, kInvalidValue},
        {latencyTunedHost(), "/c0 set perfmode maxpdlatencyms=#", "255", {"256", "306"},
         kInvalidValue},
        {capable, "/c0 set pdfaileventoptions detectiontype=#", "3", {"4", "258"},
         "Valid range for Detection Physical drive is from 0 to 3"},
        {capable, "/c0 set pdfaileventoptions correctiveaction=#", "1", {"2", "257"},
         "Valid range for Drive corrective Action is from 0 to 1"},
        {capable, "/c0 set pdfaileventoptions errorthreshold=#", "3", {"4", "259"},
         "Valid range for Drive Error Threshold is from 0 to 3"},
        {"", "/c0 set gf spindowntime=#", "1440", {"1441", "65566"},
         "SpinDown time value should be with in 30-1440 minutes"},
        {"", "/c0 set gf spinupencdrvcnt=#", "255", {"256"},
         "spinUpEncDrvCnt value range is from 0 to 255"},
        {"", "/c0 set gf spinupencdelay=#", "255", {"256", "300"},
         "spinUpEncDelay value range is from 0 to 255"},
        {"", "/c0 set gf=on type=#", "4", {"5", "260"}, "Parameter type should be"},
        {"", "/c0 set autoconfig discardpinnedcache=#", "3", {"4", "5"}, kInvalidValue},
        {"", "/c0 set personality behavior discardpinnedcache=#", "3", {"4", "5"}, kInvalidValue},
        {"", "/c0 set autoconfig=r#", "0", {"1", "256"}, "Invalid type"},
        {"", "/c0 set linkconfig configid=#", "0", {"65536"}, "Invalid config index"},
        {"", "/c0 set debug type=# option=1", "128", {"129", "65537"}, "Invalid Input Parameter"},
        {"", "/c0 set debug type=1 option=#", "4", {"5", "257"}, "Invalid Input Parameter"},
        // The controller judges the clock, but only as its fields hold it.
        {"", "/c0 set time=20250310 #:00:00", "255", {"256"}, kInvalidValue},
        {"", "/c0 set time=# 10:00:00", "655351231", {"655360101"}, kInvalidValue},
        {"", "/c0 set profile profileid=#", "255", {"256", "65536"}, "Invalid profile id"},
        {"", "/c0 set oob mode=pcie maxpayloadsize=# maxpacketsize=1", "65535", {"65536"},
         kInvalidValue},
        {"", "/c0 set oob mode=pcie maxpayloadsize=1 maxpacketsize=#", "65535", {"65537"},
         kInvalidValue},
        {"", "/c0 set patrolread maxconcurrentpd=#", "240", {"241", "256"},
         "Valid range for Concurrent Physical drive"},
        {"", "/c0 set patrolread delay=#", "65535", {"65536"},
         "Invalid value provided! Valid range is from 0 to 65535"},
        {"", "/c0 set patrolread starttime=2025/03/10 #", "23", {"24", "256"}, "Invalid Time"},
        {"", "/c0 set cc delay=#", "1193046", {"1193047"}, "Invalid Delay"},
        {"", "/c0 set snapdump savecount=#", "255", {"256"},
         "Valid range for savecount is from 0 to 255"},
        {"", "/c0 set snapdump delayocr=#", "60", {"61", "271"},
         "Valid range for delayocr is from 15 to 60"},
        {"", "/c0 get vpd region=# file=vpd.txt", "1", {"2", "256"}, "Invalid VPD region"},
        {"", "/c0/hm set autolearnmode=#", "1", {"2", "257"}, "Invalid AutoLearn mode."},
        {simFixture("bbu/battery.json"), "/c0/bbu set learndelayinterval=#", "168", {"169", "424"},
         "learnDelayInterval shouldn"},
        {simFixture("bbu/battery.json"), "/c0/bbu set learnstarttime=mon #", "23", {"24", "279"},
         "not valid hour."},
        {simFixture("bbu/battery.json"), "/c0/bbu show gasgauge offset=# numbytes=2", "0xFFFF",
         {"0x10000", "0x100000000FFFF"}, kInvalidValue},
    });
}

// Drives, virtual drives and disk groups of the RAID path.
TEST(NumberFields, RaidObjectsOptions) {
    const std::string missing = simFixture("pdstates/missing_rows.json");
    expectEdges({
        {"", "/c0/e252/s9 add hotsparedrive dgs=#", "65535", {"65536", "65537"}, kInvalidValue},
        {"", "/c0/e252/s9 start sanitize overwrite overwritecount=#", "31", {"32", "256"},
         "Valid range for Sanitize overwrite count is from 0 to 31."},
        {missing, "/c0/e252/s4 insert dg=# array=0 row=1", "0", {"2", "256"},
         "Invalid Drive Group number."},
        {missing, "/c0/e252/s4 insert dg=0 array=# row=1", "0", {"1", "65536"},
         "Invalid Array number."},
        {missing, "/c0/e252/s4 insert dg=0 array=0 row=#", "255", {"256", "257"}, kInvalidValue},
        {"", "/c0/e252/s12 reset errorcounters type=#", "2", {"3", "258"},
         "Drive is not present. Please use type = 2"},
        {"", "/c0/v1 start migrate type=r#", "255", {"256", "257"}, kInvalidValue},
        {"", "/c0/e252/s9 start erase normal patterna=#", "11111111", {"111111111"},
         "Erase pattern exceeds 8 bits."},
        {"", "/c0/p0 set linkspeed=#", "22.5", {"256", "22.6"},
         "Phy-Link-Speed can have only 6 values"},
        {"", "/c0/ln0 set lanespeed=#", "16", {"256", "16.5"}, "LaneSpeed can have only values"},
        {"", "/c0/v1 start erase simple patterna=#", "11111111", {"22222222", "99999999"},
         "Erase pattern exceeds 8 bits"},
        {"", "/c0/v0 set cbsize=# cbmode=0", "2", {"3", "256"}, "range 0&lt;=val&lt;=2"},
        {"", "/c0/v0 set cbsize=0 cbmode=#", "7", {"8", "256"}, "range 0&lt;=val&lt;=7"},
        {"", "/c0/v0 set emulationtype=#", "2", {"3", "256"}, "Invalid Emulation Type."},
        {"", "/c0/d0 add mirror src=#", "2", {"3", "256"}, "Invalid SRC Value Specified"},
        {"", "/c0 add vd r1 drives=252:7,8 aftervd=#", "255", {"256", "257"}, kInvalidValue},
        {"", "/c0 add vd r1 drives=252:7,8 strip=#", "1024", {"65536", "65600", "65664"},
         "Controller Doesn&apos;t support the given Strip size"},
        {"", "/c0 add vd r1 drives=252:7,8 pdperarray=#", "2", {"3"},
         "PD per array does not match with the specified arrays"},
        {"", "/c0 add vd r1 drives=252:7,8 emulationtype=#", "2", {"3", "256"},
         "Valid range for EmulationType is from 0 to 2"},
        {"", "/c0 add vd r1 drives=252:7,8 cbsize=# cbmode=0", "7", {"8", "256"},
         "Valid range for cache bypass size is from 0 to 7"},
        {"", "/c0 add vd r1 drives=252:7,8 cbsize=0 cbmode=#", "7", {"8", "256"},
         "Valid range for  cache bypass mode is from 0 to 7"},
        {"", "/c0 add vd r# drives=252:7,8", "1", {"256", "257"}, "Unsupported RAID level"},
        {"", "/c1 add vd r0 drives=0 aftervd=#", "255", {"256"}, kInvalidValue},
    });
}

// Firmware downloads on both paths.
TEST(NumberFields, Downloads) {
    expectEdges({
        {"", "/c0/e252 download src=fw.bin mode=5 bufferid=#", "255", {"256", "300"},
         kInvalidValue},
        {"", "/c0/e252 download src=fw.bin mode=#", "7", {"8", "261"}, "Unsupported mode."},
        {"", "/c0/e252/s9 download src=fw.bin mode=#", "7", {"8", "261"}, "Unsupported mode."},
        {"", "/c1/s0 download src=fw.bin mode=#", "7", {"8", "263"}, "Unsupported mode."},
        {"", "/c0/e252 download mode=f offline delay=#", "300", {"301", "65536"},
         "Please enter a delay range between 1 and 300."},
        {"", "/c0/e252/s9 download src=fw.bin mode=7 chunksize=#", "4", {"4194304", "4194305"},
         "Chunksize given is invalid"},
        {"", "/c0 download file=fw.bin fwtype=#", "3", {"4", "259"}, "Invalid FW Type"},
        {"", "/c2/e0 download src=fw.bin mode=5 bufferid=#", "255", {"256"}, kInvalidValue},
        {"", "/c2/e0 download src=fw.bin mode=#", "7", {"8", "261"}, "Unsupported mode."},
        {"", "/c2/e0/s0 download src=fw.bin mode=#", "7", {"8", "263"}, "Unsupported mode."},
        {"", "/c2/e0/s0 download src=fw.bin mode=7 chunksize=#", "4", {"4194304", "4194305"},
         "Chunksize given is invalid"},
        {"", "/c3/e5 download src=fw.bin mode=5 bufferid=#", "255", {"256"}, kInvalidValue},
        {"", "/c3/e5/s3 download src=fw.bin mode=#", "7", {"8", "261"}, "Unsupported mode."},
    });
}

// The HBA and integrated-RAID settings.
TEST(NumberFields, AdapterSettings) {
    expectEdges({
        {"", "/c2 set refclk=#", "2", {"3", "65536"}, "Valid range for reference clock"},
        {"", "/c2 set perst=#", "2", {"3", "65538"}, "Valid range for PERST"},
        {"", "/c2 set htbparams maxsize=# minsize=1 decrementsize=1", "65535", {"65536"},
         "valid range of Host trace buffer max size"},
        {"", "/c2 set htbparams maxsize=65535 minsize=# decrementsize=1", "65535", {"65536"},
         "valid range of Host trace buffer min size"},
        {"", "/c2 set htbparams maxsize=65535 minsize=1 decrementsize=#", "255", {"256"},
         "valid range of Host trace buffer decrement size"},
        {"", "/c2/p0 compare linkspeed=#", "3", {"4", "259"}, "Test Link State Failed."},
        {"", "/c2 db register type=trace size=#", "4195324", {"4195328"},
         "User specified buffer size unsupported"},
        {"", "/c2 db register type=trace plmask=#:1", "FFFFFFFF", {"1FFFFFFFF"},
         "User specified PL Mask is invalid"},
        {"", "/c2 db register type=trace plmask=1:#", "FFFFFFFF", {"100000001"},
         "User specified PL Mask is invalid"},
        {"", "/c2 show security spdm slotgroup=# slot=0", "0", {"1", "256"}, "Invalid Slotgroup"},
        {"", "/c2 show security spdm slotgroup=0 slot=#", "0", {"8", "256"}, "Invalid Slot"},
        {"", "/c0 show security spdm slotgroup=# slot=0", "0", {"8", "256"}, "Invalid Slotgroup"},
    });
}

// Sizes with a unit are combined into a 64-bit block count where they are
// read: one that overflows it is refused by the parser, never wrapped (a
// 1 MB drive out of 9007199254740993 MB).
TEST(NumberFields, SizesWithAUnit) {
    expectEdges({
        {"", "/c0 add vd r0 size=# drives=252:7", "9007199254740991.999mb",
         {"9007199254740992.0mb", "9007199254740993.0mb", "99999999999999999999.5mb"},
         kInvalidValue},
        {"", "/c0 add vd r0 size=# drives=252:7", "9223372036854775807.5kb",
         {"9223372036854775808.0kb"}, kInvalidValue},
        {"", "/c0 add vd r0 size=# drives=252:7", "8796093022207.9gb", {"8796093022208.0gb"},
         kInvalidValue},
        {"", "/c0 add vd r0 size=# drives=252:7", "8589934591.5tb", {"8589934592.0tb"},
         kInvalidValue},
        {"", "/c0/v1 expand size=#", "9007199254740991.999mb", {"9007199254740993.0mb"},
         kInvalidValue},
        {"", "/c3 add vd r1 size=# drives=5:3,4", "9007199254740991.999mb",
         {"9007199254740993.0mb"}, kInvalidValue},
    });
}

// The scanner takes a number up to 2147483646; a larger one, however many
// digits it has, and a negative one where no sign is taken, are syntax
// errors, never wrapped.
TEST(NumberFields, TheScannersLimit) {
    expectEdges({
        {"", "/c0 set rebuildrate=#", "2147483646", {"2147483647", "4294967397"},
         "syntax error"},
        {"", "/c0 set rebuildrate=#", "100", {"-1", "18446744073709551717"}, "syntax error"},
        {"", "/c0 show events type=latest=#", "2147483646", {"2147483647"}, "syntax error"},
        {"", "/c0 show pdfailevents lastseqnum=#", "2147483646", {"4294967296"}, "syntax error"},
        {"", "/c2/e0 download src=fw.bin mode=5 bufferid=#", "255", {"4294967296"},
         "syntax error"},
    });
}

// A command of several items, one of them refused: the others are not made
// either. Each command is whole but for its last item (or its first, where
// the order matters), so that a refusal judged late would show as a change.
// Each row's clean counterpart (the refused item given a value the host
// takes, or left out where the host takes none) first runs whole and
// changes the host, so a row whose command never reaches its judging, or
// fails for another reason, cannot pass; the row itself is then refused
// with its own text and both state files stay byte for byte as they were.
TEST(NumberFields, OneRefusedItemChangesNothing) {
    const std::string battery = simFixture("bbu/battery.json");
    struct Multi {
        std::string host;
        std::string command;
        std::string refusal;
        std::string clean;
    };
    const std::vector<Multi> cases = {
        {"", "/c0 set gf=on type=2 spindowntime=65536", "SpinDown time value should be",
         "/c0 set gf=on type=2 spindowntime=60"},
        {"", "/c0 set gf=on type=1 spindowntime=60 spinupencdrvcnt=256",
         "spinUpEncDrvCnt value range is from 0 to 255",
         "/c0 set gf=on type=1 spindowntime=60 spinupencdrvcnt=8"},
        {"", "/c0 set gf spinupencdrvcnt=8 spinupencdelay=300",
         "spinUpEncDelay value range is from 0 to 255",
         "/c0 set gf spinupencdrvcnt=8 spinupencdelay=30"},
        {"", "/c0 set gf=on type=5 spindowntime=60", "Parameter type should be",
         "/c0 set gf=on type=2 spindowntime=60"},
        {"", "/c0 set rebuildrate=30 ccrate=101", "Valid range for Check Consistency",
         "/c0 set rebuildrate=30 ccrate=40"},
        {"", "/c0 set coercion=3 rebuildrate=30", "Valid range for Coercion mode",
         "/c0 set coercion=1 rebuildrate=30"},
        {"", "/c0 set eccbucketsize=10 abortcconerror=on spinupdelay=256",
         "Valid range for Spin up delay",
         "/c0 set eccbucketsize=10 abortcconerror=on spinupdelay=10"},
        // Options that write a record of their own at once, before a refusal.
        {"", "/c0 set bios state=off rebuildrate=101", "Valid range for Rebuild rate",
         "/c0 set bios state=off rebuildrate=40"},
        {alarmHost(), "/c0 set alarm=on coercion=3", "Valid range for Coercion mode",
         "/c0 set alarm=on coercion=1"},
        {"", "/c0 set directpdmapping=on spinupdelay=256", "Valid range for Spin up delay",
         "/c0 set directpdmapping=on spinupdelay=10"},
        {"", "/c0 set time=systemtime ccrate=101", "Valid range for Check Consistency",
         "/c0 set time=systemtime ccrate=40"},
        {"", "/c0 set patrolread includessds=on excludevd=1,7", "Invalid Vd Number",
         "/c0 set patrolread includessds=on excludevd=1"},
        {"", "/c0 set cc=seq delay=2 starttime=2026/12/31 23 excludevd=1,7", "Invalid VD Number",
         "/c0 set cc=seq delay=2 starttime=2026/12/31 23 excludevd=1"},
        {battery, "/c0/bbu set learndelayinterval=24 learnstarttime=mon 24", "not valid hour.",
         "/c0/bbu set learndelayinterval=24 learnstarttime=mon 3"},
        {battery, "/c0/bbu set learnstarttime=mon 3 learndelayinterval=169",
         "learnDelayInterval shouldn", "/c0/bbu set learnstarttime=mon 3 learndelayinterval=168"},
        {"", "/c0/v0 set wrcache=wt name=ABCDEFGHIJKLMNOP", "name cannot exceed 15 characters",
         "/c0/v0 set wrcache=wt name=ABCDEFGHIJKLMNO"},
        {"", "/c0/v0 set name=ABCDEFGHIJKLMNOP rdcache=nora", "name cannot exceed 15 characters",
         "/c0/v0 set name=ABCDEFGHIJKLMNO rdcache=nora"},
        {"", "/c0/v0 set wrcache=wt names=a,b", "Multiple names not accepted.",
         "/c0/v0 set wrcache=wt name=a"},
        {"", "/c0/v0 set wrcache=wt emulationtype=3", "Invalid Emulation Type.",
         "/c0/v0 set wrcache=wt emulationtype=1"},
        {"", "/c0/v0 set rdcache=nora cbsize=3 cbmode=0", "range 0&lt;=val&lt;=2",
         "/c0/v0 set rdcache=nora cbsize=2 cbmode=0"},
        // What the controller refuses of a property whatever the volume is
        // judged before the first property is written.
        {"", "/c0/v0 set rdcache=nora ssdcaching=on", "Controller has no Ambertide support.",
         "/c0/v0 set rdcache=nora"},
        {"", "/c0/v0 set wrcache=wt hostaccess=sharedaccess",
         "This feature is not supported on this Controller", "/c0/v0 set wrcache=wt"},
        {"", "/c0/v0 set rdcache=nora emulationtype=2",
         "512E-Force Emulation is disabled on this Controller", "/c0/v0 set rdcache=nora"},
        // And what the volume refuses, before its first property is written.
        {"", "/c0/v0 set rdcache=nora security=on", "Not allowed", "/c0/v0 set rdcache=nora"},
        {"", "/c0/v0,1 set wrcache=wt accesspolicy=rmvblkd",
         "No Offline SSCD or NO VD with blkdaccess", "/c0/v0,1 set wrcache=wt"},
        {ssdCachesKeptHost(), "/c0/v1 set rdcache=nora pdcache=on", "SSD Physical drive is present",
         "/c0/v1 set rdcache=nora pdcache=default"},
        {"", "/c2 set sasaddhi=5000ABC sasaddlow=1234567890",
         "Partial SAS Address low part should be at most 9 hex digits",
         "/c2 set sasaddhi=5000ABC sasaddlow=123456789"},
        {"", "/c2 set htbparams maxsize=1024 minsize=1 decrementsize=256",
         "valid range of Host trace buffer decrement size",
         "/c2 set htbparams maxsize=1024 minsize=1 decrementsize=255"},
        {"", "/c0 add vd r1 name=Data2 drives=252:7,8 wt nora emulationtype=3",
         "Valid range for EmulationType is from 0 to 2",
         "/c0 add vd r1 name=Data2 drives=252:7,8 wt nora emulationtype=1"},
        {irUnconfigured(), "/c3 add vd r1 name=ABCDEFGHIJKLMNOP drives=5:0,1",
         "VD name cannot exceed more than 15 characters",
         "/c3 add vd r1 name=ABCDEFGHIJKLMNO drives=5:0,1"},
        // More settings of the RAID path that take several items.
        {"", "/c0 set snapdump savecount=3 delayocr=61",
         "Valid range for delayocr is from 15 to 60", "/c0 set snapdump savecount=3 delayocr=45"},
        {"", "/c0 set personality behavior multipath=on discardpinnedcache=4", kInvalidValue,
         "/c0 set personality behavior multipath=on discardpinnedcache=1"},
        {"", "/c0 set autoconfig multipath=on discardpinnedcache=4", kInvalidValue,
         "/c0 set autoconfig multipath=on discardpinnedcache=1"},
        {"", "/c0 set patrolread=on mode=manual maxconcurrentpd=241",
         "Valid range for Concurrent Physical drive",
         "/c0 set patrolread=on mode=manual maxconcurrentpd=240"},
        {"", "/c0 set oob mode=pcie maxpayloadsize=1 maxpacketsize=65536", kInvalidValue,
         "/c0 set oob mode=pcie maxpayloadsize=1 maxpacketsize=64"},
        {"", "/c0 set debug type=1 option=5", "Invalid Input Parameter",
         "/c0 set debug type=1 option=4"},
        {"", "/c0 set securitykey=Tv7!secure-Key01 passphrase=password keyid=k1", "Invalid Key",
         "/c0 set securitykey=Tv7!secure-Key01 passphrase=Tv7!secure-Pass1 keyid=k1"},
        {"", "/c0/e252/s9 start erase normal patterna=1 patternb=111111111",
         "Erase pattern exceeds 8 bits.",
         "/c0/e252/s9 start erase normal patterna=1 patternb=11111111"},
        {"", "/c0/e252/s9 add hotsparedrive dgs=0,5", "Drive Group 5 not found.",
         "/c0/e252/s9 add hotsparedrive dgs=0,1"},
        {capableHost(), "/c0 set pdfaileventoptions detectiontype=1 correctiveaction=2",
         "Valid range for Drive corrective Action is from 0 to 1",
         "/c0 set pdfaileventoptions detectiontype=1 correctiveaction=1"},
        {capableHost(), "/c0 set rebuildrate=30 refclk=3",
         "Valid range for PCIe reference clock setting is from 0 to 2",
         "/c0 set rebuildrate=30 refclk=2"},
        {capableHost(), "/c0 set perfmode=1 maxflushlines=256", kInvalidValue,
         "/c0 set perfmode=1 maxflushlines=255"},
        // The adapters take one setting a command: a controller property
        // typed before refclk= or perst= is not passed over while the
        // override is written, nor a second override left unjudged.
        {"", "/c2 set rebuildrate=30 refclk=1", "Un-supported Command", "/c2 set refclk=1"},
        {"", "/c2 set rebuildrate=30 refclk=1 perst=5", "Un-supported Command", "/c2 set refclk=1"},
        {"", "/c2 set ccrate=40 perst=1 refclk=1", "Un-supported Command", "/c2 set perst=1"},
        {"", "/c3 set sasaddhi=5000ABC sasaddlow=1234567890",
         "Partial SAS Address low part should be at most 9 hex digits",
         "/c3 set sasaddhi=5000ABC sasaddlow=123456789"},
        {"", "/c2 set htbparams maxsize=1024 minsize=2048 decrementsize=1",
         "Minimum trace buffer size is greater than maximum size",
         "/c2 set htbparams maxsize=1024 minsize=512 decrementsize=1"},
        {"", "/c2 db register type=trace size=4195324 prodmask=1 iopmask=1:1 plmask=1:100000000",
         "User specified PL Mask is invalid",
         "/c2 db register type=trace size=4195324 prodmask=1 iopmask=1:1 plmask=1:1"},
        {"", "/c2 db set master=1 event eventlogqualifier=1 eventvalue=1 scsi sensekey=1 asc=100 "
             "ascq=1",
         "User specified ASC is invalid",
         "/c2 db set master=1 event eventlogqualifier=1 eventvalue=1 scsi sensekey=1 asc=1 ascq=1"},
        {"", "/c2 set htbparams maxsize=65536 minsize=1 decrementsize=1",
         "valid range of Host trace buffer max size",
         "/c2 set htbparams maxsize=1024 minsize=1 decrementsize=1"},
        {irUnconfigured(), "/c3 add vd r1 name=Mirror drives=5:0,1 strip=1024",
         "Un-supported option provided", "/c3 add vd r1 name=Mirror drives=5:0,1"},
    };
    for (const Multi& c : cases) {
        SCOPED_TRACE(c.command);
        expectCleanChange(c.host, c.clean);
        expectRefusedUnchanged(c.host, c.command, c.refusal);
    }
    // Commands an adapter serves no item of (the integrated-RAID adapter no
    // clock override, the HBA no out-of-band setting): refused whole, with
    // no clean form on that adapter.
    expectRefusedUnchanged("", "/c3 set rebuildrate=30 perst=1", "Un-supported Command");
    expectRefusedUnchanged("", "/c2 set oob mode=pcie maxpayloadsize=1 maxpacketsize=65536",
                           kUnsupported);
}

// The controller refusing a change after every option was judged and an
// option wrote a record of its own: what was written stays shown as done,
// each option whose change was refused is named as not done, the command
// fails and exits with the controller's status. The properties record is
// refused by a fault. With no option of its own write the record's one
// failure row stands alone. The built-in host has no alarm, and its
// information says so: alarm=on is refused while the options are judged,
// so nothing beside it is written and the command ends refused.
TEST(NumberFields, ARefusedChangeNamesWhatWasAndWasNotApplied) {
    struct Commit {
        std::string command;
        bool recordRefused;  // the properties record answered status 3
        std::vector<std::string> applied;
        std::vector<std::string> notApplied;
        int status;
        int rowStatus = 0;  // each failure row's code, when not the command's
    };
    const std::vector<Commit> cases = {
        {"/c0 set time=systemtime rebuildrate=30", true, {"systemtime"}, {"-", "Rebuildrate"}, 3},
        {"/c0 set bios state=off rebuildrate=30 ccrate=40", true, {"BIOS"},
         {"-", "Rebuildrate", "CC Rate"}, 3},
        {"/c0 set ccrate=40 directpdmapping=on", true, {"Directpdmapping"}, {"-", "CC Rate"}, 3},
        {"/c0 set rebuildrate=30 ccrate=40", true, {}, {"-"}, 3},
        {"/c0 set time=systemtime alarm=on", false, {}, {"Alarm"}, 34},
        {"/c0 set rebuildrate=40 alarm=on", false, {}, {"Alarm"}, 255, 34},
    };
    for (const Commit& c : cases) {
        SCOPED_TRACE(c.command);
        const e2e::SimHost host;
        EXPECT_XML_OK(host.run({"show"}));
        const json properties = host.state()["controllers"][0]["properties"];
        if (c.recordRefused)
            host.faults(json::array({{{"opcode", "0x01020200"}, {"ctrlId", 0}, {"status", 3}}}));
        const e2e::RunResult r = host.run(e2e::withJ(words(c.command)));
        EXPECT_EQ(r.exitCode, c.status) << r.out;
        const json status = e2e::cmdStatusOf(r);
        EXPECT_EQ(status.value("Status", ""), "Failure");
        std::vector<std::string> failed;
        for (const json& row : status.value("Detailed Status", json::array())) {
            EXPECT_EQ(row.value("ErrCd", 0), c.rowStatus != 0 ? c.rowStatus : c.status)
                << row.dump();
            failed.push_back(row.value("Ctrl_Prop", ""));
        }
        EXPECT_EQ(failed, c.notApplied);
        std::vector<std::string> done;
        for (const json& row :
             e2e::responseDataOf(r).value("Controller Properties", json::array()))
            done.push_back(row.value("Ctrl_Prop", ""));
        EXPECT_EQ(done, c.applied);
        // The refused record changed nothing of its own.
        if (c.recordRefused || c.applied.empty()) {
            EXPECT_EQ(host.state()["controllers"][0]["properties"], properties);
        }
    }
}

// Typed text that goes into a field of fixed width: the longest that fits
// is taken whole (the command runs and changes the host), one character
// more is refused with the field's own text and changes nothing, never
// stored cut.
TEST(NumberFields, TextIntoAFixedField) {
    const std::string fits15 = "ABCDEFGHIJKLMNO";
    const std::string fits16 = "0123456789ABCDEF";
    const std::string keyId255(255, 'k');
    // A strong key of the 32 characters its field holds.
    const std::string key32 = "Tv7!secure-Key01" + std::string(16, 'x');
    expectFixedFields({
        {"", "/c0/v0 set name=#", fits15, {fits15 + "P"}, "name cannot exceed 15 characters"},
        {"", "/c0 add vd r1 name=# drives=252:7,8", fits15, {fits15 + "P"},
         "VD name cannot be exceeded more than 15 characters"},
        {irUnconfigured(), "/c3 add vd r1 name=# drives=5:0,1", fits15, {fits15 + "P"},
         "VD name cannot exceed more than 15 characters"},
        {"", "/c2 set tracernumber=#", fits16, {fits16 + "G"}, "Invalid Tracer Number."},
        {"", "/c2 set assemblynumber=#", fits16, {fits16 + "G"}, "Invalid Assembly Number."},
        {"", "/c2 set sasaddhi=5000ABC sasaddlow=#", "123456789", {"1234567890"},
         "Partial SAS Address low part should be at most 9 hex digits"},
        {"", "/c2 set sasaddhi=# sasaddlow=123456789", "5000ABC", {"5000ABCD"},
         "Partial SAS Address should be 7 hex digits only"},
        {"", "/c2 set sasadd=#", "5000ABCD12345678", {"5000ABCD123456789"},
         "Invalid SAS Address"},
        {"", "/c0 set securitykey=Tv7!secure-Key01 keyid=#", keyId255, {keyId255 + "k"},
         "Invalid Key"},
        {"", "/c0 set securitykey=Tv7!secure-Key01 passphrase=#", key32, {key32 + "k"},
         "Invalid Key"},
        {"", "/c0 set securitykey=#", key32, {key32 + "k"}, "Invalid Key"},
        // Hexadecimal texts, each into a field of its own width.
        {"", "/c0 set debug type=1 option=1 level=#", "FFFFFFFFFFFFFFFF", {"1FFFFFFFFFFFFFFFF"},
         "Given String is not a valid number!"},
        {"", "/c2 db set master=#", "F", {"10", "FFFFFFFF"},
         "Invalid value provided for Master Trigger."},
        {"", "/c2 db set event eventlogqualifier=# eventvalue=1", "FFFF", {"1FFFF"},
         "User specified Event Log qualifier is invalid"},
        {"", "/c2 db set event eventlogqualifier=1 eventvalue=#", "FFFF", {"10000"},
         "User specified Event Value is invalid"},
        {"", "/c2 db set mpi loginfo=# iocstatus=1", "FFFFFFFF", {"1FFFFFFFF"},
         "User specified IOC LogInfo is invalid"},
        {"", "/c2 db set mpi loginfo=1 iocstatus=#", "FFFF", {"1FFFF"},
         "User specified IOC Status is invalid"},
        {"", "/c2 db set scsi sensekey=# asc=1 ascq=1", "FF", {"1FF"},
         "User specified SCSI Senseky is invalid"},
        {"", "/c2 db set scsi sensekey=1 asc=# ascq=1", "FF", {"100"},
         "User specified ASC is invalid"},
        {"", "/c2 db set scsi sensekey=1 asc=1 ascq=#", "FF", {"1FF"},
         "User specified ASCQ is invalid"},
        {"", "/c2 db register type=trace size=4195324 prodmask=#", "FFFFFFFF", {"1FFFFFFFF"},
         "User specified Prod Mask is invalid"},
        {"", "/c2 db register type=trace size=4195324 iopmask=#:1", "FFFFFFFF", {"1FFFFFFFF"},
         "User specified IOP Mask is invalid"},
        {"", "/c2 db register type=trace size=4195324 irmask=1:#", "FFFFFFFF", {"100000000"},
         "User specified IR Mask is invalid"},
    });
}

// The words that no processor serves are refused whatever their number,
// and send nothing.
TEST(NumberFields, WordsNoProcessorServes) {
    for (const char* command :
         {"/c0 set smartpolldainterval=65536", "/c0 set suboemid=256",
          "/c0 get configpage pagetype=1 pagenumber=256 pageaddress=65536 file=x",
          "/c0 get hwdevice devicetype=256 bus=256 slaveaddress=1 offset=1 size=65536 file=x",
          "/c0 set memscrubpattern=256", "/c0 start diag duration=65536 type=256",
          "/c0/ln0 set clockmode=256", "/c0 set pcilinkspeed=256",
          "/c0/v0 set vfmap vf=256 access=rw", "/c0 set vpd region=256 file=x",
          "/c2 set suboemid=256", "/c2 start diag duration=65536"}) {
        SCOPED_TRACE(command);
        const e2e::SimHost host;
        const e2e::RunResult r = host.run(words(command));
        EXPECT_XML_OK(r);
        EXPECT_EQ(r.exitCode, 255) << r.out;
        EXPECT_NE(r.out.find(kUnsupported), std::string::npos) << r.out;
        const std::vector<json> changing = e2e::changingRequests(host.dir());
        EXPECT_TRUE(changing.empty()) << changing.front().dump();
    }
}

}  // namespace
