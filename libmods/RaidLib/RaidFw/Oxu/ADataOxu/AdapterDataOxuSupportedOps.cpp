// The Supported Adapter Operations, Supported PD Operations and Supported VD
// Operations sections of the full controller report: what the firmware
// announces it can do, bit by bit, from the held controller information.
// The rows follow the report's order, not the order of the bits.
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/ThMesg/Resource.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/PelUtil/json/elements.h"
#include "libmods/RaidLib/RaidFw/Oxu/ADataOxu/AdapterDataOxu.h"
#include "libmods/RaidLib/RaidFw/Oxu/ADataOxu/AdapterDataOxuReport.h"

using adapterreport::text;

namespace {

using Bit = U32 (*)(const KX_CTRL_INFO&);

// Bit sets are bit-fields, which no pointer can name; a lambda per row can.
#define INFO_BIT(field) [](const KX_CTRL_INFO& i) -> U32 { return i.field; }
// Reaches one struct deeper than INFO_BIT, for words grouped under adapterOperationExt.
// EXT_BIT(adapterOperations5, supportSnapDump) becomes a captureless lambda returning
// i.adapterOperationExt.adapterOperations5.supportSnapDump, which converts to the plain function
// pointer Bit. Both macros are undefined again after the last table, so rows can be written only
// between here and there.
#define EXT_BIT(word, field) INFO_BIT(adapterOperationExt.word.field)

// Where a row's key comes from besides its own text.
enum class KeyWord {
    // keyWord gives null for this, so the key never passes through snprintf and is not bound by
    // the scratch buffer's length.
    None,        // the key as written
    // The one word that keyWord chooses by OEM code, so a table using it must be added with the
    // real code, not the 0 that the drive and virtual drive sections pass.
    ReconRate,   // "%s Rate": the OEM's reconstruction word, else "Reconstruct"
    // Does not depend on the OEM code, which is why the virtual drive table can use it although
    // its caller passes 0.
    Recon,       // the reconstruction word itself
    // Rows wanting a plural add the letter themselves: "Global %ss" is the word followed by a
    // literal s.
    Spare,       // "%s" of the spare word
    Spare2,      // "%s" of the one-word spare word
    EnergyPack,  // the energy-pack word itself
    // Not a word to insert: addRows replaces the whole key when the code matches, and otherwise
    // leaves the key as written.
    Jbod,        // OEM code 2 names JBODs system drives
};

// How addRows turns the number read from a row's bit into the printed value. A new shape needs its
// own case there, because value starts empty and would be stored that way.
enum class Shape {
    YesNo,
    // The sense is turned round so that the row still reads as a capability: bit 1 prints "No",
    // bit 0 prints "Yes".
    NoWhenSet,     // a bit that announces a lack
    YesOnly,       // the row is left out while the bit is 0
    // The number is ignored and the object is asked instead, so a row of this shape may have a
    // null bit.
    PackPresence,  // "Yes" with an energy pack fitted, else "NA"
    JbodOrEpd,     // the bit, or else whether drives may be made EPDs
    // The one shape that prints the number itself: a field holding 32 gives "32 KB".
    ChunkSize,     // the byte in kilobytes
};

// An aggregate whose trailing members have defaults, so a plain row needs just a key and a bit and
// becomes an unconditional Yes/No row with its key unchanged. To set a later member, the ones
// before it must be spelled out, hence the "Shape::YesNo, nullptr" ahead of a key word.
struct Row {
    // Doubles as a printf format when word yields text, in which case it must hold exactly one %s
    // and no other conversion.
    const char* key;
    // Null is allowed and reads as 0, which suits a shape that takes its value from elsewhere.
    Bit bit;
    Shape shape = Shape::YesNo;
    // Usually another bit than the row's own: it says whether the row has a meaning at all, while
    // bit gives the answer. The three LDPI rows hang on supportPIcontroller this way.
    Bit onlyWhen = nullptr;  // the row is left out while this is 0
    // Has to agree with the key: a key containing %s but left at None would be printed with the %s
    // in it.
    KeyWord word = KeyWord::None;
};

// Compared with the code getOem delivers; it selects the reconstruction word for the "%s Rate"
// key.
constexpr int kOemZr = 3;
// With this code the JBOD row is named "Support SystemPD"; its value is worked out the same way as
// for other codes.
constexpr int kOemSystemPd = 2;

// Keys go out exactly as typed, including the trailing blank in "BGI Rate " and "Support Uneven
// span ", so tidying one changes the report's key. Each key must stay unique within the table,
// since the key is what a value is stored under. Rows starting with "Deny" print their bit
// unturned, so "Yes" there means the operation is refused. A bit that announces a lack under a
// positive key needs NoWhenSet, as the Mode-5, Mode-7 and Mode-E rows show.
const Row kAdapterRows[] = {
    {"Rebuild Rate", INFO_BIT(adapterOperations.rbldRate)},
    {"CC Rate", INFO_BIT(adapterOperations.ccRate)},
    {"BGI Rate ", INFO_BIT(adapterOperations.bgiRate)},
    {"%s Rate", INFO_BIT(adapterOperations.reconRate), Shape::YesNo, nullptr, KeyWord::ReconRate},
    {"Patrol Read Rate", INFO_BIT(adapterOperations.patrolRate)},
    {"Alarm Control", INFO_BIT(adapterOperations.alarmControl)},
    {"Cluster Support", INFO_BIT(adapterOperations.clusterSupported)},
    {"%s", nullptr, Shape::PackPresence, nullptr, KeyWord::EnergyPack},
    {"Spanning", INFO_BIT(adapterOperations.spanningAllowed)},
    {"Dedicated %s", INFO_BIT(adapterOperations.dedicatedHotSpares), Shape::YesNo, nullptr,
     KeyWord::Spare},
    {"Revertible %ss", INFO_BIT(adapterOperations.revertibleHotSpares), Shape::YesNo, nullptr,
     KeyWord::Spare},
    {"Foreign Config Import", INFO_BIT(adapterOperations.foreignConfigImport)},
    {"Self Diagnostic", INFO_BIT(adapterOperations.selfDiagnostic)},
    {"Allow Mixed Redundancy on Array", INFO_BIT(adapterOperations.allowMixedRedundancyOnArray)},
    {"Global %ss", INFO_BIT(adapterOperations.globalHotSpares), Shape::YesNo, nullptr,
     KeyWord::Spare},
    {"Deny SCSI Passthrough", INFO_BIT(adapterOperations.denySCSIPassthrough)},
    {"Deny SMP Passthrough", INFO_BIT(adapterOperations.denySMPPassthrough)},
    {"Deny STP Passthrough", INFO_BIT(adapterOperations.denySTPPassthrough)},
    {"Support more than 8 Phys", INFO_BIT(adapterOperations.supportMoreThan8Phys)},
    {"FW and Event Time in GMT", INFO_BIT(adapterOperations.fwAndEventTimeInGMT)},
    {"Support Enhanced Foreign Import", INFO_BIT(adapterOperations.supportEnhForeignImport)},
    {"Support Enclosure Enumeration", INFO_BIT(adapterOperations.supportEnclEnumeration)},
    {"Support Allowed Operations", INFO_BIT(adapterOperations.supportAllowedOps)},
    {"Abort CC on Error", INFO_BIT(adapterOperations.abortCCOnError)},
    {"Support Multipath", INFO_BIT(adapterOperations.supportMultipath)},
    {"Support Odd & Even Drive count in RAID1E",
     INFO_BIT(adapterOperations.supportOddEveninRAID1E)},
    {"Support Security", INFO_BIT(adapterOperations.supportSecurity)},
    {"Support Config Page Model", INFO_BIT(adapterOperations.supportConfigPageModel)},
    {"Support the OCE without adding drives",
     INFO_BIT(adapterOperations.supportOCEwithNoDriveAddition)},
    {"Support EKM", INFO_BIT(adapterOperations.supportEKM)},
    {"Snapshot Enabled", INFO_BIT(adapterOperations.supportSnapshot)},
    {"Support PI", INFO_BIT(adapterOperations2.supportPIcontroller)},
    {"Support LDPI Type1", INFO_BIT(adapterOperations2.supportLdPIType1), Shape::YesNo,
     INFO_BIT(adapterOperations2.supportPIcontroller)},
    {"Support LDPI Type2", INFO_BIT(adapterOperations2.supportLdPIType2), Shape::YesNo,
     INFO_BIT(adapterOperations2.supportPIcontroller)},
    {"Support LDPI Type3", INFO_BIT(adapterOperations2.supportLdPIType3), Shape::YesNo,
     INFO_BIT(adapterOperations2.supportPIcontroller)},
    {"Support Ld BBM Info", INFO_BIT(adapterOperations2.supportLdBBMInfo)},
    {"Support Shield State", INFO_BIT(adapterOperations2.supportShieldState)},
    {"Block SSD Write Disk Cache Change", INFO_BIT(adapterOperations2.blockSSDWriteCacheChange)},
    {"Support Suspend Resume BG ops", INFO_BIT(adapterOperations2.supportSuspendResumeBGops)},
    {"Support Emergency Spares", INFO_BIT(adapterOperations2.supportEmergencySpares)},
    {"Support Set Link Speed", INFO_BIT(adapterOperations2.supportSetLinkSpeed)},
    {"Support JBOD", INFO_BIT(adapterOperations2.supportJBOD), Shape::JbodOrEpd, nullptr,
     KeyWord::Jbod},
    {"Support Perf Tuning", INFO_BIT(adapterOperations2.supportPerfTuning)},
    {"Support SSD PatrolRead", INFO_BIT(adapterOperations2.supportSSDPatrolRead)},
    {"Real Time Scheduler", INFO_BIT(adapterOperations2.realTimeScheduler)},
    {"Support Reset Now", INFO_BIT(adapterOperations2.supportResetNow)},
    {"Support Emulated Drives", INFO_BIT(adapterOperations2.supportEmulatedDrives)},
    {"Headless Mode", INFO_BIT(adapterOperations2.headlessMode)},
    {"Dedicated %ss Limited", INFO_BIT(adapterOperations2.dedicatedHotSparesLimited), Shape::YesNo,
     nullptr, KeyWord::Spare2},
    {"Point In Time Progress", INFO_BIT(adapterOperations2.supportPointInTimeProgress)},
    {"Extended LD", INFO_BIT(adapterOperations3.supportMaxExtLDs)},
    {"Support Uneven span ", INFO_BIT(adapterOperations2.supportUnevenSpans)},
    {"Support Maintenance Mode", INFO_BIT(adapterOperations2.supportMaintenanceMode)},
    {"Support Diagnostic results", INFO_BIT(adapterOperations2.supportDiagResults)},
    {"Support Ext Enclosure", INFO_BIT(adapterOperations2.supportExtEnclDrvCount)},
    {"Support Sesmonitoring", INFO_BIT(adapterOperations3.supportDisableSESMonitoring)},
    {"Support SecurityonJBOD", INFO_BIT(adapterOperations3.supportSecurityonJBOD)},
    {"Support ForceFlash", INFO_BIT(adapterOperations3.supportForceFlash)},
    {"Support DisableImmediateIO", INFO_BIT(adapterOperations3.supportDisableImmediateIO)},
    {"Support LargeIOSupport", INFO_BIT(adapterOperations3.supportLargeIO)},
    {"Support DrvActivityLEDSetting", INFO_BIT(adapterOperations3.supportDrvActivityLEDSetting)},
    {"Support FlushWriteVerify", INFO_BIT(adapterOperations3.supportCacheFlushWriteVerify)},
    {"Support CPLDUpdate", INFO_BIT(adapterOperations3.supportCPLDUpdate)},
    {"Support ForceTo512e", INFO_BIT(adapterOperations3.supportForceTo512e)},
    {"Support discardCacheDuringLDDelete", INFO_BIT(adapterOperations3.discardCacheDuringLDDelete)},
    {"Support JBOD Write cache", INFO_BIT(adapterOperations3.supportDiskCacheSettingForSysPDs)},
    {"Support Large QD Support", INFO_BIT(adapterOperations3.supportLargeQD)},
    {"Support Ctrl Info Extended", INFO_BIT(adapterOperations4.ctrlInfoExtSupported)},
    {"Support AES Encryption Algorithm", INFO_BIT(adapterOperations4.supportedEncAlgo)},
    {"Support Encrypted MFC", INFO_BIT(adapterOperations4.supportEncryptedMfc)},
    {"Support Snapdump", EXT_BIT(adapterOperations5, supportSnapDump)},
    {"Support Force Personality Change",
     EXT_BIT(adapterOperations5, supportForcePersonalityChange)},
    {"Support Dual Fw Image", INFO_BIT(adapterOperations4.supportDualFWUpdate)},
    {"Support PSOC Update", EXT_BIT(adapterOperations5, supportPSOCUpdate)},
    {"Support Secure Boot", EXT_BIT(adapterOperations5, supportSecureBoot)},
    {"Support Debug Queue", INFO_BIT(adapterOperations3.supportDebugQueue)},
    {"Support Least Latency Mode", EXT_BIT(adapterOperations5, disableLeastLatencyMode),
     Shape::NoWhenSet},
    {"Support OnDemand Snapdump", EXT_BIT(adapterOperations5, supportOnDemandSnapDump)},
    {"Support Clear Snapdump", EXT_BIT(adapterOperations5, supportClearSnapDump)},
    {"Support FW Triggered Snapdump", EXT_BIT(adapterOperations5, FWTriggeredSnapDumpNotSupported),
     Shape::NoWhenSet, EXT_BIT(adapterOperations5, supportSnapDump)},
    {"Support PHY current speed", EXT_BIT(adapterOperations5, supportCurSpeedSAS)},
    {"Support Lane current speed", EXT_BIT(adapterOperations5, supportCurSpeedAndClkModeNVMe)},
    {"Support NVMe Width", EXT_BIT(adapterOperations5, supportNvmeWidths)},
    {"Support Lane DeviceType", EXT_BIT(adapterOperations5, supportDevTypeInLaneConn)},
    {"Support Extended Drive performance Monitoring", EXT_BIT(adapterOperations5, supportDPMExt)},
    {"Support NVMe Repair", EXT_BIT(adapterOperations5, supportNVMeRepair)},
    {"Support Platform Security", EXT_BIT(adapterOperations5, supportPlatformSec)},
    {"Support None Mode Params", EXT_BIT(adapterOperations5, supportNoneModeParams)},
    {"Support Extended Controller Property", EXT_BIT(adapterOperations6, supportCtrlPropExt)},
    {"Support Smart Poll Interval for DirectAttached",
     EXT_BIT(adapterOperations6, supportPredFailDATimer)},
    {"Support Write Journal Pinning", EXT_BIT(adapterOperations6, supportWJPinning)},
    {"Support SMP Passthru with Port Number", EXT_BIT(adapterOperations6, supportOxuSmpPortNum)},
    {"Support SnapDump Preboot Trace Buffer Toggle",
     EXT_BIT(adapterOperations6, SnapDumpPTBToggleSupport)},
    {"Support Parity Read Cache Bypass", EXT_BIT(adapterOperations6, supportParityReadCacheBypass)},
    {"Support NVMe Init Error Device ConnectorIndex",
     EXT_BIT(adapterOperations6, supportNvmeInitErrorDeviceConnectorIndex)},
    {"Support VolatileKey", EXT_BIT(adapterOperations6, supportTemporaryKey)},
    {"Support PSOC Part Information", EXT_BIT(adapterOperations6, supportPSoCPartInfo)},
    {"Support Slow array threshold calculation",
     EXT_BIT(adapterOperations6, supportOverrideSlowArrayThresholds)},
    {"Support PCIe Reference Clock override",
     EXT_BIT(adapterOperations6, supportPCIeRefClkOverride)},
    {"Support Target ID Reuse", EXT_BIT(adapterOperations6, supportTargetIdReuse), Shape::YesOnly},
    {"Support PCIe PERST override", EXT_BIT(adapterOperations6, supportPCIePERSTOverride)},
    {"Support Drive FW Download Mask", EXT_BIT(adapterOperations6, supportPDFWDownloadModeMask)},
    {"Support Drive FW Download Mode-5", INFO_BIT(pdFwDownloadOptions.disablePDFWDownloadMode5),
     Shape::NoWhenSet, EXT_BIT(adapterOperations6, supportPDFWDownloadModeMask)},
    {"Support Drive FW Download Mode-7", INFO_BIT(pdFwDownloadOptions.disablePDFWDownloadMode7),
     Shape::NoWhenSet, EXT_BIT(adapterOperations6, supportPDFWDownloadModeMask)},
    {"Support Drive FW Download Mode-E", INFO_BIT(pdFwDownloadOptions.disablePDFWDownloadModeE),
     Shape::NoWhenSet, EXT_BIT(adapterOperations6, supportPDFWDownloadModeMask)},
    {"Supported Drive FW Download Chunk Size",
     INFO_BIT(pdFwDownloadOptions.supportedPDFWDownloadChunkSize), Shape::ChunkSize,
     EXT_BIT(adapterOperations6, supportPDFWDownloadChunkSize)},
    {"Support Start of day PL log capture", EXT_BIT(adapterOperations6, supportSODPLCapture)},
    {"Support Drive Unrecovered Medium Error Count",
     EXT_BIT(adapterOperations6, supportPDPendingDefectCount)},
    {"Support Report Delay OCR Range", EXT_BIT(adapterOperations6, supportReportDelayOcrRange)},
    {"Support Phy State Control", EXT_BIT(adapterOperations6, supportPhyStateControl)},
    {"Support Drive Makers Authority", EXT_BIT(adapterOperations6, supportMakersAuthority)},
    {"Support Inactivity Print", EXT_BIT(adapterOperations6, supportInactivityPrint)},
    {"Support NVMe Thermal Poll", EXT_BIT(adapterOperations6, supportNvmeThermalPoll)},
    {"Support Disabling Auto Select Boot Drive",
     EXT_BIT(adapterOperations6, supportDisableAutoSelectBootDrive)},
    {"Support Factory Repurpose", EXT_BIT(adapterOperations6, supportFactoryRepurpose)},
};

// Every row here is a plain Yes/No with its key as written, so neither the OEM code nor the
// Resource words affect this section. A row needing either would also need its caller to fetch the
// code, as the adapter section does.
const Row kDriveRows[] = {
    {"Force Online", INFO_BIT(pdOperations.forceOnline)},
    {"Force Offline", INFO_BIT(pdOperations.forceOffline)},
    {"Force Rebuild", INFO_BIT(pdOperations.forceRebuild)},
    {"Deny Force Failed", INFO_BIT(pdOperations.denyForceFailed)},
    {"Deny Force Good/Bad", INFO_BIT(pdOperations.denyForceGoodBad)},
    {"Deny Missing Replace", INFO_BIT(pdOperations.denyMissingReplace)},
    {"Deny Clear", INFO_BIT(pdOperations.denyClear)},
    {"Deny Locate", INFO_BIT(pdOperations.denyLocate)},
    {"Support Power State", INFO_BIT(pdOperations.supportPowerState)},
    {"Set Power State For Cfg", INFO_BIT(pdOperations.setPowerStateForCfg)},
    {"Support T10 Power State", INFO_BIT(pdOperations.supportT10PowerState)},
    {"Support Temperature", INFO_BIT(pdOperations.supportTemperature)},
    {"NCQ", INFO_BIT(pdOperations.supportNCQ)},
    {"Support Max Rate SATA", INFO_BIT(pdOperations.supportLimitMaxRateSATA)},
    {"Support Degraded Media", INFO_BIT(pdOperations.supportDegradedMedia)},
    {"Support Parallel FW Update", INFO_BIT(pdOperations.supportParallelPDFwUpdate)},
    {"Support Drive Crypto Erase", INFO_BIT(pdOperations.supportCryptoErase)},
    {"Support SSD Wear Gauge", INFO_BIT(pdOperations.supportWearGauge)},
    {"Support Sanitize", INFO_BIT(pdOperations.supportSanitize)},
    {"Support Extended Sanitize", INFO_BIT(pdOperations.supportSanitizeExt)},
    {"Support Physical Link Speed", INFO_BIT(pdOperations.supportLinkSpeedPhysical)},
    {"Support Write Buffer 16", INFO_BIT(pdOperations.supportPDFWWriteBuffer16)},
    {"Support Third Party Drive Lock Status", INFO_BIT(pdOperations.supportThirdPartyLockStatus)},
    {"Support Drive Power Off", INFO_BIT(pdOperations.supportDfcDevOff)},
};

// Most bits come from ldOperations, but the cache bypass and discard rows read adapterOperations3.
// The discard bit is also shown in the adapter section under another key, so the two sections
// agree on it by construction. "Deny Locate" is a key of the drive table too, with a different bit
// behind it, so the two sections need an object each.
const Row kVirtualDriveRows[] = {
    {"Read Policy", INFO_BIT(ldOperations.readPolicy)},
    {"Write Policy", INFO_BIT(ldOperations.writePolicy)},
    {"IO Policy", INFO_BIT(ldOperations.ioPolicy)},
    {"Access Policy", INFO_BIT(ldOperations.accessPolicy)},
    {"Disk Cache Policy", INFO_BIT(ldOperations.diskCachePolicy)},
    {"%s", INFO_BIT(ldOperations.reconstruction), Shape::YesNo, nullptr, KeyWord::Recon},
    {"Deny Locate", INFO_BIT(ldOperations.denyLocate)},
    {"Deny CC", INFO_BIT(ldOperations.denyCC)},
    {"Allow Ctrl Encryption", INFO_BIT(ldOperations.allowCtrlEncryption)},
    {"Enable LDBBM", INFO_BIT(ldOperations.ldbbm)},
    {"Support Zephrun", INFO_BIT(ldOperations.supportZephrun)},
    {"Performance Metrics", INFO_BIT(ldOperations.performanceMetrics)},
    {"Power Savings", INFO_BIT(ldOperations.supportPowerSavings)},
    {"Support Powersave Max With Cache", INFO_BIT(ldOperations.supportPSMaxWithCache)},
    {"Support Breakmirror", INFO_BIT(ldOperations.supportBreakMirror)},
    {"Support SSC WriteBack", INFO_BIT(ldOperations.supportSSCWriteBack)},
    {"Support SSC Association", INFO_BIT(ldOperations.supportSSCAssociation)},
    {"Support VD Hide", INFO_BIT(ldOperations.supportHide)},
    {"Support VD Cachebypass", INFO_BIT(adapterOperations3.supportCacheBypassModes)},
    {"Support VD discardCacheDuringLDDelete",
     INFO_BIT(adapterOperations3.discardCacheDuringLDDelete)},
    {"Support VD Scsi Unmap", INFO_BIT(ldOperations.supportScsiUnmap)},
    {"Support LD Rebuild errorcounter", INFO_BIT(ldOperations.supportLdRbldErrCounter)},
};

#undef EXT_BIT
#undef INFO_BIT

// Any nonzero number counts as set, so a field wider than one bit can be passed without reducing
// it to 0 or 1 first.
const char* yesNo(U32 bit) {
    return bit ? "Yes" : "No";
}

// The word a composed key is formatted with; null for a key as written.
const char* keyWord(KeyWord word, int oem) {
    // The texts belong to the Resource singleton and are only borrowed; addRows formats them into
    // its own buffer at once and keeps no pointer.
    const Resource& words = *Resource::getInstance();
    // The switch has no default on purpose of coverage: with all enumerators listed, a compiler
    // that warns about unhandled enumerators will point here when one is added.
    switch (word) {
        case KeyWord::ReconRate:
            // With code 3 the key becomes the Resource word plus " Rate"; with any other code it
            // is "Reconstruct Rate".
            return oem == kOemZr ? words.STR_RECON_OBJ : "Reconstruct";
        case KeyWord::Recon:
            return words.STR_RECON_OBJ;
        case KeyWord::Spare:
            return words.STR_OBJ_SPARE;
        case KeyWord::Spare2:
            return words.STR_OBJ_SPARE2;
        case KeyWord::EnergyPack:
            return words.STR_OBJ_BBU;
        // Both mean that there is nothing to insert. Jbod arrives here when the OEM code is not 2,
        // and the null makes addRows keep "Support JBOD".
        case KeyWord::None:
        case KeyWord::Jbod:
            break;
    }
    return nullptr;
}

// Adds the rows in order from the held controller information; `oem` picks
// the wording. The value is worked out before the key, as both may be
// composed in the one scratch buffer of the data object.
template <size_t N>
void addRows(json::Object& obj, const Row (&rows)[N], const KX_CTRL_INFO& info, int oem,
             AdapterData& self, char (&buf)[100]) {
    // The row count N is deduced from the table, so adding a row needs no change here or in the
    // callers.
    for (const Row& row : rows) {
        // Tested before anything else, so a row left out costs no query and stores no key. With
        // supportPIcontroller 0, "Support PI" reads "No" and the three LDPI rows are absent rather
        // than "No".
        if (row.onlyWhen && !row.onlyWhen(info))
            continue;
        // The guard is for the energy-pack row, whose bit is null; calling through it would crash.
        const U32 bit = row.bit ? row.bit(info) : 0;
        std::string value;
        switch (row.shape) {
            case Shape::YesNo:
                value = yesNo(bit);
                break;
            case Shape::NoWhenSet:
                value = yesNo(!bit);
                break;
            case Shape::YesOnly:
                // The continue belongs to the for loop, not to the switch: it goes to the next row
                // before any key is stored, where a break would store an empty value.
                if (!bit)
                    continue;
                value = "Yes";
                break;
            case Shape::PackPresence:
                // Asked of the object rather than read from info, which is why addRows takes the
                // data object as well as the record. The negative answer is "NA", not "No".
                value = self.isBatteryHWPresent() ? "Yes" : "NA";
                break;
            case Shape::JbodOrEpd:
                // The allowed-operations read is sent only when the bit is 0.
                value = yesNo(bit || self.isMakeEPDAllowed());
                break;
            case Shape::ChunkSize:
                // buf is a reference to an array of 100, not a pointer, so sizeof gives 100 here.
                // Declaring the parameter as char* would shrink both this clear and the snprintf
                // limit to the size of a pointer.
                std::memset(buf, 0, sizeof(buf));
                // The cast matches %d: a variadic call does not convert U32 to the int that the
                // format expects.
                std::snprintf(buf, sizeof(buf), "%d KB", static_cast<int>(bit));
                // Copies the text out of the scratch buffer, which the key may overwrite further
                // down.
                value = buf;
                break;
        }
        std::string key = row.key;
        // Comes before the keyWord call because it replaces the key outright instead of filling in
        // a word.
        if (row.word == KeyWord::Jbod && oem == kOemSystemPd) {
            key = "Support SystemPD";
        } else if (const char* word = keyWord(row.word, oem)) {
            // The table's key is the format here. "Revertible %ss" with a word "Spare" gives
            // "Revertible Spares". Text past 99 characters is cut, leaving room for the
            // terminator.
            std::memset(buf, 0, sizeof(buf));
            std::snprintf(buf, sizeof(buf), row.key, word);
            key = buf;
        }
        // Reached only by rows that were not skipped, so a key present in the object always has a
        // value worked out for this controller.
        obj[key] = text(value);
    }
}

}  // namespace

// Both reads come before the first row is added, so on a failure the caller gets that status and
// an object this method has not touched.
int AdapterDataOxu::getShowSupportedAdpOperations(json::Object& obj) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getShowSupportedAdpOperations");
    // Has to succeed first: status 0 is what allows kxCtrlInfoPtr_ to be dereferenced below.
    int status = getCtlrInfo();
    if (status != 0)
        return status;
    // The code is needed just for the wording of two keys, yet a failure to get it ends the
    // section instead of printing keys under the wrong name.
    int oem = 0;
    status = getOem(&oem);
    if (status != 0)
        return status;
    // Passes msgbuf, the object's own scratch buffer, so whatever text it held before is
    // overwritten.
    addRows(obj, kAdapterRows, *kxCtrlInfoPtr_, oem, *this, msgbuf);
    return 0;
}

// Works like the adapter section but without the OEM lookup, so the controller information is the
// one read that can fail it.
int AdapterDataOxu::getShowSupportedPDOperations(json::Object& obj) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getShowSupportedPDOperations");
    const int status = getCtlrInfo();
    if (status != 0)
        return status;
    // 0 matches neither OEM constant, and no row of this table looks at the code.
    addRows(obj, kDriveRows, *kxCtrlInfoPtr_, 0, *this, msgbuf);
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getShowSupportedPDOperations retcode = %d", 0);
    return 0;
}

// Follows the same order as the drive section: information first, then the rows, with the object
// left alone on a failure.
int AdapterDataOxu::getShowSupportedVDOperations(json::Object& obj) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getShowSupportedVDOperations");
    const int status = getCtlrInfo();
    if (status != 0)
        return status;
    // The 0 is harmless to the table's one composed key, since KeyWord::Recon gives the same word
    // for every code.
    addRows(obj, kVirtualDriveRows, *kxCtrlInfoPtr_, 0, *this, msgbuf);
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getShowSupportedVDOperations retcode = %d", 0);
    return 0;
}
