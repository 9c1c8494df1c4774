// What a virtual drive tells about its member drives, its disk group's number
// and its creation date, and the partition scan over the blocks the simulated
// drive holds.
#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "libmods/DataPro/KxDcmd.h"
#include "libmods/RaidLib/RaidElem/VirtualDisk.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlInfo.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxLists.h"
#include "libmods/RaidLib/RaidFw/Oxu/VdDataOxu.h"
#include "tests/support/SimChild.h"
#include "tests/unit/elements/ElementsHarness.h"
#include "tests/unit/elements/PassThruTranscript.h"

namespace {

using simchild::Json;
using simchild::SimHost;

// Each call gives a new drive object that has fetched no records yet, so a test that needs loaded
// state must keep the pointer rather than call this again.
std::unique_ptr<VdDataOxu> vdOf(Controller* ctrl, U16 targetId, U16 seqNum = 1) {
    return std::make_unique<VdDataOxu>(ctrl, new VdIdOxu(0, targetId, seqNum));
}

// The body's findings come back only as text, so the caller makes the checks on the returned
// string. If no controller is found, the body is not called and the string "no controller" fails
// the caller's comparison, which avoids a null dereference.
std::string onController(const SimHost& host, const std::function<std::string(Controller*)>& body) {
    return host.run([&body] {
        Controller* ctrl = simchild::firstController();
        return ctrl ? body(ctrl) : std::string("no controller");
    });
}

// The host is run once before its state is read. Tests edit the returned JSON and start a second
// host from it, so the edits are in place before that host's first command.
Json builtInState() {
    SimHost host(Json{});
    host.run([] { return std::string(simchild::firstController() ? "" : "no controller"); });
    return host.state();
}

std::string stampText(U32 seconds) {
    // A null controller is enough here, because the conversion works from the seconds alone and
    // sends no command.
    VdDataOxu vd(nullptr, new VdIdOxu(0, 0, 1));
    KX_TIME_STAMP t;
    vd.InterpretDate(seconds, &t);
    char text[32];
    std::snprintf(text, sizeof(text), "%04u-%02u-%02u %02u:%02u:%02u", t.year, t.month, t.day,
                  t.hour, t.min, t.sec);
    return text;
}

TEST(VdDates, CalendarOfKnownSeconds) {
    // Seconds count from the start of 2000, a leap year of 366 days, so 366 * 86400 - 1 is its
    // last second and the next value opens 2001. 59 days are January's 31 plus 28 of February,
    // which lands on the 29th. 0xFFFFFFFF is the largest value the 32-bit field can hold.
    const std::pair<U32, const char*> cases[] = {
        {0, "2000-01-01 00:00:00"},           {366 * 86400 - 1, "2000-12-31 23:59:59"},
        {366 * 86400, "2001-01-01 00:00:00"}, {0xFEFFFFFF, "2135-07-28 02:07:59"},
        {0xFFFFFFFF, "2136-02-07 06:28:15"},  {59 * 86400, "2000-02-29 00:00:00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(stampText(c.first), c.second) << c.first;
}

// The calendar agrees with the C library's proleptic Gregorian one across the
// whole 32-bit range, leap days and century years included.
TEST(VdDates, CalendarAgreesEverywhere) {
    const std::time_t base = 946684800;  // 2000-01-01 00:00:00 UTC
    // The step is 608400 seconds, or 7 days and 1 hour, so successive samples move through the
    // hours of the day as well as the calendar, about 7060 of them. The counter must be 64 bits
    // wide: a 32-bit one would wrap to 0 before it could exceed the limit, and the loop would not
    // end.
    for (U64 s = 0; s <= 0xFFFFFFFFULL; s += 86399 * 7 + 3607) {
        const std::time_t t = base + static_cast<std::time_t>(s);
        std::tm tm{};
        // The UTC conversion keeps the machine's time zone out of the expected text.
        gmtime_r(&t, &tm);
        char want[32];
        std::strftime(want, sizeof(want), "%Y-%m-%d %H:%M:%S", &tm);
        // Stops at the first mismatch, since one calendar error could otherwise repeat for
        // thousands of samples.
        ASSERT_EQ(stampText(static_cast<U32>(s)), want) << s;
    }
}

// The firmware's creation time as the detail report shows it; a drive the
// firmware does not know (a foreign one reads as zeros) has none.
TEST(VdDates, CreationDateAndTime) {
    SimHost host(Json{});
    const std::string out = onController(host, [](Controller* ctrl) {
        // The sizes fit the results exactly: "18-03-2024" is 10 characters and "12:00:00 AM" is
        // 11, each plus the terminator. The preset text reveals whether a call wrote anything.
        char date[11] = "untouched", time[12] = "untouched";
        std::string t = std::to_string(vdOf(ctrl, 1)->getVdCreatedDateTime(date, time));
        t += std::string(" ") + date + " " + time + " | ";
        auto foreign = vdOf(ctrl, 9);
        foreign->markVdForeign();
        // The first call overwrote the date, so the marker is put back to show that the failing
        // call leaves the buffer alone.
        std::strcpy(date, "untouched");
        t += std::to_string(foreign->getVdCreatedDateTime(date, time)) + " " + date;
        return t;
    });
    EXPECT_EQ(out, "0 18-03-2024 12:00:00 AM | -1 untouched");
}

struct ScanCase {
    const char* name;
    const char* partitions;  // the target id 1 entry of "vdPartitions"; "" for none
    const char* want;        // hasBootPartition hasUserPartition isOSVD
};

TEST(VdPartitions, ScanOfEachLayout) {
    // The last digit follows the user partition in these rows: a plain data entry gives "0 1 1",
    // so isOSVD does not need a boot flag. An entry counts only if it has sectors and lies within
    // the drive, so a boot flag with 0 sectors, or a start at 4294967295 with 8 sectors, gives "0
    // 0 0".
    const ScanCase cases[] = {
        {"blank drive", "", "0 0 0"},
        {"bootable MBR entry",
         R"({"mbr": [{"boot": true, "type": 7, "first": 2048, "sectors": 4096}]})", "1 1 1"},
        {"MBR data entry", R"({"mbr": [{"type": 131, "first": 2048, "sectors": 4096}]})", "0 1 1"},
        {"bootable but empty",
         R"({"mbr": [{"boot": true, "type": 7, "first": 2048, "sectors": 0}]})", "0 0 0"},
        {"beyond the drive",
         R"({"mbr": [{"boot": true, "type": 7, "first": 4294967295, "sectors": 8}]})", "0 0 0"},
        {"GPT with EFI and data",
         R"({"gpt": [{"type": "efi", "first": 2048, "last": 4095}, {"type": "basic", "first": 4096, "last": 9999}]})",
         "1 1 1"},
        {"GPT with only the reserved partition",
         R"({"gpt": [{"type": "msr", "first": 2048, "last": 4095}]})", "0 0 0"},
        {"GPT entry past the drive",
         R"({"gpt": [{"type": "linux", "first": 2048, "last": 99999999999}]})", "0 0 0"},
    };
    for (const ScanCase& c : cases) {
        Json state = builtInState();
        // An empty string adds no entry at all, which is how the blank drive is described.
        if (*c.partitions)
            state["controllers"][0]["vdPartitions"]["1"] = Json::parse(c.partitions);
        SimHost host(state);
        const std::string out = onController(host, [](Controller* ctrl) {
            auto vd = vdOf(ctrl, 1);
            std::ostringstream t;
            t << vd->hasBootPartition() << " ";
            t << vd->hasUserPartition() << " ";
            t << vd->isOSVD();
            return t.str();
        });
        EXPECT_EQ(out, c.want) << c.name;
    }
}

// A header claiming 300 entries is read for 128 of them: 32 blocks of 512
// bytes after the MBR and the header; an entry beyond the 128th is not seen.
TEST(VdPartitions, GptEntriesAreCappedAt128) {
    Json entries = Json::array();
    for (int i = 0; i < 200; ++i)
        entries.push_back(Json::object());
    // This is the only entry with a type. Index 199 lies inside the claimed 300 but past the cap
    // of 128, so an answer of 1 could only come from reading too far.
    entries[199] = Json{{"type", "basic"}, {"first", 2048}, {"last", 4095}};
    Json state = builtInState();
    state["controllers"][0]["vdPartitions"]["1"] = Json{{"gpt", entries}, {"gptEntries", 300}};
    SimHost host(state);
    const std::string out = onController(
        host, [](Controller* ctrl) { return std::to_string(vdOf(ctrl, 1)->isOSVD()); });
    EXPECT_EQ(out, "0");
    const std::vector<std::string> reads = passthru::requests(host, "scsi 1 28");
    // One MBR block, one header block and 32 entry blocks make 34; at 128 bytes an entry, 128
    // entries fill 16384 bytes, or 32 blocks of 512.
    ASSERT_EQ(reads.size(), 34u);
    // In the 10-byte SCSI read command, 28 is the opcode, the four bytes after the next 00 are the
    // block address and 0001 is the block count. The addresses checked here are 0, 2 and 0x21
    // (33), the last entry block.
    EXPECT_EQ(reads[0], "scsi 1 28000000000000000100 read 512 0");
    EXPECT_EQ(reads[2], "scsi 1 28000000000200000100 read 512 0");
    EXPECT_EQ(reads[33], "scsi 1 28000000002100000100 read 512 0");
}

// A block that cannot be read leaves the content unknown: the scan fails
// with the read's status instead of answering that there is no partition,
// so a command that must not touch an operating-system drive stops.
TEST(VdPartitions, UnreadableBlockIsAnError) {
    Json state = builtInState();
    state["controllers"][0]["vdPartitions"]["1"] =
        Json::parse(R"({"gpt": [{"type": "basic", "first": 2048, "last": 4095}]})");
    // The call numbers follow the scan's read order: block 0, then the GPT header, then the first
    // block of entries. A change to that order or to the number of reads moves the fault to
    // another block.
    const std::pair<const char*, const char*> cases[] = {
        {"LBA 0", R"([{"cmdType": 6, "cmd": 0, "call": 1, "status": 45}])"},
        {"GPT header", R"([{"cmdType": 6, "cmd": 0, "call": 2, "status": 45}])"},
        {"entry array", R"([{"cmdType": 6, "cmd": 0, "call": 3, "status": 45}])"},
    };
    for (const auto& c : cases) {
        SimHost host(state);
        host.setFaults(Json::parse(c.second));
        const std::string out = onController(
            host, [](Controller* ctrl) { return std::to_string(vdOf(ctrl, 1)->isOSVD()); });
        // isOSVD returns a status as well as a yes or no, so a caller that treats every nonzero
        // result as "yes" would also take 45 for one.
        EXPECT_EQ(out, "45") << c.first;
    }
}

// Blocks of 4096 bytes are read as whole 4096-byte blocks.
TEST(VdPartitions, BlockSizesOfTheMembers) {
    for (const std::pair<int, const char*>& c :
         {std::pair<int, const char*>{4096, "1 | scsi 1 28000000000000000100 read 4096 0"}}) {
        Json state = builtInState();
        for (Json& d : state["controllers"][0]["drives"]) {
            // The block size is changed on the physical drives, not on the virtual drive, so a
            // 4096-byte read shows that the scan takes its size from them.
            if (d["deviceId"] == 10 || d["deviceId"] == 14)
                d["blockSize"] = c.first;
        }
        state["controllers"][0]["vdPartitions"]["1"] =
            Json::parse(R"({"gpt": [{"type": "basic", "first": 64, "last": 200}]})");
        SimHost host(state);
        const std::string out = onController(
            host, [](Controller* ctrl) { return std::to_string(vdOf(ctrl, 1)->isOSVD()); });
        const std::vector<std::string> reads = passthru::requests(host, "scsi 1 28");
        // If nothing was sent, the empty text makes the comparison fail without indexing an empty
        // vector.
        EXPECT_EQ(out + " | " + (reads.empty() ? "" : reads[0]), c.second) << c.first;
    }
}

// Out-of-range reads are refused before anything is sent.
TEST(VdPartitions, ReadsOutsideTheDriveAreRefused) {
    SimHost host(Json{});
    const std::string out = onController(host, [](Controller* ctrl) {
        auto vd = vdOf(ctrl, 1);
        std::vector<U8> buffer(4 * 512);
        std::ostringstream t;
        t << vd->readLBA(buffer.data(), 0, 1) << " ";  // no information record yet
        // readLBA needs the information record to know the drive's size. Before this call even
        // block 0 is refused; afterwards the same object can check ranges.
        vd->getKxLdInfo();
        U64 blocks = 0;
        vd->getSscVdSize(&blocks);
        // The starts are chosen around the edges: -1, the first block past the end, and the last
        // block with a count of 2 are refused. The last block with a count of 1 is read, and a
        // count of 0 succeeds.
        t << vd->readLBA(buffer.data(), -1, 1) << " "
          << vd->readLBA(buffer.data(), static_cast<int>(blocks), 1) << " "
          << vd->readLBA(buffer.data(), static_cast<int>(blocks - 1), 2) << " "
          << vd->readLBA(buffer.data(), static_cast<int>(blocks - 1), 1) << " "
          << vd->readLBA(buffer.data(), 0, 0);
        return t.str();
    });
    EXPECT_EQ(out, "-1 -1 -1 -1 0 0");
    // Two calls return 0 but only one request is recorded, as reading zero blocks sends nothing.
    EXPECT_EQ(passthru::requests(host, "scsi").size(), 1u);
}

// A malformed entry keeps the controller from appearing at all. The rows cover a key that is not a
// number, both table kinds at once, a type too big for a byte, an unknown type name, a claimed
// count below the entries given, and five entries where an MBR has room for four.
TEST(VdPartitions, ScenarioMemberIsChecked) {
    const char* bad[] = {
        R"({"x": {"mbr": []}})",
        R"({"1": {"mbr": [], "gpt": []}})",
        R"({"1": {"mbr": [{"type": 300}]}})",
        R"({"1": {"gpt": [{"type": "ntfs"}]}})",
        R"({"1": {"gpt": [{}, {}], "gptEntries": 1}})",
        R"({"1": {"mbr": [{}, {}, {}, {}, {}]}})",
    };
    for (const char* b : bad) {
        Json state = builtInState();
        state["controllers"][0]["vdPartitions"] = Json::parse(b);
        SimHost host(state);
        EXPECT_EQ(onController(host, [](Controller*) { return std::string("ran"); }),
                  "no controller")
            << b;
    }
}

// Member drives through the configuration: their count, block size and kind,
// and the disk group's display number.
TEST(VdData, MemberDrivesAndDiskGroupNumber) {
    SimHost host(Json{});
    const std::string out = host.run([] {
        Controller* ctrl = elemtest::firstController();
        auto e = ctrl ? elemtest::buildElements(ctrl) : nullptr;
        if (!e)
            return std::string("no configuration");
        std::ostringstream t;
        for (U16 tid : {0, 1}) {
            auto vd = vdOf(ctrl, tid);
            // The starting values differ from the expected ones, so a getter that returns 0
            // without storing a result is noticed.
            U8 drives = 0, dg = 99;
            U16 block = 0, emulated = 9;
            // Each getter fills a variable that is printed later in the same chain. That relies on
            // the left-to-right evaluation of << that C++17 guarantees.
            t << vd->getNumberOfDrives(&drives) << "/" << int(drives) << " "
              << vd->getBlockSizeOfVd(&block) << "/" << block << " " << vd->isVdEmulated(&emulated)
              << "/" << emulated << " " << vd->isVdMadeOfSFM() << " " << vd->getDgIndex(tid, &dg)
              << "/" << int(dg) << "; ";
        }
        return t.str();
    });
    // Each pair is status/value: target 0 has 4 drives in group 0, and target 1 has 2 drives in
    // group 1.
    EXPECT_EQ(out, "0/4 0/512 0/0 0 0/0; 0/2 0/512 0/0 0 0/1; ");
}

// The private consistency write goes at once, addressed by the target id
// alone; the SSD-cache list is read head first.
TEST(VdData, ImmediateRequests) {
    SimHost host(Json{});
    const std::string out = onController(host, [](Controller* ctrl) {
        KX_LD_TARGETID_LIST* list = nullptr;
        const int s1 = vdOf(ctrl, 1)->setConsistentState(0x101);
        const int s2 = vdOf(ctrl, 1)->getSscdTargetIdsList(&list);
        // 99 stands for a list that was never returned, which keeps it distinct from an empty list
        // with count 0.
        const std::string t = std::to_string(s1) + " " + std::to_string(s2) + " " +
                              std::to_string(list ? list->count : 99);
        // The caller owns the list and must release it as the byte array it was allocated as.
        delete[] reinterpret_cast<U8*>(list);
        return t;
    });
    std::vector<std::string> sent;
    std::ifstream in(host.dir() + "/state/transcript.jsonl");
    for (std::string line; std::getline(in, line);) {
        const Json j = Json::parse(line, nullptr, false);
        const std::string op = j.value("opcode", "");
        // Ten hex digits are the first five mailbox bytes. Other commands in the transcript are
        // skipped.
        if (op == "0x0305e100" || op == "0x0305E100" || op == "0x03100200")
            sent.push_back(op + " " + j.value("mbox", "").substr(0, 10));
    }
    // Cuts off the first status, leaving that of the list request and its count; the consistency
    // write is checked by the request it sent.
    EXPECT_EQ(out.substr(out.find(' ')), " 0 0");
    EXPECT_EQ(simchild::join(sent), "0x0305E100 0100000001 0x03100200 0100000001");
}

}  // namespace
