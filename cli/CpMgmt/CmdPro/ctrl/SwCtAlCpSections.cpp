// Two sections of the full controller report: how the firmware configures
// unconfigured and newly inserted drives by itself, and the platform security
// protocol with its certificate slots and algorithms.
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/CpMgmt/CmdPro/ctrl/SwCtAlCp.h"
#include "cli/CpMgmt/CmdPro/security/ITSecurity.h"
#include "cli/CpMgmt/CmdPro/shared/ITCmnDef.h"
#include "libmods/DataPro/CorbelixDp/WholeRecord.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCacheOps.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxMfgExtPages.h"

namespace {

// Names of the automatic configuration options, as the option in force and
// in the list of allowed ones; past the list both are unnamed.
struct OptionNames {
    const char* current;
    const char* allowed;
};
// The row index is both the option number of autoCfgOption and the bit number in
// allowedCfgOptions, so the order of the rows must not change. Row 4 has no name: as the option in
// force it prints empty, in the list it prints "-".
const OptionNames kOptions[] = {
    {"NONE", "NONE"}, {"SSCR0", "SSCR0"}, {"R0", "R0"},     {"ALLR0", "ALLR0"},
    {"", "-"},        {"EPD", "EPD"},     {"JBOD", "JBOD"},
};
constexpr size_t kOptionCount = sizeof(kOptions) / sizeof(kOptions[0]);
// These masks stand for rows 0 and 2 of kOptions and must move with them.
constexpr U16 kAllowNone = 1u << 0;
constexpr U16 kAllowR0 = 1u << 2;
constexpr int kOemAutoSecure = 2;

const char* onOff(bool on) {
    return on ? "ON" : "OFF";
}

// What a page read hands over: the status, and the page zeroed when it failed.
template <typename Page>
int readPage(Adapter* adp, Page& page, U8 number) {
    std::memset(&page, 0, sizeof(page));
    const int status = adp->getMfgExtPage(reinterpret_cast<U8*>(&page), number,
                                          static_cast<int>(sizeof(page)));
    // A failed read may already have written part of the page, so it is zeroed a second time.
    if (status != 0)
        std::memset(&page, 0, sizeof(page));
    return status;
}

}  // namespace

// Every read that can end the section comes before the first write to objAutoCfg, so a non-zero
// return leaves the caller's object untouched.
int SwCtAlCp::getAutoConfigInfo(json::Object& objAutoCfg) {
    KX_AUTO_CFG_PARAMETER supported;
    KX_AUTO_CFG_PARAMETER current;
    std::memset(&supported, 0, sizeof(supported));
    std::memset(&current, 0, sizeof(current));
    int oem = 0;
    const int oemRead = adpP->getOem(&oem);
    if (oemRead != 0)
        return oemRead;
    // Without the supported settings none of the behaviour settings shows;
    // settings whose answer came back cut show nothing.
    const int support = adpP->getAutoConfigParam(&supported, true, 0, false);
    // Only this status ends the section here. After any other failure the zeroed record hides the
    // rows that depend on it, while the option in force and the allowed list still show.
    if (support == static_cast<int>(wholerecord::kIncompleteRecord))
        return support;
    if (support != 0)
        std::memset(&supported, 0, sizeof(supported));
    const int status = adpP->getAutoConfigParam(&current, false, 0, false);
    if (status != 0)
        return status;

    const U16 option = current.autoCfgOption;
    objAutoCfg["AutoConfig"] =
        json::String(option < kOptionCount ? kOptions[option].current : "");

    std::memset(outputBuf, 0, sizeof(outputBuf));
    const U16 allowed = current.allowedCfgOptions;
    DEBUG_LOG(3, "SwCtAlCp::getAutoConfigInfo allowedcfg=0x%x multiBehavior=%d R0Imm=%d", allowed,
              current.flags.supportMultiBehaviorMode, current.flags.cannotSetAutoR0Mode);
    // With no bit set the member is left out, not added empty.
    if (allowed != 0) {
        std::string list;
        // Bits are taken from low to high: 0x25 has bits 0, 2 and 5 and gives "NONE R0 EPD", while
        // 0x90 has bits 4 and 7 and gives "- -".
        for (unsigned bit = 0; bit < 16; ++bit) {
            if ((allowed & (1u << bit)) == 0)
                continue;
            if (!list.empty())
                list += ' ';
            list += bit < kOptionCount ? kOptions[bit].allowed : "-";
        }
        // Even with all 16 bits set the list is 48 characters long, so it fits in outputBuf;
        // longer names in kOptions would be cut at 99.
        std::snprintf(outputBuf, sizeof(outputBuf), "%s", list.c_str());
        objAutoCfg["Supported Auto Configure Behaviors"] = json::String(outputBuf);
    }
    // Both bits are needed: 0x5 gives "Yes", 0x4 alone gives "No".
    const bool r0Immediate = (allowed & (kAllowNone | kAllowR0)) == (kAllowNone | kAllowR0);
    objAutoCfg["Support R0 Immediate"] = json::String(r0Immediate ? "Yes" : "No");

    // In this block the supported record decides whether a row appears and the current record
    // decides what it says. A supported record that was zeroed above therefore yields no rows at
    // all.
    if (current.flags.supportMultiBehaviorMode) {
        const auto& sf = supported.flags;
        const auto& cf = current.flags;
        const KX_CFG_EPD_PARAMS& se = supported.EPDParams;
        const KX_CFG_EPD_PARAMS& ce = current.EPDParams;
        // Flags that switch something off are shown inverted: disableSESManagement set in the
        // current record prints "OFF". The same holds for error recovery, failing a drive on error
        // and pinned cache.
        if (sf.disableSESManagement)
            objAutoCfg["SES Management"] = json::String(onOff(!cf.disableSESManagement));
        if (sf.autoSecureSED)
            objAutoCfg[oem == kOemAutoSecure ? "Auto Secure JBOD SED" : "Secure SED"] =
                json::String(onOff(cf.autoSecureSED));
        if (se.exposeMultipath)
            objAutoCfg["Multipath"] = json::String(onOff(ce.exposeMultipath));
        if (se.multiInitSupport)
            objAutoCfg["Multi Init"] = json::String(onOff(ce.multiInitSupport));
        if (se.lowLatencyOptions)
            objAutoCfg["Low Latency"] = json::String(ce.lowLatencyOptions ? "LOW" : "OFF");
        if (se.lowLatencyBadBBU)
            objAutoCfg["BadBBU Latency"] = json::String(ce.lowLatencyBadBBU ? "LOW" : "OFF");
        if (se.disableErrorRecovery)
            objAutoCfg["Error Recovery"] = json::String(onOff(!ce.disableErrorRecovery));
        if (se.dontFailPDOnError)
            objAutoCfg["Fail PD on Error"] = json::String(onOff(!ce.dontFailPDOnError));
        // The supported value is only tested for non-zero; the number shown comes from the current
        // record.
        if (se.MRIEMode) {
            std::snprintf(outputBuf, sizeof(outputBuf), "%d", static_cast<int>(ce.MRIEMode));
            objAutoCfg["SMART Mode"] = json::String(outputBuf);
        }
        if (se.disablePinnedCache)
            objAutoCfg["Pinned Cache"] = json::String(onOff(!ce.disablePinnedCache));
        if (se.supportXCopy)
            objAutoCfg["Extended copy"] = json::String(onOff(ce.supportXCopy));
    }
    return 0;
}

// Pages 49, 50 and 51 are required and page 52 is optional. The members are added in one call
// after all reads, so an early return adds nothing.
int SwCtAlCp::getPlatformSecurityDetails(json::Object& objPsec) {
    DEBUG_LOG(3, "Entering SwCtAlCp::getPlatformSecurityDetails");
    CLI_CONFIG_PAGE_EXT_MFG_PAGE_49 page49;
    CLI_CONFIG_PAGE_EXT_MFG_PAGE_50 page50;
    CLI_CONFIG_PAGE_EXT_MFG_PAGE_51 page51;
    CLI_CONFIG_PAGE_EXT_MFG_PAGE_52 page52;

    int status = readPage(adpP, page49, KX_MFG_EXT_PAGE_PSEC_PROTOCOL);
    DEBUG_LOG(3, "SwCtAlCp::getPlatformSecurityDetails - Getting gage-49 retCode=%d", status);
    if (status != 0)
        return status;
    status = readPage(adpP, page50, KX_MFG_EXT_PAGE_PSEC_SLOTS);
    DEBUG_LOG(3, "SwCtAlCp::getPlatformSecurityDetails - Getting gage-50 retCode=%d", status);
    if (status != 0)
        return status;
    status = readPage(adpP, page51, KX_MFG_EXT_PAGE_PSEC_MEASUREMENT);
    DEBUG_LOG(3, "SwCtAlCp::getPlatformSecurityDetails - Getting gage-51 retCode=%d", status);
    if (status != 0)
        return status;
    // A failed read of page 52 is passed on as null, not as the zeroed page, which keeps unread
    // versions apart from versions that read as zero.
    const bool versionsRead = readPage(adpP, page52, KX_MFG_EXT_PAGE_PSEC_VERSIONS) == 0;

    addPlatformSecurityMembers(page49, page50, page51, versionsRead ? &page52 : nullptr, objPsec);
    DEBUG_LOG(3, "Exiting SwCtAlCp::getPlatformSecurityDetails");
    return 0;
}
