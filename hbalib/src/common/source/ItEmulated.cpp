// The DCMD opcodes the HBA library serves itself: each becomes MPI
// configuration pages and requests; an opcode outside the table answers
// "invalid command".
#include <cstring>

#include "hbalib/src/common/source/ItCtrlInfo.h"
#include "hbalib/src/common/source/ItPages.h"
#include "hbalib/src/common/source/ItPassThru.h"
#include "hbalib/src/common/source/ItPhy.h"
#include "hbalib/src/common/source/ItSecurityCert.h"
#include "hbalib/src/common/source/QjItLib.h"
#include "libmods/DataPro/KxDcmd.h"
#include "libmods/DataPro/QjLibStatus.h"

namespace qjit {

namespace {

// The phy loop-back test has no name in the firmware's table.
constexpr U32 KX_DCMD_CTRL_DIAG_PHY_LOOPBACK = 0x01120600;
// Bytes of the manufacturing defaults record the tool hands in.
constexpr U32 kMfcDefaultsSize = 76;

struct EmulatedOpcode {
    U32 opcode;
    U32 (*handler)(QJ_LIB_CMD_PARAM_T*);
};

const EmulatedOpcode kOpcodes[] = {
    {KX_DCMD_CTRL_MFC_DEFAULTS_GET, GetMFCDefaults},
    {KX_DCMD_CTRL_DIAG_PHY_LOOPBACK, StartPhyLoopbackTest},
    {KX_DCMD_CTRL_PD_FW_DOWNLOAD_PREPARE, PrepareForPDFirmwareDownload},
    {KX_DCMD_CTRL_PSEC_EXPORT_CSR, ExportCSR},
    {KX_DCMD_CTRL_PSEC_IMPORT_CER, ImportCertificateChain},
    {KX_DCMD_CTRL_PSEC_SLOT_MGMT, SlotManagement},
    {KX_DCMD_CTRL_CONFIG_PAGE_GET, GetSASConfigPageFunc},
    {KX_DCMD_SAS_CONFIG_GET_PHY_CONNECTIONS, GetPhyConnections},
    {KX_DCMD_SAS_CONFIG_GET_CONNECTORS, GetControllerConnectorInfo},
    {KX_DCMD_SAS_CONFIG_PAGE_PASSTHROUGH, GetSASConfigPageFunc},
    {KX_DCMD_OOB_STATUS, GetOOBStatus},
    {KX_DCMD_PCIE_CONFIG_GET_LANE_CONNECTIONS, GetCtrlPcieConfigLaneConnectionInfo},
};

}  // namespace

U32 GetMFCDefaults(QJ_LIB_CMD_PARAM_T* p) {
    auto* dcmd = static_cast<QJ_DCMD_INPUT_T*>(p->pData);
    if (dcmd->pData == nullptr)
        return QJ_STATUS_INVALID_DATA_PTR;
    if (dcmd->dataTransferLength < kMfcDefaultsSize)
        return QJ_STATUS_INVALID_DATA_SIZE;
    std::memset(dcmd->pData, 0, dcmd->dataTransferLength);
    return QJ_STATUS_INVALID_CMD;
}

U32 SendDCMDPassthru(QJ_LIB_CMD_PARAM_T* p) {
    const char* fn = "SendDCMDPassthru";
    if (p == nullptr || p->pData == nullptr)
        return QJ_STATUS_INVALID_DATA_PTR;
    if (p->dataSize < sizeof(QJ_DCMD_INPUT_T))
        return QJ_STATUS_INVALID_DATA_SIZE;
    const U32 opcode = static_cast<const QJ_DCMD_INPUT_T*>(p->pData)->opCode;
    DebugLog(2, "%s Opcode: 0x%x", fn, opcode);
    for (const EmulatedOpcode& row : kOpcodes)
        if (row.opcode == opcode)
            return row.handler(p);
    DebugLog(8, "%s Invalid Opcode (0x%x)", fn, opcode);
    return QJ_STATUS_INVALID_CMD;
}

}  // namespace qjit
