/*
 * Flashes a controller, or its board's PSoC, from an image file that is read whole before any
 * command goes out. process settles the options, reads the file and the controller information,
 * and hands a PSoC request to programPsoc; other images go on to the access library as one flash
 * request. For firmware, the helpers first tell the image's kind from its header words, check its
 * sum, and compare its version with the running one. Those results decide whether the flash is
 * refused, marked as a downgrade, or sent without a reset. On IR controllers a separate reset
 * command follows the flash.
 */
#include "cli/CpMgmt/CmdPro/firmware/ITCtFlshCp.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "cli/CpMgmt/CmdPro/firmware/FlashImageFormat.h"
#include "cli/CpMgmt/CmdPro/psoc/PsocProgramming.h"
#include "cli/CpMgmt/CmdPro/shared/ITCmnDef.h"
#include "cli/CpMgmt/CmdPro/shared/ITFrame.h"
#include "cli/Parser/PrsdObj/ParsedObject.h"
#include "cli/ThMesg/ThMessage.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/DataPro/ControllerId.h"
#include "libmods/DataPro/CorbelixDp/CorbelixItDp.h"
#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/DataPro/QjLibRequest.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/PelUtil/FileIO/FileIO.h"
#include "libmods/PelUtil/FileIO/WholeFile.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlInfo.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxMpiImage.h"

namespace {

// One row pairs a library status with a text that is printed unchanged. process looks for an exact
// match here before it tries any text it has to build, so a status with a row hides the later
// cases for the same value.
struct FlashText {
    U32 status;
    const char* text;
};

// The library statuses whose text stands as it is.
const FlashText kFlashTexts[] = {
#include "cli/CpMgmt/CmdPro/firmware/gen/ITFlashStatusTexts.inc"
};

// Ends in a text built from the image's version and the controller's minimum, when the text table
// has no row for it.
constexpr U32 kStatusVersionGate = 0x8054;
// Counts as success: process returns 0 for it and sends no reset.
constexpr U32 kStatusPowerCycle = 0x8160;
// Compared with the result of reading the controller information, not with that of the flash
// command.
constexpr U32 kStatusCtrlInvalid = 0x8135;
constexpr int kFwStatusNoOfu = 105;

// Texts of the firmware statuses 3 and 14 to 20 for when the firmware status
// table has none.
const char* fallbackFwText(int status) {
    // A null result tells the caller that the status has no text of its own, and the caller then
    // reports the plain "Flash failed." instead.
    switch (status) {
        case 3:
            return "User specified size > whole image size";
        case 14:
            return "Cannot allocate memory";
        case 15:
            return "Flash download already in progress";
        case 16:
            return "Flash operation failed; See event log for details";
        case 17:
            return "Corrupt Image\n";
        case 18:
            return "Firmware Image download not complete";
        case 19:
            return "Firmware OPEN was not done";
        case 20:
            return "Flash not issued";
        default:
            return nullptr;
    }
}

// Versions given as text are split at "." into at most this many numbers.
constexpr size_t kFwNumbers = 6;
// process compares just the first two NVDATA and package numbers, and the first four firmware
// numbers. The vectors are filled to these sizes with zeros, so those indexes exist even when a
// version text is short or was not read.
constexpr size_t kNvdataNumbers = 60;
constexpr size_t kPackageNumbers = 64;
// A limit on characters of the package version text, unlike the two counts above, which limit the
// numbers taken from it.
constexpr size_t kPackageTextUsed = 63;

// The numbers of a version text of at most `length` characters, each field
// read as a decimal number; fields past `count` are dropped, missing ones 0.
std::vector<unsigned> versionNumbers(const char* text, size_t length, size_t count) {
    std::vector<unsigned> numbers(count, 0);
    // strnlen stops at the field's size, because a version that fills its field may have no
    // terminating zero.
    const std::string version(text, strnlen(text, length));
    size_t field = 0;
    // The condition allows start to equal the size, so "16." still has an empty second field,
    // which reads as 0. After the last field start is one past the size and the loop ends.
    for (size_t start = 0; field < count && start <= version.size(); ++field) {
        size_t dot = version.find('.', start);
        if (dot == std::string::npos)
            dot = version.size();
        // Base 10 is given so that a leading zero does not make the field octal: "08" is 8. A
        // field without digits gives 0.
        numbers[field] = static_cast<unsigned>(
            std::strtoul(version.substr(start, dot - start).c_str(), nullptr, 10));
        start = dot + 1;
    }
    return numbers;
}

// A little-endian word of the image; 0 where the image ends before it, so a
// short file never makes a read go past its bytes.
U32 imageWord(const std::vector<U8>& image, unsigned long long at) {
    // The offset is 64 bits wide because callers add a field offset to a 32-bit word taken from
    // the file; in 32 bits that sum could wrap to a small offset and pass this test. A caller
    // cannot tell a missing word from one that is 0.
    if (at + 4 > image.size())
        return 0;
    return static_cast<U32>(image[at]) | static_cast<U32>(image[at + 1]) << 8 |
           static_cast<U32>(image[at + 2]) << 16 | static_cast<U32>(image[at + 3]) << 24;
}

// The word is put together byte by byte and then read through the union's fields. Past the end of
// the image the version comes out as 0.0.0.0.
MPI2_VERSION_UNION versionAt(const std::vector<U8>& image, unsigned long long at) {
    MPI2_VERSION_UNION version;
    version.Word = imageWord(image, at);
    return version;
}

std::string versionText(U8 major, U8 minor, U8 unit, U8 dev) {
    char text[32];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", major, minor, unit, dev);
    return text;
}

// Copies up to the first zero byte or the full size, for fixed fields that may be filled to the
// last byte without a terminator.
std::string fixedText(const void* field, size_t size) {
    const char* p = static_cast<const char*>(field);
    return std::string(p, strnlen(p, size));
}

// What the header words tell of a firmware image.
struct ImageKind {
    bool isPlumeImage = false;  // composite: component headers, "CBB " first
    bool isPackage = false;
    bool isIT3Image = false;   // MPI firmware image
    bool isIT35Image = false;  // IT firmware image
};

// The flags do not exclude each other: the last test looks at one masked word and may hold for a
// package too. Callers therefore ask about the package and composite flags before they treat the
// image as plain firmware.
ImageKind imageKindOf(const std::vector<U8>& image) {
    ImageKind kind;
    const U32 first = imageWord(image, 0);
    if (first == MPI26_COMPONENT_SIGNATURE0) {
        // A component header whose name is not the expected one leaves every flag false, and
        // process then refuses the image by its signature.
        kind.isPlumeImage = imageWord(image, 16) == MPI26_COMPONENT_NAME_CBB;
        kind.isIT35Image = kind.isPlumeImage;
        return kind;
    }
    kind.isPackage =
        first == PACKAGE_HEADER_SIGNATURE && imageWord(image, 4) == PACKAGE_HEADER_SIGNATURE0;
    kind.isIT3Image = first == MPI2_FW_HEADER_SIGNATURE &&
                      imageWord(image, 4) == MPI2_FW_HEADER_SIGNATURE0 &&
                      imageWord(image, 8) == MPI2_FW_HEADER_SIGNATURE1 &&
                      imageWord(image, 12) == MPI2_FW_HEADER_SIGNATURE2;
    kind.isIT35Image = (imageWord(image, 4) & MPI26_FW_HEADER_SIGNATURE0_MASK) <= 1;
    return kind;
}

// The rule depends on the kind. A composite image is not summed here, so true for it says nothing
// about its bytes. A package's bytes must add up to 0 modulo 256, as 0xF0 + 0x10 does. Other
// firmware is summed as little-endian 32-bit words that must wrap to 0, as 0xFFFFFFFF + 1 does.
bool checksumGood(const std::vector<U8>& image, const ImageKind& kind) {
    if (kind.isPlumeImage)
        return true;
    if (kind.isPackage) {
        U8 sum = 0;
        for (U8 byte : image)
            sum = static_cast<U8>(sum + byte);
        return sum == 0;
    }
    U32 sum = 0;
    for (size_t at = 0; at + 4 <= image.size(); at += 4)
        sum += imageWord(image, at);
    return sum == 0;
}

// Major.Minor.Unit.Dev of the image below the running numbers, the whole
// version compared.
bool olderThan(const MPI2_VERSION_UNION& image, const std::vector<unsigned>& running) {
    const unsigned fields[4] = {image.Struct.Major, image.Struct.Minor, image.Struct.Unit,
                                image.Struct.Dev};
    for (size_t i = 0; i < 4; ++i) {
        if (fields[i] != running[i])
            return fields[i] < running[i];
    }
    return false;
}

}  // namespace

ITCtFlshCp* ITCtFlshCp::create(unsigned short ctrlType) {
    return createItProcessor<ITCtFlshCp>(ctrlType);
}

ArrayList<unsigned short>* ITCtFlshCp::getSupportedTokenId() {
    return itSupportedTokenIds(kFrameClass);
}

// The checks run in order: options, file, controller information, then kind, sum and version of a
// firmware image. Each refusal returns at once, so the flash request goes out after every check
// that applies has passed.
int ITCtFlshCp::process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) {
    DEBUG_LOG(INFO, "Entering ITCtFlshCp::process");
    int libKind = 0;
    unsigned int ctrlId = 0;
    if (!parsedObjectPtr || !hbaControllerAddress(cpControllerPtr, libKind, ctrlId)) {
        handleOuput(-1, "Internal error: invalid controller or command object type.");
        itCommonExit(kFrameClass, -1);
        return -1;
    }
    const ItCommand command(parsedObjectPtr);
    CorbelixItDp* provider = CorbelixItDp::getInstance(static_cast<U32>(libKind));
    // IR controllers follow their own rules below: a different signature, no packages, no PSoC or
    // CPLD, a downgrade mark in the flash request, and a reset sent as a command of its own.
    const bool isIr = libKind == ControllerId::LIB_KIND_IR3;
    // One way out: the status block (when a text is given) and the exit line.
    auto finish = [this](int status, const std::string& text) {
        // An empty text means the caller has already printed the status block. That lets a failure
        // show the library's status while the command itself exits with -1.
        if (!text.empty())
            handleOuput(status, text);
        itCommonExit(kFrameClass, status);
        return status;
    };
    if (!provider)
        return finish(-1, "\nFailed to get CorbelixIt data provider");

    if (!command.has(TOKEN_FILEPATH))
        return finish(-1, "File option is missing");
    const std::string fileName = command.text(TOKEN_FILEPATH);
    if (fileName.empty())
        return finish(-1, "source file name is missing");

    const bool noResetFlagSet = command.has(TOKEN_NORESET);
    const bool noVerChk = command.has(TOKEN_NOVERCHK);
    if (command.has(TOKEN_FORCE_HCB))
        return finish(-1, isIr ? "ForceHCB option is unsupported."
                               : "ForceHCB option is unsupported in this platform.");
    const bool isBios = command.has(TOKEN_BIOS);
    const bool isEfi = command.has(TOKEN_EFIBIOS);
    const bool isFcode = command.has(TOKEN_FCODE);
    const bool isCpld = command.has(TOKEN_CPLD);
    const bool isPsoc = command.has(TOKEN_PSOC);
    // Firmware is what remains when no other type is named. PSoC is left out of this test because
    // that path returns before the flag is used.
    const bool fwFound = !isBios && !isEfi && !isFcode && !isCpld;

    // Opened once, a regular file only (a FIFO at the name must not hold the
    // run): the size checked and the bytes flashed are of the file opened.
    // A file larger than any adapter's flash is refused by its size before
    // it is read. The whole file is read before anything goes to the
    // controller.
    std::vector<U8> tempFileBuffer;
    switch (readImageFile(fileName, kMostImageBytes, &tempFileBuffer)) {
    case ImageFileRead::kRead:
        break;
    case ImageFileRead::kCannotOpen:
        return finish(-1,
                      withOpenReason("\nFile doesn't exists or not a regular file. Name " + fileName +
                                     ".") +
                          "\n\n");
    case ImageFileRead::kTooLarge:
    case ImageFileRead::kShort:
        return finish(-1, "File read failed.");
    }
    const U32 length = static_cast<U32>(tempFileBuffer.size());
    DEBUG_LOG(EVERYTHING, "ITCtFlshCp::process file=%s length=%u", fileName.c_str(), length);

    // make_unique value-initialises the structure, which matters because the product name and the
    // minimum download version are read further down whatever the status of this read.
    auto info = std::make_unique<KX_CTRL_INFO>();
    const int infoStatus = getQjCtrlInfo(libKind, ctrlId, info.get(), true);
    // This state does not stop a flash. It skips the version comparison and drops the noreset
    // request, since there are no running versions to hold the image against.
    const bool ctrlInvalid = static_cast<U32>(infoStatus) == kStatusCtrlInvalid;
    DEBUG_LOG(EVERYTHING, "ITCtFlshCp::process ctrl info status=0x%x invalid=%d", infoStatus,
              ctrlInvalid ? 1 : 0);

    if (isPsoc) {
        if (isIr)
            return finish(-1, "PSoC programming is not supported on this controller");
        if (ctrlInvalid) {
            char text[128];
            std::snprintf(text, sizeof text,
                          "Controller %u is in invalid state.Un-supported command to flash PSoC.",
                          ctrlId);
            return finish(-1, text);
        }
        // programPsoc prints its own result, so just the exit line is added here; going through
        // finish with a text would print a second status block.
        const int status = programPsoc(ctrlId, tempFileBuffer, *info);
        itCommonExit(kFrameClass, status);
        return status;
    }

    // The running versions.
    std::vector<unsigned> fwNumbers(kFwNumbers, 0), nvdataNumbers(kNvdataNumbers, 0),
        packageNumbers(kPackageNumbers, 0);
    // When this block is skipped the running numbers stay 0, and no image version compares as
    // older than 0.0.0.0.
    if (!ctrlInvalid && infoStatus == 0) {
        // The component count is reported by the controller, so it is capped at the number of
        // entries the array really has.
        const U32 count =
            std::min<U32>(info->imageComponentCount,
                          sizeof info->imageComponent / sizeof info->imageComponent[0]);
        for (U32 i = 0; i < count; ++i) {
            const KX_FLASH_COMP_INFO& component = info->imageComponent[i];
            // Only the start of the name is compared, so trailing characters do not matter. If
            // several components match, the last one wins.
            if (std::strncmp(component.name, "APP", 3) == 0)
                fwNumbers = versionNumbers(component.version, sizeof component.version, kFwNumbers);
            else if (std::strncmp(component.name, "NVDATA", 6) == 0)
                nvdataNumbers =
                    versionNumbers(component.version, sizeof component.version, kNvdataNumbers);
        }
        packageNumbers = versionNumbers(info->packageVersion, kPackageTextUsed, kPackageNumbers);
    }

    ImageKind kind;
    // These stay false for boot and CPLD images and for a controller in the invalid state, so the
    // downgrade and noreset rules below do not refuse them.
    bool isPackageOld = false, isFWOld = false, isFWSame = false;
    bool versionKnown = false;
    MPI2_VERSION_UNION newFw{}, newNvdata{};
    if (fwFound) {
        kind = imageKindOf(tempFileBuffer);
        if (kind.isPackage && isIr)
            return finish(-1, "Unsupported image.");
        const bool signaturePassed =
            isIr ? kind.isIT3Image : (kind.isPlumeImage || kind.isIT35Image || kind.isPackage);
        if (!signaturePassed)
            return finish(-1, "The image signature is invalid.");
        if (!checksumGood(tempFileBuffer, kind))
            return finish(-1, "The image checksum is invalid.");

        if (!ctrlInvalid) {
            if (kind.isPackage) {
                const MPI2_VERSION_UNION package =
                    versionAt(tempFileBuffer, offsetof(PACKAGE_HEADER, PackageVersion));
                // Major and minor are packed into one number, so a single comparison orders them:
                // 16.5 is 0x1005 and 16.12 is 0x100C, hence older. Unit and Dev of a package are
                // not compared.
                const U16 newPackage =
                    static_cast<U16>(package.Struct.Major << 8 | package.Struct.Minor);
                const U16 runningPackage =
                    static_cast<U16>(packageNumbers[0] << 8 | packageNumbers[1]);
                isPackageOld = newPackage < runningPackage;
            } else {
                // Offset of the header that holds the version words. It stays 0 for IR images,
                // whose first header is used; the other kinds take it from a size word in the
                // first header, which leads to a second header behind the first part.
                unsigned long long header = 0;
                unsigned long long fwAt = offsetof(MPI2_FW_IMAGE_HEADER, FWVersion);
                unsigned long long nvAt = offsetof(MPI2_FW_IMAGE_HEADER, NVDATAVersion);
                if (!isIr && kind.isPlumeImage) {
                    header = imageWord(tempFileBuffer,
                                       offsetof(MPI26_COMPONENT_IMAGE_HEADER, FlashSize));
                    // The whole second header must lie inside the file. The sum is done in 64
                    // bits, so a size word near the 32-bit limit cannot wrap and slip under the
                    // length.
                    if (length < header + sizeof(MPI26_COMPONENT_IMAGE_HEADER))
                        return finish(-1,
                                      "Firmware image component header offset exceeds file "
                                      "bounds.");
                    fwAt = offsetof(MPI26_COMPONENT_IMAGE_HEADER, FWVersion);
                    nvAt = offsetof(MPI26_COMPONENT_IMAGE_HEADER, NvdataVersion);
                } else if (!isIr) {
                    header = imageWord(tempFileBuffer, offsetof(MPI2_FW_IMAGE_HEADER, ImageSize));
                    if (length < header + sizeof(MPI2_FW_IMAGE_HEADER))
                        return finish(-1, "Firmware image header offset exceeds file bounds.");
                }
                newFw = versionAt(tempFileBuffer, header + fwAt);
                newNvdata = versionAt(tempFileBuffer, header + nvAt);
                versionKnown = true;
                // "Older" takes the whole version, so 16.0 does not pass over
                // 16.5; "same" is the major number the no-reset rule asks about.
                isFWOld = olderThan(newFw, fwNumbers);
                isFWSame = newFw.Struct.Major == fwNumbers[0];
            }
            DEBUG_LOG(EVERYTHING,
                      "ITCtFlshCp::process image fw=0x%08x nvdata=0x%08x old=%d same=%d "
                      "packageOld=%d",
                      newFw.Word, newNvdata.Word, isFWOld ? 1 : 0, isFWSame ? 1 : 0,
                      isPackageOld ? 1 : 0);
        }
    }

    bool doNotPerformReset = false;
    // These refusals come before the older-version check and do not look at noverchk, so a
    // downgrade with noreset is refused even when the version check is switched off.
    if (!ctrlInvalid && noResetFlagSet) {
        if (!fwFound) {
            doNotPerformReset = true;
        } else if (kind.isPackage) {
            if (isPackageOld)
                return finish(-1, "noreset option is not allowed during package downgrade.");
            doNotPerformReset = true;
        } else if (isFWOld) {
            return finish(-1, "noreset option is not allowed during firmware downgrade");
        } else if (isFWSame && !isIr) {
            // With the same firmware major, the NVDATA decides: an image with 14.1 (0x0E01) on a
            // controller running 14.2 (0x0E02) is refused, while equal or newer NVDATA may go
            // without a reset.
            const U16 newNv =
                static_cast<U16>(newNvdata.Struct.Major << 8 | newNvdata.Struct.Minor);
            const U16 runningNv = static_cast<U16>(nvdataNumbers[0] << 8 | nvdataNumbers[1]);
            if (newNv < runningNv)
                return finish(-1, "NVDATA mismatch found.noreset option is not allowed");
            doNotPerformReset = true;
        } else {
            // Reached by firmware with a newer major number, and by IR firmware that is not older.
            doNotPerformReset = true;
        }
    }

    bool downgrade = false;
    if (fwFound) {
        const bool older = isFWOld || (!isIr && isPackageOld);
        if (older && !noVerChk)
            return finish(-1,
                          "The image file has older version than that of the controller. The "
                          "firmware is not flashed.");
        // The mark is set for IR alone. On other controllers an older image let through by
        // noverchk goes out without it.
        downgrade = isIr && isFWOld && noVerChk;
    }

    // The request is built from a pointer into tempFileBuffer, so the buffer must stay alive and
    // unchanged until processLibCommand has returned.
    QJ_LIB_CMD_PARAM_T flash =
        qjLibRequest(QJ_CTRL_CMD_TYPE, QJ_FLASH_CTRL_FIRMWARE, ctrlId, tempFileBuffer.data(), length);
    U8 flashType = isBios    ? QJ_FLASH_TYPE_BIOS
                   : isEfi   ? QJ_FLASH_TYPE_EFI_BIOS
                   : isFcode ? QJ_FLASH_TYPE_FCODE
                             : QJ_FLASH_TYPE_FW;
    // Set after the chain above, so CPLD takes precedence over the other types.
    if (isCpld)
        flashType = QJ_FLASH_TYPE_CPLD;
    flash.cmdParam_1b[0] = flashType;
    // Byte 1 carries the downgrade mark and byte 2 the outcome of the noreset rules, not the
    // option as typed.
    flash.cmdParam_1b[1] = downgrade ? 1 : 0;
    flash.cmdParam_1b[2] = doNotPerformReset ? 1 : 0;
    flash.cmdParam_1b[3] = 0;
    flash.cmdParam_1b[4] = command.has(TOKEN_FORCE) ? 8 : 0;
    // The product name must match in full. The test stands before the request is sent, so a board
    // without this CPLD receives nothing.
    if (isCpld && (isIr || fixedText(info->productName, sizeof info->productName) != kCpldProduct))
        return finish(-1, "CPLD download is un-supported");

    PRINT_MESSAGE(MSGID_COMMON_ANYSTR, "Downloading image.Please wait...\n\n");
    const U32 status = provider->processLibCommand(&flash);
    DEBUG_LOG(EVERYTHING, "ITCtFlshCp::process flash type=%u status=0x%x", flashType, status);

    // Returns before the IR reset below, because here the changes wait for a power cycle.
    if (status == kStatusPowerCycle)
        return finish(0,
                      "CRITICAL! Flash successful. Please power cycle the system for the changes "
                      "to take effect");
    // The flash took the image; only the reset that would start it failed.
    if (status == QJ_STATUS_FLASHED_RESET_FAILED)
        return finish(static_cast<int>(status), getQJErrorString(static_cast<int>(status)));
    if (status != 0) {
        // Texts are tried from the most specific to the least: the table, the version mismatch,
        // the OFU note, the firmware status texts, and last the generic failure.
        const int code = static_cast<int>(status);
        for (const FlashText& row : kFlashTexts)
            if (row.status == status)
                return finish(code, row.text);
        if (status == kStatusVersionGate) {
            // Stays empty for a package, for a controller in the invalid state, and for a major
            // number of 0; the message then shows empty brackets.
            const std::string tryVersion = versionKnown && newFw.Struct.Major != 0
                                               ? versionText(newFw.Struct.Major, newFw.Struct.Minor,
                                                             newFw.Struct.Unit, newFw.Struct.Dev)
                                               : std::string();
            const U32 minimum = info->minDownloadVersion;
            // The minimum is named only if the controller reports the downgrade gate and a
            // non-zero minimum. It is packed with the major number in the top byte: 0x10000A00
            // prints as 16.0.10.0.
            if (info->adapterOperationExt.adapterOperations7.supportFwDowngradeGate && minimum != 0)
                return finish(
                    code,
                    "Download validation - The update is not allowed because of "
                    "version mismatch. Try version: (" +
                        tryVersion + "). Min version: (" +
                        versionText(static_cast<U8>(minimum >> 24), static_cast<U8>(minimum >> 16),
                                    static_cast<U8>(minimum >> 8), static_cast<U8>(minimum)) +
                        ").");
            return finish(code,
                          "Download validation - The update is not allowed because of version "
                          "mismatch.");
        }
        if (code == kFwStatusNoOfu)
            return finish(code,
                          "newly flashed FW does not support OFU and a system reboot is "
                          "required....");
        // The firmware status table is asked just for the statuses that have a fallback. Its text
        // is preferred, and the fallback steps in when that text is empty.
        if (const char* fallback = fallbackFwText(code)) {
            const std::string text = getfwerrordescription(code);
            return finish(code, text.empty() ? fallback : text);
        }
        // The block shows the library's status, but the command exits with -1; the empty text
        // keeps finish from printing again.
        handleOuput(code, "Flash failed.");
        return finish(-1, "");
    }

    // Sent only after the flash returned 0. A failure here is reported as a failed command
    // although the image has already been taken.
    if (isIr && !doNotPerformReset) {
        QJ_LIB_CMD_PARAM_T reset =
            qjLibRequest(QJ_CTRL_CMD_TYPE, QJ_RESET_CONTROLLER, ctrlId, nullptr, 0);
        const U32 resetStatus = provider->processLibCommand(&reset);
        if (resetStatus != 0) {
            char text[64];
            std::snprintf(text, sizeof text, "Reset Controller failed. Return code = 0x%x\n",
                          resetStatus);
            handleOuput(static_cast<int>(resetStatus), text);
            return finish(-1, "");
        }
    }
    const char* success = isBios    ? "Bios Flash Successful"
                          : isEfi   ? "EFI Bios Flash Successful"
                          : isFcode ? "Fcode Flash Successful"
                          : isCpld  ? "CPLD Flash Successful"
                                    : "Firmware Flash Successful";
    return finish(0, success);
}

// Works in two ways. If the file has PBLP components that name a base part number, the one for
// this board is cut out and programmed; if none names one, the whole file is taken as the PSoC
// image.
int ITCtFlshCp::programPsoc(unsigned int ctrlId, const std::vector<U8>& file,
                            const KX_CTRL_INFO& info) {
    DEBUG_LOG(INFO, "Entering ITCtFlshCp::programPsoc");
    const bool isPSOCUpdateSupported =
        info.adapterOperationExt.adapterOperations5.supportPSOCUpdate != 0;
    const bool isPSOCPartInfoSupported =
        info.adapterOperationExt.adapterOperations6.supportPSoCPartInfo != 0;
    // Read as a number, so leading zeros do not matter when it is compared with the image's base
    // part number: "00123" equals "123". Reading stops at the first character that is not a digit.
    const U32 partNumber = static_cast<U32>(std::strtoul(
        fixedText(info.pSoC.partNumber, sizeof info.pSoC.partNumber).c_str(), nullptr, 10));

    // The image checked above, not the name opened again.
    imgHandler.useBytes(file.data(), static_cast<U32>(file.size()));
    if (!imgHandler.file_buffer)
        return handleOuput(-1, "Read File failed");

    bool hasBasePartNumber = false;
    // Points into imgHandler's header table, so the handler must not scan another image while this
    // is in use.
    const FlashHdrInfo* match = nullptr;
    const U32 count = imgHandler.getFlashHeadersInMem();
    const U32 pblp = flashimage::nameWord("PBLP");
    // The second bound keeps the index inside the header table, whatever count the scan returns.
    for (U32 i = 0; i < count && i < kMaxFlashHeaders; ++i) {
        const FlashHdrInfo& header = imgHandler.FlashHeader[i];
        if (header.hdr.name != pblp)
            continue;
        // Only an environment block that lies inside the component and the
        // file is read.
        FW_ENV_DATA* env = imgHandler.envBlockOf(header);
        const char* value = env ? imgHandler.EnvGet("BASE_PART_NUMBER", env) : nullptr;
        if (!value)
            continue;
        // Kept apart from match so that a composite built for other boards can be told from a
        // plain image, which has no part number at all.
        hasBasePartNumber = true;
        const long base = std::strtol(value, nullptr, 10);
        DEBUG_LOG(EVERYTHING, "ITCtFlshCp::programPsoc PBLP %u base part %ld, board %u", i, base,
                  partNumber);
        // The sign is tested first because a negative number turns into a large unsigned one in
        // the cast: where long has 32 bits, -1 would equal part number 4294967295.
        if (base >= 0 && static_cast<unsigned long>(base) == partNumber) {
            match = &header;
            break;
        }
    }
    // The two capability bits are needed only for choosing by part number, so a file without one
    // is not held to them. Missing support is reported before a missing match.
    if (hasBasePartNumber && (!isPSOCUpdateSupported || !isPSOCPartInfoSupported))
        return handleOuput(-1, !isPSOCUpdateSupported
                                   ? "Controller does not support PSOC Update."
                                   : "Controller does not support PSOC Part Information.");
    // Components built for other boards only: none of them is this board's,
    // and the whole composite is no PSoC image either.
    if (hasBasePartNumber && !match)
        return handleOuput(-1, "PSoC image is not for this controller.");

    PRINT_MESSAGE(MSGID_COMMON_ANYSTR, "Downloading image.Please wait...\n\n");
    std::vector<U8> image;
    if (match) {
        // Both values are widened to 64 bits before they are added: 0xFFFFFF00 + 0x200 would wrap
        // to 0x100 in 32 bits and pass the bounds test.
        const unsigned long long offset = match->file_offset;
        const unsigned long long size = match->hdr.flashSize;
        if (offset + size > imgHandler.file_size)
            return handleOuput(-1, "PSoC image offset and size exceed file buffer bounds.");
        image.assign(imgHandler.file_buffer + offset, imgHandler.file_buffer + offset + size);
    } else {
        image.assign(imgHandler.file_buffer, imgHandler.file_buffer + imgHandler.file_size);
    }
    std::string taken;
    // taken receives a description of what the bootloader accepted, which the failure messages
    // below append when it is not empty.
    const int result = psoc::PSOCProgramming(ctrlId, image.data(), image.size(), &taken);
    DEBUG_LOG(INFO, "Exiting ITCtFlshCp::programPsoc with retCode=%d", result);
    // A failure says what the bootloader took: rows written cannot be taken
    // back, and which application is active decides what runs next.
    const std::string took = taken.empty() ? "" : " " + taken;
    // This result has its own message and returns -1, since the state of the PSoC is not known.
    // Other failures pass the programming result on as the status.
    if (result == psoc::kBootloaderNotLeft)
        return handleOuput(-1,
                           "PSoC programming failed: the PSoC bootloader could not be seen to have "
                           "been left; if it was not, the PSoC runs no application until the "
                           "system is power cycled." + took);
    if (result != 0)
        return handleOuput(result, "PSoC programming failed." + took);
    return handleOuput(0,
                       "CRITICAL! PSoC programming successful. Please power cycle the system for "
                       "changes to take effect.");
}
