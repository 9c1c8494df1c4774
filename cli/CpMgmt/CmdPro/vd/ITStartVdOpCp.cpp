#include "cli/CpMgmt/CmdPro/vd/ITStartVdOpCp.h"

#include "cli/CpMgmt/CmdPro/shared/ITFrame.h"
#include "cli/CpMgmt/CmdPro/shared/ITObjectOps.h"
#include "cli/CpMgmt/CmdPro/vd/ITUtilsVolumes.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxLdInfo.h"

namespace {

// What the volume's record tells of a check the firmware would refuse; one
// check runs on an adapter at a time.
const char* judgeStart(const KX_LD_INFO& ld, size_t planned) {
    if (ld.ldConfig.params.PRL == 0)
        return "A RAID 0 VD has no consistency check";
    if (!ld.allowedOps.startCC)
        return "The VD does not allow a consistency check now";
    if (planned > 0)
        return "Only one consistency check runs on the controller at a time";
    return nullptr;
}

}  // namespace

ITStartVdOpCp::ITStartVdOpCp() { OprStr.clear(); }

ITStartVdOpCp* ITStartVdOpCp::create(unsigned short ctrlType) { return createItProcessor<ITStartVdOpCp>(ctrlType); }

ArrayList<unsigned short>* ITStartVdOpCp::getSupportedTokenId() { return itSupportedTokenIds(kFrameClass); }

int ITStartVdOpCp::process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) {
    static const ItObjectOp op = {kFrameClass, nullptr, startCCOnVD, "Start CC failed", "Start CC Operation Success",
                                  judgeStart, nullptr, false};
    return itRunVolumeOp(*this, arrStat, op, cpControllerPtr, parsedObjectPtr);
}
