// The controller record's image components and the steps that follow the
// flash, the connectors and the security pages: what each adapter shows,
// and the boot-image versions read once (each case in a process of its own).
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "hbalib/src/common/source/ItCtrlInfo.h"
#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/DataPro/QjLibStatus.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlInfo.h"
#include "tests/unit/hbalib/lifecycle_isolate.h"
#include "tests/unit/hbalib/transport_fixture.h"

using namespace transport_test;

namespace {

constexpr U32 kCtrl0 = 0x05000000;

std::unique_ptr<KX_CTRL_INFO> ctrlInfo() {
    auto info = std::make_unique<KX_CTRL_INFO>();
    EXPECT_EQ(libCmd(QJ_CTRL_CMD_TYPE, QJ_GET_CTRL_INFO, kCtrl0, info.get(), sizeof *info), 0u);
    return info;
}

// `faults` (rules of the host's own) hold from the library's start.
void start(const Json& adapter, const Json& faults = Json::array()) {
    Json scenario = Json::parse(host(Json::array({adapter})));
    scenario[0]["value"]["faults"] = faults;
    startLibraryHost("components", scenario.dump());
    QJ_CTRL_LIST_T list{};
    ASSERT_EQ(libCmd(QJ_SYSTEM_CMD_TYPE, QJ_INIT_LIB, 0, &list, sizeof list), 0u);
    ASSERT_EQ(list.count, 1u);
}

// The version text of the named component, or "absent".
std::string component(const KX_CTRL_INFO& info, const char* name) {
    for (U32 i = 0; i < info.imageComponentCount && i < 8; ++i)
        if (std::strncmp(info.imageComponent[i].name, name, sizeof info.imageComponent[i].name) ==
            0)
            return std::string(info.imageComponent[i].version,
                               strnlen(info.imageComponent[i].version, 32));
    return "absent";
}

std::vector<U8> ioUnit0(U32 nvDefault, U32 nvPersistent) {
    std::vector<U8> p(20, 0);
    put<U32>(p, 12, nvDefault);
    put<U32>(p, 16, nvPersistent);
    return p;
}

struct ComponentCase {
    const char* name;
    Json bootRom;  // null: none
    U32 nvDefault, nvPersistent;
    const char* bios;
    const char* nvdata;
};

const ComponentCase kComponentCases[] = {
    {"biosAndEfi",
     {{"bios", "09.47.01.00"}, {"efi", "20.00.01.00"}},
     0x0E000000,
     0x0E000000,
     "09.47.01.00_20.00.01.00",
     "14.00.00.00"},
    {"efiAlone",
     {{"efi", "07.02.03.00"}},
     0x0E000000,
     0x0E010000,
     "_07.02.03.00",
     "14.00.00.00 (D) 14.01.00.00 (P)"},
    {"biosAndFcode",
     {{"bios", "09.47.01.00"}, {"fcode", "4.05.10.00"}},
     0x01020304,
     0x01020304,
     "09.47.01.00_04051000",
     "01.02.03.04"},
    // All three: 32 characters, the whole field, none of them cut.
    {"biosEfiAndFcode",
     {{"bios", "09.47.01.00"}, {"efi", "20.00.01.00"}, {"fcode", "4.05.06.07"}},
     0x01020304,
     0x01020304,
     "09.47.01.00_20.00.01.00_04050607",
     "01.02.03.04"},
    {"noBootImages", nullptr, 0, 0, "absent", "00.00.00.00"},
};

void components(const ComponentCase& c) {
    Json a = itAdapter(0);
    a["images"] = {{"firmware", {{"version", "24.00.01.00"}, {"package", "24.10.00.00"}}}};
    if (!c.bootRom.is_null())
        a["images"]["bootRom"] = c.bootRom;
    a["pages"]["0/0"] = {{"current", hex(ioUnit0(c.nvDefault, c.nvPersistent))}};
    start(a);
    auto info = ctrlInfo();
    EXPECT_EQ(component(*info, "APP "), "24.00.01.00");
    EXPECT_EQ(component(*info, "BIOS"), c.bios);
    EXPECT_EQ(component(*info, "NVDATA"), c.nvdata);
    EXPECT_EQ(info->imageComponentCount, std::string(c.bios) == "absent" ? 2u : 3u);

    // The boot images are read from the adapter once; a kind in flash
    // keeps being shown from what was read.
    const size_t mark = hvksim::transcript().size();
    auto again = ctrlInfo();
    EXPECT_EQ(component(*again, "BIOS"), c.bios);
    const bool bios = !c.bootRom.is_null() && c.bootRom.contains("bios");
    EXPECT_EQ(lines({{"kind", "mpi"}, {"function", "0x12"}, {"imageType", "0x02"}}, mark).empty(),
              bios);
    endIsolatedCase();
}
class CtrlInfoComponents : public ::testing::TestWithParam<ComponentCase> {};
TEST_P(CtrlInfoComponents, VersionTexts) {
    QJ_ISOLATED(components(GetParam()));
}
INSTANTIATE_TEST_SUITE_P(Flash, CtrlInfoComponents, ::testing::ValuesIn(kComponentCases),
                         [](const ::testing::TestParamInfo<ComponentCase>& i) {
                             return std::string(i.param.name);
                         });

// Manufacturing page 7 with connectors whose receptacle ids are given.
std::vector<U8> man7(std::initializer_list<U8> receptacles) {
    std::vector<U8> p(36 + 28 * receptacles.size(), 0);
    p[32] = static_cast<U8>(receptacles.size());
    size_t i = 0;
    for (U8 id : receptacles)
        p[36 + 28 * i++ + 21] = id;
    return p;
}

// The steps after the flash, each from the page or fact it reads.
void laterSteps() {
    Json a = itAdapter(0);
    a["images"] = {{"flashBytes", 32u << 20}};
    a["pages"]["9/7"] = {{"current", hex(man7({0, 9, 3}))}};
    std::vector<U8> mfg20(12, 0);
    put<U32>(mfg20, 8, 0x18000000);
    a["pages"]["9/20"] = {{"current", hex(mfg20)}};
    // SPDM and a certificate slot whose read answers that it is not set up.
    a["iocFacts"]["iocCapabilities"] = 0x0041285C;
    a["iocFacts"]["iocExceptions"] = 0x0800;
    std::vector<U8> mfg49(16, 0);
    mfg49[8] = 0x04;
    a["pages"]["15/0x1A/49"] = {{"current", hex(mfg49)}};
    start(a, Json::array({{{"kind", "mpi"}, {"function", 4}, {"pageKey", "15/0x1F/0"}, {"iocStatus", "0x0008"}}}));
    auto info = ctrlInfo();
    EXPECT_EQ(info->flashSize, 32);
    EXPECT_EQ(info->adapterOperations.supportEnclEnumeration, 1u)
        << "one connector has a receptacle id 1-8";
    EXPECT_EQ(info->adapterOperationExt.adapterOperations7.supportFwDowngradeGate, 1u);
    EXPECT_EQ(info->minDownloadVersion, 0x18000000u);
    EXPECT_EQ(info->adapterOperationExt.adapterOperations5.supportPlatformSec, 1u);
    EXPECT_EQ(info->adapterStatus2.certificateProvision, 1);
    EXPECT_EQ(info->adapterOperationExt.adapterOperations6.supportPackageIncompatibilityReporting,
              1u);
    EXPECT_EQ(info->adapterStatus2.packageStampMismatchError, 1);
    endIsolatedCase();
}
TEST(CtrlInfoSteps, FlashConnectorsSecurityAndDowngradeGate) {
    QJ_ISOLATED(laterSteps());
}

// Without those pages the record still builds, with the fields clear.
void laterStepsWithoutPages() {
    Json a = itAdapter(0);
    a["pages"]["9/7"] = {{"current", hex(man7({0, 9}))}};
    start(a);
    hvksim::injectFault(R"({"kind":"mpi","function":"0x12","iocStatus":"0x0004"})");
    // Sent again, not answered from the reads the run made before it.
    qjcore::QJDropAllReads(qjit::ItChannel());
    auto info = ctrlInfo();
    EXPECT_EQ(info->flashSize, 0);
    EXPECT_EQ(info->adapterOperations.supportEnclEnumeration, 0u);
    EXPECT_EQ(info->adapterOperationExt.adapterOperations7.supportFwDowngradeGate, 0u);
    EXPECT_EQ(info->minDownloadVersion, 0u);
    EXPECT_EQ(info->adapterOperationExt.adapterOperations5.supportPlatformSec, 0u);
    EXPECT_EQ(info->adapterStatus2.certificateProvision, 0);
    EXPECT_EQ(component(*info, "APP "), "absent");
    EXPECT_EQ(component(*info, "BIOS"), "absent");
    endIsolatedCase();
}
TEST(CtrlInfoSteps, MissingPagesLeaveTheirFieldsClear) {
    QJ_ISOLATED(laterStepsWithoutPages());
}

}  // namespace
