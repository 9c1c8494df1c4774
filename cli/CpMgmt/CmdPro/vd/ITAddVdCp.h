// /cx add vd r0|r1|r10 [size=] [name=] drives=e:s-s [pi] on an HBA
// controller: one integrated-RAID volume on one new array of unconfigured
// drives. Every option, drive and size is checked against what the
// controller reports before the one add-configuration command, so a refused
// request leaves the adapter as it was. A controller without volume support
// (every IT adapter) gets "Unsupported command".
#pragma once

#include <vector>

#include "cli/CpMgmt/CmdPro/MWCliRootCp.h"
#include "libmods/PelUtil/ArList.h"
#include "libmods/PelUtil/TvTypes.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlInfo.h"

class CpController;
class KeyValueAdapter;
class ParsedObject;
class CorbelixItDp;

class ITAddVdCp : public MWCliRootCp {
  public:
    static constexpr const char* kFrameClass = "ITAddVdCp";

    ITAddVdCp();
    ~ITAddVdCp() override;

    static ITAddVdCp* create(unsigned short ctrlType);
    static ArrayList<unsigned short>* getSupportedTokenId();

    // 0 when the volume was made; -1 for a refused request (printed with its
    // reason, nothing sent that changes the adapter); the library's status
    // when it refused the configuration.
    int process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) override;

  protected:
    // The drives of drives= as device ids, in command order; false when a
    // named drive is not in the controller's list or nothing was named.
    bool GivenPdsValid(KeyValueAdapter& keyValues);
    // Options, drive groups, name, level and drive count; 0 or the status
    // already printed.
    int getPropertiesFromKeyval(KeyValueAdapter& keyValues);
    // Reads every requested drive afresh and refuses mixes and drives in use.
    bool isValidPdListProvided();
    // The span's block count from size= or the capacity; false when printed.
    bool validateUserGivenSize(KeyValueAdapter& keyValues);
    int getPdBlkSzMask(U64* mask, U16 blkSize);
    // Builds and sends the configuration record; the library's status, or -1
    // (printed) when a drive could not be read again.
    int createConfig();
    void findFreeArrayIDsTargetIDs(U8& arrayId, U8& targetId);

    int ctrlType = 0;
    U32 ctrlid = 0;
    CorbelixItDp* provider_ = nullptr;
    U8 userRl_ = 0;
    U8 pd_cnt = 0;
    U8 strpSz_ = 0;
    U8 supportedPI = 0;
    char msgBuf[150] = {};
    char vdName[20] = {};
    U64 maxArraySize = 0;
    U16 blockSize = 0;
    U64 usrGivenSize = 0;
    bool isRaid1E = false;
    bool isSASDrvpresent = false;
    bool isSATADrvpresent = false;
    bool is512BDrvpresent = false;
    bool is4kDrvPrsnt = false;
    bool isSSDDrvPresent = false;
    bool isHDDDrvPresent = false;
    bool isPIDrvPresent = false;
    bool isNonPIDrvPresent = false;
    bool isCfgDrvPresent = false;
    // A drive whose sector size is none a volume can be built on.
    bool isOddBlockDrvPresent = false;
    KX_CTRL_INFO qjCtrlInfo;
    std::vector<U8> pdListPtr;
    ArrayList<unsigned short>* usrDrvListPtr = nullptr;
    std::vector<U8> cfgData;
};
