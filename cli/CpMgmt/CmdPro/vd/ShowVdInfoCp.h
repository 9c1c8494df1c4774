// The virtual-drive show processor: the summary table of one, several or all
// virtual drives (/cx/vN show), their detailed report (show all), their
// automatic background-initialisation and SCSI unmap settings, and the
// progress of their background operations with the time left (show init, cc,
// bgi, migrate, erase; also for JBOD volumes, /cx/jbodN show init|erase).
#pragma once

#include <string>

#include "cli/CpMgmt/CmdPro/MWCliRootCp.h"
#include "libmods/PelUtil/ArList.h"
#include "libmods/PelUtil/TvTypes.h"
#include "libmods/PelUtil/json/elements.h"
#include "libmods/RaidLib/RaidElem/VdData.h"

class Adapter;
class CpController;
class KeyValueAdapter;
class ParsedObject;
class VirtualDisk;

class ShowVdInfoCp : public MWCliRootCp {
  public:
    // The background operation a progress request asks about.
    enum VdOpCode : U8 {
        kOpInit = 0,
        kOpCc = 1,
        kOpBgi = 2,
        kOpMigrate = 4,
        kOpErase = 5,
    };
    // Room of the time-left text.
    static constexpr size_t kTimeBufferSize = 128;

    ShowVdInfoCp() = default;
    ~ShowVdInfoCp() override = default;

    // A new processor for controller kind 7, else null.
    static ShowVdInfoCp* create(U16 ctlType);
    // TOKEN_CPID_SHOW_VD_INFO only; the caller deletes the list.
    static ArrayList<unsigned short>* getSupportedTokenId();

    int process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) override;

    // The four-key status row of one virtual drive ("VD" or "JBOD").
    void crtDtldStatus(U8 ldNumber, int retCode, std::string opStat, json::Object& row, bool isVD);
    // 0 when the drive's kind (ordinary or JBOD volume) is the one the request
    // names; else -1, after a failed status row unless isAllTkn is set.
    int validateIsVDorEPD(VirtualDisk* vd, bool isUserReqisVD, char* operation, bool isAllTkn,
                          U16 ldNumber);

    // The progress row of one operation of one drive.
    void showVdOpProgress(U8 ldNumber, VD_PROGRESS mrLdProgress_, U8 VdOp, json::Object& objVd,
                          bool pointInTimeProgressSupported, bool isVD);
    // The time left of an operation at progVal (in 1/65535), from the seconds
    // elapsed or, with point-in-time progress, the seconds of the last per
    // cent; written into timeBuffer (kTimeBufferSize bytes). The drive
    // operations' progress report uses the same rule.
    static void formatEstimatedTimeLeft(U32 progVal, U32 elapsedSecsForLastOnePercent,
                                        char* timeBuffer, U16 elapsedSecs,
                                        bool pointInTimeProgressSupported);

  private:
    // One virtual drive's branch of the walk; its status row goes to arrStat.
    void showOne(VirtualDisk* vd, U8 ldNumber, KeyValueAdapter& attrs, Adapter* adapter,
                 json::Array& table, json::Object& row, int* unmapStatus);
    void showProgress(VirtualDisk* vd, U8 ldNumber, KeyValueAdapter& attrs, json::Array& table,
                      json::Object& row, json::Object& status);

    bool printlegends = false;
    bool isVD = false;
    bool allLDorEPD = false;
    bool VdShowAll = false;
    bool partialErr = false;
    bool pointInTimeProgressSupported = false;
    int oem = 0;
    VirtualDisk* vdPtrLeg = nullptr;
};
