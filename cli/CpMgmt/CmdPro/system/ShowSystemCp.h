// The controller-less show commands: "show" (the host and one row per
// controller), "show ctrlcount", "show all" (the same with the drives that
// need attention) and "show file=" (a firmware image on disk). They run once
// for the whole host and print their own result object.
#pragma once

#include <string>
#include <vector>

#include "cli/CpMgmt/CmdPro/MWCliRootCp.h"
#include "cli/CpMgmt/CmdPro/firmware/FlashImageFormat.h"
#include "libmods/PelUtil/ArList.h"
#include "libmods/PelUtil/TvTypes.h"
#include "libmods/PelUtil/json/elements.h"

class CpController;
class CpControllerMgmt;
class ParsedObject;
class PhysicalDevice;
struct _KX_DRV_PCI_INFORMATION;

// Drive order of the drives needing attention: enclosure device id, then
// slot; a drive whose place cannot be read compares equal.
int sortPDs(PhysicalDevice** p1, PhysicalDevice** p2);

class ShowSystemCp : public MWCliRootCp {
  public:
    ShowSystemCp();
    ~ShowSystemCp() override;

    // A processor for the controller kind 0 (no controller), else null.
    static ShowSystemCp* create(U16 ctlType);
    // TOKEN_CPID_SYSTEM_SHOW; the caller deletes the list.
    static ArrayList<unsigned short>* getSupportedTokenId();

    // 0, 250 for a busy controller, the image report's status for
    // "show file=", or the first failure a report printed.
    int process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) override;

    void getHeadline(json::Object& headline);
    void PrintCtrlCount(U8 count);
    void ShowSystemSummary(U8 count);
    void ShwSystemOverview(CpController* cpControllerPtr, U8 count);
    int GetBasicSystemInfo(U8 count, json::Object& info);
    // kind: the library kind of the controller's id.
    int GetBasicCtrlInfo(int kind, CpController* cpControllerPtr, json::Array& rows);
    int GetCtrlInfo(CpController* cpControllerPtr, json::Object& row);
    int GetITCtrlInfo(int kind, CpController* cpControllerPtr, json::Object& row);
    int getITPciInfo(int kind, U32 ctrlId, _KX_DRV_PCI_INFORMATION* info);
    int GetNAPdInfo(json::Object& needAttention);
    int GetPDInfo(CpController* cpControllerPtr, json::Array& rows);
    std::string getCtrlLegends();
    int ShowFirmwareImage(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr);

    // --- "show file=": the firmware image file held in memory and its report.
    // The whole file, or null when it cannot be opened, is empty or cannot
    // be read whole; the buffer belongs to the processor.
    U8* readFile2Buffer(const char* file_name, U32& filesize);
    // The word-step scan over the buffer into FlashHeader; the count found.
    U32 getFlashHeadersInMem(U8* file_buffer, U32 file_size);
    // The file is to be read as an MPI image of an IT adapter.
    bool isITFirmware(U8* imageBuf, U64 imageSize, U32 flashHeaders);
    const char* EnvGet(const char* PtrName, _FW_ENV_DATA* PtrEnvData);
    // Fills pnpId from the SBR component that starts at `file_buffer`.
    void extractSBRPnPId(U8* file_buffer);
    void rtrim(char* text);
    bool isSignedFirmware(U8* imageBuf);
    int CheckSignatureFields(U8* imageBuf);
    // Prints the IT report or its refusal; 0 or -1.
    int readITImageContents(U8* fwImageFile, U64 imageSize);
    bool isCompleteFlashImage(U8* imageBuf, U64 imageSize, bool& flashLayout, bool determine);

  private:
    // What a walk over the controllers did.
    struct RowWalk {
        bool handled = false;      // a RAID or HBA controller had its row built
        bool raidPresent = false;  // one of them was a RAID controller
        int lastRow = 0;           // the result of the last row built
    };
    // Builds one row per RAID and HBA controller in display order into the
    // two arrays, sets the response's overview members to them and rebuilds
    // the status block from each row's result and `text`.
    RowWalk addControllerRows(const std::string& text, json::Object& status, json::Array& raidRows,
                              json::Array& hbaRows);
    // Fills the headline and the basic system information every report
    // starts with; the latter's status.
    int beginReport(U8 count, json::Object& status, json::Object& basic);
    // The firmware's own words for a status when it has any, else `fallback`.
    std::string failureText(int status, const char* fallback);
    // Keeps the first failure that reached a printed report, so that the run
    // never ends 0 after a row, a host read or the drive step failed.
    void noteFailure(int status);
    // The status block's code when it shows a failure, else the first
    // failure met; 0 when nothing failed.
    int runStatus() const;
    // Fills the status block (on the headline) and remembers its code.
    void buildStatus(int code, const std::string& text, json::Object& status);
    // A block about to be printed as a success while a step before it
    // failed shows that failure instead, so block and exit code agree.
    void settleStatus(const std::string& text, json::Object& status);

    CpControllerMgmt* CpCtrlMgmtPtr = nullptr;
    ArrayList<CpController*>* cpControllerListPtr = nullptr;
    PhysicalDevice* pdPtrTmp = nullptr;
    int firstFailure_ = 0;
    // What failed, when no block of the report says it (a list cut short,
    // each controller whose row could not be read, in display order); the
    // description names them all.
    std::vector<std::string> failureTexts_;
    std::string failuresText() const;
    // The row of a controller that could not be read, in its place: its
    // number, "Failed" with the status in the model column, "-" elsewhere.
    void addFailedRow(U8 number, int status, bool raid, json::Array& raidRows, json::Array& hbaRows);
    int blockStatus_ = 0;

    // --- "show file=" state.
    // Prints the refusal block of an image file; -1.
    int refuseImage(const std::string& text);
    // The component listing of a RAID controller image; 0, or -1 after a
    // refusal of a component that points outside the file.
    int listImageComponents();
    // The version text of a found component, or false with imageDamage_ set.
    bool componentVersion(const FlashHdrInfo& info, std::string& text);
    std::vector<U8> fileBytes_;
    U8* file_buffer = nullptr;
    U32 file_size = 0;
    FlashHdrInfo FlashHeader[kMaxFlashHeaders];
    U32 TotalFlashHeaders = 0;
    char pnpId[128] = {};
    // Why the file was found damaged; empty while it was not.
    std::string imageDamage_;
};
