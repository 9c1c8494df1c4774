// The enclosure list of an IT or IR controller as the HBA commands use it:
// the library's fixed list (KX_ENCL_LIST) or its variable extended list
// (KX_ENCL_LIST_EXT), turned into CLI_ENCL_INFO entries, with the two halves
// of a dual-path enclosure folded into one entry when asked.
//
// A list is trusted only as far as the bytes received: the extended list is
// walked within its block, records of at least 32 bytes, and the fixed list
// holds at most 32 entries; a list that claims more is refused with -1.
#pragma once

#include <cstddef>
#include <vector>

#include "libmods/PelUtil/TvTypes.h"
#include "libmods/RaidLib/RaidElem/EnclList.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxLists.h"

// The extended list in a new block (release it with free()): a 40-byte probe
// first, then, for two or more enclosures, one read of the size reported.
// 0, the library status, or -1 for a list whose records do not lie within
// the block read or whose size cannot be allocated; on anything but 0
// `*pEnclExtList` is untouched.
int GetEnclListExtFunc(int ctrlType, KX_ENCL_LIST_EXT** pEnclExtList, U32 CtrlID);

// The fixed list into the caller's 4616 bytes (zeroed first). 0, the library
// status (0x800A also prints "Invalid controller ID"), or -1 when the list
// counts more than its 32 entries.
int GetEnclListFunc(int ctrlType, KX_ENCL_LIST* pEnclList, U32 CtrlID);

// A new array (delete[] it) of `enclCount` + 1 zeroed entries, the last left
// zero, in library order; with `removePartner` the half of a dual-path
// enclosure with the higher connector index (then device id) is folded into
// its partner, which takes the sum of both drive counts. 0 or the status of
// the first failing read; `enclCount` is 0 and `*cliEnclList` untouched on a
// failure.
int GetCLIEnclListFunc(int ctrlType, U32 CtrlID, CLI_ENCL_INFO** cliEnclList, int& enclCount,
                       bool removePartner);

// --- The readers of a received list (no library call) ---

// The largest entry count of the fixed list.
constexpr U32 kMaxFixedEnclosures = 32;
// The fixed part of an extended record; its drive-id list follows.
constexpr size_t kExtEnclRecordFixedBytes = 32;

// Byte offsets of the records of an extended list block of `blockBytes`, in
// list order. False (and `offsets` cleared) when the block is shorter than
// its header, or a record's fixed part lies past the block, or a record says
// it is shorter than its fixed part.
bool walkEnclListExt(const void* block, size_t blockBytes, std::vector<size_t>& offsets);

// The entries of a received list, in list order, deviceId 0xFFFF included.
// 0, or -1 for a list the walk above refuses (extended) or that counts more
// than 32 entries (fixed); `entries` is cleared first.
int enclEntriesFromExt(const void* block, size_t blockBytes, std::vector<CLI_ENCL_INFO>& entries);
int enclEntriesFromFixed(const KX_ENCL_LIST& list, std::vector<CLI_ENCL_INFO>& entries);
