// /c2 download ... against a scripted library: which flash record the
// processor sends for a file and the controller's running versions (flash
// type, downgrade, no-reset and id-check bytes, the file's bytes), what it
// refuses before anything is sent, and the text and status each library
// answer becomes. Both controller kinds: IT (15) and integrated RAID (16).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "FakeHbaLibrary.h"
#include "FrameRun.h"
#include "cli/CpMgmt/CmdPro/firmware/ITCtFlshCp.h"
#include "cli/Parser/PrsdObj/CmdObject.h"
#include "cli/Parser/PrsdObj/KeyValue.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/DataPro/ControllerId.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlInfo.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxFlashImage.h"
#include "tests/support/ScratchDir.h"

namespace {

constexpr U8 kIt = ControllerId::LIB_KIND_IT;
constexpr U8 kIr = ControllerId::LIB_KIND_IR3;

// Packs four parts with the major one on top, so that plain integer comparison orders versions:
// ver(24, 0, 1) is 0x18000100 and ranks above ver(24, 0, 0, 5), which is 0x18000005. The casts
// come before the shifts because a U8 promotes to a signed int, which a major of 128 or more would
// overflow.
U32 ver(U8 major, U8 minor, U8 unit = 0, U8 dev = 0) {
    return static_cast<U32>(major) << 24 | static_cast<U32>(minor) << 16 |
           static_cast<U32>(unit) << 8 | dev;
}

// Stores the low byte first, whatever the host's byte order. The four bytes from `at` must lie
// inside the vector, as nothing is checked.
void put32(std::vector<U8>& b, size_t at, U32 v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<U8>(v >> (8 * i));
}

// The inverse of put32. The top byte alone needs the cast, since it is the one that can reach the
// sign bit of an int.
U32 get32(const std::vector<U8>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<U32>(b[at + 3]) << 24;
}

// Makes the 32-bit words of the image add up to 0 through the word at `at`.
void balanceWords(std::vector<U8>& b, size_t at) {
    // Clears the word first, so an earlier balance does not enter the sum and an image can be
    // balanced again after a change. `at` should be a multiple of 4, or the value would straddle
    // two of the words being summed.
    put32(b, at, 0);
    U32 sum = 0;
    // Stops at the last whole word; up to three bytes at the end stay out of the sum.
    for (size_t i = 0; i + 4 <= b.size(); i += 4)
        sum += get32(b, i);
    // Unsigned negation modulo 2^32: a sum of 5 is answered by 0xFFFFFFFB, and the two add up to
    // 0.
    put32(b, at, 0u - sum);
}

// IT firmware image: the boot header at 0 names (ImageSize) where the
// firmware header with the versions lies.
std::vector<U8> itImage(U32 fw, U32 nvdata) {
    std::vector<U8> b(768, 0);
    put32(b, 0, 0xEA000000);
    put32(b, 4, 0x5AEAA500);
    // This word leads to the second header, written just below at 512. Tests that change it must
    // balance the image again.
    put32(b, 44, 512);
    put32(b, 512, 0xEA000000);
    put32(b, 516, 0x5AEAA501);
    // The versions thus land at offsets 532 and 536 of the file, relative to the inner header and
    // not to the start.
    put32(b, 512 + 20, fw);
    put32(b, 512 + 24, nvdata);
    // Has to be the last write, as any later change would break the sum. Offset 764 is the last
    // word of the 768 bytes and is otherwise unused.
    balanceWords(b, 764);
    return b;
}

// MPI firmware image (integrated-RAID): the versions in the header at 0.
std::vector<U8> mpiImage(U32 fw, U32 nvdata) {
    std::vector<U8> b(512, 0);
    put32(b, 0, 0xEA000000);
    put32(b, 4, 0x5AFAA55A);
    put32(b, 8, 0xA55AFAA5);
    put32(b, 12, 0x5AA55AFA);
    put32(b, 20, fw);
    put32(b, 24, nvdata);
    // Last for the same reason as in itImage; 508 is the final word of the 512 bytes.
    balanceWords(b, 508);
    return b;
}

// Composite image: "CBB " at 0, whose FlashSize leads to the firmware
// component header with the versions. Not summed by the command.
std::vector<U8> compositeImage(U32 fw, U32 nvdata, U32 flashSize = 256, size_t length = 512) {
    std::vector<U8> b(length, 0);
    put32(b, 0, 0xEB000042);
    put32(b, 16, 0x20424243);
    put32(b, 24, flashSize);
    // Writes the component header if 256 bytes fit behind flashSize, so the helper can also build
    // images whose offset points outside. 300 + 256 is 556 and does not fit in 512. The cast makes
    // the addition in size_t, where 0xFFFFFF80 + 256 does not wrap on a 64-bit platform.
    if (static_cast<size_t>(flashSize) + 256 <= length) {
        put32(b, flashSize, 0xEB000042);
        put32(b, flashSize + 16, 0x20505041);
        put32(b, flashSize + 84, fw);
        put32(b, flashSize + 88, nvdata);
    }
    put32(b, 40, 0x12345678);  // the words do not add up: no sum is taken
    return b;
}

// Package: PackageVersion at 12; the bytes sum to 0 (8 bits) through the last.
std::vector<U8> packageImage(U8 major, U8 minor, bool goodSum = true) {
    std::vector<U8> b(128, 0);
    put32(b, 0, 0x5ABC1234);
    put32(b, 4, 0x5ADE5678);
    // Bytes 15 and 14 are the top two of the little-endian word at 12, which therefore reads as
    // ver(major, minor).
    b[15] = major;
    b[14] = minor;
    b[52] = 1;
    U8 sum = 0;
    // Leaves out the last byte, which is about to receive the balancing value.
    for (size_t i = 0; i + 1 < b.size(); ++i)
        sum = static_cast<U8>(sum + b[i]);
    // Adding 1 leaves a total of 1 instead of 0, which spoils the checksum while signature and
    // version stay as they should be.
    b.back() = static_cast<U8>(0u - sum + (goodSum ? 0 : 1));
    return b;
}

// What the scripted library knows and answers.
struct Library {
    // The controller information as raw bytes, starting at zero, so support bits and versions that
    // a test does not set read as absent.
    std::vector<U8> infoBytes = std::vector<U8>(sizeof(KX_CTRL_INFO), 0);
    // Returned together with the data, which is copied out either way. A test can thus check that
    // the processor goes by the status and not by what the buffer happens to hold.
    U32 infoStatus = 0;
    U32 flashStatus = 0;
    U32 resetStatus = 0;
    // Each flash record as sent, with a copy of its data.
    struct Flash {
        QJ_LIB_CMD_PARAM_T param;
        // Copied during the request, because the pointer in `param` belongs to the processor and
        // need not be valid once the run is over.
        std::vector<U8> data;
    };
    std::vector<Flash> flashes;
    int resets = 0;

    // A view into infoBytes, usable as long as that vector is not resized; nothing in this struct
    // does so.
    KX_CTRL_INFO& info() { return *reinterpret_cast<KX_CTRL_INFO*>(infoBytes.data()); }

    Library() {
        setComponent(0, "APP", "24.00.01.00");
        setComponent(1, "NVDATA", "14.01.00.00");
        std::strcpy(info().packageVersion, "24.00.01.00");
        std::strcpy(info().productName, "HBA 7719-16i");
    }
    // Copies at most the 8 and 32 bytes given here. strncpy adds no terminator to a text that
    // fills its limit, so names and versions should stay shorter.
    void setComponent(U32 at, const char* name, const char* version) {
        std::strncpy(info().imageComponent[at].name, name, 8);
        std::strncpy(info().imageComponent[at].version, version, 32);
        // Grows the count to cover the highest index set and does not lower it: setting components
        // 0 and 1 gives 2, and rewriting 0 later leaves it at 2.
        if (info().imageComponentCount < at + 1)
            info().imageComponentCount = at + 1;
    }
    void install() {
        // Keeps a pointer to this object, so the Library must live until the run has ended. Its
        // statuses are read at the time of each request and may be set at any point before that.
        fakehba::reset([this](int, QJ_LIB_CMD_PARAM_T* p) -> U32 {
            if (p->cmdType != QJ_CTRL_CMD_TYPE)
                return 0x800E;
            if (p->cmd == QJ_GET_CTRL_INFO) {
                // Limited to the smaller of the two sizes, so a short request neither overruns the
                // caller's buffer nor reads beyond infoBytes.
                std::memcpy(p->pData, infoBytes.data(),
                            std::min<size_t>(p->dataSize, infoBytes.size()));
                return infoStatus;
            }
            if (p->cmd == QJ_FLASH_CTRL_FIRMWARE) {
                const U8* data = static_cast<const U8*>(p->pData);
                // Recorded before the status is returned, so a flash that the library rejects is
                // counted as sent too.
                flashes.push_back({*p, std::vector<U8>(data, data + p->dataSize)});
                return flashStatus;
            }
            if (p->cmd == QJ_RESET_CONTROLLER) {
                ++resets;
                return resetStatus;
            }
            // Unexpected controller commands fail instead of passing silently.
            return 0x800E;
        });
    }
};

std::string unescaped(std::string text) {
    const std::pair<const char*, const char*> entities[] = {
        {"&quot;", "\""}, {"&apos;", "'"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}};
    // The ampersand comes last on purpose. "&amp;lt;" must become the text "&lt;"; with the
    // ampersand undone first, the next step would turn it into "<". Resuming one character after a
    // replacement keeps a freshly made & from being decoded again.
    for (const auto& e : entities)
        for (size_t at = text.find(e.first); at != std::string::npos;
             at = text.find(e.first, at + 1))
            text.replace(at, std::strlen(e.first), e.second);
    return text;
}

// The value of a text member of the printed block, JSON escapes undone.
std::string member(const std::string& printed, const std::string& name) {
    // Matches the printer's exact spacing around the colon, and a text value alone, since the
    // opening quote is part of the key. The first match in the output wins.
    const std::string key = "\"" + name + "\" : \"";
    const size_t at = printed.find(key);
    if (at == std::string::npos)
        return "(no " + name + ")";
    std::string value;
    for (size_t i = at + key.size(); i < printed.size() && printed[i] != '"'; ++i) {
        // Takes the character behind a backslash together with it, so an escaped quote does not
        // end the value. \n becomes a line break, and other escapes give the character itself,
        // which is enough for quotes, slashes and backslashes.
        if (printed[i] == '\\' && i + 1 < printed.size()) {
            ++i;
            value += printed[i] == 'n' ? '\n' : printed[i];
        } else {
            value += printed[i];
        }
    }
    return value;
}

struct Outcome {
    // A value that no test here expects, so a run that left the status unset would be noticed.
    int status = 99;
    std::string printed;
    std::string description() const { return member(printed, "Description"); }
    std::string blockStatus() const { return member(printed, "Status"); }
};

// One run of the processor on a controller of `kind` with the options
// (token, value) given.
Outcome runFlash(U8 kind, Library& library,
                 const std::vector<std::pair<U16, std::string>>& options) {
    // Also empties the call log, so what a test reads from it afterwards belongs to this run.
    library.install();
    CmdObject cmd;
    // Owns the options for the length of the run, because the attribute list is given raw
    // pointers. Growing the vector moves the unique_ptrs but not the objects they point to, so
    // pointers added earlier stay valid.
    std::vector<std::unique_ptr<KeyValue>> values;
    for (const auto& option : options) {
        values.push_back(std::make_unique<KeyValue>(option.first, option.second));
        cmd.getAttributeList()->add(values.back().get());
    }
    Outcome outcome;
    // The status comes back through the pointer and the text as the return value. Entities are
    // undone here, JSON escapes later in member().
    outcome.printed = unescaped(hbaclitest::runProcessor<ITCtFlshCp>(kind, cmd, &outcome.status));
    return outcome;
}

// The stream is a temporary, so it is flushed and closed at the end of the statement and the file
// is complete before the processor opens it. Names are relative to the working directory.
void writeFile(const std::string& name, const std::vector<U8>& bytes) {
    std::ofstream(name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

using Options = std::vector<std::pair<U16, std::string>>;

// --- Refusals before anything is flashed -------------------------------------------------

TEST(HbaCtrlFlash, OptionsAndFilesRefusedBeforeTheFlash) {
    testsupport::ScratchDir dir;
    writeFile("fw.bin", itImage(ver(25, 0), ver(14, 1)));
    writeFile("empty.bin", {});
    ASSERT_EQ(::mkdir("folder", 0700), 0);
    // Opening a pipe for reading blocks until a writer appears, so a processor that opened it
    // before checking the file type would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo("pipe", 0600), 0);
    {
        // A file longer than the 32-bit length the library takes; sparse, so
        // nothing of it is on disk, and it is never read.
        const int fd = ::open("huge.bin", O_CREAT | O_WRONLY, 0600);
        ASSERT_GE(fd, 0);
        // 4 GiB and 16 bytes: cut down to 32 bits the length would be 16, which looks like a
        // small, ordinary file.
        ASSERT_EQ(::ftruncate(fd, 0x100000000LL + 16), 0);
        ::close(fd);
    }
    struct Case {
        const char* name;
        U8 kind;
        Options options;
        const char* description;
    };
    // Some rows also fix the order of the checks. With ForceHCB on integrated RAID the named file
    // is absent, yet the option is what gets refused, so it is looked at before the file. The two
    // controller kinds word that refusal differently. The boot image rows show that skipping the
    // image checks does not skip the length checks.
    const Case cases[] = {
        {"no file option", kIt, {{TOKEN_NOVERCHK, ""}}, "File option is missing"},
        {"empty file name", kIt, {{TOKEN_FILEPATH, ""}}, "source file name is missing"},
        {"forcehcb on IT",
         kIt,
         {{TOKEN_FILEPATH, "fw.bin"}, {TOKEN_FORCE_HCB, ""}},
         "ForceHCB option is unsupported in this platform."},
        {"forcehcb on IR, missing file",
         kIr,
         {{TOKEN_FILEPATH, "absent.bin"}, {TOKEN_FORCE_HCB, ""}, {TOKEN_BIOS, ""}},
         "ForceHCB option is unsupported."},
        {"missing file",
         kIt,
         {{TOKEN_FILEPATH, "absent.bin"}},
         "\nFile doesn't exists or not a regular file. Name absent.bin.\n\n"},
        {"folder",
         kIt,
         {{TOKEN_FILEPATH, "folder"}},
         "\nFile doesn't exists or not a regular file. Name folder.\n\n"},
        {"fifo is never opened",
         kIt,
         {{TOKEN_FILEPATH, "pipe"}},
         "\nFile doesn't exists or not a regular file. Name pipe.\n\n"},
        {"empty file", kIt, {{TOKEN_FILEPATH, "empty.bin"}}, "File read failed."},
        {"empty boot image",
         kIt,
         {{TOKEN_FILEPATH, "empty.bin"}, {TOKEN_BIOS, ""}},
         "File read failed."},
        {"past 4 GiB", kIt, {{TOKEN_FILEPATH, "huge.bin"}, {TOKEN_BIOS, ""}}, "File read failed."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Library library;
        const Outcome out = runFlash(c.kind, library, c.options);
        EXPECT_EQ(out.status, -1);
        EXPECT_EQ(out.description(), c.description) << out.printed;
        EXPECT_EQ(out.blockStatus(), "Failure");
        // The refusals must come before any flash request, not merely end in a failure status.
        EXPECT_TRUE(library.flashes.empty());
        EXPECT_EQ(library.resets, 0);
    }
}

TEST(HbaCtrlFlash, ImageSignatureAndChecksumRefusals) {
    testsupport::ScratchDir dir;
    std::vector<U8> badSum = itImage(ver(25, 0), ver(14, 1));
    // Flips one bit in the zero padding, far from signatures and versions, so the word sum is the
    // sole thing wrong.
    badSum[700] ^= 1;
    std::vector<U8> noCbb = compositeImage(ver(25, 0), ver(14, 1));
    // Replaces the word at 16 by which a composite is recognised and leaves its first word alone:
    // a matching start is not enough to pass.
    put32(noCbb, 16, 0x20505041);
    std::vector<U8> trailing = itImage(ver(25, 0), ver(14, 1));
    // Makes the file 771 bytes long. The sum covers the 192 whole words and leaves the three odd
    // bytes out, so the image is accepted and flashed.
    trailing.insert(trailing.end(), {0xFF, 0xFF, 0xFF});  // outside the word sum
    writeFile("bad-sum.bin", badSum);
    writeFile("no-cbb.bin", noCbb);
    writeFile("package.bin", packageImage(24, 1));
    writeFile("bad-package.bin", packageImage(24, 1, false));
    writeFile("mpi.bin", mpiImage(ver(25, 0), ver(14, 1)));
    writeFile("it.bin", itImage(ver(25, 0), ver(14, 1)));
    writeFile("trailing.bin", trailing);
    std::vector<U8> compositeBadSum = compositeImage(ver(25, 0), ver(14, 1));
    writeFile("composite.bin", compositeBadSum);
    struct Case {
        const char* file;
        U8 kind;
        const char* description;  // null: flashed
    };
    // The same file can be right for one kind and wrong for the other: mpi.bin passes on
    // integrated RAID and fails on IT, it.bin fails on integrated RAID, and a package is taken by
    // IT alone. The composite is flashed although its words do not add up to 0, whereas a package
    // with a bad byte sum is refused.
    const Case cases[] = {
        {"package.bin", kIr, "Unsupported image."},
        {"mpi.bin", kIt, "The image signature is invalid."},
        {"it.bin", kIr, "The image signature is invalid."},
        {"no-cbb.bin", kIt, "The image signature is invalid."},
        {"no-cbb.bin", kIr, "The image signature is invalid."},
        {"bad-sum.bin", kIt, "The image checksum is invalid."},
        {"bad-package.bin", kIt, "The image checksum is invalid."},
        {"trailing.bin", kIt, nullptr},
        {"composite.bin", kIt, nullptr},
        {"package.bin", kIt, nullptr},
        {"mpi.bin", kIr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.kind == kIt ? " on IT" : " on IR"));
        Library library;
        const Outcome out = runFlash(c.kind, library, {{TOKEN_FILEPATH, c.file}});
        if (c.description) {
            EXPECT_EQ(out.status, -1);
            EXPECT_EQ(out.description(), c.description);
            EXPECT_TRUE(library.flashes.empty());
        } else {
            EXPECT_EQ(out.status, 0) << out.printed;
            EXPECT_EQ(out.description(), "Firmware Flash Successful");
            ASSERT_EQ(library.flashes.size(), 1u);
        }
    }
}

// --- Versions, downgrade and no-reset rules ---------------------------------------------

TEST(HbaCtrlFlash, VersionRulesOnAnItController) {
    // The controller runs firmware 24.0.1.0 with NVDATA 14.1 and package 24.0.
    struct Case {
        const char* name;
        std::vector<U8> image;
        // noverchk lifts the refusal of older versions; noreset asks the controller not to restart
        // and brings further conditions with it.
        bool noverchk, noreset;
        const char* refusal;  // null: flashed
        // Expected in the third parameter byte of the flash record; it means nothing in rows with
        // a refusal, as nothing is sent there.
        U8 noResetByte;
    };
    const char* kOlder =
        "The image file has older version than that of the controller. The firmware is not "
        "flashed.";
    // NVDATA counts when the majors agree and noreset is given: 25.0 with NVDATA 13.0 goes
    // through, 24.1 with NVDATA 14.0 does not. An allowed downgrade may not be combined with
    // noreset, and packages have their own wording for that. For the offsets, 300 + 256 passes the
    // end at 512, and 0xFFFFFF80 + 256 comes to 128 in 32 bits, which would seem to lie inside the
    // file.
    const Case cases[] = {
        {"newer", itImage(ver(25, 0), ver(13, 0)), false, false, nullptr, 0},
        {"newer, noreset", itImage(ver(25, 0), ver(13, 0)), false, true, nullptr, 1},
        {"same version", itImage(ver(24, 0, 1), ver(14, 1)), false, false, nullptr, 0},
        {"older minor of the same major", itImage(ver(24, 0, 0, 5), ver(14, 1)), false, false,
         kOlder, 0},
        {"older minor with noverchk", itImage(ver(24, 0, 0, 5), ver(14, 1)), true, false, nullptr,
         0},
        {"older major", itImage(ver(23, 9), ver(14, 1)), false, false, kOlder, 0},
        {"older, noverchk noreset", itImage(ver(23, 9), ver(14, 1)), true, true,
         "noreset option is not allowed during firmware downgrade", 0},
        {"same major, lower NVDATA, noreset", itImage(ver(24, 1), ver(14, 0)), false, true,
         "NVDATA mismatch found.noreset option is not allowed", 0},
        {"same major, equal NVDATA, noreset", itImage(ver(24, 1), ver(14, 1)), false, true, nullptr,
         1},
        {"composite newer, noreset", compositeImage(ver(25, 0), ver(15, 0)), false, true, nullptr,
         1},
        {"composite older", compositeImage(ver(23, 0), ver(15, 0)), false, false, kOlder, 0},
        {"composite, same major, lower NVDATA, noreset", compositeImage(ver(24, 2), ver(13, 9)),
         false, true, "NVDATA mismatch found.noreset option is not allowed", 0},
        {"composite header past the file", compositeImage(ver(25, 0), ver(15, 0), 300, 512), false,
         false, "Firmware image component header offset exceeds file bounds.", 0},
        {"composite FlashSize wrapping 32 bits",
         compositeImage(ver(25, 0), ver(15, 0), 0xFFFFFF80u, 512), false, false,
         "Firmware image component header offset exceeds file bounds.", 0},
        {"package older", packageImage(23, 5), false, false, kOlder, 0},
        {"package older, noverchk", packageImage(23, 5), true, false, nullptr, 0},
        {"package older, noverchk noreset", packageImage(23, 5), true, true,
         "noreset option is not allowed during package downgrade.", 0},
        {"package newer, noreset", packageImage(24, 1), false, true, nullptr, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ScratchDir dir;
        writeFile("fw.bin", c.image);
        Options options = {{TOKEN_FILEPATH, "fw.bin"}};
        if (c.noverchk)
            options.push_back({TOKEN_NOVERCHK, ""});
        if (c.noreset)
            options.push_back({TOKEN_NORESET, ""});
        Library library;
        const Outcome out = runFlash(kIt, library, options);
        EXPECT_EQ(library.resets, 0) << "the IT library resets by itself";
        if (c.refusal) {
            EXPECT_EQ(out.status, -1);
            EXPECT_EQ(out.description(), c.refusal);
            EXPECT_TRUE(library.flashes.empty());
            // The checks below index the first flash record, which a refused run does not have.
            continue;
        }
        EXPECT_EQ(out.status, 0) << out.printed;
        EXPECT_EQ(out.description(), "Firmware Flash Successful");
        ASSERT_EQ(library.flashes.size(), 1u);
        const QJ_LIB_CMD_PARAM_T& p = library.flashes[0].param;
        EXPECT_EQ(p.ctrlId, 0u);
        EXPECT_EQ(p.dataSize, c.image.size());
        // The whole file goes out unchanged in a single request, headers included.
        EXPECT_EQ(library.flashes[0].data, c.image);
        // Byte 0 is the flash type and byte 1 the downgrade flag, which stays 0 on an IT
        // controller even when noverchk lets an older image through. Byte 2 is the no-reset flag,
        // and byte 4, the id check, stays 0 without the force option.
        const U8 expected[8] = {0, 0, c.noResetByte, 0, 0, 0, 0, 0};
        EXPECT_EQ(std::memcmp(p.cmdParam_1b, expected, 8), 0)
            << int(p.cmdParam_1b[0]) << " " << int(p.cmdParam_1b[1]) << " " << int(p.cmdParam_1b[2])
            << " " << int(p.cmdParam_1b[4]);
    }
}

TEST(HbaCtrlFlash, ItImageHeaderPastTheFileIsRefused) {
    // 600 lies inside the 768-byte file, so refusing it takes counting the header's length as well
    // as its start. 0xFFFFFF80 is there for the sum: adding a header length in 32 bits could wrap
    // around to a small offset.
    for (U32 imageSize : {600u, 0xFFFFFF80u}) {
        SCOPED_TRACE(imageSize);
        testsupport::ScratchDir dir;
        std::vector<U8> image = itImage(ver(25, 0), ver(14, 1));
        put32(image, 44, imageSize);
        // Restores the word sum after the change; otherwise the run could end with the checksum
        // refusal and say nothing about the offset.
        balanceWords(image, 764);
        writeFile("fw.bin", image);
        Library library;
        const Outcome out = runFlash(kIt, library, {{TOKEN_FILEPATH, "fw.bin"}});
        EXPECT_EQ(out.status, -1);
        EXPECT_EQ(out.description(), "Firmware image header offset exceeds file bounds.");
        EXPECT_TRUE(library.flashes.empty());
    }
}

TEST(HbaCtrlFlash, IntegratedRaidDowngradeByteAndReset) {
    struct Case {
        const char* name;
        U32 fw;
        bool noverchk, noreset;
        U32 infoStatus;
        const char* refusal;
        U8 downgradeByte, noResetByte;
        // Separate reset requests the processor should send after the flash. On this controller
        // kind it does the restart itself, unless noreset holds it back.
        int resets;
    };
    // Two failing information reads behave differently. With 0x8135 the version rules are dropped
    // and noreset is disregarded: 20.0 is flashed, the byte is 0 and a reset follows. With 0x8001
    // there are no running versions to compare, so even 1.0 passes, but noreset still counts: the
    // byte is 1 and no reset is sent. Unlike on IT, a permitted downgrade sets the second
    // parameter byte.
    const Case cases[] = {
        {"newer: flashed, then reset", ver(25, 0), false, false, 0, nullptr, 0, 0, 1},
        {"newer with noreset: no reset", ver(25, 0), false, true, 0, nullptr, 0, 1, 0},
        {"older", ver(24, 0), false, false, 0,
         "The image file has older version than that of the controller. The firmware is not "
         "flashed.",
         0, 0, 0},
        {"older with noverchk: downgrade asked", ver(24, 0), true, false, 0, nullptr, 1, 0, 1},
        {"invalid controller: no rule, noreset ignored", ver(20, 0), false, true, 0x8135, nullptr,
         0, 0, 1},
        {"information failed: no running versions", ver(1, 0), false, true, 0x8001, nullptr, 0, 1,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ScratchDir dir;
        writeFile("fw.bin", mpiImage(c.fw, ver(14, 1)));
        Options options = {{TOKEN_FILEPATH, "fw.bin"}};
        if (c.noverchk)
            options.push_back({TOKEN_NOVERCHK, ""});
        if (c.noreset)
            options.push_back({TOKEN_NORESET, ""});
        Library library;
        library.infoStatus = c.infoStatus;
        const Outcome out = runFlash(kIr, library, options);
        // Checked ahead of the branch so that it covers refused runs too, where the expected
        // number is 0.
        EXPECT_EQ(library.resets, c.resets);
        if (c.refusal) {
            EXPECT_EQ(out.status, -1);
            EXPECT_EQ(out.description(), c.refusal);
            EXPECT_TRUE(library.flashes.empty());
            continue;
        }
        EXPECT_EQ(out.status, 0) << out.printed;
        EXPECT_EQ(out.description(), "Firmware Flash Successful");
        ASSERT_EQ(library.flashes.size(), 1u);
        EXPECT_EQ(library.flashes[0].param.cmdParam_1b[1], c.downgradeByte);
        EXPECT_EQ(library.flashes[0].param.cmdParam_1b[2], c.noResetByte);
    }
}

TEST(HbaCtrlFlash, FailedResetAfterTheFlash) {
    testsupport::ScratchDir dir;
    writeFile("fw.bin", mpiImage(ver(25, 0), ver(14, 1)));
    Library library;
    // The flash itself succeeds and the reset after it fails.
    library.resetStatus = 0x8157;
    const Outcome out = runFlash(kIr, library, {{TOKEN_FILEPATH, "fw.bin"}});
    EXPECT_EQ(out.status, -1);
    EXPECT_EQ(out.blockStatus(), "Failure");
    // The reset's failure replaces the success text and turns the run into a failure, although the
    // image has already been written. The library's status appears in the text in hex, while the
    // processor itself returns -1.
    EXPECT_EQ(out.description(), "Reset Controller failed. Return code = 0x8157\n");
    EXPECT_EQ(library.flashes.size(), 1u);
    EXPECT_EQ(library.resets, 1);
}

TEST(HbaCtrlFlash, InvalidItControllerTakesAnyVersionAndIgnoresNoreset) {
    testsupport::ScratchDir dir;
    writeFile("fw.bin", itImage(ver(10, 0), ver(1, 0)));
    Library library;
    library.infoStatus = 0x8135;
    const Outcome out = runFlash(kIt, library, {{TOKEN_FILEPATH, "fw.bin"}, {TOKEN_NORESET, ""}});
    EXPECT_EQ(out.status, 0) << out.printed;
    ASSERT_EQ(library.flashes.size(), 1u);
    // The option was given, yet the flag is not sent: an invalid controller is left to reset.
    EXPECT_EQ(library.flashes[0].param.cmdParam_1b[2], 0);
}

// --- Boot images and CPLD -------------------------------------------------------------------

TEST(HbaCtrlFlash, BootAndCpldImagesGoUncheckedWithTheirType) {
    struct Case {
        const char* name;
        U8 kind;
        Options kinds;
        const char* product;
        // Expected in the first parameter byte; in the refused rows it is not looked at.
        U8 flashType;
        const char* description;  // the success text, or the refusal
        bool flashed;
    };
    // The product name must match in full: one trailing space makes a different board and the CPLD
    // download is refused. When CPLD and BIOS are both given, the record carries type 5 of the
    // CPLD while the message speaks of the BIOS, so type and text are chosen separately. On
    // integrated RAID the CPLD is refused even with the right name.
    const Case cases[] = {
        {"bios", kIt, {{TOKEN_BIOS, ""}}, "HBA 7719-16i", 1, "Bios Flash Successful", true},
        {"efibios",
         kIt,
         {{TOKEN_EFIBIOS, ""}},
         "HBA 7719-16i",
         3,
         "EFI Bios Flash Successful",
         true},
        {"fcode", kIt, {{TOKEN_FCODE, ""}}, "HBA 7719-16i", 2, "Fcode Flash Successful", true},
        {"bios on IR", kIr, {{TOKEN_BIOS, ""}}, "HBA 7719-16i", 1, "Bios Flash Successful", true},
        {"cpld on its board",
         kIt,
         {{TOKEN_CPLD, ""}},
         "HBA 7733-2i2e",
         5,
         "CPLD Flash Successful",
         true},
        {"cpld and bios: cpld type, bios text",
         kIt,
         {{TOKEN_CPLD, ""}, {TOKEN_BIOS, ""}},
         "HBA 7733-2i2e",
         5,
         "Bios Flash Successful",
         true},
        {"cpld on another board",
         kIt,
         {{TOKEN_CPLD, ""}},
         "HBA 7733-2i2e ",
         5,
         "CPLD download is un-supported",
         false},
        {"cpld on IR",
         kIr,
         {{TOKEN_CPLD, ""}},
         "HBA 7733-2i2e",
         5,
         "CPLD download is un-supported",
         false},
    };
    // Nothing of a firmware image: no signature, no sum, no version.
    const std::vector<U8> rom = {0x55, 0xAA, 0x01, 0x02, 0x03};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ScratchDir dir;
        writeFile("rom.bin", rom);
        Library library;
        std::strcpy(library.info().productName, c.product);
        Options options = c.kinds;
        options.push_back({TOKEN_FILEPATH, "rom.bin"});
        // Given in all rows: force is expected to show as 8 in parameter byte 4, and noreset on
        // the next line as 1 in byte 2.
        options.push_back({TOKEN_FORCE, ""});
        options.push_back({TOKEN_NORESET, ""});
        const Outcome out = runFlash(c.kind, library, options);
        EXPECT_EQ(out.description(), c.description);
        // Stays 0 on integrated RAID as well, where a firmware flash without noreset would be
        // followed by a reset.
        EXPECT_EQ(library.resets, 0);
        if (!c.flashed) {
            EXPECT_EQ(out.status, -1);
            EXPECT_TRUE(library.flashes.empty());
            continue;
        }
        EXPECT_EQ(out.status, 0) << out.printed;
        ASSERT_EQ(library.flashes.size(), 1u);
        // Type, no downgrade, no-reset set, id check 8, and the bytes between and behind them
        // zero.
        const U8 expected[8] = {c.flashType, 0, 1, 0, 8, 0, 0, 0};
        EXPECT_EQ(std::memcmp(library.flashes[0].param.cmdParam_1b, expected, 8), 0);
        EXPECT_EQ(library.flashes[0].data, rom);
    }
}

// --- The library's answer -------------------------------------------------------------------

TEST(HbaCtrlFlash, LibraryStatusesBecomeTextAndStatus) {
    struct Case {
        U32 answer;
        // Decides whether the version mismatch text goes on to name the version to try and the
        // minimum.
        bool gate;       // the controller has the downgrade gate with a minimum
        bool bootImage;  // a BIOS run: the image version is not determined
        int status;
        const char* blockStatus;
        const char* description;
    };
    // Most known statuses are returned as they are, but 0x8160 is nonzero and still a success that
    // asks for a power cycle. Statuses without a text of their own, 0x8A01 and 7 here, become -1.
    // The 0x8054 rows show three forms: with the gate both versions are named, in a BIOS run the
    // first pair of brackets stays empty, and without the gate the sentence ends early.
    const Case cases[] = {
        {0x8109, false, false, 0x8109, "Failure", "Invalid Flash Image Check Sum"},
        {0x810E, false, true, 0x810E, "Failure",
         "Invalid BIOS Flash Image. Possible reasons may be due to invalid PCI Device Id, PCI "
         "type or PCIR offset"},
        {0x4002, false, false, 0x4002, "Failure",
         "Controller is busy. Please retry after sometime"},
        {0x8160, false, false, 0, "Success",
         "CRITICAL! Flash successful. Please power cycle the system for the changes to take "
         "effect"},
        {0x8054, true, false, 0x8054, "Failure",
         "Download validation - The update is not allowed because of version mismatch. Try "
         "version: (25.1.2.3). Min version: (24.0.5.0)."},
        {0x8054, true, true, 0x8054, "Failure",
         "Download validation - The update is not allowed because of version mismatch. Try "
         "version: (). Min version: (24.0.5.0)."},
        {0x8054, false, false, 0x8054, "Failure",
         "Download validation - The update is not allowed because of version mismatch."},
        {105, false, false, 105, "Failure",
         "newly flashed FW does not support OFU and a system reboot is required...."},
        {17, false, false, 17, "Failure", "image corrupted"},
        {0x8A01, false, false, -1, "Failure", "Flash failed."},
        {7, false, false, -1, "Failure", "Flash failed."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        testsupport::ScratchDir dir;
        writeFile("fw.bin", itImage(ver(25, 1, 2, 3), ver(14, 1)));
        Library library;
        library.flashStatus = c.answer;
        if (c.gate) {
            library.info().adapterOperationExt.adapterOperations7.supportFwDowngradeGate = 1;
            // Packed like the image versions; the message spells it out as 24.0.5.0.
            library.info().minDownloadVersion = ver(24, 0, 5, 0);
        }
        Options options = {{TOKEN_FILEPATH, "fw.bin"}};
        if (c.bootImage)
            options.push_back({TOKEN_BIOS, ""});
        const Outcome out = runFlash(kIt, library, options);
        EXPECT_EQ(out.status, c.status);
        EXPECT_EQ(out.blockStatus(), c.blockStatus);
        EXPECT_EQ(out.description(), c.description);
        // One request whatever the answer: even a busy controller is reported and not tried again.
        EXPECT_EQ(library.flashes.size(), 1u);
    }
}

// --- PSoC: what is refused before the programming starts ------------------------------------

// A composite of PSoC components, each built for one board: a component
// header (a check word the image scan knows, "PBLP", its size) and behind
// it the environment block naming the board.
std::vector<U8> psocComposite(const std::vector<std::string>& basePartNumbers) {
    std::vector<U8> b;
    for (const std::string& part : basePartNumbers) {
        const std::string entry = "BASE_PART_NUMBER=" + part;
        // Relative to the start of the component, not of the file, so it is the same for all
        // components however many precede them.
        const size_t envAt = sizeof(FLASH_HDR);
        // Header, length word, entry, two zero bytes that close the block, and 64 bytes of
        // padding. For part 31052 the entry has 22 characters, so the length word says 24 and the
        // block with that word takes 28 bytes.
        const size_t size = envAt + 4 + entry.size() + 2 + 64;
        std::vector<U8> c(size, 0);
        put32(c, 0, 0x6B3E9D12);
        std::memcpy(&c[16], "PBLP", 4);
        // The component's full length, padding included. The components lie back to back, so this
        // is also the distance to the next one.
        put32(c, 24, static_cast<U32>(size));
        put32(c, 40, static_cast<U32>(envAt));
        put32(c, envAt, static_cast<U32>(entry.size() + 2));
        // The two bytes that follow the text are left at zero from the vector's construction and
        // are counted in the length word.
        std::memcpy(&c[envAt + 4], entry.data(), entry.size());
        b.insert(b.end(), c.begin(), c.end());
    }
    return b;
}

TEST(HbaCtrlFlash, PsocRefusals) {
    struct Case {
        const char* name;
        U8 kind;
        U32 infoStatus;
        bool update, partInfo;
        std::vector<std::string> parts;
        const char* description;
    };
    // Each row fails one condition and meets those tested in the rows after it, so the message
    // tells which check stopped the run. The last row offers two components, neither for board
    // 31052, and shows that the search goes through the whole composite before it gives up.
    const Case cases[] = {
        {"integrated RAID",
         kIr,
         0,
         true,
         true,
         {"31052"},
         "PSoC programming is not supported on this controller"},
        {"invalid controller",
         kIt,
         0x8135,
         true,
         true,
         {"31052"},
         "Controller 0 is in invalid state.Un-supported command to flash PSoC."},
        {"no update support",
         kIt,
         0,
         false,
         true,
         {"31052"},
         "Controller does not support PSOC Update."},
        {"no part information",
         kIt,
         0,
         true,
         false,
         {"31052"},
         "Controller does not support PSOC Part Information."},
        {"every component for another board",
         kIt,
         0,
         true,
         true,
         {"31051", "31053"},
         "PSoC image is not for this controller."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ScratchDir dir;
        writeFile("psoc.bin", psocComposite(c.parts));
        Library library;
        library.infoStatus = c.infoStatus;
        // Copies five characters without a terminator; the bytes behind them are zero unless the
        // field ends there. All rows but the last carry a component for this board, so the part
        // number cannot be what refuses them.
        std::memcpy(library.info().pSoC.partNumber, "31052", 5);
        library.info().adapterOperationExt.adapterOperations5.supportPSOCUpdate = c.update;
        library.info().adapterOperationExt.adapterOperations6.supportPSoCPartInfo = c.partInfo;
        const Outcome out =
            runFlash(c.kind, library, {{TOKEN_FILEPATH, "psoc.bin"}, {TOKEN_PSOC, ""}});
        EXPECT_EQ(out.status, -1);
        EXPECT_EQ(out.description(), c.description);
        EXPECT_TRUE(library.flashes.empty());
        // The progress text must not appear either, since a user would take it as a sign that
        // programming had begun.
        EXPECT_EQ(out.printed.find("Downloading image"), std::string::npos);
        // Nothing but the controller information went to the library.
        for (const fakehba::Call& call : fakehba::calls())
            EXPECT_TRUE(call.param.cmdType == QJ_CTRL_CMD_TYPE &&
                        call.param.cmd == QJ_GET_CTRL_INFO)
                << int(call.param.cmdType) << "/" << int(call.param.cmd);
    }
}

}  // namespace
