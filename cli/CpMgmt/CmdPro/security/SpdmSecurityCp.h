// The processor of a controller's SPDM certificate slots: the state of one
// slot, a certificate signing request the controller makes for a slot and
// saves to a file, a certificate chain imported into a slot (optionally
// sealing it), a slot invalidated, and the chain a slot holds saved to a
// file. /cx show|export|import|set|get security spdm slotgroup=x slot=y ...
#pragma once

#include <string>

#include "cli/CpMgmt/CmdPro/MWCliRootCp.h"
#include "libmods/PelUtil/ArList.h"
#include "libmods/PelUtil/TvTypes.h"
#include "libmods/PelUtil/json/elements.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxMfgExtPages.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxSecurityPage0.h"

class Adapter;
class CmdObject;
class CpController;
class ParsedObject;

// The row of "Slot Status Details" for a slot whose security page read
// answered secPageRetVal (non-zero: the slot holds no certificate).
json::Object spdmSlotStatusRow(U8 slotGroup, U8 slot, int secPageRetVal,
                               const CLI_MPI26_CONFIG_PAGE_SECURITY_0& page,
                               const CLI_CONFIG_PAGE_EXT_MFG_PAGE_50& page50);

// The subject text of a subject file's bytes: its first line, of at most 254
// characters, without the blanks around it and without its line ending.
std::string spdmSubjectOf(const std::string& fileBytes);

class ReplacingFile;

class SpdmSecurityCp : public MWCliRootCp {
  public:
    SpdmSecurityCp();
    ~SpdmSecurityCp() override = default;

    // A new processor for controller kinds 7 and 15, else null.
    static SpdmSecurityCp* create(U16 ctlType);
    // TOKEN_CPID_SPDM_SECURITY only; the caller deletes the list.
    static ArrayList<unsigned short>* getSupportedTokenId();

    int process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) override;

    // Support check, slot validation and the page reads the verb needs; 0,
    // or the status already reported.
    int getBasicSecurityInfo(CpController* cpControllerPtr, CmdObject* cmdObjectPtr);
    int handleShowSlotStaus(CpController* cpControllerPtr);
    int handleExportCSR(CpController* cpControllerPtr);
    int handleImportCSR(CpController* cpControllerPtr);
    int handleInvalidateSlot(CpController* cpControllerPtr);
    int handleGetCSR(CpController* cpControllerPtr);
    // The subject file into subjectName; 0 on success, else already reported.
    int validateAndReadSubject();

  private:
    // Ends an import or invalidation with the controller's answer: its text
    // on a failure; a reset asked for counts as done.
    int finishChange(int status);
    // The text of a failing status: the HBA library's on an IT controller,
    // the firmware's on a RAID controller.
    std::string statusText(int status);
    const CERTIFICATE_ALGORITHM_RECORD& algorithmsOfGroup() const;
    // The file `bytes` into `file` (made for fileName), whole or not at all;
    // 0, else reported.
    int saveFile(ReplacingFile& file, const U8* bytes, size_t size, const char* tooLongText,
                 bool tooLong);

    int secPageRetVal = 0;
    U16 operation = 0;
    U8 slotGroup = 0;
    U8 slot = 0;
    std::string fileName;
    std::string subjectFile;
    std::string subjectName;
    std::string opStat;
    bool optSeal = false;
    bool optInavlidate = false;
    bool optForce = false;
    Adapter* adpPtr = nullptr;
    // An IT controller is reached through the HBA library by these.
    bool onHba = false;
    int hbaCtrlType = 0;
    unsigned int hbaCtrlId = 0;
    CLI_CONFIG_PAGE_EXT_MFG_PAGE_50 extMfgPage50;
    CLI_MPI26_CONFIG_PAGE_SECURITY_0 securityPage0;
};
