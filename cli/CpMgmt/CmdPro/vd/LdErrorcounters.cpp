// The rebuild error counter reset. Named drives are cleared one request
// each and one drive's refusal never stops the others; all drives take one
// request.
#include "cli/CpMgmt/CmdPro/vd/LdErrorcounters.h"

#include <cstdio>

#include "cli/CpMgmt/CmdPro/shared/AdapterReach.h"
#include "cli/CpMgmt/CmdPro/vd/VdNumbers.h"
#include "cli/CpMgmt/CpCtMgmt/CpController.h"
#include "cli/Parser/PrsdObj/CmdObject.h"
#include "cli/Parser/PrsdObj/KeyValue.h"
#include "cli/Parser/PrsdObj/KeyValueAdapter.h"
#include "cli/ThMesg/Resource.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidElem/VirtualDisk.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"

namespace {

// Resets the rebuild error counters of the virtual drives a command names, or of all of them with
// a single request. process() first checks that the adapter supports the reset, then reads the
// drive count and the sorted drive list, and resolves each requested number to a VirtualDisk
// before calling clearLdCounters on it. Rows collect in arrStat, and handleOuput must come last
// because it closes the output. Named drives each add their own row, while the all form sends its
// request through one drive and returns at once.
constexpr U8 kRebuildErrorCounter = 0;
constexpr const char* kOperation = "Reset LD rebuild error counter";

}  // namespace

// The template makes the controller-kind decision, so a null result means this processor does not
// serve that kind.
ldErrorcounters* ldErrorcounters::create(U16 ctlType) {
    return createForRaidController<ldErrorcounters>(ctlType);
}

ArrayList<unsigned short>* ldErrorcounters::getSupportedTokenId() {
    auto* ids = new ArrayList<unsigned short>(4);
    ids->add(TOKEN_CPID_LD_ERRORCOUNTERS);
    return ids;
}

// Success and failure use different columns: the text goes under Description on success, and under
// ErrMsg beside ErrCd on failure. The row is cleared first so that a reused row cannot show
// columns of both kinds.
void ldErrorcounters::crtDtldStatus(U8 ctrl, int retCode, std::string text, json::Object& row) {
    row.Clear();
    row["Ctrl"] = json::Number(static_cast<long>(ctrl));
    row["Status"] = json::String(retCode != 0 ? "Failed" : "Success");
    if (retCode != 0) {
        row["ErrCd"] = json::Number(static_cast<long>(retCode));
        row["ErrMsg"] = json::String(text);
    } else {
        row["Description"] = json::String(text);
    }
}

int ldErrorcounters::process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) {
    DEBUG_LOG(3, "Entering ldErrorcounters::process");
    const U8 ctrl = getctrlId();
    RaidManager* rm = nullptr;
    Adapter* adapter = nullptr;
    std::string failure;
    // This call fills rm as well as testing the capability, so nothing below may use rm unless it
    // returned 0. On failure the text to print is already in failure.
    if (adapterreach::capableAdapter(cpControllerPtr, &Adapter::isLdRbldErrCounterSupported,
                                     "LD Rebuild Errorcounter reset is not supported", &rm,
                                     &adapter, &failure) != 0)
        return handleOuput(-1, failure);

    U8 vdCount = 0;
    const int countStatus = rm->getVdCount(&vdCount);
    if (countStatus != 0) {
        const std::string text = getfwerrordescription(countStatus);
        return handleOuput(-1, text.empty() ? "Reset LD counters failed" : text);
    }
    // A parsed object of another type, or one without attributes, falls back to the empty list. No
    // drive is then named, which is why first is tested before it is read.
    auto* cmd = dynamic_cast<CmdObject*>(parsedObjectPtr);
    KeyValuePairList none;
    KeyValueAdapter attrs(cmd && cmd->getAttributeList() ? *cmd->getAttributeList() : none);
    KeyValue* first = attrs.get(TOKEN_OBJ_VD, 0);
    const bool all = first && static_cast<U32>(*first) == vdnumbers::kAll;
    // With all, the count comes from the controller; otherwise it is the number of drives named in
    // the command, and i below indexes those names.
    const U8 count = all ? vdCount : static_cast<U8>(attrs.count(TOKEN_OBJ_VD));
    if (all && count == 0) {
        Resource* res = gResStr ? gResStr : Resource::getInstance();
        std::snprintf(msgStr, sizeof(msgStr), "No %ss have been configured", res->STR_VD_OBJ);
        // Nothing to clear is no failure: the status printed and the one
        // returned agree.
        handleOuput(0, msgStr);
        DEBUG_LOG(3, "Exiting ldErrorcounters::process no virtual drives");
        return 0;
    }
    VdList* vds = nullptr;
    if (rm->getVdList(&vds) != 0 || !vds)
        return handleOuput(-1, vdnumbers::cliMessage(46));
    rm->sortVdList(vds);

    bool failed = false;
    // Holds the status of the latest clear that was sent. A drive rejected before sending does not
    // touch it, so failed has to be kept separately.
    int last = 0;
    for (U8 i = 0; i < count; ++i) {
        U8 id = 0;
        if (all) {
            // The count and the list come from two separate reads, so the list may be shorter than
            // the count.
            if (i >= vds->getCount())
                break;
            // With all, this drive only carries the request. The all flag passed to
            // clearLdCounters widens it to every drive, so the loop returns after the first one
            // sent.
            id = vdnumbers::displayNumberOf(vds->get(i));
        } else if (!vdnumbers::namesConfiguredDrive(attrs, TOKEN_OBJ_VD, i, rm, &id)) {
            // An unusable number gets a row with -1 and the loop goes on, so the drives named
            // after it are still cleared.
            json::Object row;
            crtDtldStatusForLdOp(id, "", -1, vdnumbers::cliMessage(30), row, true, false);
            arrStat.Insert(row);
            failed = true;
            continue;
        }
        VirtualDisk* vd = nullptr;
        // The list is searched by target id, not by position, because target ids can have gaps.
        // The loop stops at the first match.
        for (U16 v = 0; v < vds->getCount() && !vd; ++v) {
            auto* vdId = dynamic_cast<VdId*>(vds->get(v)->getId());
            if (vdId && vdId->getTargetId() == id)
                vd = vds->get(v);
        }
        if (!vd)
            continue;
        last = vd->clearLdCounters(all, kRebuildErrorCounter);
        DEBUG_LOG(4, "ldErrorcounters::process VD %d all=%d status=%d", id, all ? 1 : 0, last);
        if (all) {
            std::string text = "Reset LD rebuild error counter success.";
            if (last != 0) {
                // The firmware's own description is preferred; the fixed text stands in only when
                // there is none.
                text = getfwerrordescription(last);
                if (text.empty())
                    text = "Failed to Reset LD rebuild error counter.";
            }
            json::Object row;
            crtDtldStatus(ctrl, last, text, row);
            arrStat.Insert(row);
            handleOuput(last, text);
            DEBUG_LOG(3, "Exiting ldErrorcounters::process status=%d", last);
            return last;
        }
        json::Object row;
        if (last != 0) {
            const std::string text = getfwerrordescription(last);
            crtDtldStatusForLdOp(id, kOperation, last,
                                 text.empty() ? "Failed to Reset LD rebuild error counter." : text,
                                 row, true, false);
            failed = true;
        } else {
            crtDtldStatusForLdOp(id, kOperation, 0, "", row, true, false);
        }
        arrStat.Insert(row);
    }
    handleOuput(failed ? 1 : 0, "");
    // A failed drive is never reported with a zero exit, even when the
    // last clear sent succeeded.
    const int result = last != 0 ? last : (failed ? 1 : 0);
    DEBUG_LOG(3, "Exiting ldErrorcounters::process status=%d", result);
    return result;
}
