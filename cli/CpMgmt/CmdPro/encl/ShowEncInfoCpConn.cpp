// The connector names of an enclosure: which controller connectors the
// enclosure (and its partner, when it has two paths) hangs on.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "cli/CpMgmt/CmdPro/encl/ShowEncInfoCp.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/PelUtil/RunFlags.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxPdInfo.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxSasConfig.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"

namespace {

constexpr U8 kSubtypeManagedPcieSwitch = 7;
// Doubles as the empty-slot mark in the index list of getConnameAndPhyInfo and as the "no
// connector" value in a path record, so an index of 255 can never be listed as a real connector.
constexpr U8 kNoConnector = 255;
constexpr size_t kConnectorListSlots = 32;
// Room of the texts, terminator included.
constexpr size_t kPathText = 40;
constexpr size_t kEnclText = 200;
constexpr size_t kPartnerText = 100;

// room counts the terminator, so at most room - 1 characters survive: with 40, a text of 45
// characters comes back with 39. room must be at least 1.
std::string cut(const std::string& text, size_t room) {
    return text.size() < room ? text : text.substr(0, room - 1);
}

// False for a null manager as well as for a failed read; callers use the record only after true.
bool enclRecord(RaidManager* rm, U16 deviceId, KX_PD_INFO& record) {
    return rm && rm->getEnclPDInfo(deviceId, &record) == 0;
}

// The formats that print no count still receive it; printf ignores surplus arguments. The result
// is limited to 63 characters.
std::string formatted(const char* format, const std::string& name, U32 count) {
    char text[64];
    std::snprintf(text, sizeof(text), format, name.c_str(), count);
    return text;
}

}  // namespace

// An enclosure counts as having two paths when its record names a partner device or when both of
// its paths have a connector. Each failed query, and an adapter lacking either of the two support
// flags, answers false, so the caller then shows the enclosure's own connectors alone.
bool ShowEncInfoCp::isEnclDeviceInMultiPath(U16 enclDeviceID, RaidManager* raidManager) {
    DEBUG_LOG(3, "Entering ShowEncInfoCp::isEnclDeviceInMultiPath");
    Adapter* adapter = nullptr;
    if (!raidManager || raidManager->getAdapter(&adapter) != 0 || !adapter)
        return false;
    bool enumeration = false;
    bool partnerIds = false;
    if (adapter->isEnclEnumSupported(&enumeration) != 0 ||
        adapter->isEnclPartnerDevIdSupported(&partnerIds) != 0 || !enumeration || !partnerIds)
        return false;
    KX_PD_INFO record{};
    if (!enclRecord(raidManager, enclDeviceID, record))
        return false;
    DEBUG_LOG(3, "ShowEncInfoCp::isEnclDeviceInMultiPath partner=%u connectors=%u,%u",
              record.enclPartnerDeviceId, record.pathInfo.connectorIndex[0],
              record.pathInfo.connectorIndex[1]);
    // 0xFFFF means no partner id; the decision then falls to the two connector indexes.
    if (record.enclPartnerDeviceId != 0xFFFF)
        return true;
    return record.pathInfo.connectorIndex[0] != kNoConnector &&
           record.pathInfo.connectorIndex[1] != kNoConnector;
}

// Collects the distinct connectors whose lanes or PHYs belong to the given port, sorts them by
// index and joins their names. The count after "x" is the total over all matching connectors: one
// connector with 4 matching PHYs gives "NAME x4", two with 4 each give "NAME1 & NAME2 x8". With
// isOEMzr set no count is printed. An empty text means that a query failed or nothing matched.
std::string ShowEncInfoCp::getConnameAndPhyInfo(U8 connectedPortNumbers, U8 enclSubType,
                                                RaidManager* raidManager) {
    DEBUG_LOG(3, "Entering ShowEncInfoCp::getConnameAndPhyInfo port=%u", connectedPortNumbers);
    Adapter* adapter = nullptr;
    U32 phyCount = 0;
    U8 connectorCount = 0;
    // Stays -1 when the manager is null, so the log line below has a defined value to print.
    int status = -1;
    if (!raidManager || (status = raidManager->getAdapter(&adapter)) != 0 || !adapter ||
        (status = adapter->getPhyCount(&phyCount)) != 0 ||
        (status = adapter->getConnectorCount(&connectorCount)) != 0) {
        DEBUG_LOG(3, "ShowEncInfoCp::getConnameAndPhyInfo failed, status %d", status);
        return std::string();
    }

    // Bounds the list by both the adapter's connector count and the array size; addIndex drops any
    // further index once these slots are full.
    const size_t slots = std::min<size_t>(connectorCount, kConnectorListSlots);
    U8 indexes[kConnectorListSlots];
    std::fill(indexes, indexes + kConnectorListSlots, kNoConnector);
    size_t distinct = 0;
    U32 matching = 0;
    // Slots fill from the front without gaps, so the first empty one ends the search. An index of
    // 255 equals an empty slot and returns at the first test: its PHY is still counted in
    // matching, but no connector is added.
    auto addIndex = [&](U8 index) {
        for (size_t i = 0; i < slots; ++i) {
            if (indexes[i] == index)
                return;
            if (indexes[i] == kNoConnector) {
                indexes[i] = index;
                ++distinct;
                return;
            }
        }
    };

    // For this subtype the port number is compared with PCIe link numbers from the lane table; the
    // other subtypes go through the SAS PHYs.
    if (enclSubType == kSubtypeManagedPcieSwitch) {
        KX_PCIE_LANE_CONNECTIONS lanes{};
        status = adapter->getAllLaneConnectionInfo(reinterpret_cast<U8*>(&lanes));
        if (status == 0) {
            // The count comes from the adapter's answer, so it is capped before it is used as an
            // index bound.
            const U32 count = std::min<U32>(lanes.count, 24);
            for (U32 i = 0; i < count; ++i) {
                const KX_PCIE_LANE_CONNECTION& lane = lanes.lane[i];
                if (lane.linkNumberValid && lane.pcieLinkNumber == connectedPortNumbers) {
                    ++matching;
                    addIndex(lane.connectorIndex);
                }
            }
        } else {
            DEBUG_LOG(3, "ShowEncInfoCp::getConnameAndPhyInfo lane table status %d", status);
        }
    } else {
        // A count past the PHY table names PHYs that are not there.
        constexpr U32 kPhySlots =
            sizeof(KX_SAS_PHY_CONNECTIONS::phy) / sizeof(KX_SAS_PHY_CONNECTIONS::phy[0]);
        phyCount = std::min(phyCount, kPhySlots);
        for (U32 phy = 0; phy < phyCount; ++phy) {
            U32 port = 0;
            U8 connector = kNoConnector;
            U64 sasAddress = 0;
            // A PHY that fails one of the three queries is skipped, and the rest still contribute
            // to the name.
            if (adapter->getSASPortNumber(static_cast<int>(phy), &port) != 0 ||
                adapter->getConnectorIndex(static_cast<int>(phy), &connector) != 0 ||
                adapter->getSASAddress(static_cast<int>(phy), &sasAddress) != 0)
                continue;
            // A zero address means nothing is attached, so such a PHY is not counted even if its
            // port number matches.
            if (sasAddress != 0 && port == connectedPortNumbers) {
                ++matching;
                addIndex(connector);
            }
        }
    }
    // Only the filled front part is sorted, which makes the name order independent of the order in
    // which PHYs or lanes were found.
    std::sort(indexes, indexes + distinct);

    std::string text;
    for (size_t i = 0; i < distinct; ++i) {
        std::string* name = nullptr;
        // The name string is allocated by the callee and released here: by delete on failure, by
        // the unique_ptr otherwise.
        if (adapter->getConnectorName(indexes[i], &name) != 0 || !name) {
            delete name;
            continue;
        }
        std::unique_ptr<std::string> owned(name);
        if (i == 0)
            text = formatted(distinct > 1 || isOEMzr ? "%s " : "%s x%u", *name, matching);
        else
            text += formatted(isOEMzr ? "& %s " : "& %s x%u", *name, matching);
    }
    DEBUG_LOG(3, "ShowEncInfoCp::getConnameAndPhyInfo text=%s", text.c_str());
    return cut(text, kPathText);
}

// Names up to two paths of one enclosure and joins them in sorted order. When no path is present,
// which includes adapters reporting neither more than 8 nor more than 16 PHYs, the text is
// "Internal", or empty with isOEMzr set.
std::string ShowEncInfoCp::getConnectorname(U16 enclDeviceID, U8 enclSubType,
                                            RaidManager* raidManager) {
    DEBUG_LOG(3, "Entering ShowEncInfoCp::getConnectorname device=%u", enclDeviceID);
    Adapter* adapter = nullptr;
    KX_PD_INFO record{};
    if (!raidManager || raidManager->getAdapter(&adapter) != 0 || !adapter ||
        !enclRecord(raidManager, enclDeviceID, record))
        return std::string();
    bool more8 = false;
    bool more16 = false;
    if (adapter->moreThan8Phys(&more8) != 0)
        more8 = false;
    if (adapter->moreThan16Phys(&more16) != 0)
        more16 = false;

    std::string path[2];
    bool present[2] = {false, false};
    for (int i = 0; i < 2 && (more8 || more16); ++i) {
        if (record.pathInfo.sasAddr[i] == 0)
            continue;
        // Above 16 PHYs each path has its own port number field. Otherwise the port numbers are
        // packed four bits per path: a bitmap of 0x21 gives port 1 for path 0 and port 2 for path
        // 1.
        const U8 port = more16 ? record.pathInfo.connectedPortNumbers[i]
                               : static_cast<U8>((record.connectedPortBitmap >> (4 * i)) & 0x0F);
        path[i] = getConnameAndPhyInfo(port, enclSubType, raidManager);
        present[i] = true;
    }
    std::string text;
    // present, not the text, decides here: a path that exists but could not be named gives an
    // empty text, not "Internal".
    if (present[0] && present[1])
        text = sortConName(path[0], path[1]);
    else if (present[0] || present[1])
        text = present[0] ? path[0] : path[1];
    else if (!isOEMzr)
        text = "Internal";
    DEBUG_LOG(3, "ShowEncInfoCp::getConnectorname text=%s", text.c_str());
    return text;
}

void ShowEncInfoCp::getEnclosureConnecotorName(U16 encldeviceId, U8 enclSubType,
                                               U16 partnerDeviceId, char* connname, size_t size,
                                               RaidManager* rmPtr) {
    DEBUG_LOG(3, "Entering ShowEncInfoCp::getEnclosureConnecotorName device=%u", encldeviceId);
    if (!connname || size == 0)
        return;
    // Each path text has at most 39 characters, so a joined pair reaches 81 and fits both limits.
    const std::string own = cut(getConnectorname(encldeviceId, enclSubType, rmPtr), kEnclText);
    const std::string partner =
        cut(getConnectorname(partnerDeviceId, enclSubType, rmPtr), kPartnerText);
    // The partner's text is used only for an enclosure with two paths; if it is empty, sortConName
    // returns the own text without a separator.
    const std::string text =
        isEnclDeviceInMultiPath(encldeviceId, rmPtr) ? sortConName(own, partner) : own;
    std::snprintf(connname, size, "%s", text.c_str());
    DEBUG_LOG(3, "ShowEncInfoCp::getEnclosureConnecotorName text=%s", connname);
}

int ShowEncInfoCp::splitConnectorName(const char* connectorName, int* startPhyNumber,
                                      int* endPhyNumber) {
    *startPhyNumber = -1;
    *endPhyNumber = -1;
    const char* p = connectorName ? connectorName : "";
    // Skips to the next digit run and leaves p just behind it, so a second call reads the
    // following number. False when no digits remain.
    auto number = [&p](int* out) {
        while (*p && !std::isdigit(static_cast<unsigned char>(*p)))
            ++p;
        if (!*p)
            return false;
        long value = 0;
        while (std::isdigit(static_cast<unsigned char>(*p))) {
            // The cap keeps a long digit run from overflowing.
            value = std::min<long>(value * 10 + (*p - '0'), 1000000);
            ++p;
        }
        *out = static_cast<int>(value);
        return true;
    };
    int start = -1;
    int end = -1;
    // The second number must end the text and differ from the first. "Port 0 - 3" gives 0 and 3;
    // "Port 0 - 3 x4" fails because text follows the 3, and "Port 2 - 2" fails because both are
    // equal.
    if (number(&start) && number(&end) && *p == '\0' && start != end) {
        *startPhyNumber = start;
        *endPhyNumber = end;
        return 0;
    }
    return 1;
}

std::string ShowEncInfoCp::sortConName(const std::string& name1, const std::string& name2) {
    int start1 = -1;
    int end1 = -1;
    int start2 = -1;
    int end2 = -1;
    const bool range1 = splitConnectorName(name1.c_str(), &start1, &end1) == 0;
    const bool range2 = splitConnectorName(name2.c_str(), &start2, &end2) == 0;
    // Ranges are ordered by number, since text order would put "Port 12 - 15" before "Port 8 -
    // 11". On equal starts name1 stays first.
    if (range1 && range2) {
        const bool firstFirst = start1 <= start2;
        return (firstFirst ? name1 : name2) + " & " + (firstFirst ? name2 : name1);
    }
    // Without two ranges plain text order decides. Equal names are not merged, so both appear in
    // the result.
    if (!name1.empty() && !name2.empty()) {
        const bool firstFirst = name1.compare(name2) <= 0;
        return (firstFirst ? name1 : name2) + " & " + (firstFirst ? name2 : name1);
    }
    return name1.empty() ? name2 : name1;
}
