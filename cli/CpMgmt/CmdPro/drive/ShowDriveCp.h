// The drive show processor: one summary row per drive with its legend (show),
// the detailed report of each drive and the spare section of a hot spare
// (show all), the accumulated power-on hours (show poh [ignoreselftest]), the
// security key id (show securitykey keyid) and the JBOD and EPD reports
// (show jbod [all]), on a drive selection of one controller.
#pragma once

#include <string>

#include "cli/CpMgmt/CmdPro/MWCliRootCp.h"
#include "cli/CpMgmt/CmdPro/drive/DrivePaths.h"
#include "libmods/PelUtil/ArList.h"
#include "libmods/PelUtil/TvTypes.h"
#include "libmods/PelUtil/json/elements.h"

class CpController;
class ParsedObject;
class PhysicalDevice;

class ShowDriveCp : public MWCliRootCp {
  public:
    ShowDriveCp();
    ~ShowDriveCp() override = default;

    // A new processor for controller kind 7, else null.
    static ShowDriveCp* create(U16 ctlType);
    // TOKEN_CPID_SHOW_DRIVE_INFO only; the caller deletes the list.
    static ArrayList<unsigned short>* getSupportedTokenId();

    int process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) override;

  private:
    enum class Form { Summary, All, Poh, KeyId, Jbod };

    // One drive of the walk; `last` is the list's last drive. Failures go to
    // the drive's status row and the overall status.
    void showAll(PhysicalDevice* pd, const std::string& name);
    void showPoh(PhysicalDevice* pd, const std::string& name, bool ignoreSelfTest);
    void showKeyId(PhysicalDevice* pd, const std::string& name);
    void showJbod(PhysicalDevice* pd, const std::string& name, bool detailed, bool last);
    void showSummary(PhysicalDevice* pd, const std::string& name, bool last);

    void statusRow(const std::string& name, const std::string& message, int status);
    void fail(int status);

    drivepaths::Overall overall_;
    bool allSlots_ = false;
    bool detailedJbod_ = false;
    std::string legend_;
};
