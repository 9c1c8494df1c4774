#include "cli/CpMgmt/CmdPro/vd/ITStopVdOpCp.h"

#include "cli/CpMgmt/CmdPro/shared/ITFrame.h"
#include "cli/CpMgmt/CmdPro/shared/ITObjectOps.h"
#include "cli/CpMgmt/CmdPro/vd/ITUtilsVolumes.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxLdInfo.h"

ITStopVdOpCp::ITStopVdOpCp() { OprStr.clear(); }

namespace {

const char* judgeStop(const KX_LD_INFO& ld, size_t) {
    return ld.allowedOps.stopCC ? nullptr : "No consistency check is running on the VD";
}

}  // namespace

ITStopVdOpCp* ITStopVdOpCp::create(unsigned short ctrlType) { return createItProcessor<ITStopVdOpCp>(ctrlType); }

ArrayList<unsigned short>* ITStopVdOpCp::getSupportedTokenId() { return itSupportedTokenIds(kFrameClass); }

int ITStopVdOpCp::process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) {
    static const ItObjectOp op = {kFrameClass, nullptr, stopCCOnVD, "Stop CC failed", "Stop CC Operation Success",
                                  judgeStop, nullptr, false};
    return itRunVolumeOp(*this, arrStat, op, cpControllerPtr, parsedObjectPtr);
}
