// Serves the PHY and connector records of both access libraries: the PHY
// connection entries built from an adapter's SAS IO unit, SAS PHY and SAS
// device pages, and the connector record built from manufacturing page 7.
#pragma once

#include "libmods/PelUtil/TvTypes.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxSasConfig.h"

namespace qjcore {

// Page places (MPI 2.6) the builders read.
constexpr U32 QJ_MAN7_NUM_PHYS = 32, QJ_MAN7_ENTRIES = 36, QJ_MAN7_ENTRY_SIZE = 28;
constexpr U32 QJ_SAS_UNIT0_NUM_PHYS = 12, QJ_SAS_UNIT0_ENTRIES = 16, QJ_SAS_UNIT0_ENTRY_SIZE = 20;
// Entries of the PHY record, connectors of the connector record.
constexpr U32 QJ_PHY_RECORD_ENTRIES = 24;
constexpr U32 QJ_MAX_CONNECTORS = 8;

// The page reads of one library and its detail lines.
struct QJPhyWalkHooks {
    U32 (*readPhyPage0)(U32 ctrlId, U8 phy, U8** page);            // 32-byte buffer
    U32 (*readDevicePage0ByHandle)(U32 ctrlId, U16 handle, U8** page);  // 56-byte buffer
    // After each filled entry (null: nothing logged).
    void (*entryFilled)(U32 phy, const KX_SAS_PHY_CONNECTION& entry);
};

// Fills record->phy[0 .. record->count - 1] from the phys' pages; `unit` is
// SAS IO unit page 0 (holding at least record->count entries) and `man7`
// manufacturing page 7 (holding as many) or null, in which case the
// connector index and the SAS port are left alone. A phy whose pages
// cannot be read keeps an empty entry.
void QJFillSasPhyEntries(U32 ctrlId, KX_SAS_PHY_CONNECTION* entries, U32 count, const U8* unit, const U8* man7,
                         const QJPhyWalkHooks& hooks);

// Builds the connector record from `entries` connector entries of
// manufacturing page 7; `invalid` is told of each entry whose receptacle id
// is outside 1..8, and `slot` of each receptacle before the used ones are
// moved to the front (either null: nothing told).
void QJBuildSasConnectors(const U8* man7, U32 entries, KX_SAS_CONNECTORS* record,
                          void (*invalid)(U8 receptacle, U32 phy),
                          void (*slot)(U32 receptacle, const KX_SAS_CONNECTOR_INFO& connector) = nullptr);

}  // namespace qjcore
