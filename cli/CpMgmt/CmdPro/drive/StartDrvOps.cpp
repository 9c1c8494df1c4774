// Starting drive operations: the checks before the walk, the walk over the
// selected drives, each drive's validity and operation stages, and the
// copyback. Erase, sanitize and instant secure erase are in
// StartDrvOpsErase.cpp.
#include "cli/CpMgmt/CmdPro/drive/StartDrvOps.h"

#include <cstdio>
#include <vector>

#include "cli/Parser/PrsdObj/CmdObject.h"
#include "cli/Parser/PrsdObj/KeyValueAdapter.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidElem/PhysicalDevice.h"
#include "libmods/RaidLib/RaidElem/RaidElementId.h"
#include "libmods/RaidLib/RaidElem/VirtualDisk.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"

namespace {

using Op = StartDrvOps::Op;

// The operation by its attribute, in the order the first present one is
// chosen by, with the name the run shows until the operation renames it.
struct OpEntry {
    int token;
    Op op;
    const char* name;
};

const OpEntry kOps[] = {
    {TOKEN_LOCATE, Op::Locate, "Start Drive Locate"},
    {TOKEN_SANITIZE, Op::Sanitize, "Drive Sanitize"},
    {TOKEN_REBUILD, Op::Rebuild, "Start Drive Rebuild"},
    {TOKEN_INITIALIZATION, Op::Initialization, "Start Drive Initialization"},
    {TOKEN_COPYBACK, Op::Copyback, "Start Drive Copyback"},
    {TOKEN_SECUREERASE, Op::SecureErase, "Drive Secure Erase"},
    {TOKEN_ERASE, Op::Erase, "Drive Erase"},
    {TOKEN_SPINDOWN, Op::SpinDown, "Spin Down Drive"},
    {TOKEN_SPINUP, Op::SpinUp, "Spin Up Drive"},
};

}  // namespace

StartDrvOps* StartDrvOps::create(U16 ctlType) {
    return createForRaidController<StartDrvOps>(ctlType);
}

ArrayList<unsigned short>* StartDrvOps::getSupportedTokenId() {
    return supportedIds(TOKEN_CPID_START_DRV_OPERATION);
}

int StartDrvOps::process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) {
    DEBUG_LOG(3, "Entering StartDrvOps::process");
    overwriteCount_ = 1;
    for (U8& p : patterns_)
        p = 0;
    extended_ = false;

    int result = 0;
    CmdObject* cmd = begin(cpControllerPtr, parsedObjectPtr, &result);
    if (!cmd)
        return result;
    Adapter* adapter = nullptr;
    if (rmPtr_->getAdapter(&adapter) != 0)
        adapter = nullptr;

    KeyValueAdapter attrs(*cmd->getAttributeList());
    // A copyback target beyond a drive address would be cut down onto
    // another drive.
    if (!driveNumbersFit(attrs))
        return handleOuput(-1, "Invalid PDs specified");
    if (attrs.count(TOKEN_SANITIZE) > 0 && !sanitizeChecks(adapter, attrs, &result))
        return result;

    ArrayList<PhysicalDevice*> drives(8);
    if (!selectDrives(cpControllerPtr, cmd, drives, true, &result))
        return result;

    const OpEntry* chosen = firstPresent(attrs, kOps);
    if (!chosen)
        return handleOuput(-1, "Un-supported command");
    const bool force = attrs.count(TOKEN_FORCE) > 0;
    // A copyback has one source: a command of several is refused whole,
    // before any drive is judged.
    if (chosen->op == Op::Copyback && drives.getCount() > 1)
        return handleOuput(-1, "Invalid Drive Count");

    // The checks that only read are made for every drive before any drive
    // is acted on: a drive whose answer could not be read is no drive the
    // operation may start on, and the others are left as they are then.
    std::vector<Verdict> verdicts(drives.getCount());
    std::vector<VirtualDisk*> exposing(drives.getCount(), nullptr);
    for (U16 i = 0; i < drives.getCount(); ++i) {
        PhysicalDevice* pd = drives.get(i);
        Verdict& v = verdicts[i];
        U32 epd = 0;
        if (!readOk(pd->isPdEpd(&epd), kDriveRecord, &v))
            continue;
        VirtualDisk* vd = nullptr;
        if (epd != 0 && pd->getPdVdConfig(&vd) != 0)
            vd = nullptr;
        exposing[i] = vd;
        // The initialisation and erase of an exposed drive run on the
        // virtual drive that exposes it; without it there is nothing to run.
        if (epd != 0 && !vd && (chosen->op == Op::Initialization || chosen->op == Op::Erase)) {
            v.refusal = kEpdUnread;
            continue;
        }
        bool valid = true;
        int status = 0;
        const char* what = kDriveAllowedOps;
        switch (chosen->op) {
            case Op::Locate:
                status = pd->isPdValidToLocate(&valid);
                break;
            case Op::Rebuild:
                status = pd->isPdValidToStartRebuild(&valid);
                break;
            case Op::Initialization:
                if (epd != 0) {
                    status = vd->isVdValidToStartInit(&valid);
                    what = kExposingVdAllowedOps;
                } else {
                    status = pd->isPdValidToClear(&valid);
                }
                break;
            case Op::Copyback:
                status = pd->isCopyBackAllowedToStart(&valid);
                what = kDriveRecord;
                break;
            case Op::Erase:
                // The erase's own allowance is a yes or no read from the
                // drive's allowed operations: that record is read here, so
                // that a drive whose record cannot be read fails the command
                // rather than reading as "not allowed". Its answer is the
                // erase's own to judge.
                if (epd == 0) {
                    bool clearable = false;
                    status = pd->isPdValidToClear(&clearable);
                }
                break;
            default:
                break;
        }
        if (readOk(status, what, &v) && !valid)
            v.refusal = "Operation not allowed.";
    }
    OprStr = chosen->name;
    if (endIfUnjudged(drives, verdicts, &result))
        return result;

    for (U16 i = 0; i < drives.getCount(); ++i) {
        PhysicalDevice* pd = drives.get(i);
        const std::string name = nameOf(pd);
        U32 epd = 0;
        pd->isPdEpd(&epd);
        VirtualDisk* vd = exposing[i];
        DEBUG_LOG(4, "StartDrvOps::process processing the drive %s isEPD=%u", name.c_str(),
                  static_cast<unsigned>(epd));
        OprStr = chosen->name;
        if (!verdicts[i].go()) {
            refuse(name, verdicts[i].refusal);
            continue;
        }

        int status = 0;
        switch (chosen->op) {
            case Op::Locate:
                status = pd->startLocate(0);
                break;
            case Op::SpinDown:
                status = pd->prepareForRemoval();
                break;
            case Op::SpinUp:
                status = pd->undoPrepareForRemoval();
                break;
            case Op::Sanitize:
                if (!sanitize(pd, name, attrs, &status))
                    continue;
                break;
            case Op::Rebuild:
                status = pd->startRebuild();
                break;
            case Op::Initialization:
                if (epd != 0 && vd->isOSVD() && !force) {
                    refuse(name, "JBOD has OS/FS,use 'force' option.");
                    continue;
                }
                status = epd != 0 ? vd->startFullInit() : pd->startClear();
                break;
            case Op::Copyback: {
                // Within the address fields: checked before the walk.
                const U16 targetEncl = static_cast<U16>(attrs.get(TOKEN_ENCDEVID, 0)
                                                            ? attrs.get(TOKEN_ENCDEVID, 0)->getIntValue()
                                                            : drivepaths::kNoEnclosure);
                const U8 targetSlot = static_cast<U8>(
                    attrs.get(TOKEN_PD, 0) ? attrs.get(TOKEN_PD, 0)->getIntValue() : 0);
                EnclSlotId at(targetEncl, targetSlot);
                PhysicalDevice* target = rmPtr_->getPd(&at);
                if (!target) {
                    char text[96];
                    if (targetEncl == drivepaths::kNoEnclosure)
                        std::snprintf(text, sizeof(text), "Drive /c%d/s%d not found!", getctrlId(),
                                      targetSlot);
                    else
                        std::snprintf(text, sizeof(text), "Drive /c%d/e%d/s%d not found",
                                      getctrlId(), targetEncl, targetSlot);
                    refuse(name, text);
                    return handleOuput(overall_.value(), "");
                }
                status = pd->startCopyBack(target);
                break;
            }
            case Op::SecureErase:
                if (!secureErase(pd, adapter, name, attrs, &status))
                    continue;
                break;
            case Op::Erase:
                if (!erase(pd, vd, name, attrs, &status))
                    continue;
                break;
            default:
                break;
        }
        DEBUG_LOG(4, "StartDrvOps::process %s on %s: status %d", OprStr.c_str(), name.c_str(),
                  status);
        outcome(name, status);
    }
    DEBUG_LOG(3, "Exiting StartDrvOps::process overall status %d", overall_.value());
    return handleOuput(overall_.value(), "");
}
