// The property command's run: the checks before the first volume, the walk
// over the volumes in ascending number, the properties of each in typed
// order, the result rows and the closing status; and the cache and access
// policies, which all live in the volume's default cache policy byte and
// access fields.
#include "cli/CpMgmt/CmdPro/vd/SetVdPropCp.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "cli/CpMgmt/CmdPro/shared/ChangePlan.h"
#include "cli/CpMgmt/CmdPro/shared/ReadFailure.h"
#include "cli/CpMgmt/CmdPro/vd/VdNumbers.h"
#include "cli/CpMgmt/CpCtMgmt/CpController.h"
#include "cli/Parser/PrsdObj/CmdObject.h"
#include "cli/Parser/PrsdObj/KeyValueAdapter.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/DataPro/DPParams/OxuDPPrm/DcmdOxuDpParams.h"
#include "libmods/DataPro/KxDcmd.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/PelError/OxuStatus.h"
#include "libmods/PelUtil/RunFlags.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidElem/PhysicalDevice.h"
#include "libmods/RaidLib/RaidElem/VirtualDisk.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxConfig.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"

using vdnumbers::cliMessage;
using vdnumbers::displayNumberOf;

namespace {

constexpr U8 kSsdMedia = 1;
constexpr size_t kPropertiesSize = 32;
constexpr size_t kCurrentCacheAt = 23;

bool isObjectKey(U16 key) {
    return key == TOKEN_OBJ_CONTROLLER || key == TOKEN_OBJ_VD || key == TOKEN_OBJ_EPD ||
           key == TOKEN_OBJ_JBOD;
}

// The keys the dispatch hands to a handler; any other attribute (the cache
// bypass mode, read with its size) is passed over.
bool isPropertyKey(U16 key) {
    static const U16 kKeys[] = {TOKEN_WRITE_CACHE, TOKEN_HOSTACCESS,      TOKEN_RC,
                                TOKEN_IOPOLICY,    TOKEN_ACCPOLICY,       TOKEN_PDCACHE,
                                TOKEN_NAME,        TOKEN_GF,              TOKEN_AUTOBGI,
                                TOKEN_SSDCACHING,  TOKEN_SECURITY,        TOKEN_HIDE,
                                TOKEN_UNMAP,       TOKEN_BOOTDRIVE,       TOKEN_PI,
                                TOKEN_CACHEBYPASSSIZE, TOKEN_EMULATION_TYPE};
    return std::find(std::begin(kKeys), std::end(kKeys), key) != std::end(kKeys);
}

Resource* words() {
    return gResStr ? gResStr : Resource::getInstance();
}

// What a failed read of a volume's properties names.
const char* const kPropertiesRecord = "the virtual drive's properties";

U8 targetIdOf(VirtualDisk* vd) {
    auto* id = vd ? dynamic_cast<VdId*>(vd->getId()) : nullptr;
    return id ? static_cast<U8>(id->getTargetId() & 0xFF) : 0;
}

}  // namespace

std::string SetVdPropCp::fillWord(const std::string& text, const std::string& word) {
    std::string out = text;
    const size_t at = out.find("%s");
    if (at != std::string::npos)
        out.replace(at, 2, word);
    return out;
}

SetVdPropCp::SetVdPropCp() {
    std::memset(&mfc_, 0, sizeof(mfc_));
}

SetVdPropCp* SetVdPropCp::create(U16 controllerType) {
    return createForRaidController<SetVdPropCp>(controllerType);
}

ArrayList<unsigned short>* SetVdPropCp::getSupportedTokenId() {
    auto* ids = new ArrayList<unsigned short>(4);
    ids->add(TOKEN_CPID_SET_VD_PROPERTY);
    return ids;
}

void SetVdPropCp::crtDtldStatus(U8 ldNumber, std::string property, std::string value, int code,
                                std::string text, json::Object& row) {
    DEBUG_LOG(4, "SetVdPropCp::crtDtldStatus ld=%d property=%s code=%d", ldNumber,
              property.c_str(), code);
    row[isVD_ ? "VD" : (isEPD_ ? "EPD" : "JBOD")] = json::Number(static_cast<long>(ldNumber));
    row["Property"] = json::String(property.empty() ? "-" : property);
    row["Value"] = json::String(value.empty() ? "-" : value);
    const bool ok = code == 0 || code == OXU_STAT_OK_REBOOT_REQUIRED;
    row["Status"] = json::String(ok ? "Success" : "Failed");
    row["ErrCd"] = json::Number(static_cast<long>(code));
    row["ErrMsg"] = json::String(code != 0 && !text.empty() ? text : "-");
}

int SetVdPropCp::validateIsVDorEPD(VirtualDisk* vd, bool userAskedVd, char* operation,
                                   bool allForm, U16 ldNumber, bool isEpd) {
    DEBUG_LOG(3, "Entering SetVdPropCp::validateIsVDorEPD validating ldno=%d", ldNumber);
    const bool epd = vd && vd->isVolumeEPD();
    if ((!epd && userAskedVd) || (epd && !userAskedVd))
        return 0;
    if (!allForm) {
        Resource* res = words();
        const std::string word = epd ? res->STR_VD_OBJ : (isEpd ? res->STR_EPD_OBJ : res->STR_JBOD_OBJ);
        json::Object row;
        crtDtldStatus(static_cast<U8>(ldNumber), operation ? operation : "", "-", -1,
                      fillWord("Invalid %s number", word), row);
        arrStat.Insert(row);
    }
    return -1;
}

std::string SetVdPropCp::fwTextOr(int status, const std::string& fallback) {
    const std::string text = getfwerrordescription(status);
    return text.empty() ? fallback : text;
}

void SetVdPropCp::addRow(const std::string& label, const std::string& value, int code,
                         const std::string& text, bool fails) {
    json::Object row;
    crtDtldStatus(number_, label, value, code, text, row);
    if (collecting_)
        volumeRows_.push_back(row);
    else
        arrStat.Insert(row);
    if (fails) {
        failed_ = 1;
        desc_.clear();
    }
}

void SetVdPropCp::addRow(const std::string& label, const std::string& value, int code,
                         const std::string& text) {
    addRow(label, value, code, text, code != 0 && code != OXU_STAT_OK_REBOOT_REQUIRED);
}

void SetVdPropCp::commit(int setStatus, const std::string& label, const std::string& value,
                         const std::string& setFailure, const std::string& writeFailure,
                         const char* successValue, std::function<void()> afterWrite) {
    if (setStatus != 0) {
        addRow(label, value, setStatus, fwTextOr(setStatus, setFailure));
        return;
    }
    // A row held for the write: the record's one write decides it.
    Pending p{volumeRows_.size(), label, successValue ? successValue : value, writeFailure,
              std::move(afterWrite)};
    volumeRows_.emplace_back();
    pending_.push_back(std::move(p));
}

void SetVdPropCp::writeRecord() {
    if (pending_.empty())
        return;
    const int w = vd_->endUpdate();
    DEBUG_LOG(4, "SetVdPropCp::writeRecord ld=%d properties=%zu write=%d", number_,
              pending_.size(), w);
    const bool taken = w == 0 || w == OXU_STAT_OK_REBOOT_REQUIRED;
    if (taken) {
        desc_ = getfwerrordescription(w);
        status_ = 0;
    } else {
        failed_ = 1;
        desc_.clear();
    }
    for (Pending& p : pending_) {
        // Every property the write carried shares its answer.
        crtDtldStatus(number_, p.label, p.value, w, taken ? desc_ : fwTextOr(w, p.writeFailure),
                      volumeRows_.at(p.row));
        if (taken && p.afterWrite)
            p.afterWrite();
    }
    pending_.clear();
}

int SetVdPropCp::setup(CpController* cpControllerPtr, KeyValueAdapter& attrs) {
    controller_ = cpControllerPtr ? cpControllerPtr->getController() : nullptr;
    rm_ = controller_ ? RaidManager::getInstance(controller_) : nullptr;
    if (!rm_) {
        handleOuput(-1, "Set Properties failed");
        return -1;
    }
    int s = rm_->getAdapter(&adapter_);
    if (s != 0 || !adapter_) {
        s = s != 0 ? s : -1;
        handleOuput(s, fwTextOr(s, "Set Properties failed"));
        return -1;
    }
    oem_ = 0;
    if ((s = adapter_->getOem(&oem_)) != 0) {
        handleOuput(s, readfailure::text("the controller's information", s));
        return -1;
    }
    // Each OEM variant has its own word for always-write-back.
    const int refused = oem_ == 2 ? TOKEN_AWB : TOKEN_FWB;
    for (int i = 0; i < attrs.count(TOKEN_WRITE_CACHE); ++i) {
        if (static_cast<int>(attrs.get(TOKEN_WRITE_CACHE, i)->getIntValue()) == refused) {
            handleOuput(-1, "Unsupported writecache option");
            return -1;
        }
    }
    U8 vdCount = 0;
    s = rm_->getVdCount(&vdCount);
    if (s != 0) {
        handleOuput(s, fwTextOr(s, "Set Properties failed"));
        return -1;
    }
    isEPD_ = attrs.count(TOKEN_OBJ_JBOD) == 0;
    char start[] = "Start";
    if (validateVDorEPDList(cpControllerPtr, attrs, start, isVD_, all_) == -1)
        return -1;
    Resource* res = words();
    objWord_ = isVD_ ? res->STR_VD_OBJ : (isEPD_ ? res->STR_EPD_OBJ : res->STR_JBOD_OBJ);
    userCount_ = all_ ? vdCount : static_cast<U16>(attrs.count(isVD_ ? TOKEN_OBJ_VD : TOKEN_OBJ_EPD));

    // Only one volume can be the one the host boots from.
    for (int i = 0; i < attrs.count(TOKEN_BOOTDRIVE); ++i) {
        if (attrs.get(TOKEN_BOOTDRIVE, i)->getIntValue() == TOKEN_ON &&
            (all_ || userCount_ > 1)) {
            handleOuput(-1, fillWord(cliMessage(68), objWord_));
            return -1;
        }
    }
    if (attrs.count(TOKEN_EMULATION_TYPE) > 0) {
        // The emulation type is judged by the defaults: without them the
        // command cannot be judged, and nothing is changed.
        DcmdOxuDpParams request(KX_DCMD_CTRL_MFC_DEFAULTS_GET, 0, 0, 0,
                                reinterpret_cast<U8*>(&mfc_), 0, 0, 0, sizeof(mfc_));
        const int read = controller_->execute(&request);
        DEBUG_LOG(4, "SetVdPropCp::setup manufacturing defaults read=%d", read);
        if (read != 0) {
            std::memset(&mfc_, 0, sizeof(mfc_));
            handleOuput(read, readfailure::text("the controller's manufacturing defaults", read));
            return -1;
        }
    }
    vds_ = nullptr;
    if (rm_->getVdList(&vds_) != 0 || !vds_) {
        handleOuput(-1, fillWord(cliMessage(69), objWord_));
        return -1;
    }
    rm_->sortVdList(vds_);
    sscdId_ = vdnumbers::kNoDisplayNumber;
    for (U16 i = 0; i < vds_->getCount(); ++i) {
        if (vds_->get(i)->isVdSSCD()) {
            sscdId_ = displayNumberOf(vds_->get(i));
            break;
        }
    }
    return 0;
}

int SetVdPropCp::process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) {
    DEBUG_LOG(3, "Entering SetVdPropCp::process");
    failed_ = 0;
    wtNote_ = isVD_ = isEPD_ = all_ = false;
    status_ = endStatus_ = 0;
    desc_.clear();
    objWord_.clear();
    vd_ = nullptr;
    ctlType_ = cpControllerPtr ? cpControllerPtr->getCpControllerType() : 0;
    SplFlag = true;

    auto* cmd = dynamic_cast<CmdObject*>(parsedObjectPtr);
    KeyValuePairList none;
    KeyValueAdapter attrs(cmd && cmd->getAttributeList() ? *cmd->getAttributeList() : none);
    if (setup(cpControllerPtr, attrs) != 0) {
        DEBUG_LOG(3, "Exiting SetVdPropCp::process retCode=-1");
        return -1;
    }

    const int key = isVD_ ? TOKEN_OBJ_VD : TOKEN_OBJ_EPD;
    if (!all_) {
        if (KeyValue* first = attrs.get(key, 0))
            number_ = static_cast<U8>(first->getIntValue());
    }
    // One name cannot go to several volumes, nor several names to one: the
    // command ends, as the name's own turn ends it, but before the first
    // property is written.
    if (attrs.count(TOKEN_NAME) > 1) {
        addRow("Name", attrs.get(TOKEN_NAME, 1)->getValue(), -1, "Multiple names not accepted.");
        DEBUG_LOG(3, "Exiting SetVdPropCp::process several names refused");
        return -1;
    }
    if (typedValuesRefused(attrs) || controllerRefusesAny(attrs)) {
        handleOuput(1, desc_);
        DEBUG_LOG(3, "Exiting SetVdPropCp::process refused before any change");
        return 1;
    }

    // The volumes named are handled in ascending number, as the whole list is.
    std::vector<U16> order;
    for (U16 i = 0; i < userCount_; ++i)
        order.push_back(i);
    if (!all_) {
        auto valueAt = [&attrs, key](U16 i) {
            KeyValue* kv = attrs.get(key, i);
            return kv ? static_cast<unsigned long long>(*kv) : 0ULL;
        };
        std::stable_sort(order.begin(), order.end(),
                         [&](U16 a, U16 b) { return valueAt(a) < valueAt(b); });
    }
    // Every volume is judged through the plan, with the reads that takes,
    // before the first is changed: a read that fails there, or a refusal
    // that what was read foretells, ends the command with none changed.
    std::vector<Judged> judged;
    bool changing = false;
    changeplan::Plan plan("virtual drive", [&](const std::string& name,
                                               const std::string& message, int status) {
        // The rows of a change are its properties' own.
        if (changing)
            return;
        const Judged& j = judged.at(std::stoul(name));
        number_ = j.number;
        if (j.readStatus == 0 && j.rows.Size() > 0) {
            // A refused volume shows the rows of what it refuses.
            for (size_t r = 0; r < j.rows.Size(); ++r)
                arrStat.Insert(j.rows[r]);
            failed_ = 1;
            desc_.clear();
            return;
        }
        addRow("-", "-", status, message, status != 0);
    });
    bool unread = false;
    for (U16 i : order) {
        judged.push_back(judgeVolume(i, attrs));
        const Judged& j = judged.back();
        const size_t item = plan.add(std::to_string(judged.size() - 1));
        if (j.readStatus != 0) {
            plan.read(item, j.readStatus, kPropertiesRecord);
            unread = true;
        } else if (j.failsRun || j.rows.Size() > 0) {
            plan.refuse(item, "-");
        } else if (!j.vd) {
            plan.leave(item, "-");
        }
    }
    if (plan.endUnjudged()) {
        handleOuput(1, desc_);
        DEBUG_LOG(3, "Exiting SetVdPropCp::process not every volume was judged: %d",
                  plan.overall());
        return unread ? plan.overall() : 1;
    }
    changing = true;
    // Each volume stands alone: one whose write the firmware refuses never
    // stops the others.
    plan.change(
        [&](size_t item) {
            if (endStatus_ != 0)
                return changeplan::Outcome::failed(endStatus_, "");
            const U8 before = failed_;
            failed_ = 0;
            runVolume(judged.at(item), attrs);
            const bool volumeFailed = failed_ != 0;
            failed_ = before | failed_;
            return volumeFailed ? changeplan::Outcome::failed(1, "") : changeplan::Outcome::done();
        },
        changeplan::AfterRefusal::GoOn);
    if (endStatus_ != 0) {
        DEBUG_LOG(3, "Exiting SetVdPropCp::process ended retCode=%d", endStatus_);
        return endStatus_;
    }

    if (isOEMzr)
        objObj["Legacy Message"] = json::String(TixGetLegends());
    if (wtNote_) {
        std::memset(msgStr, 0, sizeof(msgStr));
        desc_ = fillWord("%s is currently operating in WT mode.\n", words()->STR_VD_OBJ);
        std::snprintf(msgStr, sizeof(msgStr), "%s", desc_.c_str());
        desc_ = msgStr;
    }
    handleOuput(failed_ == 1 ? 1 : 0, desc_);
    DEBUG_LOG(3, "Exiting SetVdPropCp::process retCode=%d", failed_);
    return failed_;
}

SetVdPropCp::Judged SetVdPropCp::judgeVolume(U16 index, KeyValueAdapter& attrs) {
    Judged j;
    // The rows of a volume that is refused are kept aside: they are its rows
    // when the plan ends the command, in the order the volumes are handled.
    const json::Array before = arrStat;
    arrStat.Clear();
    vd_ = nullptr;
    if (all_) {
        if (index < vds_->getCount())
            number_ = displayNumberOf(vds_->get(index));
    } else if (!vdnumbers::namesConfiguredDrive(attrs, isVD_ ? TOKEN_OBJ_VD : TOKEN_OBJ_EPD, index,
                                                rm_, &number_)) {
        addRow("", "", -1, fillWord(cliMessage(70), objWord_));
    }
    j.number = number_;
    if (arrStat.Size() == 0 && (!all_ || index < vds_->getCount())) {
        for (U16 v = 0; v < vds_->getCount() && !vd_; ++v) {
            if (displayNumberOf(vds_->get(v)) == number_)
                vd_ = vds_->get(v);
        }
        char noOperation[] = "";
        if (!vd_) {
            j.failsRun = !all_;
        } else if (validateIsVDorEPD(vd_, isVD_, noOperation, all_, number_, isEPD_) == -1) {
            j.failsRun = !all_;
        } else {
            // What this volume refuses of any property is judged before the
            // first of them is written to any volume.
            bool refused = false;
            for (int a = 0; a < attrs.count() && !refused; ++a) {
                const KeyValue* kv = attrs.get(a);
                refused = kv && !isObjectKey(kv->getKey()) && volumeRefuses(*kv);
            }
            bool changes = false;
            for (int a = 0; a < attrs.count() && !changes; ++a) {
                const KeyValue* kv = attrs.get(a);
                changes = kv && isPropertyKey(kv->getKey());
            }
            // The record every property starts from: the first property's
            // own read is answered from this one.
            if (!refused && changes)
                j.readStatus = vd_->beginUpdate();
            if (!refused && j.readStatus == 0)
                j.vd = vd_;
        }
    }
    j.rows = arrStat;
    arrStat = before;
    return j;
}

void SetVdPropCp::runVolume(const Judged& j, KeyValueAdapter& attrs) {
    number_ = j.number;
    vd_ = j.vd;
    if (!vd_)
        return;
    DEBUG_LOG(4, "SetVdPropCp::process processing ld=%d", number_);
    collecting_ = true;
    volumeRows_.clear();
    pending_.clear();
    Flow flow = Flow::Next;
    for (int a = 0; a < attrs.count() && flow == Flow::Next; ++a) {
        const KeyValue* kv = attrs.get(a);
        if (!kv || isObjectKey(kv->getKey()))
            continue;
        flow = runProperty(*kv, attrs);
    }
    // What an ended run leaves waiting in the record is never written.
    if (flow == Flow::EndRun) {
        pending_.clear();
        if (endStatus_ == 0)
            endStatus_ = -1;
    }
    writeRecord();
    collecting_ = false;
    for (const json::Object& row : volumeRows_) {
        if (!row.Empty())
            arrStat.Insert(row);
    }
    volumeRows_.clear();
}

SetVdPropCp::Flow SetVdPropCp::runProperty(const KeyValue& kv, KeyValueAdapter& attrs) {
    const U16 key = kv.getKey();
    if (!isPropertyKey(key))
        return Flow::Next;
    // Every property starts from the record read when the volume was
    // judged, with the changes of the properties before it: the volume's
    // one write carries them all.
    curPolicy_ = 0;
    const int s = vd_->getDefaultCachePolicy(&curPolicy_);
    if (s != 0) {
        addRow("", "", s, fwTextOr(s, "Failed to get Cache Policy"));
        return Flow::Next;
    }
    DEBUG_LOG(4, "SetVdPropCp::process processing key=%d", key);
    // Each attribute goes to the handler of its own key, with its own value.
    switch (key) {
        case TOKEN_WRITE_CACHE:
            writeCache(kv);
            break;
        case TOKEN_HOSTACCESS:
            hostAccess(kv);
            break;
        case TOKEN_RC:
            if (kv.getIntValue() == TOKEN_RAN)
                cachePolicy("rdCache", "NoRA", curPolicy_ & 0xF3);
            else
                cachePolicy("rdCache", "RA", (curPolicy_ & 0xF3) | KX_LD_CACHE_READ_AHEAD);
            break;
        case TOKEN_IOPOLICY:
            if (kv.getIntValue() == TOKEN_CIO)
                cachePolicy("IoPolicy", "Cached", curPolicy_ | 0x60);
            else
                cachePolicy("IoPolicy", "Direct", curPolicy_ & 0x9F);
            break;
        case TOKEN_ACCPOLICY:
            accessPolicy(kv);
            break;
        case TOKEN_PDCACHE:
            driveCache(kv);
            break;
        case TOKEN_NAME:
            return name(kv, attrs);
        case TOKEN_GF:
            powerSaving(kv);
            break;
        case TOKEN_AUTOBGI:
            autoBgi(kv);
            break;
        case TOKEN_SSDCACHING:
            ssdCaching(kv);
            break;
        case TOKEN_SECURITY:
            security(kv);
            break;
        case TOKEN_HIDE:
            hiding(kv);
            break;
        case TOKEN_UNMAP:
            return scsiUnmap(kv);
        case TOKEN_BOOTDRIVE:
            bootDrive(kv);
            break;
        case TOKEN_PI:
            dataProtection(kv);
            break;
        case TOKEN_CACHEBYPASSSIZE:
            return cacheBypass(kv, attrs);
        case TOKEN_EMULATION_TYPE:
            emulationType(kv);
            break;
        default:
            break;
    }
    return Flow::Next;
}

std::string SetVdPropCp::propertyLabel(U16 key) {
    switch (key) {
        case TOKEN_WRITE_CACHE:
            return "wrCache";
        case TOKEN_HOSTACCESS:
            return "HostAccess";
        case TOKEN_RC:
            return "rdCache";
        case TOKEN_IOPOLICY:
            return "IoPolicy";
        case TOKEN_ACCPOLICY:
            return "AccPolicy";
        case TOKEN_PDCACHE:
            return "PdCac";
        case TOKEN_NAME:
            return "Name";
        case TOKEN_GF:
            return "GF";
        case TOKEN_AUTOBGI:
            return "AutoBGI";
        case TOKEN_SSDCACHING:
            return "SSDCaching";
        case TOKEN_SECURITY:
            return "Security";
        case TOKEN_HIDE:
            return "Hidden";
        case TOKEN_UNMAP:
            return "SCSI Unmap";
        case TOKEN_BOOTDRIVE:
            return "Boot Drive";
        case TOKEN_PI:
            return words()->STR_OBJ_PI;
        case TOKEN_CACHEBYPASSSIZE:
            return "Cachebypass";
        case TOKEN_EMULATION_TYPE:
            return "Emulation Type";
        default:
            return "-";
    }
}

// Read cache and I/O policy: one new default cache policy byte.
void SetVdPropCp::cachePolicy(const std::string& label, const std::string& value, U8 policy) {
    commit(vd_->setdefaultCachePolicy(policy), label, value, "Failed to set Cache Policy",
           "Failed to set Cache Policy");
}

bool SetVdPropCp::writePolicyAllowed(const std::string& label) {
    U8 supported = 0;
    const int s = adapter_->isWritePolicy(&supported);
    if (s == 0 && supported != 0)
        return true;
    DEBUG_LOG(4, "retVal= %d, supportwrtPolicy= %d", s, supported);
    int code = -1;
    std::string text = cliMessage(82);
    if (s != 0) {
        text = getfwerrordescription(s);
        if (text.empty())
            text = "Failed to set write cache policy";
        else
            code = s;
    }
    addRow("wrCache", label, code, text);
    return false;
}

std::string SetVdPropCp::writeCacheLabel(U32 value) {
    return value == TOKEN_WB    ? "WB"
           : value == TOKEN_FWB ? "FWB"
           : value == TOKEN_AWB ? "AWB"
                                : "WT";
}

void SetVdPropCp::writeCache(const KeyValue& kv) {
    const U32 value = kv.getIntValue();
    if (value == TOKEN_WB) {
        const U8 policy = (curPolicy_ & 0xEE) | KX_LD_CACHE_WRITE_BACK;
        commit(vd_->setdefaultCachePolicy(policy), "wrCache", "WB", "Failed to set Cache Policy",
               cliMessage(74), nullptr, [this] { readBackWriteThrough(); });
        return;
    }
    if (value == TOKEN_FWB || value == TOKEN_AWB) {
        // Both words mean write back even with a bad energy pack.
        commit(vd_->setdefaultCachePolicy(curPolicy_ | 0x11), "wrCache", "AWB",
               "Failed to set Cache Policy", fillWord(cliMessage(72), objWord_));
        return;
    }
    commit(vd_->setdefaultCachePolicy(curPolicy_ & 0xEE), "wrCache", "WT",
           "Failed to set Cache Policy", fillWord(cliMessage(72), objWord_));
}

// Write back asked for may still run write-through (no energy pack, no
// cache); the policy in force tells. An unreadable record counts as
// write-through.
void SetVdPropCp::readBackWriteThrough() {
    U8 record[kPropertiesSize];
    std::memset(record, 0, sizeof(record));
    DcmdOxuDpParams request(KX_DCMD_LD_GET_PROPERTIES, number_, 0, 0, record, 0, 0, 0,
                            sizeof(record));
    const int s = controller_->execute(&request);
    DEBUG_LOG(4, "SetVdPropCp::readBackWriteThrough ld=%d status=%d current=0x%x", number_, s,
              record[kCurrentCacheAt]);
    if (s != 0)
        std::memset(record, 0, sizeof(record));
    if ((record[kCurrentCacheAt] & KX_LD_CACHE_WRITE_BACK) == 0)
        wtNote_ = true;
}

void SetVdPropCp::accessPolicy(const KeyValue& kv) {
    const U32 value = kv.getIntValue();
    const std::string writeFailure = fillWord(cliMessage(72), objWord_);
    if (value == TOKEN_RMV_BLKD) {
        // The volume's own state was judged before its first property. The
        // request is one of its own, not a field of the record.
        const int s = vd_->setRemoveBlockedAccess(0);
        addRow("AccPolicy", "RmvBlkd", s, s != 0 ? fwTextOr(s, "Failed to set Access Policy") : "");
        return;
    }
    U8 policy = KX_LD_ACCESS_READ_ONLY;
    std::string label = "RO";
    if (value == TOKEN_ACCESS_RW) {
        policy = KX_LD_ACCESS_RW;
        label = "RW";
    } else if (value == TOKEN_ACCESS_BLK) {
        policy = KX_LD_ACCESS_BLOCKED;
        label = "Blocked";
    }
    commit(vd_->setAccessPolicy(policy), "AccPolicy", label, "Failed to set Access Policy",
           writeFailure);
}

bool SetVdPropCp::driveCacheRefused(U32 value) {
    // Only an on or off may be refused: the controller may keep SSDs'
    // write caches as they are.
    if (value != TOKEN_ON && value != TOKEN_OFF)
        return false;
    bool block = false;
    int s = adapter_->isBlockSSDWriteCacheChange(&block);
    if (s == 0 && !block)
        return false;
    PdList drives(32);
    if (s == 0)
        s = rm_->getPdListInLd(&drives, targetIdOf(vd_));
    if (s != 0) {
        addRow("PdCac", "", s, fwTextOr(s, "Failed to set PDCache Policy"));
        return true;
    }
    for (U16 i = 0; i < drives.getCount(); ++i) {
        U8 media = 255;
        if (drives.get(i))
            drives.get(i)->getPhyDeviceType(&media);
        if (media == kSsdMedia) {
            addRow("PdCac", "", -1, "SSD Physical drive is present");
            return true;
        }
    }
    return false;
}

void SetVdPropCp::driveCache(const KeyValue& kv) {
    const U32 value = kv.getIntValue();
    const bool onOff = value == TOKEN_ON || value == TOKEN_OFF;
    U8 policy = 0;
    std::string label = "Default";
    if (value == TOKEN_ON) {
        policy = 1;
        label = "On";
    } else if (value == TOKEN_OFF) {
        policy = 2;
        label = "Off";
    }
    commit(vd_->setDiskCachePolicy(policy), "PdCac", label, "Failed to set PDCache Policy",
           onOff ? "Failed to set VD Property" : cliMessage(74));
}
