#include "cli/CpMgmt/CmdPro/firmware/DrvOrEncFWDwnldCp.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cli/CpMgmt/CmdPro/drive/DrivePaths.h"
#include "cli/CpMgmt/CmdPro/firmware/DriveImageLimit.h"
#include "cli/CpMgmt/CmdPro/firmware/KeptPieces.h"
#include "cli/CpMgmt/CmdPro/shared/ChangePlan.h"
#include "cli/CpMgmt/CmdPro/shared/ReadFailure.h"
#include "cli/CpMgmt/CpCtMgmt/CpController.h"
#include "cli/Parser/PrsdObj/CmdObject.h"
#include "cli/Parser/PrsdObj/KeyValueAdapter.h"
#include "cli/ThMesg/ThMessage.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/PelError/OxuStatus.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidElem/EnclList.h"
#include "libmods/RaidLib/RaidElem/PhysicalDevice.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"
#include "libmods/System/System.h"
#include "libmods/PelUtil/FileIO/FileIO.h"
#include "libmods/PelUtil/FileIO/WholeFile.h"

namespace {

constexpr U8 kIntfSata = 3;
constexpr U32 k16MiB = 0x1000000;
// One transfer command carries at most a 24-bit parameter list length.
constexpr unsigned long long kMaxChunkBytes = 0xFFFFFF;
constexpr int kAllowedChecks = 10;
constexpr unsigned kRetrySeconds = 30;

const char* const kExpanderInProgress =
    "Expander FW update is in progress. It takes several minutes to complete";

bool has(KeyValueAdapter& attrs, int token) {
    return attrs.count(token) > 0;
}

KeyValue* first(KeyValueAdapter& attrs, int token) {
    return attrs.get(token, 0);
}

void console(const char* line) {
    PRINT_MESSAGE(MSGID_COMMON_ANYSTR, line);
}

}  // namespace

DrvOrEncFWDwnldCp::DrvOrEncFWDwnldCp()
    : chunkSize(0x8000), fileLength(0), support16ByteCdb(false), _bufferID(0),
      statusGiven(false) {
    OprStr = "Firmware Download";
    std::memset(&ctrlInfo_, 0, sizeof(ctrlInfo_));
}

DrvOrEncFWDwnldCp::~DrvOrEncFWDwnldCp() {
    if (image_)
        FileIO::getInstance()->fclose(image_);
}

DrvOrEncFWDwnldCp* DrvOrEncFWDwnldCp::create(U16 ctlType) {
    return createForRaidController<DrvOrEncFWDwnldCp>(ctlType);
}

ArrayList<unsigned short>* DrvOrEncFWDwnldCp::getSupportedTokenId() {
    auto* ids = new ArrayList<unsigned short>(4);
    ids->add(TOKEN_CPID_PD_FW_DOWNLOAD);
    return ids;
}

int DrvOrEncFWDwnldCp::refuse(const std::string& text) {
    handleOuput(-1, text);
    return -1;
}

void DrvOrEncFWDwnldCp::failRow(const std::string& name, const std::string& message, int status,
                                bool keepStatus) {
    // The overall status keeps a failing status whole: a library status is
    // never taken for success by its low byte.
    overall_ = keepStatus && status != 0 ? drivepaths::keptStatus(status) : 255;
    drivepaths::statusRow(*this, name, message, status);
}

void DrvOrEncFWDwnldCp::okRow(const std::string& name, const std::string& message) {
    drivepaths::statusRow(*this, name, message, 0);
}

changeplan::Outcome DrvOrEncFWDwnldCp::failed(const std::string& message, int status,
                                              bool keepStatus) {
    // As a failure row: the overall status is 255, or the failing status
    // kept whole.
    overall_ = keepStatus && status != 0 ? drivepaths::keptStatus(status) : 255;
    return changeplan::Outcome::failed(status, message);
}

std::string DrvOrEncFWDwnldCp::targetText(PhysicalDevice* pd) {
    const drivepaths::Location at = drivepaths::locationOf(pd);
    return drivepaths::pathOf(getctrlId(), at.encl, at.slot);
}

bool DrvOrEncFWDwnldCp::sizeGatePassed(U8 intf) const {
    return fileLength <= k16MiB || intf == kIntfSata || support16ByteCdb;
}

std::string DrvOrEncFWDwnldCp::sizeRefusal(U8 intf) const {
    if (!sizeGatePassed(intf))
        return "Updating the drive firmware with more than 16MB file is not supported.";
    // Mode 5 tells a SATA drive the length of its one piece in a 16-bit
    // count of 512-byte blocks: judged before anything is prepared.
    if (mode_ == 5 && intf == kIntfSata && (U64(fileLength) + 511) / 512 > 0xFFFF)
        return driveimage::kSataMode5TooLargeText;
    return std::string();
}

std::string DrvOrEncFWDwnldCp::stillPreparedAfter(int status, const std::string& text) {
    // A device that answered the piece with an error ended its download
    // itself; one that the piece never reached leaves the preparation.
    if (status == OXU_STAT_SCSI_DONE_WITH_ERROR)
        return text;
    return keptpieces::withNote(text, keptpieces::kStillPrepared);
}

std::string DrvOrEncFWDwnldCp::transferFailureText(int status, const std::string& errMsg) {
    if (status == OXU_STAT_UNSUPPORTED_HW)
        return "Unsupported Hardware";
    if (!errMsg.empty() && errMsg != "-")
        return errMsg;
    char text[256] = {};
    getFWErrorMsg(static_cast<U32>(status), text);
    // A status with no text of its own still names the step that failed.
    if (text[0] == '\0' || std::string(text) == "-")
        return "PD firmware download failed.";
    return text;
}

bool DrvOrEncFWDwnldCp::downloadAllowed(PhysicalDevice* pd) {
    for (int check = 0; check < kAllowedChecks; ++check) {
        // A question that fails leaves the download forbidden.
        bool notAllowed = true;
        pd->isPdFwDownloadNotAllowed(&notAllowed);
        if (!notAllowed)
            return true;
        console("MicroCode Update Operation not allowed. Retrying...\n");
        System::getInstance()->sysSleep(kRetrySeconds);
    }
    return false;
}

bool DrvOrEncFWDwnldCp::drivesJudged(PdList& drives, changeplan::Plan& plan, bool serial) {
    for (U16 i = 0; i < drives.getCount(); ++i) {
        PhysicalDevice* pd = drives[i];
        const size_t item = plan.add(targetText(pd));
        U8 intf = 0;
        bool notAllowed = true;
        U16 devId = 0;
        if (!plan.read(item, pd->getDeviceInterface(&intf), "the drive's information") ||
            !plan.read(item, pd->isPdFwDownloadNotAllowed(&notAllowed),
                       "the drive's allowed operations") ||
            !plan.read(item, pd->getDeviceId(&devId), "the drive's information"))
            continue;
        // A parallel download judges its drives itself, as one request set.
        if (!serial)
            continue;
        const std::string tooLarge = sizeRefusal(intf);
        if (!tooLarge.empty())
            plan.refuse(item, tooLarge, 255);
        else if (modeE_ && intf == kIntfSata)
            plan.refuse(item, "ModeE PD FW Flash is not supported on SATA Drives.");
    }
    // A drive named and not found has its row already: the others are not
    // given the image either.
    if (!plan.endUnjudged(arrStat.Size() > 0, 255))
        return true;
    overall_ = plan.overall();
    handleOuput(overall_, "");
    return false;
}

int DrvOrEncFWDwnldCp::process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) {
    DEBUG_LOG(3, "Entering DrvOrEncFWDwnldCp::process");
    auto* cmd = dynamic_cast<CmdObject*>(parsedObjectPtr);
    if (!cmd || !cmd->getAttributeList())
        return refuse("");
    overall_ = 0;

    Controller* controller = cpControllerPtr ? cpControllerPtr->getController() : nullptr;
    rmPtr_ = controller ? RaidManager::getInstance(controller) : nullptr;
    if (!rmPtr_)
        return refuse("Memory Allocation Failed");
    // A refresh that failed would be taken again in the middle of a report,
    // freeing the drives it walks: stop here with its status.
    const int refreshed = rmPtr_->initialize();
    if (refreshed != 0) {
        handleOuput(refreshed, "Failed to communicate with the Controller.");
        return refreshed;
    }
    Adapter* adapter = nullptr;
    if (rmPtr_->getAdapter(&adapter) != 0 || !adapter)
        return refuse("Failed to communicate with the Controller.");
    // The status form asks nothing of the record; a download is judged by it
    // before anything is prepared.
    std::memset(&ctrlInfo_, 0, sizeof(ctrlInfo_));
    const int infoRead = adapter->getControllerInfo(&ctrlInfo_);

    KeyValueAdapter attrs(*cmd->getAttributeList());
    const bool driveForm = has(attrs, TOKEN_OBJ_SLOT);
    std::unique_ptr<PdList> drives;
    if (driveForm) {
        drives.reset(new (std::nothrow) PdList(16));
        if (!drives)
            return refuse("getting PD list failed");
        const int selected = extractDriveList(cpControllerPtr, cmd, drives.get(), nullptr);
        if (selected != 0) {
            handleOuput(-1, "No drive found!");
            return selected;
        }
        if (arrStat.Size() > 0)
            overall_ = 255;
    }

    if (has(attrs, TOKEN_STATUS)) {
        statusGiven = true;
        DEBUG_LOG(4, "DrvOrEncFWDwnldCp::process - Issuing command to know the download status");
        if (!drives)
            return refuse("reading PD list failed");
        const int status = DisplayFWDwnloadStatus(cpControllerPtr, drives.get());
        const int result = status == 0 ? overall_ : status;
        handleOuput(result, "None");
        return result;
    }

    if (infoRead != 0) {
        handleOuput(infoRead, "Failed to get controller information.");
        return infoRead;
    }

    const bool chunkGiven = has(attrs, TOKEN_CHUNK_SIZE);
    if (chunkGiven) {
        const unsigned long long bytes =
            static_cast<unsigned long long>(first(attrs, TOKEN_CHUNK_SIZE)->getIntValue()) * 1024;
        // A chunk no transfer command can carry is as invalid as none.
        if (bytes == 0 || bytes > kMaxChunkBytes)
            return refuse("Chunksize given is invalid");
        chunkSize = static_cast<U32>(bytes);
        DEBUG_LOG(4, "DrvOrEncFWDwnldCp::process - chunkSize :%d", chunkSize);
    }

    if (has(attrs, TOKEN_SOURCE_PATH)) {
        src_ = first(attrs, TOKEN_SOURCE_PATH)->getValue();
        const size_t dot = src_.find('.');
        if (dot != std::string::npos) {
            const std::string ext = src_.substr(dot, 4);
            if (ext == ".dlp" || ext == ".DLP")
                return refuse("This command is deprecated.");
        }
    }

    if (has(attrs, TOKEN_DELAY)) {
        delay_ = static_cast<int>(*first(attrs, TOKEN_DELAY));
        if (delay_ < 1 || delay_ > 300)
            return refuse("Please enter a delay range between 1 and 300.");
    }

    if (has(attrs, TOKEN_MODE)) {
        // A mode its byte cannot hold is no mode: cut down, 261 would be 5.
        if (first(attrs, TOKEN_MODE)->getIntValue() > 0xFF)
            return refuse("Unsupported mode.");
        mode_ = static_cast<U8>(*first(attrs, TOKEN_MODE));
        if (mode_ == 0) {
            if (has(attrs, TOKEN_MODE_E))
                modeE_ = true;
            else if (has(attrs, TOKEN_MODE_F))
                modeF_ = true;
            else
                return refuse("Unsupported mode.");
        }
        if ((modeE_ || modeF_) && !has(attrs, TOKEN_OFFLINE))
            return refuse("For Mode-e and mode-f, offline option is mandatory");
        if (mode_ != 5 && mode_ != 7 && !modeE_ && !modeF_)
            return refuse("Unsupported mode.");
        defaultMode_ = false;
        if (chunkGiven && mode_ == 5)
            return refuse("Chunksize is not supported for this Mode.");
    }

    const auto& ops6 = ctrlInfo_.adapterOperationExt.adapterOperations6;
    DEBUG_LOG(4, "DrvOrEncFWDwnldCp::process supportPDFWDownloadModeMask=%d supportchunksize=%d",
              ops6.supportPDFWDownloadModeMask, ops6.supportPDFWDownloadChunkSize);
    const auto& options = ctrlInfo_.pdFwDownloadOptions;
    if (ops6.supportPDFWDownloadModeMask) {
        if (options.disablePDFWDownloadMode5 && mode_ == 5)
            return refuse("Mode-5 is not supported");
        if (options.disablePDFWDownloadMode7 && mode_ == 7)
            return refuse("Mode-7 is not supported");
        if (options.disablePDFWDownloadModeE && modeE_)
            return refuse("Mode-E is not supported");
    }
    if (ops6.supportPDFWDownloadChunkSize) {
        const U32 fixed = static_cast<U32>(options.supportedPDFWDownloadChunkSize) * 1024;
        if (chunkGiven && chunkSize != fixed)
            return refuse("User given chunksize is not supported");
        // A controller that fixes a chunk of 0 bytes leaves nothing to send.
        if (fixed == 0)
            return refuse("Chunksize given is invalid");
        chunkSize = fixed;
    }
    support16ByteCdb = ctrlInfo_.pdOperations.supportPDFWWriteBuffer16 != 0;

    // Every mode that sends an image judges its size first, by the file
    // opened, before any of it is read or the controller asked anything.
    if (!modeF_ && !src_.empty() && imageTooLarge(src_))
        return refuse(driveimage::kTooLargeText);
    if (mode_ == 5 || mode_ == 7 || modeE_) {
        const int measured =
            getDwldSizeCnt(src_, &fileLength, &cdbCount_, mode_, has(attrs, TOKEN_FORCEACTIVATE));
        if (measured == driveimage::kTooLarge)
            return refuse(driveimage::kTooLargeText);
        if (measured != 0)
            return refuse(withOpenReason("File open failed."));
        if (fileLength == 0)
            return refuse("Empty File provided.");
    }
    DEBUG_LOG(4,
              "DrvOrEncFWDwnldCp::process supportPDFWWriteBuffer16=%d mode=%d fileLength=%x, "
              "cdbCount=%d",
              support16ByteCdb ? 1 : 0, mode_, fileLength, cdbCount_);

    // Every drive's record and allowed operations are read before the first
    // is given the image: one that cannot be read fails the command with no
    // drive's firmware changed. (Whether a drive allows the download now is
    // asked again, with its retries, in its own turn.)
    const bool parallel = has(attrs, TOKEN_PARALLEL);
    changeplan::Plan plan("drive", [this](const std::string& name, const std::string& message,
                                          int status) {
        drivepaths::statusRow(*this, name, message, status);
    });
    if (driveForm && !drivesJudged(*drives, plan, !parallel))
        return overall_;
    if (driveForm && parallel)
        return parallelDownload(cpControllerPtr, drives.get(), attrs);
    if (driveForm) {
        plan.change(
            [&](size_t i) { return downloadToDrive(cpControllerPtr, (*drives)[U16(i)], attrs); },
            changeplan::AfterRefusal::GoOn);
    } else {
        downloadToEnclosures(cpControllerPtr, attrs);
    }
    DEBUG_LOG(3, "Exiting DrvOrEncFWDwnldCp::process");
    handleOuput(overall_, "");
    return overall_;
}

// ---- One drive after another ----

std::string DrvOrEncFWDwnldCp::leaveOfflineMode(CpController* cpControllerPtr,
                                               const std::string& text) {
    // The controller must not be left in its offline download mode; when it
    // cannot be switched off, the row says so.
    DEBUG_LOG(4, "DrvOrEncFWDwnldCp::process - Disabling the offline command");
    if (sendEnableOfflineCmd(cpControllerPtr, false) != 0)
        return keptpieces::withNote(text, keptpieces::kOfflineModeLeft);
    return text;
}

changeplan::Outcome DrvOrEncFWDwnldCp::activateDrive(CpController* cpControllerPtr, U16 devId,
                                                     U8 intf, bool imageSent) {
    std::string errMsg;
    DEBUG_LOG(4, "DrvOrEncFWDwnldCp::process - Issuing mode F pd firmware download");
    int status = ModeFPdFwdownLoad(cpControllerPtr, devId, intf, errMsg);
    DEBUG_LOG(4, "DrvOrEncFWDwnldCp::process - Issuing mode F pd firmware download - retCode:%d",
              status);
    if (status != 0) {
        std::string text = errMsg.empty() ? "Mode F activate failed." : errMsg;
        // The image this command sent stays saved on the drive.
        if (imageSent)
            text = keptpieces::withNote(text, keptpieces::kImageSaved);
        return failed(leaveOfflineMode(cpControllerPtr, text), status, true);
    }
    System::getInstance()->sysSleep(static_cast<unsigned>(delay_));
    DEBUG_LOG(4, "DrvOrEncFWDwnldCp::process - Issuing SCSI Passthru");
    status = sendInquiryCommand(cpControllerPtr, devId, 0);
    DEBUG_LOG(4, "DrvOrEncFWDwnldCp::process - Issuing SCSI Passthru - retCode:%d", status);
    if (status != 0) {
        const std::string text =
            keptpieces::withNote("Failed in standard Inquiry.", keptpieces::kActivated);
        return failed(leaveOfflineMode(cpControllerPtr, text), status);
    }
    return changeplan::Outcome::done();
}

changeplan::Outcome DrvOrEncFWDwnldCp::downloadToDrive(CpController* cpControllerPtr,
                                                       PhysicalDevice* pd, KeyValueAdapter& attrs) {
    console("Starting microcode update .....please wait...\n");
    if (!downloadAllowed(pd)) {
        return failed("Operation not allowed.", -1);
    }
    U16 devId = 0xFFFF;
    int status = pd->getDeviceId(&devId);
    if (status != 0) {
        return failed("Failed to get device ID.", status);
    }
    U8 intf = 0;
    status = pd->getDeviceInterface(&intf);
    if (status != 0) {
        return failed("Failed to get device type.", status);
    }
    // The image's size and the mode were judged for every drive before the
    // first was given it.
    const bool forceActivate = has(attrs, TOKEN_FORCEACTIVATE);
    std::string errMsg;

    if (!modeE_ && !modeF_) {
        status = preparePDFwDownload(cpControllerPtr, devId, src_, mode_, forceActivate, errMsg);
        if (status != 0) {
            return failed(errMsg.empty() ? "Prepare for download failed." : errMsg, status);
        }
        console("Flashing PD image .....please wait...\n");
        bool fallback = false;
        if (mode_ == 7) {
            DEBUG_LOG(4, "DrvOrEncFWDwnldCp::process - Issuing mode 7 pd firmware download");
            status = Mode7PdFwdownLoad(cpControllerPtr, devId, src_, intf, false, forceActivate,
                                       errMsg);
            DEBUG_LOG(4,
                      "DrvOrEncFWDwnldCp::process - Mode 7 pd firmware download - retCode:%d",
                      status);
            if (status != 0 && defaultMode_) {
                DEBUG_LOG(4, "DrvOrEncFWDwnldCp::process - Default mode set - Mode5");
                DEBUG_LOG(4, "DrvOrEncFWDwnldCp::process - Issuing prepare on the drive");
                std::string prepMsg;
                status = preparePDFwDownload(cpControllerPtr, devId, src_, 5, forceActivate,
                                             prepMsg);
                DEBUG_LOG(4, "DrvOrEncFWDwnldCp::process - Prepare on the drive - retCode:%d",
                          status);
                if (status != 0) {
                    return failed(prepMsg.empty() ? "Prepare for download failed." : prepMsg,
                            status);
                }
                fallback = true;
            }
        }
        if ((mode_ == 5 || fallback) && !forceActivate) {
            DEBUG_LOG(4, "DrvOrEncFWDwnldCp::process - Issuing Mode5 Pd Firmware downLoad");
            status = Mode5PdFwdownLoad(cpControllerPtr, devId, src_, intf, errMsg);
            DEBUG_LOG(4, "DrvOrEncFWDwnldCp::process - Mode5 Pd Firmware downLoad - retCode:%d",
                      status);
        }
        if (status == 0)
            return changeplan::Outcome::done();
        return failed(stillPreparedAfter(status, transferFailureText(status, errMsg)), status,
                      true);
    }

    if (modeF_)
        DEBUG_LOG(4, "DrvOrEncFWDwnldCp::process - Mode F requested");
    DEBUG_LOG(4, "DrvOrEncFWDwnldCp::process - Enabling the offline command");
    status = sendEnableOfflineCmd(cpControllerPtr, true);
    if (status != 0) {
        const std::string text = getfwerrordescription(status);
        return failed(text.empty() ? "Enable Offline failed." : text, status);
    }
    if (modeE_) {
        status = ModeEPdFwDownload(cpControllerPtr, devId, src_, intf, errMsg);
        if (status != 0) {
            return failed(leaveOfflineMode(cpControllerPtr,
                                     errMsg.empty() ? "Mode E download failed." : errMsg),
                    status);
        }
        if (has(attrs, TOKEN_ACTIVATENOW)) {
            const changeplan::Outcome activated = activateDrive(cpControllerPtr, devId, intf, true);
            if (activated.status != 0)
                return activated;
        }
    } else {
        const changeplan::Outcome activated = activateDrive(cpControllerPtr, devId, intf, false);
        if (activated.status != 0)
            return activated;
    }

    DEBUG_LOG(4, "DrvOrEncFWDwnldCp::process - Disabling offline command on the drive");
    status = sendEnableOfflineCmd(cpControllerPtr, false);
    DEBUG_LOG(4, "DrvOrEncFWDwnldCp::process - Disabling offline command on the drive - retCode:%d",
              status);
    if (status != 0) {
        // The image went to the drive (and was activated, where asked)
        // before this last step: the row names what stays.
        const bool activated = modeF_ || has(attrs, TOKEN_ACTIVATENOW);
        const std::string text = getfwerrordescription(status);
        return failed(keptpieces::withNotes(text.empty() ? "Disable Offline failed." : text,
                                      {activated ? keptpieces::kActivated
                                                 : keptpieces::kImageSaved,
                                       keptpieces::kOfflineModeLeft}),
                status);
    }
    console("Flashing PD image .....please wait...\n");
    return changeplan::Outcome::done();
}

// ---- Enclosures ----

void DrvOrEncFWDwnldCp::downloadToEnclosures(CpController* cpControllerPtr,
                                             KeyValueAdapter& attrs) {
    Controller* controller = cpControllerPtr->getController();
    ExtEnclList* encls = ExtEnclList::getInstance(controller);
    int count = 0;
    if (encls && encls->EnclosureCompleteList(controller) == 0)
        count = encls->getAllEnclosureCount();
    if (has(attrs, TOKEN_BUFFERID))
        _bufferID = static_cast<U8>(first(attrs, TOKEN_BUFFERID)->getIntValue());
    const bool forceActivate = has(attrs, TOKEN_FORCEACTIVATE);

    // The row of a failed request: the firmware's text, else the method's.
    auto failedRequest = [this](const std::string& name, int status, const std::string& errMsg) {
        std::string text = getfwerrordescription(status);
        if (text.empty())
            text = errMsg.empty() ? transferFailureText(status, "") : errMsg;
        failRow(name, text, status);
    };

    for (int i = 0; i < attrs.count(TOKEN_OBJ_ENCLOSURE); ++i) {
        // The parser leaves this list's numbers unchecked: one above a
        // device id names no enclosure, and cut down it would name another.
        const U32 number = attrs.get(TOKEN_OBJ_ENCLOSURE, i)->getIntValue();
        const U16 enclId = static_cast<U16>(number);
        DEBUG_LOG(4, "DrvOrEncFWDwnldCp::process - EnclId:%u", number);
        char name[32];
        std::snprintf(name, sizeof(name), "/c%u/e%u", getctrlId(), number);

        bool found = false;
        for (int e = 0; e < count && enclosureNumberFits(number); ++e) {
            U16 id = 0;
            CLI_ENCL_INFO* info = nullptr;
            if (encls->getCompEnclDeviceId(static_cast<U8>(e), &id) == 0 && id == enclId &&
                encls->getCompEnclExtInfo(static_cast<U8>(e), &info) == 0)
                found = true;
        }
        if (!found) {
            failRow(name, "Enclosure Device not present.", -1);
            continue;
        }
        if (fileLength > k16MiB && !support16ByteCdb) {
            failRow(name,
                    "Updating the Enclosure firmware with more than 16MB file is not supported.",
                    255);
            continue;
        }

        std::string errMsg;
        int status = 0;
        if (!modeE_ && !modeF_) {
            status = preparePDFwDownload(cpControllerPtr, enclId, src_, mode_, forceActivate,
                                         errMsg);
            DEBUG_LOG(4, "DrvOrEncFWDwnldCp::process - Prepare on the drive retCode:%d", status);
            if (status != 0) {
                failRow(name, errMsg.empty() ? "Prepare for download failed." : errMsg, status);
                continue;
            }
            if (mode_ == 7) {
                DEBUG_LOG(4,
                          "DrvOrEncFWDwnldCp::process - Issuing mode 7 enclosure firwmare download");
                status = Mode7PdFwdownLoad(cpControllerPtr, enclId, src_, 0, false, forceActivate,
                                           errMsg);
                DEBUG_LOG(4,
                          "DrvOrEncFWDwnldCp::process - Mode 7 enclosure firwmare download - "
                          "retCode:%d",
                          status);
            } else {
                DEBUG_LOG(4,
                          "DrvOrEncFWDwnldCp::process - Issuing mode 5 enclosure firwmare download");
                status = Mode5PdFwdownLoad(cpControllerPtr, enclId, src_, 0, errMsg);
                DEBUG_LOG(4,
                          "DrvOrEncFWDwnldCp::process - Mode 5 enclosure firwmare download - "
                          "retCode:%d",
                          status);
            }
            if (status == 0) {
                okRow(name, kExpanderInProgress);
                continue;
            }
            std::string text = getfwerrordescription(status);
            if (text.empty() || text == "-")
                text = errMsg.empty() || errMsg == "-" ? "Enclosure firmware download failed."
                                                       : errMsg;
            failRow(name, stillPreparedAfter(status, text), status);
            continue;
        }

        DEBUG_LOG(4, "DrvOrEncFWDwnldCp::process - Issuing mode E/F enclosure firwmare download");
        status = sendEnableOfflineCmd(cpControllerPtr, true);
        if (status != 0) {
            failedRequest(name, status, "Enable Offline failed.");
            continue;
        }
        bool imageSent = false;
        if (modeE_) {
            status = ModeEPdFwDownload(cpControllerPtr, enclId, src_, 0, errMsg);
            imageSent = status == 0;
            DEBUG_LOG(4,
                      "DrvOrEncFWDwnldCp::process - Mode E enclosure firwmare download - "
                      "retCode:%d",
                      status);
        }
        if (status == 0 && (modeF_ || forceActivate)) {
            DEBUG_LOG(4, "DrvOrEncFWDwnldCp::process - Issuing mode F enclosure firwmare download");
            status = ModeFPdFwdownLoad(cpControllerPtr, enclId, 0, errMsg);
            DEBUG_LOG(4,
                      "DrvOrEncFWDwnldCp::process - Mode F enclosure firwmare download - "
                      "retCode:%d",
                      status);
            if (status == 0) {
                const int inquiry = sendInquiryCommand(cpControllerPtr, enclId, delay_);
                DEBUG_LOG(4,
                          "DrvOrEncFWDwnldCp::process - inquiry command after firwmare download "
                          "- retCode:%d",
                          inquiry);
            }
        }
        if (status != 0) {
            std::string text = getfwerrordescription(status);
            if (text.empty())
                text = errMsg.empty() ? transferFailureText(status, "") : errMsg;
            // A mode E image that reached the enclosure stays saved there.
            if (modeE_ && imageSent)
                text = keptpieces::withNote(text, keptpieces::kImageSaved);
            failRow(name, leaveOfflineMode(cpControllerPtr, text), status);
            continue;
        }
        status = sendEnableOfflineCmd(cpControllerPtr, false);
        if (status != 0) {
            std::string text = getfwerrordescription(status);
            if (text.empty())
                text = "Disable Offline failed.";
            const bool activated = modeF_ || forceActivate;
            failRow(name,
                    keptpieces::withNotes(text, {activated ? keptpieces::kActivated
                                                           : keptpieces::kImageSaved,
                                                 keptpieces::kOfflineModeLeft}),
                    status);
        } else {
            okRow(name, kExpanderInProgress);
        }
    }
    if (overall_ == 0)
        handleOuput(0, kExpanderInProgress);
}
