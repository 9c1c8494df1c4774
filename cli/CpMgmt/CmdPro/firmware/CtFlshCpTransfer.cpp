// The controller firmware flash command: the PSoC component of the image,
// and the move of the image to the controller.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cli/CpMgmt/CmdPro/firmware/CtFlshCp.h"
#include "cli/ThMesg/Resource.h"
#include "cli/ThMesg/ThMessage.h"
#include "libmods/DataPro/KxDcmd.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/PelError/OxuStatus.h"
#include "libmods/PelUtil/FileIO/FileIO.h"
#include "libmods/PelUtil/RunFlags.h"
#include "libmods/System/System.h"

namespace {

constexpr U32 kChunk = 0x8000;
constexpr int kOpenAttempts = 3;
constexpr U32 kOpenRetrySeconds = 30;

void console(const std::string& text) {
    PRINT_MESSAGE(MSGID_COMMON_ANYSTR, text.c_str());
}

// The decimal number a text starts with (0 for none), as a part number or
// version is read from a record or an environment entry.
unsigned long decimalOf(const std::string& text) {
    return std::strtoul(text.c_str(), nullptr, 10);
}

std::string tryForce(bool force) {
    return force ? "." : ", Try 'force' option.";
}

}  // namespace

FlashDownloadResult downloadImageRange(FileHandle* fp, U32 start, U32 length,
                                       const std::function<int(U32, U8*, U32)>& send) {
    FlashDownloadResult result;
    FileIO* io = FileIO::getInstance();
    std::vector<U8> chunk(kChunk);
    if (io->fseek(fp, static_cast<long>(start), FILE_IO_SEEK_SET) != 0) {
        result.readError = true;
        return result;
    }
    U32 progress = 0;
    for (U32 index = 0; result.sent < length; ++index) {
        const U32 wanted = std::min(kChunk, length - result.sent);
        const size_t got = io->fread(chunk.data(), 1, wanted, fp);
        if (got != wanted) {
            // A short image is never flashed: the download fails here.
            if (io->ferror(fp))
                result.readError = true;
            else
                result.truncated = true;
            DEBUG_LOG(4, "CtFlshCp download read %zu of %u bytes at chunk %u", got, wanted,
                      index);
            return result;
        }
        const int status = send(index * kChunk, chunk.data(), wanted);
        if (status != 0) {
            result.status = status;
            return result;
        }
        result.sent += wanted;
        if ((progress + 5) * length / 100 < result.sent) {
            progress += 5;
            char line[48];
            std::snprintf(line, sizeof(line), "\r%u %%  Download Completed", progress);
            console(line);
        }
    }
    console("\rDownload Completed.     \n");
    return result;
}

std::string CtFlshCp::downloadValidationText() const {
    std::string tryVersion;
    for (U16 i = 0; flashHdrList_ && i < flashHdrList_->getCount(); ++i) {
        const FLASH_HDR* hdr = flashHdrList_->get(i);
        if (flashimage::nameText(hdr->name).compare(0, 3, "APP") != 0)
            continue;
        const std::string version = flashimage::versionText(*hdr);
        const char* p = version.c_str();
        char* end = nullptr;
        const unsigned long major = std::strtoul(p, &end, 10);
        unsigned long minor = 0;
        if (end && end != p && *end == '.' && end[1] >= '0' && end[1] <= '9')
            minor = std::strtoul(end + 1, nullptr, 10);
        if (major != 0 || minor != 0) {
            char text[48];
            std::snprintf(text, sizeof(text), "%lu.%lu", major + 2, minor / 10);
            tryVersion = text;
        }
        break;
    }
    if (info_.adapterOperationExt.adapterOperations7.supportFwDowngradeGate &&
        info_.minDownloadVersion != 0) {
        char minVersion[32];
        std::snprintf(minVersion, sizeof(minVersion), "%u.%u",
                      info_.minDownloadVersion / 1000 + 2, info_.minDownloadVersion % 1000 / 10);
        return "Download validation - The update is not allowed because of version mismatch. "
               "Try version: (" +
               tryVersion + "). Min version: (" + minVersion + ").";
    }
    return "Download validation - The update is not allowed because of version mismatch.";
}

// The PSoC component the image carries for this controller, if any: its range
// of the file. 0, or the status of the refusal, which has been printed.
int CtFlshCp::selectPsoc(const Options& o, U32* start, U32* length) {
    bool carriesPsoc = false;
    for (U16 i = 0; i < flashHdrList_->getCount(); ++i)
        carriesPsoc = carriesPsoc ||
                      flashimage::nameText(flashHdrList_->get(i)->name).compare(0, 4, "PBLP") == 0;
    if (!carriesPsoc)
        return 0;
    const std::string partText(reinterpret_cast<const char*>(info_.pSoC.partNumber),
                               strnlen(reinterpret_cast<const char*>(info_.pSoC.partNumber),
                                       sizeof(info_.pSoC.partNumber)));
    const unsigned long ctrlPart = decimalOf(partText.substr(0, partText.find('-')));
    if (!info_.adapterOperationExt.adapterOperations5.supportPSOCUpdate ||
        !info_.hwPresent.upgradablePSOC)
        return handleOuput(-1, "Controller does not support PSOC Upgrade");
    if (!imgHandler.readFile2Buffer(o.path.c_str()))
        return handleOuput(-1, "Read File failed");
    const U32 count = imgHandler.getFlashHeadersInMem();
    DEBUG_LOG(4, "CtFlshCp PSoC scan: %u components, controller part %lu", count, ctrlPart);
    bool selected = false;
    bool partPresent = false;
    for (U32 i = 0; i < count && !selected; ++i) {
        FlashHdrInfo& comp = imgHandler.FlashHeader[i];
        if (flashimage::nameText(comp.hdr.name).compare(0, 4, "PBLP") != 0)
            continue;
        comp.envData = imgHandler.envBlockOf(comp);
        const char* part = imgHandler.EnvGet("BASE_PART_NUMBER", comp.envData);
        if (!part)
            continue;
        partPresent = true;
        if (decimalOf(part) != ctrlPart)
            continue;
        selected = true;
        if (isOEMzr && o.resetNow)
            return handleOuput(-1, "Controller does not support PSOC flash with Reset Now option");
        *start = comp.file_offset;
        *length = comp.hdr.flashSize;
        const char* fw = imgHandler.EnvGet("FW", comp.envData);
        if (!fw)
            return handleOuput(-1, "Failed to read the PSOC FW version from the file.");
        if (!o.noVerChk) {
            const U16 version = static_cast<U16>(decimalOf(fw));
            if (version == info_.pSoC.firmwareVer)
                return handleOuput(-1,
                                   "The image file has PSOC version which is same as that on "
                                   "the controller. The PSOC image is not flashed.");
            if (version < info_.pSoC.firmwareVer)
                return handleOuput(-1,
                                   "Critical! The image file has PSOC version which is less "
                                   "than that on the controller. The PSOC image is not flashed.");
        }
    }
    if (selected && !info_.adapterOperationExt.adapterOperations6.supportPSoCPartInfo)
        return handleOuput(-1, "Controller does not support PSOC Part Information");
    if (!selected && partPresent)
        return handleOuput(-1,
                           "Controller base part number does not match with the image Base part "
                           "number");
    return 0;
}

int CtFlshCp::transfer(FileHandle* fp, const Options& o, U32 start, U32 length) {
    int status = 0;
    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
        status = SendFlashCmd(KX_DCMD_CTRL_FLASH_FW_OPEN, length, nullptr, cp_, 0);
        if (status == 0)
            break;
        console("Controller FLASH Open Failed. Retrying...\n");
        System::getInstance()->sysSleep(kOpenRetrySeconds);
    }
    if (status != 0) {
        std::string text;
        if (status == OXU_STAT_LD_CACHE_PINNED) {
            Resource* words = gResStr ? gResStr : Resource::getInstance();
            text = std::string("Controller has preserved cache for offline or missing ") +
                   words->STR_VD_OBJ + "'s.";
        } else if (status == OXU_STAT_FLASH_ALLOC_FAIL) {
            text = "Firmware Failed to Allocate Memory for Flash. Stop!!!";
        } else if (status == OXU_STAT_FLASH_BUSY) {
            text = "Flash download is already in progress. Stop!!!";
        } else {
            text = getfwerrordescription(status);
            if (text.empty())
                text = "Firmware flash failed";
        }
        return handleOuput(status, text);
    }

    const FlashDownloadResult sent =
        downloadImageRange(fp, start, length, [this](U32 offset, U8* data, U32 size) {
            return SendFlashCmd(KX_DCMD_CTRL_FLASH_FW_DOWNLOAD, offset, data, cp_, size);
        });
    if (sent.status != 0) {
        handleOuput(sent.status, sent.status == OXU_STAT_FW_DOWNGRADE_NOT_ALLOWED
                                     ? downloadValidationText()
                                     : getfwerrordescription(sent.status));
    } else if (sent.readError || sent.truncated) {
        console("\nFile Read Error!!!!!!");
        PRINT_MESSAGE(MSGID_CP_ADP_FLS_DL_FAIL);
        if (sent.truncated)
            handleOuput(-1, "Image file " + o.path + " ended before the whole image was read");
    }
    if (sent.status != 0 || sent.readError || sent.truncated) {
        const int close = SendFlashCmd(KX_DCMD_CTRL_FLASH_FW_CLOSE, 0, nullptr, cp_, 0);
        if (close != 0)
            return handleOuput(close, getfwerrordescription(close));
        return handleOuput(-1, "");
    }

    status = SendFlashCmd(KX_DCMD_CTRL_GET_INFO, 0, reinterpret_cast<U8*>(&info_), cp_,
                          sizeof(info_));
    if (status != 0)
        return handleOuput(status, getfwerrordescription(status));
    return flashStep(o);
}

int CtFlshCp::flashStep(const Options& o) {
    PRINT_MESSAGE(MSGID_CP_ADP_FLS_START);
    U8 mbox[12];
    std::memset(mbox, 0, sizeof(mbox));
    auto close = [this] { SendFlashCmd(KX_DCMD_CTRL_FLASH_FW_CLOSE, 0, nullptr, cp_, 0); };
    if (o.force) {
        if (!info_.adapterOperations3.supportForceFlash) {
            close();
            return handleOuput(-1, "FW force flash is not supported");
        }
        mbox[1] = 1;
    }
    if (o.resetNow) {
        if (!info_.adapterOperations2.supportResetNow) {
            close();
            return handleOuput(-1, "Online FW update not supported");
        }
        mbox[0] = 1;
    }
    U32 word0 = 0;
    std::memcpy(&word0, mbox, sizeof(word0));
    int status = SendFlashCmd(KX_DCMD_CTRL_FLASH_FW_FLASH, word0, nullptr, cp_, 0);
    bool shutdownNote = false;
    if (status != 0) {
        // With ResetNow every refusal closes the flash; without it a flash
        // that only waits for a shutdown keeps it.
        if (o.resetNow || status != OXU_STAT_OK_SHUTDOWN_REQUIRED)
            close();
        std::string text;
        switch (status) {
        case OXU_STAT_OK_SHUTDOWN_REQUIRED:
            shutdownNote = true;
            status = 0;
            break;
        case OXU_STAT_FLASH_DEV_ORDER_CHANGED:
            text = getfwerrordescription(status) + tryForce(o.force);
            break;
        case OXU_STAT_FLASH_UNSUPPORTED:
            text = o.resetNow ? "flash image is not supported\n"
                              : getfwerrordescription(status) + tryForce(o.force);
            break;
        case OXU_STAT_RESETNOW_NOT_ALLOWED:
            if (o.resetNow) {
                text = "Online FW update is not possible.Please reboot the system for the "
                       "changes to take effect\n";
                break;
            }
            text = getfwerrordescription(status);
            break;
        case OXU_STAT_FW_DOWNGRADE_NOT_ALLOWED:
            text = downloadValidationText();
            break;
        default:
            text = getfwerrordescription(status);
            break;
        }
        if (status != 0) {
            if (text.empty())
                text = "Firmware flash failed";
            return handleOuput(status, text);
        }
    }
    std::string text;
    if (shutdownNote)
        text = "F/W Flash Completed. Please shutdown the system for the changes to take effect";
    else if (o.resetNow)
        text = "F/W Flash Completed.";
    else
        text = "F/W Flash Completed. Please reboot the system for the changes to take effect";
    if (!o.noVerChk && compared_ == Compared::Package) {
        objObj["Current package version"] = json::String(currentVersion_);
        objObj["New package version"] = json::String(newVersion_);
    } else if (!o.noVerChk && compared_ == Compared::Firmware) {
        objObj["Current FW version"] = json::String(currentVersion_);
        objObj["New FW version"] = json::String(newVersion_);
    }
    return handleOuput(0, text);
}
