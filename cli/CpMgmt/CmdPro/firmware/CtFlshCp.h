// The controller firmware flash command:
// /cx download file=<filepath> [locale=...] [fwtype=<val>] [ResetNow] [nosigchk]
// [noverchk] [force] [forceclose]. Checks the file and the controller,
// compares the image's versions with the running ones, picks a PSoC
// component for this controller when the image carries one, and moves the
// image with the flash firmware commands: open, download in 32 KiB chunks,
// flash, and close after a failure.
#pragma once

#include <functional>
#include <string>

#include "cli/CpMgmt/CmdPro/firmware/FlashImageFormat.h"
#include "cli/CpMgmt/CmdPro/firmware/ImageHandler.h"
#include "cli/CpMgmt/CmdPro/MWCliRootCp.h"
#include "libmods/PelUtil/ArList.h"
#include "libmods/PelUtil/TvTypes.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlInfo.h"

class Adapter;
class CpController;
class FileHandle;
class KeyValueAdapter;
class ParsedObject;

// Firmware types of fwtype=.
enum FW_TYPE : U8 {
    FW_APP = 0,
    FW_RKPC = 1,
    FW_MASTER_BOOT_BLOCK = 3,
    FW_INVALID = 4,
};

// What a download of a range of the image file came to.
struct FlashDownloadResult {
    int status = 0;         // the download command's status when it failed, else 0
    bool readError = false; // the file could not be read
    bool truncated = false; // the file ended before the range did
    U32 sent = 0;           // bytes the controller took
};

// Sends `length` bytes of the file from `start` through `send` (the chunk's
// offset in the range, its bytes and length) in chunks of at most 0x8000
// bytes, printing the progress lines; a file that ends early or cannot be
// read fails the download before the short chunk, so nothing short is ever
// flashed.
FlashDownloadResult downloadImageRange(FileHandle* fp, U32 start, U32 length,
                                       const std::function<int(U32, U8*, U32)>& send);

class CtFlshCp : public MWCliRootCp {
  public:
    CtFlshCp();
    ~CtFlshCp() override;

    // A new processor for controller kind 7, else null.
    static CtFlshCp* create(U16 ctlType);
    // TOKEN_CPID_CTRL_FWFLASH only; the caller deletes the list.
    static ArrayList<unsigned short>* getSupportedTokenId();

    int process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) override;

    int SendFlashCmd(U32 dcmd, U32 mboxW0, U8* data, CpController* cpControllerPtr, U32 dataLen);
    // The file's length, or 0xFFFFFFFF when it cannot be opened or seeked.
    U32 getFileSize(const std::string& name);
    // The scans over the open image file (its length taken by getFileSize).
    FLASH_HDR* findFlashHdr(FileHandle* fp, U32 flashStart, U32 flashSize, FLASH_COMP findWhat);
    // 0 when at least one header was found, 1 when none was, 2 when a header
    // does not fit in the file.
    int findFlashHdrList(FileHandle* fp, U32 flashSize);
    char* readFlashImgEnvData(FileHandle* fp, U32 flashSize, FLASH_COMP findWhat, U32& dataSize);
    short CompareVersion(const char* ver1, const char* ver2);

  private:
    // The options of one command.
    struct Options {
        std::string path;
        bool resetNow = false;
        bool noSigChk = false;
        bool noVerChk = false;
        bool force = false;
        bool forceClose = false;
        bool locale = false;
    };
    enum class Compared { None, Package, Firmware };

    int checkImage(FileHandle* fp, const Options& o, Adapter* adapter, int oem);
    int checkVersions(FileHandle* fp, const Options& o, Adapter* adapter, int oem, bool* tooOld);
    int selectPsoc(const Options& o, U32* start, U32* length);
    int transfer(FileHandle* fp, const Options& o, U32 start, U32 length);
    int flashStep(const Options& o);
    std::string downloadValidationText() const;
    void clearHeaderList();

    ImageHandler imgHandler;
    ArrayList<FLASH_HDR*>* flashHdrList_ = nullptr;
    U8 fwType_ = FW_APP;
    U32 fileLength_ = 0;
    CpController* cp_ = nullptr;
    KX_CTRL_INFO info_{};
    Compared compared_ = Compared::None;
    std::string currentVersion_;
    std::string newVersion_;
};
