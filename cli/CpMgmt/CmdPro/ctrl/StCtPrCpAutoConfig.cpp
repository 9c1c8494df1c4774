// Auto-configuration of unconfigured good drives: /cx set autoconfig and
// autopdcache (the mode and the behaviour parameters that go with it, one
// read-modify-write of the auto-configuration record, written here and not
// by the command's commit) and /cx set jbodhostledmgmt (SES management
// handed to the host, with enclosure devices exposed).
#include <cstring>
#include <string>

#include "cli/CpMgmt/CmdPro/ctrl/StCtPrCp.h"
#include "cli/Parser/PrsdObj/KeyValue.h"
#include "cli/Parser/PrsdObj/KeyValueAdapter.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/DataPro/CorbelixDp/WholeRecord.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCacheOps.h"

namespace {

// Flag-word bits of the record that are no behaviour parameter of a mode
// (bits 6-15 reserved): cleared when a mode without parameters is taken.
constexpr U16 kKeptFlagBits = 0x003F;

U16 flagWord(const KX_AUTO_CFG_PARAMETER& p) {
    U16 w = 0;
    std::memcpy(&w, &p.flags, sizeof(w));
    return w;
}

void setFlagWord(KX_AUTO_CFG_PARAMETER& p, U16 w) {
    std::memcpy(&p.flags, &w, sizeof(w));
}

// The sub-options in the order their rows appear.
struct SubOption {
    int key;
    const char* label;
};
const SubOption kRowOrder[] = {
    {TOKEN_SECURE_SED, "Secure SED"},
    {TOKEN_SESMGMT, "SES Management"},
    {TOKEN_MULTI_INIT, "Multi Init"},
    {TOKEN_MULTIPATH, "Multi Path"},
    {TOKEN_LOW_LATENCY, "Low Latency"},
    {TOKEN_FAILPDONREADME, "Fail Pd On Read Error"},
    {TOKEN_AUTOPINNEDCACHEDISCARD, "Discard PinnedCache"},
};

}  // namespace

bool StCtPrCp::handleAutoConfigProps(U16 subTokenId) {
    switch (subTokenId) {
        case TOKEN_AUTOCONFIG:
            setAutoConfigMode(false);
            return true;
        case TOKEN_AUTOPDCACHE:
            setAutoConfigMode(true);
            return true;
        case TOKEN_JBODHOSTLEDMGMT:
            setJbodHostLedMgmt();
            return true;
        default:
            return false;
    }
}

void StCtPrCp::addAutoCfgRow(const std::string& label, int status, const std::string& text) {
    json::Object row;
    formOpStat(ctrlID, status, label, text, row);
    if (status != 0) {
        arrErr.Insert(row);
        partialErr = true;
    } else {
        arrSuccess.Insert(row);
    }
}

void StCtPrCp::setAutoConfigMode(bool pdCache) {
    DEBUG_LOG(3, "Entering StCtPrCp::setAutoConfigMode");
    tokenAttr = pdCache ? "AutoPDCache" : "AutoConfig";
    splFlagAlreadHandled = true;
    KX_AUTO_CFG_PARAMETER autoCfgParamTgt;
    KX_AUTO_CFG_PARAMETER autoCfgParamSrc;
    KX_AUTO_CFG_PARAMETER autoCfgParamSupp;
    std::memset(&autoCfgParamTgt, 0, sizeof(autoCfgParamTgt));
    std::memset(&autoCfgParamSrc, 0, sizeof(autoCfgParamSrc));
    std::memset(&autoCfgParamSupp, 0, sizeof(autoCfgParamSupp));
    if (!adapter_ || !attrs_) {
        retCode = -1;
        addAutoCfgRow(tokenAttr, retCode, "getautoconfig failed");
        return;
    }

    retCode = adapter_->getAutoConfigParam(&autoCfgParamTgt, false, 0, false);
    bool autoCfgChanged = false;
    bool useCurrent = false;
    if (retCode != 0) {
        const std::string text = getfwerrordescription(retCode);
        addAutoCfgRow(tokenAttr, retCode, text.empty() ? "getautoconfig failed" : text);
        return;
    }
    const KeyValueAdapter& attrs = *attrs_;
    useCurrent = attrs(TOKEN_USECURRENT) != 0;
    const bool suppNone =
        mrCtrlInfo.adapterOperationExt.adapterOperations5.supportNoneModeParams != 0;
    const bool r0 = attrs(TOKEN_NONSSCR) != 0;
    const bool jbod = attrs(TOKEN_TAG_JBOD) != 0;
    const bool off = attrs(TOKEN_OFF) != 0;
    const bool noneGiven = attrs(TOKEN_NONE) != 0;
    std::string modeText;

    if (r0 || jbod || off || noneGiven) {
        const U8 currMode = static_cast<U8>(autoCfgParamTgt.autoCfgOption & 0xFF);
        ivalue8 = currMode;
        if (r0) {
            ivalue8 = KX_CFG_SINGLE_PD_R0;
            modeText = "R0";
        } else if (jbod) {
            ivalue8 = KX_CFG_EPD_PASSTHROUGH;
            modeText = "JBOD";
        } else if (off) {
            ivalue8 = KX_CFG_USER_CONFIGURABLE;
            modeText = "OFF";
        } else {
            ivalue8 = KX_CFG_USER_CONFIGURABLE;
            modeText = "NONE";
        }
        value8 = modeText;
        DEBUG_LOG(4, "StCtPrCp::process usecurrent=%d ivalue8=%d currMode=%d suppNone=%d",
                  useCurrent ? 1 : 0, ivalue8, currMode, suppNone ? 1 : 0);
        if (useCurrent && !suppNone && noneGiven) {
            retCode = 1;
            addAutoCfgRow(tokenAttr, retCode,
                          "suboption useCurrent is not supported in this controller");
            return;
        }
        if (!suppNone && noneGiven && ivalue8 != currMode) {
            // Mode none keeps no behaviour parameters on this controller.
            autoCfgParamTgt.reserved = 0;
            setFlagWord(autoCfgParamTgt,
                        static_cast<U16>(flagWord(autoCfgParamTgt) & kKeptFlagBits));
            autoCfgParamTgt.flags.autoSecureSED = 0;
            autoCfgParamTgt.flags.disableSESManagement = 0;
        } else if (ivalue8 != currMode) {
            // The record written is the target mode's as the controller
            // gives it: a read that fails leaves nothing to write.
            retCode = adapter_->getAutoConfigParam(&autoCfgParamSrc, false, 0, false);
            if (retCode == 0)
                retCode = adapter_->getAutoConfigParam(&autoCfgParamSupp, true, ivalue8, suppNone);
            if (retCode == 0)
                retCode = adapter_->getAutoConfigParam(&autoCfgParamTgt, false, ivalue8, suppNone);
            if (retCode != 0) {
                const std::string text = getfwerrordescription(retCode);
                addAutoCfgRow(tokenAttr, retCode, text.empty() ? "getautoconfig failed" : text);
                return;
            }
            if (useCurrent) {
                KX_AUTO_CFG_PARAMETER& t = autoCfgParamTgt;
                const KX_AUTO_CFG_PARAMETER& s = autoCfgParamSrc;
                const KX_AUTO_CFG_PARAMETER& m = autoCfgParamSupp;
                if (m.flags.disableSESManagement)
                    t.flags.disableSESManagement = s.flags.disableSESManagement;
                if (m.flags.autoSecureSED)
                    t.flags.autoSecureSED = s.flags.autoSecureSED;
                if (m.EPDParams.lowLatencyOptions)
                    t.EPDParams.lowLatencyOptions = s.EPDParams.lowLatencyOptions;
                if (m.EPDParams.failPDOnReadME)
                    t.EPDParams.failPDOnReadME = s.EPDParams.failPDOnReadME;
                if (m.EPDParams.pinnedCacheDiscardTimerOptions)
                    t.EPDParams.pinnedCacheDiscardTimerOptions =
                        s.EPDParams.pinnedCacheDiscardTimerOptions;
                if (m.EPDParams.multiInitSupport)
                    t.EPDParams.multiInitSupport = s.EPDParams.multiInitSupport;
                if (m.EPDParams.exposeMultipath)
                    t.EPDParams.exposeMultipath = s.EPDParams.exposeMultipath;
            }
        }
        autoCfgChanged = true;
        autoCfgParamTgt.autoCfgOption = ivalue8;
    }
    DEBUG_LOG(4, "StCtPrCp::process autoCfgChngd=%d, targetMode=%d execOnce=%d",
              autoCfgChanged ? 1 : 0, autoCfgParamTgt.autoCfgOption,
              autoCfgParamTgt.flags.cannotExecuteOnce);

    auto text = [&](int key) {
        KeyValue* kv = attrs.get(key, 0);
        return kv ? kv->getValue() : std::string();
    };
    if (attrs(TOKEN_SECURE_SED))
        autoCfgParamTgt.flags.autoSecureSED = upperCase(text(TOKEN_SECURE_SED)) == "ON" ? 1 : 0;
    if (attrs(TOKEN_LOW_LATENCY))
        autoCfgParamTgt.EPDParams.lowLatencyOptions =
            upperCase(text(TOKEN_LOW_LATENCY)) == "LOW" ? 1 : 0;
    if (attrs(TOKEN_FAILPDONREADME))
        autoCfgParamTgt.EPDParams.failPDOnReadME =
            upperCase(text(TOKEN_FAILPDONREADME)) == "ON" ? 1 : 0;
    if (KeyValue* kv = attrs.get(TOKEN_AUTOPINNEDCACHEDISCARD, 0))
        autoCfgParamTgt.EPDParams.pinnedCacheDiscardTimerOptions = kv->getIntValue() & 3u;
    if (attrs(TOKEN_SESMGMT))
        autoCfgParamTgt.flags.disableSESManagement = upperCase(text(TOKEN_SESMGMT)) == "ON" ? 0 : 1;
    if (attrs(TOKEN_MULTI_INIT))
        autoCfgParamTgt.EPDParams.multiInitSupport =
            upperCase(text(TOKEN_MULTI_INIT)) == "ON" ? 1 : 0;
    if (attrs(TOKEN_MULTIPATH))
        autoCfgParamTgt.EPDParams.exposeMultipath =
            upperCase(text(TOKEN_MULTIPATH)) == "ON" ? 1 : 0;

    retCode = adapter_->setAutoConfigParam(&autoCfgParamTgt, attrs(TOKEN_IMMEDIATE) != 0);
    const std::string fwText = retCode != 0 ? getfwerrordescription(retCode) : std::string();
    if (autoCfgChanged)
        addAutoCfgRow(
            tokenAttr, retCode,
            retCode != 0 ? (fwText.empty() ? "setautoPDCache failed" : fwText) : modeText);
    if (retCode != 0)
        partialErr = true;
    for (const SubOption& o : kRowOrder) {
        if (!attrs(o.key))
            continue;
        addAutoCfgRow(o.label, retCode, retCode != 0 ? fwText : text(o.key));
    }
    DEBUG_LOG(3, "Exiting StCtPrCp::setAutoConfigMode retCode=%d", retCode);
}

void StCtPrCp::setJbodHostLedMgmt() {
    DEBUG_LOG(3, "Entering StCtPrCp::setJbodHostLedMgmt");
    tokenAttr = "Host LED Management for JBOD";
    KX_AUTO_CFG_PARAMETER supported;
    KX_AUTO_CFG_PARAMETER params;
    std::memset(&supported, 0, sizeof(supported));
    std::memset(&params, 0, sizeof(params));
    // A controller that refuses the supported settings supports none of
    // them; one whose answer came back cut is not known to.
    const int supportRead = adapter_ ? adapter_->getAutoConfigParam(&supported, true, 0, false) : 0;
    if (supportRead == static_cast<int>(wholerecord::kIncompleteRecord)) {
        retCode = supportRead;
        addAutoCfgRow(tokenAttr, retCode, getfwerrordescription(retCode));
        return;
    }
    if (!adapter_ || !supported.flags.disableSESManagement) {
        retCode = -1;
        addAutoCfgRow(tokenAttr, retCode,
                      "Controller does not support Host LED Management for JBOD");
        return;
    }
    // The record is written back whole: one that was not read is not.
    retCode = adapter_->getAutoConfigParam(&params, false, 0, false);
    if (retCode != 0) {
        const std::string text = getfwerrordescription(retCode);
        addAutoCfgRow(tokenAttr, retCode, text.empty() ? "getautoconfig failed" : text);
        return;
    }
    if (value8 == "ON") {
        ivalue8 = 1;
        params.flags.disableSESManagement = 1;
    } else if (value8 == "OFF") {
        ivalue8 = 0;
        params.flags.disableSESManagement = 0;
    }
    // The controller properties are read before anything is written: a read
    // that fails leaves the automatic-configuration record as it was.
    U8 exposed = 0;
    retCode = adapter_->getExposeEnclDevicesState(&exposed);
    if (retCode != 0) {
        addAutoCfgRow(tokenAttr, retCode, getfwerrordescription(retCode));
        return;
    }
    retCode = adapter_->setAutoConfigParam(&params, false);
    if (retCode != 0) {
        addAutoCfgRow(tokenAttr, retCode, getfwerrordescription(retCode));
        return;
    }
    // The enclosure exposure waits in the pending properties record, written
    // after the automatic-configuration record: the two cannot go as one.
    retCode = adapter_->setExposeEnclDevicesState(&ivalue8);
    if (retCode != 0) {
        addAutoCfgRow(tokenAttr, retCode,
                      "Automatic-configuration SES management flag set; the controller properties "
                      "could not be changed");
        return;
    }
    pendingStep_ = "Automatic-configuration SES management flag set";
    addAutoCfgRow(tokenAttr, 0, value8);
    DEBUG_LOG(3, "Exiting StCtPrCp::setJbodHostLedMgmt");
}
