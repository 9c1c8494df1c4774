/*
 * Clears error counters in one of two ways, chosen by whether the command carries
 * TOKEN_ERRORCOUNTERS. process selects and sorts the drives and has their records read before it
 * resets anything; it then hands the slots without a drive to emptySlotPass and walks the drives
 * itself. A drive is reset through its PhysicalDevice, while an empty slot has no such object and
 * is reached by a request built here and sent through the controller.
 */
#include "cli/CpMgmt/CmdPro/drive/ResetDrvPhyErrorCcounters.h"

#include <cstring>
#include <memory>
#include <string>

#include "cli/CpMgmt/CpCtMgmt/CpController.h"
#include "cli/Parser/PrsdObj/CmdObject.h"
#include "cli/Parser/PrsdObj/KeyValue.h"
#include "cli/Parser/PrsdObj/KeyValueAdapter.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/DataPro/DPParams/OxuDPPrm/DcmdOxuDpParams.h"
#include "libmods/DataPro/KxDcmd.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/RaidLib/RaidElem/PhysicalDevice.h"
#include "libmods/RaidLib/RaidElem/RaidElementId.h"

namespace {

constexpr U8 kReset = 1;
constexpr U8 kSlotCounters = 2;

}  // namespace

ResetDrvPhyErrorCcounters* ResetDrvPhyErrorCcounters::create(U16 ctlType) {
    return createForRaidController<ResetDrvPhyErrorCcounters>(ctlType);
}

ArrayList<unsigned short>* ResetDrvPhyErrorCcounters::getSupportedTokenId() {
    return supportedIds(TOKEN_CPID_CTRL_RESET_PHY_ERROR);
}

// Takes over each record in slots and frees it, so the caller must not use the entries afterwards.
// With any type but 2 nothing is sent and each slot gets a refusal; without a controller each slot
// reports -1.
void ResetDrvPhyErrorCcounters::emptySlotPass(CpController* cpControllerPtr,
                                              ArrayList<EnclSlotId*>& slots, U32 type) {
    OprStr = "Reset Cable Error Counters";
    Controller* controller = cpControllerPtr ? cpControllerPtr->getController() : nullptr;
    for (U16 i = 0; i < slots.getCount(); ++i) {
        // Owns the record for this round only, so the continue below frees it too.
        std::unique_ptr<EnclSlotId> slot(slots.get(i));
        const U16 encl = slot->getEnclId();
        const U8 number = slot->getSlotNumber();
        const std::string name = drivepaths::pathOf(getctrlId(), encl, number);
        // The whole type is judged, as the drive pass judges it: 258 is
        // not the slot counters.
        if (type != kSlotCounters) {
            refuse(name, "Drive is not present. Please use type = 2");
            continue;
        }
        DCMD_MBOX mbox;
        std::memset(&mbox, 0, sizeof(mbox));
        mbox.b[0] = kReset;
        mbox.b[1] = kSlotCounters;
        mbox.b[2] = number;
        // The enclosure id has 16 bits and goes in low byte first: enclosure 258 gives b[4] = 2
        // and b[5] = 1.
        mbox.b[4] = static_cast<U8>(encl);
        mbox.b[5] = static_cast<U8>(encl >> 8);
        DcmdOxuDpParams request(KX_DCMD_PD_ERROR_STATS, mbox, nullptr, 0, 0, 0);
        const int status = controller ? controller->execute(&request) : -1;
        DEBUG_LOG(4, "ResetDrvPhyErrorCcounters::emptySlotPass slot %s: status %d", name.c_str(),
                  status);
        outcome(name, status);
    }
}

int ResetDrvPhyErrorCcounters::process(CpController* cpControllerPtr,
                                       ParsedObject* parsedObjectPtr) {
    DEBUG_LOG(3, "Entering ResetDrvPhyErrorCcounters::process");
    int result = 0;
    CmdObject* cmd = begin(cpControllerPtr, parsedObjectPtr, &result);
    if (!cmd)
        return result;

    KeyValueAdapter attrs(*cmd->getAttributeList());
    const bool counters = attrs.count(TOKEN_ERRORCOUNTERS) > 0;
    KeyValue* typeValue = attrs.get(TOKEN_RAID_TYPE, 0);
    // Without a type the value is 0, which emptySlotPass refuses for each empty slot.
    const U32 type = typeValue ? typeValue->getIntValue() : 0;

    ArrayList<PhysicalDevice*> drives(8);
    ArrayList<EnclSlotId*> emptySlots(4);
    const int selected = extractDriveList(cpControllerPtr, cmd, &drives, &emptySlots);
    // A failed selection ends the run only when the counters form was not asked for: that form can
    // still work on the empty slots found. The records are freed here because emptySlotPass will
    // not run.
    if (selected != 0 && !counters) {
        for (U16 i = 0; i < emptySlots.getCount(); ++i)
            delete emptySlots.get(i);
        handleOuput(-1, "No drive found!");
        return selected;
    }
    // Every drive's record is read before any counter, of a drive or of an
    // empty slot, is reset.
    drivepaths::sortForHandling(drives);
    // The same duty on this early way out: the empty slot records still belong to process.
    if (endIfUnread(drives, &result)) {
        for (U16 i = 0; i < emptySlots.getCount(); ++i)
            delete emptySlots.get(i);
        return result;
    }
    if (selected != 0)
        emptySlotPass(cpControllerPtr, emptySlots, type);
    if (arrStat.Size() > 0)
        overall_.fail(-1);
    if (drives.getCount() == 0)
        return handleOuput(-1, "No drives found\n");

    for (U16 i = 0; i < drives.getCount(); ++i) {
        PhysicalDevice* pd = drives.get(i);
        const std::string name = nameOf(pd);
        DEBUG_LOG(4, "Processing details of the drive %s", name.c_str());
        int status = 0;
        if (counters) {
            OprStr = "Reset Cable/Drive Error Counters";
            status = pd->resetCableDrvErrCounters(static_cast<int>(type));
        } else {
            OprStr = "Reset Drive PhyErrorCounters";
            status = pd->resetDrvErrCounters();
        }
        outcome(name, status);
    }
    DEBUG_LOG(3, "Exiting ResetDrvPhyErrorCcounters::process overall status %d",
              overall_.value());
    return handleOuput(overall_.value(), "");
}
