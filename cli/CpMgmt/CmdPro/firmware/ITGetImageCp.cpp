#include "cli/CpMgmt/CmdPro/firmware/ITGetImageCp.h"

#include <memory>
#include <new>
#include <string>

#include "cli/CpMgmt/CmdPro/shared/ITCmnDef.h"
#include "cli/CpMgmt/CmdPro/shared/ITFrame.h"
#include "cli/CpMgmt/CmdPro/shared/ITLibCommand.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/DataPro/QjLibRequest.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/PelUtil/FileIO/WholeFile.h"

namespace {

// The region options in the order they are looked for: the first present
// one is uploaded.
struct RegionOption {
    int token;
    int imageType;
    const char* logText;
    const char* success;
    const char* failure;
};

const RegionOption kRegions[] = {
    {TOKEN_BIOS, 2, "ITGetImageCp::process - Uploading BIOS image", "Upload BIOS Success ",
     "Upload BIOS Failed."},
    {TOKEN_FIRMWARE, 0, "ITGetImageCp::process - Uploading firmware image",
     "Upload firmware Success", "Upload firmware Failed."},
    {TOKEN_FWBACKUP, 5, "ITGetImageCp::process - Uploading FWBACKUP image",
     "Upload firmware Back Up Success", "Upload firmware Back Up Failed."},
    {TOKEN_NVDATA, 3, "ITGetImageCp::process - Uploading NVDATA image", "Upload NVDATA Success",
     "Upload NVDATA Failed."},
    {TOKEN_MPB, 6, "ITGetImageCp::process - Uploading MPB image", "Upload MPB Success",
     "Upload MPB Failed."},
    {TOKEN_FLASH, 10, "ITGetImageCp::process - Uploading flash image", "Upload Flash Success",
     "Upload Flash Failed."},
};

}  // namespace

ITGetImageCp* ITGetImageCp::create(unsigned short ctrlType) {
    return createItProcessor<ITGetImageCp>(ctrlType);
}

ArrayList<unsigned short>* ITGetImageCp::getSupportedTokenId() {
    return itSupportedTokenIds(kFrameClass);
}

int ITGetImageCp::process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) {
    ItCommand command(parsedObjectPtr);
    if (!itCommonStart(*this, kFrameClass, cpControllerPtr, command))
        return -1;
    const std::string fileName = command.text(TOKEN_FILEPATH);
    if (fileName.size() > kMaxFileName) {
        // A refused name is a failed command like any other: a consumer of
        // the output finds its status and the reason there.
        handleOuput(-1, "File path too long (max " + std::to_string(kMaxFileName) + " characters)");
        itCommonExit(kFrameClass, -1);
        return -1;
    }

    const RegionOption* chosen = nullptr;
    for (const RegionOption& option : kRegions) {
        if (command.has(option.token)) {
            chosen = &option;
            break;
        }
    }
    if (!chosen) {
        // Nothing to upload: the file is left as it was.
        itCommonExit(kFrameClass, 0);
        return 0;
    }

    DEBUG_LOG(EVERYTHING, "%s", chosen->logText);
    const int status = UploadImages(cpControllerPtr, chosen->imageType, fileName);
    // After a failure the upload step's own report is the one shown.
    handleOuput(status, status == 0 ? chosen->success : chosen->failure);
    itCommonExit(kFrameClass, status);
    return status;
}

int ITGetImageCp::UploadImages(CpController* cpControllerPtr, int imageType,
                               const std::string& fileName) {
    DEBUG_LOG(INFO, "Entering ITGetImageCp::UploadImages");
    int ctrlType = 0;
    unsigned int ctrlId = 0;
    hbaControllerAddress(cpControllerPtr, ctrlType, ctrlId);

    QJ_LIB_CMD_PARAM_T query =
        qjLibRequest(QJ_CTRL_CMD_TYPE, QJ_UPLOAD_CTRL_FLASH_IMAGES, ctrlId, nullptr, 0);
    query.cmdParam_1b[0] = static_cast<U8>(imageType);
    int status = sendItLibCommand(ctrlType, query);
    if (status != 0) {
        handleOuput(-1, "Failed to Get the Length of Image.\n");
        return status;
    }
    const U32 length = query.dataSize;
    std::unique_ptr<U8[]> image(new (std::nothrow) U8[length == 0 ? 1 : length]);
    if (!image) {
        handleOuput(-1, "Failed to Allocate memory.\n");
        return -1;
    }

    QJ_LIB_CMD_PARAM_T read =
        qjLibRequest(QJ_CTRL_CMD_TYPE, QJ_UPLOAD_CTRL_FLASH_IMAGES, ctrlId, image.get(), length);
    read.cmdParam_1b[0] = static_cast<U8>(imageType);
    status = sendItLibCommand(ctrlType, read);
    if (status != 0) {
        handleOuput(-1, "Failed to upload the image \n");
        return status;
    }

    ReplacingFile file(fileName);
    if (!file.opened() || !file.commit(image.get(), length)) {
        handleOuput(-1, file.error());
        return -1;
    }
    DEBUG_LOG(INFO, "Exiting ITGetImageCp::UploadImages");
    return 0;
}
