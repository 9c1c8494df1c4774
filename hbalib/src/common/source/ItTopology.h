// Serves the topology map of an adapter (QJ_GET_TOPOLOGY_INFO): a walk from
// the adapter's SAS phys and PCIe lanes through its expanders and PCIe
// switches to every end device, written as the self-relative map of
// QjTopologyRecords.h.
#pragma once

#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/DataPro/QjTopologyRecords.h"
#include "libmods/PelUtil/TvTypes.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxSasConfig.h"

namespace qjit {

// Command (1, 6): the map into pData (dataSize is its capacity on entry and
// the map's size on return). 0; the status of the drive list, the phy
// connections or the lane connections read; 0x800C for a short buffer
// (the first dataSize bytes are still copied); else the first failure met
// while walking the expanders (the map as far as it got is still copied).
U32 GetTopology(QJ_LIB_CMD_PARAM_T* p);

// Device typing: a phy connection's or lane's type field as a map type
// (0 for a value the field does not know), and the protocol flags of an MPI
// SAS device-info word, of a phy connection and of an SMP DISCOVER response.
U8 GetDeviceType(U32 typeField, U8 isPCIe);
U32 GetDeviceTypeResDisc(U32 deviceInfo);
U32 GetDeviceTypePhyConn(const KX_SAS_PHY_CONNECTION& phyConnection);
U32 GetDeviceTypeResDiscOLD(const U8* discoverResponse);

// SMP REPORT GENERAL through the library's SMP pass-through: the
// expander's NUMBER OF PHYS, 0 when the request or the expander fails.
U8 GetExpanderNumPhy(U32 ctrlId, U64 sasAddr, U8 port);

}  // namespace qjit
