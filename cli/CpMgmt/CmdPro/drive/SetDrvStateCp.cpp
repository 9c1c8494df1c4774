/*
 * Changes the state of each selected drive in two passes. process picks one Op from the command's
 * attributes, reads the controller's JBOD setting once, and lets judge examine every drive and
 * note a target and a verdict. Only when that pass is complete and endIfUnjudged lets the run go
 * on does act carry out the change on the drives whose verdict allows it; the others get a
 * refusal. The members controller_, jbodEnabled_ and jbodRead_ are filled by process for judge and
 * act, so neither may be called before it.
 */
#include "cli/CpMgmt/CmdPro/drive/SetDrvStateCp.h"

#include <cstring>
#include <vector>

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

// States as a drive reports them in Drive::fwState and as setState takes them. act narrows them to
// U8, which loses nothing as the largest is 64.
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

// The device id is read first, so a drive that cannot give one returns that status and nothing is
// sent. Without a controller the result is -1.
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
    // The 16-bit id fills bytes 0 and 1 of the mailbox, clear of the type in byte 3.
    mbox.s[0] = deviceId;
    mbox.b[3] = type;
    DcmdOxuDpPrvParams request(kTaskMgmtOpcode, mbox, nullptr, 0, 0, 0);
    status = controller->execute(&request);
    DEBUG_LOG(4, "SetDrvStateCp::sendTaskMgmt deviceId=%u type=%u status=%d", deviceId, type,
              status);
    return status;
}

void SetDrvStateCp::nameOperation(Op op, KeyValueAdapter& attrs) {
    // Marking missing and JBOD security are named once they are made.
    switch (op) {
        case Op::BootDrive:
            OprStr = has(attrs, TOKEN_ON) ? "Set Drive Boot Drive" : "Unset Drive Boot Drive";
            break;
        case Op::Online:
            OprStr = "Set Drive Online";
            break;
        case Op::Offline:
            OprStr = "Set Drive Offline";
            break;
        case Op::Jbod:
            OprStr = cliText(kTextSetJbod);
            break;
        case Op::Good:
            OprStr = "Set Drive Good";
            break;
        case Op::TaskMgmt:
            OprStr = "Drive Task MGMT";
            break;
        case Op::DeleteJbod:
            OprStr = "Delete JBOD Drive";
            break;
        default:
            break;
    }
}

// Works in three stages: the rule of the operation itself, the checks common to all operations,
// and the search for data on a drive about to be given back. A refusal leaves its text in the
// verdict; a read that failed also returns false, but is left to readOk to note.
bool SetDrvStateCp::judge(Op op, PhysicalDevice* pd, const Drive& d, KeyValueAdapter& attrs,
                          U16* target, Verdict* verdict) {
    bool valid = true;
    const bool force = has(attrs, TOKEN_FORCE);
    auto refused = [verdict](const std::string& text) {
        verdict->refusal = text;
        return false;
    };
    // A question the judging asks that is not answered refuses nothing of
    // its own: the whole command ends unchanged.
    auto asked = [verdict](int status, const char* what) { return readOk(status, what, verdict); };
    switch (op) {
        case Op::BootDrive:
            if (d.fwState != kStateSystem && !d.epd)
                return refused(cliText(kTextNotJbod));
            break;
        case Op::Online:
            if (!asked(pd->isPdValidToMakeOnLine(&valid), kDriveAllowedOps))
                return false;
            *target = kStateOnline;
            break;
        case Op::Offline:
            if (!asked(pd->isPdValidToMakeOffLine(&valid), kDriveAllowedOps))
                return false;
            *target = kStateOffline;
            break;
        case Op::Jbod:
            // process made this read once for the whole run. A failure is raised only here, so the
            // other operations still work on a controller that cannot give the setting.
            if (!asked(jbodRead_, "the controller's properties"))
                return false;
            if (jbodEnabled_ != 0) {
                if (!asked(pd->isMakesystemAllowed(&valid), kDriveRecord))
                    return false;
                *target = kStateSystem;
            } else {
                // With the setting at 0 the target is the EPD mark instead of state 64, which
                // later leads act to makeDriveAsEPD and not to setState.
                valid = true;
                *target = kTargetEpd;
            }
            break;
        case Op::Good:
            if (!asked(pd->isPdValidToMakeUnConfigured(&valid), kDriveAllowedOps))
                return false;
            *target = kStateUnconfiguredGood;
            // Comes before the general validity test so that a JBOD gets a text of its own: one
            // when the scan reports a partition, another when only force is missing.
            if (d.fwState == kStateSystem && !force)
                return refused(cliText(pd->scanPdPartitions() ? kTextJbodWithOs : kTextJbodForce));
            // The drive's answer about a state change does not count for an EPD, because act
            // deletes its virtual drive instead of setting a state.
            if (d.epd)
                valid = true;
            break;
        case Op::TaskMgmt:
            break;
        case Op::Missing:
            if (!asked(pd->isPdValidToMarkMissing(&valid), kDriveAllowedOps))
                return false;
            break;
        case Op::Security:
            if (!asked(pd->isenableSecurityOnJBODAllowed(&valid), kDriveRecord))
                return false;
            if (d.epd)
                valid = true;
            break;
        case Op::DeleteJbod:
            valid = d.epd || d.fwState == kStateSystem;
            break;
        case Op::None:
            break;
    }
    if (!valid)
        return refused("Operation not allowed.");
    // Operations that set no target still hold 65535 here and pass, whichever of the states above
    // the drive is in. Online asks for 24, so a drive already at 24 stops here if it was not
    // refused before.
    if (d.fwState == *target)
        return refused("Already in requested state.");
    // Boot drive, security, delete and good act on an EPD through the
    // virtual drive that exposes it; without it there is nothing to act on.
    const bool needsVd = op == Op::BootDrive || op == Op::Security || op == Op::DeleteJbod ||
                         op == Op::Good;
    // Clearing the boot drive is let through without the virtual drive, because unsetBootVd takes
    // no drive at all.
    if (d.epd && needsVd && !d.vd && !(op == Op::BootDrive && !has(attrs, TOKEN_ON)))
        return refused(kEpdUnread);
    // A JBOD or EPD given back keeps, without force, a drive that holds a
    // partition; a failed partition scan counts as a partition found, so
    // nothing is deleted on a guess.
    const bool releases = op == Op::DeleteJbod || (op == Op::Good && d.epd);
    if (releases && !force) {
        // d.vd cannot be null here: both releasing operations need it, and an EPD without one was
        // refused above.
        if (d.epd && d.vd->isOSVD() != 0)
            return refused("JBOD has OS/FS, Use 'force' option.");
        // Reached by delete jbod only, since set good without force has already refused a drive in
        // the system state.
        if (!d.epd && d.fwState == kStateSystem && pd->scanPdPartitions())
            return refused("Drive is JBOD with OS/FS! Use 'force' option to confirm.");
    }
    return true;
}

// Relies on judge having let the drive through: d.vd is used below without a test of its own.
// Missing and security set OprStr here, so the description changes only once a drive gets this
// far.
int SetDrvStateCp::act(Op op, PhysicalDevice* pd, const Drive& d, U16 target,
                       KeyValueAdapter& attrs) {
    int status = 0;
    switch (op) {
        case Op::BootDrive: {
            Adapter* adapter = nullptr;
            status = rmPtr_->getAdapter(&adapter);
            if (status == 0 && !adapter)
                status = -1;
            // The boot drive is altered only after this call has worked. A failure leaves status
            // non-zero, and each later step tests it first.
            if (status == 0)
                status = adapter->beginBIOSDataUpdate();
            if (status == 0) {
                if (!has(attrs, TOKEN_ON))
                    status = adapter->unsetBootVd();
                else if (d.epd)
                    status = adapter->setBootVd(d.vd);
                else
                    status = adapter->setBootVd(pd);
            }
            // The record is written back only when every step before worked.
            if (status == 0)
                status = adapter->endBIOSDataUpdate();
            break;
        }
        case Op::Missing:
            OprStr = "Set Drive Missing";
            status = pd->markMissing();
            break;
        case Op::TaskMgmt: {
            // Stop wins over reset when both are present; with neither, type 3 is sent.
            const U8 type = has(attrs, TOKEN_STOP) ? 1 : has(attrs, TOKEN_RESET) ? 2 : 3;
            status = sendTaskMgmt(controller_, pd, type);
            break;
        }
        case Op::Security:
            OprStr = "Set JBOD Security On";
            status = d.epd ? d.vd->LdMakeSecure() : pd->setJBODSecure();
            break;
        case Op::DeleteJbod:
        case Op::Good:
            // An EPD is given back by deleting the virtual drive that exposes it.
            if (d.epd)
                status = rmPtr_->deleteVd(dynamic_cast<VdId*>(d.vd->getId()), 0, 0, 0);
            else
                status = pd->setState(static_cast<U8>(kStateUnconfiguredGood));
            break;
        case Op::Online:
        case Op::Offline:
        case Op::Jbod:
            status =
                target == kTargetEpd ? pd->makeDriveAsEPD() : pd->setState(static_cast<U8>(target));
            break;
        case Op::None:
            break;
    }
    return status;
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
    jbodRead_ = adapter->getJBODState(&jbodEnabled_);
    DEBUG_LOG(4, "SetDrvStateCp::process JBOD setting %u", static_cast<unsigned>(jbodEnabled_));

    KeyValueAdapter attrs(*cmd->getAttributeList());
    Op op = Op::None;
    // The order of the table decides, not the order of the attributes in the command: with both
    // TOKEN_JBOD and TOKEN_GOOD present the change is Jbod.
    for (const OpEntry& entry : kOps) {
        if (has(attrs, entry.token)) {
            op = entry.op;
            break;
        }
    }
    nameOperation(op, attrs);

    ArrayList<PhysicalDevice*> drives(8);
    int result = 0;
    if (!selectDrives(cpControllerPtr, cmd, drives, false, &result))
        return result;
    // Tested before any drive is judged, so with two drives selected neither becomes the boot
    // drive. Clearing is not limited in this way.
    if (has(attrs, TOKEN_BOOTDRIVE) && has(attrs, TOKEN_ON) && drives.getCount() > 1)
        return handleOuput(-1, "Only one drive can be set as Boot Drive.");

    // Every drive is judged before the first is changed.
    std::vector<Drive> judged(drives.getCount());
    // All three vectors run parallel to drives: index i means the same drive in each, so the list
    // must not be sorted or altered between the two loops.
    std::vector<Verdict> verdicts(drives.getCount());
    std::vector<U16> targets(drives.getCount(), kNoTarget);
    for (U16 i = 0; i < drives.getCount(); ++i) {
        PhysicalDevice* pd = drives.get(i);
        Drive& d = judged[i];
        pd->getFwState(&d.fwState);
        U32 epdFlag = 0;
        pd->isPdEpd(&epdFlag);
        d.epd = epdFlag != 0;
        // The pointer is cleared on a failed read even if the call had set it, so a plain null
        // test is enough for judge.
        if (d.epd && pd->getPdVdConfig(&d.vd) != 0)
            d.vd = nullptr;
        DEBUG_LOG(4, "SetDrvStateCp::process drive %s state=%u isEPD=%d", nameOf(pd).c_str(),
                  d.fwState, d.epd ? 1 : 0);
        // The returned bool is not needed, as the verdict at the same index carries the result to
        // the second loop.
        judge(op, pd, d, attrs, &targets[i], &verdicts[i]);
    }
    if (endIfUnjudged(drives, verdicts, &result))
        return result;

    for (U16 i = 0; i < drives.getCount(); ++i) {
        PhysicalDevice* pd = drives.get(i);
        const std::string name = nameOf(pd);
        // Refusals are reported here and not while judging, so they come out in drive order among
        // the results of the changes.
        if (!verdicts[i].go()) {
            refuse(name, verdicts[i].refusal);
            continue;
        }
        const int status = act(op, pd, judged[i], targets[i], attrs);
        DEBUG_LOG(4, "SetDrvStateCp::process %s on %s: status %d", OprStr.c_str(), name.c_str(),
                  status);
        outcome(name, status);
    }
    DEBUG_LOG(3, "Exiting SetDrvStateCp::process overall status %d", overall_.value());
    return handleOuput(overall_.value(), "");
}
