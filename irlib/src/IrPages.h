// Serves whatever in the integrated-RAID library talks to an adapter: the
// MPI transport bound to the library's channel, the configuration page
// requests with this library's rules (its own length table, header-first
// writes, no "not ready" case), the typed page getters, the RAID action
// request and the IOC status texts.
#pragma once

#include "hbalib/src/core/QjConfigPage.h"
#include "hbalib/src/core/QjDriverChannel.h"
#include "libmods/DataPro/KxMpiPages.h"
#include "libmods/DataPro/KxMpiRaid.h"
#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/PelUtil/TvTypes.h"

namespace qjir {

using qjcore::QJ_IR_CMD_PARAM_T;
using qjcore::QJ_MPI_IOCTL_T;

// The transport (statuses as in QjDriverChannel.h).
U32 SendMpiIoctl(QJ_MPI_IOCTL_T* mpi);
U32 GetIOCFacts(U32 ctrlId, KX_MPI2_IOC_FACTS_REPLY_MSG* reply);
U32 ResetControllerFunc(U32 ctrlId);

// Configuration page requests.
U32 GetConfigPageSize(QJ_IR_CMD_PARAM_T* p);
// Actions 0x00, 0x01, 0x05 and 0x06; any other 0x8019.
U32 GetConfigPage(QJ_IR_CMD_PARAM_T* p, U8 action);
// Asks the header first, then writes the whole page from pData (which must
// hold the page's length): 0x800C when dataLen is shorter than the page.
U32 WriteConfigPage(QJ_IR_CMD_PARAM_T* p, U8 action);

// The common road of every getter: one page into *page (a malloc buffer of
// at least `nominal` bytes, or null), handed back whatever the result.
U32 ReadPage(U32 ctrlId, U8 pageType, U8 pageNumber, U8 extPageType, U32 pageAddress, U32 nominal,
             U8 action, U8** page, U32* realLength = nullptr);

// The nominal page-length table, filled at library start.
void setConfigPageSize();
U32 getConfigurationPageSize(U8 type, U8 number);

// Page getters (current values; *page as for ReadPage).
U32 GetIOCPage0(U32 ctrlId, U8** page);
// 0x800A for an unknown controller, 0x8111 when the firmware has no page 6.
U32 GetIOCPage6(U32 ctrlId, U8** page);
U32 GetManufacturingPage0(U32 ctrlId, U8** page);
U32 GetManufacturingPage4(U32 ctrlId, U8** page);
U32 GetManufacturingPage5(U32 ctrlId, U8** page, U32* length = nullptr);
U32 GetManufacturingPage7(U32 ctrlId, U8 action, U8** page, U32* length = nullptr);
U32 GetManufacturingPage10(U32 ctrlId, U8** page);
U32 GetIoUnitPage0(U32 ctrlId, U8** page);
U32 GetIoUnitPage7(U32 ctrlId, U8** page);
U32 GetSasIOUnitPage0(U32 ctrlId, U8** page, U32* length = nullptr);
U32 GetSasIOUnitPage1(U32 ctrlId, U8** page, U32* length = nullptr);
U32 GetSASPhyPage0(U32 ctrlId, U8 phy, U8** page);
U32 GetSASPhyPage1(U32 ctrlId, U8 phy, U8** page);
// SAS device page 0, enclosure page 0 and expander pages 0/1 by their MPI
// page address (the caller builds the form and handle).
U32 GetSasDevicePage0(U32 ctrlId, U32 pageAddress, U8** page);
U32 GetSasEnclosurePage0(U32 ctrlId, U32 pageAddress, U8** page);
U32 GetSasExpanderPage0(U32 ctrlId, U32 pageAddress, U8** page);
U32 GetSasExpanderPage1(U32 ctrlId, U32 pageAddress, U8** page);

// Writes SAS IO unit page 1 (missing delays of 0 become 60 and 25 first).
U32 SetIOUnitPage1(U32 ctrlId, U8* page, U32 length);

// IOC page 6 exists: message version above 0x0105 (or 0x0105 with header
// version 0x0D00 or later) and the integrated-RAID capability bit.
bool IsIOCPage6(const KX_MPI2_IOC_FACTS_REPLY_MSG& facts);

// One RAID ACTION (function 0x15) from the record's request area, data
// `dataLen` bytes of pData in `direction`; the reply's first 44 bytes go to
// the record's reply area. 0, a transport status, 0x8017 without a reply,
// 0x8015, or 0x4000 + IOC status.
U32 RaidActionRequest(QJ_IR_CMD_PARAM_T* p);

// This library's IOC status texts ("" for one without a text).
const char* translateIocStatus(U32 status);
// "%.8x%.8x" of the high and low word into text (17 bytes).
void FormatSASAddr(U64 address, char* text);

}  // namespace qjir
