// The drive's operations and the checks that ask the firmware beforehand
// whether it allows them. Each operation is one request addressed to the
// drive; the firmware decides and its status goes up unchanged.
#include <cstring>
#include <memory>
#include <new>

#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/DataPro/DPParams/OxuDPPrm/DcmdOxuDpParams.h"
#include "libmods/DataPro/KxDcmd.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/PelError/OxuStatus.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidElem/Array.h"
#include "libmods/RaidLib/RaidElem/PhysicalDevice.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxConfig.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlInfo.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxLists.h"
#include "libmods/RaidLib/RaidFw/Oxu/PdDataOxuAccess.h"
#include "libmods/System/System.h"

using pdoxu::bitOf;
using pdoxu::deviceMailbox;
using pdoxu::wordOf;

namespace {

constexpr U8 kDefaultPatternA = 0xAA;
constexpr U8 kDefaultPatternB = 0x55;
constexpr size_t kMaxSpareArrays = sizeof(KX_SPARE::arrayRef) / sizeof(KX_SPARE::arrayRef[0]);
// The power-state request's default transfer; the list itself is shorter.
constexpr size_t kPowerStateTransfer = 32;
constexpr unsigned kSpinUpRetrySeconds = 5;
// A drive that is still changing its power state after this long is given
// up on: the wait must end.
constexpr unsigned kSpinUpMaxWaitSeconds = 180;

DCMD_MBOX zeroMailbox() {
    DCMD_MBOX mbox;
    std::memset(&mbox, 0, sizeof(mbox));
    return mbox;
}

}  // namespace

int PdDataOxu::startPdOperations(U32 pdDcmdOpCode, DCMD_MBOX mbox) {
    if (!controllerPtr_)
        return -1;
    DcmdOxuDpParams request(pdDcmdOpCode, mbox, nullptr, 0, 0, 0);
    const int status = controllerPtr_->execute(&request);
    DEBUG_LOG(EVERYTHING, "PdDataOxu::startPdOperations opcode=0x%08X returned with=%d",
              pdDcmdOpCode, status);
    return status;
}

template <typename Fill>
int PdDataOxu::sendWithRef(U32 opcode, Fill fill) {
    const int status = getKxPdInfo();
    if (status != 0)
        return status;
    DCMD_MBOX mbox = zeroMailbox();
    mbox.w[0] = kxPdInfoPtr_->ref.ref;
    fill(mbox);
    return startPdOperations(opcode, mbox);
}

int PdDataOxu::refOperation(U32 opcode, int b4) {
    return sendWithRef(opcode, [&](DCMD_MBOX& mbox) {
        if (b4 >= 0)
            mbox.b[4] = static_cast<U8>(b4);
    });
}

// Locate requests name the drive by its device id alone.
int PdDataOxu::deviceOperation(U32 opcode, U16 seconds, bool withSeconds) {
    const int status = getKxPdInfo();
    if (status != 0)
        return status;
    DCMD_MBOX mbox = deviceMailbox(kxPdInfoPtr_->ref.deviceId);
    if (withSeconds)
        mbox.s[1] = seconds;
    return startPdOperations(opcode, mbox);
}

int PdDataOxu::setState(U8 pdState) {
    DEBUG_LOG(INFO, "Entering PdDataOxu::setState");
    int status = getKxPdInfo();
    if (status == 0 && kxPdInfoPtr_->fwState == static_cast<U16>(pdState))
        status = -1;
    else if (status == 0) {
        status = sendWithRef(KX_DCMD_PD_STATE_SET, [&](DCMD_MBOX& mbox) { mbox.w[1] = pdState; });
        DEBUG_LOG(EVERYTHING, "Drive deviceID=%d (PdDataOxu::setState) state=%d returned with=%d",
                  kxPdInfoPtr_->ref.deviceId, pdState, status);
        // Later answers see the new state without asking again.
        if (status == 0)
            kxPdInfoPtr_->fwState = pdState;
    }
    DEBUG_LOG(INFO, "Exiting PdDataOxu::setState retCode = %d", status);
    return status;
}

int PdDataOxu::makeSpare(ArrayList<Array*>* reArrLstPtr, bool isRevertible, bool isEnclAffinity) {
    DEBUG_LOG(INFO, "Entering PdDataOxu::makeSpare");
    Adapter* adapter = nullptr;
    int status = getAdapter(&adapter);
    U16 revertible = 1;
    if (status == 0)
        status = adapter->getRevertibleHotSparesState(&revertible);
    if (status == 0)
        status = getKxPdInfo();
    // The spare record holds no more arrays than this; a longer list would
    // dedicate the spare to arrays nobody named.
    if (status == 0 && reArrLstPtr && reArrLstPtr->getCount() > kMaxSpareArrays)
        status = -1;
    KX_SPARE spare;
    std::memset(&spare, 0, sizeof(spare));
    if (status == 0) {
        spare.ref = kxPdInfoPtr_->ref;
        spare.spareType.isDedicated = reArrLstPtr != nullptr;
        spare.spareType.isRevertible = revertible != 0 && isRevertible;
        spare.spareType.isEnclAffinity = isEnclAffinity;
        if (reArrLstPtr) {
            spare.arrayCount = static_cast<U8>(reArrLstPtr->getCount() & 0xFF);
            for (U16 i = 0; status == 0 && i < reArrLstPtr->getCount(); ++i) {
                Array* array = reArrLstPtr->get(i);
                status = array ? array->getArrRef(&spare.arrayRef[i]) : -1;
            }
        }
    }
    if (status == 0) {
        DEBUG_LOG(EVERYTHING,
                  "Making HSP on drive deviceID=%d (PdDataOxu::makeSpare) with isRevertible=%d, "
                  "isEnclAffinity=%d",
                  kxPdInfoPtr_->ref.deviceId, isRevertible ? 1 : 0, isEnclAffinity ? 1 : 0);
        DcmdOxuDpParams request(KX_DCMD_CFG_MAKE_SPARE, zeroMailbox(),
                                reinterpret_cast<U8*>(&spare), 0, 0, 0, sizeof(spare));
        status = controllerPtr_->execute(&request);
    }
    DEBUG_LOG(INFO, "Exiting PdDataOxu::makeSpare retCode = %d", status);
    return status;
}

int PdDataOxu::removeHsp() {
    return refOperation(KX_DCMD_CFG_REMOVE_SPARE);
}

int PdDataOxu::spinUp() {
    DEBUG_LOG(INFO, "Entering PdDataOxu::spinUp");
    if (!controllerPtr_)
        return -1;
    std::unique_ptr<KX_CTRL_INFO> info(new (std::nothrow) KX_CTRL_INFO());
    if (!info)
        return -1;
    DcmdOxuDpParams infoRequest(KX_DCMD_CTRL_GET_INFO, zeroMailbox(),
                                reinterpret_cast<U8*>(info.get()), 0, 0, 0, sizeof(KX_CTRL_INFO));
    int status = controllerPtr_->execute(&infoRequest);
    if (status != 0 || !info->pdOperations.setPowerStateForCfg) {
        DEBUG_LOG(INFO, "Exiting PdDataOxu::spinUp retCode = %d", status);
        return status;
    }
    U16 power = 0, deviceId = 0;
    if ((status = getPDPowerState(&power)) != 0 || power == KX_PD_POWER_STATE_ACTIVE ||
        (status = getDeviceId(&deviceId)) != 0) {
        DEBUG_LOG(INFO, "Exiting PdDataOxu::spinUp retCode = %d", status);
        return status;
    }
    U8 list[kPowerStateTransfer] = {0};
    const U32 size = static_cast<U32>(kxPdDeviceIdListSize(1));
    const U32 count = 1;
    std::memcpy(list + offsetof(KX_PD_DEVICEID_LIST, size), &size, sizeof(size));
    std::memcpy(list + offsetof(KX_PD_DEVICEID_LIST, count), &count, sizeof(count));
    std::memcpy(list + offsetof(KX_PD_DEVICEID_LIST, deviceId), &deviceId, sizeof(deviceId));
    U8 copy[kPowerStateTransfer];
    std::memcpy(copy, list, sizeof(list));
    for (unsigned waited = 0;; waited += kSpinUpRetrySeconds) {
        DcmdOxuDpParams request(KX_DCMD_PD_POWER_STATE_SET, zeroMailbox(), list, 0, 0, 0,
                                sizeof(list));
        status = controllerPtr_->execute(&request);
        if (status != OXU_STAT_POWER_STATE_SET_BUSY &&
            status != OXU_STAT_POWER_STATE_SET_IN_PROGRESS)
            break;
        if (waited >= kSpinUpMaxWaitSeconds) {
            DEBUG_LOG(WARNING,
                      "Drive deviceID=%d (PdDataOxu::spinUp) timed out after %u seconds waiting "
                      "for the power state update, status=%d",
                      deviceId, waited, status);
            break;
        }
        System::getInstance()->sysSleep(kSpinUpRetrySeconds);
        std::memcpy(list, copy, sizeof(list));
    }
    DEBUG_LOG(INFO, "Exiting PdDataOxu::spinUp retCode = %d", status);
    return status;
}

int PdDataOxu::spinDown() {
    return -1;
}

int PdDataOxu::startRebuild() {
    return refOperation(KX_DCMD_PD_REBUILD_START);
}
int PdDataOxu::abortRebuild() {
    return refOperation(KX_DCMD_PD_REBUILD_ABORT);
}
int PdDataOxu::startClear() {
    return refOperation(KX_DCMD_PD_CLEAR_START);
}
int PdDataOxu::abortClear() {
    return refOperation(KX_DCMD_PD_CLEAR_ABORT);
}
int PdDataOxu::markMissing() {
    return refOperation(KX_DCMD_PD_MISSING_MARK);
}
int PdDataOxu::prepareForRemoval() {
    return refOperation(KX_DCMD_PD_REMOVE_PREP);
}
int PdDataOxu::undoPrepareForRemoval() {
    return refOperation(KX_DCMD_PD_REMOVE_UNDO);
}
int PdDataOxu::abortCopyBack() {
    return refOperation(KX_DCMD_PD_COPYBACK_ABORT);
}
int PdDataOxu::setJBODSecure() {
    return refOperation(KX_DCMD_PD_SECURE_JBOD);
}
int PdDataOxu::pdReprovision() {
    return refOperation(KX_DCMD_PD_REPROVISION);
}
int PdDataOxu::RecoverLocked() {
    return refOperation(KX_DCMD_PD_RECOVER_LOCKED);
}
int PdDataOxu::makeDriveAsEPD() {
    return refOperation(KX_DCMD_CFG_MAKE_EPD);
}
int PdDataOxu::stopSecureErase() {
    return refOperation(KX_DCMD_PD_SECURE_ERASE_ABORT);
}
int PdDataOxu::suspendRebuild() {
    return refOperation(KX_DCMD_PD_REBUILD_SUSPEND_RESUME, 0);
}
int PdDataOxu::resumeRebuild() {
    return refOperation(KX_DCMD_PD_REBUILD_SUSPEND_RESUME, 1);
}
int PdDataOxu::suspendCopyBack() {
    return refOperation(KX_DCMD_PD_COPYBACK_SUSPEND_RESUME, 0);
}
int PdDataOxu::resumeCopyBack() {
    return refOperation(KX_DCMD_PD_COPYBACK_SUSPEND_RESUME, 1);
}

int PdDataOxu::startLocate(U16 noOfSeconds) {
    return deviceOperation(KX_DCMD_PD_LOCATE_START, noOfSeconds, true);
}
int PdDataOxu::stopLocate() {
    return deviceOperation(KX_DCMD_PD_LOCATE_STOP, 0, false);
}

// The copyback's target is the drive the command names; this drive is the
// source.
int PdDataOxu::startCopyBack(PhysicalDevice* pdPtr) {
    if (!pdPtr)
        return -1;
    U32 target = 0;
    int status = pdPtr->getKxPdRef(&target);
    if (status != 0)
        return status;
    return sendWithRef(KX_DCMD_PD_COPYBACK_START, [&](DCMD_MBOX& mbox) {
        mbox.w[1] = mbox.w[0];
        mbox.w[0] = target;
    });
}

int PdDataOxu::replaceMissingDrive(U16 arrayRef, U8 row) {
    return sendWithRef(KX_DCMD_PD_MISSING_REPLACE, [&](DCMD_MBOX& mbox) {
        mbox.s[2] = arrayRef;
        mbox.b[6] = row;
    });
}

int PdDataOxu::startSecureErase(U8 eraseType, U8 erasePatternA, U8 erasePatternB) {
    return sendWithRef(KX_DCMD_PD_SECURE_ERASE_START, [&](DCMD_MBOX& mbox) {
        mbox.b[4] = eraseType;
        mbox.b[5] = erasePatternA ? erasePatternA : kDefaultPatternA;
        mbox.b[6] = erasePatternB ? erasePatternB : kDefaultPatternB;
    });
}

int PdDataOxu::startSanitize(U8 SanitizeType, bool& Ause) {
    return sendWithRef(KX_DCMD_PD_SECURE_ERASE_START, [&](DCMD_MBOX& mbox) {
        mbox.b[4] = SanitizeType;
        mbox.b[7] = Ause ? 1 : 0;
    });
}

int PdDataOxu::startSanitizeExt(U8 SanitizeType, U8 byte5, U8 pattA, U8 pattB, U8 pattC,
                                U8 pattD) {
    return sendWithRef(KX_DCMD_PD_SECURE_ERASE_START_EXT, [&](DCMD_MBOX& mbox) {
        mbox.b[4] = SanitizeType;
        mbox.b[5] = byte5;
        mbox.b[6] = pattA;
        mbox.b[7] = pattB;
        mbox.b[8] = pattC;
        mbox.b[9] = pattD;
    });
}

int PdDataOxu::ScClearNvram() {
    if (getKxPdInfo() != 0)
        return 0;
    return refOperation(KX_DCMD_PD_SC_CLEAR_NVRAM);
}

int PdDataOxu::doesFWSupportPdValidation(bool* val) {
    Adapter* adapter = nullptr;
    if (getAdapter(&adapter) != 0)
        return -1;
    int status = adapter->doesFWSupportAllowedOpValdation(val);
    if (status != 0 || !*val)
        return status;
    std::memset(&pdAllowedOps_, 0, sizeof(pdAllowedOps_));
    U16 deviceId = 0;
    if ((status = getDeviceId(&deviceId)) != 0)
        return status;
    DcmdOxuDpParams request(KX_DCMD_PD_GET_ALLOWED_OPS, deviceMailbox(deviceId),
                            reinterpret_cast<U8*>(&pdAllowedOps_), 0, 0, 0, sizeof(pdAllowedOps_));
    status = controllerPtr_->execute(&request);
    if (status != 0)
        std::memset(&pdAllowedOps_, 0, sizeof(pdAllowedOps_));
    return status;
}

// A question that cannot be answered never reads as permission: the answer
// is "not allowed" beside the status.
int PdDataOxu::fetchedCheck(bool* valid, U32 bit) {
    bool supported = false;
    const int status = doesFWSupportPdValidation(&supported);
    if (status != 0) {
        *valid = false;
        return status;
    }
    *valid = supported ? bitOf(wordOf(pdAllowedOps_), bit) : true;
    DEBUG_LOG(EVERYTHING, "PdDataOxu: allowed operation %u is %d", bit, *valid ? 1 : 0);
    return 0;
}

int PdDataOxu::recordCheck(bool* valid, U32 bit) {
    return withRecord([&](const KX_PD_INFO& info) {
        *valid = bitOf(wordOf(info.allowedOps), bit);
        DEBUG_LOG(EVERYTHING, "PdDataOxu: drive record allows operation %u: %d", bit,
                  *valid ? 1 : 0);
    });
}

// Without validation by the firmware every operation counts as allowed; a
// question that fails does not.
bool PdDataOxu::answerOnlyCheck(U32 bit) {
    bool supported = false;
    if (doesFWSupportPdValidation(&supported) != 0)
        return false;
    return !supported || bitOf(wordOf(pdAllowedOps_), bit);
}

int PdDataOxu::isPdValidToMakeOnLine(bool* valid) {
    return fetchedCheck(valid, 0);
}
int PdDataOxu::isPdValidToMakeOffLine(bool* valid) {
    return fetchedCheck(valid, 1);
}
int PdDataOxu::isPdValidToMakeFailed(bool* valid) {
    return fetchedCheck(valid, 2);
}
int PdDataOxu::isPdValidToMakeBad(bool* valid) {
    return fetchedCheck(valid, 3);
}
int PdDataOxu::isPdValidToMakeUnConfigured(bool* valid) {
    return fetchedCheck(valid, 4);
}
int PdDataOxu::isPdValidToMakeSpare(bool* valid) {
    return fetchedCheck(valid, 5);
}
int PdDataOxu::isPdValidToRemoveSpare(bool* valid) {
    return fetchedCheck(valid, 6);
}
int PdDataOxu::isPdValidToReplaceMissing(bool* valid) {
    return fetchedCheck(valid, 7);
}
int PdDataOxu::isPdValidToMarkMissing(bool* valid) {
    return fetchedCheck(valid, 8);
}
int PdDataOxu::isPdValidToStartRebuild(bool* valid) {
    return fetchedCheck(valid, 9);
}
int PdDataOxu::isPdValidToStopRebuild(bool* valid) {
    return fetchedCheck(valid, 10);
}
int PdDataOxu::isPdValidToLocate(bool* valid) {
    return fetchedCheck(valid, 11);
}
int PdDataOxu::isPdValidToClear(bool* valid) {
    return fetchedCheck(valid, 12);
}

bool PdDataOxu::isStartSecureEraseAllowed() {
    return answerOnlyCheck(24);
}
bool PdDataOxu::isStopSecureEraseAllowed() {
    return answerOnlyCheck(25);
}

// Without validation the held answer was never fetched and allows the
// download; a failed question forbids it.
int PdDataOxu::isPdFwDownloadNotAllowed(bool* notAllowed) {
    bool supported = false;
    const int status = doesFWSupportPdValidation(&supported);
    if (status != 0) {
        *notAllowed = true;
        return status;
    }
    *notAllowed = pdAllowedOps_.fwDownloadNotAllowed != 0;
    return 0;
}

int PdDataOxu::isPdValidToMakeGHS(bool* valid) {
    return recordCheck(valid, 5);
}
int PdDataOxu::isCopyBackAllowedToStart(bool* valid) {
    return recordCheck(valid, 14);
}
int PdDataOxu::isCopyBackAllowedToStop(bool* valid) {
    return recordCheck(valid, 15);
}
int PdDataOxu::isReprovisionAllowed(bool* valid) {
    return recordCheck(valid, 17);
}
int PdDataOxu::isMakesystemAllowed(bool* valid) {
    return recordCheck(valid, 18);
}
int PdDataOxu::isRebuildSuspendAllowed(bool& supported) {
    return recordCheck(&supported, 20);
}
int PdDataOxu::isRebuildResumeAllowed(bool& supported) {
    return recordCheck(&supported, 21);
}
int PdDataOxu::isCopyBackSuspendAllowed(bool& supported) {
    return recordCheck(&supported, 22);
}
int PdDataOxu::isCopyBackResumeAllowed(bool& supported) {
    return recordCheck(&supported, 23);
}
int PdDataOxu::isenableSecurityOnJBODAllowed(bool* valid) {
    return recordCheck(valid, 28);
}
