// Target ids of new virtual drives and the spin-up of sleeping drives before a
// configuration is written: what the configuration holds, what the peer node of
// a high-availability pair uses and what the firmware still holds all keep an
// id from being handed out again.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/DataPro/DPParams/OxuDPPrm/DcmdOxuDpParams.h"
#include "libmods/DataPro/KxDcmd.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidElem/CfgLookup.h"
#include "libmods/RaidLib/RaidElem/PhysicalDevice.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlInfo.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxLists.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxPdInfo.h"
#include "libmods/RaidLib/RaidFw/Oxu/OxuData.h"
#include "libmods/RaidLib/RaidFw/Oxu/RmDataOxu.h"
#include "libmods/RaidLib/RaidFw/Oxu/RmDataOxuCfgView.h"
#include "libmods/RaidLib/RaidFw/Oxu/RmDataOxuDcmd.h"

using rmdataoxu::CfgView;
using rmdataoxu::mailbox;
using rmdataoxu::sendDcmd;

namespace {

constexpr U32 kTargetIdListHead = offsetof(KX_LD_TARGETID_LIST, targetId);

}  // namespace

int RmDataOxu::readCtrlInfo(KX_CTRL_INFO* info) {
    std::memset(info, 0, sizeof(*info));
    return sendDcmd(controllerPtr_, KX_DCMD_CTRL_GET_INFO, mailbox(), info, 0, sizeof(*info));
}

int RmDataOxu::getAvailableTargetId(U8* targetId) {
    bool atLimit = false;
    return allocateTargetId(targetId, &atLimit);
}

int RmDataOxu::allocateTargetId(U8* targetId, bool* atLimit) {
    DEBUG_LOG(INFO, "Entering RmDataOxu::getAvailableTargetId");
    *atLimit = false;
    CfgLookup* rm = CfgLookup::of(controllerPtr_);
    Adapter* adapter = nullptr;
    if (!targetId || !rm || rm->cfgAdapter(&adapter) != 0 || !adapter || !oxuDataPtr_)
        return -1;
    // Without the configuration every id would look free.
    KX_CONFIG_DATA* cfg = nullptr;
    const int cfgStatus = oxuDataPtr_->getKxCfgData(&cfg, false);
    if (cfgStatus != 0) {
        DEBUG_LOG(INFO, "Exiting RmDataOxu::getAvailableTargetId retCode=%d", cfgStatus);
        return cfgStatus;
    }
    U8 limit = 0;
    if (adapter->getMaxAllowedVd(&limit) != 0)
        limit = 0;
    DEBUG_LOG(EVERYTHING, "RmDataOxu::getAvailableTargetId maxLDs=%u", limit);
    // The pinned ids are read once for every candidate: a list that cannot be
    // read fails the allocation, rather than moving the id handed out to one
    // that happened to be asked after the failure.
    std::vector<U8> pinned;
    U8 snapshot = 0, ssc = 0;
    if (adapter->isSnapshotSupported(&snapshot) != 0)
        snapshot = 0;
    if (adapter->isSSCSupported(&ssc) != 0)
        ssc = 0;
    if (snapshot || ssc) {
        KX_LD_TARGETID_LIST* list = nullptr;
        const int read = getPinnedTargetIdsList(&list);
        if (read != 0 || !list) {
            std::free(list);
            DEBUG_LOG(INFO, "Exiting RmDataOxu::getAvailableTargetId retCode=%d", read);
            return read != 0 ? read : -1;
        }
        for (U32 i = 0; i < list->count; ++i)
            pinned.push_back(kxTargetIdAt(list, i));
        std::free(list);
    }
    for (unsigned id = 0; id < limit; ++id) {
        const U8 candidate = static_cast<U8>(id);
        if (isTargetIdAlreadyUsed(candidate, false) == 1 ||
            oxuDataPtr_->isTargetIdAlreadyUsedOnAnotherNode(candidate) == 1 ||
            std::find(pinned.begin(), pinned.end(), candidate) != pinned.end() ||
            std::find(handedTargetIds_.begin(), handedTargetIds_.end(), candidate) !=
                handedTargetIds_.end() ||
            std::find(builtTargetIds_.begin(), builtTargetIds_.end(), candidate) !=
                builtTargetIds_.end())
            continue;
        *targetId = candidate;
        DEBUG_LOG(EVERYTHING, "RmDataOxu::getAvailableTargetId targetId=%u", candidate);
        DEBUG_LOG(INFO, "Exiting RmDataOxu::getAvailableTargetId retCode=0");
        return 0;
    }
    *targetId = limit;
    *atLimit = true;
    DEBUG_LOG(INFO, "Exiting RmDataOxu::getAvailableTargetId retCode=-1");
    return -1;
}

int RmDataOxu::isTargetIdAlreadyUsed(U8 targetId, bool update) {
    DEBUG_LOG(INFO, "Entering RmDataOxu::isTargetIdAlreadyUsed");
    // A fresh record may take the place of the one the drive lists came from.
    if (update)
        ldDrives_.reset();
    KX_CONFIG_DATA* cfg = nullptr;
    // An unreadable configuration answers "in use": handing out an id that a
    // drive may hold would make two drives answer to it.
    if (!oxuDataPtr_ || oxuDataPtr_->getKxCfgData(&cfg, update) != 0 || !cfg) {
        DEBUG_LOG(INFO, "Exiting RmDataOxu::isTargetIdAlreadyUsed retCode=1");
        return 1;
    }
    const CfgView view(cfg, isExtendedArrays());
    int used = 0;
    for (U32 i = 0; i < view.ldCount() && !used; ++i) {
        const KX_LD_CONFIG* ld = view.ld(i);
        used = ld && ld->properties.ldRef.targetId == targetId;
    }
    DEBUG_LOG(EVERYTHING, "RmDataOxu::isTargetIdAlreadyUsed targetId=%u used=%d", targetId, used);
    DEBUG_LOG(INFO, "Exiting RmDataOxu::isTargetIdAlreadyUsed retCode=%d", used);
    return used;
}

bool RmDataOxu::isTargetIdValid(U8 targetId, bool update) {
    DEBUG_LOG(INFO, "Entering RmDataOxu::isTargetIdValid");
    if (update)
        ldDrives_.reset();
    KX_CONFIG_DATA* cfg = nullptr;
    // Unlike the allocation, naming a drive needs the drive to be there.
    if (!oxuDataPtr_ || oxuDataPtr_->getKxCfgData(&cfg, update) != 0 || !cfg)
        return false;
    const bool valid = isTargetIdAlreadyUsed(targetId, false) == 1;
    DEBUG_LOG(INFO, "Exiting RmDataOxu::isTargetIdValid retCode=%d", valid);
    return valid;
}

int RmDataOxu::isTargetIdPinned(U8 targetId) {
    DEBUG_LOG(INFO, "Entering RmDataOxu::isTargetIdPinned");
    CfgLookup* rm = CfgLookup::of(controllerPtr_);
    Adapter* adapter = nullptr;
    U8 snapshot = 0, ssc = 0;
    if (rm && rm->cfgAdapter(&adapter) == 0 && adapter) {
        if (adapter->isSnapshotSupported(&snapshot) != 0)
            snapshot = 0;
        if (adapter->isSSCSupported(&ssc) != 0)
            ssc = 0;
    }
    if (!snapshot && !ssc) {
        DEBUG_LOG(INFO, "Exiting RmDataOxu::isTargetIdPinned retCode=0");
        return 0;
    }
    KX_LD_TARGETID_LIST* list = nullptr;
    if (getPinnedTargetIdsList(&list) != 0 || !list) {
        DEBUG_LOG(INFO, "Exiting RmDataOxu::isTargetIdPinned retCode=1");
        return 1;
    }
    int pinned = 0;
    for (U32 i = 0; i < list->count && !pinned; ++i)
        pinned = kxTargetIdAt(list, i) == targetId;
    std::free(list);
    DEBUG_LOG(INFO, "Exiting RmDataOxu::isTargetIdPinned retCode=%d", pinned);
    return pinned;
}

int RmDataOxu::readTargetIdList(U32 opcode, U8 mboxByte0, std::vector<U8>& out) {
    const DCMD_MBOX mbox = mailbox(mboxByte0);
    KX_LD_TARGETID_LIST probe;
    std::memset(&probe, 0, sizeof(probe));
    int status = sendDcmd(controllerPtr_, opcode, mbox, &probe, 0, sizeof(probe));
    if (status != 0)
        return status;
    if (probe.count == 0) {
        const U8* bytes = reinterpret_cast<const U8*>(&probe);
        out.assign(bytes, bytes + sizeof(probe));
        return 0;
    }
    // Target ids are 8 bits: a longer list is not believed (and no read of
    // gigabytes is tried on its word).
    if (probe.count > 256)
        return -1;
    std::vector<U8> buffer(size_t(probe.count) * 16, 0);
    status = sendDcmd(controllerPtr_, opcode, mbox, buffer.data(), static_cast<U32>(buffer.size()),
                      static_cast<U32>(buffer.size()));
    if (status != 0)
        return status;
    // A count that came back larger than the buffer holds is cut to it.
    KX_LD_TARGETID_LIST* list = reinterpret_cast<KX_LD_TARGETID_LIST*>(buffer.data());
    list->count = std::min<U32>(list->count, static_cast<U32>(buffer.size() - kTargetIdListHead));
    out.swap(buffer);
    return 0;
}

namespace {

// The list in memory the caller releases with free().
int handOut(const std::vector<U8>& bytes, KX_LD_TARGETID_LIST** listPtrP) {
    void* copy = std::calloc(1, bytes.size());
    if (!copy)
        return -1;
    std::memcpy(copy, bytes.data(), bytes.size());
    *listPtrP = static_cast<KX_LD_TARGETID_LIST*>(copy);
    return 0;
}

}  // namespace

int RmDataOxu::getPinnedTargetIdsList(KX_LD_TARGETID_LIST** listPtrP) {
    DEBUG_LOG(INFO, "Entering RmDataOxu::getPinnedTargetIdsList");
    if (!listPtrP)
        return -1;
    std::vector<U8> bytes;
    int status = readTargetIdList(KX_DCMD_LD_LIST_QUERY, KX_LD_QUERY_TYPE_USED_TGT_IDS, bytes);
    if (status == 0)
        status = handOut(bytes, listPtrP);
    DEBUG_LOG(INFO, "Exiting RmDataOxu::getPinnedTargetIdsList retCode=%d", status);
    return status;
}

int RmDataOxu::getSscdTargetIdsList(KX_LD_TARGETID_LIST** listPtrP, U8 targetID) {
    DEBUG_LOG(INFO, "Entering RmDataOxu::getSscdTargetIdsList");
    if (!listPtrP)
        return -1;
    DEBUG_LOG(EVERYTHING, "RmDataOxu::getSscdTargetIdsList targetId=%u", targetID);
    std::vector<U8> bytes;
    int status = readTargetIdList(KX_DCMD_LD_SSCD_GET_LDS, targetID, bytes);
    if (status == 0)
        status = handOut(bytes, listPtrP);
    DEBUG_LOG(INFO, "Exiting RmDataOxu::getSscdTargetIdsList retCode=%d", status);
    return status;
}

int RmDataOxu::SpinUpPds(PdListList* pdListListPtr, U32* DrvSpunUpCnt, U32* totalDrvs) {
    DEBUG_LOG(INFO, "Entering RmDataOxu::SpinUpPds");
    if (!pdListListPtr || !DrvSpunUpCnt || !totalDrvs || !oxuDataPtr_)
        return -1;
    // Whether the controller wants drives woken for a configuration is its
    // own: read once, not again before each add of the command.
    if (spinUpForConfig_ < 0) {
        KX_CTRL_INFO info;
        const int status = readCtrlInfo(&info);
        if (status != 0) {
            DEBUG_LOG(INFO, "Exiting RmDataOxu::SpinUpPds retCode=%d", status);
            return status;
        }
        spinUpForConfig_ = info.pdOperations.setPowerStateForCfg ? 1 : 0;
    }
    int status = 0;
    if (spinUpForConfig_ == 0) {
        DEBUG_LOG(INFO, "Exiting RmDataOxu::SpinUpPds retCode=0 (not wanted)");
        return 0;
    }
    // The list is this call's own: a request that failed before must not have
    // its drives woken by the next request, of this controller or another.
    std::vector<U16> sleeping;
    for (U16 i = 0; i < pdListListPtr->getCount(); ++i) {
        PdList* span = pdListListPtr->get(i);
        if (!span)
            return -1;
        for (U16 k = 0; k < span->getCount(); ++k) {
            PhysicalDevice* pd = span->get(k);
            if (!pd)
                return -1;
            U16 power = 0, deviceId = 0;
            status = pd->getPDPowerState(&power);
            if (status == 0 && power != KX_PD_POWER_STATE_ACTIVE)
                status = pd->getDeviceId(&deviceId);
            if (status != 0) {
                DEBUG_LOG(INFO, "Exiting RmDataOxu::SpinUpPds retCode=%d", status);
                return status;
            }
            if (power != KX_PD_POWER_STATE_ACTIVE)
                sleeping.push_back(deviceId);
        }
    }
    *totalDrvs = static_cast<U32>(sleeping.size());
    DEBUG_LOG(EVERYTHING, "RmDataOxu::SpinUpPds drives to wake=%u", *totalDrvs);
    if (sleeping.empty()) {
        DEBUG_LOG(INFO, "Exiting RmDataOxu::SpinUpPds retCode=0");
        return 0;
    }
    status = oxuDataPtr_->SpinUpPds(sleeping, DrvSpunUpCnt);
    DEBUG_LOG(INFO, "Exiting RmDataOxu::SpinUpPds retCode=%d", status);
    return status;
}
