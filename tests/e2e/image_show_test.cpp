// "show file=" against a fresh simulated host: every kind of image the test
// image builders make (controller images, the energy-pack image, the MPI
// firmware images, signed component images and complete flash images) as
// golden files in text and with J, and the damaged and unreadable files
// refused with their texts and a failed exit.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/support/FwImageBuilder.h"
#include "tests/support/MpiImageBuilder.h"

namespace {

using nlohmann::json;

// Checks what the show command prints and returns for firmware image files. Each case builds its
// bytes in memory, showFile places them in a run of their own and returns the result, and statusOf
// takes the one result block out of the JSON. The tables hold functions that build bytes, so an
// image is made only when its test reaches it. Accepted kinds are held to golden files, while
// refusals are held to an exact description and exit code 255. No run needs anything an earlier
// run left behind.
constexpr U32 kWord = 0x6B3E9D12;  // a controller family's check word

// The same name serves as the key of the file and as the file= argument, so the command looks for
// what was placed. With bytes null no file is placed and the command still names it.
e2e::RunResult showFile(const std::vector<U8>* bytes, bool asJson,
                        const std::string& name = "image.rom") {
    e2e::RunOptions options;
    options.env["TOVRANE_SIM_DIR"] = e2e::makeTempDir();
    if (bytes)
        options.files[name] = fwimage::asText(*bytes);
    std::vector<std::string> args = {"show", "file=" + name};
    if (asJson)
        args.push_back("J");
    return e2e::run(args, options);
}

// ADD_FAILURE marks the test as failed but does not stop it, so a caller goes on with an empty
// object that holds none of the keys.
json statusOf(const e2e::RunResult& r) {
    json doc;
    EXPECT_ONE_JSON(r, doc);
    // The contains test comes first because it is also false for a document that is no object,
    // such as one still null after a failed parse. Only then is the size asked for.
    if (!doc.contains("Controllers") || doc["Controllers"].size() != 1) {
        ADD_FAILURE() << "not one result block:\n" << r.out;
        return json::object();
    }
    return doc["Controllers"][0];
}

// A controller image of every component name the listing knows, the SBR
// component first with its PCI ids.
std::vector<U8> controllerImage() {
    // The length 4 keeps the null byte in the name; built from the literal alone, the string would
    // end after three characters.
    fwimage::Component sbr = fwimage::component(std::string("SBR\0", 4), "SBR-0034");
    // Makes room for the record that putSbrPnpIds fills in below. The refusal case "SBR record
    // outside the file" leaves the size at its default and is refused for that reason.
    sbr.size = 4096;
    std::vector<fwimage::Component> parts = {
        sbr,
        fwimage::app("5.310.00-4200", "52.31.0-5300"),
        fwimage::component("BIOS", "7.31.00.0_4.19.08.00  "),
        fwimage::component("CBB ", "3.12.0"),
        fwimage::component("HIIM", "07.31.03.0"),
        fwimage::component("CTLR", "5.310.00"),
        fwimage::component("PCLI", "02.00.00.00"),
        fwimage::component("NVDT", "5.3100.00-0135"),
        fwimage::component("BTBL", "10.00.01.00"),
        fwimage::component("PBLP", "26"),
        fwimage::component("BCON", "1.2"),
        fwimage::component("BOOT", "1.3"),
        fwimage::component("PSIC", "1.4"),
        fwimage::component("BQMI", "6635-03A"),  // not a component the listing shows
    };
    // Order matters here: the listing test expects its rows in the order of parts, and the ids are
    // written into the finished bytes afterwards.
    std::vector<U8> bytes = fwimage::build({kWord, parts, 0x10000});
    // The 0 fits the SBR component only while it stands first in parts. The four ids come out in
    // this order as the version 1000_10E2_1000_4010.
    mpibuild::putSbrPnpIds(bytes, 0, 0x1000, 0x10E2, 0x1000, 0x4010);
    return bytes;
}

struct GoodImage {
    // Part of the golden paths: energy_pack is compared with imageshow/energy_pack.txt and
    // imageshow/energy_pack_J.txt, so a new name needs renamed files.
    const char* name;
    std::function<std::vector<U8>()> make;
};

// The table is made on the first call and lives until the program ends, so the returned reference
// stays valid.
const std::vector<GoodImage>& goodImages() {
    static const std::vector<GoodImage> images = {
        {"controller", controllerImage},
        {"controller_no_package",
         [] {
             return fwimage::build({kWord,
                                    {fwimage::app("5.310.00-4200", ""),
                                     fwimage::component("BIOS", "7.31.00.0")},
                                    0x10000});
         }},
        {"bios_only",
         [] { return fwimage::build({kWord, {fwimage::component("BIOS", "7.31.00.0 \t ")}, 0}); }},
        {"energy_pack",
         [] { return fwimage::build({kWord, {fwimage::gasGauge("6635-03A", {0x82, 0x10})}, 0}); }},
        {"app_only",
         [] { return fwimage::build({kWord, {fwimage::app("5.310.00-4200", "52.31.0")}, 0}); }},
        {"mpi26_firmware_nvdata",
         [] { return mpibuild::firmwareImage(mpibuild::sampleFirmware(true)); }},
        {"mpi26_firmware",
         [] { return mpibuild::firmwareImage(mpibuild::sampleFirmware(false)); }},
        {"mpi26_bad_checksum",
         [] {
             mpibuild::FirmwareImage image = mpibuild::sampleFirmware(true);
             // Stays with the golden cases, not the refusals: the golden file fixes which status
             // is printed, and the test itself only asks that the exit code agree with it.
             image.badChecksum = true;
             return mpibuild::firmwareImage(image);
         }},
        {"mpi2_firmware",
         [] {
             mpibuild::FirmwareImage image = mpibuild::sampleFirmware(true);
             // Everything else is the same sample as in mpi26_firmware_nvdata, so a difference
             // between the two golden files comes from this switch.
             image.mpi2 = true;
             return mpibuild::firmwareImage(image);
         }},
        {"signed_components", [] { return mpibuild::signedImage(mpibuild::sampleSigned()); }},
        {"signed_app_only",
         [] {
             // Only the first component, an APP one: listed without a package.
             mpibuild::SignedImage image = mpibuild::sampleSigned();
             // Names are four characters wide, so the trailing space belongs to the name and shows
             // up in the listing as well.
             image.firstName = "APP ";
             image.bootVersion = "26.00.03.00";
             std::vector<U8> bytes = mpibuild::signedImage(image);
             // Keeps the first 0x2000 (8192) bytes and drops the components behind them.
             bytes.resize(0x2000);
             return bytes;
         }},
        {"flash_unsigned", [] { return mpibuild::flashImage(mpibuild::sampleFlash(false)); }},
        {"flash_signed", [] { return mpibuild::flashImage(mpibuild::sampleFlash(true)); }},
    };
    return images;
}

TEST(ImageShow, EveryImageKindMatchesItsGoldenFiles) {
    for (const GoodImage& image : goodImages()) {
        // Built once for both runs, so the text and the J golden file describe the same bytes.
        const std::vector<U8> bytes = image.make();
        for (bool asJson : {false, true}) {
            SCOPED_TRACE(std::string(image.name) + (asJson ? " J" : ""));
            const e2e::RunResult r = showFile(&bytes, asJson);
            EXPECT_XML_OK(r);
            const std::string suffix = asJson ? "_J.txt" : ".txt";
            EXPECT_GOLDEN(std::string("imageshow/") + image.name + suffix,
                          e2e::hostIndependentPayload(r.out));
            if (!asJson)
                continue;
            // The exit code agrees with the printed status (a refusal's -1
            // prints, and exits, as 255).
            const json block = statusOf(r);
            const json& status = block["Command Status"];
            // An image that is refused can pass here too, with 255 as exit code and as status
            // code. Whether it should be refused is settled by the golden file compared above.
            EXPECT_EQ(r.exitCode, status["Status"] == "Success" ? 0 : 255) << r.out;
            EXPECT_EQ(status["Status Code"], r.exitCode);
        }
    }
}

TEST(ImageShow, ControllerImageListsEveryKnownComponentInFileOrder) {
    const std::vector<U8> bytes = controllerImage();
    const json block = statusOf(showFile(&bytes, true));
    const json& data = block["Response Data"];
    EXPECT_EQ(data["Firmware Package Version"]["Version"], "52.31.0-5300");
    std::vector<std::string> names;
    for (const json& row : data["Image Overview"])
        names.push_back(row["Component"]);
    // Fourteen components go in and fourteen rows come out: BQMI is left out, and the SBR
    // component adds a second row, PnP ID. The SBR row shows its name without the null byte.
    const std::vector<std::string> expected = {"SBR",  "PnP ID", "APP ", "BIOS", "CBB ",
                                               "HIIM", "CTLR",   "PCLI", "NVDT", "BTBL",
                                               "PBLP", "BCON",   "BOOT", "PSIC"};
    EXPECT_EQ(names, expected);
    EXPECT_EQ(data["Image Overview"][1]["Version"], "1000_10E2_1000_4010");
    // Row 3 is BIOS, whose version was built with two trailing spaces; the listing drops them.
    EXPECT_EQ(data["Image Overview"][3]["Version"], "7.31.00.0_4.19.08.00");
    // Row 11 is BCON. It was built with version 1.2, yet its row must have no Version key at all.
    EXPECT_FALSE(data["Image Overview"][11].contains("Version"));
}

// The components the listing shows for an image, in its order.
std::vector<std::string> listedComponents(const std::vector<U8>& bytes) {
    const e2e::RunResult r = showFile(&bytes, true);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    std::vector<std::string> names;
    // Kept in a named variable because the loop below walks a reference into it; a temporary block
    // would be gone before the first row was read.
    const json block = statusOf(r);
    // A refused image has no response data. The list then stays empty, and the caller's comparison
    // fails as well as the exit code check.
    if (block.contains("Response Data"))
        for (const json& row : block["Response Data"]["Image Overview"])
            names.push_back(row["Component"]);
    return names;
}

TEST(ImageShow, ScanSkipsUnknownNamesOtherFamiliesAndStopsAtSixtyFour) {
    fwimage::Component otherFamily = fwimage::component("BIOS", "7.31");
    // Shares the upper half 0x6B3E with kWord and differs only in the lower 16 bits, so comparing
    // half of the word would wrongly let this component through.
    otherFamily.checkWord = 0x6B3E8A27;
    // CTLR stands behind both skipped components, so its row proves that a skip moves on to the
    // next component and does not end the scan.
    EXPECT_EQ(listedComponents(fwimage::build(
                  {kWord,
                   {fwimage::component("XXXX", "1.0"), fwimage::app("5.310.00-4200", ""),
                    otherFamily, fwimage::component("CTLR", "5.310.00")},
                   0})),
              (std::vector<std::string>{"APP ", "CTLR"}));
    // One more than the limit. Items 0 to 63 are HIIM and item 64 becomes NVDT, so the missing
    // name tells that the last component was cut and not an earlier one.
    std::vector<fwimage::Component> many(65, fwimage::component("HIIM", "07.31.03.0"));
    many.back() = fwimage::component("NVDT", "5.3100.00-0135");
    const std::vector<std::string> names = listedComponents(fwimage::build({kWord, many, 0}));
    EXPECT_EQ(names.size(), 64u);
    EXPECT_EQ(std::count(names.begin(), names.end(), "NVDT"), 0);
}

struct Refusal {
    const char* name;
    std::function<std::vector<U8>()> make;
    // The text run looks for this behind "Description = " and would accept more text after it; the
    // J run compares it whole.
    const char* description;
};

// Takes its own copy, so the caller's bytes stay as they are. The length must be below the current
// size, since resize would otherwise add zero bytes instead of cutting.
std::vector<U8> truncated(std::vector<U8> bytes, size_t length) {
    bytes.resize(length);
    return bytes;
}

TEST(ImageShow, DamagedAndUnusableFilesAreRefusedWithTheirTexts) {
    const std::vector<Refusal> cases = {
        {"empty file", [] { return std::vector<U8>(); }, "Reading File failed"},
        {"no header", [] { return std::vector<U8>(4096, 0x11); }, "Invalid image"},
        {"component larger than the file",
         [] {
             fwimage::Component app = fwimage::app("5.310.00-4200", "52.31.0");
             // Still positive as a signed 32-bit number, so only a comparison with the file's size
             // can catch it, not a test for a negative size.
             app.flashSize = 0x7FFFFF00;
             return fwimage::build({kWord, {app, fwimage::component("BIOS", "7.31")}, 0});
         },
         "Invalid image: the component at offset 0x0 claims 0x7FFFFF00 bytes, which do not fit in "
         "the file"},
        {"component of size 0",
         [] {
             fwimage::Component bios = fwimage::component("BIOS", "7.31");
             // A scan that steps forward by this size would stay on the same component for ever,
             // so 0 has to be refused like a size that is too large.
             bios.flashSize = 0;
             return fwimage::build({kWord, {bios}, 0});
         },
         "Invalid image: the component at offset 0x0 claims 0x0 bytes, which do not fit in the "
         "file"},
        {"second header cut short",
         [] {
             const std::vector<U8> whole = fwimage::build(
                 {kWord, {fwimage::app("5.310.00-4200", ""), fwimage::component("BIOS", "7.31")},
                  0});
             // The size of an image with the APP component alone gives the place where the second
             // one starts, 0x484 in the expected text. The cut leaves 600 bytes of that second
             // component, less than its header takes.
             const size_t app = fwimage::build({kWord, {fwimage::app("5.310.00-4200", "")}, 0}).size();
             return truncated(whole, app + 600);
         },
         "Invalid image: the component header at offset 0x484 runs past the end of the file"},
        {"version text outside the file",
         [] {
             fwimage::Component bios = fwimage::component("BIOS", "7.31");
             // Added to the component's offset 0x484 in 32 bits, this would wrap round to 0x384,
             // which lies inside the file. The case therefore also catches a range check whose sum
             // overflows.
             bios.versionOffset = 0xFFFFFF00;
             return fwimage::build({kWord, {fwimage::app("5.310.00-4200", ""), bios}, 0});
         },
         "Invalid image: the version text of the component at offset 0x484 lies outside the file"},
        {"SBR record outside the file",
         [] {
             return fwimage::build(
                 {kWord,
                  {fwimage::app("5.310.00-4200", ""),
                   fwimage::component(std::string("SBR\0", 4), "SBR-0034")},
                  0});
         },
         "Invalid image: the SBR hardware record of the component at offset 0x484 lies outside "
         "the file"},
        {"MPI boot block pointing past the file",
         [] {
             mpibuild::FirmwareImage image = mpibuild::sampleFirmware(true);
             // The firmware header is looked for right behind the boot image, so this size comes
             // back as the offset 0x100000 in the refusal.
             image.bootImageSize = 0x00100000;
             return mpibuild::firmwareImage(image);
         },
         "Invalid image: the firmware header at offset 0x100000 lies outside the file"},
        {"MPI extended image past the file",
         [] {
             mpibuild::FirmwareImage image = mpibuild::sampleFirmware(true);
             // Counted from the firmware header at 0x1000, which is why the refusal names
             // 0x7FFF1000.
             image.firstExtOffset = 0x7FFF0000;
             return mpibuild::firmwareImage(image);
         },
         "Invalid image: the extended image header at offset 0x7FFF1000 lies outside the file"},
        {"MPI extended image chain that never ends",
         [] {
             mpibuild::FirmwareImage image = mpibuild::sampleFirmware(true);
             // Each header in a loop lies inside the file, so range checks alone would not end the
             // walk; the headers already passed have to be remembered or bounded.
             image.loopingChain = true;
             return mpibuild::firmwareImage(image);
         },
         "Invalid image: the extended image chain at offset 0x1000 comes back to a header it has "
         "passed"},
        {"flash region past the file",
         [] {
             mpibuild::FlashImage image = mpibuild::sampleFlash(false);
             // The second region claims 0x100000 bytes. From 0xC0000 it would run to 0x1C0000,
             // past the end of the file.
             image.layouts = {{0,
                               {{1, mpibuild::kUnsignedFirmwareRegion, 0x40000},
                                {2, mpibuild::kUnsignedBiosRegion, 0x100000}}}};
             return mpibuild::flashImage(image);
         },
         "Invalid image: the flash region at offset 0xC0000 lies outside the file"},
        {"MPI image cut inside its firmware header",
         [] {
             // The header starts at 0x1000, so the cut at 0x1080 leaves only its first 128 bytes.
             return truncated(mpibuild::firmwareImage(mpibuild::sampleFirmware(false)), 0x1080);
         },
         "Invalid image: the firmware header at offset 0x1000 lies outside the file"},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<U8> bytes = c.make();
        const e2e::RunResult text = showFile(&bytes, false);
        EXPECT_XML_OK(text);
        EXPECT_EQ(text.exitCode, 255);
        EXPECT_NE(e2e::payload(text.out).find(std::string("Description = ") + c.description),
                  std::string::npos)
            << text.out;
        const e2e::RunResult r = showFile(&bytes, true);
        EXPECT_EQ(r.exitCode, 255);
        const json block = statusOf(r);
        EXPECT_EQ(block["Command Status"]["Status"], "Failure");
        EXPECT_EQ(block["Command Status"]["Status Code"], 255);
        EXPECT_EQ(block["Command Status"]["Description"], c.description);
        // Several cases are damaged only in the second component, at 0x484. The rows already read
        // from the sound first one must not be printed as a partial listing.
        EXPECT_FALSE(block.contains("Response Data")) << r.out;
    }
}

TEST(ImageShow, FileThatCannotBeReadIsRefused) {
    // The first path does not exist; the second exists but is a directory, so a check for
    // existence alone would let it pass. Both must give the same text as the empty file.
    for (const char* path : {"missing.rom", "."}) {
        SCOPED_TRACE(path);
        e2e::RunOptions options;
        options.env["TOVRANE_SIM_DIR"] = e2e::makeTempDir();
        const e2e::RunResult r = e2e::run({"show", std::string("file=") + path, "J"}, options);
        EXPECT_EQ(r.exitCode, 255);
        const json block = statusOf(r);
        EXPECT_EQ(block["Command Status"]["Description"], "Reading File failed");
    }
}

}  // namespace
