// How the drive stands in the controller's configuration: its spare,
// membership and foreign bits, and its disk group, span and arm, the disk
// groups it is a dedicated spare for, its virtual drive and its copyback
// partner, worked out from the configuration snapshot.
#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidElem/Array.h"
#include "libmods/RaidLib/RaidElem/CfgLookup.h"
#include "libmods/RaidLib/RaidElem/DiskGroup.h"
#include "libmods/RaidLib/RaidFw/Oxu/StatusByte.h"
#include "libmods/RaidLib/RaidElem/PhysicalDevice.h"
#include "libmods/RaidLib/RaidElem/VirtualDisk.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxConfig.h"
#include "libmods/RaidLib/RaidFw/Oxu/OxuData.h"
#include "libmods/RaidLib/RaidFw/Oxu/PdDataOxuAccess.h"
#include "libmods/RaidLib/RaidMgmt/RmCfg.h"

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
    CfgLookup* manager = controllerPtr_ ? CfgLookup::of(controllerPtr_) : nullptr;
    Adapter* adapter = nullptr;
    if (!manager || manager->cfgAdapter(&adapter) != 0 || !adapter)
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
    CfgLookup* manager = controllerPtr_ ? CfgLookup::of(controllerPtr_) : nullptr;
    if (!manager || kxPdInfoPtr_->copyBackPartnerId == kNoPartner)
        return -1;
    *pdPtrP = manager->cfgPd(kxPdInfoPtr_->copyBackPartnerId);
    return 0;
}

namespace {

// The walk over disk groups, arrays and arms that places a drive in the
// topology (display number of its disk group, span, arm and whether the
// position is shown), kept with the snapshot's configuration: every drive row
// of a report asks for it, and walking from the first disk group for each
// drive made the reports quadratic in the drives. The walk goes only as far
// as the drives asked for so far need, in the order a fresh walk takes, so it
// reads what a fresh walk would read, and its answers are the first place of
// each device id, which is where a fresh walk stops.
class DrivePlaces : public RmCfgDerived {
  public:
    struct Place {
        U8 display;
        U8 span;
        U8 arm;
        bool showPosition;
    };

    DrivePlaces(CfgLookup* manager, DgList* dgs, bool unevenSpans)
        : manager_(manager), dgs_(dgs), unevenSpans_(unevenSpans) {}

    bool uses(const DgList* dgs) const { return dgs_ == dgs; }

    // The place of `deviceId`, walking on as far as needed; null when the
    // walk ends without it (or, with `any` false, walks to its end).
    const Place* find(U16 deviceId, bool any) {
        if (any) {
            const auto known = places_.find(deviceId);
            if (known != places_.end())
                return &known->second;
        }
        while (at_ != Done) {
            U16 placed = kNoPartner;
            if (step(&placed) && any && placed == deviceId)
                return &places_.find(deviceId)->second;
        }
        return nullptr;
    }

    // Where a walk that placed nothing ended: the status, and whether the
    // outputs are written (a walk over every disk group) or not (a walk cut
    // short by an element that could not be read).
    U8 endStatus() const { return endStatus_; }
    bool endWritesOutputs() const { return endWrites_; }
    Place endPlace() const { return {display_, arrayIndex_, armIndex_, showPosition_}; }

  private:
    enum Stage { NextDg, NextArray, NextArm, Done };

    void stop(U8 status, bool writes) {
        at_ = Done;
        endStatus_ = status;
        endWrites_ = writes;
    }

    // One step of the walk; true when it placed a drive, whose device id
    // goes to *placed.
    bool step(U16* placed) {
        switch (at_) {
            case NextDg: {
                if (!dgs_ || g_ >= dgs_->getCount()) {
                    stop(kNotFound, true);
                    return false;
                }
                DiskGroup* dg = dgs_->get(g_);
                if (!dg) {
                    stop(kNotFound, false);
                    return false;
                }
                arrays_ = nullptr;
                const int status = dg->getArrayList(&arrays_);
                if (status != 0) {
                    stop(statusByte(status), false);
                    return false;
                }
                arrayIndex_ = 0;
                at_ = NextArray;
                return false;
            }
            case NextArray: {
                if (!arrays_ || arrayIndex_ >= arrays_->getCount()) {
                    ++g_;
                    ++display_;
                    at_ = NextDg;
                    return false;
                }
                Array* array = arrays_->get(arrayIndex_);
                ArrayList<VirtualDisk*>* vds = nullptr;
                if (array && array->getVdList(&vds) == 0 && vds) {
                    VirtualDisk* vd = vds->getCount() > 0 ? vds->get(0) : nullptr;
                    if (!vd) {
                        stop(kNotFound, false);
                        return false;
                    }
                    U8 prl = 0;
                    vd->getPrl(&prl);
                    PdList members(32);
                    manager_->cfgPdListInLd(&members, targetIdOf(vd));
                    if (members.getCount() != 0)
                        drivesInVd_ = static_cast<U8>(members.getCount());
                    if (unevenSpans_ && drivesInVd_ > 2 && prl == 1)
                        showPosition_ = false;
                }
                if (!array) {
                    stop(kNotFound, false);
                    return false;
                }
                // A missing array has no drives to place; it must not end the
                // walk for the drives of the disk groups after it.
                bool missingArray = false;
                if (array->isArrMissing(&missingArray) == 0 && missingArray) {
                    ++arrayIndex_;
                    return false;
                }
                pds_ = nullptr;
                const int status = array->getPdList(&pds_);
                if (status != 0) {
                    stop(statusByte(status), false);
                    return false;
                }
                armIndex_ = 0;
                at_ = NextArm;
                return false;
            }
            case NextArm: {
                if (!pds_ || armIndex_ >= pds_->getCount()) {
                    ++arrayIndex_;
                    at_ = NextArray;
                    return false;
                }
                PhysicalDevice* pd = pds_->get(armIndex_);
                U16 id = kNoPartner;
                U32 epd = 0;
                if (pd) {
                    pd->getDeviceId(&id);
                    pd->isPdEpd(&epd);
                }
                // EPD volumes take no display number; an EPD drive itself has
                // no place, nor have the drives after it in its array.
                if (epd) {
                    --display_;
                    ++arrayIndex_;
                    at_ = NextArray;
                    return false;
                }
                places_.emplace(id, Place{display_, arrayIndex_, armIndex_, showPosition_});
                ++armIndex_;
                *placed = id;
                return true;
            }
            case Done:
                break;
        }
        return false;
    }

    CfgLookup* manager_;
    DgList* dgs_;
    bool unevenSpans_;
    Stage at_ = NextDg;
    U16 g_ = 0;
    U8 display_ = 0;
    U8 arrayIndex_ = 0;
    U8 armIndex_ = 0;
    U8 drivesInVd_ = 0;
    bool showPosition_ = true;
    ArrayList<Array*>* arrays_ = nullptr;
    ArrayList<PhysicalDevice*>* pds_ = nullptr;
    U8 endStatus_ = kNotFound;
    bool endWrites_ = true;
    std::unordered_map<U16, Place> places_;
};

// The walk kept with the snapshot's configuration for `dgs`, made on first
// use; a walk of its own (in `local`) when there is no configuration to keep
// it with.
DrivePlaces& drivePlacesFor(CfgLookup* manager, bool unevenSpans, DgList* dgs,
                            std::unique_ptr<DrivePlaces>& local) {
    RmCfg* cfg = nullptr;
    const bool kept = manager->cfgRmCfg(&cfg) == 0 && cfg && cfg->getDgList() == dgs;
    if (kept) {
        auto* places = dynamic_cast<DrivePlaces*>(cfg->getDerived());
        if (places && places->uses(dgs))
            return *places;
    }
    auto made = std::make_unique<DrivePlaces>(manager, dgs, unevenSpans);
    DrivePlaces& places = *made;
    if (kept)
        cfg->setDerived(std::move(made));
    else
        local = std::move(made);
    return places;
}

}  // namespace

U8 PdDataOxu::getPdConfigInfo(U8* dskGrp, U8* span, U8* arm, bool* displayData) {
    Adapter* adapter = nullptr;
    if (getAdapter(&adapter) != 0)
        return kNotFound;
    CfgLookup* manager = CfgLookup::of(controllerPtr_);
    DgList* dgs = nullptr;
    const int status = manager->cfgDgList(&dgs);
    if (status != 0)
        return statusByte(status);
    // Without a configuration the list read takes a new snapshot, which
    // replaces the adapter taken above.
    if (getAdapter(&adapter) != 0)
        return kNotFound;
    // Whether spans may differ decides where a drive sits: unread, no place
    // is made up.
    bool unevenSpans = false;
    const int spansRead = adapter->isEnhancedRaid1Esupported(&unevenSpans);
    if (spansRead != 0)
        return statusByte(spansRead);
    std::unique_ptr<DrivePlaces> local;
    DrivePlaces& places = drivePlacesFor(manager, unevenSpans, dgs, local);
    // The drive record names the drive; without it nothing can match.
    const int own = getKxPdInfo();
    const U16 ownId = own == 0 ? kxPdInfoPtr_->ref.deviceId : kNoPartner;
    const DrivePlaces::Place* place = places.find(ownId, own == 0);
    if (!place && !places.endWritesOutputs())
        return places.endStatus();
    const DrivePlaces::Place at = place ? *place : places.endPlace();
    *dskGrp = at.display;
    if (at.showPosition) {
        *span = at.span;
        *arm = at.arm;
    }
    if (displayData)
        *displayData = at.showPosition;
    DEBUG_LOG(EVERYTHING, "Drive deviceID=%d (PdDataOxu::getPdConfigInfo) dg=%d span=%d arm=%d",
              ownId, at.display, at.span, at.arm);
    return place ? 0 : kNotFound;
}

U8 PdDataOxu::getDedicatedDGList(ArrayList<unsigned char>* dgNumListPtr) {
    KX_CONFIG_DATA* cfg = nullptr;
    OxuData* data = controllerPtr_ ? OxuData::getInstance(controllerPtr_) : nullptr;
    int status = data ? data->getKxCfgData(&cfg, false) : -1;
    if (status != 0 || !cfg)
        return static_cast<U8>((status != 0 ? status : -1) & 0xFF);
    CfgLookup* manager = CfgLookup::of(controllerPtr_);
    DgList* dgs = nullptr;
    if (!manager)
        return 0xFF;
    status = manager->cfgDgList(&dgs);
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
    CfgLookup* manager = CfgLookup::of(controllerPtr_);
    DgList* dgs = nullptr;
    if ((status = manager->cfgDgList(&dgs)) != 0)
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
