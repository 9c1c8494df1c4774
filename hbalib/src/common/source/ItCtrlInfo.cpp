#include "hbalib/src/common/source/ItCtrlInfo.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "hbalib/src/common/source/ItPages.h"
#include "hbalib/src/common/source/QjItLib.h"
#include "libmods/DataPro/QjLibStatus.h"

namespace qjit {

namespace {

// A page buffer from malloc, as the getters want it, freed on every path.
struct PageBuffer {
    U8* p;
    explicit PageBuffer(size_t size) : p(static_cast<U8*>(std::calloc(1, size))) {}
    ~PageBuffer() { std::free(p); }
    PageBuffer(const PageBuffer&) = delete;
    PageBuffer& operator=(const PageBuffer&) = delete;
};

template <typename T>
T field(const U8* page, size_t offset) {
    T v;
    std::memcpy(&v, page + offset, sizeof v);
    return v;
}

// One page of the record, read into its buffer. A required page's failure
// ends the build with its status, an optional one's is logged and leaves
// its fields as they are; no memory ends the build either way.
struct PageStep {
    bool ok;
    U32 stop;
};
template <typename Get>
PageStep readStep(PageBuffer& page, const char* allocLine, const char* failLine, bool required, Get get) {
    const char* fn = "GetCtrlInfoFunc";
    if (page.p == nullptr) {
        DebugLog(8, allocLine, fn);
        return {false, QJ_STATUS_MEMORY_ALLOC_FAILED};
    }
    U32 rval = get(&page.p);
    if (rval == 0)
        return {true, 0};
    DebugLog(8, failLine, fn, rval);
    return {false, required || rval == QJ_STATUS_MEMORY_ALLOC_FAILED ? rval : 0};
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

}  // namespace

U32 GetChipName(U16 deviceId, U8 revision, char* text) {
    if (text == nullptr)
        return QJ_STATUS_INVALID_DATA_PTR;
    // Names by revision 0-3 of each chip family; null: "X" and the revision.
    static const char* const kAA[] = {"A0", "B0", "C0", nullptr};
    static const char* const kC0[] = {"A0", "A1", "B0", "C0"};
    static const char* const kD0[] = {"A0", "A0", "B0", "C0"};
    static const char* const kE1[] = {"A0", nullptr, nullptr, nullptr};
    const char* const* names = nullptr;
    if (deviceId >= 0xAA && deviceId <= 0xAF)
        names = kAA;
    else if (deviceId >= 0xC0 && deviceId <= 0xC9)
        names = kC0;
    else if (deviceId >= 0xD0 && deviceId <= 0xD2)
        names = kD0;
    else if (deviceId == 0xE1 || deviceId == 0xE2 || deviceId == 0xE5 || deviceId == 0xE6)
        names = kE1;
    const char* name = names != nullptr && revision < 4 ? names[revision] : nullptr;
    char scratch[6] = {};
    if (name != nullptr)
        std::snprintf(scratch, sizeof scratch, "%s", name);
    else
        std::snprintf(scratch, sizeof scratch, "X%x", revision);
    text[0] = scratch[0];
    text[1] = scratch[1];
    text[2] = '\0';
    return 0;
}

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

    // IOC page 0: the PCI identity. Without it there is no record.
    {
        PageBuffer page(sizeof(MPI2_CONFIG_PAGE_IOC_0));
        PageStep step = readStep(page, "%s: Memory alloc pIOCPage0 failed", "%s: GetIOCPage0 failed rval 0x%x", true,
                                 [&](U8** p) { return GetIOCPage0(ctrlId, p); });
        if (!step.ok)
            return step.stop;
        const U8* p = page.p;
        info->pci.vendorId = field<U16>(p, offsetof(MPI2_CONFIG_PAGE_IOC_0, VendorID));
        info->pci.devId = field<U16>(p, offsetof(MPI2_CONFIG_PAGE_IOC_0, DeviceID));
        info->pci.subVendorId = field<U16>(p, offsetof(MPI2_CONFIG_PAGE_IOC_0, SubsystemVendorID));
        info->pci.subDevId = field<U16>(p, offsetof(MPI2_CONFIG_PAGE_IOC_0, SubsystemID));
        char chip[3] = {};
        GetChipName(info->pci.devId, p[offsetof(MPI2_CONFIG_PAGE_IOC_0, RevisionID)], chip);
        std::memcpy(info->pci.chipRevision, chip, sizeof info->pci.chipRevision);
        DebugLog(2, "%s: pCtrlInfo->pci.chipRevision %.2s", fn, chip);
        if (info->pci.devId == 0xE2 || info->pci.devId == 0xE6)
            info->adapterOperationExt.adapterOperations5.supportSecureBoot = 1;
    }

    info->hostInterface.PCIE = 1;
    info->hostInterface.portCount = 1;
    info->adapterOperations2.supportExtEnclDrvCount = 1;
    info->deviceInterface.SPI = 0;
    info->deviceInterface.SAS_3G = 1;
    info->deviceInterface.SATA_1_5G = 0;
    info->deviceInterface.SATA_3G = 1;
    info->deviceInterface.SAS_6G = 1;
    info->deviceInterface.SAS_12G = 1;
    info->deviceInterface.SATA_6G = 1;
    info->deviceInterface.SAS_22_5G = 0;

    // Manufacturing page 9: whether the adapter takes PCIe devices.
    {
        PageBuffer page(sizeof(MPI2_CONFIG_PAGE_MAN_9));
        PageStep step = readStep(page, "%s: Memory alloc pMnfPage9 failed", "%s: GetManufacturingPage9 failed rval 0x%x",
                                 false, [&](U8** p) { return GetManufacturingPage9(ctrlId, p); });
        if (step.stop != 0)
            return step.stop;
        if (step.ok)
            info->adapterOperationExt.adapterOperations5.supportPCIe =
                (field<U16>(page.p, offsetof(MPI2_CONFIG_PAGE_MAN_9, Flags)) >> 4) & 1;
    }

    U32 rval = maxPcieLinkSpeed(ctrlId, &info->deviceInterface.maxPciLinkSpeed);
    if (rval != 0)
        return rval;

    // The controller object's ports.
    info->deviceInterface.portCount = ctrl->portCount;
    DebugLog(2, "%s: m_portCount: %d", fn, ctrl->portCount);
    U32 ports = ctrl->portCount < qjcore::QJ_MAX_SAS_ADDR ? ctrl->portCount : qjcore::QJ_MAX_SAS_ADDR;
    for (U32 i = 0; i < ports; ++i) {
        if (i < 8)
            info->deviceInterface.portAddr[i] = ctrl->sasAddr[i];
        else
            info->deviceInterfacePortAddr2[i - 8] = ctrl->sasAddr[i];
    }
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
            info->hostInterface.portAddr[0] = field<U64>(page.p, offsetof(MPI2_CONFIG_PAGE_MAN_5, Phy));
        info->adapterOperations.supportMoreThan8Phys = 1;
        if (page.p[offsetof(MPI2_CONFIG_PAGE_MAN_5, NumPhys)] > 16)
            info->adapterOperations3.supportMoreThan16Phys = 1;
    }

    info->hwPresent.flash = 1;
    info->hwPresent.bbu = 0;
    info->hwPresent.alarm = 0;
    info->hwPresent.nvram = 0;
    info->hwPresent.uart = 0;
    info->hwPresent.memory = 0;
    info->currentFwTime = 0;
    info->maxConcurrentCmds = ctrl->iocFacts.RequestCredit;
    info->maxSGECount = ctrl->iocFacts.MaxChainDepth;
    info->maxRequestSize = ctrl->iocFacts.IOCRequestFrameSize;
    info->ldPresentCount = 0;
    info->ldDegradedCount = 0;
    info->ldOfflineCount = 0;
    info->pdDiskFailedCount = 0;
    info->pdDiskPredFailureCount = 0;
    info->maxPds = 256;
    // The device cache is not kept yet: no drive is counted.
    info->pdPresentCount = 0;
    info->pdDiskPresentCount = 0;
    info->pdOperations.supportLinkSpeedPhysical = 1;
    info->pdOperations.supportPDFWWriteBuffer16 = 1;

    DebugLog(1, "%s: Exit ", fn);
    return 0;
}

U32 ResetController(QJ_LIB_CMD_PARAM_T* p) {
    const char* fn = "ResetController";
    DebugLog(1, "%s: Entry", fn);
    if (p == nullptr)
        return QJ_STATUS_INVALID_DATA_PTR;
    U32 rval = ResetControllerFunc(p->ctrlId);
    if (rval != 0)
        DebugLog(8, "%s: retVal = 0x%x ", fn, rval);
    return rval;
}

}  // namespace qjit
