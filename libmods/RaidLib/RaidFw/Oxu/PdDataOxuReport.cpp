// The one drive row every drive table of the tool is built from, the JBOD
// row and the legends of both tables.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/PelUtil/ArList.h"
#include "libmods/PelUtil/RunFlags.h"
#include "libmods/PelUtil/json/elements.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidFw/Oxu/PdDataOxu.h"
#include "libmods/RaidLib/RaidFw/Oxu/PdDataOxuReportText.h"

using namespace pdreport;

namespace {

constexpr U16 kNoForeignState = 0xFFFF;
constexpr U8 kAutoCfgEpd = 5;
constexpr U8 kIntfSas = 2;
constexpr U8 kIntfSata = 3;
constexpr U8 kIntfNvme = 5;

const char* stateText(U16 state, const KX_PD_INFO& info, bool globalSpare, bool dedicatedSpare) {
    switch (state) {
        case KX_PD_STATE_UNCONFIGURED_GOOD:
            return info.notSupported ? "UGUnsp" : "UGood";
        case KX_PD_STATE_UNCONFIGURED_BAD:
            return info.notSupported ? "UBUnsp" : "UBad";
        case KX_PD_STATE_HOT_SPARE:
            return globalSpare ? "GHS" : dedicatedSpare ? "DHS" : "HSP";
        case KX_PD_STATE_SANITIZE:
            return "Sntze";
        case KX_PD_STATE_OFFLINE:
            return "Offln";
        case KX_PD_STATE_FAILED:
            return "Failed";
        case KX_PD_STATE_REBUILD:
            return "Rbld";
        case KX_PD_STATE_ONLINE:
            return "Onln";
        case KX_PD_STATE_COPYBACK:
            return "Cpybck";
        case KX_PD_STATE_SYSTEM:
            return "JBOD";
        case KX_PD_STATE_SHIELD_UNCONFIGURED:
            return "UGShld";
        case KX_PD_STATE_SHIELD_HOT_SPARE:
            return "HSPShld";
        case KX_PD_STATE_SHIELD_CONFIGURED:
            return "CFShld";
        default:
            return "-";
    }
}

// Made for every drive row of every table: digits without the formatter.
std::string enclSlotText(const KX_PD_INFO& info) {
    char text[16];
    char* at = text;
    if (info.enclDeviceId == kNoEnclosure)
        *at++ = ' ';
    else
        at = std::to_chars(at, text + sizeof text, static_cast<unsigned>(info.enclDeviceId)).ptr;
    *at++ = ':';
    at = std::to_chars(at, text + sizeof text, static_cast<unsigned>(info.slotNumber)).ptr;
    return std::string(text, static_cast<std::size_t>(at - text));
}

const char* powerText(U8 powerState) {
    switch (powerState) {
        case KX_PD_POWER_STATE_ACTIVE:
            return "U";
        case KX_PD_POWER_STATE_STOP:
            return "D";
        case KX_PD_POWER_STATE_TRANSITIONING:
            return "T";
        default:
            return "-";
    }
}

void tapeRow(const KX_PD_INFO& info, json::Object& obj) {
    obj["State"] = json::String(info.fwState == KX_PD_STATE_UNCONFIGURED_GOOD  ? "UGood"
                                : info.fwState == KX_PD_STATE_UNCONFIGURED_BAD ? "UBad"
                                                                               : "-");
    obj["DG"] = json::String("-");
    obj["Size"] = json::String("-");
    obj["Intf"] = json::String(interfaceText(info.interfaceType, true));
    obj["Med"] = json::String("TAPE");
    obj["SED"] = json::String("-");
    obj["PI"] = json::String("-");
    obj["SeSz"] = json::String("-");
    obj["Model"] = json::String(fixedField(info.inquiryData + 16, 16));
    obj["Sp"] = json::String("-");
    obj["Type"] = json::String("-");
}

}  // namespace

int PdDataOxu::PdInfo(json::Object& obj) {
    DEBUG_LOG(INFO, "Entering PdDataOxu::PdInfo");
    const int status = getKxPdInfo();
    if (status != 0) {
        DEBUG_LOG(EVERYTHING, "Drive record read failed with %d", status);
        return status;
    }
    const KX_PD_INFO& info = *kxPdInfoPtr_;
    obj["EID:Slt"] = json::String(enclSlotText(info));
    obj["DID"] = json::Number(static_cast<long>(info.ref.deviceId));
    if (info.scsiDevType == kScsiTypeTape) {
        tapeRow(info, obj);
        DEBUG_LOG(INFO, "Exiting PdDataOxu::PdInfo");
        return 0;
    }

    const U16 state = frnFwState_ != kNoForeignState ? frnFwState_ : info.fwState;
    const bool dedicated = isDedicatedHSP();
    obj["State"] = json::String(stateText(state, info, isGlobalHSP(), dedicated));

    if (info.state.isForeign) {
        obj["DG"] = json::String("F");
    } else if (dedicated) {
        ArrayList<unsigned char> groups(32);
        getDedicatedDGList(&groups);
        std::string text;
        for (U16 i = 0; i < groups.getCount(); ++i)
            text += (i ? "," : "") + std::to_string(static_cast<unsigned>(groups.get(i)));
        obj["DG"] = json::String(text);
    } else {
        U8 dg = 0, span = 0, arm = 0;
        bool display = false;
        if (getPdConfigInfo(&dg, &span, &arm, &display) == 0)
            obj["DG"] = json::Number(static_cast<long>(dg));
        else
            obj["DG"] = json::String("-");
    }

    const bool epd = info.properties.isEPD != 0;
    const U16 blockSize = info.userDataBlockSize;
    if (isOEMzr) {
        char text[64] = {0};
        ConvertSizetoGibUnits(info.rawSize, text, blockSize);
        obj["Size"] = json::String(text);
    } else {
        const U64 blocks = (state == KX_PD_STATE_SYSTEM || epd) ? info.rawSize : info.coercedSize;
        obj["Size"] = json::String(sizeText(blocksToKib(blocks, blockSize)));
    }
    const U8 intf = static_cast<U8>(info.state.intf);
    obj["Intf"] = json::String(interfaceText(intf, false));
    if (info.mediaType == KX_PD_MEDIA_TYPE_SSD)
        obj["Med"] = json::String("SSD");
    else if (info.mediaType == KX_PD_MEDIA_TYPE_ROTATIONAL)
        obj["Med"] = json::String("HDD");
    else if (info.mediaType == KX_PD_MEDIA_TYPE_UNKNOWN)
        obj["Med"] = json::String("Unknown");
    obj["SED"] = json::String(info.security.fdeCapable ? "Y" : "N");
    obj["PI"] = json::String(info.properties.piEligible ? "Y" : "N");
    obj["SeSz"] = json::String(sectorText(blockSize));

    const std::string product = printable(info.inquiryData + 16, 16);
    std::string model = "N/A";
    if (intf == kIntfSas || info.satBridgeExists) {
        model = product;
    } else if (intf == kIntfSata) {
        U8 ata[68] = {};
        U8 chars = 0;
        model = getSATAPDRevision(ata, &chars) == 0 ? trimTail(printable(ata + 20, 40)) : product;
    } else if (intf == kIntfNvme) {
        std::unique_ptr<nvme_identify_ctrl> identify(new nvme_identify_ctrl());
        model = getNVMeIdentityData(identify.get()) == 0 ? printable(identify->mn, 40) : product;
    }
    obj["Model"] = json::String(model);
    obj["Sp"] = json::String(powerText(info.powerState));
    if (!epd) {
        obj["Type"] = json::String("-");
    } else {
        U8 option = 0;
        // Taken here: without a configuration the disk-group lookup above
        // takes a new snapshot, which replaces the adapter.
        Adapter* adapter = nullptr;
        if (getAdapter(&adapter) == 0 && adapter && adapter->getAutoPDCache(&option) == 0)
            obj["Type"] = json::String(option == kAutoCfgEpd ? "EPD" : "JBOD");
    }
    DEBUG_LOG(INFO, "Exiting PdDataOxu::PdInfo");
    return 0;
}

int PdDataOxu::pdJbodInfo(json::Object& obj) {
    DEBUG_LOG(INFO, "Entering PdDataOxu::pdJbodInfo");
    const int status = getKxPdInfo();
    if (status != 0)
        return status;
    json::Object row;
    PdInfo(row);
    for (const char* key : {"EID:Slt", "DID", "State", "Intf", "Med", "Size", "SeSz", "Model"})
        obj[key] = row[key];
    // Room for the joined texts of both paths.
    char text[kConnectorText] = {0};
    getPDVendorName(text);
    obj["Vendor"] = json::String(text);
    std::memset(text, 0, sizeof(text));
    getPDConnectorName(text);
    obj["Port"] = json::String(text);
    DEBUG_LOG(INFO, "Exiting PdDataOxu::pdJbodInfo");
    return 0;
}

const std::string PdDataOxu::getLegends() {
    std::string text;
    text += isOEMzr ? "EID=Enclosure Device ID|Slt=Drive Bay No|DID=Device ID|DG=Arrays\n"
                    : "EID=Enclosure Device ID|Slt=Slot No|DID=Device ID|DG=DriveGroup\n";
    text += isOEMzr ? "DHS=Dedicated Spare Drive|UGood=Unconfigured Good|GHS=Global Spare Drive\n"
                    : "DHS=Dedicated Hot Spare|UGood=Unconfigured Good|GHS=Global Hotspare\n";
    text += "UBad=Unconfigured Bad|Sntze=Sanitize|Onln=Online|Offln=Offline|Intf=Interface\n";
    text += isOEMzr ? "Med=Media Type|SED=Self Encryptive Drive|PI=Data Integrity Info\n"
                    : "Med=Media Type|SED=Self Encryptive Drive|PI=PI Eligible\n";
    text += "SeSz=Sector Size|Sp=Spun|U=Up|D=Down|T=Transition|F=Foreign\n";
    text += isOEMzr
                ? "UGUnsp=UGood Unsupported|UGShld=UGood shielded|HSPShld=Spare shielded\n"
                : "UGUnsp=UGood Unsupported|UGShld=UGood shielded|HSPShld=Hotspare shielded\n";
    text += "CFShld=Configured shielded|Cpybck=CopyBack|CBShld=Copyback Shielded\n";
    text += "UBUnsp=UBad Unsupported|Rbld=Rebuild\n";
    return text;
}

const std::string PdDataOxu::getJBODLegends() {
    std::string text = isOEMzr ? "ID=JBOD Target ID|EID=Enclosure Device ID|Slt=Drive Bay No|"
                                 "DID=Device ID|Onln=Online\n"
                               : "ID=JBOD Target ID|EID=Enclosure Device ID|Slt=Slot No|"
                                 "DID=Device ID|Onln=Online\n";
    text += "Offln=Offline|Intf=Interface|Med=Media Type|SeSz=Sector Size\n";
    text += "SED=Self Encryptive Drive|PI=Protection Info|Sp=Spun|U=Up|D=Down\n";
    return text;
}
