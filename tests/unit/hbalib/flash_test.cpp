// The flash command over the stand-in: the download loop's chunks and
// statuses, the images the adapter takes or refuses, package order, the
// checks of firmware images (each refusal sends nothing), and the NVDATA
// downgrade with its manufacturing-page backup (a failed store erases
// nothing; a failed download puts the pages back and keeps the file; a
// failed restore keeps the file and fails). Each case runs in a process of
// its own (the library's exit is final).
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hbalib/src/common/source/ItFlash.h"
#include "hbalib/src/common/source/ItImages.h"
#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/DataPro/QjLibStatus.h"
#include "tests/support/MpiImageBuilder.h"
#include "tests/support/RomImageBuilder.h"
#include "tests/unit/hbalib/lifecycle_isolate.h"
#include "tests/unit/hbalib/transport_fixture.h"

using namespace transport_test;
namespace fs = std::filesystem;

namespace {

constexpr U32 kCtrl0 = 0x05000000;

std::vector<U8> ioUnit0(U32 nvdata) {
    std::vector<U8> b(20, 0);
    put<U32>(b, 12, nvdata);
    put<U32>(b, 16, nvdata);
    return b;
}

Json persistent(const std::vector<U8>& nvram, const std::vector<U8>& byDefault) {
    return {{"attribute", "persistent"}, {"current", hex(nvram)}, {"nvram", hex(nvram)}, {"default", hex(byDefault)}};
}

// An adapter running component firmware 24.0.1.0 with NVDATA 10.0, whose
// manufacturing page 3 holds board data unlike its default.
Json flashAdapter() {
    Json a = itAdapter(0);
    a["pages"]["0/0"] = {{"current", hex(ioUnit0(0x0A000200))}};
    a["pages"]["9/3"] = persistent(pageBytes(36, 1), pageBytes(36, 0x90));
    a["images"] = {{"firmware", {{"format", "component"}, {"version", "24.00.01.00"}, {"bytes", 0x20000}}}};
    return a;
}

// A firmware image for that adapter (IOC page 0: 0x1F3C/0x00E6, subsystem
// 0x1F3C/0x4050, revision 0).
mpibuild::ItFirmware goodImage(bool component = true) {
    mpibuild::ItFirmware f;
    f.component = component;
    f.hw.subDevice = 0x4050;
    f.nvdata[0].subDevice = 0x4050;
    return f;
}

void start(const Json& adapter, const Json& faults = Json()) {
    startLibraryHost("flash", host(Json::array({adapter})));
    if (!faults.is_null())
        hvksim::injectFault(faults.dump());
    QJ_CTRL_LIST_T list{};
    ASSERT_EQ(libCmd(QJ_SYSTEM_CMD_TYPE, QJ_INIT_LIB, 0, &list, sizeof list), 0u);
    ASSERT_EQ(list.count, 1u);
}

U32 flash(std::vector<U8> image, U8 type = QJ_FLASH_TYPE_FW, U8 downgrade = 0, U8 noReset = 0, U8 mask = 0) {
    QJ_LIB_CMD_PARAM_T p{};
    p.cmdType = QJ_CTRL_CMD_TYPE;
    p.cmd = QJ_FLASH_CTRL_FIRMWARE;
    p.ctrlId = kCtrl0;
    p.cmdParam_1b[0] = type;
    p.cmdParam_1b[1] = downgrade;
    p.cmdParam_1b[2] = noReset;
    p.cmdParam_1b[4] = mask;
    p.pData = image.data();
    p.dataSize = U32(image.size());
    return ProcessLibCommandIT(&p);
}

size_t mark() { return hvksim::transcript().size(); }
std::vector<Json> downloads(size_t from) { return lines({{"kind", "mpi"}, {"function", "0x09"}}, from); }
std::vector<Json> resets(size_t from) { return lines({{"kind", "invoke"}, {"callback", 22}}, from); }

std::vector<U8> region(U8 type) {
    QJ_LIB_CMD_PARAM_T p{};
    p.cmdType = QJ_CTRL_CMD_TYPE;
    p.cmd = QJ_UPLOAD_CTRL_FLASH_IMAGES;
    p.ctrlId = kCtrl0;
    p.cmdParam_1b[0] = type;
    if (ProcessLibCommandIT(&p) != 0)
        return {};
    std::vector<U8> out(p.dataSize);
    p.pData = out.data();
    return ProcessLibCommandIT(&p) == 0 ? out : std::vector<U8>();
}

// ---- CRC and decimal text ----------------------------------------------------------------------

TEST(FlashCrc, KnownValuesAndSeededSkip) {
    const U8 abc[] = {'a', 'b', 'c'};
    EXPECT_EQ(qjit::genCrc32(abc, 3), 0xCA6598D0u);
    EXPECT_EQ(qjit::genCrc32(abc, 0), 0u);
    // A range skipped by continuing the running value over what follows it.
    const U8 whole[] = {'a', 'b', 'X', 'X', 'c'};
    const U32 ab = qjit::genCrc32(whole, 2);
    const U8 c = 'c';
    EXPECT_EQ(qjit::genCrc32Seed(&c, 1, ab), qjit::genCrc32(abc, 3));
}

TEST(FlashCrc, ComponentCrcOfBuiltImages) {
    std::vector<U8> good = mpibuild::itFirmware(goodImage());
    EXPECT_TRUE(qjit::IsImageCrcGood(good.data(), U32(good.size()), 0));
    mpibuild::ItFirmware damaged = goodImage();
    damaged.crc = 0x12345678;
    std::vector<U8> bad = mpibuild::itFirmware(damaged);
    EXPECT_FALSE(qjit::IsImageCrcGood(bad.data(), U32(bad.size()), 0));
    // FlashSize past the buffer is no good CRC, and reads nothing beyond it.
    EXPECT_FALSE(qjit::IsImageCrcGood(good.data(), 0x1000, 0));
}

TEST(FlashConvertDec, Table) {
    struct Case {
        const char* text;
        bool ok;
        U32 value;
    } cases[] = {
        {"00000003", true, 3},    {"00000036", true, 36},        {"4294967295", true, 0xFFFFFFFFu},
        {"4294967296", false, 0}, {"", false, 0},                {"12x4", false, 0},
        {"0000000A", true, 10},  // hexadecimal digits count as digits, each taken x10
    };
    for (const Case& c : cases) {
        U32 v = 77;
        EXPECT_EQ(qjit::ConvertDec(c.text, &v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}

TEST(FlashDeviceIds, Families) {
    EXPECT_TRUE(qjit::DeviceIdCompare(0x00E6, 0x00E6, true));
    EXPECT_TRUE(qjit::DeviceIdCompare(0x00E5, 0x00E6, true));
    EXPECT_TRUE(qjit::DeviceIdCompare(0x00E0, 0x00E2, true)) << "the generic component id";
    EXPECT_FALSE(qjit::DeviceIdCompare(0x00E0, 0x0097, true));
    EXPECT_FALSE(qjit::DeviceIdCompare(0x00E5, 0x00E6, false)) << "not a family of older images";
    EXPECT_TRUE(qjit::DeviceIdCompare(0x0097, 0x0090, false));
    U32 n = 0;
    const U16* family = qjit::OlderImageDeviceFamily(&n);
    ASSERT_GT(n, 1u);
    for (U32 i = 0; i < n; ++i)
        EXPECT_TRUE(qjit::DeviceIdCompare(family[0], family[i], false));
}

// ---- the download loop -------------------------------------------------------------------------

void chunking() {
    start(flashAdapter());
    std::vector<U8> image(40000);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = U8(i * 7 + 3);
    const size_t from = mark();
    ASSERT_EQ(qjit::doFwDownload(kCtrl0, 2, image.data(), U32(image.size()), 0), 0u);
    const std::vector<Json> sent = downloads(from);
    ASSERT_EQ(sent.size(), 3u);
    const int offsets[] = {0, 16384, 32768}, sizes[] = {16384, 16384, 7232};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(sent[i]["imageType"], "0x02");
        EXPECT_EQ(sent[i]["offset"], offsets[i]);
        EXPECT_EQ(sent[i]["imageSize"], sizes[i]);
        EXPECT_EQ(sent[i]["dataOut"], sizes[i]);
        EXPECT_EQ(sent[i]["transferCount"], sizes[i]);
    }
    // The boot-ROM region now holds the bytes as sent.
    EXPECT_EQ(region(2), image);
    endIsolatedCase();
}
TEST(FlashDownload, ChunksOf16384TheLastShorter) {
    QJ_ISOLATED(chunking());
}

// The setting's time-out goes with every chunk; the default of 10 seconds
// is raised to the transport's minimum.
void timeouts(const char* setting, int expected) {
    startLibraryHost("flash", host(Json::array({flashAdapter()})));
    if (*setting)
        std::ofstream("corbelixconfit.ini", std::ios::app) << setting << "\n";
    QJ_CTRL_LIST_T list{};
    ASSERT_EQ(libCmd(QJ_SYSTEM_CMD_TYPE, QJ_INIT_LIB, 0, &list, sizeof list), 0u);
    std::vector<U8> image(20000, 0x11);
    const size_t from = mark();
    ASSERT_EQ(qjit::doFwDownload(kCtrl0, 2, image.data(), U32(image.size()), 0), 0u);
    const std::vector<Json> sent = downloads(from);
    ASSERT_EQ(sent.size(), 2u);
    for (const Json& line : sent)
        EXPECT_EQ(line["timeout"], expected);
    endIsolatedCase();
}
TEST(FlashDownload, TimeoutOfTheSetting) {
    QJ_ISOLATED(timeouts("FWDOWNLOADTIMEOUT=255", 255));
    QJ_ISOLATED(timeouts("", 180));
}

// What each answer of the adapter becomes, and how many chunks went out
// (the image has three).
void statuses() {
    struct Case {
        const char* rule;
        U32 status;
        size_t sent;
    } cases[] = {
        {R"({"kind":"mpi","function":"0x09","call":2,"iocStatus":"0x0002"})", 0x4002, 2},
        {R"({"kind":"mpi","function":"0x09","iocStatus":"0x0007","logInfo":"0x30010427"})", 0x8050, 1},
        {R"({"kind":"mpi","function":"0x09","iocStatus":"0x0004","logInfo":"0x30010435"})", 0x8054, 1},
        {R"({"kind":"mpi","function":"0x09","iocStatus":"0x0007"})", 0x4007, 1},
        {R"({"kind":"mpi","function":"0x09","call":3,"iocStatus":"0x0004","logInfo":"0x1"})", 0x4004, 3},
        {R"({"kind":"mpi","function":"0x09","call":1,"iocStatus":"0x0000","logInfo":"0x30010412"})", 0x8160, 1},
        {R"({"kind":"mpi","function":"0x09","noReply":true})", 0x8017, 1},
    };
    start(flashAdapter());
    std::vector<U8> image(40000, 0x5A);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        hvksim::clearFaults();
        hvksim::injectFault(c.rule);
        const size_t from = mark();
        EXPECT_EQ(qjit::doFwDownload(kCtrl0, 2, image.data(), U32(image.size()), 0), c.status);
        EXPECT_EQ(downloads(from).size(), c.sent);
    }
    EXPECT_EQ(qjit::doFwDownload(0x05000007, 2, image.data(), 10, 0), U32(QJ_STATUS_INVALID_CTRL));
    endIsolatedCase();
}
TEST(FlashDownload, AdapterAnswersBecomeStatuses) {
    QJ_ISOLATED(statuses());
}

// The adapter itself judges a firmware image: its integrity, the downgrade
// gate of manufacturing page 20, a busy firmware; a refusal keeps the old
// image.
void adapterJudges() {
    Json a = flashAdapter();
    std::vector<U8> gate(12, 0);
    put<U32>(gate, 8, 0x17000000);  // 23.0.0.0
    a["pages"]["9/20"] = {{"current", hex(gate)}};
    start(a);
    const std::vector<U8> before = region(1);
    mpibuild::ItFirmware low = goodImage();
    low.firmware = {22, 0, 0, 0};
    mpibuild::ItFirmware broken = goodImage();
    broken.crc = 1;
    struct Case {
        std::vector<U8> image;
        U32 status;
    } cases[] = {
        {mpibuild::itFirmware(broken), 0x8050},
        {mpibuild::itFirmware(low), 0x8054},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(qjit::doFwDownload(kCtrl0, 1, c.image.data(), U32(c.image.size()), 0), c.status);
        ASSERT_EQ(qjcore::ResetControllerFunc(qjit::ItChannel(), kCtrl0), 0u);
        EXPECT_EQ(region(1), before) << "the old firmware stays";
    }
    // A good one runs after the reset, not before.
    const std::vector<U8> good = mpibuild::itFirmware(goodImage());
    ASSERT_EQ(qjit::doFwDownload(kCtrl0, 1, good.data(), U32(good.size()), 0), 0u);
    EXPECT_EQ(region(1), before);
    ASSERT_EQ(qjcore::ResetControllerFunc(qjit::ItChannel(), kCtrl0), 0u);
    EXPECT_EQ(region(1), good);
    endIsolatedCase();
}
TEST(FlashDownload, AdapterJudgesFirmwareImages) {
    QJ_ISOLATED(adapterJudges());
}

// ---- the flash command: images refused ----------------------------------------------------------

struct Refusal {
    const char* what;
    std::vector<U8> image;
    U32 status;
    U8 mask = 0;
};

std::vector<Refusal> refusals() {
    using mpibuild::ItFirmware;
    std::vector<Refusal> out;
    auto add = [&](const char* what, ItFirmware f, U32 status, U8 mask = 0) {
        out.push_back({what, mpibuild::itFirmware(f), status, mask});
    };
    ItFirmware f;
    f = goodImage(), f.cbbName = 0x20202020, add("boot block not CBB", f, 0x8155);
    f = goodImage(), f.crc = 0xDEADBEEF, add("boot block CRC", f, 0x8109);
    f = goodImage(), f.flashSize = 0x7FFFFFF0, add("FlashSize past the image", f, 0x8155);
    f = goodImage(), f.flashSize = 0x10, add("FlashSize inside its own header", f, 0x8155);
    f = goodImage(), f.devices = {{0x0097, 0, 0xFF}}, add("device not supported", f, 0x810F);
    f = goodImage(), f.devices = {{0x00E6, 3, 7}}, add("chip revision out of range", f, 0x810F);
    f = goodImage(), f.withDevices = false, add("no supported-devices list", f, 0x810F);
    f = goodImage(), f.deviceCount = 250, add("device count past the image", f, 0x810F);
    f = goodImage(), f.firstExt = 0x7FFFFF00, add("chain starts past the image", f, 0x810F);
    f = goodImage(), f.withDevices = false, f.loopingChain = true, add("chain looping on itself", f, 0x810F);
    f = goodImage(), f.nvdata[0].chipRevision = 5, f.nvdata[0].highestRevision = 0,
    add("NVDATA for another chip", f, 0x810B);
    f = goodImage(), f.nvdata[0].identityUnits = 0xFFFF, add("NVDATA identity past the image", f, 0x810B);
    f = goodImage(), f.nvdata.clear(), add("no NVDATA", f, 0x810B);
    f = goodImage(), f.hw.signature = 0x1234, add("hardware settings unsigned", f, 0x800F);
    f = goodImage(), f.hw.length = 39, add("hardware settings shorter than their head", f, 0x800F);
    f = goodImage(), f.hw.offset = 0x7FFF0000, add("hardware settings past the image", f, 0x800F);
    f = goodImage(), f.hw.length = 0x100000, add("hardware settings longer than the image", f, 0x800F);
    f = goodImage(), f.hw.device = 0x0097, add("hardware settings of another device", f, 0x800F);
    f = goodImage(), f.hw.subDevice = 0x9999, add("hardware settings of another subsystem", f, 0x800F);
    f = goodImage(), f.appFlags = 0, add("no key management on an adapter that uses it", f, 0x810F);
    // Older images.
    f = goodImage(false), f.word4 = 0x12345678, add("older: word 4", f, 0x8155);
    f = goodImage(false), f.headerOffset = 0x7FFFFFF0, add("older: header past the image", f, 0x8155);
    f = goodImage(false), f.signature0 = 0xFFFFFFFF, add("older: header Signature0 (stage 1)", f, 0x8155);
    f = goodImage(false), f.badChecksum = true, add("older: word sum", f, 0x8109);
    f = goodImage(false), f.productId = 0x2721, add("older: integrated-RAID firmware", f, 0x8149);
    f = goodImage(false), f.devices = {{0x00E5, 0, 0xFF}}, add("older: no family of E5 and E6", f, 0x810F);
    out.push_back({"too short for any header", std::vector<U8>(6, 0xEB), 0x8155});
    return out;
}

void refusedImages() {
    Json a = flashAdapter();
    // The adapter uses external key management (helper page flags 0x03).
    std::vector<U8> ekm(16, 0);
    ekm[10] = 0x03;
    a["pages"]["15/0xE1/0"] = {{"current", hex(ekm)}};
    start(a);
    const std::vector<U8> before = region(1);
    for (const Refusal& r : refusals()) {
        SCOPED_TRACE(r.what);
        const size_t from = mark();
        EXPECT_EQ(flash(r.image, QJ_FLASH_TYPE_FW, 0, 0, r.mask), r.status);
        EXPECT_TRUE(downloads(from).empty()) << "nothing sent";
        EXPECT_TRUE(resets(from).empty());
    }
    EXPECT_EQ(region(1), before);
    // The subsystem check gives way to the flash mask.
    mpibuild::ItFirmware other = goodImage();
    other.hw.subDevice = 0x9999;
    EXPECT_EQ(flash(mpibuild::itFirmware(other), QJ_FLASH_TYPE_FW, 0, 1, 8), 0u);
    endIsolatedCase();
}
TEST(FlashImages, RefusedImagesSendNothing) {
    QJ_ISOLATED(refusedImages());
}

// A good image goes out whole and, after the reset, runs; a downgrade
// request with a newer major is refused; without a reset the image waits.
void goodImageCase(bool component) {
    Json a = flashAdapter();
    if (!component)
        a["images"]["firmware"]["format"] = "mpi2";
    start(a);
    const std::vector<U8> image = mpibuild::itFirmware(goodImage(component));
    EXPECT_EQ(flash(image, QJ_FLASH_TYPE_FW, 1), U32(QJ_STATUS_DOWNGRADE_NOT_POSSIBLE));
    size_t from = mark();
    ASSERT_EQ(flash(image), 0u);
    const std::vector<Json> sent = downloads(from);
    ASSERT_EQ(sent.size(), (image.size() + 16383) / 16384);
    EXPECT_EQ(sent.front()["imageType"], "0x01");
    EXPECT_EQ(resets(from).size(), 1u);
    EXPECT_EQ(region(1), image);
    mpibuild::ItFirmware next = goodImage(component);
    next.firmware = {24, 0, 2, 0};
    const std::vector<U8> later = mpibuild::itFirmware(next);
    from = mark();
    ASSERT_EQ(flash(later, QJ_FLASH_TYPE_FW, 0, 1), 0u);
    EXPECT_TRUE(resets(from).empty());
    EXPECT_EQ(region(1), image) << "the new image waits for the next reset";
    endIsolatedCase();
}
TEST(FlashImages, GoodComponentImage) {
    QJ_ISOLATED(goodImageCase(true));
}
TEST(FlashImages, GoodOlderImage) {
    QJ_ISOLATED(goodImageCase(false));
}

// ---- packages ----------------------------------------------------------------------------------

void packageOrder() {
    start(flashAdapter());
    mpibuild::FmpPackage pkg;
    pkg.entries = {{1, mpibuild::itFirmware(goodImage()), {}, {}},
                   {2, rombuild::rom(rombuild::x86Rom()), {}, {}},
                   {3, rombuild::rom(rombuild::efiRom(0x00E6, true)), {}, {}}};
    const size_t from = mark();
    ASSERT_EQ(flash(mpibuild::fmpPackage(pkg)), 0u);
    std::vector<std::string> types;  // of each download, by its first chunk
    for (const Json& line : downloads(from))
        if (line["offset"] == 0)
            types.push_back(line["imageType"]);
    EXPECT_EQ(types, (std::vector<std::string>{"0x02", "0x02", "0x01"}))
        << "both boot images before the firmware, whatever the package order";
    endIsolatedCase();
}
TEST(FlashPackages, BootImagesFirstFirmwareLast) {
    QJ_ISOLATED(packageOrder());
}

void refusedPackages() {
    start(flashAdapter());
    const std::vector<U8> fw = mpibuild::itFirmware(goodImage());
    auto make = [&](auto change) {
        mpibuild::FmpPackage p;
        p.entries = {{1, fw, {}, {}}};
        change(p);
        return mpibuild::fmpPackage(p);
    };
    struct Case {
        const char* what;
        std::vector<U8> package;
        U32 status;
    } cases[] = {
        {"byte sum", make([](mpibuild::FmpPackage& p) { p.badSum = true; }), 0x8109},
        {"package type", make([](mpibuild::FmpPackage& p) { p.packageType = 9; }), 0x8109},
        {"image type", make([](mpibuild::FmpPackage& p) { p.entries[0].type = 7; }), 0x8113},
        {"entry past the package",
         make([](mpibuild::FmpPackage& p) { p.entries[0].offset = 0xFFFFFF00; }), 0x8109},
        {"entry size past the package",
         make([](mpibuild::FmpPackage& p) { p.entries[0].size = 0x7FFFFFFF; }), 0x8109},
        {"count past the package", make([](mpibuild::FmpPackage& p) { p.count = 200; }), 0x8109},
        {"identity of another subsystem",
         make([](mpibuild::FmpPackage& p) {
             p.headerVersion = 2;
             p.subDevice = 0x4051;
         }),
         0x8049},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t from = mark();
        EXPECT_EQ(flash(c.package), c.status);
        EXPECT_TRUE(downloads(from).empty());
    }
    // The identity checked when it is the adapter's; an empty package does nothing.
    EXPECT_EQ(flash(make([](mpibuild::FmpPackage& p) {
                  p.headerVersion = 2;
                  p.subDevice = 0x4050;
              })),
              0u);
    EXPECT_EQ(flash(make([](mpibuild::FmpPackage& p) { p.entries.clear(); })), 0u);
    endIsolatedCase();
}
TEST(FlashPackages, DamagedPackagesSendNothing) {
    QJ_ISOLATED(refusedPackages());
}

// ---- the NVDATA downgrade ----------------------------------------------------------------------

std::vector<U8> downgradeImage() {
    mpibuild::ItFirmware f = goodImage();
    f.nvdata[0].version = 0x09000000;  // NVDATA 9.0 below the running 10.0
    return mpibuild::itFirmware(f);
}

std::vector<U8> page3Nvram() {
    Json state = Json::parse(hvksim::state());
    std::vector<U8> bytes;
    const std::string text = state["adapters"][0]["pages"]["9/3"]["nvram"];
    for (size_t i = 0; i + 1 < text.size();) {
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        bytes.push_back(U8(std::stoi(text.substr(i, 2), nullptr, 16)));
        i += 2;
    }
    return bytes;
}

size_t backupFiles() {
    size_t n = 0;
    for (const auto& e : fs::directory_iterator(fs::current_path()))
        n += e.path().extension() == ".dat";
    return n;
}

void downgradeSequence() {
    start(flashAdapter());
    const std::vector<U8> board = page3Nvram();
    size_t from = mark();
    EXPECT_EQ(flash(downgradeImage(), QJ_FLASH_TYPE_FW, 0, 1), U32(QJ_STATUS_INVALID_PARAMETER)) << "reset required";
    EXPECT_TRUE(downloads(from).empty());
    from = mark();
    ASSERT_EQ(flash(downgradeImage()), 0u);
    // Backup, erase, download, reset, pages back, reset.
    std::vector<std::string> steps;
    for (const std::string& text : hvksim::transcript(from)) {
        const Json l = Json::parse(text);
        std::string step;
        if (l["kind"] == "mpi" && l["function"] == "0x17")
            step = "clean " + l.value("cleanFlags", std::string());
        else if (l["kind"] == "mpi" && l["function"] == "0x09")
            step = "download";
        else if (l["kind"] == "invoke" && l["callback"] == 22)
            step = "reset";
        else if (l["kind"] == "mpi" && l["function"] == "0x04" && l["action"] == 4 && (l["pageType"].get<int>() & 15) == 9)
            step = "write page " + std::to_string(l["pageNumber"].get<int>());
        if (!step.empty() && (steps.empty() || steps.back() != step))
            steps.push_back(step);
    }
    EXPECT_EQ(steps, (std::vector<std::string>{"clean 0x04000000", "download", "reset", "write page 3", "reset"}));
    EXPECT_EQ(page3Nvram(), board) << "the board's page is back";
    EXPECT_EQ(backupFiles(), 0u) << "the backup is gone once every page is back";
    endIsolatedCase();
}
TEST(FlashDowngrade, BackupEraseDownloadRestore) {
    QJ_ISOLATED(downgradeSequence());
}

// A store that cannot write its file whole erases nothing.
void failedStore() {
    start(flashAdapter());
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = {20, 20};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const size_t from = mark();
    EXPECT_EQ(flash(downgradeImage()), U32(QJ_STATUS_INVALID_PARAMETER));
    EXPECT_TRUE(lines({{"kind", "mpi"}, {"function", "0x17"}}, from).empty()) << "nothing erased";
    EXPECT_TRUE(downloads(from).empty());
    endIsolatedCase();
}
TEST(FlashDowngrade, FailedStoreErasesNothing) {
    QJ_ISOLATED(failedStore());
}

// A download failing after the erase: reset, the pages back, reset, the
// download's status; the file stays.
void failedDownload() {
    start(flashAdapter(), Json::parse(R"({"kind":"mpi","function":"0x09","call":2,"iocStatus":"0x0001"})"));
    const std::vector<U8> board = page3Nvram();
    const size_t from = mark();
    EXPECT_EQ(flash(downgradeImage()), 0x4001u);
    EXPECT_EQ(resets(from).size(), 2u);
    size_t written = 0;  // NVRAM writes of manufacturing pages
    for (const Json& l : lines({{"kind", "mpi"}, {"function", "0x04"}, {"action", 4}}, from))
        written += (l["pageType"].get<int>() & 15) == 9;
    EXPECT_EQ(written, 1u);
    EXPECT_EQ(page3Nvram(), board);
    EXPECT_EQ(backupFiles(), 1u);
    endIsolatedCase();
}
TEST(FlashDowngrade, FailedDownloadPutsThePagesBack) {
    QJ_ISOLATED(failedDownload());
}

// A page that does not go back: the file stays and the flash fails.
void failedRestore() {
    start(flashAdapter(), Json::parse(R"({"kind":"mpi","function":"0x04","action":4,"iocStatus":"0x0022"})"));
    EXPECT_EQ(flash(downgradeImage()), U32(QJ_STATUS_INVALID_PARAMETER));
    EXPECT_EQ(backupFiles(), 1u);
    endIsolatedCase();
}
TEST(FlashDowngrade, FailedRestoreKeepsTheBackup) {
    QJ_ISOLATED(failedRestore());
}

// ---- flash types -------------------------------------------------------------------------------

void cpldAndTypes() {
    start(flashAdapter());
    std::vector<U8> cpld(5000, 0xC1);
    size_t from = mark();
    EXPECT_EQ(flash(cpld, QJ_FLASH_TYPE_CPLD), 0u);
    std::vector<Json> sent = downloads(from);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["imageType"], "0x15");
    EXPECT_EQ(flash({}, QJ_FLASH_TYPE_CPLD), U32(QJ_STATUS_INVALID_PARAMETER));
    EXPECT_EQ(flash({}, QJ_FLASH_TYPE_FW), U32(QJ_STATUS_INVALID_PARAMETER));
    // FCode and EFI after a component boot image are not for this generation.
    const std::vector<U8> component = rombuild::componentBootImage(rombuild::rom(rombuild::efiRom()));
    from = mark();
    EXPECT_EQ(flash(component, QJ_FLASH_TYPE_EFI_BIOS), U32(QJ_STATUS_UNSUPPORTED_FLASH_TYPE));
    EXPECT_EQ(flash(component, QJ_FLASH_TYPE_FCODE), U32(QJ_STATUS_UNSUPPORTED_FLASH_TYPE));
    EXPECT_TRUE(downloads(from).empty());
    endIsolatedCase();
}
TEST(FlashTypes, CpldAndUnsupportedTypes) {
    QJ_ISOLATED(cpldAndTypes());
}

}  // namespace
