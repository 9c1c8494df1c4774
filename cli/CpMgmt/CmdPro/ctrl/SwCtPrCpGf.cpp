// /cx show gf: the controller's Glowfade drive power-saving settings, one
// property row per setting (which drive kinds spin down, the spin-down time,
// the default power-save policy of new virtual drives, the window in which
// power saving is held off, the spin-up grouping).
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/CpMgmt/CmdPro/ctrl/SwCtPrCp.h"
#include "cli/CpMgmt/CpCtMgmt/CpController.h"
#include "cli/Parser/PrsdObj/KeyValue.h"
#include "cli/ThMesg/Resource.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/DataPro/DPParams/OxuDPPrm/DcmdOxuDpParams.h"
#include "libmods/DataPro/KxDcmd.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxMfcDefaults.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"

// Keeps this file in every link of the dispatch library: nothing else refers
// to it, its report only registers itself.
extern "C" {
extern const int tovraneCtrlGfReport;
const int tovraneCtrlGfReport = 1;
}

namespace {

// Virtual-drive power-save policies; the don't-cache flag rides on auto or
// maximum.
constexpr U8 kPsPolicyCtrlDefault = 0;
constexpr U8 kPsPolicyAuto = 1;
constexpr U8 kPsPolicyMax = 2;
constexpr U8 kPsPolicyDontCache = 4;
// This value also has the bits of kPsPolicyMax and kPsPolicyDontCache set, so policies must be
// compared as whole values and not tested bit by bit.
constexpr U8 kPsPolicyNone = 254;

// disablePowerSavings of the manufacturing defaults.
constexpr U8 kPsAllDisabled = 255;
constexpr U8 kPsAllEnabled = 127;
// Unlike the two values above, which are compared whole, this one and the three below are single
// bits that can occur together.
constexpr U8 kPsDisableWindow = 0x40;
constexpr U8 kPsKeepConfigured = 0x04;
constexpr U8 kPsKeepSpares = 0x02;
constexpr U8 kPsKeepUnconfigured = 0x01;

// Works on the whole value: 5 is automatic with the don't-cache flag and reads the same as 1. For
// 6, maximum with the flag, the caching note appears only if the controller supports that mode;
// otherwise it reads as plain "Maximum".
std::string policyText(U8 policy, bool maxWithCache) {
    switch (policy) {
    case kPsPolicyAuto:
    case kPsPolicyAuto | kPsPolicyDontCache:
        return "Automatic";
    case kPsPolicyMax:
        return "Maximum";
    case kPsPolicyMax | kPsPolicyDontCache:
        return maxWithCache ? "Maximum without caching" : "Maximum";
    case kPsPolicyNone:
        return "None";
    case kPsPolicyCtrlDefault:
        return "Controller Defined";
    default:
        // Policies the firmware may add later (T10 among them).
        return "Unknown";
    }
}

// The whole-value comparisons must come first, because 255 has all the single bits set as well.
// After them the first matching bit wins: 0x06 reports configured drives only, 0x03 reports
// spares, and 0 gives a dash.
std::string windowText(U8 d) {
    if (d == kPsAllDisabled)
        return "All power saving options are disabled!!";
    if (d == kPsAllEnabled)
        return "All power saving options are enabled";
    if (d & kPsKeepConfigured)
        return "Don't auto spin down configured drives is set";
    if (d & kPsKeepSpares) {
        char text[200];
        std::snprintf(text, sizeof(text), "Don't auto spin down %s drives is set",
                      Resource::getInstance()->STR_OBJ_SPARE);
        return text;
    }
    if (d & kPsKeepUnconfigured)
        return "Don't auto spin down unconfigured drives is set";
    return "-";
}

// The format must hold exactly one %ld, since the value is always passed as a long. The callers'
// narrower unsigned values widen to it without loss.
std::string printed(const char* format, long value) {
    char text[200];
    std::snprintf(text, sizeof(text), format, value);
    return text;
}

// Collects the rows of one report and the status it ends with: the last
// failed read's, so a failure is never hidden by a later success.
class GfRows {
  public:
    // Keeps references to the caller's arrays, so they must outlive this object; rows land in them
    // as soon as they are added.
    GfRows(SwCtPrCp& cp, json::Array& ok, json::Array& err)
        : cp_(cp), ok_(ok), err_(err), ctrl_(cp.getctrlId()) {}

    void row(const std::string& name, const std::string& value) { add(ok_, 0, name, value); }
    // Adds the entry and remembers the status for result(). Passing 0 here would clear an earlier
    // failure from the result.
    void failure(int status, const std::string& name, const std::string& text) {
        add(err_, status, name, text);
        failed_ = status;
    }
    int result() const { return failed_; }

    // One setting read through the adapter; a failure gives the row `name`
    // with the text "<getter> failed". Returns the read's status.
    template <typename T>
    int read(Adapter* adp, int (Adapter::*getter)(T*), const char* getterName, const char* name,
             T& value) {
        // T is deduced from the getter and from the variable alike, so a variable whose width
        // differs from what the getter writes does not compile.
        const int status = (adp->*getter)(&value);
        DEBUG_LOG(4, "SwCtPrCp::processShowGFCmd %s retCode=%d, value=%ld", getterName, status,
                  static_cast<long>(value));
        if (status != 0)
            failure(status, name, std::string(getterName) + " failed");
        return status;
    }

  private:
    // Both kinds of row are built the same way; only the target array and the status differ, with
    // 0 for a setting that was read.
    void add(json::Array& to, int status, const std::string& name, const std::string& text) {
        json::Object row;
        cp_.formOpStat(ctrl_, status, name, text, row);
        to.Insert(row);
    }

    SwCtPrCp& cp_;
    json::Array& ok_;
    json::Array& err_;
    U8 ctrl_;
    int failed_ = 0;
};

int gfReport(SwCtPrCp& cp, SwCtPrCpRun& run, KeyValue*) {
    run.propName = "GF";
    // The rows go straight into the arrays of the run, so settings that could be read are kept
    // even when the status is not 0.
    const int status = cp.processShowGFCmd(run.cpController, run.rows, run.errRows);
    if (status != 0)
        run.partialErr = true;
    return status;
}

SwCtPrCpPropertyRegistration gfRegistration{TOKEN_GF, gfReport};

}  // namespace

// Returns -1 when the adapter cannot be reached or power saving is unsupported, otherwise the
// status kept by GfRows. Past those two checks, a setting that fails does not stop the later ones.
int SwCtPrCp::processShowGFCmd(CpController* cpControllerPtr, json::Array& arrSuccess,
                               json::Array& arrErr) {
    DEBUG_LOG(3, "Entering SwCtPrCp::processShowGFCmd");
    showGF gf;
    gf.all = true;
    if (gf.all) {
        gf.type = gf.ldpsPolicy = gf.disableldps = gf.spinDownTime = true;
        gf.spinUpEncDrvCnt = gf.spinUpEncDelay = true;
    }
    GfRows rows(*this, arrSuccess, arrErr);
    Adapter* adp = nullptr;
    // The status and the pointer are both checked, because everything below calls through adp.
    if (rmPtr_ == nullptr || rmPtr_->getAdapter(&adp) != 0 || adp == nullptr) {
        rows.failure(-1, "GF", "Failed to Communicate with the Controller");
        return -1;
    }

    // A record that cannot be read stays zero, so the configured-drive parts
    // are left out; the read itself is not reported.
    KX_CTRL_INFO info;
    std::memset(&info, 0, sizeof(info));
    Controller* controller = cpControllerPtr ? cpControllerPtr->getController() : nullptr;
    if (controller) {
        DcmdOxuDpParams req(KX_DCMD_CTRL_GET_INFO, 0, 0, 0, reinterpret_cast<U8*>(&info), 0, 0, 0,
                            sizeof(info));
        // Cleared again after a failure, as the command may have written part of the record, and a
        // stray bit would switch on sections below.
        if (controller->execute(&req) != 0)
            std::memset(&info, 0, sizeof(info));
    }
    // This flag gates the policy, window and spin-up sections. The drive kinds and the spin-down
    // time are shown without it.
    const bool powerSavings = info.ldOperations.supportPowerSavings != 0;
    const bool maxWithCache = info.ldOperations.supportPSMaxWithCache != 0;

    bool powerState = false;
    int status = adp->isPowerStateSupported(&powerState);
    if (status != 0)
        powerState = false;
    DEBUG_LOG(4, "SwCtPrCp::processShowGFCmd powerstate=%d, supportPowerSavings=%d",
              powerState ? 1 : 0, powerSavings ? 1 : 0);
    // Covers a failed query and a plain "no" alike. The entry carries the query's status, which is
    // 0 for a plain "no", while the function returns -1 in both cases.
    if (!powerState) {
        rows.failure(status, "GF", "Controller does not support Power savings.");
        DEBUG_LOG(3, "Exiting SwCtPrCp::processShowGFCmd");
        return -1;
    }

    if (gf.type) {
        // The two settings have opposite senses: 1 means "Enabled" for unconfigured drives, but
        // "Disabled" for spares, whose getter tells whether spin-down is turned off.
        U32 unconf = 0;
        if (rows.read(adp, &Adapter::getEnableSpinDnUnconfState, "getEnableSpinDnUnconfState",
                      "SpnDwnUncDrv", unconf) == 0)
            rows.row("SpnDwnUncDrv", unconf == 1 ? "Enabled" : "Disabled");
        U32 spares = 0;
        if (rows.read(adp, &Adapter::getDisableSpinDnHSState, "getDisableSpinDnHSState", "SpnDwnHS",
                      spares) == 0)
            rows.row("SpnDwnHS", spares == 1 ? "Disabled" : "Enabled");
    }

    if (gf.spinDownTime) {
        U16 minutes = 0;
        if (rows.read(adp, &Adapter::getSpinDownTime, "getSpinDownTime", "SpnDwnTm", minutes) == 0)
            rows.row("SpnDwnTm", printed("%ld minute(s)", minutes));
    }

    if (powerSavings && gf.ldpsPolicy) {
        // One read feeds two rows. Policy 254 gives "Disabled" and "None"; policy 0 gives
        // "Enabled" and "Controller Defined". A failed read gives one error entry, under the
        // policy's name.
        U8 policy = 0;
        if (rows.read(adp, &Adapter::getDefaultLDPSPolicy, "getDefaultLDPSPolicy",
                      "DefaultLdPSPolicy", policy) == 0) {
            rows.row("SpnDwnCfgDrv", policy == kPsPolicyNone ? "Disabled" : "Enabled");
            rows.row("DefaultLdPSPolicy", policyText(policy, maxWithCache));
        }
    }

    if (powerSavings && gf.disableldps) {
        KX_MFC_DEFAULTS mfc;
        std::memset(&mfc, 0, sizeof(mfc));
        // Stays at -1 when there is no controller object, which sends that case into the failure
        // branch below.
        status = -1;
        if (controller) {
            DcmdOxuDpParams req(KX_DCMD_CTRL_MFC_DEFAULTS_GET, 0, 0, 0, reinterpret_cast<U8*>(&mfc),
                                0, 0, 0, sizeof(mfc));
            status = controller->execute(&req);
        }
        DEBUG_LOG(4, "SwCtPrCp::processShowGFCmd retCode=%d, disablePowerSavings=%d", status,
                  mfc.disablePowerSavings);
        // The value 255 is excluded before the window bit is tested, because it contains that bit
        // too. So 0x42 leads to the interval and time rows, while 0x02 and 255 go to windowText.
        if (status != 0) {
            rows.failure(status, "DsblLDPS", "Failed to read MFC default data");
        } else if (mfc.disablePowerSavings != kPsAllDisabled &&
                   (mfc.disablePowerSavings & kPsDisableWindow)) {
            U8 hours = 0;
            U16 minutes = 0;
            // Both reads are made before either status is looked at, so each failure gets its own
            // entry. The two rows appear only as a pair.
            const int intervalStatus = rows.read(adp, &Adapter::getDisableLDPSInterval,
                                                 "getDisableLDPSInterval", "DsblLdPsIntvl", hours);
            const int timeStatus = rows.read(adp, &Adapter::getDisableLdPsTime,
                                             "getDisableLdPsTime", "DsblLdPsTime", minutes);
            if (intervalStatus == 0 && timeStatus == 0) {
                rows.row("DsblLdPsInterval", printed("%ld hours", hours));
                rows.row("DsblLdPsTime", printed("%ld minutes", minutes));
            }
        } else {
            rows.row("DsblPwStt", windowText(mfc.disablePowerSavings));
        }
    }

    if (powerSavings && gf.spinUpEncDelay) {
        U8 seconds = 0;
        if (rows.read(adp, &Adapter::getSpinUpEncDelay, "getSpinUpEncDelay", "SpnUpEncDly",
                      seconds) == 0)
            rows.row("SpnUpEncDly", printed("%ld second(s)", seconds));
    }

    if (powerSavings && gf.spinUpEncDrvCnt) {
        U8 count = 0;
        if (rows.read(adp, &Adapter::getSpinUpEncDrvCnt, "getSpinUpEncDrvCnt", "spinUpEncDrvCnt",
                      count) == 0)
            rows.row("spinUpEncDrvCnt", printed("%ld ", count));
    }

    DEBUG_LOG(3, "Exiting SwCtPrCp::processShowGFCmd");
    // Still 0 if every read worked; otherwise the status of the last one that failed, which
    // gfReport turns into a partial error.
    return rows.result();
}
