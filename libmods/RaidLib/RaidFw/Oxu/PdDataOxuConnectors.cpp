// Where a drive is cabled: the controller connectors its paths leave by, the
// connector and position of its enclosure; and what enclosures and bridges
// tell about themselves through inquiry, log and buffer reads.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/DataPro/DPParams/OxuDPPrm/DcdbOxuDpParams.h"
#include "libmods/DataPro/OxuDp/OxuDataProvider.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidElem/CfgLookup.h"
#include "libmods/RaidLib/RaidElem/EnclList.h"
#include "libmods/RaidLib/RaidElem/PhysicalDevice.h"
#include "libmods/RaidLib/RaidFw/Oxu/PdDataOxu.h"
#include "libmods/RaidLib/RaidFw/Oxu/PdDataOxuReportText.h"

using pdreport::kConnectorText;
using pdreport::kPathText;

namespace {

constexpr U16 kNoEnclosure = 0xFFFF;
constexpr U8 kNoConnector = 0xFF;
constexpr size_t kMaxConnectors = 24;
constexpr U8 kIntfSata = 3;
constexpr U8 kIntfNvme = 5;
constexpr U8 kEnclTypeSgpio = 3;
constexpr U8 kEnclSubtypeVses = 5;
constexpr U8 kEnclSubtypeI2c = 6;
constexpr U8 kEnclSubtypeNhpc = 14;
constexpr size_t kLaneTable = 392;
constexpr size_t kLaneCount = 24;
// Entries of the controller's PHY table, whatever its count says.
constexpr U32 kPhySlots = 24;

// The two product identifications of the vendor's managed enclosures.
const char* const kZelmorVendor = "Orvex";
const char* const kZelmorProducts[] = {"ZLM2400", "ZLM4800"};
// Drive vendors whose drives carry FRU data: the SAS list, and the SATA list,
// which shares the last two with it and adds the enclosure vendor.
const char* const kZelmorSasVendors[] = {"TALVEREN", "MORDAKSI", "KESTRA", "QLT"};
const char* const kZelmorSataVendors[] = {"KESTRA", "QLT", "Orvex"};

// One SCSI read to a device through the drive pass-through.
int scsiRead(Controller* ctrl, U16 target, const U8* cdb, U8 cdbLen, U8* data, U32 len,
             U8 senseLen = 0, U8* sense = nullptr) {
    if (!ctrl)
        return -1;
    U8 command[DcdbOxuDpParams::MAX_CDB_LEN] = {};
    std::memcpy(command, cdb, std::min<size_t>(cdbLen, sizeof(command)));
    DcdbOxuDpParams request(OXU_CMD_OP_PD_SCSI, target, 0, cdbLen, command, len, data,
                            OXU_DIR_READ, senseLen, sense, 0, 0);
    return ctrl->execute(&request);
}

void appendText(char* out, size_t room, const char* text) {
    const size_t used = std::strlen(out);
    if (used + 1 >= room)
        return;
    std::snprintf(out + used, room - used, "%s", text);
}

bool listed(const char* text, const char* const* list, size_t count) {
    for (size_t i = 0; i < count; ++i)
        if (std::strcmp(text, list[i]) == 0)
            return true;
    return false;
}

// ATA strings hold the first character of each word in its high byte.
void swappedCopy(const U8* identify, size_t firstWord, size_t words, char* out) {
    for (size_t w = 0; w < words; ++w) {
        out[2 * w] = static_cast<char>(identify[2 * (firstWord + w) + 1]);
        out[2 * w + 1] = static_cast<char>(identify[2 * (firstWord + w)]);
    }
}

}  // namespace

char* PdDataOxu::rtrim(char* text) {
    if (!text)
        return nullptr;
    size_t n = std::strlen(text);
    while (n > 1 && std::isspace(static_cast<unsigned char>(text[n - 1])))
        text[--n] = '\0';
    return text;
}

char* PdDataOxu::ltrim(char* text) {
    if (!text)
        return nullptr;
    size_t lead = 0;
    while (text[lead] && std::isspace(static_cast<unsigned char>(text[lead])))
        ++lead;
    if (lead)
        std::memmove(text, text + lead, std::strlen(text + lead) + 1);
    return text;
}

char* PdDataOxu::trim(char* text) {
    return ltrim(rtrim(text));
}

int PdDataOxu::splitConnectorName(const char* connectorName, int* startPhyNumber,
                                  int* endPhyNumber) {
    *startPhyNumber = -1;
    *endPhyNumber = -1;
    const char* p = connectorName;
    auto readNumber = [&p](int* out) {
        while (*p && !std::isdigit(static_cast<unsigned char>(*p)))
            ++p;
        if (!*p)
            return;
        long value = 0;
        while (std::isdigit(static_cast<unsigned char>(*p))) {
            if (value < 100000000)
                value = value * 10 + (*p - '0');
            ++p;
        }
        *out = static_cast<int>(value);
    };
    readNumber(startPhyNumber);
    readNumber(endPhyNumber);
    if (*p == '\0' && *startPhyNumber != -1 && *endPhyNumber != -1 &&
        *startPhyNumber != *endPhyNumber)
        return 0;
    *startPhyNumber = -1;
    *endPhyNumber = -1;
    return 1;
}

int PdDataOxu::sortConName(char* name1, char* name2, char* connname) {
    DEBUG_LOG(INFO, "Entering PdDataOxu::sortConName");
    int start1 = -1, end1 = -1, start2 = -1, end2 = -1;
    const bool usable1 = splitConnectorName(name1, &start1, &end1) == 0;
    const bool usable2 = splitConnectorName(name2, &start2, &end2) == 0;
    // The caller's buffer holds the joined texts of both paths.
    const size_t room = kConnectorText;
    if (!usable1 || !usable2) {
        if (*name1 && *name2) {
            const bool firstFirst = std::strcmp(name1, name2) <= 0;
            std::snprintf(connname, room, "%s & %s", firstFirst ? name1 : name2,
                          firstFirst ? name2 : name1);
        } else if (*name1 || *name2) {
            std::snprintf(connname, room, "%s", *name1 ? name1 : name2);
        }
    } else {
        const bool firstFirst = start1 <= start2;
        std::snprintf(connname, room, "%s & %s", firstFirst ? name1 : name2,
                      firstFirst ? name2 : name1);
    }
    DEBUG_LOG(INFO, "Exiting PdDataOxu::sortConName");
    return 0;
}

int PdDataOxu::getConnectorName(U8 connectedPortNumbers, char* connname, bool isEnclosure) {
    DEBUG_LOG(INFO, "Entering PdDataOxu::getConnectorName");
    Adapter* adapter = nullptr;
    int status = getAdapter(&adapter);
    if (status != 0)
        return status;
    status = getKxPdInfo();
    if (status != 0)
        return status;
    const KX_PD_INFO& info = *kxPdInfoPtr_;
    U8 connectorCount = 0;
    status = adapter->getConnectorCount(&connectorCount);
    if (status != 0)
        return status;
    const size_t room = std::min<size_t>(connectorCount, kMaxConnectors);
    U8 indexes[kMaxConnectors];
    std::memset(indexes, kNoConnector, sizeof(indexes));
    size_t held = 0;
    auto collect = [&](U8 index) {
        for (size_t i = 0; i < held; ++i)
            if (indexes[i] == index)
                return;
        if (held < room)
            indexes[held++] = index;
    };

    const bool nvme = info.interfaceType == kIntfNvme;
    U32 matches = 0;
    if (nvme) {
        U8 lanes[kLaneTable] = {};
        if (adapter->getAllLaneConnectionInfo(lanes) == 0) {
            U32 count = 0;
            std::memcpy(&count, lanes, sizeof(count));
            for (U32 lane = 0; lane < count && lane < kLaneCount; ++lane) {
                const U8* entry = lanes + 8 + 16 * lane;
                const bool valid = (entry[13] & 0x80) != 0;
                const U8 link = static_cast<U8>((entry[13] >> 1) & 0x3F);
                if (valid && link == connectedPortNumbers) {
                    ++matches;
                    collect(entry[11]);
                }
            }
        }
    } else {
        U32 phyCount = 0;
        status = adapter->getPhyCount(&phyCount);
        if (status != 0)
            return status;
        // A count past the table names PHYs that are not there; walking
        // them would only spin through refusals.
        phyCount = std::min(phyCount, kPhySlots);
        for (U32 phy = 0; phy < phyCount; ++phy) {
            U32 port = 0, portValid = 0;
            U8 connector = kNoConnector;
            if (adapter->getSASPortNumber(static_cast<int>(phy), &port) != 0 ||
                adapter->getSASPortNumberValid(static_cast<int>(phy), &portValid) != 0 ||
                adapter->getConnectorIndex(static_cast<int>(phy), &connector) != 0)
                continue;
            if (portValid && port == connectedPortNumbers) {
                ++matches;
                collect(connector);
            }
        }
    }
    std::sort(indexes, indexes + held);

    for (size_t i = 0; i < held; ++i) {
        std::string* name = nullptr;
        if (adapter->getConnectorName(indexes[i], &name) != 0 || !name) {
            delete name;
            continue;
        }
        std::unique_ptr<std::string> owned(name);
        char piece[kPathText];
        if (*connname == '\0') {
            std::snprintf(piece, sizeof(piece), "%s ", owned->c_str());
            appendText(connname, kPathText, piece);
        } else if (std::strncmp(connname, owned->c_str(), owned->size()) != 0) {
            std::snprintf(piece, sizeof(piece), "& %s ", owned->c_str());
            appendText(connname, kPathText, piece);
        }
    }

    char suffix[16] = {};
    if (nvme && adapter->isNvmeWidthsSupported()) {
        if (info.negotiatedWidth != 0)
            std::snprintf(suffix, sizeof(suffix), "x%d", getNVMeMaxWidth(info.negotiatedWidth));
    } else if (!isEnclosure && matches > 0) {
        std::snprintf(suffix, sizeof(suffix), "x%u", static_cast<unsigned>(matches));
    }
    appendText(connname, kPathText, suffix);
    DEBUG_LOG(EVERYTHING, "Drive connector text '%s'", connname);
    DEBUG_LOG(INFO, "Exiting PdDataOxu::getConnectorName");
    return 0;
}

bool PdDataOxu::enclosureEntry(CLI_ENCL_INFO* entry) {
    ExtEnclList* list = ExtEnclList::getInstance(controllerPtr_);
    if (!list || getKxPdInfo() != 0)
        return false;
    list->EnclosureCompleteList(controllerPtr_);
    const U16 wanted = kxPdInfoPtr_->enclDeviceId;
    for (int i = 0; i < list->getAllEnclosureCount(); ++i) {
        U16 deviceId = 0;
        if (list->getCompEnclDeviceId(static_cast<U8>(i), &deviceId) != 0 || deviceId != wanted)
            continue;
        CLI_ENCL_INFO* found = nullptr;
        if (list->getCompEnclExtInfo(static_cast<U8>(i), &found) != 0 || !found)
            return false;
        *entry = *found;
        return true;
    }
    return false;
}

int PdDataOxu::getPDConnectorName(char* connName) {
    DEBUG_LOG(INFO, "Entering PdDataOxu::getPDConnectorName");
    Adapter* adapter = nullptr;
    const int status = getAdapter(&adapter);
    if (status != 0)
        return status;
    if (getKxPdInfo() != 0)
        return 0;
    const KX_PD_INFO& info = *kxPdInfoPtr_;
    char path[2][kPathText] = {};

    CLI_ENCL_INFO entry;
    bool inEnclosure = false;
    if (enclosureEntry(&entry)) {
        inEnclosure = entry.type != kEnclTypeSgpio && entry.subtype != kEnclSubtypeVses &&
                      entry.subtype != kEnclSubtypeI2c && entry.subtype != kEnclSubtypeNhpc &&
                      (info.pathInfo.connectorIndex[0] != kNoConnector ||
                       info.pathInfo.connectorIndex[1] != kNoConnector);
    }

    bool more16 = false, more8 = false;
    U8 ports[2] = {0, 0};
    if (adapter->moreThan16Phys(&more16) == 0 && more16) {
        ports[0] = info.pathInfo.connectedPortNumbers[0];
        ports[1] = info.pathInfo.connectedPortNumbers[1];
    } else if (adapter->moreThan8Phys(&more8) == 0 && more8) {
        ports[0] = static_cast<U8>(info.connectedPortBitmap & 0x0F);
        ports[1] = static_cast<U8>(info.connectedPortBitmap >> 4);
    } else {
        DEBUG_LOG(INFO, "Exiting PdDataOxu::getPDConnectorName");
        return 0;
    }

    U64* sasAddr = nullptr;
    if (getPathInfoSasAddr(&sasAddr) != 0 || !sasAddr)
        return 0;
    bool present[2] = {false, false};
    for (int n = 0; n < 2; ++n) {
        present[n] = sasAddr[n] != 0;
        if (present[n])
            getConnectorName(ports[n], path[n], inEnclosure);
    }
    if (present[0] && present[1])
        sortConName(path[0], path[1], connName);
    else if (present[0] || present[1])
        std::snprintf(connName, kPathText, "%s", present[0] ? path[0] : path[1]);
    DEBUG_LOG(INFO, "Exiting PdDataOxu::getPDConnectorName");
    return 0;
}

bool PdDataOxu::ownPathConnector(const KX_PD_INFO& info, U8* index) const {
    const U8 paths = std::min<U8>(info.pathInfo.count, 2);
    for (U8 n = 0; n < paths; ++n) {
        if ((info.pathInfo.isPathBroken >> n) & 1U)
            continue;
        if (info.pathInfo.connectorIndex[n] != kNoConnector) {
            *index = info.pathInfo.connectorIndex[n];
            return true;
        }
    }
    return false;
}

// The connector index (or the position) as the enclosure device knows it;
// the enclosure's own record answers for itself, any other drive asks its
// enclosure.
int PdDataOxu::enclosureLookup(U8* out, bool isBackplane, bool needEnclosure, bool position) {
    if (needEnclosure && !isPdInEnclosure())
        return -1;
    CfgLookup* manager = controllerPtr_ ? CfgLookup::of(controllerPtr_) : nullptr;
    Adapter* adapter = nullptr;
    bool supported = false;
    if (!manager || manager->cfgAdapter(&adapter) != 0 || !adapter ||
        adapter->isEnclEnumSupported(&supported) != 0 || !supported)
        return -1;
    const int status = getKxPdInfo();
    if (status != 0)
        return status;
    const KX_PD_INFO& info = *kxPdInfoPtr_;
    if (info.enclDeviceId == info.ref.deviceId) {
        if (position)
            *out = info.enclPosition;
        else
            ownPathConnector(info, out);
        return 0;
    }
    PhysicalDevice* enclosure = manager->cfgPd(info.enclDeviceId);
    if (!enclosure)
        return -1;
    const int asked = position ? enclosure->getEnclosurePosition(out, isBackplane)
                               : enclosure->getEnclosureConnectorIndex(out, isBackplane);
    return asked != 0 ? -1 : 0;
}

int PdDataOxu::getEnclosureConnectorIndex(U8* enclConnectorIndexPtr, bool isBackplane) {
    DEBUG_LOG(INFO, "Entering PdDataOxu::getEnclosureConnectorIndex");
    const int status = enclosureLookup(enclConnectorIndexPtr, isBackplane, !isBackplane, false);
    DEBUG_LOG(EVERYTHING, "Enclosure connector index status %d", status);
    DEBUG_LOG(INFO, "Exiting PdDataOxu::getEnclosureConnectorIndex");
    return status;
}

int PdDataOxu::getEnclosureConnectorLocation(U8* locationPtr) {
    DEBUG_LOG(INFO, "Entering PdDataOxu::getEnclosureConnectorLocation");
    U8 index = kNoConnector;
    int status = enclosureLookup(&index, false, true, false);
    if (status == 0) {
        Adapter* adapter = nullptr;
        status = (getAdapter(&adapter) == 0 && adapter->getConnectorLocation(index, locationPtr) == 0)
                     ? 0
                     : -1;
    }
    DEBUG_LOG(INFO, "Exiting PdDataOxu::getEnclosureConnectorLocation");
    return status;
}

bool PdDataOxu::isPdInEnclosure() {
    if (getKxPdInfo() != 0)
        return false;
    const U16 enclId = kxPdInfoPtr_->enclDeviceId;
    if (enclId == kNoEnclosure)
        return false;
    if (enclId == kxPdInfoPtr_->ref.deviceId)
        return true;
    // Whatever cannot be asked leaves the drive where its record puts it.
    Adapter* adapter = nullptr;
    bool supported = false;
    if (getAdapter(&adapter) != 0 || adapter->isEnclEnumSupported(&supported) != 0 || !supported)
        return true;
    CfgLookup* manager = CfgLookup::of(controllerPtr_);
    PhysicalDevice* enclosure = manager ? manager->cfgPd(enclId) : nullptr;
    U8 index = kNoConnector;
    U8 count = 0;
    if (!enclosure || enclosure->getEnclosureConnectorIndex(&index, false) != 0 ||
        adapter->getConnectorCount(&count) != 0)
        return true;
    return index < count;
}

int PdDataOxu::getEnclosurePosition(U8* enclPositionPtr, bool isBackplane) {
    DEBUG_LOG(INFO, "Entering PdDataOxu::getEnclosurePosition");
    const int status = enclosureLookup(enclPositionPtr, isBackplane, !isBackplane, true);
    DEBUG_LOG(EVERYTHING, "Enclosure position status %d", status);
    DEBUG_LOG(INFO, "Exiting PdDataOxu::getEnclosurePosition");
    return status;
}

int PdDataOxu::getEnclosureConnectorName(std::string** strNamePtrP, bool isBackplane) {
    DEBUG_LOG(INFO, "Entering PdDataOxu::getEnclosureConnectorName");
    U8 index = kNoConnector;
    const int status = getEnclosureConnectorIndex(&index, isBackplane);
    if (status != 0)
        return status;
    Adapter* adapter = nullptr;
    if (getAdapter(&adapter) != 0)
        return -1;
    if (index == kNoConnector) {
        bool partnerIds = false;
        index = 0;
        if (adapter->isEnclPartnerDevIdSupported(&partnerIds) == 0 && partnerIds) {
            for (U8 c : kxPdInfoPtr_->pathInfo.connectorIndex)
                if (c != kNoConnector) {
                    index = c;
                    break;
                }
        }
    }
    DEBUG_LOG(INFO, "Exiting PdDataOxu::getEnclosureConnectorName");
    return adapter->getConnectorName(index, strNamePtrP);
}

int PdDataOxu::getPDConnectorIndexes(U8* index1, U8* index2) {
    return withRecord([&](const KX_PD_INFO& info) {
        *index1 = info.pathInfo.connectorIndex[0];
        *index2 = info.pathInfo.connectorIndex[1];
    });
}

int PdDataOxu::checkifZELMOREnclosure(bool* isZELMARdrive, U8* SerilaNo, U8* fruPartInfo,
                                      U8* fruInfo, U8* esmSerialNo, U8* zoningMode) {
    DEBUG_LOG(INFO, "Entering PdDataOxu::checkifZELMOREnclosure");
    if (!isZELMARdrive || !SerilaNo || !fruPartInfo || !fruInfo || !esmSerialNo || !zoningMode)
        return -1;
    *isZELMARdrive = false;
    if (!OxuDataProvider::getInstance(UNKNOWN_DATA_PROVIDER_ID) || !kxPdInfoPtr_)
        return -1;
    const U16 target = kxPdInfoPtr_->ref.deviceId;
    // One INQUIRY (a VPD page when `evpd`) into `data`, its failure logged
    // under the name of the read.
    auto inquire = [&](bool evpd, U8 page, U8 length, U8* data, const char* which) {
        const U8 cdb[6] = {0x12, static_cast<U8>(evpd ? 1 : 0), page, 0x00, length, 0x00};
        const int status = scsiRead(controllerPtr_, target, cdb, sizeof(cdb), data, 256);
        if (status != 0)
            DEBUG_LOG(EVERYTHING, "Failed in %s Inquiry commnad with retcode=%d", which, status);
        return status;
    };
    U8 inquiry[256] = {};
    int status = inquire(false, 0x00, 0xFF, inquiry, "first");
    if (status != 0)
        return status;
    std::memset(zoningMode, 0, 4);
    char vendor[9] = {}, product[17] = {};
    std::memcpy(vendor, inquiry + 8, 8);
    std::memcpy(product, inquiry + 16, 16);
    trim(vendor);
    trim(product);
    if (std::strcmp(vendor, kZelmorVendor) == 0 &&
        listed(product, kZelmorProducts, sizeof(kZelmorProducts) / sizeof(*kZelmorProducts))) {
        std::memcpy(SerilaNo, inquiry + 36, 8);
        U8 page[256] = {};
        if ((status = inquire(true, 0x01, 0xFF, page, "second")) != 0)
            return status;
        *isZELMARdrive = true;
        std::memcpy(fruPartInfo, page + 5, 3);
        std::memcpy(fruInfo, page + 8, 8);
        std::memcpy(esmSerialNo, page + 26, 6);
        std::memset(page, 0, sizeof(page));
        if ((status = inquire(true, 0xC3, 0xFF, page, "third")) != 0)
            return status;
        std::memcpy(zoningMode, page + 8, 4);
        DEBUG_LOG(INFO, "Exiting PdDataOxu::checkifZELMOREnclosure");
        return 0;
    }
    DEBUG_LOG(EVERYTHING, "VendorID and Product ID didnt match");
    if (!isDrivePageSupported(0x80))
        return -1;
    U8 page[256] = {};
    if ((status = inquire(true, 0x80, 0x1C, page, "serial")) != 0)
        return status;
    std::memcpy(SerilaNo, page + 4, std::min<size_t>(page[3], 28));
    DEBUG_LOG(INFO, "Exiting PdDataOxu::checkifZELMOREnclosure");
    return 0;
}

int PdDataOxu::checkifZELMORdrive(bool* isZELMARdrive, U8* fruInfo) {
    DEBUG_LOG(INFO, "Entering PdDataOxu::checkifZELMORdrive");
    if (!isZELMARdrive || !fruInfo)
        return -1;
    *isZELMARdrive = false;
    if (!kxPdInfoPtr_)
        return -1;
    const KX_PD_INFO& info = *kxPdInfoPtr_;
    if (info.state.intf == kIntfSata && info.satBridgeExists == 0) {
        U8 identify[512] = {};
        const int status = getSATAIdentifyData(identify);
        if (status != 0)
            return status;
        char wide[7] = {}, narrow[5] = {};
        swappedCopy(identify, 44, 3, wide);
        swappedCopy(identify, 45, 2, narrow);
        trim(wide);
        trim(narrow);
        const size_t n = sizeof(kZelmorSataVendors) / sizeof(*kZelmorSataVendors);
        if (listed(wide, kZelmorSataVendors, n) || listed(narrow, kZelmorSataVendors, n)) {
            *isZELMARdrive = true;
            char fru[8];
            swappedCopy(identify, 37, 4, fru);
            std::memcpy(fruInfo, fru, sizeof(fru));
        }
        DEBUG_LOG(INFO, "Exiting PdDataOxu::checkifZELMORdrive");
        return 0;
    }
    if (!OxuDataProvider::getInstance(UNKNOWN_DATA_PROVIDER_ID))
        return -1;
    U8 inquiry[256] = {};
    const U8 standard[6] = {0x12, 0x00, 0x00, 0x00, 0xFF, 0x00};
    const int status =
        scsiRead(controllerPtr_, info.ref.deviceId, standard, 6, inquiry, sizeof(inquiry));
    if (status != 0)
        return status;
    char vendor[9] = {};
    std::memcpy(vendor, inquiry + 8, 8);
    trim(vendor);
    if (listed(vendor, kZelmorSasVendors, sizeof(kZelmorSasVendors) / sizeof(*kZelmorSasVendors))) {
        *isZELMARdrive = true;
        std::memcpy(fruInfo, inquiry + 114, 12);
    }
    DEBUG_LOG(INFO, "Exiting PdDataOxu::checkifZELMORdrive");
    return 0;
}

int PdDataOxu::getSasSataBridgeVersion(U8* bridgeVersion, U16 devId) {
    DEBUG_LOG(INFO, "Entering PdDataOxu::getSasSataBridgeVersion");
    if (!bridgeVersion)
        return -1;
    U8 sense[32] = {};
    const U8 cdb[10] = {0x4D, 0x00, 0x75, 0x00, 0x00, 0x00, 0x00, 0x00, 0x9E, 0x00};
    // The whole status: a failure whose low byte is zero is still a failure.
    const int status =
        scsiRead(controllerPtr_, devId, cdb, sizeof(cdb), bridgeVersion, 158, sizeof(sense), sense);
    DEBUG_LOG(EVERYTHING, "Bridge version read of device %u returned %d",
              static_cast<unsigned>(devId), status);
    DEBUG_LOG(INFO, "Exiting PdDataOxu::getSasSataBridgeVersion");
    return status;
}

int PdDataOxu::getExpanderPsocVersion(U16 enclId, U8* pExpPsocVersionInfo) {
    DEBUG_LOG(INFO, "Entering PdDataOxu::getExpanderPsocVersion");
    int status = getKxPdInfo();
    if (status != 0)
        return status;
    if (!pExpPsocVersionInfo)
        return -1;
    std::memset(pExpPsocVersionInfo, 0, 16);
    const U8 cdb[10] = {0x3C, 0x01, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00};
    status = scsiRead(controllerPtr_, enclId, cdb, sizeof(cdb), pExpPsocVersionInfo, 16);
    DEBUG_LOG(EVERYTHING, "Expander PSoC version read returned %d", status);
    DEBUG_LOG(INFO, "Exiting PdDataOxu::getExpanderPsocVersion");
    return status;
}
