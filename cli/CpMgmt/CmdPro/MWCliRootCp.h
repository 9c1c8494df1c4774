// The root processor and the base of every command processor: it owns the
// run's shared result state and prints the one standard result block that
// ends each command.
#pragma once

#include <string>
#include <type_traits>

#include "cli/CpMgmt/CmdPro/CommandProcessor.h"
#include "libmods/PelUtil/ArList.h"
#include "libmods/PelUtil/RunFlags.h"
#include "libmods/PelUtil/TvTypes.h"
#include "libmods/PelUtil/json/elements.h"

class CmdObject;
class CpController;
class EnclSlotId;
class KeyValueAdapter;
class ParsedObject;
class PhysicalDevice;
class RaidManager;
class VirtualDisk;
struct KX_PD_LIST;

// One drive of an IT or IR controller's sorted drive table.
struct PdDataInfo {
    U16 enclId;
    U16 slotId;
    U16 deviceId;
    U64 sasAddr;
    U16 enclDevID;
};

// Drive order: enclosure device id, then slot; drives without an enclosure
// last. A comparator for ArrayList::sort.
int sortDrives(PhysicalDevice** p1, PhysicalDevice** p2);
// A hexadecimal text ("0x" optional, leading blanks skipped) up to its first
// other character; 0 for none.
unsigned long atoh(const char* str);


// Every processor of the RAID path serves one controller kind: the wrapper of
// a RAID-library controller.
constexpr U16 kRaidControllerKind = 7;

// A new processor of type T for a RAID controller, else null; the
// factories try the next creator of the id on null.
template <class T>
T* createForRaidController(U16 controllerType) {
    if (controllerType != kRaidControllerKind)
        return nullptr;
    if constexpr (std::is_constructible_v<T, U16>)
        return new T(controllerType);
    else
        return new T();
}

class MWCliRootCp : public CommandProcessor {
  public:
    MWCliRootCp();
    ~MWCliRootCp() override;

    static MWCliRootCp* create(U16 controllerType);
    // The verbs the root processor serves; the caller deletes the list.
    static ArrayList<unsigned short>* getSupportedTokenId();

    int process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) override;
    virtual int printError(U8 retCode, U8 adpDisplayId, char* errorMsg);

    // Prints the standard result block, once per command; returns retCode.
    int handleOuput(int retCode, std::string opstat);
    void setError(int retCode, std::string opstat);
    U8 getctrlId();
    void setctrlId(CpController* cpControllerPtr);
    void write(json::Object& objStat);
    void buildnPrintObj(json::Object& objStat, json::Object& objObj);
    // The firmware-status text; statStr must hold 98 bytes.
    void getFWErrorMsg(U32 statCode, char* statStr);
    std::string getfwerrordescription(int error);
    void crtDtldStatusForLdOp(U8 ldNumber, std::string VdProp, int retCode, std::string opstat,
                              json::Object& objStat, bool isVD, bool isEPD);
    std::string TixGetLegends();

    // Object selections of a command, resolved against the controller; each
    // object that cannot be found becomes a row of the detailed status.
    int extractDriveList(CpController* cpControllerPtr, CmdObject* cmdObjectPtr,
                         ArrayList<PhysicalDevice*>* drvListPtr,
                         ArrayList<EnclSlotId*>* esListPtr);
    int qjExtractDriveList(CpController* cpControllerPtr, CmdObject* cmdObjectPtr,
                           ArrayList<unsigned short>* drvListPtr);
    int qjExtractVDList(CpController* cpControllerPtr, CmdObject* cmdObjectPtr,
                        ArrayList<unsigned short>* ldListPtr);
    int GetEnclConfigInfo(int ctrlType, int EnclID, int ctrlID);
    int createSortedPdData(KX_PD_LIST** kxPdListPtr);
    void buildDrvCmdStatus(char* drvNumStr, char* cmdDescStr, int statusCode);
    void buildVdCmdStatus(char* ldNumStr, char* cmdDescStr, int statusCode);
    int validateVDorEPDList(CpController* cpControllerPtr, KeyValueAdapter& KeyValues,
                            char* operation, bool& isVD, bool& allLDorEPD);
    int validateIsVDorEPD(VirtualDisk* vdPtr, bool isUserReqisVD, char* operation, bool isAllTkn,
                          U16 ldNumber, bool isEPD);
    int isVdInUsrList(VirtualDisk* vd, KeyValueAdapter& KeyValues);
    int isDgInGivenDgList(unsigned int dgnum, KeyValueAdapter& KeyValues);
    int isVdInGivenDgList(VirtualDisk* vd, KeyValueAdapter& KeyValues);
    int isPdInGivenDgList(PhysicalDevice* pd, KeyValueAdapter& KeyValues);
    int GivenPdsValid(KeyValueAdapter& KeyValues);
    // Whether every enclosure and slot number of the command's drive list
    // (and of a copyback target) fits the field of a drive address that it
    // goes into: cut down, a larger number would name another drive. The
    // path forms are held to these limits by the parser already.
    static bool driveNumbersFit(KeyValueAdapter& KeyValues);
    static bool enclosureNumberFits(U32 number) { return number <= kMaxEnclosureNumber; }
    static constexpr U32 kMaxEnclosureNumber = 0xFFFF;  // an enclosure device id
    static constexpr U32 kMaxSlotNumber = 0xFF;         // a drive address's slot
    // The refusal of a typed number that the field it is sent in cannot
    // hold, for the options whose processors take their numbers as they
    // come; null when every number of the command fits. Judged before the
    // processor runs, so nothing of a refused command is sent.
    static const char* numberPastItsField(CmdObject& command, U16 controllerKind);

    // A command's own failure text with the reason a file failed: "File
    // write failed: cannot write /dev/full: No space left on device". The
    // text alone when there is no reason.
    static std::string withReason(const std::string& text, const std::string& reason);
    // The description of a failed write to the run's output file.
    static std::string outputWriteFailure();

    // A command form that no processor serves yet: records the answer of a
    // command without a processor and returns its status (-1).
    int unsupportedCommand();

    // Report processors' status rule: the description a status ends with.
    // Success keeps the given text (okText when none); a failure takes the
    // firmware text of its status when there is one, else the given text,
    // else a description this run already recorded, else failText.
    std::string settledDescription(int code, const std::string& text, const std::string& okText,
                                   const std::string& failText);

  private:
    // The records cut short in this run when the processor began.
    U64 cutsAtStart_ = 0;

  protected:
    json::Array& arrStat;
    json::Array& arrObjObj;
    json::Object& objObj;
    std::string& errorDesc;
    std::string& OprStr;
    char msgStr[200];
    PdDataInfo* pdDataVal = nullptr;
    bool Invalidencl = false;

    static U8 ctrlId;
    static bool NoCtrlCase;
    static RaidManager* rmPtr_;
    static CpController* cpCtrlrPtr_;
    static int errorCode;
    static bool SplFlag;
    static bool errorHandled;
    // A block of this run reported that the output file failed: the run
    // then fails whatever status its processor returned.
    static bool outputFailed;
};
