// /cx/fall show [all], /cx/fall import preview, /cx/fall import and
// /cx/fall del on an integrated-RAID controller: the foreign configurations
// the adapter reports, shown as found or as an import would make them,
// imported or deleted one after the other. A controller without volume
// support (every IT adapter) is refused.
#pragma once

#include <string>

#include "cli/CpMgmt/CmdPro/MWCliRootCp.h"
#include "libmods/PelUtil/ArList.h"
#include "libmods/PelUtil/TvTypes.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxConfig.h"

class CpController;
class ParsedObject;

class ITForeignCp : public MWCliRootCp {
  public:
    static constexpr const char* kFrameClass = "ITForeignCp";

    ITForeignCp();
    ~ITForeignCp() override = default;

    static ITForeignCp* create(unsigned short ctrlType);
    static ArrayList<unsigned short>* getSupportedTokenId();

    // 0 on success (nothing foreign included); -1 for a controller without
    // volume support; otherwise the library status of the step that failed.
    int process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) override;

    int process_show(int ctrlType, U32 ctrlId);
    int process_importPreview(int ctrlType, U32 ctrlId);
    int process_del(int ctrlType, U32 ctrlId);
    int process_import(int ctrlType, U32 ctrlId);
    // Settles the description of `status` from `text` and the library's
    // text of the status, records both and returns the status.
    int returnStatus(int status, const std::string& text);

  private:
    // Judges every configuration of the last scan, then imports or clears
    // each through the change plan.
    int actOnEveryForeignCfg(int ctrlType, U32 ctrlId, bool importing);

    U8 displayId = 0;
    // The volumes the adapter holds at most and holds now (its record).
    unsigned maxVolumes_ = 0;
    unsigned presentVolumes_ = 0;
    U16 fcCount = 0;
    U16 frgnPdCount = 0;
    bool isAll = false;
    KX_FOREIGN_CFG_GUIDS frnGuid{};
};
