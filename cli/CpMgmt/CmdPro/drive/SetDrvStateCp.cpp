#include "cli/CpMgmt/CmdPro/drive/SetDrvStateCp.h"

#include <cstring>

#include "cli/CpMgmt/CpCtMgmt/CpController.h"
#include "cli/Parser/PrsdObj/CmdObject.h"
#include "cli/Parser/PrsdObj/KeyValueAdapter.h"
#include "cli/ThMesg/Resource.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/DataPro/DPParams/OxuDPPrm/DcmdOxuDpParams.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidElem/PhysicalDevice.h"
#include "libmods/RaidLib/RaidElem/RaidElementId.h"
#include "libmods/RaidLib/RaidElem/VirtualDisk.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"

namespace {

using Op = SetDrvStateCp::Op;

constexpr U16 kStateUnconfiguredGood = 0;
constexpr U16 kStateOffline = 16;
constexpr U16 kStateOnline = 24;
constexpr U16 kStateSystem = 64;
// The processor's own marks: the drive is to become an EPD; no state asked.
constexpr U16 kTargetEpd = 65;
constexpr U16 kNoTarget = 0xFFFF;

constexpr int kTextSetJbod = 63;
constexpr int kTextJbodWithOs = 64;
constexpr int kTextJbodForce = 65;
constexpr int kTextNotJbod = 66;

constexpr U32 kTaskMgmtOpcode = 0x0200E100;

struct OpEntry {
    int token;
    Op op;
};

// The first attribute present, in this order, chooses the change.
const OpEntry kOps[] = {
    {TOKEN_BOOTDRIVE, Op::BootDrive}, {TOKEN_ONLINE, Op::Online},   {TOKEN_OFFLINE, Op::Offline},
    {TOKEN_JBOD, Op::Jbod},           {TOKEN_GOOD, Op::Good},       {TOKEN_TASKMGMT, Op::TaskMgmt},
    {TOKEN_MISSING, Op::Missing},     {TOKEN_SECURITY, Op::Security}, {TOKEN_DELETE, Op::DeleteJbod},
};

std::string cliText(int n) {
    Resource* res = gResStr ? gResStr : Resource::getInstance();
    return res->getCliMessage(n);
}

bool has(KeyValueAdapter& attrs, int token) {
    return attrs.count(token) > 0;
}

}  // namespace

SetDrvStateCp* SetDrvStateCp::create(U16 ctlType) {
    return drivepaths::createForRaid<SetDrvStateCp>(ctlType);
}

ArrayList<unsigned short>* SetDrvStateCp::getSupportedTokenId() {
    auto* ids = new ArrayList<unsigned short>(4);
    ids->add(TOKEN_CPID_SET_DRV_STATE);
    return ids;
}

int SetDrvStateCp::sendTaskMgmt(CpController* cpControllerPtr, PhysicalDevice* pd, U8 type) {
    Controller* controller = cpControllerPtr ? cpControllerPtr->getController() : nullptr;
    U16 deviceId = 0;
    int status = pd->getDeviceId(&deviceId);
    if (status != 0)
        return status;
    if (!controller)
        return -1;
    DCMD_MBOX mbox;
    std::memset(&mbox, 0, sizeof(mbox));
    mbox.s[0] = deviceId;
    mbox.b[3] = type;
    DcmdOxuDpPrvParams request(kTaskMgmtOpcode, mbox, nullptr, 0, 0, 0);
    status = controller->execute(&request);
    DEBUG_LOG(4, "SetDrvStateCp::sendTaskMgmt deviceId=%u type=%u status=%d", deviceId, type,
              status);
    return status;
}

bool SetDrvStateCp::validate(Op op, PhysicalDevice* pd, const std::string& name, U16 fwState,
                             bool epd, KeyValueAdapter& attrs, U16* target, int* status) {
    bool valid = true;
    switch (op) {
        case Op::BootDrive:
            OprStr = has(attrs, TOKEN_ON) ? "Set Drive Boot Drive" : "Unset Drive Boot Drive";
            if (fwState != kStateSystem && !epd) {
                refuse(name, cliText(kTextNotJbod));
                return false;
            }
            break;
        case Op::Online:
            OprStr = "Set Drive Online";
            pd->isPdValidToMakeOnLine(&valid);
            *target = kStateOnline;
            break;
        case Op::Offline:
            OprStr = "Set Drive Offline";
            pd->isPdValidToMakeOffLine(&valid);
            *target = kStateOffline;
            break;
        case Op::Jbod:
            OprStr = cliText(kTextSetJbod);
            if (jbodEnabled_ != 0) {
                pd->isMakesystemAllowed(&valid);
                *target = kStateSystem;
            } else {
                valid = true;
                *target = kTargetEpd;
            }
            break;
        case Op::Good:
            OprStr = "Set Drive Good";
            pd->isPdValidToMakeUnConfigured(&valid);
            *target = kStateUnconfiguredGood;
            if (fwState == kStateSystem && !has(attrs, TOKEN_FORCE)) {
                refuse(name, cliText(pd->scanPdPartitions() ? kTextJbodWithOs : kTextJbodForce));
                return false;
            }
            if (epd)
                valid = true;
            break;
        case Op::TaskMgmt: {
            OprStr = "Drive Task MGMT";
            const U8 type = has(attrs, TOKEN_STOP) ? 1 : has(attrs, TOKEN_RESET) ? 2 : 3;
            *status = sendTaskMgmt(controller_, pd, type);
            break;
        }
        case Op::Missing:
            pd->isPdValidToMarkMissing(&valid);
            break;
        case Op::Security:
            *status = pd->isenableSecurityOnJBODAllowed(&valid);
            if (epd)
                valid = true;
            break;
        case Op::DeleteJbod:
            OprStr = "Delete JBOD Drive";
            valid = epd || fwState == kStateSystem;
            break;
        case Op::None:
            break;
    }
    if (!valid) {
        refuse(name, "Operation not allowed.");
        return false;
    }
    if (fwState == *target) {
        refuse(name, "Already in requested state.");
        return false;
    }
    return true;
}

bool SetDrvStateCp::releaseJbod(PhysicalDevice* pd, VirtualDisk* vd, const std::string& name,
                                U16 fwState, bool epd, bool force, int* status) {
    if (epd) {
        // A failed partition scan counts as a partition found: without force
        // nothing is deleted on a guess.
        if (!force && vd->isOSVD() != 0) {
            refuse(name, "JBOD has OS/FS, Use 'force' option.");
            return false;
        }
        *status = rmPtr_->deleteVd(dynamic_cast<VdId*>(vd->getId()), 0, 0, 0);
        return true;
    }
    if (fwState == kStateSystem && !force && pd->scanPdPartitions()) {
        refuse(name, "Drive is JBOD with OS/FS! Use 'force' option to confirm.");
        return false;
    }
    *status = pd->setState(static_cast<U8>(kStateUnconfiguredGood));
    return true;
}

bool SetDrvStateCp::operate(Op op, PhysicalDevice* pd, VirtualDisk* vd, const std::string& name,
                            U16 fwState, bool epd, U16 target, KeyValueAdapter& attrs,
                            int* status) {
    const bool force = has(attrs, TOKEN_FORCE);
    // Boot drive, security, delete and good act on an EPD through the
    // virtual drive that exposes it; without it there is nothing to act on.
    const bool needsVd = op == Op::BootDrive || op == Op::Security || op == Op::DeleteJbod ||
                         op == Op::Good;
    if (epd && needsVd && !vd && !(op == Op::BootDrive && !has(attrs, TOKEN_ON))) {
        refuse(name, kEpdUnread);
        return false;
    }
    switch (op) {
        case Op::BootDrive: {
            Adapter* adapter = nullptr;
            *status = rmPtr_->getAdapter(&adapter);
            if (*status == 0 && !adapter)
                *status = -1;
            if (*status == 0)
                *status = adapter->beginBIOSDataUpdate();
            if (*status == 0) {
                if (!has(attrs, TOKEN_ON))
                    *status = adapter->unsetBootVd();
                else if (epd)
                    *status = adapter->setBootVd(vd);
                else
                    *status = adapter->setBootVd(pd);
            }
            // The record is written back only when every step before worked.
            if (*status == 0)
                *status = adapter->endBIOSDataUpdate();
            break;
        }
        case Op::Missing:
            OprStr = "Set Drive Missing";
            *status = pd->markMissing();
            break;
        case Op::TaskMgmt:
            break;
        case Op::Security:
            OprStr = "Set JBOD Security On";
            *status = epd ? vd->LdMakeSecure() : pd->setJBODSecure();
            break;
        case Op::DeleteJbod:
            return releaseJbod(pd, vd, name, fwState, epd, force, status);
        case Op::Good:
            if (epd)
                return releaseJbod(pd, vd, name, fwState, epd, force, status);
            *status = pd->setState(static_cast<U8>(kStateUnconfiguredGood));
            break;
        case Op::Online:
        case Op::Offline:
        case Op::Jbod:
            *status = target == kTargetEpd ? pd->makeDriveAsEPD()
                                           : pd->setState(static_cast<U8>(target));
            break;
        case Op::None:
            break;
    }
    return true;
}

int SetDrvStateCp::process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) {
    DEBUG_LOG(3, "Entering SetDrvStateCp::process");
    overall_.reset();
    controller_ = cpControllerPtr;
    CmdObject* cmd = commandOf(parsedObjectPtr);
    if (!cmd)
        return handleOuput(-1, "");
    std::memset(msgStr, 0, sizeof(msgStr));
    Adapter* adapter = nullptr;
    if (!takeManager(cpControllerPtr) || rmPtr_->getAdapter(&adapter) != 0 || !adapter)
        return handleOuput(-1, "Memory Allocation Failed");
    jbodEnabled_ = 0;
    adapter->getJBODState(&jbodEnabled_);
    DEBUG_LOG(4, "SetDrvStateCp::process JBOD setting %u", static_cast<unsigned>(jbodEnabled_));

    KeyValueAdapter attrs(*cmd->getAttributeList());
    ArrayList<PhysicalDevice*> drives(8);
    int result = 0;
    if (!selectDrives(cpControllerPtr, cmd, drives, false, &result))
        return result;
    if (has(attrs, TOKEN_BOOTDRIVE) && has(attrs, TOKEN_ON) && drives.getCount() > 1)
        return handleOuput(-1, "Only one drive can be set as Boot Drive.");

    Op op = Op::None;
    for (const OpEntry& entry : kOps) {
        if (has(attrs, entry.token)) {
            op = entry.op;
            break;
        }
    }

    for (U16 i = 0; i < drives.getCount(); ++i) {
        PhysicalDevice* pd = drives.get(i);
        const std::string name = nameOf(pd);
        U16 fwState = 0;
        pd->getFwState(&fwState);
        U32 epdFlag = 0;
        pd->isPdEpd(&epdFlag);
        const bool epd = epdFlag != 0;
        VirtualDisk* vd = nullptr;
        if (epd && pd->getPdVdConfig(&vd) != 0)
            vd = nullptr;
        DEBUG_LOG(4, "SetDrvStateCp::process drive %s state=%u isEPD=%d", name.c_str(), fwState,
                  epd ? 1 : 0);

        int status = 0;
        U16 target = kNoTarget;
        if (!validate(op, pd, name, fwState, epd, attrs, &target, &status))
            continue;
        if (!operate(op, pd, vd, name, fwState, epd, target, attrs, &status))
            continue;
        DEBUG_LOG(4, "SetDrvStateCp::process %s on %s: status %d", OprStr.c_str(), name.c_str(),
                  status);
        outcome(name, status);
    }
    DEBUG_LOG(3, "Exiting SetDrvStateCp::process overall status %d", overall_.value());
    return handleOuput(overall_.value(), "");
}
