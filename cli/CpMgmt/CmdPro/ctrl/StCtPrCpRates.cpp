// Rates, limits and on/off switches of the controller properties record, the
// BIOS error-handling switches (which write the BIOS record themselves) and
// the direct drive mapping of the manufacturing defaults.
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/CpMgmt/CmdPro/ctrl/StCtPrCp.h"
#include "cli/ThMesg/Resource.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/DataPro/DPParams/OxuDPPrm/DcmdOxuDpParams.h"
#include "libmods/DataPro/KxDcmd.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/PelUtil/RunFlags.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxMfcDefaults.h"

namespace {

// The value a setter is handed: the number at the width it takes, and the
// on/off reading of the text.
struct Typed {
    // Copied from ivalue8. The setters of the 8-bit properties take it after value32 has been
    // checked against the row's bound.
    U8 v8;
    // Copied from value16, for the two properties whose range runs to 65535.
    U16 v16;
    // 1 for on and 0 for off. The number rows do not read it; the switch rows read nothing else.
    U8 on;
};

using Apply = int (*)(Adapter&, const Typed&);

// The capability a property needs in the controller information.
enum class Needs { Nothing, RebuildRate, PatrolRate, BgiRate, ReconRate, EmergencySpares };

// How the success row shows the value: the number passed, or the typed
// text upper-cased, with the property's unit.
enum class Shown { NumberPercent, TextPercent, Text, TextSeconds, NumberSeconds, NumberMinutes };

// One row carries a numeric property from the capability test through the range check and the
// setter to the text of its result. A new property needs just a row here, unless its wording is
// chosen at run time as it is for the reconstruction rate.
struct NumberProp {
    // Must be unique over the three tables: rowOf stops at the first match, and handleRateProps
    // searches numbers, then switches, then BIOS switches.
    U16 token;
    // May be null where the wording is chosen at run time; handleRateProps must then recognise the
    // token and supply the label itself.
    const char* label;
    Needs needs;
    U32 bound;  // 0: the controller's own drive limit
    const char* rangeMessage;
    bool wide;  // takes the 16-bit value
    // A plain function pointer, so the lambdas in the table must not capture anything; what they
    // need comes in through their two parameters.
    Apply apply;
    // Matters when text and number differ in form: with "030" typed and ivalue8 at 30, TextPercent
    // shows 030% and NumberPercent shows 30%.
    Shown shown;
    const char* failMessage;
};

// Like a number row but without bound and display form: the success row repeats the typed text.
struct SwitchProp {
    U16 token;
    const char* label;
    Needs needs;
    // Read just when the capability test fails. A row with Needs::Nothing cannot fail it, so null
    // is fine there, but a row that names a capability must supply a text.
    const char* supportMessage;
    Apply apply;
    const char* failMessage;
};

// Shared by the number rows that name a capability; switch rows bring their own text.
constexpr const char* kNotSupported = "Operation not supported";

// The rows whose setter takes a pointer copy the value into a local first, because Typed arrives
// as const. The bound is inclusive, so a coercion mode of 2 passes and 3 is refused.
const NumberProp kNumbers[] = {
    {TOKEN_REBUILDRATE, "Rebuildrate", Needs::RebuildRate, 100,
     "Valid range for Rebuild rate is from 0 to 100", false,
     [](Adapter& a, const Typed& t) { U8 v = t.v8; return a.setRebuildRate(&v); },
     Shown::NumberPercent, "setRebuildRate failed"},
    {TOKEN_PATROLREADRATE, "Patrol Read Rate", Needs::PatrolRate, 100,
     "Valid range for Patrol read rate is from 0 to 100", false,
     [](Adapter& a, const Typed& t) { U8 v = t.v8; return a.setpatrolReadRate(&v); },
     Shown::TextPercent, "setpatrolReadRate failed"},
    {TOKEN_BGIRATE, "BGI Rate", Needs::BgiRate, 100,
     "Valid range for Background initialization rate is from 0 to 100", false,
     [](Adapter& a, const Typed& t) { U8 v = t.v8; return a.setbgiRate(&v); },
     Shown::TextPercent, "setbgiRate failed"},
    // Label, range and failure texts take the reconstruction word (below).
    {TOKEN_RECONRATE, nullptr, Needs::ReconRate, 100, nullptr, false,
     [](Adapter& a, const Typed& t) { U8 v = t.v8; return a.setreconRate(&v); },
     Shown::TextPercent, nullptr},
    {TOKEN_CACHEFLUSH_INTERVAL, "Cache Flush Interval", Needs::Nothing, 255,
     "Valid range for Cache flush interval is from 0 to 255", false,
     [](Adapter& a, const Typed& t) { U8 v = t.v8; return a.setcacheFlushInterval(&v); },
     Shown::Text, "setcacheFlushInterval failed"},
    {TOKEN_SPINUPDRVCNT, "Spin Up Drive Count", Needs::Nothing, 0,
     "Valid range for spinup drive count is from 0 to %d", false,
     [](Adapter& a, const Typed& t) { U8 v = t.v8; return a.setspinupDriveCount(&v); },
     Shown::Text, "setspinupDriveCount failed"},
    {TOKEN_SPINUPDELAY, "Spin Up Delay", Needs::Nothing, 255,
     "Valid range for Spin up delay is from 0 to 255", false,
     [](Adapter& a, const Typed& t) { U8 v = t.v8; return a.setspinupDelay(&v); },
     Shown::TextSeconds, "setspinupDelay failed"},
    {TOKEN_MCOERCIONMODE, "Coercion Mode", Needs::Nothing, 2,
     "Valid range for Coercion mode is from 0 to 2", false,
     [](Adapter& a, const Typed& t) { U8 v = t.v8; return a.setcoercionMode(&v); },
     Shown::Text, "setcoercionMode failed"},
    {TOKEN_SMARTPOLLINTERVAL, "SmartPollInterval", Needs::Nothing, 65535,
     "Valid range for SmartPollInterval is from 0 to 65535", true,
     [](Adapter& a, const Typed& t) { U16 v = t.v16; return a.setpredFailPollInterval(&v); },
     Shown::NumberSeconds, "setpredFailPollInterval failed"},
    {TOKEN_ECCBUCKETSIZE, "EccBucketSize", Needs::Nothing, 255,
     "Valid range for ECC Bucket size is from 0 to 255", false,
     [](Adapter& a, const Typed& t) { return a.setEccBucketSize(t.v8); }, Shown::Text,
     "Failed to set EccBucketSize"},
    {TOKEN_ECCBUCKETLEAKRATE, "EccBucketLeakRate", Needs::Nothing, 65535,
     "Valid range for ECC Bucket Leak is from 0 to 65535", true,
     [](Adapter& a, const Typed& t) { return a.setEccBucketLeakRate(t.v16); },
     Shown::NumberMinutes, "setEccBucketLeakRate failed"},
};

// Several fields hold the inverse of the switch ("disable..."); the setter
// is then handed "not on".
const SwitchProp kSwitches[] = {
    {TOKEN_ABORTCCONERROR, "AbortCCOnError", Needs::Nothing, nullptr,
     [](Adapter& a, const Typed& t) { return a.setAbortCCOnError(t.on); },
     "setAbortCCOnError failed"},
    {TOKEN_AUTOREBUILD, "AutoRebuild", Needs::Nothing, nullptr,
     [](Adapter& a, const Typed& t) { U8 v = !t.on; return a.setautoRbldState(&v); },
     "setautoRbldState failed"},
    {TOKEN_BATTERYWARNING, "BatteryWarning", Needs::Nothing, nullptr,
     [](Adapter& a, const Typed& t) { return a.setBatteryWarningState(!t.on); },
     "setBatteryWarningState failed"},
    {TOKEN_MAINTAINPDFAILHISTORY, "maintainPdFailHistory", Needs::Nothing, nullptr,
     [](Adapter& a, const Typed& t) { U8 v = t.on; return a.setMaintPDFailHistState(&v); },
     "setMaintPDFailHistState failed"},
    // Label and failure text take the spare word (below).
    {TOKEN_RESTOREHOTSPAREONINSERTION, nullptr, Needs::Nothing, nullptr,
     [](Adapter& a, const Typed& t) { return a.setRestoreHotSpareOnInsertState(t.on); }, nullptr},
    {TOKEN_PRCORRECTCONFGUREDAREAS, "PR Correct UnConfigured Areas", Needs::Nothing, nullptr,
     [](Adapter& a, const Typed& t) { U32 v = t.on; return a.setPrCorrectUncfgdAreas(&v); },
     "setPrCorrectUncfgdAreas failed"},
    {TOKEN_USEFDEONLYENCRYPT, "Use FDE Only Encrypt", Needs::Nothing, nullptr,
     [](Adapter& a, const Typed& t) { U32 v = t.on; return a.setUseFDEOnlyEncrypt(&v); },
     "setUseFDEOnlyEncrypt failed"},
    {TOKEN_MNCQ, "NCQ", Needs::Nothing, nullptr,
     [](Adapter& a, const Typed& t) { return a.setNCQState(t.on ? 0u : 1u); },
     "setNCQState failed"},
    {TOKEN_SUPPORTSSDPATROLREAD, "SUPPORTSSDPATROLREAD ", Needs::Nothing, nullptr,
     [](Adapter& a, const Typed& t) { return a.setSSDPatrolReadState(t.on); },
     "SUPPORTSSDPATROLREAD failed"},
    {TOKEN_OCR, "Online Controller Reset", Needs::Nothing, nullptr,
     [](Adapter& a, const Typed& t) { return a.setOnlineCtrlResetState(!t.on); },
     "setOnlineCtrlResetState failed"},
    {TOKEN_ALLOWBOOTWITHPINNEDCACHE, "Boot With Pinned Cache", Needs::Nothing, nullptr,
     [](Adapter& a, const Typed& t) { return a.setBootWithPinnedCacheState(t.on); },
     "setBootWithPinnedCacheState failed"},
    {TOKEN_CACHEBYPASS, "Cache By Pass", Needs::Nothing, nullptr,
     [](Adapter& a, const Typed& t) { U32 v = t.on ? 0u : 1u; return a.setCacheBypassState(&v); },
     "setCacheBypassState failed"},
    {TOKEN_ACTIVITYFORLOCATE, "Activity For Locate", Needs::Nothing, nullptr,
     [](Adapter& a, const Typed& t) { return a.setUseDiskActivityForLocate(t.on); },
     "setUseDiskActivityForLocate failed"},
    {TOKEN_ENBL_GHSP, "EmergencyGHS", Needs::Nothing, nullptr,
     [](Adapter& a, const Typed& t) { U8 v = t.on; return a.setUseGlobalSparesForEmergency(&v); },
     "setUseGlobalSparesForEmergency failed"},
    {TOKEN_ENBL_UG, "EmergencyUG", Needs::Nothing, nullptr,
     [](Adapter& a, const Typed& t) { U8 v = t.on; return a.setUseUnconfGoodForEmergency(&v); },
     "setUseUnconfGoodForEmergency failed"},
    {TOKEN_ENBL_SMARTER, "EmergencySmarter", Needs::EmergencySpares,
     "Controller doesn't support Emergency Spare",
     [](Adapter& a, const Typed& t) {
         // The setter wants the address of a modifiable byte, which the const Typed cannot give,
         // so a local copy is passed.
         U8 v = t.on;
         return a.setUseEmergencySparesForSMARTer(&v);
     },
     "setUseEmergencySparesForSMARTer failed"},
    {TOKEN_SGPIOFORCE, "SGPIOFORCE ", Needs::Nothing, nullptr,
     [](Adapter& a, const Typed& t) { U8 v = t.on; return a.setForceSGPIO(&v); },
     "SGPIOFORCE failed"},
};

// The BIOS switches: each writes the BIOS record at once.
struct BiosSwitch {
    // These rows have no capability field, so their setters run without a test of the controller
    // information.
    U16 token;
    const char* label;
    Apply apply;
    const char* failMessage;
};

// The setters do not all take a plain 0 or 1: two of them receive 2 or 3 for on and 0 for off, so
// the lambda has to translate the switch value.
const BiosSwitch kBiosSwitches[] = {
    {TOKEN_STOPONERROR, "Stop On Error",
     [](Adapter& a, const Typed& t) { return a.setbiosSOEStatus(t.on); }, "setbiosSOEStatus failed"},
    {TOKEN_HEADLESSCONTINUEONERROR, "Head Less Continue On Error",
     [](Adapter& a, const Typed& t) { return a.setbiosHCOEStatus(t.on ? 2 : 0); },
     "setbiosIEStatus failed"},
    {TOKEN_HEADLESSAFEMODE, "HeadLess Safe Mode",
     [](Adapter& a, const Typed& t) { return a.setbiosHSMStatus(t.on ? 3 : 0); },
     "setbiosSMEStatus failed"},
    // The setter stores the inverse of what it is given.
    {TOKEN_ABS, "Auto Select Boot Logical Drive",
     [](Adapter& a, const Typed& t) { return a.setbiosABS(t.on ? 0 : 1); }, "setbiosABS failed"},
};

// Works for each of the three tables, as it needs nothing from a row but its token field. The
// array length is deduced, so a row can be added without touching a count. The pointer refers into
// a static table and stays valid.
template <typename Row, size_t N>
const Row* rowOf(const Row (&rows)[N], U16 token) {
    for (const Row& row : rows) {
        if (row.token == token)
            return &row;
    }
    // Null sends handleRateProps on to its next table.
    return nullptr;
}

// Prefers the shared pointer when it is set and otherwise asks the singleton, so callers can use
// the result without choosing between them.
Resource* words() {
    return gResStr ? gResStr : Resource::getInstance();
}

// The format must hold exactly one %s. Results over 99 characters are cut, not overrun. Formats
// that print a percent sign need it doubled: "%s%%" with "30" gives 30%.
std::string formatted(const char* format, const char* text) {
    char buffer[100];
    std::snprintf(buffer, sizeof(buffer), format, text);
    return buffer;
}

std::string formatted(const char* format, long number) {
    char buffer[100];
    std::snprintf(buffer, sizeof(buffer), format, number);
    return buffer;
}

}  // namespace

// Takes an int because the Needs enum is local to this source and cannot be named in the class
// declaration; callers cast to int and it is cast back here. The answer comes from mrCtrlInfo,
// which must have been filled beforehand.
bool StCtPrCp::rateCapable(int needs) const {
    switch (static_cast<Needs>(needs)) {
    case Needs::RebuildRate:
        return mrCtrlInfo.adapterOperations.rbldRate != 0;
    case Needs::PatrolRate:
        return mrCtrlInfo.adapterOperations.patrolRate != 0;
    case Needs::BgiRate:
        return mrCtrlInfo.adapterOperations.bgiRate != 0;
    case Needs::ReconRate:
        return mrCtrlInfo.adapterOperations.reconRate != 0;
    case Needs::EmergencySpares:
        return mrCtrlInfo.adapterOperations2.supportEmergencySpares != 0;
    case Needs::Nothing:
        // Properties without a requirement leave the switch and count as capable. There is no
        // default label, so a compiler that checks enum switches can point out a newly added
        // capability that has no case.
        break;
    }
    return true;
}

// Looks the token up in the three tables in turn and treats the direct drive mapping last. The
// caller must have set adapter_ and the value members for the current attribute. A found token
// answers true whatever the outcome, since failures are reported as rows; false means that the
// token is not handled here. tokenAttr is set before any row is added, so that it names the
// current property and not the previous one.
bool StCtPrCp::handleRateProps(U16 subTokenId) {
    // The comparison is exact, so value8 has to be upper-cased already: "ON" gives 1, while "on"
    // would give 0.
    const Typed typed{ivalue8, value16, static_cast<U8>(value8 == "ON" ? 1 : 0)};
    if (const NumberProp* p = rowOf(kNumbers, subTokenId)) {
        DEBUG_LOG(4, "StCtPrCp::handleRateProps number key=%d", subTokenId);
        const bool recon = subTokenId == TOKEN_RECONRATE;
        // The reconstruction row has a null label, so this choice must come before p->label is
        // read. The name picked here is also used to build the failure text.
        tokenAttr = recon ? (isOEMzr ? "TransRate" : "ReconRate") : p->label;
        // Capability is tested before range, so an unsupported rate is reported as such even when
        // the number is out of range too.
        if (!rateCapable(static_cast<int>(p->needs))) {
            addFailureRow(-1, kNotSupported);
            return true;
        }
        // A bound of 0 in the table is a marker and not a limit: the spin-up drive count is held
        // to maxPds, the drive limit that the controller itself reports.
        const U32 bound = p->bound != 0 ? p->bound : mrCtrlInfo.maxPds;
        // The 32-bit value is compared, not the narrower ones handed to the setter. For a rate,
        // 100 passes and 101 is refused with no call to the controller.
        if (value32 > bound) {
            if (recon)
                addFailureRow(-1, formatted("Valid range for %s rate is from 0 to 100",
                                            words()->STR_RECON_OBJ));
            else if (p->bound == 0)
                addFailureRow(-1, formatted(p->rangeMessage, static_cast<long>(bound)));
            else
                addFailureRow(-1, p->rangeMessage);
            return true;
        }
        // One call serves both widths, because the lambda in the row picks the 8-bit or the 16-bit
        // member itself.
        retCode = p->apply(*adapter_, typed);
        if (retCode != 0) {
            // The reconstruction row has no failure text either; it is built from the label, for
            // example "setReconRate failed".
            addFailureRow(retCode, recon ? "set" + tokenAttr + " failed" : p->failMessage);
            return true;
        }
        // Reached after a successful setter; each case adds exactly one success row.
        switch (p->shown) {
        case Shown::NumberPercent:
            addSuccessRow(formatted("%ld%%", static_cast<long>(ivalue8)));
            break;
        case Shown::TextPercent:
            addSuccessRow(formatted("%s%%", value8.c_str()));
            break;
        case Shown::Text:
            addSuccessRow(value8);
            break;
        case Shown::TextSeconds:
            addSuccessRow(formatted("%s second(s)", value8.c_str()));
            break;
        case Shown::NumberSeconds:
            addSuccessRow(formatted("%ld second(s)", static_cast<long>(value16)));
            break;
        case Shown::NumberMinutes:
            addSuccessRow(formatted("%ld minutes", static_cast<long>(value16)));
            break;
        }
        return true;
    }
    if (const SwitchProp* p = rowOf(kSwitches, subTokenId)) {
        DEBUG_LOG(4, "StCtPrCp::handleRateProps switch key=%d on=%d", subTokenId, typed.on);
        const bool spare = subTokenId == TOKEN_RESTOREHOTSPAREONINSERTION;
        // The spare word comes from the resource texts, so this label cannot be a constant in the
        // table. The row's label is null and must not be read for this token.
        tokenAttr = spare ? formatted("restore%sOnInsertion", words()->STR_OBJ_SPARE) : p->label;
        // One switch row, EmergencySmarter, names a capability; the others pass this test at once.
        if (!rateCapable(static_cast<int>(p->needs))) {
            addFailureRow(-1, p->supportMessage);
            return true;
        }
        retCode = p->apply(*adapter_, typed);
        if (retCode != 0) {
            addFailureRow(retCode, spare ? formatted("setRestore%sOnInsertState failed",
                                                     words()->STR_OBJ_SPARE)
                                         : p->failMessage);
            return true;
        }
        // Shows the switch as typed, not the value handed to the setter, so a row for an inverted
        // field still says ON when the feature was turned on.
        addSuccessRow(value8);
        return true;
    }
    if (const BiosSwitch* p = rowOf(kBiosSwitches, subTokenId)) {
        DEBUG_LOG(4, "StCtPrCp::handleRateProps BIOS switch key=%d on=%d", subTokenId, typed.on);
        tokenAttr = p->label;
        // Set before the setter runs, so it holds for a failed BIOS switch as well as for a
        // successful one.
        splFlagAlreadHandled = true;
        retCode = p->apply(*adapter_, typed);
        // The update is closed just after a successful setter. Its own status replaces retCode, so
        // a failure at this second step is also reported as a failure of the switch.
        if (retCode == 0)
            retCode = adapter_->endBIOSDataUpdate();
        if (retCode != 0) {
            addFailureRow(retCode, p->failMessage);
            return true;
        }
        addSuccessRow(value8);
        return true;
    }
    // Kept out of the tables because it needs two controller commands instead of one adapter
    // setter.
    if (subTokenId == TOKEN_DIRECTPDMAPPING) {
        setDirectPdMapping(typed.on);
        return true;
    }
    return false;
}

// The setting lives in the manufacturing defaults, read and written whole;
// the controller takes it at its next start.
void StCtPrCp::setDirectPdMapping(U8 on) {
    DEBUG_LOG(4, "StCtPrCp::setDirectPdMapping on=%d", on);
    tokenAttr = "Directpdmapping";
    KX_MFC_DEFAULTS mfc;
    // Starts the record from zeros, so the read does not work on leftover stack contents.
    std::memset(&mfc, 0, sizeof(mfc));
    DcmdOxuDpParams get(KX_DCMD_CTRL_MFC_DEFAULTS_GET, 0, 0, 0, reinterpret_cast<U8*>(&mfc), 0, 0,
                        0, sizeof(mfc));
    retCode = controller_->execute(&get);
    // Stopping here protects the other defaults: the record goes back as a whole, and without a
    // good read the write would replace all of them with zeros.
    if (retCode != 0) {
        addFailureRow(retCode, "Directpdmapping failed for get cmd");
        return;
    }
    // The one field that changes between read and write; the rest of the record returns as the
    // controller delivered it.
    mfc.directPdMapping = on;
    DcmdOxuDpParams set(KX_DCMD_CTRL_MFC_DEFAULTS_SET, 0, 0, 0, reinterpret_cast<U8*>(&mfc), 0, 0,
                        0, sizeof(mfc));
    retCode = controller_->execute(&set);
    if (retCode != 0) {
        addFailureRow(retCode, "Directpdmapping failed for set cmd");
        return;
    }
    // With value8 at "ON" the row reads "ON (Requires reboot for effect)". It confirms that the
    // defaults were stored, not that the mapping is already in use.
    addSuccessRow(value8 + " (Requires reboot for effect)");
}
