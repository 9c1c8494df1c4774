// Serves the enclosures behind an adapter: the SES diagnostic pages read and
// sent through the SCSI pass-through, the primary subenclosure's
// configuration, element status in the short and the extended form,
// temperature warning limits, enclosure power-off, slot counts and the two
// enclosure lists, for the library commands and for the topology walk, the
// enclosure monitor and the health record.
#pragma once

#include "libmods/DataPro/QjEnclRecords.h"
#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/PelUtil/TvTypes.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxLists.h"

namespace qjit {

// Page buffers are this long; page 0x0A and the pages sent grow to the
// length the enclosure reports.
constexpr U32 QJ_SES_PAGE_BUFFER = 2048;
// The drive list read for the enclosure lists.
constexpr U32 QJ_ENCL_PD_LIST_SIZE = 6152;
// Entries of the standard enclosure list.
constexpr U32 QJ_MAX_ENCL_LIST = 32;
// The smallest extended list a caller may ask for.
constexpr U32 QJ_ENCL_LIST_EXT_MIN = 40;

// RECEIVE DIAGNOSTIC RESULTS of one page, at most `length` bytes into
// `buffer` (the number that arrived into `received` when given). 0x820C
// for an unknown controller or device, 0x800E for a device that is not its
// own enclosure, 0x8019 when a retry after a configuration change fails,
// else the pass-through's status.
U32 GetEnclosurePages(U32 ctrlId, U16 enclDeviceId, U8 pageCode, U32 length, U8* buffer, U32* received = nullptr);
// SEND DIAGNOSTIC (page format) of `length` bytes from `buffer`.
U32 SetEnclosurePages(U32 ctrlId, U16 enclDeviceId, U32 length, const U8* buffer);

// Fills the configuration from page 1; 0x8019 when its headers or texts
// do not fit the record or the page.
U32 FireEnclConfig(U32 ctrlId, U16 enclDeviceId, QJ_ENCL_CONFIG_T* config);
// 1 when page 1 reports more than one secondary subenclosure, else 0 (also
// on any failure). Keeps no state: the enclosure monitor calls it too.
U32 IsEnclHavingMultipleScdnrySubEncl(U32 ctrlId, U16 enclDeviceId);
// Byte offset of individual element `index` of type `elementType` in page
// 2 (and in pages of the same layout); 0 if the configuration is not page
// 1. A type that is not present gives the offset just past all elements.
U32 SESEnclGetElemOffset(const QJ_ENCL_CONFIG_T* config, U8 elementType, U32 index);
// `length` bytes of src in reverse order into dst.
void SwapBytes(const void* src, void* dst, U32 length);

// Slots of an enclosure (0 for an unknown device or a failed page read),
// with the lowest slot number (slotOffset 0xFFFF and offsetValid 0 when
// none is known). `config` may be null (read when needed). When `pdIdList`
// and `driveList` are given, the device ids by slot go to at most
// `maxEntries` positions of pdIdList. 0x800A for an unknown controller.
U32 GetEnclSlotCount(U32 ctrlId, U16 enclDeviceId, const QJ_ENCL_CONFIG_T* config, U8* offsetValid,
                     U16* slotOffset, U16* pdIdList, U32 maxEntries, const KX_PD_LIST* driveList);

// Status records built from page 2. A `length` below the record's size
// returns 0 with the header alone filled. `status` holds `length` bytes.
U32 GetEnclStatusFunc(U32 ctrlId, U16 enclDeviceId, U32 length, QJ_ENCL_STATUS_T* status);
// The extended record; also called by the enclosure monitor outside the
// controller's command lock (state kept in local buffers only).
U32 GetEnclStatusExFunc(U32 ctrlId, U16 enclDeviceId, U32 length, QJ_ENCL_STATUS_EX_T* statusEx);
// Entries from a page 2 of which `pageBytes` are valid; an element past
// them is left zero. The record must hold the size its header gives.
void FillEnclStatus(const QJ_ENCL_CONFIG_T* config, QJ_ENCL_STATUS_T* status, const U8* page2, U32 pageBytes);
void FillEnclStatusEx(const QJ_ENCL_CONFIG_T* config, QJ_ENCL_STATUS_EX_T* statusEx, const U8* page2,
                      U32 pageBytes);

// The standard list (4616 bytes, at most 32 enclosures).
U32 GetEnclListFunc(U32 ctrlId, KX_ENCL_LIST* list);
// The extended list: min(param->dataSize, totalSize) bytes into
// param->pData (at least 40 bytes); totalSize tells a short caller how
// much to ask for. 0x8042 for an enclosure without slots.
U32 GetEnclListFuncExt(U32 ctrlId, QJ_LIB_CMD_PARAM_T* param);

// Powers the enclosure off through its power supplies' overall element.
U32 ShutdownEnclWithId(U32 ctrlId, U16 enclDeviceId);

// Counts an element status code 1..7 in `health`; other codes change nothing.
void FillEnclElemHealth(U8 statusCode, QJ_ENCL_ELEM_HEALTH_T* health);

// Library commands (1, 5), (8, 0), (8, 1), (8, 2), (8, 4) and (8, 5).
U32 GetEnclList(QJ_LIB_CMD_PARAM_T* p);
U32 GetEnclConfig(QJ_LIB_CMD_PARAM_T* p);
U32 GetEnclStatus(QJ_LIB_CMD_PARAM_T* p);
U32 SetEnclElement(QJ_LIB_CMD_PARAM_T* p);
U32 ShutdownEncl(QJ_LIB_CMD_PARAM_T* p);
U32 GetEnclStatusEx(QJ_LIB_CMD_PARAM_T* p);

}  // namespace qjit
