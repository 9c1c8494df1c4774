// The option checks, the targets and the order of the steps of a drive or
// expander firmware download; the transfers themselves are in
// ITDrEnFwCpTransfer.cpp.
#include "cli/CpMgmt/CmdPro/firmware/ITDrEnFwCp.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cli/CpMgmt/CmdPro/firmware/DriveImageLimit.h"
#include "cli/CpMgmt/CmdPro/firmware/KeptPieces.h"
#include "cli/CpMgmt/CmdPro/shared/ChangePlan.h"
#include "cli/CpMgmt/CmdPro/shared/ITCmnDef.h"
#include "cli/CpMgmt/CmdPro/shared/ITFrame.h"
#include "cli/CpMgmt/CmdPro/shared/ITPassThru.h"
#include "cli/Parser/PrsdObj/CmdObject.h"
#include "cli/ThMesg/ThMessage.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/DataPro/QjLibStatus.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/RaidLib/RaidElem/EnclList.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlInfo.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxPdInfo.h"
#include "libmods/PelUtil/FileIO/WholeFile.h"

namespace {

constexpr U8 kModeE = 14;
constexpr U8 kModeF = 15;
constexpr U8 kFailed = 255;
// A chunk must fit the 24-bit length of the 10-byte CDB form.
constexpr U64 kChunkLimit = 16777216;
// The library's status for a CHECK CONDITION: the device's own answer.
constexpr int kCheckCondition = 0x404C;

// What became of the adapter's page, in the row of a target whose answer
// was lost.
constexpr const char* kPagePutBack =
    "SAS IO unit page 1 (device missing delays) is put back as it was";
constexpr const char* kPageLeft =
    "SAS IO unit page 1 (device missing delays) is left as the download set it";

const char* const kExpanderInProgress =
    "Expander FW update is in progress. It takes several minutes to complete";

const char* prepareFailureText(int status) {
    if (status == -2)
        return "File not present";
    if (status == -3)
        return "Empty File provided";
    return "Prepare for download failed.";
}

}  // namespace

ITDrEnFwCp::ITDrEnFwCp(unsigned short) {
    OprStr = "Firmware Download";
}

ITDrEnFwCp* ITDrEnFwCp::create(unsigned short ctrlType) {
    return createItProcessor<ITDrEnFwCp>(ctrlType);
}

ArrayList<unsigned short>* ITDrEnFwCp::getSupportedTokenId() {
    return itSupportedTokenIds(kFrameClass);
}

void ITDrEnFwCp::row(const std::string& name, const char* text, int status) {
    std::string drive = name;
    std::string message = text;
    buildDrvCmdStatus(&drive[0], &message[0], status);
}

int ITDrEnFwCp::keepUnitPage1(const ItCommand& command) {
    if (unitPage1Kept_)
        return 0;
    const int status = readSasIoUnit1Current(getCtrlType(), command.ctrlId, &unitPage1_);
    unitPage1Kept_ = status == 0;
    return status;
}

void ITDrEnFwCp::putBackUnitPage1(const ItCommand& command) {
    if (!unitPage1Kept_ || anyTargetTook_)
        return;
    bool written = false;
    const int status =
        restoreSasIoUnit1Current(getCtrlType(), command.ctrlId, unitPage1_, &written);
    if (written)
        DEBUG_LOG(INFO, "ITDrEnFwCp::process - SAS IO unit page 1 put back as it was");
    unitPage1PutBack_ = status == 0;
    unitPage1LeftStatus_ = status;
    if (status != 0)
        overallStat = kFailed;
}

changeplan::RowSink ITDrEnFwCp::heldRows() {
    heldRows_.clear();
    answerLost_ = false;
    // The plan writes a target's row right after its change is sent, so the
    // mark the change left is that target's.
    return [this](const std::string& name, const std::string& message, int status) {
        heldRows_.push_back({name, message, status, answerLost_});
        answerLost_ = false;
    };
}

changeplan::Outcome ITDrEnFwCp::pieceFailed(const char* text, int status) {
    // A piece whose answer did not come back may have reached the device:
    // the row says so rather than that nothing changed.
    if (status != static_cast<int>(QJ_STATUS_OS_CMD_FAILED))
        return changeplan::Outcome::failed(status, text);
    answerLost_ = true;
    return changeplan::Outcome::failed(status, keptpieces::withNote(text, keptpieces::kAnswerLost));
}

void ITDrEnFwCp::endRows(const ItCommand& command) {
    // The page was kept before the first prepare; once one ran it is either
    // put back or left as the prepares set it.
    const char* page = !unitPage1Kept_ ? nullptr : unitPage1PutBack_ ? kPagePutBack : kPageLeft;
    for (const HeldRow& held : heldRows_) {
        const std::string message =
            held.answerLost && page ? keptpieces::withNote(held.message, page) : held.message;
        row(held.name, message.c_str(), held.status);
    }
    heldRows_.clear();
    if (unitPage1LeftStatus_ != 0) {
        char name[16];
        std::snprintf(name, sizeof name, "/c%d", command.displayId);
        row(name, "SAS IO unit page 1 (device missing delays) left changed.", unitPage1LeftStatus_);
    }
}

int ITDrEnFwCp::readOptions(ItCommand& command) {
    if (command.has(TOKEN_STATUS))
        return handleOuput(-1, "Un-supported command");

    KX_CTRL_INFO info;
    std::memset(&info, 0, sizeof info);
    const int read = getQjCtrlInfo(command.libKind, command.ctrlId, &info, true);
    if (read != 0) {
        handleOuput(read, "Failed to get controller information.");
        return read;
    }

    if (command.has(TOKEN_CHUNK_SIZE)) {
        // Worked out in 64 bits: a value that would wrap, or a chunk the
        // 10-byte CDB cannot carry, is refused before anything is sent.
        const long long kb = command.number(TOKEN_CHUNK_SIZE, -1);
        const U64 bytes = kb > 0 && kb <= 0xFFFFFFFFLL ? static_cast<U64>(kb) * 1024 : 0;
        if (bytes == 0 || bytes >= kChunkLimit)
            return handleOuput(-1, "Chunksize given is invalid");
        chunkSize = static_cast<U32>(bytes);
    }

    if (command.has(TOKEN_SOURCE_PATH)) {
        fwFileName = command.text(TOKEN_SOURCE_PATH);
        if (fwFileName.empty())
            return handleOuput(-1, "source file name is missing");
    } else if (!command.has(TOKEN_MODE_F)) {
        return handleOuput(-1, "File option is missing");
    }
    // A name cut short would open another file: a longer one is refused.
    if (fwFileName.size() > sizeof filename - 1)
        return handleOuput(-1, "source file name is too long");
    std::memset(filename, 0, sizeof filename);
    std::memcpy(filename, fwFileName.data(), fwFileName.size());

    for (int token : {TOKEN_SATA_BRIDGE, TOKEN_PARALLEL, TOKEN_FORCE, TOKEN_DELAY, TOKEN_OFFLINE})
        if (command.has(token))
            return handleOuput(-1, "Unsupported command option for IT controller");

    if (command.has(TOKEN_MODE)) {
        defaultMode = false;
        // A mode its byte cannot hold is no mode: cut down, 261 would be 5.
        const long long typed = command.number(TOKEN_MODE, 0);
        if (typed < 0 || typed > 0xFF)
            return handleOuput(-1, "Unsupported mode.");
        modeType = static_cast<U8>(typed);
        if (modeType == 0) {
            if (command.has(TOKEN_MODE_E))
                modeType = kModeE;
            else if (command.has(TOKEN_MODE_F))
                modeType = kModeF;
            else
                return handleOuput(-1, "Unsupported mode.");
        }
        if (modeType != 5 && modeType != 7 && modeType != kModeE && modeType != kModeF)
            return handleOuput(-1, "Unsupported mode.");
        if (command.has(TOKEN_CHUNK_SIZE) && modeType == 5)
            return handleOuput(-1, "Chunksize is not supported for this Mode.");
    }
    isModeERequested = modeType == kModeE;
    isModeFRequested = modeType == kModeF;

    support16ByteCdb = true;

    if (modeType != kModeF) {
        const int measured = getFileLength(fwFileName, &fileLength);
        if (measured == driveimage::kTooLarge)
            return handleOuput(-1, driveimage::kTooLargeText);
        if (measured != 0)
            return handleOuput(-1, withOpenReason("File open failed."));
        if (fileLength == 0)
            return handleOuput(-1, "Empty File provided.");
    }

    if (command.has(TOKEN_FORCEACTIVATE)) {
        forceActivate = true;
        if (modeType == 5)
            return handleOuput(-1, "Unsupported mode with forceactivate.");
    }
    activateNow = command.has(TOKEN_ACTIVATENOW);
    setCtrlType(command.libKind);
    return 0;
}

int ITDrEnFwCp::process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) {
    ItCommand command(parsedObjectPtr);
    if (!itCommonStart(*this, kFrameClass, cpControllerPtr, command))
        return -1;
    std::memset(&params, 0, sizeof params);
    unitPage1Kept_ = false;
    anyTargetTook_ = false;
    unitPage1PutBack_ = false;
    unitPage1LeftStatus_ = 0;
    int status = readOptions(command);
    if (status == 0)
        status = command.has(TOKEN_OBJ_SLOT)
                     ? downloadToDrives(cpControllerPtr, parsedObjectPtr, command)
                     : downloadToExpanders(command);
    itCommonExit(kFrameClass, status);
    return status;
}

const char* ITDrEnFwCp::refusalOf(const KX_PD_INFO& pd) const {
    const U8 intf = static_cast<U8>(pd.state.intf);
    if (intf != kHbaIntfSas && intf != kHbaIntfSata && intf != kHbaIntfNvme)
        return "Device type should be either SAS or SATA or NVMe";
    if (intf == kHbaIntfSata && isModeERequested)
        return "ModeE PD FW Flash is not supported on SATA Drives.";
    if (intf == kHbaIntfSata && isModeFRequested)
        return "ModeF PD FW Flash is not supported on SATA Drives.";
    return nullptr;
}

changeplan::Outcome ITDrEnFwCp::downloadToDrive(ItCommand& command, U16 deviceId,
                                                const KX_PD_INFO& pd, U8 lun) {
    const U8 intf = static_cast<U8>(pd.state.intf);
    lunNo = lun;
    int result = PrepareForPDFirmwareDownload(getCtrlType(), command.ctrlId, deviceId, modeType,
                                              &params, filename);
    if (result != 0)
        return changeplan::Outcome::failed(result, prepareFailureText(result));

    if (!isModeERequested && !isModeFRequested) {
        if (modeType == 7)
            result = DoPDFirmwareDownload(deviceId, command.ctrlId, intf, 7, params, filename);
        // The default mode tries the image whole only where the device
        // refused the pieces' mode: after a lost answer whether it took the
        // image is not known, and nothing more of it is sent.
        const bool fallBack =
            modeType == 7 && result != 0 && defaultMode && refusedMode(result, intf);
        if (fallBack || modeType == 5) {
            DEBUG_LOG(INFO, "ITDrEnFwCp::process - mode 5 download to device %d", deviceId);
            const int prepared = PrepareForPDFirmwareDownload(getCtrlType(), command.ctrlId,
                                                              deviceId, 5, &params, filename);
            if (prepared != 0)
                return changeplan::Outcome::failed(prepared, "Prepare for download failed.");
            result = DoPDFirmwareDownload(deviceId, command.ctrlId, intf, 5, params, filename);
        }
        if (result != 0)
            return pieceFailed("PD firmware download failed.", result);
    } else if (isModeERequested) {
        result = ModeEPdFwdownLoad(deviceId, command.ctrlId, intf, params, filename);
        if (result != 0)
            return pieceFailed("Mode E download failed.", result);
        if (activateNow) {
            result = ModeFPdFwdownLoad(deviceId, command.ctrlId, intf);
            if (result != 0)
                return changeplan::Outcome::failed(
                    result,
                    keptpieces::withNote("Mode F activate failed.", keptpieces::kImageSaved));
        }
    } else {
        result = ModeFPdFwdownLoad(deviceId, command.ctrlId, intf);
        if (result != 0)
            return changeplan::Outcome::failed(result, "Mode F activate failed.");
    }
    anyTargetTook_ = true;
    return changeplan::Outcome::done();
}

int ITDrEnFwCp::downloadToDrives(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr,
                                 ItCommand& command) {
    ArrayList<unsigned short> drives(16);
    const int resolved =
        qjExtractDriveList(cpControllerPtr, dynamic_cast<CmdObject*>(parsedObjectPtr), &drives);
    if (resolved != 0 && drives.getCount() == 0)
        return handleOuput(-1, "No drive found!");

    overallStat = 0;
    // A console note: under J it goes to standard error, so that the payload
    // stays one JSON document.
    PRINT_MESSAGE(MSGID_COMMON_ANYSTR, "Starting microcode update.please wait...\n");

    // Every drive is read and judged, and the page the prepares change is
    // kept, before the first drive is prepared: a read that fails, or a
    // drive that cannot take the download asked, leaves no download
    // prepared.
    changeplan::Plan plan("drive", heldRows());
    struct Target {
        U16 deviceId;
        KX_PD_INFO pd;
        U8 lun;
    };
    std::vector<Target> targets;
    bool anyPrepare = false;
    for (U16 i = 0; i < drives.getCount(); ++i) {
        Target t{drives.get(i), {}, 0};
        std::memset(&t.pd, 0, sizeof t.pd);
        const int read = getPdInfo(command.libKind, command.ctrlId, t.deviceId, &t.pd, true);
        char name[64];
        if (read != 0)
            itUnreadDriveName(name, sizeof(name), command, t.deviceId);
        else
            itDriveName(name, sizeof(name), command.displayId, t.pd.enclDeviceId,
                        t.pd.slotNumber);
        const size_t item = plan.add(name);
        targets.push_back(t);
        if (!plan.readWithRow(item, read, "Failed to get PD Info"))
            continue;
        if (const char* refusal = refusalOf(t.pd)) {
            plan.refuse(item, refusal);
            continue;
        }
        anyPrepare = true;
        // A device that lists no LUNs, or refuses the question itself, is
        // addressed at LUN 0; one whose answer never came is not known, and
        // no image goes to a LUN guessed.
        if (t.pd.state.intf == kHbaIntfSas) {
            int lunRead =
                GetPDLunInfo(command.libKind, command.ctrlId, kHbaIntfSas, t.deviceId, targets.back().lun);
            if (lunRead == kCheckCondition)
                lunRead = 0;
            plan.read(item, lunRead, "the drive's logical units");
        }
    }
    if (plan.judged() && anyPrepare)
        plan.readForAll(keepUnitPage1(command), "SAS IO unit page 1");
    // A drive named that is not there refuses the others too.
    if (plan.endUnjudged(!arrStat.Empty(), kFailed)) {
        endRows(command);
        overallStat = kFailed;
        return handleOuput(kFailed, "");
    }
    plan.change(
        [&](size_t i) {
            const Target& t = targets[i];
            return downloadToDrive(command, t.deviceId, t.pd, t.lun);
        },
        changeplan::AfterRefusal::GoOn);
    if (plan.overall() != 0)
        overallStat = kFailed;
    putBackUnitPage1(command);
    endRows(command);
    return handleOuput(overallStat, "");
}

int ITDrEnFwCp::downloadToExpanders(ItCommand& command) {
    lunNo = 0;
    if (command.has(TOKEN_BUFFERID))
        _bufferID = static_cast<U8>(command.number(TOKEN_BUFFERID, 0) & 0xFF);

    CLI_ENCL_INFO* list = nullptr;
    int count = 0;
    const int read = GetCLIEnclListFunc(command.libKind, command.ctrlId, &list, count, false);
    if (read != 0) {
        handleOuput(read, "Failed to get expander information");
        return read;
    }
    std::unique_ptr<CLI_ENCL_INFO[]> owned(list);

    // Every expander named is judged, and the page the prepares change is
    // kept, before the first is prepared: one that is not there refuses
    // the others too.
    changeplan::Plan plan("expander", heldRows());
    std::vector<U16> ids;
    const int named = static_cast<int>(command.options.count(TOKEN_OBJ_ENCLOSURE));
    for (int n = 0; n < named; ++n) {
        // The parser leaves this list's numbers unchecked: one above a
        // device id names no expander, and cut down it would name another.
        const long long number = command.number(TOKEN_OBJ_ENCLOSURE, -1, n);
        const bool fits = number >= 0 && enclosureNumberFits(static_cast<U32>(number));
        const U16 deviceId = static_cast<U16>(number);
        char name[32];
        std::snprintf(name, sizeof name, "/c%d/e%lld", command.displayId, number);
        bool found = false;
        for (int i = 0; i < count && fits && !found; ++i)
            found = list[i].deviceId == deviceId;
        const size_t item = plan.add(name);
        ids.push_back(deviceId);
        if (!found) {
            DEBUG_LOG(EVERYTHING, "ITDrEnFwCp::process - EnclId:%lld not found", number);
            plan.refuse(item, "Invalid expander Device ID.");
        }
    }
    if (plan.judged() && modeType != kModeF && !ids.empty())
        plan.readForAll(keepUnitPage1(command), "SAS IO unit page 1");
    if (plan.endUnjudged()) {
        endRows(command);
        return handleOuput(kFailed, "");
    }
    plan.change(
        [&](size_t i) {
            const U16 deviceId = ids[i];
            int result = 0;
            if (modeType != kModeF) {
                result = PrepareForPDFirmwareDownload(getCtrlType(), command.ctrlId, deviceId,
                                                      modeType, &params, filename);
                if (result != 0)
                    return changeplan::Outcome::failed(result, prepareFailureText(result));
            }
            if (modeType == 5 || modeType == 7) {
                result = DoPDFirmwareDownload(deviceId, command.ctrlId, kHbaIntfSas, modeType,
                                              params, filename);
                if (result != 0)
                    return pieceFailed("Expander firmware download failed.", result);
            } else if (modeType == kModeE) {
                result = ModeEPdFwdownLoad(deviceId, command.ctrlId, kHbaIntfSas, params, filename);
                if (result != 0)
                    return pieceFailed("Mode E download failed.", result);
            }
            if (modeType == kModeF || forceActivate) {
                result = ModeFPdFwdownLoad(deviceId, command.ctrlId, kHbaIntfSas);
                if (result != 0) {
                    // A deferred image (mode E, or mode 7 pieces sent for a
                    // forced activation) went to the expander before this
                    // activation and stays there.
                    return changeplan::Outcome::failed(
                        result, modeType != kModeF
                                    ? keptpieces::withNote("Mode F activate failed.",
                                                           keptpieces::kImageSaved)
                                    : std::string("Mode F activate failed."));
                }
            }
            anyTargetTook_ = true;
            return changeplan::Outcome::done(kExpanderInProgress);
        },
        changeplan::AfterRefusal::GoOn);
    overallStat = plan.overall() == 0 ? 0 : kFailed;
    putBackUnitPage1(command);
    endRows(command);
    if (overallStat == 0)
        handleOuput(0, kExpanderInProgress);
    return handleOuput(overallStat, "");
}
