/*
 * Handles the show and show all commands for a selection of drives. The selection is first
 * resolved to a list of device ids, and a failure there ends the command with its own message.
 * Each drive then yields either a detail report written into the output object or a summary row
 * collected in an array, plus a status entry. The array and its legend are attached after the
 * loop, and one overall status closes the output.
 */
#include "cli/CpMgmt/CmdPro/drive/ITShwDrvCp.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "cli/CpMgmt/CmdPro/drive/ITPdDetail.h"
#include "cli/CpMgmt/CmdPro/drive/ITPdRow.h"
#include "cli/CpMgmt/CmdPro/shared/ITCmnDef.h"
#include "cli/CpMgmt/CmdPro/shared/ITFrame.h"
#include "cli/CpMgmt/CpCtMgmt/CpController.h"
#include "cli/Parser/PrsdObj/CmdObject.h"
#include "cli/ThMesg/Resource.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxPdInfo.h"
#include "libmods/RaidLib/RaidFw/Oxu/OxuIds.h"
#include "libmods/RaidLib/RaidFw/Oxu/PdDataOxu.h"

namespace {

constexpr U16 kNoEnclosure = 0xFFFF;
constexpr int kNotFoundStatus = 255;

// SCSI peripheral device types that get a summary row: disk, tape, CD/DVD
// and host-managed zoned disk.
bool rowDeviceType(U8 type) {
    // These are the types qjGetPdInfo fills a row for; letting in another would insert an empty
    // row.
    return type == 0x00 || type == 0x01 || type == 0x05 || type == 0x14;
}

}  // namespace

ITShwDrvCp::ITShwDrvCp() {
    OprStr = "Show Drive Information";
}

ITShwDrvCp* ITShwDrvCp::create(unsigned short ctrlType) {
    return createItProcessor<ITShwDrvCp>(ctrlType);
}

ArrayList<unsigned short>* ITShwDrvCp::getSupportedTokenId() {
    return itSupportedTokenIds(kFrameClass);
}

int ITShwDrvCp::process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) {
    DEBUG_LOG(INFO, "Entering %s::process", kFrameClass);
    ItCommand command(parsedObjectPtr);
    hbaControllerAddress(cpControllerPtr, command.libKind, command.ctrlId);
    const U8 display = getctrlId();
    // Refused before the drive list is resolved, so these options cost no drive access.
    if (command.has(TOKEN_KEYID) || command.has(TOKEN_POH)) {
        const int status = handleOuput(-1, "Un-supported command");
        itCommonExit(kFrameClass, status);
        return status;
    }

    // Slot and enclosure values are read as 16 bits: "all" is the id of
    // TOKEN_OBJ_ALL, an enclosure-less path has no enclosure value.
    auto first16 = [&](int token) {
        // Without a value the default 0xFFFF comes back. Only the first value of each token
        // decides whether "all" was asked for.
        return static_cast<U16>(command.number(token, kNoEnclosure));
    };
    const bool allSlots = first16(TOKEN_OBJ_SLOT) == TOKEN_OBJ_ALL;
    const bool allEnclosures = first16(TOKEN_OBJ_ENCLOSURE) == TOKEN_OBJ_ALL;

    ArrayList<unsigned short> drives(16);
    const int retCode = qjExtractDriveList(cpControllerPtr, dynamic_cast<CmdObject*>(parsedObjectPtr),
                                           &drives);
    if (retCode != 0) {
        int status;
        // Checked first, because printing another message would add a second failure for the same
        // cause.
        if (errorHandled) {
            // The resolution reported its own failure; that block stands and
            // the command's status agrees with it.
            status = retCode;
        } else if (retCode == CLI_PD_GET_FAILED) {
            status = handleOuput(-1, "Failed to get drive information");
        } else if (retCode == CLI_ENCL_GET_FAILED) {
            status = handleOuput(-1, "Failed to get enclosure information");
        } else {
            // Finding nothing is a success only when every slot of every enclosure was asked for;
            // a named drive that is missing gives 255.
            status = handleOuput(allEnclosures && allSlots ? 0 : kNotFoundStatus,
                                 "No drive found!");
        }
        itCommonExit(kFrameClass, status);
        return status;
    }

    const bool showAll = command.has(TOKEN_ALL);
    // Status entries already present at this point come from resolving the list, so the command
    // starts out as 255 even if each drive found reports well. A later drive failure replaces that
    // value.
    int overallStat = arrStat.Empty() ? 0 : kNotFoundStatus;
    Controller* controller = cpControllerPtr ? cpControllerPtr->getController() : nullptr;
    std::string legend;
    bool anyRow = false;
    itEachDrive(command, drives, &overallStat, [&](U16 deviceId, const KX_PD_INFO& pd) {
        char name[48];
        itDriveName(name, sizeof(name), display, pd.enclDeviceId, pd.slotNumber);
        char noText[] = "-";
        if (showAll) {
            // The detail goes straight into the output object, so the row array and legend stay
            // unused in this mode and `anyRow` remains false.
            const int result = qjPdInfoDetail(controller, objObj, deviceId, "", false);
            buildDrvCmdStatus(name, noText, result);
            if (result != 0)
                overallStat = result;
            return;
        }
        if (!rowDeviceType(pd.scsiDevType))
            return;
        // The data object takes over its id.
        PdDataOxu data(controller, new PdIdOxu(255, pd.slotNumber, deviceId, 255));
        json::Object row;
        bool isEncl = false;
        U64 enclLogicalId = 0;
        const int result =
            qjGetPdInfo(command.libKind, command.ctrlId, deviceId, row, isEncl, enclLogicalId);
        // An enclosure listed among the drives is dropped without a row or status entry. The flag
        // starts false for each drive since qjGetPdInfo never clears it.
        if (isEncl)
            return;
        // The row is inserted before the result is judged, so a drive whose read failed part way
        // still shows the columns it got.
        arrObjObj.Insert(row);
        buildDrvCmdStatus(name, noText, result);
        // The last failure wins: results 3, 0, 7 end as 7, and a later success does not reset it.
        if (result != 0)
            overallStat = result;
        legend = data.getLegends();
        anyRow = true;
    });
    // Without a row, neither the table nor its legend is printed, for instance when the selection
    // held nothing but enclosures.
    if (anyRow) {
        objObj["Drive Information"] = arrObjObj;
        objObj["Legacy Message"] = json::String(legend);
    }
    int status;
    // The list step can succeed and still return no drives; the same rule for "all" applies as
    // above.
    if (drives.getCount() == 0)
        status = handleOuput(allEnclosures && allSlots ? 0 : kNotFoundStatus, "No drive found!");
    else
        status = handleOuput(overallStat, "");
    itCommonExit(kFrameClass, status);
    return status;
}
