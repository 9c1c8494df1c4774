// The connector tables of an IT adapter as received: a connector list, a
// PHY table and a lane table whose counts claim anything, read through the
// tool's connector naming for a SAS and an NVMe drive. No read may leave a
// record, and a text names only connectors the list holds.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "cli/CpMgmt/CmdPro/drive/ITConnector.h"
#include "libmods/DataPro/KxDcmd.h"
#include "libmods/DataPro/QjLibRecords.h"

namespace {

// The three tables of this input, each taken from its own slice.
struct Input {
    KX_SAS_CONNECTORS connectors;
    KX_SAS_PHY_CONNECTIONS phys;
    KX_PCIE_LANE_CONNECTIONS lanes;
};
Input input;

template <class Record>
void fill(Record& record, const uint8_t*& data, size_t& size) {
    std::memset(&record, 0, sizeof(record));
    const size_t n = std::min(size, sizeof(record));
    std::memcpy(&record, data, n);
    data += n;
    size -= n;
}

U32 answer(QJ_LIB_CMD_PARAM_T* param) {
    if (param->cmdType != QJ_PASSTHRU_CMD_TYPE || param->cmd != QJ_DCMD_PASSTHRU)
        return 0x800E;
    auto* in = static_cast<QJ_DCMD_INPUT_T*>(param->pData);
    auto give = [&](const void* table, size_t size) -> U32 {
        if (in->dataTransferLength < size)
            return 0x800C;
        std::memcpy(in->pData, table, size);
        return 0;
    };
    switch (in->opCode) {
        case KX_DCMD_SAS_CONFIG_GET_CONNECTORS:
            return give(&input.connectors, sizeof(input.connectors));
        case KX_DCMD_SAS_CONFIG_GET_PHY_CONNECTIONS:
            return give(&input.phys, sizeof(input.phys));
        case KX_DCMD_PCIE_CONFIG_GET_LANE_CONNECTIONS:
            return give(&input.lanes, sizeof(input.lanes));
        default:
            return 0x800E;
    }
}

}  // namespace

// The access libraries' entries, answered from the input.
U32 ProcessLibCommandIT(QJ_LIB_CMD_PARAM_T* param) {
    return answer(param);
}
U32 ProcessLibCommandIR3(QJ_LIB_CMD_PARAM_T* param) {
    return answer(param);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    const U8 port = data[0] & 0x3F;
    const U8 width = data[1] & 0x0F;
    data += 2;
    size -= 2;
    fill(input.connectors, data, size);
    fill(input.phys, data, size);
    fill(input.lanes, data, size);
    if (connectorCount(input.connectors) > 8 || phyConnectionCount(input.phys) > 24 ||
        laneConnectionCount(input.lanes) > 24)
        __builtin_trap();

    KX_CTRL_INFO ctrl;
    std::memset(&ctrl, 0, sizeof(ctrl));
    ctrl.adapterOperationExt.adapterOperations5.supportNvmeWidths = width & 1;
    KX_PD_INFO pd;
    std::memset(&pd, 0, sizeof(pd));
    pd.negotiatedWidth = width;
    for (U8 intf : {2, 5}) {
        pd.interfaceType = intf;
        std::string text;
        getConnectorName(15, 0, ctrl, pd, port, text, (width & 2) != 0);
        // Every name in the text is one of the list's, joined by "& ".
        if (text.size() > 8 * (16 + 3) + 8)
            __builtin_trap();
        std::string joined;
        sortConnectorName(text, std::string(reinterpret_cast<const char*>(data),
                                            strnlen(reinterpret_cast<const char*>(data), size)),
                          joined);
        int start = 0, end = 0;
        splitConnectorName(joined.c_str(), &start, &end);
    }
    return 0;
}
