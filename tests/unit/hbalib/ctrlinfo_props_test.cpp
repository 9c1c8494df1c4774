// The controller properties and the spin-up fields of the controller record:
// the constants an IT adapter reports and the drives-per-minute figure from
// IO unit page 11 (each case in a process of its own).
#include <unistd.h>

#include <cstring>
#include <memory>

#include <gtest/gtest.h>

#include "hbalib/src/common/source/ItCtrlInfo.h"
#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/DataPro/QjLibStatus.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlInfo.h"
#include "tests/unit/hbalib/lifecycle_isolate.h"
#include "tests/unit/hbalib/transport_fixture.h"

using namespace transport_test;

namespace {

// Builds adapters out of raw configuration page bytes and checks which fields of the controller
// record and the properties record come out of them. Each case puts its pages into the simulated
// adapter, starts the host, initialises the library and then sends the command through the
// library's entry. The cases cover the spin-up group, the constants, an absent spin-up page, and
// the temperature, drive kind, secure boot and key management fields.
constexpr U32 kCtrl0 = 0x05000000;

// An adapter whose IO unit page 11 names a spin-up group (count, delay);
// without it the page is not there.
void startWithSpinup(bool page11, U8 count, U8 delay) {
    Json a = itAdapter(0);
    // Only the two spin-up bytes are set; the rest of the 48-byte page stays zero. With page11
    // false the page is left out altogether, which is not the same as a page with a count of 0.
    if (page11) {
        std::vector<U8> p11(48, 0);
        p11[8] = count;
        p11[9] = delay;
        a["pages"]["0/11"] = {{"current", hex(p11)}};
    }
    startLibraryHost("props", host(Json::array({a})));
    QJ_CTRL_LIST_T list{};
    ASSERT_EQ(libCmd(QJ_SYSTEM_CMD_TYPE, QJ_INIT_LIB, 0, &list, sizeof list), 0u);
    ASSERT_EQ(list.count, 1u);
}

// perMinute is count * 60 / delay, held at 255: 4 drives every 6 s give 40, while 255 every 1 s
// would be 15300 and so gives 255. A delay of 0 has no rate and is expected as 0.
struct SpinupCase {
    U8 count, delay, perMinute;
};
// 10 drives every 2 s would be 300 a minute: more than the byte holds, so
// the most it can say.
const SpinupCase kSpinupCases[] = {
    {10, 60, 10}, {4, 6, 40}, {10, 2, 255}, {255, 1, 255}, {8, 0, 0}};

void spinupFigure(const SpinupCase& c) {
    startWithSpinup(true, c.count, c.delay);
    auto info = std::make_unique<KX_CTRL_INFO>();
    EXPECT_EQ(libCmd(QJ_CTRL_CMD_TYPE, QJ_GET_CTRL_INFO, kCtrl0, info.get(), sizeof *info), 0u);
    EXPECT_EQ(info->properties.spinupDriveCount, c.count);
    EXPECT_EQ(info->properties.spinupDelay, c.delay);
    EXPECT_EQ(info->maxDAPdCountSpinup60, c.perMinute);
    endIsolatedCase();
}
class CtrlInfoSpinup : public ::testing::TestWithParam<SpinupCase> {};
TEST_P(CtrlInfoSpinup, DrivesSpunUpPerMinute) {
    QJ_ISOLATED(spinupFigure(GetParam()));
}
// Without a name generator these cases are numbered by their place in the table, so inserting one
// shifts the names of those after it.
INSTANTIATE_TEST_SUITE_P(Groups, CtrlInfoSpinup, ::testing::ValuesIn(kSpinupCases));

void itConstants() {
    startWithSpinup(true, 2, 6);
    auto info = std::make_unique<KX_CTRL_INFO>();
    ASSERT_EQ(libCmd(QJ_CTRL_CMD_TYPE, QJ_GET_CTRL_INFO, kCtrl0, info.get(), sizeof *info), 0u);
    EXPECT_EQ(info->properties.disableAutoRebuild, 1);
    EXPECT_EQ(info->properties.loadBalanceMode, 1);
    EXPECT_EQ(info->properties.OnOffProperties.copyBackDisabled, 1u);
    EXPECT_EQ(info->properties.OnOffProperties.enableJBOD, 1u);
    EXPECT_EQ(info->properties.disableBatteryWarning, 1);
    EXPECT_EQ(info->adapterStatus.supportPdFwDownload, 1u);
    EXPECT_EQ(info->adapterOperations.supportMultipath, 1u);
    EXPECT_EQ(info->adapterOperations.supportAllowedOps, 1u);
    EXPECT_EQ(info->raidLevels.raidLevel_00_unsupported, 1u);

    // The properties command: the same constants and the spin-up group.
    KX_CTRL_PROP prop;
    // Marker bytes instead of zeros, so that the zero rebuildRate below shows the command itself
    // cleared the field.
    std::memset(&prop, 0xCC, sizeof prop);
    ASSERT_EQ(libCmd(QJ_CTRL_CMD_TYPE, QJ_GET_CTRL_PROPERTIES, kCtrl0, &prop, sizeof prop), 0u);
    EXPECT_EQ(prop.spinupDriveCount, 2);
    EXPECT_EQ(prop.spinupDelay, 6);
    EXPECT_EQ(prop.disableAutoRebuild, 1);
    EXPECT_EQ(prop.rebuildRate, 0) << "the rest is cleared";
    EXPECT_EQ(prop.OnOffProperties.enableJBOD, 1u);
    // 63 bytes is one short of the 64-byte record. The null call after it passes the right size,
    // so only the pointer can be the reason for its refusal.
    EXPECT_EQ(libCmd(QJ_CTRL_CMD_TYPE, QJ_GET_CTRL_PROPERTIES, kCtrl0, &prop, 63),
              U32(QJ_STATUS_INVALID_DATA_SIZE));
    EXPECT_EQ(libCmd(QJ_CTRL_CMD_TYPE, QJ_GET_CTRL_PROPERTIES, kCtrl0, nullptr, 64),
              U32(QJ_STATUS_INVALID_DATA_PTR));
    endIsolatedCase();
}
TEST(CtrlInfoProps, AnItAdapterReportsWhatItsFirmwareDoesNotDo) {
    QJ_ISOLATED(itConstants());
}

// One absent page has two outcomes: the properties command returns a nonzero status but still
// fills in the constants, while the controller record succeeds and shows 0 drives per minute.
void missingPage11() {
    startWithSpinup(false, 0, 0);
    KX_CTRL_PROP prop{};
    const U32 rval = libCmd(QJ_CTRL_CMD_TYPE, QJ_GET_CTRL_PROPERTIES, kCtrl0, &prop, sizeof prop);
    EXPECT_NE(rval, 0u) << "the page's status is the answer";
    EXPECT_EQ(prop.spinupDriveCount, 0);
    EXPECT_EQ(prop.disableAutoRebuild, 1);
    auto info = std::make_unique<KX_CTRL_INFO>();
    EXPECT_EQ(libCmd(QJ_CTRL_CMD_TYPE, QJ_GET_CTRL_INFO, kCtrl0, info.get(), sizeof *info), 0u)
        << "the record does without it";
    EXPECT_EQ(info->maxDAPdCountSpinup60, 0);
    endIsolatedCase();
}
TEST(CtrlInfoProps, AMissingSpinupPageIsTheAnswerOfTheProperties) {
    QJ_ISOLATED(missingPage11());
}

// The sensors of IO unit page 7 and the drive kinds of SAS IO unit page 1.
struct SensorCase {
    const char* name;
    // Units of 1 mean Fahrenheit, 2 Celsius and 0 no sensor, whatever the reading says: 50 with
    // units 0 still counts as absent.
    U16 iocReading;
    U8 iocUnits;
    U16 boardReading;
    U8 boardUnits;
    // Selects the drive kinds: 0x0000 expects both, 0x0200 and 0x0600 SAS only, 0x0400 SATA only.
    U16 sasControl;
    U8 roc, rocPresent, ctrl, ctrlPresent, sas, sata;
};
// Fahrenheit is converted, so 212 gives (212 - 32) * 5 / 9 = 100. A reading of 20 is below
// freezing and gives 0; 600 is about 315 degrees Celsius and stops at 254, since 0xFF is what an
// absent sensor shows. A Celsius reading keeps its low byte: 0x0133 gives 0x33.
const SensorCase kSensorCases[] = {
    {"fahrenheit", 212, 1, 40, 2, 0x0000, 100, 1, 40, 1, 1, 1},
    {"noSensors", 50, 0, 60, 0, 0x0200, 0xFF, 0, 0xFF, 0, 1, 0},
    {"belowFreezing", 20, 1, 0x0133, 2, 0x0400, 0, 1, 0x33, 1, 0, 1},
    {"veryHot", 600, 1, 0, 0, 0x0600, 254, 1, 0xFF, 0, 1, 0},
};

void sensors(const SensorCase& c) {
    Json a = itAdapter(0);
    std::vector<U8> p7(36, 0);
    p7[7] = 4;
    put<U16>(p7, 16, c.iocReading);
    p7[18] = c.iocUnits;
    put<U16>(p7, 20, c.boardReading);
    p7[22] = c.boardUnits;
    a["pages"]["0/7"] = {{"current", hex(p7)}};
    std::vector<U8> sas1(32, 0);
    put<U16>(sas1, 8, c.sasControl);
    a["pages"]["15/0x10/1"] = {{"attribute", "changeable"}, {"current", hex(sas1)}};
    std::vector<U8> p12(88, 0);
    p12[5] = 3;
    put<U32>(p12, 8, 0x0000000D);  // enabled, hard secure, key update pending
    a["pages"]["0/12"] = {{"current", hex(p12)}};
    std::vector<U8> ekm(16, 0);
    ekm[10] = 0x02;  // external key management without drive security
    a["pages"]["15/0xE1/0"] = {{"current", hex(ekm)}};
    startLibraryHost("sensors", host(Json::array({a})));
    QJ_CTRL_LIST_T list{};
    ASSERT_EQ(libCmd(QJ_SYSTEM_CMD_TYPE, QJ_INIT_LIB, 0, &list, sizeof list), 0u);
    auto info = std::make_unique<KX_CTRL_INFO>();
    ASSERT_EQ(libCmd(QJ_CTRL_CMD_TYPE, QJ_GET_CTRL_INFO, kCtrl0, info.get(), sizeof *info), 0u);
    EXPECT_EQ(info->deviceInterface.pciLinkSpeed, 4);
    EXPECT_EQ(info->temperatureROC, c.roc);
    EXPECT_EQ(info->hwPresent.tempSensorROC, c.rocPresent);
    EXPECT_EQ(info->temperatureCtrl, c.ctrl);
    EXPECT_EQ(info->hwPresent.tempSensorCtrl, c.ctrlPresent);
    EXPECT_EQ(info->pdMixSupport.ctrlSupportsSAS, c.sas);
    EXPECT_EQ(info->pdMixSupport.ctrlSupportsSATA, c.sata);
    EXPECT_EQ(info->secureBootHashSlotsRemaining, 3);
    EXPECT_EQ(info->secureBootDetails.hardSecure, 1);
    EXPECT_EQ(info->secureBootDetails.softSecure, 0);
    EXPECT_EQ(info->secureBootDetails.secureBootEnabled, 1);
    EXPECT_EQ(info->secureBootDetails.keyUpdatePending, 1);
    EXPECT_EQ(info->adapterOperations.supportSecurity, 0u);
    EXPECT_EQ(info->adapterOperations.supportEKM, 1u);
    endIsolatedCase();
}
class CtrlInfoSensors : public ::testing::TestWithParam<SensorCase> {};
TEST_P(CtrlInfoSensors, TemperaturesAndDriveKinds) {
    QJ_ISOLATED(sensors(GetParam()));
}
// The name strings become part of the gtest names, so each must be unique and free of spaces and
// dashes.
INSTANTIATE_TEST_SUITE_P(Pages, CtrlInfoSensors, ::testing::ValuesIn(kSensorCases),
                         [](const ::testing::TestParamInfo<SensorCase>& i) {
                             return std::string(i.param.name);
                         });

}  // namespace
