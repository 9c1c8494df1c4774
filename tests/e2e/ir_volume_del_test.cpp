// Deleting the volumes of the integrated-RAID adapter /c3: /c3/vN del
// [force], /c3/vall del and /c3 delete config [force], with the host-disk
// check before each volume goes (a bootable partition or a host disk that
// cannot be told keeps the volume unless force is given), the per-volume
// rows, the overall status and exit code, the stand-in's volumes and spares
// after, and the RAID ACTIONs sent.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/ir_delete_foreign_host.h"

namespace {

using json = nlohmann::json;
using e2e::IrCmdHost;

constexpr const char* kDefaultVolumeDisk = "1/0x0452";  // /c3/v0 of the default host
constexpr const char* kInUse = "VD has OS/FS, use 'force' option";
constexpr const char* kUnchecked = "VD's host disk could not be checked, use 'force' option";

// A fixture whose host describes the disk `key` as `disk`, written to a
// file of its own.
std::string withHostDisk(const std::string& fixture, const std::string& key, const json& disk) {
    json patch = json::parse(std::ifstream(e2e::hvkFixture(fixture)));
    json& hvk = patch.at(0).at("value");
    json& entry = hvk["host"]["disks"][key];
    if (!entry.is_object())
        entry = json::object();
    // A null member removes what the fixture said (no partitions: raw).
    for (const auto& [name, value] : disk.items()) {
        if (value.is_null())
            entry.erase(name);
        else
            entry[name] = value;
    }
    const std::string path = e2e::makeTempDir() + "/" + fixture + "-disk.json";
    std::ofstream(path) << patch.dump();
    return path;
}

IrCmdHost hostWithDisk(const std::string& fixture, const std::string& key, const json& disk) {
    IrCmdHost host(fixture);
    host.scenario = withHostDisk(fixture, key, disk);
    return host;
}

// The detailed-status rows as {name, message, ErrCd}. A volume's own row
// names it under "Drive"; only a named volume that is not there stands
// under "VD".
std::vector<std::vector<std::string>> rowsOf(const json& block) {
    std::vector<std::vector<std::string>> rows;
    for (const json& row :
         block.value("Command Status", json::object()).value("Detailed Status", json::array())) {
        const std::string message = row.value("ErrMsg", "");
        const char* key = message == "VD not found" ? "VD" : "Drive";
        EXPECT_TRUE(row.contains(key)) << row.dump();
        rows.push_back({row.value(key, ""), message, std::to_string(row.value("ErrCd", 0))});
    }
    return rows;
}

size_t spareCount(const IrCmdHost& host) {
    // The kept record always lists the spares, an empty list included.
    const json ir = host.adapterState(1);
    EXPECT_TRUE(ir.contains("hotSpares")) << ir.dump();
    return ir.value("hotSpares", json::array()).size();
}

bool deletedAVolume(const IrCmdHost& host) {
    for (const std::string& code : host.raidActions())
        if (code == "0x03" || code == "0x02")
            return true;
    return false;
}

TEST(IrVolumeDelete, ForceDeletesWithoutReadingTheHostAndTheLastVolumeTakesTheSpares) {
    const IrCmdHost host;
    EXPECT_EQ(host.helperCalls({"/c3/v4", "del", "force"}, "getLdDistributionList"), 0);
    const e2e::RunResult r = host.run({"/c3/v0", "del", "force", "J"});
    EXPECT_XML_OK(r);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    const json block = e2e::blockOf(r);
    EXPECT_EQ(block["Command Status"].value("Description", ""), "VD Delete successful");
    EXPECT_TRUE(host.volumeNames().empty());
    EXPECT_EQ(spareCount(host), 0u) << host.adapterState(1).dump();
    // Nothing is left: the next delete says so and succeeds.
    const json again = e2e::statusOf(host.run({"/c3/vall", "del", "J"}));
    EXPECT_EQ(again.value("Status", ""), "Success");
    EXPECT_EQ(again.value("Description", ""), "No VD is configured!");
    const json config = e2e::statusOf(host.run({"/c3", "delete", "config", "J"}));
    EXPECT_EQ(config.value("Description", ""), "No VD is Configured");
}

TEST(IrVolumeDelete, ForceReadsNoMapAndNoPartition) {
    const IrCmdHost host;
    EXPECT_EQ(host.helperCalls({"/c3/v0", "del", "force"}, "getLdPartitionInfo"), 0);
    EXPECT_TRUE(host.volumeNames().empty());
}

TEST(IrVolumeDelete, AVolumeNotFoundIsARowAndNothingIsDeleted) {
    const IrCmdHost host;
    const e2e::RunResult r = host.run({"/c3/v4", "del", "force", "J"});
    EXPECT_EQ(r.exitCode, 255) << r.out;
    const json block = e2e::blockOf(r);
    EXPECT_EQ(block["Command Status"].value("Status", ""), "Failure");
    EXPECT_EQ(rowsOf(block),
              (std::vector<std::vector<std::string>>{{"/c3/v4", "VD not found", "255"}}));
    EXPECT_FALSE(deletedAVolume(host));
    EXPECT_EQ(host.volumeNames(), std::vector<std::string>{"v0"});
}

// The library maps only volumes the host presents; one it cannot place
// could carry anything, so it is kept unless force is given.
TEST(IrVolumeDelete, AVolumeTheHostDoesNotPresentNeedsForce) {
    const IrCmdHost host = hostWithDisk("default-host", kDefaultVolumeDisk, {{"presented", false}});
    const e2e::RunResult r = host.run({"/c3/v0", "del", "J"});
    EXPECT_EQ(r.exitCode, 255) << r.out;
    const json block = e2e::blockOf(r);
    EXPECT_EQ(block["Command Status"].value("Status", ""), "Failure");
    EXPECT_EQ(rowsOf(block),
              (std::vector<std::vector<std::string>>{{"/c3/v0", kUnchecked, "255"}}));
    EXPECT_EQ(host.helperCalls({"/c3/v0", "del"}, "getLdPartitionInfo"), 0);
    EXPECT_FALSE(deletedAVolume(host));
    const json config = e2e::statusOf(host.run({"/c3", "delete", "config", "J"}));
    EXPECT_EQ(config.value("Status", ""), "Failure");
    EXPECT_EQ(config.value("Description", ""),
              "Some of the VD's host disks could not be checked, use 'force' option");
    EXPECT_EQ(host.volumeNames(), std::vector<std::string>{"v0"});
    EXPECT_EQ(host.run({"/c3/v0", "del", "force"}).exitCode, 0);
    EXPECT_TRUE(host.volumeNames().empty());
}

TEST(IrVolumeDelete, DeleteConfigForceClearsEverythingWithOneCommand) {
    const IrCmdHost host("ir-two-volumes");
    EXPECT_EQ(host.helperCalls({"/c3", "delete", "config", "force"}, "clearConfiguration"), 1);
    EXPECT_TRUE(host.volumeNames().empty());
    const IrCmdHost fresh("ir-two-volumes");
    EXPECT_EQ(fresh.helperCalls({"/c3", "delete", "config", "force"}, "getLdDistributionList"), 0);
    const IrCmdHost text("ir-two-volumes");
    const e2e::RunResult r = text.run({"/c3", "delete", "config", "force", "J"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(e2e::statusOf(r).value("Description", ""), "Configuration cleared successfully");
    // The clear takes the hot spares too.
    const IrCmdHost withSpare;
    ASSERT_EQ(withSpare.run({"/c3", "delete", "config", "force"}).exitCode, 0);
    EXPECT_TRUE(withSpare.volumeNames().empty());
    EXPECT_EQ(spareCount(withSpare), 0u) << withSpare.adapterState(1).dump();
}

// The clear's steps build on each other: a refusal ends it, so that one at
// the first delete changes nothing, and the spares, which go with the last
// volume, stay while a volume does. Its description tells what it left.
TEST(IrVolumeDelete, DeleteConfigStopsAtTheFirstRefusal) {
    struct Case {
        const char* fixture;
        int call;  // the RAID ACTION refused
        std::string description;
        std::vector<std::string> actions, left;
        size_t spares;
    };
    const Case cases[] = {
        {"default-host", 1, "Invalid data", {"0x03"}, {"v0"}, 1},
        {"default-host", 2,
         "Invalid data; every VD is deleted and a hot spare may not have been removed",
         {"0x03", "0x1E"}, {}, 1},
        {"ir-two-volumes", 2, "Invalid data; 1 of the 2 VDs are deleted", {"0x03", "0x03"},
         {"v1"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fixture) + " call " + std::to_string(c.call));
        const IrCmdHost host(c.fixture);
        host.faults(R"([{"kind":"mpi","function":"0x15","call":)" + std::to_string(c.call) +
                    R"(,"iocStatus":"0x0004"}])");
        const e2e::RunResult r = host.run({"/c3", "delete", "config", "force", "J"});
        EXPECT_XML_OK(r);
        EXPECT_NE(r.exitCode, 0) << r.out;
        const json status = e2e::statusOf(r);
        EXPECT_EQ(status.value("Status", ""), "Failure") << r.out;
        EXPECT_EQ(status.value("Description", ""), c.description);
        EXPECT_EQ(host.raidActions(), c.actions);
        host.faults("[]");
        EXPECT_EQ(host.volumeNames(), c.left);
        EXPECT_EQ(host.adapterState(1).value("hotSpares", json::array()).size(), c.spares);
    }
}

// Whether a volume is the adapter's last, whose going takes the spares, is
// told by the configuration read while the volumes were judged: every
// reading of the configuration after the first delete failing (the cache's
// refresh reads it too) stops nothing, and the change is the whole one.
TEST(IrVolumeDelete, NoConfigurationReadAfterTheFirstDeleteCanStopIt) {
    struct Case {
        const char* fixture;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"ir-two-volumes", {"/c3/v0,1", "del", "force", "J"}},
        {"ir-two-volumes", {"/c3/vall", "del", "force", "J"}},
        {"default-host", {"/c3/v0", "del", "force", "J"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fixture) + " " + c.args[0]);
        // The configuration's readings (header, page) before the first
        // delete, on a clean run.
        int before[2] = {0, 0};
        {
            const IrCmdHost clean(c.fixture);
            ASSERT_EQ(clean.run(c.args).exitCode, 0);
            for (const json& line : clean.transcript()) {
                if (line.value("function", "") == "0x15" &&
                    line.value("raidAction", json()) == json("0x03"))
                    break;
                if (line.value("function", "") == "0x04" && line.value("minor", -1) == 1 &&
                    line.value("extPageType", -1) == 0x16)
                    ++before[line.value("action", 0) == 0 ? 0 : 1];
            }
        }
        const IrCmdHost host(c.fixture);
        json rules = json::array();
        for (int action = 0; action < 2; ++action)
            rules.push_back({{"kind", "mpi"}, {"minor", 1}, {"pageKey", "15/0x16/0"},
                             {"action", action}, {"call", before[action] + 1},
                             {"times", 1000000}, {"iocStatus", "0x0004"}});
        host.faults(rules.dump());
        const e2e::RunResult r = host.run(c.args);
        EXPECT_EQ(r.exitCode, 0) << r.out;
        EXPECT_EQ(e2e::statusOf(r).value("Description", ""), "VD Delete successful") << r.out;
        host.faults("[]");
        EXPECT_TRUE(host.volumeNames().empty());
        EXPECT_TRUE(host.adapterState(1).value("hotSpares", json::array()).empty())
            << host.adapterState(1).dump();
    }
}

TEST(IrVolumeDelete, AdaptersWithoutVolumeSupportRefuseEveryForm) {
    const std::vector<std::vector<std::string>> forms = {{"/c2/v0", "del", "J"},
                                                         {"/c2/vall", "del", "force", "J"},
                                                         {"/c2", "delete", "config", "J"}};
    for (const auto& args : forms) {
        SCOPED_TRACE(args[0]);
        const IrCmdHost host;
        const e2e::RunResult r = host.run(args);
        EXPECT_EQ(r.exitCode, 255) << r.out;
        EXPECT_EQ(e2e::statusOf(r).value("Description", ""), "Unsupported command");
    }
}

// The first RAID ACTION of a deletion is the indicator read of the volume's
// record, the second the deletion itself.
TEST(IrVolumeDelete, FailuresOfOneVolumeAreItsRowAndKeepIt) {
    struct Case {
        const char* faults;
        const char* message;
        bool deleteSent;
    };
    const Case cases[] = {
        // Without its record the volume is not deleted on a guess.
        {R"([{"kind":"mpi","function":"0x15","iocStatus":"0x0004"}])",
         "Failed to read VD information (status 0x4004)", false},
        {R"([{"kind":"mpi","function":"0x15","call":2,"iocStatus":"0x0004"}])",
         "Failed to Delete VD", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const IrCmdHost host;
        host.faults(c.faults);
        const e2e::RunResult r = host.run({"/c3/v0", "del", "force", "J"});
        const json block = e2e::blockOf(r);
        EXPECT_EQ(block["Command Status"].value("Status", ""), "Failure") << r.out;
        EXPECT_NE(r.exitCode, 0);
        const auto rows = rowsOf(block);
        ASSERT_EQ(rows.size(), 1u) << r.out;
        EXPECT_EQ(rows[0][1], c.message);
        EXPECT_NE(rows[0][2], "0");
        EXPECT_EQ(deletedAVolume(host), c.deleteSent);
        host.faults("[]");
        EXPECT_EQ(host.volumeNames(), std::vector<std::string>{"v0"});
    }
}

// The default host's /c3/v0 with each partition table: a bootable partition
// (an EFI system partition, an active MBR entry, also behind an empty first
// entry) keeps the volume; none deletes it.
TEST(IrVolumeDelete, WithoutForceTheHostDisksPartitionsDecide) {
    struct Case {
        const char* name;
        json partitions;  // null: a raw disk
        bool kept;
    };
    const json esp = json::parse(
        R"({"gpt": [{"type": "efi", "first": 2048, "last": 206847},
                    {"type": "basic", "first": 206848, "last": 8386559}]})");
    const Case cases[] = {
        {"GPT with an EFI system partition", esp, true},
        {"MBR active in its second entry",
         json::parse(
             R"({"mbr": [{}, {"boot": true, "type": 131, "first": 2048, "sectors": 1048576}]})"),
         true},
        {"MBR without an active entry",
         json::parse(R"({"mbr": [{"type": 7, "first": 2048, "sectors": 409600}]})"), false},
        {"GPT of data partitions only",
         json::parse(R"({"gpt": [{"type": "basic", "first": 2048, "last": 206847}]})"), false},
        {"no partition table", json(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const IrCmdHost host =
            hostWithDisk("default-host", kDefaultVolumeDisk, {{"partitions", c.partitions}});
        const e2e::RunResult r = host.run({"/c3/v0", "del", "J"});
        EXPECT_XML_OK(r);
        const json block = e2e::blockOf(r);
        if (c.kept) {
            EXPECT_EQ(r.exitCode, 255) << r.out;
            EXPECT_EQ(rowsOf(block),
                      (std::vector<std::vector<std::string>>{{"/c3/v0", kInUse, "255"}}));
            EXPECT_FALSE(deletedAVolume(host));
            EXPECT_EQ(host.volumeNames(), std::vector<std::string>{"v0"});
            const json config = e2e::statusOf(host.run({"/c3", "delete", "config", "J"}));
            EXPECT_EQ(config.value("Description", ""),
                      "Some of the VD's has OS/FS, use 'force' option");
            EXPECT_EQ(host.volumeNames(), std::vector<std::string>{"v0"});
        } else {
            EXPECT_EQ(r.exitCode, 0) << r.out;
            EXPECT_EQ(block["Command Status"].value("Description", ""), "VD Delete successful");
            EXPECT_TRUE(host.volumeNames().empty());
        }
    }
}

// ir-two-volumes: v0 holds an EFI system partition, v1 is raw. Every
// volume is judged before the first is deleted: v0 in use keeps both.
TEST(IrVolumeDelete, AVolumeInUseKeepsEveryVolume) {
    const json esp = json::parse(R"({"gpt": [{"type": "efi", "first": 2048, "last": 206847}]})");
    const IrCmdHost host =
        hostWithDisk("ir-two-volumes", kDefaultVolumeDisk, {{"partitions", esp}});
    const e2e::RunResult r = host.run({"/c3/vall", "del", "J"});
    EXPECT_EQ(r.exitCode, 255) << r.out;
    const json block = e2e::blockOf(r);
    EXPECT_EQ(block["Command Status"].value("Status", ""), "Failure");
    EXPECT_EQ(rowsOf(block),
              (std::vector<std::vector<std::string>>{
                  {"/c3/v0", kInUse, "255"},
                  {"/c3/v1", "Not changed: another virtual drive is refused.", "255"}}));
    EXPECT_EQ(host.volumeNames(), (std::vector<std::string>{"v0", "v1"}));
    const IrCmdHost forced =
        hostWithDisk("ir-two-volumes", kDefaultVolumeDisk, {{"partitions", esp}});
    EXPECT_EQ(forced.run({"/c3/vall", "del", "force"}).exitCode, 0);
    EXPECT_TRUE(forced.volumeNames().empty());
}

// Both volumes' records are read before the first delete: the second read
// failing deletes neither. A delete whose reply is lost after the firmware
// acted is told from the volume list read after it: the volume is gone and
// its row says so, with the failure.
TEST(IrVolumeDelete, EveryVolumeIsReadFirstAndALostReplyIsReadBack) {
    struct Case {
        const char* faults;
        std::vector<std::vector<std::string>> rows;
        std::vector<std::string> left;
    };
    const Case cases[] = {
        {R"([{"kind":"mpi","function":"0x15","call":2,"iocStatus":"0x0004"}])",
         {{"/c3/v0", "Not changed: another virtual drive could not be judged.", "255"},
          {"/c3/v1", "Failed to read VD information (status 0x4004)", "16388"}},
         {"v0", "v1"}},
        {R"([{"kind":"mpi","function":"0x15","call":3,"lostReply":true}])",
         {{"/c3/v0", "VD deleted; its answer failed (status 0x8017)", "32791"}, {"/c3/v1", "-", "0"}},
         {}},
        {R"([{"kind":"mpi","function":"0x15","call":4,"lostReply":true}])",
         {{"/c3/v0", "-", "0"},
          {"/c3/v1",
           "VD deleted; its answer failed (status 0x8017) and a hot spare may not have been removed",
           "32791"}},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.faults);
        const IrCmdHost host("ir-two-volumes");
        host.faults(c.faults);
        const e2e::RunResult r = host.run({"/c3/v0,1", "del", "force", "J"});
        EXPECT_XML_OK(r);
        EXPECT_NE(r.exitCode, 0) << r.out;
        const json block = e2e::blockOf(r);
        EXPECT_EQ(block["Command Status"].value("Status", ""), "Failure") << r.out;
        EXPECT_EQ(rowsOf(block), c.rows) << r.out;
        host.faults("[]");
        EXPECT_EQ(host.volumeNames(), c.left);
    }
}

TEST(IrVolumeDelete, AHostThatCannotBeReadKeepsTheVolumes) {
    struct Case {
        const char* name;
        const char* faults;
        const char* configDescription;
        bool volumeRow;  // the volume's own row, else the command ends at once
    };
    const Case cases[] = {
        {"the host's disk list fails",
         R"([{"kind":"storage","program":"activeDeviceUIDs","errno":"EIO"}])",
         "Getting VD Distribution failed", true},
        {"the host disk cannot be read",
         R"([{"kind":"fs","program":"/dev/disks/naa.600062b20001045252040100b2620060","errno":"EIO"}])",
         "getting partition infor failed", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const IrCmdHost host;
        host.faults(c.faults);
        const e2e::RunResult r = host.run({"/c3/v0", "del", "J"});
        const json block = e2e::blockOf(r);
        const json status = block.value("Command Status", json::object());
        EXPECT_EQ(status.value("Status", ""), "Failure") << r.out;
        EXPECT_NE(r.exitCode, 0);
        if (c.volumeRow) {
            ASSERT_EQ(rowsOf(block).size(), 1u) << r.out;
            EXPECT_EQ(rowsOf(block)[0][1], "Failed to read VD boot information (status -1)");
        } else {
            EXPECT_EQ(status.value("Description", ""), "getting partition infor failed");
            EXPECT_TRUE(rowsOf(block).empty()) << r.out;
        }
        const e2e::RunResult config = host.run({"/c3", "delete", "config", "J"});
        EXPECT_NE(config.exitCode, 0);
        EXPECT_EQ(e2e::statusOf(config).value("Description", ""), c.configDescription);
        EXPECT_FALSE(deletedAVolume(host));
        host.faults("[]");
        EXPECT_EQ(host.volumeNames(), std::vector<std::string>{"v0"});
    }
}

TEST(IrVolumeDelete, ReportsMatchTheirGoldenFiles) {
    struct Case {
        std::vector<std::string> args;
        const char* golden;
        int exitCode;
    };
    // The default host: /c3/v0 carries an EFI system partition.
    const Case cases[] = {
        {{"/c3/v0", "del"}, "del_v0_in_use", 255},
        {{"/c3/v0", "del", "J"}, "del_v0_in_use_J", 255},
        {{"/c3/v0,4", "del", "force"}, "del_v0_4_force", 255},
        {{"/c3/v0", "del", "force"}, "del_v0_force", 0},
        {{"/c3", "delete", "config"}, "delete_config_in_use", 255},
        {{"/c3", "delete", "config", "force"}, "delete_config_force", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        const IrCmdHost host;
        const e2e::RunResult r = host.run(c.args);
        EXPECT_XML_OK(r);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.out;
        EXPECT_GOLDEN(std::string("ir/") + c.golden + ".txt", e2e::hostNeutralPayload(r));
    }
}

}  // namespace
