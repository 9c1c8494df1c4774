// The detailed report of one drive: its row and legend, then its state,
// device attributes, policies and settings and the inquiry dump; a tape gets
// one flat object.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/DataPro/ControllerId.h"
#include "libmods/DataPro/DPParams/OxuDPPrm/DcdbOxuDpParams.h"
#include "libmods/DataPro/OxuDp/OxuDataProvider.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/PelUtil/RunFlags.h"
#include "libmods/PelUtil/json/elements.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidElem/EnclList.h"
#include "libmods/RaidLib/RaidFw/Oxu/PdDataOxu.h"
#include "libmods/RaidLib/RaidFw/Oxu/PdDataOxuReportText.h"

using namespace pdreport;

namespace {

constexpr U8 kIntfSas = 2;
constexpr U8 kIntfSata = 3;
constexpr U8 kIntfNvme = 5;
constexpr U8 kEnclTypeSc = 4;
constexpr U8 kSubtypeIomInt = 2;
constexpr U8 kSubtypeIomExt = 3;
constexpr U8 kSubtypeNhpc = 14;
constexpr U8 kNoTemperature = 0xFF;

const char* yesNo(bool value) {
    return value ? "Yes" : "No";
}

std::string sizeWithSectors(U64 blocks, U16 blockSize) {
    char sectors[40];
    std::snprintf(sectors, sizeof(sectors), " [0x%llx Sectors]",
                  static_cast<unsigned long long>(blocks));
    return sizeText(blocksToKib(blocks, blockSize)) + sectors;
}

std::string hexDump(const U8* bytes, size_t n) {
    std::string text;
    char piece[4];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(piece, sizeof(piece), "%02x ", bytes[i]);
        text += piece;
    }
    return text;
}

// The log page's "not available" and an empty reading both mean no value.
std::string temperatureText(U8 celsius) {
    if (celsius == 0 || celsius == kNoTemperature)
        return "N/A";
    const float fahrenheit = static_cast<float>(celsius * 1.8) + 32.0f;
    char text[48];
    std::snprintf(text, sizeof(text), " %dC (%.2f F)", static_cast<int>(celsius),
                  static_cast<double>(fahrenheit));
    return text;
}

}  // namespace

std::string PdDataOxu::inquiryDump() {
    const KX_PD_INFO& info = *kxPdInfoPtr_;
    if (info.state.intf != kIntfSata || info.satBridgeExists) {
        if (!OxuDataProvider::getInstance(UNKNOWN_DATA_PROVIDER_ID) || !controllerPtr_)
            return {};
        U8 data[256] = {};
        U8 cdb[6] = {0x12, 0x00, 0x00, 0x00, 0xFF, 0x00};
        DcdbOxuDpParams request(OXU_CMD_OP_PD_SCSI, info.ref.deviceId, 0, sizeof(cdb), cdb,
                                sizeof(data), data, OXU_DIR_READ, 0, nullptr, 0, 0);
        const int status = controllerPtr_->execute(&request);
        DEBUG_LOG(EVERYTHING, "Drive inquiry for the dump returned %d", status);
        return status == 0 ? hexDump(data, 128) : hexDump(info.inquiryData, 96);
    }
    U8 identify[512] = {};
    return getSATAIdentifyData(identify) == 0 ? hexDump(identify, 128)
                                              : hexDump(info.inquiryData, 96);
}

json::Object PdDataOxu::detailState(Adapter* adapter) {
    const KX_PD_INFO& info = *kxPdInfoPtr_;
    json::Object out;
    out["Shield Counter"] = json::Number(static_cast<long>(info.shieldCounter));
    out["Media Error Count"] = json::Number(static_cast<long>(info.mediaErrCount));
    out["Other Error Count"] = json::Number(static_cast<long>(info.otherErrCount));
    if (info.bbmErr.bbmErrCountSupported)
        out["BBM Error Count"] = json::Number(static_cast<long>(info.bbmErr.bbmErrCount));

    // A support answer that cannot be read shows no value from the record,
    // as a controller without the support does.
    U8 tempSupported = 0;
    if (adapter && adapter->isPDTempSupported(&tempSupported) != 0)
        tempSupported = 0;
    U8 celsius = 0;
    if (tempSupported == 1 && info.temperature != kNoTemperature) {
        celsius = info.temperature;
    } else {
        U8 page[32] = {};
        getPdTemparatureData(page);
        celsius = page[9];
    }
    out["Drive Temperature"] = json::String(temperatureText(celsius));
    out["Predictive Failure Count"] = json::Number(static_cast<long>(info.predFailCount));
    out["S.M.A.R.T alert flagged by drive"] = json::String(yesNo(info.predFailCount != 0));
    if (adapter && adapter->isCtrlSupportPDPendingDefectCount() &&
        info.properties.pdSupportsPendingDefectCount)
        out["Unrecovered Medium Error Count"] =
            json::Number(static_cast<long>(info.pendingDefectCount));
    U8 wearGauge = 0;
    if (adapter && adapter->isSSDWearGaugeSupported(&wearGauge) != 0)
        wearGauge = 0;
    if (wearGauge && info.properties.pdSupportsSSDWearGauge) {
        const long left = info.ssdPercentUsed > 100 ? 0 : 100 - info.ssdPercentUsed;
        out["Estimated Life Remaining in Percent"] = json::Number(left);
        out["Estimated Life Remaining in Days"] =
            json::Number(static_cast<long>(info.ssdLifeRemainingInDays));
    }
    if (isSMARTSupported() && getKxPdDFFInfo() == 0) {
        const auto& dff = kxPdDFFInfoPtr_->ssmFlashSmart;
        out["Drive Temperature Warning Threshold"] =
            json::Number(static_cast<long>(dff.temperatureWarningThreshold));
        out["Drive Temperature Error Threshold"] =
            json::Number(static_cast<long>(dff.temperatureErrorThreshold));
        char left[24];
        if (dff.lifeLeftPrecision != 0 && dff.lifeLeftPrecision != 0xFF)
            std::snprintf(left, sizeof(left), " %d.%d", dff.lifeLeft, dff.lifeLeftPrecision);
        else
            std::snprintf(left, sizeof(left), " %d.00", dff.lifeLeft);
        out["SSD Life Left"] = json::String(left);
        out["Life Curve Status"] = json::Number(static_cast<long>(dff.lifeCurveStatus));
        out["SSD Life Left Warning Threshold"] =
            json::Number(static_cast<long>(dff.lifeLeftWarningThreshold));
        out["ThermalIOThrottleStatus"] = json::String(
            dff.status.thermalThrottle ? "Active" : "Optimal, No IO Throttling ");
        const bool gavro = adapter && adapter->isCtrlGavroQuintora();
        out[gavro ? "Gavro Life Left Error Threshold" : "SSD Life Left Error Threshold"] =
            json::Number(static_cast<long>(dff.lifeLeftErrorThreshold));
        static const char* const kFlash[] = {"SLC", "cMLC", "eMLC"};
        if (dff.flashType < 3)
            out["SSD Flash Type"] = json::String(kFlash[dff.flashType]);
        out["Flash Module In  Locked State"] = json::String(yesNo(dff.status.lockedUp));
    }
    return out;
}

json::Object PdDataOxu::detailAttributes(Adapter* adapter) {
    const KX_PD_INFO& info = *kxPdInfoPtr_;
    const U8 intf = static_cast<U8>(info.state.intf);
    const bool directSata = intf == kIntfSata && !info.satBridgeExists;
    json::Object out;

    std::unique_ptr<nvme_identify_ctrl> identify(new nvme_identify_ctrl());
    const bool haveIdentify = intf == kIntfNvme && getNVMeIdentityData(identify.get()) == 0;
    CLI_ENCL_INFO entry;
    const bool haveEntry = enclosureEntry(&entry);
    char connector[kConnectorText] = {};
    getPDConnectorName(connector);

    // The ATA identity is read once; each key that needs it asks the same
    // answer.
    U8 ata[68] = {};
    int ataStatus = -1;
    bool ataRead = false;
    auto ataIdentity = [&]() {
        if (!ataRead) {
            U8 chars = 0;
            ataStatus = getSATAPDRevision(ata, &chars);
            ataRead = true;
        }
        return ataStatus == 0;
    };

    std::string serial;
    if (intf != kIntfNvme && isDrivePageSupported(0x80)) {
        char text[256] = {};
        getVPDPage80SNo(text);
        serial = fixedField(text, sizeof(text));
    }
    if (serial.empty()) {
        if (!directSata)
            serial = haveIdentify ? printable(identify->sn, 20) : printable(info.inquiryData + 36, 20);
        else
            serial = ataIdentity() ? printable(ata, 20) : printable(info.inquiryData + 36, 20);
    }
    out["SN"] = json::String(serial);
    out["Manufacturer Id"] = json::String(fixedField(info.inquiryData + 8, 8));

    const std::string base = printable(info.inquiryData + 16, 16);
    if (intf == kIntfSas || info.satBridgeExists)
        out["Model Number"] = json::String(base);
    else if (intf == kIntfSata)
        out["Model Number"] =
            json::String(ataIdentity() ? trimTail(printable(ata + 20, 40)) : base);
    else if (intf == kIntfNvme && haveIdentify)
        out["Model"] = json::String(printable(identify->mn, 40));
    else if (intf == kIntfNvme)
        out["Model Number"] = json::String(base);

    std::string nand;
    std::string modelText = fixedField(info.inquiryData + 16, 16);
    const bool nandKnown = getPdNandVendor(nand, modelText);
    out["NAND Vendor"] = json::String(
        nandKnown && info.mediaType == KX_PD_MEDIA_TYPE_SSM_FLASH ? nand : std::string("NA"));

    bool zelmor = false;
    U8 fru[13] = {};
    if (checkifZELMORdrive(&zelmor, fru) == 0 && zelmor)
        out["FRU/CRU"] = json::String(printable(fru, 12));

    U8 wwn[512] = {};
    getWWN(wwn);
    const std::string wwnText = fixedField(wwn, sizeof(wwn));
    out["WWN"] = json::String(wwnText.empty() ? std::string("NA") : wwnText);

    if (info.interfaceType == kIntfSata) {
        const std::string rev =
            ataIdentity() ? rawCopy(ata + 60, 8) : rawCopy(info.inquiryData + 32, 4);
        out["Firmware Revision"] = json::String(rev.empty() ? std::string("NA") : rev);
    } else if (info.interfaceType == kIntfSas) {
        out["Firmware Revision"] = json::String(rawCopy(info.inquiryData + 32, 4));
        char release[32] = {};
        std::string text;
        if (getSASDriveInqInfo(release) == 0 && release[0] != '\0')
            text = rawCopy(release, 8);
        out["Firmware Release Number"] = json::String(text.empty() ? std::string("NA") : text);
    } else if (info.interfaceType == kIntfNvme) {
        out["Firmware Revision"] = json::String(haveIdentify ? printable(identify->fr, 8)
                                                             : rawCopy(info.inquiryData + 32, 4));
    }

    const U16 bs = info.userDataBlockSize;
    out["Raw size"] = json::String(sizeWithSectors(info.rawSize, bs));
    out["Coerced size"] = json::String(sizeWithSectors(info.coercedSize, bs));
    out["Non Coerced size"] = json::String(sizeWithSectors(info.nonCoercedSize, bs));
    out["Device Speed"] = json::String(speedText(info.deviceSpeed));
    out["Link Speed"] = json::String(speedText(info.linkSpeed));
    U8 physical = 0;
    if (adapter && adapter->isPDPhysicalLinkSpeedSupported(&physical) != 0)
        physical = 0;
    if (physical && info.properties.pdSupportsLinkSpeedPhysical)
        out["Negotiated Physical Link Rate"] = json::String(speedText(info.linkSpeedPhysical));
    if (info.interfaceType == kIntfSata)
        out["NCQ setting"] =
            json::String(adapter && adapter->isNCQSupported()
                             ? (info.properties.NCQ ? "Enabled" : "Disabled")
                             : "N/A");
    out["Write Cache"] = json::String(adapter && adapter->isWCESupported()
                                          ? (info.properties.WCE ? "Enabled" : "Disabled")
                                          : "N/A");
    out["Logical Sector Size"] = json::String(sectorText(bs));
    // A shift past the width of the size would say nothing sensible.
    const unsigned shift = info.emulatedBlockSize < 32 ? info.emulatedBlockSize : 0;
    const U64 physicalBytes = static_cast<U64>(bs == 0 ? 512 : bs) << shift;
    out["Physical Sector Size"] = json::String(
        (physicalBytes == 0 || physicalBytes == 512) ? std::string("512B")
                                                     : sizeText(physicalBytes / 1024));

    const std::string name = connector;
    if (haveEntry && entry.subtype == kSubtypeIomExt)
        out["IOM Port number"] = json::String(name);
    if ((haveEntry && entry.subtype != kSubtypeIomInt && entry.subtype != kSubtypeIomExt) ||
        (!haveEntry && !isOEMzr))
        out["Connector Name"] = json::String(name);
    if (haveEntry && (entry.type == kEnclTypeSc || isOEMzr)) {
        out["Port Number"] = json::String(name);
        if (entry.subtype != kSubtypeNhpc) {
            U16 box = 0;
            getBoxId(&box);
            out["Box"] = json::Number(static_cast<long>(box));
        }
    }
    if (info.interfaceType == kIntfNvme && adapter && adapter->isNvmeWidthsSupported()) {
        char lanes[16];
        std::snprintf(lanes, sizeof(lanes), "%d", getNVMeMaxWidth(info.maxWidth));
        out["Max lane width"] = json::String(info.maxWidth != 0 ? lanes : "Unknown");
    }
    return out;
}

json::Object PdDataOxu::detailPolicies(Adapter* adapter) {
    const KX_PD_INFO& info = *kxPdInfoPtr_;
    json::Object out;
    char text[128];

    U8 dg = 0, span = 0, arm = 0;
    bool display = true;
    if (getPdConfigInfo(&dg, &span, &arm, &display) == 0) {
        if (display)
            std::snprintf(text, sizeof(text), "DriveGroup:%d, Span:%d, Row:%d", dg, span, arm);
        else
            std::snprintf(text, sizeof(text), "DriveGroup:%d ", dg);
        out["Drive position"] = json::String(text);
    }

    CLI_ENCL_INFO entry;
    const bool haveEntry = enclosureEntry(&entry);
    bool enumeration = false;
    if (adapter && adapter->isEnclEnumSupported(&enumeration) != 0)
        enumeration = false;  // unread: shown as unavailable, never as a position
    std::string position = "Unavailable";
    if (enumeration)
        position = haveEntry ? std::to_string(static_cast<unsigned>(entry.enclPosition)) : "";
    out[haveEntry && entry.subtype == kSubtypeIomInt ? "Chassis slot ID" : "Enclosure position"] =
        json::String(position);

    // The port numbers' form follows the controller's phy count: unread, the
    // field is left out as when the smaller count cannot be read.
    bool more16 = false, more8 = false;
    const bool formKnown = adapter && adapter->moreThan16Phys(&more16) == 0;
    auto pathPorts = [&](U8 port0, U8 port1) {
        std::string ports;
        U64* sasAddr = nullptr;
        if (getPathInfoSasAddr(&sasAddr) == 0 && sasAddr) {
            if (sasAddr[0]) {
                std::snprintf(text, sizeof(text), "%d(path0) ", port0);
                ports += text;
            }
            if (sasAddr[1]) {
                std::snprintf(text, sizeof(text), "%d(path1) ", port1);
                ports += text;
            }
        }
        return ports;
    };
    if (more16) {
        out["Connected Port Number"] = json::String(
            pathPorts(info.pathInfo.connectedPortNumbers[0], info.pathInfo.connectedPortNumbers[1]));
    } else if (formKnown && adapter->moreThan8Phys(&more8) == 0) {
        std::string ports;
        if (more8) {
            ports = pathPorts(info.connectedPortBitmap & 0x0F, info.connectedPortBitmap >> 4);
        } else {
            for (int port = 0; port < 8; ++port)
                if ((info.connectedPortBitmap >> port) & 1U)
                    ports += std::to_string(port) + " ";
        }
        out["Connected Port Number"] = json::String(ports);
    }

    out["Sequence Number"] = json::Number(static_cast<long>(info.ref.seqNum));
    out["Commissioned Spare"] = json::String(yesNo(info.properties.commissionedSpare));
    out["Emergency Spare"] = json::String(yesNo(info.properties.emergencySpare));
    out["Last Predictive Failure Event Sequence Number"] =
        json::Number(static_cast<long>(info.lastPredFailEventSeqNum));
    const KX_TIME_STAMP& t = info.shieldDiagCompletionTime;
    if (t.month != 0) {
        std::snprintf(text, sizeof(text), "%d%s%d%s%d%s %d%s%d%s%d\n", t.month, "-", t.day, "-",
                      t.year, " ", t.hour, ":", t.min, ":", t.sec);
        out["Successful diagnostics completion on"] = json::String(text);
    } else {
        out["Successful diagnostics completion on"] = json::String("N/A");
    }
    static const char* const kFde[] = {"None", "TCG Enterprise", "TCG Opal", "TCG Ruby"};
    out["FDE Type"] = json::String(info.security.fdeType < 4 ? kFde[info.security.fdeType] : "None");
    out["SED Capable"] = json::String(yesNo(info.security.fdeCapable));
    out["SED Enabled"] = json::String(yesNo(info.security.fdeEnabled));
    out["Secured"] = json::String(yesNo(info.security.secured));
    if (adapter && adapter->isMakersAuthoritysupported())
        out["Makers Authority Enabled"] = json::String(yesNo(info.security.makersAuthority));
    out["Cryptographic Erase Capable"] = json::String(yesNo(info.properties.ISECapable));
    const U32 sanitize = info.properties.sanitizeType;
    std::string methods;
    if (sanitize == 0) {
        methods = "Not supported";
    } else {
        static const char* const kMethods[] = {"CryptoErase", "OverWrite", "BlockErase"};
        for (int bit = 0; bit < 3; ++bit)
            if ((sanitize >> bit) & 1U)
                methods += (methods.empty() ? "" : ", ") + std::string(kMethods[bit]);
    }
    out["Sanitize Support"] = json::String(methods);
    out["Locked"] = json::String(yesNo(info.security.locked));
    if (adapter && adapter->isThirdPartyDriveLockSupported())
        out["Third Party Drive Locked"] = json::String(yesNo(info.security.thirdPartyLocked));
    out["Needs EKM Attention"] = json::String(yesNo(info.security.needsEKM));
    out[isOEMzr ? "Data Integrity Eligible" : "PI Eligible"] =
        json::String(yesNo(info.properties.piEligible));
    out["Drive is formatted for PI"] = json::String(yesNo(info.properties.piFormatted));
    if (info.properties.piType == 0)
        out["PI type"] = json::String("No PI");
    else
        out["PI type"] = json::Number(static_cast<long>(info.properties.piType));
    out["Number of bytes of user data in LBA"] = json::String(sectorText(info.userDataBlockSize));
    out["Certified"] = json::String(info.notCertified ? "No" : "Yes");
    out["Wide Port Capable"] = json::String(yesNo(info.pathInfo.widePortCapable));
    U8 unmapVd = 0;
    if (adapter && adapter->isUnmapVDSupported(&unmapVd) == 0 && unmapVd) {
        out["Unmap capable"] = json::String(yesNo(info.properties.supportScsiUnmap));
        U8 unmap = 0;
        out["Unmap capable for LDs"] =
            json::String(adapter->getScsiUnmap(&unmap) == 0 && unmap
                             ? yesNo(info.properties.unmapCapableForLDs)
                             : "NA");
    }
    out["Multipath"] = json::String(yesNo(info.pathInfo.sasAddr[0] && info.pathInfo.sasAddr[1]));

    json::Array paths;
    const bool passive = info.pathInfo.isPathBroken != 0;
    for (U8 n = 0; n < info.pathInfo.count && n <= 1; ++n) {
        if (info.pathInfo.sasAddr[n] == 0 && isOEMzr)
            continue;
        json::Object path;
        path["Port"] = json::Number(static_cast<long>(n));
        path["Status"] = json::String(passive ? "Passive" : "Active");
        path["Linkspeed"] =
            json::String(speedText(!passive && n == 0 ? info.linkSpeed : info.linkSpeedOther));
        std::snprintf(text, sizeof(text), "0x%llx",
                      static_cast<unsigned long long>(info.pathInfo.sasAddr[n]));
        path[info.state.intf == kIntfNvme ? "WWID" : "SAS address"] = json::String(text);
        paths.Insert(std::move(path));
    }
    out["Port Information"] = std::move(paths);

    if (info.satBridgeExists) {
        out["SasSataBridge Vendor"] = json::String(printable(info.bridgeVendor, 8));
        out["SasSataBridge Product Id"] =
            json::String(printable(info.bridgeProductIdentification, 8));
        out["SasSataBridge Product Revision Level"] =
            json::String(printable(info.bridgeProductRevisionLevel, 4));
        std::unique_ptr<U8[]> version(new U8[158]());
        if (getSasSataBridgeVersion(version.get(), info.ref.deviceId) == 0) {
            out["SasSataBridge FW Version"] = json::String(rawCopy(version.get() + 126, 12));
            out["SasSataBridge BTLDR Version"] = json::String(rawCopy(version.get() + 138, 12));
            out["SasSataBridge CFG Version"] = json::String(rawCopy(version.get() + 150, 8));
        }
    }
    return out;
}

int PdDataOxu::PdInfoDetail(json::Object& obj) {
    DEBUG_LOG(INFO, "Entering PdDataOxu::PdInfoDetail");
    const int status = getKxPdInfo();
    if (status != 0) {
        DEBUG_LOG(EVERYTHING, "Drive record read failed with %d", status);
        return status;
    }
    const KX_PD_INFO& info = *kxPdInfoPtr_;
    ControllerId* id = controllerPtr_ ? controllerPtr_->getControllerId() : nullptr;
    const U8 display = id ? id->getDisplayId() : 0;
    const std::string path = drivePath(display, info.enclDeviceId, info.slotNumber);
    Adapter* adapter = nullptr;
    getAdapter(&adapter);

    if (info.scsiDevType == kScsiTypeTape) {
        json::Object tape;
        tape["Device Id"] = json::Number(static_cast<long>(info.ref.deviceId));
        tape["Slot No"] = json::Number(static_cast<long>(info.slotNumber));
        tape["SCSI Device Type"] = json::String("Tape");
        char sas[32];
        std::snprintf(sas, sizeof(sas), "0x%llx",
                      static_cast<unsigned long long>(info.pathInfo.sasAddr[0]));
        tape["SAS address"] = json::String(sas);
        tape["Interface Type"] = json::String(interfaceText(info.interfaceType, true));
        tape["Link Speed"] = json::String(speedText(info.linkSpeed, false));
        tape["Manufacturer Id"] = json::String(fixedField(info.inquiryData + 8, 8));
        tape["Model Number"] = json::String(fixedField(info.inquiryData + 16, 16));
        char serial[256] = {};
        getVPDPage80SNo(serial);
        trim(serial);
        tape["SN"] = json::String(serial[0] ? std::string(serial)
                                            : fixedField(info.inquiryData + 36, 20));
        tape["Firmware Revision"] = json::String(rawCopy(info.inquiryData + 32, 4));
        tape["State"] = json::String(info.fwState == KX_PD_STATE_UNCONFIGURED_GOOD  ? "UGood"
                                     : info.fwState == KX_PD_STATE_UNCONFIGURED_BAD ? "UBad"
                                                                                    : "-");
        const std::string dump = inquiryDump();
        if (!dump.empty())
            tape["Inquiry Data"] = json::String(dump, json::String::HexDump);
        obj["Tape Drive " + path] = std::move(tape);
        DEBUG_LOG(INFO, "Exiting PdDataOxu::PdInfoDetail");
        return 0;
    }

    json::Object detail;
    detail["Drive " + path + " State"] = detailState(adapter);
    detail["Drive " + path + " Device attributes"] = detailAttributes(adapter);
    detail["Drive " + path + " Policies/Settings"] = detailPolicies(adapter);
    const std::string dump = inquiryDump();
    if (!dump.empty())
        detail["Inquiry Data"] = json::String(dump, json::String::HexDump);

    // Each part is handed over to the report, not copied into it.
    json::Object row;
    PdInfo(row);
    json::Array rows;
    rows.Insert(std::move(row));
    obj["Drive " + path] = std::move(rows);
    obj["Legacy Message"] = json::String(getLegends());
    obj["Drive " + path + " - Detailed Information"] = std::move(detail);
    DEBUG_LOG(INFO, "Exiting PdDataOxu::PdInfoDetail");
    return 0;
}
