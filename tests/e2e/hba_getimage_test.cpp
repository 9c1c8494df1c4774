// /c2 get <region> file=<name> on the IT adapter: each flash region saved
// byte for byte as the stand-in's flash holds it; a failed upload, a name in
// a missing folder, a name that is a link and an over-long name leave what
// was at the name as it was, and fail with the reason in the result block;
// a device or FIFO at the name is written where it stands, anything else
// that is not a file is refused.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/hvk_host.h"
#include "tests/e2e/system_views.h"
#include "tests/support/DeviceNodes.h"

namespace {

using nlohmann::json;

// The backup region and the manufacturing region as the scenario gives them.
const char* const kBackupHex = "ea000000 5aeaa500 00000000 00000000 00000018 01020304";
const char* const kMpbHex = "00000009 1f3c00e6 41424344 45464748";

std::vector<unsigned char> hexBytes(const std::string& text) {
    std::string hex;
    for (char c : text)
        if (c != ' ')
            hex += c;
    std::vector<unsigned char> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<unsigned char>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// The built-in IT host with a backup firmware and a manufacturing region.
std::string regionsHost() {
    std::ifstream in(e2e::hvkFixture("default-host"));
    json patch = json::parse(in);
    for (json& op : patch)
        if (op.value("path", "") == "/hvk")
            for (json& adapter : op["value"]["adapters"])
                if (adapter.value("minor", -1) == 0) {
                    adapter["images"]["backup"] = {{"raw", kBackupHex}};
                    adapter["images"]["mpb"] = {{"raw", kMpbHex}};
                    // The MPI 2 layout of the firmware region the checks below read.
                    adapter["images"]["firmware"]["format"] = "mpi2";
                }
    const std::string path = e2e::makeTempDir() + "/regions-host.json";
    std::ofstream(path) << patch.dump(1);
    return path;
}

// The built-in IT host without its backup firmware.
std::string noBackupHost() {
    std::ifstream in(e2e::hvkFixture("default-host"));
    json patch = json::parse(in);
    for (json& op : patch)
        if (op.value("path", "") == "/hvk")
            for (json& adapter : op["value"]["adapters"])
                if (adapter.value("minor", -1) == 0)
                    adapter["images"].erase("backup");
    const std::string path = e2e::makeTempDir() + "/no-backup-host.json";
    std::ofstream(path) << patch.dump(1);
    return path;
}

struct ImageHost : e2e::HvkHost {
    ImageHost() : HvkHost(regionsHost()) {}

    // One get in `workDir` (a fresh folder when empty).
    e2e::RunResult get(const std::vector<std::string>& words,
                       const std::string& workDir = "") const {
        e2e::RunOptions options;
        options.env["TOVRANE_SIM_DIR"] = simDir;
        options.env["TOVRANE_SIM_SCENARIO"] = scenario;
        options.workDir = workDir.empty() ? e2e::makeTempDir() : workDir;
        options.files["corbelixconfit.ini"] = "DEBUGDIR=" + options.workDir + "\n";
        return e2e::run(words, options);
    }
};

std::string fileOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string bytesText(const std::vector<unsigned char>& b) {
    return std::string(b.begin(), b.end());
}

unsigned le32(const std::string& b, size_t at) {
    return at + 4 <= b.size()
               ? static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8 |
                     static_cast<unsigned char>(b[at + 2]) << 16 |
                     static_cast<unsigned>(static_cast<unsigned char>(b[at + 3])) << 24
               : 0xFFFFFFFFu;
}

std::string descriptionOf(const e2e::RunResult& r) {
    json doc;
    EXPECT_ONE_JSON(r, doc);
    if (!doc.contains("Controllers"))
        return "(no block)";
    return doc["Controllers"][0]["Command Status"].value("Description", "");
}

// Every region of the adapter, saved by one run each.
struct Saved {
    std::string bios, firmware, backup, nvdata, mpb, flash;
};

const Saved& savedRegions() {
    static const Saved saved = [] {
        ImageHost host;
        Saved s;
        struct Row {
            const char* region;
            const char* text;
            std::string* into;
        };
        const Row rows[] = {
            {"bios", "Upload BIOS Success ", &s.bios},
            {"firmware", "Upload firmware Success", &s.firmware},
            {"fwbackup", "Upload firmware Back Up Success", &s.backup},
            {"nvdata", "Upload NVDATA Success", &s.nvdata},
            {"mpb", "Upload MPB Success", &s.mpb},
            {"flash", "Upload Flash Success", &s.flash},
        };
        for (const Row& row : rows) {
            const e2e::RunResult r = host.get({"/c2", "get", row.region, "file=out.bin", "J"});
            EXPECT_EQ(r.exitCode, 0) << row.region << "\n" << r.out;
            EXPECT_EQ(descriptionOf(r), row.text) << row.region;
            EXPECT_EQ(r.files.count("out.bin"), 1u) << row.region;
            struct stat st {};
            EXPECT_EQ(::stat((r.workDir + "/out.bin").c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0600u) << row.region << ": a new image file is private";
            *row.into = r.files.count("out.bin") ? r.files.at("out.bin") : std::string();
        }
        return s;
    }();
    return saved;
}

TEST(HbaGetImage, RegionsGivenAsTheyStandAreSavedByteForByte) {
    EXPECT_EQ(savedRegions().backup, bytesText(hexBytes(kBackupHex)));
    EXPECT_EQ(savedRegions().mpb, bytesText(hexBytes(kMpbHex)));
}

TEST(HbaGetImage, BuiltFirmwareAndBootRomRegionsAreSavedWhole) {
    const Saved& s = savedRegions();
    // The firmware region: the boot image header at 0, the firmware's at 0x10000.
    ASSERT_EQ(s.firmware.size(), 2097152u);
    EXPECT_EQ(le32(s.firmware, 0), 0xEA000000u);
    EXPECT_EQ(le32(s.firmware, 4), 0x5AEAA500u);
    EXPECT_EQ(le32(s.firmware, 0x10000), 0xEA000000u);
    EXPECT_EQ(le32(s.firmware, 0x10000 + 20), 0x18000100u);  // 24.00.01.00
    // The boot ROM: the x86 and EFI images, each summing to 0.
    ASSERT_EQ(s.bios.size(), 2048u);
    for (size_t rom = 0; rom < 2; ++rom) {
        EXPECT_EQ(static_cast<unsigned char>(s.bios[rom * 1024]), 0x55);
        EXPECT_EQ(static_cast<unsigned char>(s.bios[rom * 1024 + 1]), 0xAA);
        unsigned sum = 0;
        for (size_t i = 0; i < 1024; ++i)
            sum += static_cast<unsigned char>(s.bios[rom * 1024 + i]);
        EXPECT_EQ(sum % 256, 0u) << "ROM " << rom;
    }
}

TEST(HbaGetImage, NvdataAndWholeFlashAreTheSameBytesAsTheirRegions) {
    const Saved& s = savedRegions();
    // NVDATA is the firmware's extended image, 0x1000 past the firmware's header.
    ASSERT_EQ(s.nvdata.size(), 0x800u);
    EXPECT_EQ(s.nvdata, s.firmware.substr(0x10000 + 0x1000, 0x800));
    EXPECT_EQ(static_cast<unsigned char>(s.nvdata[0]), 3);
    // The whole flash: the firmware, the boot ROM right behind it, zeros to 16 MiB.
    ASSERT_EQ(s.flash.size(), 16u << 20);
    EXPECT_EQ(s.flash.substr(0, s.firmware.size()), s.firmware);
    EXPECT_EQ(s.flash.substr(s.firmware.size(), s.bios.size()), s.bios);
    EXPECT_EQ(s.flash.find_first_not_of('\0', s.firmware.size() + s.bios.size()),
              std::string::npos);
}

// Which FW UPLOAD of a clean `get <region>` run is the first that reads
// bytes of the region (the library's own start reads the firmware headers
// before it).
int firstRegionRead(const char* region, int imageType) {
    ImageHost host;
    const e2e::RunResult r = host.get({"/c2", "get", region, "file=out.bin"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    int uploads = 0;
    for (const json& line : host.transcript()) {
        if (line.value("kind", "") != "mpi" || line.value("function", "") != "0x12")
            continue;
        ++uploads;
        if (std::stoi(line.value("imageType", "0xFF"), nullptr, 16) == imageType &&
            line.value("imageSize", 0) != 0)
            return uploads;
    }
    ADD_FAILURE() << "no read of the region in the transcript";
    return 0;
}

// An upload cut once is asked again, and what is saved is the region byte
// for byte.
TEST(HbaGetImage, AnUploadCutOnceIsAskedAgainAndSavedWhole) {
    // The region's own read is the clean run's last upload.
    int last = 0;
    {
        ImageHost clean;
        ASSERT_EQ(clean.get({"/c2", "get", "bios", "file=out.bin"}).exitCode, 0);
        int uploads = 0;
        for (const json& line : clean.transcript())
            if (line.value("kind", "") == "mpi" && line.value("function", "") == "0x12") {
                ++uploads;
                if (line.value("imageSize", 0) != 0)
                    last = uploads;
            }
    }
    ImageHost host;
    host.faults(R"([{"kind":"mpi","function":"0x12","shortData":100,"call":)" + std::to_string(last) + "}]");
    const e2e::RunResult r = host.get({"/c2", "get", "bios", "file=out.bin", "J"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    ASSERT_EQ(r.files.count("out.bin"), 1u);
    EXPECT_TRUE(r.files.at("out.bin") == savedRegions().bios) << "the saved region differs";
}

// Each failed upload keeps what the name held and fails the command.
TEST(HbaGetImage, AFailedUploadLeavesAnExistingFileAsItWas) {
    struct Case {
        const char* name;
        const char* scenario;  // "" for the regions host
        const char* faults;
        const char* region;
        const char* description;
    };
    const std::string noBackup = noBackupHost();
    const std::string readRefused = R"([{"kind":"mpi","function":"0x12","call":)" +
                                    std::to_string(firstRegionRead("firmware", 0x00)) +
                                    R"(,"iocStatus":"0x0022"}])";
    const Case cases[] = {
        {"size query refused", "", R"([{"kind":"mpi","function":"0x12","iocStatus":"0x0022"}])",
         "bios", "Failed to Get the Length of Image.\n"},
        {"read refused", "", readRefused.c_str(), "firmware", "Failed to upload the image \n"},
        {"no backup on the adapter", "default", "[]", "fwbackup", "Failed to upload the image \n"},
        // Cut on every asking: a chunk cut short had been saved with the
        // rest of it as zeros and Success, and a reply cut before its image
        // size had read as an image of no length.
        {"every chunk cut", "", R"([{"kind":"mpi","function":"0x12","shortData":100}])", "bios",
         "Failed to upload the image: the firmware upload's reply or data was not read whole."},
        {"every reply cut before its image size", "", R"([{"kind":"mpi","function":"0x12","shortData":20}])",
         "bios", "Failed to Get the Length of Image: the firmware upload's reply or data was not read whole."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageHost host;
        if (std::string(c.scenario) == "default")
            host.scenario = noBackup;
        host.faults(c.faults);
        const std::string dir = e2e::makeTempDir();
        std::ofstream(dir + "/out.bin") << "the image saved last week";
        const e2e::RunResult r = host.get({"/c2", "get", c.region, "file=out.bin", "J"}, dir);
        EXPECT_NE(r.exitCode, 0) << r.out;
        EXPECT_EQ(descriptionOf(r), c.description);
        EXPECT_EQ(fileOf(dir + "/out.bin"), "the image saved last week");
        for (const auto& file : r.files)
            EXPECT_EQ(file.first.find(".part"), std::string::npos) << "left behind: " << file.first;
    }
}

TEST(HbaGetImage, ALinkAtTheNameIsReplacedNotFollowed) {
    ImageHost host;
    const std::string dir = e2e::makeTempDir(), elsewhere = e2e::makeTempDir();
    std::ofstream(elsewhere + "/precious") << "not an image";
    ASSERT_EQ(::symlink((elsewhere + "/precious").c_str(), (dir + "/out.bin").c_str()), 0);
    const e2e::RunResult r = host.get({"/c2", "get", "bios", "file=out.bin"}, dir);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(fileOf(elsewhere + "/precious"), "not an image");
    struct stat st {};
    ASSERT_EQ(::lstat((dir + "/out.bin").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(fileOf(dir + "/out.bin"), savedRegions().bios);
}

// Refused names and files that cannot be made are failed commands like any
// other: exit status 255, the reason in the result block (so a consumer of J
// finds its Command Status), nothing on standard error and nothing written.
TEST(HbaGetImage, RefusedNamesFailWithTheReasonInTheResultBlock) {
    const std::string fifty(50, 'n');
    struct Case {
        std::string name;
        std::string description;
    };
    std::vector<Case> cases = {
        {fifty, "File path too long (max 49 characters)"},
        {"no-such-folder/out.bin",
         "cannot create a temporary file in no-such-folder: No such file or directory"},
    };
    // Root writes into a read-only folder all the same.
    const std::string readOnly = e2e::makeTempDir();
    ASSERT_EQ(::chmod(readOnly.c_str(), 0555), 0);
    if (geteuid() != 0)
        cases.push_back({readOnly + "/out.bin",
                         "cannot create a temporary file in " + readOnly + ": Permission denied"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageHost host;
        for (const char* format : {"", "J"}) {
            std::vector<std::string> words = {"/c2", "get", "bios", "file=" + c.name};
            if (*format)
                words.push_back(format);
            const e2e::RunResult r = host.get(words);
            EXPECT_EQ(r.exitCode, 255) << r.out;
            EXPECT_EQ(r.err, "");
            if (*format) {
                EXPECT_EQ(descriptionOf(r), c.description);
            } else {
                EXPECT_XML_OK(r);
                const std::string text = e2e::payload(r.out);
                EXPECT_NE(text.find("Status = Failure"), std::string::npos) << text;
                EXPECT_NE(text.find("Description = " + c.description), std::string::npos) << text;
            }
            for (const auto& file : r.files)
                EXPECT_TRUE(file.first.find("out.bin") == std::string::npos &&
                            file.first.find(std::string(fifty)) == std::string::npos)
                    << "written: " << file.first;
        }
    }
    EXPECT_TRUE(std::filesystem::is_empty(readOnly));
}

// Every upload, of either adapter, and the diagnostic buffer's read, meet
// the null device at the name: the bytes are discarded where it stands, and
// it is still the device afterwards.
TEST(HbaGetImage, TheNullDeviceAtTheNameDiscardsAndStays) {
    ImageHost host;
    const std::string dir = e2e::makeTempDir();
    const std::string null = testsupport::deviceLike("/dev/null", dir);
    if (null.empty())
        GTEST_SKIP() << "no device node can be made here";
    ASSERT_EQ(host.get({"/c2", "db", "register", "type=trace", "size=262144"}).exitCode, 0);
    const std::vector<std::vector<std::string>> commands = {
        {"/c2", "get", "firmware"}, {"/c2", "get", "bios"},     {"/c2", "get", "flash"},
        {"/c3", "get", "firmware"}, {"/c3", "get", "nvdata"},   {"/c2", "db", "read", "type=trace"},
    };
    for (std::vector<std::string> words : commands) {
        SCOPED_TRACE(words[0] + " " + words[1] + " " + words[2]);
        words.push_back("file=" + null);
        words.push_back("J");
        const e2e::RunResult r = host.get(words, dir);
        EXPECT_EQ(r.exitCode, 0) << r.out;
        EXPECT_EQ(e2e::blockOf(r)["Command Status"].value("Status", ""), "Success") << r.out;
        struct stat st {};
        ASSERT_EQ(::lstat(null.c_str(), &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode)) << "the device was replaced";
        for (const auto& file : r.files)
            EXPECT_EQ(file.first.find(".part"), std::string::npos) << "left behind: " << file.first;
    }
}

// The other things that can stand at the name: the full device fails with
// its reason, a FIFO takes the region's bytes, and a directory is refused and
// left as it was. Each keeps its kind.
TEST(HbaGetImage, WhatStandsAtTheNameIsWrittenInPlaceOrRefused) {
    ImageHost host;
    const std::string dir = e2e::makeTempDir();
    ASSERT_EQ(::mkfifo((dir + "/pipe").c_str(), 0600), 0);
    // The reading end is open first, so the tool's open does not wait; the
    // region fits the pipe.
    const int reader = ::open((dir + "/pipe").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ASSERT_EQ(::mkdir((dir + "/folder").c_str(), 0700), 0);
    struct Case {
        std::string path;
        mode_t kind;
        int exitCode;
        std::string description;
    };
    // Named from the run's own folder, so that no depth of the scratch
    // folder runs past the 49 characters a file name may have.
    std::vector<Case> cases = {
        {"pipe", S_IFIFO, 0, "Upload MPB Success"},
        {"folder", S_IFDIR, 255, "cannot write folder: it is a directory"},
    };
    const std::string full = testsupport::deviceLike("/dev/full", dir);
    if (!full.empty()) {
        const std::string name = full.rfind(dir + "/", 0) == 0 ? full.substr(dir.size() + 1) : full;
        cases.push_back({name, S_IFCHR, 255, "cannot write " + name + ": No space left on device"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const e2e::RunResult r = host.get({"/c2", "get", "mpb", "file=" + c.path, "J"}, dir);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.out;
        EXPECT_EQ(descriptionOf(r), c.description);
        struct stat st {};
        const std::string at = c.path[0] == '/' ? c.path : dir + "/" + c.path;
        ASSERT_EQ(::lstat(at.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & S_IFMT, c.kind);
    }
    char bytes[64] = {};
    const ssize_t got = ::read(reader, bytes, sizeof bytes);
    ::close(reader);
    EXPECT_EQ(std::string(bytes, got > 0 ? static_cast<size_t>(got) : 0), bytesText(hexBytes(kMpbHex)));
    EXPECT_TRUE(std::filesystem::is_empty(dir + "/folder"));
}

TEST(HbaGetImage, AFortyNineCharacterNameIsTaken) {
    ImageHost host;
    const std::string name(49, 'f');
    const e2e::RunResult r = host.get({"/c2", "get", "mpb", "file=" + name});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(r.files.count(name) ? r.files.at(name) : "", bytesText(hexBytes(kMpbHex)));
}

}  // namespace
