// /c2 download ... on the IT adapter of the default host, end to end under
// the stand-in's virtual clock: what the command refuses before the adapter
// is touched (no FW DOWNLOAD sent, the running firmware kept), the images the
// library or the adapter refuse, and the flashes that take: firmware and
// packages shown by /c2 show all after the reset, boot images read back with
// get bios, the CPLD on its own board, the NVDATA downgrade that keeps the
// manufacturing pages, and the PSoC.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/hvk_host.h"
#include "tests/e2e/system_views.h"
#include "tests/support/MpiImageBuilder.h"
#include "tests/support/PsocImageBuilder.h"
#include "tests/support/RomImageBuilder.h"

namespace {

using nlohmann::json;

// --- Image files written by the tests themselves ------------------------------------------

void put32(std::string& b, size_t at, unsigned v) {
    // Writes the low byte first, so 0xEA000000 lands as 00 00 00 EA. The bytes are overwritten in
    // place and the string is not grown, so `b` must already hold at least `at + 4` bytes.
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<char>(v >> (8 * i));
}

// The inverse of put32, with the same need for four bytes at `at`. The casts through unsigned char
// matter: a plain char of 0xEA may be negative, and its sign bits would spill over the higher
// bytes. The top byte becomes unsigned before the shift by 24 so that it cannot run into the sign
// bit of an int.
unsigned get32(const std::string& b, size_t at) {
    return static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8 |
           static_cast<unsigned char>(b[at + 2]) << 16 |
           static_cast<unsigned>(static_cast<unsigned char>(b[at + 3])) << 24;
}

// Drops spaces and nothing else, so that positions in the page hex count digits: two to a byte, 16
// for eight bytes.
std::string squeezed(const std::string& hex) {
    std::string out;
    for (char c : hex)
        if (c != ' ')
            out += c;
    return out;
}

// Packs four fields of eight bits, the major on top: ver(24, 0, 0, 9) is 0x18000009. The fields
// are not masked, so a value above 255 would run into its neighbour. Comparing two packed values
// as numbers compares major first, then minor, unit and dev.
unsigned ver(unsigned major, unsigned minor, unsigned unit = 0, unsigned dev = 0) {
    return major << 24 | minor << 16 | unit << 8 | dev;
}

// An older-format IT firmware image whose words add up to 0; the firmware
// header with the versions at ImageSize. The tool's own checks pass it; the
// library's are not reached in the tests that use it.
std::string itImage(unsigned fw, unsigned nvdata, bool goodSum = true) {
    // 768 zero bytes: the leading header at 0, whose word at 44 points to 512, then the second
    // header at 512 with the firmware version 20 bytes in and the NVDATA version 24 bytes in. The
    // last word, at 764, stays free for the checksum.
    std::string b(768, '\0');
    put32(b, 0, 0xEA000000);
    put32(b, 4, 0x5AEAA500);
    put32(b, 44, 512);
    put32(b, 512, 0xEA000000);
    put32(b, 516, 0x5AEAA501);
    put32(b, 512 + 20, fw);
    put32(b, 512 + 24, nvdata);
    // Unsigned arithmetic wraps at 2^32, which is the modulus the sum is meant in. The word at 764
    // is still 0 here, so it adds nothing to the total.
    unsigned sum = 0;
    for (size_t i = 0; i + 4 <= b.size(); i += 4)
        sum += get32(b, i);
    // Storing the negated sum brings the total of all 192 words to 0. With goodSum false the word
    // is one higher and the total is 1, which spoils the checksum while every other field stays
    // valid. It has to be the last write, since a later change to the image would break the sum.
    put32(b, 764, 0u - sum + (goodSum ? 0 : 1));
    return b;
}

// An MPI firmware image, the integrated-RAID format.
std::string mpiImage() {
    // Unlike itImage, this one carries no balancing checksum word. The tests that use it expect
    // the answer about the signature, so the sum does not come into play.
    std::string b(256, '\0');
    put32(b, 0, 0xEA000000);
    put32(b, 4, 0x5AFAA55A);
    put32(b, 8, 0xA55AFAA5);
    put32(b, 12, 0x5AA55AFA);
    put32(b, 20, ver(25, 0));
    return b;
}

// --- Runs -------------------------------------------------------------------------------------

struct FlashHost : e2e::HvkHost {
    // Takes the path of a scenario file, so a test can swap in a changed board; cpldHost makes
    // such a file.
    explicit FlashHost(std::string scenario = e2e::hvkFixture("default-host"))
        : HvkHost(std::move(scenario)) {}

    // One run in a fresh folder holding `files`.
    e2e::RunResult run(const std::vector<std::string>& args,
                       const std::map<std::string, std::string>& files = {}) const {
        // The work folder is new for each run, so files saved by one command are not there for the
        // next. What the adapter remembers lives in simDir, which all runs of one host share; that
        // is how a flash in one run shows up in the versions of a later one.
        e2e::RunOptions options;
        options.env["TOVRANE_SIM_DIR"] = simDir;
        options.env["TOVRANE_SIM_SCENARIO"] = scenario;
        options.workDir = e2e::makeTempDir();
        options.files = files;
        // Added after the caller's files, so it replaces an entry of the same name. It points
        // DEBUGDIR at the run's own folder.
        options.files["corbelixconfit.ini"] = "DEBUGDIR=" + options.workDir + "\n";
        return e2e::run(args, options);
    }
    // The FW DOWNLOAD requests of the stand-in's transcript since `from`.
    std::vector<json> downloads(size_t from = 0) const {
        // `from` is an index into the whole transcript, normally its size noted just before a run,
        // which leaves out the requests of earlier runs on the same host. Entries without a kind
        // or function fall back to an empty string and are passed over.
        std::vector<json> lines;
        const std::vector<json> all = transcript();
        for (size_t i = from; i < all.size(); ++i)
            if (all[i].value("kind", "") == "mpi" && all[i].value("function", "") == "0x09")
                lines.push_back(all[i]);
        return lines;
    }
    // The "Version" section of /c2 show all.
    json versions() const {
        // This is a run of its own against the host, so take transcript positions with that in
        // mind. A missing section becomes an empty object, and a caller's value(..., "") then
        // gives an empty string that fails the comparison instead of throwing.
        const json block = e2e::blockOf(run({"/c2", "show", "all", "J"}));
        return block.value("Response Data", json::object()).value("Version", json::object());
    }
};

// The two fields of the JSON answer that the tests compare; the exit code stays in the RunResult.
struct Status {
    std::string status, description;
};

Status statusOf(const e2e::RunResult& r) {
    // Absent fields come back as empty strings, so an answer without a status shows up as a failed
    // expectation with the output beside it.
    const json block = e2e::blockOf(r);
    const json status = block.value("Command Status", json::object());
    return {status.value("Status", ""), status.value("Description", "")};
}

// --- Refused by the command: nothing reaches the adapter ---------------------------------

TEST(HbaFlash, RefusedByTheCommandBeforeTheAdapterIsTouched) {
    // An empty `image` means that fw.bin is not written at all, apart from the case named "empty
    // file".
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string image;  // written as fw.bin
        const char* description;
    };
    // Shared by the two cases without noverchk, one older by its major and one by a lower field.
    const char* kOlder =
        "The image file has older version than that of the controller. The firmware is not "
        "flashed.";
    const Case cases[] = {
        {"missing file",
         {"/c2", "download", "file=absent.bin", "J"},
         "",
         "\nFile doesn't exists or not a regular file. Name absent.bin.\n\n"},
        {"folder",
         {"/c2", "download", "file=/tmp", "J"},
         "",
         "\nFile doesn't exists or not a regular file. Name /tmp.\n\n"},
        {"empty file", {"/c2", "download", "file=fw.bin", "J"}, "", "File read failed."},
        {"forcehcb",
         {"/c2", "download", "file=fw.bin", "forcehcb", "J"},
         itImage(ver(25, 0), ver(10, 0)),
         "ForceHCB option is unsupported in this platform."},
        {"MPI image on an IT adapter",
         {"/c2", "download", "file=fw.bin", "J"},
         mpiImage(),
         "The image signature is invalid."},
        {"words do not add up",
         {"/c2", "download", "file=fw.bin", "J"},
         itImage(ver(25, 0), ver(10, 0), false),
         "The image checksum is invalid."},
        {"older major",
         {"/c2", "download", "file=fw.bin", "J"},
         itImage(ver(23, 0), ver(10, 0)),
         kOlder},
        {"older minor of the running major",
         {"/c2", "download", "file=fw.bin", "J"},
         itImage(ver(24, 0, 0, 9), ver(10, 0, 2)),
         kOlder},
        {"older with noverchk noreset",
         {"/c2", "download", "file=fw.bin", "noverchk", "noreset", "J"},
         itImage(ver(23, 0), ver(10, 0)),
         "noreset option is not allowed during firmware downgrade"},
        {"same major, lower NVDATA, noreset",
         {"/c2", "download", "file=fw.bin", "noreset", "J"},
         itImage(ver(24, 5), ver(9, 0)),
         "NVDATA mismatch found.noreset option is not allowed"},
        {"cpld on a board without one",
         {"/c2", "download", "cpld", "file=fw.bin", "J"},
         std::string(64, 'C'),
         "CPLD download is un-supported"},
    };
    // One host serves all cases, because a refused download must leave it unchanged. The version
    // check after the loop therefore covers every case at once.
    FlashHost host;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Noted before the run, so that downloads(before) looks at this case alone.
        const size_t before = host.transcript().size();
        std::map<std::string, std::string> files;
        // The name has to be tested as well: "empty file" needs an fw.bin of 0 bytes, while
        // "missing file" and "folder" have the same empty image but need no file.
        if (!c.image.empty() || std::string(c.name) == "empty file")
            files["fw.bin"] = c.image;
        const e2e::RunResult r = host.run(c.args, files);
        const Status s = statusOf(r);
        EXPECT_EQ(s.status, "Failure") << r.out;
        EXPECT_EQ(s.description, c.description);
        EXPECT_NE(r.exitCode, 0);
        // The console message that goes with a flash must be absent too: the refusal comes before
        // the download is announced.
        EXPECT_EQ(r.out.find("Downloading image"), std::string::npos);
        EXPECT_TRUE(host.downloads(before).empty());
    }
    // Read after all the refusals: had one of them changed the adapter, the versions of the
    // default host would no longer match.
    const json v = host.versions();
    EXPECT_EQ(v.value("Firmware Version", ""), "24.00.01.00");
    EXPECT_EQ(v.value("NVDATA Version", ""), "10.00.02.00");
}

// The image is opened once, as a regular file: a FIFO of the user's own that
// nothing writes is refused at once (the run never waits on it), and a link
// of theirs is read through to the image, whose own checks then answer.
TEST(HbaFlash, TheImageIsOpenedOnceAsARegularFile) {
    // The files sit in a folder apart from the run's own and are passed by absolute path.
    const std::string dir = e2e::makeTempDir();
    const std::string fifo = dir + "/pipe.bin";
    // Opening a FIFO for reading in the ordinary blocking way waits until a writer appears, and
    // here none does. A command that opened the path like that would hang.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string image = dir + "/mpi.bin";
    // The stream is a temporary, closed at the end of this statement, so the image is complete on
    // disk before a run reads it.
    std::ofstream(image, std::ios::binary) << mpiImage();
    const std::string link = dir + "/current.bin";
    // The relative target resolves from the folder of the link, not from the folder the command
    // runs in.
    ASSERT_EQ(::symlink("mpi.bin", link.c_str()), 0);
    struct Case {
        std::string name;
        const char* description;
    };
    const Case cases[] = {
        {fifo, "\nFile doesn't exists or not a regular file. Name " },
        {link, "The image signature is invalid."},
    };
    FlashHost host;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built by hand instead of through host.run, which offers no way to set a timeout. The
        // simulator folder and scenario must still be passed, or the run would not meet this host.
        e2e::RunOptions options;
        options.env["TOVRANE_SIM_DIR"] = host.simDir;
        options.env["TOVRANE_SIM_SCENARIO"] = host.scenario;
        // Turns a run that hangs on the FIFO into a reported timeout instead of a stuck test.
        options.timeoutSeconds = 60;
        const size_t before = host.transcript().size();
        const e2e::RunResult r = e2e::run({"/c2", "download", "file=" + c.name, "J"}, options);
        EXPECT_FALSE(r.timedOut) << "the run waited on the image";
        const Status s = statusOf(r);
        EXPECT_EQ(s.status, "Failure") << r.out;
        // The FIFO's path is known only at run time, so the table holds the start of its message
        // and the path and line ends are added here. The link's message is complete as it stands.
        const std::string expected = c.name == fifo
                                         ? std::string(c.description) + fifo + ".\n\n"
                                         : std::string(c.description);
        EXPECT_EQ(s.description, expected);
        EXPECT_NE(r.exitCode, 0);
        EXPECT_TRUE(host.downloads(before).empty());
    }
    // lstat looks at the path itself without following links or opening it, which confirms that
    // the refused run left the FIFO in place.
    struct stat st {};
    ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// --- Boot images: the boot-ROM region rebuilt, read back by get bios ---------------------

std::string text(const std::vector<U8>& bytes) {
    // Copies by range and not as a C string, so zero bytes inside an image survive.
    return std::string(bytes.begin(), bytes.end());
}

// Whether `region` holds a run of 64 bytes of `fill` (the body of a ROM the
// test made, whatever the flash rewrote in its head and checksum).
bool holdsBody(const std::string& region, U8 fill) {
    // Looks for the body anywhere, so the test does not depend on where a ROM lands in the region.
    // The fill must be a byte that other contents do not repeat 64 times in a row.
    return region.find(std::string(64, static_cast<char>(fill))) != std::string::npos;
}

std::string savedBios(const FlashHost& host) {
    // Reads the boot-ROM region back with a run of its own. A failed run is recorded with EXPECT,
    // since ASSERT cannot be used in a function that returns a value; a missing file gives an
    // empty string, which a caller has to check for itself.
    const e2e::RunResult r = host.run({"/c2", "get", "bios", "file=bios.bin", "J"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    return r.files.count("bios.bin") ? r.files.at("bios.bin") : std::string();
}

// Flashes three kinds of boot image in turn on one host, checking after each that all the earlier
// bodies are still there, then parses the final region ROM by ROM.
TEST(HbaFlash, BootImagesRebuildTheBootRomRegion) {
    struct Case {
        const char* option;
        rombuild::Rom rom;
        const char* description;
    };
    // A different fill byte for each ROM lets holdsBody tell them apart even after the flash has
    // rewritten their heads.
    rombuild::Rom x86 = rombuild::x86Rom();
    x86.fill = 0x5C;
    rombuild::Rom efi = rombuild::efiRom();
    efi.fill = 0x6D;
    rombuild::Rom fcode = rombuild::fcodeRom();
    fcode.fill = 0x7E;
    const Case cases[] = {
        {"bios", x86, "Bios Flash Successful"},
        {"efibios", efi, "EFI Bios Flash Successful"},
        {"fcode", fcode, "Fcode Flash Successful"},
    };
    // One host, one boot image after the other: each keeps what the
    // earlier ones wrote.
    FlashHost host;
    // Shows that the region can be read before anything is written, so a later miss points at the
    // flash and not at get bios.
    const std::string before = savedBios(host);
    ASSERT_FALSE(before.empty());
    // Grows by one fill per case. By the third pass the region is searched for 0x5C, 0x6D and
    // 0x7E, so a flash that drops an earlier ROM is caught at once.
    std::vector<U8> written;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        const size_t from = host.transcript().size();
        const e2e::RunResult r = host.run({"/c2", "download", c.option, "file=rom.bin", "J"},
                                          {{"rom.bin", text(rombuild::rom(c.rom))}});
        const Status s = statusOf(r);
        EXPECT_EQ(r.exitCode, 0) << r.out;
        EXPECT_EQ(s.status, "Success");
        EXPECT_EQ(s.description, c.description);
        const std::vector<json> downloads = host.downloads(from);
        // The loop below would pass on an empty list, so this check is needed. All three options
        // are expected to send image type 0x02, whichever kind of ROM the user supplied.
        ASSERT_FALSE(downloads.empty());
        for (const json& line : downloads)
            EXPECT_EQ(line.value("imageType", ""), "0x02") << line.dump();
        written.push_back(c.rom.fill);
        const std::string region = savedBios(host);
        for (U8 fill : written)
            EXPECT_TRUE(holdsBody(region, fill)) << "ROM with body 0x" << std::hex << int(fill);
    }
    // Every ROM of the rebuilt region sums to 0, and only the last one
    // carries the last-image bit.
    const std::string region = savedBios(host);
    // Walks the region as a chain of PCI expansion ROMs: each starts with 55 AA, and its length
    // leads to the next. The walk ends at the first ROM with the last-image bit, at a missing
    // signature, or when too few bytes are left for a header.
    size_t at = 0, roms = 0, lastBits = 0;
    while (at + 0x40 < region.size() && static_cast<unsigned char>(region[at]) == 0x55 &&
           static_cast<unsigned char>(region[at + 1]) == 0xAA) {
        // The two bytes at 0x18 give the offset of the PCIR structure, low byte first and relative
        // to the start of this ROM, which is why `at` is added again below.
        const size_t pcir = static_cast<unsigned char>(region[at + 0x18]) |
                            static_cast<unsigned char>(region[at + 0x19]) << 8;
        // The length at PCIR + 16 counts units of 512 bytes: a stored 4 means 2048 bytes.
        const size_t length = (static_cast<unsigned char>(region[at + pcir + 16]) |
                               static_cast<unsigned char>(region[at + pcir + 17]) << 8) *
                              512;
        // A length of 0 would leave `at` where it is and loop forever. The check after it keeps
        // the summing loop inside the region.
        ASSERT_GT(length, 0u);
        ASSERT_LE(at + length, region.size());
        unsigned sum = 0;
        for (size_t i = at; i < at + length; ++i)
            sum += static_cast<unsigned char>(region[i]);
        EXPECT_EQ(sum % 256, 0u) << "ROM " << roms;
        // Bit 7 of the indicator byte at PCIR + 21 marks the last image of the chain.
        const bool last = (static_cast<unsigned char>(region[at + pcir + 21]) & 0x80) != 0;
        lastBits += last ? 1 : 0;
        ++roms;
        at += length;
        if (last)
            break;
    }
    // The walk stops at the first last-image bit, so three ROMs with one bit counted means that
    // the bit sits on the third and not on an earlier one.
    EXPECT_EQ(roms, 3u);
    EXPECT_EQ(lastBits, 1u);

    // In text the console line comes first, inside the output document.
    const e2e::RunResult again = host.run({"/c2", "download", "bios", "file=rom.bin"},
                                          {{"rom.bin", text(rombuild::rom(x86))}});
    // This run leaves out J. The bios slot is written a second time here, which must succeed just
    // like the first.
    EXPECT_XML_OK(again);
    EXPECT_EQ(again.exitCode, 0);
    const size_t console = again.out.find("Downloading image.Please wait...");
    EXPECT_NE(console, std::string::npos) << again.out;
    EXPECT_GT(again.out.find("Description = Bios Flash Successful"), console) << again.out;
}

// Each image differs from a good one in a single field, and the region is compared byte for byte
// once all the refusals are done.
TEST(HbaFlash, RefusedBootImagesLeaveTheRegionAsItWas) {
    struct Case {
        const char* name;
        const char* option;
        rombuild::Rom rom;
        int exitCode;  // the low byte of the library's status
        const char* description;
    };
    // The device id passed here replaces the builder's default, which the bios case of the test
    // above shows to be accepted.
    rombuild::Rom otherDevice = rombuild::x86Rom(0x00E4);
    rombuild::Rom noSignature = rombuild::x86Rom();
    noSignature.signature = 0x1234;
    rombuild::Rom zeroLength = rombuild::x86Rom();
    zeroLength.imageLength = 0;
    rombuild::Rom badPcir = rombuild::x86Rom();
    badPcir.pcirOffset = 0x7F0;
    const Case cases[] = {
        {"another device", "bios", otherDevice, 0x0E,
         "Invalid BIOS Flash Image. Possible reasons may be due to invalid PCI Device Id, PCI "
         "type or PCIR offset"},
        {"no ROM signature", "bios", noSignature, 0x0C, "Invalid Flash Image BIOS Signature"},
        {"ROM of length 0", "bios", zeroLength, 0x0E,
         "Invalid BIOS Flash Image. Possible reasons may be due to invalid PCI Device Id, PCI "
         "type or PCIR offset"},
        {"PCIR past the ROM", "bios", badPcir, 0x0E,
         "Invalid BIOS Flash Image. Possible reasons may be due to invalid PCI Device Id, PCI "
         "type or PCIR offset"},
    };
    FlashHost host;
    // Taken once for all cases. A refusal that altered the region would show in the comparison
    // after the loop, while the transcript check inside the loop names the case that sent
    // something.
    const std::string before = savedBios(host);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t from = host.transcript().size();
        const e2e::RunResult r = host.run({"/c2", "download", c.option, "file=rom.bin", "J"},
                                          {{"rom.bin", text(rombuild::rom(c.rom))}});
        const Status s = statusOf(r);
        EXPECT_EQ(s.status, "Failure") << r.out;
        EXPECT_EQ(s.description, c.description);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_TRUE(host.downloads(from).empty());
    }
    EXPECT_EQ(savedBios(host), before);
}

// --- Firmware and packages: the new versions after the reset -------------------------------

mpibuild::ItFirmware firmware(U8 major, U8 minor, U32 nvdata = 0x0A000200) {
    mpibuild::ItFirmware fw;
    fw.firmware = {major, minor, 0, 0};
    fw.package = {major, minor, 0, 0};
    fw.nvdata[0].version = nvdata;
    return fw;
}

// Counts the reset requests, recorded as invoke entries with callback 22, whether or not they
// succeeded. It takes a list of entries and not a host, so a caller can pass just the tail that
// belongs to one run.
size_t resets(const std::vector<json>& lines) {
    size_t n = 0;
    for (const json& line : lines)
        if (line.value("kind", "") == "invoke" && line.value("callback", 0) == 22)
            ++n;
    return n;
}

TEST(HbaFlash, FirmwareTakesEffectAtTheReset) {
    // `options` are inserted before the final J; `resetByTheFlash` says whether the download
    // itself is expected to reset the controller.
    struct Case {
        const char* name;
        mpibuild::ItFirmware image;
        std::vector<std::string> options;
        bool resetByTheFlash;
    };
    const Case cases[] = {
        {"component image", firmware(25, 0), {}, true},
        {"noreset: the running firmware stays until a restart",
         firmware(25, 1),
         {"noreset"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new host for each case, because a flash that takes changes the versions the next case
        // would start from.
        FlashHost host;
        std::vector<std::string> args = {"/c2", "download", "file=fw.bin"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back("J");
        const std::vector<U8> image = mpibuild::itFirmware(c.image);
        const e2e::RunResult r = host.run(args, {{"fw.bin", text(image)}});
        const Status s = statusOf(r);
        EXPECT_EQ(r.exitCode, 0) << r.out;
        EXPECT_EQ(s.status, "Success");
        EXPECT_EQ(s.description, "Firmware Flash Successful");
        // Contiguous chunks of the whole image, the last flagged by the library.
        const std::vector<json> chunks = host.downloads();
        // Without a chunk the loop below would check nothing.
        ASSERT_FALSE(chunks.empty());
        // `sent` is the end of the previous chunk, so demanding that each offset equals it rules
        // out gaps, overlaps and reordering. After a first chunk of 4096 bytes, for example, the
        // next must start at 4096. The total is then held against the size of the image.
        size_t sent = 0;
        for (const json& line : chunks) {
            EXPECT_EQ(line.value("imageType", ""), "0x01");
            EXPECT_EQ(line.value("offset", 0u), sent);
            sent += line.value("imageSize", 0u);
        }
        EXPECT_EQ(sent, image.size());
        // Reduced to yes or no, since the number of requests is not what this test is about.
        EXPECT_EQ(resets(host.transcript()) != 0, c.resetByTheFlash);
        char expected[16];
        std::snprintf(expected, sizeof expected, "%02u.%02u.00.00", c.image.firmware.major,
                      c.image.firmware.minor);
        // With noreset the image lies in flash while the old firmware still answers. The old
        // version is checked first, then a restart brings the new one up for the common check
        // below.
        if (!c.resetByTheFlash) {
            EXPECT_EQ(host.versions().value("Firmware Version", ""), "24.00.01.00");
            EXPECT_EQ(host.run({"/c2", "restart", "J"}).exitCode, 0);
        }
        EXPECT_EQ(host.versions().value("Firmware Version", ""), expected);
        // The region reads the new image back.
        const e2e::RunResult saved = host.run({"/c2", "get", "firmware", "file=fw.out", "J"});
        // ASSERT, because at() below throws when the file was not saved. Only the first
        // image.size() bytes are compared, as the saved region may be longer than the image.
        ASSERT_EQ(saved.files.count("fw.out"), 1u) << saved.out;
        EXPECT_EQ(saved.files.at("fw.out").substr(0, image.size()), text(image));
    }
}

// A download that broke off left nothing new to start, so no reset follows
// it: a reset would move manufacturing page 11's waiting NVRAM copy into use.
// A reset that fails after a good download is a failure of its own that says
// the image waits in flash for the next reset.
TEST(HbaFlash, OnlyATakenImageIsFollowedByTheReset) {
    // An empty `description` and an `exitCode` of 0 mean "not checked", not "expected empty"; the
    // test still demands a failure and a nonzero exit code.
    struct Case {
        const char* name;
        const char* faults;
        std::string description;
        int exitCode;
        size_t resets;  // hard-reset requests sent, a failing one too
        bool waits;     // the new image is in flash, not yet running
    };
    const Case cases[] = {
        {"the download breaks off", R"([{"kind":"mpi","function":"0x09","call":1,"iocStatus":"0x0004"}])",
         "", 0, 0, false},
        {"the reset fails", R"([{"kind":"invoke","adapter":0,"callback":22,"call":1,"errno":"EIO"}])",
         "The image is in flash, but the controller reset after it failed: the new firmware runs "
         "from the next reset.",
         0xF1, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FlashHost host;
        // A function and not a value, so that each call reads the state afresh and the page can be
        // compared before and after the download.
        const auto page11 = [&] {
            return host.adapterState(0)["pages"]["9/11"].value("current", std::string());
        };
        // An ordinary command runs before the page is read, so the baseline is the state left by a
        // run without faults.
        ASSERT_EQ(host.run({"/c2", "show", "J"}).exitCode, 0);
        const std::string before = page11();
        host.faults(c.faults);
        // Noted after the show run, so that its entries are not taken for those of the download.
        const size_t from = host.transcript().size();
        const e2e::RunResult r = host.run({"/c2", "download", "file=fw.bin", "J"},
                                          {{"fw.bin", text(mpibuild::itFirmware(firmware(25, 0)))}});
        // Cleared at once: the later show and restart runs must work normally, or they would fail
        // for a reason that is not under test.
        host.faults("[]");
        const Status s = statusOf(r);
        EXPECT_EQ(s.status, "Failure") << r.out;
        EXPECT_NE(r.exitCode, 0);
        if (c.exitCode != 0) {
            EXPECT_EQ(r.exitCode, c.exitCode);
        }
        if (!c.description.empty()) {
            EXPECT_EQ(s.description, c.description);
        }
        const std::vector<json> lines = host.transcript();
        // A broken download must send no reset at all, 0 requests; the failing reset still counts
        // as the 1 that was sent.
        EXPECT_EQ(resets(std::vector<json>(lines.begin() + from, lines.end())), c.resets);
        // Holds for both cases: one has no new image, the other has it in flash but was not reset.
        EXPECT_EQ(host.versions().value("Firmware Version", ""), "24.00.01.00");
        if (!c.waits) {
            EXPECT_EQ(page11(), before) << "the waiting NVRAM copy was moved into use";
            continue;
        }
        // Proves the message true: the image really was in flash, and an ordinary restart is
        // enough to run it.
        ASSERT_EQ(host.run({"/c2", "restart", "J"}).exitCode, 0);
        EXPECT_EQ(host.versions().value("Firmware Version", ""), "25.00.00.00");
    }
}

// The package lists the firmware first and the boot image second, so the order seen in the
// transcript is the command's own and not that of the file.
TEST(HbaFlash, PackageFlashesItsImagesWithTheFirmwareLast) {
    FlashHost host;
    mpibuild::FmpPackage package;
    rombuild::Rom x86 = rombuild::x86Rom();
    x86.fill = 0x3B;
    mpibuild::FmpEntry fw, bios;
    fw.type = 1;
    fw.bytes = mpibuild::itFirmware(firmware(25, 2));
    bios.type = 2;
    bios.bytes = rombuild::rom(x86);
    package.entries = {fw, bios};
    // The package's own version (PackageVersion at 12, major in byte 15), the
    // 8-bit sum kept through the reserved byte at 10.
    std::vector<U8> bytes = mpibuild::fmpPackage(package);
    const U8 version[4] = {0, 0, 2, 25};
    for (int i = 0; i < 4; ++i) {
        // Byte 10 takes up the difference, old minus new, so the 8-bit sum does not move: if byte
        // 14 goes from 0 to 2, byte 10 drops by 2 modulo 256. This must come before the next
        // statement, which overwrites the old value.
        bytes[10] = static_cast<U8>(bytes[10] + bytes[12 + i] - version[i]);
        bytes[12 + i] = version[i];
    }
    const e2e::RunResult r =
        host.run({"/c2", "download", "file=pkg.bin", "J"}, {{"pkg.bin", text(bytes)}});
    const Status s = statusOf(r);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(s.description, "Firmware Flash Successful");
    const std::vector<json> chunks = host.downloads();
    ASSERT_FALSE(chunks.empty());
    // The first chunk belongs to the boot image and the last to the firmware. The versions and the
    // region read back below show that both images took.
    EXPECT_EQ(chunks.front().value("imageType", ""), "0x02");
    EXPECT_EQ(chunks.back().value("imageType", ""), "0x01");
    EXPECT_EQ(host.versions().value("Firmware Version", ""), "25.02.00.00");
    EXPECT_TRUE(holdsBody(savedBios(host), 0x3B));
}

// --- Images the library refuses: the running firmware kept --------------------------------

TEST(HbaFlash, RefusedImagesKeepTheRunningFirmware) {
    // `image` is the builder's description and not the finished bytes; they are made in the loop
    // below, after the damage has been applied.
    struct Case {
        const char* name;
        mpibuild::ItFirmware image;
        const char* description;
    };
    std::vector<Case> cases;
    // Starts from an image that FirmwareTakesEffectAtTheReset shows to be accepted and lets
    // `damage` change it, so a refusal comes from that change alone. The parameter is auto because
    // every lambda has a type of its own.
    auto add = [&](const char* name, const char* description, auto damage) {
        mpibuild::ItFirmware fw = firmware(25, 0);
        damage(fw);
        cases.push_back({name, fw, description});
    };
    const char* kInvalid = "The firmware flash image is invalid";
    const char* kChip = "Invalid Flash Image, Chip or revision is not matching";
    // The exit code of each text: the low byte of the library's status
    // (0x800F, 0x8109, 0x810B, 0x810F), 255 for the command's own refusal.
    const std::map<std::string, int> exitCodes = {
        {kInvalid, 0x0F},
        {kChip, 0x0F},
        {"Invalid Flash Image Check Sum", 0x09},
        {"Invalid Flash Image NVDATA", 0x0B},
        {"Firmware image component header offset exceeds file bounds.", 255},
    };
    add("boot block CRC", "Invalid Flash Image Check Sum",
        [](mpibuild::ItFirmware& fw) { fw.crc = 0x12345678; });
    add("another device", kChip, [](mpibuild::ItFirmware& fw) { fw.devices[0].deviceId = 0x00E4; });
    // Moves the range of accepted revisions to 0xF0 through 0xF8, which leaves this controller out
    // while the device id still matches.
    add("revision out of range", kChip, [](mpibuild::ItFirmware& fw) {
        fw.devices[0].lowRev = 0xF0;
        fw.devices[0].highRev = 0xF8;
    });
    add("no supported-devices list", kChip,
        [](mpibuild::ItFirmware& fw) { fw.withDevices = false; });
    // The count claims more entries than the list holds, so a reader that trusted it would run on
    // into other data.
    add("device count past the list", kChip,
        [](mpibuild::ItFirmware& fw) { fw.deviceCount = 200; });
    add("no NVDATA", "Invalid Flash Image NVDATA",
        [](mpibuild::ItFirmware& fw) { fw.nvdata.clear(); });
    add("NVDATA identity past the image", "Invalid Flash Image NVDATA",
        [](mpibuild::ItFirmware& fw) { fw.nvdata[0].identityUnits = 0xFFFF; });
    add("hardware settings of another device", kInvalid,
        [](mpibuild::ItFirmware& fw) { fw.hw.device = 0x00D1; });
    add("hardware settings of another board", kInvalid,
        [](mpibuild::ItFirmware& fw) { fw.hw.subDevice = 0x4999; });
    add("hardware settings block below 40 bytes", kInvalid,
        [](mpibuild::ItFirmware& fw) { fw.hw.length = 20; });
    // The offset is far beyond the image yet still positive as a signed 32-bit number, so the
    // upper bound has to catch it; a test for negative values would not.
    add("hardware settings past the image", kInvalid,
        [](mpibuild::ItFirmware& fw) { fw.hw.offset = 0x7FFFFF00; });
    add("no hardware settings", kInvalid, [](mpibuild::ItFirmware& fw) { fw.hw.present = false; });
    add("extended images past the image", kChip,
        [](mpibuild::ItFirmware& fw) { fw.firstExt = 0x7FFFFFF0; });
    // The walk for the list that is not there meets the chain's loop.
    add("a chain pointing back at itself", kChip, [](mpibuild::ItFirmware& fw) {
        // Both settings are needed: with the supported-devices list in place, the search could
        // succeed before it reached the loop. A walk without an end condition would hang here.
        fw.loopingChain = true;
        fw.withDevices = false;
    });
    // The one case here that expects 255, the code of the command's own check, and not a status of
    // the library.
    add("component past the file", "Firmware image component header offset exceeds file bounds.",
        [](mpibuild::ItFirmware& fw) { fw.flashSize = 0x7FFFFFF0; });
    // Shared by all cases, so the version read after the loop shows that none of them changed the
    // running firmware.
    FlashHost host;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t from = host.transcript().size();
        const e2e::RunResult r = host.run({"/c2", "download", "file=fw.bin", "J"},
                                          {{"fw.bin", text(mpibuild::itFirmware(c.image))}});
        const Status s = statusOf(r);
        EXPECT_EQ(s.status, "Failure") << r.out;
        EXPECT_EQ(s.description, c.description);
        EXPECT_EQ(r.exitCode, exitCodes.at(c.description));
        EXPECT_TRUE(host.downloads(from).empty());
    }
    EXPECT_EQ(host.versions().value("Firmware Version", ""), "24.00.01.00");
}

// --- CPLD: only on the board that carries one -------------------------------------------

// The default host with its board renamed to the one that has a CPLD.
std::string cpldHost() {
    // Edits a copy of the scenario's JSON and writes it to a new folder; the fixture itself stays
    // as it is for the other tests.
    std::ifstream in(e2e::hvkFixture("default-host"));
    json patch = json::parse(in);
    // Gives lower-case digits without spaces, the form in which the page hex is searched below.
    auto hexOf = [](const std::string& t) {
        static const char* digits = "0123456789abcdef";
        std::string hex;
        for (unsigned char c : t) {
            hex += digits[c >> 4];
            hex += digits[c & 15];
        }
        return hex;
    };
    // Both names take 13 bytes: the old one is 12 characters and its terminating zero, the new one
    // fills all 13. Equal lengths keep the later fields of the page in place. The explicit 13 is
    // needed because a string built from the literal alone would stop at the zero.
    const std::string from = hexOf(std::string("HBA 9600-16i\0", 13));
    const std::string to = hexOf(std::string("HBA 7733-2i2e", 13));
    for (json& op : patch)
        if (op.value("path", "") == "/hvk")
            for (json& adapter : op["value"]["adapters"])
                if (adapter.value("minor", -1) == 0)
                    for (auto& copy : adapter["pages"]["9/0"].items())
                        if (copy.value().is_string()) {
                            // The spaces go first, as the name would not be found in hex written
                            // in groups. A copy without the name is written back with its bytes
                            // unchanged.
                            std::string hex = squeezed(copy.value().get<std::string>());
                            const size_t at = hex.find(from);
                            if (at != std::string::npos)
                                hex.replace(at, from.size(), to);
                            copy.value() = hex;
                        }
    const std::string path = e2e::makeTempDir() + "/cpld-host.json";
    // The temporary stream is closed at the end of the statement, so the file is complete when its
    // path is returned.
    std::ofstream(path) << patch.dump(1);
    return path;
}

TEST(HbaFlash, CpldIsFlashedOnItsOwnBoard) {
    FlashHost host(cpldHost());
    // Checks that the renaming took. On the default board the download would be refused as
    // unsupported, and the failure would look like a fault of the flash.
    ASSERT_EQ(e2e::blockOf(host.run({"/c2", "show", "all", "J"}))["Response Data"]["Basics"].value(
                  "Model", ""),
              "HBA 7733-2i2e");
    // 4096 equal bytes: the command is expected to accept a CPLD image as raw data, with no header
    // to parse.
    const std::string cpld(4096, static_cast<char>(0xC3));
    const e2e::RunResult r =
        host.run({"/c2", "download", "cpld", "file=cpld.bin", "J"}, {{"cpld.bin", cpld}});
    const Status s = statusOf(r);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(s.description, "CPLD Flash Successful");
    const std::vector<json> chunks = host.downloads();
    ASSERT_FALSE(chunks.empty());
    size_t sent = 0;
    // Every chunk must go to image type 0x15, and the sizes must add up to the 4096 bytes of the
    // file.
    for (const json& line : chunks) {
        EXPECT_EQ(line.value("imageType", ""), "0x15");
        sent += line.value("imageSize", 0u);
    }
    EXPECT_EQ(sent, cpld.size());
}

// --- The NVDATA downgrade: manufacturing pages kept through the erase ------------------------

// The NVRAM copy of each manufacturing page (its current one while it has
// none), without the header, from the adapter's pages.
std::map<std::string, std::string> manufacturingCopies(const json& pages) {
    // Keyed by page name, such as "9/11", so the state before and after a flash can be compared
    // page by page.
    std::map<std::string, std::string> copies;
    for (auto it = pages.begin(); it != pages.end(); ++it) {
        // rfind with position 0 tests for the prefix alone; keys of other page types and entries
        // that are not objects are left out.
        if (it.key().rfind("9/", 0) != 0 || !it.value().is_object())
            continue;
        const std::string hex =
            squeezed(it.value().value("nvram", it.value().value("current", std::string())));
        // The first 16 hex digits are the 8 header bytes. They are cut off so that a difference in
        // the header alone does not count; a copy with nothing after them becomes empty.
        copies[it.key()] = hex.size() > 16 ? hex.substr(16) : std::string();
    }
    return copies;
}

json scenarioAdapter(const std::string& scenario) {
    // Reads the pages as the scenario defines them, which needs no run and so gives the state
    // before the first command. Picks the adapter with minor 0, or an empty object if there is
    // none.
    std::ifstream in(scenario);
    for (const json& op : json::parse(in))
        if (op.value("path", "") == "/hvk")
            for (const json& adapter : op["value"]["adapters"])
                if (adapter.value("minor", -1) == 0)
                    return adapter;
    return json::object();
}

// The pages whose copies differ from their defaults: what the erase would lose.
std::vector<std::string> changedPages(const json& pages) {
    std::vector<std::string> keys;
    for (auto it = pages.begin(); it != pages.end(); ++it) {
        // A page without a default has nothing to be compared with and is skipped.
        if (it.key().rfind("9/", 0) != 0 || !it.value().contains("default"))
            continue;
        const std::string now =
            squeezed(it.value().value("nvram", it.value().value("current", std::string())));
        // Both sides are compared without their 16 header digits. The min keeps substr from
        // throwing on a current copy shorter than that; the default is taken to have its full
        // header.
        if (now.substr(std::min<size_t>(16, now.size())) !=
            squeezed(it.value()["default"].get<std::string>()).substr(16))
            keys.push_back(it.key());
    }
    return keys;
}

size_t cleans(const std::vector<json>& lines) {
    // Counts toolbox requests, function 0x17, with tool 0x00, the erase. The PSoC test uses the
    // same function with tool 0x03, so both fields have to be checked.
    size_t n = 0;
    for (const json& line : lines)
        if (line.value("function", "") == "0x17" && line.value("tool", "") == "0x00")
            ++n;
    return n;
}

std::vector<std::string> backupFiles(const e2e::RunResult& r) {
    std::vector<std::string> names;
    // Picks the run's files by their .dat ending; the length test keeps substr in range and leaves
    // out a file called just ".dat".
    for (const auto& file : r.files)
        if (file.first.size() > 4 && file.first.substr(file.first.size() - 4) == ".dat")
            names.push_back(file.first);
    return names;
}

// The erase wipes manufacturing pages that differ from their defaults, so the command has to save
// them, flash, and write them back. The test compares the pages before and after and looks for
// what is left of the backup.
TEST(HbaFlash, NvdataDowngradeKeepsTheManufacturingPages) {
    FlashHost host;
    const json before = scenarioAdapter(host.scenario)["pages"];
    const std::vector<std::string> changed = changedPages(before);
    // With no changed page the loop below would compare nothing and the test would pass without
    // proving anything.
    ASSERT_FALSE(changed.empty()) << "the default host has manufacturing pages of its own";
    const e2e::RunResult r =
        host.run({"/c2", "download", "file=fw.bin", "J"},
                 {{"fw.bin", text(mpibuild::itFirmware(firmware(24, 1, 0x09000000)))}});
    const Status s = statusOf(r);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(s.description, "Firmware Flash Successful");
    const std::vector<json> lines = host.transcript();
    // Shows that the erase took place; otherwise unchanged pages would say nothing about the
    // restore.
    EXPECT_EQ(cleans(lines), 1u);
    EXPECT_FALSE(host.downloads().empty());
    // The pages are what they were; the backup that carried them is gone.
    const std::map<std::string, std::string> after =
        manufacturingCopies(host.adapterState()["pages"]);
    const std::map<std::string, std::string> was = manufacturingCopies(before);
    // at() throws if a page has vanished altogether, so a lost page fails the test just as an
    // altered one does.
    for (const std::string& key : changed)
        EXPECT_EQ(after.at(key), was.at(key)) << key;
    EXPECT_TRUE(backupFiles(r).empty());
    // The lower NVDATA version must be the one in use afterwards: the restored pages must not
    // bring the old version back.
    EXPECT_EQ(host.versions().value("Firmware Version", ""), "24.01.00.00");
    EXPECT_EQ(host.versions().value("NVDATA Version", ""), "09.00.00.00");
}

// The same downgrade as above, broken off at a point where the pages are already erased, so the
// restore must also run on the failure path.
TEST(HbaFlash, DowngradeFailingAfterTheEraseRestoresThePagesAndKeepsTheBackup) {
    FlashHost host;
    const json before = scenarioAdapter(host.scenario)["pages"];
    const std::vector<std::string> changed = changedPages(before);
    // Call 2 and not 1: the first FW DOWNLOAD goes through, and the failure comes in the middle of
    // the image.
    host.faults(R"([{"kind": "mpi", "function": "0x09", "call": 2, "iocStatus": "0x0004"}])");
    const e2e::RunResult r =
        host.run({"/c2", "download", "file=fw.bin", "J"},
                 {{"fw.bin", text(mpibuild::itFirmware(firmware(24, 1, 0x09000000)))}});
    const Status s = statusOf(r);
    EXPECT_EQ(s.status, "Failure") << r.out;
    EXPECT_NE(r.exitCode, 0);
    // Confirms that the failure came after the erase and not before it, which is what gives the
    // page comparison its meaning.
    EXPECT_EQ(cleans(host.transcript()), 1u);
    const std::map<std::string, std::string> after =
        manufacturingCopies(host.adapterState()["pages"]);
    const std::map<std::string, std::string> was = manufacturingCopies(before);
    for (const std::string& key : changed)
        EXPECT_EQ(after.at(key), was.at(key)) << key;
    // The backup stays beside the run, private, for the pages' owner.
    const std::vector<std::string> kept = backupFiles(r);
    // ASSERT, since kept[0] is used right after.
    ASSERT_EQ(kept.size(), 1u) << r.out;
    struct stat st {};
    ASSERT_EQ(::stat((r.workDir + "/" + kept[0]).c_str(), &st), 0);
    // Read and write for the owner and nothing for group or others, whatever the umask of the run.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Lifted before versions(), which starts another run on this host.
    host.faults("[]");
    EXPECT_EQ(host.versions().value("Firmware Version", ""), "24.00.01.00");
}

// --- PSoC ---------------------------------------------------------------------------------

TEST(HbaFlash, PsocImageIsProgrammedThroughTheBootloader) {
    // No reset or version check follows: the expected message asks for a power cycle before the
    // change takes effect.
    FlashHost host;
    const e2e::RunResult r = host.run({"/c2", "download", "psoc", "file=psoc.bin", "J"},
                                      {{"psoc.bin", text(psocbuild::defaultDualImage(7))}});
    const Status s = statusOf(r);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(s.status, "Success");
    EXPECT_EQ(s.description,
              "CRITICAL! PSoC programming successful. Please power cycle the system for changes "
              "to take effect.");
    // The image went over the ISTWI toolbox (tool 3), not the flash.
    size_t toolbox = 0;
    // Tool 0x03 separates these requests from the erase, which has the same function but tool
    // 0x00.
    for (const json& line : host.transcript())
        if (line.value("function", "") == "0x17" && line.value("tool", "") == "0x03")
            ++toolbox;
    EXPECT_GT(toolbox, 0u);
    // With the count above, this shows the path taken: toolbox requests were sent, but no FW
    // DOWNLOAD.
    EXPECT_TRUE(host.downloads().empty());
}

// A composite whose PSoC component is built for another board: refused
// before anything reaches the bootloader.
TEST(HbaFlash, PsocComponentForAnotherBoardIsRefused) {
    const std::string entry = "BASE_PART_NUMBER=54321";
    // The entry is 22 characters, so the size is 1084 + 4 for the length word + 22 + 2 zero bytes
    // + 64 bytes of filler = 1176.
    const size_t envAt = 1084, size = envAt + 4 + entry.size() + 2 + 64;
    std::string composite(size, '\0');
    put32(composite, 0, 0x6B3E9D12);
    composite.replace(16, 4, "PBLP");
    // The total size and the offset of the entry block must agree with the real layout; a wrong
    // one could have the image refused for its structure before the part number is looked at.
    put32(composite, 24, static_cast<unsigned>(size));
    put32(composite, 40, static_cast<unsigned>(envAt));
    // The stored length is 24: the 22 characters and the two zero bytes after them, which are
    // already there from the zero fill.
    put32(composite, envAt, static_cast<unsigned>(entry.size() + 2));
    composite.replace(envAt + 4, entry.size(), entry);
    FlashHost host;
    const e2e::RunResult r =
        host.run({"/c2", "download", "psoc", "file=psoc.bin", "J"}, {{"psoc.bin", composite}});
    const Status s = statusOf(r);
    EXPECT_EQ(s.status, "Failure") << r.out;
    EXPECT_EQ(s.description, "PSoC image is not for this controller.");
    EXPECT_NE(r.exitCode, 0);
    // The PSoC's applications are as the host had them.
    EXPECT_EQ(host.adapterState()["images"]["psoc"]["bootloader"],
              scenarioAdapter(host.scenario)["images"]["psoc"]["bootloader"]);
}

}  // namespace
