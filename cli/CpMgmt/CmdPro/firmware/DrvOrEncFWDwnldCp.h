// The firmware download of the drives and enclosures behind a RAID
// controller (/cx[/ex]/sx download ..., /cx/ex download ...): one drive after
// another or all drives at once (parallel), deferred download and later
// activation, and the status of a parallel download. The image travels as
// SCSI WRITE BUFFER commands (the 16-byte form above 16 MiB), or as ATA
// DOWNLOAD MICROCODE to SATA drives, after the controller was prepared for it.
#pragma once

#include <string>
#include <vector>

#include "cli/CpMgmt/CmdPro/MWCliRootCp.h"
#include "cli/CpMgmt/CmdPro/shared/ChangePlan.h"
#include "libmods/DataPro/DPParams/OxuDPPrm/OxuDpParams.h"
#include "libmods/PelUtil/ArList.h"
#include "libmods/PelUtil/TvTypes.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlInfo.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxPdFwDownload.h"

class CpController;
class FileHandle;
class KeyValueAdapter;
class ParsedObject;
class PhysicalDevice;

typedef ArrayList<PhysicalDevice*> PdList;

// One device of a parallel download's progress record.
struct DeviceStatusInfo {
    U16 deviceID;
    U8 dwdStatus;  // 0 success, else a firmware status
    U8 rsvd;
};

class DrvOrEncFWDwnldCp : public MWCliRootCp {
  public:
    DrvOrEncFWDwnldCp();
    ~DrvOrEncFWDwnldCp() override;
    DrvOrEncFWDwnldCp(const DrvOrEncFWDwnldCp&) = delete;
    DrvOrEncFWDwnldCp& operator=(const DrvOrEncFWDwnldCp&) = delete;

    // A new processor for controller kind 7, else null.
    static DrvOrEncFWDwnldCp* create(U16 ctlType);
    // TOKEN_CPID_PD_FW_DOWNLOAD only; the caller deletes the list.
    static ArrayList<unsigned short>* getSupportedTokenId();

    int process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) override;

    // ---- Image sizing and the controller requests around a transfer ----

    // 0, -1 when the image cannot be opened or read, driveimage::kTooLarge
    // when it is larger than a download takes (judged before it is read).
    int getFileLength(std::string fileName, U32* fLength);
    // The image opened at `name` is larger than a download takes.
    bool imageTooLarge(const std::string& name);
    // The image `name`, opened once for the command through the opener and
    // rewound for each use, so that its length and every chunk sent are of
    // the one file opened; null when it does not open.
    FileHandle* image(const std::string& name);
    // The image length and the number of transfer commands it takes.
    int getDwldSizeCnt(std::string fileName, U32* fLength, int* count, U8 mode,
                       bool isForceActivate);
    int preparePDFwDownload(CpController* cpControllerPtr, U16 devId, std::string fwFileName,
                            U8 mode, bool isForceActivate, std::string& errMsg);
    int prepareParallelPDFwDownload(CpController* cpControllerPtr,
                                    KX_PD_FW_DOWNLOAD_PARAMS* ptrpdFwDwParams, bool isForce,
                                    std::string& errMsg, int cdbCount);
    int sendEnableOfflineCmd(CpController* cpControllerPtr, bool enbl);

    // ---- The transfer modes (phyDrvTyp: 3 SATA, 0 an enclosure) ----

    int Mode7PdFwdownLoad(CpController* cpControllerPtr, U16 devId, std::string fwFileName,
                          U8 phyDrvTyp, bool BehindInterposer, bool isForceActivate,
                          std::string& errMsg);
    int Mode5PdFwdownLoad(CpController* cpControllerPtr, U16 devId, std::string fwFileName,
                          U8 phyDrvTyp, std::string& errMsg);
    int ModeEPdFwDownload(CpController* cpControllerPtr, U16 devId, std::string fwFileName,
                          U8 phyDrvTyp, std::string& errMsg);
    int ModeFPdFwdownLoad(CpController* cpControllerPtr, U16 devId, U8 phyDrvTyp,
                          std::string& errMsg);

    // The one sender of transfer commands; the device is named by its whole
    // 16-bit device id.
    int IssueSCSIPassthroughCmd(CpController* cpControllerPtr, U16 targetId, U8 gdpDir,
                                U8 cdbLen, U8 cdb[16], U32 dataLen, U8* dataBufferPtr,
                                U8* reqSenseBufferPtr, U8 reqSenseLen, std::string& errMsg);
    int sendInquiryCommand(CpController* cpControllerPtr, U16 devId, int delay_in_sec);
    int sendCmd(U32 cmd, U8* dataBuffer, CpController* cpControllerPtr, DCMD_MBOX mbox);

    // ---- Parallel download status ----

    int DisplayFWDwnloadStatus(CpController* cpControllerPtr, PdList* drvListPtr);

  private:
    // One drive of the serial flow, judged already: what became of it, for
    // its row.
    changeplan::Outcome downloadToDrive(CpController* cpControllerPtr, PhysicalDevice* pd,
                                        KeyValueAdapter& attrs);
    // The activation (mode F, or mode E with activatenow) of one drive and
    // the INQUIRY after it; a failure names what stays on the drive.
    // `imageSent`: this command downloaded the image being activated.
    changeplan::Outcome activateDrive(CpController* cpControllerPtr, U16 devId, U8 intf,
                                      bool imageSent);
    // Switches the offline download mode off after a failure; `text` with a
    // note when that fails too.
    std::string leaveOfflineMode(CpController* cpControllerPtr, const std::string& text);
    void downloadToEnclosures(CpController* cpControllerPtr, KeyValueAdapter& attrs);
    int parallelDownload(CpController* cpControllerPtr, PdList* drives, KeyValueAdapter& attrs);

    // A failure row of the drive or enclosure in hand; the overall status
    // becomes 255, or with keepStatus the failing status itself.
    void failRow(const std::string& name, const std::string& message, int status,
                 bool keepStatus = false);
    void okRow(const std::string& name, const std::string& message);
    // A failure of the drive in hand for its plan row; the overall status as
    // failRow sets it.
    changeplan::Outcome failed(const std::string& message, int status, bool keepStatus = false);
    // The controller allows the download to the drive, asked at most ten
    // times, 30 seconds apart.
    bool downloadAllowed(PhysicalDevice* pd);
    // Every drive is read and judged before the first download (for a serial
    // download also whether the image and mode suit it): false, with a row
    // per drive and the block printed, when one of them failed or is refused,
    // or a drive named was not found.
    bool drivesJudged(PdList& drives, changeplan::Plan& plan, bool serial);
    // The image may go to a device of this interface.
    bool sizeGatePassed(U8 intf) const;
    // Why the image is too large for a drive of this interface in the
    // chosen mode; empty when it is not.
    std::string sizeRefusal(U8 intf) const;
    std::string targetText(PhysicalDevice* pd);
    // The text of a transfer's failure with the note of the preparation
    // that outlives it, where the piece never reached the device.
    std::string stillPreparedAfter(int status, const std::string& text);
    // The text of a failed transfer's row.
    std::string transferFailureText(int status, const std::string& errMsg);
    // The refusal that ends the run; returns -1.
    int refuse(const std::string& text);
    // Chunks of the image in modes 7 and E, to a drive or an enclosure.
    int chunkedTransfer(CpController* cpControllerPtr, U16 devId, const std::string& fwFileName,
                        U8 phyDrvTyp, U8 wbMode, bool ata, bool activate, std::string& errMsg,
                        bool modeE);

    // Download settings.
    U32 chunkSize;
    U32 fileLength;
    bool support16ByteCdb;
    U8 _bufferID;

    // Parallel download status.
    std::vector<DeviceStatusInfo> pdDwdStatusInfo;
    bool statusGiven;

    // One run's state.
    int overall_ = 0;
    U8 mode_ = 7;
    bool defaultMode_ = true;
    bool modeE_ = false;
    bool modeF_ = false;
    int delay_ = 15;
    int cdbCount_ = 0;
    std::string src_;
    KX_CTRL_INFO ctrlInfo_;
    FileHandle* image_ = nullptr;
    std::string imageName_;
};
