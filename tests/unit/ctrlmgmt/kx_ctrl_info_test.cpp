// Bit members of the controller information record land on the byte and bit
// the firmware uses; the asserts in the header cover the whole-byte fields.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlInfo.h"

namespace {

struct BitCase {
    const char* name;
    std::function<void(KX_CTRL_INFO&)> set;
    unsigned byte;
    U8 mask;
};

}  // namespace

TEST(KxCtrlInfo, BitMembersSitWhereTheFirmwarePutsThem) {
    const BitCase cases[] = {
        {"hostInterface.PCIE", [](KX_CTRL_INFO& i) { i.hostInterface.PCIE = 1; }, 32, 0x02},
        {"deviceInterface.SAS_22_5G", [](KX_CTRL_INFO& i) { i.deviceInterface.SAS_22_5G = 1; }, 104,
         0x80},
        {"hwPresent.upgradablePSOC", [](KX_CTRL_INFO& i) { i.hwPresent.upgradablePSOC = 1; }, 1457,
         0x80},
        {"raidLevels.SSCraidLevel_1E_EC",
         [](KX_CTRL_INFO& i) { i.raidLevels.SSCraidLevel_1E_EC = 1; }, 1502, 0x01},
        {"adapterOperations.supportAllowedOps",
         [](KX_CTRL_INFO& i) { i.adapterOperations.supportAllowedOps = 1; }, 1506, 0x40},
        {"adapterOperations.supportSnapshot",
         [](KX_CTRL_INFO& i) { i.adapterOperations.supportSnapshot = 1; }, 1507, 0x40},
        {"ldOperations.writePolicy", [](KX_CTRL_INFO& i) { i.ldOperations.writePolicy = 1; }, 1508,
         0x02},
        {"pdOperations.supportThirdPartyLockStatus",
         [](KX_CTRL_INFO& i) { i.pdOperations.supportThirdPartyLockStatus = 1; }, 1519, 0x04},
        {"pdMixSupport.allowMixSSDHDDInLD",
         [](KX_CTRL_INFO& i) { i.pdMixSupport.allowMixSSDHDDInLD = 1; }, 1520, 0x40},
        {"adapterStatus.maintenanceMode",
         [](KX_CTRL_INFO& i) { i.adapterStatus.maintenanceMode = 3; }, 1529, 0x18},
        {"adapterStatus.fwFlashDeviceStatus",
         [](KX_CTRL_INFO& i) { i.adapterStatus.fwFlashDeviceStatus = 3; }, 1529, 0x60},
        {"properties.perfTuners.mode", [](KX_CTRL_INFO& i) { i.properties.perfTuners.mode = 3; },
         1583, 0x03},
        {"pdsForRaidLevels.minPdRaidLevel_1",
         [](KX_CTRL_INFO& i) { i.pdsForRaidLevels.minPdRaidLevel_1 = 0xF; }, 1890, 0x0F},
        {"pdsForRaidLevels.maxPdRaidLevel_1",
         [](KX_CTRL_INFO& i) { i.pdsForRaidLevels.maxPdRaidLevel_1 = 0xFF0; }, 1891, 0xFF},
        {"adapterOperations2.activePassive",
         [](KX_CTRL_INFO& i) { i.adapterOperations2.activePassive = 3; }, 1959, 0x06},
        {"cluster.passive", [](KX_CTRL_INFO& i) { i.cluster.passive = 1; }, 2000, 0x40},
        {"cluster.currentTopology", [](KX_CTRL_INFO& i) { i.cluster.currentTopology = 3; }, 2001,
         0x06},
        {"adapterOperations3.supportPersonalityChange",
         [](KX_CTRL_INFO& i) { i.adapterOperations3.supportPersonalityChange = 3; }, 2024, 0x03},
        {"cpld.cpldInFlash", [](KX_CTRL_INFO& i) { i.cpld.cpldInFlash = 1; }, 2028, 0x01},
        {"adapterOperations4.supportNVMePassthru",
         [](KX_CTRL_INFO& i) { i.adapterOperations4.supportNVMePassthru = 1; }, 2045, 0x20},
        {"adapterOperations5.supportProfileChange",
         [](KX_CTRL_INFO& i) { i.adapterOperationExt.adapterOperations5.supportProfileChange = 3; },
         2120, 0x06},
        {"adapterOperations6.supportCtrlPropExt",
         [](KX_CTRL_INFO& i) { i.adapterOperationExt.adapterOperations6.supportCtrlPropExt = 1; },
         2124, 0x08},
        {"adapterOperations6.supportFactoryRepurpose",
         [](KX_CTRL_INFO& i) {
             i.adapterOperationExt.adapterOperations6.supportFactoryRepurpose = 1;
         },
         2127, 0x80},
        {"adapterOperations7.supportFwDowngradeGate",
         [](KX_CTRL_INFO& i) {
             i.adapterOperationExt.adapterOperations7.supportFwDowngradeGate = 1;
         },
         2128, 0x20},
        {"adapterStatus2.packageStampMismatchError",
         [](KX_CTRL_INFO& i) { i.adapterStatus2.packageStampMismatchError = 1; }, 2381, 0x04},
        {"secureBootDetails.keyUpdatePending",
         [](KX_CTRL_INFO& i) { i.secureBootDetails.keyUpdatePending = 1; }, 2383, 0x08},
        {"prop.OnOffProperties.enableBlockSIDAuth",
         [](KX_CTRL_INFO& i) { i.prop.OnOffProperties.enableBlockSIDAuth = 1; }, 2388, 0x08},
        {"pdFwDownloadOptions.disablePDFWDownloadModeE",
         [](KX_CTRL_INFO& i) { i.pdFwDownloadOptions.disablePDFWDownloadModeE = 1; }, 2481, 0x04},
    };
    for (const BitCase& c : cases) {
        SCOPED_TRACE(c.name);
        KX_CTRL_INFO info;
        std::memset(&info, 0, sizeof(info));
        c.set(info);
        const U8* bytes = reinterpret_cast<const U8*>(&info);
        for (unsigned b = 0; b < sizeof(info); ++b) {
            if (b == c.byte)
                EXPECT_EQ(bytes[b], c.mask);
            else if (bytes[b] != 0)
                ADD_FAILURE() << "stray byte " << b;
        }
    }
}

TEST(KxCtrlInfo, OverlaidViewsShareTheirBytes) {
    KX_CTRL_INFO info;
    std::memset(&info, 0, sizeof(info));
    info.clusterPermitted = 2;
    info.clusterActive = 1;
    EXPECT_EQ(info.maxHANodes, 2);
    EXPECT_EQ(info.reserved6, 1);

    std::strcpy(info.imageComponent[2].version, "5.1");
    EXPECT_STREQ(info.imageComponent[2].pkgVer, "5.1");

    info.properties.viewSpace = 0x5A;
    EXPECT_EQ(info.properties.autoSnapVDSpace, 0x5A);
    EXPECT_EQ(info.properties.OnOffProperties2.enableLargeQD, 1);
    EXPECT_EQ(info.properties.OnOffProperties2.enableLargeIOSupport, 0);
}
