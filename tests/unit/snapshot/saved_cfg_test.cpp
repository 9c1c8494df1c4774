// A controller's configuration saved to a file and added back to a cleared
// controller from it; damaged files are refused before anything is sent.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "libmods/DataPro/KxDcmd.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxConfig.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"
#include "tests/unit/snapshot/SnapshotHarness.h"

using namespace snaptest;

namespace {

using Bytes = std::vector<unsigned char>;

// A temporary directory that lives as long as the object. Tests declare it before the hosts that
// write into it, so it is destroyed after them and takes the files with it.
class Folder {
  public:
    Folder() {
        // mkdtemp replaces the X characters in place, so this must be a writable array and not a
        // pointer to a literal. The result points into the array and is copied to path_ before the
        // array goes.
        char pattern[] = "/tmp/tovrane-savedcfg-XXXXXX";
        path_ = ::mkdtemp(pattern);
    }
    ~Folder() {
        // The error_code overload reports a failed removal without throwing, which matters in a
        // destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

// A file that cannot be opened gives an empty vector, so callers check the size before they read
// fixed offsets.
Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // istreambuf_iterator takes the raw bytes. A formatted read would skip those that look like
    // white space.
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const Bytes& bytes) {
    // Truncation matters because the damaged cases reuse one file name: a shorter image must not
    // keep the tail of a longer one. The stream closes on return, so the file is complete for the
    // next step.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// Copies the bytes instead of casting the pointer, so the offset need not be aligned. The value is
// in the host's byte order, and the caller must keep at + 4 within the vector.
U32 u32At(const Bytes& b, size_t at) {
    U32 v;
    std::memcpy(&v, b.data() + at, sizeof(v));
    return v;
}

void putU32(Bytes& b, size_t at, U32 v) {
    std::memcpy(b.data() + at, &v, sizeof(v));
}

// The checksum of the configuration section as it stands now.
void reseal(Bytes& b) {
    // The section's length is taken from the image itself, at offset 40, and the section starts at
    // offset 88.
    const U32 length = u32At(b, 40);
    U32 sum = 0;
    for (size_t i = 0; i + 4 <= length; i += 4)
        sum += u32At(b, 88 + i);
    // Stores the negated sum, so that the words and the checksum add up to 0 modulo 2^32. A sum of
    // 5, for example, is stored as 0xFFFFFFFB.
    putU32(b, 44, 0u - sum);
}

// Two disk groups (a RAID 1 of two virtual drives, a RAID 5 of one) and a
// global spare.
Json configured() {
    Json sc = fixture("vdcommit/free_drives.json");
    Json& c = sc["controllers"][0];
    // Appended after the fixture's own group 0, so this one is group 1, the number the virtual
    // drive below refers to.
    c["diskGroups"].push_back({{"raid", 5}, {"spans", {{4, 5, 6}}}});
    c["virtualDrives"].push_back(
        {{"targetId", 4}, {"diskGroup", 1}, {"blocks", 8000000}, {"name", "logs"}});
    c["spares"] = {{{"drive", 9}}};
    return sc;
}

// Takes the scenario by value, so the caller's copy keeps its configuration. The drives stay in
// place, and a restore therefore finds the same ones, now free.
Json cleared(Json sc) {
    Json& c = sc["controllers"][0];
    c.erase("diskGroups");
    c.erase("virtualDrives");
    c.erase("spares");
    return sc;
}

// Takes a snapshot first and then saves from it. The result is the status as text, because a
// host's run hands back a string.
std::string save(const std::string& path) {
    int status = 0;
    RaidManager* rm = snapshot(&status);
    // saveConfiguration takes a writable char pointer, so the path goes into a buffer of its own.
    // A range copied from a std::string has no terminator, hence the added NUL.
    std::vector<char> name(path.begin(), path.end());
    name.push_back('\0');
    return std::to_string(rm->saveConfiguration(name.data()));
}

// Works like save, but the snapshot is that of the controller about to receive the configuration.
std::string restore(const std::string& path) {
    int status = 0;
    RaidManager* rm = snapshot(&status);
    std::vector<char> name(path.begin(), path.end());
    name.push_back('\0');
    return std::to_string(rm->restoreConfiguration(name.data()));
}

// What a restore changed: the configuration adds and property writes sent.
size_t writesSent(const SimHost& host) {
    // The power state command counts too: waking a drive for a file that is then refused would
    // already have changed the controller.
    return host.dcmds(KX_DCMD_CFG_ADD).size() + host.dcmds(KX_DCMD_CTRL_PROPERTIES_SET).size() +
           host.dcmds(KX_DCMD_PD_POWER_STATE_SET).size();
}

}  // namespace

TEST(SavedConfiguration, SaveThenRestoreOnAClearedControllerRoundTrips) {
    struct Case {
        const char* name;
        Json scenario;
    };
    const std::vector<Case> cases = {
        {"standard arrays", configured()},
        // A controller that keeps 544-byte arrays.
        {"extended arrays",
         [] {
             // The lambda is called on the spot, so the table holds the adjusted scenario and not
             // a function.
             Json sc = fixture("config/extended_arrays.json");
             sc["controllers"][0]["capabilities"]["raidLevels"] = "0x000000FF";
             return sc;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Folder folder;
        const std::string first = folder.file("first.cfg"), second = folder.file("second.cfg");
        SimHost source(c.scenario);
        ASSERT_EQ(source.run([&] { return save(first); }), "0");
        const Bytes saved = readFile(first);
        // Stops the test here if the file is too short, because the checks below read fixed
        // offsets up to byte 56.
        ASSERT_GE(saved.size(), 152u);
        // The string ends at the first NUL. "1.00.00" and its terminator fill eight bytes, which
        // puts the signature at offset 8.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(saved.data())), "1.00.00");
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(saved.data() + 8)),
                  "ZUQSASCONFIGSTRUCT");
        // The 64-bit field at offset 48 counts the whole file, header included.
        U64 total = 0;
        std::memcpy(&total, saved.data() + 48, sizeof(total));
        EXPECT_EQ(total, saved.size());
        // The file is written under a ".part" name and renamed when complete, so a successful save
        // leaves no such name behind.
        EXPECT_FALSE(std::filesystem::exists(first + ".part"));

        SimHost target(cleared(c.scenario));
        EXPECT_EQ(target.run([&] { return restore(first); }), "0");
        EXPECT_EQ(target.dcmds(KX_DCMD_CFG_ADD).size(), 1u);
        // No SSD-caching target id: the list is kept in the file, not sent.
        EXPECT_TRUE(target.dcmds(KX_DCMD_LD_SSCD_SET_LDS).empty());
        // The host keeps its state between runs, so this second save reads what the restore has
        // just put on the controller.
        ASSERT_EQ(target.run([&] { return save(second); }), "0");
        // Equality of every byte means that a save may not contain anything that varies between
        // runs or controllers, such as the time of saving.
        EXPECT_EQ(readFile(second), saved) << "byte for byte";
    }
}

TEST(SavedConfiguration, DamagedFilesAreRefusedWithNothingSent) {
    Folder folder;
    const std::string good = folder.file("good.cfg");
    {
        SimHost source(configured());
        ASSERT_EQ(source.run([&] { return save(good); }), "0");
    }
    const Bytes saved = readFile(good);
    // The sections behind the configuration have no fixed place: they start at 88 plus this
    // length, and the cases below address their fields from there.
    const U32 cfgLength = u32At(saved, 40);
    struct Case {
        const char* name;
        std::function<void(Bytes&)> spoil;
        Json scenario;
        // When not 0: the file grown to this size (sparse) and its length
        // field saying so, its records agreeing: a target list that big.
        off_t grownTo = 0;
    };
    // Each case should fail for its own reason alone. The checksum covers only the section at 88,
    // so the edits before it or behind it need no new checksum.
    const std::vector<Case> cases = {
        {"checksum", [](Bytes& b) { b[88 + 40] ^= 1; }, cleared(configured())},
        {"one byte short", [](Bytes& b) { b.pop_back(); }, cleared(configured())},
        {"one byte long", [](Bytes& b) { b.push_back(0); }, cleared(configured())},
        {"length field", [](Bytes& b) { b[48] += 1; }, cleared(configured())},
        {"signature", [](Bytes& b) { b[8] = 'X'; }, cleared(configured())},
        {"sections past the record",
         [](Bytes& b) {
             b[88 + 4] += 1;  // one more array than the record holds
             // Without a fresh checksum the file would be refused for that, and the count check
             // would not be reached.
             reseal(b);
         },
         cleared(configured())},
        {"properties out of range",
         [cfgLength](Bytes& b) { b[88 + cfgLength + 8] = 200; },  // rebuild rate
         cleared(configured())},
        {"list longer than its bytes",
         [cfgLength](Bytes& b) { putU32(b, 88 + cfgLength + 64, 17); }, cleared(configured())},
        // The second RAID 5 member is not there any more: nothing is woken.
        {"a drive missing", [](Bytes&) {},
         [] {
             // The file is left intact here. The refusal has to come from comparing it with the
             // drives that the controller still has.
             Json sc = cleared(configured());
             sc["controllers"][0]["drives"].erase(5);
             return sc;
         }()},
        // Refused by its size before anything is allocated for it.
        {"a file of 40 GiB", [](Bytes&) {}, cleared(configured()), off_t(40) << 30},
        {"a file one byte past 16 MiB", [](Bytes&) {}, cleared(configured()), (off_t(16) << 20) + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, so that one case's damage does not carry over to the next.
        Bytes damaged = saved;
        c.spoil(damaged);
        const std::string path = folder.file("damaged.cfg");
        writeFile(path, damaged);
        if (c.grownTo != 0) {
            // truncate extends the file without writing the gap, so even the 40 GiB case takes
            // hardly any disk space.
            ASSERT_EQ(::truncate(path.c_str(), c.grownTo), 0);
            const int fd = ::open(path.c_str(), O_WRONLY);
            ASSERT_GE(fd, 0);
            // 40 GiB is 42949672960 bytes, more than 32 bits can hold, hence the 64-bit value.
            // Writing it at offset 48 makes the length field agree with the file size, which
            // leaves only the size itself to object to.
            const U64 total = static_cast<U64>(c.grownTo);
            EXPECT_EQ(::pwrite(fd, &total, sizeof total, 48), static_cast<ssize_t>(sizeof total));
            ::close(fd);
        }
        SimHost target(c.scenario);
        EXPECT_EQ(target.run([&] { return restore(path); }), "-1");
        // The -1 alone would not show whether the refusal came in time, so the commands sent are
        // counted as well. The host is new for each case and its count starts at zero.
        EXPECT_EQ(writesSent(target), 0u);
    }
}

TEST(SavedConfiguration, VersionTextIsNotJudged) {
    Folder folder;
    const std::string path = folder.file("v.cfg");
    {
        SimHost source(configured());
        ASSERT_EQ(source.run([&] { return save(path); }), "0");
    }
    Bytes b = readFile(path);
    // Eight bytes are the seven characters and their NUL, so the signature at offset 8 stays as it
    // was.
    std::memcpy(b.data(), "2.01.07", 8);
    writeFile(path, b);
    SimHost target(cleared(configured()));
    EXPECT_EQ(target.run([&] { return restore(path); }), "0");
    const Json state = target.state()["controllers"][0];
    // The fixture's two virtual drives and "logs" from configured().
    EXPECT_EQ(state["virtualDrives"].size(), 3u);
    EXPECT_EQ(state["spares"].size(), 1u);
}

TEST(SavedConfiguration, FailedSaveLeavesNoFileUnderTheName) {
    Folder folder;
    SimHost source(configured());
    source.setFaults(Json::parse(R"([{"opcode": "0x04010000", "status": 45}])"));
    const std::string path = folder.file("never.cfg");
    // The firmware's status comes back unchanged as the result, while the failures on the file
    // side below give -1.
    EXPECT_EQ(source.run([&] { return save(path); }), "45");
    EXPECT_FALSE(std::filesystem::exists(path));
    // A name that cannot be written: the folder is not there.
    source.setFaults(Json::array());
    EXPECT_EQ(source.run([&] { return save(folder.file("no/such/folder.cfg")); }), "-1");
    // A name that a rename cannot replace keeps what it was.
    std::filesystem::create_directory(folder.file("taken"));
    // The name is taken by a directory, so the data can be written to the ".part" file but the
    // final rename fails. The checks below require the directory to survive and the ".part" file
    // to be removed.
    EXPECT_EQ(source.run([&] { return save(folder.file("taken")); }), "-1");
    EXPECT_TRUE(std::filesystem::is_directory(folder.file("taken")));
    EXPECT_FALSE(std::filesystem::exists(folder.file("taken.part")));
}
