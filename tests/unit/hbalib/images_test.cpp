// The flash read back through the library over the stand-in's flash regions:
// the upload loop and command, the version texts of the firmware image, and
// the boot-ROM walk over x86, EFI and FCode images, with component headers
// and with broken PCI data structures (each case in a process of its own).
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hbalib/src/common/source/ItImages.h"
#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/DataPro/QjLibStatus.h"
#include "tests/unit/hbalib/lifecycle_isolate.h"
#include "tests/unit/hbalib/transport_fixture.h"

using namespace transport_test;

namespace {

constexpr U32 kCtrl0 = 0x05000000;

void startWithImages(const Json& images) {
    Json a = itAdapter(0);
    a["images"] = images;
    startLibraryHost("images", host(Json::array({a})));
    QJ_CTRL_LIST_T list{};
    ASSERT_EQ(libCmd(QJ_SYSTEM_CMD_TYPE, QJ_INIT_LIB, 0, &list, sizeof list), 0u);
    ASSERT_EQ(list.count, 1u);
}

std::vector<Json> uploads(size_t mark) {
    return lines({{"kind", "mpi"}, {"function", "0x12"}}, mark);
}

// One expansion-ROM image as a test writes it by hand: `units` of 512
// bytes, its PCI data structure at `pcir` (0: none), the fields the walk
// reads, a text at 0x60, and the checksum byte last.
struct Rom {
    std::vector<U8> b;
    Rom(U8 codeType, U16 units, U16 codeRevision, bool last, U16 pcir = 0x20, U8 structRevision = 3)
        : b(std::max<size_t>(units, 1) * 512, 0) {
        b[0] = 0x55;
        b[1] = 0xAA;
        put<U16>(b, 0x18, pcir);
        if (pcir != 0 && size_t(pcir) + 0x1E <= b.size()) {
            std::memcpy(&b[pcir], "PCIR", 4);
            b[pcir + 12] = structRevision;
            put<U16>(b, pcir + 16, units);
            put<U16>(b, pcir + 18, codeRevision);
            b[pcir + 20] = codeType;
            b[pcir + 21] = last ? 0x80 : 0;
        }
    }
    Rom& text(const std::string& t) {
        std::memcpy(&b[0x60], t.data(), t.size());
        return *this;
    }
    Rom& at(size_t offset, U8 v) {
        b[offset] = v;
        return *this;
    }
};

std::string region(std::initializer_list<std::vector<U8>> roms) {
    std::vector<U8> all;
    for (const auto& r : roms)
        all.insert(all.end(), r.begin(), r.end());
    return hex(all);
}

struct WalkCase {
    const char* name;
    Json bootRom;
    U32 x86, efi, fcode;
    size_t maxReads;  // upload requests of the walk, the size query included
};

std::vector<WalkCase> walkCases() {
    // x86 revision 3: the version bytes 0x1C-0x1D behind the structure.
    Rom x86(0, 2, 0x092F, false);
    x86.at(0x20 + 0x1C, 0x01).at(0x20 + 0x1D, 0x00);
    Rom efiLast(3, 2, 0x1400, true);
    efiLast.at(0x1A, 0x00).at(0x1B, 0x01);
    // An x86 image of structure revision 2 keeps its version bytes at 0x18.
    Rom oldX86(0, 1, 0x0102, true, 0x20, 2);
    oldX86.at(0x20 + 0x18, 0x03).at(0x20 + 0x19, 0x04);
    Rom noPcir(0, 2, 0x0101, false);
    std::memcpy(&noPcir.b[0x20], "XXXX", 4);
    Rom zeroLength(0, 0, 0x0505, false);
    put<U16>(zeroLength.b, 0x20 + 16, 0);
    Rom farPcir(0, 1, 0x0606, false, 0x7000);
    Rom bigFcode(1, 2, 0, true);
    bigFcode.text("@(#)ZUQ FCode Version 4.05.10.00");
    Rom fcodeParen(1, 1, 0, true);
    fcodeParen.text("@(#)ZUQ FCode Version 4.05.10.(beta)");
    return {
        {"builtX86AndEfi",
         {{"bios", "09.47.01.00"}, {"efi", "20.00.01.00"}},
         0x092F0100,
         0x14000100,
         0,
         4},
        {"builtFcode", {{"fcode", "4.05.10.00"}}, 0, 0, 0x04051000, 3},
        // Behind component headers the ROMs lie 256 bytes on; the FCode ROM
        // no longer fits the 512-byte window and is not scanned.
        {"componentHeaders",
         {{"bios", "09.47.01.00"},
          {"efi", "20.00.01.00"},
          {"fcode", "4.05.10.00"},
          {"componentHeaders", true}},
         0x092F0100,
         0x14000100,
         0,
         5},
        {"structureRevision2", {{"raw", region({oldX86.b})}}, 0x01020304, 0, 0, 3},
        // Broken structures are walked past in 512-byte steps to the next ROM.
        {"noPcirSignature", {{"raw", region({noPcir.b, efiLast.b})}}, 0, 0x14000100, 0, 5},
        // A ROM that claims no length ends the walk: what follows is not
        // looked at.
        {"zeroImageLength",
         {{"raw", region({zeroLength.b, efiLast.b})}},
         0x05050000,
         0,
         0,
         2},
        {"pcirPastRegion", {{"raw", region({farPcir.b, efiLast.b})}}, 0, 0x14000100, 0, 4},
        {"fcodeLongerThanWindow", {{"raw", region({bigFcode.b})}}, 0, 0, 0, 2},
        {"fcodeLastGroupInParens", {{"raw", region({fcodeParen.b})}}, 0, 0, 0x04051000, 2},
        {"noBootRom", Json::object(), 0, 0, 0, 1},
    };
}

void bootRomWalk(const WalkCase& c) {
    Json images = Json::object();
    if (!c.bootRom.empty())
        images["bootRom"] = c.bootRom;
    startWithImages(images);
    const size_t mark = hvksim::transcript().size();
    qjit::QJ_BIOS_VERSION_T v{};
    ASSERT_EQ(qjit::GetAllBiosVersions(kCtrl0, &v), 0u);
    EXPECT_EQ(v.x86, c.x86);
    EXPECT_EQ(v.efi, c.efi);
    EXPECT_EQ(v.fcode, c.fcode);
    const std::vector<Json> sent = uploads(mark);
    EXPECT_LE(sent.size(), c.maxReads);
    for (const Json& line : sent) {
        EXPECT_EQ(line["imageType"], "0x02");
        EXPECT_EQ(line["iocStatus"], "0x0000") << "the walk reads inside the region only";
    }
    endIsolatedCase();
}
class BootRomWalk : public ::testing::TestWithParam<WalkCase> {};
TEST_P(BootRomWalk, Versions) {
    QJ_ISOLATED(bootRomWalk(GetParam()));
}
INSTANTIATE_TEST_SUITE_P(Regions, BootRomWalk, ::testing::ValuesIn(walkCases()),
                         [](const ::testing::TestParamInfo<WalkCase>& i) {
                             return std::string(i.param.name);
                         });

// The version texts the running firmware gives, in both image formats.
struct FirmwareCase {
    const char* name;
    Json firmware;
    Json iocFacts;  // merged over the adapter's
    const char* package;
    const char* version;
    bool is64Bit;
};

const FirmwareCase kFirmwareCases[] = {
    {"mpi2Headers",
     {{"version", "24.00.01.00"}, {"package", "24.10.00.00"}},
     Json::object(),
     "24.10.00.00",
     "24.00.01.00",
     true},
    {"mpi2ThirtyTwoBit",
     {{"version", "16.00.10.00"}, {"processor64", false}},
     Json::object(),
     "16.00.10.00",
     "16.00.10.00",
     false},
    {"componentImage",
     {{"version", "30.00.02.00"}, {"package", "30.00.00.00"}, {"format", "component"}},
     Json::object(),
     "30.00.00.00",
     "30.00.02.00",
     false},
    // Before MPI 2.6 the firmware's own header is not looked for.
    {"olderAdapter",
     {{"version", "20.00.01.00"}},
     {{"msgVersion", 0x0205}},
     "20.00.01.00",
     "",
     true},
};

void firmwareTexts(const FirmwareCase& c) {
    Json a = itAdapter(0);
    a["images"] = {{"firmware", c.firmware}};
    a["iocFacts"].update(c.iocFacts);
    startLibraryHost("images", host(Json::array({a})));
    QJ_CTRL_LIST_T list{};
    ASSERT_EQ(libCmd(QJ_SYSTEM_CMD_TYPE, QJ_INIT_LIB, 0, &list, sizeof list), 0u);
    char package[12] = {}, version[12] = {};
    EXPECT_EQ(qjit::GetPackageVersion(kCtrl0, package), 0u);
    EXPECT_STREQ(package, c.package);
    EXPECT_EQ(qjit::GetFirmwareVersion(kCtrl0, version), 0u);
    EXPECT_STREQ(version, c.version);
    EXPECT_EQ(qjit::is64BitProcessorCapable(kCtrl0), c.is64Bit);
    // An unknown controller: nothing written, nothing asked.
    const size_t mark = hvksim::transcript().size();
    char untouched[12] = "unchanged";
    EXPECT_EQ(qjit::GetPackageVersion(0x05000009, untouched), 0u);
    EXPECT_EQ(qjit::GetFirmwareVersion(0x05000009, untouched), 0u);
    EXPECT_FALSE(qjit::is64BitProcessorCapable(0x05000009));
    EXPECT_STREQ(untouched, "unchanged");
    EXPECT_TRUE(uploads(mark).empty());
    endIsolatedCase();
}
class FirmwareVersions : public ::testing::TestWithParam<FirmwareCase> {};
TEST_P(FirmwareVersions, Texts) {
    QJ_ISOLATED(firmwareTexts(GetParam()));
}
INSTANTIATE_TEST_SUITE_P(Images, FirmwareVersions, ::testing::ValuesIn(kFirmwareCases),
                         [](const ::testing::TestParamInfo<FirmwareCase>& i) {
                             return std::string(i.param.name);
                         });

U32 uploadCmd(U8 type, void* data, U32* size) {
    QJ_LIB_CMD_PARAM_T p{};
    p.cmdType = QJ_CTRL_CMD_TYPE;
    p.cmd = QJ_UPLOAD_CTRL_FLASH_IMAGES;
    p.ctrlId = kCtrl0;
    p.cmdParam_1b[0] = type;
    p.pData = data;
    p.dataSize = *size;
    const U32 rc = ProcessLibCommandIT(&p);
    *size = p.dataSize;
    return rc;
}

void uploadCommand() {
    startWithImages({{"firmware", {{"version", "24.00.01.00"}, {"bytes", 200000}}},
                     {"bootRom", {{"bios", "09.47.01.00"}}}});
    // The size first, then the region in 64 KiB pieces.
    U32 size = 0;
    ASSERT_EQ(uploadCmd(1, nullptr, &size), 0u);
    EXPECT_EQ(size, 200000u);
    std::vector<U8> fw(size, 0xCC);
    // The size is asked again, not answered from the run's reads.
    qjcore::QJDropAllReads(qjit::ItChannel());
    size_t mark = hvksim::transcript().size();
    ASSERT_EQ(uploadCmd(1, fw.data(), &size), 0u);
    EXPECT_EQ(size, 200000u) << "dataSize is left as it was";
    std::vector<Json> sent = uploads(mark);
    ASSERT_EQ(sent.size(), 5u);
    const U32 offsets[] = {0, 0, 65536, 131072, 196608};
    const U32 sizes[] = {0, 65536, 65536, 65536, 3392};
    for (size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(sent[i]["offset"], offsets[i]);
        EXPECT_EQ(sent[i]["imageSize"], sizes[i]);
    }
    U32 signature0 = 0;
    std::memcpy(&signature0, &fw[4], 4);
    EXPECT_EQ(signature0 & 0x5AEAA500u, 0x5AEAA500u) << "the boot image's header";
    EXPECT_EQ(fw[199999], 0) << "every byte came from the adapter";

    // A buffer smaller than the region takes its first bytes.
    std::vector<U8> small(100, 0xCC);
    U32 smallSize = 100;
    ASSERT_EQ(uploadCmd(2, small.data(), &smallSize), 0u);
    EXPECT_EQ(small[0], 0x55);
    EXPECT_EQ(small[1], 0xAA);

    struct Refusal {
        U8 type;
        U32 status;
    };
    // Regions the command does not read, and one the adapter keeps empty.
    const Refusal refusals[] = {{4, QJ_STATUS_INVALID_PARAMETER},
                                {7, QJ_STATUS_INVALID_PARAMETER},
                                {0x18, QJ_STATUS_INVALID_PARAMETER},
                                {5, QJ_STATUS_IMAGE_NOT_FOUND}};
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(int(r.type));
        std::vector<U8> b(64, 0xCC);
        U32 n = 64;
        mark = hvksim::transcript().size();
        EXPECT_EQ(uploadCmd(r.type, b.data(), &n), r.status);
        EXPECT_EQ(b[0], 0xCC);
        if (r.status == QJ_STATUS_INVALID_PARAMETER) {
            EXPECT_TRUE(uploads(mark).empty());
        }
    }
    endIsolatedCase();
}
TEST(Images, UploadCommand) {
    QJ_ISOLATED(uploadCommand());
}

// The upload loop's answers to a refusing adapter: a region larger than
// everything asked gives its size back with 0x800C, other refusals their
// status, a driver that fails its status.
void uploadRefusals() {
    startWithImages({{"firmware", {{"version", "24.00.01.00"}, {"bytes", 200000}}}});
    struct Case {
        const char* fault;
        U32 asked;
        U32 status;
        U32 actual;
    };
    const Case cases[] = {
        {R"({"kind":"mpi","function":"0x12","iocStatus":"0x0004"})", 256,
         QJ_STATUS_INVALID_DATA_SIZE, 200000},
        {R"({"kind":"mpi","function":"0x12","iocStatus":"0x0004"})", 0x40000, 0x4004, 0xFFFFFFFF},
        {R"({"kind":"mpi","function":"0x12","errno":"EIO"})", 256, QJ_STATUS_OS_CMD_FAILED,
         0xFFFFFFFF},
        {R"({"kind":"mpi","function":"0x12","noReply":true})", 256, QJ_STATUS_OS_CMD_FAILED,
         0xFFFFFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        hvksim::clearFaults();
        hvksim::injectFault(c.fault);
        std::vector<U8> b(c.asked, 0);
        U32 actual = 0xFFFFFFFF;
        EXPECT_EQ(qjit::UploadImage(kCtrl0, 1, b.data(), c.asked, 0, &actual), c.status);
        EXPECT_EQ(actual, c.actual);
    }
    hvksim::clearFaults();
    EXPECT_EQ(qjit::UploadImage(0x05000009, 1, nullptr, 0, 0, nullptr),
              U32(QJ_STATUS_INVALID_CTRL));
    endIsolatedCase();
}
TEST(Images, UploadRefusals) {
    QJ_ISOLATED(uploadRefusals());
}

// The NVDATA image inside the firmware: found by its chip revision in both
// image formats; firmware without key-management support is not searched
// on an adapter that uses it.
struct NvdataCase {
    const char* name;
    Json firmware;
    Json adapter;  // merged over the test adapter
    U32 status;
};

std::vector<NvdataCase> nvdataCases() {
    std::vector<U8> ekm(16, 0);
    ekm[10] = 0x03;
    return {
        {"mpi2", {{"version", "24.00.01.00"}, {"nvdata", "10.00.02.00"}}, Json::object(), 0},
        {"component",
         {{"version", "30.00.02.00"}, {"nvdata", "10.00.02.00"}, {"format", "component"}},
         Json::object(),
         0},
        {"otherChipRevision",
         {{"version", "24.00.01.00"}, {"nvdata", "10.00.02.00"}},
         {{"pci", {{"revision", 2}}}},
         QJ_STATUS_IMAGE_NOT_FOUND},
        {"keysInUse",
         {{"version", "30.00.02.00"}, {"nvdata", "10.00.02.00"}, {"format", "component"}},
         {{"pages", {{"15/0xE1/0", {{"current", hex(ekm)}}}}}},
         QJ_STATUS_IMAGE_NOT_FOUND},
        {"noFirmware", nullptr, Json::object(), QJ_STATUS_IMAGE_NOT_FOUND},
    };
}

void nvdataUpload(const NvdataCase& c) {
    Json a = itAdapter(0);
    if (!c.firmware.is_null())
        a["images"] = {{"firmware", c.firmware}};
    a.merge_patch(c.adapter);
    startLibraryHost("images", host(Json::array({a})));
    QJ_CTRL_LIST_T list{};
    ASSERT_EQ(libCmd(QJ_SYSTEM_CMD_TYPE, QJ_INIT_LIB, 0, &list, sizeof list), 0u);
    U32 size = 0;
    ASSERT_EQ(uploadCmd(3, nullptr, &size), c.status);
    if (c.status != 0)
        return endIsolatedCase();
    EXPECT_EQ(size, 0x800u);
    std::vector<U8> nvdata(size, 0xCC);
    ASSERT_EQ(uploadCmd(3, nvdata.data(), &size), 0u);
    EXPECT_EQ(nvdata[0], 3) << "from the extended header on";
    U32 version = 0;
    std::memcpy(&version, &nvdata[72], 4);
    EXPECT_EQ(version, 0x0A000200u);
    endIsolatedCase();
}
class NvdataUpload : public ::testing::TestWithParam<NvdataCase> {};
TEST_P(NvdataUpload, ImageOfTheChip) {
    QJ_ISOLATED(nvdataUpload(GetParam()));
}
INSTANTIATE_TEST_SUITE_P(Images, NvdataUpload, ::testing::ValuesIn(nvdataCases()),
                         [](const ::testing::TestParamInfo<NvdataCase>& i) {
                             return std::string(i.param.name);
                         });

}  // namespace
