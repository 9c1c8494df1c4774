// The walk shared by the background-operation processors of virtual drives.
#include "cli/CpMgmt/CmdPro/vd/VdBgOpCp.h"

#include <algorithm>
#include <string>
#include <vector>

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

void VdBgOpCp::addRow(U8 number, const std::string& operation, int status,
                      const std::string& text) {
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
    // Every drive is read as its judging needs before the first is acted
    // on: a read that fails ends the command with none of them changed.
    struct Unjudged {
        U8 number;
        int status;
        std::string what;
        std::string operation;
    };
    std::vector<Unjudged> judged;
    bool anyUnread = false;
    for (int i : order) {
        U8 number = 0;
        bool invalid = false;
        VirtualDisk* vd = namedAt(i, &number, &invalid);
        if (!vd || (vd->isVolumeEPD() ? isVD_ : !isVD_))
            continue;
        Unjudged u{number, 0, "", ""};
        u.status = judgeReads(vd, attrs, &u.what, &u.operation);
        anyUnread = anyUnread || u.status != 0;
        judged.push_back(u);
    }
    if (anyUnread) {
        int failed = 0;
        for (const Unjudged& u : judged) {
            if (u.status != 0) {
                addRow(u.number, u.operation, u.status, readfailure::text(u.what, u.status));
                failed = failed != 0 ? failed : u.status;
            } else {
                addRow(u.number, u.operation, -1, readfailure::kVolumeNotChanged);
            }
        }
        handleOuput(failed, "");
        DEBUG_LOG(3, "Exiting VdBgOpCp::walk a drive could not be judged: %d", failed);
        return failed;
    }

    for (int i : order) {
        U8 number = 0;
        bool invalid = false;
        VirtualDisk* vd = namedAt(i, &number, &invalid);
        if (invalid) {
            addRow(number, "", -1, isVD_ ? t.invalidVd : t.invalidJbod);
            continue;
        }
        if (!vd)
            continue;
        char noOperation[] = "";
        if (validateIsVDorEPD(vd, isVD_, noOperation, all_, number, !jbod_) == -1) {
            if (!all_)
                partialErr_ = true;
            continue;
        }
        if (!runOne(vd, number, attrs)) {
            // A drive ends the command only with a failure.
            if (endStatus_ == 0)
                endStatus_ = -1;
            DEBUG_LOG(3, "Exiting VdBgOpCp::walk ended by ld=%d status=%d", number, endStatus_);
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
