// The first sections of the full controller report: Basics (what the
// controller is and where it sits), Version (package, image components,
// CPLD, PSoC and driver) and, for controllers without flash component lists,
// the pending image that the controller information carries.
#include <cstdio>
#include <cstring>
#include <ctime>

#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/PelUtil/json/elements.h"
#include "libmods/RaidLib/RaidFw/Oxu/ADataOxu/AdapterDataOxu.h"
#include "libmods/RaidLib/RaidFw/Oxu/ADataOxu/AdapterDataOxuReport.h"
#include "libmods/RaidLib/RaidFw/Oxu/FwTime.h"

using adapterreport::boundedText;
using adapterreport::clockText;
using adapterreport::text;

namespace {

// A row pairs a component name with the report member its version goes under. Two rows may share a
// label, as PSOC and PBLP do.
struct ComponentLabel {
    const char* name;  // compared on its own length
    const char* label;
    bool pendingOnly;  // a row of the pending image's table alone
};

// First match wins; the PSoC rows serve only the pending image.
constexpr ComponentLabel kComponentLabels[] = {
    {"APP", "Firmware Version", false},    {"BIOS", "Bios Version", false},
    {"BTBL", "Boot Block Version", false}, {"NVDT", "NVDATA Version", false},
    {"BOOT", "Bootloader Version", false}, {"BCON", "Orrisboot Version", false},
    {"CTLR", "Ctrl-R Version", false},     {"CTLM", "Ctrl-M Version", false},
    {"QNT1", "Quinto Version", false},     {"PCLI", "Preboot CLI Version", false},
    {"HIIM", "HII Version", false},        {"SBR", "SBR Version", false},
    {"PSOC", "PSOC Version", true},        {"PBLP", "PSOC Version", true},
    {"CBB", "CBB Version", false},         {"HIIA", "HIIA Version", false},
};

// The label of a component, or null when no row names it.
const char* componentLabel(const KX_FLASH_COMP_INFO& comp, bool pending) {
    // Table order decides a tie, so a new row whose name is the beginning of another row's name
    // has to come after that row or it would hide it.
    for (const ComponentLabel& row : kComponentLabels) {
        // With pending false the two PSoC rows are passed over, so a PSOC component of the running
        // image gets null here; getShowVersion takes its PSoC versions from the controller
        // information instead.
        if ((pending || !row.pendingOnly) && adapterreport::nameStartsWith(comp, row.name))
            return row.label;
    }
    // Both callers take null as a sign to leave the component out of the report, not as an error.
    return nullptr;
}

std::string hex4(U16 value) {
    char buf[16];
    // Pads to four upper-case digits, so 0x1A prints as 0x001A; the widest U16 takes six
    // characters and the terminator, well within the buffer.
    std::snprintf(buf, sizeof(buf), "0x%04X", static_cast<unsigned>(value));
    return buf;
}

// std::tm counts months from 0 and years from 1900, so tm_mon 0 with tm_year 124 is passed on as
// month 1 of 2024.
std::string localClockText(const std::tm& t) {
    return clockText(t.tm_mon + 1, t.tm_mday, t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec,
                     ", ");
}

}  // namespace

int AdapterDataOxu::getShowBasic(json::Object& objBasic) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getShowBasic");
    KX_MFC_MFG mfg;
    // Has to succeed before anything else runs, because the code below reads both mfg and the held
    // controller information without testing them again.
    int status = readReportRecords(mfg);
    if (status != 0)
        return status;
    const KX_CTRL_INFO& info = *kxCtrlInfoPtr_;
    objBasic["Model"] = text(boundedText(info.productName, sizeof(info.productName)));
    objBasic["Serial Number"] = text(serialNumberText(mfg));
    // A failure here ends the section early, with the model and serial number already in objBasic.
    status = addSlotNumber(objBasic);
    if (status != 0)
        return status;

    // Zeroed first, so a field that the conversion leaves alone does not print stack contents.
    std::tm fwLocal{};
    fwTimeToLocal(info.currentFwTime, &fwLocal);
    objBasic["Current Controller Date/Time"] = text(localClockText(fwLocal));
    const std::time_t now = std::time(nullptr);
    std::tm hostLocal{};
    // The reentrant form fills the caller's own struct instead of the C library's shared one.
    localtime_r(&now, &hostLocal);
    objBasic["Current System Date/time"] = text(localClockText(hostLocal));

    // The SAS address is optional: if this read fails the member is simply absent, and the
    // returned status does not show it.
    if (getMFCdata() == 0)
        objBasic["SAS Address"] = text(adapterreport::sasAddressText(kxMFCDefPtr_->sasAddr, false));
    // The PCI status is held back until the end, so the dates and revision are still added when
    // the lookup fails. A nonzero return can therefore come with a filled object.
    int pciStatus = 0;
    objBasic["PCI Address"] = text(pciAddressText(&pciStatus));
    objBasic["Mfg Date"] = text(adapterreport::mfcDateText(mfg.mfgDate));
    objBasic["Rework Date"] = text(adapterreport::mfcDateText(mfg.reworkDate));
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getShowBasic retCode = %d", pciStatus);
    objBasic["Revision No"] = text(boundedText(mfg.rev, sizeof(mfg.rev)));
    return pciStatus;
}

int AdapterDataOxu::getShowVersion(json::Object& objResp) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getShowVersion");
    int status = getCtlrInfo();
    if (status != 0)
        return status;
    const KX_CTRL_INFO& info = *kxCtrlInfoPtr_;
    const bool flashLists = info.adapterOperations4.supportFlashCompInfo != 0;
    // A controller with flash component lists gets neither the package members here nor the
    // component versions below.
    if (!flashLists) {
        const std::string package = boundedText(info.packageVersion, sizeof(info.packageVersion));
        objResp["Firmware Package Build"] = text(package);
        // Stands until an APP component names the version.
        objResp["Firmware Version"] = text(package);
    }
    // Needs both the part on the board and firmware that can update it; either one alone leaves
    // the member out.
    if (info.hwPresent.upgradableCPLD && info.adapterOperations3.supportCPLDUpdate)
        objResp["CPLD Version"] =
            text(boundedText(info.cpld.userCodeDefinition, sizeof(info.cpld.userCodeDefinition)));
    const auto& ops6 = info.adapterOperationExt.adapterOperations6;
    if (ops6.supportPSoCVersionInfo) {
        objResp["PSOC FW Version"] = text(hex4(info.pSoC.firmwareVer));
        objResp["PSOC Hardware Version"] = text(hex4(info.pSoC.hardwareVer));
    }
    if (ops6.supportPSoCPartInfo)
        objResp["PSOC Part Number"] =
            text(boundedText(info.pSoC.partNumber, sizeof(info.pSoC.partNumber)));
    // Runs after the package version was stored under "Firmware Version", because an APP component
    // must be able to replace that value.
    if (!flashLists) {
        // The count comes from the controller, so it is capped at eight entries: a count of 10
        // still reads only indexes 0 to 7.
        for (U32 i = 0; i < info.imageComponentCount && i < 8; ++i) {
            const KX_FLASH_COMP_INFO& comp = info.imageComponent[i];
            if (const char* label = componentLabel(comp, false))
                objResp[label] = text(adapterreport::versionText(comp));
        }
    }
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getShowVersion - Getting driver version");
    // The driver members come last, so if they fail the caller gets the error with the firmware
    // versions already in objResp.
    status = addDriverMembers(objResp);
    if (status != 0)
        return status;
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getShowVersion  retcode = %d", 0);
    return 0;
}

int AdapterDataOxu::getShowPendingImages(json::Object& obj) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getShowPendingImages");
    const int status = getCtlrInfo();
    if (status != 0)
        return status;
    const KX_CTRL_INFO& info = *kxCtrlInfoPtr_;
    // The caller sees one of two shapes: a lone "Image name" message when nothing is pending, or a
    // "Details" array.
    if (info.pendingImageComponentCount == 0) {
        obj["Image name"] = text("No pending images");
    } else {
        json::Array details;
        for (U32 i = 0; i < info.pendingImageComponentCount && i < 8; ++i) {
            const KX_FLASH_COMP_INFO& comp = info.pendingImageComponent[i];
            const std::string version = adapterreport::versionText(comp);
            DEBUG_LOG(INFO, "Component-%s version-%s\n",
                      boundedText(comp.name, sizeof(comp.name)).c_str(), version.c_str());
            // Passing true lets the PSoC rows match. A component without a label appears in the
            // log line above but not in the array.
            const char* label = componentLabel(comp, true);
            if (!label)
                continue;
            json::Object entry;
            entry["Name"] = text(label);
            entry["Version"] = text(version);
            details.Insert(entry);
        }
        // Set even if every component was skipped, in which case the array is empty.
        obj["Details"] = details;
    }
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getShowPendingImages retcode = %d", 0);
    return 0;
}
