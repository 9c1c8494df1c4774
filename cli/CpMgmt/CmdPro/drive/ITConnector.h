// The controller connectors through which an HBA drive is reached, as the
// drive detail report names them: the connector names of the PHYs (or PCIe
// lanes) of each of the drive's paths, in connector order, with the link
// width, the two paths joined by " & ". The three tables are read afresh by
// firmware-command pass-through on every call and trusted only as far as
// their records go (at most 8 connectors, 24 PHYs or lanes).
#pragma once

#include <string>

#include "libmods/PelUtil/TvTypes.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlInfo.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxPdInfo.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxSasConfig.h"

class Controller;

// Each reads one table into a new zeroed record (release it with free()):
// 0 and the record, or the library status with the out-parameter untouched.
int getConnectors(int ctrlType, U32 CtrlID, KX_SAS_CONNECTORS** pSasConnectors);
int getSASPhyConnections(int ctrlType, U32 CtrlID, KX_SAS_PHY_CONNECTIONS** pSasPhyConnections);
int getPCIELaneConnections(int ctrlType, U32 CtrlID,
                           KX_PCIE_LANE_CONNECTIONS** pPcieLaneConnections);

// The usable entries of a table as received: its count cut to the records
// it has room for.
unsigned connectorCount(const KX_SAS_CONNECTORS& connectors);
unsigned phyConnectionCount(const KX_SAS_PHY_CONNECTIONS& phys);
unsigned laneConnectionCount(const KX_PCIE_LANE_CONNECTIONS& lanes);
// A connector's name: up to its first NUL, at most 16 characters.
std::string connectorNameText(const KX_SAS_CONNECTOR_INFO& connector);

// The name of connector `index` in a new string (the caller deletes it):
// 0; -1 with a null string when `index` is not below the connector count;
// or the library status of the list read.
int getConnectorNameStr(int ctrlType, U32 ctrlId, U8 index, std::string** namePtrP);

// Lanes of an NVMe width code: 1, 2, 4 or 8 for codes 1-4, else 0.
int getNVMeMaxWidth(int width);

// 0 when the text is exactly two digit runs naming a range of different
// numbers (start and end set); else 1 with `startPhyNumber` -1.
int splitConnectorName(const char* connectorName, int* startPhyNumber, int* endPhyNumber);

// The two path texts joined as "%s & %s", the lower PHY range or else the
// lower text first; one non-empty text alone; `connname` untouched when both
// are empty. Returns 0.
int sortConnectorName(const std::string& name1, const std::string& name2, std::string& connname);

// Appends the text of one path, the drive's port `connectedPortNumbers`, to
// `connname`; 0 or the status of a failed connector-list or PHY-table read.
int getConnectorName(int ctrlType, U32 ctrlId, const KX_CTRL_INFO& ctrlInfo,
                     const KX_PD_INFO& pdInfo, U8 connectedPortNumbers, std::string& connname,
                     bool isEnclosure);

// The drive's whole text into `connName`: 0, or -1 (untouched) when the
// enclosure list cannot be read or is empty.
int getPDConnectorName(Controller* controllerPtr, const KX_CTRL_INFO& ctrlInfo,
                       const KX_PD_INFO& pdInfo, std::string& connName);
