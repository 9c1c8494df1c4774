#include "cli/CpMgmt/CmdPro/hba/ITStopVdOpCp.h"

#include "cli/CpMgmt/CmdPro/hba/ITFrame.h"
#include "cli/CpMgmt/CmdPro/hba/ITObjectOps.h"
#include "cli/CpMgmt/CmdPro/hba/ITUtilsVolumes.h"

ITStopVdOpCp::ITStopVdOpCp() { OprStr.clear(); }

ITStopVdOpCp* ITStopVdOpCp::create(unsigned short ctrlType) { return createItProcessor<ITStopVdOpCp>(ctrlType); }

ArrayList<unsigned short>* ITStopVdOpCp::getSupportedTokenId() { return itSupportedTokenIds(kFrameClass); }

int ITStopVdOpCp::process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) {
    static const ItObjectOp op = {kFrameClass, nullptr, stopCCOnVD, "Stop CC failed", "Stop CC Operation Success"};
    return itRunVolumeOp(*this, arrStat, op, cpControllerPtr, parsedObjectPtr);
}
