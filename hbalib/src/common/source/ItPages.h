// Serves whatever in the HBA library talks to an adapter: the MPI
// transport and fixed-record driver operations, the configuration page
// requests and the typed page getters, bound to the library's channel
// under their own names.
#pragma once

#include "hbalib/src/common/source/ItTransport.h"
#include "hbalib/src/core/QjConfigPage.h"
#include "hbalib/src/core/QjDriverChannel.h"
#include "hbalib/src/core/QjLibChannel.h"
#include "libmods/DataPro/QjLibRecords.h"

namespace qjit {

using qjcore::QJ_IR_CMD_PARAM_T;
using qjcore::QJ_MPI_IOCTL_T;
using qjcore::translateIocStatus;

// The transport, the configuration page requests and the page getters the
// two libraries share (QjLibChannel.h), on this library's channel.
#include "hbalib/src/core/QjLibChannelNames.inc"
using qjcore::DoIoUnitControlRequestResponse;
using qjcore::DriverPassThru;
using qjcore::FreeMpiIOCTL;
using qjcore::GetPCIInfoFunc;
using qjcore::GetPortFacts;
using qjcore::GetSASConfigPageFunc;

// This library's own page getters: each reads one page (current values
// unless stated) into *page, a malloc buffer that a longer page replaces;
// *page is handed back whatever the result. length, where given, receives
// the page's length.
U32 GetManufacturingPage9(U32 ctrlId, U8** page);
U32 GetManufacturingPage30(U32 ctrlId, U8** page);
U32 GetIoUnitPage11(U32 ctrlId, U8** page);
U32 GetIoUnitPage12(U32 ctrlId, U8** page);
U32 GetPcieIOUnitPage0(U32 ctrlId, U8** page, U32* length = nullptr);
U32 GetPcieIOUnitPage1(U32 ctrlId, U8** page, U32* length = nullptr);
U32 GetEKMHelperExtendedPage(U32 ctrlId, U8 pageNumber, U8** page);
U32 GetIOCExtMfgPage49(U32 ctrlId, U8** page);
// Security page 0 of one certificate slot, as stored (NVRAM).
U32 GetSecurityPage0(U32 ctrlId, U8 slotGroup, U8 slot, U8** page);

}  // namespace qjit
