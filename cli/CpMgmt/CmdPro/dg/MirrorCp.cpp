// The mirror processor. A join is sent through the first virtual drive of
// each addressed disk group; one group's refusal never stops the others.
#include "cli/CpMgmt/CmdPro/dg/MirrorCp.h"

#include <cstdio>
#include <string>
#include <vector>

#include "cli/CpMgmt/CmdPro/dg/DgNumbers.h"
#include "cli/CpMgmt/CpCtMgmt/CpController.h"
#include "cli/Parser/PrsdObj/CmdObject.h"
#include "cli/Parser/PrsdObj/KeyValueAdapter.h"
#include "cli/ThMesg/Resource.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/PelUtil/RunFlags.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidElem/VirtualDisk.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"

namespace {

constexpr U8 kSourceFromDrives = 1;  // the drive's own data is replaced
// Sources 0 to 2 are accepted.
constexpr U8 kHighestSource = 2;

Resource* words() {
    return gResStr ? gResStr : Resource::getInstance();
}

}  // namespace

MirrorCp* MirrorCp::create(U16 ctlType) {
    return createForRaidController<MirrorCp>(ctlType);
}

ArrayList<unsigned short>* MirrorCp::getSupportedTokenId() {
    auto* ids = new ArrayList<unsigned short>(4);
    ids->add(TOKEN_CPID_DG_MIRROR);
    return ids;
}

int MirrorCp::returnStatus(int retCode, std::string opStat) {
    DEBUG_LOG(3, "Entering MirrorCp::returnStatus");
    setError(retCode,
             settledDescription(retCode, opStat, "Split mirror Succeeded", "Split Mirror Failed"));
    return retCode;
}

void MirrorCp::crtDtldStatus(U32 dg, int retVal, std::string text, json::Object& row) {
    row.Clear();
    row["DG"] = json::Number(static_cast<long>(dg));
    row["Status"] = json::String(retVal != 0 ? "Failed" : "Success");
    row["Description"] = json::String(text);
}

// Each group's outcome passes through here. failed_ stays set once one group has failed, while
// lastText_ follows the latest row: a failure and then a success leave failed_ true beside "Join
// mirror Succeeded".
void MirrorCp::addRow(U32 dg, int retVal, const std::string& text) {
    json::Object row;
    crtDtldStatus(dg, retVal, text, row);
    arrStat.Insert(row);
    lastText_ = text;
    if (retVal != 0)
        failed_ = true;
}

// Checks what concerns the whole command first, so that a refused split, missing support, a bad
// source or a missing force ends the run before any group is touched. Only then does it go through
// the groups, one row each.
int MirrorCp::process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) {
    DEBUG_LOG(3, "Entering MirrorCp::process");
    // These members outlive a run, so a failure from an earlier call must not colour this one.
    failed_ = false;
    lastText_.clear();
    auto* cmd = dynamic_cast<CmdObject*>(parsedObjectPtr);
    Controller* controller = cpControllerPtr ? cpControllerPtr->getController() : nullptr;
    RaidManager* rm = controller ? RaidManager::getInstance(controller) : nullptr;
    if (!cmd || !rm)
        return returnStatus(-1, "");
    rmPtr_ = rm;
    cpCtrlrPtr_ = cpControllerPtr;
    // Gives the adapter an empty list to work on when the command has no attributes; declared
    // first, it also outlives the adapter.
    KeyValuePairList none;
    KeyValueAdapter attrs(cmd->getAttributeList() ? *cmd->getAttributeList() : none);

    if (cmd->getTokenId() == TOKEN_SPLIT)
        return returnStatus(-1, "Invalid Operation. Break mirror is an offline operation.");
    Adapter* adapter = nullptr;
    // A missing adapter or a failed query is set back to 0, so that just a clear answer of 1 lets
    // the join go on.
    U8 supported = 0;
    if (rm->getAdapter(&adapter) != 0 || !adapter || adapter->isBreakMirrorSupported(&supported) != 0)
        supported = 0;
    DEBUG_LOG(4, "MirrorCp break mirror supported=%d", supported);
    if (supported != 1)
        return returnStatus(-1, "Break Mirror feature is not supported");

    const std::vector<DiskGroup*> groups = dgnumbers::numberedGroupList(rm);
    KeyValue* sourceKv = attrs.get(TOKEN_SOURCE_PATH, 0);
    // The whole number is judged: 256 is not source 0.
    const U32 typedSource = sourceKv ? sourceKv->getIntValue() : 0;
    if (typedSource > kHighestSource)
        return returnStatus(-1, "Invalid SRC Value Specified");
    // The check above leaves at most 2, so nothing is lost in the cast.
    const U8 source = static_cast<U8>(typedSource);
    if (source == kSourceFromDrives && attrs.count(TOKEN_FORCE) == 0)
        return returnStatus(-1, "This will change Data on Source VD. Use 'force' option.\n");

    Resource* res = words();
    KeyValue* first = attrs.get(TOKEN_OBJ_DG, 0);
    const bool all = first && first->getIntValue() == static_cast<int>(dgnumbers::kAllGroups);
    // For all groups the loop index itself is the group number; otherwise it picks the next typed
    // number.
    size_t count = all ? groups.size() : static_cast<size_t>(attrs.count(TOKEN_OBJ_DG));
    if (all && count == 0) {
        std::snprintf(msgStr, sizeof(msgStr), "No %s are present on the %s", res->STR_DGS_OBJ,
                      res->STR_CTRL_OBJ);
        return returnStatus(-1, msgStr);
    }
    DEBUG_LOG(4, "MirrorCp source=%d groups=%zu count=%zu", source, groups.size(), count);
    for (size_t i = 0; i < count; ++i) {
        // The number typed, whole: cut to its 8 bits, 256 would be group 0.
        U32 typed = static_cast<U32>(i);
        if (!all) {
            KeyValue* given = attrs.get(TOKEN_OBJ_DG, static_cast<int>(i));
            typed = given ? given->getIntValue() : 0;
        }
        // The second test keeps the number within the U8 used below. With three groups, 0 to 2
        // pass, while 3 gets a "not Found" row and the loop goes on.
        if (typed >= groups.size() || typed > 0xFF) {
            std::snprintf(msgStr, sizeof(msgStr), "%s not Found", res->STR_DG_OBJ);
            addRow(typed, -1, msgStr);
            continue;
        }
        const U8 n = static_cast<U8>(typed);
        ReArrayList* arrays = dgnumbers::arraysOf(groups[n]);
        if (!arrays) {
            setError(-1, "");
            return -1;
        }
        VirtualDisk* vd = dgnumbers::firstVdOf(arrays);
        // The join needs a virtual drive to be sent through, and one that reports a join as
        // possible; otherwise the group gets a failed row and no command is sent.
        if (!vd || !vd->isJoinMirrorSet()) {
            addRow(n, -1, "DG does not have mirror or join mirror is not supported");
            continue;
        }
        const int status = vd->VdJoinMirror(source);
        DEBUG_LOG(4, "MirrorCp DG %d join status=%d", n, status);
        if (status != 0) {
            // The text for the returned status comes first; the fixed wording is for statuses that
            // have none.
            const std::string text = getfwerrordescription(status);
            addRow(n, status, text.empty() ? "Failed to Join the mirror" : text);
        } else {
            addRow(n, 0, "Join mirror Succeeded");
        }
    }
    if (failed_ && isOEMzr)
        objObj["Legacy Message"] =
            json::String("DG=Arrays|VD=Virtual Drive/Logical Drive|EID=Enclosure Device ID");
    // Passes on the text of the last row only; the outcome of each group stands in its own row.
    handleOuput(failed_ ? 1 : 0, lastText_);
    DEBUG_LOG(3, "Exiting MirrorCp::process failed=%d", failed_ ? 1 : 0);
    // One failed row makes the whole command fail with -1, though joins accepted for other groups
    // have already been sent.
    if (failed_)
        return returnStatus(-1, "Some of the mentioned drive groups doesn't support specified property");
    return returnStatus(0, "");
}
