// The integrated-RAID library's controller information: the controller
// record with the RAID limits and volume counts, properties, manufacturing
// defaults, health, PHYs and connectors, the emulated firmware commands with
// the two configuration-page pass-throughs, version texts and the extended
// image lookup.
#include "irlib/src/IrCtrlInfo.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <new>
#include <vector>

#include "hbalib/src/core/QjBytes.h"
#include "hbalib/src/core/QjConfigPage.h"
#include "hbalib/src/core/QjCtrlRecord.h"
#include "hbalib/src/core/QjPhyRecords.h"
#include "irlib/src/IrDeviceCache.h"
#include "irlib/src/IrEnclosure.h"
#include "irlib/src/IrFlash.h"
#include "irlib/src/IrLib.h"
#include "irlib/src/IrPages.h"
#include "irlib/src/IrPassThru.h"
#include "irlib/src/IrRaidPages.h"
#include "libmods/DataPro/QjLibStatus.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxMfcDefaults.h"

namespace qjir {

using qjcore::GetField;

namespace {

using PageBuffer = qjcore::QJPageBuffer;

QJ_DCMD_INPUT_T* dcmdOf(QJ_LIB_CMD_PARAM_T* p) {
    return p != nullptr ? static_cast<QJ_DCMD_INPUT_T*>(p->pData) : nullptr;
}

U32 readSasDevice0ByHandle(U32 ctrlId, U16 handle, U8** page) {
    return GetSasDevicePage0(ctrlId, 0x20000000u | handle, page);
}

const qjcore::QJPhyWalkHooks kPhyHooks{GetSASPhyPage0, readSasDevice0ByHandle, nullptr};

// Walks the volumes of the active configuration: `volume` for each volume
// page 0 read, `member` for each of its members' physical disk page 0 (or
// the status of a read that failed). The failures of the configuration and
// volume pages are logged in the caller's words and only end or skip.
void walkActiveVolumes(U32 ctrlId, const char* fn, const std::function<void(const U8*)>& volume,
                       const std::function<void(const U8*, U32)>& member) {
    U8* config = nullptr;
    U32 rval = GetRaidConfigPage(ctrlId, KX_MPI2_RAID_CONFIG_PGAD_ACTIVE, &config);
    std::unique_ptr<U8, decltype(&std::free)> configOwner(config, &std::free);
    if (rval != 0) {
        DebugLog("%s: GetRaidConfigPage failed rval:%d\n", fn, rval);
        return;
    }
    PageBuffer vol(QJ_IR_VOL0_BYTES);
    PageBuffer disk(sizeof(KX_MPI2_CONFIG_PAGE_RD_PDISK_0));
    if (vol.p == nullptr || disk.p == nullptr)
        return;
    const U32 elements = config[offsetof(KX_MPI2_CONFIG_PAGE_RAID_CONFIGURATION_0, NumElements)];
    for (U32 i = 0; i < elements; ++i) {
        const U8* e = config + QJ_IR_RAID_CONFIG_FIRST_ELEMENT + 8 * i;
        if ((GetField<U16>(e, 0) & KX_MPI2_RAIDCONFIG0_EFLAGS_MASK_ELEMENT_TYPE) !=
            KX_MPI2_RAIDCONFIG0_EFLAGS_VOLUME_ELEMENT)
            continue;
        DEVICE_SELECTION sel;
        std::memset(&sel, 0, sizeof sel);
        sel.ctrlId = ctrlId;
        sel.devHandle = GetField<U16>(e, 2);
        sel.pageForm = QJ_IR_PAGE_FORM_HANDLE;
        rval = GetRaidVolumePage0(&sel, &vol.p);
        if (rval != 0) {
            DebugLog("%s: GetVolumePage0 failed rval %d\n", fn, rval);
            continue;
        }
        volume(vol.p);
        // The reader keeps NumPhysDisks within the page.
        const U32 members = vol.p[offsetof(KX_MPI2_CONFIG_PAGE_RAID_VOL_0, NumPhysDisks)];
        for (U32 m = 0; m < members; ++m) {
            DEVICE_SELECTION ds;
            std::memset(&ds, 0, sizeof ds);
            ds.ctrlId = ctrlId;
            ds.physDiskNumOrLun = vol.p[offsetof(KX_MPI2_CONFIG_PAGE_RAID_VOL_0, PhysDisk) + 4 * m + 2];
            member(disk.p, GetPhysDiskPage0(&ds, &disk.p));
        }
    }
}

// Volume counts of the active configuration (MaxVolumes non-zero): a page
// that cannot be read only leaves the counts lower.
void countVolumes(U32 ctrlId, KX_CTRL_INFO* info) {
    walkActiveVolumes(
        ctrlId, "GetCtrlInfoFunc",
        [&](const U8* vol) {
            switch (vol[offsetof(KX_MPI2_CONFIG_PAGE_RAID_VOL_0, VolumeState)]) {
                case 0x05:
                    ++info->ldPresentCount;
                    break;
                case 0x04:
                    ++info->ldPresentCount;
                    ++info->ldDegradedCount;
                    break;
                case 0x01:
                    ++info->ldPresentCount;
                    ++info->ldOfflineCount;
                    break;
                default:
                    break;
            }
        },
        [&](const U8* disk, U32 rval) {
            if (rval == 0 && (disk[offsetof(KX_MPI2_CONFIG_PAGE_RD_PDISK_0, PhysDiskState)] & 0xFB) != 0x03)
                ++info->pdDiskFailedCount;
        });
}

// Step of the record with the image components.
// Apart from the HBA library's: no PSoC, the image's package text, no step fails the record.
void fillImageComponents(U32 ctrlId, CQJCtrl* ctrl, KX_CTRL_INFO* info) {
    const char* fn = "GetCtrlInfoFunc";
    info->imageComponentCount = 0;
    char text[16] = {};
    if (GetFirmwareVersion(ctrlId, text) == 0) {
        qjcore::QJComponent c(info, "APP ");
        c.append(text);
        ++info->imageComponentCount;
    }
    U32 x86 = 0, efi = 0, fcode = 0;
    const U32 rval = GetAllBiosVersions(ctrlId, &x86, &efi, &fcode);
    if (rval != 0)
        DebugLog("GetCtrlInfoFunc: Get BIOS version failed rval1 0x%x\n", rval);
    else
        qjcore::QJAddBootComponent(info, x86, efi, fcode);
    // The package text is the firmware image's, read once per controller.
    if (ctrl->packageVersion[0] == 0) {
        char package[16] = {};
        if (GetPackageVersion(ctrlId, package) == 0)
            std::memcpy(ctrl->packageVersion, package, sizeof ctrl->packageVersion - 1);
    }
    std::memset(info->packageVersion, 0, sizeof info->packageVersion);
    std::memcpy(info->packageVersion, ctrl->packageVersion,
                std::min(sizeof info->packageVersion - 1, sizeof ctrl->packageVersion));
    info->packageVersion[sizeof info->packageVersion - 1] = '\0';

    PageBuffer page(20);
    if (page.p == nullptr)
        return;
    if (GetIoUnitPage0(ctrlId, &page.p) != 0) {
        DebugLog("%s: IO Unit Page 0 failed\n", fn);
        return;
    }
    qjcore::QJAddNvdataComponent(info, GetField<U32>(page.p, offsetof(MPI2_CONFIG_PAGE_IO_UNIT_0, NvdataVersionDefault)),
                                 GetField<U32>(page.p, offsetof(MPI2_CONFIG_PAGE_IO_UNIT_0, NvdataVersionPersistent)),
                                 " (default) ", " (persistent)");
}


// Manufacturing page 7's receptacle ids: whether enclosures are numbered by
// them (1 to 8).
void fillEnclosureEnumeration(U32 ctrlId, KX_CTRL_INFO* info) {
    PageBuffer page(64);
    if (page.p == nullptr || GetManufacturingPage7(ctrlId, KX_MPI2_CONFIG_ACTION_READ_CURRENT, &page.p,
                                                   &page.length) != 0)
        return;
    qjcore::QJFillEnclEnumeration(info, page.p, page.length, IrLevelLog, "GetCtrlInfoFunc", nullptr);
}

// The RAID steps of the record (MaxVolumes non-zero).
void fillRaidCapabilities(U32 ctrlId, KX_CTRL_INFO* info, const U8* ioc6, bool haveIoc6, const U8* mfg4,
                          bool haveMfg4) {
    const U32 capabilities = haveIoc6 ? GetField<U32>(ioc6, 4) : 0;
    const U32 mfgFlags = haveMfg4 ? GetField<U32>(mfg4, 8) : 0;
    if ((capabilities & 0x02) && !(mfgFlags & 0x08))
        info->raidLevels.raidLevel_0 = 1;
    if ((capabilities & 0x08) && !(mfgFlags & 0x10))
        info->raidLevels.raidLevel_1 = 1;
    if ((capabilities & 0x04) && !(mfgFlags & 0x20)) {
        info->raidLevels.raidLevel_1E = 1;
        info->raidLevels.raidLevel_1E_RLQ0 = 1;
    }
    info->adapterOperations.foreignConfigImport = 1;
    info->adapterOperations.globalHotSpares = 1;
    info->adapterOperations.supportMultipath = 1;
    info->adapterOperations.supportOddEveninRAID1E = 1;
    info->adapterOperations.supportOCEwithNoDriveAddition = 1;
    PageBuffer mfg10(104);
    if (mfg10.p != nullptr && GetManufacturingPage10(ctrlId, &mfg10.p) == 0 && mfg10.p[4] != 0) {
        info->adapterOperations.supportOddEveninRAID1E = (mfg10.p[12] & 0x02) ? 0 : 1;
        info->adapterOperations.supportOCEwithNoDriveAddition = (mfg10.p[12] & 0x01) ? 0 : 1;
        const U8 pi = mfg10.p[13] & 0x01;
        info->adapterOperations2.supportPIcontroller = pi;
        info->properties.OnOffProperties.enablePI = pi;
        if (pi)
            DebugLog("GetCtrlInfoFunc: Controller is PI Supported, %d\n", pi);
        else
            DebugLog("GetCtrlInfoFunc: Controller is not PI Supported, %d\n", pi);
    }
    info->adapterOperations.rbldRate = 0;
    info->adapterOperations.ccRate = 0;
    info->adapterOperations.bgiRate = 0;
    info->ldOperations.readPolicy = 0;
    info->ldOperations.writePolicy = 0;
    info->ldOperations.ioPolicy = 0;
    info->ldOperations.accessPolicy = 0;
    info->ldOperations.diskCachePolicy = 1;
    info->pdOperations.forceOnline = 1;
    info->pdOperations.forceOffline = 1;
    info->pdOperations.forceRebuild = 1;
}

void fillRaidLimits(const CQJCtrl* ctrl, KX_CTRL_INFO* info, const U8* ioc6, bool haveIoc6) {
    info->stripeSizeOptions.min = 7;
    info->stripeSizeOptions.max = 7;
    info->pdsForRaidLevels.minPdRaidLevel_0 = 2;
    info->pdsForRaidLevels.maxPdRaidLevel_0 = 8;
    info->pdsForRaidLevels.minPdRaidLevel_1 = 2;
    info->pdsForRaidLevels.maxPdRaidLevel_1 = 2;
    info->pdsForRaidLevels.minPdRaidLevel_1E = 3;
    info->pdsForRaidLevels.maxPdRaidLevel_1E = 8;
    info->maxGlobalHSPs = 1;
    if (haveIoc6 && IsIOCPage6(ctrl->iocFacts)) {
        info->pdsForRaidLevels.minPdRaidLevel_0 = ioc6[12] & 0x0F;
        info->pdsForRaidLevels.maxPdRaidLevel_0 = ioc6[8];
        info->pdsForRaidLevels.minPdRaidLevel_1 = ioc6[13] & 0x0F;
        info->pdsForRaidLevels.maxPdRaidLevel_1 = ioc6[9];
        info->pdsForRaidLevels.minPdRaidLevel_1E = ioc6[14] & 0x0F;
        info->pdsForRaidLevels.maxPdRaidLevel_1E = ioc6[10];
        info->pdsForRaidLevels.minPdRaidLevel_1E_RLQ0 = ioc6[14] & 0x0F;
        info->pdsForRaidLevels.maxPdRaidLevel_1E_RLQ0 = ioc6[10];
        info->maxGlobalHSPs = ioc6[20];
        const U8 stripe = ConvertStripeToMRFormat(GetField<U32>(ioc6, 28));
        info->stripeSizeOptions.min = stripe;
        info->stripeSizeOptions.max = stripe;
        DebugLog("GetCtrlInfoFunc: SupportedStripeSizeMapRAID1E 0x%x\n", GetField<U32>(ioc6, 32));
    }
    info->maxArms = static_cast<U8>(info->pdsForRaidLevels.maxPdRaidLevel_0);
    info->maxSpans = 1;
    info->maxArrays = 2;
}

}  // namespace

// ---- controller record ------------------------------------------------------------------------

// Each library knows its own chip families; only the text is shared.
U32 GetChipName(U16 deviceId, U8 revision, char* text) {
    static const qjcore::QJChipFamily kFamilies[] = {{0x90, 0x91, {"A0", "B0", "C0", nullptr}},
                                                     {0x94, 0x97, {"A0", "B0", "C0", nullptr}},
                                                     {0xC0, 0xC9, {"A0", "A1", nullptr, nullptr}}};
    return qjcore::QJChipName(kFamilies, std::size(kFamilies), deviceId, revision, text);
}

U8 PciBusTypeOfConfigSpace(const U8* config) {
    constexpr U8 kPciX = 0x07, kPciExpress = 0x10;
    constexpr U32 kFirst = 0x40, kLast = 0xFC;
    bool seen[256] = {};
    U32 at = config[0x34];
    // The list lives after the standard header; a pointer outside it, or
    // one already followed, ends the walk.
    while (at != 0 && at >= kFirst && at <= kLast && !seen[at]) {
        seen[at] = true;
        const U8 id = config[at];
        if (id == kPciX)
            return QJ_IR_BUS_PCIX;
        if (id == kPciExpress)
            return QJ_IR_BUS_PCIE;
        DebugLog("GetPCIBusType: PCI cap Id %d", id);
        at = config[at + 1];
    }
    return QJ_IR_BUS_UNKNOWN;
}

U32 GetPCIBusType(U32 ctrlId, U8* busType) {
    if (busType == nullptr)
        return QJ_STATUS_INVALID_DATA_PTR;
    *busType = QJ_IR_BUS_UNKNOWN;
    if (GetCtrl(ctrlId) == nullptr)
        return QJ_STATUS_INVALID_CTRL;
    U8 config[qjcore::QJ_PCI_CONFIG_SPACE] = {};
    // A space that could not be read tells no bus: its failure is the
    // answer, not a bus of no known type.
    if (const U32 rc = qjcore::GetPCIInfoFunc(IrChannel(), ctrlId, config, sizeof config))
        return rc;
    *busType = PciBusTypeOfConfigSpace(config);
    return 0;
}

U32 GetMetaDataSize(U32) { return 512; }

U8 ConvertStripeToMRFormat(U32 map) {
    if (map == 0)
        return 7;
    U8 bit = 0;
    while ((map & 1u) == 0) {
        map >>= 1;
        ++bit;
    }
    return bit;
}

U16 GetCtrlPredictFailCount(U32 ctrlId) {
    PageBuffer ioc6(60);
    if (ioc6.p == nullptr)
        return 0;
    U32 rval = GetIOCPage6(ctrlId, &ioc6.p);
    if (rval != 0) {
        DebugLog("GetPredictFailCount: GetIOCPage6 failed rval %d\n", rval);
        return 0;
    }
    if (ioc6.p[offsetof(KX_MPI2_CONFIG_PAGE_IOC_6, MaxVolumes)] == 0)
        return 0;
    // The members are read, but no member state is counted as predictive.
    walkActiveVolumes(ctrlId, "GetPredictFailCount", [](const U8*) {}, [](const U8*, U32 r) {
        if (r != 0)
            DebugLog("GetPredictFailCount: GetPhysDiskPage0 failed rval %d\n", r);
    });
    return 0;
}

// Apart from the HBA library's: RAID steps, none of its PCIe, PSoC and security ones.
U32 GetCtrlInfoFunc(U32 ctrlId, KX_CTRL_INFO* info) {
    const char* fn = "GetCtrlInfoFunc";
    CQJCtrl* ctrl = GetCtrl(ctrlId);
    if (ctrl == nullptr) {
        DebugLog("GetCtrlInfoFunc: pCtrl is NULL\n");
        return QJ_STATUS_INVALID_CTRL;
    }
    if (info == nullptr)
        return QJ_STATUS_INVALID_DATA_PTR;
    std::memset(info, 0, sizeof *info);

    // 1. IOC page 0: the PCI identity.
    if (const U32 stop = qjcore::QJReadPciIdentity(info, ctrlId, GetChipName, IrLevelLog, fn,
                                                   "%s: Memory alloc pIOCPage0 failed\n",
                                                   "%s: GetIOCPage0 failed rval 0x%x\n",
                                                   "%s: pCtrlInfo->pci.chipRevision %.2s\n"))
        return stop;

    // 2. The bus type from the PCI capability list.
    {
        U8 bus = QJ_IR_BUS_UNKNOWN;
        if (const U32 rc = GetPCIBusType(ctrlId, &bus)) {
            IrLevelLog(1, "%s: GetPCIBusType failed rval 0x%x\n", fn, rc);
            return rc;
        }
        info->hostInterface.PCIX = bus == QJ_IR_BUS_PCIX ? 1 : 0;
        info->hostInterface.PCIE = bus == QJ_IR_BUS_PCIE ? 1 : 0;
    }

    // 3. Interfaces and ports.
    qjcore::QJFillCommonInterfaces(info);
    info->deviceInterface.SATA_1_5G = 1;
    qjcore::QJFillPorts(info, *ctrl);
    info->adapterOperations.supportMoreThan8Phys = ctrl->portCount > 8 ? 1 : 0;

    // 4. IOC page 6: the number of volumes.
    PageBuffer ioc6(60);
    if (ioc6.p == nullptr)
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    bool haveIoc6 = false;
    {
        U32 real = 0;
        const U32 rval = IsIOCPage6(ctrl->iocFacts)
                             ? ReadPage(ctrlId, KX_MPI2_CONFIG_PAGETYPE_IOC, 6, 0, 0, 60,
                                        KX_MPI2_CONFIG_ACTION_READ_CURRENT, &ioc6.p, &real)
                             : QJ_STATUS_INVALID_CONFIG_PAGE;
        if (rval != 0) {
            DebugLog("GetCtrlInfoFunc: GetIOCPage6 failed rval %d\n", rval);
            std::memset(ioc6.p, 0, 60);
        } else {
            haveIoc6 = true;
            // Fields past what the page holds read 0.
            if (real < 60)
                std::memset(ioc6.p + real, 0, 60 - real);
        }
    }
    const U8 maxVolumes = ioc6.p[offsetof(KX_MPI2_CONFIG_PAGE_IOC_6, MaxVolumes)];
    info->maxLDs = maxVolumes;
    info->maxLdsPerArray = 1;

    // 5. Manufacturing page 0: the board's name and serial number.
    {
        PageBuffer page(76);
        const qjcore::QJPageStep step = qjcore::QJReadStep(
            IrLevelLog, fn, page, "%s: Memory alloc pMnfPage0 failed\n", "%s: GetManufacturingPage0 failed rval 0x%x\n",
            true, [&](U8** p) { return GetManufacturingPage0(ctrlId, p); });
        if (!step.ok)
            return step.stop;
        std::memcpy(info->productName, page.p + offsetof(MPI2_CONFIG_PAGE_MAN_0, BoardName), 16);
        std::memcpy(info->serialNo, page.p + offsetof(MPI2_CONFIG_PAGE_MAN_0, BoardTracerNumber), 16);
    }

    // 6. Manufacturing page 5: the first phy's SAS address.
    {
        PageBuffer page(32);
        const qjcore::QJPageStep step = qjcore::QJReadStep(
            IrLevelLog, fn, page, "%s: Memory alloc pMnfPage5 failed\n", "%s: GetManufacturingPage5 failed rval 0x%x\n",
            true, [&](U8** p) { return GetManufacturingPage5(ctrlId, p, &page.length); });
        if (!step.ok)
            return step.stop;
        constexpr U32 kFirstPhy = offsetof(MPI2_CONFIG_PAGE_MAN_5, Phy);
        const U64 address = page.length >= kFirstPhy + sizeof(U64) ? GetField<U64>(page.p, kFirstPhy) : 0;
        const bool noSerial =
            std::all_of(std::begin(info->serialNo), std::end(info->serialNo), [](char c) { return c == 0; });
        if (noSerial) {
            char text[17] = {};
            FormatSASAddr(address, text);
            std::memcpy(info->serialNo, text, std::min(sizeof info->serialNo, sizeof text - 1));
        }
        info->hostInterface.portAddr[0] = address;
    }

    // 7. Hardware, limits and counts.
    qjcore::QJFillIocLimits(info, ctrl->iocFacts);
    info->hwPresent.nvram = maxVolumes != 0 ? 1 : 0;
    info->pdPresentCount = static_cast<U16>(GetPDCount(ctrlId));
    info->pdDiskPresentCount = static_cast<U16>(GetPdDiskPresentCount(ctrlId));
    info->pdDiskPredFailureCount = GetCtrlPredictFailCount(ctrlId);

    // 8. Volume counts.
    if (maxVolumes != 0)
        countVolumes(ctrlId, info);

    // 9. Image components.
    fillImageComponents(ctrlId, ctrl, info);

    // 10. IO unit page 7: the temperatures; SAS IO unit page 1: drive kinds.
    {
        PageBuffer page(40);
        if (page.p == nullptr)
            return QJ_STATUS_MEMORY_ALLOC_FAILED;
        U32 rval = GetIoUnitPage7(ctrlId, &page.p);
        if (rval != 0)
            DebugLog("GetCtrlInfoFunc: GetSasIOUnitPage7 failed rval 0x%x", rval);
        qjcore::QJFillTemperatures(info, rval == 0 ? page.p : nullptr);
    }
    qjcore::QJFillFlashSize(info, ctrlId, UploadImage, IrLevelLog, fn,
                            "%s: Upload Image for flashSize=0x%x, bytesRead=0x%x\n");
    {
        PageBuffer page(32);
        if (page.p == nullptr)
            return QJ_STATUS_MEMORY_ALLOC_FAILED;
        if (GetSasIOUnitPage1(ctrlId, &page.p) == 0)
            qjcore::QJFillDriveKinds(info, page.p);
    }

    // 11. Metadata, properties and drive mixing.
    info->ddfSize = 64;
    PageBuffer mfg4(108);
    if (mfg4.p == nullptr)
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    bool haveMfg4 = false;
    {
        U32 rval = GetManufacturingPage4(ctrlId, &mfg4.p);
        if (rval != 0) {
            DebugLog("GetCtrlInfoFunc: GetManufacturingPage4 failed rval %d\n", rval);
        } else {
            haveMfg4 = true;
            info->pdMixSupport.allowMixInLD = 0;
            QJ_LIB_CMD_PARAM_T prop;
            std::memset(&prop, 0, sizeof prop);
            prop.cmdType = QJ_CTRL_CMD_TYPE;
            prop.cmd = 1;
            prop.ctrlId = ctrlId;
            prop.pData = &info->properties;
            prop.dataSize = sizeof info->properties;
            GetCtrlProp(&prop);
            info->ddfSize = static_cast<U16>(GetMetaDataSize(0));
            DebugLog("ExtFlags: %x\n", GetField<U16>(mfg4.p, 9));
            info->pdMixSupport.allowMixSSDHDDInLD = (mfg4.p[10] >> 6) & 1;
            info->pdMixSupport.allowSSDMixInLD = (mfg4.p[10] >> 7) & 1;
        }
    }
    info->adapterStatus.supportPdFwDownload = 1;

    // 12. RAID capabilities.
    if (maxVolumes != 0)
        fillRaidCapabilities(ctrlId, info, ioc6.p, haveIoc6, mfg4.p, haveMfg4);
    else
        info->adapterOperations.supportMultipath = 1;

    // 13.
    info->raidLevels.raidLevel_00_unsupported = 1;
    info->pdMixSupport.allowSataInCluster = 0;

    // 14. RAID limits.
    if (maxVolumes != 0)
        fillRaidLimits(ctrl, info, ioc6.p, haveIoc6);

    // 15.
    info->partitionsInDDF = info->maxLDs;
    info->adapterOperations.supportAllowedOps = 1;
    fillEnclosureEnumeration(ctrlId, info);
    DebugLog("%s: Exit\n", fn);
    return 0;
}

U32 GetCtrlInfo(QJ_LIB_CMD_PARAM_T* p) {
    return qjcore::QJGetCtrlInfo(p, GetCtrlInfoFunc, "GetCtrlInfo: Memory alloc failed\n");
}

// ---- properties and defaults ------------------------------------------------------------------

// Apart from the HBA library's: an IR adapter's rates come from its manufacturing pages.
U32 GetCtrlProp(QJ_LIB_CMD_PARAM_T* p) {
    if (p == nullptr || p->pData == nullptr)
        return QJ_STATUS_INVALID_DATA_PTR;
    if (p->dataSize < sizeof(KX_CTRL_PROP))
        return QJ_STATUS_INVALID_DATA_SIZE;
    auto* prop = static_cast<KX_CTRL_PROP*>(p->pData);
    std::memset(prop, 0, sizeof *prop);
    // An IT adapter's rates stay 0, its auto-rebuild off, without JBOD.
    if (IsCtrlIT(p->ctrlId)) {
        qjcore::QJFillPlainProperties(prop, false);
        return 0;
    }
    PageBuffer mfg4(108);
    if (mfg4.p == nullptr) {
        DebugLog("GetCtrlProp: Memory alloc pMnfPage4 failed\n");
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    }
    if (GetManufacturingPage4(p->ctrlId, &mfg4.p) == 0) {
        const U8 rate = mfg4.p[101];
        prop->rebuildRate = rate;
        prop->ccRate = rate;
        prop->bgiRate = rate;
        prop->coercionMode = static_cast<U8>((GetField<U32>(mfg4.p, 8) >> 10) & 0x7);
        prop->disableAutoRebuild = ((GetField<U32>(mfg4.p, 76) | GetField<U32>(mfg4.p, 80)) >> 2) & 1;
    }
    PageBuffer mfg10(104);
    if (mfg10.p == nullptr) {
        DebugLog("GetCtrlProp: Memory alloc pMnfPage10 failed\n");
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    }
    const U32 rval = GetManufacturingPage10(p->ctrlId, &mfg10.p);
    if (rval == 0)
        prop->OnOffProperties.enablePI = mfg10.p[13] & 1;
    prop->loadBalanceMode = 1;
    prop->OnOffProperties.copyBackDisabled = 1;
    prop->disableBatteryWarning = 1;
    return rval;
}

U32 GetMFCDefaults(QJ_LIB_CMD_PARAM_T* p) {
    QJ_DCMD_INPUT_T* dcmd = dcmdOf(p);
    if (dcmd == nullptr || dcmd->pData == nullptr)
        return QJ_STATUS_INVALID_DATA_PTR;
    if (dcmd->dataTransferLength < QJ_IR_MFC_DEFAULTS_BYTES)
        return QJ_STATUS_INVALID_DATA_SIZE;
    auto* out = static_cast<U8*>(dcmd->pData);
    std::memset(out, 0, QJ_IR_MFC_DEFAULTS_BYTES);
    if (IsCtrlIT(p->ctrlId))
        return 0;
    PageBuffer mfg10(104);
    if (mfg10.p == nullptr)
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    U32 rval = GetManufacturingPage10(p->ctrlId, &mfg10.p);
    if (rval == 0 && mfg10.p[4] != 0) {
        auto* defaults = reinterpret_cast<KX_MFC_DEFAULTS*>(out);
        defaults->treatR1EAsR10 = (mfg10.p[12] >> 2) & 1;
        DebugLog("GetMFCDefaults: ctrlID:%d treatR1EAsR10:%d\n", int(p->ctrlId & 0xFF), int(defaults->treatR1EAsR10));
    }
    return rval;
}

// ---- health -----------------------------------------------------------------------------------

namespace {

U16 troubledPds(U32 ctrlId) {
    U16 n = 0;
    std::vector<QJ_IR_PD_INFO_T> drives;
    if (GetPdSnapshot(ctrlId, &drives))
        for (const QJ_IR_PD_INFO_T& e : drives)
            n = static_cast<U16>(n + qjcore::QJPdInTrouble(e));
    return n;
}

// The health lines of this library carry the command's name, and neither
// an unknown controller nor the command's own checks are logged.
const qjcore::QJHealthProfile kHealth{
    &gQJSystemIR, IrLevelLog, GetCtrlInfoFunc, troubledPds, GetEnclListFunc, GetEnclStatusFunc, FillEnclElemHealth,
    "GetCtrlHealth",
    nullptr,
    "%s: GetCtrlInfoFunc failed, rval 0x%x\n",
    "%s: GetEnclListFunc failed, rval 0x%x\n",
    "%s: GetEnclStatusFunc failed. Encl deviceId %d may be turned off, rval 0x%x\n",
    "%s: Memory alloc failed\n",
    "GetCtrlHealth",
    nullptr,
    nullptr,
    "GetSystemHealth",
    "%s: GetCtrlHealth failed, rval = %X\n"};

}  // namespace

U32 GetCtrlHealthwithId(U32 ctrlId, QJ_CTRL_HEALTH_T* health) {
    return qjcore::QJGetCtrlHealthwithId(kHealth, ctrlId, health);
}
U32 GetCtrlHealth(QJ_LIB_CMD_PARAM_T* p) { return qjcore::QJGetCtrlHealth(kHealth, p); }
U32 GetSystemHealth(QJ_LIB_CMD_PARAM_T* p) { return qjcore::QJGetSystemHealth(kHealth, p); }

U32 ResetController(QJ_LIB_CMD_PARAM_T* p) { return qjcore::QJResetController(p, "ResetController: retVal = 0x%x \n"); }

// ---- PHYs and connectors ----------------------------------------------------------------------

// Apart from the HBA library's: the IO unit page alone, without connectors.
U32 GetSASPhyConnection(U32 ctrlId, KX_SAS_PHY_CONNECTIONS* record) {
    if (record == nullptr)
        return QJ_STATUS_INVALID_DATA_PTR;
    std::memset(record, 0, sizeof *record);
    PageBuffer unit(36);
    if (unit.p == nullptr)
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    U32 rval = GetSasIOUnitPage0(ctrlId, &unit.p, &unit.length);
    if (rval != 0) {
        DebugLog("GetSASPhyConnection: GetSasIOUnitPage0 failed rval 0x%x\n", rval);
        return rval;
    }
    // The getter keeps NumPhys within the page; the record holds 24.
    record->count = std::min<U32>(unit.p[qjcore::QJ_SAS_UNIT0_NUM_PHYS], qjcore::QJ_PHY_RECORD_ENTRIES);
    qjcore::QJFillSasPhyEntries(ctrlId, record->phy, record->count, unit.p, nullptr, kPhyHooks);
    return rval;
}

U32 GetPHYConnections(QJ_LIB_CMD_PARAM_T* p) {
    QJ_DCMD_INPUT_T* dcmd = dcmdOf(p);
    if (dcmd == nullptr || dcmd->pData == nullptr)
        return QJ_STATUS_INVALID_DATA_PTR;
    if (dcmd->dataTransferLength < sizeof(KX_SAS_PHY_CONNECTIONS))
        return QJ_STATUS_INVALID_DATA_SIZE;
    return GetSASPhyConnection(p->ctrlId, static_cast<KX_SAS_PHY_CONNECTIONS*>(dcmd->pData));
}

// Apart from the HBA library's: a builder the DCMD calls after its own size check.
U32 GetControllerConnectorInfo(U32 ctrlId, KX_SAS_CONNECTORS* record) {
    if (record == nullptr) {
        DebugLog("GetControllerConnectorInfo: pData was NULL");
        return QJ_STATUS_INVALID_DATA_PTR;
    }
    std::memset(record, 0, sizeof *record);
    PageBuffer man7(64);
    if (man7.p == nullptr)
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    const U32 rval = GetManufacturingPage7(ctrlId, KX_MPI2_CONFIG_ACTION_READ_CURRENT, &man7.p, &man7.length);
    if (rval != 0) {
        DebugLog("GetControllerConnectorInfo: GetManufacturingPage7 failed 0x%x\n", rval);
        return rval;
    }
    // The getter keeps NumPhys within the page.
    qjcore::QJBuildSasConnectors(man7.p, man7.p[qjcore::QJ_MAN7_NUM_PHYS], record, nullptr);
    return 0;
}

// ---- emulated firmware commands ---------------------------------------------------------------

U32 SendDCMDPassthru(QJ_LIB_CMD_PARAM_T* p) {
    if (p == nullptr)
        return QJ_STATUS_INVALID_DATA_PTR;
    if (p->dataSize < sizeof(QJ_DCMD_INPUT_T)) {
        DebugLog("plcp->dataSize:%d QJ_DCMD_INPUT_S :%d", p->dataSize, int(sizeof(QJ_DCMD_INPUT_T)));
        return QJ_STATUS_INVALID_DATA_SIZE;
    }
    QJ_DCMD_INPUT_T* dcmd = dcmdOf(p);
    if (dcmd == nullptr)
        return QJ_STATUS_INVALID_DATA_PTR;
    DebugLog("SendDCMDPassthru Opcode: %x\n", dcmd->opCode);
    switch (dcmd->opCode) {
        case QJ_IR_DCMD_MFC_DEFAULTS_GET:
            return GetMFCDefaults(p);
        case QJ_IR_DCMD_PD_FW_DOWNLOAD_PREPARE:
            return PrepareForPDFirmwareDownload(p);
        case QJ_IR_DCMD_GET_PHY_CONNECTIONS:
            return GetPHYConnections(p);
        case QJ_IR_DCMD_GET_CONNECTORS:
            if (dcmd->dataTransferLength < sizeof(KX_SAS_CONNECTORS)) {
                DebugLog("GetControllerConnectorInfo: dataTransferLength (%d) < KX_SAS_CONNECTORS (%d)",
                         dcmd->dataTransferLength, int(sizeof(KX_SAS_CONNECTORS)));
                return QJ_STATUS_INVALID_DATA_SIZE;
            }
            return GetControllerConnectorInfo(p->ctrlId, static_cast<KX_SAS_CONNECTORS*>(dcmd->pData));
        case QJ_IR_DCMD_CONFIG_PAGE_PASSTHROUGH:
            return p->cmdParam_1b[0] == 1 ? ReadOrModifySASConfigPageFunc(p) : GetSASConfigPageFunc(p);
        default:
            DebugLog("SendDCMDPassthru Default case.\n");
            return QJ_STATUS_INVALID_CMD;
    }
}

// Not the HBA library's (the core's): the length is the nominal table's, the action unread.
U32 GetSASConfigPageFunc(QJ_LIB_CMD_PARAM_T* p) {
    QJ_DCMD_INPUT_T* dcmd = dcmdOf(p);
    if (dcmd == nullptr)
        return QJ_STATUS_INVALID_DATA_PTR;
    if (dcmd->dataTransferLength < sizeof(KX_SAS_CONFIG_PAGE))
        return QJ_STATUS_INVALID_DATA_SIZE;
    auto* cfg = static_cast<KX_SAS_CONFIG_PAGE*>(dcmd->pData);
    if (cfg == nullptr) {
        DebugLog("GetSASConfigPageFunc: Input parameter to the command was invalid.");
        return QJ_STATUS_INVALID_PARAMETER;
    }
    const bool extended = (cfg->pageType & KX_MPI2_CONFIG_PAGETYPE_MASK) == KX_MPI2_CONFIG_PAGETYPE_EXTENDED;
    const U32 nominal = getConfigurationPageSize(extended ? cfg->extPageType : cfg->pageType, cfg->pageNumber);
    if (nominal == 0) {
        DebugLog("GetSASConfigPageFunc: Invalid configuration page requested. Page type = %x, Ext Page type = %x, "
                 "Page number = %x",
                 cfg->pageType, cfg->extPageType, cfg->pageNumber);
        return QJ_STATUS_INVALID_CONFIG_PAGE;
    }
    if (nominal > dcmd->dataTransferLength) {
        DebugLog("GetSASConfigPageFunc: Insufficient data size");
        return QJ_STATUS_INVALID_DATA_SIZE;
    }
    PageBuffer page(nominal);
    if (page.p == nullptr)
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    U32 rval = ReadPage(p->ctrlId, cfg->pageType, cfg->pageNumber, cfg->extPageType, cfg->pageAddress, nominal,
                        KX_MPI2_CONFIG_ACTION_READ_CURRENT, &page.p, &page.length);
    if (rval != 0) {
        DebugLog("GetSASConfigPageFunc: GetConfigPage failed. RetVal = %x", rval);
        return rval;
    }
    if (U64(page.length) + KX_SAS_CONFIG_PAGE_HEAD > dcmd->dataTransferLength) {
        DebugLog("GetSASConfigPageFunc: Buffer Size smaller than the actual page Size \n");
        return QJ_STATUS_INVALID_DATA_SIZE;
    }
    std::memcpy(reinterpret_cast<U8*>(cfg) + KX_SAS_CONFIG_PAGE_HEAD, page.p, page.length);
    return 0;
}

U32 ReadOrModifySASConfigPageFunc(QJ_LIB_CMD_PARAM_T* p) {
    qjcore::QJPassThroughHead h;
    U32 rval = qjcore::QJConfigPassThroughHead(IrChannel(), p, &h);
    if (rval != 0)
        return rval;
    KX_SAS_CONFIG_PAGE* cfg = h.cfg;
    PageBuffer image(h.realLength);
    if (image.p == nullptr) {
        DebugLog("GetSASConfigPageFunc: [ptrConfigPage] Memory alloc failed");
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    }
    // Reads the page with `action` into the image.
    auto readInto = [&](U8 action, U32* length) -> U32 {
        U32 r = ReadPage(p->ctrlId, cfg->pageType, cfg->pageNumber, cfg->extPageType, cfg->pageAddress,
                         h.realLength, action, &image.p, length);
        if (r != 0)
            DebugLog("GetSASConfigPageFunc: GetConfigPage failed. rval:0x%x", r);
        return r;
    };
    switch (cfg->action) {
        case KX_MPI2_CONFIG_ACTION_PAGE_HEADER:
            rval = GetConfigPageSize(&h.rec);
            if (rval != 0)
                break;
            if (h.extended)
                cfg->extPageLength = h.rec.request.config.ExtPageLength;
            qjcore::QJPassThroughHeaderBytes(h);
            break;
        case KX_MPI2_CONFIG_ACTION_READ_CURRENT:
        case KX_MPI2_CONFIG_ACTION_READ_NVRAM: {
            U32 length = 0;
            rval = readInto(cfg->action, &length);
            if (rval != 0)
                break;
            if (h.extended)
                cfg->extPageLength = static_cast<U16>(length / KX_MPI2_PAGE_WORD);
            std::memcpy(h.pageBytes, image.p, h.span(length));
            break;
        }
        case KX_MPI2_CONFIG_ACTION_WRITE_NVRAM: {
            U32 length = 0;
            rval = readInto(KX_MPI2_CONFIG_ACTION_READ_NVRAM, &length);
            if (rval != 0)
                break;
            std::memcpy(image.p, h.pageBytes, h.span(length));
            QJ_IR_CMD_PARAM_T write = h.rec;
            write.pData = image.p;
            write.dataLen = std::max(length, h.realLength);  // the image's size
            write.direction = 1;
            rval = WriteConfigPage(&write, KX_MPI2_CONFIG_ACTION_WRITE_NVRAM);
            break;
        }
        default:
            // Nothing else is done here: not reported as done.
            DebugLog("GetSASConfigPageFunc: Invalid Action requested (0x%x)\n", cfg->action);
            rval = QJ_STATUS_INVALID_PARAMETER;
            break;
    }
    return rval;
}

// ---- versions and images ----------------------------------------------------------------------

U32 GetPackageVersion(U32 ctrlId, char* text) {
    if (text == nullptr)
        return QJ_STATUS_INVALID_DATA_PTR;
    U8 head[32] = {};
    if (const U32 rval = qjcore::QJReadFirmwareHead(UploadImage, IrLevelLog, "GetPackageVersion",
                                                    "%s: UploadImage failed, rval:0x%x\n", ctrlId, head, sizeof head, 0))
        return rval;
    std::snprintf(text, 16, "%s", qjcore::QJDottedVersion(GetField<U32>(head, 28)).c_str());
    return 0;
}

U32 GetFirmwareVersion(U32 ctrlId, char* text) {
    if (text == nullptr)
        return QJ_STATUS_INVALID_DATA_PTR;
    std::unique_ptr<U8[]> head(new (std::nothrow) U8[QJ_IR_FW_HEADER_BYTES]());
    if (!head)
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    if (const U32 rval = qjcore::QJReadFirmwareHead(UploadImage, IrLevelLog, "GetFirmwareVersion",
                                                    "%s: UploadImage failed, rval = 0x%x\n", ctrlId, head.get(),
                                                    QJ_IR_FW_HEADER_BYTES, 0))
        return rval;
    std::snprintf(text, 16, "%s", qjcore::QJDottedVersion(GetField<U32>(head.get(), 20)).c_str());
    return 0;
}

U32 GetFirmwareExtendedImage(U32 ctrlId, const U8* image, U32 imageSize, const U8** found, U32* foundSize,
                             U8 type) {
    if (GetCtrl(ctrlId) == nullptr)
        return QJ_STATUS_INVALID_CTRL;
    if (image == nullptr || found == nullptr)
        return QJ_STATUS_INVALID_DATA_PTR;
    *found = nullptr;
    if (foundSize != nullptr)
        *foundSize = 0;
    PageBuffer ioc0(28);
    if (ioc0.p == nullptr)
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    U32 rval = GetIOCPage0(ctrlId, &ioc0.p);
    if (rval != 0)
        return rval;
    const U16 vendorId = GetField<U16>(ioc0.p, 12);
    const U16 deviceId = GetField<U16>(ioc0.p, 14);
    const U8 revision = ioc0.p[16];

    constexpr U32 kHeaderBytes = 52;  // through NextImageHeaderOffset
    constexpr U32 kExtHeaderBytes = 16;
    if (imageSize < kHeaderBytes)
        return QJ_STATUS_IMAGE_NOT_FOUND;
    const U32 w0 = GetField<U32>(image, 0), w1 = GetField<U32>(image, 4);
    const U32 w2 = GetField<U32>(image, 8), w3 = GetField<U32>(image, 12);
    const bool pair = w0 == 0xEA000000u && w1 == 0x5AFAA55Au;
    const bool chained = pair ? (w2 == 0xA55AFAA5u && w3 == 0x5AA55AFAu) : (w1 & 0xA5155AFFu) < 2;
    if (!chained)
        return QJ_STATUS_IMAGE_NOT_FOUND;
    // Each header lies inside the image and after the one before it, so the
    // walk ends whatever the offsets say.
    U32 previous = 0;
    for (U32 at = GetField<U32>(image, 48); at != 0; at = GetField<U32>(image, at + 12)) {
        if (at <= previous || at > imageSize - kExtHeaderBytes)
            break;
        previous = at;
        const U8* ext = image + at;
        const U32 size = GetField<U32>(ext, 8);
        if (ext[0] != type)
            continue;
        if (size > imageSize - at)
            continue;
        if (type == QJ_IR_UPLOAD_ITYPE_NVDATA) {
            if (size < 94)
                continue;
            const U32 record = U32(GetField<U16>(ext, 92)) * 4 + 64;
            if (U64(record) + 50 > size)
                continue;
            if (GetField<U16>(ext, record + 40) != vendorId || GetField<U16>(ext, record + 42) != deviceId ||
                ext[record + 48] != revision)
                continue;
        }
        *found = ext;
        if (foundSize != nullptr)
            *foundSize = size;
        return 0;
    }
    return QJ_STATUS_IMAGE_NOT_FOUND;
}

}  // namespace qjir
