#include "cli/CpMgmt/CmdPro/drive/ITStBootDevCp.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "cli/CpMgmt/CmdPro/shared/ITBootPage.h"
#include "cli/CpMgmt/CmdPro/shared/ITCmnDef.h"
#include "cli/CpMgmt/CmdPro/shared/ITFrame.h"
#include "cli/CpMgmt/CmdPro/shared/ReadFailure.h"
#include "cli/Parser/PrsdObj/CmdObject.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/DataPro/KxMpiPages.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlInfo.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxPdInfo.h"

namespace {

constexpr U16 kNoEnclosure = 0xFFFF;
constexpr U8 kTapeDevice = 1;
constexpr int kNamedDriveMissing = 255;
// IOC page 8's Flags, and where its mapping mode sits in them.
constexpr size_t kIoc8Flags = 12;
constexpr int kMappingModePosition = 2;
constexpr int kMappingModeBits = 3;
constexpr U16 kMappingByDevice = 0;
constexpr U16 kMappingByEnclosureSlot = 1;

const char* const kReboot = "Please reboot the system for the changes to take effect.";

static_assert(sizeof(MPI2_CONFIG_PAGE_IOC_8) > kIoc8Flags + 1, "IOC page 8 flags");

std::string driveName(U8 display, const KX_PD_INFO& pd) {
    char name[48];
    itDriveName(name, sizeof(name), display, pd.enclDeviceId, pd.slotNumber);
    return name;
}

bool firstIsAll(const ItCommand& command, int token) {
    return command.has(token) && command.number(token) == TOKEN_OBJ_ALL;
}

}  // namespace

ITStBootDevCp* ITStBootDevCp::create(unsigned short ctrlType) {
    return createItProcessor<ITStBootDevCp>(ctrlType);
}

ArrayList<unsigned short>* ITStBootDevCp::getSupportedTokenId() {
    return itSupportedTokenIds(kFrameClass);
}

int ITStBootDevCp::process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) {
    ItCommand command(parsedObjectPtr);
    if (!itCommonStart(*this, kFrameClass, cpControllerPtr, command)) {
        itCommonExit(kFrameClass, -1);
        return -1;
    }
    int status;
    if (command.has(TOKEN_BOOTDRIVE))
        status = setBootDrive(cpControllerPtr, parsedObjectPtr, command);
    else if (command.has(TOKEN_ONLINE) || command.has(TOKEN_OFFLINE))
        status = setDriveState(cpControllerPtr, parsedObjectPtr, command);
    else
        status = handleOuput(-1, "Un-supported command");
    itCommonExit(kFrameClass, status);
    return status;
}

int ITStBootDevCp::setBootDrive(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr,
                                ItCommand& command) {
    ArrayList<unsigned short> drives(4);
    const int listed =
        qjExtractDriveList(cpControllerPtr, dynamic_cast<CmdObject*>(parsedObjectPtr), &drives);
    // The frame prints the failure, with the rows the list step added.
    if (listed != 0 || drives.getCount() == 0)
        return -1;
    if (drives.getCount() > 1)
        return handleOuput(-1, "Only one drive can be set/unset as Boot Drive.");

    KX_PD_INFO pd;
    std::memset(&pd, 0, sizeof(pd));
    if (getPdInfo(command.libKind, command.ctrlId, drives.get(0), &pd, true) != 0)
        return handleOuput(-1, "Failed to get PD Information");
    if (pd.scsiDevType == kTapeDevice)
        return handleOuput(-1, "Tape devices cannot be set as boot drives.");

    std::string name = driveName(command.displayId, pd);
    auto row = [&](const char* text, int status) {
        buildDrvCmdStatus(&name[0], const_cast<char*>(text), status);
    };
    ItBios2Request bios;
    int status = bios.read(command.libKind, command.ctrlId);
    if (status != 0) {
        row("Unable to retrieve BIOS pages", status);
        return handleOuput(status, "");
    }
    const bool inEnclosure = pd.enclDeviceId != kNoEnclosure;
    const U64 sasAddress = pd.pathInfo.sasAddr[0];
    const U64 logicalId = pd.pathInfo.enclLogicalID;

    if (command.has(TOKEN_OFF)) {
        OprStr = "Set Boot Drive off";
        const U8 form = bios.u8(kBios2ReqForm);
        bool requested = false;
        if (form == kBootFormSasWwid && bios.u64(kBios2ReqDevice) == sasAddress) {
            requested = true;
            bios.setU64(kBios2ReqDevice, 0);
            bios.setU64(kBios2CurDevice, 0);
        } else if (form == kBootFormEnclosureSlot && bios.u16(kBios2ReqSlot) == pd.slotNumber &&
                   bios.u64(kBios2ReqDevice) == (inEnclosure ? logicalId : 0)) {
            // Outside an enclosure only a request without a logical id names
            // the drive: a slot number alone would match another drive.
            requested = true;
            if (inEnclosure) {
                bios.setU64(kBios2ReqDevice, 0);
                bios.setU64(kBios2CurDevice, 0);
            }
            bios.setU16(kBios2ReqSlot, 0);
            bios.setU16(kBios2CurSlot, 0);
        }
        if (!requested) {
            row("Not a valid boot device.", -1);
            return handleOuput(-1, "");
        }
        bios.setU8(kBios2ReqForm, kBootFormNone);
        bios.setU8(kBios2CurForm, kBootFormNone);
        status = bios.write(command.libKind, command.ctrlId);
        row(status != 0 ? "Unable to set BIOS pages." : "", status);
        return handleOuput(status, kReboot);
    }

    OprStr = "Set Boot Drive";
    // The mapping mode picks the form the request takes; it is read and
    // judged before anything goes to NVRAM, so the page is written once and a
    // refusal leaves it as it was.
    MPI2_CONFIG_PAGE_IOC_8 ioc8;
    std::memset(&ioc8, 0, sizeof(ioc8));
    status = getIOCPage8(command.libKind, command.ctrlId, &ioc8);
    if (status != 0) {
        row("Cannot retreive IOC Page 8.", status);
        return handleOuput(status, "");
    }
    U16 flags;
    std::memcpy(&flags, reinterpret_cast<const U8*>(&ioc8) + kIoc8Flags, sizeof(flags));
    const U16 mode = readMappingMode(flags, kMappingModePosition, kMappingModeBits);
    DEBUG_LOG(EVERYTHING, "ITStBootDevCp::setBootDrive mapping mode %u", unsigned(mode));
    if (mode != kMappingByDevice && mode != kMappingByEnclosureSlot) {
        // No form names a drive under another mapping: nothing is recorded,
        // and saying so is the only honest answer.
        row("Error setting boot device.", -1);
        return handleOuput(-1, "");
    }
    // A drive that is the alternate boot device stops being it.
    const U8 altForm = bios.u8(kBios2AltForm);
    if (altForm == kBootFormSasWwid && bios.u64(kBios2AltDevice) == sasAddress) {
        bios.setU64(kBios2AltDevice, 0);
        bios.setU8(kBios2AltForm, kBootFormNone);
    } else if (altForm == kBootFormEnclosureSlot && bios.u64(kBios2AltDevice) == logicalId &&
               bios.u16(kBios2AltSlot) == pd.slotNumber) {
        bios.setU64(kBios2AltDevice, 0);
        bios.setU16(kBios2AltSlot, 0);
    }
    if (mode == kMappingByDevice) {
        bios.setU8(kBios2ReqForm, kBootFormSasWwid);
        bios.setU64(kBios2ReqDevice, sasAddress);
    } else {
        bios.setU8(kBios2ReqForm, kBootFormEnclosureSlot);
        bios.setU64(kBios2ReqDevice, logicalId);
        bios.setU16(kBios2ReqSlot, pd.slotNumber);
    }
    status = bios.write(command.libKind, command.ctrlId);
    if (status != 0) {
        row("Error setting boot device.", status);
        return handleOuput(status, "");
    }
    return handleOuput(0, kReboot);
}

int ITStBootDevCp::setDriveState(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr,
                                 ItCommand& command) {
    KX_CTRL_INFO info;
    std::memset(&info, 0, sizeof(info));
    getQjCtrlInfo(command.libKind, command.ctrlId, &info, true);
    // A failed read leaves the record zero, which is no volume support too.
    if (info.maxLDs == 0)
        return handleOuput(-1, "Unsupported command");

    const bool everyDrive =
        firstIsAll(command, TOKEN_OBJ_ENCLOSURE) && firstIsAll(command, TOKEN_OBJ_SLOT);
    // An empty selection succeeds only when every drive was asked for; a
    // block the list step printed was a failure.
    auto noDrive = [&]() {
        const int status = everyDrive && !errorHandled ? 0 : -1;
        return handleOuput(status, "No drive found!");
    };
    ArrayList<unsigned short> drives(16);
    const int listed =
        qjExtractDriveList(cpControllerPtr, dynamic_cast<CmdObject*>(parsedObjectPtr), &drives);
    if (listed == CLI_PD_GET_FAILED)
        return handleOuput(-1, "Failed to get drive information");
    if (listed == CLI_ENCL_GET_FAILED)
        return handleOuput(-1, "Failed to get enclosure information");
    if (listed != 0)
        return noDrive();

    const bool online = command.has(TOKEN_ONLINE);
    int overall = arrStat.Empty() ? 0 : kNamedDriveMissing;
    OprStr = online ? "Set Drive Online" : "Set Drive Offline";
    // Every drive is read before the first changes state.
    itEachJudgedDrive(
        command, drives, &overall,
        [&](U16 deviceId, const KX_PD_INFO& pd) {
            const int status =
                online ? makeDriveOnline(command.libKind, command.ctrlId, deviceId, pd.ref.seqNum)
                       : makeDriveOffline(command.libKind, command.ctrlId, deviceId, pd.ref.seqNum);
            std::string name = driveName(command.displayId, pd);
            const char* failed = online ? "Set drive online failed" : "Set drive offline failed";
            buildDrvCmdStatus(&name[0], const_cast<char*>(status != 0 ? failed : "-"), status);
            if (status != 0)
                overall = status;
        },
        [&](U16 deviceId, int status) {
            char name[64];
            itUnreadDriveName(name, sizeof(name), command, deviceId);
            char text[] = "Failed to get PD Information";
            buildDrvCmdStatus(name, text, status);
        },
        [&](U16, const KX_PD_INFO& pd) {
            std::string name = driveName(command.displayId, pd);
            buildDrvCmdStatus(&name[0], const_cast<char*>(readfailure::kDriveNotChanged), -1);
        });
    if (drives.getCount() == 0)
        return noDrive();
    return handleOuput(overall, "");
}
