// The full controller report (/cx show zebLog [logfile[=filename]]): one long
// plain-text report of the host, the controller, its high-availability state,
// properties and energy pack, every drive and virtual drive, the event log and
// the firmware terminal log. Every line goes through the numbered-message
// printer, so the logfile option sends the report to its file like any other
// printed text; no JSON result is built.
#pragma once

#include <string>

#include "cli/CpMgmt/CmdPro/MWCliRootCp.h"
#include "libmods/PelUtil/ArList.h"
#include "libmods/PelUtil/TvTypes.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxBbu.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlInfo.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxLdInfo.h"

class CpController;
class ParsedObject;
class RaidManager;

class SwZebLogCp : public MWCliRootCp {
  public:
    explicit SwZebLogCp(U16 cpId);
    ~SwZebLogCp() override;

    // A new processor for controller kind 7, else null.
    static SwZebLogCp* create(U16 ctlType);
    // TOKEN_CPID_CTRL_MW_ZEBLOG only; the caller deletes the list.
    static ArrayList<unsigned short>* getSupportedTokenId();

    int process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) override;

    // The report from the records process read; 0 or the first non-zero
    // status of the drive, virtual-drive or event section.
    int print(CpController* cpControllerPtr, U8 adapterDisplayId);

    // Host section pieces; each leaves its lines out when its source is
    // missing.
    void GetPresentTime();
    void GetOSVersion(int flag);
    void GetMemInfo();
    void GetDrvInfo();
    void GetProcessorInfo();

    // The event-log section: 0, -1 or the firmware status of a failed read.
    int PrintEventDetails(CpController* cpControllerPtr);
    // The time text of one event stamp into buffer (at least 100 bytes).
    static int InterpretTimeFormat(U32 timeStamp, char* buffer);
    static int isLeap(int year);

    // The drive and virtual-drive sections: 0 or the first failure status.
    int PrintPDInfo(CpController* cpControllerPtr, U8 adapterDisplayId);
    int SCSIReadDefect(CpController* cpControllerPtr, U16 deviceId);
    int PrintLDInfo(CpController* cpControllerPtr, U8 adapterDisplayId);
    int PrintLDDataReduSpaceInfo(CpController* cpControllerPtr, KX_LD_INFO* ldInfo);
    int PrintPdInLdInfo(CpController* cpControllerPtr, U8 targetId);

  private:
    void printControllerSection();
    void printHighAvailabilitySection();
    void printPropertiesSection();
    void printEnergyPackSection();
    void printTermLogSection(CpController* cpControllerPtr, U8 adapterDisplayId);
    // The memory or processor line from the host-hardware report.
    void printHostHardwareValue(const char* key, size_t offset, bool wholeLine, char endChar,
                                const char* label, bool memoryLine);

    RaidManager* rmPtr = nullptr;
    KX_CTRL_INFO mrCtrlInfo_;
    KX_BBU_STATUS mrBbuStatus_;
    KX_BBU_DESIGN_INFO mrBbuDesignInfo_;
};
