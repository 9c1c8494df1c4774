// The settings of a volume's property record besides its cache and access
// policies: name, host access, power saving, background initialisation,
// emulation type, cache bypass and SCSI unmap; and the judging of what the
// controller and each volume let users change, which runs for every
// property before anything is written, so that a refusal sends nothing.
#include <string>

#include "cli/CpMgmt/CmdPro/shared/ReadFailure.h"
#include "cli/CpMgmt/CmdPro/vd/AddVDCp.h"
#include "cli/CpMgmt/CmdPro/vd/SetVdPropCp.h"
#include "cli/CpMgmt/CmdPro/vd/VdName.h"
#include "cli/CpMgmt/CmdPro/vd/VdNumbers.h"
#include "cli/Parser/PrsdObj/KeyValueAdapter.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidElem/VirtualDisk.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxLdInfo.h"

using vdnumbers::cliMessage;

namespace {

// Writes single settings into a volume's property record and judges beforehand whether they may be
// written. The judging has three layers, each returning true for a refusal: typedValuesRefused
// looks at the typed text and numbers alone, controllerRefusesAny asks the controller about each
// property, and volumeRefuses asks the volume in vd_. The setting methods rely on that order:
// emulationType and cacheBypass, for instance, narrow their numbers to a byte without checking the
// range again. They call a setter on vd_ and hand its status to commit, together with the label,
// the value and the texts for the result.
constexpr U8 kPsNoOpinion = 0xFF;
// A single bit, meaningful only once 0xFF has been ruled out, because 0xFF has this bit set as
// well.
constexpr U8 kPsNotPerVd = 0x08;
// The one state that refuses; any other value, 0 included, lets the property through.
constexpr U32 kCacheBypassDisabled = 1;
// The record the controller's yes/no answers come from.
constexpr const char* kCtrlInfo = "the controller's information";

// Uses the shared resource object when it is already set and otherwise asks the singleton, so it
// does not depend on gResStr being filled first.
std::string controllerWord() {
    Resource* res = gResStr ? gResStr : Resource::getInstance();
    return res->STR_CTRL_OBJ;
}

}  // namespace

// Returns true at the first bad value, after adding one row for it, so later values are not looked
// at. It needs neither vd_ nor the adapter, which is why it can run before any volume is chosen.
bool SetVdPropCp::typedValuesRefused(KeyValueAdapter& attrs) {
    // Each property is written as it comes: what the typed value alone
    // refuses is judged before any volume or any other property is changed.
    // A name is never stored cut nor shown as other characters.
    for (int i = 0; i < attrs.count(TOKEN_NAME); ++i) {
        const KeyValue* kv = attrs.get(TOKEN_NAME, i);
        // Taken is the verdict of a name that passes, not of one already in use. A missing entry
        // passes too, as there is nothing to judge.
        const vdname::Verdict verdict = kv ? vdname::judge(kv->getValue()) : vdname::Verdict::Taken;
        if (verdict != vdname::Verdict::Taken) {
            // The value cell stays empty, so a refused name is not echoed in the row. A verdict
            // other than TooLong gets the not-printable text.
            addRow("Name", "", -1,
                   verdict == vdname::Verdict::TooLong ? cliMessage(75) : vdname::notPrintableMessage());
            return true;
        }
    }
    if (const KeyValue* kv = attrs.get(TOKEN_EMULATION_TYPE, 0)) {
        // Compared at full width, before emulationType narrows the number to a byte: 0, 1 and 2
        // pass, while 258 is refused here and would otherwise become 2.
        if (static_cast<unsigned long long>(*kv) >= 3) {
            addRow("Emulation Type", kv->getValue(), -1, "Invalid Emulation Type.");
            return true;
        }
    }
    // Each cache bypass size goes with the mode typed with it.
    for (int i = 0; i < attrs.count(TOKEN_CACHEBYPASSSIZE); ++i) {
        const KeyValue* kv = attrs.get(TOKEN_CACHEBYPASSSIZE, i);
        const KeyValue* modeKv = attrs.get(TOKEN_CACHEBYPASSMODE, i);
        if (!kv)
            continue;
        // The mode is judged first, so size 5 with mode 9 reports the 0 to 7 range, and size 5
        // with mode 7 reports the 0 to 2 range. A size without a mode is judged on its own.
        const char* range = (modeKv && modeKv->getIntValue() > 7) ? "range 0<=val<=7"
                            : kv->getIntValue() > 2               ? "range 0<=val<=2"
                                                                  : nullptr;
        if (range) {
            addRow("Cachebypass", kv->getValue(), -1, range);
            return true;
        }
    }
    return false;
}

SetVdPropCp::Flow SetVdPropCp::name(const KeyValue& kv, KeyValueAdapter& /*attrs*/) {
    // Several names were refused before any volume was changed.
    const std::string text = kv.getValue();
    // The setter runs while the arguments are evaluated, so commit receives the status of a call
    // already made. The other settings use the same pattern.
    commit(vd_->setName(text.c_str()), "Name", text, "Failed to set Name ", cliMessage(74));
    return Flow::Next;
}

// Maps the two tokens onto the record's exclusive flag: TOKEN_NONSHARED gives 1 and TOKEN_SHARED
// gives 0. Any other token returns before the record is touched and adds no row.
void SetVdPropCp::hostAccess(const KeyValue& kv) {
    const U32 value = kv.getIntValue();
    if (value != TOKEN_SHARED && value != TOKEN_NONSHARED)
        return;
    const bool exclusive = value == TOKEN_NONSHARED;
    commit(vd_->setNonShared(exclusive ? 1 : 0), "HostAccess",
           exclusive ? "ExclusiveAccess" : "SharedAccess", "Failed to set Host Access Policy",
           "Failed to set Host Access Policy");
}

void SetVdPropCp::powerSaving(const KeyValue& kv) {
    int s = 0;
    // The starting policy and label stay in force for every token without a case of its own below,
    // so an unlisted token is stored as 6 and shown as MaxNoCache.
    U8 policy = 6;  // maximum saving without cache
    std::string label = "MaxNoCache";
    switch (kv.getIntValue()) {
        case TOKEN_DEFAULT:
            policy = 0;
            label = "Default";
            break;
        case TOKEN_MUXAUTO:
            policy = 1;
            label = "Auto";
            break;
        case TOKEN_NONE:
            policy = 254;
            label = "None";
            break;
        case TOKEN_MAX: {
            U8 withCache = 0;
            // Whether maximum saving can include the cache depends on the controller. If that
            // can't be read, the method reports it and leaves before setPowerPolicy, rather than
            // picking a policy by guess.
            s = adapter_->getSupportPSMaxWithCache(&withCache);
            if (s != 0) {
                addRow("GF", "Maximum", s, fwTextOr(s, "Failed to set GF Property"));
                return;
            }
            // The label is Maximum in both cases: a controller that supports the cache gets policy
            // 2, another gets 6, the same number that MaxNoCache stores.
            policy = withCache ? 2 : 6;
            label = "Maximum";
            break;
        }
        default:
            break;
    }
    commit(vd_->setPowerPolicy(policy), "GF", label, "Failed to set GF Policy",
           fillWord(cliMessage(72), objWord_));
}

// The record holds the negative of what the user types: On stores 0 in the no-BGI field and Off
// stores 1. Swapping them would reverse the setting while the row still looked right. Other tokens
// do nothing.
void SetVdPropCp::autoBgi(const KeyValue& kv) {
    const U32 value = kv.getIntValue();
    if (value == TOKEN_ON)
        commit(vd_->setNoBgi(0), "AutoBGI", "On", "Failed to enable AutoBGI",
               "Failed to enable AutoBGI");
    else if (value == TOKEN_OFF)
        commit(vd_->setNoBgi(1), "AutoBGI", "Off", "Failed to disable AutoBGI",
               "Failed to disable AutoBGI");
}

void SetVdPropCp::emulationType(const KeyValue& kv) {
    const std::string label = "Emulation Type";
    const std::string value = kv.getValue();
    const unsigned long long number = static_cast<unsigned long long>(kv);
    // Loses nothing as long as typedValuesRefused has already turned away numbers of 3 and more.
    const U8 type = static_cast<U8>(number);
    int s = 0;
    // Type 2 is not stored as a type. It becomes the force flag with type 0, whereas 0 and 1 clear
    // the flag and are stored as they are: typing 2 gives force 1 and type 0, typing 1 gives force
    // 0 and type 1. Clearing the flag matters when a volume was forced earlier.
    if (type == 2) {
        vd_->setForceEmulation(1);
        s = vd_->setEmulationType(0);
    } else {
        vd_->setForceEmulation(0);
        s = vd_->setEmulationType(type);
    }
    commit(s, label, value, "Failed to set Emulation Type.", "Failed to set Emulation Type.");
}

// Finds which occurrence of the size kv is, then takes the mode of the same index. With two sizes
// typed, the second one is index 1 and goes with the second mode.
SetVdPropCp::Flow SetVdPropCp::cacheBypass(const KeyValue& kv, KeyValueAdapter& attrs) {
    const std::string label = "Cachebypass";
    const std::string value = kv.getValue();
    // Each size goes with the mode typed with it.
    int pair = 0;
    for (int i = 0; i < attrs.count(TOKEN_CACHEBYPASSSIZE); ++i) {
        // Compares addresses, not values, so that two equal sizes keep their own modes. The caller
        // must therefore pass the entry held by attrs; a copy would match nothing and leave the
        // pair at 0.
        if (attrs.get(TOKEN_CACHEBYPASSSIZE, i) == &kv)
            pair = i;
    }
    const KeyValue* modeKv = attrs.get(TOKEN_CACHEBYPASSMODE, pair);
    // Both numbers are judged whole: 256 is not a size or mode of 0.
    const U32 typedSize = kv.getIntValue();
    // A size typed without a mode is stored with mode 0.
    const U32 typedMode = modeKv ? modeKv->getIntValue() : 0;
    const U8 size = static_cast<U8>(typedSize);
    const U8 mode = static_cast<U8>(typedMode);
    commit(vd_->setCbbypass(size, mode), label, value, "Failed to set Cachebypass",
           "Failed to set Cachebypass.", "");
    return Flow::Next;
}

// Any token but TOKEN_ON counts as off. The callback handed to commit captures this object and
// empties desc_, the description that other properties put in their rows.
SetVdPropCp::Flow SetVdPropCp::scsiUnmap(const KeyValue& kv) {
    const std::string label = "SCSI Unmap";
    const bool on = kv.getIntValue() == TOKEN_ON;
    const std::string value = on ? "ON" : "OFF";
    // The controller's support was judged before any volume was changed.
    commit(vd_->setScsiUnmap(on ? 1 : 0), label, value, "Failed to set SCSI Unmap.",
           "Failed to set SCSI Unmap.", nullptr, [this] { desc_.clear(); });
    return Flow::Next;
}

// Stops at the first refusal, in the order the properties were typed, so those after it cause no
// controller calls. Null entries are skipped.
bool SetVdPropCp::controllerRefusesAny(KeyValueAdapter& attrs) {
    // A property the controller refuses would otherwise fail only when its
    // turn comes, after the properties typed before it were written.
    for (int a = 0; a < attrs.count(); ++a) {
        const KeyValue* kv = attrs.get(a);
        if (kv && controllerRefuses(*kv))
            return true;
    }
    return false;
}

// Judges one property by its key. Where the controller's answer can't be read, that counts as a
// refusal and the row carries the read's own status; a plain "no" carries -1. Keys without a case,
// such as a name, pass. A new property that depends on the controller needs a case here, or its
// refusal would only appear during writing.
bool SetVdPropCp::controllerRefuses(const KeyValue& kv) {
    const std::string value = kv.getValue();
    switch (kv.getKey()) {
        case TOKEN_WRITE_CACHE:
            return !writePolicyAllowed(writeCacheLabel(kv.getIntValue()));
        case TOKEN_HOSTACCESS: {
            U8 nodes = 0;
            const int read = adapter_->getMaxHANodes(&nodes);
            if (read != 0) {
                addRow("HostAccess", "-", read, readfailure::text(kCtrlInfo, read));
                return true;
            }
            // Sharing needs more than one node: 2 passes, while 0 and 1 are refused.
            if (nodes > 1)
                return false;
            addRow("HostAccess", "-", -1, "This feature is not supported on this Controller");
            return true;
        }
        case TOKEN_GF: {
            U8 on = 0;
            int s = adapter_->isPsSupportedOnVDs(&on);
            // Only a successful read may be taken as "not supported". After a failed one, the
            // second question is skipped and the status falls through to the common failure row
            // below.
            if (s == 0 && !on) {
                addRow("GF", "", -1, "GF not Supported");
                return true;
            }
            U8 ps = 0;
            if (s == 0)
                s = adapter_->isPowerSavingsSupported(&ps);
            if (s != 0) {
                addRow("GF", "", s, fwTextOr(s, "Failed to set GF Property"));
                return true;
            }
            // The comparison with 0xFF must come first, since 0xFF also contains the 0x08 bit. So
            // 0xFF passes, 0x07 passes and 0x0A is refused.
            if (ps != kPsNoOpinion && (ps & kPsNotPerVd)) {
                addRow("GF", "", -1, fillWord(cliMessage(76), objWord_));
                return true;
            }
            return false;
        }
        case TOKEN_EMULATION_TYPE: {
            const U8 type = static_cast<U8>(static_cast<unsigned long long>(kv));
            bool forced = false;
            bool emulated = false;
            // Both answers are read before either is judged: an unread one
            // refuses the command with its reason, never as "not supported".
            int read = type == 2 ? adapter_->isForceEmulationSupported(&forced) : 0;
            if (read == 0)
                read = adapter_->isSupportEmulatedDrives(&emulated);
            if (read != 0) {
                addRow("Emulation Type", value, read, readfailure::text(kCtrlInfo, read));
                return true;
            }
            std::string refusal;
            // Type 2 needs both forced and emulated support, type 0 needs enable512eSupport and
            // emulated support, and type 1 needs emulated support only. The first unmet condition
            // picks the message.
            if (type == 2 && !forced)
                refusal = cliMessage(79);
            else if (type == 0 && !mfc_.mfcOnOff.enable512eSupport)
                refusal = cliMessage(80);
            else if (!emulated)
                refusal = cliMessage(80);
            if (refusal.empty())
                return false;
            addRow("Emulation Type", value, -1, refusal);
            return true;
        }
        case TOKEN_CACHEBYPASSSIZE: {
            bool supported = false;
            int read = adapter_->isCbsupported(&supported);
            if (read != 0) {
                addRow("Cachebypass", value, read, readfailure::text(kCtrlInfo, read));
                return true;
            }
            U32 state = 0;
            // The state is read only when the feature exists, so a controller without it is told
            // "not supported" and not that a state could not be read. The status is assigned
            // inside the condition and is used for the row below.
            if (supported && (read = adapter_->getCacheBypassState(&state)) != 0) {
                addRow("Cachebypass", value, read,
                       readfailure::text("the controller's cache bypass state", read));
                return true;
            }
            if (supported && state != kCacheBypassDisabled)
                return false;
            addRow("Cachebypass", value, -1,
                   supported ? "CacheBypass is disabled on controller"
                             : "Cachebypass is not supported on the Controller..");
            return true;
        }
        case TOKEN_UNMAP: {
            const std::string label = "SCSI Unmap";
            const std::string shown = kv.getIntValue() == TOKEN_ON ? "ON" : "OFF";
            U8 supported = 0;
            // An unreadable answer refuses the command before any change.
            const int read = adapter_->isUnmapVDSupported(&supported);
            if (read != 0) {
                addRow(label, shown, read,
                       readfailure::text("the controller's unmap support", read));
                return true;
            }
            if (!supported) {
                addRow(label, shown, -1, "SCSI Unmap not supported.");
                return true;
            }
            U8 enabled = 0;
            // Support and the controller's own switch are separate questions: a controller may be
            // able to unmap and still have it turned off, which refuses the property as well.
            const int s = adapter_->getScsiUnmap(&enabled);
            if (s != 0) {
                addRow(label, shown, s,
                       fwTextOr(s, fillWord("Failed to get %s Unmap Configuration.",
                                            controllerWord())));
                return true;
            }
            if (!enabled) {
                addRow(label, shown, -1, fillWord("Unmap is disabled on the %s.", controllerWord()));
                return true;
            }
            return false;
        }
        case TOKEN_PI: {
            Resource* res = gResStr ? gResStr : Resource::getInstance();
            const std::string word = res->STR_OBJ_PI;
            U8 supported = 0;
            const int read = adapter_->isPISupported(&supported);
            if (read != 0) {
                addRow(word, "", read, readfailure::text(kCtrlInfo, read), true);
                return true;
            }
            // Only exactly 1 counts as supported.
            if (supported != 1) {
                addRow(word, "", -1, "Not Supported", true);
                return true;
            }
            // dataProtection ignores the typed value and always disables, so On has to be stopped
            // here; otherwise it would turn protection off.
            if (kv.getIntValue() == TOKEN_ON) {
                addRow(word, "On", -1, fillWord("Enabling %s is not supported", word), true);
                return true;
            }
            return false;
        }
        case TOKEN_SSDCACHING: {
            const U32 on = kv.getIntValue();
            // Tokens other than on and off pass here because ssdCaching returns for them without
            // changing anything.
            if ((on != TOKEN_ON && on != TOKEN_OFF) || AddVDCp::takesSsdCaching(adapter_))
                return false;
            addRow("SSDCaching", on == TOKEN_ON ? "On" : "Off", -1, AddVDCp::noSsdCachingText(),
                   true);
            return true;
        }
        default:
            return false;
    }
}

// Asks the volume now in vd_, so it has to be repeated for each volume with vd_ set first.
// Properties without a case are not limited by the volume.
bool SetVdPropCp::volumeRefuses(const KeyValue& kv) {
    switch (kv.getKey()) {
        case TOKEN_HOSTACCESS: {
            KX_LD_ALLOWED_OPS ops{};
            const char* refusal = nullptr;
            if (vd_->getVdAllowedOperations(&ops) != 0)
                refusal = "Fail to Get VD Allowed operation";
            else if (!ops.enableHAShare)
                refusal = "SharedAccess/ExclusiveAccess option not Allowed";
            if (!refusal)
                return false;
            addRow("HostAccess", "-", -1, refusal);
            return true;
        }
        case TOKEN_SECURITY: {
            bool valid = false;
            vd_->isVdValidToMakeSecure(&valid);
            if (!valid) {
                addRow("Security", "", -1, "Not allowed", true);
                return true;
            }
            // security calls LdMakeSecure whatever was typed, so this check is what keeps Off from
            // securing the volume.
            if (kv.getIntValue() != TOKEN_ON) {
                addRow("Security", "Off", -1, "disabling security is not supported", true);
                return true;
            }
            return false;
        }
        case TOKEN_ACCPOLICY: {
            if (kv.getIntValue() != TOKEN_RMV_BLKD)
                return false;
            U8 accessStatus = 0, defaultAccess = 0, currentAccess = 0;
            vd_->getAccessPolicyStatus(&accessStatus);
            vd_->getAccessPolicy(&defaultAccess);
            vd_->getCurrentAccessPolicy(&currentAccess);
            // Removing a block makes sense only when the volume is blocked now, its default policy
            // is not blocked, and the status says SSC offline. A volume blocked by its own default
            // fails the first test and is refused.
            if (defaultAccess != KX_LD_ACCESS_BLOCKED && currentAccess == KX_LD_ACCESS_BLOCKED &&
                accessStatus == KX_LD_ACCESS_STATUS_SSC_OFFLINE)
                return false;
            addRow("AccPolicy", "RmvBlkd", -1, fillWord(cliMessage(73), objWord_));
            return true;
        }
        case TOKEN_PDCACHE:
            return driveCacheRefused(kv.getIntValue());
        default:
            return false;
    }
}
