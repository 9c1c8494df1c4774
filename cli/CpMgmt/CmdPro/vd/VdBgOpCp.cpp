// The walk shared by the background-operation processors of virtual drives.
#include "cli/CpMgmt/CmdPro/vd/VdBgOpCp.h"

#include <algorithm>
#include <string>
#include <vector>

#include "cli/CpMgmt/CmdPro/shared/ChangePlan.h"
#include "cli/CpMgmt/CmdPro/shared/ReadFailure.h"
#include "cli/CpMgmt/CmdPro/vd/VdNumbers.h"
#include "cli/CpMgmt/CpCtMgmt/CpController.h"
#include "cli/Parser/PrsdObj/KeyValueAdapter.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/PelUtil/RunFlags.h"
#include "libmods/PelUtil/json/writer.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidElem/VirtualDisk.h"

using vdnumbers::displayNumberOf;

namespace {

const char* const kVdRecord = "the virtual drive's information";

}  // namespace

int VdBgOpCp::checkAdapter(Adapter* /*adapter*/) {
    return 0;
}

int VdBgOpCp::judgeReads(VirtualDisk* vd, KeyValueAdapter& /*attrs*/, std::string* what,
                         std::string* /*operation*/) {
    // The size comes from the drive's information record, which the
    // operations' own checks (a partition scan among them) read too.
    U64 size = 0;
    *what = kVdRecord;
    return vd->getSscVdSize(&size);
}

std::string VdBgOpCp::fwTextOr(int status, const std::string& fallback) {
    const std::string text = getfwerrordescription(status);
    return text.empty() ? fallback : text;
}

void VdBgOpCp::judgeOne(VirtualDisk* /*vd*/, U8 /*number*/, KeyValueAdapter& /*attrs*/) {}

bool VdBgOpCp::readOk(U8 number, const std::string& operation, int status, const char* what) {
    if (status == 0)
        return true;
    if (plan_) {
        plan_->read(planItem_, status, what);
        unread_ = true;
    } else
        addRow(number, operation, status, readfailure::text(what, status));
    return false;
}

void VdBgOpCp::addRow(U8 number, const std::string& operation, int status,
                      const std::string& text) {
    if (plan_) {
        // Judging: what would be this drive's refusal refuses the command.
        if (status != 0)
            plan_->refuse(planItem_, text, status);
        return;
    }
    DEBUG_LOG(4, "VdBgOpCp::addRow ld=%d operation=%s status=%d", number, operation.c_str(),
              status);
    json::Object row;
    crtDtldStatusForLdOp(number, operation, status, text, row, isVD_, false);
    arrStat.Insert(row);
    if (status != 0)
        partialErr_ = true;
}

int VdBgOpCp::walk(CpController* cpControllerPtr, KeyValueAdapter& attrs, const SetupTexts& t) {
    DEBUG_LOG(3, "Entering VdBgOpCp::walk %s", t.operation);
    partialErr_ = isVD_ = all_ = false;
    endStatus_ = 0;
    unread_ = false;
    vds_ = nullptr;
    adapter_ = nullptr;
    jbod_ = attrs.count(TOKEN_OBJ_JBOD) > 0;

    Controller* controller = cpControllerPtr ? cpControllerPtr->getController() : nullptr;
    rm_ = controller ? RaidManager::getInstance(controller) : nullptr;
    if (!rm_) {
        handleOuput(-1, t.noManager);
        return -1;
    }
    int status = rm_->getAdapter(&adapter_);
    if (status != 0 || !adapter_) {
        // No adapter is a failure even when the read itself answered 0.
        status = status != 0 ? status : -1;
        handleOuput(t.blockCarriesStatus ? status : -1, fwTextOr(status, t.adapterDefault));
        return -1;
    }
    if (checkAdapter(adapter_) != 0)
        return -1;
    U8 logDrvCnt = 0;
    status = rm_->getVdCount(&logDrvCnt);
    if (status != 0) {
        handleOuput(t.blockCarriesStatus ? status : -1, fwTextOr(status, t.countDefault));
        return -1;
    }

    std::vector<char> word(t.operation, t.operation + std::char_traits<char>::length(t.operation));
    word.push_back('\0');
    if (validateVDorEPDList(cpControllerPtr, attrs, word.data(), isVD_, all_) == -1)
        return -1;
    const int key = isVD_ ? TOKEN_OBJ_VD : TOKEN_OBJ_EPD;
    if (rm_->getVdList(&vds_) != 0 || !vds_) {
        handleOuput(-1, isVD_ ? t.listFailureVd : t.listFailureJbod);
        return -1;
    }
    rm_->sortVdList(vds_);

    // The drives named are handled in ascending number, as the whole list is.
    std::vector<int> order;
    const int named = all_ ? std::min<int>(logDrvCnt, vds_->getCount()) : attrs.count(key);
    for (int i = 0; i < named; ++i)
        order.push_back(i);
    if (!all_) {
        auto valueAt = [&attrs, key](int i) {
            KeyValue* kv = attrs.get(key, i);
            return kv ? kv->getIntValue() : 0U;
        };
        std::stable_sort(order.begin(), order.end(),
                         [&](int a, int b) { return valueAt(a) < valueAt(b); });
    }
    DEBUG_LOG(4, "VdBgOpCp::walk isVD=%d all=%d objects=%d", isVD_ ? 1 : 0, all_ ? 1 : 0, named);

    // The drive a place of the order names (null when none, *number its
    // number then too).
    auto namedAt = [&](int i, U8* number, bool* invalid) -> VirtualDisk* {
        *invalid = false;
        if (all_) {
            *number = displayNumberOf(vds_->get(static_cast<U16>(i)));
        } else if (!vdnumbers::namesConfiguredDrive(attrs, key, i, rm_, number)) {
            *invalid = true;
            return nullptr;
        }
        for (U16 v = 0; v < vds_->getCount(); ++v) {
            if (displayNumberOf(vds_->get(v)) == *number)
                return vds_->get(v);
        }
        return nullptr;
    };
    // Every drive is judged through the plan before the first is acted on:
    // a read that fails, a refusal what was read foretells or a number that
    // names no drive ends the command with none of them changed.
    struct Item {
        U8 number;
        std::string operation;
        VirtualDisk* vd;
    };
    std::vector<Item> items;
    changeplan::Plan plan("virtual drive",
                          [&](const std::string& name, const std::string& message, int status) {
                              const Item& it = items.at(std::stoul(name));
                              addRow(it.number, it.operation, status, message);
                          });
    auto addItem = [&](U8 number, VirtualDisk* vd) {
        items.push_back({number, "", vd});
        return plan.add(std::to_string(items.size() - 1));
    };
    for (int i : order) {
        U8 number = 0;
        bool invalid = false;
        VirtualDisk* vd = namedAt(i, &number, &invalid);
        if (invalid) {
            plan.refuse(addItem(number, nullptr), isVD_ ? t.invalidVd : t.invalidJbod);
            continue;
        }
        if (!vd)
            continue;
        char noOperation[] = "";
        if (validateIsVDorEPD(vd, isVD_, noOperation, all_, number, !jbod_) == -1) {
            // The all form passes over drives of the other kind; a drive
            // named has its row already and refuses the command.
            if (!all_) {
                partialErr_ = true;
                plan.refusedOutside(-1);
            }
            continue;
        }
        if (vd->isVolumeEPD() ? isVD_ : !isVD_)
            continue;
        const size_t item = addItem(number, vd);
        std::string what;
        const int status = judgeReads(vd, attrs, &what, &items[item].operation);
        if (!plan.read(item, status, what)) {
            unread_ = true;
            continue;
        }
        plan_ = &plan;
        planItem_ = item;
        judgeOne(vd, number, attrs);
        plan_ = nullptr;
    }
    if (plan.endUnjudged()) {
        DEBUG_LOG(3, "Exiting VdBgOpCp::walk not every drive was judged: %d", plan.overall());
        // A failed read is the command's status; refusals alone end it as
        // a refused drive always has.
        if (!unread_) {
            const int status = finish("");
            return status != 0 ? status : -1;
        }
        handleOuput(plan.overall(), "");
        return plan.overall();
    }

    for (const Item& it : items) {
        if (!runOne(it.vd, it.number, attrs)) {
            // A drive ends the command only with a failure.
            if (endStatus_ == 0)
                endStatus_ = -1;
            DEBUG_LOG(3, "Exiting VdBgOpCp::walk ended by ld=%d status=%d", it.number,
                      endStatus_);
            return endStatus_;
        }
    }
    DEBUG_LOG(3, "Exiting VdBgOpCp::walk partialErr=%d", partialErr_ ? 1 : 0);
    return kWalked;
}

void VdBgOpCp::oemLegend() {
    if (isOEMzr && json::WriterFactory::getWriterType() == json::WriterFactory::LegacyWriter)
        objObj["Legacy Message"] = json::String(TixGetLegends());
}

int VdBgOpCp::finish(const std::string& successText) {
    if (partialErr_)
        oemLegend();
    const int status = partialErr_ ? 1 : 0;
    handleOuput(status, partialErr_ ? std::string() : successText);
    return status;
}
