/*
 * Builds the JSON detail report of one drive. qjPdInfoDetail reads the controller and drive
 * records, the enclosure list, the inquiry bytes and, for NVMe, the identify data, then picks the
 * tape or the disk report by SCSI device type. The disk report joins a state, an attributes and a
 * policies section with a one-row summary. DriveTexts carries the extra reads between these steps;
 * its SATA part is filled only while the attributes are built, because the model and firmware rows
 * are its sole users. Most failing reads of optional data fall back to another source instead of
 * ending the report.
 */
#include "cli/CpMgmt/CmdPro/drive/ITPdDetail.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "cli/CpMgmt/CmdPro/drive/ITConnector.h"
#include "cli/CpMgmt/CmdPro/drive/ITPdRow.h"
#include "cli/CpMgmt/CmdPro/encl/ITEnclList.h"
#include "cli/CpMgmt/CmdPro/shared/ITCmnDef.h"
#include "cli/CpMgmt/CmdPro/shared/ITPassThru.h"
#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/DataPro/ControllerId.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/PelUtil/StrUtil/SizeConv.h"
#include "libmods/RaidLib/RaidElem/EnclList.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlInfo.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxPdInfo.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxPdPassThru.h"
#include "libmods/RaidLib/RaidFw/Oxu/OxuIds.h"
#include "libmods/RaidLib/RaidFw/Oxu/PdDataOxu.h"

namespace {

// Enclosure id of a drive that sits in no enclosure; its report keys then leave out the /e part.
constexpr U16 kNoEnclosure = 0xFFFF;
constexpr U8 kSubtypeIomInternal = 2;
constexpr U8 kSubtypeIomExternal = 3;
constexpr size_t kInquiryDumpBytes = 128;
// Just enough identify data for the fields used here: the model at bytes 20 to 59 and the firmware
// revision at bytes 60 to 67.
constexpr size_t kSataIdentityBytes = 68;
constexpr size_t kSerialBytes = 256;
constexpr size_t kWwnBytes = 512;

const char* speedText(U8 speed) {
    switch (speed) {
        case KX_PD_SPEED_1p5G: return "1.5Gb/s";
        case KX_PD_SPEED_3G: return "3.0Gb/s";
        case KX_PD_SPEED_6G: return "6.0Gb/s";
        case KX_PD_SPEED_12G: return "12.0Gb/s";
        case KX_PD_SPEED_22p5G: return "22.5Gb/s";
        case KX_PD_SPEED_PCIE_2_5GT: return "2.5GT/s";
        case KX_PD_SPEED_PCIE_5GT: return "5.0GT/s";
        case KX_PD_SPEED_PCIE_8GT: return "8.0GT/s";
        case KX_PD_SPEED_PCIE_16GT: return "16.0GT/s";
        case KX_PD_SPEED_PCIE_32GT: return "32.0GT/s";
        default: return "Unknown";
    }
}

// A tape drive's link is SAS or SATA only.
const char* tapeSpeedText(U8 speed) {
    // Codes outside the 1.5G to 22.5G range, PCIe rates among them, give Unknown even where
    // speedText has a text for them.
    return speed >= KX_PD_SPEED_1p5G && speed <= KX_PD_SPEED_22p5G ? speedText(speed) : "Unknown";
}

const char* interfaceText(U8 type) {
    // The interface code is the index, so the order of the names must not change: code 3 gives
    // SATA, and 7 or more falls outside the table and gives Unknown.
    static const char* const names[] = {"Unknown", "Parallel SCSI", "SAS", "SATA",
                                        "FC",      "NVMe",          "AHCI"};
    return type < sizeof(names) / sizeof(names[0]) ? names[type] : "Unknown";
}

const char* fdeTypeText(unsigned type) {
    switch (type) {
        case KX_PD_FDE_TYPE_ENTERPRISE: return "TCG Enterprise";
        case KX_PD_FDE_TYPE_OPAL: return "TCG Opal";
        case KX_PD_FDE_TYPE_RUBY: return "TCG Ruby";
        default: return "None";
    }
}

const char* tapeStateText(U16 fwState) {
    switch (fwState) {
        case 0: return "UGood";
        case 1: return "UBad";
        case 64: return "JBOD";
        default: return "-";
    }
}

const char* yesNo(bool set) {
    return set ? "Yes" : "No";
}

// Every byte kept, one that does not print becoming a blank.
std::string printableCopy(const void* bytes, size_t count) {
    // Read as unsigned because isprint is undefined for negative values, which a plain char at
    // 0x80 or above could give.
    const auto* at = static_cast<const unsigned char*>(bytes);
    std::string text(count, ' ');
    for (size_t i = 0; i < count; ++i)
        if (std::isprint(at[i]))
            text[i] = static_cast<char>(at[i]);
    return text;
}

// Only the bytes that print.
std::string printableOnly(const void* bytes, size_t count) {
    const auto* at = static_cast<const unsigned char*>(bytes);
    // Dropped bytes close the gap, so 'A', 0, 'B' becomes "AB", where printableCopy would give "A
    // B".
    std::string text;
    for (size_t i = 0; i < count; ++i)
        if (std::isprint(at[i]))
            text += static_cast<char>(at[i]);
    return text;
}

// Up to the first zero byte.
std::string cutAtZero(const U8* bytes, size_t count) {
    const char* text = reinterpret_cast<const char*>(bytes);
    // The length limit lets a field that fills its whole width go without a terminator: eight
    // non-zero bytes give eight characters.
    return std::string(text, strnlen(text, count));
}

// Every byte but the zero ones, as it is.
std::string zerosSkipped(const U8* bytes, size_t count) {
    std::string text;
    for (size_t i = 0; i < count; ++i)
        if (bytes[i] != 0)
            text += static_cast<char>(bytes[i]);
    return text;
}

// Trailing blanks cut; the first character always stays.
std::string trimTail(std::string text) {
    // The size test also keeps back() from being called on an empty string. A field of blanks ends
    // as a single blank.
    while (text.size() > 1 && text.back() == ' ')
        text.pop_back();
    return text;
}

// A record that gives no block size counts as 512 bytes, so the sizes derived from it do not
// collapse to zero.
U32 blockBytes(const KX_PD_INFO& pd) {
    return pd.userDataBlockSize == 0 ? 512u : pd.userDataBlockSize;
}

// A sector count in KiB: blocks × block size ÷ 1024, without overflowing
// the product first.
U64 sectorsToKib(U64 sectors, U32 blockSize) {
    // Whole groups of 1024 sectors are worth blockSize KiB each, and only the rest is multiplied
    // before dividing. For 3000 sectors of 520 bytes: 2 × 520 = 1040, plus 952 × 520 ÷ 1024 = 483,
    // gives 1523 KiB, the fraction cut.
    return (sectors >> 10) * blockSize + ((sectors & 1023) * blockSize >> 10);
}

// The rounded size is followed by the exact sector count in hex, so 2048 sectors end in " [0x800
// Sectors]".
std::string sizeText(U64 sectors, U32 blockSize) {
    char units[64] = {};
    ConvertSizetoUnits(sectorsToKib(sectors, blockSize), units);
    char count[40];
    std::snprintf(count, sizeof(count), " [0x%llx Sectors]", static_cast<unsigned long long>(sectors));
    return std::string(units) + count;
}

// 512-byte sectors and whole KiB are told in units; any other size (520,
// 528) in bytes.
std::string sectorSizeText(U32 blockSize) {
    char text[40] = {};
    if (blockSize == 512)
        return "512B";
    if (blockSize % 1024 == 0) {
        // The converter is given KiB, here as in sizeText: a 4096-byte sector is passed as 4.
        ConvertSizetoUnits(blockSize / 1024, text);
        return text;
    }
    std::snprintf(text, sizeof(text), "%uB", blockSize);
    return text;
}

std::string dateText(const KX_TIME_STAMP& stamp) {
    // Month zero marks a stamp that was never set. The numbers below are printed without leading
    // zeros, and the text ends with a line break.
    if (stamp.month == 0)
        return "N/A";
    char text[64];
    std::snprintf(text, sizeof(text), "%d%s%d%s%d%s %d%s%d%s%d\n", stamp.month, "-", stamp.day,
                  "-", stamp.year, " ", stamp.hour, ":", stamp.min, ":", stamp.sec);
    return text;
}

std::string hexDump(const U8* bytes, size_t count) {
    std::string text;
    // Room for two hex digits, a blank and the terminator. Each byte takes three characters, so
    // 128 bytes give 384, the last one a blank.
    char cell[4];
    for (size_t i = 0; i < count; ++i) {
        std::snprintf(cell, sizeof(cell), "%02x ", bytes[i]);
        text += cell;
    }
    return text;
}

std::string addressText(U64 address) {
    char text[24];
    std::snprintf(text, sizeof(text), "0x%llx", static_cast<unsigned long long>(address));
    return text;
}

// Lists the controller ports the drive is connected to, in one of two forms that depend on how
// many phys the controller supports. Each entry ends with a blank, and no connection gives an
// empty text.
std::string connectedPortText(const KX_CTRL_INFO& ctrl, const KX_PD_INFO& pd) {
    std::string text;
    char piece[24];
    const bool more16 = ctrl.adapterOperations3.supportMoreThan16Phys;
    if (more16 || ctrl.adapterOperations.supportMoreThan8Phys) {
        // Above 16 phys each path has its own port byte. Between 8 and 16 the two ports share one
        // byte, path 0 in the low half: 0x21 means port 1 on path 0 and port 2 on path 1, printed
        // as "1(path0) 2(path1) ".
        const unsigned port0 =
            more16 ? pd.pathInfo.connectedPortNumbers[0] : (pd.connectedPortNumbers & 0x0F);
        const unsigned port1 =
            more16 ? pd.pathInfo.connectedPortNumbers[1] : (pd.connectedPortNumbers >> 4);
        // A path without a SAS address is not in use; its port number would be a meaningless zero,
        // so it is left out.
        if (pd.pathInfo.sasAddr[0] != 0) {
            std::snprintf(piece, sizeof(piece), "%u(path0) ", port0);
            text += piece;
        }
        if (pd.pathInfo.sasAddr[1] != 0) {
            std::snprintf(piece, sizeof(piece), "%u(path1) ", port1);
            text += piece;
        }
        return text;
    }
    // Smaller controllers give one bit per port, with no path named: 0x05 prints "0 2 ".
    for (unsigned port = 0; port < 8; ++port) {
        if (pd.connectedPortBitmap & (1u << port)) {
            std::snprintf(piece, sizeof(piece), "%u ", port);
            text += piece;
        }
    }
    return text;
}

// What the report reads besides the two records.
struct DriveTexts {
    // The buffers start zeroed, so a read that delivers nothing shows up as zeros and not as stale
    // memory.
    std::vector<U8> inquiry = std::vector<U8>(kInquiryDumpBytes, 0);
    std::vector<U8> identify = std::vector<U8>(sizeof(nvme_identify_ctrl), 0);
    bool haveIdentify = false;
    // Valid only once haveAta is set, which attributesObject does for SATA drives.
    U8 ata[kSataIdentityBytes] = {};
    bool haveAta = false;
    // Borrowed, not owned. It must be set before unitSerial is called and must outlive this
    // object.
    PdDataOxu* drive = nullptr;
    U8 lun = 0;

    // The unit serial page as text; empty when it cannot be read.
    std::string unitSerial() const {
        // The page reader's result is not looked at: an untouched buffer reads as an empty string,
        // and the last byte is forced to zero so that a full buffer still ends.
        char serial[kSerialBytes] = {};
        drive->qjReadUnitSerialPage(serial, lun);
        serial[kSerialBytes - 1] = 0;
        return serial;
    }

    const nvme_identify_ctrl& nvme() const {
        // The buffer is sized from the same structure, so the view fits it; the contents mean
        // something only when haveIdentify is set.
        return *reinterpret_cast<const nvme_identify_ctrl*>(identify.data());
    }
};

// The serial text: the NVMe identity's, else the unit serial page, else
// the vendor-specific inquiry bytes.
std::string serialText(const KX_PD_INFO& pd, const DriveTexts& t, bool nvmeRule) {
    // The tape report passes false here and so goes straight to the serial page.
    if (nvmeRule && t.haveIdentify)
        return printableOnly(t.nvme().sn, sizeof(t.nvme().sn));
    const std::string serial = t.unitSerial();
    // The fallback takes inquiry bytes 36 to 55, stopping at the first zero.
    return serial.empty() ? cutAtZero(pd.inquiryData + 36, 20) : serial;
}

// The numbers that make up a drive's path, and whether it is attached without an enclosure. Every
// report key is formatted through it, so the keys of one report agree on the path.
struct Names {
    unsigned display;
    unsigned encl;
    unsigned slot;
    bool direct;

    // The first format must take three numbers and the second two, in the order controller,
    // enclosure, slot. With controller 0, enclosure 252 and slot 3 the forms end in /c0/e252/s3
    // and /c0/s3.
    std::string of(const char* withEnclosure, const char* withoutEnclosure) const {
        char text[128];
        if (direct)
            std::snprintf(text, sizeof(text), withoutEnclosure, display, slot);
        else
            std::snprintf(text, sizeof(text), withEnclosure, display, encl, slot);
        return text;
    }
};

// A tape drive gets one flat object under a single key, with none of the disk report's sections
// and no summary row.
void addTapeReport(const KX_PD_INFO& pd, const DriveTexts& t, const Names& names,
                   json::Object& out) {
    json::Object tape;
    tape["Device Id"] = json::Number(static_cast<long>(pd.ref.deviceId));
    tape["Slot No"] = json::Number(static_cast<long>(pd.slotNumber));
    tape["SCSI Device Type"] = json::String("Tape");
    tape["SAS address"] = json::String(addressText(pd.pathInfo.sasAddr[0]));
    tape["Interface Type"] = json::String(interfaceText(pd.interfaceType));
    tape["Link Speed"] = json::String(tapeSpeedText(pd.linkSpeed));
    // Standard SCSI inquiry layout: vendor in bytes 8 to 15, product in 16 to 31, revision in 32
    // to 35.
    tape["Manufacturer Id"] = json::String(cutAtZero(pd.inquiryData + 8, 8));
    tape["Model Number"] = json::String(cutAtZero(pd.inquiryData + 16, 16));
    tape["SN"] = json::String(serialText(pd, t, false));
    tape["Firmware Revision"] = json::String(zerosSkipped(pd.inquiryData + 32, 4));
    tape["State"] = json::String(tapeStateText(pd.fwState));
    const unsigned intf = pd.state.intf;
    if (intf == kHbaIntfSata || intf == kHbaIntfSas || intf == kHbaIntfNvme)
        tape["Inquiry Data"] = json::String(hexDump(t.inquiry.data(), t.inquiry.size()),
                                            json::String::HexDump);
    out[names.of("Tape Drive /c%d/e%d/s%d", "Tape Drive /c%d/s%d")] = tape;
}

// What the disk sections share. The records are held by reference and the enclosure by pointer, so
// the context must not outlive the function that read them.
struct DiskContext {
    Controller* controller;
    int ctrlType;
    unsigned ctrlId;
    const KX_CTRL_INFO& ctrl;
    const KX_PD_INFO& pd;
    const CLI_ENCL_INFO* encl;  // null when the drive's enclosure is not listed
};

json::Object stateObject(const KX_PD_INFO& pd) {
    json::Object state;
    state["Shield Counter"] = json::String("N/A");
    state["Media Error Count"] = json::String("N/A");
    state["Other Error Count"] = json::String("N/A");
    // The one counter here taken from the drive record; its row appears only when the record says
    // the count is supported.
    if (pd.bbmErr.bbmErrCountSupported)
        state["BBM Error Count"] = json::Number(static_cast<long>(pd.bbmErr.bbmErrCount));
    state["Predictive Failure Count"] = json::String("N/A");
    state["S.M.A.R.T alert flagged by drive"] = json::String("N/A");
    return state;
}

// Takes the texts as changeable because the SATA identify data is read here, for the model row,
// and used again for the firmware row.
json::Object attributesObject(const DiskContext& c, DriveTexts& t) {
    const KX_PD_INFO& pd = c.pd;
    const unsigned intf = pd.state.intf;
    json::Object attrs;
    attrs["Manufacturer Id"] = json::String(cutAtZero(pd.inquiryData + 8, 8));

    // A drive behind a SATA bridge takes its model from the SCSI side even if its interface is
    // SATA. Its ATA data is then never read, and the firmware row below also falls back to the
    // inquiry bytes.
    if (intf == kHbaIntfSas || intf == kHbaIntfNvme || pd.satBridgeExists) {
        attrs["Model Number"] =
            json::String(t.haveIdentify ? printableCopy(t.nvme().mn, sizeof(t.nvme().mn))
                                        : printableCopy(pd.inquiryData + 16, 16));
    } else if (intf == kHbaIntfSata) {
        // A failed read only clears haveAta; the model and firmware then come from the inquiry
        // data, which has room for 16 and 4 characters instead of 40 and 8.
        t.haveAta = getSATAPDRevision(c.ctrlType, c.ctrlId, 3, pd.ref.deviceId, t.ata) == 0;
        attrs["Model Number"] = json::String(t.haveAta ? trimTail(printableCopy(t.ata + 20, 40))
                                                       : printableCopy(pd.inquiryData + 16, 16));
    }
    attrs["NAND Vendor"] = json::String("NA");
    attrs["SN"] = json::String(serialText(pd, t, true));
    std::vector<unsigned char> wwnBytes(kWwnBytes, 0);
    getWWN(c.controller, pd, wwnBytes.data(), t.lun);
    // Ends the text even if the buffer was filled to the last byte. A buffer left empty is
    // reported as "NA".
    wwnBytes.back() = 0;
    const std::string wwn = reinterpret_cast<const char*>(wwnBytes.data());
    attrs["WWN"] = json::String(wwn.empty() ? "NA" : wwn);

    // The source follows the data that was really read: NVMe identify first, then ATA, then the
    // four inquiry bytes. The order matters because the inquiry revision is the shortest form.
    std::string firmware;
    if (t.haveIdentify)
        firmware = printableOnly(t.nvme().fr, sizeof(t.nvme().fr));
    else if (intf == kHbaIntfSata && t.haveAta)
        firmware = zerosSkipped(t.ata + 60, 8);
    else
        firmware = zerosSkipped(pd.inquiryData + 32, 4);
    attrs["Firmware Revision"] = json::String(firmware);

    const U32 block = blockBytes(pd);
    attrs["Raw size"] = json::String(sizeText(pd.rawSize, block));
    attrs["Coerced size"] = json::String(sizeText(pd.coercedSize, block));
    attrs["Non Coerced size"] = json::String(sizeText(pd.nonCoercedSize, block));
    attrs["Device Speed"] = json::String(speedText(pd.deviceSpeed));
    attrs["Link Speed"] = json::String(speedText(pd.linkSpeed));
    const bool ctrlPhysical = c.ctrl.pdOperations.supportLinkSpeedPhysical;
    const bool drivePhysical = pd.properties.pdSupportsLinkSpeedPhysical;
    DEBUG_LOG(INFO, "ITUtils::qjPdInfoDetail physical link rate ctrl=%d drive=%d rate=%d",
              int(ctrlPhysical), int(drivePhysical), int(pd.linkSpeedPhysical));
    // The row needs the support flag of both the controller and the drive; if either is missing,
    // the rate is not reported at all.
    if (ctrlPhysical && drivePhysical)
        attrs["Negotiated Physical Link Rate"] = json::String(speedText(pd.linkSpeedPhysical));
    if (pd.interfaceType == kHbaIntfSata)
        attrs["NCQ setting"] = json::String("N/A");
    attrs["Sector Size"] = json::String(sectorSizeText(block));
    attrs["Config ID"] = json::String("NA");
    // Kept as an unsigned 64-bit value, while the other numbers are cast to long, which has only
    // 32 bits on some platforms.
    attrs["Number of Blocks"] =
        json::RealNumber(static_cast<unsigned long long>(pd.rawSize), json::RealNumber::NoDecimal);
    if (c.encl && c.encl->subtype == kSubtypeIomExternal)
        attrs["IOM Port number"] = json::String("NA");
    if (c.ctrlType == kHbaControllerKind) {
        std::string connector;
        const int status = getPDConnectorName(c.controller, c.ctrl, pd, connector);
        DEBUG_LOG(INFO, "ITUtils::qjPdInfoDetail - getPDConnectorName - str:%s status=%d",
                  connector.c_str(), status);
        // The name is stored whatever the lookup returned, and its status goes only to the log.
        attrs["Connector Name"] = json::String(connector);
    } else {
        attrs["Connector Name"] = json::String("N/A");
    }
    return attrs;
}

json::Object policiesObject(const DiskContext& c) {
    const KX_PD_INFO& pd = c.pd;
    json::Object policies;
    // An enclosure that is not listed counts as not internal, so the row keeps its usual label.
    const bool iomInternal = c.encl && c.encl->subtype == kSubtypeIomInternal;
    // "-" remains when the controller can enumerate enclosures but the drive's own is not in the
    // list; "Unavailable" means that it cannot enumerate them.
    std::string position = "-";
    if (!c.ctrl.adapterOperations.supportEnclEnumeration)
        position = "Unavailable";
    else if (c.encl)
        position = std::to_string(c.encl->enclPosition);
    policies[iomInternal ? "Chassis slot ID" : "Enclosure position"] = json::String(position);
    policies["Connected Port Number"] = json::String(connectedPortText(c.ctrl, pd));
    policies["Sequence Number"] = json::Number(static_cast<long>(pd.ref.seqNum));
    policies["Commissioned Spare"] = json::String(yesNo(pd.properties.commissionedSpare));
    policies["Emergency Spare"] = json::String(yesNo(pd.properties.emergencySpare));
    policies["Last Predictive Failure Event Sequence Number"] = json::String("N/A");
    policies["Successful diagnostics completion on"] =
        json::String(dateText(pd.shieldDiagCompletionTime));
    // Both the controller's support and the drive's valid flag are needed before the security bits
    // are read. The two branches write different rows: FDE Type and Locked exist only here,
    // Secured and Needs EKM Attention only in the other.
    if (c.ctrl.adapterOperations.supportSecurity && pd.security.securityInfoValidHBA) {
        policies["FDE Type"] = json::String(fdeTypeText(pd.security.fdeType));
        policies["SED Capable"] = json::String(yesNo(pd.security.fdeCapable));
        policies["SED Enabled"] = json::String(yesNo(pd.security.fdeEnabled));
        policies["Locked"] = json::String(yesNo(pd.security.locked));
    } else {
        for (const char* name : {"SED Capable", "SED Enabled", "Secured", "Needs EKM Attention"})
            policies[name] = json::String("N/A");
    }
    policies["PI Eligible"] = json::String(
        c.ctrlType == kIr3ControllerKind ? yesNo(pd.properties.piEligible) : "N/A");
    policies["Certified"] = json::String("N/A");
    policies["Wide Port Capable"] = json::String("N/A");
    // Two paths count as multipath by their addresses alone, even when one of them is broken.
    policies["Multipath"] =
        json::String(yesNo(pd.pathInfo.sasAddr[0] != 0 && pd.pathInfo.sasAddr[1] != 0));

    json::Array ports;
    // Bit j set means path j is broken, and that path is shown as Passive.
    const unsigned broken = pd.pathInfo.isPathBroken;
    for (unsigned j = 0; j < 2 && j < pd.pathInfo.count; ++j) {
        const bool passive = (broken & (1u << j)) != 0;
        U8 speed = pd.linkSpeed;
        // linkSpeed belongs to the first working path and linkSpeedOther to the remaining one.
        // With no path broken, port 0 shows linkSpeed and port 1 the other; with mask 1, port 0 is
        // passive and shows the other speed, while port 1 shows linkSpeed.
        if (passive || (j == 1 && broken == 0))
            speed = pd.linkSpeedOther;
        json::Object port;
        port["Port"] = json::Number(static_cast<long>(j));
        port["Status"] = json::String(passive ? "Passive" : "Active");
        port["Linkspeed"] = json::String(speedText(speed));
        port["SAS address"] = json::String(addressText(pd.pathInfo.sasAddr[j]));
        ports.Insert(port);
    }
    policies["Port Information"] = ports;
    return policies;
}

// Writes three entries into the output: the one-row summary, the legend for its abbreviations, and
// the detail object with the sections.
void addDiskReport(const DiskContext& c, DriveTexts& t, const Names& names, json::Object& out) {
    json::Object detail;
    detail[names.of("Drive /c%d/e%d/s%d State", "Drive /c%d/s%d State")] = stateObject(c.pd);
    detail[names.of("Drive /c%d/e%d/s%d Device attributes", "Drive /c%d/s%d Device attributes")] =
        attributesObject(c, t);
    detail[names.of("Drive /c%d/e%d/s%d Policies/Settings", "Drive /c%d/s%d Policies/Settings")] =
        policiesObject(c);
    const unsigned intf = c.pd.state.intf;
    if (intf == kHbaIntfSata || intf == kHbaIntfSas || intf == kHbaIntfNvme)
        detail["Inquiry Data"] =
            json::String(hexDump(t.inquiry.data(), t.inquiry.size()), json::String::HexDump);

    json::Object row;
    bool isEncl = false;
    U64 enclLogicalId = 0;
    // The same row formatter as the drive tables use, so the summary matches them. The enclosure
    // flag and logical id are required by the call but not used here.
    qjGetPdInfo(c.ctrlType, c.ctrlId, c.pd.ref.deviceId, row, isEncl, enclLogicalId);
    json::Array summary;
    summary.Insert(row);
    out[names.of("Drive /c%d/e%d/s%d", "Drive /c%d/s%d")] = summary;
    out["Legacy Message"] = json::String(getPdlegend());
    out[names.of("Drive /c%d/e%d/s%d - Detailed Information",
                 "Drive /c%d/s%d - Detailed Information")] = detail;
}

}  // namespace

// Returns -1 without a usable controller id, or the status of a failed controller, drive or
// enclosure list read, in which case nothing has been added. Zero does not promise a report:
// enclosures and unhandled device types add nothing either.
int qjPdInfoDetail(Controller* controllerPtr, json::Object& PdDataDetail, unsigned short devId,
                   std::string ConfigID, bool isDeviceEnclosure) {
    DEBUG_LOG(INFO, "Entering ITUtils::qjPdInfoDetail devId=%d", devId);
    (void)ConfigID;
    (void)isDeviceEnclosure;
    // A null controller and an id of another type both end as a null pointer here.
    auto* id = controllerPtr ? dynamic_cast<QjItCtrlId*>(controllerPtr->getControllerId())
                             : nullptr;
    if (!id)
        return -1;
    const int ctrlType = id->getControllerType();
    const unsigned ctrlId = id->getCtrlId();

    KX_CTRL_INFO ctrl;
    std::memset(&ctrl, 0, sizeof(ctrl));
    int status = getQjCtrlInfo(ctrlType, ctrlId, &ctrl, false);
    if (status != 0)
        return status;
    KX_PD_INFO pd;
    std::memset(&pd, 0, sizeof(pd));
    status = getPdInfo(ctrlType, ctrlId, devId, &pd, true);
    if (status != 0)
        return status;
    // Stays 0 unless the drive is SAS. The inquiry and serial reads further down use it, so it has
    // to be settled before them.
    unsigned char lun = 0;
    if (pd.state.intf == kHbaIntfSas)
        GetPDLunInfo(ctrlType, ctrlId, 2, devId, lun);
    DEBUG_LOG(INFO, "ITUtils::qjPdInfoDetail enclId=%d, devId=%d", pd.enclDeviceId, devId);
    // A device that is its own enclosure is the enclosure processor and not a drive, so it is
    // skipped without an error.
    if (pd.enclDeviceId == devId)
        return 0;

    CLI_ENCL_INFO* rawList = nullptr;
    int enclCount = 0;
    status = GetCLIEnclListFunc(ctrlType, ctrlId, &rawList, enclCount, false);
    if (status != 0)
        return status;
    // Takes over the array, so it is freed on return. encl points into it, which is why it must
    // live until the report is written.
    const std::unique_ptr<CLI_ENCL_INFO[]> list(rawList);
    const CLI_ENCL_INFO* encl = nullptr;
    for (int i = 0; list && i < enclCount && !encl; ++i)
        if (list[i].deviceId == pd.enclDeviceId)
            encl = &list[i];

    const Names names{id->getDisplayId(), pd.enclDeviceId, pd.slotNumber,
                      pd.enclDeviceId == kNoEnclosure};
    // The drive-data object only serves the unit serial read; it owns its id.
    PdDataOxu drive(controllerPtr, new PdIdOxu(255, pd.slotNumber, devId, 255));

    DriveTexts texts;
    texts.drive = &drive;
    texts.lun = lun;
    readInquiryData(ctrlType, ctrlId, pd.state.intf, devId, texts.inquiry.data(), lun);
    if (pd.state.intf == kHbaIntfNvme) {
        DEBUG_LOG(INFO, "ITUtils::qjPdInfoDetail - Issuing getNVMEIdentify");
        const int identify = getNVMEIdentify(ctrlType, ctrlId, devId, texts.identify.data());
        DEBUG_LOG(INFO, "ITUtils::qjPdInfoDetail - getNVMEIdentify retCode:%d", identify);
        // A failed identify does not stop the report; the texts come from the inquiry data and the
        // serial page instead.
        texts.haveIdentify = identify == 0;
    }
    DEBUG_LOG(INFO, "ITUtils::qjPdInfoDetail devId=%d scsiDevType=%d", devId, pd.scsiDevType);

    const U8 type = pd.scsiDevType;
    // SCSI device type 1 is tape. Types 0, 5 and 20 share the disk layout, and any other type
    // leaves the output untouched.
    if (type == 1) {
        addTapeReport(pd, texts, names, PdDataDetail);
    } else if (type == 0 || type == 5 || type == 20) {
        const DiskContext context{controllerPtr, ctrlType, ctrlId, ctrl, pd, encl};
        addDiskReport(context, texts, names, PdDataDetail);
    }
    DEBUG_LOG(INFO, "Exiting ITUtils::qjPdInfoDetail");
    return 0;
}
