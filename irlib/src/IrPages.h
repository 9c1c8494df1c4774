// Serves whatever in the integrated-RAID library talks to an adapter: the
// MPI transport bound to the library's channel, the configuration page
// requests with this library's rules (its own length table, header-first
// writes, no "not ready" case), the typed page getters, the RAID action
// request and the IOC status texts.
#pragma once

#include "hbalib/src/core/QjConfigPage.h"
#include "hbalib/src/core/QjDriverChannel.h"
#include "hbalib/src/core/QjLibChannel.h"
#include "libmods/DataPro/KxMpiPages.h"
#include "libmods/DataPro/KxMpiRaid.h"
#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/PelUtil/TvTypes.h"

namespace qjir {

using qjcore::QJ_IR_CMD_PARAM_T;
using qjcore::QJ_MPI_IOCTL_T;

// The transport, the configuration page requests and the page getters the
// two libraries share (QjLibChannel.h), on this library's channel and under
// its rules: no default-values read, no "not ready" case; SAS IO unit page 1
// and the RAID pages that grow and shrink always ask their header; a write
// asks the header first and needs the whole page in pData (0x800C when
// dataLen is shorter); SAS IO unit page 1's missing delays of 0 are written
// as 60 and 25.
using qjcore::GetConfigPage;
#include "hbalib/src/core/QjLibChannelNames.inc"
using qjcore::ReadPage;

// This library's page rules, which its channel carries.
extern const qjcore::QJConfigReadRules kIrReadRules;

// The nominal page-length table, filled at library start.
void setConfigPageSize();
U32 getConfigurationPageSize(U8 type, U8 number);

// This library's own page getters (current values; *page as for ReadPage).
// 0x800A for an unknown controller, 0x8111 when the firmware has no page 6.
U32 GetIOCPage6(U32 ctrlId, U8** page);
U32 GetManufacturingPage4(U32 ctrlId, U8** page);
U32 GetManufacturingPage10(U32 ctrlId, U8** page);
// SAS device page 0, enclosure page 0 and expander pages 0/1 by their MPI
// page address (the caller builds the form and handle).
U32 GetSasDevicePage0(U32 ctrlId, U32 pageAddress, U8** page);
U32 GetSasEnclosurePage0(U32 ctrlId, U32 pageAddress, U8** page);
U32 GetSasExpanderPage0(U32 ctrlId, U32 pageAddress, U8** page);
U32 GetSasExpanderPage1(U32 ctrlId, U32 pageAddress, U8** page);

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
