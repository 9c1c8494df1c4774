#include "cli/CpMgmt/CmdPro/events/ITSwEvtCp.h"

#include <cstddef>
#include <cstring>
#include <vector>

#include "cli/CpMgmt/CmdPro/events/ITEvtLogRead.h"
#include "cli/CpMgmt/CmdPro/events/ITUtilsEvents.h"
#include "cli/CpMgmt/CmdPro/shared/ITCmnDef.h"
#include "cli/CpMgmt/CmdPro/shared/ITFrame.h"
#include "cli/CpMgmt/CmdPro/shared/ITLibCommand.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/DataPro/KxMpiPages.h"
#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/DataPro/QjLibRequest.h"
#include "libmods/Logger/DebugFileLogger.h"

namespace {

// One reported counter: its Flags bit, its row name and where the page keeps it.
struct CounterRow {
    U16 flag;
    const char* name;
    size_t offset;
};

const CounterRow kSasCounters[] = {
    {0x001, "Power Performance Change Counter",
     offsetof(IOC_SAS_IO_UNIT_PAGE_250, PowerPerformanceChangeEventCounter)},
    {0x002, "SAS Device Status Change Event Counter",
     offsetof(IOC_SAS_IO_UNIT_PAGE_250, SasDeviceStatusChangeEventCounter)},
    {0x004, "SAS Discovery Event Counter",
     offsetof(IOC_SAS_IO_UNIT_PAGE_250, SasDiscoveryEventCounter)},
    {0x008, "SAS Initiator Status Change Event Counter",
     offsetof(IOC_SAS_IO_UNIT_PAGE_250, SasInitiatorDeviceStatusChangeEventCounter)},
    {0x010, "SAS Initiator Table Overflow Event Counter",
     offsetof(IOC_SAS_IO_UNIT_PAGE_250, SasInitiatorDeviceTableOverflowEventCounter)},
    {0x020, "SAS Topology Change List Event Counter",
     offsetof(IOC_SAS_IO_UNIT_PAGE_250, SasTopologyChangeListEventCounter)},
    {0x040, "Enclosure Device Status Change Event Counter",
     offsetof(IOC_SAS_IO_UNIT_PAGE_250, EnclDeviceStatusChangeEventCounter)},
    {0x080, "SAS Phy Event Counter", offsetof(IOC_SAS_IO_UNIT_PAGE_250, SasPhyCounterEventCounter)},
    {0x100, "SAS Discovery Error Event Counter",
     offsetof(IOC_SAS_IO_UNIT_PAGE_250, SasDeviceDiscoveryErrorEvent)},
};

const CounterRow kPcieCounters[] = {
    {0x1, "PCIe Device Status Change Event Counter",
     offsetof(IOC_PCI_IO_UNIT_PAGE_250, PciDeviceStatusChangeEventCounter)},
    {0x2, "PCIe topology Change List Event Counter",
     offsetof(IOC_PCI_IO_UNIT_PAGE_250, PciTopoChangeListEventCounter)},
    {0x4, "PCIe Link Event Counter",
     offsetof(IOC_PCI_IO_UNIT_PAGE_250, PciLinkCounterEventCounter)},
};

// The event-log filters and file output of the RAID path, which an HBA does
// not offer.
const int kRefusedOptions[] = {TOKEN_CCINCON, TOKEN_FILTER, TOKEN_HARD, TOKEN_EVENTLOG_INFO,
                               TOKEN_FILEPATH};

constexpr const char* kRefused = "Un-supported Command";

bool wants(int type, int token) {
    return type == 0 || type == token;
}

// Whichever of two steps failed first decides the status.
int firstFailure(int sofar, int step) {
    return sofar != 0 ? sofar : step;
}

}  // namespace

ITSwEvtCp* ITSwEvtCp::create(unsigned short ctrlType) {
    return createItProcessor<ITSwEvtCp>(ctrlType);
}

ArrayList<unsigned short>* ITSwEvtCp::getSupportedTokenId() {
    return itSupportedTokenIds(kFrameClass);
}

int ITSwEvtCp::process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) {
    ItCommand command(parsedObjectPtr);
    if (!itCommonStart(*this, kFrameClass, cpControllerPtr, command))
        return -1;

    // Refused before anything is sent: the RAID path's event-log options,
    // the counters of an integrated-RAID controller, a type with the log.
    bool refused = false;
    for (int token : kRefusedOptions)
        refused |= command.has(token);
    refused |= command.libKind == kIr3ControllerKind && command.has(TOKEN_EVENT_COUNTERS);
    refused |= command.has(TOKEN_EVENTS) && command.has(TOKEN_RAID_TYPE);
    const bool events = command.has(TOKEN_EVENTS);
    const bool counters = command.has(TOKEN_EVENT_COUNTERS);
    const bool remove = command.verb == TOKEN_DELETE;
    // Nor is a command that names neither (or both) or another verb.
    refused |= events == counters || (!remove && command.verb != TOKEN_SHOW);
    if (refused) {
        handleOuput(-1, kRefused);
        itCommonExit(kFrameClass, -1);
        return -1;
    }
    // The type keyword travels as its token id; absent means both pages.
    const int type = static_cast<int>(command.number(TOKEN_RAID_TYPE, 0));

    int status = 0;
    // Rows of a failed counter reset, one per unit asked for.
    std::vector<json::Object> unitRows;
    if (remove && events) {
        OprStr = "Delete Events";
        status = qjCtrlDeleteEvents(command.libKind, command.ctrlId);
    } else if (remove) {
        OprStr = "Delete Event Counters";
        struct Unit {
            int token;
            U8 operation;
            const char* method;
        };
        const Unit units[] = {{TOKEN_SAS, kResetSasCounters, "Delete SAS Event Counters"},
                              {TOKEN_PCIE, kResetPcieCounters, "Delete PCIe Event Counters"}};
        // A cleared counter cannot be given back: the first failed reset stops
        // the rest, and the rows say which unit was cleared and which was not
        // tried.
        for (const Unit& unit : units) {
            if (!wants(type, unit.token))
                continue;
            json::Object row;
            if (status != 0) {
                formOpStat(command.displayId, -1, unit.method, "Not tried", row);
            } else {
                status = qjCtrlDeleteEventCounters(cpControllerPtr, unit.operation, 0);
                formOpStat(command.displayId, status, unit.method,
                           status == 0 ? "cleared" : getQJErrorString(status), row);
            }
            unitRows.push_back(row);
        }
    } else if (events) {
        OprStr = "Show Events";
        status = displayCtrlEvents(command.libKind, command.ctrlId);
    } else {
        OprStr = "Show Event Counters";
        status = displayEventsCounters(command.libKind, command.ctrlId, type);
    }

    json::Object row;
    if (status != 0 && !unitRows.empty()) {
        for (const json::Object& unitRow : unitRows)
            arrStat.Insert(unitRow);
    } else if (status != 0) {
        formOpStat(command.displayId, status, OprStr, getQJErrorString(status), row);
        arrStat.Insert(row);
    } else if (remove) {
        formOpStat(command.displayId, 0, OprStr, OprStr, row);
        json::Array rows;
        rows.Insert(row);
        objObj["Controller Properties"] = rows;
    }
    // An empty log has been reported already; this report then prints nothing.
    handleOuput(status != 0 ? 1 : 0, "");
    itCommonExit(kFrameClass, status);
    return status;
}

int ITSwEvtCp::displayCtrlEvents(int ctrlType, unsigned int ctrlId) {
    DEBUG_LOG(INFO, "Entering ITSwEvtCp::displayCtrlEvents");
    KX_EVT_LOG_INFO info;
    int status = GetEventSequenceInfo(ctrlType, ctrlId, &info);
    if (status == 0) {
        const EvtLogReadResult read = readEventLog(
            info,
            [&](KX_EVT_LIST* list, U32 size, U32 seqNum) {
                return GetEvents(ctrlType, ctrlId, list, size, seqNum);
            },
            [](const KX_EVT_DETAIL& event) { DisplayEventTextInfo(event); });
        status = read.status;
        if (read.empty)
            handleOuput(0, "No events logged");
    }
    DEBUG_LOG(INFO, "Exiting ITSwEvtCp::displayCtrlEvents rval=%d", status);
    return status;
}

int ITSwEvtCp::displayEventsCounters(int ctrlType, unsigned int ctrlId, int type) {
    DEBUG_LOG(INFO, "Entering ITSwEvtCp::displayEventsCounters");
    // Rows for every set Flags bit, in bit order, under `member` when any.
    auto table = [this](const void* page, U16 flags, const CounterRow* rows, size_t count,
                        const char* member) {
        json::Array list;
        for (size_t i = 0; i < count; ++i) {
            if ((flags & rows[i].flag) == 0)
                continue;
            U32 value = 0;
            std::memcpy(&value, static_cast<const U8*>(page) + rows[i].offset, sizeof(value));
            json::Object row;
            formPropOpStat(rows[i].name, value, row);
            list.Insert(row);
        }
        if (!list.Empty())
            objObj[member] = list;
    };

    int status = 0;
    if (wants(type, TOKEN_SAS)) {
        IOC_SAS_IO_UNIT_PAGE_250 sas;
        std::memset(&sas, 0, sizeof(sas));
        const int read = GetConfigSasIoUnitPage250(ctrlType, ctrlId, &sas);
        if (read == 0)
            table(&sas, sas.Flags, kSasCounters, sizeof(kSasCounters) / sizeof(kSasCounters[0]),
                  "SAS Event Counters");
        status = firstFailure(status, read);
    }
    if (wants(type, TOKEN_PCIE)) {
        IOC_PCI_IO_UNIT_PAGE_250 pcie;
        std::memset(&pcie, 0, sizeof(pcie));
        const int read = GetConfigPcieIoUnitPage250(ctrlType, ctrlId, &pcie);
        if (read == 0)
            table(&pcie, pcie.Flags, kPcieCounters,
                  sizeof(kPcieCounters) / sizeof(kPcieCounters[0]), "PCIe Event Counters");
        status = firstFailure(status, read);
    }
    DEBUG_LOG(INFO, "Exiting ITSwEvtCp::displayEventsCounters rval=%d", status);
    return status;
}

int ITSwEvtCp::qjCtrlDeleteEventCounters(CpController* controller, U8 operation, U8 phyNumber) {
    int ctrlType = 0;
    unsigned int ctrlId = 0;
    hbaControllerAddress(controller, ctrlType, ctrlId);
    QJ_LIB_CMD_PARAM_T param =
        qjLibRequest(QJ_CTRL_CMD_TYPE, QJ_PHY_LINK_RESET, ctrlId, nullptr, 0);
    param.cmdParam_1b[0] = operation;
    param.cmdParam_1b[1] = phyNumber;
    const int status = sendItLibCommand(ctrlType, param);
    if (status != 0)
        DEBUG_LOG(INFO, "qjCtrlDeleteEventCounters failed");
    return status;
}

void ITSwEvtCp::formOpStat(U8 displayId, int status, const std::string& method,
                           const std::string& text, json::Object& row) {
    row["Ctrl"] = json::Number(static_cast<long>(displayId));
    row["Status"] = json::String(status == 0 ? "Success" : "Failed");
    row["Method"] = json::String(method);
    if (status == 0) {
        row["Value"] = json::String(text);
        return;
    }
    row["ErrMsg"] = json::String(text);
    row["ErrCd"] = json::Number(static_cast<long>(status));
}

void ITSwEvtCp::formPropOpStat(const std::string& name, U32 value, json::Object& row) {
    row["Ctrl_Prop"] = json::String(name);
    row["Value"] = json::Number(static_cast<long>(value));
}
