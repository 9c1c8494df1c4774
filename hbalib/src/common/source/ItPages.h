// Serves whatever in the HBA library talks to an adapter: the MPI
// transport and fixed-record driver operations, the configuration page
// requests and the typed page getters, bound to the library's channel
// under their own names.
#pragma once

#include "hbalib/src/common/source/ItTransport.h"
#include "hbalib/src/core/QjConfigPage.h"
#include "hbalib/src/core/QjDriverChannel.h"
#include "libmods/DataPro/QjLibRecords.h"

namespace qjit {

using qjcore::QJ_IR_CMD_PARAM_T;
using qjcore::QJ_MPI_IOCTL_T;
using qjcore::translateIocStatus;

// The transport (see QjDriverChannel.h for the statuses).
U32 SendMpiIoctl(QJ_MPI_IOCTL_T* mpi);
void FreeMpiIOCTL(QJ_MPI_IOCTL_T* mpi);
U32 DriverPassThru(U32 ctrlId, qjcore::QJ_DRV_OPERATION operation, void* buffer, U32 length,
                   U32* out);
U32 ResetControllerFunc(U32 ctrlId);
U32 GetPCIInfoFunc(U32 ctrlId, void* destination, U32 length);
U32 GetIOCFacts(U32 ctrlId, KX_MPI2_IOC_FACTS_REPLY_MSG* reply);
U32 GetPortFacts(U32 ctrlId, KX_MPI2_PORT_FACTS_REPLY_MSG* reply);

// Configuration page requests (see QjConfigPage.h).
U32 GetConfigPageSize(QJ_IR_CMD_PARAM_T* p);
U32 WriteConfigPage(QJ_IR_CMD_PARAM_T* p, U8 action);

// Page getters: each reads one page (current values unless stated) into
// *page, a malloc buffer that a longer page replaces; *page is handed back
// whatever the result. length, where given, receives the page's length.
U32 GetIOCPage0(U32 ctrlId, U8** page);
U32 GetManufacturingPage0(U32 ctrlId, U8** page);
U32 GetManufacturingPage5(U32 ctrlId, U8** page, U32* length = nullptr);
U32 GetManufacturingPage7(U32 ctrlId, U8 action, U8** page, U32* length = nullptr);
U32 GetManufacturingPage9(U32 ctrlId, U8** page);
U32 GetManufacturingPage30(U32 ctrlId, U8** page);
U32 GetIoUnitPage0(U32 ctrlId, U8** page);
U32 GetIoUnitPage7(U32 ctrlId, U8** page);
U32 GetIoUnitPage11(U32 ctrlId, U8** page);
U32 GetIoUnitPage12(U32 ctrlId, U8** page);
U32 GetSasIOUnitPage0(U32 ctrlId, U8** page, U32* length = nullptr);
U32 GetSasIOUnitPage1(U32 ctrlId, U8** page, U32* length = nullptr);
U32 GetPcieIOUnitPage0(U32 ctrlId, U8** page, U32* length = nullptr);
U32 GetPcieIOUnitPage1(U32 ctrlId, U8** page, U32* length = nullptr);
U32 GetSASPhyPage0(U32 ctrlId, U8 phy, U8** page);
U32 GetSASPhyPage1(U32 ctrlId, U8 phy, U8** page);
U32 GetEKMHelperExtendedPage(U32 ctrlId, U8 pageNumber, U8** page);
U32 GetIOCExtMfgPage49(U32 ctrlId, U8** page);
// Security page 0 of one certificate slot, as stored (NVRAM).
U32 GetSecurityPage0(U32 ctrlId, U8 slotGroup, U8 slot, U8** page);

// Writes SAS IO unit page 1, the whole page from the caller's `length`
// bytes, when the adapter lets it be changed: 0, the header's status, 0x4020
// for a read-only page, 0x800C when the caller holds less than the page, or
// the write's status.
U32 SetIOUnitPage1(U32 ctrlId, U8* page, U32 length);

// IO UNIT CONTROL; the caller judges the reply's IOCStatus.
U32 DoIoUnitControlRequestResponse(U8 phy, U32 ctrlId, U8 operation,
                                   KX_MPI2_IO_UNIT_CONTROL_REPLY_MSG* reply);

// The configuration-page pass-through of the emulated firmware commands.
U32 GetSASConfigPageFunc(QJ_LIB_CMD_PARAM_T* plcp);

}  // namespace qjit
