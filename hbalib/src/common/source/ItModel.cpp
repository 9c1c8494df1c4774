// Controller-model operations of the HBA library: the SAS address table
// and the PCI information of a controller.
#include <cstdlib>
#include <cstring>
#include <memory>

#include "hbalib/src/common/source/ItLifecycle.h"
#include "hbalib/src/common/source/ItPages.h"
#include "hbalib/src/common/source/ItTransport.h"
#include "hbalib/src/core/QjPageBuf.h"
#include "libmods/DataPro/QjLibStatus.h"

namespace qjit {

namespace {

using qjcore::newPage;
using qjcore::PageBuf;
using qjcore::readInto;

constexpr U8 kInitiatorBits = 0x70;  // SMP, STP and SSP initiator
constexpr U8 kPhyDisabled = 0x08;
constexpr U32 kVirtualPhy = 1u << 12;
constexpr U32 kIoUnitPhyDataOffset = 16;
constexpr U32 kIoUnitPhyDataSize = 20;

}  // namespace

// The integrated-RAID library keeps distinct addresses packed from entry 0
// and counts disabled phys out; this one keeps each phy's own entry and
// counts virtual phys out.
U32 SetSASAddresses(QJ_CTRL* ctrl) {
    const char* fn = "SetSASAddresses";
    PageBuf unit = newPage(36);
    if (!unit) {
        DebugLog(8, "%s: [pIOUnitPage0] Memory alloc failed", fn);
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    }
    U32 unitLength = 0;
    U32 rc = readInto(unit, [&](U8** p) { return GetSasIOUnitPage0(ctrl->ctrlId, p, &unitLength); });
    if (rc != 0) {
        DebugLog(8, "%s: GetSasIOUnitPage0 failed  retVal 0x%x", fn, rc);
        return rc;
    }
    PageBuf phy = newPage(32);
    if (!phy) {
        DebugLog(8, "%s: [pSasPhy0] Memory alloc failed", fn);
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    }
    PageBuf dev = newPage(56);
    if (!dev) {
        DebugLog(8, "%s: [pDevPage0] Memory alloc failed", fn);
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    }
    const auto* page0 = reinterpret_cast<const MPI2_CONFIG_PAGE_SASIOUNIT_0*>(unit.get());
    const U8 numPhys = page0->NumPhys;
    ctrl->portCount = numPhys;
    DebugLog(2, "%s: m_portCount is 0x%x for ctrl id %x", fn, ctrl->portCount, ctrl->ctrlId);
    U32 walk = numPhys;
    if (numPhys > qjcore::QJ_MAX_SAS_ADDR) {
        DebugLog(8, "%s: Firmware reported NumPhys (%d) exceeds max (%d). Clamping.", fn, numPhys,
                 int(qjcore::QJ_MAX_SAS_ADDR));
        walk = qjcore::QJ_MAX_SAS_ADDR;
    }
    // Only entries the page really holds are read, whatever NumPhys says.
    if (unitLength >= kIoUnitPhyDataOffset) {
        const U32 held = (unitLength - kIoUnitPhyDataOffset) / kIoUnitPhyDataSize;
        if (walk > held)
            walk = held;
    } else {
        walk = 0;
    }
    U32 virtualCount = 0;
    for (U32 i = 0; i < walk; ++i) {
        MPI2_SAS_IO_UNIT0_PHY_DATA entry;
        std::memcpy(&entry, unit.get() + kIoUnitPhyDataOffset + i * kIoUnitPhyDataSize, sizeof entry);
        if ((entry.ControllerPhyDeviceInfo & kInitiatorBits) == 0 || (entry.PhyFlags & kPhyDisabled) != 0)
            continue;
        rc = readInto(phy, [&](U8** p) { return GetSASPhyPage0(ctrl->ctrlId, U8(i), p); });
        if (rc != 0)
            continue;
        MPI2_CONFIG_PAGE_SAS_PHY_0 phyPage;
        std::memcpy(&phyPage, phy.get(), sizeof phyPage);
        rc = readInto(dev, [&](U8** p) {
            return ReadSASDevicePage0ByHandle(ctrl->ctrlId, phyPage.AttachedDevHandle, p);
        });
        if (rc == 0) {
            MPI2_CONFIG_PAGE_SAS_DEV_0 devPage;
            std::memcpy(&devPage, dev.get(), sizeof devPage);
            ctrl->sasAddr[i] = devPage.SASAddress;
        } else {
            DebugLog(8, "%s: failed to get GetSASDevicePage0, retVal = 0x%x", fn, rc);
        }
        DebugLog(2, "%s: PhyInfo[%d] is 0x%x for ctrl id %x", fn, int(i), virtualCount, ctrl->ctrlId);
        if (phyPage.PhyInfo & kVirtualPhy)
            ++virtualCount;
    }
    DebugLog(2, "%s: virtualPhyCount is 0x%x for ctrl id %x", fn, virtualCount, ctrl->ctrlId);
    ctrl->portCount = U8(ctrl->portCount - virtualCount);
    return rc;
}

U32 GetPCIInfo(QJ_LIB_CMD_PARAM_T* p) { return qjcore::QJGetPCIInfo(p, true); }

}  // namespace qjit
