// The root processor and the base of every command processor: it owns the
// run's shared result state and prints the one standard result block that
// ends each command.
#pragma once

#include <string>

#include "cli/CpMgmt/CmdPro/CommandProcessor.h"
#include "libmods/PelUtil/ArList.h"
#include "libmods/PelUtil/TvTypes.h"
#include "libmods/PelUtil/json/elements.h"

class CpController;
class ParsedObject;
class RaidManager;
struct PdDataInfo;

// Set when a controller reports OEM code 3; selects the OEM wording for the
// rest of the process.
extern bool isOEMzr;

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
};
