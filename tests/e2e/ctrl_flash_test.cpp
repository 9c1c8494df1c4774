// Controller and energy-pack firmware flash and the connector mode, run
// against fresh simulated hosts: a good image becomes the pending image and
// the active one after a restart; refused images leave the old firmware and
// end with their text and a non-zero exit; a flash held by another session
// is busy until forceclose frees it; the energy pack's image is checked by
// its CRC and versions, and its VPD written; connector modes are shown and
// set.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/e2e/harness.h"
#include "tests/e2e/sim_host.h"
#include "tests/e2e/sim_runs.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxFlashImage.h"
#include "tests/support/FwImageBuilder.h"

namespace {

using nlohmann::json;

// The check words of the built-in host's two controller families.
constexpr U32 kFirstFamily = 0x6B3E9D12;
constexpr U32 kSecondFamily = 0x6B3E8A27;
// Opcodes are kept as text because the transcript lookups and the fault lists take them in this
// form.
constexpr const char* kOpen = "0x010F0100";
constexpr const char* kDownload = "0x010F0200";
constexpr const char* kFlash = "0x010F0300";
constexpr const char* kClose = "0x010F0400";

// The check word decides which controller family accepts the image, and the two versions decide
// whether it counts as newer. The BIOS part is the same in all these images.
std::vector<U8> appImage(U32 word, const std::string& version, const std::string& package) {
    return fwimage::build(
        {word, {fwimage::app(version, package), fwimage::component("BIOS", "7.31.00.0_0x071F0000")}});
}

// Newer than the active package 52.29.0-5124 of controller 0, so it passes the version check
// there. Controller 1 belongs to the other family and refuses it.
std::vector<U8> goodImage() {
    return appImage(kFirstFamily, "5.310.00-4200", "52.31.0-5300");
}

// One simulated host with its own state. Tests that compare text and JSON output use two objects,
// because a first flash would change what the second one finds.
class Host : public e2e::SimHost {
  public:
    // A run with the image as fw.rom in its working directory; sleeps pass a
    // hundred times faster when asked.
    e2e::RunResult flash(std::vector<std::string> args, const std::vector<U8>& image,
                         bool fastSleeps = false) const {
        e2e::RunOptions options;
        options.files["fw.rom"] = fwimage::asText(image);
        if (fastSleeps) {
            // faketime works by preloading a library, and AddressSanitizer stops a program when
            // another library is loaded before its own runtime. This option turns that check off.
            std::string asan = "verify_asan_link_order=0";
            // Options already set by the caller are kept. Ours goes last because a later value
            // overrides an earlier one for the same option.
            if (const char* old = std::getenv("ASAN_OPTIONS"))
                asan = std::string(old) + ":" + asan;
            options.env["ASAN_OPTIONS"] = asan;
            // No offset but a clock running a hundred times faster, so a sleep of 5 seconds takes
            // about 0.05.
            options.wrapper = {"faketime", "-f", "+0 x100"};
        }
        e2e::RunResult r = runWith(args, options);
        // Checked here so that every flash run, refused ones and J runs included, must give
        // well-formed output.
        EXPECT_XML_OK(r);
        return r;
    }
    // Returns a copy, so a snapshot taken before a command keeps the old values for comparison
    // afterwards.
    json controller(size_t i = 0) const { return state()["controllers"][i]; }
    // What the controller's flash holds: the firmware, its lists and the
    // energy pack, as the simulator keeps them.
    json firmware(size_t i = 0) const {
        // Fields that are absent are filled with null. Two snapshots then compare equal when a
        // field is missing in both, and differ when a command has added it.
        const json c = controller(i);
        return json{{"firmware", c.value("firmware", json())},
                    {"flashLists", c.value("flashLists", json())},
                    {"pendingPackage", c.value("pendingPackage", json())},
                    {"packs", c.value("energyPacks", json())},
                    {"vpd", c.value("gasGaugeVpd", json())}};
    }
    int requests(const std::string& opcode) const {
        // Cast to int so that counts can be compared with plain literals without mixing signed and
        // unsigned.
        return static_cast<int>(mailboxes(opcode).size());
    }
};

// Takes the version section from a "show all" run with J; plain text output has no such block to
// read.
json versionSection(const e2e::RunResult& r) {
    const json block = e2e::controllerBlock(r);
    return block["Response Data"]["Version"];
}

// Joins the text and the JSON output, so one golden file holds both and a change in either shows
// up.
std::string golden(const e2e::RunResult& text, const e2e::RunResult& js) {
    return e2e::hostIndependentPayload(text.out) + "\n==== J ====\n" +
           e2e::hostIndependentPayload(js.out);
}

TEST(CtrlFlash, GoodImageWaitsAsPendingAndIsActiveAfterRestart) {
    Host host;
    const e2e::RunResult text = host.flash({"/c0", "download", "file=fw.rom"}, goodImage());
    EXPECT_EQ(text.exitCode, 0) << text.out;
    // The first host already holds the new image as pending, so the JSON run needs an untouched
    // one to give comparable output.
    Host other;
    const e2e::RunResult js = other.flash({"/c0", "download", "file=fw.rom", "J"}, goodImage());
    EXPECT_EQ(js.exitCode, 0);
    EXPECT_GOLDEN("flash/good_image.txt", golden(text, js));
    EXPECT_EQ(host.requests(kOpen), 1);
    // The first four bytes are the size, low byte first: 00 00 01 00 reads as 0x00010000, which is
    // 65536.
    EXPECT_EQ(host.mailboxes(kOpen)[0], "000001000000000000000000");  // 0x10000 bytes
    // The 65536 bytes do not go in one request but in two, which the interrupted download test
    // relies on.
    EXPECT_EQ(host.requests(kDownload), 2);
    // A completed flash ends without a close; that request is for flashes given up after the open.
    EXPECT_EQ(host.requests(kClose), 0);

    json version = versionSection(host.run({"/c0", "show", "all", "J"}));
    // The download alone must leave the running firmware as it was; the new package shows up as
    // pending.
    EXPECT_EQ(version["Active Firmware"]["FW Package Build"], "52.29.0-5124");
    EXPECT_EQ(version["Pending Firmware"]["FW Package Build"], "52.31.0-5300");
    EXPECT_EQ(version["Pending Firmware"]["FW Version"], "5.310.00-4200");

    const e2e::RunResult restart = host.run({"/c0", "restart"});
    EXPECT_EQ(restart.exitCode, 0) << restart.out;
    version = versionSection(host.run({"/c0", "show", "all", "J"}));
    EXPECT_EQ(version["Active Firmware"]["FW Package Build"], "52.31.0-5300");
    EXPECT_EQ(version["Active Firmware"]["FW Version"], "5.310.00-4200");
    // The restart moves the images along: pending becomes active, and the previously active one
    // becomes the backup.
    EXPECT_EQ(version["Backup Firmware"]["FW Package Build"], "52.29.0-5124");
    EXPECT_FALSE(version.contains("Pending Firmware")) << version.dump(2);
    // Looks at the simulator's own state as well, so the result does not rest on the tool's report
    // alone.
    EXPECT_EQ(host.controller()["firmware"]["package"], "52.31.0-5300");
}

TEST(CtrlFlash, ResetNowMakesTheImageActiveAtOnce) {
    Host host;
    const e2e::RunResult r =
        host.flash({"/c1", "download", "file=fw.rom", "resetnow"},
                   appImage(kSecondFamily, "5.270.00-3900", "52.27.0-5000"));
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find("F/W Flash Completed."), std::string::npos);
    // The first mailbox byte is 01 here, when the command was given resetnow.
    EXPECT_EQ(host.mailboxes(kFlash)[0], "010000000000000000000000");
    const json fw = host.controller(1)["firmware"];
    EXPECT_EQ(fw["package"], "52.27.0-5000");
    EXPECT_EQ(fw["components"][0]["version"], "5.270.00-3900");
    // Nothing may stay pending, since the image became active within the command, with no separate
    // restart.
    EXPECT_TRUE(fw["pendingComponents"].empty());
}

TEST(CtrlFlash, RefusedImagesKeepTheOldFirmware) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::vector<U8> image;
        int exitCode;
        bool reachesFlash;  // the firmware itself refuses the image
    };
    // The full image is opened with 65536 bytes, so a file of 40000 ends before its component
    // does.
    std::vector<U8> truncated = goodImage();
    truncated.resize(40000);
    fwimage::Image cut{kFirstFamily, {fwimage::app("5.310.00-4200", "52.31.0-5300")}};
    // The component claims 0x18000 bytes, which is 98304, while the file is cut at 65536. At least
    // 32768 bytes are missing, and the cut falls exactly on a multiple of 0x8000, not in the
    // middle of a block.
    cut.components[0].size = 0x18000;
    std::vector<U8> cutAtWindow = fwimage::build(cut);
    cutAtWindow.resize(0x10000);
    fwimage::Image zero{kFirstFamily, {fwimage::app("5.310.00-4200", "52.31.0-5300")}};
    // A component that claims to take no room in flash has to be refused before anything is
    // opened.
    zero.components[0].flashSize = 0;
    // The package lookup takes the block at its offset: here two bytes
    // before the end of the file.
    fwimage::Image env{kFirstFamily, {fwimage::app("5.310.00-4200", "52.31.0-5300")}};
    env.components[0].size = 0x10000;
    env.components[0].environmentOffset = 0xFFFE;
    const std::vector<std::string> plain = {"/c0", "download", "file=fw.rom"};
    // With noverchk the tool leaves out its version check, so the image travels and the firmware
    // has to judge it.
    const std::vector<std::string> unchecked = {"/c0", "download", "file=fw.rom", "noverchk"};
    // Where the tool's check is switched off, the firmware's refusal decides the exit code: 179
    // for a version below its minimum and 17 for a wrong check word. The tool's own refusals end
    // with 255, except the truncated file, which gives 17 without a flash request.
    const Case cases[] = {
        {"wrong_check_word", plain, appImage(kSecondFamily, "5.310.00-4200", "52.31.0-5300"), 255,
         false},
        {"other_family", {"/c1", "download", "file=fw.rom"}, goodImage(), 255, false},
        {"older_version", plain, appImage(kFirstFamily, "5.280.00-3900", "52.28.0-5000"), 255,
         false},
        {"same_version", plain, appImage(kFirstFamily, "5.290.02-3997", "52.29.0-5124"), 255,
         false},
        {"below_min_download", unchecked, appImage(kFirstFamily, "5.250.00-3700", "52.25.0-4800"),
         179, true},
        {"check_word_at_firmware",
         {"/c0", "download", "file=fw.rom", "nosigchk", "noverchk"},
         appImage(kSecondFamily, "5.310.00-4200", "52.31.0-5300"), 17, true},
        {"truncated", plain, truncated, 17, false},
        {"truncated_at_window", plain, cutAtWindow, 255, false},
        {"zero_flash_size", plain, fwimage::build(zero), 255, false},
        {"environment_past_end", plain, fwimage::build(env), 255, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Host host;
        // A first command sets up the simulator's state, which the snapshots below read.
        host.run({"/c0", "show"});
        const json before0 = host.firmware(0);
        const json before1 = host.firmware(1);
        const e2e::RunResult text = host.flash(c.args, c.image);
        EXPECT_EQ(text.exitCode, c.exitCode) << text.out;
        EXPECT_EQ(host.firmware(0), before0);
        // The other controller is compared too, because a refusal on one must not touch the other.
        EXPECT_EQ(host.firmware(1), before1);
        // A session left open would make the next download find the flash busy.
        EXPECT_FALSE(host.controller(0).contains("flashSession"));
        // The flash request goes out once when the firmware is the one to refuse, and not at all
        // when the tool refuses first.
        EXPECT_EQ(host.requests(kFlash), c.reachesFlash ? 1 : 0);
        // A flash the firmware refused is closed again.
        EXPECT_EQ(host.requests(kClose), c.reachesFlash ? 1 : 0);
        std::vector<std::string> args = c.args;
        args.push_back("J");
        Host other;
        const e2e::RunResult js = other.flash(args, c.image);
        EXPECT_EQ(js.exitCode, c.exitCode);
        json doc;
        EXPECT_ONE_JSON(js, doc);
        // The case name is part of the file name, for example flash/refused_truncated.txt, so
        // renaming a case means renaming its golden file.
        EXPECT_GOLDEN(std::string("flash/refused_") + c.name + ".txt", golden(text, js));
    }
}

TEST(CtrlFlash, InterruptedDownloadClosesTheFlash) {
    Host host;
    // The image takes two download requests and the second one fails, so the flash is open and
    // partly filled when the error arrives.
    host.faults(json::array({{{"opcode", kDownload}, {"call", 2}, {"status", 16}}}));
    const e2e::RunResult r = host.flash({"/c0", "download", "file=fw.rom"}, goodImage());
    EXPECT_EQ(r.exitCode, 255) << r.out;
    EXPECT_NE(r.out.find("Description = flash error"), std::string::npos) << r.out;
    EXPECT_EQ(host.requests(kClose), 1);
    EXPECT_EQ(host.requests(kFlash), 0);
    const json version = versionSection(host.run({"/c0", "show", "all", "J"}));
    // This host starts with an older image already pending, and the broken download must leave
    // that one in place.
    EXPECT_EQ(version["Pending Firmware"]["FW Package Build"], "52.30.0-5201");
}

TEST(CtrlFlash, FlashHeldByAnotherSessionIsBusyUntilForceclose) {
    Host host;
    host.run({"/c0", "show"});
    json state = host.state();
    // Plants a session as if another program had opened the flash: the owner is not the tool's
    // own.
    state["controllers"][0]["flashSession"] = {{"size", 65536}, {"owner", "0011223344556677"}};
    // The temporary stream is closed at the end of the statement, so the next command reads the
    // complete file.
    std::ofstream(host.dir() + "/state.json") << state.dump(2);

    // Sleeps are sped up because the tool waits between its attempts to open the flash.
    const e2e::RunResult busy = host.flash({"/c0", "download", "file=fw.rom"}, goodImage(), true);
    EXPECT_EQ(busy.exitCode, 15) << busy.out;
    EXPECT_NE(busy.out.find("Description = Flash download is already in progress. Stop!!!"),
              std::string::npos);
    const std::string retry = "Controller FLASH Open Failed. Retrying...";
    size_t retries = 0;
    // Moves on by the length of the message after each hit, so each occurrence is counted once.
    for (size_t at = busy.out.find(retry); at != std::string::npos;
         at = busy.out.find(retry, at + retry.size()))
        ++retries;
    // Three messages for three open requests: the last failed attempt prints the retry line too,
    // before the command gives up.
    EXPECT_EQ(retries, 3u);
    EXPECT_EQ(host.requests(kOpen), 3);
    // Without forceclose the session of the other program must survive the refused command.
    EXPECT_TRUE(host.controller().contains("flashSession"));

    const e2e::RunResult freed =
        host.flash({"/c0", "download", "file=fw.rom", "forceclose"}, goodImage());
    EXPECT_EQ(freed.exitCode, 0) << freed.out;
    // The planted session is gone, and the new flash has not left one of its own either.
    EXPECT_FALSE(host.controller().contains("flashSession"));
    EXPECT_EQ(host.controller()["pendingPackage"], "52.31.0-5300");
}

TEST(CtrlFlash, OptionsRefusedBeforeAnyFlashCommand) {
    struct Case {
        std::vector<std::string> args;
        std::string description;
        int exitCode;
    } cases[] = {
        {{"/c0", "download", "file=fw.rom", "fwtype=7"}, "Invalid FW Type", 255},
        {{"/c0", "download", "file=fw.rom", "fwtype=3"}, "Unsupported Command.", 255},
        {{"/c0", "download", "file=fw.rom", "locale=dual"}, "Unsupported Command.", 255},
        {{"/c1", "download", "file=fw.rom", "locale=dual"}, "Dual FW update not supported", 255},
        {{"/c0", "download", "file=missing.rom"}, "Failed to validate Image file missing.rom", 17},
        {{"/c0", "download", "bios", "file=fw.rom"}, "Un-supported command", 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        Host host;
        const e2e::RunResult r = host.flash(c.args, goodImage());
        EXPECT_EQ(r.exitCode, c.exitCode) << r.out;
        EXPECT_NE(r.out.find("Description = " + c.description), std::string::npos) << r.out;
        // Refusal has to come before the open, so these commands leave no session that would need
        // closing.
        EXPECT_EQ(host.requests(kOpen), 0);
    }
}

TEST(CtrlFlash, ForceNeedsTheControllersSupport) {
    Host host;
    const e2e::RunResult r =
        host.flash({"/c1", "download", "file=fw.rom", "force"},
                   appImage(kSecondFamily, "5.270.00-3900", "52.27.0-5000"));
    EXPECT_EQ(r.exitCode, 255) << r.out;
    EXPECT_NE(r.out.find("Description = FW force flash is not supported"), std::string::npos);
    // The refusal comes after the flash was opened: no flash request is sent, but the session has
    // to be closed again.
    EXPECT_EQ(host.requests(kFlash), 0);
    EXPECT_EQ(host.requests(kClose), 1);
    // The list may be absent, which reads as null, or present and empty. Both mean that nothing is
    // pending.
    EXPECT_TRUE(host.controller(1)["firmware"]["pendingComponents"].is_null() ||
                host.controller(1)["firmware"]["pendingComponents"].empty());
}

// --- The energy pack ---------------------------------------------------------

std::vector<U8> packImage(const std::string& module, const std::vector<U8>& vpd,
                          bool badCrc = false) {
    // The image holds a single component under the first family's word, so it suits controller 0,
    // the target of the energy pack tests.
    fwimage::Component c = fwimage::gasGauge(module, vpd);
    c.badCrc = badCrc;
    return fwimage::build({kFirstFamily, {c}, 0});
}

TEST(EnergyPackFlash, GoodImageFlashesTheFirmwarePartAndWritesTheVpd) {
    const std::vector<U8> vpd = {0x82, 0x10, 0x00, 'K', 'X', ' ', 'C', 'P', 'M', 0x78};
    const std::vector<U8> image = packImage("6635-03A", vpd);
    Host host;
    const e2e::RunResult text = host.flash({"/c0", "download", "file=fw.rom", "fwtype=2"}, image);
    EXPECT_EQ(text.exitCode, 0) << text.out;
    Host other;
    const e2e::RunResult js =
        other.flash({"/c0", "download", "file=fw.rom", "fwtype=2", "J"}, image);
    EXPECT_GOLDEN("flash/energy_pack_good.txt", golden(text, js));
    const json c = host.controller();
    EXPECT_EQ(c["energyPacks"][0]["moduleVersion"], "6635-03A");
    // The ten VPD bytes as hex in their original order, 'K' being 4b, 'X' 58 and the space 20.
    EXPECT_EQ(c["gasGaugeVpd"], "8210004b582043504d78");
    // Only the firmware part travels, with the VPD's offset as its length.
    const std::string open = host.mailboxes(kOpen)[0];
    FLASH_HDR hdr;
    std::memcpy(&hdr, image.data(), sizeof(hdr));
    BQMI_DATA bqmi;
    // Copied out instead of read through a cast pointer, because the position in the byte vector
    // need not be aligned for the structure.
    std::memcpy(&bqmi, image.data() + BQMI_DATA_OFFSET, sizeof(bqmi));
    // Eight hex digits and the terminating zero.
    char expected[9];
    // Builds the offset low byte first, as the mailbox shows it: 0x1234 would become "34120000".
    std::snprintf(expected, sizeof(expected), "%02x%02x%02x%02x", bqmi.vpd_offset & 0xFF,
                  (bqmi.vpd_offset >> 8) & 0xFF, (bqmi.vpd_offset >> 16) & 0xFF,
                  bqmi.vpd_offset >> 24);
    // The first eight digits are the length given at the open. It equals the VPD's offset, so the
    // VPD itself is not part of the flashed data.
    EXPECT_EQ(open.substr(0, 8), expected);
}

// The VPD goes after the firmware part was flashed: a refused VPD write
// leaves the pack's new module, and the rows say so, each step with its own
// status.
TEST(EnergyPackFlash, ARefusedVpdWriteNamesTheFlashedModule) {
    const std::vector<U8> vpd = {0x82, 0x10, 0x00, 'K', 'X', ' ', 'C', 'P', 'M', 0x78};
    Host host;
    // Fails the first VPD write with 0x8017; the firmware part uses other opcodes and goes
    // through.
    host.faults(json::array({{{"opcode", "0x010EE101"}, {"call", 1}, {"status", 0x8017}}}));
    const e2e::RunResult r =
        host.flash({"/c0", "download", "file=fw.rom", "fwtype=2", "J"}, packImage("6635-03A", vpd));
    EXPECT_NE(r.exitCode, 0) << r.out;
    const json block = e2e::controllerBlock(r);
    EXPECT_EQ(block["Command Status"].value("Status", ""), "Failure") << r.out;
    const json rows = block["Response Data"]["Flash Details"];
    ASSERT_EQ(rows.size(), 2u) << r.out;
    EXPECT_EQ(rows[0].value("Status", ""), "Firmware updated, reboot required");
    EXPECT_EQ(rows[0].value("ImageVersion", ""), "6635-03A");
    // The fallback is -1 because 0 is the expected value, so a missing field fails. The second row
    // does it the other way round, with 0 as the fallback for 0x8017.
    EXPECT_EQ(rows[0].value("ErrCd", -1), 0);
    EXPECT_EQ(rows[1].value("Status", ""), "VPD update failed");
    EXPECT_EQ(rows[1].value("ErrCd", 0), 0x8017);
    EXPECT_EQ(host.controller()["energyPacks"][0]["moduleVersion"], "6635-03A");
    // Covers both a missing field and a null one: the refused write must not have stored any VPD.
    EXPECT_TRUE(host.controller().value("gasGaugeVpd", json()).is_null());
}

TEST(EnergyPackFlash, RefusedImagesSendNothing) {
    struct Case {
        const char* name;
        std::vector<U8> image;
        std::vector<std::string> extra;
        std::string row;
    };
    fwimage::Image two{kFirstFamily,
                       {fwimage::gasGauge("6635-03A", {}), fwimage::gasGauge("6635-04A", {})}, 0};
    fwimage::Component wrongVpd = fwimage::gasGauge("6635-03A", {1, 2, 3});
    // The component holds three bytes of VPD but claims 0x100000, or 1048576, so the range runs
    // past the end of the file.
    wrongVpd.vpdSize = 0x100000;
    fwimage::Component otherWord = fwimage::gasGauge("6635-03A", {});
    // The image keeps the first family's word and only the component's differs, so a check of the
    // image header alone would not catch it.
    otherWord.checkWord = kSecondFamily;
    // The pack starts with module 6635-02A. The image 6635-02B differs in the last letter alone
    // and counts as no update, while 6640-03A is a different module altogether.
    const Case cases[] = {
        {"wrong_crc", packImage("6635-03A", {1, 2}, true), {}, "Invalid Image CRC"},
        {"two_components", fwimage::build(two), {}, "Invalid Image"},
        {"vpd_past_end", fwimage::build({kFirstFamily, {wrongVpd}, 0}), {},
         "Invalid VPD offset or size"},
        {"check_word", fwimage::build({kFirstFamily, {otherWord}, 0}), {}, "Invalid Check Word"},
        {"same_revision", packImage("6635-02B", {}), {}, "Doesn't need update"},
        {"other_module", packImage("6640-03A", {}), {}, "Module version doesn't match"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Host host;
        std::vector<std::string> args = {"/c0", "download", "file=fw.rom", "fwtype=2", "J"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const e2e::RunResult r = host.flash(args, c.image);
        EXPECT_EQ(r.exitCode, 255) << r.out;
        const json block = e2e::controllerBlock(r);
        EXPECT_EQ(block["Command Status"]["Status"], "Failure");
        const json rows = block["Response Data"]["Flash Details"];
        // Stops here if the count is wrong, because the next lines read the first row.
        ASSERT_EQ(rows.size(), 1u) << r.out;
        EXPECT_EQ(rows[0]["Status"], c.row);
        EXPECT_EQ(rows[0]["ErrCd"], 255);  // -1 as the detailed rows show it
        EXPECT_EQ(host.requests(kOpen), 0);
        // The refused image must leave the starting module in place.
        EXPECT_EQ(host.controller()["energyPacks"][0]["moduleVersion"], "6635-02A");
    }
}

TEST(EnergyPackFlash, NoverchkFlashesAnOlderModuleAndWithoutVpdWritesNone) {
    Host host;
    const e2e::RunResult r = host.flash(
        {"/c0", "download", "file=fw.rom", "fwtype=2", "noverchk"}, packImage("6635-01A", {}));
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(host.controller()["energyPacks"][0]["moduleVersion"], "6635-01A");
    // An empty VPD must send no write at all, which is different from writing zero bytes.
    EXPECT_EQ(host.requests("0x010EE101"), 0);
    EXPECT_FALSE(host.controller().contains("gasGaugeVpd"));
}

// --- Connector mode --------------------------------------------------------------

TEST(ConnectorMode, ShowAllAndOne) {
    e2e::expectGoldenRuns("flash/mux_show_all", {"/c0/mall", "show"}, e2e::FreshHost{}, 0);
    Host host;
    const json block = e2e::controllerBlock(host.run({"/c0/m0", "show", "J"}));
    EXPECT_EQ(block["Response Data"]["Connector Mode Info"][0]["Value"], "Auto");
    // The trailing space is part of the output and has to match.
    EXPECT_EQ(block["Response Data"]["Connector Mode Info"][0]["Status"], "Success ");
    // a list shows each connector it names, in the order typed
    const json listed = e2e::controllerBlock(host.run({"/c0/m1,0", "show", "J"}));
    const json rows = listed["Response Data"]["Connector Mode Info"];
    ASSERT_EQ(rows.size(), 2u) << listed.dump();
    EXPECT_EQ(rows[0]["Modecount_No"], 1);
    EXPECT_EQ(rows[0]["Value"], "Internal");
    EXPECT_EQ(rows[1]["Modecount_No"], 0);
    EXPECT_EQ(rows[1]["Value"], "Auto");
}

TEST(ConnectorMode, SetIsKeptAndShown) {
    Host host;
    const e2e::RunResult set = host.run({"/c0/m1", "set", "mode=auto"});
    EXPECT_EQ(set.exitCode, 0) << set.out;
    // Connector 0 is already on auto and connector 1 on internal, so setting the second one leaves
    // both on auto.
    EXPECT_EQ(host.controller()["muxes"], json::array({"auto", "auto"}));
    const json block = e2e::controllerBlock(host.run({"/c0/mall", "show", "J"}));
    // Showing all connectors lists them under "Mux Info", whereas a named connector appears under
    // "Connector Mode Info".
    EXPECT_EQ(block["Response Data"]["Mux Info"][1]["Value"], "Auto");
}

// A list or range of connectors sets every one named, or none of them. The
// first board starts with its two muxes on other modes than auto.
TEST(ConnectorMode, ListSetsEveryConnectorOrNone) {
    struct Case {
        const char* path;
        int exitCode;
        const char* text;
        int ctrl;
        json muxes;
        // How many set requests reach the controller. A list of two connectors still sends one, so
        // they change together.
        size_t writes;
    };
    const Case cases[] = {
        {"/c0/m0,1", 0, "MUX Mode Set Successfully.", 0, json::array({"auto", "auto"}), 1},
        {"/c0/m1,0", 0, "MUX Mode Set Successfully.", 0, json::array({"auto", "auto"}), 1},
        {"/c0/m0-1", 0, "MUX Mode Set Successfully.", 0, json::array({"auto", "auto"}), 1},
        {"/c0/m1", 0, "MUX Mode Set Successfully.", 0, json::array({"internal", "auto"}), 1},
        // the second connector has no multiplexer on this controller
        {"/c1/m0,1", 255, "Set Connector Mode Failed.", 1, json::array({"internal"}), 0},
        // a number out of range is refused before anything is set
        {"/c0/m0,2", 255, "Invalid  Connector Mode Number.", 0,
         json::array({"internal", "external"}), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Host host;
        // Run first so that there is a state file to edit.
        ASSERT_EQ(host.run({"/c0/mall", "show"}).exitCode, 0);
        json state = host.state();
        // Neither mux starts on auto, so each one that was set can be told from one that was not:
        // after "/c0/m1" the first is still internal. Controller 1 keeps its built-in single mux.
        state["controllers"][0]["muxes"] = json::array({"internal", "external"});
        std::ofstream(host.dir() + "/state.json") << state.dump();
        const e2e::RunResult r = host.run({c.path, "set", "mode=auto"});
        EXPECT_EQ(r.exitCode, c.exitCode) << r.out;
        EXPECT_NE(r.out.find(c.text), std::string::npos) << r.out;
        EXPECT_EQ(host.controller(c.ctrl)["muxes"], c.muxes);
        // Zero writes for a refused list shows that it was rejected as a whole, and not set in
        // part and then put back.
        EXPECT_EQ(host.mailboxes("0x07020200").size(), c.writes);
    }
}

TEST(ConnectorMode, OneMuxControllerRefusesTheSecond) {
    // Showing all connectors ends with 255 on this controller, because the second connector has no
    // multiplexer.
    e2e::expectGoldenRuns("flash/mux_show_all_one_mux", {"/c1/mall", "show"}, e2e::FreshHost{},
                          255);
    Host host;
    const e2e::RunResult set = host.run({"/c1/mall", "set", "mode=auto"});
    EXPECT_EQ(set.exitCode, 255) << set.out;
    EXPECT_NE(set.out.find("Set Connector Mode Failed"), std::string::npos);
    // The first connector could have been set on its own, but one failing connector holds back the
    // whole command.
    EXPECT_EQ(host.controller(1)["muxes"], json::array({"internal"}));
    EXPECT_TRUE(host.mailboxes("0x07020200").empty());
    // Number 2 is out of range and gets a different message from connector 1, which is a valid
    // number without a multiplexer here.
    const e2e::RunResult invalid = host.run({"/c1/m2", "show"});
    EXPECT_EQ(invalid.exitCode, 255);
    EXPECT_NE(invalid.out.find("Description = Invalid  Connector Mode Number."),
              std::string::npos);
}

}  // namespace
