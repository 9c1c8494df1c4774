#include "cli/CpMgmt/CmdPro/drive/ITAddHSPCp.h"

#include "cli/CpMgmt/CmdPro/shared/ITFrame.h"
#include "cli/CpMgmt/CmdPro/shared/ITObjectOps.h"
#include "cli/CpMgmt/CmdPro/vd/ITUtilsVolumes.h"

ITAddHSPCp::ITAddHSPCp() { OprStr.clear(); }

ITAddHSPCp* ITAddHSPCp::create(unsigned short ctrlType) { return createItProcessor<ITAddHSPCp>(ctrlType); }

ArrayList<unsigned short>* ITAddHSPCp::getSupportedTokenId() { return itSupportedTokenIds(kFrameClass); }

int ITAddHSPCp::process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) {
    static const ItObjectOp op = {kFrameClass, makeHotspare, nullptr, "Add hotspare failed", "Add hotspare Operation Success", nullptr};
    return itRunDriveOp(*this, arrStat, errorHandled, op, cpControllerPtr, parsedObjectPtr);
}
