// /cx/ex show all: an enclosure's identity, placement, type, state, FRU
// data, partner, device kind, logical id and expander PSoC firmware, its
// inquiry texts and the SAS addresses of its paths.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "cli/CpMgmt/CmdPro/encl/ShowEncInfoCp.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/PelUtil/RunFlags.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidElem/EnclList.h"
#include "libmods/RaidLib/RaidElem/ExpPsocVersion.h"
#include "libmods/RaidLib/RaidElem/PhysicalDevice.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxPdInfo.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"

namespace {


constexpr U8 kTypeSafte = 1;
constexpr U8 kTypeSes = 2;
constexpr U8 kTypeSgpio = 3;
constexpr U8 kTypeSc = 4;
constexpr U8 kSubtypeSc = 1;
constexpr U8 kSubtypeIomInt = 2;
constexpr U8 kSubtypeQuoit = 4;
constexpr U8 kSubtypeVses = 5;
constexpr U8 kSubtypeI2c = 6;
constexpr U8 kSubtypeManagedPcieSwitch = 7;
constexpr U8 kSubtypeDu2bb = 8;
constexpr U8 kSubtypeDugbb = 13;
constexpr U8 kSubtypeNhpc = 14;
constexpr U8 kNoConnector = 255;
constexpr U16 kNoPartner = 0xFFFF;

constexpr size_t kConnectorText = 201;
constexpr size_t kZelmorSerial = 250;
constexpr size_t kVpdSerial = 256;

bool smartCarrier(const CLI_ENCL_INFO& e) {
    return e.type == kTypeSc && (e.subtype == kSubtypeSc || e.subtype == kSubtypeQuoit);
}

bool ubm(const CLI_ENCL_INFO& e) {
    return e.type == kTypeSes && e.subtype >= kSubtypeDu2bb && e.subtype <= kSubtypeDugbb;
}

// One character per byte: printable bytes as they are, any other a blank.
std::string byteText(const U8* bytes, size_t n) {
    std::string text;
    for (size_t i = 0; i < n; ++i)
        text += std::isprint(bytes[i]) ? static_cast<char>(bytes[i]) : ' ';
    return text;
}

size_t untilZero(const U8* bytes, size_t n) {
    const void* zero = std::memchr(bytes, 0, n);
    return zero ? static_cast<size_t>(static_cast<const U8*>(zero) - bytes) : n;
}

std::string hex64(unsigned long long value) {
    char text[24];
    std::snprintf(text, sizeof(text), "0x%016llX", value);
    return text;
}

const char* typeText(const CLI_ENCL_INFO& e) {
    switch (e.type) {
        case kTypeSafte: return "SAFTE";
        case kTypeSes: return ubm(e) ? "Direct UBM Basic Backplane" : "SES";
        case kTypeSgpio: return "SGPIO";
        case kTypeSc:
            if (e.subtype == kSubtypeSc)
                return "Smart Carrier";
            return e.subtype == kSubtypeQuoit ? "Quoit" : "Unknown";
        default: return "Unknown";
    }
}

const char* locationText(U8 code) {
    switch (code) {
        case 0: return "UNKNOWN";
        case 2: return "INTERNAL";
        case 3: return "EXTERNAL";
        default: return "";
    }
}


}  // namespace

int ShowEncInfoCp::getEnclObjData(CLI_ENCL_INFO* encl, json::Object& object,
                                  RaidManager* raidManager, CpController* cpControllerPtr) {
    DEBUG_LOG(3, "Entering ShowEncInfoCp::getEnclObjData");
    Adapter* adapter = nullptr;
    if (!encl || !raidManager || raidManager->getAdapter(&adapter) != 0 || !adapter)
        return handleOuput(-1, "Failed to Communicate with the Controller.");
    const U16 d = encl->deviceId;
    auto statusRow = [&](int status, const std::string& text) {
        json::Object row;
        dtlErrStatus(getctrlId(), d, status, text, row);
        arrStat.Insert(row);
        return -2;
    };

    PhysicalDevice* pd = raidManager->getPd(d);
    if (!pd)
        return statusRow(-1, "Failed to get Physical Drive Information");
    U16 partner = kNoPartner;
    if (pd->getEnclPartnerDevId(&partner) != 0)
        partner = kNoPartner;

    std::unique_ptr<KX_PD_INFO> record(new (std::nothrow) KX_PD_INFO());
    if (!record)
        return handleOuput(-1, "Memory allocation Failed.");
    const int status = raidManager->getEnclPDInfo(d, record.get());
    if (status != 0) {
        std::string text = getfwerrordescription(status);
        return statusRow(status,
                         text.empty() ? "Failed to get Enclosure Physical drive Information" : text);
    }

    bool enumeration = false;
    if (adapter->isEnclEnumSupported(&enumeration) != 0)
        return handleOuput(-1, "Enclosure enumeration is not supported");
    std::string position = "Unavailable";
    char connector[kConnectorText] = "Unavailable";
    if (enumeration) {
        position = std::to_string(encl->enclPosition);
        if ((encl->type == kTypeSgpio || encl->subtype == kSubtypeVses ||
             encl->subtype == kSubtypeI2c) &&
            encl->enclConnectorIndex == kNoConnector) {
            std::snprintf(connector, sizeof(connector), "N/A");
        } else if (encl->subtype >= kSubtypeDu2bb && encl->subtype <= kSubtypeNhpc) {
            // The port names come from the SAS topology walk.
            connector[0] = '\0';
            if (getEnclosurePortName(getctrlId(), d, connector, sizeof(connector),
                                     cpControllerPtr) != 0)
                return handleOuput(-1, "Failed to get enclosure port name.");
        } else {
            connector[0] = '\0';
            getEnclosureConnecotorName(d, encl->subtype, partner, connector, sizeof(connector),
                                       raidManager);
        }
    }

    const bool sc = smartCarrier(*encl);
    const bool isUbm = ubm(*encl);
    U16 box = 0;
    std::string location = "INTERNAL";
    if (sc || isUbm) {
        if (pd->getBoxId(&box) != 0)
            box = 0;
        U8 code = 0;
        if (pd->getEnclosureConnectorLocation(&code) == 0)
            location = locationText(code);
    }

    json::Object info;
    info["Device ID"] = json::Number(d);
    if (encl->subtype == kSubtypeIomInt) {
        info["Chassis slot ID"] = json::String(position);
    } else if (encl->subtype == kSubtypeNhpc) {
        info["Port Number"] = json::String(connector);
    } else if (sc || isUbm) {
        info["Position"] = json::String(position);
        info["Port Number"] = json::String(connector);
        info["Box"] = json::Number(box);
        info["Location"] = json::String(location);
    } else {
        info["Position"] = json::String(position);
        info["Connector Name"] = json::String(connector);
    }
    info[isUbm ? "UBM Backplane" : "Enclosure Type"] = json::String(typeText(*encl));
    info["Status"] = json::String(encl->isFault != 0 ? "Faulty" : "OK");

    if (encl->subtype != kSubtypeNhpc) {
        bool zelmor = false;
        U8 serial[kZelmorSerial] = {};
        U8 fruPart[3] = {};
        U8 fru[8] = {};
        U8 esmSerial[6] = {};
        U8 zoning[4] = {};
        const int s1 = pd->checkifZELMOREnclosure(&zelmor, serial, fruPart, fru, esmSerial, zoning);
        if (zelmor && s1 == 0) {
            info["FRU Part Number"] = json::String(byteText(fru, sizeof(fru)));
            info["Enclosure Serial Number"] = json::String(byteText(serial, 8));
            info["ESM Serial Number"] = json::String(byteText(esmSerial, sizeof(esmSerial)));
            info["Enclosure Zoning Mode"] = json::String(byteText(zoning, sizeof(zoning)));
        } else if (sc || isUbm) {
            char vpdSerial[kVpdSerial] = {};
            pd->getVPDPage80SNo(vpdSerial);
            vpdSerial[kVpdSerial - 1] = '\0';
            if (vpdSerial[0] != '\0')
                info["Enclosure Serial Number"] = json::String(vpdSerial);
        } else {
            info["FRU Part Number"] = json::String("N/A");
            info["Enclosure Serial Number"] = json::String(
                s1 == 0 ? byteText(serial, untilZero(serial, sizeof(serial))) : "N/A");
            info["Enclosure Zoning Mode"] = json::String("N/A");
        }
        if (partner != kNoPartner)
            info["Partner Device ID"] = json::Number(partner);
        else
            info["Partner Device ID"] = json::String("Unavailable");
    }

    bool expander = false;
    if (adapter->isExpanderPresent(&expander) != 0)
        expander = false;
    const char* deviceType = "Enclosure";
    if (expander && encl->fanCount == 0 && encl->psCount == 0 &&
        encl->enclConnectorIndex != kNoConnector)
        deviceType = "Expander";
    else if (encl->enclConnectorIndex == kNoConnector)
        deviceType = isOEMzr ? "Enclosure" : "Backplane";
    info["Device Type"] = json::String(deviceType);

    if (encl->subtype != kSubtypeNhpc) {
        U8 id[8];
        std::memcpy(id, &record->pathInfo.enclLogicalID, sizeof(id));
        unsigned long long logical = 0;
        for (U8 b : id)
            logical = logical << 8 | b;
        info["EnclLogicalID"] = json::String(hex64(logical));
    }

    if (encl->type == kTypeSes && encl->subtype != kSubtypeVses &&
        encl->subtype != kSubtypeManagedPcieSwitch && encl->subtype != kSubtypeNhpc &&
        encl->enclConnectorIndex != kNoConnector) {
        EXP_PSOC_VERSION_INFO psoc{};
        // The whole device id: an enclosure above 255 is asked as itself.
        if (pd->getExpanderPsocVersion(d, reinterpret_cast<U8*>(&psoc)) == 0) {
            const std::string text = psocversion::text(psoc);
            if (!text.empty())
                info["PSOC Version"] = json::String(text);
        }
    }

    std::unique_ptr<ENCL_INQUIRY_DATA> inquiry(new (std::nothrow) ENCL_INQUIRY_DATA());
    if (!inquiry)
        return handleOuput(-1, "Memory allocation failed.");
    json::Object inquiryObj;
    if (sc || isUbm || encl->subtype == kSubtypeNhpc) {
        inquiryObj["Name"] = json::String(std::string(
            reinterpret_cast<const char*>(record->name), untilZero(record->name, sizeof(record->name))));
    } else {
        getInquiryData(record.get(), inquiry.get());
        inquiryObj["Vendor Identification"] = json::String(inquiry->VendorID);
        inquiryObj["Product Identification"] = json::String(inquiry->ProdID);
        inquiryObj["Product Revision Level"] = json::String(inquiry->ProdRevLevel);
    }

    json::Array paths;
    for (U8 i = 0; i < record->pathInfo.count && i <= 1; ++i) {
        json::Object path;
        path["Index"] = json::Number(i);
        path["SAS address"] = json::String(hex64(record->pathInfo.sasAddr[i]));
        paths.Insert(path);
    }

    object["Information"] = info;
    object["Inquiry Data"] = inquiryObj;
    if (!paths.Empty())
        object["EnclSasAddress"] = paths;
    DEBUG_LOG(3, "Exiting ShowEncInfoCp::getEnclObjData");
    return 0;
}
