/*
 * Takes the hot-spare role from the addressed drives by handing one fixed operation record to the
 * shared drive runner, which gets removeHotspare as the action and judgeDelete as the check on a
 * drive's record.
 */
#include "cli/CpMgmt/CmdPro/drive/ITDeleteHSPCp.h"

#include "cli/CpMgmt/CmdPro/shared/ITFrame.h"
#include "cli/CpMgmt/CmdPro/shared/ITObjectOps.h"
#include "cli/CpMgmt/CmdPro/vd/ITUtilsVolumes.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxConfig.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxPdInfo.h"

namespace {

// Null accepts the drive; a returned text is the reason for refusing it.
const char* judgeDelete(const KX_PD_INFO& pd) {
    return pd.fwState == KX_PD_STATE_HOT_SPARE ? nullptr : "The drive is not a hot spare";
}

}  // namespace

ITDeleteHSPCp::ITDeleteHSPCp() { OprStr.clear(); }

ITDeleteHSPCp* ITDeleteHSPCp::create(unsigned short ctrlType) { return createItProcessor<ITDeleteHSPCp>(ctrlType); }

ArrayList<unsigned short>* ITDeleteHSPCp::getSupportedTokenId() { return itSupportedTokenIds(kFrameClass); }

int ITDeleteHSPCp::process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) {
    // Static, so the record is built once and serves later calls unchanged.
    static const ItObjectOp op = {kFrameClass, removeHotspare, nullptr, "Delete hotspare failed", "Delete hotspare Operation Success", nullptr,
                                  judgeDelete, false};
    return itRunDriveOp(*this, arrStat, errorHandled, op, cpControllerPtr, parsedObjectPtr);
}
