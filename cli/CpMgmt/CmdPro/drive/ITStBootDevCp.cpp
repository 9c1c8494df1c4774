#include "cli/CpMgmt/CmdPro/drive/ITStBootDevCp.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/CpMgmt/CmdPro/shared/ChangePlan.h"
#include "cli/CpMgmt/CmdPro/shared/ITBootPage.h"
#include "cli/CpMgmt/CmdPro/shared/ITCmnDef.h"
#include "cli/CpMgmt/CmdPro/shared/ITFrame.h"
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

    // The one drive is a target of the change plan: BIOS page 2 and, to set
    // it, IOC page 8's mapping mode are read and judged before anything
    // goes to NVRAM, so the page is written once and a refusal leaves it as
    // it was.
    changeplan::Plan plan("drive", itPlanRows(*this));
    const size_t item = plan.add(driveName(command.displayId, pd));
    auto refused = [&]() {
        plan.endUnjudged();
        return handleOuput(plan.overall(), "");
    };
    ItBios2Request bios;
    if (!plan.readWithRow(item, bios.read(command.libKind, command.ctrlId),
                          "Unable to retrieve BIOS pages"))
        return refused();
    const bool inEnclosure = pd.enclDeviceId != kNoEnclosure;
    const U64 sasAddress = pd.pathInfo.sasAddr[0];
    const U64 logicalId = pd.pathInfo.enclLogicalID;
    const bool off = command.has(TOKEN_OFF);
    const char* failedWrite = "Error setting boot device.";

    if (off) {
        OprStr = "Set Boot Drive off";
        failedWrite = "Unable to set BIOS pages.";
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
            plan.refuse(item, "Not a valid boot device.");
            return refused();
        }
        bios.setU8(kBios2ReqForm, kBootFormNone);
        bios.setU8(kBios2CurForm, kBootFormNone);
    } else {
        OprStr = "Set Boot Drive";
        // The mapping mode picks the form the request takes.
        MPI2_CONFIG_PAGE_IOC_8 ioc8;
        std::memset(&ioc8, 0, sizeof(ioc8));
        if (!plan.readWithRow(item, getIOCPage8(command.libKind, command.ctrlId, &ioc8),
                              "Cannot retreive IOC Page 8."))
            return refused();
        U16 flags;
        std::memcpy(&flags, reinterpret_cast<const U8*>(&ioc8) + kIoc8Flags, sizeof(flags));
        const U16 mode = readMappingMode(flags, kMappingModePosition, kMappingModeBits);
        DEBUG_LOG(EVERYTHING, "ITStBootDevCp::setBootDrive mapping mode %u", unsigned(mode));
        if (mode != kMappingByDevice && mode != kMappingByEnclosureSlot) {
            // No form names a drive under another mapping: nothing is
            // recorded, and saying so is the only honest answer.
            plan.refuse(item, "Error setting boot device.");
            return refused();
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
    }
    plan.change(
        [&](size_t) {
            const int status = bios.write(command.libKind, command.ctrlId);
            return status == 0 ? changeplan::Outcome::done()
                               : changeplan::Outcome::failed(status, failedWrite);
        },
        changeplan::AfterRefusal::Stop);
    // The page went to NVRAM (or its write failed): either way it is taken
    // at the next reset, which the turn-off names even when it failed.
    if (off)
        return handleOuput(plan.overall(), kReboot);
    return handleOuput(plan.overall(), plan.overall() == 0 ? kReboot : "");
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
    OprStr = online ? "Set Drive Online" : "Set Drive Offline";
    // Every drive is read before the first changes state.
    changeplan::Plan plan("drive", itPlanRows(*this));
    std::vector<KX_PD_INFO> records(drives.getCount());
    for (U16 i = 0; i < drives.getCount(); ++i) {
        std::memset(&records[i], 0, sizeof(records[i]));
        const int read = getPdInfo(command.libKind, command.ctrlId, drives.get(i), &records[i], true);
        char name[64];
        if (read != 0)
            itUnreadDriveName(name, sizeof(name), command, drives.get(i));
        std::string named = read != 0 ? std::string(name) : driveName(command.displayId, records[i]);
        plan.readWithRow(plan.add(named), read, "Failed to get PD Information");
    }
    if (drives.getCount() == 0)
        return noDrive();
    // A drive named that is not there refuses the others too.
    if (plan.endUnjudged(!arrStat.Empty(), kNamedDriveMissing))
        return handleOuput(plan.overall(), "");
    plan.change(
        [&](size_t i) {
            const U16 deviceId = drives.get(static_cast<U16>(i));
            const U16 seqNum = records[i].ref.seqNum;
            const int status =
                online ? makeDriveOnline(command.libKind, command.ctrlId, deviceId, seqNum)
                       : makeDriveOffline(command.libKind, command.ctrlId, deviceId, seqNum);
            if (status == 0)
                return changeplan::Outcome::done();
            return changeplan::Outcome::failed(
                status, online ? "Set drive online failed" : "Set drive offline failed");
        },
        changeplan::AfterRefusal::GoOn);
    return handleOuput(plan.overall(), "");
}
