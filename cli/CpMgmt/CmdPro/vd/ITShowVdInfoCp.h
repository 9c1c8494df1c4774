// /cx/vx show, /cx/vall show and their show all forms on an HBA controller:
// the integrated-RAID volumes as one table with its legend, or per volume
// its row, its member drives and its properties. The operation shows
// (cc, init, bgi, ...) are refused, and so is every controller without
// volume support. Nothing is changed.
#pragma once

#include "cli/CpMgmt/CmdPro/MWCliRootCp.h"
#include "libmods/PelUtil/ArList.h"

class CpController;
class ParsedObject;

class ITShowVdInfoCp : public MWCliRootCp {
  public:
    static constexpr const char* kFrameClass = "ITShowVdInfoCp";

    ITShowVdInfoCp();
    ~ITShowVdInfoCp() override = default;

    static ITShowVdInfoCp* create(unsigned short ctrlType);
    static ArrayList<unsigned short>* getSupportedTokenId();

    // 0 when every named volume was shown; -1 for a refused form, a
    // controller without volumes support, an unreadable volume list or a
    // named volume not found; a volume record's read failure passes its
    // library status up. "No VD is configured!" is a success.
    int process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) override;

  protected:
    // Kept for the processor's shape; nothing reads it.
    bool printlegends = false;
};
