#include "cli/CpMgmt/CmdPro/vd/ITStartVdOpCp.h"

#include "cli/CpMgmt/CmdPro/shared/ITFrame.h"
#include "cli/CpMgmt/CmdPro/shared/ITObjectOps.h"
#include "cli/CpMgmt/CmdPro/vd/ITUtilsVolumes.h"

ITStartVdOpCp::ITStartVdOpCp() { OprStr.clear(); }

ITStartVdOpCp* ITStartVdOpCp::create(unsigned short ctrlType) { return createItProcessor<ITStartVdOpCp>(ctrlType); }

ArrayList<unsigned short>* ITStartVdOpCp::getSupportedTokenId() { return itSupportedTokenIds(kFrameClass); }

int ITStartVdOpCp::process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) {
    static const ItObjectOp op = {kFrameClass, nullptr, startCCOnVD, "Start CC failed", "Start CC Operation Success"};
    return itRunVolumeOp(*this, arrStat, op, cpControllerPtr, parsedObjectPtr);
}
