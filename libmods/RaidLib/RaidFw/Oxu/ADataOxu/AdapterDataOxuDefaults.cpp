// The Defaults section of the controller report: the settings the board left
// the factory with, beside the two power-save properties in force.
#include <cstdio>
#include <string>

#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/PelUtil/RunFlags.h"
#include "libmods/PelUtil/json/elements.h"
#include "libmods/RaidLib/RaidFw/Oxu/ADataOxu/AdapterDataOxu.h"
#include "libmods/RaidLib/RaidFw/Oxu/ADataOxu/AdapterDataOxuReport.h"

using adapterreport::codeText;
using adapterreport::number;
using adapterreport::onOffText;
using adapterreport::text;
using adapterreport::yesNoText;

namespace {

// The factory record marks a setting as taken with exactly 1; the firmware
// keeps other values for other meanings, which are not "Yes".
json::String takenText(U8 byte) {
    return yesNoText(byte == 1);
}

// A strip-size code counts powers of two from 512 bytes. Codes past 31 would
// need a power beyond a signed word and have no size to show.
std::string stripSizeText(U8 code) {
    // Code 31 shifts 1 by 30 and still fits a signed int, at 1073741824 KB; code 32 would shift
    // into the sign bit.
    constexpr U8 kLargestCode = 31;
    // Code 0 has to leave before the formula below, which would shift by -1 for it; half a
    // kilobyte has no whole KB figure either.
    if (code == 0)
        return "512Bytes";
    // The caller still sets the Strip Size member for such a code, with this empty text.
    if (code > kLargestCode)
        return "";
    char buf[100];
    // Code 1 gives 1 KB, code 7 gives 1 << 6 = 64 KB and code 8 gives 128 KB.
    std::snprintf(buf, sizeof(buf), "%d KB", 1 << (code - 1));
    return buf;
}

// Only a controller that can save power with its cache on tells the two
// maximum policies apart.
const char* powerSavePolicyText(U8 policy, bool maxWithCache) {
    // The flag changes the wording of code 6 and nothing else; code 2 reads the same on every
    // controller. Codes 1 and 5 share one text.
    return codeText(policy,
                    {{1, "Automatic"},
                     {2, "Maximum with caching"},
                     {5, "Automatic"},
                     {6, maxWithCache ? "Maximum without caching" : "Maximum"},
                     {255, "None"}},
                    "Controller Defined");
}

// Code 1 and the range 16 to 31, both ends included, have names; 0, 2 to 15 and 32 upwards read
// "Unknown".
const char* zcrText(U8 config) {
    if (config == 1)
        return "RADIOS";
    if (config >= 16 && config <= 31)
        return "IDSEL";
    return "Unknown";
}

// Support is tested before the code because code 0 is a real choice: a controller without the
// feature and with a zero field would otherwise be shown as supporting every redundant level.
const char* breakMirrorText(bool supported, unsigned code) {
    if (!supported)
        return "No";
    return codeText(code,
                    {{0, "supported for all redundant RAID levels"},
                     {1, "single span R1"},
                     {2, "all R1 and R10 combinations"}},
                    "N/A");
}

// The firmware's own default when the board does not set a time.
std::string cmeTimerText(U8 seconds) {
    char buf[100];
    // A stored 0 prints as "60 sec" and 1 to 255 print as they are, so a stored 0 and a stored 60
    // look alike in the report.
    std::snprintf(buf, sizeof(buf), "%d sec", seconds == 0 ? 60 : static_cast<int>(seconds));
    return buf;
}

}  // namespace

// Fills objResp from three records: the factory defaults, the controller information and the
// properties in force. The first two are loaded before any member is set; a failure there leaves
// objResp untouched.
int AdapterDataOxu::getShowDefaults(json::Object& objResp) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getShowDefaults");
    int status = loadInOrder({&AdapterDataOxu::getMFCdata, &AdapterDataOxu::getCtlrInfo});
    if (status != 0)
        return status;
    // Both references stay in use after the getKxCtlrProp call further down, so that call must
    // leave these two records in place.
    const KX_MFC_DEFAULTS& mfc = *kxMFCDefPtr_;
    const KX_CTRL_INFO& info = *kxCtrlInfoPtr_;

    objResp["Phy Polarity"] = number(mfc.phyPolarity);
    objResp["Phy PolaritySplit"] = number(mfc.phyPolaritySplit);
    objResp["Strip Size"] = text(stripSizeText(mfc.stripeSize));
    // Codes 0 and 2 are singled out; a 1 or any other value reads "WB". The read policy below
    // follows the same pattern with "RA".
    objResp["Write Policy"] = text(codeText(mfc.writeBack, {{0, "WT"}, {2, "Adaptive"}}, "WB"));
    objResp["Read Policy"] =
        text(codeText(mfc.readAhead, {{0, "No Read Ahead"}, {2, "Adaptive"}}, "RA"));
    objResp["Cache When BBU Bad"] = onOffText(mfc.cacheWhenBBUBad != 0);
    objResp["Cached IO"] = onOffText(mfc.cachedIo != 0);

    // A failure here returns with the seven members above already in objResp, so the caller must
    // go by the status and not by whether the object is empty.
    status = getKxCtlrProp();
    if (status != 0)
        return status;
    const KX_CTRL_PROP& prop = *kxCtrlPropPtr_;
    // The policy code comes from the properties, while the wording of code 6 depends on a
    // capability flag in the controller information.
    objResp["VD PowerSave Policy"] = text(
        powerSavePolicyText(prop.defaultLdPSPolicy, info.ldOperations.supportPSMaxWithCache != 0));
    objResp["Default spin down time (mins)"] = number(prop.spinDownTime);
    objResp["Coercion Mode"] = text(codeText(mfc.coercion, {{1, "128 MB"}, {2, "1 GB"}}, "None"));
    objResp["ZCR Config"] = text(zcrText(mfc.zcrConfig));
    objResp["Max Chained Enclosures"] = number(mfc.maxChainedEnclosures);
    // The value is the same under either key; isOEMzr picks the name, so a reader of the report
    // has to expect both.
    objResp[isOEMzr ? "Direct Drive Mapping" : "Direct PD Mapping"] =
        takenText(mfc.directPdMapping);
    // The middle of this key comes from the object word table, so the key is not a fixed string.
    objResp[std::string("Restore ") + adapterreport::objectWords().STR_OBJ_SPARE +
            " on Insertion"] = takenText(mfc.restoreHotSpareOnInsertion);
    objResp["Expose Enclosure Devices"] = takenText(mfc.exposeEnclosureDevices);
    objResp[isOEMzr ? "Maintain Drive Fail History" : "Maintain PD Fail History"] =
        takenText(mfc.maintainPdFailHistory);
    objResp["Zero Based Enclosure Enumeration"] = takenText(mfc.zeroBasedEnclEnumeration);
    objResp["Disable Puncturing"] = takenText(mfc.disablePuncturing);
    objResp["EnableLDBBM"] = takenText(mfc.enableLDBBM);
    // Members of mfcOnOff count as set when nonzero, unlike the bytes that go through takenText,
    // where a 2 reads as "No".
    objResp["DisableHII"] = yesNoText(mfc.mfcOnOff.disableHII != 0);
    objResp["Un-Certified Hard Disk Drives"] =
        text(codeText(mfc.allowUnCertifiedHDDs, {{1, "Allow"}, {2, "Warn & Allow"}}, "Block"));
    objResp["SMART Mode"] =
        text(codeText(mfc.smartMode, {{1, "Disable"}, {2, "Mode 2"}}, "Mode 6"));
    objResp["Enable LED Header"] = takenText(mfc.enableLedHeaders);
    objResp["LED Show Drive Activity"] = takenText(mfc.driveActivityLed);
    objResp["Dirty LED Shows Drive Activity"] = takenText(mfc.dirtyLedShowsDriveActivity);
    objResp["EnableCrashDump"] = takenText(mfc.enableCrashDump);
    objResp["Disable Online Controller Reset"] = takenText(mfc.disableOnlineCtrlReset);
    objResp["Treat Single span R1E as R10"] = takenText(mfc.treatR1EAsR10);
    // The field is worded the other way round from its label: 255 means disabled, and every other
    // value, 0 included, reads "Enabled".
    objResp["Power Saving option"] = text(mfc.disablePowerSavings == 255 ? "Disabled" : "Enabled");
    objResp[isOEMzr ? "Serial Log In Flash" : "TTY Log In Flash"] =
        yesNoText(mfc.mfcOnOff.ttyLogInFlash != 0);
    objResp["Auto Enhanced Import"] = yesNoText(mfc.mfcOnOff.autoEnhancedImport != 0);
    objResp["BreakMirror RAID Support"] = text(breakMirrorText(
        info.ldOperations.supportBreakMirror != 0, mfc.mfcOnOff.breakMirrorRAIDSupport));
    objResp["Disable Join Mirror"] = yesNoText(mfc.mfcOnOff.disableJoinMirror != 0);
    objResp["Enable Shield State"] = yesNoText(mfc.mfcOnOff.enableShieldState != 0);
    objResp["Time taken to detect CME"] = text(cmeTimerText(mfc.detectCMETimer));
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getShowDefaults retCode = %d", 0);
    return 0;
}

// Calls the loaders in list order and stops at the first nonzero status, which it returns; later
// loaders are then not run. An empty list gives 0.
int AdapterDataOxu::loadInOrder(std::initializer_list<int (AdapterDataOxu::*)()> loaders) {
    for (int (AdapterDataOxu::*load)() : loaders) {
        const int status = (this->*load)();
        if (status != 0)
            return status;
    }
    return 0;
}
