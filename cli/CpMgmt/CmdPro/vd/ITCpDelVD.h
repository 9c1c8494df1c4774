// /cx/vx del [force], /cx/vall del [force] and /cx delete config [force] on
// an integrated-RAID controller. A volume whose host disk holds a bootable
// partition, or whose host disk cannot be told, is kept unless force is
// given; volumes go one by one with a row each, the whole configuration in
// one clear. A controller without volume support is refused.
#pragma once

#include <string>

#include "cli/CpMgmt/CmdPro/MWCliRootCp.h"
#include "libmods/PelUtil/ArList.h"
#include "libmods/PelUtil/TvTypes.h"

class CpController;
class ParsedObject;

class ITCpDelVD : public MWCliRootCp {
  public:
    static constexpr const char* kFrameClass = "ITCpDelVD";

    ITCpDelVD();
    ~ITCpDelVD() override = default;

    static ITCpDelVD* create(unsigned short ctrlType);
    static ArrayList<unsigned short>* getSupportedTokenId();

    // 0 when every named volume was deleted (or there was none); -1 for a
    // controller without volume support, a volume not found or kept in use;
    // otherwise the library status of the last volume that failed, or of a
    // partition table that could not be read (which ends the command).
    int process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) override;
    // delete config: the whole configuration cleared at once.
    int process_vall(CpController* cpControllerPtr);
    // The row of a volume whose delete failed, from the volume list read
    // after it.
    std::string failedDeleteRow(U8 targetId, int status);
    // The description of a configuration clear that failed, with what it
    // left of the `volumesBefore` volumes.
    std::string failedClearText(int status, U32 volumesBefore);

  private:
    bool isForce = false;
    int libKind = 0;
    U32 libCtrlId = 0;
};
