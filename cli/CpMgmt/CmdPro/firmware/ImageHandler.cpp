// The image file in memory and the flash of one component.
#include "cli/CpMgmt/CmdPro/firmware/ImageHandler.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "cli/CpMgmt/CpCtMgmt/CpController.h"
#include "cli/ThMesg/ThMessage.h"
#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/DataPro/DPParams/OxuDPPrm/DcmdOxuDpParams.h"
#include "libmods/DataPro/KxDcmd.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/PelUtil/FileIO/WholeFile.h"
#include "libmods/PelUtil/FileIO/FileIO.h"

namespace {

constexpr U32 kChunk = 0x8000;

}  // namespace

ImageHandler::ImageHandler() {
    std::memset(static_cast<void*>(FlashHeader), 0, sizeof(FlashHeader));
}

ImageHandler::~ImageHandler() {
    delete[] file_buffer;
}

U8* ImageHandler::readFile2Buffer(const char* file_name) {
    DEBUG_LOG(3, "Entering ImageHandler::readFile2Buffer");
    FileIO* io = FileIO::getInstance();
    FileHandle* fp = io->fopen(file_name ? file_name : "", "rb");
    if (!fp) {
        // A name the rules refused says why ("... open failed: cannot open
        // x: it is a link of another user ...").
        const std::string name = file_name ? file_name : "";
        const std::string plain = "Image file " + name + " open failed";
        const std::string text = withOpenReason(plain);
        PRINT_MESSAGE(MSGID_COMMON_ANYSTR,
                      (text == plain ? plain + " \n\n" : text + "\n\n").c_str());
        return nullptr;
    }
    long length = -1;
    if (io->fseek(fp, 0, FILE_IO_SEEK_END) == 0)
        length = io->ftell(fp);
    // No flash holds more than the bound: a larger file is refused by its
    // size before any of it is read.
    if (length <= 0 || static_cast<unsigned long>(length) > kMostImageBytes ||
        !memoryFor(static_cast<size_t>(length))) {
        io->fclose(fp);
        if (length != 0)
            PRINT_MESSAGE(MSGID_COMMON_ANYSTR, "Could not read file into buffer \n");
        return nullptr;
    }
    const U32 size = static_cast<U32>(length);
    U8* buffer = new (std::nothrow) U8[size];
    if (!buffer || io->fseek(fp, 0, FILE_IO_SEEK_SET) != 0 || io->fread(buffer, 1, size, fp) != size) {
        PRINT_MESSAGE(MSGID_COMMON_ANYSTR, "Could not read file into buffer \n");
        delete[] buffer;
        io->fclose(fp);
        return nullptr;
    }
    io->fclose(fp);
    adopt(buffer, size);
    DEBUG_LOG(4, "ImageHandler::readFile2Buffer read %u bytes", size);
    return buffer;
}

U8* ImageHandler::useBytes(const U8* data, U32 size) {
    if (!data || size == 0)
        return nullptr;
    U8* buffer = new U8[size];
    std::memcpy(buffer, data, size);
    adopt(buffer, size);
    return buffer;
}

void ImageHandler::adopt(U8* buffer, U32 size) {
    delete[] file_buffer;
    std::memset(static_cast<void*>(FlashHeader), 0, sizeof(FlashHeader));
    TotalFlashHeaders = 0;
    scanDamaged_ = false;
    file_buffer = buffer;
    file_size = size;
}

U32 ImageHandler::getFlashHeadersInMem() {
    scanDamaged_ = false;
    TotalFlashHeaders = flashimage::scanHeadersInMem(file_buffer, file_buffer ? file_size : 0,
                                                     FlashHeader, &scanDamaged_);
    DEBUG_LOG(4, "ImageHandler::getFlashHeadersInMem found %u damaged=%d", TotalFlashHeaders,
              scanDamaged_ ? 1 : 0);
    return TotalFlashHeaders;
}

const char* ImageHandler::EnvGet(const char* name, FW_ENV_DATA* block) {
    return flashimage::envGet(name, block);
}

FW_ENV_DATA* ImageHandler::envBlockOf(const FlashHdrInfo& info) const {
    return flashimage::envBlockOf(info, file_buffer, file_size);
}

int ImageHandler::SendFlashCmd(U32 dcmd, U32 mbox_w0, U8* dataPtr, CpController* cpControllerPtr,
                               U32 dataLen) {
    Controller* controller = cpControllerPtr ? cpControllerPtr->getController() : nullptr;
    if (!controller)
        return -1;
    DcmdOxuDpParams request(dcmd, mbox_w0, 0, 0, dataPtr, dataLen, 0, 0);
    const int status = controller->execute(&request);
    DEBUG_LOG(4, "ImageHandler::SendFlashCmd dcmd=0x%08X mbox=0x%X len=%u status=%d", dcmd,
              mbox_w0, dataLen, status);
    return status;
}

int ImageHandler::FlashImage(FlashHdrInfo& ImageHdr, CpController* cpControllerPtr) {
    DEBUG_LOG(3, "Entering ImageHandler::FlashImage");
    const U32 size = ImageHdr.hdr.flashSize;
    // Only bytes of this file are ever sent.
    if (!file_buffer || !ImageHdr.mem_location || ImageHdr.mem_location < file_buffer ||
        size == 0 || size > file_size ||
        static_cast<U32>(ImageHdr.mem_location - file_buffer) > file_size - size) {
        DEBUG_LOG(3, "Exiting ImageHandler::FlashImage: component outside the image");
        return -1;
    }
    SendFlashCmd(KX_DCMD_CTRL_FLASH_FW_CLOSE, 0, nullptr, cpControllerPtr, 0);
    int status = SendFlashCmd(KX_DCMD_CTRL_FLASH_FW_OPEN, size, nullptr, cpControllerPtr, 0);
    if (status != 0) {
        DEBUG_LOG(3, "Exiting ImageHandler::FlashImage open status=%d", status);
        return status;
    }
    for (U32 offset = 0; offset < size;) {
        const U32 chunk = std::min(size - offset, kChunk);
        status = SendFlashCmd(KX_DCMD_CTRL_FLASH_FW_DOWNLOAD, offset,
                              ImageHdr.mem_location + offset, cpControllerPtr, chunk);
        if (status != 0) {
            SendFlashCmd(KX_DCMD_CTRL_FLASH_FW_CLOSE, 0, nullptr, cpControllerPtr, 0);
            DEBUG_LOG(3, "Exiting ImageHandler::FlashImage download status=%d", status);
            return status;
        }
        offset += chunk;
    }
    status = SendFlashCmd(KX_DCMD_CTRL_FLASH_FW_FLASH, 0, nullptr, cpControllerPtr, 0);
    if (status != 0)
        SendFlashCmd(KX_DCMD_CTRL_FLASH_FW_CLOSE, 0, nullptr, cpControllerPtr, 0);
    DEBUG_LOG(3, "Exiting ImageHandler::FlashImage status=%d", status);
    return status;
}
