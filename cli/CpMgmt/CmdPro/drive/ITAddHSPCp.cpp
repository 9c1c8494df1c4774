#include "cli/CpMgmt/CmdPro/drive/ITAddHSPCp.h"

#include "cli/CpMgmt/CmdPro/shared/ITFrame.h"
#include "cli/CpMgmt/CmdPro/shared/ITObjectOps.h"
#include "cli/CpMgmt/CmdPro/vd/ITUtilsVolumes.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxConfig.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxPdInfo.h"

namespace {

// What the drive's state tells: only an unconfigured good drive becomes a
// hot spare; the firmware refuses a member, a spare or a failed drive.
const char* judgeAdd(const KX_PD_INFO& pd) {
    if (pd.fwState == KX_PD_STATE_HOT_SPARE)
        return "The drive is a hot spare already";
    if (pd.fwState != KX_PD_STATE_UNCONFIGURED_GOOD)
        return "The drive is not unconfigured good";
    return nullptr;
}

}  // namespace

ITAddHSPCp::ITAddHSPCp() { OprStr.clear(); }

ITAddHSPCp* ITAddHSPCp::create(unsigned short ctrlType) { return createItProcessor<ITAddHSPCp>(ctrlType); }

ArrayList<unsigned short>* ITAddHSPCp::getSupportedTokenId() { return itSupportedTokenIds(kFrameClass); }

int ITAddHSPCp::process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) {
    static const ItObjectOp op = {kFrameClass, makeHotspare, nullptr, "Add hotspare failed", "Add hotspare Operation Success", nullptr,
                                  judgeAdd, true};
    return itRunDriveOp(*this, arrStat, errorHandled, op, cpControllerPtr, parsedObjectPtr);
}
