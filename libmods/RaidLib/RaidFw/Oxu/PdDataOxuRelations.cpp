// How the drive stands in the controller's configuration: its spare,
// membership and foreign bits, and its disk group, span and arm, the disk
// groups it is a dedicated spare for, its virtual drive and its copyback
// partner, worked out from the configuration snapshot.
#include <algorithm>
#include <cstring>
#include <vector>

#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidElem/Array.h"
#include "libmods/RaidLib/RaidElem/DiskGroup.h"
#include "libmods/RaidLib/RaidFw/Oxu/StatusByte.h"
#include "libmods/RaidLib/RaidElem/PhysicalDevice.h"
#include "libmods/RaidLib/RaidElem/VirtualDisk.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxConfig.h"
#include "libmods/RaidLib/RaidFw/Oxu/OxuData.h"
#include "libmods/RaidLib/RaidFw/Oxu/PdDataOxuAccess.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"

namespace {

constexpr U16 kNoPartner = 0xFFFF;
constexpr U8 kNotFound = 0xFF;
constexpr size_t kConfigHeader = 32;

// The first virtual drive on the array, or null when none lies on it.
VirtualDisk* firstVd(Array* array) {
    ArrayList<VirtualDisk*>* vds = nullptr;
    if (!array || array->getVdList(&vds) != 0 || !vds || vds->getCount() == 0)
        return nullptr;
    return vds->get(0);
}

U8 targetIdOf(VirtualDisk* vd) {
    VdId* id = vd ? dynamic_cast<VdId*>(vd->getId()) : nullptr;
    return id ? static_cast<U8>(id->getTargetId() & 0xFF) : 0;
}

}  // namespace

int PdDataOxu::getAdapter(Adapter** adpPtrP) {
    *adpPtrP = nullptr;
    RaidManager* manager = controllerPtr_ ? RaidManager::getInstance(controllerPtr_) : nullptr;
    Adapter* adapter = nullptr;
    if (!manager || manager->getAdapter(&adapter) != 0 || !adapter)
        return -1;
    *adpPtrP = adapter;
    return 0;
}

int PdDataOxu::isConfigurable(bool* configurable) {
    return withRecord([&](const KX_PD_INFO& info) {
        const bool candidate = info.notSupported == 0 &&
                               info.fwState == KX_PD_STATE_UNCONFIGURED_GOOD && !info.state.inVD &&
                               !info.state.isGlobalSpare && !info.state.isSpare &&
                               !info.state.isForeign;
        *configurable = candidate && info.scsiDevType == 0;
        if (candidate && info.scsiDevType != 0)
            DEBUG_LOG(EVERYTHING,
                      "Drive is not configurable deviceID=%d as its a non disk type "
                      "(PdDataOxu::isConfigurable)",
                      info.ref.deviceId);
        else if (!candidate)
            DEBUG_LOG(EVERYTHING,
                      "Drive is not configurable deviceID=%d notSupported=%d fwState=%d inVD=%d "
                      "isGlobalSpare=%d isSpare=%d isForeign=%d (PdDataOxu::isConfigurable)",
                      info.ref.deviceId, info.notSupported, info.fwState, info.state.inVD,
                      info.state.isGlobalSpare, info.state.isSpare, info.state.isForeign);
    });
}

int PdDataOxu::doesPdContainFrnCfg(bool* frnCfg) {
    return withRecord([&](const KX_PD_INFO& info) { *frnCfg = info.state.isForeign != 0; });
}

bool PdDataOxu::isForeign() {
    return getKxPdInfo() == 0 && kxPdInfoPtr_->state.isForeign != 0;
}

bool PdDataOxu::isForeignSupported() {
    return isForeign() && !pdAllowedOps_.foreignImportNotAllowed;
}

int PdDataOxu::doesItNdAttn(bool* ndAttn) {
    return withRecord([&](const KX_PD_INFO& info) {
        switch (info.fwState) {
            case KX_PD_STATE_UNCONFIGURED_BAD:
            case KX_PD_STATE_SANITIZE:
            case KX_PD_STATE_OFFLINE:
            case KX_PD_STATE_FAILED:
            case KX_PD_STATE_REBUILD:
            case KX_PD_STATE_COPYBACK:
                *ndAttn = true;
                break;
            default:
                *ndAttn = info.state.isForeign != 0;
        }
    });
}

bool PdDataOxu::isGlobalHSP() {
    return getKxPdInfo() == 0 && kxPdInfoPtr_->state.isGlobalSpare != 0;
}

bool PdDataOxu::isDedicatedHSP() {
    return getKxPdInfo() == 0 && kxPdInfoPtr_->state.isSpare != 0;
}

bool PdDataOxu::isPartOfVD() {
    return getKxPdInfo() == 0 && kxPdInfoPtr_->state.inVD != 0;
}


int PdDataOxu::getCpyBkPartnerPD(PhysicalDevice** pdPtrP) {
    const int status = getKxPdInfo();
    if (status != 0)
        return status;
    RaidManager* manager = controllerPtr_ ? RaidManager::getInstance(controllerPtr_) : nullptr;
    if (!manager || kxPdInfoPtr_->copyBackPartnerId == kNoPartner)
        return -1;
    *pdPtrP = manager->getPd(kxPdInfoPtr_->copyBackPartnerId);
    return 0;
}

U8 PdDataOxu::getPdConfigInfo(U8* dskGrp, U8* span, U8* arm, bool* displayData) {
    Adapter* adapter = nullptr;
    if (getAdapter(&adapter) != 0)
        return kNotFound;
    RaidManager* manager = RaidManager::getInstance(controllerPtr_);
    bool unevenSpans = false;
    adapter->isEnhancedRaid1Esupported(&unevenSpans);
    DgList* dgs = nullptr;
    int status = manager->getDgList(&dgs);
    if (status != 0)
        return statusByte(status);
    // The drive record names the drive; without it nothing can match.
    const int own = getKxPdInfo();
    const U16 ownId = own == 0 ? kxPdInfoPtr_->ref.deviceId : kNoPartner;
    U8 dgIndex = 0, display = 0, arrayIndex = 0, armIndex = 0, drivesInVd = 0;
    bool showPosition = true, matched = false;
    for (U16 g = 0; dgs && g < dgs->getCount() && !matched; ++g) {
        ArrayList<Array*>* arrays = nullptr;
        DiskGroup* dg = dgs->get(g);
        if (!dg)
            return kNotFound;
        if ((status = dg->getArrayList(&arrays)) != 0)
            return statusByte(status);
        for (arrayIndex = 0; arrays && arrayIndex < arrays->getCount() && !matched;
             ++arrayIndex) {
            Array* array = arrays->get(arrayIndex);
            ArrayList<VirtualDisk*>* vds = nullptr;
            if (array && array->getVdList(&vds) == 0 && vds) {
                VirtualDisk* vd = vds->getCount() > 0 ? vds->get(0) : nullptr;
                if (!vd)
                    return kNotFound;
                U8 prl = 0;
                vd->getPrl(&prl);
                PdList members(32);
                manager->getPdListInLd(&members, targetIdOf(vd));
                if (members.getCount() != 0)
                    drivesInVd = static_cast<U8>(members.getCount());
                if (unevenSpans && drivesInVd > 2 && prl == 1)
                    showPosition = false;
            }
            ArrayList<PhysicalDevice*>* pds = nullptr;
            if (!array)
                return kNotFound;
            // A missing array has no drives to match; it must not end the walk
            // for the drives of the disk groups after it.
            bool missingArray = false;
            if (array->isArrMissing(&missingArray) == 0 && missingArray)
                continue;
            if ((status = array->getPdList(&pds)) != 0)
                return statusByte(status);
            for (armIndex = 0; pds && armIndex < pds->getCount(); ++armIndex) {
                PhysicalDevice* pd = pds->get(armIndex);
                U16 id = kNoPartner;
                U32 epd = 0;
                if (pd) {
                    pd->getDeviceId(&id);
                    pd->isPdEpd(&epd);
                }
                // EPD volumes take no display number; an EPD drive itself
                // never matches.
                if (epd) {
                    --display;
                    break;
                }
                if (id == ownId && own == 0) {
                    matched = true;
                    break;
                }
            }
            if (matched)
                break;
        }
        if (!matched) {
            ++dgIndex;
            ++display;
        }
    }
    *dskGrp = display;
    if (showPosition) {
        *span = arrayIndex;
        *arm = armIndex;
    }
    if (displayData)
        *displayData = showPosition;
    DEBUG_LOG(EVERYTHING, "Drive deviceID=%d (PdDataOxu::getPdConfigInfo) dg=%d span=%d arm=%d",
              ownId, display, arrayIndex, armIndex);
    (void)dgIndex;
    return matched ? 0 : kNotFound;
}

U8 PdDataOxu::getDedicatedDGList(ArrayList<unsigned char>* dgNumListPtr) {
    KX_CONFIG_DATA* cfg = nullptr;
    OxuData* data = controllerPtr_ ? OxuData::getInstance(controllerPtr_) : nullptr;
    int status = data ? data->getKxCfgData(&cfg, false) : -1;
    if (status != 0 || !cfg)
        return static_cast<U8>((status != 0 ? status : -1) & 0xFF);
    RaidManager* manager = RaidManager::getInstance(controllerPtr_);
    DgList* dgs = nullptr;
    if (!manager)
        return 0xFF;
    status = manager->getDgList(&dgs);
    if (status != 0 || !dgs || dgs->getCount() == 0)
        return statusByte(status);
    if ((status = getKxPdInfo()) != 0)
        return statusByte(status);

    // Disk groups of EPD volumes take no display number.
    std::vector<DiskGroup*> numbered;
    for (U16 g = 0; g < dgs->getCount(); ++g) {
        DiskGroup* dg = dgs->get(g);
        ArrayList<Array*>* arrays = nullptr;
        if (!dg || dg->getArrayList(&arrays) != 0)
            continue;
        VirtualDisk* vd = arrays && arrays->getCount() > 0 ? firstVd(arrays->get(0)) : nullptr;
        if (vd && vd->isVolumeEPD())
            continue;
        numbered.push_back(dg);
    }

    // The spare table follows the arrays and the virtual drives; every entry
    // read must lie inside the record the firmware gave.
    std::vector<U16> refs;
    const U8* base = reinterpret_cast<const U8*>(cfg);
    const size_t start = kConfigHeader + size_t(cfg->arrayCount) * cfg->arraySize +
                         size_t(cfg->logDrvCount) * cfg->logDrvSize;
    for (U16 i = 0; i < cfg->sparesCount; ++i) {
        const size_t at = start + size_t(i) * sizeof(KX_SPARE);
        if (at + sizeof(KX_SPARE) > cfg->size)
            break;
        KX_SPARE spare;
        std::memcpy(&spare, base + at, sizeof(spare));
        if (spare.ref.deviceId != kxPdInfoPtr_->ref.deviceId)
            continue;
        for (U8 a = 0; a < spare.arrayCount && a < 16; ++a)
            refs.push_back(spare.arrayRef[a]);
        break;
    }

    for (size_t n = 0; n < numbered.size(); ++n) {
        ArrayList<Array*>* arrays = nullptr;
        if ((status = numbered[n]->getArrayList(&arrays)) != 0)
            return statusByte(status);
        bool all = arrays && arrays->getCount() > 0;
        for (U16 a = 0; all && a < arrays->getCount(); ++a) {
            U16 ref = 0;
            Array* array = arrays->get(a);
            all = array && array->getArrRef(&ref) == 0 &&
                  std::find(refs.begin(), refs.end(), ref) != refs.end();
        }
        DEBUG_LOG(EVERYTHING,
                  "Drive deviceID=%d (PdDataOxu::getDedicatedDGList) disk group %d dedicated=%d",
                  kxPdInfoPtr_->ref.deviceId, static_cast<int>(n), all ? 1 : 0);
        if (all)
            dgNumListPtr->add(static_cast<U8>(n));
    }
    return 0;
}

int PdDataOxu::getPdVdConfig(VirtualDisk** vd) {
    int status = getKxPdInfo();
    if (status != 0)
        return status;
    Adapter* adapter = nullptr;
    if (getAdapter(&adapter) != 0)
        return -1;
    RaidManager* manager = RaidManager::getInstance(controllerPtr_);
    DgList* dgs = nullptr;
    if ((status = manager->getDgList(&dgs)) != 0)
        return status;
    VirtualDisk* candidate = nullptr;
    for (U16 g = 0; dgs && g < dgs->getCount(); ++g) {
        ArrayList<Array*>* arrays = nullptr;
        DiskGroup* dg = dgs->get(g);
        if (!dg)
            return -1;
        if ((status = dg->getArrayList(&arrays)) != 0)
            return status;
        for (U16 a = 0; arrays && a < arrays->getCount(); ++a) {
            Array* array = arrays->get(a);
            if (!array)
                return -1;
            ArrayList<VirtualDisk*>* vds = nullptr;
            if (array->getVdList(&vds) == 0 && vds) {
                candidate = vds->getCount() > 0 ? vds->get(0) : nullptr;
                if (!candidate)
                    return -1;
            }
            ArrayList<PhysicalDevice*>* pds = nullptr;
            if ((status = array->getPdList(&pds)) != 0)
                return status;
            for (U16 p = 0; pds && p < pds->getCount(); ++p) {
                U16 id = kNoPartner;
                if (PhysicalDevice* pd = pds->get(p))
                    pd->getDeviceId(&id);
                if (id == kxPdInfoPtr_->ref.deviceId) {
                    *vd = candidate;
                    return 0;
                }
            }
        }
    }
    return -1;
}
