#include "cli/CpMgmt/CmdPro/vd/ITShowVdInfoCp.h"

#include <cstdio>
#include <cstring>

#include "cli/CpMgmt/CmdPro/drive/ITPdRow.h"
#include "cli/CpMgmt/CmdPro/shared/ITCmnDef.h"
#include "cli/CpMgmt/CmdPro/shared/ITFrame.h"
#include "cli/CpMgmt/CmdPro/vd/ITLdRow.h"
#include "cli/CpMgmt/CmdPro/vd/ITUtilsVolumes.h"
#include "cli/Parser/PrsdObj/CmdObject.h"
#include "cli/ThMesg/Resource.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlInfo.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxLdInfo.h"

namespace {

// The show forms of volume operations, which an integrated-RAID adapter
// does not report.
const int kOperationShows[] = {TOKEN_EXPANSION, TOKEN_UNMAP, TOKEN_INIT,    TOKEN_INITIALIZATION,
                               TOKEN_CC,        TOKEN_ERASE, TOKEN_MIGRATE, TOKEN_BGI,
                               TOKEN_AUTOBGI,   TOKEN_BBMT};

}  // namespace

ITShowVdInfoCp::ITShowVdInfoCp() {
    // The block's description reads "None" when nothing else is said.
    OprStr.clear();
}

ITShowVdInfoCp* ITShowVdInfoCp::create(unsigned short ctrlType) {
    return createItProcessor<ITShowVdInfoCp>(ctrlType);
}

ArrayList<unsigned short>* ITShowVdInfoCp::getSupportedTokenId() {
    return itSupportedTokenIds(kFrameClass);
}

int ITShowVdInfoCp::process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) {
    ItRun run(*this, kFrameClass, cpControllerPtr, parsedObjectPtr);
    if (!run.started)
        return -1;
    const ItCommand& command = run.command;
    auto finish = [&run](int status, const char* description) { return run.finish(status, description); };
    ArrayList<unsigned short> volumes(4);
    const bool showAll = command.has(TOKEN_ALL);

    for (int token : kOperationShows)
        if (command.has(token))
            return finish(-1, "Unsupported command");

    KX_CTRL_INFO info;
    std::memset(&info, 0, sizeof(info));
    const int infoStatus = getQjCtrlInfo(command.libKind, command.ctrlId, &info, true);
    DEBUG_LOG(EVERYTHING, "ITShowVdInfoCp::process controller record status=0x%x", infoStatus);
    // A failed read leaves the record zero, which is no volume support too.
    if (info.maxLDs == 0)
        return finish(-1, "Unsupported command");

    int printed = 0;
    if (!itNamedVolumes(run, cpControllerPtr, parsedObjectPtr, &volumes, &printed))
        return printed;

    int overall = arrStat.Empty() ? 0 : -1;
    json::Array rows;
    char vdName[32];
    for (U16 i = 0; i < volumes.getCount(); ++i) {
        const U8 targetId = static_cast<U8>(volumes.get(i));
        KX_LD_INFO ld;
        std::memset(&ld, 0, sizeof(ld));
        const int read = getLdInfo(command.libKind, command.ctrlId, targetId, &ld);
        if (read != 0) {
            DEBUG_LOG(EVERYTHING, "ITShowVdInfoCp::process volume %u read failed 0x%x",
                      unsigned(targetId), read);
            overall = read;
            continue;
        }
        std::snprintf(vdName, sizeof(vdName), "/c%d/v%d", command.displayId, targetId);
        int status;
        if (showAll) {
            status = static_cast<int>(
                qjLdInfoDetail(command.libKind, command.ctrlId, ld, vdName, objObj));
        } else {
            json::Object row;
            status = static_cast<int>(qjGetLdInfo(command.libKind, command.ctrlId, ld, row));
            rows.Insert(row);
        }
        buildDrvCmdStatus(vdName, const_cast<char*>("-"), status);
        if (status != 0)
            overall = status;
    }
    if (!showAll && !rows.Empty()) {
        objObj["Virtual Drives"] = rows;
        objObj["Legacy Message"] = json::String(getLdLegends());
    }
    if (volumes.getCount() == 0)
        return finish(-1, "No VD found!");
    itCommonExit(kFrameClass, overall);
    return overall;
}
