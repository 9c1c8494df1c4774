// One firmware image file held wholly in memory: its components found by the
// word-step scan, lookups in their environment blocks, and the flash of one
// component to a RAID controller with the flash firmware commands. Owned by
// each flash command processor; the buffer lives as long as the handler.
#pragma once

#include "cli/CpMgmt/CmdPro/firmware/FlashImageFormat.h"
#include "libmods/PelUtil/TvTypes.h"

class CpController;

class ImageHandler {
  public:
    ImageHandler();
    ~ImageHandler();
    ImageHandler(const ImageHandler&) = delete;
    ImageHandler& operator=(const ImageHandler&) = delete;

    // Reads the whole file; the new buffer, or null (a file that cannot be
    // opened or read is reported on the console, an empty one is not). A
    // second read replaces the first buffer and its scan.
    U8* readFile2Buffer(const char* file_name);
    // The same for an image already read (the very bytes that were checked).
    U8* useBytes(const U8* data, U32 size);
    // The word-step scan over the buffer: the number of components found
    // (0 to 64); 0 without a buffer.
    U32 getFlashHeadersInMem();
    // The last scan stopped at a header or component that does not fit in
    // the file.
    bool scanDamaged() const { return scanDamaged_; }
    // The value of `name` in the block, or null.
    const char* EnvGet(const char* name, FW_ENV_DATA* block);
    // The environment block of a found component when it lies inside the
    // component and the file, else null.
    FW_ENV_DATA* envBlockOf(const FlashHdrInfo& info) const;

    // Close, open with the component's flashSize, the component in chunks of
    // at most 0x8000 bytes, flash; 0 or the status of the command that
    // failed (-1 when the component does not lie inside the buffer). Any
    // failure after a successful open closes the flash again.
    int FlashImage(FlashHdrInfo& ImageHdr, CpController* cpControllerPtr);
    // One firmware command to the controller; its status.
    int SendFlashCmd(U32 dcmd, U32 mbox_w0, U8* dataPtr, CpController* cpControllerPtr,
                     U32 dataLen);

    FlashHdrInfo FlashHeader[kMaxFlashHeaders];
    U32 TotalFlashHeaders = 0;
    U8* file_buffer = nullptr;
    U32 file_size = 0;

  private:
    // Takes `buffer` as the image, dropping the last one and its scan.
    void adopt(U8* buffer, U32 size);

    bool scanDamaged_ = false;
};
