/*
 * Turns one drive record into a row of text columns for HBA drive tables, and holds the legend
 * texts. qjGetPdInfo reads the drive record first and branches on its SCSI device type: tape gets
 * a mostly dashed row, disk-like types a full one, other types none. The disk path then reads the
 * controller record for the security column and, for some interfaces, asks the drive itself for
 * its model. Members go straight into the caller's row as they become known, so an early return
 * leaves whatever was added before it.
 */
#include "cli/CpMgmt/CmdPro/drive/ITPdRow.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "cli/CpMgmt/CmdPro/shared/ITCmnDef.h"
#include "cli/CpMgmt/CmdPro/shared/ITPassThru.h"
#include "libmods/PelUtil/StrUtil/SizeConv.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlInfo.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxPdInfo.h"

namespace {

// Marks a drive that sits in no enclosure; the enclosure part of its place is then a blank, not
// 65535.
constexpr U16 kNoEnclosure = 0xFFFF;
constexpr U16 kDefaultBlock = 512;
// Identify data: the model number of ATA IDENTIFY and of NVMe Identify
// Controller both sit in bytes 24-63 of what the tool keeps.
constexpr size_t kNvmeIdentifyBytes = 4096;
constexpr size_t kModelOffset = 24;
constexpr size_t kModelBytes = 40;
// Must reach past the end of the model text: 20 + 40 = 60 bytes are needed of these 68.
constexpr size_t kSataIdentityBytes = 68;
constexpr size_t kSataModelOffset = 20;

// The result is exactly `count` characters long: unprintable bytes, zeros included, become spaces,
// so padding is kept. Taking U8 keeps the argument of isprint within its valid range.
std::string printable(const U8* bytes, size_t count) {
    std::string text(count, ' ');
    for (size_t i = 0; i < count; ++i)
        if (std::isprint(bytes[i]))
            text[i] = static_cast<char>(bytes[i]);
    return text;
}

std::string sizeText(U64 kib) {
    char text[64] = {};
    ConvertSizetoUnits(kib, text);
    return text;
}

// States without a case show as a dash, so a new firmware state stays invisible here until it is
// added.
const char* diskState(U16 fwState) {
    switch (fwState) {
        case 0: return "UGood";
        case 1: return "UBad";
        case 2: return "Hotspare";
        case 16: return "Offline";
        case 17: return "Failed";
        case 24: return "Online";
        case 64: return "JBOD";
        default: return "-";
    }
}

// Tape knows fewer states than disk: 24 is "Online" for a disk but a dash here.
const char* tapeState(U16 fwState) {
    switch (fwState) {
        case 0: return "UGood";
        case 1: return "UBad";
        case 64: return "JBOD";
        default: return "-";
    }
}

const char* tapeInterface(U8 type) {
    static const char* const names[] = {"Unknown", "Parallel SCSI", "SAS", "SATA",
                                        "FC",      "NVMe",          "AHCI"};
    // The array size bounds the index: type 5 gives "NVMe", while 7 and above fall back to
    // "Unknown".
    return type < sizeof(names) / sizeof(names[0]) ? names[type] : "Unknown";
}

// The first members of both kinds of row: the enclosure member, "DID".
void addPlace(const KX_PD_INFO& pd, bool ownEnclosure, json::Object& row,
              U64& enclLogicalId) {
    // A single space stands in for a missing enclosure: slot 4 prints as " :4", and as "252:4" in
    // enclosure 252.
    char encl[16] = " ";
    if (pd.enclDeviceId != kNoEnclosure)
        std::snprintf(encl, sizeof(encl), "%d", pd.enclDeviceId);
    enclLogicalId = pd.pathInfo.enclLogicalID;
    // The member name itself depends on the device: one that is its own enclosure has no slot to
    // show, so consumers must look for "EID" instead of "EID:Slt".
    if (ownEnclosure) {
        row["EID"] = json::String(encl);
    } else {
        char place[32];
        std::snprintf(place, sizeof(place), "%s:%d", encl, pd.slotNumber);
        row["EID:Slt"] = json::String(place);
    }
    row["DID"] = json::Number(pd.ref.deviceId);
}

// Adds "Model", starting from the inquiry's 16-character product text and replacing it when the
// drive's own identity can be read. Interfaces other than SAS, NVMe and SATA get no "Model" member
// unless satBridgeExists is set.
int addModel(int ctrlType, unsigned int ctrlId, U16 deviceId, const KX_PD_INFO& pd,
             json::Object& row) {
    const unsigned intf = pd.state.intf;
    std::string model = printable(pd.inquiryData + 16, 16);
    int status = 0;
    // The bridge test has to come before the SATA branch: a SATA drive behind a bridge keeps its
    // inquiry text and is not sent the SATA identity request.
    if (intf == kHbaIntfSas || intf == kHbaIntfNvme || pd.satBridgeExists) {
        // Only an NVMe drive is asked for Identify data; the others keep
        // the inquiry's product text.
        if (intf == kHbaIntfNvme) {
            std::vector<U8> identify(kNvmeIdentifyBytes, 0);
            status = getNVMEIdentify(ctrlType, ctrlId, deviceId, identify.data());
            if (status == 0)
                model = printable(identify.data() + kModelOffset, kModelBytes);
        }
        row["Model"] = json::String(model);
    } else if (intf == kHbaIntfSata) {
        U8 identity[kSataIdentityBytes] = {};
        // Unlike the NVMe read, a failure here is not reported: the inquiry text stays and the
        // status remains 0.
        if (getSATAPDRevision(ctrlType, ctrlId, kHbaIntfSata, deviceId, identity) == 0) {
            model = printable(identity + kSataModelOffset, kModelBytes);
            const size_t end = model.find_last_not_of(' ');
            // Trailing padding is cut, but a model of nothing but spaces keeps one of them, so the
            // text is not empty.
            model.resize(end == std::string::npos ? 1 : end + 1);
        }
        row["Model"] = json::String(model);
    }
    return status;
}

}  // namespace

int qjGetPdInfo(int ctrlType, unsigned int ctrlId, U16 deviceId, json::Object& row, bool& isEncl,
                U64& enclLogicalId) {
    KX_PD_INFO pd;
    std::memset(&pd, 0, sizeof(pd));
    int status = getPdInfo(ctrlType, ctrlId, deviceId, &pd, false);
    if (status != 0)
        return status;
    // Tested before the device type, so `isEncl` is set even for a type that gets no row.
    const bool own = pd.enclDeviceId == deviceId;
    if (own)
        isEncl = true;

    // Tape is finished here, before the controller record is read, so a failing controller read
    // cannot affect its row.
    if (pd.scsiDevType == 1) {
        addPlace(pd, own, row, enclLogicalId);
        row["State"] = json::String(tapeState(pd.fwState));
        row["DG"] = json::String("-");
        row["Size"] = json::String("-");
        row["Intf"] = json::String(tapeInterface(pd.interfaceType));
        row["Med"] = json::String("TAPE");
        row["SED"] = json::String("-");
        row["PI"] = json::String("-");
        row["SeSz"] = json::String("-");
        // One byte more than is copied, so the zeroed last byte ends the text even when all 16
        // product characters are used.
        char product[17] = {};
        std::memcpy(product, pd.inquiryData + 16, 16);
        row["Model"] = json::String(product);
        row["Sp"] = json::String("-");
        return 0;
    }
    // Success with an empty row: callers that insert rows need to filter these types out
    // themselves.
    if (pd.scsiDevType != 0 && pd.scsiDevType != 5 && pd.scsiDevType != 0x14)
        return 0;

    addPlace(pd, own, row, enclLogicalId);
    row["State"] = json::String(own ? "-" : diskState(pd.fwState));
    row["DG"] = json::String(pd.state.isForeign ? "F" : "-");
    // Sizes are in KiB: the block size is applied before dividing, so that
    // blocks that are no whole KiB (520 bytes) still count.
    const U32 block = pd.userDataBlockSize == 0 ? kDefaultBlock : pd.userDataBlockSize;
    // For 1000 blocks of 520 bytes this gives 520000 / 1024 = 507 KiB; dividing the block size
    // first would give 0. Blocks of 512 bytes take the shortcut of halving, 1000 blocks being 500
    // KiB.
    const U64 kib = block == kDefaultBlock ? pd.coercedSize / 2 : pd.coercedSize * block / 1024;
    row["Size"] = json::String(own ? "-" : sizeText(kib));
    const unsigned intf = pd.state.intf;
    const char* intfText = intf == 2 ? "SAS" : intf == 3 ? "SATA" : intf == 5 ? "NVMe" : "Unknown";
    row["Intf"] = json::String(own ? "-" : intfText);
    // Any other media type leaves the row without a "Med" member.
    if (pd.mediaType == 1)
        row["Med"] = json::String("SSD");
    else if (own)
        row["Med"] = json::String("ENCL");
    else if (pd.mediaType == 0)
        row["Med"] = json::String("HDD");
    else if (pd.mediaType == 255)
        row["Med"] = json::String("Unknown");

    KX_CTRL_INFO ctrl;
    std::memset(&ctrl, 0, sizeof(ctrl));
    status = getQjCtrlInfo(ctrlType, ctrlId, &ctrl, false);
    if (status != 0)
        return status;
    const char* sed = "-";
    // Y or N needs both a controller that supports security and a drive whose security data is
    // marked valid; otherwise the dash says the answer is unknown, not that the drive lacks
    // encryption.
    if (ctrl.adapterOperations.supportSecurity && pd.security.securityInfoValidHBA)
        sed = pd.security.fdeCapable ? "Y" : "N";
    row["SED"] = json::String(sed);
    const char* pi = "-";
    if (ctrlType == kIr3ControllerKind)
        pi = pd.properties.piEligible ? "Y" : "N";
    row["PI"] = json::String(pi);
    std::string sectors;
    if (block == kDefaultBlock)
        sectors = "512B";
    else if (block < 1024)
        sectors = std::to_string(block) + "B";
    else
        sectors = sizeText(block / 1024);
    // Blocks of 512 and 520 bytes print as "512B" and "520B"; from 1024 up the size goes through
    // the unit conversion in KiB, 4096 as 4.
    row["SeSz"] = json::String(own ? "-" : sectors);
    // The status is held back until "Sp" is added, so a failed NVMe Identify still yields a
    // complete row.
    status = addModel(ctrlType, ctrlId, deviceId, pd, row);
    row["Sp"] = json::String("-");
    return status;
}

std::string getPdlegend() {
    return "EID-Enclosure Device ID|Slt-Slot No|DID-Device ID|DG-DriveGroup\n"
           "UGood-Unconfigured Good|UBad-Unconfigured Bad|Intf-Interface\n"
           "Med-Media Type|SED-Self Encryptive Drive|PI-Protection Info\n"
           "SeSz-Sector Size|Sp-Spun|U-Up|D-Down|T-Transition\n";
}

std::string getLdLegends() {
    return "VD=Virtual Drive|OfLn=OffLine|Pdgd=Partially Degraded|Dgrd=Degraded\n"
           "Optl=Optimal|RO=Read Only|RW=Read Write|Consist=Consistent|R=Read Ahead Always\n"
           "NR=No Read Ahead|WB=WriteBack|AWB=Always WriteBack|WT=WriteThrough|C=Cached IO\n"
           "D=Direct IO|Check Consistency\n";
}

std::string getPdLegends() {
    return "EID=Enclosure Device ID|Slt=Slot No|DID=Device ID|DG=DriveGroup\n"
           "DHS=Dedicated Hot Spare|UGood=Unconfigured Good|GHS=Global Hotspare\n"
           "UBad=Unconfigured Bad|Sntze=Sanitize|Onln=Online|Offln=Offline|Intf=Interface\n"
           "Med=Media Type|SED=Self Encryptive Drive|PI=PI Eligible\n"
           "SeSz=Sector Size|Sp=Spun|U=Up|D=Down|T=Transition|F=Foreign\n"
           "UGUnsp=UGood Unsupported|UGShld=UGood shielded|HSPShld=Hotspare shielded\n"
           "CFShld=Configured shielded|Cpybck=CopyBack|CBShld=Copyback Shielded\n"
           "UBUnsp=UBad Unsupported|Rbld=Rebuild\n";
}
