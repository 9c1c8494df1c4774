// The enclosure code's page walks over bytes already received, apart from
// the requests, so that each can be judged on any bytes at all; and the
// page reads the enclosure routines share.
#pragma once

#include <vector>

#include "hbalib/src/core/QjEnclAccess.h"
#include "libmods/DataPro/QjEnclRecords.h"
#include "libmods/PelUtil/TvTypes.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxLists.h"

namespace qjit {

// How this library reaches its enclosures, for the shared enclosure steps.
const qjcore::QJEnclAccess& ItEnclAccess();

// Bytes of a received SES page that count: those that arrived, no more
// than the page's own length + 4.
U32 SesValidBytes(const U8* page, U32 received);
// Reads a page into `page`: 2048 bytes, again at its own length when it is
// longer; `valid` as SesValidBytes gives.
U32 ReadSesPage(U32 ctrlId, U16 enclDeviceId, U8 pageCode, std::vector<U8>* page, U32* valid);

// The configuration from `received` bytes of page 1; 0x8019 for a page
// whose descriptors, headers or texts lie past it or past the record.
U32 ParseEnclConfig(const U8* page, U32 received, QJ_ENCL_CONFIG_T* config);
// Threshold Out page 5 from a Threshold In page of `valid` bytes: the
// temperature sensors' overall element gets the new warning limits, checked
// against sensor 0's critical limits. 0x8019 for limits out of range or an
// element past the page.
U32 BuildThresholdOut(const QJ_ENCL_CONFIG_T* config, const U8* page5, U32 valid, U8 highWarning, U8 lowWarning,
                      std::vector<U8>* out);
// Enclosure Control page 2 that turns the power supplies off through their
// overall element, with the generation code of the status page read.
U32 BuildPowerOffControl(const QJ_ENCL_CONFIG_T* config, const U8* page2, U32 valid, std::vector<U8>* out);

// The slots of an Additional Element Status page (0x0A) of `valid` bytes:
// device slot descriptors of SAS devices counted, the lowest slot number
// into slotOffset (offsetValid 1) and, with a drive list, the device ids of
// the enclosure's drives at the next of at most maxEntries positions.
struct QJ_AES_SLOTS {
    U32 count = 0;
    U8 offsetValid = 0;
    U16 slotOffset = 0xFFFF;
};
QJ_AES_SLOTS WalkAdditionalElementStatus(const U8* page, U32 valid, U16 enclDeviceId, const KX_PD_LIST* driveList,
                                        U32 driveCount, U16* pdIdList, U32 maxEntries);
// Entries of a drive list that lie within its `length` bytes.
U32 DriveListCount(const KX_PD_LIST* list, U32 length);

}  // namespace qjit
