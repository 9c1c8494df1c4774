#include "cli/CpMgmt/CmdPro/vd/ITSetVdCp.h"

#include <cstdio>
#include <cstring>

#include "cli/CpMgmt/CmdPro/shared/ChangePlan.h"
#include "cli/CpMgmt/CmdPro/shared/ITBootPage.h"
#include "cli/CpMgmt/CmdPro/shared/ITFrame.h"
#include "cli/CpMgmt/CmdPro/vd/ITUtilsVolumes.h"
#include "cli/Parser/PrsdObj/CmdObject.h"
#include "cli/ThMesg/Resource.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxLdInfo.h"

ITSetVdCp* ITSetVdCp::create(unsigned short ctrlType) {
    return createItProcessor<ITSetVdCp>(ctrlType);
}

ArrayList<unsigned short>* ITSetVdCp::getSupportedTokenId() {
    return itSupportedTokenIds(kFrameClass);
}

int ITSetVdCp::process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) {
    ItRun run(*this, kFrameClass, cpControllerPtr, parsedObjectPtr);
    if (!run.started)
        return -1;
    const ItCommand& command = run.command;
    auto finish = [&run](int status, const char* description) { return run.finish(status, description); };
    if (!command.has(TOKEN_BOOTDRIVE))
        return finish(-1, "Un-supported command");

    ArrayList<unsigned short> volumes(4);
    int printed = 0;
    if (!itNamedVolumes(run, cpControllerPtr, parsedObjectPtr, &volumes, &printed))
        return printed;
    if (volumes.getCount() > 1)
        return finish(-1, "Only one VD can be set/unset as Boot Drive.");

    // The volume and BIOS page 2 are read and judged before anything is
    // sent; the page names boot drives only, so a volume can never be
    // recorded there and the judging refuses it rather than claim a change.
    changeplan::Plan plan("virtual drive", itPlanRows(*this));
    for (U16 i = 0; i < volumes.getCount(); ++i) {
        const U8 targetId = static_cast<U8>(volumes.get(i));
        char name[32];
        std::snprintf(name, sizeof(name), "/c%d/v%d", command.displayId, targetId);
        const size_t item = plan.add(name);
        KX_LD_INFO ld;
        std::memset(&ld, 0, sizeof(ld));
        if (!plan.read(item, getLdInfo(command.libKind, command.ctrlId, targetId, &ld),
                       "VD information"))
            continue;
        ItBios2Request bios;
        const int status = bios.read(command.libKind, command.ctrlId);
        DEBUG_LOG(EVERYTHING, "ITSetVdCp::process BIOS page 2 read status=0x%x", status);
        if (!plan.read(item, status, "BIOS page 2"))
            continue;
        plan.refuse(item, "Set Boot VD failed");
    }
    if (!arrStat.Empty())
        plan.refusedOutside(-1);
    // Every volume found is refused, so nothing is ever left to send.
    plan.endUnjudged();
    return finish(plan.overall(), "");
}
