// Serves the adapter's SAS PHYs, PCIe lanes and connectors: the PHY, lane
// and connector records of the tool's SAS and PCIe views, the PHY loop-back
// diagnostic and the PHY resets, all from MPI pages and IO UNIT CONTROL.
#pragma once

#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/PelUtil/TvTypes.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxSasConfig.h"

namespace qjit {

// Emulated opcodes (the QJ_DCMD_INPUT_T in plcp->pData).
U32 GetPhyConnections(QJ_LIB_CMD_PARAM_T* plcp);                    // 0x07010000
U32 GetControllerConnectorInfo(QJ_LIB_CMD_PARAM_T* plcp);           // 0x07030000
U32 GetCtrlPcieConfigLaneConnectionInfo(QJ_LIB_CMD_PARAM_T* plcp);  // 0x0C010000
// 0x01120600; mailbox byte 0: the test's length in seconds. Holds the
// controller's lock for the whole test, its waits included.
U32 StartPhyLoopbackTest(QJ_LIB_CMD_PARAM_T* plcp);

// Command (1, 48): operation in cmdParam_1b[0] (1 link reset, 2 hard reset,
// 3 clear the error log, 4 and 5 the vendor operations 0x85 and 0x86), phy
// in cmdParam_1b[1]. 0, 0x8019 for another operation (nothing sent), the
// transport's status, or 0x4000 | the reply's IOCStatus.
U32 ResetPhyLink(QJ_LIB_CMD_PARAM_T* plcp);

// The builders, also used by the topology walk: each answers manufacturing
// page 7's status (or an earlier page's failure) and fills at most the
// record's 24 entries.
U32 GetSASPhyConnection(U32 ctrlId, KX_SAS_PHY_CONNECTIONS* record, bool phyCountFromIoUnit);
U32 GetPCIeLaneConnection(U32 ctrlId, KX_PCIE_LANE_CONNECTIONS* record);

// MPI PCIe codes as the lane records carry them.
U8 ConvertPCIeNegotiatedLinkRateFromMPIToMR(U8 rate);
U8 ConvertPCIeClkModeFromMPIToMR(U8 linkFlags);

// The library's stop ends a loop-back test's waits at once (the test then
// answers 0x801A); a library started again may wait anew.
void PhyWaitStop();
void PhyWaitRestart();

}  // namespace qjit
