// The processor of /cx add vd in all its forms: virtual drives on new drives
// or on the free space of a disk group, several from one command, dedicated
// spares, one virtual drive (or JBOD, EPD) per drive and SSD-cache drives.
// Its operations are spread over files named for what they hold:
// AddVDCp.cpp (class, properties, command flow), AddVDCpDrives.cpp (drive
// lists, size check), AddVDCpLayout.cpp, AddVDCpResult.cpp, AddVDCpSpares.cpp,
// AddVDCpEach.cpp and AddVDCpCache.cpp.
#pragma once

#include <string>
#include <vector>

#include "cli/CpMgmt/CmdPro/MWCliRootCp.h"
#include "libmods/PelUtil/ArList.h"
#include "libmods/PelUtil/TvTypes.h"
#include "libmods/PelUtil/json/elements.h"
#include "libmods/RaidLib/RaidElem/UnConfiguredVd.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxConfig.h"

class ArraySpaceInfo;
class CmdObject;
class CpController;
class DiskGroup;
class ParsedObject;
class PhysicalDevice;
class RaidManager;
class UnCfgdVdOnFreeSpOnPd;
class UnCfgdVdOnFreshPd;
class VdId;
// For the layout steps.
class Adapter;
class KeyValueAdapter;
struct KX_CTRL_INFO;

// One drive named by its location, for the per-drive forms.
struct __pdId {
    __pdId();
    __pdId(U8 slot, U16 enclosure);

    // The drive at this location in the current command's configuration
    // snapshot, or null.
    PhysicalDevice* getpd() const;
    // "enclosure:slot", for example "252:3".
    std::string str() const;

    U8 slot;
    U16 enclosure;  // the enclosure's device id
};

class AddVDCp : public MWCliRootCp {
  public:
    AddVDCp();
    ~AddVDCp() override;

    // A new processor for controller kind 7, else null.
    static AddVDCp* create(U16 ctlType);
    // TOKEN_CPID_ADD_VD only; the caller deletes the list.
    static ArrayList<unsigned short>* getSupportedTokenId();

    int process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) override;

    // --- properties (AddVDCp.cpp) ---
    // Reads the attributes into the members; 0 or the status of the first
    // failing rule, whose failure is already recorded.
    int getPropertiesFromKeyval(CmdObject* cmdObjectPtr, CpController* cpControllerPtr);
    // False where the write policy is not validated against the controller's
    // list (one OEM's controllers).
    bool skipWritePolCheck(CpController* cpControllerPtr);

    // --- drive lists and size check (AddVDCpDrives.cpp) ---
    int createUserPdList(CpController* cpControllerPtr, CmdObject* cmdObjectPtr);
    int validateUserGivenSize(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr,
                              U64 sizeInBlocks, U16 numDrives, U8 calculated);

    // --- layouts (AddVDCpLayout.cpp) ---
    int cfgOnNewArray(CpController* cpControllerPtr, VdId** newVdId, CmdObject* cmdObjectPtr);
    // The sizes after the first (followingSizes_ of them) laid after the
    // first in req, with their names; 0, or the status with *message.
    int layoutFollowing(UnCfgdVdOnFreshPd& req, const KeyValueAdapter& attrs, U16 vdBlockSize,
                        int firstName, std::string* message);
    // The same after the first size on the free space of a drive group.
    int layoutFollowing(UnCfgdVdOnFreeSpOnPd& req, const KeyValueAdapter& attrs,
                        U16 vdBlockSize, int firstName, std::string* message);
    int cfgOnFreeSpace(CpController* cpControllerPtr, DiskGroup* dgPtr, VdId** newVdId,
                       U8 sizeIndex, U8 afterLd, CmdObject* cmdObjectPtr);
    // Frees every segment of the list and the list; null is accepted.
    int deleteArrSpInfoList(ArrayList<ArraySpaceInfo*>* arrSpInfoListPtr);

    // --- results (AddVDCpResult.cpp) ---
    // Records retCode with the composed description and returns retCode.
    int returnStatus(int retCode, std::string message, bool isVD = true, bool isEPD = false);
    void crtDtldStatus(U8 ldNumber, std::string property, std::string value, int retCode,
                       std::string message, json::Object& row);
    // Firmware status reported for each configuration-rule error of
    // RaidManager::getDgFromPds.
    static const int cfg_msgID_Array[13];

    // --- one virtual drive per drive (AddVDCpEach.cpp) ---
    int processR0each(CpController* cpControllerPtr, CmdObject* cmdObjectPtr);
    int processEPDEach(CpController* cpControllerPtr, CmdObject* cmdObjectPtr);

    // --- dedicated spares and spin-up (AddVDCpSpares.cpp) ---
    int validatenCreateSpareList(CpController* cpControllerPtr, CmdObject* cmdObjectPtr,
                                 U16 blockSizeOfVd);
    int SpinUpDrives(ArrayList<ArrayList<PhysicalDevice*>*>* pdListListPtr);

    // --- SSD-cache drives and caching (AddVDCpCache.cpp) ---
    int processcc(CpController* cpControllerPtr, CmdObject* cmdObjectPtr);
    int configSSSCD(CpController* cpControllerPtr, CmdObject* cmdObjectPtr);
    int associateVDToCachePool(CpController* cpControllerPtr, U8 ldNumber);
    // A command whose new virtual drives join the cache pool ("cachevd")
    // reads the pool before the add: 0, or the failure recorded (no cache
    // drive, the pool unreadable), with nothing sent.
    int readCachePoolFirst(CpController* cpControllerPtr);
    // The pool read first with the new virtual drives (target ids) added,
    // written once after the add; 0 or the write's status.
    int joinCachePool(CpController* cpControllerPtr, const std::vector<U8>& targetIds);
    int enblDsblSSDCaching(U8 ldNumber, bool enbl, CpController* cpControllerPtr, U8 ssdID);
    // Whether the controller lets volumes be put into and out of SSD caching
    // by hand, and the text of its refusal.
    static bool takesSsdCaching(Adapter* adapter);
    static std::string noSsdCachingText();

  protected:
    friend struct __pdId;

    // Frees each per-array list and the list of lists.
    void freeUserPdLists();

    // --- steps both layouts share (AddVDCpLayout.cpp) ---
    // Each records its failure through returnStatus and returns its status.
    int layoutStrip(UnConfiguredVd& req, const char* failureText);
    void layoutPolicies(UnConfiguredVd& req);
    int layoutSsdWriteCache(Adapter* adapter, UnConfiguredVd& req);
    // Reads the controller record into *info for the steps after it.
    int layoutPowerSaving(CpController* cpControllerPtr, UnConfiguredVd& req, KX_CTRL_INFO* info);
    int layoutEmulationCbPiUnmap(Adapter* adapter, UnConfiguredVd& req,
                                 const KeyValueAdapter& attrs, const KX_CTRL_INFO& info,
                                 const char* forcedEmulationText);
    int layoutSparesAndTargetIds(CpController* cpControllerPtr, CmdObject* cmdObjectPtr,
                                 Adapter* adapter, UnConfiguredVd& req,
                                 const KeyValueAdapter& attrs, U16 blockSizeOfVd);
    // Drops the request on new drives with the span lists handed to it.
    void releaseFreshRequest();

    // --- per-drive forms (AddVDCpEach.cpp) ---
    // The drives a per-drive form handles, named or unconfigured, each known
    // to the controller; 0, or -1 with the failure recorded.
    int buildEachPdIdList(CpController* cpControllerPtr, CmdObject* cmdObjectPtr,
                          std::vector<__pdId>& pdIds, bool isVD, bool isEPD);

    ArrayList<ArrayList<PhysicalDevice*>*>* userPdListListPtr_ = nullptr;
    bool allSSDs = false;  // every drive of the array list built last is an SSD
    bool anySSD = false;   // at least one listed drive is an SSD
    U8 userRl_ = 0;
    U8 strpSz_ = 0;
    U8 wPolicy_ = 0;
    U8 rPolicy_ = 0;
    U8 pdCache_ = 0;
    U8 bbuBadCache_ = 0;
    U8 GFType_ = 0;  // 25: not given
    U8 cahed_r_direct = 0;
    int cbsizevalue_ = 0;
    int cbmodevalue_ = 0;
    int strpSize_retCode = 0;  // 3: the given strip is not a power of two
    int hsp_start_index = 0;   // first spare drive in the drive attributes
    int pd_cnt = 0;
    int dg_cnt = 0;
    int pd_perarray = 0;
    U8 fresh_vd_cnt = 0;  // virtual drives built on new drives (indexes the names)
    // The sizes after the first that the add on new drives lays after it in
    // the same record (the sizes 1..n of the command), so that every one is
    // placed from the one configuration read before the add.
    int followingSizes_ = 0;
    // The size (its index in the command) that did not fit beside the
    // others when they were laid out; -1 when none was refused.
    int refusedSize_ = -1;
    // The manufacturing defaults and controller information the layout of
    // each virtual drive judges its power saving by, read once for every add
    // of the command (an add changes neither what they say of it).
    bool powerRecordsRead_ = false;
    std::vector<U8> heldMfc_;
    std::vector<U8> heldInfo_;
    // The cache pool as read before the add of a "cachevd" command.
    bool cachePoolRead_ = false;
    std::vector<U8> cachePool_;
    U8 nonShared_ = 0;
    U8 isSSCDVd_ = 0;
    int oem = 0;
    U8 epdMode_ = 0;
    U8 spareCnt = 0;
    PdList* spareListPtr = nullptr;
    char msgBuf[150] = {};
    UnCfgdVdOnFreeSpOnPd* vdOnFs = nullptr;
    UnCfgdVdOnFreshPd* vdOnFrshPd = nullptr;
};

// Power-saving code of a command that names no gf= level.
constexpr U8 ADDVD_GF_NOT_GIVEN = 25;
