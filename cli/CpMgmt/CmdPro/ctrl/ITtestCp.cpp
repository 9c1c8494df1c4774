#include "cli/CpMgmt/CmdPro/ctrl/ITtestCp.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "cli/CpMgmt/CmdPro/shared/ITCmnDef.h"
#include "cli/CpMgmt/CmdPro/shared/ITFrame.h"
#include "cli/CpMgmt/CmdPro/shared/ITLibCommand.h"
#include "cli/CpMgmt/CpCtMgmt/CpController.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/DataPro/KxMpiPages.h"
#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/DataPro/QjLibRequest.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlInfo.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"

namespace {

constexpr U32 kMaxComponents = 8;
constexpr size_t kProductIdAt = 34;

std::string fixedText(const char* field, size_t size) {
    return std::string(field, strnlen(field, size));
}

// The version of the last image component whose name begins with `prefix`;
// false when there is none.
bool componentVersion(const KX_CTRL_INFO& info, const char* prefix, std::string& version) {
    const U32 count = info.imageComponentCount < kMaxComponents ? info.imageComponentCount
                                                                : kMaxComponents;
    bool found = false;
    for (U32 i = 0; i < count; ++i) {
        const KX_FLASH_COMP_INFO& c = info.imageComponent[i];
        if (std::strncmp(c.name, prefix, std::strlen(prefix)) == 0) {
            version = fixedText(c.version, sizeof(c.version));
            found = true;
        }
    }
    return found;
}

// The two parts of "ssvid:ssdid" (runs of ":" before and between them are
// skipped; a missing part is empty).
void splitIds(const std::string& typed, std::string& vendor, std::string& device) {
    size_t at = typed.find_first_not_of(':');
    const size_t end = at == std::string::npos ? std::string::npos : typed.find(':', at);
    vendor = at == std::string::npos ? "" : typed.substr(at, end - at);
    at = end == std::string::npos ? std::string::npos : typed.find_first_not_of(':', end);
    const size_t end2 = at == std::string::npos ? std::string::npos : typed.find(':', at);
    device = at == std::string::npos ? "" : typed.substr(at, end2 - at);
}

}  // namespace

ITtestCp* ITtestCp::create(unsigned short ctrlType) {
    return createItProcessor<ITtestCp>(ctrlType);
}

ArrayList<unsigned short>* ITtestCp::getSupportedTokenId() {
    return itSupportedTokenIds(kFrameClass);
}

int ITtestCp::convStr2U64(const char* text, U64* value) {
    U64 v = 0;
    int result = 0;
    for (size_t i = 0; text && text[i] != '\0'; ++i) {
        if (i >= 16) {
            result = 1;
            break;
        }
        const char c = text[i];
        if (c == 'x')
            continue;
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        if (digit < 0) {
            result = 1;
            break;
        }
        v = v * 16 + static_cast<U64>(digit);
    }
    if (value)
        *value = v;
    return result;
}

int ITtestCp::process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) {
    ItCommand command(parsedObjectPtr);
    if (!itCommonStart(*this, kFrameClass, cpControllerPtr, command))
        return -1;
    KX_CTRL_INFO info;
    std::memset(&info, 0, sizeof(info));
    const int infoStatus = getQjCtrlInfo(command.libKind, command.ctrlId, &info, true);

    RaidManager* manager =
        cpControllerPtr ? RaidManager::getInstance(cpControllerPtr->getController()) : nullptr;
    if (!manager) {
        handleOuput(-1, "Failed to get RAID Manager Instance");
        itCommonExit(kFrameClass, -1);
        return -1;
    }
    rmPtr_ = manager;

    const std::string typed = command.text(TOKEN_VER);
    int status = 0;
    // A record that could not be read would compare as empty texts and zero
    // ids, and so "match" a value of nothing.
    const bool recordCheck =
        command.has(TOKEN_FIRMWARE) || command.has(TOKEN_BIOS) || command.has(TOKEN_SSID);
    if (recordCheck && infoStatus != 0) {
        status = infoStatus;
        handleOuput(status, "Failed to get controller information.");
    } else if (command.has(TOKEN_FIRMWARE)) {
        DEBUG_LOG(4, "ITtestCp::process - Testing firware version");
        std::string version;
        if (!componentVersion(info, "APP", version)) {
            status = -1;
            handleOuput(status, "Firmware Image Component not found.");
        } else if (version == typed) {
            handleOuput(status, "Firmware Version check SUCCESSFUL.");
        } else {
            status = -1;
            handleOuput(status, "Firmware Version check FAILED.");
        }
    } else if (command.has(TOKEN_BIOS)) {
        DEBUG_LOG(4, "ITtestCp::process - Testing BIOS version");
        std::string version;
        if (!componentVersion(info, "BIOS", version)) {
            status = -1;
            handleOuput(status, "BIOS Image Component not found.");
        } else if (version == typed) {
            handleOuput(status, "BIOS Version check SUCCESSFUL.");
        } else {
            status = -1;
            handleOuput(status, "BIOS Version check FAILED.");
        }
    } else if (command.has(TOKEN_SSID)) {
        DEBUG_LOG(4, "ITtestCp::process - Testing SSID");
        std::string vendorText, deviceText;
        splitIds(typed, vendorText, deviceText);
        U64 vendor = 0, device = 0;
        // A value read only in part is not the value the user gave.
        const bool whole = convStr2U64(vendorText.c_str(), &vendor) == 0 &&
                           convStr2U64(deviceText.c_str(), &device) == 0;
        if (whole && vendor == info.pci.subVendorId && device == info.pci.subDevId) {
            handleOuput(status, "Current adapter verified for SSVID:SSDID.");
        } else {
            status = -1;
            handleOuput(status, "SSVID:SSDID Version check Failed");
        }
    } else if (command.has(TOKEN_FWPRODID)) {
        DEBUG_LOG(4, "ITtestCp::process - Testing Firmware product ID");
        status = compareProductId(command, typed);
    } else {
        handleOuput(0, "");
    }
    itCommonExit(kFrameClass, status);
    return status;
}

int ITtestCp::compareProductId(const ItCommand& command, const std::string& typed) {
    if (command.libKind != 16) {
        handleOuput(-1, "Un-supported Command");
        return -1;
    }
    QJ_LIB_CMD_PARAM_T query =
        qjLibRequest(QJ_CTRL_CMD_TYPE, QJ_UPLOAD_CTRL_FLASH_IMAGES, command.ctrlId, nullptr, 0);
    query.cmdParam_1b[0] = 0;
    if (sendItLibCommand(command.libKind, query) != 0 || query.dataSize == 0) {
        handleOuput(-1, "Failed to Get the Length of Image.\n");
        return -1;
    }
    const U32 size = query.dataSize;
    std::unique_ptr<U8[]> image(new (std::nothrow) U8[size]());
    if (!image) {
        handleOuput(-1, "Failed to Allocate memory.\n");
        return -1;
    }
    QJ_LIB_CMD_PARAM_T upload = qjLibRequest(QJ_CTRL_CMD_TYPE, QJ_UPLOAD_CTRL_FLASH_IMAGES,
                                             command.ctrlId, image.get(), size);
    upload.cmdParam_1b[0] = 0;
    const int uploadStatus = sendItLibCommand(command.libKind, upload);
    if (uploadStatus != 0) {
        handleOuput(-1, "Failed to upload the image \n");
        return uploadStatus;
    }
    U16 productId = 0;
    if (size >= kProductIdAt + sizeof(productId))
        std::memcpy(&productId, image.get() + kProductIdAt, sizeof(productId));
    U64 wanted = 0;
    const bool whole = convStr2U64(typed.c_str(), &wanted) == 0;
    if (whole && size >= kProductIdAt + sizeof(productId) && wanted == productId) {
        handleOuput(0, "Firmware Product ID Version check SUCCESSFUL.");
        return 0;
    }
    handleOuput(-1, "Firmware Product ID Version check FAILED.");
    return -1;
}
