/*
 * Builds the text that tells through which controller connectors a drive is reached.
 * getPDConnectorName finds the drive's enclosure, works out the port of each of its two paths and
 * calls getConnectorName for each path that is present. That function matches the port against the
 * PHY or PCIe lane table, collects the connector indices in a PathConnectors, looks up their names
 * and adds the link width. sortConnectorName then joins the two texts. No table is kept between
 * calls: each is read into a calloc block that its reader must release with free().
 */
#include "cli/CpMgmt/CmdPro/drive/ITConnector.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "cli/CpMgmt/CmdPro/encl/ITEnclList.h"
#include "cli/CpMgmt/CmdPro/shared/ITCmnDef.h"
#include "cli/CpMgmt/CmdPro/shared/ITLibCommand.h"
#include "cli/CpMgmt/CmdPro/shared/ITPassThru.h"
#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/DataPro/ControllerId.h"
#include "libmods/DataPro/KxDcmd.h"
#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/RaidLib/RaidElem/EnclList.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxLists.h"

namespace {

// Marks a missing connector in the firmware's records and also fills the unused slots of
// PathConnectors.
constexpr U8 kNoConnector = 255;
// This limit and the two below are taken from the record types, so the clamps on received counts
// follow a change of array size by themselves.
constexpr unsigned kMaxConnectors = sizeof(KX_SAS_CONNECTORS::connectors) /
                                    sizeof(KX_SAS_CONNECTORS::connectors[0]);
constexpr unsigned kMaxPhys = sizeof(KX_SAS_PHY_CONNECTIONS::phy) /
                              sizeof(KX_SAS_PHY_CONNECTIONS::phy[0]);
constexpr unsigned kMaxLanes = sizeof(KX_PCIE_LANE_CONNECTIONS::lane) /
                               sizeof(KX_PCIE_LANE_CONNECTIONS::lane[0]);
// The NVMe path keeps at most eight connectors of a drive.
constexpr unsigned kMaxNvmeSlot = 7;
// Enclosure kinds whose drives are cabled to the controller one by one,
// so their width is still told.
constexpr U8 kEnclTypeSgpio = 3;
constexpr U8 kEnclSubtypeVses = 5;
constexpr U8 kEnclSubtypeI2c = 6;
constexpr U8 kEnclSubtypeDirect = 14;

// The tables come from calloc, so a unique_ptr with its default delete would release them the
// wrong way.
struct FreeDeleter {
    void operator()(void* block) const { std::free(block); }
};

// One table by firmware-command pass-through into a zeroed C block.
template <class Record>
int readTable(int ctrlType, U32 ctrlId, U32 opCode, Record** out, const char* what) {
    // Zeroing matters because the entries are read after the call: whatever the firmware leaves
    // unfilled reads as 0, its valid flags included.
    auto* record = static_cast<Record*>(std::calloc(1, sizeof(Record)));
    if (!record)
        return -1;
    const int status = sendItFirmwareCommand(ctrlType, ctrlId, opCode, QJ_DIR_READ, record,
                                             static_cast<U32>(sizeof(Record)));
    // The block is freed here and *out is not set, so a caller has nothing to release after a
    // failure.
    if (status != 0) {
        DEBUG_LOG(INFO, "ITConnector: %s read failed status=0x%x", what, status);
        std::free(record);
        return status;
    }
    *out = record;
    return 0;
}

// The connector indices of one path: each once, in first-seen order, in the
// first free slot up to `lastSlot`; an index that finds no slot is dropped.
struct PathConnectors {
    U8 index[24];
    unsigned stored = 0;
    U8 validPhy = 0;
    // Inclusive: a value of 7 allows slots 0 to 7, eight connectors in all.
    unsigned lastSlot;

    // The cap of 23 is the last element of index, so a larger value cannot make add write past the
    // array.
    explicit PathConnectors(unsigned last) : lastSlot(std::min<unsigned>(last, 23)) {
        std::memset(index, kNoConnector, sizeof(index));
    }
    void add(U8 connector) {
        // Counted before the tests below, because this number becomes the link width. Four PHYs on
        // connector 1 give validPhy 4 but only one stored index, and a PHY without a connector
        // still counts.
        ++validPhy;
        if (connector == kNoConnector)
            return;
        if (std::find(index, index + stored, connector) != index + stored)
            return;
        if (stored <= lastSlot)
            index[stored++] = connector;
    }
};

}  // namespace

unsigned connectorCount(const KX_SAS_CONNECTORS& connectors) {
    // Only the low byte of the field is taken as the count, so 0x0103 reads as 3, and the result
    // is then cut to the array size.
    return std::min<unsigned>(connectors.count & 0xFF, kMaxConnectors);
}

unsigned phyConnectionCount(const KX_SAS_PHY_CONNECTIONS& phys) {
    return std::min<U32>(phys.count, kMaxPhys);
}

unsigned laneConnectionCount(const KX_PCIE_LANE_CONNECTIONS& lanes) {
    return std::min<U32>(lanes.count, kMaxLanes);
}

std::string connectorNameText(const KX_SAS_CONNECTOR_INFO& connector) {
    // A name that fills the whole field has no NUL, so the length is bounded by the field and not
    // by a terminator.
    return std::string(connector.name, strnlen(connector.name, sizeof(connector.name)));
}

int getConnectors(int ctrlType, U32 CtrlID, KX_SAS_CONNECTORS** pSasConnectors) {
    return readTable(ctrlType, CtrlID, KX_DCMD_SAS_CONFIG_GET_CONNECTORS, pSasConnectors,
                     "connector list");
}

int getSASPhyConnections(int ctrlType, U32 CtrlID, KX_SAS_PHY_CONNECTIONS** pSasPhyConnections) {
    return readTable(ctrlType, CtrlID, KX_DCMD_SAS_CONFIG_GET_PHY_CONNECTIONS, pSasPhyConnections,
                     "PHY connections");
}

int getPCIELaneConnections(int ctrlType, U32 CtrlID,
                           KX_PCIE_LANE_CONNECTIONS** pPcieLaneConnections) {
    return readTable(ctrlType, CtrlID, KX_DCMD_PCIE_CONFIG_GET_LANE_CONNECTIONS,
                     pPcieLaneConnections, "lane connections");
}

int getConnectorNameStr(int ctrlType, U32 ctrlId, U8 index, std::string** namePtrP) {
    // The whole connector list is read again for every name. If that read fails, *namePtrP is left
    // as it was, so a caller should set it to null beforehand.
    KX_SAS_CONNECTORS* raw = nullptr;
    const int status = getConnectors(ctrlType, ctrlId, &raw);
    if (status != 0)
        return status;
    std::unique_ptr<KX_SAS_CONNECTORS, FreeDeleter> connectors(raw);
    // An index comes from another table than the list, so it is checked against the list's count
    // before it is used.
    if (index >= connectorCount(*connectors)) {
        *namePtrP = nullptr;
        return -1;
    }
    *namePtrP = new std::string(connectorNameText(connectors->connectors[index]));
    return 0;
}

int getNVMeMaxWidth(int width) {
    switch (width) {
        case 1:
            return 1;
        case 2:
            return 2;
        case 3:
            return 4;
        case 4:
            return 8;
        default:
            return 0;
    }
}

// Scans in one pass: skip to a digit, read a run, skip again, read a second run. "C4-7" gives 4
// and 7 and returns 0. "C5" has no second run, "C3-3" names equal numbers and "C4-7a" has text
// after the range, so all three return 1. What separates the runs is not checked, nor that the
// first is the lower.
int splitConnectorName(const char* connectorName, int* startPhyNumber, int* endPhyNumber) {
    *startPhyNumber = -1;
    *endPhyNumber = -1;
    const char* at = connectorName ? connectorName : "";
    auto isDigit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
    // A digit run's value, held within int range: a range that long is no
    // PHY range anyway.
    auto number = [&](int* value) {
        // The sum is formed in long long and cut after every digit, so a long run stays at
        // 2147483647 and never overflows.
        long long n = 0;
        for (; isDigit(*at); ++at)
            n = std::min<long long>(n * 10 + (*at - '0'), 0x7FFFFFFF);
        *value = static_cast<int>(n);
    };
    while (*at && !isDigit(*at))
        ++at;
    if (isDigit(*at))
        number(startPhyNumber);
    while (*at && !isDigit(*at))
        ++at;
    if (isDigit(*at))
        number(endPhyNumber);
    if (*at == '\0' && *startPhyNumber != -1 && *endPhyNumber != -1 &&
        *startPhyNumber != *endPhyNumber)
        return 0;
    *startPhyNumber = -1;
    // Only the start number is reset on failure and the end number may keep a parsed value, so
    // callers must go by the return value or the start.
    return 1;
}

int sortConnectorName(const std::string& name1, const std::string& name2, std::string& connname) {
    int start1 = -1, start2 = -1, end = -1;
    // The return values are not needed, as a start of -1 already tells that the name is no range.
    // The end numbers are ignored, which is why both calls can share one variable.
    splitConnectorName(name1.c_str(), &start1, &end);
    splitConnectorName(name2.c_str(), &start2, &end);
    if (start1 != -1 && start2 != -1) {
        // Comparing numbers puts "C8-11" before "C12-15", where a comparison of the texts would do
        // the reverse. With equal starts name1 stays first.
        connname = start2 < start1 ? name2 + " & " + name1 : name1 + " & " + name2;
    } else if (!name1.empty() && !name2.empty()) {
        // Reached when at least one of the names is not a plain range, so the order is by
        // character.
        connname = name1 > name2 ? name2 + " & " + name1 : name1 + " & " + name2;
    } else if (!name1.empty()) {
        connname = name1;
    } else if (!name2.empty()) {
        connname = name2;
    }
    return 0;
}

int getConnectorName(int ctrlType, U32 ctrlId, const KX_CTRL_INFO& ctrlInfo,
                     const KX_PD_INFO& pdInfo, U8 connectedPortNumbers, std::string& connname,
                     bool isEnclosure) {
    DEBUG_LOG(INFO, "Entering ITConnector::getConnectorName port=%u", unsigned(connectedPortNumbers));
    KX_SAS_CONNECTORS* rawConnectors = nullptr;
    int status = getConnectors(ctrlType, ctrlId, &rawConnectors);
    if (status != 0)
        return status;
    std::unique_ptr<KX_SAS_CONNECTORS, FreeDeleter> connectors(rawConnectors);
    const unsigned count = connectorCount(*connectors);
    const bool nvme = pdInfo.interfaceType == kHbaIntfNvme;
    // The bound is the last slot and not a number of slots, so an NVMe path holds at most eight
    // connectors even when the list reports more.
    PathConnectors path(nvme ? std::min(count, kMaxNvmeSlot) : count);

    if (nvme) {
        // A lane table that cannot be read leaves the path without
        // connectors; the drive is still named as far as it can be.
        KX_PCIE_LANE_CONNECTIONS* rawLanes = nullptr;
        if (getPCIELaneConnections(ctrlType, ctrlId, &rawLanes) == 0) {
            std::unique_ptr<KX_PCIE_LANE_CONNECTIONS, FreeDeleter> lanes(rawLanes);
            for (unsigned i = 0; i < laneConnectionCount(*lanes); ++i) {
                const KX_PCIE_LANE_CONNECTION& lane = lanes->lane[i];
                // The valid flag is needed because an unfilled lane reads as link 0 and would
                // otherwise match a drive on port 0.
                if (lane.linkNumberValid && lane.pcieLinkNumber == connectedPortNumbers)
                    path.add(lane.connectorIndex);
            }
        }
    } else {
        KX_SAS_PHY_CONNECTIONS* rawPhys = nullptr;
        status = getSASPhyConnections(ctrlType, ctrlId, &rawPhys);
        // Unlike the lane table, a PHY table that cannot be read ends the call, with connname
        // unchanged.
        if (status != 0)
            return status;
        std::unique_ptr<KX_SAS_PHY_CONNECTIONS, FreeDeleter> phys(rawPhys);
        for (unsigned i = 0; i < phyConnectionCount(*phys); ++i) {
            const KX_SAS_PHY_CONNECTION& phy = phys->phy[i];
            if (phy.attached.sasPortNumberValid &&
                phy.attached.sasPortNumber == connectedPortNumbers)
                path.add(phy.connectorIndex);
        }
    }

    // Sorts only the stored part, so the names come out in connector order whatever the order of
    // the PHYs in the table.
    std::sort(path.index, path.index + path.stored);
    for (unsigned i = 0; i < path.stored; ++i) {
        std::string* named = nullptr;
        // A connector whose name cannot be read is left out, while its PHYs still count in the
        // width.
        if (getConnectorNameStr(ctrlType, ctrlId, path.index[i], &named) != 0 || !named)
            continue;
        const std::unique_ptr<std::string> name(named);
        // Each name is followed by a space, to which the next name or the width is added: "C0 ",
        // then "C0 & C1 ", then "C0 & C1 x8". A name the text already begins with is not added
        // again.
        if (connname.empty())
            connname = *name + " ";
        else if (connname.compare(0, name->size(), *name) != 0)
            connname += "& " + *name + " ";
    }

    // With this capability the width comes from the drive's negotiated code, so code 3 gives "x4"
    // and code 0 adds nothing. An NVMe drive on a controller without it falls to the next branch,
    // where its matched lanes are counted.
    if (nvme && ctrlInfo.adapterOperationExt.adapterOperations5.supportNvmeWidths) {
        if (pdInfo.negotiatedWidth != 0)
            connname += "x" + std::to_string(getNVMeMaxWidth(pdInfo.negotiatedWidth));
    } else if (!isEnclosure && path.validPhy != 0) {
        // Behind an enclosure the matched PHYs are the enclosure's link and not the drive's own,
        // so no width is told there.
        connname += "x" + std::to_string(path.validPhy);
    }
    DEBUG_LOG(INFO, "Exiting ITConnector::getConnectorName \"%s\"", connname.c_str());
    return 0;
}

int getPDConnectorName(Controller* controllerPtr, const KX_CTRL_INFO& ctrlInfo,
                       const KX_PD_INFO& pdInfo, std::string& connName) {
    DEBUG_LOG(INFO, "Entering ITConnector::getPDConnectorName devId=%u",
              unsigned(pdInfo.ref.deviceId));
    // The cast gives null for a controller whose id is of another kind, and the call then ends
    // with -1 like one without a controller.
    auto* id = controllerPtr ? dynamic_cast<QjItCtrlId*>(controllerPtr->getControllerId())
                             : nullptr;
    if (!id)
        return -1;
    const int ctrlType = id->getControllerType();
    const U32 ctrlId = id->getCtrlId();

    CLI_ENCL_INFO* rawList = nullptr;
    int count = 0;
    if (GetCLIEnclListFunc(ctrlType, ctrlId, &rawList, count, false) != 0)
        return -1;
    std::unique_ptr<CLI_ENCL_INFO[]> list(rawList);
    if (!list || count <= 0)
        return -1;

    // Stays false when no entry matches the drive's enclosure id, and the width is then told.
    bool isEnclosure = false;
    for (int i = 0; i < count; ++i) {
        const CLI_ENCL_INFO& entry = list[i];
        if (entry.deviceId != pdInfo.enclDeviceId)
            continue;
        const bool cabledOneByOne = entry.type == kEnclTypeSgpio ||
                                    entry.subtype == kEnclSubtypeVses ||
                                    entry.subtype == kEnclSubtypeI2c ||
                                    entry.subtype == kEnclSubtypeDirect;
        // The first matching entry decides. It counts as an enclosure only if at least one path
        // also has a connector index other than 255.
        isEnclosure = !cabledOneByOne && (pdInfo.pathInfo.connectorIndex[0] != kNoConnector ||
                                          pdInfo.pathInfo.connectorIndex[1] != kNoConnector);
        break;
    }

    // The port of each path: per path in the path record on controllers of
    // more than 16 PHYs, else a nibble each of the drive's port byte.
    U8 ports[2];
    if (ctrlInfo.adapterOperations3.supportMoreThan16Phys) {
        ports[0] = pdInfo.pathInfo.connectedPortNumbers[0];
        ports[1] = pdInfo.pathInfo.connectedPortNumbers[1];
    } else if (ctrlInfo.adapterOperations.supportMoreThan8Phys) {
        // The low nibble is path 0 and the high nibble path 1: a port byte of 0x52 gives ports 2
        // and 5.
        ports[0] = pdInfo.connectedPortNumbers & 0x0F;
        ports[1] = static_cast<U8>(pdInfo.connectedPortNumbers >> 4);
    } else {
        // With neither capability there is no port to look up, so the call succeeds and connName
        // keeps what it held.
        return 0;
    }
    std::string text[2];
    bool present[2] = {false, false};
    for (int j = 0; j < 2; ++j) {
        // A SAS address of zero means that the path does not exist.
        if (pdInfo.pathInfo.sasAddr[j] == 0)
            continue;
        present[j] = true;
        // A failing status is only logged. The path still counts as present, with whatever text it
        // has, so one bad read does not cost the drive its other path.
        const int status =
            getConnectorName(ctrlType, ctrlId, ctrlInfo, pdInfo, ports[j], text[j], isEnclosure);
        if (status != 0)
            DEBUG_LOG(INFO, "ITConnector::getPDConnectorName path %d status=0x%x", j, status);
    }
    // If one of the two texts is empty, sortConnectorName gives the other alone, without the " &
    // ".
    if (present[0] && present[1])
        sortConnectorName(text[0], text[1], connName);
    else if (present[0])
        connName = text[0];
    else if (present[1])
        connName = text[1];
    DEBUG_LOG(INFO, "Exiting ITConnector::getPDConnectorName \"%s\"", connName.c_str());
    return 0;
}
