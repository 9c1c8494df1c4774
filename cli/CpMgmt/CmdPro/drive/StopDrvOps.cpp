/*
 * Stops one kind of running operation on the drives a command selects. The drives are walked
 * twice: the first walk asks whether the stop may go ahead and keeps a verdict and the exposing
 * virtual drive, the second sends the stops. Both vectors share their index with the drive list,
 * which must therefore stay unchanged between the walks. A refused drive gets its own row and the
 * walk goes on. Whether an initialisation or erase is running at all is looked at in the second
 * walk, just before its stop.
 */
#include "cli/CpMgmt/CmdPro/drive/StopDrvOps.h"

#include <cstring>
#include <string>
#include <vector>

#include "cli/Parser/PrsdObj/CmdObject.h"
#include "cli/Parser/PrsdObj/KeyValueAdapter.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/RaidLib/RaidElem/PdData.h"
#include "libmods/RaidLib/RaidElem/PhysicalDevice.h"
#include "libmods/RaidLib/RaidElem/VirtualDisk.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"

namespace {

// A command with none of these five as an attribute, a sanitize for example, ends as un-supported
// before a drive is judged.
enum class Op { Locate, Rebuild, Initialization, Copyback, Erase };

// The operation by its attribute, in the order the first present one is
// chosen by.
struct OpEntry {
    int token;
    Op op;
    const char* name;
};

// A command that has both rebuild and copyback stops the rebuild, whose row comes first; the other
// attribute is then ignored.
const OpEntry kOps[] = {
    {TOKEN_LOCATE, Op::Locate, "Stop Drive Locate"},
    {TOKEN_REBUILD, Op::Rebuild, "Stop Drive Rebuild"},
    {TOKEN_INITIALIZATION, Op::Initialization, "Stop Drive Initialization"},
    {TOKEN_COPYBACK, Op::Copyback, "Stop Drive Copyback"},
    {TOKEN_ERASE, Op::Erase, "Stop Drive Erase"},
};

}  // namespace

StopDrvOps* StopDrvOps::create(U16 ctlType) {
    return createForRaidController<StopDrvOps>(ctlType);
}

ArrayList<unsigned short>* StopDrvOps::getSupportedTokenId() {
    return supportedIds(TOKEN_CPID_STOP_DRV_OPERATION);
}

// The order matters: begin must yield the command before its attributes and drives can be read,
// and a step that ends the command early leaves the value to return in result.
int StopDrvOps::process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) {
    DEBUG_LOG(3, "Entering StopDrvOps::process");
    int result = 0;
    CmdObject* cmd = begin(cpControllerPtr, parsedObjectPtr, &result);
    if (!cmd)
        return result;

    KeyValueAdapter attrs(*cmd->getAttributeList());
    ArrayList<PhysicalDevice*> drives(8);
    if (!selectDrives(cpControllerPtr, cmd, drives, true, &result))
        return result;

    const OpEntry* chosen = firstPresent(attrs, kOps);
    if (!chosen)
        return handleOuput(-1, "Un-supported command");

    // Every drive is judged before the first is stopped.
    std::vector<Verdict> verdicts(drives.getCount());
    // An entry stays null for a drive that is not exposed, and also where the lookup of the
    // virtual drive fails.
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
        // The initialisation and erase of an exposed drive run on its virtual
        // drive; without it there is nothing to stop.
        if (epd != 0 && !vd && (chosen->op == Op::Initialization || chosen->op == Op::Erase)) {
            v.refusal = kEpdUnread;
            continue;
        }
        // Initialisation and erase make no query in this walk, so these defaults let them pass;
        // their own tests follow in the second walk.
        bool valid = true;
        int status = 0;
        const char* what = kDriveAllowedOps;
        if (chosen->op == Op::Locate) {
            status = pd->isPdValidToLocate(&valid);
        } else if (chosen->op == Op::Rebuild) {
            status = pd->isPdValidToStopRebuild(&valid);
        } else if (chosen->op == Op::Copyback) {
            status = pd->isCopyBackAllowedToStop(&valid);
            // The copyback answer is named as coming from the drive record, not the allowed
            // operations, so that a failed read is reported against the right source.
            what = kDriveRecord;
        }
        if (readOk(status, what, &v) && !valid)
            v.refusal = "Operation not allowed.";
    }
    OprStr = chosen->name;
    // This has to stand between the walks: ending the command here leaves the drives as they are,
    // with no stop sent to some and not to others.
    if (endIfUnjudged(drives, verdicts, &result))
        return result;

    for (U16 i = 0; i < drives.getCount(); ++i) {
        PhysicalDevice* pd = drives.get(i);
        const std::string name = nameOf(pd);
        VirtualDisk* vd = exposing[i];
        DEBUG_LOG(4, "StopDrvOps::process processing the drive %s", name.c_str());
        if (!verdicts[i].go()) {
            refuse(name, verdicts[i].refusal);
            continue;
        }
        int status = 0;

        PD_PROGRESS progress;
        std::memset(&progress, 0, sizeof(progress));
        // Inside this switch, continue belongs to the loop over the drives: a refused drive skips
        // outcome and so gets no second row. Break leads on to outcome with the status of the
        // stop.
        switch (chosen->op) {
            case Op::Locate:
                status = pd->stopLocate();
                break;
            case Op::Rebuild:
                status = pd->abortRebuild();
                break;
            case Op::Initialization:
                // A null vd means a drive that is not exposed, because the first walk refused an
                // exposed drive without one for this operation. The same holds for erase.
                if (vd) {
                    bool running = false;
                    vd->isFGIInProgress(&running);
                    if (!running) {
                        refuse(name, "Drive initialization is not in progress.");
                        continue;
                    }
                    status = vd->abortInit();
                } else {
                    status = pd->getProgress(&progress);
                    if (progress.active.clear == 0) {
                        refuse(name, "Drive initialization is not in progress.");
                        continue;
                    }
                    status = pd->abortClear();
                }
                break;
            case Op::Copyback:
                status = pd->abortCopyBack();
                break;
            case Op::Erase:
                if (vd) {
                    bool running = false;
                    vd->isERASEInProgress(&running);
                    if (!running) {
                        refuse(name, "Drive erase is not in progress.");
                        continue;
                    }
                    status = vd->stopSecureErase();
                } else {
                    status = pd->getProgress(&progress);
                    if (progress.active.erase == 0) {
                        refuse(name, "Drive erase is not in progress.");
                        continue;
                    }
                    // This allowance is asked of a physical drive alone; on the exposing virtual
                    // drive, a running erase is enough to send the stop.
                    if (pd->isStopSecureEraseAllowed() != 1) {
                        refuse(name, "Stop Drive erase is not allowed.");
                        continue;
                    }
                    status = pd->stopSecureErase();
                }
                break;
        }
        DEBUG_LOG(4, "StopDrvOps::process %s on %s: status %d", OprStr.c_str(), name.c_str(),
                  status);
        outcome(name, status);
    }
    DEBUG_LOG(3, "Exiting StopDrvOps::process overall status %d", overall_.value());
    return handleOuput(overall_.value(), "");
}
