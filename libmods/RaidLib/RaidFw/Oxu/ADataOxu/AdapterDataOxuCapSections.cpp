// The Capabilities and Secure Boot sections of the controller report: what
// the controller can hold and run, and how its firmware boot is secured.
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>

#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/PelUtil/json/elements.h"
#include "libmods/RaidLib/RaidFw/Oxu/ADataOxu/AdapterDataOxu.h"
#include "libmods/RaidLib/RaidFw/Oxu/ADataOxu/AdapterDataOxuReport.h"

using adapterreport::number;
using adapterreport::text;
using adapterreport::yesNoText;

namespace {

// The OEM and readiness record: byte 0 the OEM code, byte 2 set when the
// board's SAS side is disabled.
constexpr U32 kOemInfoOpcode = 0x010E8481;
// This one constant sizes both the local block and the transfer, so the byte indexes below must
// stay under 24.
constexpr size_t kOemInfoSize = 24;
constexpr size_t kOemCodeByte = 0;
constexpr size_t kSasDisableByte = 2;
// The OEM whose boards call JBOD drives system drives.
constexpr U8 kOemSystemPd = 2;

// The separator goes in front of an entry, and only when the list already holds one: "SAS"
// followed by "SATA" gives "SAS, SATA", and a single entry carries no comma.
void appendListed(std::string& list, const char* entry) {
    if (!list.empty())
        list += ", ";
    list += entry;
}

// The bits are tested in a fixed order, so equal records give equal text. SAS and SATA come from
// the drive mix bits, NVMe from the extended operation bits; with none of them set the answer is
// "NONE" rather than an empty string.
std::string driveTypesText(const KX_CTRL_INFO& info) {
    std::string list;
    if (info.pdMixSupport.ctrlSupportsSAS)
        appendListed(list, "SAS");
    if (info.pdMixSupport.ctrlSupportsSATA)
        appendListed(list, "SATA");
    if (info.adapterOperationExt.adapterOperations5.supportPCIe)
        appendListed(list, "NVMe");
    return list.empty() ? "NONE" : list;
}

// Needs both records: the level bits come from the controller information, while treatR1EAsR10
// from the manufacturing defaults helps choose the RAID1 wording. With levels 0, 1 and 5 set, RAID
// 00 announced as unsupported and no RLQ0 bit, the text is "RAID0, RAID1, RAID5".
std::string raidLevelsText(const KX_CTRL_INFO& info, const KX_MFC_DEFAULTS& mfc) {
    const auto& levels = info.raidLevels;
    std::string list;
    if (levels.raidLevel_0)
        appendListed(list, "RAID0");
    // The longer wording needs the RLQ0 bit together with a treatR1EAsR10 of 0; once that default
    // is set, plain "RAID1" is listed even if the bit is there.
    if (levels.raidLevel_1)
        appendListed(list, levels.raidLevel_1E_RLQ0 && mfc.treatR1EAsR10 == 0
                               ? "RAID1(2 or more drives)"
                               : "RAID1");
    if (levels.raidLevel_5)
        appendListed(list, "RAID5");
    if (levels.raidLevel_1E)
        appendListed(list, "RAID1E");
    if (levels.raidLevel_6)
        appendListed(list, "RAID6");
    // The firmware announces the lack of RAID 00, not its presence.
    if (!levels.raidLevel_00_unsupported)
        appendListed(list, "RAID00");
    // The wording here rests on its own RLQ0 bit alone; treatR1EAsR10 plays no part.
    if (levels.raidLevel_10)
        appendListed(list,
                     levels.raidLevel_1E0_RLQ0 ? "RAID10(2 or more drives per span)" : "RAID10");
    if (levels.raidLevel_50)
        appendListed(list, "RAID50");
    if (levels.raidLevel_60)
        appendListed(list, "RAID60");
    return list;
}

json::String allowedText(U8 rule) {
    return text(rule != 0 ? "Allowed" : "Not Allowed");
}

}  // namespace

int AdapterDataOxu::getShowCapabilities(json::Object& objResp) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getShowCapabilities");
    // Both records must be in place before the two pointers below are dereferenced. On a failure
    // the status goes back with objResp untouched.
    const int status = loadInOrder({&AdapterDataOxu::getMFCdata, &AdapterDataOxu::getCtlrInfo});
    if (status != 0)
        return status;
    const KX_MFC_DEFAULTS& mfc = *kxMFCDefPtr_;
    const KX_CTRL_INFO& info = *kxCtrlInfoPtr_;

    // A board that cannot tell its OEM record is shown as the plain board,
    // with its SAS side enabled.
    U8 oemBlock[kOemInfoSize] = {};
    const int oemStatus = sendDcmd(kOemInfoOpcode, mailbox(), oemBlock, 0, sizeof(oemBlock));
    if (oemStatus != 0) {
        DEBUG_LOG(WARNING, "AdapterDataOxu::getShowCapabilities - OEM read failed, status %d",
                  oemStatus);
        // Clears whatever a failed command may have left in the block. The code byte is then 0,
        // which differs from kOemSystemPd, so the "Enable JBOD" label is chosen and the SAS
        // disable byte reads as clear.
        std::fill(std::begin(oemBlock), std::end(oemBlock), U8{0});
    }

    objResp["Supported Drives"] = text(driveTypesText(info));
    objResp["RAID Level Supported"] = text(raidLevelsText(info, mfc));
    // The entry appears only when the controller supports JBOD. The OEM code changes its label,
    // not its value.
    if (info.adapterOperations2.supportJBOD)
        objResp[oemBlock[kOemCodeByte] == kOemSystemPd ? "Enable SystemPD" : "Enable JBOD"] =
            yesNoText(info.properties.OnOffProperties.enableJBOD != 0);
    // These four rules come from the manufacturing defaults, not from the pdMixSupport bits of the
    // controller information that isAllowMixInLd and its neighbours read.
    objResp["Mix in Enclosure"] = allowedText(mfc.allowMixInEnclosure);
    objResp["Mix of SAS/SATA of HDD type in VD"] = allowedText(mfc.allowMixInLD);
    objResp["Mix of SAS/SATA of SSD type in VD"] = allowedText(mfc.allowSSDMixInLD);
    objResp["Mix of SSD/HDD in VD"] = allowedText(mfc.allowMixSSDHDDInLD);
    objResp["SAS Disable"] = yesNoText(oemBlock[kSasDisableByte] != 0);
    objResp["Max Arms Per VD"] = number(info.maxArms);
    objResp["Max Spans Per VD"] = number(info.maxSpans);
    objResp["Max Arrays"] = number(info.maxArrays);
    objResp["Max VD per array"] = number(info.maxLdsPerArray);
    objResp["Max Number of VDs"] = number(info.maxLDs);
    objResp["Max Parallel Commands"] = number(info.maxConcurrentCmds);
    objResp["Max SGE Count"] = number(info.maxSGECount);
    char value[100] = {};
    std::snprintf(value, sizeof(value), "%u sectors", static_cast<unsigned>(info.maxRequestSize));
    objResp["Max Data Transfer Size"] = text(value);
    objResp["Max Strips PerIO"] = number(info.maxStripsPerIo);
    objResp["Max Configurable Ambertide Size(GB)"] = number(info.maxConfigurableSSCSize);
    objResp["Max Transportable DGs"] = number(info.maxTransportableVDs);
    const auto& onOff2 = info.properties.OnOffProperties2;
    objResp["Enable Snapdump"] = yesNoText(onOff2.enableSnapDump != 0);
    // The firmware bit means disabled while the report says enabled, so the test is turned round:
    // a bit of 0 is shown as enabled.
    objResp["Enable SCSI Unmap"] = yesNoText(onOff2.disableScsiUnmap == 0);
    objResp["Read cache bypass enabled for Parity RAID LDs"] =
        yesNoText(onOff2.parityReadCacheBypass != 0);
    objResp["FDE Drive Mix Support"] =
        yesNoText(info.adapterOperationExt.adapterOperations5.supportFDETypeMix != 0);

    const U32 minVersion = info.minDownloadVersion;
    // A version of 0 has to be kept out, because the arithmetic below would show it as "2.0".
    if (info.adapterOperationExt.adapterOperations7.supportFwDowngradeGate && minVersion != 0) {
        // The firmware counts thousands as the major part; the version users
        // know is two majors on, without the minor part's last digit.
        const unsigned shownMajor = minVersion / 1000 + 2;
        // For 5123 the major is 5 + 2 = 7 and the minor 123 / 10 = 12, shown as "7.12"; everything
        // from 5120 to 5129 gives that same text.
        const unsigned shownMinor = (minVersion % 1000) / 10;
        DEBUG_LOG(EVERYTHING,
                  "CtFlshCp::getShowCapabilities - minVer:%x fwMajor:%u fwMinor:%u -> mkt %u.%u",
                  minVersion, minVersion / 1000, minVersion % 1000, shownMajor, shownMinor);
        char version[32] = {};
        std::snprintf(version, sizeof(version), "%u.%u", shownMajor, shownMinor);
        objResp["Min Download Version"] = text(version);
    }
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getShowCapabilities retCode = %d", 0);
    return 0;
}

// Needs only the controller information, so it runs without the manufacturing defaults. The
// entries are added after the load has succeeded, which leaves objResp unchanged on an error.
int AdapterDataOxu::getSecureBootDetails(json::Object& objResp) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getSecureBootDetails");
    const int status = getCtlrInfo();
    if (status != 0)
        return status;
    const KX_CTRL_INFO& info = *kxCtrlInfoPtr_;
    const auto& details = info.secureBootDetails;
    objResp["Secure Boot Enabled"] = yesNoText(details.secureBootEnabled != 0);
    objResp["Controller in Soft Secure Mode"] = yesNoText(details.softSecure != 0);
    objResp["Controller in Hard Secure Mode"] = yesNoText(details.hardSecure != 0);
    objResp["Key Update Pending"] = yesNoText(details.keyUpdatePending != 0);
    objResp["Remaining Secure Boot Key Slots"] = number(info.secureBootHashSlotsRemaining);
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getSecureBootDetails retCode = %d", 0);
    return 0;
}
