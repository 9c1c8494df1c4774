#include "hbalib/src/core/QjBytes.h"
#include "hbalib/src/core/QjCtrlRecord.h"
#include "hbalib/src/common/source/ItCtrlInfo.h"
#include "hbalib/src/common/source/ItEnclosure.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <string>

#include "hbalib/src/common/source/ItDeviceCache.h"
#include "hbalib/src/common/source/ItImages.h"
#include "hbalib/src/common/source/ItLifecycle.h"
#include "hbalib/src/common/source/ItPages.h"
#include "hbalib/src/common/source/ItPsoc.h"
#include "hbalib/src/common/source/QjItLib.h"
#include "libmods/DataPro/QjLibStatus.h"

namespace qjit {

using qjcore::GetField;
using qjcore::PutField;
using PageBuffer = qjcore::QJPageBuffer;

namespace {

using PageStep = qjcore::QJPageStep;
template <typename Get>
PageStep readStep(PageBuffer& page, const char* allocLine, const char* failLine, bool required, Get get) {
    return qjcore::QJReadStep(DebugLog, "GetCtrlInfoFunc", page, allocLine, failLine, required, get);
}

// The spin-up group of IO unit page 11 (bytes 8 and 9): 0 or the page's
// status (logged as the caller's); the outputs stay 0 on failure.
U32 readSpinup(U32 ctrlId, const char* fn, U8* driveCount, U8* delay) {
    PageBuffer page(sizeof(MPI26_CONFIG_PAGE_IO_UNIT_11));
    if (page.p == nullptr) {
        DebugLog(8, "%s: [pIOUnitPage11] Memory alloc failed", fn);
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    }
    const U32 rval = GetIoUnitPage11(ctrlId, &page.p);
    if (rval != 0) {
        DebugLog(8, "%s: GetIoUnitPage11 failed rval 0x%x", fn, rval);
        return rval;
    }
    *driveCount = page.p[offsetof(MPI26_CONFIG_PAGE_IO_UNIT_11, SpinupGroupParameters)];
    *delay = page.p[offsetof(MPI26_CONFIG_PAGE_IO_UNIT_11, SpinupGroupParameters) + 1];
    return 0;
}


// Drives that may spin up within a minute; a count that does not fit the
// record's byte is reported as the most it can hold rather than cut.
U8 drivesPerMinute(U8 driveCount, U8 delay) {
    if (delay == 0)
        return 0;
    const U32 perMinute = U32(driveCount) * 60 / delay;
    return perMinute > 255 ? 255 : static_cast<U8>(perMinute);
}

// PCIe link rate codes of PCIe IO unit page 1 as the record's speed numbers.
U8 pcieRateNumber(U8 rate) {
    switch (rate) {
        case 0x20:
            return 1;
        case 0x30:
            return 2;
        case 0x40:
            return 3;
        case 0x50:
            return 4;
        default:
            return 0;
    }
}

// The largest link rate the adapter's PCIe phys allow (0 when unknown) into
// *speed: 0, or 0x8015.
U32 maxPcieLinkSpeed(U32 ctrlId, U8* speed) {
    *speed = 0;
    PageBuffer page0(36);
    PageStep s0 = readStep(page0, "%s: [pPCIeIoUnit0] Memory alloc failed", "%s: GetPcieIOUnitPage0 failed 0x%x",
                           false, [&](U8** p) { return GetPcieIOUnitPage0(ctrlId, p); });
    if (!s0.ok)
        return s0.stop;
    PageBuffer page1(32);
    U32 length1 = 0;
    PageStep s1 = readStep(page1, "%s: [pPCIeIoUnit1] Memory alloc failed", "%s: GetPcieIOUnitPage1 failed 0x%x",
                           false, [&](U8** p) { return GetPcieIOUnitPage1(ctrlId, p, &length1); });
    if (!s1.ok)
        return s1.stop;
    constexpr U32 kFirstEntry = offsetof(MPI26_CONFIG_PAGE_PIOUNIT_1, PhyData);
    constexpr U32 kEntry = sizeof(MPI26_PCIE_IO_UNIT1_PHY_DATA);
    constexpr U32 kRate = offsetof(MPI26_PCIE_IO_UNIT1_PHY_DATA, MaxMinLinkRate);
    U32 phys = page0.p[offsetof(MPI26_CONFIG_PAGE_PIOUNIT_0, NumPhys)];
    for (U32 i = 0; i < phys && kFirstEntry + kEntry * (i + 1) <= length1; ++i) {
        U8 code = pcieRateNumber(page1.p[kFirstEntry + kEntry * i + kRate]);
        if (code > *speed)
            *speed = code;
    }
    return 0;
}


// Step of the record with the image components: the running firmware, the
// boot images, the package and the NVDATA versions. Sets *psocAllowed when
// the firmware is new enough to report its PSoC part number. 0 or 0x8015.
// Apart from the IR library's: cached boot versions, the PSoC gate, fails on no memory.
U32 fillImageComponents(U32 ctrlId, QJ_CTRL* ctrl, KX_CTRL_INFO* info, bool* psocAllowed) {
    const char* fn = "GetCtrlInfoFunc";
    info->imageComponentCount = 0;
    char firmware[12] = {};
    if (GetFirmwareVersion(ctrlId, firmware) == 0) {
        qjcore::QJComponent c(info, "APP ");
        c.append(firmware);
        ++info->imageComponentCount;
        int major = 0, minor = 0, unit = 0, dev = 0;
        if (std::sscanf(firmware, "%d.%d.%d.%d", &major, &minor, &unit, &dev) == 4 && major > 23) {
            *psocAllowed = true;
            DebugLog(2, "%s: readPSOC 0x%x", fn, 1u);
        }
    }

    bool haveBootVersions = true;
    if (ctrl->biosVersion == 0) {
        U32 x86 = 0, efi = 0, fcode = 0;
        const U32 rval = GetBIOSVersion(ctrlId, &x86, &efi, &fcode);
        if (rval != 0) {
            DebugLog(8, "%s: Get BIOS version failed rval1 0x%x", fn, rval);
            haveBootVersions = false;
        } else {
            ctrl->biosVersion = x86;
            ctrl->efiVersion = efi;
            ctrl->fcodeVersion = fcode;
        }
    }
    if (haveBootVersions)
        qjcore::QJAddBootComponent(info, ctrl->biosVersion, ctrl->efiVersion, ctrl->fcodeVersion);

    std::memcpy(info->packageVersion, ctrl->packageVersion, sizeof ctrl->packageVersion);

    PageBuffer page(sizeof(MPI2_CONFIG_PAGE_IO_UNIT_0));
    PageStep step = readStep(page, "%s: [pIOUnitPage0] Memory alloc failed", "%s: IO Unite Page 0 failed rval 0x%x",
                             false, [&](U8** p) { return GetIoUnitPage0(ctrlId, p); });
    if (step.stop != 0)
        return step.stop;
    if (step.ok)
        qjcore::QJAddNvdataComponent(info, GetField<U32>(page.p, offsetof(MPI2_CONFIG_PAGE_IO_UNIT_0, NvdataVersionDefault)),
                                     GetField<U32>(page.p, offsetof(MPI2_CONFIG_PAGE_IO_UNIT_0, NvdataVersionPersistent)),
                                     " (D) ", " (P)");
    return 0;
}

// Step of the record with the PSoC: the component from the digits, read
// from the PSoC once per controller and then reused.
void fillPsoc(U32 ctrlId, QJ_CTRL* ctrl, KX_CTRL_INFO* info, bool psocAllowed) {
    const char* fn = "GetCtrlInfoFunc";
    if (!ctrl->psocRead) {
        const bool versionChip = ctrl->pciDeviceId == 0xAC || ctrl->pciDeviceId == 0xAF || ctrl->pciDeviceId == 0xD1;
        U8 digits[sizeof ctrl->psocDigits] = {};
        U32 rval = 0;
        if (versionChip) {
            rval = psocReadVersion(ctrlId, digits);
        } else if (ctrl->iocFacts.MsgVersion == 0x0206 && psocAllowed) {
            rval = psocGetPartNo(ctrlId, digits);
        } else {
            DebugLog(2, "%s: PSOC reading part number is not supported", fn);
            return;
        }
        if (rval != 0) {
            DebugLog(8, "%s: Reading PSOC version failed 0x%x", fn, rval);
            return;
        }
        std::memcpy(ctrl->psocDigits, digits, sizeof digits);
        ctrl->psocRead = true;
    }
    if (!qjcore::QJRoomForComponent(info))
        return;
    const U8* d = ctrl->psocDigits;
    char text8[48], text3[16];
    std::snprintf(text8, sizeof text8, "%d%d%d%d%d%d%d%d", d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7]);
    std::snprintf(text3, sizeof text3, "%d%d%d", d[5], d[6], d[7]);
    KX_FLASH_COMP_INFO* slot = &info->imageComponent[info->imageComponentCount++];
    DebugLog(2, "%s: psocFWversion %s", fn, text8);
    if (std::strtoull(text8, nullptr, 10) == 0)
        return;
    std::memset(slot->name, 0, sizeof slot->name);
    std::memcpy(slot->name, "PSOC", 4);
    std::memset(slot->version, 0, sizeof slot->version);
    std::memcpy(slot->version, text8, std::min(std::strlen(text8), sizeof slot->version - 1));
    std::memset(info->pSoC.partNumber, 0, sizeof info->pSoC.partNumber);
    std::memcpy(info->pSoC.partNumber, text8, std::min<size_t>(5, std::strlen(text8)));
    info->pSoC.firmwareVer = static_cast<U16>(std::strtoul(text3, nullptr, 10));
    info->adapterOperationExt.adapterOperations5.supportPSOCUpdate = 1;
    info->adapterOperationExt.adapterOperations6.supportPSoCVersionInfo = 1;
    info->adapterOperationExt.adapterOperations6.supportPSoCPartInfo = 1;
    DebugLog(2, "%s: pCtrlInfo->pSoC.partNumber %s", fn, reinterpret_cast<const char*>(info->pSoC.partNumber));
    DebugLog(2, "%s: pCtrlInfo->pSoC.firmwareVer %d", fn, info->pSoC.firmwareVer);
}

// Manufacturing page 7's connectors: whether enclosures are numbered by
// their receptacle ids (1 to 8).
U32 fillEnclosureEnumeration(U32 ctrlId, KX_CTRL_INFO* info) {
    const char* fn = "GetCtrlInfoFunc";
    PageBuffer page(64);
    PageStep step = readStep(page, "%s: [pMnfPage7] Memory alloc failed", "%s: Error getting Man page 7 0x%x", false,
                             [&](U8** p) { return GetManufacturingPage7(ctrlId, KX_MPI2_CONFIG_ACTION_READ_CURRENT, p, &page.length); });
    if (!step.ok)
        return step.stop;
    qjcore::QJFillEnclEnumeration(info, page.p, page.length, DebugLog, fn,
                                  "%s: Error Invalid ReceptacleID 0x%x for Ph 0x%x in Man Page 7 must be between (1..%x)");
    return 0;
}

// Platform security: the SPDM protocol and whether the certificate slot
// waits to be provisioned. 0 or 0x8015.
U32 fillPlatformSecurity(U32 ctrlId, const QJ_CTRL* ctrl, KX_CTRL_INFO* info) {
    const char* fn = "GetCtrlInfoFunc";
    if ((ctrl->iocFacts.IOCCapabilities & 0x00400000u) == 0)
        return 0;
    info->adapterOperationExt.adapterOperations5.supportPlatformSec = 1;
    PageBuffer page49(16);
    PageStep step = readStep(page49, "%s: [pMfgPage49] Memory alloc failed", "%s: GetIOCExtMfgPage49 failed rval 0x%x",
                             false, [&](U8** p) { return GetIOCExtMfgPage49(ctrlId, p); });
    if (!step.ok)
        return step.stop;
    if ((page49.p[8] & 0x04) == 0)
        return 0;
    DebugLog(2, "%s: Security Protocol: SPDM", fn);
    PageBuffer security(4264);
    if (security.p == nullptr) {
        DebugLog(8, "%s: [pSecurityPage0] Memory alloc failed", fn);
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    }
    const U32 rval = GetSecurityPage0(ctrlId, 0, 0, &security.p);
    if ((rval & 0x3FFF) == 0x0F || (rval & 0x3FFF) == 0x08)
        info->adapterStatus2.certificateProvision = 1;
    return 0;
}

// Manufacturing page 20 (read from NVRAM): the lowest firmware version the
// adapter's downgrade gate lets be downloaded.
void fillDowngradeGate(U32 ctrlId, KX_CTRL_INFO* info) {
    const char* fn = "GetCtrlInfoFunc";
    PageBuffer page(12);
    if (page.p == nullptr) {
        DebugLog(8, "%s: [pMfgPage20] Memory alloc failed", fn);
        return;
    }
    const U32 rval = qjcore::QJReadPage(ItChannel(), ctrlId, KX_MPI2_CONFIG_PAGETYPE_MANUFACTURING, 20, 0, 0, 12,
                                        KX_MPI2_CONFIG_ACTION_READ_NVRAM, &page.p);
    if (rval == 0) {
        info->adapterOperationExt.adapterOperations7.supportFwDowngradeGate = 1;
        info->minDownloadVersion = GetField<U32>(page.p, 8);
        DebugLog(2, "%s: Page read SUCCESS (rval=0x%x) MinFwDnldVersion=0x%x", fn, rval, info->minDownloadVersion);
    } else {
        DebugLog(8, "%s: Page read FAILED (rval=0x%x)", fn, rval);
        DebugLog(8, "%s: GetMfgPage20 failed (rval=0x%x) - minDownloadVersion left at 0", fn, rval);
    }
}
}  // namespace

// Each library knows its own chip families; only the text is shared.
U32 GetChipName(U16 deviceId, U8 revision, char* text) {
    static const qjcore::QJChipFamily kFamilies[] = {{0xAA, 0xAF, {"A0", "B0", "C0", nullptr}},
                                                     {0xC0, 0xC9, {"A0", "A1", "B0", "C0"}},
                                                     {0xD0, 0xD2, {"A0", "A0", "B0", "C0"}},
                                                     {0xE1, 0xE2, {"A0", nullptr, nullptr, nullptr}},
                                                     {0xE5, 0xE6, {"A0", nullptr, nullptr, nullptr}}};
    return qjcore::QJChipName(kFamilies, std::size(kFamilies), deviceId, revision, text);
}

// Apart from the IR library's: PCIe, PSoC, security and spin-up steps, no RAID ones.
U32 GetCtrlInfoFunc(U32 ctrlId, KX_CTRL_INFO* info) {
    const char* fn = "GetCtrlInfoFunc";
    QJ_CTRL* ctrl = GetCtrl(ctrlId);
    if (ctrl == nullptr) {
        DebugLog(8, "%s: pCtrl is NULL", fn);
        return QJ_STATUS_INVALID_CTRL;
    }
    if (info == nullptr)
        return QJ_STATUS_INVALID_DATA_PTR;
    std::memset(info, 0, sizeof *info);

    if (const U32 stop = qjcore::QJReadPciIdentity(info, ctrlId, GetChipName, DebugLog, fn,
                                                   "%s: Memory alloc pIOCPage0 failed", "%s: GetIOCPage0 failed rval 0x%x",
                                                   "%s: pCtrlInfo->pci.chipRevision %.2s"))
        return stop;
    if (info->pci.devId == 0xE2 || info->pci.devId == 0xE6)
        info->adapterOperationExt.adapterOperations5.supportSecureBoot = 1;

    info->hostInterface.PCIE = 1;
    qjcore::QJFillCommonInterfaces(info);
    info->deviceInterface.SATA_6G = 1;

    // Manufacturing page 9: whether the adapter takes PCIe devices.
    {
        PageBuffer page(sizeof(MPI2_CONFIG_PAGE_MAN_9));
        PageStep step = readStep(page, "%s: Memory alloc pMnfPage9 failed", "%s: GetManufacturingPage9 failed rval 0x%x",
                                 false, [&](U8** p) { return GetManufacturingPage9(ctrlId, p); });
        if (step.stop != 0)
            return step.stop;
        if (step.ok)
            info->adapterOperationExt.adapterOperations5.supportPCIe =
                (GetField<U16>(page.p, offsetof(MPI2_CONFIG_PAGE_MAN_9, Flags)) >> 4) & 1;
    }

    U32 rval = maxPcieLinkSpeed(ctrlId, &info->deviceInterface.maxPciLinkSpeed);
    if (rval != 0)
        return rval;

    // The controller object's ports.
    DebugLog(2, "%s: m_portCount: %d", fn, ctrl->portCount);
    qjcore::QJFillPorts(info, *ctrl);
    info->adapterOperationExt.adapterOperations5.supportNvmeWidths = 1;
    info->maxLDs = 0;
    info->maxLdsPerArray = 0;

    // Manufacturing page 0: the board's name and serial number.
    {
        PageBuffer page(sizeof(MPI2_CONFIG_PAGE_MAN_0));
        PageStep step = readStep(page, "%s: Memory alloc pMnfPage0 failed", "%s: GetManufacturingPage0 failed rval 0x%x",
                                 true, [&](U8** p) { return GetManufacturingPage0(ctrlId, p); });
        if (!step.ok)
            return step.stop;
        std::memcpy(info->productName, page.p + offsetof(MPI2_CONFIG_PAGE_MAN_0, BoardName), 16);
        std::memcpy(info->serialNo, page.p + offsetof(MPI2_CONFIG_PAGE_MAN_0, BoardTracerNumber), 16);
        std::memcpy(ctrl->productName, info->productName, sizeof ctrl->productName);
    }

    // Manufacturing page 5: the first phy's SAS address and the phy count.
    {
        PageBuffer page(sizeof(MPI2_CONFIG_PAGE_MAN_5));
        U32 length = 0;
        PageStep step = readStep(page, "%s: Memory alloc pMnfPage5 failed", "%s: GetManufacturingPage5 failed rval 0x%x",
                                 true, [&](U8** p) { return GetManufacturingPage5(ctrlId, p, &length); });
        if (!step.ok)
            return step.stop;
        if (length >= offsetof(MPI2_CONFIG_PAGE_MAN_5, Phy) + sizeof(U64))
            info->hostInterface.portAddr[0] = GetField<U64>(page.p, offsetof(MPI2_CONFIG_PAGE_MAN_5, Phy));
        info->adapterOperations.supportMoreThan8Phys = 1;
        if (page.p[offsetof(MPI2_CONFIG_PAGE_MAN_5, NumPhys)] > 16)
            info->adapterOperations3.supportMoreThan16Phys = 1;
    }

    // No NVRAM, memory, volumes or failing drives: the record is zero there.
    qjcore::QJFillIocLimits(info, ctrl->iocFacts);
    info->pdPresentCount = static_cast<U16>(GetPdInfoCount(ctrlId));
    info->pdDiskPresentCount = static_cast<U16>(GetPdDiskPresentCount(ctrlId));
    info->pdOperations.supportLinkSpeedPhysical = 1;
    info->pdOperations.supportPDFWWriteBuffer16 = 1;

    bool psocAllowed = false;
    rval = fillImageComponents(ctrlId, ctrl, info, &psocAllowed);
    if (rval != 0)
        return rval;
    fillPsoc(ctrlId, ctrl, info, psocAllowed);

    // IO unit page 7: the link speed and the two temperature sensors.
    {
        PageBuffer page(sizeof(MPI2_CONFIG_PAGE_IO_UNIT_7));
        PageStep step = readStep(page, "%s: [pIOUnitPage7] Memory alloc failed", "%s: Get IOUnitPage7 failed rval 0x%x",
                                 false, [&](U8** p) { return GetIoUnitPage7(ctrlId, p); });
        if (step.stop != 0)
            return step.stop;
        qjcore::QJFillTemperatures(info, step.ok ? page.p : nullptr);
        if (step.ok) {
            const U8* p = page.p;
            info->deviceInterface.pciLinkSpeed = p[offsetof(MPI2_CONFIG_PAGE_IO_UNIT_7, PCIeSpeed)];
            DebugLog(2, "%s: IOCTemperature = 0x%x Board Temperature = 0x%x", fn,
                     GetField<U16>(p, offsetof(MPI2_CONFIG_PAGE_IO_UNIT_7, IOCTemperature)),
                     GetField<U16>(p, offsetof(MPI2_CONFIG_PAGE_IO_UNIT_7, BoardTemperature)));
        }
    }

    // IO unit page 12: secure boot.
    {
        PageBuffer page(sizeof(MPI26_CONFIG_PAGE_IO_UNIT_12));
        PageStep step = readStep(page, "%s: [pIOUnitPage12] Memory alloc failed", "%s: GetIoUnitPage12 failed rval 0x%x",
                                 false, [&](U8** p) { return GetIoUnitPage12(ctrlId, p); });
        if (step.stop != 0)
            return step.stop;
        if (step.ok) {
            info->secureBootHashSlotsRemaining = page.p[offsetof(MPI26_CONFIG_PAGE_IO_UNIT_12, NumHashSlotsRemaining)];
            const U32 flags = GetField<U32>(page.p, offsetof(MPI26_CONFIG_PAGE_IO_UNIT_12, Flags));
            const U32 mode = (flags >> 1) & 3;
            info->secureBootDetails.softSecure = mode == 1;
            info->secureBootDetails.hardSecure = mode == 2;
            info->secureBootDetails.secureBootEnabled = flags & 1;
            info->secureBootDetails.keyUpdatePending = (flags >> 3) & 1;
        }
    }

    qjcore::QJFillFlashSize(info, ctrlId, UploadImage, DebugLog, fn,
                            "%s: Upload Image for flashSize=0x%x, bytesRead=0x%x");

    // SAS IO unit page 1: which drive kinds the adapter takes.
    {
        PageBuffer page(sizeof(MPI2_CONFIG_PAGE_SASIOUNIT_1));
        PageStep step = readStep(page, "%s: [pSasIOUnitPage1] Memory alloc failed",
                                 "%s: GetSasIOUnitPage1 failed rval 0x%x", false,
                                 [&](U8** p) { return GetSasIOUnitPage1(ctrlId, p); });
        if (step.stop != 0)
            return step.stop;
        if (step.ok)
            qjcore::QJFillDriveKinds(info, page.p);
    }

    // What an IT adapter's firmware does not do.
    if (IsCtrlIT(ctrlId)) {
        qjcore::QJFillPlainProperties(&info->properties, true);
        info->ddfSize = 0;
        info->pdMixSupport.allowMixInLD = 0;
        info->pdMixSupport.allowSSDMixInLD = 0;
        info->pdMixSupport.allowMixSSDHDDInLD = 0;
    }
    info->adapterStatus.supportPdFwDownload = 1;
    info->adapterOperations.supportMultipath = 1;
    info->raidLevels.raidLevel_00_unsupported = 1;
    info->pdMixSupport.allowSataInCluster = 0;
    info->partitionsInDDF = 0;
    info->adapterOperations.supportAllowedOps = 1;

    if ((rval = fillEnclosureEnumeration(ctrlId, info)) != 0)
        return rval;
    if ((rval = fillPlatformSecurity(ctrlId, ctrl, info)) != 0)
        return rval;
    const U16 devId = info->pci.devId;
    if (devId == 0xE1 || devId == 0xE2 || devId == 0xE5 || devId == 0xE6) {
        info->adapterOperationExt.adapterOperations6.supportPackageIncompatibilityReporting = 1;
        info->adapterStatus2.packageStampMismatchError = (ctrl->iocFacts.IOCExceptions >> 11) & 1;
        if (ctrl->iocFacts.IOCExceptions & (1u << 12))
            DebugLog(8, "%s: SPDM self test has failed", fn);
    }

    // Spin-up: an optional page whose failure leaves the fields 0.
    {
        U8 count = 0, delay = 0;
        if (readSpinup(ctrlId, fn, &count, &delay) == 0) {
            info->properties.spinupDriveCount = count;
            info->properties.spinupDelay = delay;
            info->maxDAPdCountSpinup60 = drivesPerMinute(count, delay);
        }
    }

    // The EKM helper page: drive security and external key management.
    {
        PageBuffer page(16);
        PageStep step = readStep(page, "%s: [pEKMPage] Memory alloc failed", "%s: GetEKMHelperExtendedPage failed rval 0x%x",
                                 false, [&](U8** p) { return GetEKMHelperExtendedPage(ctrlId, 0, p); });
        if (step.stop != 0)
            return step.stop;
        if (step.ok) {
            info->adapterOperations.supportSecurity = page.p[10] & 1;
            info->adapterOperations.supportEKM = (page.p[10] >> 1) & 1;
            DebugLog(2, "%s: supportSecurity: %d, supportEKM: %d", fn, info->adapterOperations.supportSecurity,
                     info->adapterOperations.supportEKM);
        }
    }

    fillDowngradeGate(ctrlId, info);

    DebugLog(1, "%s: Exit ", fn);
    return 0;
}

U32 ResetController(QJ_LIB_CMD_PARAM_T* p) { return qjcore::QJResetController(p, "ResetController: retVal = 0x%x "); }

// Apart from the IR library's: from the spin-up group, not the manufacturing pages.
U32 GetCtrlProp(QJ_LIB_CMD_PARAM_T* p) {
    const char* fn = "GetCtrlProp";
    if (p == nullptr || p->pData == nullptr) {
        DebugLog(8, "%s: [plcp] or [pData] NULL", fn);
        return QJ_STATUS_INVALID_DATA_PTR;
    }
    if (p->dataSize < sizeof(KX_CTRL_PROP)) {
        DebugLog(8, "%s: dataSize (0x%x) < KX_CTLR_PROP (0x%lx)", fn, p->dataSize,
                 static_cast<unsigned long>(sizeof(KX_CTRL_PROP)));
        return QJ_STATUS_INVALID_DATA_SIZE;
    }
    auto* prop = static_cast<KX_CTRL_PROP*>(p->pData);
    std::memset(prop, 0, sizeof *prop);
    qjcore::QJFillPlainProperties(prop, true);
    return readSpinup(p->ctrlId, fn, &prop->spinupDriveCount, &prop->spinupDelay);
}

U32 GetOOBStatus(QJ_LIB_CMD_PARAM_T* p) {
    const char* fn = "GetOOBStatus";
    if (p == nullptr || p->pData == nullptr) {
        DebugLog(8, "%s: Either plcp or pData was NULL", fn);
        return QJ_STATUS_INVALID_DATA_PTR;
    }
    auto* dcmd = static_cast<QJ_DCMD_INPUT_T*>(p->pData);
    if (dcmd->pData == nullptr) {
        DebugLog(8, "%s: Input parameter to the command was NULL.", fn);
        return QJ_STATUS_INVALID_DATA_PTR;
    }
    constexpr U32 kStateSize = sizeof(U32);
    if (dcmd->dataTransferLength < kStateSize) {
        DebugLog(8, "%s: dataTransferLength (0x%x) < OXU_REG_STATE (0x%lx)", fn, dcmd->dataTransferLength,
                 static_cast<unsigned long>(kStateSize));
        return QJ_STATUS_INVALID_DATA_SIZE;
    }
    if (GetCtrl(p->ctrlId) == nullptr)
        return QJ_STATUS_INVALID_CTRL;
    constexpr U32 kNotReady = 11, kOperational = 12, kMightHaveReset = 0;
    U32 state = kMightHaveReset;
    std::memcpy(dcmd->pData, &state, sizeof state);
    // The first SAS device (get-next from 0xFFFF) probes the firmware. An
    // adapter without end devices answers that there is no next page: its
    // firmware answered, so it is as operational as one that has devices.
    PageBuffer page(56);
    if (page.p == nullptr)
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    const U32 rval = qjcore::QJReadPage(ItChannel(), p->ctrlId, KX_MPI2_CONFIG_PAGETYPE_EXTENDED, 0,
                                        KX_MPI2_CONFIG_EXTPAGETYPE_SAS_DEVICE, 0x0000FFFFu, 56,
                                        KX_MPI2_CONFIG_ACTION_READ_CURRENT, &page.p);
    U32 answer = 0;
    if (rval == 0 || rval == qjcore::QJ_IOC_STATUS_BASE + KX_MPI2_IOCSTATUS_CONFIG_INVALID_PAGE) {
        state = kOperational;
        DebugLog(2, "%s: Controller is operational, controller state: 0x%x", fn, state);
    } else if (rval == qjcore::QJ_CONFIG_NOT_READY) {
        state = kNotReady;
        DebugLog(2, "%s: Controller is not ready,controller state: 0x%x", fn, state);
    } else {
        DebugLog(8, "%s: Controller might have reset,controller state: 0x%x", fn, state);
        answer = rval;
    }
    std::memcpy(dcmd->pData, &state, sizeof state);
    return answer;
}

namespace {

U16 troubledPds(U32 ctrlId) {
    U16 n = 0;
    QJ_IT_PD_INFO_T e{};
    for (bool more = GetFirstPD(ctrlId, &e); more; more = GetNextPD(ctrlId, e.deviceId, &e))
        n = static_cast<U16>(n + qjcore::QJPdInTrouble(e));
    return n;
}

const qjcore::QJHealthProfile kHealth{
    &gQJSystemIT, DebugLog, GetCtrlInfoFunc, troubledPds, GetEnclListFunc, GetEnclStatusFunc, FillEnclElemHealth,
    "GetCtrlHealthwithId",
    "%s: ERROR: Invalid ctrlId 0x%x",
    "%s: ERROR: GetCtrlInfoFunc failed, rval 0x%x",
    "%s: GetEnclListFunc failed, rval 0x%x",
    "%s: GetEnclStatusFunc failed. Encl deviceId 0x%x may be turned off, rval 0x%x",
    "%s: [pEnclStatus] Memory alloc failed",
    "GetCtrlHealth",
    "%s: Error: dataSize (0x%x) < QJ_CTRL_HEALTH_S (0x%lx)",
    "%s: Error: [plcp->pData] is NULL ",
    "GetSystemHealth",
    "%s: GetCtrlHealthwithId failed rval 0x%x"};

}  // namespace

U32 GetCtrlHealthwithId(U32 ctrlId, QJ_CTRL_HEALTH_T* health) {
    return qjcore::QJGetCtrlHealthwithId(kHealth, ctrlId, health);
}
U32 GetCtrlHealth(QJ_LIB_CMD_PARAM_T* p) { return qjcore::QJGetCtrlHealth(kHealth, p); }
U32 GetSystemHealth(QJ_LIB_CMD_PARAM_T* p) { return qjcore::QJGetSystemHealth(kHealth, p); }

}  // namespace qjit
