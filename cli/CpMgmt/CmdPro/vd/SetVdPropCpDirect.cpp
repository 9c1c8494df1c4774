// The properties that are firmware operations of their own rather than
// fields of the property record: security, hiding, protection information,
// the controller's boot drive and SSD caching. Each turns one operation's
// status into the volume's row; any status but 0 is a failure here, even
// one the firmware calls success with a reboot to follow.
#include <memory>
#include <string>

#include "cli/CpMgmt/CmdPro/vd/AddVDCp.h"
#include "cli/CpMgmt/CmdPro/vd/SetVdPropCp.h"
#include "cli/CpMgmt/CmdPro/vd/VdNumbers.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidElem/VirtualDisk.h"

namespace {

const char* onOff(U32 value) {
    return value == TOKEN_ON ? "On" : "Off";
}

std::string protectionWord() {
    Resource* res = gResStr ? gResStr : Resource::getInstance();
    return res->STR_OBJ_PI;
}

}  // namespace

void SetVdPropCp::security(const KeyValue&) {
    const int s = vd_->LdMakeSecure();
    addRow("Security", "On", s, s != 0 ? fwTextOr(s, "Failed to enable security") : desc_,
           s != 0);
}

void SetVdPropCp::hiding(const KeyValue& kv) {
    const bool hide = kv.getIntValue() == TOKEN_ON;
    const int s = hide ? vd_->HideVd() : vd_->UnHideVd();
    if (s != 0) {
        addRow("Hidden", onOff(kv.getIntValue()), s,
               fwTextOr(s, hide ? "Failed to hide" : "Failed to unhide"), true);
        return;
    }
    addRow("Hidden", onOff(kv.getIntValue()), 0, "", false);
    desc_.clear();
}

void SetVdPropCp::dataProtection(const KeyValue&) {
    const std::string word = protectionWord();
    const int s = vd_->disablePI();
    addRow(word, "Off", s, s != 0 ? fwTextOr(s, fillWord("Failed to disable %s", word)) : desc_,
           s != 0);
}

void SetVdPropCp::bootDrive(const KeyValue& kv) {
    const bool on = kv.getIntValue() == TOKEN_ON;
    int s = adapter_->beginBIOSDataUpdate();
    if (s == 0)
        s = on ? adapter_->setBootVd(vd_) : adapter_->unsetBootVd();
    if (s == 0)
        s = adapter_->endBIOSDataUpdate();
    DEBUG_LOG(4, "SetVdPropCp::bootDrive ld=%d on=%d status=%d", number_, on ? 1 : 0, s);
    addRow("Boot Drive", on ? "On" : "Off", s,
           s != 0 ? fwTextOr(s, "Failed to modify Boot Drive setting.") : desc_, s != 0);
}

void SetVdPropCp::ssdCaching(const KeyValue& kv) {
    const U32 value = kv.getIntValue();
    std::unique_ptr<AddVDCp> borrowed(AddVDCp::create(ctlType_));
    if (value != TOKEN_ON && value != TOKEN_OFF)
        return;
    const bool on = value == TOKEN_ON;
    const char* fallback = on ? "Failed to enable SSD caching" : "Failed to disable SSD caching";
    if (!borrowed) {
        addRow("SSDCaching", onOff(value), -1, fallback, true);
        return;
    }
    // The operation leaves its code and text in the shared error state.
    errorCode = 0;
    errorDesc.clear();
    const int s = borrowed->enblDsblSSDCaching(number_, on, cpCtrlrPtr_,
                                               on ? sscdId_ : vdnumbers::kNoDisplayNumber);
    if (s != 0) {
        // A failure is never shown with a success code.
        const int code = errorCode != 0 ? errorCode : s;
        addRow("SSDCaching", onOff(value), code, errorDesc.empty() ? fallback : errorDesc, true);
    } else {
        addRow("SSDCaching", onOff(value), 0, desc_, false);
    }
    errorCode = 0;
    errorDesc.clear();
}
