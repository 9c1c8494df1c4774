// Serves the enclosures behind an integrated-RAID adapter: SES diagnostic
// pages read and sent through the library's SCSI executor, page 1 kept as
// received, element status in the short and extended form, temperature
// warning limits, enclosure power-off, slot counts from page 1 and the two
// enclosure lists; for the library commands, the enclosure monitor and the
// controller health record.
#pragma once

#include "libmods/DataPro/QjEnclRecords.h"
#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/PelUtil/TvTypes.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxLists.h"

namespace qjir {

// Page 1 as received fills the configuration record behind its header.
constexpr U32 QJ_IR_ENCL_CONFIG_PAGE_BYTES = 2032;
// Pages 2 and 5 are read with this length; page 2 of the extended status
// with QJ_IR_ENCL_STATUS_EX_PAGE_BYTES.
constexpr U32 QJ_IR_SES_PAGE_BUFFER = 2048;
constexpr U32 QJ_IR_ENCL_STATUS_EX_PAGE_BYTES = 4096;

// RECEIVE DIAGNOSTIC RESULTS of one page, at most `length` bytes into
// `buffer` (the number that arrived into `received` when given). 0x820C for
// an unknown controller or device, 0x800E for a device that is not its own
// enclosure, else the executor's status.
U32 GetEnclosurePages(U32 ctrlId, U16 enclDeviceId, U8 pageCode, U32 length, U8* buffer,
                      U32* received = nullptr);
// SEND DIAGNOSTIC (page format) of `length` bytes from `buffer`.
U32 SetEnclosurePages(U32 ctrlId, U16 enclDeviceId, U32 length, const U8* buffer);

// Page 1 into the configuration record; 0x8019 for a page whose counts
// reach past the bytes received.
U32 FireEnclConfig(U32 ctrlId, U16 enclDeviceId, QJ_ENCL_CONFIG_T* config);
// Possible elements of the last device slot (1) or array device slot (23)
// header of page 1; 0 when page 1 cannot be read.
U32 getEnclSlotCount(U32 ctrlId, U16 enclDeviceId);

// Byte offset of individual element `index` of `elementType` in page 2 (and
// pages of its layout); 0 when the configuration is not page 1.
U32 SESEnclGetElemOffset(const QJ_ENCL_CONFIG_T* config, U8 elementType, U32 index);
// Counts an element status code 1..7 in `health`; other codes change nothing.
void FillEnclElemHealth(U8 statusCode, QJ_ENCL_ELEM_HEALTH_T* health);

// Status records built from page 2; a `length` below the record's size
// returns 0 with the header alone filled. `status` holds `length` bytes.
U32 GetEnclStatusFunc(U32 ctrlId, U16 enclDeviceId, U32 length, QJ_ENCL_STATUS_T* status);
// Also called by the enclosure monitor outside the command lock.
U32 GetEnclStatusExFunc(U32 ctrlId, U16 enclDeviceId, U32 length, QJ_ENCL_STATUS_EX_T* statusEx);

// The standard list (4616 bytes, at most 32 enclosures).
U32 GetEnclListFunc(U32 ctrlId, KX_ENCL_LIST* list);
// The extended list: min(param->dataSize, totalSize) bytes into
// param->pData; 0x8042 for an enclosure without slots.
U32 GetEnclListFuncExt(U32 ctrlId, QJ_LIB_CMD_PARAM_T* param);

// Powers the enclosure off through its power supplies' overall element.
U32 ShutdownEncl(U32 ctrlId, U16 enclDeviceId);

// Library commands (1, 5), (8, 0), (8, 1), (8, 2), (8, 4) and (8, 5).
U32 GetEnclList(QJ_LIB_CMD_PARAM_T* p);
U32 GetEnclConfig(QJ_LIB_CMD_PARAM_T* p);
U32 GetEnclStatus(QJ_LIB_CMD_PARAM_T* p);
U32 SetEnclElement(QJ_LIB_CMD_PARAM_T* p);
U32 ShutdownEncl(QJ_LIB_CMD_PARAM_T* p);
U32 GetEnclStatusEx(QJ_LIB_CMD_PARAM_T* p);

}  // namespace qjir
