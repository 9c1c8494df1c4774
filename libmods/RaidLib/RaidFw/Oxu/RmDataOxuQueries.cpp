// Questions about the controller as a whole: its overall status, SSD caching
// on it and on one virtual drive, whether a virtual drive holds an operating
// system, whether an array position is empty, and the lists behind them. Each
// reads the firmware when it is asked.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/DataPro/DPParams/OxuDPPrm/DcmdOxuDpParams.h"
#include "libmods/DataPro/KxDcmd.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/PelUtil/RunFlags.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidElem/CfgLookup.h"
#include "libmods/RaidLib/RaidElem/PhysicalDevice.h"
#include "libmods/RaidLib/RaidElem/VirtualDisk.h"
#include "libmods/RaidLib/RaidFw/Oxu/StatusByte.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxBbu.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlInfo.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxLdInfo.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxLists.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxNvmeInitError.h"
#include "libmods/RaidLib/RaidFw/Oxu/OxuData.h"
#include "libmods/RaidLib/RaidFw/Oxu/RmDataOxu.h"
#include "libmods/RaidLib/RaidFw/Oxu/RmDataOxuCfgView.h"
#include "libmods/RaidLib/RaidFw/Oxu/RmDataOxuDcmd.h"

using rmdataoxu::CfgView;

using rmdataoxu::mailbox;
using rmdataoxu::sendDcmd;

namespace {

// These are the values getControllerStatus returns. They are not ordered by severity: the first
// check that matches picks the value, so the order of the checks decides which condition is
// reported when several hold.
constexpr U8 kStatusOptimal = 0;
constexpr U8 kStatusNeedsAttention = 1;
constexpr U8 kStatusSafeMode = 2;
constexpr U8 kStatusCertificateProvision = 3;
constexpr U8 kStatusFailed = 15;
// A failed read whose status has no low byte must not read as "Optimal".
constexpr U8 kStatusReadFailed = 0xFF;
// Values of fwFlashDeviceStatus that count against the controller; any other value lets the status
// check go on.
constexpr U8 kFlashDeviceDegraded = 1;
constexpr U8 kFlashDeviceFailed = 2;
constexpr U8 kDevicePowerList = 2;
// Device id that marks an array row with no drive in it.
constexpr U16 kNoDevice = 0xFFFF;
// Stands in the mailbox where a single target id would go, to ask for the whole list of cached
// drives.
constexpr U8 kAllSscdLds = 0xFF;

// A failed read can never be mistaken for the optimal state (0).
U8 failedRead(int status) {
    // A zero status gets here when a call succeeded but left no list, as the extended enclosure
    // read can; it becomes 0xFF.
    return status != 0 ? statusByte(status) : kStatusReadFailed;
}

bool isSscd(const KX_LD_INFO& info) {
    return info.ldConfig.params.SSCDType == KX_LD_SSCD_TYPE_SIMPLE ||
           info.ldConfig.params.SSCDType == KX_LD_SSCD_TYPE_ELASTIC_CACHE;
}

// One flag is enough. An active charge is among them, so the controller can need attention merely
// while its pack is charging.
bool badEnergyPack(const KX_BBU_FW_STATUS& status) {
    const auto& s = status.bits;
    return s.packMissing || s.voltageLow || s.temperatureHigh || s.chargeActive ||
           s.i2cErrorsDetected || s.replacePack || s.batteryCableFailure;
}

}  // namespace

// The checks run in a fixed order and the first finding is returned, so a later one stays
// unreported: a degraded flash device on a controller booted in safe mode gives 1, not 2. A failed
// read of the controller record, the NVMe error list, the battery state or the enclosure list ends
// the check with a failure byte. Failures of the virtual-drive list, the energy-pack record and
// the reads of single drives are passed over, and the next check runs.
U8 RmDataOxu::getControllerStatus() {
    DEBUG_LOG(INFO, "Entering RmDataOxu::getControllerStatus");
    CfgLookup* rm = CfgLookup::of(controllerPtr_);
    Adapter* adapter = nullptr;
    if (!rm || rm->cfgAdapter(&adapter) != 0 || !adapter)
        return failedRead(-1);
    VdList* vds = nullptr;
    // Cleared so that the loop over virtual drives at the end is skipped instead of walking a list
    // the failed call may have left.
    if (rm->cfgVdList(&vds) != 0)
        vds = nullptr;
    KX_CTRL_INFO info;
    int status = readCtrlInfo(&info);
    if (status != 0)
        return failedRead(status);
    // The status field is looked at only when the firmware declares that it supports it.
    if (info.adapterOperations3.supportFWFlashDeviceStatus) {
        if (info.adapterStatus.fwFlashDeviceStatus == kFlashDeviceDegraded)
            return kStatusNeedsAttention;
        if (info.adapterStatus.fwFlashDeviceStatus == kFlashDeviceFailed)
            return kStatusFailed;
    }
    if (info.adapterOperationExt.adapterOperations5.supportNVMeRepair) {
        KX_PCIE_NVME_INIT_ERROR_LIST* errors = nullptr;
        status = adapter->getNVMEErrorList(&errors);
        // A list that could not be read tells nothing about the drives: that
        // is the read's failure, not a failed controller.
        if (status != 0)
            return failedRead(status);
        // A read that succeeds without giving a list is reported as a failed controller, unlike
        // the failed read above, which returns its own status byte.
        if (!errors)
            return kStatusFailed;
        // The count is taken before the buffer goes, because the list belongs to this caller and
        // is released as the byte array it was allocated as.
        const bool failing = errors->count != 0;
        delete[] reinterpret_cast<U8*>(errors);
        if (failing)
            return kStatusNeedsAttention;
    }
    if (info.adapterStatus.safeModeBoot)
        return kStatusSafeMode;
    if (info.adapterStatus2.certificateProvision)
        return kStatusCertificateProvision;
    if (info.memUnCorrectableErrorCount != 0)
        return kStatusNeedsAttention;
    if (isOEMzr) {
        KX_BBU_STATUS bbu;
        std::memset(&bbu, 0, sizeof(bbu));
        // An unreadable energy-pack record does not end the check here, whereas a battery state
        // that fails to read in the other branch does.
        if (adapter->getBbuStatus(&bbu) == 0 && badEnergyPack(bbu.fwStatus))
            return kStatusNeedsAttention;
    } else {
        int state = 0;
        if ((status = adapter->getBatteryState(&state)) != 0)
            return failedRead(status);
        // States 0 and 1 pass; 2 and above need attention.
        if (state >= 2)
            return kStatusNeedsAttention;
    }
    if (info.adapterOperations2.supportExtEnclDrvCount) {
        KX_ENCL_LIST_EXT* list = nullptr;
        if ((status = getKxExtEnclList(&list)) != 0 || !list)
            return failedRead(status);
        // Takes ownership of the list, so that the returns from inside the loop release it too.
        std::unique_ptr<U8[]> owned(reinterpret_cast<U8*>(list));
        const U8* bytes = owned.get();
        // The total size is taken to leave out the first 8 bytes of the record: a totalSize of 100
        // puts the end at byte 108.
        const size_t end = size_t(list->totalSize) + 8;
        size_t at = offsetof(KX_ENCL_LIST_EXT, encl);
        for (U32 i = 0; i < list->count; ++i) {
            // A whole entry must fit before it is copied, so a count larger than the data cannot
            // carry the walk past the end.
            if (at + sizeof(KX_ENCL_INFO_EXT) > end)
                break;
            KX_ENCL_INFO_EXT entry;
            // Entries vary in size, so one may start at an unaligned offset; copying it out avoids
            // reading it in place.
            std::memcpy(&entry, bytes + at, sizeof(entry));
            if (entry.isFault)
                return kStatusNeedsAttention;
            if (entry.sizeOfThisEnclInfo == 0)
                break;  // an entry of no size would be read again and again
            // Steps by the size the entry states, not by sizeof, since an entry may be longer than
            // the part read here.
            at += entry.sizeOfThisEnclInfo;
        }
    } else {
        KX_ENCL_LIST list;
        if ((status = getEnclListInfo(&list)) != 0)
            return failedRead(status);
        // At most 32 entries are looked at, whatever count the firmware gives: a count of 40 still
        // stops after index 31.
        const U32 n = std::min<U32>(list.count, 32);
        for (U32 i = 0; i < n; ++i) {
            if (list.encl[i].isFault)
                return kStatusNeedsAttention;
        }
    }
    for (U16 i = 0; pdListPtr_ && i < pdListPtr_->getCount(); ++i) {
        PhysicalDevice* pd = pdListPtr_->get(i);
        if (!pd)
            continue;
        U16 state = 0;
        // The state counts only if it was read; a drive that does not answer is not reported as
        // bad.
        if (pd->getFwState(&state) == 0 &&
            (state == KX_PD_STATE_UNCONFIGURED_BAD || state == KX_PD_STATE_OFFLINE ||
             state == KX_PD_STATE_FAILED))
            return kStatusNeedsAttention;
        U32 predFail = 0;
        if (isOEMzr && pd->getPredFailCount(&predFail) == 0 && predFail != 0)
            return kStatusNeedsAttention;
    }
    for (U16 i = 0; vds && i < vds->getCount(); ++i) {
        // Starts as optimal, and a failed getState is skipped, so only a state actually read can
        // raise attention.
        U8 state = KX_LD_STATE_OPTIMAL;
        if (vds->get(i) && vds->get(i)->getState(&state) == 0 && state != KX_LD_STATE_OPTIMAL)
            return kStatusNeedsAttention;
    }
    DEBUG_LOG(INFO, "Exiting RmDataOxu::getControllerStatus retCode=0");
    return kStatusOptimal;
}

// Reads twice: first the fixed head, to learn the total size, then the whole list into a buffer of
// that size. On success the caller owns the list and must release it as a U8 array; on failure the
// caller's pointer is left untouched.
int RmDataOxu::getKxEnclDevPwrList(KX_ENCL_SLOT_DFC_DEV_POWER_INFO_LIST** listPtrP) {
    DEBUG_LOG(INFO, "Entering RmDataOxu::getKxEnclDevPwrList");
    if (!listPtrP)
        return -1;
    KX_ENCL_SLOT_DFC_DEV_POWER_INFO_LIST head;
    std::memset(&head, 0, sizeof(head));
    int status = sendDcmd(controllerPtr_, KX_DCMD_ENCL_GET_LIST, mailbox(kDevicePowerList), &head,
                          sizeof(head), sizeof(head));
    if (status != 0)
        return status;
    // The length travels in 16 bits: a list the head sizes beyond that is
    // refused rather than cut.
    const U32 length = U32(head.totalSize) + 8;
    // With the 8 bytes added, a totalSize of 65527 gives 65535 and passes, while 65528 gives 65536
    // and is refused.
    if (length > std::numeric_limits<U16>::max())
        return -1;
    // Never smaller than the structure, so its fixed fields can be read through the typed pointer
    // even when the firmware states a very short list.
    const U32 capacity = std::max<U32>(length, sizeof(head));
    U8* buffer = new (std::nothrow) U8[capacity]();
    if (!buffer)
        return -1;
    status = sendDcmd(controllerPtr_, KX_DCMD_ENCL_GET_LIST, mailbox(kDevicePowerList), buffer,
                      length, capacity);
    if (status != 0) {
        delete[] buffer;
        return status;
    }
    // Readers walk the slots the count gives: keep them inside the buffer.
    auto* list = reinterpret_cast<KX_ENCL_SLOT_DFC_DEV_POWER_INFO_LIST*>(buffer);
    // The 8 leading bytes hold no slot, and the division drops a partial one at the end. The count
    // being capped comes from the second answer, which may differ from the head that sized the
    // buffer.
    const U32 room = (capacity - 8) / sizeof(KX_ENCL_SLOT_DFC_DEV_POWER_INFO);
    list->totalSlotCount = static_cast<U16>(std::min<U32>(list->totalSlotCount, room));
    *listPtrP = list;
    DEBUG_LOG(INFO, "Exiting RmDataOxu::getKxEnclDevPwrList retCode=0");
    return 0;
}

// Reads every virtual drive's information record in list order; visit
// answers false to stop.
template <typename Visit>
int RmDataOxu::forEachLdInfo(Visit visit) {
    if (!oxuDataPtr_)
        return -1;
    KX_LD_LIST* list = nullptr;
    int status = oxuDataPtr_->getKxLdList(&list);
    if (status != 0)
        return status;
    for (U32 i = 0; i < list->ldCount; ++i) {
        KX_LD_INFO info;
        std::memset(&info, 0, sizeof(info));
        status = sendDcmd(controllerPtr_, KX_DCMD_LD_GET_INFO,
                          mailbox(list->ldList[i].ref.targetId), &info, 0, sizeof(info));
        if (status != 0)
            return status;
        // Stopping early still ends in 0, as a full walk does; only a failed read gives a nonzero
        // status. A visitor must therefore keep its own result.
        if (!visit(info))
            break;
    }
    return 0;
}

// Gives 0 when no virtual drive is of an SSD-caching type, 1 when there are some but none has
// write-back in its current policy, and 2 when at least one has. If a read fails midway the state
// may already hold 1, so the return code has to be checked first.
int RmDataOxu::getAmbertideState(U8* state) {
    DEBUG_LOG(INFO, "Entering RmDataOxu::getAmbertideState");
    if (!state)
        return -1;
    *state = 0;
    const int status = forEachLdInfo([state](const KX_LD_INFO& info) {
        if (!isSscd(info))
            return true;
        if (info.ldConfig.properties.currentCachePolicy & KX_LD_CACHE_WRITE_BACK) {
            *state = 2;
            return false;
        }
        *state = 1;
        // Goes on after the first caching drive, because a later one may still raise the state to
        // 2.
        return true;
    });
    DEBUG_LOG(INFO, "Exiting RmDataOxu::getAmbertideState retCode=%d state=%u", status, *state);
    return status;
}

int RmDataOxu::getATVdCount(U8* count) {
    DEBUG_LOG(INFO, "Entering RmDataOxu::getATVdCount");
    if (!count)
        return -1;
    // Counted in a local, so that a walk that fails partway leaves the caller's count unchanged.
    U8 n = 0;
    const int status = forEachLdInfo([&n](const KX_LD_INFO& info) {
        n = static_cast<U8>(n + (isSscd(info) ? 1 : 0));
        return true;
    });
    if (status == 0)
        *count = n;
    DEBUG_LOG(INFO, "Exiting RmDataOxu::getATVdCount retCode=%d", status);
    return status;
}

int RmDataOxu::getSSDCachingStatus(U8 targetID, bool* enabled) {
    DEBUG_LOG(INFO, "Entering RmDataOxu::getSSDCachingStatus");
    if (!enabled)
        return -1;
    *enabled = false;
    std::vector<U8> bytes;
    const int status = readTargetIdList(KX_DCMD_LD_SSCD_GET_LDS, targetID, bytes);
    if (status != 0)
        return status;
    const auto* list = reinterpret_cast<const KX_LD_TARGETID_LIST*>(bytes.data());
    // The answer is searched even though the request already named the drive: caching is reported
    // only if its id is really listed. The loop ends at the first match.
    for (U32 i = 0; i < list->count && !*enabled; ++i)
        *enabled = kxTargetIdAt(list, i) == targetID;
    DEBUG_LOG(INFO, "Exiting RmDataOxu::getSSDCachingStatus retCode=0 cached=%d", *enabled);
    return 0;
}

// Changes one drive's caching by reading the whole list, editing it and sending it back whole. If
// the read fails nothing is sent, so the other drives' entries are not lost.
int RmDataOxu::setSscdTargetIdsList(U8 targetID, bool enable) {
    DEBUG_LOG(INFO, "Entering RmDataOxu::setSscdTargetIdsList");
    std::vector<U8> bytes;
    int status = readTargetIdList(KX_DCMD_LD_SSCD_GET_LDS, kAllSscdLds, bytes);
    if (status != 0)
        return status;
    const auto* now = reinterpret_cast<const KX_LD_TARGETID_LIST*>(bytes.data());
    std::vector<U8> ids;
    for (U32 i = 0; i < now->count; ++i) {
        // The drive is dropped whether it is being enabled or disabled, so enabling one already
        // listed does not enter it twice. From 1 and 4, enabling 4 gives 1 and 4 again; disabling
        // 1 leaves 4.
        if (kxTargetIdAt(now, i) != targetID)
            ids.push_back(kxTargetIdAt(now, i));
    }
    if (enable)
        ids.push_back(targetID);
    const size_t head = offsetof(KX_LD_TARGETID_LIST, targetId);
    // A short list is padded with zeros to the full structure. The size field covers that padding,
    // while the count covers just the ids.
    std::vector<U8> list(std::max(head + ids.size(), sizeof(KX_LD_TARGETID_LIST)), 0);
    const U32 size = static_cast<U32>(list.size());
    const U32 count = static_cast<U32>(ids.size());
    std::memcpy(list.data(), &size, sizeof(size));
    std::memcpy(list.data() + 4, &count, sizeof(count));
    std::copy(ids.begin(), ids.end(), list.begin() + head);
    status = sendDcmd(controllerPtr_, KX_DCMD_LD_SSCD_SET_LDS, mailbox(targetID), list.data(), size,
                      size);
    DEBUG_LOG(INFO, "Exiting RmDataOxu::setSscdTargetIdsList retCode=%d", status);
    return status;
}

int RmDataOxu::isAnyVDhasOS() {
    DEBUG_LOG(INFO, "Entering RmDataOxu::isAnyVDhasOS");
    CfgLookup* rm = CfgLookup::of(controllerPtr_);
    if (!rm)
        return -1;
    VdList* vds = nullptr;
    if (rm->cfgVdList(&vds) != 0 || !vds)
        return 0;
    // Sorted before the walk because the first nonzero answer is returned: the order decides which
    // drive's answer the caller sees.
    rm->cfgSortVdList(vds);
    // A drive that cannot be examined answers with its failure, which stops a
    // destructive command as an operating system would.
    for (U16 i = 0; i < vds->getCount(); ++i) {
        if (!vds->get(i))
            continue;
        const int answer = vds->get(i)->isOSVD();
        if (answer != 0) {
            DEBUG_LOG(INFO, "Exiting RmDataOxu::isAnyVDhasOS retCode=%d", answer);
            return answer;
        }
    }
    DEBUG_LOG(INFO, "Exiting RmDataOxu::isAnyVDhasOS retCode=0");
    return 0;
}

// A row is missing when the array exists, the row lies within its drive count and no device is
// recorded there. For array reference 2, row 1 holding 0xFFFF answers true; holding device id 12
// it answers false.
bool RmDataOxu::isDriveMissing(U16 arrayNum, U8 rowNum) {
    DEBUG_LOG(INFO, "Entering RmDataOxu::isDriveMissing");
    CfgLookup* rm = CfgLookup::of(controllerPtr_);
    Adapter* adapter = nullptr;
    if (!rm || rm->cfgAdapter(&adapter) != 0 || !adapter)
        return true;
    KX_CONFIG_DATA* cfg = nullptr;
    // Without the configuration nothing is known to be missing.
    if (!oxuDataPtr_ || oxuDataPtr_->getKxCfgData(&cfg, false) != 0 || !cfg)
        return false;
    // The adapter's support for extended arrays tells the view which array layout the record uses;
    // the wrong one would misplace the rows.
    const CfgView view(cfg, adapter->isSupportKxArrayExt());
    // The reference names the array by value: with a missing array or gaps in
    // the numbering it is not a position.
    const int at = view.findArray(arrayNum);
    // An unknown array or a row past its last drive is not a missing drive.
    if (at < 0 || rowNum >= view.numDrives(U32(at)))
        return false;
    // Looks at every array with this reference, not just the one found above, so a device at this
    // row in any of them means the position is filled.
    for (U32 i = 0; i < view.arrayCount(); ++i) {
        if (view.hasArray(i) && view.arrayRef(i) == arrayNum && rowNum < view.numDrives(i) &&
            view.driveDeviceId(i, rowNum) != kNoDevice)
            return false;
    }
    return true;
}

// Hands out the record held by oxuDataPtr_. isDriveMissing and saveConfiguration get it through
// the same call and do not free it, so treat it as borrowed.
int RmDataOxu::getKxConfigData(KX_CONFIG_DATA** cfgPtrP) {
    if (!cfgPtrP || !oxuDataPtr_)
        return -1;
    return oxuDataPtr_->getKxCfgData(cfgPtrP, false);
}

int RmDataOxu::setMirrorCfg(KX_CONFIG_DATA* cfgPtr, RmCfg** rmCfgPtrP) {
    return createRmCfg(cfgPtr, rmCfgPtrP, false);
}
