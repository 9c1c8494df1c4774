#include "cli/CpMgmt/CmdPro/hba/ITAddHSPCp.h"

#include "cli/CpMgmt/CmdPro/hba/ITFrame.h"
#include "cli/CpMgmt/CmdPro/hba/ITObjectOps.h"
#include "cli/CpMgmt/CmdPro/hba/ITUtilsVolumes.h"

ITAddHSPCp::ITAddHSPCp() { OprStr.clear(); }

ITAddHSPCp* ITAddHSPCp::create(unsigned short ctrlType) { return createItProcessor<ITAddHSPCp>(ctrlType); }

ArrayList<unsigned short>* ITAddHSPCp::getSupportedTokenId() { return itSupportedTokenIds(kFrameClass); }

int ITAddHSPCp::process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) {
    static const ItObjectOp op = {kFrameClass, makeHotspare, nullptr, "Add hotspare failed", "Add hotspare Operation Success"};
    return itRunDriveOp(*this, arrStat, errorHandled, op, cpControllerPtr, parsedObjectPtr);
}
