// The integrated-RAID adapter /c3 made to change: volumes created (each
// followed by /c3/vall show and the stand-in's kept configuration), every
// refusal of a create with its text, exit code and unchanged state, hot
// spares added and deleted, and consistency checks started and stopped. The
// tool's own refusals send no RAID ACTION. The host clock stands still under
// libfaketime, so that the goldens hold.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/hvk_host.h"
#include "tests/e2e/sim_runs.h"
#include "tests/e2e/system_views.h"

namespace {

using json = nlohmann::json;

const char* const kNow = "2026-03-14 15:09:26";
constexpr int kIrMinor = 1;  // /c3 is the stand-in's adapter at minor 1

struct IrHost : e2e::HvkHost {
    explicit IrHost(const std::string& fixture = "default-host")
        : HvkHost(e2e::hvkFixture(fixture)) {}

    e2e::RunResult run(const std::vector<std::string>& args) const { return runStoppedAt(kNow, args); }
    // The configuration the stand-in keeps for /c3: its volumes and spares.
    json configuration() const {
        const json a = adapterState(kIrMinor);
        return {{"volumes", a.value("volumes", json())}, {"hotSpares", a.value("hotSpares", json())}};
    }
    // The RAID ACTION requests that change /c3, sent so far (the indicator
    // and compatibility queries of every read left out).
    std::vector<json> raidActions() const {
        std::vector<json> out;
        for (const json& line : transcript()) {
            const std::string action = line.value("raidAction", "");
            if (line.value("kind", "") == "mpi" && line.value("minor", -1) == kIrMinor &&
                line.value("function", "") == "0x15" && action != "0x01" && action != "0x23")
                out.push_back(line);
        }
        return out;
    }
};

json statusBlock(const e2e::RunResult& r) {
    return e2e::blockOf(r).value("Command Status", json::object());
}

// "Status" and "Description" of a run's block, from J or from the text.
struct Said {
    std::string status, description;
};
std::string textLine(const std::string& out, const std::string& key) {
    const std::string head = "\n" + key + " = ";
    const size_t at = out.find(head);
    if (at == std::string::npos)
        return "";
    const size_t from = at + head.size();
    return out.substr(from, out.find('\n', from) - from);
}
Said saidBy(const e2e::RunResult& r, bool j) {
    if (j) {
        const json block = statusBlock(r);
        return {block.value("Status", ""), block.value("Description", "")};
    }
    return {textLine(r.out, "Status"), textLine(r.out, "Description")};
}

std::string textOf(const std::vector<std::string>& args) {
    std::string s;
    for (const std::string& a : args)
        s += (s.empty() ? "" : " ") + a;
    return s;
}

// `item` n times, comma-separated.
std::string repeated(const std::string& item, int n) {
    std::string s;
    for (int i = 0; i < n; ++i)
        s += (i ? "," : "") + item;
    return s;
}

// --- creates -----------------------------------------------------------------

struct CreateCase {
    const char* fixture;
    std::vector<std::string> args;
    const char* golden;  // under golden/ir, with /c3/vall show after it
    const char* raidLevel;  // of the stand-in's new volume
    std::vector<std::string> members;
    const char* name;
};

TEST(IrVolumeCreate, EachCreateShowsItsVolumeAndKeepsIt) {
    const CreateCase cases[] = {
        {"ir-unconfigured", {"/c3", "add", "vd", "r1", "drives=5:0-1"}, "add_r1", "raid1",
         {"0x000A", "0x000B"}, ""},
        {"ir-unconfigured",
         {"/c3", "add", "vd", "r0", "size=100GB", "name=scratch", "drives=5:0-1"},
         "add_r0_size_name", "raid0", {"0x000A", "0x000B"}, "scratch"},
        {"ir-unconfigured", {"/c3", "add", "vd", "r10", "drives=5:0-3"}, "add_r10_even",
         "raid1e", {"0x000A", "0x000B", "0x000C", "0x000D"}, ""},
        {"ir-unconfigured", {"/c3", "add", "vd", "r10", "drives=5:0-2"}, "add_r10_odd", "raid1e",
         {"0x000A", "0x000B", "0x000C"}, ""},
        // Each drive's share of an odd RAID 10 is twice its part of the size.
        {"ir-unconfigured",
         {"/c3", "add", "vd", "r10", "size=300GB", "name=abcdefghijklmno", "drives=5:1-3"},
         "add_r10_odd_size", "raid1e", {"0x000B", "0x000C", "0x000D"}, "abcdefghijklmno"},
        {"ir-pi-unconfigured", {"/c3", "add", "vd", "r1", "drives=5:0-1", "pi"}, "add_r1_pi",
         "raid1", {"0x000A", "0x000B"}, ""},
    };
    for (const CreateCase& c : cases) {
        for (const bool j : {false, true}) {
            SCOPED_TRACE(textOf(c.args) + (j ? " J" : ""));
            const IrHost host(c.fixture);
            std::vector<std::string> args = c.args;
            std::vector<std::string> show = {"/c3/vall", "show"};
            if (j) {
                args.push_back("J");
                show.push_back("J");
            }
            const e2e::RunResult r = host.run(args);
            EXPECT_XML_OK(r);
            EXPECT_EQ(r.exitCode, 0) << r.out;
            const Said said = saidBy(r, j);
            EXPECT_EQ(said.status, "Success") << r.out;
            EXPECT_EQ(said.description, "Add VD Operation Success");
            const e2e::RunResult shown = host.run(show);
            EXPECT_EQ(shown.exitCode, 0) << shown.out;
            EXPECT_GOLDEN(std::string("ir/") + c.golden + (j ? "_J" : "") + ".txt",
                          e2e::hostNeutralPayload(r) + "\n==== /c3/vall show ====\n" +
                              e2e::hostNeutralPayload(shown));

            const json volumes = host.configuration()["volumes"];
            ASSERT_TRUE(volumes.is_array() && volumes.size() == 1) << volumes.dump();
            EXPECT_EQ(volumes[0].value("raidLevel", ""), c.raidLevel);
            EXPECT_EQ(volumes[0].value("members", std::vector<std::string>()), c.members);
            EXPECT_EQ(volumes[0].value("name", ""), c.name);
            EXPECT_FALSE(host.raidActions().empty());
            // The host was rescanned after the create: the volume is a host
            // disk, listed among /c3's active device UIDs at the next look.
            EXPECT_TRUE(volumes[0].value("hostPresented", true)) << volumes.dump();
            bool rescanned = false;
            for (const json& line : host.transcript())
                rescanned = rescanned || (line.value("kind", "") == "storage" &&
                                          line.value("call", "") == "rescan" &&
                                          line.value("status", -1) == 0);
            EXPECT_TRUE(rescanned);
        }
    }
}

// The sizes the volumes get: size= in 512-byte blocks, turned into the
// drives' own blocks and shared among the data drives.
TEST(IrVolumeCreate, VolumeSizesFollowTheRequest) {
    struct Case {
        const char* fixture;
        std::vector<std::string> args;
        unsigned long long blocks;  // the stand-in's volume, in drive blocks
    };
    const Case cases[] = {
        {"ir-unconfigured", {"/c3", "add", "vd", "r0", "size=100GB", "drives=5:0-1"}, 209715200ull},
        {"ir-unconfigured", {"/c3", "add", "vd", "r10", "size=300GB", "drives=5:1-3"},
         629145600ull},
        // 4096-byte drives: the request counts an eighth as many blocks.
        {"ir-4k-unconfigured", {"/c3", "add", "vd", "r0", "size=100GB", "drives=5:0-1"},
         209715200ull / 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fixture) + ": " + textOf(c.args));
        const IrHost host(c.fixture);
        ASSERT_EQ(host.run(c.args).exitCode, 0);
        const json volumes = host.configuration()["volumes"];
        ASSERT_EQ(volumes.size(), 1u);
        EXPECT_EQ(volumes[0].value("blocks", 0ull), c.blocks);
    }
}

// --- refusals ----------------------------------------------------------------

struct RefusalCase {
    const char* fixture;
    std::vector<std::string> args;
    const char* description;
    int exitCode;
    bool toolRefuses;  // refused before the add-configuration command
};

TEST(IrVolumeCreate, RefusalsLeaveTheAdapterAsItWas) {
    const RefusalCase cases[] = {
        {"default-host", {"/c2", "add", "vd", "r1", "drives=2:0-1"}, "Unsupported command", 255,
         true},
        {"ir-maxvolumes0", {"/c3", "add", "vd", "r1", "drives=5:3-4"}, "Unsupported command", 255,
         true},
        {"ir-unconfigured", {"/c3", "add", "vd", "r1", "drives=5:6-7"}, "Invalid PDs specified",
         255, true},
        // drives=all names no drive to look up.
        {"ir-unconfigured", {"/c3", "add", "vd", "r1", "drives=all"}, "Invalid PDs specified",
         255, true},
        {"ir-unconfigured", {"/c3", "add", "vd", "r1", "drives=5:0-1", "wb"},
         "Un-supported option provided", 255, true},
        {"ir-unconfigured", {"/c3", "add", "vd", "r10", "drives=5:0-1", "pdperarray=2"},
         "Un-supported option provided", 255, true},
        {"ir-unconfigured", {"/c3", "add", "vd", "r1", "drives=5:0-1", "pi"},
         "Controller does not support Data Protection.", 255, true},
        {"ir-unconfigured", {"/c3", "add", "vd", "r1", "name=a,b", "drives=5:0-1"},
         "Multiple VDs in the same array is not supported", 255, true},
        {"ir-unconfigured", {"/c3", "add", "vd", "r1", "name=abcdefghijklmnop", "drives=5:0-1"},
         "VD name cannot exceed more than 15 characters", 255, true},
        // A byte the name field cannot show is refused as on the RAID side.
        {"ir-unconfigured", {"/c3", "add", "vd", "r1", "name=d\xc3\xa9j\xc3\xa0", "drives=5:0-1"},
         "VD name can hold only printable ASCII characters", 255, true},
        // Two drives= lists of different lengths.
        {"ir-unconfigured", {"/c3", "add", "vd", "r1", "drives=5:0-1", "drives=5:2"},
         "Array size mismatch", 255, true},
        {"ir-unconfigured", {"/c3", "add", "vd", "r5", "drives=5:0-2"}, "Unsupported RAID level",
         255, true},
        {"ir-unconfigured", {"/c3", "add", "vd", "r00", "drives=5:0-1"}, "Unsupported RAID level",
         255, true},
        {"ir-unconfigured", {"/c3", "add", "vd", "r1", "drives=5:0-2"},
         "Cannot create configuration with 3 drive(s)", 255, true},
        {"ir-unconfigured", {"/c3", "add", "vd", "r0", "drives=5:0"},
         "Cannot create configuration with 1 drive(s)", 255, true},
        // The adapter would take 40, the array record holds 32.
        {"ir-unconfigured", {"/c3", "add", "vd", "r0", "drives=5:" + repeated("0", 33)},
         "Cannot create configuration with 33 drive(s)", 255, true},
        {"ir-two-volumes", {"/c3", "add", "vd", "r1", "drives=5:4,5:4"},
         "Maximum VD configuration reached", 255, true},
        // SAS with SATA and HDD with SSD: the last mix that applies is said.
        {"default-host", {"/c3", "add", "vd", "r1", "drives=5:3-4"},
         "Mix of SSD and HDD type drives", 255, true},
        // A configured drive outweighs the mixes before it.
        {"default-host", {"/c3", "add", "vd", "r1", "drives=5:1,5:4"},
         "Some of the specified drives cannot be used for configuration.", 255, true},
        {"default-host", {"/c3", "add", "vd", "r1", "drives=5:2-3"},
         "Some of the specified drives cannot be used for configuration.", 255, true},
        // A sector size no stripe divides.
        {"ir-block520", {"/c3", "add", "vd", "r1", "drives=5:2-3"},
         "Some of the specified drives cannot be used for configuration.", 255, true},
        {"ir-pi-unconfigured", {"/c3", "add", "vd", "r1", "drives=5:1-2"},
         "Mix of PI and Non-PI drives.", 255, true},
        {"ir-pi-unconfigured", {"/c3", "add", "vd", "r1", "drives=5:2-3", "pi"},
         "One or more drives are not Data Protection capable .", 255, true},
        {"ir-unconfigured", {"/c3", "add", "vd", "r1", "size=100TB", "drives=5:0-1"},
         "Insufficient space.", 255, true},
        // RAID 10 of two drives goes out as level 32, which the adapter
        // refuses (0x821E); the exit code keeps the status's low byte.
        {"ir-unconfigured", {"/c3", "add", "vd", "r10", "drives=5:0-1"}, "Invalid data", 0x1E,
         false},
    };
    for (const RefusalCase& c : cases) {
        for (const bool j : {false, true}) {
            SCOPED_TRACE(std::string(c.fixture) + ": " + textOf(c.args) + (j ? " J" : ""));
            const IrHost host(c.fixture);
            // A read first, so that the kept state exists to compare with.
            host.run({"/c3/vall", "show"});
            const json before = host.configuration();
            std::vector<std::string> args = c.args;
            if (j)
                args.push_back("J");
            const e2e::RunResult r = host.run(args);
            EXPECT_XML_OK(r);
            EXPECT_EQ(r.exitCode, c.exitCode) << r.out;
            const Said said = saidBy(r, j);
            EXPECT_EQ(said.status, "Failure") << r.out;
            EXPECT_EQ(said.description, c.description) << r.out;
            if (j) {
                EXPECT_FALSE(e2e::blockOf(r).contains("Response Data")) << r.out;
            }
            EXPECT_EQ(host.configuration(), before);
            if (c.toolRefuses) {
                EXPECT_TRUE(host.raidActions().empty());
            }
        }
    }
}

// The adapter refusing the volume itself: its status, nothing kept.
TEST(IrVolumeCreate, AFailedCreateActionIsTheCommandsStatus) {
    const IrHost host("ir-unconfigured");
    host.faults(R"([{"kind": "mpi", "function": "0x15", "iocStatus": "0x0001"}])");
    const e2e::RunResult r = host.run({"/c3", "add", "vd", "r1", "drives=5:0-1", "J"});
    EXPECT_XML_OK(r);
    EXPECT_NE(r.exitCode, 0) << r.out;
    EXPECT_EQ(statusBlock(r).value("Status", ""), "Failure") << r.out;
    EXPECT_TRUE(host.configuration()["volumes"].is_null()) << host.configuration().dump();
}

// --- hot spares --------------------------------------------------------------

struct SpareCase {
    std::vector<std::string> args;
    const char* golden;
    int exitCode;
    std::vector<std::string> sparesAfter;
    const char* faults = nullptr;  // hvk-faults.json of the run
};

TEST(IrHotSpare, RowsAndSparesOfEachForm) {
    const SpareCase cases[] = {
        {{"/c3/e5/s3", "add", "hotsparedrive"}, "hsp_add_s3", 0, {"0x000C", "0x000D"}},
        // dgs= is not read: the spare is global.
        {{"/c3/e5/s3", "add", "hotsparedrive", "dgs=0"}, "hsp_add_s3_dgs", 0,
         {"0x000C", "0x000D"}},
        {{"/c3/e5/s2", "delete", "hotsparedrive"}, "hsp_delete_s2", 0, {}},
        // A drive whose state the firmware would refuse (a volume member, a
        // drive that is no spare) refuses the command before any is sent.
        {{"/c3/e5/s0,3", "add", "hotsparedrive"}, "hsp_add_s0_3", 255, {"0x000C"}},
        {{"/c3/e5/sall", "delete", "hotsparedrive"}, "hsp_delete_sall", 255, {"0x000C"}},
        // One place left for a spare: the second drive is refused, and so
        // nothing is made a spare.
        {{"/c3/e5/s3-4", "add", "hotsparedrive"}, "hsp_add_s3_4_room", 255, {"0x000C"}},
        // A drive that is not there: its row and 255, nothing sent.
        {{"/c3/e5/s9", "add", "hotsparedrive"}, "hsp_add_s9", 255, {"0x000C"}},
        {{"/c3/e7/s3", "add", "hotsparedrive"}, "hsp_add_e7_s3", 255, {"0x000C"}},
        // The adapter fails slot 3's first INQUIRY: the drive list is not
        // whole, so the command fails and nothing is made a spare.
        {{"/c3/e5/s3,4", "add", "hotsparedrive"}, "hsp_add_unread_s3", 255, {"0x000C"},
         R"([{"kind":"mpi","function":"0x00","devHandle":"0x000D","iocStatus":"0x0004","call":1}])"},
    };
    for (const SpareCase& c : cases) {
        SCOPED_TRACE(textOf(c.args));
        const IrHost host;
        if (c.faults)
            host.faults(c.faults);
        const e2e::RunResult r = host.run(c.args);
        EXPECT_XML_OK(r);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.out;
        EXPECT_GOLDEN(std::string("ir/") + c.golden + ".txt", e2e::hostNeutralPayload(r));
        std::vector<std::string> spares;
        const json kept = host.configuration()["hotSpares"];
        for (const json& s : kept.is_array() ? kept : json::array())
            spares.push_back(s.value("handle", ""));
        EXPECT_EQ(spares, c.sparesAfter);
    }
}

TEST(IrHotSpare, JsonStatusAgreesWithTheExitCode) {
    const std::vector<std::string> forms[] = {
        {"/c3/e5/s3", "add", "hotsparedrive", "J"},
        {"/c3/e5/s9", "add", "hotsparedrive", "J"},
        {"/c3/e5/s0", "delete", "hotsparedrive", "J"},
        {"/c2/e2/s0", "add", "hotsparedrive", "J"},
    };
    for (const auto& args : forms) {
        SCOPED_TRACE(textOf(args));
        const IrHost host;
        const e2e::RunResult r = host.run(args);
        EXPECT_XML_OK(r);
        const std::string status = statusBlock(r).value("Status", "");
        EXPECT_EQ(status == "Success", r.exitCode == 0) << r.out;
    }
    const IrHost host;
    const e2e::RunResult it = host.run({"/c2/e2/s0", "add", "hotsparedrive", "J"});
    EXPECT_EQ(it.exitCode, 255);
    EXPECT_EQ(statusBlock(it).value("Description", ""), "Unsupported command");
}

// Two drives made spares of the adapter that has a volume, or freed: every
// read the changes need comes before the first, and nothing is read between
// the two, so a failed read either fails the command with nothing changed
// or meets only the cache's refresh after both. A refused change stops the
// command, its row and the rows of the drives not tried saying so.
struct SpareFaultCase {
    const char* what;
    std::vector<std::string> args;
    const char* faults;  // hvk-faults.json of the run
    int exitCode;
    std::vector<std::vector<std::string>> rows;  // drive, message, ErrCd
    std::vector<std::string> sparesAfter;
    bool sparesFirst = false;  // s2 and s3 made spares before the run
};

TEST(IrHotSpare, SeveralDrivesJudgedBeforeTheFirstChange) {
    const char* const kStopped = "Not changed: the command stopped when /c3/e5/s2 was refused.";
    const std::vector<std::string> kBoth = {"0x000C", "0x000D"};
    const SpareFaultCase cases[] = {
        {"no fault", {"/c3/e5/s2,3", "add", "hotsparedrive", "J"}, "[]", 0, {}, kBoth},
        {"no fault, a range", {"/c3/e5/s2-3", "add", "hotsparedrive", "J"}, "[]", 0, {}, kBoth},
        // The configuration read that counts the spare places fails at
        // every asking: nothing is made and each row names the read.
        {"the configuration read fails",
         {"/c3/e5/s2,3", "add", "hotsparedrive", "J"},
         R"([{"kind":"mpi","adapter":1,"function":"0x04","pageKey":"15/0x16/0","action":1,"call":2,"times":1000,"iocStatus":"0x0004"}])",
         4,
         {{"/c3/e5/s2", "Failed to read configuration (status 0x4004)", "16388"},
          {"/c3/e5/s3", "Failed to read configuration (status 0x4004)", "16388"}},
         {}},
        // Reads of the drive cache's refresh, which once came between the
        // adds: the refresh cut short left the second drive unknown, and
        // one that lost a reply numbered the drives anew, so that the
        // second spare was made of slot 4.
        {"a refresh read answers nothing from its third call on",
         {"/c3/e5/s2,3", "add", "hotsparedrive", "J"},
         R"([{"kind":"mpi","adapter":1,"function":"0x16","call":3,"times":1000,"shortData":0}])", 0, {}, kBoth},
        {"a refresh read loses its reply",
         {"/c3/e5/s2-3", "add", "hotsparedrive", "J"},
         R"([{"kind":"mpi","adapter":1,"function":"0x16","call":5,"noReply":true}])", 0, {}, kBoth},
        // The RAID actions of the run: five indicator queries, then the adds.
        {"the second add is refused",
         {"/c3/e5/s2,3", "add", "hotsparedrive", "J"},
         R"([{"kind":"mpi","adapter":1,"function":"0x15","call":7,"iocStatus":"0x0004"}])", 4,
         {{"/c3/e5/s2", "-", "0"}, {"/c3/e5/s3", "Add hotspare failed", "16388"}},
         {"0x000C"}},
        {"the first add is refused",
         {"/c3/e5/s2,3", "add", "hotsparedrive", "J"},
         R"([{"kind":"mpi","adapter":1,"function":"0x15","call":6,"iocStatus":"0x0004"}])", 4,
         {{"/c3/e5/s2", "Add hotspare failed", "16388"}, {"/c3/e5/s3", kStopped, "255"}},
         {}},
        // Deletes go the same way; four indicator queries come before them.
        {"two deletes", {"/c3/e5/s2,3", "delete", "hotsparedrive", "J"}, "[]", 0, {}, {}, true},
        {"the second delete is refused",
         {"/c3/e5/s2,3", "delete", "hotsparedrive", "J"},
         R"([{"kind":"mpi","adapter":1,"function":"0x15","call":6,"iocStatus":"0x0004"}])", 4,
         {{"/c3/e5/s2", "-", "0"}, {"/c3/e5/s3", "Delete hotspare failed", "16388"}},
         {"0x000D"}, true},
    };
    for (const SpareFaultCase& c : cases) {
        SCOPED_TRACE(c.what);
        const IrHost host("ir-unconfigured");
        ASSERT_EQ(host.run({"/c3", "add", "vd", "r1", "drives=5:0-1"}).exitCode, 0);
        if (c.sparesFirst) {
            ASSERT_EQ(host.run({"/c3/e5/s2,3", "add", "hotsparedrive"}).exitCode, 0);
        }
        const size_t from = host.transcriptLines();
        host.faults(c.faults);
        const e2e::RunResult r = host.run(c.args);
        EXPECT_XML_OK(r);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.out;
        const json block = statusBlock(r);
        EXPECT_EQ(block.value("Status", ""), c.exitCode == 0 ? "Success" : "Failure") << r.out;
        std::vector<std::vector<std::string>> rows;
        for (const json& row : block.value("Detailed Status", json::array()))
            rows.push_back({row.value("Drive", ""), row.value("ErrMsg", ""),
                            std::to_string(row.value("ErrCd", 0))});
        EXPECT_EQ(rows, c.rows) << r.out;
        std::vector<std::string> spares;
        const json kept = host.configuration()["hotSpares"];
        for (const json& spare : kept.is_array() ? kept : json::array())
            spares.push_back(spare.value("handle", ""));
        EXPECT_EQ(spares, c.sparesAfter);
        // Nothing goes to the adapter between two changes.
        const std::vector<json> sent = host.transcript(from);
        std::vector<size_t> changes;
        for (size_t i = 0; i < sent.size(); ++i) {
            const std::string action = sent[i].value("raidAction", "");
            if (action == "0x1D" || action == "0x1E")
                changes.push_back(i);
        }
        for (size_t k = 1; k < changes.size(); ++k)
            for (size_t i = changes[k - 1] + 1; i < changes[k]; ++i)
                EXPECT_NE(sent[i].value("kind", ""), "mpi") << sent[i].dump();
        // The case happened.
        std::ifstream firedFile(host.simDir + "/hvk-faults-fired.json");
        const json fired = json::parse(firedFile, nullptr, false);
        for (const json& rule : fired.is_array() ? fired : json::array())
            EXPECT_GT(rule.value("fired", 0), 0) << rule.dump();
    }
}

// The room for another spare is counted from the adapter's active
// configuration page, which already holds as many spares as it takes: a
// page that lost its elements, or is answered as not there while the
// adapter has a volume, is a failed read, never a room the adapter does not
// have. Nothing is made a spare then.
struct RoomCase {
    const char* what;
    const char* faults;  // hvk-faults.json of the run
};

TEST(IrHotSpare, RoomIsCountedFromAWholeConfigurationOnly) {
    const RoomCase cases[] = {
        {"the active page answered not there",
         R"([{"kind":"mpi","adapter":1,"function":"0x04","pageKey":"15/0x16/0","action":1,"call":2,"iocStatus":"0x0022"}])"},
        {"its header answered not there",
         R"([{"kind":"mpi","adapter":1,"function":"0x04","pageKey":"15/0x16/0","action":0,"call":3,"iocStatus":"0x0022"}])"},
        {"its element count one short",
         R"([{"kind":"mpi","adapter":1,"function":"0x04","pageKey":"15/0x16/0","action":1,"call":2,"listCount":"-1"}])"},
        {"its element count zero",
         R"([{"kind":"mpi","adapter":1,"function":"0x04","pageKey":"15/0x16/0","action":1,"call":2,"listCount":0}])"},
    };
    const std::vector<std::string> args = {"/c3/e5/s3-4", "add", "hotsparedrive", "J"};
    {
        // Without a fault both drives are refused for want of room.
        const IrHost host;
        const e2e::RunResult r = host.run(args);
        EXPECT_EQ(r.exitCode, 255) << r.out;
        EXPECT_NE(r.out.find("The controller has no room for another hot spare"), std::string::npos) << r.out;
    }
    for (const RoomCase& c : cases) {
        SCOPED_TRACE(c.what);
        const IrHost host;
        host.faults(c.faults);
        const e2e::RunResult r = host.run(args);
        EXPECT_XML_OK(r);
        EXPECT_NE(r.exitCode, 0) << r.out;
        EXPECT_EQ(statusBlock(r).value("Status", ""), "Failure") << r.out;
        std::vector<std::string> spares;
        const json kept = host.configuration()["hotSpares"];
        for (const json& spare : kept.is_array() ? kept : json::array())
            spares.push_back(spare.value("handle", ""));
        EXPECT_EQ(spares, std::vector<std::string>{"0x000C"});
        EXPECT_TRUE(host.raidActions().empty()) << host.raidActions().front().dump();
        std::ifstream firedFile(host.simDir + "/hvk-faults-fired.json");
        const json fired = json::parse(firedFile, nullptr, false);
        for (const json& rule : fired.is_array() ? fired : json::array())
            EXPECT_GT(rule.value("fired", 0), 0) << rule.dump();
    }
    {
        // An adapter with no volume answers no active configuration: that
        // is an empty one, and a spare is made.
        const IrHost host("ir-unconfigured");
        const e2e::RunResult r = host.run({"/c3/e5/s3", "add", "hotsparedrive", "J"});
        EXPECT_EQ(r.exitCode, 0) << r.out;
        EXPECT_EQ(host.configuration()["hotSpares"].size(), 1u) << host.configuration().dump();
    }
}

// --- consistency checks ------------------------------------------------------

struct CcCase {
    const char* fixture;
    std::vector<std::string> args;
    const char* golden;
    int exitCode;
    size_t actions;  // RAID ACTIONs sent
};

TEST(IrConsistencyCheck, StartAndStopOfEachForm) {
    const CcCase cases[] = {
        {"default-host", {"/c3/v0", "start", "cc"}, "cc_start_v0", 0, 1},
        // What the volumes' records tell is judged before anything is sent:
        // no check running to stop, a volume not there, a RAID 0 volume
        // among those named each refuse the command with nothing sent.
        {"default-host", {"/c3/vall", "stop", "cc"}, "cc_stop_vall_idle", 255, 0},
        {"default-host", {"/c3/v0,5", "start", "cc"}, "cc_start_v0_5", 255, 0},
        {"ir-cc-running", {"/c3/vall", "stop", "cc"}, "cc_stop_vall", 0, 1},
        {"ir-two-volumes", {"/c3/vall", "start", "cc"}, "cc_start_two", 255, 0},
        {"ir-two-volumes", {"/c3/v0,1", "start", "cc"}, "cc_start_two", 255, 0},
        {"ir-unconfigured", {"/c3/vall", "start", "cc"}, "cc_start_none", 0, 0},
        {"default-host", {"/c2/v0", "start", "cc"}, "cc_start_it", 255, 0},
    };
    for (const CcCase& c : cases) {
        SCOPED_TRACE(std::string(c.fixture) + ": " + textOf(c.args));
        const IrHost host(c.fixture);
        const e2e::RunResult r = host.run(c.args);
        EXPECT_XML_OK(r);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.out;
        EXPECT_GOLDEN(std::string("ir/") + c.golden + ".txt", e2e::hostNeutralPayload(r));
        EXPECT_EQ(host.raidActions().size(), c.actions);
    }
}

// A check started is kept running; stopping it ends it.
TEST(IrConsistencyCheck, StartedCheckRunsUntilStopped) {
    const IrHost host;
    auto ccOf = [&] {
        const json volumes = host.configuration()["volumes"];
        return volumes.is_array() && !volumes.empty() &&
               volumes[0].value("operations", json::object()).contains("cc");
    };
    ASSERT_FALSE(ccOf());
    ASSERT_EQ(host.run({"/c3/v0", "start", "cc", "J"}).exitCode, 0);
    EXPECT_TRUE(ccOf());
    const std::vector<json> sent = host.raidActions();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].value("raidAction", ""), "0x21");
    ASSERT_EQ(host.run({"/c3/v0", "stop", "cc", "J"}).exitCode, 0);
    EXPECT_FALSE(ccOf());
    EXPECT_EQ(host.raidActions().back().value("raidAction", ""), "0x22");
}

}  // namespace
