// Firmware download to the drives and SAS expanders behind an IT or IR
// controller, and the activation of images downloaded earlier:
//   /cx[/ex]/sx download src=<file> [mode=5|7] [chunksize=<KB>]
//   /cx[/ex]/sx download src=<file> mode=E [activatenow] [chunksize=<KB>]
//   /cx[/ex]/sx download mode=F
//   /cx/ex download src=<file> [mode=5|7|E] [forceactivate] [bufferid=<n>] [chunksize=<KB>]
//   /cx/ex download mode=F [bufferid=<n>]
// Each target gets the library's prepare command, then the image as SCSI
// WRITE BUFFER commands (ATA DOWNLOAD MICROCODE for SATA drives) through the
// library's pass-through, one target after the other.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "cli/CpMgmt/CmdPro/MWCliRootCp.h"
#include "cli/CpMgmt/CmdPro/shared/ChangePlan.h"
#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/PelUtil/ArList.h"
#include "libmods/PelUtil/TvTypes.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxPdFwDownload.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxPdInfo.h"

class CpController;
class ParsedObject;
struct ItCommand;

class ITDrEnFwCp : public MWCliRootCp {
  public:
    static constexpr const char* kFrameClass = "ITDrEnFwCp";

    explicit ITDrEnFwCp(unsigned short ctrlType = 0);
    ~ITDrEnFwCp() override;
    ITDrEnFwCp(const ITDrEnFwCp&) = delete;
    ITDrEnFwCp& operator=(const ITDrEnFwCp&) = delete;

    static ITDrEnFwCp* create(unsigned short ctrlType);
    static ArrayList<unsigned short>* getSupportedTokenId();

    // The printed status: 0 or 255 once the targets were handled, -1 for a
    // refused command or option, or the status of the failed controller or
    // enclosure read.
    int process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) override;

    // ---- The transfer (every library command through the provider of
    // getCtrlType()). Results: 0, a library status, a SCSI status byte, -1,
    // 0x8015 when a record cannot be had, and -2 / -3 from the prepare. ----

    void setCtrlType(int ctrlType) { ctrlType_ = ctrlType; }
    int getCtrlType() const { return ctrlType_; }

    // The bytes that can be read from the file into *fLength; -1 when it
    // does not open or seek, or is 2 GiB or longer.
    int getFileLength(std::string fileName, U32* fLength);
    // The library's prepare command for the device; for every mode but F
    // (15) the image is read first and `params` gets its size and command
    // count. -2: the image does not open or seek; -3: it is empty.
    int PrepareForPDFirmwareDownload(int ctrlType, U32 ControllerId, U16 deviceID, int modeType,
                                     KX_PD_FW_DOWNLOAD_PARAMS* params, char* pFileName);
    // Mode 7 in chunks when modeType is 7, else mode 5 in one command.
    int DoPDFirmwareDownload(U16 deviceID, U32 ControllerId, U8 devType, U8 modeType,
                             KX_PD_FW_DOWNLOAD_PARAMS params, char* pFileName);
    // The next `dataLength` bytes of `fp` in one command; -1, nothing sent,
    // when fewer can be read.
    int DoPDFirmwareDownloadMode5(U16 deviceID, U32 ControllerId, U8 devType,
                                  KX_PD_FW_DOWNLOAD_PARAMS params, FILE* fp, int dataLength);
    // One chunk: the next `dataLength` bytes of `fp` for image offset
    // `dataOffset`; -1, nothing sent, when fewer can be read.
    int DoPDFirmwareDownloadMode7(U16 deviceID, U32 ControllerId, U8 devType,
                                  KX_PD_FW_DOWNLOAD_PARAMS params, FILE* fp, int dataOffset,
                                  int dataLength);
    // The whole image in chunks of write-buffer mode 0x0E (activation
    // deferred).
    int ModeEPdFwdownLoad(U16 deviceID, U32 ControllerId, U8 devType,
                          KX_PD_FW_DOWNLOAD_PARAMS params, char* pFileName);
    // Activates the deferred image (write-buffer mode 0x0F, no data).
    int ModeFPdFwdownLoad(U16 deviceID, U32 ControllerId, U8 devType);
    // The library status when it is not 0, else the record's SCSI status.
    // The sense of a CHECK CONDITION is kept for refusedMode().
    int IssueSCSIPassthroughCmd(QJ_LIB_CMD_PARAM_T* libCmdParam);
    // Whether the last command's failure `result` is the device's refusal of
    // the download mode itself (ILLEGAL REQUEST: invalid command operation
    // code or invalid field in CDB; the abort of an ATA drive, which tells
    // no more): only then is another mode worth a try. Any other failure,
    // and above all one whose answer was lost, says nothing of that.
    bool refusedMode(int result, U8 devType) const;

  private:
    // The image `name`, opened once for the command through the opener and
    // rewound for each use, so that its length and every byte sent are of
    // the one file opened; null when it does not open.
    FILE* image(const std::string& name);

    // The option checks in their order; -1 after printing a refusal.
    int readOptions(ItCommand& command);
    int downloadToDrives(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr,
                         ItCommand& command);
    int downloadToExpanders(ItCommand& command);
    // Why the drive cannot take the download asked (its interface, a
    // deferred mode on SATA), or null.
    const char* refusalOf(const KX_PD_INFO& pd) const;
    // One drive, read and judged already: its row.
    changeplan::Outcome downloadToDrive(ItCommand& command, U16 deviceId, const KX_PD_INFO& pd,
                                        U8 lun);
    void row(const std::string& name, const char* text, int status);
    // The plan's rows are held until the adapter's page is settled, so that
    // a target whose answer was lost can say what became of the page.
    changeplan::RowSink heldRows();
    // A failed piece's outcome; one whose answer was lost marks its target.
    changeplan::Outcome pieceFailed(const char* text, int status);
    // Keeps the adapter's SAS IO unit page 1 once, before the command's
    // first prepare changes its device-missing delays; its read's status.
    int keepUnitPage1(const ItCommand& command);
    // A command whose every target failed leaves the adapter's page as it
    // found it; a target that took its image needs the delays it was given.
    void putBackUnitPage1(const ItCommand& command);
    // Writes the held rows, a target whose answer was lost with what became
    // of the page, then the adapter's row when the page could not be put
    // back.
    void endRows(const ItCommand& command);

    // Download settings, in force for every target of the command.
    int ctrlType_ = 0;
    U8 _bufferID = 0;
    bool forceActivate = false;
    U32 chunkSize = 0x8000;
    U8 lunNo = 0;
    U32 fileLength = 0;
    bool support16ByteCdb = false;

    // Per command.
    U8 modeType = 7;
    bool defaultMode = true;
    bool isModeERequested = false;
    bool isModeFRequested = false;
    bool activateNow = false;
    U8 overallStat = 0;
    KX_PD_FW_DOWNLOAD_PARAMS params{};
    std::string fwFileName;
    char filename[500] = {};
    FILE* image_ = nullptr;
    std::string imageName_;
    std::vector<U8> unitPage1_;
    bool unitPage1Kept_ = false;
    bool anyTargetTook_ = false;
    bool unitPage1PutBack_ = false;
    int unitPage1LeftStatus_ = 0;
    struct HeldRow {
        std::string name;
        std::string message;
        int status;
        bool answerLost;
    };
    std::vector<HeldRow> heldRows_;
    bool answerLost_ = false;
    // The sense key and code of the last CHECK CONDITION, 0 for none.
    U8 senseKey_ = 0;
    U8 senseCode_ = 0;
};
