// The drive operation status processor: the progress of each selected drive's
// rebuild, copyback, initialisation, erase, sanitize or patrol read with the
// time left (show rebuild|copyback|initialization|erase|sanitize|patrolread),
// and the drive's counters and health data: the controller's drive and slot
// error counters (show errorcounters), the drive's own PHY error counters
// (show phyerrorcounters) and its SMART data (show smart).
#pragma once

#include <string>

#include "cli/CpMgmt/CmdPro/MWCliRootCp.h"
#include "cli/CpMgmt/CmdPro/drive/DrivePaths.h"
#include "libmods/PelUtil/ArList.h"
#include "libmods/PelUtil/TvTypes.h"
#include "libmods/PelUtil/json/elements.h"
#include "libmods/RaidLib/RaidElem/PdData.h"

class CpController;
class EnclSlotId;
class KeyValueAdapter;
class ParsedObject;
class PhysicalDevice;

class ShowDrvOpStatus : public MWCliRootCp {
  public:
    // Room of the time-left text.
    static constexpr size_t kTimeBufferSize = 128;

    ShowDrvOpStatus() = default;
    ~ShowDrvOpStatus() override = default;

    // A new processor for controller kind 7, else null.
    static ShowDrvOpStatus* create(U16 ctlType);
    // TOKEN_CPID_SHOW_DRV_OPER_STAT only; the caller deletes the list.
    static ArrayList<unsigned short>* getSupportedTokenId();

    int process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) override;

    // The time left of an operation at progVal (in 1/65535), by the rule of
    // the virtual-drive progress report; written into timeBuffer
    // (kTimeBufferSize bytes).
    static void formatEstimatedTimeLeft(U32 progVal, U32 elapsedSecsForLastOnePercent,
                                        char* timeBuffer, U16 elapsedSecs,
                                        bool pointInTimeProgressSupported);
    // The time left from a drive's progress entry, from the seconds its last
    // per cent took (point-in-time progress only).
    static std::string driveTimeLeft(U16 progress, U16 secondsForLastPercent);

    // The legend under the SAS PHY counter tables.
    static std::string getLegends();
    // The text of a SATA PHY event counter by the low 12 bits of its
    // identifier, or null for a counter without one.
    static const char* find_phy_desc(U16 id);

    // The rows of a drive's PHY log, as the report shows them. A SATA PHY
    // event counter log (512 bytes) fills `drive` with the named counters and
    // "Details"; a SAS protocol-specific port page fills `phys` with one copy
    // of `row` per PHY. Both walks stop at the end of the buffer or at a
    // length that runs past it. False when a SAS buffer is not that page.
    static void sataPhyEvents(const U8* log, json::Object& drive);
    static bool sasPhyCounters(const U8* log, json::Object& row, json::Array& phys);

    enum class Form {
        Rebuild,
        Copyback,
        Initialization,
        Erase,
        Sanitize,
        PatrolRead,
        PhyErrorCounters,
        Smart,
        ErrorCounters,
    };

  private:
    // One drive whose progress read succeeded, by form; failures go to the
    // drive's status row and the overall status.
    void progressStep(PhysicalDevice* pd, const std::string& name, bool isEpd,
                      const PD_PROGRESS& progress, json::Object& row);
    void errorCountersStep(PhysicalDevice* pd, const std::string& name);
    void phyStep(PhysicalDevice* pd, const std::string& name, json::Object& row);
    void smartStep(PhysicalDevice* pd, const std::string& name);
    // The slot counters of the selected slots that hold no drive.
    void emptySlotPass(CpController* cpControllerPtr, ArrayList<EnclSlotId*>& slots);

    void statusRow(const std::string& name, const std::string& message, int status);
    void fail(int status);
    std::string fwText(int status);

    Form form_ = Form::Rebuild;
    drivepaths::Overall overall_;
    bool legend_ = false;
    bool pointInTime_ = false;
    json::Array errorCounters_;
};
